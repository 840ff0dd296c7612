// The depth merge of the 3D device: puts a layer drawn earlier (a colour buffer and a buffer of depths) back into the
// bound target with one screen quad. Each pixel that the layer covers takes the layer's depth there, and the layer's
// colour moved towards the vertices' blend colour by that colour's alpha, at the vertices' opacity times what the
// layer covers of the pixel (the merge blends it as premultiplied colour).
//
// The build makes one resource per API from this body (DEPTHMERGEDX10, DEPTHMERGEDX11, DEPTHMERGEDX12), each starting
// with VX_EFFECT_API. Direct3D 10 and 11 get effect-file text, technique "Main" with variables bound by semantic;
// Direct3D 12 gets the programs "VS_VertexColor" and "PS_VertexColor" over named constant buffers. One variant,
// MULTISAMPLED, reads a layer of several samples a pixel: the quad then runs for each sample and takes that sample's
// colour and depths, so that each sample of the picture meets the layer's own, as a plain draw would have left it.
//
// A second buffer of depths holds those of what was drawn into the layer after a clear of its depth, and 2.0 where
// nothing was. The quad's pass says which pixels it takes: 1 every one, by the depth of what coloured it last; 2 those
// with nothing drawn after the clear, by their earlier depth; 3 those drawn after the clear, with their own depth (the
// device draws that quad without the depth test, so that they come back over the picture, as they were drawn).
// Pass 4 is no merge: it writes the second buffer's depth values as they are, into the first.
//
// Vertex, 24 bytes: the corner already in clip space (three floats), the blend colour as four bytes in the order
// blue, green, red, alpha, then the opacity and the pass.

#if VX_EFFECT_API == 12
cbuffer QRN_GroupItem_GlobalParams : register(b3)
{
    float2 ViewportPixelSize : ViewportPixelSize;
};

cbuffer DepthMerge_StaticParams : register(b4)
{
    // Bound, though the programs take both values from the vertices.
    float4 BlendColor : BlendColor;
    float Opacity : Opacity;
};

#ifdef MULTISAMPLED
Texture2DMS<float4> ColorBuffer : ColorBuffer : register(t0);
Texture2DMS<float4> DepthBuffer : DepthBuffer : register(t1);
Texture2DMS<float4> DepthAfterClearBuffer : DepthAfterClearBuffer : register(t2);
#else
Texture2D ColorBuffer : ColorBuffer : register(t0);
Texture2D DepthBuffer : DepthBuffer : register(t1);
Texture2D DepthAfterClearBuffer : DepthAfterClearBuffer : register(t2);
#endif
SamplerState ColorBufferSampler : ColorBufferSampler : register(s0);
SamplerState DepthBufferSampler : DepthBufferSampler : register(s1);
SamplerState DepthAfterClearBufferSampler : DepthAfterClearBufferSampler : register(s2);
#else
float2 ViewportPixelSize : ViewportPixelSize;
float4 BlendColor : BlendColor = float4(1.0, 0.0, 0.0, 0.0);
float Opacity : Opacity = 0.5;
#ifdef MULTISAMPLED
Texture2DMS<float4> ColorBuffer : ColorBuffer;
Texture2DMS<float4> DepthBuffer : DepthBuffer;
Texture2DMS<float4> DepthAfterClearBuffer : DepthAfterClearBuffer;
#else
Texture2D ColorBuffer : ColorBuffer;
Texture2D DepthBuffer : DepthBuffer;
Texture2D DepthAfterClearBuffer : DepthAfterClearBuffer;
#endif
SamplerState ColorBufferSampler : ColorBufferSampler;
SamplerState DepthBufferSampler : DepthBufferSampler;
SamplerState DepthAfterClearBufferSampler : DepthAfterClearBufferSampler;
#endif

struct VS_Input
{
    float3 position : POSITION;
    float4 blendColor : COLOR;
    float2 opacity : TEXCOORD0;
};

struct VS_Output
{
    float4 position : SV_Position;
    nointerpolation float4 blendColor : COLOR0;
    nointerpolation float2 opacityAndPass : TEXCOORD0;
};

struct PS_Output
{
    float4 color : SV_Target0;
    float depth : SV_Depth;
};

VS_Output VS_VertexColor(VS_Input input)
{
    VS_Output output;
    output.position = float4(input.position, 1.0);
    output.blendColor = input.blendColor.zyxw;
    output.opacityAndPass = input.opacity;
    return output;
}

#ifdef MULTISAMPLED
// Each sample reads its own of the layer, which has the picture's size and sample count.
#define VX_READ_LAYER(buffer) buffer.Load(int2(input.position.xy), sampleIndex)
PS_Output PS_VertexColor(VS_Output input, uint sampleIndex : SV_SampleIndex)
{
#else
// Pixel centres divided by the layer's size, which is the viewport's while the quad is drawn: each pixel reads its
// own texel. The size is the texture's own, which every API gives alike.
#define VX_READ_LAYER(buffer) buffer.Sample(buffer##Sampler, at)
PS_Output PS_VertexColor(VS_Output input)
{
    float2 size;
    ColorBuffer.GetDimensions(size.x, size.y);
    const float2 at = input.position.xy / size;
#endif
    const float mergePass = input.opacityAndPass.y;
    if (mergePass > 3.5) {
        // A copy of the depth values drawn since the first clear, sample by sample, into the first buffer of depths:
        // the engine copies part of a target of several samples a pixel by no other means.
        PS_Output copy;
        copy.color = VX_READ_LAYER(DepthAfterClearBuffer);
        copy.depth = 0.0;
        return copy;
    }
    const float4 layer = VX_READ_LAYER(ColorBuffer);
    // The layer starts empty; its draws blend into its colour by their own factors, and its alpha keeps what they
    // cover of each pixel (one draw of coverage c leaves colour x c and alpha c, and one over it of coverage d leaves
    // alpha d + c (1 - d)). So the layer holds premultiplied colour, and the quad is blended as such: a pixel is merged
    // by what the layer covers of it, and whatever was drawn into the layer comes back as it would have been drawn in
    // the picture; an edge too faint for the alpha's bytes still adds its colour. Where the layer holds nothing, not
    // even its depth comes back.
    if (all(layer == 0.0))
        discard;
    const float afterClear = VX_READ_LAYER(DepthAfterClearBuffer).r;
    const bool drawnAfterClear = afterClear <= 1.0;
    if ((mergePass > 1.5 && mergePass < 2.5 && drawnAfterClear) || (mergePass > 2.5 && !drawnAfterClear))
        discard;
    const float opacity = input.opacityAndPass.x;
    const float covered = saturate(layer.a);
    const float a = input.blendColor.a;
    PS_Output output;
    output.color =
        float4((layer.rgb * (1.0 - a) + input.blendColor.rgb * (a * covered)) * opacity, opacity * covered);
    // Through a register of its own: Direct3D 11 here dropped a depth that a sample wrote straight into the output.
    const float before = VX_READ_LAYER(DepthBuffer).r;
    output.depth = min(drawnAfterClear ? afterClear : before, 1.0);
    return output;
}

#if VX_EFFECT_API == 11
technique11 Main
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_5_0, VS_VertexColor()));
        SetPixelShader(CompileShader(ps_5_0, PS_VertexColor()));
    }
}
#elif VX_EFFECT_API == 10
technique10 Main
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_4_0, VS_VertexColor()));
        SetPixelShader(CompileShader(ps_4_0, PS_VertexColor()));
    }
}
#endif
