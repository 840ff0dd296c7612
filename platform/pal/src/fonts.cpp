/*
 * Turns characters of a GDI font into metrics, distance fields and coverage maps. Each outline is
 * fetched once in font units, flattened into straight edges and kept, as is the answer that a
 * character has none. All three queries place the glyph with `cellOf`, so for the same pixels per
 * em the metrics describe exactly the square that the raster data covers. The cache grows inside
 * const methods and has no lock, so calls on one font must not overlap.
 */
#include <pal/fonts.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <span>

#include "glyph_raster.h"

namespace Vornhelm::Brivant::PAL {
namespace {

struct Outline {
    std::vector<OutlineEdge> edges;
    GLYPHMETRICS metrics{};
};

OutlinePoint toPoint(const POINTFX& point) {
    // `value` is the signed whole part and `fract` counts upwards from it in 65536ths: -0.25
    // arrives as -1 and 49152, giving -1 + 0.75.
    const auto toFloat = [](FIXED fixed) { return fixed.value + fixed.fract / 65536.0f; };
    return {toFloat(point.x), toFloat(point.y)};
}

OutlinePoint mix(OutlinePoint a, OutlinePoint b, float t) {
    return {std::lerp(a.x, b.x, t), std::lerp(a.y, b.y, t)};
}

/// Turns one contour into straight edges.
class ContourFlattener {
public:
    ContourFlattener(std::vector<OutlineEdge>& edges, OutlinePoint start) : m_edges(edges), m_pen(start) {}

    void lineTo(OutlinePoint point) {
        m_edges.push_back({m_pen, point});
        m_pen = point;
    }

    void cubicTo(OutlinePoint first, OutlinePoint second, OutlinePoint end) {
        // Copied because `lineTo` moves the pen at every step, while the curve needs its original
        // start.
        const OutlinePoint start = m_pen;
        for (int step = 1; step <= kCurveSteps; ++step) {
            const float t = static_cast<float>(step) / kCurveSteps;
            const OutlinePoint middle = mix(first, second, t);
            // De Casteljau's construction: repeated mixing of neighbouring points at `t`. At the
            // last step `t` is exactly 1, so the pen lands on `end` without rounding error and the
            // next piece joins on.
            lineTo(mix(mix(mix(start, first, t), middle, t), mix(middle, mix(second, end, t), t), t));
        }
    }

    void add(const TTPOLYCURVE& curve) {
        const std::span<const POINTFX> points(curve.apfx, curve.cpfx);
        if (curve.wType == TT_PRIM_CSPLINE) {
            // Points come in threes, two controls and an end; each curve starts where the pen
            // stands.
            for (size_t i = 0; i + 2 < points.size(); i += 3)
                cubicTo(toPoint(points[i]), toPoint(points[i + 1]), toPoint(points[i + 2]));
        } else {
            for (const POINTFX& point : points)
                lineTo(toPoint(point));
        }
    }

private:
    /// A quarter circle then strays from its chords by a 300th of its radius.
    static constexpr int kCurveSteps = 10;

    std::vector<OutlineEdge>& m_edges;
    OutlinePoint m_pen;
};

/// `contours` is a run of polygon headers, each followed by its lines and cubic curves.
std::vector<OutlineEdge> flatten(std::span<const std::byte> contours) {
    std::vector<OutlineEdge> edges;
    while (!contours.empty()) {
        const auto& header = *reinterpret_cast<const TTPOLYGONHEADER*>(contours.data());
        ContourFlattener contour(edges, toPoint(header.pfxStart));
        // `cb` counts the header too, so the curves fill what remains of the polygon after it.
        for (auto curves = contours.first(header.cb).subspan(sizeof header); !curves.empty();) {
            const auto& curve = *reinterpret_cast<const TTPOLYCURVE*>(curves.data());
            contour.add(curve);
            // `apfx` is declared with one element but holds `cpfx` of them, so the record's length
            // is computed: three points take 4 + 3 * 8 = 28 bytes.
            curves = curves.subspan(offsetof(TTPOLYCURVE, apfx) + curve.cpfx * sizeof(POINTFX));
        }
        // Closes the contour, which the winding count in the rasterizer relies on. If the pen is
        // already at the start, this adds an edge of no length, which changes nothing.
        contour.lineTo(toPoint(header.pfxStart));
        contours = contours.subspan(header.cb);
    }
    return edges;
}

float unitsPerPixel(uint32_t pixelsPerEm) {
    // A size of 0 counts as 1, which avoids dividing by zero.
    return static_cast<float>(Freetype_Font::kUnitsPerEm) / std::max(pixelsPerEm, 1u);
}

GlyphCell cellOf(const Outline& outline, uint32_t pixelsPerEm) {
    // The margin holds the outer half of the edge and, at the large sizes where that is less than a texel, the texels
    // to interpolate it from.
    constexpr float kMarginPixels = 3;
    constexpr float kInkTexels = kDistanceFieldSize - 4;
    // A glyph without ink, such as a space, has no cell to compute. The raster methods return
    // before using it, since mapping to a cell divides by its side.
    if (outline.edges.empty())
        return {};

    const auto width = static_cast<int32_t>(outline.metrics.gmBlackBoxX);
    const auto height = static_cast<int32_t>(outline.metrics.gmBlackBoxY);
    const auto side = static_cast<int32_t>(std::max(width, height) * kDistanceFieldSize / kInkTexels +
                                           2 * kMarginPixels * unitsPerPixel(pixelsPerEm));
    const POINT topLeft = outline.metrics.gmptGlyphOrigin;
    // Centres the ink box, whose origin is its top left with y pointing up. With a width of 600, a
    // height of 1000 and a side of 1400, the cell starts 400 left of the origin and 1200 below it,
    // leaving 200 under and over the ink.
    return {.left = topLeft.x - (side - width) / 2, .bottom = topLeft.y - (side + height) / 2, .side = side};
}

}  // namespace

/// The font's outlines in font units, fetched from GDI as they are first needed.
class Freetype_Font::Outlines {
public:
    // The negative height asks for the em, not the line height, to be that many pixels tall, so
    // one GDI pixel equals one font unit.
    explicit Outlines(const std::wstring& family)
        : m_context(CreateCompatibleDC(nullptr)),
          m_font(CreateFontW(-kUnitsPerEm, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_OUTLINE_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, family.c_str())) {
        SelectObject(m_context, m_font);
    }
    Outlines(const Outlines&) = delete;
    Outlines& operator=(const Outlines&) = delete;
    ~Outlines() {
        // The context goes first, because a font must not be deleted while it is selected into
        // one.
        DeleteDC(m_context);
        DeleteObject(m_font);
    }

