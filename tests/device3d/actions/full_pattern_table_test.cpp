// The GPU draws a line type's pattern from its row in a table of 256 patterns, which is never emptied: a line or an
// arc whose pattern came after the table filled took the row of the first pattern, and so drew in that one, on both
// devices and kept or not. The processor now cuts such a line into its dashes, the host lays out such an arc, and the
// retained mode refuses both, for the host to draw them.
#include <format>
#include <memory>
#include <vector>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using FullPatternTable = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(FullPatternTable);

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

/// Dashes of 10 from x = 4 every 20 along `kLineRow`: three runs of 10 pixels, give or take an end pixel.
void ExpectDashesOfTen(const Picture& picture) {
    const std::vector<int> runs = RunsAlong(picture, kLineRow);
    EXPECT_EQ(runs.size(), 3u);
    for (const int run : runs)
        EXPECT_TRUE(run >= 9 && run <= 11) << run;
}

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
    constexpr ZT_Int_Rectangle kLogical{0, 6300, 0, 4700}, kMapped{0, 63, 0, 47};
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
            view.Begin();
            view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
            EXPECT_TRUE(retained.UpdateLogicalCoordinates({0, 6300, 0, 4700}, {0, 63, 0, 47}));
            view.Get(Options::SetLogicalBound)(&view.Device(), kLogical, kMapped);
            for (int i = 0; i < lines; ++i) {
                ZT_Rendition pen = LogicalPen(view, kRed);
                pen.set_line_type_set(NewPattern(entries, 100));
                if (!retained.AddPolyline(pen, 2, line))
                    view->draw(ZT_Actions::Polyline<ZT_Space::kDCI>, pen, 2, hostLine);
                if (lines == 1 && !retained.AddEllipticalArc(pen, &center, &radii, 0.5f, 2.5f, 0)) {
                    view->draw(ZT_Actions::EllipticalArcDCI, pen, ZT_DCI_Point{center.x, center.y, 0},
                               ZT_DCI_Point{radii.x, radii.y, 0}, 0.5, 2.5, 0.0, nullptr);
                }
            }
            view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
            view.EndAndShow();
            return view.Read();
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

}  // namespace
}  // namespace Brivant::Graphics::Testing
