// Triangles with a colour at each vertex.
//
// List (STRIP 0): one instance a triangle. The index entry numbers a record of three texels, each
//     x y key colour
// Strip (STRIP 1): one instance for the whole batch. The index entry numbers a vertex, which numbers its primitive,
//     x y colour primitive        key
#include "common/coordinates.hlsli"
#include "common/fragment.hlsli"
#include "common/records.hlsli"

struct Varyings
{
    float4 position : SV_Position;
    float4 color : COLOR0;
};

Varyings MakeVertex(uint2 coordinates, uint key, float depth, uint color)
{
    Varyings output;
    output.position = float4(RecordToClip(coordinates, IsLogical(key)), depth, 1.0);
    output.color = unpack_color(color);
    return output;
}

#if STRIP

Texture2D<uint> gGouraudTriStripIndexTex;
Texture2D<float4> gGouraudTriStripVertexTex;
Texture2D<float4> gGouraudTriStripPrimTex;

Varyings VertexMain(VertexIds ids)
{
    uint4 vertex = LoadWords(gGouraudTriStripVertexTex, LoadIndex(gGouraudTriStripIndexTex, ids.vertex));
    uint key = LoadWords(gGouraudTriStripPrimTex, vertex.w).x;
    return MakeVertex(vertex.xy, key, KeyDepth(key), vertex.z);
}

#else

Texture2D<uint> gGouraudTriListIndexTex;
Texture2D<float4> gGouraudTriListVertexTex;
Texture2D<float> gGouraudTriListDrawOrderZTex;

Varyings VertexMain(VertexIds ids)
{
    uint record = LoadIndex(gGouraudTriListIndexTex, ids.instance);
    uint4 vertex = LoadWords(gGouraudTriListVertexTex, kGouraudTriangleTexels * record + ids.vertex);
    uint key = vertex.z;
    float depth = DrawOrderDepth(KeyDepth(key), gGouraudTriListDrawOrderZTex, ids.instance);
    return MakeVertex(vertex.xy, key, depth, vertex.w);
}

#endif

FragmentOutput PixelMain(Varyings input)
{
    return OutputFragment(input.position, input.color);
}
