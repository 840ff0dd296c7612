#pragma once

#include <cstdint>

#include "base/flags.h"

namespace Brivant::Graphics {

/// The groups of a driver's state that have changed since they were last brought into the 2D pipeline's context.
enum class Dirty : uint32_t {
    TransparencyAllowed = 1,  ///< Per-pixel transparency may have become available or unavailable.
    TransparencyTargets = 2,  ///< The driver's per-pixel transparency targets and buffers.
    Targets = 4,              ///< The screen colour and depth targets.
    Viewport = 8,             ///< Window size or origin.
    Clip = 16,                ///< The rendition's clip rectangle or contour.
    Transform = 32,           ///< The mapping of logical coordinates.
    LongTerm = 64,            ///< The host began or ended its long-term data.
    Glow = 128,               ///< Glow drawing was entered or left.
    Gauss = 256,              ///< The line-smoothing parameters.
    SelectedGlow = 512,       ///< As `Glow`, for a rendition whose glow-dirty selector is set.
};

template <>
inline constexpr bool kIsFlagEnum<Dirty> = true;

using DirtyBits = Flags<Dirty>;

/// Everything that a context knowing nothing of the driver needs. `Dirty::Glow` stands for both glow bits.
inline constexpr DirtyBits kAllDirty{511u};

}  // namespace Brivant::Graphics