    const std::optional<Outline>& of(wchar_t character) {
        // A failed load stays as an empty entry and is not tried again. Map entries do not move,
        // so returned references survive later insertions.
        const auto [entry, isNew] = m_outlines.try_emplace(character);
        if (isNew)
            entry->second = load(character);
        return entry->second;
    }

private:
    std::optional<Outline> load(wchar_t character) const {
        constexpr WORD kNoGlyph = 0xFFFF;
        // Also covers a failing call, which leaves the value as it is.
        WORD glyph = kNoGlyph;
        GetGlyphIndicesW(m_context, &character, 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS);
        if (glyph == kNoGlyph)
            return std::nullopt;

        Outline outline;
        const auto fetch = [&](DWORD size, void* buffer) {
            constexpr MAT2 kIdentity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
            return GetGlyphOutlineW(m_context, glyph, GGO_BEZIER | GGO_GLYPH_INDEX | GGO_UNHINTED, &outline.metrics,
                                    size, buffer, &kIdentity);
        };
        // Asks for the buffer size and fills the metrics. A space answers 0, which is a valid
        // outline without edges rather than an error.
        const DWORD size = fetch(0, nullptr);
        if (size == GDI_ERROR)
            return std::nullopt;
        std::vector<std::byte> contours(size);
        if (size != 0 && fetch(size, contours.data()) == GDI_ERROR)
            return std::nullopt;
        outline.edges = flatten(contours);
        return outline;
    }

    HDC m_context;
    HFONT m_font;
    std::map<wchar_t, std::optional<Outline>> m_outlines;
};

Font_Handle::~Font_Handle() = default;

// The size is part of the face name, as in `Serif 12`, so glyph keys hashed from it differ between
// optical sizes.
Freetype_Font::Freetype_Font(const std::wstring& family, uint32_t opticalSize)
    : m_faceName(family + L' ' + std::to_wstring(opticalSize)),
      m_opticalSize(opticalSize),
      m_outlines(std::make_unique<Outlines>(family)) {}

Freetype_Font::~Freetype_Font() = default;

std::optional<GlyphMetrics> Freetype_Font::metrics(wchar_t character, uint32_t pixelsPerEm) const {
    const std::optional<Outline>& outline = m_outlines->of(character);
    if (!outline)
        return std::nullopt;
    // A space still gets its advance width here; only a character without a loadable outline gives
    // nothing.
    return GlyphMetrics{cellOf(*outline, pixelsPerEm), outline->metrics.gmCellIncX};
}

GlyphData Freetype_Font::distanceField(wchar_t character, uint32_t pixelsPerEm) const {
    const std::optional<Outline>& outline = m_outlines->of(character);
    if (!outline || outline->edges.empty())
        return {};
    // The edge is one pixel wide, expressed in font units.
    return rasterizeDistanceField(outline->edges, cellOf(*outline, pixelsPerEm), unitsPerPixel(pixelsPerEm));
}

GlyphData Freetype_Font::coverage(wchar_t character, uint32_t pixelsPerEm) const {
    const std::optional<Outline>& outline = m_outlines->of(character);
    if (!outline || outline->edges.empty())
        return {};
    return rasterizeCoverage(outline->edges, cellOf(*outline, pixelsPerEm));
}

}  // namespace Vornhelm::Brivant::PAL
