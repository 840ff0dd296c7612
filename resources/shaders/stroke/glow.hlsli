// The colour of a highlighted stroke: a core in the stroke's colour that blends into the glow colour, which then fades
// linearly. The style's weight includes gGlowWidth, so the stroke's usual geometry already holds the halo.
#ifndef VX_STROKE_GLOW_HLSLI
#define VX_STROKE_GLOW_HLSLI

#include "stroke/coverage.hlsli"

/// Pixels from the core at which the fade begins.
static const float kGlowFadeStart = 1.5;

/// On the caps of a one-pixel core the glow's alpha is scaled by this.
static const float kHairlineCapGlow = 0.54;

/// The odd width of the core of a stroke of `weight`.
float GlowCoreWidth(float weight)
{
    return OddWidth(max(weight - gGlowWidth, 1.0));
}

/// The colour at `offset` pixels from the core, for a glow that is gone at `reach`; beyond, alpha is negative.
/// The narrowest glows have no room to fade and end at once.
float4 GlowRamp(float offset, float reach, float4 color, float4 glow)
{
    float fade = 1.0 - (offset - kGlowFadeStart) / max(reach - kGlowFadeStart, kStrokeEpsilon);
    return offset < kGlowFadeStart ? lerp(color, glow, saturate(offset)) : float4(glow.rgb, glow.a * fade);
}

/// The colour `radius` pixels from the middle of a thin line.
float4 ThinGlowColor(float radius, float4 color, float4 glow)
{
    return GlowRamp(1.2 * radius, 0.5 * gGlowWidth + 0.575, color, glow);
}

/// The anti-aliased colour `radius` pixels from the middle of a wide stroke.
float4 SmoothGlowColor(float radius, float weight, bool onCap, float4 color, float4 glow)
{
    float core = GlowCoreWidth(weight);
    bool hairline = core == 1.0;
    if (hairline && onCap)
        glow.a *= kHairlineCapGlow;

    float blendFrom = hairline ? 0.0 : 0.5 * core;
    return GlowRamp(radius - blendFrom, 0.5 * (core + gGlowWidth) - blendFrom, color, glow);
}

/// The same without anti-aliasing: two flat colours. `onHairline` narrows a one-pixel core to its aliased form.
float4 AliasedGlowColor(float radius, float weight, bool onHairline, float4 color, float4 glow)
{
    float core = GlowCoreWidth(weight);
    bool inCore = radius <= 0.5 * core && (core > 1.0 || onHairline);
    bool inHalo = radius <= 0.5 * core + 0.3333 * gGlowWidth;
    return inCore ? color : inHalo ? glow : float4(0.0, 0.0, 0.0, 0.0);
}

#endif
