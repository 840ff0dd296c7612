// Line types as the line-type programs draw them on both devices, kept or not: from the row of their pattern in the
// pattern table, and with the set's scale.
#include <format>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

constexpr double kLogicalUnitsPerPixel = 100;

/// A pattern of its own, as a host makes one for each line type it loads.
ZT_Line_Type_Set NewPattern(std::vector<double> entries, double unit = 1) {
    return ZT_Line_Type_Set({ZT_Line_Type(ZT_Line_Type_Pattern(std::move(entries)), unit)});
}

ZT_Rendition WithNewPattern(Host::View& view, int weight, std::vector<double> entries) {
    ZT_Rendition rendition = RenditionOf(view, {"dashed", kRed, weight, false});
    rendition.set_line_type_set(NewPattern(std::move(entries)));
    return rendition;
}

/// Mostly red, on white paper or on the window's colour.
bool IsInk(uint32_t pixel) {
    return (pixel >> 16 & 0xFF) >= 0x80 && (pixel >> 8 & 0xFF) < 0x80;
}

/// The lengths of the runs of ink along one row.
std::vector<int> RunsAlong(const Picture& picture, int y) {
    std::vector<int> runs;
    int length = 0;
    for (int x = 0; x <= picture.Width(); ++x) {
        if (x < picture.Width() && IsInk(picture.AtDevice(x, y))) {
            ++length;
        } else if (length > 0) {
            runs.push_back(length);
            length = 0;
        }
    }
    return runs;
}

int InkAbove(const Picture& picture, int y0) {
    int ink = 0;
    for (int y = y0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x)
            ink += IsInk(picture.AtDevice(x, y)) ? 1 : 0;
    }
    return ink;
}

constexpr int kLineRow = 20, kArcsBelow = 30;

/// A long-term picture of `view` on its window colour, in the logical window of the fixture for what `draw` keeps in
/// the retained mode and what it draws through the action table.
Picture KeptPicture(View3D& view, const std::function<void()>& draw) {
    view.Begin();
    view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
    const auto rectangle = [](const ZT_Int_Rectangle& r) { return RMLogicalRect{r.left, r.right, r.bottom, r.top}; };
    EXPECT_TRUE(
        view.Get(Options::RetainMode).UpdateLogicalCoordinates(rectangle(kLogicalWindow), rectangle(kMappedWindow)));
    view.Get(Options::SetLogicalBound)(&view.Device(), kLogicalWindow, kMappedWindow);
    draw();
    view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
    view.EndAndShow();
    return view.Read();
}

/// Dashes of 10 from x = 4 every 20 along `kLineRow`: three runs of 10 pixels, the gaps between them as long.
void ExpectDashesOfTen(const Picture& picture) {
    EXPECT_THAT(RunsAlong(picture, kLineRow), ::testing::ElementsAre(10, 10, 10));
}

// The table holds 256 patterns and is never emptied: a line or an arc whose pattern came after the table filled took
// the row of the first pattern, and so drew in that one. The processor now cuts such a line into its dashes, the host
// lays out such an arc, and the retained mode refuses both, for the host to draw them.
using FullPatternTable = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(FullPatternTable);

TEST_P(FullPatternTable, LinesAndArcsKeepTheirOwnPatternAfterItFills) {
    const ZT_DCI_Point line[] = {{4, kLineRow, 0}, {63, kLineRow, 0}};
    for (const bool device3D : {true, false}) {
        for (const Level level : {Level::Advanced, Level::Fallback}) {
            const std::unique_ptr<Host::View> view = OpenGatedView(Module(), GetParam(), level, device3D, 64, 48, 1);
            for (const int weight : {1, 5}) {
                SCOPED_TRACE(std::format("{} device, {}, weight {}", device3D ? "3D" : "2D", NameOf(level), weight));
                const auto draw = [&](const ZT_Rendition& rendition) {
                    return PictureOnEither(*view, device3D, kPaper, {}, [&] {
                        view->Draw(ZT_Actions::Polyline<ZT_Space::kDCI>, rendition, 2, line);
                        view->Draw(ZT_Actions::EllipticalArcDCI, rendition, ZT_DCI_Point{32, 24, 0},
                                   ZT_DCI_Point{18, 18, 0}, 0.5, 2.5, 0.0, nullptr);
                    });
                };
                // Short dashes in the first row, then a pattern of long ones, whose arc is the measure.
                draw(WithNewPattern(*view, weight, {1, -3}));
                const int arcInk = InkAbove(draw(WithNewPattern(*view, weight, {10, -10})), kArcsBelow);
                PictureOnEither(*view, device3D, kPaper, {}, [&] {
                    for (int i = 0; i < 256; ++i)
                        view->Draw(ZT_Actions::Polyline<ZT_Space::kDCI>, WithNewPattern(*view, weight, {2, -3}), 2,
                                   line);
                });

                const Picture full = draw(WithNewPattern(*view, weight, {10, -10}));
                ExpectDashesOfTen(full);
                EXPECT_NEAR(InkAbove(full, kArcsBelow), arcInk, arcInk / 5);
            }
        }
    }
}

