// The glow around highlighted lines, caps, joins and fills of the 3D device's engine path. Each piece of geometry
// carries in its vertices only the address of a property record, two texels of four floats in one row of the
// property texture:
//   first   glow width x 256 + kind, half line weight, glow red x 256 + green, glow blue x 256 + alpha
//   second  start x, start y, end x, end y
// Kinds: 0 body (measured to the line through start and end), 1 cap and 2 join (measured to the start point), 3
// segment (a cap beyond either end, a body between them). A pixel keeps the line's colour within the half weight and
// fades to the glow colour, then out to the glow's edge; beyond it nothing is drawn.
//
// The build makes LINEGLOWBINDX10 and LINEGLOWBINDX11 (technique "LineGlowEffect") and LINEGLOWDX12 (the programs
// "LinePropVS" and "LinePS" over named constant buffers) from this body. Records are loaded, never sampled, so that
// the values arrive as written.

#include "common/layer_depth.hlsli"

#if VX_EFFECT_API == 12
cbuffer QRN_GroupItem_GlobalParams : register(b3)
{
    float4x4 WorldViewProjection : WorldViewProjection;
};

cbuffer LineGlow_StaticParams : register(b4)
{
    float gTexStep;
    float2 gTextureSize;
    bool gAntiAlias;
    float gFadingAlpha;
    float gCapAlphaRate;
};
#else
float4x4 WorldViewProjection : WorldViewProjection;
float gTexStep = 0.0078125;
float2 gTextureSize = float2(128.0, 64.0);
bool gAntiAlias = true;
float gFadingAlpha = 0.0;
float gCapAlphaRate = 1.0;
#endif

Texture2D<float4> gLinePropTex : register(t0);

static const uint kBody = 0;
static const uint kCap = 1;
static const uint kJoin = 2;
static const uint kSegment = 3;
static const float kSmallest = 1e-6;
static const float kWeighted = 0.50001;  // Half weights from here on make a line with weight.
static const float kBlendBand = 1.5;     // Pixels beyond the core over which the line colour turns into the glow.
// A pixel centre this close to the edge of the core or of the glow, in pixels, lies on it, and so inside. The
// position of a pixel is interpolated across each triangle of a piece and comes out a few float steps off its exact
// value, differently in each triangle; a line that runs exactly between two rows of pixel centres has its edges on
// those centres, and without this the rounding would choose the row, one way here and another a few pixels on.
static const float kOnTheEdge = 1.0 / 256.0;

struct VS_Input
{
    float3 position : POSITION;
    uint color : COLOR;
    float address : TEXCOORD0;
};

struct VS_Output
{
    float4 position : SV_Position;
    nointerpolation float4 color : COLOR0;
    float2 pixel : TEXCOORD0;
    nointerpolation uint2 record : TEXCOORD1;
};

float4 UnpackColor(uint word)
{
    return float4((word >> 16) & 0xFF, (word >> 8) & 0xFF, word & 0xFF, word >> 24) / 255.0;
}

VS_Output LinePropVS(VS_Input input)
{
    VS_Output output;
    output.position = mul(float4(input.position, 1.0), WorldViewProjection);
    output.color = UnpackColor(input.color);
    output.pixel = input.position.xy;
    // Rounded, not truncated: an address one ulp low must not name the record before.
    const uint address = uint(input.address + 0.5);
    output.record = uint2(address >> 8, address & 0xFF);
    return output;
}

float4 LineColor(VS_Output input)
{
    const float4 first = gLinePropTex.Load(int3(input.record, 0));
    const float4 second = gLinePropTex.Load(int3(input.record.x + 1, input.record.y, 0));
    const uint widthAndKind = uint(first.x + 0.5);
    const float glowWidth = float(widthAndKind >> 8);
    const uint kind = widthAndKind & 0xFF;
    const float halfWeight = first.y;
    const uint redGreen = uint(first.z + 0.5);
    const uint blueAlpha = uint(first.w + 0.5);
    float4 glow = float4(redGreen >> 8, redGreen & 0xFF, blueAlpha >> 8, blueAlpha & 0xFF) / 255.0;
    const float2 start = second.xy;
    const float2 end = second.zw;

    const float2 p = input.pixel;
    const float2 along = end - start;
    const float length2 = dot(along, along);
    float2 d = length2 > 0.0 ? along * rsqrt(length2) : float2(1.0, 0.0);
    const float ps = dot(p - start, d);
    const float pe = dot(p - end, d);
    uint effective = kind;
    if (kind == kSegment)
        effective = ps * pe > 0.0 ? kCap : kBody;
    const bool fromStart = kind == kJoin || kind == kCap;
    const float2 base = fromStart ? start : (abs(ps) > abs(pe) ? end : start);
    // d is of unit length, so the distance from the line needs no division. Nudging a zero component of d to a small
    // one, to keep a division finite, would tilt a line along a row: over its length it would turn an edge lying on
    // pixel centres inside on one side of its middle and outside on the other.
    const float2 offset = p - base;
    const float distance = effective == kBody ? abs(offset.x * d.y - offset.y * d.x) : length(offset);
    if (distance > glowWidth + halfWeight + kOnTheEdge)
        discard;

    const bool weighted = halfWeight >= kWeighted;
    if (effective == kCap && !weighted)
        glow.a *= gCapAlphaRate;

    if (!gAntiAlias)
    {
        bool core;
        if (effective != kBody || halfWeight > 0.5)
        {
            core = distance <= halfWeight + kOnTheEdge;
        }
        else
        {
            // A one-pixel line: the pixels whose centre lies within half a pixel of it along the minor axis. The
            // major component of d is at least 0.7, so the division is sound.
            const float2 fromLine = p - start;
            const float across = abs(d.x) >= abs(d.y) ? fromLine.y - fromLine.x * d.y / d.x
                                                      : fromLine.x - fromLine.y * d.x / d.y;
            core = abs(across) <= 0.5 + kOnTheEdge;
        }
        return core ? input.color : glow;
    }

    const float e = weighted ? distance - halfWeight : distance;
    if (e < kBlendBand)
        return lerp(input.color, glow, saturate(e));
    float m = glowWidth + (weighted ? 0.0 : halfWeight) - kBlendBand;
    if (abs(m) < kSmallest)
        m = kSmallest;
    glow.a = gFadingAlpha + (glow.a - gFadingAlpha) * (1.0 - (e - kBlendBand) / m);
    return glow;
}

LayerOutput LinePS(VS_Output input)
{
    return LayerFragment(input.position, LineColor(input));
}

#if VX_EFFECT_API != 12
technique11 LineGlowEffect
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_5_0, LinePropVS()));
        SetPixelShader(CompileShader(ps_5_0, LinePS()));
    }
}
#endif
