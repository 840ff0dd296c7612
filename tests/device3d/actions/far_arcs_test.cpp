// An arc whose ellipse the view maps far beyond the window, its radius a billion pixels or more, crosses the window on
// its course. Its centre was narrowed to floats, which step by 64 pixels a billion pixels off, and the GPU arc measured
// its pixels from that centre in single precision: a thin circle of a billion pixels filled the window's whole lower
// half, in integers and in logical units, and the host's pieces lay rows off its course. On both devices, at every
// level.
#include <cmath>
#include <format>
#include <memory>
#include <numbers>
#include <string>
#include <utility>

#include "actions_3d_fixture.h"
#include "support/ellipse_course.h"

namespace Brivant::Graphics::Testing {
namespace {

using FarArcs3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(FarArcs3D);

constexpr LinePen kPens[] = {
    {"thin opaque", kRed, 1, false},
    {"wide translucent", 0x800000FF, 5, false},
    {"glowing", 0xFF00A000, 1, true},
};

/// An ellipse that passes through the window position (32, 24) + `pixelCentre` of the point (32, 24) at the angle
/// `through`, in the units of its points.
struct FarEllipse {
    const char* name;
    ZT_Space space;  ///< DCI or DC.
    bool logical;
    int scale;  ///< Window pixels a logical unit, for logical points.
    double centerX, centerY, rx, ry;
    double through;  ///< Radians.
};

// 3-4-5: a circle of radius 5 k through a point 3 k and 4 k from its centre crosses there at a slant of 3 in 4.
constexpr double kSlant = 0.9272952180016122;  // atan2(4, 3)
constexpr double kUp = std::numbers::pi / 2;
constexpr FarEllipse kEllipses[] = {
    {"circle in pixels, integers", ZT_Space::kDCI, false, 1, 32 - 6e8, 24 - 8e8, 1e9, 1e9, kSlant},
    {"ellipse in pixels, integers", ZT_Space::kDCI, false, 1, 32, 24 - 5e8, 2e9, 5e8, kUp},
    {"circle in pixels, floats", ZT_Space::kDC, false, 1, 32 - 12'582'912, 24 - 16'777'216, 20'971'520, 20'971'520,
     kSlant},
    {"logical circle", ZT_Space::kDCI, true, 1, 32 - 6e8, 24 - 8e8, 1e9, 1e9, kSlant},
    // 7 pixels a unit: a radius of 14 billion pixels.
    {"magnified logical circle", ZT_Space::kDCI, true, 7, 4, 3 - 2e9, 2e9, 2e9, kUp},
};

TEST_P(FarArcs3D, CrossTheWindowOnTheirCourse) {
    constexpr double kTurn = 2 * std::numbers::pi;
    for (const FarEllipse& e : kEllipses) {
        // A logical window of `scale` pixels a unit from the origin, and where the view maps a logical point: about the
        // middles of the two rectangles, the logical one's halved in integers.
        const ZT_Int_Rectangle logicalWindow{0, 63 / e.scale, 0, 47 / e.scale};
        const ZT_Int_Rectangle mapped{0, 63 / e.scale * e.scale, 0, 47 / e.scale * e.scale};
        const auto window = [&](double x, double y) {
            if (!e.logical)
                return std::pair{x, y};
            return std::pair{
                (x - (logicalWindow.left + logicalWindow.right) / 2) * e.scale + (mapped.left + mapped.right) * 0.5,
                (y - (logicalWindow.bottom + logicalWindow.top) / 2) * e.scale + (mapped.bottom + mapped.top) * 0.5};
        };
        const auto [cx, cy] = window(e.centerX, e.centerY);
        const PixelEllipse ellipse{cx, cy, e.rx * e.scale, e.ry * e.scale};
        PictureSection section;
        if (e.logical)
            section.logicalWindow = std::pair{logicalWindow, mapped};
        struct Sweep {
            const char* name;
            double start, end;
            bool shown;
        };
        const Sweep sweeps[] = {
            {"whole", 0, kTurn, true},
            {"about the window", e.through - 0.25, e.through + 0.25, true},
            {"backwards past a turn", e.through + 0.25 - kTurn, e.through - 0.25, false},
            {"away from the window", e.through + 0.25, e.through + kTurn - 0.25, false},
            // Angles beyond the floats' range, of a sweep of countless turns: the host takes it for a whole ellipse,
            // whose points all fall at one angle of no pixel here, and nothing is drawn.
            {"more turns than floats hold", 1e39, 3e39, false},
        };
        for (const bool device3D : {true, false}) {
            for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced}) {
                const std::unique_ptr<Host::View> view =
                    OpenGatedView(Module(), GetParam(), level, device3D, 64, 48, 1);
                // The driver keeps the logical window only while the retained mode is on.
                view->Get(Options::Enable2DRetainMode)(true);
                for (const LinePen& pen : kPens) {
                    // Below Advanced the 3D device hands its arcs to the host as they come, but for wide logical
                    // ones: the host's flattening is its own.
                    const bool below = level == Level::Basic || level == Level::Medium;
                    if (device3D && below && !(e.logical && pen.weight > 1))
                        continue;
                    ZT_Rendition rendition = RenditionOf(*view, pen);
                    rendition.set_integer_coordinates(e.logical);
                    for (const Sweep& sweep : sweeps) {
                        const Picture picture = PictureOnEither(*view, device3D, kPaper, section, [&] {
                            if (e.space == ZT_Space::kDC) {
                                const ZT_Point center{static_cast<float>(e.centerX), static_cast<float>(e.centerY), 0};
                                const ZT_Point radii{static_cast<float>(e.rx), static_cast<float>(e.ry), 0};
                                view->Draw(ZT_Actions::EllipticalArcDC, rendition, center, radii, sweep.start,
                                           sweep.end, 0.0, nullptr);
                            } else {
                                const ZT_DCI_Point center{static_cast<int32_t>(e.centerX),
                                                          static_cast<int32_t>(e.centerY), 0};
                                const ZT_DCI_Point radii{static_cast<int32_t>(e.rx), static_cast<int32_t>(e.ry), 0};
                                view->Draw(ZT_Actions::EllipticalArcDCI, rendition, center, radii, sweep.start,
                                           sweep.end, 0.0, nullptr);
                            }
                        });
                        const std::string name =
                            std::format("{}, {} device, {}, {}, {}", e.name, device3D ? "3D" : "2D", NameOf(level),
                                        pen.name, sweep.name);
                        SCOPED_TRACE(name);
                        // A thin line inks pixels whose centres lie within a pixel and a half of its course, a wider
                        // one half its weight more, a glowing one its glow more; each column it crosses is inked.
                        const double reach = 1.5 + (pen.weight - 1) / 2.0 + (pen.glow ? 4 : 0);
                        // The slanted circle leaves the window at its corners.
                        const CourseMisses misses = MissesOfCourse(picture, kPaper, ellipse, reach, sweep.shown, 4, 59);
                        EXPECT_EQ(misses.strays, 0) << KeepPicture(picture, name);
                        EXPECT_EQ(misses.gaps, 0) << KeepPicture(picture, name);
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
