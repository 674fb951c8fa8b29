// The tail image along the ribbon, at the particle's opacity.
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D FlightObjectTexture;
varying vec2 vTexCoord;
varying float vAlpha;

void main() {
    gl_FragColor = texture2D(FlightObjectTexture, vTexCoord) * vAlpha;
}
