// Particle ribbons kept in a ring of tail slots. RGBA: r the quad's ring slot, g across the ribbon
// (0 or 1), b the end (0 the newer point, 1 the older). State: the particle's state (r its
// opacity, g how many of its segments have grown, in 255ths). A quad HeadSlot slots back is that
// many segments behind the head; quads not yet grown are put outside the clip volume.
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
    vec4 state = State;
    float behind = mod(RGBA.r - HeadSlot + TailLength, TailLength);
    float grown = floor(state.g * 255.0 + 0.5);
    vTexCoord = vec2((behind + RGBA.b) / (TailLength - 1.0), RGBA.g);
    vAlpha = state.r;
    gl_PointSize = PointSize;
    if (behind + 0.5 > grown) {
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
    } else {
        gl_Position = Projection * vec4(Position, 0.0, 1.0);
    }
}
