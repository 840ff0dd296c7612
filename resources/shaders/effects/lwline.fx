// The wide lines of the 3D device's engine path: one instance of a four-corner quad per segment, whose points the
// vertex program loads from the point texture, widened to the segment's odd pixel width W with its caps and joins,
// smoothed at the edge with the 2D pipeline's kernel.
//
// The build makes one resource per API from this body (LWLINEDX11, LWLINEDX12), each starting with VX_EFFECT_API; see
// vxsolid.fx for what the two have in common and what the loader writes in front.
//
// The variant macros are the effect's key bits, in this order: TEXTURE, NO_COLOR_INTERPOLATION, WEIGHTED_AVERAGE,
// DEPTH_PEELING_INIT, DEPTH_PEELING_PEEL, DRAW_ORDER_Z, CLIPPING, DENSITY_FADE_ENABLED, LINEAA_ENABLED, IGNORE_FADING,
// LINKED_LIST_OIT_ENABLE, LINKED_LIST_OIT_TRANSPARENT, USE_CLIP_REGION, DRAW_CLIP_REGION, TRANSPARENT_POLYLINE.
//
// A point record is one texel {x, y, depth, colour 0xAARRGGBB}, point i at column i & 255 of row i >> 8, loaded so
// that its bits are kept. The instance is two words: the style word (the first point's index in bits 0-14, the
// look-back count in 15-19, then the flags below) and the width word (W in bits 0-26, the look-ahead count above). With h = W / 2, d the unit direction from the segment's start S to its end E, the coverage at
// t pixels from an edge's centre line is g(t, w) = 1 for t < w / 2 - 0.5, else the kernel at max(0, t - (w - 1) / 2),
// times 0.8 for w of 1 or less.
//
// With TRANSPARENT_POLYLINE (batches of polylines of three points or more) a segment also reads the points before
// and after it, so that a line blends once where its segments overlap and its joins take their shape: a translucent
// line, and with smoothing any line, whose edge pixels blend whatever its alpha.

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

static const uint kIndexMask = 0x7FFF;
/// How many of the line's segments before the previous one the segment may look back on: the writer's count of the
/// line's records in the fill before the previous point, at most kLookBackMost.
static const uint kLookBackShift = 15;
static const uint kLookBackMost = 31;
/// The width word: W below the two flags; above them, how many of the line's segments after the next one a smoothed
/// segment may look on to, the segments whose next point lies in the fill after the next segment's end, at most
/// kLookBackMost. The flags tell a smoothed segment that the farthest segment it looks back on is the line's first,
/// with the start cap, and that the farthest it looks on to is the line's last, with the end cap.
static const uint kWidthMask = 0x1FFFFFF;
static const uint WINDOW_SEES_START_CAP = 1u << 25;
static const uint WINDOW_SEES_END_CAP = 1u << 26;
static const uint kLookAheadShift = 27;
static const uint FLAG_NO_PRESEGMENT = 1u << 20;
static const uint FLAG_NO_NEXTSEGMENT = 1u << 21;
static const uint FLAG_SECOND_SEGMENT = 1u << 22;
static const uint FLAG_LOGICAL_TRANS = 1u << 23;
static const uint FLAG_CAP_BUTT = 1u << 24;
static const uint FLAG_CAP_SQUARE = 1u << 25;
static const uint FLAG_CAP_ROUND = 1u << 26;
static const uint FLAG_CAP_DIAMOND = 1u << 27;
static const uint FLAG_JOINT_MITER = 1u << 28;
static const uint FLAG_JOINT_BEVEL = 1u << 29;
static const uint FLAG_JOINT_ROUND = 1u << 30;
static const uint FLAG_JOINT_DIAMOND = 1u << 31;

static const float kFarCoordinate = 1000000.0;  // An end beyond this is pulled back along its segment...
static const float kPulledBack = 2000.0;        // ...to this far outside the screen.
static const float kSin45 = 0.70710678;

/// A mitre is left out where the line turns back to within 10 degrees of itself, as the 2D pipeline leaves it out:
/// the cosine of those 10 degrees, and the tangent of half the sharpest turn that keeps its mitre, 170 degrees: how many
/// half widths that mitre's tip lies past the point.
static const float kMitreLimitCos = 0.98480773;
static const float kMitreLimitTan = 11.4300523;

/// A pixel whose centre lies on the line across a free end is the body's, not the cap's: within this margin of that
/// line, so that the last bits of the interpolated position cannot give it the butt cap's 0.88, or on hard edges
/// nothing.
static const float kEndLineTie = 1.0 / 512.0;

/// A pixel whose centre lies h - 0.5 from a segment's centre line, as the edge rows of an odd width along a row or a
/// column do, is on the smoothing's step from 1 to its rise of 1.1. Its distance comes out a few last bits either side
/// of that, by the rounding of the segment's direction, which varies with the segment's length: within this share of
/// the distance below it the pixel counts as on it, so that a translucent line's edge is not at 1 in one segment and at
/// 1.1 in the next. Far below the grid of 1/128 pixel on which the program places pixels.
static const float kEdgeTie = 1.0 / 65536.0;

/// A quad reaches at least this far beyond its segment and its sides, however little of that the window shows, so that
/// lines of all but the widest weights keep the quad they always had.
static const float kLeastQuadReach = 2048.0;

/// Hard edges keep or drop a pixel by its centre, and the segments of a smoothed line settle which of them draws it,
/// from the centre each segment's quad interpolates with its own last bits. On a grid of this many steps a pixel, far
/// coarser than those bits, all the segments that reach a pixel decide on the same point.
static const float kHardGrid = 128.0;
#ifndef LINEAA_ENABLED
/// The quad of a hard segment reaches this far beyond its sides, so that the program, not the rasteriser, settles a
/// pixel whose centre lies on a side: such a pixel is the body's on one side and not on the other.
static const float kHardSideMargin = 0.5;
#endif

#ifdef TRANSPARENT_POLYLINE
/// About a repeated point the segment of no length there draws, besides what lies beyond the end of the segment that
/// leads to the point, that segment's smoothed edge within this many pixels of the point, on the second half of that
/// segment: far enough to take in the whole of it that the segment after the point covers, up to a turn of about
/// 150 degrees. The first half is left alone, where the segment draws its start as its own previous segment asks.
float RepeatReach(float h)
{
    return 4.0 * (h + 1.0);
}

/// Where a join and the next segment's body give a pixel the same, as along the diagonal of a right-angled miter, the
/// two segments work the values out in slightly different ways: within this margin the next segment draws the pixel.
static const float kJoinTie = 1.0 / 512.0;

/// Whether the segments about a point settle which of them draws each pixel that both reach, so that it is blended
/// once: always where the edges are smoothed, since an edge pixel is blended whatever the line's alpha, and an opaque
/// line's edge drawn twice is darker; with hard edges for a translucent line, as an opaque pixel drawn twice shows
/// as once.
bool DrawnOnce(float alpha)
{
#ifdef LINEAA_ENABLED
    return true;
#else
    return alpha < 0.99;
#endif
}

/// Whether a segment draws what it covers whole where the previous segment draws the pixel too: with smoothed edges,
/// where the line is opaque. Such a pixel is the line's colour however often it is drawn, and the previous segment,
/// which sees no farther than this segment's end, gives it less where this segment's join past that end covers it, on
/// the outer side of a sharp turn after a segment shorter than the line's width.
bool KeepsWholeOverPrevious(float alpha)
{
#ifdef LINEAA_ENABLED
    return alpha >= 0.99;
#else
    return false;
#endif
}
#endif

// The two smooth segments at a joint also place a pixel by their own interpolations of it, which differ in the last
// bits. A pixel whose centre lies on the line across the joint, as pixels do where a line between whole-pixel points
// turns to or from 45 degrees, lies on the body of each segment to within kJoinTie, so that both settle it by the same
// rule; the later segment's quad starts kStartOverlap pixels before the joint, since the rasteriser need not give it a
// pixel that its edge passes through the centre of.
#if defined(TRANSPARENT_POLYLINE) && defined(LINEAA_ENABLED)
#define VX_SETTLED_JOINTS 1
static const float kStartOverlap = 0.5;
#else
#define VX_SETTLED_JOINTS 0
#endif

#if VX_EFFECT_API == 12
cbuffer QRN_GroupItem_GlobalParams : register(b3)
{
    float4x4 World : World;
    float4x4 WorldViewProjection : WorldViewProjection;
    float2 ViewportPixelSize : ViewportPixelSize;
    float DepthPriority : DepthPriority;
};

cbuffer LineWeight_StaticParams : register(b4)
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
    uint2 segment : TEXCOORD;  // The style word and the width in pixels.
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
#ifndef NO_COLOR_INTERPOLATION
    // The colours of S and E: a segment shaded from point to point takes its colour from where a pixel lies along it,
    // not from the quad, whose corners reach past its ends.
    nointerpolation float4 startColor : COLOR1;
    nointerpolation float4 endColor : COLOR2;
