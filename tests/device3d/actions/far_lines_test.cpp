// A line given in integers or doubles whose points lie a billion pixels beyond the window on either side crosses the
// window where the same line of points near it does. Narrowed to single precision before the line was cut to the
// window, such points moved the whole line by some 8 pixels on the 2D pipeline. On both devices, which share it.
#include <cmath>
#include <concepts>
#include <format>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using FarLines3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(FarLines3D);

constexpr LinePen kPens[] = {
    {"thin opaque", kRed, 1, false},
    {"thin translucent", 0x800000FF, 1, false},
    {"wide translucent", 0x800000FF, 5, false},
    {"glowing", 0xFF00A000, 1, true},
};

/// Line y = x / 2 + 8: from near the window, and from a billion pixels off, in two points and in three.
template <class P>
struct OnTheLine {
    static constexpr P kNear[] = {{-100, -42, 0}, {200, 108, 0}};
    static constexpr P kFar[] = {{-1'000'000'000, -499'999'992, 0}, {1'000'000'000, 500'000'008, 0}};
    static constexpr P kFarBent[] = {kFar[0], {-500'000'000, -249'999'992, 0}, kFar[1]};
};

/// Along the far line from its first point, of a window position: the line's points (x, y) are drawn about the window
/// position (x + 0.5, y + 0.5), so it runs along Y = X / 2 + 8.25.
double AlongTheFarLine(double x, double y) {
    return ((x - 0.5 + 1e9) * 2 + (y - 0.5 + 499'999'992)) / std::sqrt(5.0);
}

/// What a picture of the far line in dashes of a `period` misses: its inked pixels that `stray(x, y, at)` finds off the
/// line or its dashes (the pixel's centre, and its place `at` in the period), and its bare columns whose centre on the
/// line lies where `due(phase)` asks for ink.
struct DashMisses {
    int strays = 0;
    int gaps = 0;
};

template <class Stray, class Due>
DashMisses MissesAlongTheFarLine(const Picture& picture, double period, Stray stray, Due due) {
    DashMisses misses;
    for (int x = 0; x < picture.Width(); ++x) {
        const double centreX = x + 0.5;
        bool inked = false;
        for (int y = 0; y < picture.Height(); ++y) {
            if (Host::ColorDistance(picture.AtDevice(x, y), kPaper) < 64)
                continue;
            inked = true;
            misses.strays += stray(centreX, y + 0.5, std::fmod(AlongTheFarLine(centreX, y + 0.5), period)) ? 1 : 0;
        }
        misses.gaps += !inked && due(std::fmod(AlongTheFarLine(centreX, centreX / 2 + 8.25), period)) ? 1 : 0;
    }
    return misses;
}

TEST_P(FarLines3D, ALineFromFarOffCrossesTheWindowWhereItsNearPointsDo) {
    for (const bool device3D : {true, false}) {
        for (const Level level : {Level::Fallback, Level::Advanced}) {
            const std::unique_ptr<Host::View> view = OpenGatedView(Module(), GetParam(), level, device3D, 64, 48, 1);
            for (const LinePen& pen : kPens) {
                ZT_Rendition rendition = RenditionOf(*view, pen);
                const auto drawn = [&]<ZT_Space S>(std::span<const ZT_Point_Of<S>> points) {
                    return PictureOnEither(*view, device3D, kPaper, {}, [&] {
                        view->Draw(ZT_Actions::Polyline<S>, rendition, static_cast<int>(points.size()), points.data());
                    });
                };
                const auto expectAsNear = [&]<ZT_Space S>(const char* space) {
                    using Line = OnTheLine<ZT_Point_Of<S>>;
                    const Picture expected = drawn.template operator()<S>(std::span(Line::kNear));
                    ASSERT_GT(InkedPixels(expected, kPaper), 64);
                    using Points = std::span<const ZT_Point_Of<S>>;
                    for (const Points points : {Points(Line::kFar), Points(Line::kFarBent)}) {
                        SCOPED_TRACE(std::format("{} device, {}, {}, {} in {} points", device3D ? "3D" : "2D",
                                                 NameOf(level), pen.name, space, points.size()));
                        const Picture picture = drawn.template operator()<S>(points);
                        EXPECT_EQ(PixelsApartFrom(picture, [&](int x, int y) { return expected.AtDevice(x, y); }), 0);
                    }
                };
                expectAsNear.template operator()<ZT_Space::kDCI>("integers");
                expectAsNear.template operator()<ZT_Space::k2DD>("doubles");
            }
        }
    }
}

