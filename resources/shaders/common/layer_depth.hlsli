// What the 3D device's pixel programs write besides their colour: the pixel's depth, into a second target. While the
// device draws into its incremental layer, that target keeps the depth of whatever coloured each pixel last, and the
// layer's merge takes each pixel's depth from it; the layer's depth target serves only the draws' own depth test, so
// an untested draw or one with depth writes off is merged where it shows, without hiding what is drawn after it.
// Elsewhere no second target is bound and the depth goes nowhere. Alpha 1 writes the depth through the blend that the
// colour gets (source alpha, or one, against the inverse source alpha).
#ifndef VX_LAYER_DEPTH_HLSLI
#define VX_LAYER_DEPTH_HLSLI

struct LayerOutput
{
    float4 color : SV_Target0;
    float4 depth : SV_Target1;
};

/// `position` is SV_Position.
LayerOutput LayerFragment(float4 position, float4 color)
{
    LayerOutput output;
    output.color = color;
    output.depth = float4(position.z, 0.0, 0.0, 1.0);
    return output;
}

#endif
