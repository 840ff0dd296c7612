// The shadow effect of the 3D device: darkens lit geometry where up to six lights' shadow maps say it lies in their
// shadow. It draws black at the alpha of the shadow's opacity over what the lit pass drew.
//
// The build makes one resource per API from this body (SHADOWDX10, SHADOWDX11, SHADOWDX12), each starting with
// VX_EFFECT_API. Direct3D 10 and 11 get effect-file text with the techniques "Shadow" and "ShadowNormal" (which shows
// the normals as colours); Direct3D 12 gets the programs "ShadowVS" and "ShadowPS" over named constant buffers, and
// the same programs as "ShadowVS_Normal" and "ShadowPS_Normal". The loader defines the clip-plane code.
//
// The light set is chosen by macros: LIGHTn (n = 1 to 6) names the function that light n is shaded with, one of
// DistantNormal, DistantNoNormal, PointNormal, PointNoNormal, SpotNormal, SpotNoNormal; light n reads element n - 1 of
// every array and shadowMap/shadowSampler n - 1. SHADER_MODEL 3 filters each lookup over 2 x 2 texels, 2 takes one.
//
// Per light, with its light-space position p and its map coordinate st = (0.5 x/w + 0.5, 0.5 - 0.5 y/w):
//   depth = p.z (distant; the map holds z) or p.w (point, spot; the map holds w), point and spot lights only nearer
//   than their limit limits.w, spot lights only within the circle |st - circle.xy|^2 <= circle.z;
//   with normals, only where N . L > 0, the shadow value m = 1 + (shadowP - 1) N . L; without, m = shadowP;
//   point and spot lights weaken m by 1 - (1 - m) / depth (inverse distance) or / depth^2 (inverse square), at least
//   0.25;
//   a texel is in shadow (m) where the map holds less than the depth (and, for point and spot lights, more than 1),
//   else lit (1), and the four texels are blended by the fraction of st x mapSize.
// The output is black at alpha 1 - the product of the lights' results.

#if VX_EFFECT_API == 12
#ifdef DX12_CLIPPING_CODE
DX12_CLIPPING_CODE
#endif
#else
#ifdef DX10_CLIPPING_CODE
DX10_CLIPPING_CODE
#endif
#endif

#if defined(LIGHT6)
#define SHADOW_LIGHTS 6
#elif defined(LIGHT5)
#define SHADOW_LIGHTS 5
#elif defined(LIGHT4)
#define SHADOW_LIGHTS 4
#elif defined(LIGHT3)
#define SHADOW_LIGHTS 3
#elif defined(LIGHT2)
#define SHADOW_LIGHTS 2
#else
#define SHADOW_LIGHTS 1
#endif

#ifndef SHADER_MODEL
#define SHADER_MODEL 2
#endif

#if VX_EFFECT_API == 12
cbuffer QRN_GroupItem_GlobalParams : register(b3)
{
    float4x4 modelToScreen : WorldViewProjection;
    float4x4 worldXform : World;
};

cbuffer Shadow_VS_StaticParams : register(b4)
{
    float4x4 modelToHandedWorld;
    float4x4 modelToWorldAdj;
    float4x4 modelToLightProj[SHADOW_LIGHTS];
    float bias;
};

cbuffer Shadow_PS_StaticParams : register(b5)
{
    float shadowP[SHADOW_LIGHTS];
    float3 circle[SHADOW_LIGHTS];
    float3 Lworld[SHADOW_LIGHTS];
    float4 limits[SHADOW_LIGHTS];
#if SHADER_MODEL >= 3
    float2 mapSize[SHADOW_LIGHTS];
    float2 mapScale[SHADOW_LIGHTS];
#endif
};
#define mainVS ShadowVS
#define mainPS ShadowPS
#else
float4x4 modelToScreen : WorldViewProjection;
float4x4 worldXform : World;
float4x4 modelToHandedWorld;
float4x4 modelToWorldAdj;
float4x4 modelToLightProj[SHADOW_LIGHTS];
float bias = 0.2;
float shadowP[SHADOW_LIGHTS];
float3 circle[SHADOW_LIGHTS];
float3 Lworld[SHADOW_LIGHTS];
float4 limits[SHADOW_LIGHTS];
#if SHADER_MODEL >= 3
float2 mapSize[SHADOW_LIGHTS];
float2 mapScale[SHADOW_LIGHTS];
#endif
#endif

Texture2D shadowMap0 : register(t0);
Texture2D shadowMap1 : register(t1);
Texture2D shadowMap2 : register(t2);
Texture2D shadowMap3 : register(t3);
Texture2D shadowMap4 : register(t4);
Texture2D shadowMap5 : register(t5);
SamplerState shadowSampler0 : register(s0);
SamplerState shadowSampler1 : register(s1);
SamplerState shadowSampler2 : register(s2);
SamplerState shadowSampler3 : register(s3);
SamplerState shadowSampler4 : register(s4);
SamplerState shadowSampler5 : register(s5);

