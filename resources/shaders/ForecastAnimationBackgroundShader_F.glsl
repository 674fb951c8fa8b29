// The field texture holds the grid (one texel per grid point); its red channel is the value as a
// fraction of the maximum. The four grid points around the point are blended here, in floating
// point, so that the field changes smoothly between them however far the map is zoomed in (the
// texture unit's own filtering rounds to 8 bits and shows each grid cell as a flat block). The
// 256-entry colour table gives the colour (entry i at the centre of texel i).
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D Texture;
uniform sampler2D ColorTexture;
uniform vec2 GridSize;
varying vec2 vUV;

float valueAt(vec2 texel) {
    return texture2D(Texture, (clamp(texel, vec2(0.0), GridSize - 1.0) + 0.5) / GridSize).r;
}

void main() {
    vec2 position = vUV * GridSize - 0.5;
    vec2 base = floor(position);
    vec2 t = position - base;
    float fraction = mix(mix(valueAt(base), valueAt(base + vec2(1.0, 0.0)), t.x),
                         mix(valueAt(base + vec2(0.0, 1.0)), valueAt(base + vec2(1.0, 1.0)), t.x), t.y);
    gl_FragColor = texture2D(ColorTexture, vec2((fraction * 255.0 + 0.5) / 256.0, 0.5));
}
