// The world texture's red channel is the value as a fraction of the maximum; the 256-entry
// colour table gives its colour (entry i at the centre of texel i).
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D Texture;
uniform sampler2D ColorTexture;
varying vec2 vUV;

void main() {
    float fraction = texture2D(Texture, vUV).r;
    gl_FragColor = texture2D(ColorTexture, vec2((fraction * 255.0 + 0.5) / 256.0, 0.5));
}
