// Wide polylines and hatch lines. An instance is one shape, named by its index entry:
//
//     bits 0-15   a segment
//     bit 16      a cap of that segment, not its body: at its end when it has a predecessor or bit 31 is set
//     bit 17      the join at its start
//
// With DASHED defined, the pattern carves the solid shapes. Dashes are capped and so reach round corners, which is why
// a body also reads its neighbours' patterns.
#ifndef VX_LINES_WIDE_HLSLI
#define VX_LINES_WIDE_HLSLI

#include "lines/polyline_records.hlsli"
#include "lines/wide_shapes.hlsli"
#include "stroke/glow.hlsli"
#include "stroke/joins.hlsli"
#include "stroke/output.hlsli"
#include "stroke/wide_dashes.hlsli"

static const uint kShapeBody = 0;
static const uint kShapeStartCap = 1;
static const uint kShapeEndCap = 2;
static const uint kShapeJoin = 3;
static const uint kShapeKeptDot = 4;

struct Varyings
{
    float4 position : SV_Position;
    float2 pixel : PIXEL0;
    nointerpolation uint2 shapeAndFlags : SHAPE0;
    nointerpolation float4 ends[3] : ENDS0;  // Of the previous segment, this one and the next.
    nointerpolation float3 axes[3] : AXIS0;  // Direction and length.
    // A cap's neighbour across its segment: the segment before an end cap, the one after a start cap.
    nointerpolation float4 beyondEnds : ENDS3;
    nointerpolation float3 beyondAxis : AXIS3;
#ifdef DASHED
    nointerpolation float4 patterns[3] : PATTERN0;
#endif
    nointerpolation float4 color : COLOR0;
#if VX_GLOW
    nointerpolation float4 glow : COLOR1;
#endif
};

/// A segment with its pattern properties. All zero where there is none.
struct Leg
{
    Segment segment;
    float4 pattern;
};

bool IsCap(uint shape)
{
    return shape == kShapeStartCap || shape == kShapeEndCap;
}

uint CapStyle(uint flags)
{
    return VX_GLOW ? kCapRound : (flags >> kLineStyleCapShift) & kStyleShapeMask;
}

uint JoinStyle(uint flags)
{
    return VX_GLOW ? kJoinRound : (flags >> kLineStyleJoinShift) & kStyleShapeMask;
}

// ---- Vertex program ----

Leg LoadLeg(SegmentRecord record, LineStyle style)
{
    Leg leg = (Leg)0;
    leg.segment = LoadSegment(record, style);
#ifdef DASHED
    leg.pattern = LoadPatternProperties(record, style, leg.segment);
#endif
    return leg;
}

/// The nearest segment before or after that has a length: a repeated point must not break a corner.
Leg FindNeighbor(SegmentRecord origin, LineStyle style, bool forward)
{
    Leg neighbor = (Leg)0;
    SegmentRecord record = origin;
    [loop] while (HasTag(record, forward ? kSegmentSuccessorBit : kSegmentPredecessorBit))
    {
        record = LoadSegmentRecord(gLineSegTex, NeighborIndex(record, forward));
        if (record.index == origin.index)
            break;

        Leg candidate = LoadLeg(record, style);
        if (HasLength(candidate.segment))
        {
            neighbor = candidate;
            break;
        }
    }
    return neighbor;
}

uint ShapeOf(uint entry, SegmentRecord record)
{
    bool atEnd = (entry & kWideEntryEndCapBit) != 0 || HasTag(record, kSegmentPredecessorBit);
    uint cap = atEnd ? kShapeEndCap : kShapeStartCap;
    return (entry & kWideEntryCapBit) != 0 ? cap : (entry & kWideEntryJoinBit) != 0 ? kShapeJoin : kShapeBody;
}

float2 SquareCorner(float2 center, float2 axis, float2 corner, float halfSize)
{
    return center + halfSize * (corner.x * axis + corner.y * LeftNormal(axis));
}

/// How far a cap's quad reaches along the stroke to either side of its end. A butt cap inks only the soft edge of
/// its cut, so its quad is a strip that holds the smoothing kernel's tail, as a body's side does: a square as wide as
/// the stroke would send every pixel of a wide line's square through the pixel program for nothing. A pattern's end
/// dot is a disc as wide as the stroke whatever the cap, so patterned caps keep the square.
float CapQuadReach(uint style, float weight)
{
#ifdef DASHED
    return QuadHalfWidth(weight);
#else
    return style == kCapButt ? kFringe : QuadHalfWidth(weight);
#endif
}

