// The Phong effect of the 3D device: shaded surfaces under the engine's lights, with ambient, diffuse and specular
// material colours, a shininess and an opacity, colours and alpha per vertex, a diffuse texture, and each pixel's
// depth in a second target.
//
// The build makes one resource per API from this body (PHONGDX10, PHONGDX11, PHONGDX12), each starting with
// VX_EFFECT_API. Direct3D 10 and 11 get effect-file text with the techniques "Phong" and "PhongNormal" (which shows
// the normals as colours), variables bound by semantic; Direct3D 12 gets the programs "mainVS" and "mainPS" over named
// constant buffers. The loader writes the clip-plane and alpha-test code (computeClipDistances, alphaTest) in front.
//
// The variant macros are the effect's key bits, in this order: PER_VERTEX_COLOR, DIFFUSE_TEXTURE, ENABLE_DEPTH_WRITE.
//
// For each light, directional lights first, then point lights, then spot lights, with N the normal, L the light
// vector (a directional light's direction, else the way from the point to the light), V the camera's direction and
// H = normalize(V + L):
//   diffuse  = max(N . L, 0) x material diffuse x light colour
//   specular = (H . N)^Shininess x SpecularColor x light specular colour, 0 where N . L or H . N is negative
// point and spot lights weakened by 1 / max(1e-6, a.x + a.y d + a.z d^2) and to nothing beyond the range a.w, spot
// lights also by clamp((-L . direction - cos outer) / (cos inner - cos outer), 0, 1), since a spot light's direction
// is the way it shines. A directional light without a direction (the scene's ambient light) adds only its ambient
// colour. The colour is the sum of the contributions plus the sum of the lights' ambient colours times the ambient
// material colour, at the opacity. A texture makes the material diffuse colour lerp(diffuse, texel,
// DiffuseMapFactor), and the ambient one the same.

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

#define PHONG_MAX_LIGHTS 8

struct Light
{
    float4 color;
    float4 ambient;
    float4 specular;
    float4 direction;    // A directional light's: towards it. A spot light's: the way it shines.
    float4 position;
    float4 attenuation;  // Constant, linear, quadratic, range.
    float4 cone;         // Cosines of the inner and outer half angles.
};

#if VX_EFFECT_API == 12
cbuffer QRN_GroupItem_GlobalParams : register(b3)
{
    float4x4 World : World;
    float4x4 WorldViewProjection : WorldViewProjection;
    float4x4 ViewInverse : ViewInverse;
    bool VertexColorIsDword : VertexColorIsDword;
};

cbuffer Phong_StaticParams : register(b4)
{
    float3 DiffuseColor : DiffuseColor;
    float Opacity : Opacity;
    float3 AmbientColor : AmbientColor;
    float Shininess : Shininess;
    float3 SpecularColor : SpecularColor;
    float DiffuseMapFactor : DiffuseMapFactor;
    float3 EmissiveColor : EmissiveColor;
};

cbuffer QRN_GroupLightingLocale_Params : register(b5)
{
    Light LightArray[PHONG_MAX_LIGHTS] : LightArray;
    int DirLightCount : DirLightCount;
    int PointLightCount : PointLightCount;
    int SpotLightCount : SpotLightCount;
};

Texture2D Texture : Texture : register(t0);
SamplerState TextureSampler : TextureSampler : register(s0);
#else
float4x4 World : World;
float4x4 WorldViewProjection : WorldViewProjection;
float4x4 ViewInverse : ViewInverse;
bool VertexColorIsDword : VertexColorIsDword = false;

float3 DiffuseColor : DiffuseColor = float3(1.0, 1.0, 1.0);
float3 AmbientColor : AmbientColor = float3(0.0, 0.0, 0.0);
float3 SpecularColor : SpecularColor = float3(0.0, 0.0, 0.0);
float3 EmissiveColor : EmissiveColor = float3(0.0, 0.0, 0.0);
float Shininess : Shininess = 1.0;
float Opacity : Opacity = 1.0;
float DiffuseMapFactor : DiffuseMapFactor = 1.0;

Light LightArray[PHONG_MAX_LIGHTS] : LightArray;
int DirLightCount : DirLightCount = 0;
int PointLightCount : PointLightCount = 0;
int SpotLightCount : SpotLightCount = 0;

Texture2D Texture : Texture;
SamplerState TextureSampler : TextureSampler;
#endif

struct VS_Input
{
    float3 position : POSITION;
    float3 normal : NORMAL;
#ifdef PER_VERTEX_COLOR
    float4 color : COLOR0;
#endif
#ifdef DIFFUSE_TEXTURE
    float2 uv : TEXCOORD0;
#endif
};

