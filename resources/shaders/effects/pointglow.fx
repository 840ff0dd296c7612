// Glowing points of the 3D device's engine path: one instance of a quad a point, whose corner codes run from -1 to 1
// across it. The core, the pixel that the point lies on, takes the point's colour, the rest of the quad the glow
// colour.
//
// The build makes POINTGLOWBINDX10 and POINTGLOWBINDX11 (technique "PointGlowEffect") and POINTGLOWDX12 (the programs
// "PointVS" and "PointPS" over named constant buffers) from this body.

#include "common/layer_depth.hlsli"

#if VX_EFFECT_API == 12
cbuffer QRN_GroupItem_GlobalParams : register(b3)
{
    float4x4 WorldViewProjection : WorldViewProjection;
};

cbuffer PointGlow_StaticParams : register(b4)
{
    float centerWidth;
    bool gAntiAlias;
};
#else
float4x4 WorldViewProjection : WorldViewProjection;
float centerWidth = 0.2;
bool gAntiAlias = false;
#endif

static const float kInvisible = 0.00001;
// A pixel centre this close to the edge of the core, in pixels, lies on it, and so inside, as on the line glow's.
static const float kOnTheEdge = 1.0 / 256.0;

struct VS_Input
{
    float3 corner : POSITION;
    float2 code : TEXCOORD0;
    uint color : COLOR0;
    uint glowColor : COLOR1;
    float3 centre : TEXCOORD1;
};

struct VS_Output
{
    float4 position : SV_Position;
    float2 code : TEXCOORD0;
    nointerpolation float4 color : COLOR0;
    nointerpolation float4 glowColor : COLOR1;
};

float4 UnpackColor(uint word)
{
    return float4((word >> 16) & 0xFF, (word >> 8) & 0xFF, word & 0xFF, word >> 24) / 255.0;
}

VS_Output PointVS(VS_Input input)
{
    VS_Output output;
    output.position = mul(float4(input.corner + input.centre, 1.0), WorldViewProjection);
    output.code = input.code;
    output.color = UnpackColor(input.color);
    output.glowColor = UnpackColor(input.glowColor);
    return output;
}

float4 PointColor(VS_Output input)
{
    const float r = length(input.code);
    if (gAntiAlias)
        return lerp(input.color, input.glowColor, saturate((r - centerWidth) / (1.0 - 2.0 * centerWidth)));
    // The quad reaches s pixels from the centre, where "centerWidth" is 1 / (2 s + 1). The core is the pixel that the
    // point lies on: every pixel centre within half a pixel of the point along both axes. A disc of radius
    // "centerWidth" in corner codes, s / (2 s + 1) pixels, lies inside that pixel, but on a window of several device
    // pixels a pixel it held no device pixel centre for a point of size below 2, which then showed no core at all.
    const float s = (1.0 / centerWidth - 1.0) * 0.5;
    const float2 reach = abs(input.code) * s;
    const bool core = max(reach.x, reach.y) <= 0.5 + kOnTheEdge;
    const float4 color = core ? input.color : input.glowColor;
    if (color.a < kInvisible)
        discard;
    return color;
}

LayerOutput PointPS(VS_Output input)
{
    return LayerFragment(input.position, PointColor(input));
}

#if VX_EFFECT_API != 12
technique11 PointGlowEffect
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_5_0, PointVS()));
        SetPixelShader(CompileShader(ps_5_0, PointPS()));
    }
}
#endif
