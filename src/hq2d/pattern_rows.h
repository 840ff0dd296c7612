// Rasterising a line-type pattern into one row of texels.
//
// A row holds one period of the pattern and records where ink is missing. The texels of a dash stay (0, 0). Each texel
// of a gap holds its distances to both ends of the gap, so the pixel programs find the exact edges at any scale:
//
//            gap start        texel           gap end
//     ==========|...........[.......]............|==========
//               |<------- |x| ----->|
//                           |<------- |y| ------>|
//
// A distance is negative when a dash lies beyond that edge. A dot is a texel whose distances sum to 1.
#pragma once

#include <span>

#include "shaders/common/shared_constants.h"

namespace Brivant::Graphics::HQ2D {

/// Distances in texels.
struct PatternTexel {
    float x = 0;
    float y = 0;

    constexpr bool operator==(const PatternTexel&) const = default;
};
static_assert(sizeof(PatternTexel) == 8);

using PatternRow = std::span<PatternTexel, Shaders::kPatternRowTexels>;

/// One gap of a pattern, in texels.
struct PatternGap {
    double start = 0;
    double end = 0;
    double length = 0;
    double before = 0;  ///< The elements on either side, signed as the host has them: dash above 0, gap below.
    double after = 0;
};

/// Writes a gap of a line pattern. At an edge without a dash it leaves a dot already there alone.
void WriteLineGap(const PatternGap& gap, PatternRow row);

/// Writes a gap of a hatch pattern: every texel it touches, with distances that run on across an adjoining gap.
void WriteHatchGap(const PatternGap& gap, PatternRow row);

/// Writes a dot `position` texels into the row.
void WriteDot(double position, PatternRow row);

}  // namespace Brivant::Graphics::HQ2D
