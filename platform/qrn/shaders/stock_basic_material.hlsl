// "Stock_BasicMaterial": lit surfaces. VERTEX_COLOR takes the diffuse colour and opacity from each vertex,
// NO_COLOR_INTERPOLATION keeps them flat, BASE_TEXTURE samples the base texture at TEXCOORD0 into the diffuse colour,
// ENVIRONMENT_TEXTURE the environment texture as a sphere map in the direction of the reflected view, ENVIRONMENT_CUBE
// as a cube map in that direction.

cbuffer QRN_GroupItem_GlobalParams : register(b0) {
    float4x4 World : World;
    float4x4 WorldViewProjection : WorldViewProjection;
    float4x4 ViewInverse : ViewInverse;
    float4 ExtraColorAndAlpha : ExtraColorAndAlpha;
    bool VertexColorIsDword : VertexColorIsDword;
};

cbuffer QRN_GroupClipping_Params : register(b1) {
    float4 g_ClippingPlanes[8] : ClippingPlanes;
    int g_ClippingPlaneCount : ClippingPlaneCount;
};

cbuffer QRN_GroupAlphaTest_GlobalParams : register(b2) {
    int g_AlphaTestFunction : AlphaTestFunction;
    float g_AlphaTestReference : AlphaTestReference;
};

struct Light {
    float4 color;
    float4 ambient;
    float4 specular;
    float4 direction;    // Towards the light.
    float4 position;
    float4 attenuation;  // Constant, linear, quadratic, range.
    float4 cone;         // Cosines of the inner and outer half angles.
};

cbuffer QRN_GroupLightingLocale_Params : register(b4) {
    Light g_Lights[8] : LightArray;
    int g_DirLightCount : DirLightCount;
    int g_PointLightCount : PointLightCount;
    int g_SpotLightCount : SpotLightCount;
};

cbuffer Stock_BasicMaterial_Params : register(b3) {
    float4 DiffuseColor : DiffuseColor;
    float4 AmbientColor : AmbientColor;
    float4 SpecularColor : SpecularColor;
    float4 EmissiveColor : EmissiveColor;
    float Opacity : Opacity;
    float Glossiness : Glossiness;
    bool BaseTextureAlphaFlag : BaseTextureAlphaFlag;
    bool BaseTextureDecalFlag : BaseTextureDecalFlag;
    float ReflectionBlend : ReflectionBlend;
};

#ifdef BASE_TEXTURE
Texture2D BaseTexture : register(t0);
SamplerState BaseTextureSampler : register(s0);
#endif
#ifdef ENVIRONMENT_TEXTURE
Texture2D EnvironmentTexture : register(t1);
SamplerState EnvironmentTextureSampler : register(s1);
#endif
#ifdef ENVIRONMENT_CUBE
TextureCube EnvironmentTexture : register(t1);
SamplerState EnvironmentTextureSampler : register(s1);
#endif

// Without smooth shading a face takes its leading vertex's colour and is lit by that vertex's normal alone.
#ifdef NO_COLOR_INTERPOLATION
#define COLOR_INTERPOLATION nointerpolation
#else
#define COLOR_INTERPOLATION
#endif

struct VertexInput {
    float3 position : POSITION;
    float3 normal : NORMAL;
#ifdef VERTEX_COLOR
    float4 color : COLOR;
#endif
#ifdef BASE_TEXTURE
    float2 uv : TEXCOORD0;
#endif
};

struct PixelInput {
    float4 position : SV_Position;
    float3 world : TEXCOORD0;
    COLOR_INTERPOLATION float3 normal : NORMAL;
    COLOR_INTERPOLATION float4 color : COLOR;
#ifdef BASE_TEXTURE
    float2 uv : TEXCOORD1;
#endif
    float4 clip0 : SV_ClipDistance0;
    float4 clip1 : SV_ClipDistance1;
};

float ClipDistance(float4 position, int plane) {
    return plane < g_ClippingPlaneCount ? dot(position, g_ClippingPlanes[plane]) : 1.0;
}

#include "normal_transform.hlsli"

PixelInput BasicVS(VertexInput input) {
    PixelInput output;
    const float4 position = float4(input.position, 1.0);
    output.position = mul(position, WorldViewProjection);
    const float4 world = mul(position, World);
    output.world = world.xyz;
    output.normal = NormalThrough(World, input.normal);
    output.clip0 = float4(ClipDistance(world, 0), ClipDistance(world, 1), ClipDistance(world, 2),
                          ClipDistance(world, 3));
    output.clip1 = float4(ClipDistance(world, 4), ClipDistance(world, 5), ClipDistance(world, 6),
                          ClipDistance(world, 7));
#ifdef VERTEX_COLOR
    output.color = VertexColorIsDword ? input.color.zyxw : input.color;
#else
    output.color = float4(DiffuseColor.rgb, Opacity);
#endif
#ifdef BASE_TEXTURE
    output.uv = input.uv;
#endif
    return output;
}

