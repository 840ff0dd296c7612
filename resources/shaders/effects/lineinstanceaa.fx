// The smooth thin lines of the 3D device's engine path: one instance of a four-corner quad per segment, whose two
// points the vertex program loads from the point texture, widened on screen to 1.5 pixels to either side and
// smoothed with the 2D pipeline's thin-line curve, so that the two devices' lines look alike.
//
// The build makes one resource per API from this body (LINEINSTANCEAADX11, LINEINSTANCEAADX12), each starting with
// VX_EFFECT_API; see vxsolid.fx for what the two have in common and what the loader writes in front.
//
// The variant macros are the effect's key bits, in this order: TEXTURE, NO_COLOR_INTERPOLATION, WEIGHTED_AVERAGE,
// DEPTH_PEELING_INIT, DEPTH_PEELING_PEEL, DRAW_ORDER_Z, CLIPPING, DENSITY_FADE_ENABLED, LINEAA_ENABLED, IGNORE_FADING,
// LINKED_LIST_OIT_ENABLE, LINKED_LIST_OIT_TRANSPARENT, USE_CLIP_REGION, DRAW_CLIP_REGION.
//
// A point record is one texel of four 32-bit words, {x, y, depth, colour 0xAARRGGBB}, point i at column i & 255 of
// row i >> 8. Texels are loaded, never sampled, so that integer coordinates and colour words keep their bits. The
// instance word holds the first point's index in bits 0-14 (a batch holds 32,768 points); bit 21 marks logical
// integer coordinates; bit 22 marks a segment that the next segment of its line goes on from; bit 23 says that the
// segment meets the next one on the mitre at its end, bit 24 the previous one at its start. Such a neighbour's far
// point is the record after this segment's end, or before its start, unless that end has a cut code (the end's in
// bits 26-31, the start's in bits 15-19 with its sixth bit at 25): then the neighbour's records lie elsewhere (in
// another batch fill, at a closed line's other end, in the next dash's or underlay's run), the code gives the line
// both share there, and the end's bit 23 or 24 says whether the outside of the turn is rounded.
//
// A quad reaches a little past its start, and past its far end only where the line ends there: where it goes on, the
// quad stops as far short of that end as the next one reaches back, so that the two share an edge and a translucent
// line is blended once at its points (the pixel whose centre a point is, among them) and not twice. Where both
// segments about a point know the other's far point, and the line turns there by 178 degrees or less, they share the
// mitre instead (where its inner corner lies inside both, see Mitre): each covers its side of the bisector out to
// where the two edges of the line meet, so that the inside of the turn is blended once and the outside has no notch.
// Where the turn is sharper than 120 degrees, that corner reaches far beyond the line's width, and the pixels of the
// quad past the point take their distance from the point instead, as a round join. Where the neighbour's record is
// not at hand, both segments cut their quads on the same line through the point, the bisector as the writer gave it
// to the nearest of 63 directions across a half turn, which it gives only where the turn and both segments' lengths
// allow the mitre, and only to points in pixels; the mitre bit beside it says whether the outside is rounded. Logical
// integers take their mitre in the target's pixels through the logical matrix.

#if VX_EFFECT_API == 11 && defined(LINKED_LIST_OIT_ENABLE)
#define VX_FRAGMENT_LISTS 1
#else
#define VX_FRAGMENT_LISTS 0
#endif
#include "common/layer_depth.hlsli"

#if VX_EFFECT_API == 12
#ifdef DX12_CLIPPING_CODE
DX12_CLIPPING_CODE
#endif
#ifdef DX12_ALPHA_CODE
DX12_ALPHA_CODE
#endif
#else
#ifdef DX10_CLIPPING_CODE
DX10_CLIPPING_CODE
#endif
#ifdef DX10_ALPHA_CODE
DX10_ALPHA_CODE
#endif
#endif

// The engine's effects have no smoothing constants of their own: these are the 2D pipeline's defaults.
#define VX_SMOOTHING_THETA 10.0
#define VX_SMOOTHING_SIGMA 52.5
#include "common/smoothing_curve.hlsli"