TEST_P(FullPatternTable, KeptLinesAndArcsAreRefusedAfterItFillsAndTheHostDrawsThemInTheirOwnPattern) {
    const RMPoint line[] = {{450, 2050}, {6350, 2050}};
    const RMPoint center{3250, 2450}, radii{1800, 1800};
    const ZT_DCI_Point hostLine[] = {{line[0].x, line[0].y, 0}, {line[1].x, line[1].y, 0}};
    for (const Level level : {Level::Advanced, Level::Fallback}) {
        SCOPED_TRACE(NameOf(level));
        View3D& view = OpenAt(level);
        view.Get(Options::Enable2DRetainMode)(true);
        RetainModeInterface& retained = view.Get(Options::RetainMode);
        // As a host keeps what it can, and draws what is refused.
        const auto frame = [&](const std::vector<double>& entries, int lines) {
            return KeptPicture(view, [&] {
                for (int i = 0; i < lines; ++i) {
                    ZT_Rendition pen = LogicalPen(view, kRed);
                    pen.set_line_type_set(NewPattern(entries, kLogicalUnitsPerPixel));
                    if (!retained.AddPolyline(pen, 2, line))
                        view->draw(ZT_Actions::Polyline<ZT_Space::kDCI>, pen, 2, hostLine);
                    if (lines == 1 && !retained.AddEllipticalArc(pen, &center, &radii, 0.5f, 2.5f, 0)) {
                        view->draw(ZT_Actions::EllipticalArcDCI, pen, ZT_DCI_Point{center.x, center.y, 0},
                                   ZT_DCI_Point{radii.x, radii.y, 0}, 0.5, 2.5, 0.0, nullptr);
                    }
                }
            });
        };
        frame({1, -3}, 1);
        const int arcInk = InkAbove(frame({10, -10}, 1), kArcsBelow);
        frame({2, -3}, 256);

        const Picture full = frame({10, -10}, 1);
        ExpectDashesOfTen(full);
        EXPECT_NEAR(InkAbove(full, kArcsBelow), arcInk, arcInk / 5);
        Close(view);
    }
}

// A line-type set's scale multiplies the lengths of all its line types, as a host's user sets it to lengthen or
// shorten the dashes of a drawing at once, whatever the units of the line's coordinates. The line-type programs'
// records left it out for a line or an arc in logical coordinates, kept or not, while the processor's cut of a longer
// line and the host applied it: in a set of scale 2, a logical line of two points drew dashes of 5 pixels where the
// same line of three points drew 10. Those of the cut were drawn as lines to their ends, and took the first pixel of
// each gap: 11 pixels where the programs draw 10.
using LineTypeScale = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(LineTypeScale);

/// A line type of `entries` in units of a pixel, in a set that scales them by `scale`, for logical coordinates.
ZT_Rendition LogicalLineType(Host::View& view, std::vector<double> entries, double scale) {
    ZT_Rendition rendition = RenditionOf(view, {"dashed", kRed, 1, false});
    rendition.set_integer_coordinates(true);
    rendition.set_line_type_set(
        ZT_Line_Type_Set({ZT_Line_Type(ZT_Line_Type_Pattern(std::move(entries)), kLogicalUnitsPerPixel)}, scale));
    return rendition;
}

enum class Shape { TwoPoints, ThreeCollinearPoints, Arc };

struct ScaleCase {
    const char* name;
    Shape shape;
    bool kept;  ///< Added to the retained mode, or drawn by the host where the retained mode refuses it.
};