#endif
    float2 pixel : TEXCOORD0;  // In the target's pixels, as Place gives them.
    nointerpolation float4 ends : TEXCOORD1;       // S, E.
    nointerpolation float4 neighbours : TEXCOORD2;  // The point before S and the one after E.
    nointerpolation float halfWidth : TEXCOORD3;    // h.
    nointerpolation uint style : TEXCOORD4;
#ifdef TRANSPARENT_POLYLINE
    // Where the point before S repeats S, the point before that one, and 1 in z; else z is 0. For a segment of no
    // length, 1 in w where the point repeats three times or more after it (see DotValue); else w is 0.
    nointerpolation float4 beforeRepeat : TEXCOORD5;
#ifdef LINEAA_ENABLED
    nointerpolation uint window : TEXCOORD6;  // The width word above the width: the look-ahead count and flags.
#endif
#endif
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

/// Whether a line that runs along d and then along n turns back too sharply to keep a mitre there.
bool ExceedsMitreLimit(float2 d, float2 n)
{
    return -dot(d, n) >= kMitreLimitCos;
}

/// Where the matrix that places float records puts one of their units, on the grid of 1/256 pixel: the target's pixels
/// to a unit along x and y, and where the origin falls. A float record's coordinates are the window's, several device
/// pixels each where the window has a backing scale above 1, and its place must be in the target's pixels, the space
/// of the quad's extrusion, of the width and of the smoothing: points at the window's scale would put each segment's
/// quad at another place than its neighbour's. Worked out from the matrix, not from each clip position, so that a
/// window of one pixel to a unit keeps the records' coordinates exact, however far off an end lies.
float4 FloatRecordGrid()
{
    const float2 half = 0.5 * VX_SCREEN_SIZE;
    const float2 scale = float2(WorldViewProjection[0][0], WorldViewProjection[1][1]) * half;
    const float2 origin = (float2(WorldViewProjection[3][0], WorldViewProjection[3][1]) + 1.0) * half;
    return round(float4(scale, origin) * 256.0) / 256.0;
}

/// A point record's clip position, and its place in the target's pixels.
void Place(float4 record, bool logical, out float4 clip, out float2 pixel)
{
    if (logical)
    {
        const float2 centre = float2(gLogicalCenterX, gLogicalCenterY);
        clip = mul(float4(float2(asint(record.xy)) - centre, record.z, 1.0), gLCSMatrix);
        pixel = (clip.xy / clip.w * 0.5 + 0.5) * VX_SCREEN_SIZE;
    }
    else
    {
        clip = mul(float4(record.xyz, 1.0), WorldViewProjection);
        const float4 grid = FloatRecordGrid();
        pixel = record.xy * grid.xy + grid.zw;
    }
}

/// How far the screen, with a pixel to spare, lies from the point c: ahead of c along the unit vector u (x), behind it
/// (y), and from the line through c along u (z); none of them below 0.
float3 ScreenReach(float2 c, float2 u)
{
    const float2 low = float2(-1.0, -1.0) - c;
    const float2 high = VX_SCREEN_SIZE + 1.0 - c;
    const float along1 = dot(low, u);
    const float along2 = dot(float2(high.x, low.y), u);
    const float along3 = dot(float2(low.x, high.y), u);
    const float along4 = dot(high, u);
    const float across1 = abs(u.x * low.y - u.y * low.x);
    const float across2 = abs(u.x * low.y - u.y * high.x);
    const float across3 = abs(u.x * high.y - u.y * low.x);
    const float across4 = abs(u.x * high.y - u.y * high.x);
    const float ahead = max(max(along1, along2), max(along3, along4));
    const float behind = -min(min(along1, along2), min(along3, along4));
    const float across = max(max(across1, across2), max(across3, across4));
    return max(float3(ahead, behind, across), 0.0);
}

/// Moves an end that lies far outside the screen along its segment toward the other end, x then y.
void PullBack(inout float2 end, inout float4 clip, float2 other, float4 otherClip)
{
    const float2 limit = VX_SCREEN_SIZE + kPulledBack;
    float t = 0.0;
    if (end.x < -kFarCoordinate && other.x >= 0.0)
        t = (-kPulledBack - end.x) / (other.x - end.x);
    else if (end.x > kFarCoordinate && other.x <= limit.x)
        t = (limit.x - end.x) / (other.x - end.x);
    end = lerp(end, other, t);
    clip = lerp(clip, otherClip, t);
    t = 0.0;
    if (end.y < -kFarCoordinate && other.y >= 0.0)
        t = (-kPulledBack - end.y) / (other.y - end.y);
    else if (end.y > kFarCoordinate && other.y <= limit.y)
        t = (limit.y - end.y) / (other.y - end.y);
    end = lerp(end, other, t);
    clip = lerp(clip, otherClip, t);
}

/// Pulls back both ends of the segment from s to e that lie far outside the screen, s against e and then e against s.
void PullBackEnds(inout float2 s, inout float4 sClip, inout float2 e, inout float4 eClip)
{
    PullBack(s, sClip, e, eClip);
    PullBack(e, eClip, s, sClip);
}