struct VS_Input
{
    float3 position : POSITION;
    float3 normal : NORMAL;
};

struct VS_Output
{
    float4 position : SV_Position;
    float3 world : TEXCOORD0;
    float3 normal : TEXCOORD1;
    float4 light0 : TEXCOORD2;
#if SHADOW_LIGHTS >= 2
    float4 light1 : TEXCOORD3;
#endif
#if SHADOW_LIGHTS >= 3
    float4 light2 : TEXCOORD4;
#endif
#if SHADOW_LIGHTS >= 4
    float4 light3 : TEXCOORD5;
#endif
#if SHADOW_LIGHTS >= 5
    float4 light4 : TEXCOORD6;
#endif
#if SHADOW_LIGHTS >= 6
    float4 light5 : TEXCOORD7;
#endif
    float4 clip0 : SV_ClipDistance0;
    float4 clip1 : SV_ClipDistance1;
};

VS_Output mainVS(VS_Input input)
{
    VS_Output output;
    const float4 position = float4(input.position, 1.0);
    output.position = mul(position, modelToScreen);
    output.position.z -= bias / 10000.0;
    output.world = mul(position, modelToHandedWorld).xyz;
    output.normal = normalize(mul(input.normal, (float3x3)modelToWorldAdj));
    // Pushed off the surface along its own normal, so that it does not shadow itself.
    const float4 pushed = float4(input.position + input.normal * bias, 1.0);
    output.light0 = mul(pushed, modelToLightProj[0]);
#if SHADOW_LIGHTS >= 2
    output.light1 = mul(pushed, modelToLightProj[1]);
#endif
#if SHADOW_LIGHTS >= 3
    output.light2 = mul(pushed, modelToLightProj[2]);
#endif
#if SHADOW_LIGHTS >= 4
    output.light3 = mul(pushed, modelToLightProj[3]);
#endif
#if SHADOW_LIGHTS >= 5
    output.light4 = mul(pushed, modelToLightProj[4]);
#endif
#if SHADOW_LIGHTS >= 6
    output.light5 = mul(pushed, modelToLightProj[5]);
#endif
    computeClipDistances(mul(position, worldXform), output.clip0, output.clip1);
    return output;
}

float2 MapCoordinate(float4 p)
{
    return float2(0.5 * p.x / p.w + 0.5, 1.0 - (0.5 * p.y / p.w + 0.5));
}

/// One texel's answer: m in shadow, 1 lit.
float Texel(Texture2D map, SamplerState s, float2 at, float depth, float m, bool farOnly)
{
    const float stored = map.SampleLevel(s, at, 0).r;
    return stored < depth && (!farOnly || stored > 1.0) ? m : 1.0;
}

/// The shadow at st of a map, with the shadow value m where it falls.
float Lookup(Texture2D map, SamplerState s, int i, float2 st, float depth, float m, bool farOnly, bool clampToMap)
{
#if SHADER_MODEL >= 3
    if (clampToMap && (st.x < 0.0 || st.x > 1.0 || st.y < 0.0 || st.y > 1.0))
        return 1.0;
    const float2 scale = mapScale[i];
    float2 at00 = st;
    float2 at11 = st + scale;
    if (clampToMap)
    {
        at00 = min(at00, 1.0 - scale);
        at11 = min(at11, 1.0 - scale);
    }
    const float s00 = Texel(map, s, at00, depth, m, farOnly);
    const float s10 = Texel(map, s, float2(at11.x, at00.y), depth, m, farOnly);
    const float s01 = Texel(map, s, float2(at00.x, at11.y), depth, m, farOnly);
    const float s11 = Texel(map, s, at11, depth, m, farOnly);
    const float2 f = frac(mapSize[i] * st);
    return lerp(lerp(s00, s10, f.x), lerp(s01, s11, f.x), f.y);
#else
    if (clampToMap && (st.x < 0.0 || st.x > 1.0 || st.y < 0.0 || st.y > 1.0))
        return 1.0;
    return Texel(map, s, st, depth, m, farOnly);
#endif
}

/// A point or spot light's shadow, lighter with distance as its light weakens; never below 0.25.
float Attenuate(int i, float m, float z)
{
    if (z <= 0.0)
        return max(m, 0.25);
    float weakened = m;
    if (limits[i].y != 0.0)
        weakened = 1.0 - (1.0 - m) / z;
    else if (limits[i].z != 0.0)
        weakened = 1.0 - (1.0 - m) / (z * z);
    return max(weakened, 0.25);
}

