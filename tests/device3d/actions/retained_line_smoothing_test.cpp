// Kept thin lines follow the host's line smoothing: turned off between frames, the lines kept while it was on are drawn
// aliased, and smooth again once it is back on.
#include <string>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using RetainedLineSmoothing3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(RetainedLineSmoothing3D);

TEST_P(RetainedLineSmoothing3D, KeptThinLinesAreDrawnAliasedWhileSmoothingIsOff) {
    // Through the centres of row 20, and a slant that crosses it at column 26.
    const RMPoint across[] = {{550, 2050}, {5550, 2050}};
    const RMPoint slant[] = {{550, 550}, {5550, 4050}};
    for (const Level level : {Level::Medium, Level::Advanced, Level::Fallback}) {
        SCOPED_TRACE(NameOf(level));
        View3D& view = OpenAt(level);
        view.Get(Options::Enable2DRetainMode)(true);
        RetainModeInterface& retained = view.Get(Options::RetainMode);
        RMHandle handles[2];
        const auto frame = [&](const std::function<void()>& draw) {
            view.Begin();
            view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
            EXPECT_TRUE(retained.UpdateLogicalCoordinates({0, 6300, 0, 4700}, {0, 63, 0, 47}));
            draw();
            view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
            view.EndAndShow();
            return view.Read();
        };
        const Picture smooth = frame([&] {
            handles[0] = retained.AddSegments(LogicalPen(view, kRed), 2, across);
            handles[1] = retained.AddPolyline(LogicalPen(view, kBlue), 2, slant);
        });
        const auto drawAgain = [&] {
            EXPECT_TRUE(retained.DrawHandle(handles[0], LogicalPen(view, kRed)));
            EXPECT_TRUE(retained.DrawHandle(handles[1], LogicalPen(view, kBlue)));
        };
        view->set_option("AAType", 0);
        Reestablish(view);
        const Picture aliased = frame(drawAgain);
        view->set_option("AAType", 1);
        Reestablish(view);
        const Picture smoothAgain = frame(drawAgain);

        EXPECT_NE(smooth.AtDevice(40, 20), kRed) << "a smooth line is lighter at its middle than its colour";
        for (const int column : {10, 40, 50}) {
            EXPECT_EQ(aliased.AtDevice(column, 20), kRed) << column;
            EXPECT_EQ(aliased.AtDevice(column, 19), kWindowColor) << column;
            EXPECT_EQ(aliased.AtDevice(column, 21), kWindowColor) << column;
        }
        EXPECT_TRUE(SamePicture(smoothAgain, smooth));
        Close(view);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
