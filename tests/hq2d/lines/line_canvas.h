// Black lines on white, drawn through the builders.
#pragma once

#include <gtest/gtest.h>
#include <zarvo/material.h>
#include <zarvo/rendition.h>

#include <string>
#include <vector>

#include "base/standard_draw_table.h"
#include "hq2d/builders.h"
#include "support/hq2d_scene.h"

namespace Brivant::Graphics::Testing {

using Path = std::vector<ZT_Point>;

// Start clears to this value and InkedPixels compares with it, so both have to use the same one.
inline constexpr uint32_t kPaper = 0xFFFFFFFF;
inline constexpr HQ2D::RenderMode kSmooth{};
inline constexpr HQ2D::RenderMode kAliased{HQ2D::RenderMode::kNoAntiAliasing};

// The colour is ARGB and opaque black by default, and both ends get the same cap.
inline ZT_Rendition Pen(int weight = 1, ZT_Line_Cap cap = ZT_Line_Cap::Butt, ZT_Line_Join join = ZT_Line_Join::Miter,
                        uint32_t color = 0xFF000000) {
    ZT_Rendition pen;
    pen.set_color(ZT_RGB32::from_argb(color));
    pen.set_transparency(true);
    pen.set_line_weight(weight);
    pen.set_line_caps(cap, cap);
    pen.set_line_join(join);
    return pen;
}

// Takes the pen by value and returns the changed copy, so calls can be nested, as in
// WithGlow(WithLineTypes(Pen(), types), ...), and a shared pen stays as it was.
inline ZT_Rendition WithLineTypes(ZT_Rendition pen, std::vector<ZT_Line_Type> types) {
    pen.set_line_type_set(ZT_Line_Type_Set(std::move(types)));
    return pen;
}

inline ZT_Rendition WithGlow(ZT_Rendition pen, uint32_t glowColor, uint32_t highlightColor, uint32_t width) {
    pen.set_material(ZT_Glow_Material({ZT_RGB32::from_argb(glowColor), ZT_RGB32::from_argb(highlightColor), width}));
    return pen;
}

inline ZT_Line_Type_Pattern HatchPattern(std::vector<double> entries, ZT_End_Mode ends = ZT_End_Mode::Solid) {
    return ZT_Line_Type_Pattern(std::move(entries), ends, ZT_Pattern_Class::Hatch);
}

/// The green channel at device coordinates: 0 under black ink, 255 on the paper.
inline int Gray(const Picture& picture, int x, int y) {
    return Host::Green(picture.AtDevice(x, y));
}

/// Row `y` from `first` to `last`, with '#' where the ink is at least half dark and '.' elsewhere.
inline std::string RowText(const Picture& picture, int y, int first, int last) {
    // Both ends are included: 77 to 123 gives 47 characters. A soft edge of grey 218 shows as '.',
    // although it carries ink.
    std::string text;
    for (int x = first; x <= last; ++x)
        text += Gray(picture, x, y) < 128 ? '#' : '.';
    return text;
}

// Counts each pixel that is not exactly the paper's colour, so even the faintest edge is ink here.
inline int InkedPixels(const Picture& picture) {
    return picture.Width() * picture.Height() - picture.Count(kPaper);
}

// Keeps one scene for a series of drawings. Draw adds to the current picture, while Shoot starts a
// blank one and reads it back, which discards what was drawn before.
class LineCanvas {
public:
    explicit LineCanvas(Api api, int width = 80, int height = 48) : scene(api, width, height) { Start(kSmooth); }

    /// Begins a blank picture.
    void Start(HQ2D::RenderMode mode) {
        scene.SetMode(mode);
        scene.Clear(kPaper);
    }

    template <class Point = ZT_Point>
    void Draw(const ZT_Rendition& pen, const std::vector<Point>& points) {
        // Set on each call, so a plain pen drawn after a glowing one turns highlighting off again.
        scene.highlighting = pen.IsDrawMode7();
        HQ2D::HQBuildPolyline(scene, pen, static_cast<int>(points.size()), points.data(), scene.NextDepth(),
                              StandardDrawTable<Point>{});
    }

    /// A picture of one polyline.
    template <class Point = ZT_Point>
    Picture Shoot(HQ2D::RenderMode mode, const ZT_Rendition& pen, const std::vector<Point>& points) {
        Start(mode);
        Draw(pen, points);
        return scene.Read();
    }

    // Public, so that tests can flush, read or change the scene between drawings.
    HQScene scene;
};

}  // namespace Brivant::Graphics::Testing
