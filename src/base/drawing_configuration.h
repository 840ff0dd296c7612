#pragma once

#include <cstdint>

#include "base/configuration_level.h"
#include "base/flags.h"

namespace Brivant::Graphics {

/// Switches of the 2D pipeline's geometry paths.
enum class HQGeom : uint32_t {
    NoTransparency = 1,       ///< No per-pixel (linked-list) transparency.
    NoArcs = 2,               ///< With `NoTransparency`: either one sends the 3D device's Fallback arcs to the host.
    LineFading = 4,           ///< Line fading may be switched on.
    TexturedLines = 8,        ///< The 3D device's smooth lines are textured, not instanced.
    NoWideLines = 16,         ///< The 3D device keeps wide polylines off the 2D pipeline.
    NoLowMemoryBuffers = 32,  ///< Never shrink the transparency buffers for a small card.
    BenchmarkLog = 64,        ///< Write the benchmark log after each long-term section.
};

template <>
inline constexpr bool kIsFlagEnum<HQGeom> = true;

using HQGeomFlags = Flags<HQGeom>;

inline constexpr HQGeomFlags kAdvancedGeometry = HQGeom::LineFading;
inline constexpr HQGeomFlags kMediumGeometry = HQGeom::NoTransparency | HQGeom::NoArcs;
inline constexpr HQGeomFlags kMinimalGeometry = kMediumGeometry | HQGeom::TexturedLines | HQGeom::NoWideLines;

/// The process-wide choices that decide how every driver draws. Host thread only.
struct DrawingConfiguration {
    ConfigurationLevel level = ConfigurationLevel::Advanced;
    HQGeomFlags geometry;

    /// A frame's fragments overflowed their buffer, or the memory for the buffers was refused.
    bool transparencyOverflow = false;
    /// The linked-list buffers exist.
    bool transparencyReady = false;
    /// An attempt to allocate them has been made.
    bool transparencyAllocated = false;

    bool retainedModeOn = false;
    /// Raised by any driver's reset, for good: no driver of the process draws any more.
    bool disabled = false;

    /// The levels that never use per-pixel transparency.
    bool IsBasicOrMedium() const { return level == ConfigurationLevel::Basic || level == ConfigurationLevel::Medium; }

    /// Per-pixel transparency was tried and has failed, so the host should draw without it.
    bool RequiresFallback() const { return !IsBasicOrMedium() && transparencyOverflow && transparencyAllocated; }

    /// Per-pixel transparency is switched on and has its buffers, whether or not they have since overflowed.
    bool HasTransparencyBuffers() const { return !geometry.Has(HQGeom::NoTransparency) && transparencyReady; }

    /// Long-term data goes through the per-pixel lists.
    bool UsesLinkedListTransparency() const { return HasTransparencyBuffers() && !RequiresFallback(); }
};

}  // namespace Brivant::Graphics
