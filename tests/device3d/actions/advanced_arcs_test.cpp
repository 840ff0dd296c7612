// Elliptical arcs of the 3D device at Advanced, in Quib mode with the draw-order byte set, where they take the 2D
// pipeline's arc renderer or the host's routine by the same rules as on the 2D device: each arc is drawn as the 2D
// device draws it, in a plain picture, in a long-term section, on a device of twice the pixels and in logical units.
#include <zarvo/contour_set.h>
#include <zarvo/line_type.h>
#include <zarvo/material.h>

#include <cmath>
#include <format>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using AdvancedArcs3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(AdvancedArcs3D);

constexpr uint32_t kPaper = 0xFFFFFFFF;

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

}  // namespace
}  // namespace Brivant::Graphics::Testing
