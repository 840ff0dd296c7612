// Triangles of one colour. The glow variants differ only in their index texture.
//
// List (STRIP 0): one instance a triangle. The index entry numbers a record of two texels,
//     x0 y0 x1 y1 | x2 y2 key colour
// Strip (STRIP 1): one instance for the whole batch. The index entry numbers a vertex, which numbers its primitive,
//     x y primitive        key colour
#include "common/coordinates.hlsli"
#include "common/fragment.hlsli"
#include "common/records.hlsli"

struct Varyings
{
    float4 position : SV_Position;
    nointerpolation float4 color : COLOR0;
};

Varyings MakeVertex(uint2 coordinates, uint key, float depth, uint color)
{
    Varyings output;
    output.position = float4(RecordToClip(coordinates, IsLogical(key)), depth, 1.0);
    output.color = unpack_color(color);
    return output;
}

#if STRIP

#if VX_GLOW
#define INDEX_TEXTURE gGlowTriStripIndexTex
#else
#define INDEX_TEXTURE gTriStripIndexTex
#endif

Texture2D<uint> INDEX_TEXTURE;
Texture2D<float4> gTriStripVertexTex;
Texture2D<float4> gTriStripPrimTex;

Varyings VertexMain(VertexIds ids)
{
    uint4 vertex = LoadWords(gTriStripVertexTex, LoadIndex(INDEX_TEXTURE, ids.vertex));
    uint4 primitive = LoadWords(gTriStripPrimTex, vertex.z);
    uint key = primitive.x;
    return MakeVertex(vertex.xy, key, KeyDepth(key), primitive.y);
}

#else

#if VX_GLOW
#define INDEX_TEXTURE gGlowTriListIndexTex
#else
#define INDEX_TEXTURE gSimpleTriListIndexTex
#endif

Texture2D<uint> INDEX_TEXTURE;
Texture2D<float4> gSimpleTriListVertexTex;
Texture2D<float> gTriListDrawOrderZTex;

Varyings VertexMain(VertexIds ids)
{
    uint texel = kFlatTriangleTexels * LoadIndex(INDEX_TEXTURE, ids.instance);
    uint4 first = LoadWords(gSimpleTriListVertexTex, texel);
    uint4 second = LoadWords(gSimpleTriListVertexTex, texel + 1);

    uint2 corner = ids.vertex == 0 ? first.xy : ids.vertex == 1 ? first.zw : second.xy;
    uint key = second.z;
    return MakeVertex(corner, key, DrawOrderDepth(KeyDepth(key), gTriListDrawOrderZTex, ids.instance), second.w);
}

#endif

FragmentOutput PixelMain(Varyings input)
{
    return OutputFragment(input.position, input.color);
}