static const float kHalfWidth = 1.5;        // Pixels to either side of the line, where the curve has fallen to 0.
static const float kEndExtension = 0.133;   // Beyond the start and a line's last end; short of an inner end.
static const float kDotOffset = 0.5 / 1.5;  // Of a dot's sides, in half widths.
static const float kUnsoftened = 1000.0;  // An offset across that marks a dot, whose alpha stays as it is.
static const uint kIndexMask = 0x7FFF;
static const uint kIntegerBit = 0x200000;
static const uint kContinuesBit = 0x400000;
static const uint kMitreAtEndBit = 0x800000;
static const uint kMitreAtStartBit = 0x1000000;
static const uint kEndCutShift = 26;
static const uint kStartCutLowShift = 15;
static const uint kStartCutLowMask = 0x1F;
static const uint kStartCutHighBit = 0x2000000;
static const float kCutStep = 3.14159265358979 / 63.0;  // Radians between the cut lines that a code can name.
static const float kSharpestMitredTurn = -0.5;  // The cosine of a turn of 120 degrees.
static const float kSharpestJoinedTurn = -0.98480775;  // Of 170 degrees; sharper than 120, the outside is rounded.
static const float kSharpestHalvedTurn = -0.99939083;  // Of 178 degrees, where each inner corner keeps to a half.
static const float kNotPast = -1.0e4;  // Pixels past an end that is not rounded: none of the quad is.
static const float kLeastMitredLength = 1.5;    // Pixels; a shorter segment can be a dot, which keeps its reach.
#ifdef DRAW_ORDER_Z
static const bool kPixelDots = true;  // A segment in pixels whose ends fall in one pixel is a dot.
#else
static const bool kPixelDots = false;
#endif

#if VX_EFFECT_API == 12
cbuffer QRN_GroupItem_GlobalParams : register(b3)
{
    float4x4 World : World;
    float4x4 WorldViewProjection : WorldViewProjection;
    float2 ViewportPixelSize : ViewportPixelSize;
    float DepthPriority : DepthPriority;
};

cbuffer LineInstanceAA_StaticParams : register(b4)
{
    float4x4 gLCSMatrix;
    float2 VertexTextureConversion : VertexTextureConversion;
    float Opacity : Opacity;
    int gLogicalCenterX;
    int gLogicalCenterY;
};

Texture2D<float4> VertexTexture : VertexTexture : register(t0);
#define VX_SCREEN_SIZE ViewportPixelSize
#else
float4x4 World : World;
float4x4 WorldViewProjection : WorldViewProjection;
float DepthPriority : DepthPriority = 0.0;
#ifdef OIT_HEADER_STRING
#define VX_SCREEN_SIZE gScreenSize
#else
float2 ViewportPixelSize : ViewportPixelSize;
#define VX_SCREEN_SIZE ViewportPixelSize
#endif
float Opacity : Opacity = 1.0;
float2 VertexTextureConversion : VertexTextureConversion;
Texture2D<float4> VertexTexture : VertexTexture;
float4x4 gLCSMatrix;
int gLogicalCenterX;
int gLogicalCenterY;
#endif

#if VX_FRAGMENT_LISTS
Texture2D gClipTex : ClipTexture;
SamplerState gClipSampler : ClipTextureSampler;
#endif

struct VS_Input
{
    float3 corner : POSITION;  // x: -1 at the segment's start, +1 at its end; y: the side.
    uint segment : TEXCOORD;
};

#ifdef NO_COLOR_INTERPOLATION
#define VX_COLOR_INTERPOLATION nointerpolation
#else
#define VX_COLOR_INTERPOLATION
#endif

struct VS_Output
{
    float4 position : SV_Position;
    VX_COLOR_INTERPOLATION float4 color : COLOR0;
    float across : TEXCOORD0;  // Pixels from the centre line; kUnsoftened for a dot.
    float2 past : TEXCOORD1;   // Pixels past a rounded end along the segment (x: its end, y: its start); kNotPast.
#ifdef CLIPPING
    float4 clip0 : SV_ClipDistance0;
    float4 clip1 : SV_ClipDistance1;
#endif
};

float4 PointRecord(uint index)
{
    return VertexTexture.Load(int3(index & 0xFF, index >> 8, 0));
}

float4 UnpackColor(uint word)
{
    return float4((word >> 16) & 0xFF, (word >> 8) & 0xFF, word & 0xFF, word >> 24) / 255.0;
}

/// The direction from a to b, or along x where they meet, so that a segment of no length still shows.
float2 Direction(float2 a, float2 b)
{
    const float2 delta = b - a;
    const float length2 = dot(delta, delta);
    return length2 > 0.0 ? delta * rsqrt(length2) : float2(1.0, 0.0);
}