struct VS_Output
{
    float4 position : SV_Position;
    float3 world : TEXCOORD1;
    float3 normal : NORMAL;
#ifdef PER_VERTEX_COLOR
    float4 color : COLOR0;
#endif
#ifdef DIFFUSE_TEXTURE
    float2 uv : TEXCOORD0;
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

#include "common/normal_transform.hlsli"

VS_Output mainVS(VS_Input input)
{
    VS_Output output;
    const float4 position = float4(input.position, 1.0);
    output.position = mul(position, WorldViewProjection);
    const float4 world = mul(position, World);
    output.world = world.xyz;
    output.normal = normalize(NormalThrough(World, input.normal));
#ifdef PER_VERTEX_COLOR
    // A four-byte colour lies in memory as blue, green, red, alpha.
    output.color = saturate(VertexColorIsDword ? input.color.zyxw : input.color);
#endif
#ifdef DIFFUSE_TEXTURE
    output.uv = input.uv;
#endif
    computeClipDistances(world, output.clip0, output.clip1);
    return output;
}

/// What one light adds: kind 0 directional, 1 point, 2 spot.
float3 Contribution(Light light, int kind, float3 world, float3 normal, float3 toCamera, float3 diffuse)
{
    // Normalising no direction would make every colour NaN.
    if (kind == 0 && !any(light.direction.xyz))
        return float3(0.0, 0.0, 0.0);
    float3 toLight = normalize(light.direction.xyz);
    float weight = 1.0;
    if (kind != 0)
    {
        const float3 offset = light.position.xyz - world;
        const float distance = length(offset);
        toLight = offset / max(distance, 1e-6);
        const float4 a = light.attenuation;
        weight = a.w > 0.0 && distance > a.w ? 0.0 : 1.0 / max(1e-6, a.x + a.y * distance + a.z * distance * distance);
        if (kind == 2)
        {
            const float cosine = dot(-toLight, normalize(light.direction.xyz));
            weight *= saturate((cosine - light.cone.y) / max(light.cone.x - light.cone.y, 1e-6));
        }
    }
    const float facing = dot(normal, toLight);
    const float3 halfway = normalize(toCamera + toLight);
    const float highlight = dot(halfway, normal);
    const float3 specular =
        facing < 0.0 || highlight < 0.0 ? float3(0.0, 0.0, 0.0) : pow(highlight, Shininess) * SpecularColor * light.specular.rgb;
    return weight * (max(facing, 0.0) * diffuse * light.color.rgb + specular);
}

PS_Output mainPS(VS_Output input)
{
#ifdef PER_VERTEX_COLOR
    float3 diffuse = input.color.rgb;
    const float opacity = input.color.a;
#else
    float3 diffuse = DiffuseColor;
    const float opacity = Opacity;
#endif
    if (alphaTest(opacity))
        discard;
#ifdef DIFFUSE_TEXTURE
    diffuse = lerp(diffuse, Texture.Sample(TextureSampler, input.uv).rgb, DiffuseMapFactor);
    const float3 ambientMaterial = diffuse;
#else
    const float3 ambientMaterial = AmbientColor;
#endif

    const float3 normal = normalize(input.normal);
    const float3 toCamera = -normalize(ViewInverse[2].xyz);
    float3 lit = float3(0.0, 0.0, 0.0);
    float3 ambient = float3(0.0, 0.0, 0.0);
    const int total = min(DirLightCount + PointLightCount + SpotLightCount, PHONG_MAX_LIGHTS);
    for (int index = 0; index < total; ++index)
    {
        const Light light = LightArray[index];
        const int kind = index < DirLightCount ? 0 : index < DirLightCount + PointLightCount ? 1 : 2;
        ambient += light.ambient.rgb;
        lit += Contribution(light, kind, input.world, normal, toCamera, diffuse);
    }

    PS_Output output;
    output.color = float4(lit + ambient * ambientMaterial, opacity);
#ifdef ENABLE_DEPTH_WRITE
    output.depth = float4(input.position.z, 0.0, 0.0, 1.0);
#endif
    return output;
}

#if VX_EFFECT_API != 12
/// The normal as a colour: each positive component adds to its own channel (x red, y green, z blue), each negative
/// one its magnitude to the two others.
float4 normalPS(VS_Output input) : SV_Target
{
#ifdef PER_VERTEX_COLOR
    const float opacity = input.color.a;
#else
    const float opacity = Opacity;
#endif
    if (alphaTest(opacity))
        discard;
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
    return color;
}
#endif

#if VX_EFFECT_API == 11
technique11 Phong
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_5_0, mainVS()));
        SetPixelShader(CompileShader(ps_5_0, mainPS()));
    }
}
technique11 PhongNormal
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_5_0, mainVS()));
        SetPixelShader(CompileShader(ps_5_0, normalPS()));
    }
}
#elif VX_EFFECT_API == 10
technique10 Phong
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_4_0, mainVS()));
        SetPixelShader(CompileShader(ps_4_0, mainPS()));
    }
}
technique10 PhongNormal
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_4_0, mainVS()));
        SetPixelShader(CompileShader(ps_4_0, normalPS()));
    }
}
#endif