VS_Output VS_VertexColor(VS_Input input)
{
    const uint style = input.segment.x;
    const float h = (input.segment.y & kWidthMask) * 0.5;
    const uint first = style & kIndexMask;
    const bool logical = (style & FLAG_LOGICAL_TRANS) != 0;
    const float4 startRecord = PointRecord(first);
    const float4 endRecord = PointRecord(first + 1);
    float4 startClip;
    float4 endClip;
    float2 start;
    float2 end;
    Place(startRecord, logical, startClip, start);
    Place(endRecord, logical, endClip, end);
    PullBackEnds(start, startClip, end, endClip);

    const bool capsStart = (style & FLAG_NO_PRESEGMENT) != 0;
#ifdef TRANSPARENT_POLYLINE
    // A polyline whose first point repeats starts with a segment of no length, which draws the line's start cap
    // alone, leaving along the segment after it: its quad lies along that one.
    float2 along = Direction(start, end);
    if (capsStart && (style & FLAG_NO_NEXTSEGMENT) == 0 && all(start == end))
    {
        float4 nextClip;
        float2 next;
        Place(PointRecord(first + 2), logical, nextClip, next);
        along = Direction(start, next);
    }
    // About a point repeated inside the polyline or at its end, the first segment of no length there draws what
    // lies beyond the end of the segment that leads to the point and that segment's edge before it: its quad lies
    // along that segment and reaches back. The last of two or more such segments may draw the same, of the point
    // before the repeats where it can see it, or the start cap where the first point repeats: its quad lies along
    // that segment, or the one after the point, and reaches as far back.
    bool repeatDot = false;
    bool runEnd = false;
    if (!capsStart && all(start == end))
    {
        float4 beforeClip;
        float2 before;
        const float4 beforeRecord = PointRecord(first - 1);
        Place(beforeRecord, logical, beforeClip, before);
        repeatDot = any(before != start);
        runEnd = !repeatDot;
        if (repeatDot)
        {
            along = Direction(before, start);
        }
        else if ((style & FLAG_SECOND_SEGMENT) != 0 && (style & FLAG_NO_NEXTSEGMENT) == 0)
        {
            float4 nextClip;
            float2 next;
            Place(PointRecord(first + 2), logical, nextClip, next);
            along = Direction(start, next);
        }
        else if ((style & FLAG_SECOND_SEGMENT) == 0 && first >= 2)
        {
            Place(PointRecord(first - 2), logical, beforeClip, before);
            along = Direction(before, start);
        }
    }
#else
    const float2 along = Direction(start, end);
#endif
    const bool atEnd = input.corner.x > 0.0;
    const float side = input.corner.y > 0.0 ? 1.0 : -1.0;
#ifdef LINEAA_ENABLED
    const float reach = h + 1.0;
    const float sideReach = reach;
#else
    const float reach = h;
    const float sideReach = h + kHardSideMargin;
#endif
#if VX_SETTLED_JOINTS
    float2 behind = capsStart ? -along : -along * (kStartOverlap / reach);
#else
    float2 behind = capsStart ? -along : float2(0.0, 0.0);
#endif
#ifdef TRANSPARENT_POLYLINE
    if (repeatDot || runEnd)
        behind = -along * (RepeatReach(h) / reach);
#endif
    // A quad that reaches far past the screen, as one of a line weight of millions of pixels does, is cut back to what
    // the screen can show of it: the rasteriser works the position out across the quad in single precision, whose steps
    // grow with the quad's reach until they move a pixel's centre across the line of a butt end or a hard edge.
    float2 lengthwise = reach * (atEnd ? along : behind);
#ifdef TRANSPARENT_POLYLINE
    // A mitre's tip at a turn sharper than a right angle lies farther past the end than the half width: the quad reaches
    // it, to h tan(a / 2) for a turn of a; past a turn of 170 degrees there is no mitre. The segment of no length at a
    // point given twice draws the join there beyond the end of the segment before, and so reaches the tip too.
    if (atEnd && (style & FLAG_JOINT_MITER) != 0 && (style & FLAG_NO_NEXTSEGMENT) == 0 && (any(start != end) || repeatDot))
    {
        float4 nextClip;
        float2 next;
        Place(PointRecord(first + 2), logical, nextClip, next);
        const float turn = dot(along, Direction(end, next));
        if (any(next != end) && turn < 0.0 && !ExceedsMitreLimit(along, Direction(end, next)))
        {
            const float tip = h * min(sqrt((1.0 - turn) / max(1.0 + turn, 1e-6)), kMitreLimitTan);
            lengthwise = along * max(reach, tip + (reach - h));
        }
    }
#endif
    float across = sideReach;
    if (max(reach, sideReach) > kLeastQuadReach)
    {
        const float3 screen = ScreenReach(atEnd ? end : start, along) + 1.0;
        const float shown = max(atEnd ? screen.x : screen.y, kLeastQuadReach);
        lengthwise *= min(1.0, shown / max(length(lengthwise), 1e-30));
        across = min(sideReach, max(screen.z, kLeastQuadReach));
    }
    const float2 extrusion = lengthwise + across * side * float2(along.y, -along.x);

    VS_Output output;
    float4 position = atEnd ? endClip : startClip;
    position.xy += extrusion * (2.0 / VX_SCREEN_SIZE) * position.w;
    position.z -= position.w * DepthPriority;
    output.position = position;
    output.pixel = (atEnd ? end : start) + extrusion;
    output.ends = float4(start, end);
    output.halfWidth = h;
    output.style = style;
    output.neighbours = float4(0.0, 0.0, 0.0, 0.0);
#ifdef TRANSPARENT_POLYLINE
    float4 neighbourClip;
    float2 neighbour;
    output.beforeRepeat = float4(0.0, 0.0, 0.0, 0.0);
#ifdef LINEAA_ENABLED
    output.window = input.segment.y & ~kWidthMask;
#endif
    if (!capsStart)
    {
        const float4 beforeRecord = PointRecord(first - 1);
        Place(beforeRecord, logical, neighbourClip, neighbour);
        output.neighbours.xy = neighbour;
        // A previous segment of no length that does not start the polyline has its own point before it, two records
        // back, but for the first segment of a later batch fill, at index 1, which has only the one record before it.
        if ((style & FLAG_SECOND_SEGMENT) == 0 && first >= 2 && all(beforeRecord.xyz == startRecord.xyz))
        {
            Place(PointRecord(first - 2), logical, neighbourClip, neighbour);
            output.beforeRepeat.xyz = float3(neighbour, 1.0);
        }
    }
    if ((style & FLAG_NO_NEXTSEGMENT) == 0)
    {
        Place(PointRecord(first + 2), logical, neighbourClip, neighbour);
        output.neighbours.zw = neighbour;
    }
    // The first of two or more segments of no length at one point inside the polyline looks three records on: the
    // point once more where it repeats three times or more. No open polyline ends in a run of two or more of them, nor
    // starts with one longer than its first point repeated once (its writer sees to that), so a segment at either end
    // reads nothing past the polyline's own records: the record after its closing point belongs to another line or
    // to an earlier fill.
    if (all(start == end) && !capsStart)
    {
        const bool runFirst = (style & FLAG_NO_NEXTSEGMENT) == 0 && all(output.neighbours.zw == start);
        if (runFirst)
        {
            Place(PointRecord(first + 3), logical, neighbourClip, neighbour);
            output.beforeRepeat.w = all(neighbour == start) ? 1.0 : 0.0;
        }
    }
#endif
    const float4 chosen = atEnd ? endRecord : startRecord;
    float4 color = UnpackColor(asuint(chosen.w));
    color.a *= Opacity;
    output.color = saturate(color);
#ifndef NO_COLOR_INTERPOLATION
    const float4 opacity = float4(1.0, 1.0, 1.0, Opacity);
    output.startColor = saturate(UnpackColor(asuint(startRecord.w)) * opacity);
    output.endColor = saturate(UnpackColor(asuint(endRecord.w)) * opacity);
#endif
#ifdef CLIPPING
    const float4 world = logical ? float4(float2(asint(chosen.xy)), chosen.z, 1.0)
                                 : mul(float4(chosen.xyz, 1.0), World);
    computeClipDistances(world, output.clip0, output.clip1);
#endif
    return output;
}

/// The distance of p from the line through c along the unit vector u.
float LineDistance(float2 p, float2 u, float2 c)
{
    return abs(u.x * (p.y - c.y) - u.y * (p.x - c.x));
}

#ifndef LINEAA_ENABLED
/// Whether p lies on the hard body of the segment from a to b, across it: its offset from the segment's line along the
/// minor axis lies in (-threshold, threshold], with the threshold h x |b - a| / the larger of |b.x - a.x| and
/// |b.y - a.y|. Worked out from the two ends alone, so that the segment and the one after it, which tests whether a
/// pixel is this one's, get the same answer.
bool OnHardBody(float2 p, float2 a, float2 b, float h)
{
    const float2 delta = b - a;
    const float2 span = abs(delta);
    // A segment of no length has no body: its caps and joins draw it.
    if (max(span.x, span.y) == 0.0)
        return false;
    const float threshold = h * length(delta) / max(max(span.x, span.y), 1e-6);
    const float offset = span.y > span.x ? (p.y - a.y) * delta.x / delta.y + a.x - p.x
                                         : (p.x - a.x) * delta.y / delta.x + a.y - p.y;
    return offset > -threshold && offset <= threshold;
}
#endif

/// Whether a pixel t pixels from the centre line of a stroke w pixels wide lies in its core, where the smoothing is 1.
bool InCore(float t, float w)
{
    const float core = w * 0.5 - 0.5;
    return t < core - core * kEdgeTie;
}

/// The smoothing curve of an edge at t pixels, for a stroke w pixels wide.
float Edge(float t, float w)
{
    if (InCore(t, w))
        return 1.0;
    const float value = SmoothingKernel(max(0.0, t - (w - 1.0) * 0.5));
    return w <= 1.0 ? 0.8 * value : value;
}

/// The larger of the distances of p from the two lines through c at 45 degrees to u.
float DiamondDistance(float2 p, float2 u, float2 c)
{
    const float2 a = float2(u.x - u.y, u.x + u.y) * kSin45;
    const float2 b = float2(u.x + u.y, u.y - u.x) * kSin45;
    return max(LineDistance(p, a, c), LineDistance(p, b, c));
}

/// Of a smooth free end at c, the line leaving along u.
float CapValue(uint style, float2 p, float2 u, float2 c, float h)
{
    const float2 across = float2(-u.y, u.x);
    if (style & FLAG_CAP_ROUND)
        return Edge(length(p - c), 2.0 * h);
    if (style & FLAG_CAP_BUTT)
        return length(p - c) <= h ? Edge(LineDistance(p, across, c), 1.0) : 0.0;
    if (style & FLAG_CAP_SQUARE)
        return Edge(max(LineDistance(p, across, c), LineDistance(p, u, c)), 2.0 * h);
    if (style & FLAG_CAP_DIAMOND)
        return Edge(DiamondDistance(p, u, c), 2.0 * h * kSin45);
    return 0.0;
}

#if defined(TRANSPARENT_POLYLINE) && defined(LINEAA_ENABLED)
/// Whether p lies within a smooth free end's cap at c, leaving along u, where the cap covers it whole or nearly: within
/// half the width by the cap's own measure. A butt cap has no area: its smoothing across the end line is all there is
/// of it.
bool InSmoothCap(uint style, float2 p, float2 u, float2 c, float h)
{
    if (style & FLAG_CAP_ROUND)
        return length(p - c) <= h + kJoinTie;
    if (style & FLAG_CAP_SQUARE)
        return max(LineDistance(p, float2(-u.y, u.x), c), LineDistance(p, u, c)) <= h + kJoinTie;
    if (style & FLAG_CAP_DIAMOND)
        return DiamondDistance(p, u, c) <= h * kSin45 + kJoinTie;
    return false;
}
#endif

#ifndef LINEAA_ENABLED
/// Of a hard free end at c of the segment from c to `other`, leaving along u: whether p lies in the cap. A square cap
/// keeps the body's sides; that of a segment of no length, which has no body, the sides a body along u would have.
bool InHardCap(uint style, float2 p, float2 u, float2 c, float2 other, float h)
{
    if (style & FLAG_CAP_ROUND)
        return length(p - c) <= h;
    if (style & FLAG_CAP_SQUARE)
        return LineDistance(p, float2(-u.y, u.x), c) <= h && OnHardBody(p, c, all(other == c) ? c - u : other, h);
    if (style & FLAG_CAP_DIAMOND)
        return DiamondDistance(p, u, c) <= h * kSin45;
    return false;
}
#endif

/// The unit normal of u that points away from m.
float2 NormalAwayFrom(float2 u, float2 m)
{
    const float2 normal = float2(u.y, -u.x);
    return dot(normal, m) <= 0.0 ? normal : -normal;
}