TEST_P(LineTypeScale, ALogicalLineOrArcDrawsTheLengthsThatItsSetsScaleGivesItsLineType) {
    // From the centre of pixel 4 to that of pixel 55 on `kLineRow`, straight or through a middle point.
    const ZT_DCI_Point line[] = {{450, 2050, 0}, {3050, 2050, 0}, {5550, 2050, 0}};
    const ZT_DCI_Point ends[] = {line[0], line[2]};
    const RMPoint center{3250, 2450}, radii{1800, 1800};
    constexpr ScaleCase kCases[] = {{"two points", Shape::TwoPoints, false},
                                    {"three collinear points", Shape::ThreeCollinearPoints, false},
                                    {"arc", Shape::Arc, false},
                                    {"kept two points", Shape::TwoPoints, true},
                                    {"kept three collinear points", Shape::ThreeCollinearPoints, true},
                                    {"kept arc", Shape::Arc, true}};
    for (const bool device3D : {true, false}) {
        for (const Level level : {Level::Basic, Level::Medium, Level::Advanced, Level::Fallback}) {
            const std::unique_ptr<Host::View> view = OpenGatedView(Module(), GetParam(), level, device3D, 64, 48, 1);
            view->Get(Options::Enable2DRetainMode)(true);
            RetainModeInterface& retained = view->Get(Options::RetainMode);
            for (const ScaleCase& scaleCase : kCases) {
                SCOPED_TRACE(std::format("{} device, {}, {}", device3D ? "3D" : "2D", NameOf(level), scaleCase.name));
                // As a host keeps what it can and draws what is refused.
                const auto draw = [&](const ZT_Rendition& pen) {
                    if (scaleCase.shape == Shape::Arc) {
                        if (!scaleCase.kept || !retained.AddEllipticalArc(pen, &center, &radii, 0.5f, 2.5f, 0))
                            view->Draw(ZT_Actions::EllipticalArcDCI, pen, ZT_DCI_Point{center.x, center.y, 0},
                                       ZT_DCI_Point{radii.x, radii.y, 0}, 0.5, 2.5, 0.0, nullptr);
                        return;
                    }
                    const bool straight = scaleCase.shape == Shape::TwoPoints;
                    const std::span<const ZT_DCI_Point> points =
                        straight ? std::span<const ZT_DCI_Point>(ends) : std::span<const ZT_DCI_Point>(line);
                    std::vector<RMPoint> kept;
                    for (const ZT_DCI_Point& point : points)
                        kept.push_back({point.x, point.y});
                    if (!scaleCase.kept || !retained.AddPolyline(pen, uint32_t(kept.size()), kept.data()))
                        view->Draw(ZT_Actions::Polyline<ZT_Space::kDCI>, pen, int(points.size()), points.data());
                };
                const auto picture = [&](const ZT_Rendition& pen) {
                    const PictureSection section{.longTerm = scaleCase.kept,
                                                 .logicalWindow = std::pair{kLogicalWindow, kMappedWindow}};
                    return PictureOnEither(*view, device3D, kPaper, section, [&] {
                        if (!device3D)
                            view->Device().get_device_viewport(kLogicalWindow, kMappedWindow);
                        const auto rectangle = [](const ZT_Int_Rectangle& r) {
                            return RMLogicalRect{r.left, r.right, r.bottom, r.top};
                        };
                        if (scaleCase.kept) {
                            EXPECT_TRUE(
                                retained.UpdateLogicalCoordinates(rectangle(kLogicalWindow), rectangle(kMappedWindow)));
                        }
                        draw(pen);
                    });
                };
                // Dashes and gaps of 10 pixels, given as 5 in a set of scale 2 and as 10 in a set of scale 1.
                const Picture scaled = picture(LogicalLineType(*view, {5, -5}, 2));
                EXPECT_TRUE(SamePicture(scaled, picture(LogicalLineType(*view, {10, -10}, 1)), 1));
                // The 3D device refuses line types below Advanced, and the 2D device's Basic level draws them solid.
                const bool dashes =
                    level == Level::Advanced || level == Level::Fallback || (!device3D && level == Level::Medium);
                if (dashes && scaleCase.shape != Shape::Arc)
                    ExpectDashesOfTen(scaled);
            }
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