// The same line in the host's logical integers, in a view of one logical unit a pixel, plain and shaded, at every
// level: the programs map a logical point as a float offset from the logical window's centre through a float matrix,
// which from a billion units off took the line across the window some 20 pixels from its course. The view maps
// logical (x, y) to the window position (x, y), so the line runs along Y = X / 2 + 8 in the window, and a thin line
// inks only pixels whose centres lie within a pixel and a half of it. At Basic the 3D device hands a wide
// logical line to its host in floats, and narrowed its points before the line was cut to the window: some 8 pixels
// off its course.
TEST_P(FarLines3D, ALogicalLineFromFarOffCrossesTheWindowWhereItsNearPointsDo) {
    constexpr ZT_Int_Rectangle kOneUnitAPixel{0, 63, 0, 47};
    const PictureSection section{.logicalWindow = std::pair{kOneUnitAPixel, kOneUnitAPixel}};
    const auto offCourse = [](const Picture& picture) {
        int off = 0;
        for (int x = 0; x < picture.Width(); ++x) {
            for (int y = 0; y < picture.Height(); ++y) {
                const bool inked = picture.AtDevice(x, y) != kPaper;
                off += inked && std::abs(y + 0.5 - ((x + 0.5) / 2 + 8)) > 1.5;
            }
        }
        return off;
    };
    using Line = OnTheLine<ZT_DCI_Point>;
    using Points = std::span<const ZT_DCI_Point>;
    for (const bool device3D : {true, false}) {
        for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced}) {
            const std::unique_ptr<Host::View> view = OpenGatedView(Module(), GetParam(), level, device3D, 64, 48, 1);
            // The driver keeps the logical window only while the retained mode is on.
            view->Get(Options::Enable2DRetainMode)(true);
            for (const LinePen& pen : kPens) {
                ZT_Rendition rendition = RenditionOf(*view, pen);
                rendition.set_integer_coordinates(true);
                const ZT_RGB32 colors[] = {Rgb(pen.color), Rgb(pen.color), Rgb(pen.color)};
                for (const bool shaded : {false, true}) {
                    const auto drawn = [&]<class P>(std::span<const P> points, const ZT_Rendition& pen) {
                        return PictureOnEither(*view, device3D, kPaper, section, [&] {
                            const int count = static_cast<int>(points.size());
                            constexpr ZT_Space kSpace = std::same_as<P, ZT_DCI_Point> ? ZT_Space::kDCI : ZT_Space::k2DD;
                            if (shaded)
                                view->Draw(ZT_Actions::GouraudPolyline<kSpace>, pen, count, points.data(), colors);
                            else
                                view->Draw(ZT_Actions::Polyline<kSpace>, pen, count, points.data());
                        });
                    };
                    const std::string name = std::format("{} device, {}, {}{}", device3D ? "3D" : "2D", NameOf(level),
                                                         pen.name, shaded ? ", shaded" : "");
                    // Without smoothing, at Basic, a logical line has its ends on pixel centres, while the far line
                    // runs on its course: there it is drawn as the line in pixels of the points half a pixel lower and
                    // to the left, since the pipeline draws a point in pixels at the middle of the pixel it names.
                    ZT_Rendition inPixels = rendition;
                    inPixels.set_integer_coordinates(false);
                    constexpr ZT_Point_D kNearInPixels[] = {{-100.5, -42.5, 0}, {199.5, 107.5, 0}};
                    const Picture expected = level == Level::Basic
                                                 ? drawn(std::span<const ZT_Point_D>(kNearInPixels), inPixels)
                                                 : drawn(Points(Line::kNear), rendition);
                    // At least one pixel in each column.
                    ASSERT_GE(InkedPixels(expected, kPaper), 64) << name;
                    for (const Points points : {Points(Line::kFar), Points(Line::kFarBent)}) {
                        SCOPED_TRACE(std::format("{}, {} points", name, points.size()));
                        const Picture picture = drawn(points, rendition);
                        if (pen.weight == 1 && !pen.glow) {
                            EXPECT_EQ(offCourse(picture), 0) << KeepPicture(picture, "off course");
                        }
                        EXPECT_EQ(PixelsApartFrom(picture, [&](int x, int y) { return expected.AtDevice(x, y); }), 0)
                            << KeepPicture(picture, name + " far") << KeepPicture(expected, name + " near");
                    }
                }
            }
        }
    }
}

