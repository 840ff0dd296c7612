// The anti-aliased line effect of the 3D device: polylines whose points the vertex program reads from a data texture,
// widened on screen to 1.5 pixels with a soft edge, and triangles and dots drawn solid.
//
// The build makes one resource per API from this body (LINEAADX10, LINEAADX11, LINEAADX12), each starting with
// VX_EFFECT_API; see vxsolid.fx for what the three have in common and what the loader writes in front.
//
// The variant macros are the effect's key bits, in this order: TEXTURE, NO_COLOR_INTERPOLATION, WEIGHTED_AVERAGE,
// DEPTH_PEELING_INIT, DEPTH_PEELING_PEEL, DRAW_ORDER_Z, CLIPPING, DENSITY_FADE_ENABLED, LINEAA_ENABLED, IGNORE_FADING,
// LINKED_LIST_OIT_ENABLE, LINKED_LIST_OIT_TRANSPARENT, USE_CLIP_REGION, DRAW_CLIP_REGION.
//
// With LINEAA_ENABLED, POSITION carries (signed point index, flag word, z): the corner records of the textured smooth
// lines, whose index is +(j + 0.25) at a quad's start end and -(j + 0.25) at its far end. The point is texel |index|
// of the vertex texture, its neighbour along the line texel |index| + sign(index); a neighbour at the same place
// gives x's direction towards the other end, so that a segment of no length covers nothing. The texels are loaded,
// not sampled, to arrive as written, by the factors (1 / width, 1 / texels). The flag word is an integer in a float:
//     bit 0  the vertex belongs to a triangle, which keeps its position and stays opaque
//     bit 1  the vertex lies on the positive side of the line
//     bit 3  the vertex belongs to a dot, a third as wide
// The line parameter runs from -1.8 to 1.8 across the line; 1000 marks what is not to be softened.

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

static const float kLineWidth = 1.5;           // Pixels.
static const float kLineSoftness = 0.4;        // Base of the fall-off across the edge.
static const float kEndExtension = 0.00133;    // Along the line, in clip units per pixel width: beyond the start end,
                                               // short of the far end.
static const float kOpaqueParameter = 1000.0;  // A line parameter that leaves the alpha as it is.

#if VX_EFFECT_API == 12
cbuffer QRN_GroupItem_GlobalParams : register(b3)
{
    float4x4 World : World;
    float4x4 WorldViewProjection : WorldViewProjection;
    float2 ViewportPixelSize : ViewportPixelSize;
    float DepthPriority : DepthPriority;
    float DrawOrderZ : DrawOrderZ;
    bool VertexColorIsDword : VertexColorIsDword;
};

cbuffer LineAA_StaticParams : register(b4)
{
    float4x4 TextureTransform : TextureTransform;
    float2 VertexTextureConversion : VertexTextureConversion;
    float Opacity : Opacity;
    bool TextureFlag : TextureFlag;
    bool TextureAlphaFlag : TextureAlphaFlag;
    bool TextureDecalFlag : TextureDecalFlag;
};

Texture2D Texture : Texture : register(t0);
SamplerState TextureSampler : TextureSampler : register(s0);
Texture2D VertexTexture : VertexTexture : register(t1);
SamplerState VertexTextureSampler : VertexTextureSampler : register(s1);
Texture2D DepthTexture : DepthTexture : register(t2);
SamplerState DepthTextureSampler : DepthTextureSampler : register(s2);
#define VX_SCREEN_SIZE ViewportPixelSize
#else
float4x4 World : World;
float4x4 WorldViewProjection : WorldViewProjection;
bool VertexColorIsDword : VertexColorIsDword = false;
float DepthPriority : DepthPriority = 0.0;
float DrawOrderZ : DrawOrderZ = 0.0;
#ifdef OIT_HEADER_STRING
#define VX_SCREEN_SIZE gScreenSize
#else
float2 ViewportPixelSize : ViewportPixelSize;
#define VX_SCREEN_SIZE ViewportPixelSize
#endif

float Opacity : Opacity = 1.0;
bool TextureFlag : TextureFlag = false;
float4x4 TextureTransform : TextureTransform;
bool TextureAlphaFlag : TextureAlphaFlag = false;
bool TextureDecalFlag : TextureDecalFlag = false;
Texture2D Texture : Texture;
SamplerState TextureSampler : TextureSampler;
Texture2D VertexTexture : VertexTexture;
SamplerState VertexTextureSampler : VertexTextureSampler;
float2 VertexTextureConversion : VertexTextureConversion;
Texture2D DepthTexture : DepthTexture;
SamplerState DepthTextureSampler : DepthTextureSampler;
#endif

#if VX_FRAGMENT_LISTS
Texture2D gClipTex : ClipTexture;
SamplerState gClipSampler : ClipTextureSampler;
#endif

struct VS_Input
{
    float3 position : POSITION;
    float4 color : COLOR;
#ifdef TEXTURE
    float2 uv : TEXCOORD;
#endif
#ifdef DRAW_ORDER_Z
    float drawOrderZ : DRAWORDERZ;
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
    VX_COLOR_INTERPOLATION float4 color : COLOR0;
    float lineParameter : TEXCOORD0;
#ifdef TEXTURE
    float2 uv : TEXCOORD1;
#endif
#ifdef CLIPPING
    float4 clip0 : SV_ClipDistance0;
    float4 clip1 : SV_ClipDistance1;
#endif
};

/// Bit k of an integer carried in a float.
bool HasFlag(float word, float bit)
{
    return fmod(word, 2.0 * bit) >= bit;
}