/// How much of light i's shadow a surface takes: 0 where it faces away (no shadow there), else N . L.
float Facing(int i, float3 world, float3 normal, bool distant)
{
    const float3 toLight = distant ? normalize(Lworld[i]) : normalize(Lworld[i] - world);
    return dot(normalize(normal), toLight);
}

float DistantLight(float4 p, float3 world, float3 normal, Texture2D map, SamplerState s, int i, bool normals)
{
    float m = shadowP[i];
    if (normals)
    {
        const float facing = Facing(i, world, normal, true);
        if (facing <= 0.0)
            return 1.0;
        m = 1.0 + (shadowP[i] - 1.0) * facing;
    }
    return Lookup(map, s, i, MapCoordinate(p), p.z, m, false, false);
}

float NearLight(float4 p, float3 world, float3 normal, Texture2D map, SamplerState s, int i, bool normals, bool spot)
{
    const float depth = p.w;
    if (depth >= limits[i].w)
        return 1.0;
    const float2 st = MapCoordinate(p);
    if (spot)
    {
        const float2 offset = st - circle[i].xy;
        if (dot(offset, offset) > circle[i].z)
            return 1.0;
    }
    float m = shadowP[i];
    if (normals)
    {
        const float facing = Facing(i, world, normal, false);
        if (facing <= 0.0)
            return 1.0;
        m = 1.0 + (shadowP[i] - 1.0) * facing;
    }
    return Lookup(map, s, i, st, depth, Attenuate(i, m, depth), true, !spot);
}

float DistantNormal(float4 p, float3 world, float3 normal, Texture2D map, SamplerState s, int i)
{
    return DistantLight(p, world, normal, map, s, i, true);
}
float DistantNoNormal(float4 p, float3 world, float3 normal, Texture2D map, SamplerState s, int i)
{
    return DistantLight(p, world, normal, map, s, i, false);
}
float PointNormal(float4 p, float3 world, float3 normal, Texture2D map, SamplerState s, int i)
{
    return NearLight(p, world, normal, map, s, i, true, false);
}
float PointNoNormal(float4 p, float3 world, float3 normal, Texture2D map, SamplerState s, int i)
{
    return NearLight(p, world, normal, map, s, i, false, false);
}
float SpotNormal(float4 p, float3 world, float3 normal, Texture2D map, SamplerState s, int i)
{
    return NearLight(p, world, normal, map, s, i, true, true);
}
float SpotNoNormal(float4 p, float3 world, float3 normal, Texture2D map, SamplerState s, int i)
{
    return NearLight(p, world, normal, map, s, i, false, true);
}

float4 mainPS(VS_Output input) : SV_Target
{
    float lit = 1.0;
#ifdef LIGHT1
    lit *= LIGHT1(input.light0, input.world, input.normal, shadowMap0, shadowSampler0, 0);
#endif
#ifdef LIGHT2
    lit *= LIGHT2(input.light1, input.world, input.normal, shadowMap1, shadowSampler1, 1);
#endif
#ifdef LIGHT3
    lit *= LIGHT3(input.light2, input.world, input.normal, shadowMap2, shadowSampler2, 2);
#endif
#ifdef LIGHT4
    lit *= LIGHT4(input.light3, input.world, input.normal, shadowMap3, shadowSampler3, 3);
#endif
#ifdef LIGHT5
    lit *= LIGHT5(input.light4, input.world, input.normal, shadowMap4, shadowSampler4, 4);
#endif
#ifdef LIGHT6
    lit *= LIGHT6(input.light5, input.world, input.normal, shadowMap5, shadowSampler5, 5);
#endif
    return float4(0.0, 0.0, 0.0, 1.0 - lit);
}

#if VX_EFFECT_API == 12
VS_Output ShadowVS_Normal(VS_Input input)
{
    return mainVS(input);
}

float4 ShadowPS_Normal(VS_Output input) : SV_Target
{
    return mainPS(input);
}
#else
/// The normal as a colour, at half opacity: each positive component adds to its own channel (x red, y green, z blue),
/// each negative one its magnitude to the two others.
float4 normalPS(VS_Output input) : SV_Target
{
    const float3 n = normalize(input.normal);
    float4 color = float4(0.0, 0.0, 0.0, 0.5);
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
technique11 Shadow
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_5_0, mainVS()));
        SetPixelShader(CompileShader(ps_5_0, mainPS()));
    }
}
technique11 ShadowNormal
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_5_0, mainVS()));
        SetPixelShader(CompileShader(ps_5_0, normalPS()));
    }
}
#elif VX_EFFECT_API == 10
technique10 Shadow
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_4_0, mainVS()));
        SetPixelShader(CompileShader(ps_4_0, mainPS()));
    }
}
technique10 ShadowNormal
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_4_0, mainVS()));
        SetPixelShader(CompileShader(ps_4_0, normalPS()));
    }
}
#endif