/// The corner on the side +1 of where two segments meeting at `vertex` share their edge, as an offset in half widths
/// from it: along the bisector, out to where the two sides of the line meet. Both segments compute it from the same
/// three points, so that their corners meet exactly. Segments of a pixel and a half or more turning by up to 170
/// degrees take it where the inner corner lies inside both. A shorter segment, where it cannot be a dot (`dots`: it
/// can, and keeps its reach), and a turn of up to 178 degrees take it where the inner corner lies within the nearer
/// half of both, so that it cannot pass the corner at the segment's other end. `rounded`: the turn is sharper than
/// 120 degrees, and the outside of the turn is drawn as its round join.
bool Mitre(float2 previous, float2 vertex, float2 next, bool dots, out float2 mitre, out bool rounded)
{
    mitre = float2(0.0, 0.0);
    rounded = false;
    const float2 into = vertex - previous;
    const float2 onward = next - vertex;
    const float lengthIn = length(into);
    const float lengthOn = length(onward);
    const float shorter = min(lengthIn, lengthOn);
    if (!(shorter > 0.0) || (dots && !(shorter >= kLeastMitredLength)))
        return false;
    const float2 a = into / lengthIn;
    const float2 b = onward / lengthOn;
    const float turn = dot(a, b);
    if (!(turn >= kSharpestHalvedTurn))
        return false;
    rounded = turn < kSharpestMitredTurn;
    // Perpendiculars of length 1, summed: along the bisector, at 1 / cos(half the turn) from the vertex.
    mitre = (float2(a.y, -a.x) + float2(b.y, -b.x)) / (1.0 + turn);
    const float back = abs(dot(mitre, a)) * kHalfWidth;
    const bool halved = !(shorter >= kLeastMitredLength) || turn < kSharpestJoinedTurn;
    return back < (halved ? 0.5 * shorter : shorter);
}

/// The corner on the side +1 of a segment running along `along`, where its edge meets the line `cut` through its
/// point, as an offset in half widths from the point. The writer keeps `cut` within 85 degrees of the segment's normal.
float2 CutCorner(float2 cut, float2 along)
{
    return cut / dot(cut, float2(along.y, -along.x));
}

uint StartCut(uint segment)
{
    return ((segment >> kStartCutLowShift) & kStartCutLowMask) +
           ((segment & kStartCutHighBit) != 0 ? kStartCutLowMask + 1 : 0);
}

/// How many of the target's pixels one unit of a float record spans, on the grid of 1/256 pixel. The records'
/// coordinates are the window's, several device pixels each where the window has a backing scale above 1, while the
/// mitre's reach and the lengths that bound it are in the target's pixels: in window units a turn at a backing scale
/// of 2 found its segments half as long as they are, and kept the overlap inside where the same line in device pixels
/// meets on the mitre. One factor along both axes, so that the mitre keeps the directions in which the quad is widened.
float FloatRecordPixels()
{
    const float2 half = 0.5 * VX_SCREEN_SIZE;
    const float2 alongX = float2(WorldViewProjection[0][0], WorldViewProjection[0][1]) * half;
    const float2 alongY = float2(WorldViewProjection[1][0], WorldViewProjection[1][1]) * half;
    return round(sqrt(abs(alongX.x * alongY.y - alongX.y * alongY.x)) * 256.0) / 256.0;
}

/// Where a point record lies for the mitre, in the space in which the quad is widened: a record in pixels scaled to the
/// target's pixels; logical integers in the target's pixels through the logical matrix, at depth 0, so that every
/// corner of the two segments about a point finds the same three places whatever the depths of their ends.
float2 MitrePlace(float4 record, bool logical)
{
    if (!logical)
        return record.xy * FloatRecordPixels();
    const float2 centre = float2(gLogicalCenterX, gLogicalCenterY);
    const float4 mapped = mul(float4(float2(asint(record.xy)) - centre, 0.0, 1.0), gLCSMatrix);
    return (mapped.xy * 0.5 + 0.5) * VX_SCREEN_SIZE;
}

