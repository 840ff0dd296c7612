// Triangles filled with the uploaded image. A batch holds one primitive, so its colour and key are constants and a
// vertex is one texel,
//     x y u v
// List (STRIP 0): one instance a triangle; the index entry numbers a record of three vertices.
// Strip (STRIP 1): one instance for the whole batch; the index entry numbers a vertex.
#include "common/coordinates.hlsli"
#include "common/fragment.hlsli"
#include "common/records.hlsli"

uint gColor;   // Multiplies the image.
float gDrawZ;  // The draw key's bits.

#include "common/image.hlsli"

struct Varyings
{
    float4 position : SV_Position;
    nointerpolation float4 color : COLOR0;
    float2 uv : TEXCOORD0;
};

#if STRIP

Texture2D<uint> gTexturedTriStripIndexTex;
Texture2D<float4> gTexturedTriStripVertexTex;

uint4 LoadVertex(VertexIds ids)
{
    return LoadWords(gTexturedTriStripVertexTex, LoadIndex(gTexturedTriStripIndexTex, ids.vertex));
}

#else

Texture2D<uint> gTexturedTriListIndexTex;
Texture2D<float4> gTexturedTriListVertexTex;

uint4 LoadVertex(VertexIds ids)
{
    uint record = LoadIndex(gTexturedTriListIndexTex, ids.instance);
    return LoadWords(gTexturedTriListVertexTex, kTexturedTriangleTexels * record + ids.vertex);
}

#endif

Varyings VertexMain(VertexIds ids)
{
    uint4 vertex = LoadVertex(ids);
    uint key = asuint(gDrawZ);

    Varyings output;
    output.position = float4(RecordToClip(vertex.xy, IsLogical(key)), KeyDepth(key), 1.0);
    output.color = unpack_color(gColor);
    output.uv = HostToTextureUV(asfloat(vertex.zw));
    return output;
}

FragmentOutput PixelMain(Varyings input)
{
    return OutputFragment(input.position, SampleImage(input.uv) * input.color);
}
