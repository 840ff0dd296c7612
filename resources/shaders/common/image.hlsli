// Sampling the uploaded image, for the textured families. The constants follow those declared before this include.
#ifndef VX_IMAGE_HLSLI
#define VX_IMAGE_HLSLI

#include "common/globals.hlsli"

float2 gUVScale;  // The image's share of its texture, which is padded to powers of two.
float2 gUVOffset;
bool gRGBOrder;  // False for an image whose bytes are blue, green, red.
bool gTextureAlphaEnabled;

Texture2D<float4> gColorTexture;
SamplerState gTexSamp;

/// The host's v runs up the image, a texture's down.
float2 HostToTextureUV(float2 uv)
{
    return float2(uv.x, 1.0 - uv.y);
}

float4 SampleImage(float2 uv)
{
    float4 texel = gColorTexture.Sample(gTexSamp, uv * gUVScale + gUVOffset);
    return float4(gRGBOrder ? texel.rgb : texel.bgr, gTextureAlphaEnabled ? texel.a : 1.0);
}

#endif
