// The ribbon as the image "foWithTail" draws it, worked out here instead of sampled: white; along
// the tail (x: the image's 64 points from the head) its opacity falls linearly from 1 to 0.85 at
// 55 % and on to 0 at the end; across it (y: 8 points) it is 0.35 and 0.75 in the two outer points
// on each side and 1 in the middle four, each step eased over one pixel of an image drawn at
// PixelScale pixels a point, as linear filtering of such an image eases it. At the particle's
// opacity. Outside the segment's rectangle (along or across past 1) nothing is drawn.
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform float PixelScale;
varying vec2 vTexCoord;
varying vec2 vEndAndAlpha;

float rise(float y, float edge) { return clamp((y - edge) * PixelScale + 0.5, 0.0, 1.0); }

void main() {
    float halfPixel = 0.5 / PixelScale;
    float x = clamp(vTexCoord.x * 64.0, halfPixel, 64.0 - halfPixel);
    float along = x < 35.2 ? 1.0 - 0.15 * x / 35.2 : 0.85 * (64.0 - x) / 28.8;
    float y = vTexCoord.y * 8.0;
    float across = 0.35 + 0.4 * rise(y, 1.0) + 0.25 * rise(y, 2.0) - 0.25 * rise(y, 6.0) - 0.4 * rise(y, 7.0);
    // A pixel centre on the far end belongs to this segment (the next one's near end is an edge of
    // its triangle, which the rasteriser may leave out): a tail shows no gap where two meet.
    float inside = step(vEndAndAlpha.x, 1.0 + 1.0 / 1024.0) * step(vTexCoord.y, 1.0);
    gl_FragColor = vec4(1.0, 1.0, 1.0, along * across) * (vEndAndAlpha.y * inside);
}
