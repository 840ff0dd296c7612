// Highlighted dots: the dot's pixel inside a ring of the glow colour, on a quad of 3 x 3 pixels.
//
// One instance a dot, whose record is two texels,     x y key | colour glowColour -
#include "common/coordinates.hlsli"
#include "common/fragment.hlsli"
#include "common/records.hlsli"

static const float kDotRadius = 0.5;   // Pixels.
static const float kGlowRadius = 1.5;  // Pixels; reaches the diagonal neighbours.

Texture2D<float4> gGlowDotTex;

struct Varyings
{
    float4 position : SV_Position;
    nointerpolation float4 color : COLOR0;
    nointerpolation float4 glowColor : COLOR1;
    float2 offset : TEXCOORD0;  // Pixels from the dot; unlike SV_Position, right in any viewport.
};

Varyings VertexMain(VertexIds ids)
{
    uint texel = kGlowPointTexels * ids.instance;
    uint4 place = LoadWords(gGlowDotTex, texel);
    uint4 colors = LoadWords(gGlowDotTex, texel + 1);

    uint key = place.z;
    float2 center = RecordToPixel(place.xy, IsLogical(key));
    if (IsLogical(key))
        center = SnapToPixelCenter(center);

    Varyings output;
    output.offset = QuadCorner(ids.vertex) * kGlowRadius;
    output.position = float4(PixelToClip(center + output.offset), KeyDepth(key), 1.0);
    output.color = unpack_color(colors.x);
    output.glowColor = unpack_color(colors.y);
    return output;
}

FragmentOutput PixelMain(Varyings input)
{
    float radius = length(input.offset);
    float4 color = radius < kDotRadius ? input.color : radius < kGlowRadius ? input.glowColor : 0.0;
    return OutputFragment(input.position, color);
}
