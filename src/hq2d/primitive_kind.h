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
    BasicGouraudLineSegment = 4,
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
    /// Lines with a line type are drawn by passes of their own: the wide ones' right after the wide solid lines', the
    /// thin ones' after every other pass of the line renderer, and hatch lines by the renderer that follows it.
    LineTypedPolyline = 27,
    WideLineTypedPolyline = 28,
    Hatchline = 29,
    WideHatchline = 30,
    /// A renderer draws its glow stage before its other passes, so a line with a halo ranks before every line of its
    /// renderer without one. A halo makes every highlighted line wide: the glow passes of wide lines alone are fed.
    GlowPolyline = 31,
    GlowLineTypedPolyline = 32,
    GlowHatchline = 33,
    /// Highlighted fills are flat triangles in the highlight colour, which the triangle renderer draws in its glow
    /// stage, before its other passes: a list, then strips.
    GlowTriangle = 34,
    GlowTriangleStrip = 35,
    /// The point renderer too draws its glow stage first: a highlighted dot ranks before the plain ones.
    GlowPoints = 36,
    /// And the text renderer: highlighted text ranks before plain text, and after every other family.
    GlowText = 37,
};

/// By kind, the place of its pass within one flush. Blended primitives reach the target in this order whatever order
/// they came in, so one that ranks below its predecessor has to wait for the next flush. The Basic renderer is
/// submitted first, its passes running fills, dots, segments, polylines, shaded segments and shaded polylines in that
/// order, so its kinds rank below every other family's, each in the place of its pass: the 3D device draws its shaded
/// lines without smoothing there at every level. The line renderer's passes run the glow of solid lines, the glow of
/// line-typed lines, then wide lines, wide line-typed lines, thin lines, gradient lines, segments and thin line-typed
/// lines, so each of those kinds has a rank of its own; the hatch renderer runs its glow before its thin and its wide
/// lines. The triangle renderer, submitted before the line renderers, runs its glow list and glow strips before its
/// other passes; the point and text renderers, too, draw their highlighted dots and text before their plain ones. The
/// glow passes test no depth outside the per-pixel lists, so even an opaque line drawn before a halo would cover it
/// were they flushed together.
inline constexpr std::array<uint32_t, 38> HQPrimitiveOrder = {
    0xFFFFFFFF, 6,  7,  8,  9,  10, 0,  1,  2,  3,  4,  5,  20, 27, 27, 27, 25, 26, 23,
    13,         14, 15, 16, 17, 18, 34, 32, 28, 24, 30, 31, 21, 22, 29, 11, 12, 19, 33};

constexpr uint32_t RankOf(HQPrimitiveKind kind) {
    return HQPrimitiveOrder[static_cast<uint32_t>(kind)];
}

}  // namespace Brivant::Graphics::HQ2D
