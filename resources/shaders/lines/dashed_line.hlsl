// Thin line-typed polylines, one segment per instance. The pattern is measured from the ends of the segment's quad.
#include "lines/thin_patterned.hlsli"

Texture2D<uint> gLineTypeIndexTex;
Texture2D<float> gLineTypeDrawOrderZTex;

Varyings VertexMain(VertexIds ids)
{
    return ThinPatternedVertex(ids, gLineTypeIndexTex, gLineTypeDrawOrderZTex);
}

FragmentOutput PixelMain(Varyings input)
{
    StrokePoint at = LocatePixel(input, kEndOverhang);
    ThinInk ink = ThinDashInk(gPatternTex, MakeDashPattern(input.pattern, input.flags), at, kEndOverhang);
    return OutputThinInk(input, at, ink, ThinInkCoverage(ink, at));
}