/// Of the join at E between the direction d and the next segment's n.
float JoinValue(uint style, float2 p, float2 e, float2 d, float2 n, float h)
{
    const float2 turn = n - d;
    // A join that does not turn, or turns back on itself, has no inner side: it is round.
    if ((style & FLAG_JOINT_ROUND) || dot(turn, turn) < 1e-12)
        return Edge(length(p - e), 2.0 * h);
    const float2 m = normalize(turn);
    // The square corner of the two sides' edges, which the mitre fills; a bevel or a diamond cuts it off, and reaches
    // no farther beyond either side's edge than it does: where a pixel lies farther beyond a side's edge than beyond
    // the cut, that side's edge smooths it.
    const float beyondSides = max(LineDistance(p, n, e), LineDistance(p, d, e));
    const float square = Edge(beyondSides, 2.0 * h);
    if (style & FLAG_JOINT_MITER)
        return ExceedsMitreLimit(d, n) ? 0.0 : square;
    if (style & FLAG_JOINT_BEVEL)
    {
        const float corner = h * abs(dot(float2(d.y, -d.x), m));
        const float cut = abs(dot(p - e, m));
        return beyondSides - h > cut - corner ? square : Edge(cut, 2.0 * corner);
    }
    if (style & FLAG_JOINT_DIAMOND)
    {
        const float2 c1 = normalize(NormalAwayFrom(d, m) - m);
        const float2 c2 = normalize(NormalAwayFrom(n, m) - m);
        const float corner = h * -dot(m, c1);
        const float cut = max(dot(p - e, c1), dot(p - e, c2));
        return beyondSides - h > cut - corner ? square : Edge(cut, 2.0 * corner);
    }
    return 0.0;
}

#ifndef LINEAA_ENABLED
/// Of the hard join at E between the direction d and the next segment's n: whether p lies in it, on the outer side of
/// the turn, as JoinValue's shapes without their smoothing.
bool InHardJoin(uint style, float2 p, float2 e, float2 d, float2 n, float h)
{
    const float2 turn = n - d;
    if ((style & FLAG_JOINT_ROUND) || dot(turn, turn) < 1e-12)
        return distance(p, e) <= h;
    const float2 m = normalize(turn);
    if (style & FLAG_JOINT_MITER)
        return !ExceedsMitreLimit(d, n) && max(LineDistance(p, n, e), LineDistance(p, d, e)) <= h;
    if (style & FLAG_JOINT_BEVEL)
        return abs(dot(p - e, m)) <= h * abs(dot(float2(d.y, -d.x), m));
    if (style & FLAG_JOINT_DIAMOND)
    {
        const float2 c1 = normalize(NormalAwayFrom(d, m) - m);
        const float2 c2 = normalize(NormalAwayFrom(n, m) - m);
        return max(dot(p - e, c1), dot(p - e, c2)) <= h * -dot(m, c1);
    }
    return false;
}
#endif

#ifdef TRANSPARENT_POLYLINE
/// What a segment's body gives a pixel t pixels from its centre line: nothing beyond its smoothed edge.
float BodyValue(float t, float h)
{
    return t > h + 1.0 ? 0.0 : Edge(t, 2.0 * h);
}

/// Of the join at a point, what it gives a pixel to which the next segment's body gives `body`: the join's own value,
/// but no more than the body where that covers the pixel whole. The smoothing rises past 1 just inside an edge, and
/// where the join's edge lies inside the next segment, as it does wherever the line runs on nearly straight, that
/// rise is no edge of the line's.
float JoinWithin(float join, float body)
{
    return body >= 1.0 ? min(join, body) : join;
}

/// Whether p lies past the end of the next segment, from e to `next`: there the next segment's own end, its cap or its
/// join, decides, not the join at e, whose disc reaches past a segment shorter than the half width.
bool PastNextEnd(float2 p, float2 e, float2 next)
{
    return dot(p - e, Direction(e, next)) > distance(e, next) + kJoinTie;
}

/// Whether p lies on the body of the next segment, from e to `next`, within its half width.
bool OnNextBody(float2 p, float2 e, float2 next, float h)
{
    const float2 n = Direction(e, next);
    const float along = dot(p - e, n);
    return along >= 0.0 && along <= distance(e, next) && LineDistance(p, n, e) <= h;
}

/// Of the segment from `other` to c, where the point after c repeats c: what it draws beyond c, the part of the disc
/// of h about c that lies in the end cap too, whole. It cannot tell whether the line ends at c or goes on past the repeat,
/// and both a round join and the end cap cover that part; the segment of no length at c, which can tell, draws the
/// rest, and all of it beyond c where the join is of another kind, which may cut that part off.
bool InEndAtRepeat(uint style, float2 p, float2 u, float2 c, float2 other, float h)
{
    if ((style & FLAG_JOINT_ROUND) == 0)
        return false;
#ifdef LINEAA_ENABLED
    // Smoothed, where both give the pixel its whole alpha: within the disc and the cap short of their smoothing.
    const float core = h - 0.5;
    if (distance(p, c) >= core)
        return false;
    if (style & FLAG_CAP_ROUND)
        return true;
    if (style & FLAG_CAP_SQUARE)
        return max(LineDistance(p, float2(-u.y, u.x), c), LineDistance(p, u, c)) < core;
    if (style & FLAG_CAP_DIAMOND)
        return DiamondDistance(p, u, c) < h * kSin45 - 0.5;
    return false;
#else
    return distance(p, c) <= h && InHardCap(style, p, u, c, other, h);
#endif
}

/// Beyond the end of the segment from `before` to a repeated point s: what the segment of no length there draws of
/// what that segment leaves, as a factor of the alpha, negative where it draws nothing. Of the end cap where the line
/// `ends` at s, else of the disc of h about s, where the line goes on to `next` (s itself where it cannot see that far).
float BeyondRepeatValue(uint style, float2 p, float2 before, float2 s, float2 next, bool ends, float h,
                        float jointTie)
{
    const float2 u = Direction(before, s);
    if (dot(p - s, u) <= jointTie || InEndAtRepeat(style, p, u, s, before, h))
        return -1.0;
    if (ends)
    {
#ifdef LINEAA_ENABLED
        return CapValue(style, p, u, s, h);
#else
        return InHardCap(style, p, u, s, before, h) ? 1.0 : -1.0;
#endif
    }
#ifdef LINEAA_ENABLED
    // The segment after the point leaves the whole disc to the segments before it, and draws nothing behind its
    // start. There the line without the repeat gives a pixel along that segment the more of its join and of that
    // segment's body, and one on the outer side of the turn its join, both smoothed at the edge.
    if (any(next != s))
    {
        const float2 n = Direction(s, next);
        const float join = JoinValue(style, p, s, u, n, h);
        if (dot(p - s, n) < -kJoinTie)
            return join;
        if (distance(p, s) > h)
            return -1.0;
        if (!PastNextEnd(p, s, next))
        {
            const float body = BodyValue(LineDistance(p, n, s), h);
            return max(JoinWithin(join, body), body);
        }
        return 1.0;
    }
#else
    // On the outer side of the turn the line without the repeat has its join's own shape.
    if (any(next != s) && dot(p - s, Direction(s, next)) < 0.0)
        return InHardJoin(style, p, s, u, Direction(s, next), h) ? 1.0 : -1.0;
#endif
    return distance(p, s) <= h ? 1.0 : -1.0;
}

/// Before the end of the segment from `before` to a repeated point s: its smoothed edge within RepeatReach of s, on
/// its second half, which it leaves to the segment of no length there, but where the segment after the point, from s
/// to `next`, lies nearer to the pixel and draws it itself.
float RepeatEdgeValue(float2 p, float2 before, float2 s, float2 next, bool seesNext, float h, float jointTie)
{
#ifdef LINEAA_ENABLED
    const float2 u = Direction(before, s);
    const float t = LineDistance(p, u, before);
    if (dot(p - s, u) > jointTie || dot(p - before, u) < 0.5 * distance(before, s) || t <= h + kJoinTie ||
        t > h + 1.0 || distance(p, s) > RepeatReach(h))
        return -1.0;
    // Where the segment after the point lies over this edge, the nearer of the two edges smooths the pixel, and the
    // segment after the point draws what lies nearer to its own centre line.
    if (seesNext)
    {
        const float2 n = Direction(s, next);
        if (dot(p - s, n) >= -kJoinTie && !PastNextEnd(p, s, next))
        {
            const float tNext = LineDistance(p, n, s);
            if (t > max(h, tNext) + kJoinTie)
                return -1.0;
            return Edge(min(t, tNext), 2.0 * h);
        }
    }
    return Edge(t, 2.0 * h);
#else
    return -1.0;
#endif
}

