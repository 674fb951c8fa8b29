// Particle ribbons kept in a ring of tail slots, a triangle a segment. RGBA: r the segment's ring
// slot, g across the ribbon (0 and 1 its sides), b along the segment (0 the newer point, 1 the
// older); a triangle's corners are at (b, g) = (0, 0), (2, 0) and (0, 2), so that the segment's
// rectangle is the part of it where both are at most 1. State: r the particle's opacity. A segment
// HeadSlot slots back is that many segments behind the head. Only grown segments are drawn.
attribute vec4 RGBA;
attribute vec2 Position;
attribute vec4 State;
uniform mat4 Projection;
uniform float PointSize;
uniform float HeadSlot;
uniform float TailLength;
varying vec2 vTexCoord;
varying vec2 vEndAndAlpha;

void main() {
    float behind = mod(RGBA.r - HeadSlot + TailLength, TailLength);
    vTexCoord = vec2((behind + RGBA.b) / (TailLength - 1.0), RGBA.g);
    vEndAndAlpha = vec2(RGBA.b, State.r);
    gl_PointSize = PointSize;
    gl_Position = Projection * vec4(Position, 0.0, 1.0);
}
