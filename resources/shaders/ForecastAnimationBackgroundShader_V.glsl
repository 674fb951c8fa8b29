// The colour field: view points through the orthographic projection.
attribute vec2 Position;
attribute vec2 UV;
uniform mat4 Projection;
varying vec2 vUV;

void main() {
    vUV = UV;
    gl_Position = Projection * vec4(Position, 0.0, 1.0);
}
