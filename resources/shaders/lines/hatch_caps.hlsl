// The caps of wide hatch lines. Every entry of this pass is a cap, so none is marked as one.
#define DASHED
#define HATCH
#include "lines/wide.hlsli"

Texture2D<uint> gHatchLineTypeCapsIndexTex;
Texture2D<float> gHatchLineTypeCapsDrawOrderZTex;

Varyings VertexMain(VertexIds ids)
{
    uint entry = LoadIndex(gHatchLineTypeCapsIndexTex, ids.instance) | kWideEntryCapBit;
    return WideLineVertex(ids, entry, gHatchLineTypeCapsDrawOrderZTex);
}