// Logical lines from far off that the host lays out itself: in its dashes (8 pixels on and 4 off from the line's
// first point), shaded in a line type (6 on and 6 off) where the driver leaves line types of shaded lines to it, wide
// in a colour a segment, and on the 3D device with wide lines kept from the 2D pipeline, the wide outline of a closed
// line's area. Narrowed to floats whole, their points moved the line across the window some 8 pixels off its course;
// the host moved the outline inwards in floats, which at a billion pixels lose the move. The view maps logical (x, y)
// to the window position (x + 0.5, y + 0.5), so the line runs along Y = X / 2 + 8.25: every inked pixel lies within
// half the weight and a pixel of it (an outline, moved inwards by half its weight, within its weight and a pixel on the
// side of its area), a dash's within a pixel and half the weight of where the whole line's length puts its dashes, and
// every column whose centre on the line lies 2 to 4 pixels into a dash (any column, without dashes) is inked.
TEST_P(FarLines3D, ALogicalLineTheHostLaysOutFromFarOffCrossesTheWindowOnItsCourse) {
    constexpr ZT_Int_Rectangle kOneUnitAPixel{0, 63, 0, 47};
    const PictureSection section{.logicalWindow = std::pair{kOneUnitAPixel, kOneUnitAPixel}};
    enum class Kind { Dashed, ShadedInALineType, ColorASegment, Outline };
    struct Case {
        const char* name;
        Kind kind;
        int weight;
        double dash = 0;  ///< Pixels on, then off to the end of a period of 12.
    };
    constexpr double kPeriod = 12;
    constexpr Case kCases[] = {
        {"thin dashed", Kind::Dashed, 1, 8},
        {"wide dashed", Kind::Dashed, 5, 8},
        {"wide shaded in a line type", Kind::ShadedInALineType, 3, 6},
        {"wide in a colour a segment", Kind::ColorASegment, 5},
        {"wide outline of a closed line", Kind::Outline, 5},
    };
    const ZT_Line_Type_Set sixOnSixOff(std::vector{ZT_Line_Type(ZT_Line_Type_Pattern({6, -6}), 1, 0, 0, 0)});
    const double root5 = std::sqrt(5.0);
    // To the line's left (towards greater Y), of a window position.
    const auto leftOf = [&](double x, double y) { return ((y - 8.25) * 2 - x) / root5; };
    // The closed line's third corner lies to the line's right, and its area with it.
    constexpr ZT_DCI_Point kCorner{1'000'000'000, -1'000'000'000, 0};
    using Line = OnTheLine<ZT_DCI_Point>;
    const std::vector<ZT_DCI_Point> open(std::begin(Line::kFar), std::end(Line::kFar));
    const std::vector<ZT_DCI_Point> bent(std::begin(Line::kFarBent), std::end(Line::kFarBent));
    const std::vector<ZT_DCI_Point> closed{Line::kFar[0], Line::kFar[1], kCorner, Line::kFar[0]};
    // The 3D device with its gate to the 2D pipeline open, and shut (Quib mode off), where the engine path draws the
    // host's pieces; and the 2D device.
    struct Device {
        const char* name;
        bool device3D;
        bool gated;
    };
    constexpr Device kDevices[] = {
        {"3D device", true, true}, {"3D device, engine path", true, false}, {"2D device", false, true}};
    for (const auto& [deviceName, device3D, gated] : kDevices) {
        for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced}) {
            const std::unique_ptr<Host::View> view = OpenGatedView(Module(), GetParam(), level, device3D, 64, 48, 1);
            view->Get(Options::Enable2DRetainMode)(true);
            if (!gated) {
                view->Get(Options::SetQuibMode)(false, &view->Device());
                view->Establish();
            }
            // The host knows where its logical points land, as the driver does.
            view->Device().current_renderer_options().set_logical_mapping({kOneUnitAPixel, kOneUnitAPixel});
            for (const Case& test : kCases) {
                // The 3D device refuses line types below Advanced; at Basic the 2D device draws a shaded line solid.
                const bool typesLeftToHost = device3D ? level == Level::Advanced : level != Level::Basic;
                if (test.kind == Kind::ShadedInALineType && !typesLeftToHost)
                    continue;
                if (test.kind == Kind::Outline) {
                    if (!device3D)
                        continue;
                    ZT_Option_Table parameters;
                    parameters.add({"HQGEOM", static_cast<int32_t>(HQGeom::NoWideLines)});
                    view->Get(Options::DebuggingParameters)(parameters);
                    view->Establish();
                }
                ZT_Rendition rendition = RenditionOf(*view, {"opaque", kRed, test.weight, false});
                rendition.set_integer_coordinates(true);
                if (test.kind == Kind::Dashed)
                    rendition.set_line_pattern(ZT_Line_Pattern::Dashed);
                if (test.kind == Kind::ShadedInALineType)
                    rendition.set_line_type_set(sixOnSixOff);
                if (test.kind == Kind::Outline)
                    rendition.set_line_join(ZT_Line_Join::Outline);
                const double reach = 1 + test.weight / 2.0;
                using Lines = std::vector<std::vector<ZT_DCI_Point>>;
                const Lines lines = test.kind == Kind::Outline ? Lines{closed} : Lines{open, bent};
                for (const std::vector<ZT_DCI_Point>& line : lines) {
                    for (const bool doubles : {false, true}) {
                        const std::string name = std::format("{}, {}, {}, {} points in {}", deviceName, NameOf(level),
                                                             test.name, line.size(), doubles ? "doubles" : "integers");
                        SCOPED_TRACE(name);
                        std::vector<ZT_Point_D> wide;
                        for (const ZT_DCI_Point& point : line)
                            wide.push_back({double(point.x), double(point.y), double(point.z)});
                        const std::vector<ZT_RGB32> colors(line.size(), Rgb(kRed));
                        const int count = static_cast<int>(line.size());
                        const Picture picture = PictureOnEither(*view, device3D, kPaper, section, [&] {
                            const auto draw = [&]<ZT_Space S>(const ZT_Point_Of<S>* points) {
                                if (test.kind == Kind::ColorASegment)
                                    view->Draw(ZT_Actions::ColorizedPolyline<S>, rendition, count, points,
                                               colors.data(), false);
                                else if (test.kind == Kind::ShadedInALineType)
                                    view->Draw(ZT_Actions::GouraudPolyline<S>, rendition, count, points, colors.data());
                                else
                                    view->Draw(ZT_Actions::Polyline<S>, rendition, count, points);
                            };
                            if (doubles)
                                draw.template operator()<ZT_Space::k2DD>(wide.data());
                            else
                                draw.template operator()<ZT_Space::kDCI>(line.data());
                        });
                        const DashMisses misses = MissesAlongTheFarLine(
                            picture, kPeriod,
                            [&](double x, double y, double at) {
                                const double left = leftOf(x, y);
                                const bool onCourse = test.kind == Kind::Outline ? left <= 1 && left >= -test.weight - 1
                                                                                 : std::abs(left) <= reach;
                                const bool inDash = test.dash == 0 || at < test.dash + reach || at > kPeriod - reach;
                                return !onCourse || !inDash;
                            },
                            [&](double phase) { return test.dash == 0 || (phase >= 2 && phase <= 4); });
                        EXPECT_EQ(misses.strays, 0) << KeepPicture(picture, name);
                        EXPECT_EQ(misses.gaps, 0) << KeepPicture(picture, name);
                    }
                }
            }
        }
    }
}

