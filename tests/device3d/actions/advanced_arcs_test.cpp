// Elliptical arcs of the 3D device at Advanced, in Quib mode with the draw-order byte set, where they take the 2D
// pipeline's arc renderer or the host's routine by the same rules as on the 2D device: each arc is drawn as the 2D
// device draws it, in a plain picture, in a long-term section, on a device of twice the pixels and in logical units.
#include <zarvo/contour_set.h>
#include <zarvo/line_type.h>
#include <zarvo/material.h>

#include <algorithm>
#include <cmath>
#include <format>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using AdvancedArcs3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(AdvancedArcs3D);

struct ArcCase {
    const char* name;
    ZT_Point center, radii;
    double start, end, rotation;
    uint32_t color;
    std::function<void(ZT_Rendition&)> style;
    bool integerPoints = false;  ///< Through the DCI record, in place of the DC one.
};

/// Ten logical units to a pixel over the whole view, for the logical variant, which draws through the DCI record.
constexpr ZT_Int_Rectangle kLogicalWindow{0, 1600, 0, 1200};
constexpr ZT_Int_Rectangle kMappedWindow{0, 160, 0, 120};

/// A 160 x 120 view at Advanced, through the 3D device or the 2D device.
std::unique_ptr<Host::View> OpenView(const Host::DriverModule& module, const ApiSetup& setup, bool device3D,
                                     const PictureVariant& variant) {
    auto view = OpenGatedView(module, setup, Level::Advanced, device3D, 160, 120, variant.scale);
    // The driver keeps the logical window only while the retained mode is on.
    if (variant.logical)
        view->Get(Options::Enable2DRetainMode)(true);
    return view;
}

/// One picture of `draw`.
Picture DrawnOn(Host::View& view, bool device3D, const PictureVariant& variant,
                const std::function<void(Host::View&)>& draw) {
    PictureSection section{.longTerm = variant.longTerm};
    if (variant.logical)
        section.logicalWindow.emplace(kLogicalWindow, kMappedWindow);
    return PictureOnEither(view, device3D, kPaper, section, [&] { draw(view); });
}