/// Of a segment of no length at s, but one that starts the polyline and has a next segment: what it draws, as a
/// factor of the alpha, negative where it draws nothing. Of a run of such segments at one point, the segments about
/// the point leave to them what lies beyond the end of the segment before and that segment's edge near the point:
/// - one segment of no length draws it all, seeing both neighbours;
/// - of two, the second, which sees the point before the run two records back and the one after it, or knows that
///   the line ends; where the first point repeats twice, the second draws the start cap, leaving along the segment
///   after the point, and where it is translucent that segment's body in the disc of h about the point, which that
///   segment, three records on, leaves to those before it;
/// - of three or more, the first, which sees the point before the run alone: the disc, and that edge. Where the first
///   point repeats so, the first draws the disc.
/// `beforeRepeat.w` says that the point repeats three times or more; only the first of a run inside the polyline
/// reads it.
float DotValue(uint style, float2 p, float4 neighbours, float2 s, float4 beforeRepeat, float h, float jointTie,
               bool translucent)
{
    const bool hasPrevious = (style & FLAG_NO_PRESEGMENT) == 0;
    const bool hasNext = (style & FLAG_NO_NEXTSEGMENT) == 0;
    const bool secondSegment = (style & FLAG_SECOND_SEGMENT) != 0;
    const float2 before = neighbours.xy;
    const float2 next = neighbours.zw;
    const bool nextIsPoint = hasNext && all(next == s);
    const bool longRun = beforeRepeat.w > 0.0;
    // A polyline's first segment of no length comes here only where the next has no length too, the start of a line
    // of one point, which its writer gives as two points: it draws nothing.
    if (!hasPrevious)
        return -1.0;
    if (any(before != s))
    {
        if (nextIsPoint && !longRun)
            return -1.0;
        const float edge = RepeatEdgeValue(p, before, s, next, hasNext && !nextIsPoint, h, jointTie);
        if (edge >= 0.0)
            return edge;
        return BeyondRepeatValue(style, p, before, s, next, !hasNext, h, jointTie);
    }
    if (nextIsPoint)
        return -1.0;
    if (secondSegment && hasNext)
    {
        const float2 n = Direction(s, next);
        if (dot(p - s, n) < -kEndLineTie)
        {
#ifdef LINEAA_ENABLED
            return CapValue(style, p, -n, s, h);
#else
            return InHardCap(style, p, -n, s, next, h) ? 1.0 : -1.0;
#endif
        }
        if (!translucent || distance(p, s) > h)
            return -1.0;
#ifdef LINEAA_ENABLED
        const float t = LineDistance(p, n, s);
        return InCore(t, 2.0 * h) ? 1.0 : Edge(t, 2.0 * h);
#else
        return OnHardBody(p, s, next, h) ? 1.0 : -1.0;
#endif
    }
    // A polyline of one point given three times: its disc.
    if (secondSegment)
        return distance(p, s) <= h ? 1.0 : -1.0;
    if (beforeRepeat.z > 0.0 && any(beforeRepeat.xy != s))
    {
        const float edge = RepeatEdgeValue(p, beforeRepeat.xy, s, next, hasNext, h, jointTie);
        if (edge >= 0.0)
            return edge;
        return BeyondRepeatValue(style, p, beforeRepeat.xy, s, next, !hasNext, h, jointTie);
    }
    return -1.0;
}

/// Whether p lies on the previous segment, from `before` to S, within its half width or its end caps, or, on the first
/// half of this segment from S to E, where the previous segment draws its join, gets at least as much from the join as
/// from this segment's body: of the two, the one that gives more draws the pixel, so that it blends once. A pixel of
/// the join on the edge of the previous segment's quad is this segment's, which then draws it with the join's value,
/// `handed`, where that is more than its own; `handed` is 0 elsewhere.
bool OnPrevious(float2 p, float2 before, float2 s, float2 e, uint style, float h, float4 beforeRepeat,
                out float handed)
{
    handed = 0.0;
    // Where p lies along the previous segment, worked out as that segment works it out, so that at its ends both
    // place a pixel on the same side.
    const float2 u = Direction(before, s);
    const float fromStart = dot(p - before, u);
    const float pastEnd = dot(p - s, u);
    const bool startsFree = (style & FLAG_SECOND_SEGMENT) != 0;
#if VX_SETTLED_JOINTS
    const float bodyStart = startsFree ? -kEndLineTie : -kJoinTie;
    const float bodyEnd = kJoinTie;
#else
    const float bodyStart = startsFree ? -kEndLineTie : 0.0;
    const float bodyEnd = 0.0;
#endif
    // A previous segment of no length, a repeated point, where it starts the polyline is the line's start cap, behind
    // the point, where this segment draws nothing.
    const bool previousIsDot = all(before == s);
    if (previousIsDot && startsFree)
        return false;
    // About a repeated point inside the polyline the segment that leads to it and the one of no length there draw the
    // disc of the half width about the point, and the first its body, which this segment leaves to them where it can
    // see it: two records back, which it has but as the first segment of a later batch fill.
    if (previousIsDot && !startsFree)
    {
        if (distance(p, s) <= h)
            return true;
        if (beforeRepeat.z > 0.0 && any(beforeRepeat.xy != s))
        {
            const float2 v = Direction(beforeRepeat.xy, s);
            if (dot(p - beforeRepeat.xy, v) >= -kJoinTie && dot(p - s, v) <= kJoinTie)
            {
#ifdef LINEAA_ENABLED
                const float t = LineDistance(p, v, s);
                if (PastNextEnd(p, s, e))
                    return t <= h + kJoinTie;
                return t <= max(h, LineDistance(p, Direction(s, e), s)) + kJoinTie;
#else
                return OnHardBody(p, beforeRepeat.xy, s, h);
#endif
            }
        }
        return false;
    }
    if (fromStart >= bodyStart && pastEnd <= bodyEnd)
    {
#ifdef LINEAA_ENABLED
        // Of the pixels that both segments cover, the previous one's are those within h of its centre line and those
        // nearer to it than to this segment's.
        const float t = LineDistance(p, u, before);
        if (PastNextEnd(p, s, e))
            return t <= h + kJoinTie;
        return t <= max(h, LineDistance(p, Direction(s, e), s)) + kJoinTie;
#else
        return OnHardBody(p, before, s, h);
#endif
    }
    if (pastEnd > bodyEnd)
    {
#ifdef LINEAA_ENABLED
        const float2 d = Direction(s, e);
        const float onThis = dot(p - s, d);
        const bool onJoin = onThis >= -kJoinTie && !PastNextEnd(p, s, e);
        const float body = BodyValue(LineDistance(p, d, s), h);
        // Past its end the previous segment draws only within its quad, short of the quad's edge: what lies beyond
        // is this segment's alone, and on its join this segment draws it as the join would, where this segment's
        // quad reaches it well inside its own edge. A pixel on both edges is the previous segment's.
        const float edge = h + 1.0 - kJoinTie;
        if (pastEnd > edge || LineDistance(p, u, before) > edge)
        {
            if (!onJoin)
                return false;
            if (LineDistance(p, d, s) < edge)
            {
                handed = JoinWithin(JoinValue(style, p, s, u, d, h), body);
                return false;
            }
        }
        // Along this segment the join draws only what it gives more than this segment's body.
        if (onJoin)
            return JoinWithin(JoinValue(style, p, s, u, d, h), body) > body + kJoinTie;
        return distance(p, s) <= h && !PastNextEnd(p, s, e);
#else
        // A hard previous segment draws past its end what lies within h of it, whatever the join, short of this
        // segment's end.
        return distance(p, s) <= h && !PastNextEnd(p, s, e);
#endif
    }
    // Before the previous segment's start. The previous segment's free start cap, of the polyline's first segment, is its cap's own shape. Smoothed,
    // where this segment's body lies over it, the one of the two that gives the pixel more draws it.
    if (startsFree)
    {
#ifdef LINEAA_ENABLED
        const float2 d = Direction(s, e);
        const float onThis = dot(p - s, d);
        if (onThis >= 0.0 && onThis <= distance(s, e))
            return CapValue(style, p, -u, before, h) >= BodyValue(LineDistance(p, d, s), h) - kJoinTie;
        return InSmoothCap(style, p, -u, before, h);
#else
        return InHardCap(style, p, -u, before, s, h);
#endif
    }
    const bool capped = (style & (FLAG_CAP_ROUND | FLAG_CAP_BUTT)) != 0;
    return capped && distance(p, before) <= h;
}
#endif

/// Where a pixel lies about the segment from s to e, whose neighbours are the point before s and the one after e.
struct SegmentFrame
{
    bool leadingDot;  // The segment of no length where the polyline's first point repeats.
    bool repeatDot;   // Another segment of no length.
    bool beforeDot;   // The point after e repeats e.
    bool afterDot;    // The point before s repeats s.
    float2 d;         // The direction the segment leaves along.
    float ps;         // How far along d the pixel lies past s...
    float pe;         // ...and past e.
    bool beyond;      // The pixel lies beyond either end.
    bool nearStart;   // Of the two ends, s is the nearer.
};

