// Particle ribbons: r runs along the tail (0 at the head), g across it, a is the opacity.
attribute vec4 RGBA;
attribute vec2 Position;
uniform mat4 Projection;
uniform float PointSize;
varying vec2 vTexCoord;
varying float vAlpha;

void main() {
    vTexCoord = RGBA.rg;
    vAlpha = RGBA.a;
    gl_PointSize = PointSize;
    gl_Position = Projection * vec4(Position, 0.0, 1.0);
}