// A line in a line type from far off, 6 pixels on and 6 off from its first point a billion pixels away, given in
// integers and in doubles: the programs walked its pattern in single precision, which lost the pattern's place and
// the line's course, and the processor's walk drew so long a line solid. Where it crosses the window its dashes lie
// where its whole length puts them. The line's points (x, y) are drawn about the window position (x + 0.5, y + 0.5),
// so it runs along Y = X / 2 + 8.25, and a pixel centre at distance s along it from the first point lies in a dash when
// s is less than 6 past a multiple of 12. Every inked pixel lies on the line (within 1.5 pixels, more for the width and
// the glow) and in a dash (within a pixel of its ends, more for the width and the glow), and every column whose
// centre on the line lies 2 to 4 pixels into a dash is inked. At Medium, which walks every line type on the processor,
// the picture is the near line's whose pattern starts as far into it as the far line has come.
TEST_P(FarLines3D, ALineInALineTypeFromFarOffShowsTheDashesOfItsWholeLength) {
    constexpr double kPeriod = 12;
    constexpr double kDash = 6;
    const double root5 = std::sqrt(5.0);
    const auto offLine = [&](double x, double y) { return std::abs((y - 8.25) * 2 - x) / root5; };
    const auto typed = [](double offset) {
        return ZT_Line_Type_Set(std::vector{ZT_Line_Type(ZT_Line_Type_Pattern({kDash, -kDash}), 1, 0, 0, offset)});
    };
    for (const bool device3D : {true, false}) {
        for (const Level level : {Level::Fallback, Level::Medium, Level::Advanced}) {
            // Below Advanced the 3D device refuses line types.
            if (device3D && level == Level::Medium)
                continue;
            const std::unique_ptr<Host::View> view = OpenGatedView(Module(), GetParam(), level, device3D, 64, 48, 1);
            for (const LinePen& pen : kPens) {
                ZT_Rendition rendition = RenditionOf(*view, pen);
                const double reach = 1 + pen.weight / 2.0 + (pen.glow ? 4 : 0);
                const auto drawn = [&]<class P>(std::span<const P> points, double offset) {
                    ZT_Rendition line = rendition;
                    line.set_line_type_set(typed(offset));
                    return PictureOnEither(*view, device3D, kPaper, {}, [&] {
                        constexpr ZT_Space kSpace = std::same_as<P, ZT_DCI_Point> ? ZT_Space::kDCI : ZT_Space::k2DD;
                        view->Draw(ZT_Actions::Polyline<kSpace>, line, static_cast<int>(points.size()), points.data());
                    });
                };
                const auto expectDashes = [&]<class P>(const char* space) {
                    using Line = OnTheLine<P>;
                    using Points = std::span<const P>;
                    const double toNear = AlongTheFarLine(-99.5, -41.5);
                    const Picture nearLine = drawn(Points(Line::kNear), std::fmod(toNear, kPeriod));
                    for (const Points points : {Points(Line::kFar), Points(Line::kFarBent)}) {
                        const std::string name =
                            std::format("{} device, {}, {}, {} in {} points", device3D ? "3D" : "2D", NameOf(level),
                                        pen.name, space, points.size());
                        SCOPED_TRACE(name);
                        const Picture picture = drawn(points, 0);
                        const DashMisses misses = MissesAlongTheFarLine(
                            picture, kPeriod,
                            [&](double x, double y, double at) {
                                const bool inDash = at < kDash + reach || at > kPeriod - reach;
                                return !inDash || offLine(x, y) > 1.5 + reach - 1;
                            },
                            [](double phase) { return phase >= 2 && phase <= 4; });
                        EXPECT_EQ(misses.strays, 0) << KeepPicture(picture, name);
                        EXPECT_EQ(misses.gaps, 0) << KeepPicture(picture, name);
                        if (level == Level::Medium && !device3D) {
                            EXPECT_EQ(PixelsApartFrom(picture, [&](int x, int y) { return nearLine.AtDevice(x, y); }),
                                      0)
                                << KeepPicture(picture, name + " far") << KeepPicture(nearLine, name + " near");
                        }
                    }
                };
                expectDashes.template operator()<ZT_DCI_Point>("integers");
                expectDashes.template operator()<ZT_Point_D>("doubles");
            }
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
