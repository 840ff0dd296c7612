// "Stock_Zebra": alternating stripes for judging the smoothness of surfaces. NORMAL_STRIPES runs the stripes along the
// surface's normal instead of its position.

cbuffer QRN_GroupItem_GlobalParams : register(b0) {
    float4x4 World : World;
    float4x4 WorldViewProjection : WorldViewProjection;
    float4 ExtraColorAndAlpha : ExtraColorAndAlpha;
};

cbuffer QRN_GroupClipping_Params : register(b1) {
    float4 g_ClippingPlanes[8] : ClippingPlanes;
    int g_ClippingPlaneCount : ClippingPlaneCount;
};

cbuffer Stock_Zebra_Params : register(b3) {
    float4 StripeColor0 : StripeColor0;
    float4 StripeColor1 : StripeColor1;
    float4 StripeDir : StripeDir;
    float StripeDensity : StripeDensity;
};

struct VertexInput {
    float3 position : POSITION;
    float3 normal : NORMAL;
};

struct PixelInput {
    float4 position : SV_Position;
    float3 world : TEXCOORD0;
    float3 normal : NORMAL;
    float4 clip0 : SV_ClipDistance0;
    float4 clip1 : SV_ClipDistance1;
};

float ClipDistance(float4 position, int plane) {
    return plane < g_ClippingPlaneCount ? dot(position, g_ClippingPlanes[plane]) : 1.0;
}

#include "normal_transform.hlsli"

PixelInput ZebraVS(VertexInput input) {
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
    return output;
}

#include "layer_depth.hlsli"

PixelOutput ZebraPS(PixelInput input) {
#ifdef NORMAL_STRIPES
    const float along = dot(normalize(input.normal), StripeDir.xyz);
#else
    const float along = dot(input.world, StripeDir.xyz);
#endif
    const float stripe = frac(along * StripeDensity);
    return WithDepth(input.position, (stripe < 0.5 ? StripeColor0 : StripeColor1) * ExtraColorAndAlpha);
}
