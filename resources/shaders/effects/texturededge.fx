// The textured-edge preview line of the 3D device: a polyline drawn as a brush stroke. The geometry stage widens each
// segment of a list of lines with adjacency into a band "Width" units either side (three more for a wide line), and
// the pixel program lays one of two stroke images over it, leaving out its white texels.
//
// Direct3D 11 only: the build makes the one resource TEXTUREDEDGEDX11 from this body, after a line defining
// VX_EFFECT_API. The variant macros are the effect's key bits, in this order: LINKED_LIST_OIT_ENABLE,
// USE_CLIP_REGION, DRAW_CLIP_REGION.
//
// Vertex, 24 bytes: POSITION x, y, z; COLOR the host's packed colour; TEXCOORD0 the point's index along the polyline
// and the polyline's point count, negative for a wide line, the count read from a segment's first point. The index of
// a point where the module cut a line lies between those of the points beside it.
//
// Band. Each primitive is the segment from v[1] to v[2], with the points before and after it (the end point itself
// where there is none). An end whose neighbour lies apart (0.001 or more) meets the neighbour's band edge to edge:
// with k the normalised sum of both segments' left normals, when k . left >= 0.5 the end's edge runs along k, its
// corners at v +- Width k / (k . left); at sharper turns, and at the polyline's ends, it is square. Both segments at a
// point reckon the same k, so their bands neither overlap nor leave a gap.
//
// Image. Across the band it runs from 0 on the left of travel, as seen on the screen, to 1 on the right, so that it
// lies upright whatever the projection's handedness; along it over the whole polyline, from index / (|count| - 1) at
// a segment's start to the end's index / (|count| - 1) at its end, which is the start's index + 1 but at a cut.

#include "common/layer_depth.hlsli"
#include "common/preview_fragment.hlsli"

float4x4 WorldViewProjection : WorldViewProjection;
float Width : Width = 5.0;
Texture2D StrokeTexture : StrokeTexture;
Texture2D StrokeWidthTexture : StrokeWidthTexture;
SamplerState TextureSampler : TextureSampler;

static const float kWideExtra = 3.0;       // Units either side that a wide line's band adds.
static const float kDegenerate = 0.001;    // Units: a shorter segment draws nothing, a nearer neighbour is none.
static const float kSharpestJoin = 0.5;    // k . left below this: the turn is too sharp to meet edge to edge.
static const float kWhiteDistance = 0.000001;

struct VS_Input
{
    float3 position : POSITION;
    float4 color : COLOR;
    float2 place : TEXCOORD0;
};

struct GS_Input
{
    float3 position : POSITION;
    float4 color : COLOR0;
    float2 place : TEXCOORD0;
};

struct PS_Input
{
    float4 position : SV_Position;
    float4 color : COLOR0;
    float2 uv : TEXCOORD0;
    nointerpolation float wide : TEXCOORD1;
};

GS_Input VS_TexturedEdge(VS_Input input)
{
    GS_Input output;
    output.position = input.position;
    // A four-byte colour lies in memory as blue, green, red, alpha.
    output.color = input.color.zyxw;
    output.place = input.place;
    return output;
}

/// 1 when the projection keeps the plane's turning sense on the screen, -1 when it mirrors it.
float ScreenTurn()
{
    const float det = WorldViewProjection[0][0] * WorldViewProjection[1][1] -
                      WorldViewProjection[0][1] * WorldViewProjection[1][0];
    return det < 0.0 ? -1.0 : 1.0;
}

/// The unit normal on the left of travel along `d`, as seen on the screen.
float2 LeftOf(float2 d, float turn)
{
    return turn * float2(-d.y, d.x);
}

/// From an end of the segment to its left corner: along the edge it shares with the neighbouring segment, whose left
/// normal is `beside`, or square.
float2 EndOffset(float2 left, float2 beside, bool joined, float width)
{
    if (joined)
    {
        const float2 sum = left + beside;
        if (dot(sum, sum) > 1e-12)
        {
            const float2 k = normalize(sum);
            const float along = dot(k, left);
            if (along >= kSharpestJoin)
                return width * k / along;
        }
    }
    return width * left;
}

PS_Input BandCorner(GS_Input end, float2 offset, float2 uv, float wide)
{
    PS_Input output;
    output.position = mul(float4(end.position + float3(offset, 0.0), 1.0), WorldViewProjection);
    output.color = end.color;
    output.uv = uv;
    output.wide = wide;
    return output;
}

[maxvertexcount(4)]
void GS_TexturedEdge(lineadj GS_Input v[4], inout TriangleStream<PS_Input> band)
{
    const float2 a = v[1].position.xy;
    const float2 b = v[2].position.xy;
    if (length(b - a) < kDegenerate)
        return;
    const float turn = ScreenTurn();
    const float2 left = LeftOf(normalize(b - a), turn);
    const float2 before = a - v[0].position.xy;
    const float2 after = v[3].position.xy - b;
    const bool joinedBefore = length(before) >= kDegenerate;
    const bool joinedAfter = length(after) >= kDegenerate;
    const float2 leftBefore = joinedBefore ? LeftOf(normalize(before), turn) : left;
    const float2 leftAfter = joinedAfter ? LeftOf(normalize(after), turn) : left;

    const float count = v[1].place.y;
    const float wide = count < 0.0 ? 1.0 : 0.0;
    const float width = Width + wide * kWideExtra;
    const float span = max(abs(count) - 1.0, 1.0);
    const float u0 = v[1].place.x / span;
    const float u1 = v[2].place.x / span;
    const float2 start = EndOffset(left, leftBefore, joinedBefore, width);
    const float2 end = EndOffset(left, leftAfter, joinedAfter, width);
    band.Append(BandCorner(v[1], start, float2(u0, 0.0), wide));
    band.Append(BandCorner(v[2], end, float2(u1, 0.0), wide));
    band.Append(BandCorner(v[1], -start, float2(u0, 1.0), wide));
    band.Append(BandCorner(v[2], -end, float2(u1, 1.0), wide));
}

PreviewOutput PS_TexturedEdge(PS_Input input)
{
    const bool wide = input.wide > 0.5;
    const float4 thin = StrokeTexture.Sample(TextureSampler, input.uv);
    const float4 broad = StrokeWidthTexture.Sample(TextureSampler, input.uv);
    const float3 texel = wide ? broad.rgb : thin.rgb;
    if (distance(texel, float3(1.0, 1.0, 1.0)) < kWhiteDistance)
        discard;
    return PreviewFragment(input.position, float4(input.color.rgb, 1.0 - texel.r));
}

technique11 TexturedEdge
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_5_0, VS_TexturedEdge()));
        SetGeometryShader(CompileShader(gs_5_0, GS_TexturedEdge()));
        SetPixelShader(CompileShader(ps_5_0, PS_TexturedEdge()));
    }
}