TEST_P(AdvancedArcs3D, AreDrawnAsThe2DDeviceDrawsThem) {
    constexpr double kTurn = 2 * std::numbers::pi;
    const ZT_Glow_Material glow({Rgb(0xB04DA3FF), Rgb(kBlue), 3});
    const ZT_Contour_Set rightPart({{{60, 20}, {150, 20}, {150, 110}, {60, 110}}});
    const ArcCase cases[] = {
        {"open", {80, 60}, {30, 30}, 0.3, 2.2, 0, 0xFF000000, {}},
        {"whole ellipse of integer points", {80, 60}, {50, 25}, 0, kTurn, 0, 0xFF000000, {}, true},
        // Flattened to a segment by the renderer, and left to the host where the axes are too unequal.
        {"very flat", {80, 60}, {60, 0.4f}, 0, kTurn, 0, 0xFF000000, {}},
        {"small", {80, 60}, {1.5f, 1}, 0, kTurn, 0, 0xFF000000, {}},
        {"below half a pixel", {80, 60}, {0.3f, 0.4f}, 0, kTurn, 0, 0xFF000000, {}},
        {"turned", {80, 60}, {50, 15}, 0.5, 3.5, 0.6, 0xFF0000FF, {}},
        {"swept backwards", {80, 60}, {30, 30}, 2.2, 0.3, 0, 0xFF000000, {}},
        {"wide", {80, 60}, {40, 30}, 0.2, 2.5, 0, 0xFF000000, [](ZT_Rendition& pen) { pen.set_line_weight(6); }},
        {"wide and flat",
         {80, 60},
         {60, 3},
         0,
         kTurn,
         0,
         0xFF000000,
         [](ZT_Rendition& pen) { pen.set_line_weight(6); }},
        // The host's patterns go to the host, a line type to the renderer.
        {"dashed",
         {80, 60},
         {40, 30},
         0,
         kTurn,
         0,
         0xFF000000,
         [](ZT_Rendition& pen) { pen.set_line_pattern(ZT_Line_Pattern::Dashed); }},
        {"of a line type",
         {80, 60},
         {40, 30},
         0,
         kTurn,
         0,
         0xFF000000,
         [](ZT_Rendition& pen) {
             pen.set_line_type_set(ZT_Line_Type_Set({ZT_Line_Type(ZT_Line_Type_Pattern(std::vector<double>{8, -4}))}));
         }},
        {"translucent and wide",
         {80, 60},
         {40, 30},
         0,
         kTurn,
         0,
         0x80FF0000,
         [](ZT_Rendition& pen) { pen.set_line_weight(8); }},
        {"glowing", {80, 60}, {30, 20}, 0, kTurn, 0, 0xFF000000, [&](ZT_Rendition& pen) { pen.set_material(glow); }},
        // A dot in the glow's colours.
        {"glowing, below half a pixel",
         {80, 60},
         {0.3f, 0.4f},
         0,
         kTurn,
         0,
         0xFF000000,
         [&](ZT_Rendition& pen) { pen.set_material(glow); }},
        {"clipped, translucent and wide",
         {80, 60},
         {40, 30},
         0,
         kTurn,
         0,
         0x8000A000,
         [&](ZT_Rendition& pen) {
             pen.set_complex_clip(rightPart);
             pen.set_line_weight(5);
         }},
    };
    const PictureVariant variants[] = {
        {"plain", false, 1}, {"long-term", true, 1}, {"twice the pixels", false, 2}, {"logical", false, 1, true}};
    for (const PictureVariant& variant : variants) {
        const std::unique_ptr<Host::View> view3D = OpenView(Module(), GetParam(), true, variant);
        const std::unique_ptr<Host::View> view2D = OpenView(Module(), GetParam(), false, variant);
        for (const ArcCase& arc : cases) {
            const auto draw = [&](Host::View& view) {
                ZT_Rendition pen = view.Pen(arc.color);
                if (arc.style)
                    arc.style(pen);
                if (variant.logical) {
                    // The host's logical integers, ten to a pixel.
                    pen.set_integer_coordinates(true);
                    const ZT_DCI_Point center{int32_t(std::lround(arc.center.x * 10)),
                                              int32_t(std::lround(arc.center.y * 10)), 0};
                    const ZT_DCI_Point radii{int32_t(std::lround(arc.radii.x * 10)),
                                             int32_t(std::lround(arc.radii.y * 10)), 0};
                    view.Draw(ZT_Actions::EllipticalArcDCI, pen, center, radii, arc.start, arc.end, arc.rotation,
                              nullptr);
                } else if (arc.integerPoints) {
                    const ZT_DCI_Point center{int32_t(arc.center.x), int32_t(arc.center.y), 0};
                    const ZT_DCI_Point radii{int32_t(arc.radii.x), int32_t(arc.radii.y), 0};
                    view.Draw(ZT_Actions::EllipticalArcDCI, pen, center, radii, arc.start, arc.end, arc.rotation,
                              nullptr);
                } else {
                    view.Draw(ZT_Actions::EllipticalArcDC, pen, arc.center, arc.radii, arc.start, arc.end, arc.rotation,
                              nullptr);
                }
            };
            const std::string label = std::format("{}, {}", arc.name, variant.name);
            SCOPED_TRACE(label);
            const Picture picture = DrawnOn(*view3D, true, variant, draw);
            const Picture expected = DrawnOn(*view2D, false, variant, draw);
            EXPECT_GT(InkedPixels(expected, kPaper), 0);
            EXPECT_TRUE(SamePicture(picture, expected, 8)) << KeepPicture(picture.Enlarged(2), label);
        }
    }
}

