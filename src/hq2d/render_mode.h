#pragma once

#include <cstdint>

#include "base/flags.h"

namespace Brivant::Graphics::HQ2D {

/// The quality at which a device draws 2D. Fallback has the renderers of Advanced.
enum class HQLevel { Fallback, Basic, Medium, Advanced };

/// Tags for code that is instantiated once per level.
struct HQFallback {
    static constexpr HQLevel kLevel = HQLevel::Fallback;
};
struct HQBasic {
    static constexpr HQLevel kLevel = HQLevel::Basic;
};
struct HQMedium {
    static constexpr HQLevel kLevel = HQLevel::Medium;
};
struct HQAdvanced {
    static constexpr HQLevel kLevel = HQLevel::Advanced;
};

/// The three switches that choose a batch's programs, stages and depth states, as a number from 0 to 7.
class RenderMode {
public:
    static constexpr uint32_t kNoAntiAliasing = 1;
    static constexpr uint32_t kClipped = 2;
    static constexpr uint32_t kPerPixelTransparency = 4;
    static constexpr uint32_t kCount = 8;

    constexpr RenderMode() = default;
    constexpr explicit RenderMode(uint32_t bits) : m_bits(bits % kCount) {}

    static constexpr RenderMode Of(bool antiAliased, bool clipped, bool perPixelTransparency) {
        return RenderMode((antiAliased ? 0 : kNoAntiAliasing) | (clipped ? kClipped : 0) |
                          (perPixelTransparency ? kPerPixelTransparency : 0));
    }

    constexpr uint32_t Value() const { return m_bits; }
    constexpr bool IsAntiAliased() const { return (m_bits & kNoAntiAliasing) == 0; }
    /// The rendition has a complex clip: the stencil is tested or, with per-pixel transparency, the clip texture.
    constexpr bool IsClipped() const { return (m_bits & kClipped) != 0; }
    /// Translucent fragments go into the per-pixel lists instead of being blended.
    constexpr bool HasPerPixelTransparency() const { return (m_bits & kPerPixelTransparency) != 0; }

    constexpr bool operator==(const RenderMode&) const = default;

private:
    uint32_t m_bits = 0;
};

/// One bit per family of primitives, and the three bits with which a flush asks for particular passes.
enum class RendererBit : uint32_t {
    Polyline = 0x1,
    EllipseArc = 0x2,
    Point = 0x8,
    Triangle = 0x10,
    BasicPrim = 0x20,
    HatchLine = 0x40,
    Text = 0x800,

    StencilMask = 0x80,     ///< Draw the queued clip triangles instead of any family.
    OpaquePasses = 0x200,   ///< Run the passes that each stage marks as opaque.
    BlendedPasses = 0x400,  ///< Run each stage's other passes.
};

using RendererMask = Flags<RendererBit>;

/// Every family. Bit 2 belongs to none, but callers' masks carry it.
inline constexpr RendererMask kAllRenderers{0x87Fu};
inline constexpr RendererMask kPassSelectors = RendererMask(RendererBit::OpaquePasses) | RendererBit::BlendedPasses;

}  // namespace Brivant::Graphics::HQ2D

template <>
inline constexpr bool Brivant::Graphics::kIsFlagEnum<Brivant::Graphics::HQ2D::RendererBit> = true;
