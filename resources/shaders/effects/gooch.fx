// The Gooch effect of the 3D device: a surface shaded from a cool tone where it faces away from the light to a warm one
// where it faces it, with a highlight, so that its shape reads without dark shadows.
//
// The build makes one resource per API from this body (GOOCHDX10, GOOCHDX11, GOOCHDX12), each starting with
// VX_EFFECT_API. Direct3D 10 and 11 get effect-file text with the techniques "Gooch" and "GoochNormal" (which shows the
// normals as colours); Direct3D 12 gets the programs "GoochVS", "GoochPS", "GoochVS_Normal" and "GoochPS_Normal" over
// named constant buffers. The loader defines the clip-plane and alpha-test code (computeClipDistances, alphaTest).
//
// With n the vertex normal in the eye's frame, L the normalised light direction, R the reflection of -L about n and V
// the view vector (0, 0, ViewDirection):
//   each tone's base colour is interpolated trilinearly, by the vertex colour's red, green and blue, between the
//   colours at the corners of the colour cube (below, entry 4 red + 2 green + blue);
//   cool = min(cool base + DiffuseCool x colour, 1), warm = min(warm base + DiffuseWarm x colour, 1);
//   c = cool + (warm - cool) x (L . n + 1) / 2;
//   output = min(c + HighlightColor x max(-(R . V), 1e-7)^Shininess, 1), at the colour's alpha.

#include "common/layer_depth.hlsli"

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
    float4x4 WorldView : WorldView;
    float4x4 WorldViewProjection : WorldViewProjection;
    float4x4 World : World;
    bool VertexColorIsDword : VertexColorIsDword;
};

cbuffer Gooch_VS_GlobalParams : register(b4)
{
    float3 LightDirection;
    float ViewDirection;
};

cbuffer Gooch_PS_GlobalParams : register(b5)
{
    float3 HighlightColor;
    float DiffuseWarm;
    float DiffuseCool;
    float Shininess;
};
#define mainVS GoochVS
#define mainPS GoochPS
#define normalVS GoochVS_Normal
#define normalPS GoochPS_Normal
#else
float4x4 WorldView : WorldView;
float4x4 WorldViewProjection : WorldViewProjection;
float4x4 World : World;
bool VertexColorIsDword : VertexColorIsDword = false;

float3 LightDirection = float3(-1.0, 1.0, -1.0);
float ViewDirection = 1.0;
float3 HighlightColor = float3(0.0, 0.0, 0.0);
float DiffuseWarm = 0.6;
float DiffuseCool = 0.2;
float Shininess = 1.0;
#endif

struct VS_Input
{
    float3 position : POSITION;
    float3 normal : NORMAL;
    float4 color : COLOR0;
};

struct VS_Output
{
    float4 position : SV_Position;
    float4 color : COLOR0;
    float3 warm : TEXCOORD0;
    float3 cool : TEXCOORD1;
    float3 reflection : TEXCOORD2;
    float3 view : TEXCOORD3;
    float facing : TEXCOORD4;
    float4 clip0 : SV_ClipDistance0;
    float4 clip1 : SV_ClipDistance1;
};

struct VS_NormalOutput
{
    float4 position : SV_Position;
    float4 color : COLOR0;
    float4 clip0 : SV_ClipDistance0;
    float4 clip1 : SV_ClipDistance1;
};

/// Trilinear in the colour cube between corner values c[4 r + 2 g + b].
float3 CubeLerp(float3 rgb, float3 c0, float3 c1, float3 c2, float3 c3, float3 c4, float3 c5, float3 c6, float3 c7)
{
    const float3 g0 = lerp(lerp(c0, c1, rgb.b), lerp(c2, c3, rgb.b), rgb.g);
    const float3 g1 = lerp(lerp(c4, c5, rgb.b), lerp(c6, c7, rgb.b), rgb.g);
    return lerp(g0, g1, rgb.r);
}