#ifdef LINEAA_ENABLED
float2 VertexTexel(float index)
{
    const float2 coordinates = float2(frac(index * VertexTextureConversion.x), index * VertexTextureConversion.y);
    uint width;
    uint height;
    VertexTexture.GetDimensions(width, height);
    const int2 texel = int2(coordinates * float2(width, height));
    return VertexTexture.Load(int3(texel, 0)).xy;
}
#endif

VS_Output VS_VertexColor(VS_Input input)
{
    VS_Output output;
    output.lineParameter = kOpaqueParameter;
#ifdef LINEAA_ENABLED
    const float side = sign(input.position.x);
    const float index = abs(input.position.x);
    const float flags = input.position.y;
    const float4 linePoint = float4(VertexTexel(index), input.position.z, 1.0);
    const float2 neighbour = VertexTexel(index + side);
    output.position = mul(linePoint, WorldViewProjection);
    if (!HasFlag(flags, 1.0))
    {
        const bool isDot = HasFlag(flags, 8.0);
        float offset = HasFlag(flags, 2.0) ? 1.0 : -1.0;
        if (isDot)
            offset *= 0.5 / kLineWidth;
        const float2 towards = neighbour - linePoint.xy;
        const float2 along = dot(towards, towards) > 0.0 ? normalize(towards) : float2(side, 0.0);
        const float2 across = float2(-along.y, along.x);
        // A quad takes the pixel at its start and leaves the one at its far end, whose centre the end point often
        // is: the next segment, or the end dot or tail of an open polyline, covers that pixel, so a translucent
        // line is blended once there and not twice.
        const float2 shift = -side * along * kEndExtension + side * offset * across;
        output.position.xy += output.position.w * shift * (kLineWidth * 2.0 / VX_SCREEN_SIZE);
        output.lineParameter = isDot ? kOpaqueParameter : 1.8 * offset;
    }
    const float4 world = mul(linePoint, World);
#else
    const float4 position = float4(input.position, 1.0);
    output.position = mul(position, WorldViewProjection);
    const float4 world = mul(position, World);
#endif

    // A four-byte colour lies in memory as blue, green, red, alpha.
    float4 color = VertexColorIsDword ? input.color.zyxw : input.color;
    color.a *= Opacity;
    output.color = saturate(color);
#ifdef TEXTURE
    output.uv = mul(float4(input.uv, 0.0, 1.0), TextureTransform).xy;
#endif
#ifdef CLIPPING
    computeClipDistances(world, output.clip0, output.clip1);
#endif
#ifdef DRAW_ORDER_Z
    output.position.z = output.position.w * (DrawOrderZ + input.drawOrderZ - 1.0);
#else
    output.position.z -= output.position.w * DepthPriority;
#endif
    return output;
}

#if defined(WEIGHTED_AVERAGE) || defined(DEPTH_PEELING_INIT) || defined(DEPTH_PEELING_PEEL)
#define VX_TWO_TARGETS 1
#else
#define VX_TWO_TARGETS 0
#endif

struct PS_TwoTargets
{
    float4 color : SV_Target0;
    float4 second : SV_Target1;
};

#if VX_TWO_TARGETS
PS_TwoTargets PS_VertexColor(VS_Output input)
#elif VX_FRAGMENT_LISTS
OITPSOutput PS_VertexColor(VS_Output input)
#else
LayerOutput PS_VertexColor(VS_Output input)
#endif
{
    float4 color = input.color;
#ifdef TEXTURE
    float4 texel = float4(1.0, 1.0, 1.0, 1.0);
    if (TextureFlag)
        texel = Texture.Sample(TextureSampler, input.uv);
    color.rgb = TextureDecalFlag ? lerp(color.rgb, texel.rgb, texel.a) : color.rgb * texel.rgb;
    if (TextureAlphaFlag)
        color.a *= texel.a;
#endif
    if (alphaTest(color.a))
        discard;
#ifdef LINEAA_ENABLED
    const float edgeDistance = kLineWidth - abs(input.lineParameter);
    color.a *= 1.0 - pow(kLineSoftness, edgeDistance * edgeDistance);
#endif

#if VX_TWO_TARGETS
    PS_TwoTargets output;
#ifdef WEIGHTED_AVERAGE
    output.color = float4(color.rgb * color.a, color.a);
    output.second = float4(1.0, 1.0, 1.0, 1.0);
#else
#ifdef DEPTH_PEELING_PEEL
    const float2 screen = input.position.xy / VX_SCREEN_SIZE;
    if (input.position.z <= DepthTexture.Sample(DepthTextureSampler, screen).r + 5e-8)
        discard;
#endif
    output.color = color;
    output.second = float4(input.position.z, 0.0, 0.0, 0.0);
#endif
    return output;
#elif VX_FRAGMENT_LISTS
#ifdef DRAW_CLIP_REGION
    return OutputColors(float4(1.0, 1.0, 1.0, 1.0), 1.0);
#else
#ifdef USE_CLIP_REGION
    if (gClipTex.Load(int3(input.position.xy, 0)).r == 0.0)
        discard;
#endif
#ifdef LINKED_LIST_OIT_TRANSPARENT
    if (color.a < 0.01)
        discard;
    if (color.a < 0.99)
    {
        AddFragment(input.position, color);
        discard;
    }
#endif
    return OutputColors(color, input.position.z);
#endif
#else
    return LayerFragment(input.position, color);
#endif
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
