// One-pixel dots, drawn as a point list with one instance a dot.
//
// A dot of this frame is the texel of its instance,     x y key colour
// a retained dot the texel its index entry numbers,     x y colour
#include "common/coordinates.hlsli"
#include "common/fragment.hlsli"
#include "common/records.hlsli"

Texture2D<float4> gDotTex;

Texture2D<uint> gDotIndexTex;
Texture2D<float4> gRMDotTex;
Texture2D<float> gDotDrawOrderZTex;

struct Varyings
{
    float4 position : SV_Position;
    nointerpolation float4 color : COLOR0;
};

Varyings VertexMain(VertexIds ids)
{
    uint4 record;
    if (gRetainMode)
    {
        uint4 retained = LoadWords(gRMDotTex, LoadIndex(gDotIndexTex, ids.instance));
        record = uint4(retained.xy, kDrawKeyLogicalBit, retained.z);
    }
    else
    {
        record = LoadWords(gDotTex, ids.instance);
    }

    uint key = record.z;
    float depth = DrawOrderDepth(KeyDepth(key), gDotDrawOrderZTex, ids.instance);

    // A point list puts a dot on the pixel whose centre it covers. A logical point can fall on a pixel's corner, where
    // the APIs' rasterisers each choose a pixel of their own, or one off the window; it is drawn on its own pixel.
    bool logical = IsLogical(key);
    float2 pixel = logical ? SnapToPixelCenter(LogicalToPixel(asint(record.xy))) : offset_screen_pos(asfloat(record.xy));

    Varyings output;
    output.position = float4(PixelToClip(pixel), depth, 1.0);
    output.color = unpack_color(record.w);
    return output;
}

FragmentOutput PixelMain(Varyings input)
{
    return OutputFragment(input.position, input.color);
}
