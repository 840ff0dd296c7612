// A seeded mix of 2D primitives through the 3D device at Medium and Advanced, in Quib mode with the draw-order byte
// set, where every one of them takes the 2D pipeline or the host by the same rules as on the 2D device: lines (wide,
// dashed by the driver, in line types), one-colour lines, strips flat and shaded, dots, markers, arcs and convex
// polygons, opaque and translucent over each other, drawn as the 2D device draws them, in a plain picture, in a
// long-term section and on a device of twice the pixels. (Below Advanced the 3D device hands arcs to the host and
// refuses line types, so Medium draws neither.)
#include <zarvo/line_type.h>

#include <cmath>
#include <format>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using MixedSheet3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(MixedSheet3D);

/// Forty primitives of the kinds above, from `seed`, over a 160 x 120 window; arcs and line types only when
/// `advanced`.
void DrawMix(Host::View& view, uint32_t seed, bool advanced) {
    std::mt19937 random(seed);
    const auto between = [&](float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(random);
    };
    const auto pick = [&](int count) { return static_cast<int>(random() % static_cast<uint32_t>(count)); };
    constexpr uint32_t kColors[] = {0xFFFF0000, 0xFF00A000, 0xFF0000FF, 0x80FF0000,
                                    0x8000A000, 0x800000FF, 0xFF000000, 0x40FF00FF};
    const auto color = [&] { return kColors[pick(8)]; };
    // Whole coordinates and half-pixel ones in x.
    const auto point = [&] {
        return ZT_Point{std::round(between(0, 160)) + (pick(2) ? 0.5f : 0.0f), std::round(between(0, 120)), 0};
    };
    const auto points = [&](int count) {
        std::vector<ZT_Point> drawn;
        for (int i = 0; i < count; ++i)
            drawn.push_back(point());
        return drawn;
    };
    enum Kind { Line, OneColorLine, Strip, ShadedStrip, Dot, Markers, Arc, Polygon, kKinds };
    for (int primitive = 0; primitive < 40; ++primitive) {
        ZT_Rendition pen = view.Pen(color());
        switch (static_cast<Kind>(pick(kKinds))) {
            case Line:
            case OneColorLine: {
                if (pick(2))
                    pen.set_line_weight(2 + pick(6));
                if (pick(4) == 0)
                    pen.set_line_pattern(ZT_Line_Pattern::Selection);
                const std::vector<double> dashes{double(2 + pick(8)), -double(1 + pick(5))};
                if (pick(3) == 0 && advanced)
                    pen.set_line_type_set(ZT_Line_Type_Set({ZT_Line_Type(ZT_Line_Type_Pattern(dashes))}));
                const std::vector<ZT_Point> line = points(2 + pick(4));
                const int count = static_cast<int>(line.size());
                if (pick(2)) {
                    view.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, count, line.data());
                } else {
                    const ZT_RGB32 first = Rgb(color());
                    view.Draw(ZT_Actions::ColorizedPolyline<ZT_Space::kDC>, pen, count, line.data(), &first, true);
                }
                break;
            }
            case Strip:
            case ShadedStrip: {
                const std::vector<ZT_Point> strip = points(3 + pick(3));
                const int count = static_cast<int>(strip.size());
                if (pick(2)) {
                    view.Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, count, strip.data());
                } else {
                    std::vector<ZT_RGB32> corners;
                    for (int i = 0; i < count; ++i)
                        corners.push_back(Rgb(color()));
                    view.Draw(ZT_Actions::GouraudPolytriangle<ZT_Space::kDC>, pen, count, strip.data(), corners.data());
                }
                break;
            }
            case Dot: {
                const ZT_RGB32 dot = pen.color();
                view.Draw(ZT_Actions::Dot<ZT_Space::kDC>, pen, point(), &dot);
                break;
            }
            case Markers: {
                std::vector<ZT_DCI_Point> marks;
                for (int i = 0; i < 5; ++i)
                    marks.push_back({int32_t(between(0, 160)), int32_t(between(0, 120)), 0});
                view.Draw(ZT_Actions::Polymarker2DI, pen, 5, marks.data());
                break;
            }
            case Arc: {
                if (pick(2))
                    pen.set_line_weight(2 + pick(5));
                const ZT_Point center = point();
                const ZT_Point radii{between(2, 40), between(2, 40), 0};
                const double start = between(0, 6);
                const double end = between(0, 7);
                const double rotation = between(0, 3);
                if (advanced)
                    view.Draw(ZT_Actions::EllipticalArcDC, pen, center, radii, start, end, rotation, nullptr);
                break;
            }
            case Polygon: {
                // Convex: corners on a circle.
                const ZT_Point center = point();
                const float radius = between(3, 30);
                const int corners = 3 + pick(8);
                std::vector<ZT_Point> outline;
                for (int i = 0; i < corners; ++i) {
                    const float angle = 6.2831853f * float(i) / float(corners);
                    outline.push_back({center.x + radius * std::cos(angle), center.y + radius * std::sin(angle), 0});
                }
                view.Draw(ZT_Actions::Polygon2D, pen, corners, outline.data(), nullptr);
                break;
            }
            case kKinds: break;
        }
    }
}

TEST_P(MixedSheet3D, IsDrawnAsThe2DDeviceDrawsIt) {
    const PictureVariant variants[] = {{"plain", false, 1}, {"long-term", true, 1}, {"twice the pixels", false, 2}};
    for (const Level level : {Level::Medium, Level::Advanced}) {
        for (const PictureVariant& variant : variants) {
            const std::unique_ptr<Host::View> view3D =
                OpenGatedView(Module(), GetParam(), level, true, 160, 120, variant.scale);
            const std::unique_ptr<Host::View> view2D =
                OpenGatedView(Module(), GetParam(), level, false, 160, 120, variant.scale);
            const PictureSection section{.longTerm = variant.longTerm};
            for (uint32_t seed = 1; seed <= 12; ++seed) {
                const std::string label = std::format("{}, {}, seed {}", NameOf(level), variant.name, seed);
                SCOPED_TRACE(label);
                const bool advanced = level == Level::Advanced;
                const Picture picture =
                    PictureOnEither(*view3D, true, kPaper, section, [&] { DrawMix(*view3D, seed, advanced); });
                const Picture expected =
                    PictureOnEither(*view2D, false, kPaper, section, [&] { DrawMix(*view2D, seed, advanced); });
                EXPECT_GT(InkedPixels(expected, kPaper), 2000);
                EXPECT_TRUE(SamePicture(picture, expected, 8)) << KeepPicture(picture.Enlarged(3), label);
            }
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