SegmentFrame FrameOf(float2 p, float2 s, float2 e, float4 neighbours, bool hasPrevious, bool hasNext, float jointTie)
{
    SegmentFrame frame;
#ifdef TRANSPARENT_POLYLINE
    // The segment of no length where the polyline's first point repeats is the line's start cap, leaving along the
    // segment after it, which draws all from the point on; that segment draws nothing behind the point.
    frame.leadingDot = !hasPrevious && hasNext && all(s == e) && any(neighbours.zw != s);
    // The other segments of no length draw what the segments about a repeated point leave to them, which cannot tell
    // whether the line goes on past the repeat; a segment after a point of no length draws nothing behind it, where
    // the segments before draw.
    frame.repeatDot = !frame.leadingDot && all(s == e);
    frame.beforeDot = hasNext && any(e != s) && all(neighbours.zw == e);
    frame.afterDot = hasPrevious && all(neighbours.xy == s) && any(e != s);
    frame.d = frame.leadingDot ? Direction(s, neighbours.zw) : Direction(s, e);
#else
    frame.leadingDot = false;
    frame.repeatDot = false;
    frame.beforeDot = false;
    frame.afterDot = false;
    frame.d = Direction(s, e);
#endif
    frame.ps = dot(p - s, frame.d);
    frame.pe = dot(p - e, frame.d);
    frame.beyond = frame.ps < -(hasPrevious ? jointTie : kEndLineTie) || frame.pe > (hasNext ? jointTie : kEndLineTie);
    frame.nearStart = frame.leadingDot || abs(frame.ps) < abs(frame.pe);
    return frame;
}

#ifndef LINEAA_ENABLED
/// Whether the hard segment from s to e covers p in its own shape: its body, its caps, the join on the outer side of
/// the turn at its end, and what lies within h of its ends, short of what it leaves to the segments after it. What it
/// leaves to the segments before it is settled apart.
bool InHardShape(float2 p, SegmentFrame frame, float2 s, float2 e, float4 neighbours, bool hasPrevious, bool hasNext,
                 uint style, float h)
{
    // A segment of no length, a dot, has no body: every pixel of it is its caps' or its joins', the column through its
    // centre as well, which lies on neither side of it.
    if (!frame.beyond && any(s != e))
        return OnHardBody(p, s, e, h);
    const bool nearStart = frame.nearStart;
    const float2 d = frame.d;
    if (nearStart ? !hasPrevious : !hasNext)
        return nearStart ? InHardCap(style, p, -d, s, e, h) : InHardCap(style, p, d, e, s, h);
#ifdef TRANSPARENT_POLYLINE
    if (!nearStart && frame.beforeDot)
        return InEndAtRepeat(style, p, d, e, s, h);
    // On the outer side of a turn, past this segment's end and before the next one's start, this segment draws the
    // join in its own shape; the next segment draws nothing there.
    if (!nearStart && any(s != e) && dot(p - e, Direction(e, neighbours.zw)) < 0.0)
        return InHardJoin(style, p, e, d, Direction(e, neighbours.zw), h);
    if (nearStart && any(s != e) && !frame.afterDot && dot(p - s, Direction(neighbours.xy, s)) > 0.0)
        return false;
#endif
    if (distance(p, nearStart ? s : e) > h || (nearStart && frame.afterDot))
        return false;
#ifdef TRANSPARENT_POLYLINE
    if (!nearStart && PastNextEnd(p, e, neighbours.zw))
        return false;
#endif
    return true;
}
#endif

#ifdef TRANSPARENT_POLYLINE
/// The place of the point record at `index` in the target's pixels, and its clip position.
float2 PlacedPoint(uint index, bool logical, out float4 clip)
{
    float2 pixel;
    Place(PointRecord(index), logical, clip, pixel);
    return pixel;
}
#endif

#if defined(TRANSPARENT_POLYLINE) && !defined(LINEAA_ENABLED)
/// Whether p lies in the shape of one of the segments before the previous one that this segment looks back on, as
/// that segment draws it. Where a line turns between segments shorter than its width, those further back than the
/// previous one still reach into the turn: this segment leaves to them what they cover, as it leaves to the previous
/// one what that covers, so that of the segments that reach a pixel the first draws it. A segment looked back on
/// has its neighbours in the records about its own, but the earliest of them: what lies behind that one's start is
/// left to the segments before it, which this segment does not see.
bool OnEarlierSegment(float2 p, uint style, float h)
{
    const uint first = style & kIndexMask;
    const uint count = (style >> kLookBackShift) & kLookBackMost;
    if (count == 0)
        return false;
    const bool logical = (style & FLAG_LOGICAL_TRANS) != 0;
    float4 clip;
    float4 startClip;
    float2 next = PlacedPoint(first, logical, clip);
    float4 endClip;
    float2 end = PlacedPoint(first - 1, logical, endClip);
    float2 start = PlacedPoint(first - 2, logical, startClip);
    [loop] for (uint back = 2; back <= count + 1; ++back)
    {
        const bool seesBefore = back <= count;
        float4 beforeClip = startClip;
        const float2 before = seesBefore ? PlacedPoint(first - back - 1, logical, beforeClip) : 2.0 * start - end;
        if (any(start != end))
        {
            // The segment's own ends, pulled back as its own quad pulls them.
            float2 s = start;
            float2 e = end;
            float4 sClip = startClip;
            float4 eClip = endClip;
            PullBackEnds(s, sClip, e, eClip);
            const float4 neighbours = float4(before, next);
            const SegmentFrame frame = FrameOf(p, s, e, neighbours, true, true, 0.0);
            if ((seesBefore || !(frame.beyond && frame.nearStart)) &&
                InHardShape(p, frame, s, e, neighbours, true, true, style, h))
                return true;
        }
        next = end;
        end = start;
        endClip = startClip;
        start = before;
        startClip = beforeClip;
    }
    return false;
}
#endif

#if defined(TRANSPARENT_POLYLINE) && defined(LINEAA_ENABLED)
/// Farther than any pixel that a segment's smoothing reaches: where a segment draws nothing in its own shape.
static const float kNoClaim = 1.0e30;

/// Of the join at E between the direction d and the next segment's n: how far p lies from it by the join's own
/// measure, as a distance from a centre line, so that g(t, 2h) gives the join's value as JoinValue does (but for the
/// smoothing of a bevel or diamond join less than a pixel wide).
float JoinDistance(uint style, float2 p, float2 e, float2 d, float2 n, float h)
{
    const float2 turn = n - d;
    if ((style & FLAG_JOINT_ROUND) || dot(turn, turn) < 1e-12)
        return length(p - e);
    const float2 m = normalize(turn);
    // The square corner of the two sides' edges, which the mitre fills; a bevel or a diamond cuts it off, and reaches
    // no farther beyond either side's edge than it does.
    const float square = max(LineDistance(p, n, e), LineDistance(p, d, e));
    if (style & FLAG_JOINT_MITER)
        return ExceedsMitreLimit(d, n) ? kNoClaim : square;
    if (style & FLAG_JOINT_BEVEL)
        return max(abs(dot(p - e, m)) - h * abs(dot(float2(d.y, -d.x), m)) + h, square);
    if (style & FLAG_JOINT_DIAMOND)
    {
        const float2 c1 = normalize(NormalAwayFrom(d, m) - m);
        const float2 c2 = normalize(NormalAwayFrom(n, m) - m);
        return max(max(dot(p - e, c1), dot(p - e, c2)) + h * dot(m, c1) + h, square);
    }
    return kNoClaim;
}

/// Of a free end's cap at c, leaving along u: how far p lies from it by the cap's own measure, as a distance from a
/// centre line, so that g(t, 2h) gives the cap's value as CapValue does (a butt cap's, its smoothing across the end
/// line, within h of c).
float CapDistance(uint style, float2 p, float2 u, float2 c, float h)
{
    if (style & FLAG_CAP_ROUND)
        return length(p - c);
    if (style & FLAG_CAP_SQUARE)
        return max(LineDistance(p, float2(-u.y, u.x), c), LineDistance(p, u, c));
    if (style & FLAG_CAP_DIAMOND)
        return DiamondDistance(p, u, c) + h * (1.0 - kSin45);
    if ((style & FLAG_CAP_BUTT) && length(p - c) <= h)
        return LineDistance(p, float2(-u.y, u.x), c) + h - 0.5;
    return kNoClaim;
}