/// Whether the segment from `start` to `end` (its places, `MitrePlace`) meets its neighbour on the mitre at its end
/// (`atEnd`) or its start, and the corner there on the side +1, in half widths from that end's point; `rounded` where
/// the turn there is sharper than 120 degrees. With a cut code the mitre bit says that instead, for both segments
/// alike: the cut lies a little off the bisector, and near 120 degrees each on its own would see the turn on another
/// side of that bound. The writer gives no code to logical integers, whose neighbours are always in the records beside.
bool Join(uint segment, uint first, bool atEnd, float2 start, float2 end, float2 along, out float2 corner,
          out bool rounded)
{
    corner = float2(0.0, 0.0);
    const bool flagged = (segment & (atEnd ? kMitreAtEndBit : kMitreAtStartBit)) != 0;
    rounded = false;
    const uint cutCode = atEnd ? segment >> kEndCutShift : StartCut(segment);
    if (cutCode != 0)
    {
        const float angle = float(cutCode - 1) * kCutStep;
        const float2 cut = float2(cos(angle), sin(angle));
        corner = CutCorner(cut, along);
        rounded = flagged;
        return true;
    }
    if (!flagged)
        return false;
    const bool logical = (segment & kIntegerBit) != 0;
    const float2 beyond = MitrePlace(PointRecord(atEnd ? first + 2 : first - 1), logical);
    return Mitre(atEnd ? start : beyond, atEnd ? end : start, atEnd ? beyond : end, logical || kPixelDots, corner,
                 rounded);
}

VS_Output VS_VertexColor(VS_Input input)
{
    const uint first = input.segment & kIndexMask;
    const float4 start = PointRecord(first);
    const float4 end = PointRecord(first + 1);
    const bool atEnd = input.corner.x > 0.0;
    const float4 chosen = atEnd ? end : start;

    float4 position;
    float2 along;
    float offset = 1.0;
    float4 world;
    float screenLength = 0.0;  // Pixels between the segment's ends on the target.
    bool isDot = false;
    bool isLogicalDot = false;
    if ((input.segment & kIntegerBit) != 0)
    {
        // Logical integers, carried in the floats' bits; the centre is taken off exactly.
        const float2 centre = float2(gLogicalCenterX, gLogicalCenterY);
        const float4 a = mul(float4(float2(asint(start.xy)) - centre, chosen.z, 1.0), gLCSMatrix);
        const float4 b = mul(float4(float2(asint(end.xy)) - centre, chosen.z, 1.0), gLCSMatrix);
        const float2 screenA = (a.xy * 0.5 + 0.5) * VX_SCREEN_SIZE;
        const float2 screenB = (b.xy * 0.5 + 0.5) * VX_SCREEN_SIZE;
        const float2 apart = abs(screenB - screenA);
        screenLength = length(screenB - screenA);
        position = atEnd ? b : a;
        along = Direction(screenA, screenB);
        if (apart.x < 1.0 && apart.y < 1.0)
        {
            // Both ends in one pixel: a dot on the centre of the pixel that holds their midpoint.
            const float2 pixel = floor((screenA + screenB) * 0.5) + 0.5;
            position.xy = (pixel / VX_SCREEN_SIZE * 2.0 - 1.0) * position.w;
            along = float2(1.0, 0.0);
            isLogicalDot = true;
        }
        world = float4(float2(asint(chosen.xy)), chosen.z, 1.0);
    }
    else
    {
        position = mul(float4(chosen.xyz, 1.0), WorldViewProjection);
        along = Direction(start.xy, end.xy);
        const float4 startClip = mul(float4(start.xyz, 1.0), WorldViewProjection);
        const float4 endClip = mul(float4(end.xyz, 1.0), WorldViewProjection);
        screenLength = length((endClip.xy / endClip.w - startClip.xy / startClip.w) * 0.5 * VX_SCREEN_SIZE);
#ifdef DRAW_ORDER_Z
        const float4 a = mul(float4(start.xyz, 1.0), WorldViewProjection);
        const float4 b = mul(float4(end.xyz, 1.0), WorldViewProjection);
        const float2 screenA = floor((a.xy / a.w * 0.5 + 0.5) * VX_SCREEN_SIZE);
        const float2 screenB = floor((b.xy / b.w * 0.5 + 0.5) * VX_SCREEN_SIZE);
        isDot = all(screenA == screenB);
        if (isDot)
            offset = kDotOffset;
#endif
        world = mul(float4(chosen.xyz, 1.0), World);
    }

    // A dot keeps its reach at both ends: the segments of a finely divided curve can all be dots, and none of them
    // leaves its pixel to the next. A segment of no length that the line goes on from draws nothing (its four corners
    // meet): the next segment takes its point.
    const bool continues = (input.segment & kContinuesBit) != 0;
    const bool collapsed = continues && all(asuint(start.xyz) == asuint(end.xyz));
    const bool pullsIn = continues && !isDot && !isLogicalDot;
    const float side = input.corner.y > 0.0 ? 1.0 : -1.0;
    const float lengthwise = atEnd && !pullsIn ? 1.0 : -1.0;
    float2 shift = lengthwise * kEndExtension * along + side * offset * float2(along.y, -along.x);
    // Both ends' joins, for this corner's place and for the distance past a rounded end that the quad carries.
    const bool mayJoin = !isDot;
    const bool logical = (input.segment & kIntegerBit) != 0;
    const float2 startPlace = MitrePlace(start, logical);
    const float2 endPlace = MitrePlace(end, logical);
    float2 endCorner;
    float2 startCorner;
    bool endRounded;
    bool startRounded;
    const bool joinsEnd =
        Join(input.segment, first, true, startPlace, endPlace, along, endCorner, endRounded) && mayJoin;
    const bool joinsStart =
        Join(input.segment, first, false, startPlace, endPlace, along, startCorner, startRounded) && mayJoin;
    if (atEnd ? joinsEnd : joinsStart)
        shift = side * (atEnd ? endCorner : startCorner);
    if (collapsed)
        shift = float2(0.0, 0.0);
    // The corner's place along the segment past each end, in the target's pixels, where that end is rounded: the
    // corners lie the shift's half widths from their points there, whatever the points' units.
    const float lengthwisePixels = dot(shift, along) * kHalfWidth;
    const float2 past = float2((atEnd ? 0.0 : -screenLength) + lengthwisePixels,
                               (atEnd ? -screenLength : 0.0) - lengthwisePixels);
    position.xy += position.w * (kHalfWidth * 2.0 / VX_SCREEN_SIZE) * shift;
    position.z -= position.w * DepthPriority;

    VS_Output output;
    output.position = position;
    output.across = isDot ? kUnsoftened : side * kHalfWidth;
    output.past = float2(joinsEnd && endRounded && !collapsed ? past.x : kNotPast,
                         joinsStart && startRounded && !collapsed ? past.y : kNotPast);
    float4 color = UnpackColor(asuint(chosen.w));
    color.a *= Opacity;
    output.color = saturate(color);
#ifdef CLIPPING
    computeClipDistances(world, output.clip0, output.clip1);
#endif
    return output;
}

