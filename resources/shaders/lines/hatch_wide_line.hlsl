// The bodies of wide hatch lines. They have no joins, and their caps are a pass of their own.
#define DASHED
#define HATCH
#include "lines/wide.hlsli"

Texture2D<uint> gHatchWideLineTypeIndexTex;
Texture2D<float> gHatchWideLineTypeDrawOrderZTex;

Varyings VertexMain(VertexIds ids)
{
    uint entry = LoadIndex(gHatchWideLineTypeIndexTex, ids.instance);
    return WideLineVertex(ids, entry, gHatchWideLineTypeDrawOrderZTex);
}
