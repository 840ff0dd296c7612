// The three spaces of the 2D pipeline, all with y upward:
//
//     logical  the host's 32-bit integers
//     pixel    floats from the viewport's lower left corner; pixel (i, j) has its centre at (i + 0.5, j + 0.5)
//     clip     -1..1 across the viewport
//
// Float coordinates in a record name pixels, so they take the half pixel of offset_screen_pos, exactly once. Logical
// coordinates take none.
//
// Every clip position has w = 1, so a varying is interpolated linearly in the window as it stands. No program marks its
// varyings noperspective: for some triangles reaching far beyond a small window (a vertex nine window heights away),
// both rasterisers gave such varyings values off their plane, each API others, while plain ones stayed exact.
#ifndef VX_COORDINATES_HLSLI
#define VX_COORDINATES_HLSLI

#include "common/globals.hlsli"

float2 PixelToClip(float2 pixel)
{
    return pixel * gPixelLen - 1.0;
}

float2 ClipToPixel(float2 clipPosition)
{
    float2 halfSize = 0.5 * gScreenSize;
    return clipPosition * halfSize + halfSize;
}

/// The centre is subtracted in integers: near 10^9 a float is 64 units coarse, while what is on screen lies close to
/// the centre and converts exactly.
float2 LogicalToClip(int2 logical)
{
    float2 offset = float2(logical - int2(gLCSCenterX, gLCSCenterY));
    return mul(float4(offset, 0.0, 1.0), gLCSMatrix).xy;
}

float2 LogicalToPixel(int2 logical)
{
    return ClipToPixel(LogicalToClip(logical));
}

/// Pixels per logical unit along each axis.
float2 LogicalScale()
{
    return float2(gLCSMatrix[0][0], gLCSMatrix[1][1]) * 0.5 * gScreenSize;
}

/// How far below a pixel's edge a mapped point still counts as on it, in pixels. A logical point whose mapping is exact
/// lands on a pixel's corner; the float arithmetic of the mapping puts it a hair either side, and truncating that
/// alone would move half such points a pixel down or to the left.
static const float kEdgeTolerance = 1.0 / 64.0;

/// The centre of the pixel that holds `pixel`, a point on a pixel's corner counting as in the pixel above and to
/// its right.
float2 SnapToPixelCenter(float2 pixel)
{
    return trunc(pixel + kEdgeTolerance) + 0.5;
}

/// The clip position of a record's two coordinate words.
float2 RecordToClip(uint2 words, bool logical)
{
    return logical ? LogicalToClip(asint(words)) : PixelToClip(offset_screen_pos(asfloat(words)));
}

/// The pixel position of a record's two coordinate words, for strokes: without anti-aliasing, logical coordinates
/// land on pixel centres.
float2 RecordToPixel(uint2 words, bool logical)
{
    float2 mapped = LogicalToPixel(asint(words));
    if (gNoAAMode != 0)
        mapped = SnapToPixelCenter(mapped);
    return logical ? mapped : offset_screen_pos(asfloat(words));
}

/// The pixel position of a record's two coordinate words, for a corner of a fill: a logical corner is not snapped,
/// since a triangle covers the pixel centres inside it and a corner moved to a centre would move its edges by half a
/// pixel.
float2 RecordToFillPixel(uint2 words, bool logical)
{
    return logical ? LogicalToPixel(asint(words)) : offset_screen_pos(asfloat(words));
}

#endif
