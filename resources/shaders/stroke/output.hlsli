// The last step of every stroke's pixel program.
#ifndef VX_STROKE_OUTPUT_HLSLI
#define VX_STROKE_OUTPUT_HLSLI

#include "common/fragment.hlsli"

/// Scales the colour's alpha by the coverage. Most of a stroke's quad is empty, and stays so in an opaque pass too.
FragmentOutput OutputStroke(float4 position, float4 color, float coverage)
{
    color.a *= coverage;
    if (!(color.a >= kInvisibleAlpha))
        discard;
    return OutputFragment(position, color);
}

#endif
