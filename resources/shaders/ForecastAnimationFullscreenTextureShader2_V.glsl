// A texture over the clip-space square: positions pass through.
attribute vec2 Position;
attribute vec2 UV;
varying vec2 vUV;

void main() {
    vUV = UV;
    gl_Position = vec4(Position, 0.0, 1.0);
}
