// The depth effect of the 3D device: what a light sees, for its shadow map. Every channel of the float target gets
// the clip-space depth: z / w is not taken, so a distant light's orthographic map holds z and, with "skipW" 1, a point
// or spot light's perspective map holds w, the distance along its line of sight.
//
// The build makes one resource per API from this body (DEPTHDX10, DEPTHDX11, DEPTHDX12), each starting with
// VX_EFFECT_API. Direct3D 10 and 11 get effect-file text with the technique "Depth"; Direct3D 12 gets the programs
// "DepthVS" and "DepthPS" over named constant buffers, and the same programs as "DepthVS_Normal" and "DepthPS_Normal",
// since a depth has no normal display. The loader defines the clip-plane code (computeClipDistances).

#if VX_EFFECT_API == 12
#ifdef DX12_CLIPPING_CODE
DX12_CLIPPING_CODE
#endif
#else
#ifdef DX10_CLIPPING_CODE
DX10_CLIPPING_CODE
#endif
#endif

#if VX_EFFECT_API == 12
cbuffer QRN_GroupItem_GlobalParams : register(b3)
{
    float4x4 modelToScreen : WorldViewProjection;
    float4x4 worldXform : World;
};

cbuffer Depth_StaticParams : register(b4)
{
    float skipW;
};
#define mainVS DepthVS
#define mainPS DepthPS
#else
float4x4 modelToScreen : WorldViewProjection;
float4x4 worldXform : World;
float skipW = 0.0;
#endif

struct VS_Output
{
    float4 position : SV_Position;
    float2 depth : TEXCOORD0;  // Clip-space z and w.
    float4 clip0 : SV_ClipDistance0;
    float4 clip1 : SV_ClipDistance1;
};

VS_Output mainVS(float3 input : POSITION)
{
    VS_Output output;
    const float4 position = float4(input, 1.0);
    output.position = mul(position, modelToScreen);
    output.depth = output.position.zw;
    computeClipDistances(mul(position, worldXform), output.clip0, output.clip1);
    return output;
}

float4 mainPS(VS_Output input) : SV_Target
{
    const float depth = input.depth.x + skipW * (input.depth.y - input.depth.x);
    return float4(depth, depth, depth, depth);
}

#if VX_EFFECT_API == 12
VS_Output DepthVS_Normal(float3 input : POSITION)
{
    return mainVS(input);
}

float4 DepthPS_Normal(VS_Output input) : SV_Target
{
    return mainPS(input);
}
#elif VX_EFFECT_API == 11
technique11 Depth
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_5_0, mainVS()));
        SetPixelShader(CompileShader(ps_5_0, mainPS()));
    }
}
#elif VX_EFFECT_API == 10
technique10 Depth
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_4_0, mainVS()));
        SetPixelShader(CompileShader(ps_4_0, mainPS()));
    }
}
#endif