bool FailsAlphaTest(float alpha) {
    const float r = g_AlphaTestReference;
    switch (g_AlphaTestFunction) {
        case 1: return true;
        case 2: return alpha >= r - 1e-5;
        case 3: return abs(alpha - r) > 1e-5;
        case 4: return alpha > r + 1e-5;
        case 5: return alpha <= r + 1e-5;
        case 6: return abs(alpha - r) < 1e-5;
        case 7: return alpha < r - 1e-5;
        default: return false;
    }
}

/// What one light adds: diffuse and specular, weakened with distance and outside a spot's cone.
float3 Contribution(Light light, int kind, float3 world, float3 normal, float3 toCamera, float3 diffuse) {
    // A distant light of no direction, as the ambient light comes, has only its ambient part; normalising its
    // direction would make every colour NaN.
    if (kind == 0 && !any(light.direction.xyz))
        return float3(0, 0, 0);
    float3 toLight = normalize(light.direction.xyz);
    float weight = 1.0;
    if (kind != 0) {
        const float3 offset = light.position.xyz - world;
        const float distance = length(offset);
        toLight = offset / max(distance, 1e-6);
        const float4 a = light.attenuation;
        weight = a.w > 0 && distance > a.w ? 0.0 : 1.0 / max(1e-6, a.x + a.y * distance + a.z * distance * distance);
        if (kind == 2) {
            const float cosine = dot(-toLight, normalize(light.direction.xyz));
            weight *= saturate((cosine - light.cone.y) / max(light.cone.x - light.cone.y, 1e-6));
        }
    }
    const float facing = dot(normal, toLight);
    if (facing <= 0)
        return float3(0, 0, 0);
    const float3 halfway = normalize(toCamera + toLight);
    const float highlight = dot(halfway, normal);
    const float3 specular = highlight > 0 ? pow(highlight, Glossiness) * SpecularColor.rgb * light.specular.rgb : 0;
    return weight * (facing * diffuse * light.color.rgb + specular);
}

#include "layer_depth.hlsli"

PixelOutput BasicPS(PixelInput input) {
    const float3 normal = normalize(input.normal);
    const float3 toCamera = -normalize(ViewInverse[2].xyz);
    float3 diffuse = input.color.rgb;
    float alpha = input.color.a;
#ifdef BASE_TEXTURE
    const float4 texel = BaseTexture.Sample(BaseTextureSampler, input.uv);
    diffuse = BaseTextureDecalFlag ? lerp(diffuse, texel.rgb, texel.a) : diffuse * texel.rgb;
    alpha = BaseTextureAlphaFlag ? alpha * texel.a : alpha;
#endif
#ifdef ENVIRONMENT_TEXTURE
    // The view reflected about the normal, in the camera's axes (the rows of the inverse view): straight back at
    // the camera, (0, 0, -1), is the middle of the sphere map.
    const float3 reflected = mul((float3x3)ViewInverse, reflect(-toCamera, normal));
    const float m = max(2.0 * length(reflected - float3(0, 0, 1)), 1e-6);
    const float2 sphere = float2(reflected.x / m + 0.5, 0.5 - reflected.y / m);
    const float3 environment = EnvironmentTexture.Sample(EnvironmentTextureSampler, sphere).rgb;
    diffuse = lerp(diffuse, diffuse * environment, ReflectionBlend);
#endif
#ifdef ENVIRONMENT_CUBE
    // The view reflected about the normal, in the world's axes, which are the cube's.
    const float3 environment = EnvironmentTexture.Sample(EnvironmentTextureSampler, reflect(-toCamera, normal)).rgb;
    diffuse = lerp(diffuse, diffuse * environment, ReflectionBlend);
#endif
    float3 lit = EmissiveColor.rgb;
    float3 ambient = float3(0, 0, 0);
    const int total = min(g_DirLightCount + g_PointLightCount + g_SpotLightCount, 8);
    for (int index = 0; index < total; ++index) {
        const Light light = g_Lights[index];
        const int kind = index < g_DirLightCount ? 0 : index < g_DirLightCount + g_PointLightCount ? 1 : 2;
        ambient += light.ambient.rgb;
        lit += Contribution(light, kind, input.world, normal, toCamera, diffuse);
    }
    float4 color = float4(lit + ambient * AmbientColor.rgb, alpha) * ExtraColorAndAlpha;
    if (FailsAlphaTest(color.a))
        discard;
    return WithDepth(input.position, color);
}