/// How far p lies from what the smoothed segment from s to e draws in its own shape, short of what it leaves to its
/// neighbours, as a distance from a centre line: its body; behind s its start cap where it has one, and nothing
/// otherwise, which the segment before draws; past e its end cap where it has one; where `next` repeats e, what it
/// draws about a repeated point (InEndAtRepeat), the part of the disc of h about e that lies in the end cap too; else
/// on the outer side of the turn to `next` its join, and nothing along the next segment, which that one draws.
float ClaimDistance(float2 p, float2 s, float2 e, float2 next, uint style, float h, bool capsStart, bool capsEnd)
{
    // Where the line's first point repeats, the segment of no length there is its start cap, leaving along the
    // segment after it, and draws the cap behind the point; any other segment of no length claims nothing.
    if (all(s == e))
    {
        if (!capsStart || all(next == s))
            return kNoClaim;
        const float2 n = Direction(s, next);
        return dot(p - s, n) < -kEndLineTie ? CapDistance(style, p, -n, s, h) : kNoClaim;
    }
    // The body reaches kJoinTie past each end, as the segment's own frame has it.
    const float2 d = Direction(s, e);
    if (dot(p - s, d) < -kJoinTie)
        return capsStart ? CapDistance(style, p, -d, s, h) : kNoClaim;
    if (dot(p - e, d) <= kJoinTie)
        return LineDistance(p, d, s);
    if (capsEnd)
        return CapDistance(style, p, d, e, h);
    if (all(next == e))
        return max(length(p - e), CapDistance(style, p, d, e, h));
    const float2 n = Direction(e, next);
    return dot(p - e, n) < -kJoinTie ? JoinDistance(style, p, e, d, n, h) : kNoClaim;
}

/// Of the segment of no length at a point s inside the line that the host gives twice, between the segment from `before`
/// and the one to `next`: how far p lies from what it draws (DotValue) as a distance from a centre line. It draws the
/// edge of the segment before near s, beyond s the join on the outer side of the turn, and within h of s the next
/// segment's body, which leaves its start to it.
float RepeatClaim(float2 p, float2 before, float2 s, float2 next, uint style, float h)
{
    const float claim = ClaimDistance(p, before, s, next, style, h, false, false);
    const float2 n = Direction(s, next);
    return dot(p - s, n) >= -kJoinTie && distance(p, s) <= h ? min(claim, LineDistance(p, n, s)) : claim;
}

/// This segment's own ClaimDistance, worked out from its records as the segments that look on to it work it out.
float OwnClaim(float2 p, uint style, bool hasPrevious, bool hasNext, float h)
{
    const uint first = style & kIndexMask;
    const bool logical = (style & FLAG_LOGICAL_TRANS) != 0;
    float4 sClip;
    float4 eClip;
    float4 nextClip;
    float2 s = PlacedPoint(first, logical, sClip);
    float2 e = PlacedPoint(first + 1, logical, eClip);
    const float2 next = hasNext ? PlacedPoint(first + 2, logical, nextClip) : e;
    PullBackEnds(s, sClip, e, eClip);
    return ClaimDistance(p, s, e, next, style, h, !hasPrevious, !hasNext);
}

/// Whether a neighbour draws p in this segment's place beyond that neighbour's far end, behind the previous one's start
/// or past the next one's end, where the rules the neighbours settle their pixels by do not look: there, as with the
/// segments farther on, the nearer of the two draws, where this segment does not cover p whole. And the least of the
/// neighbours' ClaimDistance at p anywhere, or kNoClaim: of a pixel that this segment draws where it covers it whole,
/// a neighbour may reach nearer, as its join past its far end or its cap does where the line turns tighter than its
/// width, and the pixel is then that much nearer the line. The next segment's own next point lies in the fill where
/// segments after it are in sight; where the next is the line's last it needs none.
bool LeavesToNeighbour(float2 p, uint style, uint window, bool hasPrevious, bool hasNext, float h, float own,
                       out float nearest)
{
    const uint first = style & kIndexMask;
    const bool logical = (style & FLAG_LOGICAL_TRANS) != 0;
    const uint lookBack = (style >> kLookBackShift) & kLookBackMost;
    const uint lookAhead = window >> kLookAheadShift;
    const float ownKey = max(own, h);
    const bool coversWhole = own <= h + kJoinTie;
    nearest = kNoClaim;
    float4 aClip;
    float4 bClip;
    float4 cClip;
    if (hasPrevious)
    {
        float2 a = PlacedPoint(first - 1, logical, aClip);
        float2 b = PlacedPoint(first, logical, bClip);
        const float2 c = PlacedPoint(first + 1, logical, cClip);
        PullBackEnds(a, aClip, b, bClip);
        const bool capped = lookBack == 0 && (window & WINDOW_SEES_START_CAP) != 0;
        const float claim = ClaimDistance(p, a, b, c, style, h, capped, false);
        nearest = claim;
        if (!coversWhole && capped && any(a != b) && dot(p - a, Direction(a, b)) < -kJoinTie &&
            max(claim, h) <= ownKey)
            return true;
    }
    const bool nextIsLast = lookAhead == 0 && (window & WINDOW_SEES_END_CAP) != 0;
    if (hasNext && (lookAhead > 0 || nextIsLast))
    {
        float2 a = PlacedPoint(first + 1, logical, aClip);
        float2 b = PlacedPoint(first + 2, logical, bClip);
        const float2 c = nextIsLast ? b : PlacedPoint(first + 3, logical, cClip);
        PullBackEnds(a, aClip, b, bClip);
        const float claim = ClaimDistance(p, a, b, c, style, h, false, nextIsLast);
        nearest = min(nearest, claim);
        if (!coversWhole && any(a != b) && PastNextEnd(p, a, b) && max(claim, h) < ownKey)
            return true;
    }
    return false;
}

/// Whether one of the segments before the previous one or after the next one that this segment looks on to draws p
/// in its place; and the least of their distances from p (ClaimDistance) where one reaches it. Where a line turns
/// between segments shorter than its width, segments beyond the two neighbours still reach into the turn, and with
/// smoothing the one that should draw a pixel is the one that gives it most: of all the segments that reach p, the
/// nearest draws it, and of those within h of it, where the line covers it whole, the first, as the neighbours about
/// a point settle it between them. Each segment that reaches p works this out from the same records, so that one of
/// them draws it, once. `window` is the width word above the width.
bool LeavesToFartherSegment(float2 p, uint style, uint window, float h, float own, out float nearest)
{
    nearest = kNoClaim;
    const uint first = style & kIndexMask;
    const bool logical = (style & FLAG_LOGICAL_TRANS) != 0;
    const float ownKey = max(own, h);
    const uint lookBack = (style >> kLookBackShift) & kLookBackMost;
    const uint lookAhead = window >> kLookAheadShift;
    const bool seesStart = (window & WINDOW_SEES_START_CAP) != 0;
    const bool seesEnd = (window & WINDOW_SEES_END_CAP) != 0;
    // The k-th segment before the previous one runs from the record first - 1 - k to the next, and its next point is
    // the record after that.
    float4 nextClip;
    float4 endClip;
    float4 startClip;
    float2 next = float2(0.0, 0.0);
    float2 end = float2(0.0, 0.0);
    if (lookBack > 0)
    {
        next = PlacedPoint(first, logical, nextClip);
        end = PlacedPoint(first - 1, logical, endClip);
    }
    [loop] for (uint k = 1; k <= lookBack; ++k)
    {
        const float2 start = PlacedPoint(first - 1 - k, logical, startClip);
        float2 s = start;
        float4 sClip = startClip;
        float2 e = end;
        float4 eClip = endClip;
        PullBackEnds(s, sClip, e, eClip);
        const bool capsStart = k == lookBack && seesStart;
        // A point given twice inside the line: the segment of no length there, whose point before lies in sight
        // where it is not the farthest.
        float claim;
        if (all(s == e) && !capsStart && k < lookBack && any(next != e))
        {
            float4 beforeClip;
            claim = RepeatClaim(p, PlacedPoint(first - 2 - k, logical, beforeClip), s, next, style, h);
        }
        else
        {
            claim = ClaimDistance(p, s, e, next, style, h, capsStart, false);
        }
        if (claim <= h + 1.0)
        {
            nearest = min(nearest, claim);
            if (max(claim, h) <= ownKey)
                return true;
        }
        next = end;
        end = start;
        endClip = startClip;
    }
    // The k-th segment after the next one runs from the record first + 1 + k.
    float2 start = float2(0.0, 0.0);
    float2 before = float2(0.0, 0.0);
    if (lookAhead > 0)
    {
        before = PlacedPoint(first + 1, logical, startClip);
        start = PlacedPoint(first + 2, logical, startClip);
        end = PlacedPoint(first + 3, logical, endClip);
    }
    [loop] for (uint j = 1; j <= lookAhead; ++j)
    {
        float4 afterClip;
        const float2 after = PlacedPoint(first + 3 + j, logical, afterClip);
        const bool capsEnd = j == lookAhead && seesEnd;
        float2 s = start;
        float4 sClip = startClip;
        float2 e = end;
        float4 eClip = endClip;
        PullBackEnds(s, sClip, e, eClip);
        // A line that ends at its last point given twice ends in a segment of no length, which draws the end cap
        // beyond the segment before it and that segment's edge near the point.
        const bool endDot = capsEnd && all(s == e) && any(before != s);
        const bool innerDot = !capsEnd && all(s == e) && any(before != s) && any(after != s);
        const float claim = endDot     ? ClaimDistance(p, before, s, s, style, h, false, true)
                            : innerDot ? RepeatClaim(p, before, s, after, style, h)
                                       : ClaimDistance(p, s, e, after, style, h, false, capsEnd);
        if (claim <= h + 1.0)
        {
            nearest = min(nearest, claim);
            if (max(claim, h) < ownKey)
                return true;
        }
        before = start;
        start = end;
        startClip = endClip;
        end = after;
        endClip = afterClip;
    }
    return false;
}
#endif

