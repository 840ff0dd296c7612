// Clip regions of the engine path: drawn into the stencil once for each bound target, and shared by several 3D devices.
#include <zarvo/contour_set.h>

#include <string>
#include <vector>

#include "device3d/device_3d_fixture.h"
#include "host/picture.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using SharedClip = Device3DTest;
INSTANTIATE_ON_EVERY_SETUP(SharedClip);

constexpr int kSide = 100;

/// The pixels x 20..79 of rows 20..79, since a host point (x + 0.5, y - 0.5) lies on the centre of pixel (x, y).
ZT_Contour_Set Square() {
    return ZT_Contour_Set({{{20, 19}, {80, 19}, {80, 79}, {20, 79}}});
}

Picture InsideTheSquare(uint32_t color) {
    Picture picture(kSide, kSide, kWhite);
    for (int y = 20; y <= 79; ++y)
        for (int x = 20; x <= 79; ++x)
            picture.At(x, kSide - 1 - y) = color;
    return picture;
}

/// Draws a strip over the whole window through the engine path, clipped by `region`.
Picture DrawClippedStrip(View3D& view, const ZT_Contour_Set& region) {
    ZT_Rendition pen = view.ViewOf(view.Bounds(), kWhite);
    pen.set_color(ZT_RGB32::from_argb(kBlack));
    pen.set_complex_clip(region);
    const ZT_Point strip[] = {{0, -1, 0}, {0, kSide - 1, 0}, {kSide, -1, 0}, {kSide, kSide - 1, 0}};
    view.Begin(kWhite);
    view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, strip);
    view.EndAndShow();
    return view.Read();
}

// The stencil of each device's target holds the region only for that target: the second device draws its own, and the
// first, coming back, draws it again. Anti-aliased lines of the textured kind change nothing for a strip; with the Quib
// mode on and no draw order the strip still takes the engine path, and on Direct3D 12 the stencil is cleared through
// the device layer.
TEST_P(SharedClip, EveryDeviceDrawsTheRegionIntoItsOwnStencil) {
    const ZT_Contour_Set square = Square();
    struct Case {
        const char* name;
        bool antiAliased;
        bool quibMode;
    };
    for (const Case& c : {Case{"plain", false, false}, Case{"antialiased", true, false}, Case{"quib", false, true}}) {
        View3D* views[] = {&Create(), &Create()};
        for (View3D* view : views) {
            view->SetSize(kSide, kSide);
            view->Get(Options::SetConfigLevel)(3);
            view->Get(Options::SetQuibMode)(c.quibMode, &view->Device());
            if (c.antiAliased) {
                view->Device().set_option("AAType", 1);
                ZT_Option_Table parameters;
                parameters.add({"HQGEOM", 8});
                view->Get(Options::DebuggingParameters)(parameters);
            }
            ASSERT_TRUE(view->Establish());
        }
        int turn = 0;
        for (View3D* view : {views[0], views[1], views[0]}) {
            const Picture picture = DrawClippedStrip(*view, square);
            KeepPicture(picture, c.name);
            EXPECT_TRUE(SamePicture(picture, InsideTheSquare(kBlack))) << c.name << ", turn " << turn;
            ++turn;
        }
    }
}

