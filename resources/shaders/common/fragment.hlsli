// Where a finished colour goes. Every pixel program ends in `return OutputFragment(position, color)`, and that is all
// that tells a plain variant from its transparency variant.
#ifndef VX_FRAGMENT_HLSLI
#define VX_FRAGMENT_HLSLI

#include "common/globals.hlsli"

static const float kInvisibleAlpha = 0.01;  // Below this a fragment is dropped: alpha bytes 0 to 2.
static const float kOpaqueAlpha = 0.99;     // From here on it hides what lies behind: alpha bytes 253 to 255.

#if VX_OIT

// Clip regions come as a texture here: the stencil test runs after the program, too late to stop an append.
Texture2D<float> gClipTex;

typedef OITPSOutput FragmentOutput;

/// Opaque colours go to the section's targets, translucent ones to the pixel's list. `position` is SV_Position.
FragmentOutput OutputFragment(float4 position, float4 color)
{
    bool clipped = false;
    if (gClipMode)
        clipped = gClipTex.Load(int3(position.xy, 0)) == 0.0;

    bool translucent = !gOpaque && color.a < kOpaqueAlpha;
    if (translucent && !clipped && color.a >= kInvisibleAlpha)
        AddFragment(position, color);
    if (translucent || clipped)
        discard;
    return OutputColors(color, position.z);
}

#else

struct FragmentOutput
{
    float4 color : SV_Target0;
};

/// Hands the colour to the blender. An invisible one is discarded, so that it leaves no depth either.
FragmentOutput OutputFragment(float4 position, float4 color)
{
    if (color.a < kInvisibleAlpha)
        discard;

    FragmentOutput output;
    output.color = color;
    return output;
}

#endif

#endif
