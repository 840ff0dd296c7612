#pragma once

// One primitive on its way into a renderer's streams. A geometry lives on its submitter's stack and borrows the
// caller's arrays; `T` is the coordinate type of the host's points. Each `WriteTo` is defined, and instantiated, beside
// the renderer whose streams it fills.

#include <zarvo/values.h>

#include <cstddef>
#include <span>

#include "hq2d/records.h"

namespace Brivant::Graphics::Engine {
class BGResourceTable;
}

namespace Brivant::Graphics::HQ2D {

class HQRenderer;

template <class T>
using HostPoint = ZT_Basic_Point<T>;
template <class T>
using HostPoints = std::span<const HostPoint<T>>;
using HostColors = std::span<const ZT_RGB32>;
using HostUVs = std::span<const ZT_Parameter>;

/// An array as the host passes it. A negative count gives an empty one.
template <class Element>
constexpr std::span<const Element> HostArray(const Element* first, int count) {
    return {first, count > 0 ? static_cast<size_t>(count) : 0};
}

class HQGeometry {
public:
    virtual ~HQGeometry() = default;

    /// Appends the primitive's records to the streams of `renderer`, which is of the geometry's family or null. When
    /// a stream is full, the renderer draws with `table` and writing goes on.
    virtual void WriteTo(HQRenderer* renderer, Engine::BGResourceTable& table) const = 0;
};

// ---- Lines ----

template <class T>
struct HQPolyline final : HQGeometry {
    HostPoints<T> points;
    const HQLineStyle& style;
    const HQLineTypeSegment* patternProperties;  ///< One for each segment; null for a solid line.

    HQPolyline(HostPoints<T> points, const HQLineStyle& style, const HQLineTypeSegment* patternProperties)
        : points(points), style(style), patternProperties(patternProperties) {}
    void WriteTo(HQRenderer* renderer, Engine::BGResourceTable& table) const override;
};

template <class T>
struct HQGradPolyline final : HQGeometry {
    HostPoints<T> points;
    HostColors colors;
    const HQGradLineStyle& style;

    HQGradPolyline(HostPoints<T> points, HostColors colors, const HQGradLineStyle& style)
        : points(points), colors(colors), style(style) {}
    void WriteTo(HQRenderer* renderer, Engine::BGResourceTable& table) const override;
};

template <class T>
struct HQLineSegment final : HQGeometry {
    const HostPoint<T>* points;  ///< Two.
    ColorWord color;
    HQDrawKey key;

    HQLineSegment(const HostPoint<T>* points, ColorWord color, HQDrawKey key)
        : points(points), color(color), key(key) {}
    void WriteTo(HQRenderer* renderer, Engine::BGResourceTable& table) const override;
};

template <class T>
struct HQHatchline final : HQGeometry {
    HostPoints<T> points;
    HQLineStyle style;
    const HQLineTypeSegment* patternProperties;  ///< One for each segment; without them nothing is drawn.

    HQHatchline(HostPoints<T> points, const HQLineStyle& style, const HQLineTypeSegment* patternProperties)
        : points(points), style(style), patternProperties(patternProperties) {}
    void WriteTo(HQRenderer* renderer, Engine::BGResourceTable& table) const override;
};

/// For `int` and `float` only.
template <class T>
struct HQEllipseArc final : HQGeometry {
    const HostPoint<T>& center;
    const HostPoint<T>& radii;  ///< Along the ellipse's own axes.
    const HQArcStyle& style;
    bool isCircle;
    const HQLineTypeSegment* patternProperties;  ///< One; null for a solid arc.

    HQEllipseArc(const HostPoint<T>& center, const HostPoint<T>& radii, const HQArcStyle& style, bool isCircle,
                 const HQLineTypeSegment* patternProperties)
        : center(center), radii(radii), style(style), isCircle(isCircle), patternProperties(patternProperties) {}
    void WriteTo(HQRenderer* renderer, Engine::BGResourceTable& table) const override;
};

// ---- Points ----

template <class T>
struct HQSinglePoint final : HQGeometry {
    const HostPoint<T>& point;
    ColorWord color;
    const HQPointStyle& style;

    HQSinglePoint(const HostPoint<T>& point, ColorWord color, const HQPointStyle& style)
        : point(point), color(color), style(style) {}
    void WriteTo(HQRenderer* renderer, Engine::BGResourceTable& table) const override;
};

template <class T>
struct HQPointList final : HQGeometry {
    HostPoints<T> points;
    ColorWord color;
    const HQPointStyle& style;

    HQPointList(HostPoints<T> points, ColorWord color, const HQPointStyle& style)
        : points(points), color(color), style(style) {}
    void WriteTo(HQRenderer* renderer, Engine::BGResourceTable& table) const override;
};

template <class T>
struct HQColorizedPointList final : HQGeometry {
    HostPoints<T> points;
    HostColors colors;
    const HQPointStyle& style;

    HQColorizedPointList(HostPoints<T> points, HostColors colors, const HQPointStyle& style)
        : points(points), colors(colors), style(style) {}
    void WriteTo(HQRenderer* renderer, Engine::BGResourceTable& table) const override;
};

// ---- Triangles ----

template <class T>
struct HQSingleTriangle final : HQGeometry {
    const HostPoint<T>* points;  ///< Three.
    ColorWord color;
    const HQTriangleStyle& style;

