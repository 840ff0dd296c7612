// How the pixels of a wide polyline are shared out among its bodies, caps and joins.
//
// Each shape is a quad of its own, and the quads overlap. So that a translucent line blends evenly, every shape knows
// its neighbours and repeats their tests on the same numbers: a body owns its segment's band, the overlap of two bands
// is split along the corner's bisector, and caps and joins take what the bands leave.
#ifndef VX_LINES_WIDE_SHAPES_HLSLI
#define VX_LINES_WIDE_SHAPES_HLSLI

#include "lines/segment.hlsli"

/// The half-width of a body's band: the stroke and a pixel of its soft edge.
float BandHalfWidth(float weight)
{
    return 0.5 * weight + 1.0;
}

/// Each end is measured from that end, which keeps the test exact where segments meet, however long they are.
bool InBand(Segment segment, float2 pixel, float halfWidth)
{
    float2 local = ToSegmentFrame(segment, pixel);
    return HasLength(segment) && local.x >= -kStrokeEpsilon &&
           dot(pixel - segment.end, segment.direction) <= kStrokeEpsilon && abs(local.y) <= halfWidth + kStrokeEpsilon;
}

/// Positive on the end's side of the segment's midpoint.
float PastMidpoint(Segment segment, float2 pixel)
{
    return dot(pixel - 0.5 * (segment.start + segment.end), segment.direction);
}

/// A pixel in the bands of two consecutive segments goes to the one along which it lies farther from their shared
/// point. The later one takes the ties, and everything when it turns straight back.
bool LaterBodyOwns(Segment earlier, Segment later, float2 pixel)
{
    float2 offset = pixel - later.start;
    bool turnsBack = all(abs(earlier.direction + later.direction) < kStrokeEpsilon);
    return turnsBack || abs(dot(offset, later.direction)) >= abs(dot(offset, earlier.direction)) - kStrokeEpsilon;
}

/// A neighbour that does not exist has no length.
bool BodyOwns(Segment previous, Segment segment, Segment next, float2 pixel, float weight)
{
    float halfWidth = BandHalfWidth(weight);
    bool lostToPrevious = InBand(previous, pixel, halfWidth) && !LaterBodyOwns(previous, segment, pixel);
    bool lostToNext = InBand(next, pixel, halfWidth) && LaterBodyOwns(segment, next, pixel);
    return InBand(segment, pixel, halfWidth) && !lostToPrevious && !lostToNext;
}

/// The two caps meet at the midpoint, where a segment without length has no body to part them. A cap also yields
/// the band of `beyond`, the neighbour at the segment's other end, whose body draws all of it: a segment shorter than
/// half the stroke that turns from it has the cap within that band, where it blended the inside of the turn twice.
bool CapOwns(Segment segment, Segment beyond, bool atEnd, float2 pixel, float weight)
{
    float halfWidth = BandHalfWidth(weight);
    return !InBand(segment, pixel, halfWidth) && !InBand(beyond, pixel, halfWidth) &&
           (PastMidpoint(segment, pixel) >= 0.0) == atEnd;
}

/// A join yields the whole of both bands, whose every pixel a body draws: where it took the outer half pixel of their
/// soft edge as well, that strip was blended twice at every corner, and a translucent curve of short segments
/// showed a dark fleck at each of its points.
bool JoinOwns(Segment previous, Segment segment, float2 pixel, float weight)
{
    float halfWidth = BandHalfWidth(weight);
    return !InBand(previous, pixel, halfWidth) && !InBand(segment, pixel, halfWidth) &&
           PastMidpoint(previous, pixel) >= 0.0 && PastMidpoint(segment, pixel) <= 0.0;
}

#endif
