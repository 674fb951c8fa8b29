// Coloured geometry in view points.
attribute vec4 RGBA;
attribute vec2 Position;
uniform mat4 Projection;
varying vec4 vColor;

void main() {
    vColor = RGBA;
    gl_Position = Projection * vec4(Position, 0.0, 1.0);
}