#if VX_FRAGMENT_LISTS
OITPSOutput PS_VertexColor(VS_Output input)
#else
LayerOutput PS_VertexColor(VS_Output input)
#endif
{
    float4 color = input.color;
    // Past a rounded end, the distance from the point: the pixels of the outside of a sharp turn that the mitre's
    // long corner reaches beyond the line's width are not the line's.
    const float past = max(max(input.past.x, input.past.y), 0.0);
    if (abs(input.across) < kUnsoftened && past > 0.0)
    {
        const float distance = length(float2(past, input.across));
        if (distance >= kHalfWidth)
            discard;
        color.a *= ThinLineCoverage(distance);
    }
    else if (abs(input.across) < kUnsoftened)
        color.a *= ThinLineCoverage(input.across);
    if (alphaTest(color.a))
        discard;
#if VX_FRAGMENT_LISTS
#ifdef DRAW_CLIP_REGION
    return OutputColors(float4(1.0, 1.0, 1.0, 1.0), 1.0);
#else
#ifdef USE_CLIP_REGION
    if (gClipTex.Load(int3(input.position.xy, 0)).r == 0.0)
        discard;
#endif
#ifdef LINKED_LIST_OIT_TRANSPARENT
    if (color.a < 0.01)
        discard;
    if (color.a < 0.99)
    {
        AddFragment(input.position, color);
        discard;
    }
#endif
    return OutputColors(color, input.position.z);
#endif
#else
    return LayerFragment(input.position, color);
#endif
}

#if VX_EFFECT_API == 11
technique11 LineInstanceAAEffect
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_5_0, VS_VertexColor()));
        SetPixelShader(CompileShader(ps_5_0, PS_VertexColor()));
    }
}
#endif