/// A corner of the quad around a cap at `end`, whose stroke runs along `axis`.
float2 CapQuadCorner(uint style, float2 end, float2 axis, float2 corner, float weight)
{
    float halfWidth = QuadHalfWidth(weight);
    float reach = CapQuadReach(style, weight);
    return reach == halfWidth ? SquareCorner(end, axis, corner, halfWidth)
                              : end + corner.x * reach * axis + corner.y * halfWidth * LeftNormal(axis);
}

/// Whether the quad of a cap, or of the dot of a ring that shrank to a point, can reach the window. It is drawn around
/// `end`, which the guard band moved `moved` pixels from its true place, and `reach` is the farthest that it gets from
/// `end`. The true place lies `moved` from `end`, so no nearer to the window than that less the distance from `end` to
/// the window's farthest corner. Without this every piece far beyond the band, pulled onto it, would lay the ends of a
/// stroke of great weight over the window. A quad that the band did not move is skipped only where the rasteriser
/// would find no pixel of it anyway.
bool EndReachesWindow(float2 end, float moved, float reach)
{
    float nearest = length(max(max(-end, end - gScreenSize), 0.0));
    float farthest = length(max(abs(end), abs(end - gScreenSize)));
    return !(max(nearest, moved - farthest) > reach);
}

/// A corner of the quad around a join, relative to the shared point. A mitre gets the box around the wedge between
/// the two bodies, out to the mitre's length and its fringe.
float2 JoinQuadCorner(uint style, Corner joint, float2 corner, float weight)
{
    float2 halfTurn = HalfTurn(joint);
    float mitreLength = 0.5 * weight / halfTurn.x;
    float along = corner.x < 0.0 ? -kEndOverhang : mitreLength + kFringe;
    float across = corner.y * (QuadHalfWidth(weight) * halfTurn.y + kEndOverhang);

    float2 offset;
    if (style == kJoinMitre)
        offset = ExceedsMitreLimit(joint) ? 0.0 : along * joint.outward + across * LeftNormal(joint.outward);
    else
        offset = corner * (style == kJoinRound ? QuadHalfWidth(weight) : weight + kFringe);
    return offset;
}

/// Whether a segment is a retained solid line that never leaves its point, kept among real ones: a segment from the
/// point to itself that is its whole line. It is drawn as the dot there, as the line drawn at once is.
bool IsKeptDot(SegmentRecord record)
{
#if defined(DASHED) || defined(HATCH)
    return false;
#else
    uint wholeLine = kSegmentFirstBit | kSegmentLastBit;
    return gRetainMode && (record.tags & wholeLine) == wholeLine &&
           all(LoadWords(gVertexTex, record.firstPoint).xy == LoadWords(gVertexTex, record.firstPoint + 1).xy);
#endif
}

/// A kept dot's body is the square of its one pixel, and its caps have no quad.
Varyings KeptDotVertex(VertexIds ids, uint shape, SegmentRecord record, LineStyle style, Texture2D<float> drawOrder)
{
    float2 center = SnapToPixelCenter(LoadSegment(record, style).start);
    float2 pixel = shape == kShapeBody ? DotQuadCorner(center, QuadCorner(ids.vertex)) : center;

    Varyings output = (Varyings)0;
    output.position = OutputPosition(pixel, DrawOrderDepth(style.depth, drawOrder, ids.instance));
    output.pixel = pixel;
    output.shapeAndFlags = uint2(kShapeKeptDot, style.flags);
    output.color = style.color;
#if VX_GLOW
    output.glow = style.glow;
#endif
    return output;
}

