// "Stock_Solid": flat or vertex-coloured geometry, optionally textured. VERTEX_COLOR reads the colour of each vertex,
// TEXTURE samples a texture at TEXCOORD0, NO_COLOR_INTERPOLATION keeps each primitive's colour flat. The engine's
// clip planes and alpha test apply to every variant.

cbuffer QRN_GroupItem_GlobalParams : register(b0) {
    float4x4 World : World;
    float4x4 WorldViewProjection : WorldViewProjection;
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

cbuffer Stock_Solid_Params : register(b3) {
    float4 Color : Color;
    bool VertexColorAlphaFlag : VertexColorAlphaFlag;
    bool TextureAlphaFlag : TextureAlphaFlag;
    bool TextureDecalFlag : TextureDecalFlag;
};

#ifdef TEXTURE
Texture2D Texture : register(t0);
SamplerState TextureSampler : register(s0);
#endif

#ifdef NO_COLOR_INTERPOLATION
#define COLOR_INTERPOLATION nointerpolation
#else
#define COLOR_INTERPOLATION
#endif

struct VertexInput {
    float3 position : POSITION;
#ifdef VERTEX_COLOR
    float4 color : COLOR;
#endif
#ifdef TEXTURE
    float2 uv : TEXCOORD0;
#endif
};

struct PixelInput {
    float4 position : SV_Position;
    COLOR_INTERPOLATION float4 color : COLOR;
#ifdef TEXTURE
    float2 uv : TEXCOORD0;
#endif
    float4 clip0 : SV_ClipDistance0;
    float4 clip1 : SV_ClipDistance1;
};

/// Plane i of the count feeds distance i; the others keep everything.
float ClipDistance(float4 position, int plane) {
    return plane < g_ClippingPlaneCount ? dot(position, g_ClippingPlanes[plane]) : 1.0;
}

PixelInput SolidVS(VertexInput input) {
    PixelInput output;
    const float4 position = float4(input.position, 1.0);
    output.position = mul(position, WorldViewProjection);
    const float4 world = mul(position, World);
    output.clip0 = float4(ClipDistance(world, 0), ClipDistance(world, 1), ClipDistance(world, 2),
                          ClipDistance(world, 3));
    output.clip1 = float4(ClipDistance(world, 4), ClipDistance(world, 5), ClipDistance(world, 6),
                          ClipDistance(world, 7));
#ifdef VERTEX_COLOR
    // A four-byte colour lies in memory as blue, green, red, alpha.
    float4 color = VertexColorIsDword ? input.color.zyxw : input.color;
    output.color = float4(color.rgb, VertexColorAlphaFlag ? color.a : 1.0);
#else
    output.color = Color;
#endif
#ifdef TEXTURE
    output.uv = input.uv;
#endif
    return output;
}

/// Whether the alpha fails the test, by the code of a comparison function.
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

#include "layer_depth.hlsli"

PixelOutput SolidPS(PixelInput input) {
    float4 color = input.color;
#ifdef TEXTURE
    float4 texel = Texture.Sample(TextureSampler, input.uv);
    color.rgb = TextureDecalFlag ? lerp(color.rgb, texel.rgb, texel.a) : color.rgb * texel.rgb;
    color.a = TextureAlphaFlag ? color.a * texel.a : color.a;
#endif
    color *= ExtraColorAndAlpha;
    if (FailsAlphaTest(color.a))
        discard;
    return WithDepth(input.position, color);
}
