// The wiggle preview line of the 3D device: a hand-drawn look. The geometry stage widens each segment into a band
// "Width" units either side, and the pixel program keeps, of that band, a line one pixel thick displaced from the
// segment by a wave whose phase runs along the whole polyline and whose frequency the segment's first point draws from
// two noise words: its distance along the polyline and its draw-order depth.
//
// Direct3D 11 only: the build makes the one resource FWIGGLEDX11 from this body, after a line defining
// VX_EFFECT_API. The variant macros are the effect's key bits, in this order: LINKED_LIST_OIT_ENABLE,
// USE_CLIP_REGION, DRAW_CLIP_REGION.
//
// Vertex, 24 bytes: POSITION x, y, z; COLOR the host's packed colour; TEXCOORD the distance along the polyline so
// far and the draw-order depth.

#include "common/layer_depth.hlsli"
#include "common/preview_fragment.hlsli"

float4x4 WorldViewProjection : WorldViewProjection;
float Width : Width = 5.0;

static const float kShortSegment = 5.5;      // Units: below it a segment waves at its lowest frequency, or not at all.
static const float kDegenerate = 0.001;      // Units: a shorter segment draws nothing.
static const float kPeriod = 512.0;          // Units of the phase a wave repeats over.
static const float kAmplitude = 0.8;         // Of "Width".
static const float kLineHalfThickness = 0.5; // Pixels either side of the displaced line.

struct VS_Input
{
    float3 position : POSITION;
    float4 color : COLOR;
    float2 noise : TEXCOORD0;
};

struct GS_Input
{
    float3 position : POSITION;
    float4 color : COLOR0;
    float2 noise : TEXCOORD0;
};

struct PS_Input
{
    float4 position : SV_Position;
    float4 color : COLOR0;
    float2 place : TEXCOORD0;  // The band corner's own x and y, before the projection.
    float4 segment : TEXCOORD1;  // The segment's start and end.
    float along : TEXCOORD2;     // 0 at the start, 1 at the end.
    nointerpolation float2 noise : TEXCOORD3;
};

GS_Input VS_Wiggle(VS_Input input)
{
    GS_Input output;
    output.position = input.position;
    // A four-byte colour lies in memory as blue, green, red, alpha.
    output.color = input.color.zyxw;
    output.noise = input.noise;
    return output;
}

PS_Input BandCorner(GS_Input end, float2 a, float2 b, float2 offset, float along, float2 noise)
{
    const float3 at = end.position + float3(offset, 0.0);
    PS_Input output;
    output.position = mul(float4(at, 1.0), WorldViewProjection);
    output.color = end.color;
    output.place = at.xy;
    output.segment = float4(a, b);
    output.along = along;
    output.noise = noise;
    return output;
}

[maxvertexcount(4)]
void GS_Wiggle(line GS_Input v[2], inout TriangleStream<PS_Input> band)
{
    const float2 a = v[0].position.xy;
    const float2 b = v[1].position.xy;
    if (length(b - a) < kDegenerate)
        return;
    const float2 across = Width * normalize(float2(b.y - a.y, -(b.x - a.x)));
    band.Append(BandCorner(v[0], a, b, across, 0.0, v[0].noise));
    band.Append(BandCorner(v[1], a, b, across, 1.0, v[0].noise));
    band.Append(BandCorner(v[0], a, b, -across, 0.0, v[0].noise));
    band.Append(BandCorner(v[1], a, b, -across, 1.0, v[0].noise));
}

/// A pseudo-random value in -1 to 1.
float Noise(float value)
{
    return 2.0 * (frac(sin(12.9898 * value) * 43758.5453) - 0.5);
}

PreviewOutput PS_Wiggle(PS_Input input)
{
    const float2 a = input.segment.xy;
    const float2 b = input.segment.zw;
    const float length_ = length(b - a);
    const float2 d = normalize(b - a);
    const float2 m = float2(d.y, -d.x);
    const float s = input.along;
    float2 shading = a + d * length_ * s;
    const float phase = fmod(s * length_ + input.noise.x, kPeriod) / kPeriod;
    const float taper = sin(3.14 * s) * Width * kAmplitude;
    if (length_ >= kShortSegment)
    {
        const float frequency = sign(Noise(input.noise.x)) * 0.5 + 1.5 * Noise(input.noise.y);
        shading += m * sin(phase * 6.28 * frequency) * taper;
    }
    else if (Noise(input.noise.y) >= 0.0)
    {
        shading += m * sin(phase * 6.28 * 0.5) * taper;
    }
    const float2 off = abs(input.place - shading);
    if (off.x >= kLineHalfThickness || off.y >= kLineHalfThickness)
        discard;

    return PreviewFragment(input.position, input.color);
}

technique11 fWiggle
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_5_0, VS_Wiggle()));
        SetGeometryShader(CompileShader(gs_5_0, GS_Wiggle()));
        SetPixelShader(CompileShader(ps_5_0, PS_Wiggle()));
    }
}
