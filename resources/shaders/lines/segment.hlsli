// A straight piece of a line in pixel space, and the quad that holds it.
#ifndef VX_LINES_SEGMENT_HLSLI
#define VX_LINES_SEGMENT_HLSLI

#include "common/coordinates.hlsli"
#include "common/records.hlsli"
#include "stroke/coverage.hlsli"

/// Pixels from the origin. Ends beyond are pulled in, so that floats still resolve a quad's width.
static const float kGuardBand = 8192.0;

/// Pixels by which a quad outreaches its segment at either end, so that it holds the centres of the end pixels.
static const float kEndOverhang = 1.0 / 3.0;

/// Pixels by which a quad outreaches its stroke at either side, for the smoothing kernel's tail.
static const float kFringe = 2.0;

struct Segment
{
    float2 start;
    float2 end;
    float2 direction;  // Unit; +x when the segment has no length.
    float size;        // Its length.
    float2 trimmed;    // The lengths that the guard band took from the start and from the end.
};

bool HasLength(Segment segment)
{
    return segment.size >= kStrokeEpsilon;
}

/// Moves an end of the segment (a, b) along it until x is inside the guard band. The new y is reckoned from the
/// nearer end, as a far one has no digits left at the scale of the screen.
float2 TrimInX(float2 end, float2 a, float2 b)
{
    float2 anchor = abs(a.x) < abs(b.x) ? a : b;
    float x = clamp(end.x, -kGuardBand, kGuardBand);
    return x == end.x ? end : float2(x, anchor.y + (x - anchor.x) * ((b.y - a.y) / (b.x - a.x)));
}

float2 TrimToGuardBand(float2 end, float2 a, float2 b)
{
    return TrimInX(TrimInX(end, a, b).yx, a.yx, b.yx).yx;
}

Segment MakeSegment(float2 a, float2 b)
{
    Segment segment;
    segment.start = a;
    segment.end = b;
    segment.trimmed = 0.0;
    if (any(max(abs(a), abs(b)) > kGuardBand))
    {
        // A segment that runs along an axis outside the band never meets it.
        if (!any(abs(b - a) < kStrokeEpsilon && abs(a) > kGuardBand))
        {
            segment.start = TrimToGuardBand(a, a, b);
            segment.end = TrimToGuardBand(b, a, b);
            segment.trimmed = float2(distance(a, segment.start), distance(b, segment.end));
        }
    }

    float2 delta = segment.end - segment.start;
    segment.size = length(delta);
    segment.direction = HasLength(segment) ? delta / segment.size : float2(1.0, 0.0);
    return segment;
}

/// A pixel's place relative to a segment: x along it from its start, y across it, positive on the left.
float2 ToSegmentFrame(Segment segment, float2 pixel)
{
    float2 offset = pixel - segment.start;
    return float2(dot(offset, segment.direction), Cross(segment.direction, offset));
}

float QuadHalfWidth(float weight)
{
    return 0.5 * weight + kFringe;
}

/// A corner of the quad around a segment: corner.x picks the end and corner.y the side.
float2 SegmentQuadCorner(Segment segment, float2 corner, float halfWidth)
{
    float2 end = corner.x < 0.0 ? segment.start : segment.end;
    return end + corner.x * kEndOverhang * segment.direction - corner.y * halfWidth * LeftNormal(segment.direction);
}

/// Pixels from a kept dot's centre to the sides of the square that draws it: the square holds that one pixel centre.
static const float kDotHalfSize = 0.25;

/// A corner of the square around the pixel centre `center`, which draws that pixel as a dot; corner.x and corner.y
/// are -1 or 1.
float2 DotQuadCorner(float2 center, float2 corner)
{
    return center + kDotHalfSize * corner;
}

float4 OutputPosition(float2 pixel, float depth)
{
    return float4(PixelToClip(pixel), depth, 1.0);
}

#endif
