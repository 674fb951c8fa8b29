// Particle ribbons kept in a ring of tail slots. RGBA: r the quad's ring slot, g across the ribbon
// (0 or 1), b the end (0 the newer point, 1 the older). State: r the particle's opacity. A quad
// HeadSlot slots back is that many segments behind the head. Only grown segments are drawn.
attribute vec4 RGBA;
attribute vec2 Position;
attribute vec4 State;
uniform mat4 Projection;
uniform float PointSize;
uniform float HeadSlot;
uniform float TailLength;
varying vec2 vTexCoord;
varying float vAlpha;

void main() {
    float behind = mod(RGBA.r - HeadSlot + TailLength, TailLength);
    vTexCoord = vec2((behind + RGBA.b) / (TailLength - 1.0), RGBA.g);
    vAlpha = State.r;
    gl_PointSize = PointSize;
    gl_Position = Projection * vec4(Position, 0.0, 1.0);
}