Varyings WideLineVertex(VertexIds ids, uint entry, Texture2D<float> drawOrder)
{
    SegmentRecord record = LoadSegmentRecord(gLineSegTex, entry & kLineIndexMask);
    LineStyle style = LoadLineStyle(record);
    uint shape = ShapeOf(entry, record);
    if (IsKeptDot(record))
        return KeptDotVertex(ids, shape, record, style, drawOrder);
    Leg leg = LoadLeg(record, style);

    // A segment with a length looks for its neighbours, except at ends that the guard band moved: a body and a join
    // for both, a cap for the one at the segment's other end, which it keeps apart as `beyond`. One without a length
    // has no body and no join, and looks only on behalf of its cap, or of a closed line that may have shrunk to a point.
    bool hasLength = HasLength(leg.segment);
    bool opensRing = shape == kShapeJoin && HasTag(record, kSegmentFirstBit);
    bool needsPrevious = shape == kShapeEndCap || (hasLength ? shape == kShapeBody || shape == kShapeJoin : opensRing);
    bool needsNext = shape == kShapeStartCap || (hasLength && shape == kShapeBody);
    Leg previous = (Leg)0;
    Leg next = (Leg)0;
    if (needsPrevious && leg.segment.trimmed.x == 0.0)
        previous = FindNeighbor(record, style, false);
    if (needsNext && leg.segment.trimmed.y == 0.0)
        next = FindNeighbor(record, style, true);

    // A segment shorter than half the stroke leaves the band of its neighbour reaching past its cap.
    Leg beyond = (Leg)0;
    if (IsCap(shape) && hasLength)
    {
        if (shape == kShapeEndCap)
            beyond = previous;
        else
            beyond = next;
        previous = (Leg)0;
        next = (Leg)0;
    }

    float weight = StyleWeight(style.flags);
    float2 corner = QuadCorner(ids.vertex);
    float2 pixel = leg.segment.start;  // Where the quad of a shape that is not drawn collapses.
    if (shape == kShapeBody)
    {
        if (hasLength)
            pixel = SegmentQuadCorner(leg.segment, corner, QuadHalfWidth(weight));
    }
    else if (IsCap(shape))
    {
        if (HasLength(previous.segment))
            leg = previous;
        if (HasLength(next.segment))
            leg = next;
        bool atEnd = shape == kShapeEndCap;
        float2 end = atEnd ? leg.segment.end : leg.segment.start;
        uint capStyle = CapStyle(style.flags);
        float reach = length(float2(CapQuadReach(capStyle, weight), QuadHalfWidth(weight)));
        pixel = end;
        if (EndReachesWindow(end, atEnd ? leg.segment.trimmed.y : leg.segment.trimmed.x, reach))
            pixel = CapQuadCorner(capStyle, end, leg.segment.direction, corner, weight);
    }
    else if (hasLength && HasLength(previous.segment))
    {
        Corner joint = MakeCorner(previous.segment.direction, leg.segment.direction);
        pixel += JoinQuadCorner(JoinStyle(style.flags), joint, corner, weight);
    }
    else if (opensRing && !hasLength && !HasLength(previous.segment))
    {
        leg.segment.direction = 0.0;  // No midpoint then hides any side of the dot.
        float halfSize = QuadHalfWidth(weight);
        if (EndReachesWindow(pixel, leg.segment.trimmed.x, length(float2(halfSize, halfSize))))
            pixel += corner * halfSize;
    }

    Varyings output;
    output.position = OutputPosition(pixel, DrawOrderDepth(style.depth, drawOrder, ids.instance));
    output.pixel = pixel;
    output.shapeAndFlags = uint2(shape, style.flags);
    Leg legs[3] = {previous, leg, next};
    [unroll] for (int i = 0; i < 3; ++i)
    {
        output.ends[i] = float4(legs[i].segment.start, legs[i].segment.end);
        output.axes[i] = float3(legs[i].segment.direction, legs[i].segment.size);
#ifdef DASHED
        output.patterns[i] = legs[i].pattern;
#endif
    }
    output.beyondEnds = float4(beyond.segment.start, beyond.segment.end);
    output.beyondAxis = float3(beyond.segment.direction, beyond.segment.size);
    output.color = style.color;
#if VX_GLOW
    output.glow = style.glow;
#endif
    return output;
}

// ---- Pixel program ----

/// What the shapes need to know of the pixel and the line.
struct WidePixel
{
    float2 center;
    uint flags;
    float weight;
    float width;
    Leg previous;
    Leg leg;
    Leg next;
    Segment beyond;
};

Leg ReceiveLeg(Varyings input, int i)
{
    Leg leg = (Leg)0;
    leg.segment.start = input.ends[i].xy;
    leg.segment.end = input.ends[i].zw;
    leg.segment.direction = input.axes[i].xy;
    leg.segment.size = input.axes[i].z;
#ifdef DASHED
    leg.pattern = input.patterns[i];
#endif
    return leg;
}

WideInk BodyInk(WidePixel pixel)
{
    float across = abs(ToSegmentFrame(pixel.leg.segment, pixel.center).y);
    return MakeWideInk(EdgeCoverage(across, 0.5 * pixel.width), across);
}

WideInk CapInk(WidePixel pixel, bool atEnd)
{
    Segment segment = pixel.leg.segment;
    float2 offset = pixel.center - (atEnd ? segment.end : segment.start);
    float2 local = float2(dot(offset, segment.direction), Cross(segment.direction, offset));
    return MakeWideInk(CapCoverage(CapStyle(pixel.flags), local, pixel.width), length(offset));
}