/// An arc whose end angle lies below its start angle runs anticlockwise from its start through a whole turn less the
/// difference, as the host's routine and the renderer draw it; a difference of a whole turn or more either way is the
/// whole ellipse. Each is drawn at Advanced by the renderer, by the host's routine (the gate closed), and on the 2D
/// device, and checked against the curve: every pixel of ink lies on the part of the ellipse that the arc covers, and
/// that part is inked without a gap.
TEST_P(AdvancedArcs3D, DrawArcsSweptBackwardsAnticlockwiseFromTheirStart) {
    constexpr double kTurn = 2 * std::numbers::pi;
    struct Swept {
        const char* name;
        double start, end;
        float rx, ry;
        double from, sweep;  ///< The part of the ellipse that the arc covers.
    };
    const Swept arcs[] = {
        {"forwards", 0.3, 2.2, 40, 40, 0.3, 1.9},
        {"backwards", 2.2, 0.3, 40, 40, 2.2, kTurn - 1.9},
        {"backwards by a hair", 0.1, 0.05, 40, 40, 0.1, kTurn - 0.05},
        {"backwards by a hair, an ellipse", 0.1, 0.05, 40, 30, 0.1, kTurn - 0.05},
        // The gap is narrower than what the host's path adds to an open arc's two ends.
        {"backwards by less than the ends grow", 3, 3 - 0.0078, 46.5f, 46.5f, 3, kTurn - 0.0078},
        {"a whole turn", 0, kTurn, 40, 30, 0, kTurn},
        {"a whole turn backwards", 0, -kTurn, 40, 30, 0, kTurn},
        {"more than a turn backwards", 0, -7, 40, 40, 0, kTurn},
    };
    struct Path {
        const char* name;
        bool device3D;
        bool gateOpen;
    };
    constexpr Path kPaths[] = {{"renderer", true, true}, {"host", true, false}, {"2D device", false, true}};
    constexpr ZT_Point_D kCenter{80.5, 60.5, 0};
    for (const Path& path : kPaths) {
        const std::unique_ptr<Host::View> view = OpenView(Module(), GetParam(), path.device3D, {"plain", false, 1});
        if (!path.gateOpen)
            view->Get(Options::SetQuibMode)(false, &view->Device());
        for (const Swept& arc : arcs) {
            const std::string label = std::format("{}, {}", arc.name, path.name);
            SCOPED_TRACE(label);
            const Picture picture = DrawnOn(*view, path.device3D, {"plain", false, 1}, [&](Host::View& on) {
                const ZT_Point center{float(kCenter.x), float(kCenter.y), 0};
                on.Draw(ZT_Actions::EllipticalArcDC, on.Pen(0xFF000000), center, ZT_Point{arc.rx, arc.ry, 0}, arc.start,
                        arc.end, 0.0, nullptr);
            });
            // The curve every tenth of a pixel of its length.
            std::vector<std::pair<double, double>> curve;
            const int samples = int(arc.sweep * std::max(arc.rx, arc.ry) * 10);
            for (int i = 0; i <= samples; ++i) {
                const double t = arc.from + arc.sweep * i / samples;
                curve.emplace_back(kCenter.x + arc.rx * std::cos(t), kCenter.y + arc.ry * std::sin(t));
            }
            // Whole coordinates name pixel centres or pixel corners by the path; either is near enough.
            const auto distance = [&](double x, double y) {
                double nearest = 1e9;
                for (const auto& [cx, cy] : curve)
                    nearest = std::min({nearest, std::hypot(cx - x, cy - y), std::hypot(cx - x - 0.5, cy - y - 0.5)});
                return nearest;
            };
            const auto inked = [&](int x, int y) {
                return x >= 0 && y >= 0 && x < picture.Width() && y < picture.Height() &&
                       Host::ColorDistance(picture.AtDevice(x, y), kPaper) > 60;
            };
            int stray = 0;
            for (int y = 0; y < picture.Height(); ++y)
                for (int x = 0; x < picture.Width(); ++x)
                    stray += inked(x, y) && distance(x, y) > 1.6;
            int gaps = 0;
            for (size_t i = 0; i < curve.size(); i += 20) {
                const auto [cx, cy] = curve[i];
                bool covered = false;
                for (int dy = -2; dy <= 2 && !covered; ++dy)
                    for (int dx = -2; dx <= 2 && !covered; ++dx)
                        covered =
                            inked(int(std::floor(cx)) + dx, int(std::floor(cy)) + dy) &&
                            std::min(std::hypot(std::floor(cx) + dx - cx, std::floor(cy) + dy - cy),
                                     std::hypot(std::floor(cx) + dx + 0.5 - cx, std::floor(cy) + dy + 0.5 - cy)) <= 1.6;
                gaps += !covered;
            }
            EXPECT_EQ(stray, 0) << KeepPicture(picture.Enlarged(2), label);
            EXPECT_EQ(gaps, 0) << KeepPicture(picture.Enlarged(2), label);
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
