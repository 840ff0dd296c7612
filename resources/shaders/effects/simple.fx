// The simple effect of the 3D device: unlit surfaces in one colour or in colours per vertex, and, while the driver
// draws incrementally, each pixel's depth in a second target.
//
// The build makes one resource per API from this body (SIMPLEDX10, SIMPLEDX11, SIMPLEDX12), each starting with
// VX_EFFECT_API. Direct3D 10 and 11 get effect-file text, technique "SimpleIncremental" with variables bound by
// semantic; Direct3D 12 gets the programs "VS_Simple" and "PS_Simple" over named constant buffers. The loader writes
// the clip-plane and alpha-test code (computeClipDistances, alphaTest) in front.
//
// The variant macros are the effect's key bits, in this order: PER_VERTEX_COLOR, ENABLE_DEPTH_WRITE.

#if VX_EFFECT_API == 12
#ifdef DX12_CLIPPING_CODE
DX12_CLIPPING_CODE
#endif
#ifdef DX12_ALPHA_CODE
DX12_ALPHA_CODE
#endif
#else
#ifdef DX10_CLIPPING_CODE
DX10_CLIPPING_CODE
#endif
#ifdef DX10_ALPHA_CODE
DX10_ALPHA_CODE
#endif
#endif

#if VX_EFFECT_API == 12
cbuffer QRN_GroupItem_GlobalParams : register(b3)
{
    float4x4 World : World;
    float4x4 WorldViewProjection : WorldViewProjection;
    bool VertexColorIsDword : VertexColorIsDword;
};

cbuffer Simple_StaticParams : register(b4)
{
    float3 DiffuseColor : DiffuseColor;
    float Opacity : Opacity;
};
#define mainVS VS_Simple
#define mainPS PS_Simple
#else
float4x4 World : World;
float4x4 WorldViewProjection : WorldViewProjection;
bool VertexColorIsDword : VertexColorIsDword = false;
float3 DiffuseColor : DiffuseColor = float3(1.0, 1.0, 1.0);
float Opacity : Opacity = 1.0;
#endif

struct VS_Input
{
    float3 position : POSITION;
#ifdef PER_VERTEX_COLOR
    float4 color : COLOR0;
#endif
};

struct VS_Output
{
    float4 position : SV_Position;
#ifdef PER_VERTEX_COLOR
    float4 color : COLOR0;
#endif
    float4 clip0 : SV_ClipDistance0;
    float4 clip1 : SV_ClipDistance1;
};

struct PS_Output
{
    float4 color : SV_Target0;
#ifdef ENABLE_DEPTH_WRITE
    float4 depth : SV_Target1;
#endif
};

VS_Output mainVS(VS_Input input)
{
    VS_Output output;
    const float4 position = float4(input.position, 1.0);
    output.position = mul(position, WorldViewProjection);
#ifdef PER_VERTEX_COLOR
    // A four-byte colour lies in memory as blue, green, red, alpha.
    output.color = saturate(VertexColorIsDword ? input.color.zyxw : input.color);
#endif
    computeClipDistances(mul(position, World), output.clip0, output.clip1);
    return output;
}

PS_Output mainPS(VS_Output input)
{
#ifdef PER_VERTEX_COLOR
    const float4 color = input.color;
#else
    const float4 color = float4(DiffuseColor, Opacity);
#endif
    if (alphaTest(color.a))
        discard;
    PS_Output output;
    output.color = color;
#ifdef ENABLE_DEPTH_WRITE
    output.depth = float4(input.position.z, 0.0, 0.0, 1.0);
#endif
    return output;
}

#if VX_EFFECT_API == 11
technique11 SimpleIncremental
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_5_0, mainVS()));
        SetPixelShader(CompileShader(ps_5_0, mainPS()));
    }
}
#elif VX_EFFECT_API == 10
technique10 SimpleIncremental
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_4_0, mainVS()));
        SetPixelShader(CompileShader(ps_4_0, mainPS()));
    }
}
#endif