WideInk JoinInk(WidePixel pixel)
{
    float2 offset = pixel.center - pixel.leg.segment.start;
    uint style = HasLength(pixel.leg.segment) ? JoinStyle(pixel.flags) : kJoinRound;
    Corner joint = MakeCorner(pixel.previous.segment.direction, pixel.leg.segment.direction);
    return MakeWideInk(JoinCoverage(style, joint, offset, pixel.width), length(offset));
}

#ifdef DASHED

/// The pattern as the thin line of the same kind lays it out.
DashPattern PatternOf(Leg leg, uint flags)
{
    DashPattern pattern = MakeDashPattern(leg.pattern, flags);
#ifdef HATCH
    pattern.dottedEnds = false;
#else
    pattern.startLength -= kEndOverhang;
    pattern.endLength -= kEndOverhang;
#endif
    return pattern;
}

/// What the dashes and dots of one segment put on the pixel. `unbroken` tells whether the point of the segment
/// nearest to the pixel lies in a dash.
WideInk PatternInk(Leg leg, WidePixel pixel, out bool unbroken)
{
    float2 local = ToSegmentFrame(leg.segment, pixel.center);
    float outside = max(max(-local.x, local.x - leg.segment.size), 0.0);

    WideInk ink = NoInk();
    unbroken = true;
    if (any(leg.segment.direction != 0.0))
    {
        InkDistances nearest = NearestInk(gPatternTex, PatternOf(leg, pixel.flags), local.x, leg.segment.size);
        ink = WideDashInk(nearest, local.y, CapStyle(pixel.flags), pixel.width);
        unbroken = nearest.toDash <= outside;
    }
    return ink;
}

/// A cap or join stays whole where a dash runs up to it from every side. Anywhere else the dashes, with their own
/// caps, are all the ink there is, and at a corner they keep within the solid line's outline.
WideInk CarveDashes(WideInk solid, uint shape, WidePixel pixel)
{
    bool previousUnbroken, unbroken, nextUnbroken;
    WideInk dashes = Unite(PatternInk(pixel.previous, pixel, previousUnbroken), PatternInk(pixel.leg, pixel, unbroken));
    dashes = Unite(dashes, PatternInk(pixel.next, pixel, nextUnbroken));

    WideInk ink = Intersect(solid, dashes);
    if (shape != kShapeBody && previousUnbroken && unbroken)
        ink = solid;
    else if (IsCap(shape))
        ink = dashes;
    return ink;
}

#endif

FragmentOutput PixelMain(Varyings input)
{
    uint shape = input.shapeAndFlags.x;

    WidePixel pixel;
    pixel.center = ExactPixel(input.pixel);
    pixel.flags = input.shapeAndFlags.y;
    pixel.weight = StyleWeight(pixel.flags);
    pixel.width = OddWidth(pixel.weight);
    pixel.previous = ReceiveLeg(input, 0);
    pixel.leg = ReceiveLeg(input, 1);
    pixel.next = ReceiveLeg(input, 2);
    pixel.beyond = (Segment)0;
    pixel.beyond.start = input.beyondEnds.xy;
    pixel.beyond.end = input.beyondEnds.zw;
    pixel.beyond.direction = input.beyondAxis.xy;
    pixel.beyond.size = input.beyondAxis.z;
    Segment segment = pixel.leg.segment;

    WideInk ink = NoInk();
#if !defined(DASHED) && !defined(HATCH)
    if (shape == kShapeKeptDot)
        ink = MakeWideInk(1.0, 0.0);
    else
#endif
    if (shape == kShapeBody)
    {
        if (BodyOwns(pixel.previous.segment, segment, pixel.next.segment, pixel.center, pixel.weight))
            ink = BodyInk(pixel);
    }
    else if (shape == kShapeJoin)
    {
        if (JoinOwns(pixel.previous.segment, segment, pixel.center, pixel.weight))
            ink = JoinInk(pixel);
    }
    else if (CapOwns(segment, pixel.beyond, shape == kShapeEndCap, pixel.center, pixel.weight))
    {
        ink = CapInk(pixel, shape == kShapeEndCap);
    }

#ifdef DASHED
    if (ink.radius < kFarAway)
        ink = CarveDashes(ink, shape, pixel);
#endif

#if VX_GLOW
    bool onHairline = shape != kShapeBody || OnOnePixelLine(ToSegmentFrame(segment, pixel.center).y, segment.direction);
    float4 color = gNoAAMode != 0 ? AliasedGlowColor(ink.radius, pixel.weight, onHairline, input.color, input.glow)
                                  : SmoothGlowColor(ink.radius, pixel.weight, IsCap(shape), input.color, input.glow);
    return OutputStroke(input.position, color, 1.0);
#else
    return OutputStroke(input.position, input.color, ink.coverage);
#endif
}

#endif
