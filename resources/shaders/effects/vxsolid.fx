// The solid effect of the 3D device: lines, dots, dashes and triangles in one colour or in colours per vertex,
// optionally textured, optionally in the driver's integer logical coordinates, with draw-order depth, user clip planes
// and, on Direct3D 11, the per-pixel fragment lists.
//
// The build makes one resource per API from this body (VXSOLIDDX10, VXSOLIDDX11, VXSOLIDDX12), each starting with
// VX_EFFECT_API. Direct3D 10 and 11 get effect-file text, technique "Main" with variables bound by semantic;
// Direct3D 12 gets plain programs over named constant buffers. The loader writes the clip-plane and alpha-test code
// (computeClipDistances, alphaTest) in front, and on Direct3D 11 the pieces of the fragment lists.
//
// The variant macros are the effect's key bits, in this order: NO_COLOR_INTERPOLATION, VERTEX_COLORS, TEXTURE,
// VERTEX_COLORS_ALPHA, EXTRA_COLOR, CLIPPING, LINKED_LIST_OIT_ENABLE, LINKED_LIST_OIT_TRANSPARENT, USE_CLIP_REGION,
// DRAW_CLIP_REGION, DRAW_ORDER_Z, LOGICAL_XFORM. Direct3D 10 has no logical coordinates, no draw-order depth and no
// fragment lists, and reads its texture coordinates from TEXCOORD0.

#if VX_EFFECT_API == 10
#undef DRAW_ORDER_Z
#undef LOGICAL_XFORM
#endif
#if VX_EFFECT_API == 11 && defined(LINKED_LIST_OIT_ENABLE)
#define VX_FRAGMENT_LISTS 1
#else
#define VX_FRAGMENT_LISTS 0
#endif
#include "common/layer_depth.hlsli"

// Compiled as a plain effect the fixed-function code comes as macros; a specialization effect has it in front.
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
    float4 ExtraColorAndAlpha : ExtraColorAndAlpha;
    float DepthPriority : DepthPriority;
    bool VertexColorIsDword : VertexColorIsDword;
};

cbuffer VX_Solid_StaticParams : register(b4)
{
    float4x4 TextureTransform : TextureTransform;
    float4x4 gLCSMatrix;
    float3 Color : Color;
    float Opacity : Opacity;
    bool TextureFlag : TextureFlag;
    bool TextureAlphaFlag : TextureAlphaFlag;
    bool TextureDecalFlag : TextureDecalFlag;
    bool SwapTextureRB : SwapTextureRB;
    int gLogicalCenterX;
    int gLogicalCenterY;
};

Texture2D Texture : Texture : register(t0);
SamplerState TextureSampler : TextureSampler : register(s0);
#else
float4x4 World : World;
float4x4 WorldViewProjection : WorldViewProjection;
float4 ExtraColorAndAlpha : ExtraColorAndAlpha = float4(1.0, 1.0, 1.0, 1.0);
float DepthPriority : DepthPriority = 0.0;
bool VertexColorIsDword : VertexColorIsDword = false;

float3 Color : Color = float3(1.0, 1.0, 1.0);
float Opacity : Opacity = 1.0;
bool TextureFlag : TextureFlag = false;
float4x4 TextureTransform : TextureTransform;
bool TextureAlphaFlag : TextureAlphaFlag = false;
bool TextureDecalFlag : TextureDecalFlag = false;
Texture2D Texture : Texture;
SamplerState TextureSampler : TextureSampler;

#if VX_EFFECT_API == 11
float4x4 gLCSMatrix;
int gLogicalCenterX;
int gLogicalCenterY;
#endif
#endif

#if VX_FRAGMENT_LISTS
Texture2D gClipTex : ClipTexture;
SamplerState gClipSampler : ClipTextureSampler;
#endif

struct VS_Input
{
    float3 position : POSITION;
#ifdef VERTEX_COLORS
    float4 color : COLOR0;
#endif
#ifdef DRAW_ORDER_Z
    float drawOrderZ : TEXCOORD0;
#endif
#ifdef TEXTURE
#if VX_EFFECT_API == 10
    float2 uv : TEXCOORD0;
#else
    float2 uv : TEXCOORD1;
#endif
#endif
};

