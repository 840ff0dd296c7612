// A pen's clip rectangle cuts the 3D geometry drawn through its camera, as it cuts its 2D primitives.
#include <format>
#include <optional>
#include <string>
#include <vector>

#include "device3d/geometry3d/geometry_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using ClippedGeometry = GeometryTest;
INSTANTIATE_ON_EVERY_SETUP(ClippedGeometry);

/// A square shell over x 20..39 and y `bottom`..`bottom` + 19, its corners in strip order.
ZT_Shell SquareFrom(float bottom) {
    const std::vector<ZT_Point> points = {{20, bottom, 0}, {40, bottom, 0}, {20, bottom + 20, 0}, {40, bottom + 20, 0}};
    ZT_Shell shell(points);
    shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
    return shell;
}

/// Each pen's own rectangle cuts its shell, and a rectangle beyond the window leaves the window sub-rectangle's cut:
/// the camera's view keeps the pen's clip within its sub-rectangle as the pixels' view does.
TEST_P(ClippedGeometry, CutShellsToTheirPensClipWithinTheSubRectangle) {
    struct Case {
        const char* what;
        ZT_Int_Rectangle clip;
        int left;
        int right;
    };
    const Case cases[] = {
        {"narrow", {25, 34, 0, kHeight - 1}, 25, 34},
        {"another", {30, 60, 0, kHeight - 1}, 30, 39},
        {"beyond the window", {-100, 1000, -100, 1000}, 20, 39},
    };
    Begin();
    std::vector<ZT_Shell> shells;
    float bottom = 5;
    for (const Case& c : cases) {
        ZT_Rendition view = CameraView(0xFF643219);
        view.set_clip_rectangle(c.clip);
        shells.push_back(SquareFrom(bottom));
        Driver().draw(ZT_Actions::Shell3D, view, shells.back());
        bottom += 30;
    }
    const Picture picture = EndAndRead();
    KeepPicture(picture.Enlarged(2), "clipped_shells");
    ASSERT_TRUE(ProgramMisses().empty()) << ProgramMisses().front();

    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const int y = 15 + 30 * int(i);
        for (int x = 15; x < 45; ++x) {
            const bool kept = x >= cases[i].left && x <= cases[i].right;
            EXPECT_EQ(At(picture, x, y), kept ? 0xFF643219u : kWhite) << x;
        }
    }
}

/// A square triangle strip over x 20..39 and y `bottom`..`bottom` + 19.
ZT_Tristrip StripFrom(float bottom) {
    ZT_Tristrip strip(
        std::vector<ZT_Point>{{20, bottom, 0}, {40, bottom, 0}, {20, bottom + 20, 0}, {40, bottom + 20, 0}});
    strip.Detach().set_connectivity(std::vector<int32_t>{0, 1, 2, 0, ~3, ~1});
    return strip;
}

/// Pens of one view, as a host's parts of one picture are: each pen's rectangle cuts what it draws, as it does for
/// pens of views of their own, also right after a pen of the same view with another rectangle. The edges of strips
/// are cut so too: in the row below each strip, where its bottom edge's band lies, reaching a little past the face.
TEST_P(ClippedGeometry, CutTheGeometryOfPensOfOneViewEachToItsOwnClip) {
    struct Pen {
        ZT_Int_Rectangle clip;
        int left;  ///< The clip's columns within the window.
        int right;
    };
    const Pen pens[] = {
        {{25, 34, 0, kHeight - 1}, 25, 34},
        {{30, 60, 0, kHeight - 1}, 30, 60},
        {{-100, 1000, -100, 1000}, 0, kWidth - 1},
    };
    const ZT_Rendition view = CameraView(0xFF643219);
    for (const std::string kind : {"shells", "strips", "edges"}) {
        SCOPED_TRACE(kind);
        const bool edges = kind == "edges";
        Begin();
        std::vector<ZT_Shell> shells;
        std::vector<ZT_Tristrip> strips;
        float bottom = 5;
        for (const Pen& pen : pens) {
            ZT_Rendition drawn = view;
            drawn.set_clip_rectangle(pen.clip);
            if (kind == "shells") {
                shells.push_back(SquareFrom(bottom));
                Driver().draw(ZT_Actions::Shell3D, drawn, shells.back());
            } else {
                if (edges) {
                    drawn.set_face_flags(ZT_Face_Flag::Edges);
                    drawn.set_line_weight(4);
                }
                strips.push_back(StripFrom(bottom));
                Driver().draw(ZT_Actions::Tristrip3D, drawn, strips.back());
            }
            bottom += 30;
        }
        const Picture picture = EndAndRead();
        KeepPicture(picture.Enlarged(2), "one view's " + kind);

        for (size_t i = 0; i < std::size(pens); ++i) {
            const int y = edges ? 4 + 30 * int(i) : 15 + 30 * int(i);
            for (int x = 10; x < 50; ++x) {
                const bool clipped = x < pens[i].left || x > pens[i].right;
                if (edges && !clipped && (x < 22 || x > 37))
                    continue;  // the band's ends
                const bool drawn = !clipped && (edges || (x >= 20 && x <= 39));
                EXPECT_EQ(At(picture, x, y) != kWhite, drawn) << std::format("pen {}, x {}", i, x);
            }
        }
    }
}

/// Pens of one view with a clip region, without one, and with another, in turn: a region cuts only what its own pen
/// draws. Bands across the window, each of its own pen; whole coordinates of a region lie on pixels' edges.
TEST_P(ClippedGeometry, CutOnlyWhatThePenOfARegionDrawsAmongPensOfOneView) {
    const ZT_Contour_Set left({{{30, -1}, {100, -1}, {100, kHeight + 1}, {30, kHeight + 1}}});
    const ZT_Contour_Set right({{{60, -1}, {170, -1}, {170, kHeight + 1}, {60, kHeight + 1}}});
    struct Pen {
        std::optional<ZT_Contour_Set> region;
        int left;
        int right;
    };
    const Pen pens[] = {
        {left, 30, 99}, {std::nullopt, 0, kWidth - 1}, {right, 60, 169}, {std::nullopt, 0, kWidth - 1}, {left, 30, 99},
    };
    const ZT_Rendition view = CameraView(0xFF643219);
    Begin();
    std::vector<ZT_Shell> bands;
    for (size_t i = 0; i < std::size(pens); ++i) {
        ZT_Rendition drawn = view;
        if (pens[i].region)
            drawn.set_complex_clip(*pens[i].region);
        const float bottom = 5 + 18 * float(i);
        bands.emplace_back(std::vector<ZT_Point>{
            {-2, bottom, 0}, {kWidth + 2, bottom, 0}, {-2, bottom + 10, 0}, {kWidth + 2, bottom + 10, 0}});
        bands.back().Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
        Driver().draw(ZT_Actions::Shell3D, drawn, bands.back());
    }
    const Picture picture = EndAndRead();
    KeepPicture(picture.Enlarged(2), "regions of one view's pens");

    for (size_t i = 0; i < std::size(pens); ++i) {
        const int y = 10 + 18 * int(i);
        for (const int x : {5, 29, 30, 59, 60, 99, 100, 169, 170, 195})
            EXPECT_EQ(At(picture, x, y) == kWhite, x < pens[i].left || x > pens[i].right)
                << std::format("pen {}, x {}", i, x);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
