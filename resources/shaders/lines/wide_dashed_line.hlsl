// Wide line-typed polylines: bodies, caps and joins.
#define DASHED
#include "lines/wide.hlsli"

Texture2D<uint> gWideLineTypeIndexTex;
Texture2D<float> gWideLineTypeDrawOrderZTex;

Varyings VertexMain(VertexIds ids)
{
    uint entry = LoadIndex(gWideLineTypeIndexTex, ids.instance);
    return WideLineVertex(ids, entry, gWideLineTypeDrawOrderZTex);
}