#ifdef NO_COLOR_INTERPOLATION
#define VX_COLOR_INTERPOLATION nointerpolation
#else
#define VX_COLOR_INTERPOLATION
#endif

struct VS_Output
{
    float4 position : SV_Position;
#ifdef VERTEX_COLORS
    VX_COLOR_INTERPOLATION float4 color : COLOR0;
#endif
#ifdef TEXTURE
    float2 uv : TEXCOORD1;
#endif
#ifdef CLIPPING
    float4 clip0 : SV_ClipDistance0;
    float4 clip1 : SV_ClipDistance1;
#endif
};

VS_Output VS_Solid(VS_Input input)
{
    VS_Output output;
    float4 position = float4(input.position, 1.0);
#ifdef LOGICAL_XFORM
    // The logical coordinates are 32-bit integers carried in the float's bits; the centre is taken off exactly.
    position.x = float(asint(input.position.x) - gLogicalCenterX);
    position.y = float(asint(input.position.y) - gLogicalCenterY);
    output.position = mul(position, gLCSMatrix);
#else
    output.position = mul(position, WorldViewProjection);
#endif
#ifdef DRAW_ORDER_Z
    output.position.z = input.drawOrderZ * output.position.w;
#endif

#ifdef VERTEX_COLORS
    // A four-byte colour lies in memory as blue, green, red, alpha.
    const float4 color = VertexColorIsDword ? input.color.zyxw : input.color;
    output.color = saturate(color);
#endif
#ifdef TEXTURE
    output.uv = mul(float4(input.uv, 0.0, 1.0), TextureTransform).xy;
#endif
#ifdef CLIPPING
    float4 world = mul(position, World);
#ifdef DRAW_ORDER_Z
    world.z = input.drawOrderZ;
#endif
    computeClipDistances(world, output.clip0, output.clip1);
#endif

    output.position.z -= output.position.w * DepthPriority;
    return output;
}

#if VX_FRAGMENT_LISTS
OITPSOutput PS_Solid(VS_Output input)
#else
LayerOutput PS_Solid(VS_Output input)
#endif
{
    float3 rgb;
    float opacity = Opacity;
#ifdef VERTEX_COLORS
    rgb = input.color.rgb;
#ifdef VERTEX_COLORS_ALPHA
    opacity *= input.color.a;
#endif
#elif defined(EXTRA_COLOR)
    rgb = ExtraColorAndAlpha.rgb;
#else
    rgb = Color;
#endif
    float alpha = opacity * ExtraColorAndAlpha.a;

#ifdef TEXTURE
    float4 texel = float4(1.0, 1.0, 1.0, 1.0);
    if (TextureFlag)
        texel = Texture.Sample(TextureSampler, input.uv);
#if VX_EFFECT_API == 12
    if (SwapTextureRB)
        texel = texel.bgra;
#endif
    rgb = TextureDecalFlag ? lerp(rgb, texel.rgb, texel.a) : rgb * texel.rgb;
    if (TextureAlphaFlag)
        alpha *= texel.a;
#endif

    if (alphaTest(alpha))
        discard;
    float4 color = float4(rgb, alpha);

#if VX_FRAGMENT_LISTS
#ifdef DRAW_CLIP_REGION
    return OutputColors(float4(1.0, 1.0, 1.0, 1.0), 1.0);
#else
#ifdef USE_CLIP_REGION
    if (gClipTex.Load(int3(input.position.xy, 0)).r == 0.0)
        discard;
#endif
#ifdef LINKED_LIST_OIT_TRANSPARENT
    if (alpha < 0.01)
        discard;
    if (alpha < 0.99)
    {
        AddFragment(input.position, color);
        discard;
    }
#endif
    return OutputColors(color, input.position.z);
#endif
#else
#ifdef TEXTURE
    if (alpha == 0.0)
        discard;
#endif
    return LayerFragment(input.position, color);
#endif
}

#if VX_EFFECT_API == 11
technique11 Main
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_5_0, VS_Solid()));
        SetPixelShader(CompileShader(ps_5_0, PS_Solid()));
    }
}
#elif VX_EFFECT_API == 10
technique10 Main
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_4_0, VS_Solid()));
        SetPixelShader(CompileShader(ps_4_0, PS_Solid()));
    }
}
#endif
