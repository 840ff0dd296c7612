// The flags word of a line or arc style. The weight, the pattern and the coordinate kind lie at the same bits in both.
#ifndef VX_STROKE_STYLE_HLSLI
#define VX_STROKE_STYLE_HLSLI

#include "common/globals.hlsli"

static const uint kCapButt = 0;
static const uint kCapSquare = 1;
static const uint kCapRound = 2;
static const uint kCapDiamond = 3;

static const uint kJoinMitre = 0;
static const uint kJoinBevel = 1;
static const uint kJoinRound = 2;
static const uint kJoinTriangle = 3;

/// In pixels, at least 1.
float StyleWeight(uint flags)
{
    return max(flags & kStyleWeightMask, 1u);
}

bool StyleIsLogical(uint flags)
{
    return (flags & kStyleLogicalBit) != 0;
}

/// The width drawn for a weight. It is odd, so that a stroke through pixel centres has the same edge on both sides.
float OddWidth(float weight)
{
    return uint(weight) | 1u;
}

#endif
