// Wide solid polylines: bodies, caps and joins.
#include "lines/wide.hlsli"

Texture2D<uint> gWideLineIndexTex;
Texture2D<float> gWideLineDrawOrderZTex;

Varyings VertexMain(VertexIds ids)
{
    uint entry = LoadIndex(gWideLineIndexTex, ids.instance);
    return WideLineVertex(ids, entry, gWideLineDrawOrderZTex);
}
