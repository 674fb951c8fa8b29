// Particle sprites: one point per particle, its colour at attribute location 0.
attribute vec4 RGBA;
attribute vec2 Position;
uniform mat4 Projection;
uniform float PointSize;
varying vec4 vColor;

void main() {
    vColor = RGBA;
    gl_PointSize = PointSize;
    gl_Position = Projection * vec4(Position, 0.0, 1.0);
}
