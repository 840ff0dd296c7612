// Glyphs: one instance each, drawn as two triangles. The index entry numbers a record of nine texels,
//     0-5  x y u v          the six corners, before the string's transform
//     6    layer key color
//     7    m00 m01 m10 m11  the string's scale, slant and rotation
//     8    tx ty            its position
// A large glyph takes its shape from a distance field. A small one would step over that field's texels and lose thin
// strokes, so it reads a mip-mapped coverage map instead. A highlighted string has no halo: the glow variants only read
// other streams.
#include "common/coordinates.hlsli"
#include "common/fragment.hlsli"
#include "common/records.hlsli"

#if VX_GLOW
#define INDEX_TEX gGlowTextIndexTex
#define VERTEX_TEX gGlowTextVertexTex
#else
#define INDEX_TEX gTextIndexTex
#define VERTEX_TEX gTextVertexTex
#endif

Texture2D<uint> INDEX_TEX;
Texture2D<float4> VERTEX_TEX;

Texture2DArray<float4> gMsdfTexture;
SamplerState gMsdfSampler;
Texture2DArray<float> gAtlasTexture;
SamplerState gAtlasSampler;

/// The most of a glyph's width that one pixel may span for the distance field to be used.
static const float kLargestFieldFootprint = 0.1;

struct Varyings
{
    float4 position : SV_Position;
    nointerpolation float4 color : COLOR0;
    float2 uv : TEXCOORD0;
    nointerpolation int layer : TEXCOORD1;
};

float2 Transform(float4 rows, float2 corner)
{
    return float2(dot(rows.xy, corner), dot(rows.zw, corner));
}

/// Only the offset from the string's position goes through floats, so a position near 10^9 stays exact. The offset
/// keeps its fraction of a unit, mapped by the logical matrix alone: where a unit spans several pixels, a corner moved
/// to a whole unit would squeeze or stretch its glyph by up to half a unit on each side.
float2 LogicalCornerToClip(int2 corner, float4 rows, int2 origin)
{
    float2 offset = Transform(rows, float2(corner));
    float2 whole = floor(offset);
    return LogicalToClip(origin + int2(whole)) + mul(float4(offset - whole, 0.0, 0.0), gLCSMatrix).xy;
}

float2 PixelCornerToClip(float2 corner, float4 rows, float2 origin)
{
    return PixelToClip(offset_screen_pos(origin + Transform(rows, corner)));
}

Varyings VertexMain(VertexIds ids)
{
    uint first = kGlyphTexels * LoadIndex(INDEX_TEX, ids.instance);
    uint4 corner = LoadWords(VERTEX_TEX, first + ids.vertex);
    uint4 glyph = LoadWords(VERTEX_TEX, first + kGlyphCorners);
    float4 rows = asfloat(LoadWords(VERTEX_TEX, first + kGlyphCorners + 1));
    uint2 origin = LoadWords(VERTEX_TEX, first + kGlyphCorners + 2).xy;
    uint key = glyph.y;

    float2 position = IsLogical(key) ? LogicalCornerToClip(asint(corner.xy), rows, asint(origin))
                                     : PixelCornerToClip(asfloat(corner.xy), rows, asfloat(origin));

    Varyings output;
    output.position = float4(position, KeyDepth(key), 1.0);
    output.color = unpack_color(glyph.z);
    output.uv = asfloat(corner.zw);
    output.layer = int(asfloat(glyph.x));
    return output;
}

/// The field at a point of the lattice on which it was sampled. Its rows run against v.
float3 FieldAt(float2 lattice, float layer)
{
    float2 uv = saturate(lattice / float(kGlyphFieldSize));
    return gMsdfTexture.SampleLevel(gMsdfSampler, float3(uv.x, 1.0 - uv.y, layer), 0.0).rgb;
}

float Median(float3 values)
{
    return max(min(values.r, values.g), min(max(values.r, values.g), values.b));
}

/// The three channels are interpolated apart and only then combined, which is what keeps corners sharp. The filter is
/// written out because 32-bit float textures need not be filterable.
float FieldCoverage(float2 uv, float layer)
{
    float2 position = uv * float(kGlyphFieldSize);
    float2 cell = floor(position);
    float2 weight = position - cell;

    float3 lower = lerp(FieldAt(cell, layer), FieldAt(cell + float2(1.0, 0.0), layer), weight.x);
    float3 upper = lerp(FieldAt(cell + float2(0.0, 1.0), layer), FieldAt(cell + 1.0, layer), weight.x);
    return saturate((Median(lerp(lower, upper, weight.y)) - 0.5) * 2.0 + 0.5);
}

FragmentOutput PixelMain(Varyings input)
{
    float layer = float(input.layer);
    float footprint = abs(ddx_coarse(input.uv.x)) + abs(ddy_coarse(input.uv.x));

    // Outside the branch, since choosing the mip level takes derivatives.
    float coverage = gAtlasTexture.Sample(gAtlasSampler, float3(input.uv, layer));
    if (footprint <= kLargestFieldFootprint)
        coverage = FieldCoverage(input.uv, layer);

    if (coverage == 0.0)
        discard;
    return OutputFragment(input.position, float4(input.color.rgb, input.color.a * coverage));
}
