// The trails of the last frame, a little fainter each frame.
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D Texture;
varying vec2 vUV;

void main() {
    gl_FragColor = texture2D(Texture, vUV) * 0.94;
}
