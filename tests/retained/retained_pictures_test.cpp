// Retained primitives drawn again by handle, in a later frame and under another logical window, against the same
// primitives drawn through the action table.
#include <array>

#include "retained_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

constexpr ZT_Space kDCI = ZT_Space::kDCI;

/// Dots, thin and wide lines and triangles, with the handles they got.
struct Scene {
    std::vector<RMHandle> handles;
    std::vector<ZT_Rendition> pens;
};

constexpr RMPoint kDots[] = {{1000, 1000}, {1200, 1000}, {1400, 1100}};
constexpr RMPoint kSegments[] = {{500, 3000}, {2500, 3500}, {600, 3800}, {2600, 3100}};
constexpr RMPoint kPolyline[] = {{3000, 500}, {4000, 1500}, {5000, 700}, {5900, 2000}};
constexpr RMPoint kWide[] = {{3000, 2600}, {4200, 4000}, {5600, 2900}};
constexpr RMPoint kStrip[] = {{800, 1600}, {2400, 1500}, {1000, 2600}, {2600, 2500}};

class RetainedPictures : public RetainedTest {
protected:
    /// Adds the scene's primitives, each with its own pen.
    Scene AddScene(RetainModeInterface& retained) {
        Scene scene;
        const auto keep = [&](const ZT_Rendition& pen, RMHandle handle) {
            EXPECT_TRUE(handle);
            scene.handles.push_back(handle);
            scene.pens.push_back(pen);
        };
        const ZT_Rendition dotPen = LogicalPen(kRed);
        keep(dotPen, retained.AddDots(dotPen, std::size(kDots), kDots));
        const ZT_Rendition thin = LogicalPen(kGreen);
        keep(thin, retained.AddSegments(thin, std::size(kSegments), kSegments));
        keep(thin, retained.AddPolyline(thin, std::size(kPolyline), kPolyline));
        const ZT_Rendition wide = LogicalPen(kBlue, 5);
        keep(wide, retained.AddPolyline(wide, std::size(kWide), kWide));
        const ZT_Rendition fill = LogicalPen(0xFFFFFF00);
        keep(fill, retained.AddTriangleStrip(fill, std::size(kStrip), kStrip, nullptr));
        return scene;
    }

    /// The scene through the action table.
    void DrawScene(View& view) {
        const ZT_Rendition dotPen = LogicalPen(kRed);
        for (const ZT_DCI_Point& dot : ToHostPoints(kDots))
            view.Draw(ZT_Actions::Dot<kDCI>, dotPen, dot, nullptr);
        const ZT_Rendition thin = LogicalPen(kGreen);
        const std::vector<ZT_DCI_Point> segments = ToHostPoints(kSegments);
        view.Draw(ZT_Actions::Polyline<kDCI>, thin, 2, segments.data());
        view.Draw(ZT_Actions::Polyline<kDCI>, thin, 2, segments.data() + 2);
        const std::vector<ZT_DCI_Point> polyline = ToHostPoints(kPolyline);
        view.Draw(ZT_Actions::Polyline<kDCI>, thin, int(polyline.size()), polyline.data());
        const std::vector<ZT_DCI_Point> wide = ToHostPoints(kWide);
        view.Draw(ZT_Actions::Polyline<kDCI>, LogicalPen(kBlue, 5), int(wide.size()), wide.data());
        const std::vector<ZT_DCI_Point> strip = ToHostPoints(kStrip);
        view.Draw(ZT_Actions::Polytriangle<kDCI>, LogicalPen(0xFFFFFF00), int(strip.size()), strip.data());
    }
};
INSTANTIATE_ON_BOTH_APIS(RetainedPictures);

TEST_P(RetainedPictures, AreDrawnAgainByHandleUnderANewWindow) {
    for (const Level level : {Level::Medium, Level::Advanced}) {
        SCOPED_TRACE(NameOf(level));
        OpenAt(level);
        Scene scene;
        const Picture added =
            RetainedPicture(kAddWindow, [&](RetainModeInterface& retained) { scene = AddScene(retained); });
        EXPECT_TRUE(SamePicture(added, ImmediatePicture(kAddWindow, [&](View& view) { DrawScene(view); })));

        const Picture again = RetainedPicture(kLaterWindow, [&](RetainModeInterface& retained) {
            for (size_t i = 0; i < scene.handles.size(); ++i)
                EXPECT_TRUE(retained.DrawHandle(scene.handles[i], scene.pens[i]));
        });
        EXPECT_TRUE(SamePicture(again, ImmediatePicture(kLaterWindow, [&](View& view) { DrawScene(view); })));
        EXPECT_FALSE(SamePicture(again, added));
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
