// The rasteriser's own points, lines and triangles, without anti-aliasing, from ordinary vertex buffers. A vertex is
//     x y key colour
// GRADIENT 1 interpolates the colour; TEXTURED 1 multiplies it by the uploaded image, from a second buffer of u v w.
// FILL 1 draws triangles: a logical corner stays where the view maps it, so that a fill covers the pixels whose centres
// lie inside it, as at the anti-aliased levels. Points and lines (FILL 0) land on pixel centres instead, where the
// rasteriser's rules light exactly the pixels that hold their ends.
#include "common/coordinates.hlsli"
#include "common/fragment.hlsli"
#include "common/records.hlsli"

#if TEXTURED
#include "common/image.hlsli"
#endif

struct Vertex
{
    float3 words : POSITION;  // Bit patterns, not numbers.
    uint color : COLOR;
#if TEXTURED
    float3 uvw : TEXCOORD0;
#endif
};

struct Varyings
{
    float4 position : SV_Position;
#if GRADIENT
    float4 color : COLOR0;
#else
    nointerpolation float4 color : COLOR0;
#endif
#if TEXTURED
    float2 uv : TEXCOORD0;
#endif
};

Varyings VertexMain(Vertex vertex)
{
    uint3 words = asuint(vertex.words);
    uint key = words.z;
#if FILL
    float2 pixel = RecordToFillPixel(words.xy, gRetainMode || IsLogical(key));
#else
    float2 pixel = RecordToPixel(words.xy, gRetainMode || IsLogical(key));
#endif

    Varyings output;
    output.position = float4(PixelToClip(pixel), KeyDepth(key), 1.0);
    output.color = unpack_color(vertex.color);
#if TEXTURED
    output.uv = HostToTextureUV(vertex.uvw.xy);
#endif
    return output;
}

FragmentOutput PixelMain(Varyings input)
{
#if TEXTURED
    return OutputFragment(input.position, SampleImage(input.uv) * input.color);
#else
    return OutputFragment(input.position, input.color);
#endif
}