#if VX_FRAGMENT_LISTS
OITPSOutput PS_VertexColor(VS_Output input)
#else
LayerOutput PS_VertexColor(VS_Output input)
#endif
{
    float4 color = input.color;
#if defined(LINEAA_ENABLED) && !defined(TRANSPARENT_POLYLINE)
    const float2 p = input.pixel;
#else
    const float2 p = round(input.pixel * kHardGrid) / kHardGrid;
#endif
    const float2 s = input.ends.xy;
    const float2 e = input.ends.zw;
    const float h = input.halfWidth;
    const uint style = input.style;
#ifndef NO_COLOR_INTERPOLATION
    // Along the segment its colour runs from S's to E's, and stays S's before it and E's past it, at its caps and
    // joins. A segment of no length keeps the colour across its quad, which lies along its neighbour.
    if (any(s != e))
        color = lerp(input.startColor, input.endColor, saturate(dot(p - s, e - s) / dot(e - s, e - s)));
#endif
    const bool hasPrevious = (style & FLAG_NO_PRESEGMENT) == 0;
    const bool hasNext = (style & FLAG_NO_NEXTSEGMENT) == 0;
#if VX_SETTLED_JOINTS
    const float jointTie = kJoinTie;
#else
    const float jointTie = 0.0;
#endif
    const SegmentFrame frame = FrameOf(p, s, e, input.neighbours, hasPrevious, hasNext, jointTie);
    const bool leadingDot = frame.leadingDot;
    const bool repeatDot = frame.repeatDot;
    const bool beforeDot = frame.beforeDot;
    const float2 d = frame.d;
    const float ps = frame.ps;
    const float pe = frame.pe;
    const bool beyond = frame.beyond;
    const bool nearStart = frame.nearStart;
    if (leadingDot && ps >= -kEndLineTie)
        discard;

#ifdef TRANSPARENT_POLYLINE
    if (repeatDot)
    {
        float value =
            DotValue(style, p, input.neighbours, s, input.beforeRepeat, h, jointTie, DrawnOnce(color.a));
        if (value < 0.0)
            discard;
#ifdef LINEAA_ENABLED
        // A segment of no length at a point given twice settles what it draws with the segments beyond its
        // neighbours as any other segment does: inside the line by what it draws about the point; where it ends
        // the line, by the end cap beyond the segment before it and that segment's edge near the point, what that
        // segment would draw with the cap.
        const float2 before = input.neighbours.xy;
        const float2 after = input.neighbours.zw;
        if (any(before != s) && (!hasNext || any(after != s)))
        {
            const float own = hasNext ? RepeatClaim(p, before, s, after, style, h)
                                      : ClaimDistance(p, before, s, s, style, h, false, true);
            float nearest;
            if (LeavesToFartherSegment(p, style, input.window, h, own, nearest))
                discard;
            // Where a segment farther on that leaves the pixel to this one lies nearer to it, the pixel is that much
            // nearer the line.
            if (nearest < own)
            {
                if (InCore(nearest, 2.0 * h))
                    value = 1.0;
                else if (value != 1.0)
                    value = max(value, Edge(nearest, 2.0 * h));
            }
        }
#endif
        color.a *= value;
    }
    else
#endif
    {
#ifdef TRANSPARENT_POLYLINE
        float handed = 0.0;
        const bool previousDraws = hasPrevious && DrawnOnce(color.a) &&
                                   OnPrevious(p, input.neighbours.xy, s, e, style, h, input.beforeRepeat, handed);
        const float alpha = color.a;
        if (previousDraws && !KeepsWholeOverPrevious(alpha))
            discard;
#endif

#ifdef LINEAA_ENABLED
        if (beyond)
        {
            if (nearStart ? !hasPrevious : !hasNext)
            {
#ifdef TRANSPARENT_POLYLINE
                // Where the line turns back over its start, the next segment's body draws what it gives more than the
                // cap does.
                if (nearStart && hasNext)
                {
                    const float2 next = input.neighbours.zw;
                    const float2 n = Direction(e, next);
                    const float onNext = dot(p - e, n);
                    if (onNext >= 0.0 && onNext <= distance(e, next) &&
                        BodyValue(LineDistance(p, n, e), h) > CapValue(style, p, -d, s, h) + kJoinTie)
                        discard;
                }
#endif
                color.a *= nearStart ? CapValue(style, p, -d, s, h) : CapValue(style, p, d, e, h);
            }
            else if (nearStart)
            {
                // The previous segment's join covers this end.
                discard;
            }
            else
            {
#ifdef TRANSPARENT_POLYLINE
                const float2 next = input.neighbours.zw;
                const float2 n = Direction(e, next);
                const float onNext = dot(p - e, n);
                if (beforeDot)
                {
                    if (!InEndAtRepeat(style, p, d, e, s, h))
                        discard;
                }
                else if (PastNextEnd(p, e, next))
                {
                    discard;
                }
                else
                {
                    float join = JoinValue(style, p, e, d, n, h);
                    // Before the next segment's start, on the outer side of the turn, the join alone covers the
                    // pixel; along the next segment the join draws only what it gives more than that segment's body.
                    if (onNext >= -kJoinTie)
                    {
                        // A pixel on the quad's own edge is the next segment's, whether or not the rasteriser gives
                        // it to this quad, unless it lies on the next segment's quad's edge as well.
                        const float edge = h + 1.0 - kJoinTie;
                        if ((pe > edge || LineDistance(p, d, s) > edge) && LineDistance(p, n, e) < edge)
                            discard;
                        const float body = BodyValue(LineDistance(p, n, e), h);
                        join = JoinWithin(join, body);
                        if (join <= body + kJoinTie)
                            discard;
                    }
                    color.a *= join;
                }
#else
                if (distance(p, e) > h)
                    discard;
#endif
            }
        }
        else
        {
            const float t = LineDistance(p, d, s);
            if (t > h + 1.0)
                discard;
#ifdef TRANSPARENT_POLYLINE
            // Near a repeated end point the smoothed edge is the segment of no length's there.
            if (beforeDot && t > h + kJoinTie && distance(p, e) <= RepeatReach(h) && ps >= 0.5 * distance(s, e))
                discard;
            const float2 next = input.neighbours.zw;
            const float2 n = Direction(e, next);
            const float onNext = dot(p - e, n);
            if (hasNext && onNext >= -kJoinTie && !PastNextEnd(p, e, next))
            {
                // Where the next segment lies over this one, as on the inner side of a turn or on the line across a
                // joint, this segment draws its body within h of its centre line and what lies nearer to that line
                // than to the next one's, the next segment the rest: the nearer of the two edges smooths the pixel.
                const float tNext = LineDistance(p, n, e);
                if (t > max(h, tNext) + kJoinTie)
                    discard;
                const float nearer = min(t, tNext);
                if (!InCore(nearer, 2.0 * h))
                    color.a *= Edge(nearer, 2.0 * h);
            }
            else if (!InCore(t, 2.0 * h))
            {
                color.a *= Edge(t, 2.0 * h);
            }
#else
            if (!InCore(t, 2.0 * h))
                color.a *= Edge(t, 2.0 * h);
#endif
        }
#ifdef TRANSPARENT_POLYLINE
        color.a = max(color.a, alpha * handed);
        if (previousDraws && color.a < alpha)
            discard;
        // The segments beyond the neighbours that reach into a turn between short segments: of them and this one, the
        // nearest draws, and with the smoothing of the nearest to the pixel where one within h of it is nearer.
        const float own = OwnClaim(p, style, hasPrevious, hasNext, h);
        float nearest;
        if (LeavesToFartherSegment(p, style, input.window, h, own, nearest))
            discard;
        float neighbour;
        if (LeavesToNeighbour(p, style, input.window, hasPrevious, hasNext, h, own, neighbour))
            discard;
        if (own <= h)
            nearest = min(nearest, neighbour);
        if (nearest < own)
        {
            if (InCore(nearest, 2.0 * h))
                color.a = alpha;
            else if (color.a != alpha)
                color.a = max(color.a, alpha * Edge(nearest, 2.0 * h));
        }
#endif
#else
        if (!InHardShape(p, frame, s, e, input.neighbours, hasPrevious, hasNext, style, h))
            discard;
#ifdef TRANSPARENT_POLYLINE
        if (DrawnOnce(color.a) && OnEarlierSegment(p, style, h))
            discard;
#endif
#endif
    }
    color.a = saturate(color.a);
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
technique11 LineWeightEffect
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_5_0, VS_VertexColor()));
        SetPixelShader(CompileShader(ps_5_0, PS_VertexColor()));
    }
}
#endif
