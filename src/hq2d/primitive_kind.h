#pragma once

#include <array>
#include <cstdint>

namespace Brivant::Graphics::HQ2D {

/// What a builder announces before it writes a primitive that blends with what lies under it.
enum class HQPrimitiveKind : uint32_t {
    None = 0,
    BasicDots = 1,
    BasicLineSegment = 2,
    BasicPolyline = 3,
    BasicGouraudPolyline = 5,
    BasicTriangle = 6,
    BasicTriangleStrip = 7,
    BasicGouraudTriangle = 8,
    BasicGouraudStrip = 9,
    BasicTexturedTriangle = 10,
    BasicTexturedStrip = 11,
    Points = 12,
    LineSegment = 14,
    ThinPolyline = 16,
    GradientPolyline = 17,
    WidePolyline = 18,
    Triangle = 19,
    TriangleStrip = 20,
    GouraudTriangle = 21,
    GouraudStrip = 22,
    TexturedTriangle = 23,
    TexturedStrip = 24,
    /// The arc renderer is submitted after the line renderers, and the text renderer after every other family of a
    /// flush, so arcs rank after every line and text after all.
    Text = 25,
    EllipticalArc = 26,
};

/// By kind, the place of its pass within one flush. Blended primitives reach the target in this order whatever order
/// they came in, so one that ranks below its predecessor has to wait for the next flush.
inline constexpr std::array<uint32_t, 27> HQPrimitiveOrder = {0xFFFFFFFF, 10, 13, 13, 13, 13, 2, 3, 5, 6, 7, 8,  10, 13,
                                                              13,         13, 13, 13, 12, 2,  3, 5, 6, 7, 8, 15, 14};

constexpr uint32_t RankOf(HQPrimitiveKind kind) {
    return HQPrimitiveOrder[static_cast<uint32_t>(kind)];
}

}  // namespace Brivant::Graphics::HQ2D
