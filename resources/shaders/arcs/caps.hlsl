// The two caps of an open wide arc, solid or DASHED. They have the shapes of a straight stroke's caps, laid along the
// curve's tangent at each end.
//
// One strip of ten vertices holds both: 0-3 are the quad at the start, 6-9 the quad at the end, and 4 and 5 repeat
// their neighbours so that the triangles between the two have no area.
#include "arcs/curve.hlsli"

#if DASHED
Texture2D<float2> gPatternTex;
#endif

/// Pixels by which a quad reaches back over the body, whose curved end is not the quad's straight edge.
static const float kCapOverlap = 8.0;

struct Varyings
{
    float4 position : SV_Position;
    float2 pixel : UV0;
    nointerpolation float4 end : REF0;  // The end point and the unit tangent away from the arc, in the own frame.
#if DASHED
    nointerpolation float3 lengths : DIST0;  // The arc's length; this end's place along the pattern; +1 or -1 outward.
#endif
    Arc arc;
};

Varyings VertexMain(VertexIds ids)
{
    float depth;
    Arc arc = LoadArc(ids.instance, depth);

    bool atEnd = ids.vertex >= 5;
    float2 corner = QuadCorner(atEnd ? max(ids.vertex - 6, 0) : min(ids.vertex, 3));
    float angle = atEnd ? arc.range.y : arc.range.x;
    float2 endPoint = CurvePoint(arc, angle);
    float2 outward = CurveTangent(arc, angle) * (atEnd ? 1.0 : -1.0);

    float weight = StyleWeight(arc.flags);
    float reach = kReachPerWeight * weight;
    float2 local = endPoint + outward * (corner.x > 0.0 ? reach : -kCapOverlap) + LeftNormal(outward) * corner.y * reach;
    // Specks have no caps. Nor have hairlines, though a retained bucket lists every open arc for this pass.
    if (IsSpeck(arc) || weight < 2.0)
        local = 0.0;

    Varyings output;
    output.pixel = PointToScreen(arc, local);
    output.position = float4(PixelToClip(output.pixel), depth, 1.0);
    output.end = float4(endPoint, outward);
#if DASHED
    float arcLength = IntegrateArcLength(arc);
    output.lengths = atEnd != PatternRunsBackward(arc) ? float3(arcLength, arcLength, 1.0) : float3(arcLength, 0.0, -1.0);
#endif
    output.arc = arc;
    return output;
}

FragmentOutput PixelMain(Varyings input)
{
    Arc arc = input.arc;
    float2 p = LocalPixel(arc, input.pixel);
    float2 fromEnd = p - input.end.xy;
    float2 offset = float2(dot(fromEnd, input.end.zw), Cross(input.end.zw, fromEnd));
    // The body's pixels are discarded last: discarded before the dashes are reckoned, they made Direct3D 12's
    // software rasteriser keep the whole cap on pixels of a dashed arc that ends in a gap.
    bool body = offset.x < kCapOverlap && OnArc(arc, OffsetFromEllipse(arc.radii, p).angle);

    float width = ArcWidth(arc);
    WideInk ink = MakeWideInk(CapCoverage(ArcCapStyle(arc), offset, width), length(offset));
#if DASHED
    // A dash that reaches the end gets the arc's cap. Otherwise the last dash or dot may still reach round the end.
    DashPattern pattern = MakeDashPattern(arc.pattern, arc.flags);
    if (NearestInk(gPatternTex, pattern, input.lengths.y, input.lengths.x).toDash > 0.0)
    {
        float along = input.lengths.y + input.lengths.z * offset.x;
        ink = WideDashInk(NearestInk(gPatternTex, pattern, along, input.lengths.x), offset.y, ArcCapStyle(arc), width);
    }
#endif
    if (body)
        discard;
    return OutputArc(input.position, arc, ink, true);
}