    HQSingleTriangle(const HostPoint<T>* points, ColorWord color, const HQTriangleStyle& style)
        : points(points), color(color), style(style) {}
    void WriteTo(HQRenderer* renderer, Engine::BGResourceTable& table) const override;
};

template <class T>
struct HQPolytriangle final : HQGeometry {
    HostPoints<T> points;  ///< A strip.
    ColorWord color;
    const HQTriangleStyle& style;

    HQPolytriangle(HostPoints<T> points, ColorWord color, const HQTriangleStyle& style)
        : points(points), color(color), style(style) {}
    void WriteTo(HQRenderer* renderer, Engine::BGResourceTable& table) const override;
};

template <class T>
struct HQSingleGouraudTriangle final : HQGeometry {
    const HostPoint<T>* points;  ///< Three.
    const ZT_RGB32* colors;      ///< Three.
    const HQTriangleStyle& style;

    HQSingleGouraudTriangle(const HostPoint<T>* points, const ZT_RGB32* colors, const HQTriangleStyle& style)
        : points(points), colors(colors), style(style) {}
    void WriteTo(HQRenderer* renderer, Engine::BGResourceTable& table) const override;
};

template <class T>
struct HQPolyGouraudTriangle final : HQGeometry {
    HostPoints<T> points;
    HostColors colors;
    const HQTriangleStyle& style;

    HQPolyGouraudTriangle(HostPoints<T> points, HostColors colors, const HQTriangleStyle& style)
        : points(points), colors(colors), style(style) {}
    void WriteTo(HQRenderer* renderer, Engine::BGResourceTable& table) const override;
};

template <class T>
struct HQSingleTexturedTriangle final : HQGeometry {
    const HostPoint<T>* points;  ///< Three.
    ColorWord color;
    const ZT_Parameter* uvs;  ///< Three.
    const HQTriangleStyle& style;
    const HQTexturedProps* textureProps;  ///< Null leaves the texture constants as they are.

    HQSingleTexturedTriangle(const HostPoint<T>* points, ColorWord color, const ZT_Parameter* uvs,
                             const HQTriangleStyle& style, const HQTexturedProps* textureProps)
        : points(points), color(color), uvs(uvs), style(style), textureProps(textureProps) {}
    void WriteTo(HQRenderer* renderer, Engine::BGResourceTable& table) const override;
};

template <class T>
struct HQPolyTexturedTriangle final : HQGeometry {
    HostPoints<T> points;
    ColorWord color;
    HostUVs uvs;
    const HQTriangleStyle& style;
    const HQTexturedProps* textureProps;  ///< Null leaves the texture constants as they are.

    HQPolyTexturedTriangle(HostPoints<T> points, ColorWord color, HostUVs uvs, const HQTriangleStyle& style,
                           const HQTexturedProps* textureProps)
        : points(points), color(color), uvs(uvs), style(style), textureProps(textureProps) {}
    void WriteTo(HQRenderer* renderer, Engine::BGResourceTable& table) const override;
};

// ---- Text, clip regions and the Basic level ----

/// For `int` only.
template <class T>
struct HQText final : HQGeometry {
    HostPoints<T> corners;  ///< Six for each character, in the order of the glyph record's vertices.
    ColorWord color;
    const HQTriangleStyle& style;
    std::span<const wchar_t> characters;

    HQText(HostPoints<T> corners, ColorWord color, const HQTriangleStyle& style, std::span<const wchar_t> characters)
        : corners(corners), color(color), style(style), characters(characters) {}
    void WriteTo(HQRenderer* renderer, Engine::BGResourceTable& table) const override;
};

/// For `float` only.
template <class T>
struct HQStencilTriangle final : HQGeometry {
    std::span<const HostPoint<T>, 3> corners;

    explicit HQStencilTriangle(std::span<const HostPoint<T>, 3> corners) : corners(corners) {}
    void WriteTo(HQRenderer* renderer, Engine::BGResourceTable& table) const override;
};

template <class T>
struct HQBasicPrim final : HQGeometry {
    HostPoints<T> points;
    ColorWord color = 0;  ///< Of every vertex, unless there are `colors`.
    HostColors colors;
    HostUVs uvs;  ///< Empty unless textured.
    const HQBasicStyle& style;
    /// A line in pixels that draws the pixel of its last point itself: its last segment runs on past that point.
    bool drawsLastPixel = false;

    HQBasicPrim(HostPoints<T> points, ColorWord color, const HQBasicStyle& style, HostUVs uvs = {})
        : points(points), color(color), uvs(uvs), style(style) {}
    HQBasicPrim(HostPoints<T> points, HostColors colors, const HQBasicStyle& style)
        : points(points), colors(colors), style(style) {}

    /// The geometry does not know which index buffer it is for: `HQBasicPrimAppendList` and `HQBasicPrimAppendStrip`
    /// write it.
    void WriteTo(HQRenderer*, Engine::BGResourceTable&) const override {}
};

}  // namespace Brivant::Graphics::HQ2D