// In the host's long-term data at Advanced the engine path draws into the per-pixel lists where the API has them
// (Direct3D 11): the region goes into the section's mask, which bounds opaque and translucent fragments alike, and what
// the section draws unclipped after the region's pass is drawn whole.
TEST_P(SharedClip, BoundsLongTermDataDrawnIntoThePerPixelLists) {
    View3D& view = Create();
    view.SetSize(kSide, kSide);
    view.Get(Options::SetConfigLevel)(3);
    view.Get(Options::SetOITEnabled)(true);
    ASSERT_TRUE(view.Establish());
    // Half of black over white: 255 x (1 - 128 / 255) = 127.
    constexpr uint32_t kTranslucentBlack = 0x80000000;
    constexpr uint32_t kGrey = 0xFF7F7F7F;
    struct Case {
        const char* name;
        uint32_t color;
        uint32_t painted;
    };
    for (const Case& c : {Case{"opaque", kBlack, kBlack}, Case{"translucent", kTranslucentBlack, kGrey}}) {
        ZT_Rendition clipped = view.ViewOf(view.Bounds(), kWhite);
        clipped.set_color(ZT_RGB32::from_argb(c.color));
        clipped.set_transparency(c.color != kBlack);
        clipped.set_complex_clip(Square());
        ZT_Rendition unclipped = view.ViewOf(view.Bounds(), kWhite);
        unclipped.set_color(ZT_RGB32::from_argb(kBlue));
        const ZT_Point whole[] = {{0, -1, 0}, {0, kSide - 1, 0}, {kSide, -1, 0}, {kSide, kSide - 1, 0}};
        // The pixels x 0..9 of rows 10..19.
        const ZT_Point corner[] = {{0, 9, 0}, {0, 19, 0}, {10, 9, 0}, {10, 19, 0}};
        view.Begin(kWhite);
        view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, clipped, 4, whole);
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, unclipped, 4, corner);
        view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture, std::string("long-term ") + c.name);
        Picture expected = InsideTheSquare(c.painted);
        for (int y = 10; y <= 19; ++y)
            for (int x = 0; x <= 9; ++x)
                expected.At(x, kSide - 1 - y) = kBlue;
        EXPECT_TRUE(SamePicture(picture, expected, 1)) << c.name;
    }
}

// Two pens share one region, one of them moved by a view that reaches 10 pixels past the window's left edge: each
// draws within the region as its own view has it, whichever came first. Bands of rows, in turn: moved, not moved,
// moved; a line runs through each band too. The region's pixels are x 20..79, and 10..69 moved.
TEST_P(SharedClip, PensSharingARegionButNotTheirViewsOffsetEachDrawTheirOwn) {
    View3D& view = Create();
    view.SetSize(kSide, kSide);
    for (const Level level : {Level::Fallback, Level::Advanced}) {
        SCOPED_TRACE(NameOf(level));
        view.Get(Options::SetConfigLevel)(static_cast<int32_t>(level));
        ASSERT_TRUE(view.Establish());
        ZT_Rendition unmoved = view.ViewOf(view.Bounds(), kWhite);
        unmoved.set_color(ZT_RGB32::from_argb(kBlack));
        unmoved.set_complex_clip(ZT_Contour_Set({{{20, -1}, {80, -1}, {80, 99}, {20, 99}}}));
        ZT_Rendition moved = unmoved;
        moved.set_clip_offset({-10, 0});
        const ZT_Rendition* pens[] = {&moved, &unmoved, &moved};
        view.Begin(kWhite);
        Picture expected(kSide, kSide, kWhite);
        for (int band = 0; band < 3; ++band) {
            // The strip covers rows 10 + 30 band to 29 + 30 band, the line row 35 + 30 band.
            const float bottom = 9.0f + 30.0f * float(band);
            const ZT_Point strip[] = {{0, bottom, 0}, {0, bottom + 20, 0}, {kSide, bottom, 0}, {kSide, bottom + 20, 0}};
            view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, *pens[band], 4, strip);
            const ZT_Point line[] = {{0.5f, bottom + 25.5f, 0}, {kSide - 0.5f, bottom + 25.5f, 0}};
            view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, *pens[band], 2, line);
            const int left = pens[band] == &moved ? 10 : 20;
            Fill(expected, {left, left + 59, 10 + 30 * band, 29 + 30 * band}, kBlack);
            Fill(expected, {left, left + 59, 35 + 30 * band, 35 + 30 * band}, kBlack);
        }
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture, std::string("offsets ") + NameOf(level));
        EXPECT_TRUE(SamePicture(picture, expected));
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
