// The distance-field text effect of the 3D device. The driver carries no copy of it: a host that draws distance-field
// text puts this file, as "TextDT.fx", into the folder that it names as the driver's shader folder.
//
// Each glyph is a quad over its part of a font-map page, whose texels hold the host's distance transform of the
// glyph's bitmap: 0 far outside, 1 far inside, and 0.5 on its outline. Across one pixel the field changes by
// fwidth(field), so the outline is blended over the one pixel that it crosses, at any size of the glyph: a pixel whose
// field reads 0.5 is half covered, one whose field lies half a pixel's change or more inside is covered, and one as
// far outside is not. A field that does not change over the pixel puts the pixel wholly on one side.
//
// With "gHighlight" the glyph has a halo: outside its outline, down to the field's value kHaloEdge, the ink at
// kHaloCoverage, blended at its own edge as the outline is.
//
// One file serves both APIs, as the loader's macros tell: Direct3D 11 takes it as effect-file text with the technique
// "TextDT", variables bound by semantic; Direct3D 12 takes the programs "TextDTVS" and "TextDTPS" over named constant
// buffers. Text is drawn without clip planes, so the loader's clip-plane code goes unused.
//
// Vertex, 24 bytes: the corner in pixels with its depth (three floats), the ink as four bytes in the order blue,
// green, red, alpha, and the page coordinates (two floats).

#ifdef DX12_CLIPPING_CODE
#define VX_TEXT_DX12 1
#else
#define VX_TEXT_DX12 0
#endif

#if VX_TEXT_DX12
cbuffer QRN_GroupItem_GlobalParams : register(b3)
{
    float4x4 WorldViewProjection : WorldViewProjection;
};

cbuffer TextDT_StaticParams : register(b4)
{
    bool gHighlight;
};

Texture2D gTexture : register(t0);
SamplerState gTextureSampler : register(s0);
#else
float4x4 WorldViewProjection : WorldViewProjection;
bool gHighlight = false;
Texture2D gTexture;
SamplerState gTextureSampler;
#endif

static const float kOutline = 0.5;
static const float kHaloEdge = 0.3;
static const float kHaloCoverage = 0.5;
// The least change of the field across a pixel that is taken as a change.
static const float kFlatField = 1.0 / 65536.0;

struct VS_Input
{
    float3 position : POSITION;
    float4 color : COLOR;
    float2 uv : TEXCOORD0;
};

struct VS_Output
{
    float4 position : SV_Position;
    float4 color : COLOR0;
    float2 uv : TEXCOORD0;
};

VS_Output TextDTVS(VS_Input input)
{
    VS_Output output;
    output.position = mul(float4(input.position, 1.0), WorldViewProjection);
    output.color = input.color.zyxw;
    output.uv = input.uv;
    return output;
}

// How much of the pixel lies on the inner side of the field's value `edge`.
float CoverageFrom(float field, float edge, float change)
{
    return saturate((field - edge) / change + 0.5);
}

// The glyph's colour, and its depth for a second target when one is bound (the 3D device's incremental layer keeps it
// for its merge); alpha 1 writes the depth through the blend.
struct PS_Output
{
    float4 color : SV_Target0;
    float4 depth : SV_Target1;
};

PS_Output TextDTPS(VS_Output input)
{
    const float field = gTexture.Sample(gTextureSampler, input.uv).r;
    const float change = max(fwidth(field), kFlatField);
    float coverage = CoverageFrom(field, kOutline, change);
    if (gHighlight)
        coverage = max(coverage, kHaloCoverage * CoverageFrom(field, kHaloEdge, change));
    PS_Output output;
    output.color = float4(input.color.rgb, input.color.a * coverage);
    output.depth = float4(input.position.z, 0.0, 0.0, 1.0);
    return output;
}

#if !VX_TEXT_DX12
technique11 TextDT
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_5_0, TextDTVS()));
        SetPixelShader(CompileShader(ps_5_0, TextDTPS()));
    }
}
#endif
