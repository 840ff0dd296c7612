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
        // A logical window of `scale` pixels a unit from the origin, and where the view maps a logical point: the
        // logical rectangle onto the mapped one.
        const ZT_Int_Rectangle logicalWindow{0, 63 / e.scale, 0, 47 / e.scale};
        const ZT_Int_Rectangle mapped{0, 63 / e.scale * e.scale, 0, 47 / e.scale * e.scale};
        const auto window = [&](double x, double y) {
            if (!e.logical)
                return std::pair{x, y};
            return std::pair{(x - logicalWindow.left) * e.scale + mapped.left,
                             (y - logicalWindow.bottom) * e.scale + mapped.bottom};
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

/// The length of the ellipse of radii `rx` and `ry` from angle `from` to angle `to`: the integral of its speed, by
/// Simpson's rule over `steps` (even) pieces.
double LengthAlong(double rx, double ry, double from, double to, int steps) {
    const auto speed = [&](double t) { return std::hypot(rx * std::sin(t), ry * std::cos(t)); };
    const double h = (to - from) / steps;
    double sum = speed(from) + speed(to);
    for (int i = 1; i < steps; ++i)
        sum += (i % 2 == 1 ? 4 : 2) * speed(from + i * h);
    return sum * h / 3;
}

// A line type along an arc whose ellipse lies far beyond the window runs on from the arc's start, or from its end when
// the rendition measures arcs from their ends, as along an arc drawn near: the host lays it along the whole arc. The
// arc is drawn as the runs of its pieces near the window, and each run started the pattern afresh, so the dashes lay
// where the length of the arc before the run had no part. A circle of radius 1e9 pixels through the window position
// (32, 24) at a slant of 3 in 4, and an ellipse of radii 2e9 and 5e8 whose top lies on row 24, in dashes and gaps of
// 10 pixels: a pixel lies on the arc at the ellipse's length from the start to the angle of the pixel's centre, and is
// inked where that length falls in a dash. A start length that reaches from far off to past the window position is
// drawn solid up to there and the pattern starts at its end, and an end length from before it on is solid; with end
// dots both are left out but for a dot where the whole arc begins or ends. A start length below 0 is none, as the host
// takes it; the runs took the pattern moved along by its size (2 to 43 pixels a picture inked in gaps or dash columns
// left blank). An offset below 0 starts the pattern that far along the arc, as the host lays it along an arc drawn
// near; the runs took it as none.
TEST_P(FarArcs3D, LineTypesRunOnFromTheArcsStart) {
    constexpr double kTurn = 2 * std::numbers::pi;
    constexpr double kDash = 10;
    constexpr double kPattern = 2 * kDash;
    struct Shape {
        const char* name;
        ZT_DCI_Point center, radii;
        double through;  ///< The angle at the window position (32, 24).
    };
    const Shape shapes[] = {
        {"circle", {32 - 600'000'000, 24 - 800'000'000, 0}, {1'000'000'000, 1'000'000'000, 0}, kSlant},
        {"ellipse", {32, 24 - 500'000'000, 0}, {2'000'000'000, 500'000'000, 0}, kUp},
    };
    struct Sweep {
        const char* name;
        double before, after;  ///< Radians from the window position to the start and to the end.
        bool fromEnd;
    };
    // Starts and ends that leave the window at lengths along the arc that are no whole number of patterns.
    const Sweep sweeps[] = {
        {"about the window", -0.25, 0.25 + 3.3e-9, false},
        {"about the window, from its end", -0.25 - 4.1e-9, 0.25, true},
        // The whole ellipse from the window position itself: the pattern's start and end meet in the window.
        {"whole, closing in the window", 0, kTurn, false},
    };
    // How far past the window position, along the arc from where the pattern is measured, the start length reaches,
    // and how far before it the end length begins; none for a length left at 0.
    constexpr double kPastWindow = 12.5;
    struct Ends {
        const char* name;
        bool start, end;
        ZT_End_Mode mode;
        double below = 0;   ///< A start length below 0, which is none.
        double offset = 0;  ///< An offset below 0, which starts the pattern that far along the arc.
    };
    const Ends kEnds[] = {
        {"pattern alone", false, false, ZT_End_Mode::Solid},
        {"start length into the window", true, false, ZT_End_Mode::Solid},
        {"end length into the window", false, true, ZT_End_Mode::Solid},
        {"start length into the window, end dots", true, false, ZT_End_Mode::Dots},
        {"end length into the window, end dots", false, true, ZT_End_Mode::Dots},
        {"start length below 0", false, false, ZT_End_Mode::Solid, -7.5},
        {"offset below 0", false, false, ZT_End_Mode::Solid, 0, -7.5},
    };
    for (const bool device3D : {true, false}) {
        for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced}) {
            // Below Advanced the 3D device hands its arcs in pixels to the host as they come.
            if (device3D && (level == Level::Basic || level == Level::Medium))
                continue;
            const std::unique_ptr<Host::View> view = OpenGatedView(Module(), GetParam(), level, device3D, 64, 48, 1);
            for (const Shape& shape : shapes) {
                const PixelEllipse ellipse{double(shape.center.x), double(shape.center.y), double(shape.radii.x),
                                           double(shape.radii.y)};
                const double rx = ellipse.rx;
                const double ry = ellipse.ry;
                for (const int weight : {1, 5}) {
                    for (const Sweep& sweep : sweeps) {
                        const double start = shape.through + sweep.before;
                        const double end = shape.through + sweep.after;
                        // The lengths along the arc to the window position and of the whole arc, taken once, finely.
                        const double toWindow = LengthAlong(rx, ry, start, shape.through, 1 << 16);
                        const double total = LengthAlong(rx, ry, start, end, 1 << 16);
                        // The window position from where the pattern is measured; a whole ellipse's lies at both ends.
                        const double measured = sweep.fromEnd ? total - toWindow : toWindow;
                        const double endsAt = measured > 0 ? measured : total;
                        for (const Ends& ends : kEnds) {
                            const double startLength = ends.start ? measured + kPastWindow : 0;
                            const double endLength = ends.end ? total - endsAt + kPastWindow : 0;
                            ZT_Rendition rendition = RenditionOf(*view, {"dashed", kRed, weight, false});
                            rendition.set_line_type_set(
                                ZT_Line_Type_Set({ZT_Line_Type(ZT_Line_Type_Pattern({kDash, -kDash}, ends.mode), 1,
                                                               startLength + ends.below, endLength, ends.offset)}));
                            rendition.set_arc_from_end(sweep.fromEnd);
                            const Picture picture = PictureOnEither(*view, device3D, kPaper, {}, [&] {
                                view->Draw(ZT_Actions::EllipticalArcDCI, rendition, shape.center, shape.radii, start,
                                           end, 0.0, nullptr);
                            });
                            const std::string name =
                                std::format("{} device, {}, {}, weight {}, {}, {}", device3D ? "3D" : "2D",
                                            NameOf(level), shape.name, weight, sweep.name, ends.name);
                            SCOPED_TRACE(name);
                            // A dash inks pixels whose centres lie within half its weight and a pixel and a half, its
                            // smooth edge, of its course and of its ends; inside its gap by more than that nothing is
                            // inked, and within its middle every column that it crosses is.
                            const double reach = weight / 2.0 + 1.5;
                            // An end dot may be a square of the line's weight, whose corners reach further.
                            const double dotReach = weight * std::numbers::sqrt2 / 2 + 1.5;
                            const CourseMisses misses =
                                MissesOfCourse(picture, kPaper, ellipse,
                                               ends.mode == ZT_End_Mode::Dots ? dotReach : reach, true, 4, 59);
                            EXPECT_EQ(misses.strays, 0) << KeepPicture(picture, name);
                            // Basic draws the pieces' polylines solid and thin, their weight and line type left out.
                            if (!device3D && level == Level::Basic)
                                continue;
                            // What the line type lays at the pixel centre (x, y), by the length along the arc to it
                            // from where the pattern is measured; nothing is held within `reach` of where that
                            // changes. Each pixel's angle lies within a hair of the window position's. Just before the
                            // start of a whole ellipse lies its end.
                            enum class Laid { Dash, Gap, Either };
                            const auto laidAt = [&](double x, double y) {
                                const double angle = std::atan2((y - ellipse.cy) / ry, (x - ellipse.cx) / rx);
                                const double closest = shape.through + std::remainder(angle - shape.through, kTurn);
                                double along = toWindow + LengthAlong(rx, ry, shape.through, closest, 8);
                                if (along < 0)
                                    along += total;
                                const double at = sweep.fromEnd ? total - along : along;
                                const double bodyEnd = total - endLength;
                                const auto closeTo = [&](double length) { return std::abs(at - length) <= reach; };
                                if (closeTo(0) || closeTo(total) || closeTo(startLength) || closeTo(bodyEnd))
                                    return Laid::Either;
                                if (at < startLength || at > bodyEnd)
                                    return ends.mode == ZT_End_Mode::Dots ? Laid::Gap : Laid::Dash;
                                const double inPattern = std::fmod(at - startLength + ends.offset + kPattern, kPattern);
                                if (inPattern < reach || std::abs(inPattern - kDash) <= reach ||
                                    inPattern > kPattern - reach)
                                    return Laid::Either;
                                return inPattern < kDash ? Laid::Dash : Laid::Gap;
                            };
                            int inGaps = 0;
                            int missedDashes = 0;
                            for (int x = 4; x < 60; ++x) {
                                int nearest = 0;
                                bool inked = false;
                                for (int y = 0; y < picture.Height(); ++y) {
                                    if (ellipse.FromCourse(x + 0.5, y + 0.5) <
                                        ellipse.FromCourse(x + 0.5, nearest + 0.5))
                                        nearest = y;
                                    if (Host::ColorDistance(picture.AtDevice(x, y), kPaper) < 64)
                                        continue;
                                    inked = true;
                                    inGaps += laidAt(x + 0.5, y + 0.5) == Laid::Gap;
                                }
                                missedDashes += !inked && laidAt(x + 0.5, nearest + 0.5) == Laid::Dash;
                            }
                            EXPECT_EQ(inGaps, 0) << KeepPicture(picture, name);
                            EXPECT_EQ(missedDashes, 0) << KeepPicture(picture, name);
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
