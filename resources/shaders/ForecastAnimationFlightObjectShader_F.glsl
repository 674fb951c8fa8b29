// The sprite image tinted by the particle's colour, at the particle's opacity.
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D FlightObjectTexture;
varying vec4 vColor;

void main() {
    vec4 sprite = texture2D(FlightObjectTexture, gl_PointCoord);
    gl_FragColor = sprite * vec4(vColor.rgb, 1.0) * vColor.a;
}
