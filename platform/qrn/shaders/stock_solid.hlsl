// "Stock_Solid": flat or vertex-coloured geometry, optionally textured. VERTEX_COLOR reads the colour of each vertex,
// TEXTURE samples a texture at TEXCOORD0.

cbuffer QRN_GroupItem_GlobalParams : register(b0) {
    float4x4 WorldViewProjection : WorldViewProjection;
    float4 ExtraColorAndAlpha : ExtraColorAndAlpha;
    bool VertexColorIsDword : VertexColorIsDword;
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
    float4 color : COLOR;
#ifdef TEXTURE
    float2 uv : TEXCOORD0;
#endif
};

PixelInput SolidVS(VertexInput input) {
    PixelInput output;
    output.position = mul(float4(input.position, 1.0), WorldViewProjection);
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

float4 SolidPS(PixelInput input) : SV_Target {
    float4 color = input.color;
#ifdef TEXTURE
    float4 texel = Texture.Sample(TextureSampler, input.uv);
    color.rgb = TextureDecalFlag ? lerp(color.rgb, texel.rgb, texel.a) : color.rgb * texel.rgb;
    color.a = TextureAlphaFlag ? color.a * texel.a : color.a;
#endif
    return color * ExtraColorAndAlpha;
}