float3 WarmBase(float3 rgb)
{
    return CubeLerp(rgb, float3(0.55, 0.55, 0.55), float3(0.35, 0.40, 0.10), float3(0.45, 0.45, 0.20),
                    float3(0.50, 0.50, 0.00), float3(0.45, 0.45, 0.25), float3(0.35, 0.30, 0.10),
                    float3(0.50, 0.50, 0.20), float3(0.60, 0.60, 0.20));
}

float3 CoolBase(float3 rgb)
{
    return CubeLerp(rgb, float3(0.20, 0.20, 0.30), float3(0.10, 0.50, 0.15), float3(0.10, 0.10, 0.70),
                    float3(0.10, 0.10, 0.75), float3(0.00, 0.00, 0.70), float3(0.10, 0.15, 0.70),
                    float3(0.10, 0.10, 0.75), float3(0.00, 0.00, 0.60));
}

/// A four-byte colour lies in memory as blue, green, red, alpha.
float4 VertexColor(float4 color)
{
    return saturate(VertexColorIsDword ? color.zyxw : color);
}

#include "common/normal_transform.hlsli"

VS_Output mainVS(VS_Input input)
{
    VS_Output output;
    const float4 position = float4(input.position, 1.0);
    output.position = mul(position, WorldViewProjection);
    const float3 normal = normalize(NormalThrough(WorldView, input.normal));
    const float3 toLight = normalize(LightDirection);
    output.reflection = normalize(reflect(-toLight, normal));
    output.view = normalize(float3(0.0, 0.0, ViewDirection));
    output.facing = (dot(toLight, normal) + 1.0) / 2.0;
    output.color = VertexColor(input.color);
    output.warm = WarmBase(output.color.rgb);
    output.cool = CoolBase(output.color.rgb);
    computeClipDistances(mul(position, World), output.clip0, output.clip1);
    return output;
}

LayerOutput mainPS(VS_Output input)
{
    if (alphaTest(input.color.a))
        discard;
    const float3 cool = min(input.cool + DiffuseCool * input.color.rgb, 1.0);
    const float3 warm = min(input.warm + DiffuseWarm * input.color.rgb, 1.0);
    const float3 tone = cool + (warm - cool) * input.facing;
    const float highlight = max(-dot(normalize(input.reflection), normalize(input.view)), 1e-7);
    const float3 shaded = min(tone + HighlightColor * pow(highlight, Shininess), 1.0);
    return LayerFragment(input.position, float4(shaded, input.color.a));
}

/// The normals as colours, drawn a little in front of the surface: each positive component adds to its own channel
/// (x red, y green, z blue), each negative one its magnitude to the two others.
VS_NormalOutput normalVS(VS_Input input)
{
    VS_NormalOutput output;
    const float4 position = float4(input.position, 1.0);
    output.position = mul(position, WorldViewProjection);
    output.position.z -= 0.00001;
    const float3 n = normalize(input.normal);
    float4 color = float4(0.0, 0.0, 0.0, 1.0);
    if (n.x > 0.0)
        color.r += n.x;
    else
        color.gb += -n.x;
    if (n.y > 0.0)
        color.g += n.y;
    else
        color.rb += -n.y;
    if (n.z > 0.0)
        color.b += n.z;
    else
        color.rg += -n.z;
    output.color = color;
    computeClipDistances(mul(position, World), output.clip0, output.clip1);
    return output;
}

float4 normalPS(VS_NormalOutput input) : SV_Target
{
    return input.color;
}

#if VX_EFFECT_API == 11
technique11 Gooch
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_5_0, mainVS()));
        SetPixelShader(CompileShader(ps_5_0, mainPS()));
    }
}
technique11 GoochNormal
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_5_0, normalVS()));
        SetPixelShader(CompileShader(ps_5_0, normalPS()));
    }
}
#elif VX_EFFECT_API == 10
technique10 Gooch
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_4_0, mainVS()));
        SetPixelShader(CompileShader(ps_4_0, mainPS()));
    }
}
technique10 GoochNormal
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_4_0, normalVS()));
        SetPixelShader(CompileShader(ps_4_0, normalPS()));
    }
}
#endif
