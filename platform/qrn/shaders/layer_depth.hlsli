// What the stock effects' pixel programs write besides their colour: the pixel's depth, into a second target. The 3D
// device binds one while it draws into its incremental layer and keeps there the depth of whatever coloured each pixel
// last, for its merge; with no second target bound the depth goes nowhere. Alpha 1 writes the depth through the blend
// that the colour gets.
#ifndef QRN_LAYER_DEPTH_HLSLI
#define QRN_LAYER_DEPTH_HLSLI

struct PixelOutput {
    float4 color : SV_Target0;
    float4 depth : SV_Target1;
};

/// `position` is SV_Position.
PixelOutput WithDepth(float4 position, float4 color) {
    PixelOutput output;
    output.color = color;
    output.depth = float4(position.z, 0, 0, 1);
    return output;
}

#endif
