// Glowing dots in pixels through the 3D device's dot records, on the engine path.
#include <zarvo/material.h>

#include <cmath>
#include <cstdlib>
#include <format>
#include <tuple>
#include <utility>
#include <vector>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using GlowDots3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(GlowDots3D);

// The engine path's pixel projection lifts every point in pixels by a row while the host does not order its
// primitives, and leaves the points of ordered ones where the host put them: (x + 0.5, y - 0.5) lies on the centre of
// pixel (x, y) without draw order and of pixel (x, y - 1) with it. A glow point moves with the plain dots, lines and
// images: its core takes the pixel of a plain dot of the same point in either order, the glow of size 2 the pixels
// round it.
TEST_P(GlowDots3D, CentreTheirCoreOnThePixelOfAPlainDotOfTheSamePointInEitherOrder) {
    for (const Level level : {Level::Advanced, Level::Fallback}) {
        for (const bool ordered : {false, true}) {
            SCOPED_TRACE(std::format("{}, draw order {}", NameOf(level), ordered ? "on" : "off"));
            drawOrder = ordered;
            View3D& view = OpenAt(level, /*quibMode=*/false);
            ZT_Rendition glow = Pen(view, kRed);
            glow.set_material(ZT_Glow_Material(ZT_Glow{Rgb(kBlue), Rgb(kGreen), 2, 0}));
            const ZT_Rendition plain = Pen(view, kBlack);
            view.Begin();
            view->draw(ZT_Actions::Dot<ZT_Space::kDC>, glow, ZT_Point{20.5f, 19.5f, 0}, nullptr);
            view->draw(ZT_Actions::Dot<ZT_Space::kDC>, plain, ZT_Point{40.5f, 19.5f, 0}, nullptr);
            view.EndAndShow();
            const Picture picture = view.Read();
            const int row = ordered ? 19 : 20;
            ExpectMappedPixels(picture, [&](int x, int y) -> std::optional<uint32_t> {
                if (x == 40 && y == row)
                    return kBlack;
                if (std::abs(x - 20) <= 1 && std::abs(y - row) <= 1)
                    return x == 20 && y == row ? kRed : kBlue;
                return kWindowColor;
            });
            Close(view);
        }
    }
}

// A glow point's core is smaller than a pixel, so it takes the pixel that holds the point, as a plain dot does,
// wherever the point lies in it: between two columns or rows of pixel centres, on a pixel's corner (as every point of
// whole device coordinates is), or off its centre by more than the core's radius. Its glow of size 2 then reaches one
// pixel round that pixel on every side, also for a point far down the depth buffer. On a window of two device pixels a
// unit the pixels are the window's: the core fills its window pixel, the glow the window pixels round it.
TEST_P(GlowDots3D, CentreTheirCoreOnThePixelThatHoldsThePointWhereverItLiesInIt) {
    struct Case {
        const char* what;
        double x, y, z;
    };
    // Each point lies in its own 7 x 7 square of pixels.
    const Case cases[] = {{"on a pixel centre", 4.5, 4.5, 0},   {"between two columns", 14.0, 4.5, 0},
                          {"between two rows", 24.5, 5.0, 0},   {"on a pixel corner", 34.0, 5.0, 0},
                          {"off the centre", 44.9, 4.1, 0},     {"far down the depth", 54.0, 5.0, 3e6},
                          {"far up the depth", 4.0, 25.0, -3e6}};
    for (const int scale : {1, 2}) {
        for (const bool ordered : {false, true}) {
            for (const bool whole : {false, true}) {
                SCOPED_TRACE(std::format("{} device pixels a unit, draw order {}, {} coordinates", scale,
                                         ordered ? "on" : "off", whole ? "DCI" : "DC"));
                drawOrder = ordered;
                View3D& view = OpenAt(Level::Advanced, /*quibMode=*/false, float(scale));
                ZT_Rendition glow = Pen(view, kRed);
                glow.set_material(ZT_Glow_Material(ZT_Glow{Rgb(kBlue), Rgb(kGreen), 2, 0}));
                view.Begin();
                std::vector<std::pair<int, int>> cores;
                for (const Case& c : cases) {
                    // Whole coordinates take the points that lie on pixel corners.
                    if (whole && (c.x != std::floor(c.x) || c.y != std::floor(c.y)))
                        continue;
                    if (whole)
                        view->draw(ZT_Actions::Dot<ZT_Space::kDCI>, glow,
                                   ZT_DCI_Point{int32_t(c.x), int32_t(c.y), int32_t(c.z)}, nullptr);
                    else
                        view->draw(ZT_Actions::Dot<ZT_Space::kDC>, glow, ZT_Point{float(c.x), float(c.y), float(c.z)},
                                   nullptr);
                    // Without draw order the pixel projection lifts every point by a row.
                    cores.emplace_back(int(std::floor(c.x)), int(std::floor(c.y + (ordered ? 0.0 : 1.0))));
                }
                view.EndAndShow();
                const Picture picture = view.Read();
                KeepPicture(picture, std::format("scale{}_{}_{}", scale, ordered ? "ordered" : "unordered",
                                                 whole ? "dci" : "dc"));
                EXPECT_EQ(MisplacedDevicePixels(picture, scale, GlowSquares(cores, 1)), 0);
                Close(view);
            }
        }
    }
}

// A glow of no width leaves the point itself: its pixel in the point's colour, as a glow of one pixel draws it, and
// no more, also where a wider glow point came before it in the same frame.
TEST_P(GlowDots3D, OfNoWidthDrawTheirOwnPixelWhateverCameBefore) {
    for (const bool wideFirst : {false, true}) {
        SCOPED_TRACE(wideFirst ? "after a glow of three pixels" : "alone");
        drawOrder = false;
        View3D& view = OpenAt(Level::Advanced, /*quibMode=*/false);
        ZT_Rendition wide = Pen(view, kRed);
        wide.set_material(ZT_Glow_Material(ZT_Glow{Rgb(kBlue), Rgb(kGreen), 3, 0}));
        ZT_Rendition none = Pen(view, kRed);
        none.set_material(ZT_Glow_Material(ZT_Glow{Rgb(kBlue), Rgb(kGreen), 0, 0}));
        view.Begin();
        if (wideFirst)
            view->draw(ZT_Actions::Dot<ZT_Space::kDC>, wide, ZT_Point{20.5f, 19.5f, 0}, nullptr);
        view->draw(ZT_Actions::Dot<ZT_Space::kDC>, none, ZT_Point{40.5f, 19.5f, 0}, nullptr);
        view.EndAndShow();
        const Picture picture = view.Read();
        ExpectMappedPixels(picture, [&](int x, int y) -> std::optional<uint32_t> {
            if (wideFirst && std::abs(x - 20) <= 3 && std::abs(y - 20) <= 3)
                return std::nullopt;
            if (x == 40 && y == 20)
                return kRed;
            return kWindowColor;
        });
        Close(view);
    }
}

// A glow of one pixel or none is its point's pixel alone, in the point's colour, also on a window of two device pixels
// a unit, where that pixel's four device pixels all lie off the point by more than a core of a disc would reach.
TEST_P(GlowDots3D, OfOnePixelOrLessFillTheirWindowPixelInThePointsColourAtEveryScale) {
    for (const int scale : {1, 2}) {
        for (const uint32_t width : {0u, 1u}) {
            SCOPED_TRACE(std::format("{} device pixels a unit, glow of {}", scale, width));
            drawOrder = false;
            View3D& view = OpenAt(Level::Advanced, /*quibMode=*/false, float(scale));
            ZT_Rendition glow = Pen(view, kRed);
            glow.set_material(ZT_Glow_Material(ZT_Glow{Rgb(kBlue), Rgb(kGreen), width, 0}));
            view.Begin();
            view->draw(ZT_Actions::Dot<ZT_Space::kDC>, glow, ZT_Point{40.5f, 19.5f, 0}, nullptr);
            view->draw(ZT_Actions::Dot<ZT_Space::kDCI>, glow, ZT_DCI_Point{20, 30, 0}, nullptr);
            view.EndAndShow();
            const Picture picture = view.Read();
            EXPECT_EQ(
                MisplacedDevicePixels(
                    picture, scale,
                    [](int x, int y) { return (x == 40 && y == 20) || (x == 20 && y == 31) ? kRed : kWindowColor; }),
                0);
            Close(view);
        }
    }
}

// A wider glow of w pixels is a square of 2w - 1 window pixels about the point's pixel, that pixel in the point's
// colour and the rest in the glow's, on a window of one or two device pixels a unit: the quad reaches w - 1/2 pixels
// from the centre of the point's pixel, which its half size of w + 1/2 less a pixel gives.
TEST_P(GlowDots3D, WiderGlowsAreSquaresOfTwiceTheirWidthLessAPixelAtEveryScale) {
    for (const int scale : {1, 2}) {
        for (const uint32_t width : {3u, 5u}) {
            SCOPED_TRACE(std::format("{} device pixels a unit, glow of {}", scale, width));
            drawOrder = true;
            View3D& view = OpenAt(Level::Advanced, /*quibMode=*/false, float(scale));
            ZT_Rendition glow = Pen(view, kRed);
            glow.set_material(ZT_Glow_Material(ZT_Glow{Rgb(kBlue), Rgb(kGreen), width, 0}));
            view.Begin();
            view->draw(ZT_Actions::Dot<ZT_Space::kDC>, glow, ZT_Point{20.5f, 20.5f, 0}, nullptr);
            view->draw(ZT_Actions::Dot<ZT_Space::kDCI>, glow, ZT_DCI_Point{45, 25, 0}, nullptr);
            view.EndAndShow();
            const Picture picture = view.Read();
            KeepPicture(picture, std::format("scale{}_width{}", scale, width));
            const int reach = int(width) - 1;
            const std::pair<int, int> cores[] = {{20, 20}, {45, 25}};
            EXPECT_EQ(MisplacedDevicePixels(picture, scale, GlowSquares(cores, reach)), 0);
            Close(view);
        }
    }
}

// Glow points of eight widths in one frame, frame after frame, each the square of its own width: every new size takes
// a quad of its own while the draws of the sizes before it may still be queued, more sizes than the quads that take
// turns on Direct3D 12.
TEST_P(GlowDots3D, OfEightWidthsInOneFrameEachKeepTheirOwnSquareFrameAfterFrame) {
    drawOrder = true;
    View3D& view = OpenAt(Level::Advanced, /*quibMode=*/false);
    // Width w is a square of 2w - 1: side by side without overlap, on two rows.
    std::vector<std::tuple<uint32_t, int, int>> places;
    int x = 1;
    int y = 8;
    for (uint32_t width = 1; width <= 8; ++width) {
        const int half = int(width) - 1;
        if (x + 2 * half + 1 > 63) {
            x = 1;
            y = 30;
        }
        places.emplace_back(width, x + half, y);
        x += 2 * half + 2;
    }
    for (int frame = 0; frame < 3; ++frame) {
        view.Begin();
        for (const auto& [width, cx, cy] : places) {
            ZT_Rendition glow = Pen(view, kRed);
            glow.set_material(ZT_Glow_Material(ZT_Glow{Rgb(kBlue), Rgb(kGreen), width, 0}));
            view->draw(ZT_Actions::Dot<ZT_Space::kDC>, glow, ZT_Point{float(cx) + 0.5f, float(cy) + 0.5f, 0}, nullptr);
        }
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture, std::format("eight widths, frame {}", frame + 1));
        EXPECT_EQ(MisplacedDevicePixels(picture, 1,
                                        [&](int px, int py) {
                                            for (const auto& [width, cx, cy] : places) {
                                                const int reach = int(width) - 1;
                                                if (std::abs(px - cx) <= reach && std::abs(py - cy) <= reach)
                                                    return px == cx && py == cy ? kRed : kBlue;
                                            }
                                            return kWindowColor;
                                        }),
                  0);
    }
    Close(view);
}

// Glow points whose square the window's edges cut, at its corners and half beyond each side: what lies inside is drawn,
// core and glow in place, on a window of one or two device pixels a unit, in either draw order.
TEST_P(GlowDots3D, AtTheWindowsEdgesKeepWhatLiesInsideAtEveryScale) {
    // Window pixels whose centres the points lie on; a glow of 3 reaches two pixels round each.
    const std::pair<int, int> cores[] = {{0, 0}, {63, 47}, {-1, 20}, {64, 20}, {30, -1}, {30, 48}};
    for (const int scale : {1, 2}) {
        for (const bool ordered : {false, true}) {
            SCOPED_TRACE(std::format("{} device pixels a unit, draw order {}", scale, ordered ? "on" : "off"));
            drawOrder = ordered;
            View3D& view = OpenAt(Level::Advanced, /*quibMode=*/false, float(scale));
            ZT_Rendition glow = Pen(view, kRed);
            glow.set_material(ZT_Glow_Material(ZT_Glow{Rgb(kBlue), Rgb(kGreen), 3, 0}));
            view.Begin();
            // Without draw order the pixel projection lifts every point by a row.
            for (const auto& [cx, cy] : cores)
                view->draw(ZT_Actions::Dot<ZT_Space::kDC>, glow,
                           ZT_Point{float(cx) + 0.5f, float(cy) + (ordered ? 0.5f : -0.5f), 0}, nullptr);
            view.EndAndShow();
            const Picture picture = view.Read();
            KeepPicture(picture, std::format("edges_scale{}_{}", scale, ordered ? "ordered" : "unordered"));
            EXPECT_EQ(MisplacedDevicePixels(picture, scale, GlowSquares(cores, 2)), 0);
            Close(view);
        }
    }
}

// A glow point of a half-opaque glow colour blends its glow once over the window whether the pen is marked translucent
// or not; its core, in the pen's half-opaque colour, is blended once under a translucent pen and opaque under one that
// is not, as the host's colour is taken: a dot and two markers at Fallback and Advanced, on a window of one or two
// device pixels a unit.
TEST_P(GlowDots3D, OfTranslucentColoursAreBlendedOnceOverThePictureAtEveryScale) {
    constexpr uint32_t kCore = 0x80FF0000;
    constexpr uint32_t kGlow = 0x800000FF;
    constexpr uint32_t kOpaque = 0xFF000000;
    // The dot's pixel, and the markers' (whole coordinates lie on pixel corners; the projection lifts them by a row).
    const std::pair<int, int> cores[] = {{20, 20}, {40, 21}, {50, 31}};
    for (const int scale : {1, 2}) {
        for (const Level level : {Level::Advanced, Level::Fallback}) {
            for (const bool marked : {true, false}) {
                SCOPED_TRACE(std::format("{} device pixels a unit, {}, pen {}", scale, NameOf(level),
                                         marked ? "translucent" : "not marked translucent"));
                drawOrder = false;
                View3D& view = OpenAt(level, /*quibMode=*/false, float(scale));
                ZT_Rendition glow = Pen(view, kCore);
                glow.set_transparency(marked);
                glow.set_material(ZT_Glow_Material(ZT_Glow{Rgb(kGlow), Rgb(kGreen), 3, 0}));
                view.Begin();
                view->draw(ZT_Actions::Dot<ZT_Space::kDC>, glow, ZT_Point{20.5f, 19.5f, 0}, nullptr);
                const ZT_DCI_Point markers[] = {{40, 20, 0}, {50, 30, 0}};
                view->draw(ZT_Actions::Polymarker2DI, glow, 2, markers);
                view.EndAndShow();
                const Picture picture = view.Read();
                KeepPicture(picture, std::format("translucent_scale{}_{}_{}", scale, NameOf(level), marked));
                EXPECT_EQ(PixelsApartFrom(picture,
                                          [&](int deviceX, int deviceY) {
                                              const int x = deviceX / scale;
                                              const int y = deviceY / scale;
                                              for (const auto& [cx, cy] : cores) {
                                                  if (std::abs(x - cx) > 2 || std::abs(y - cy) > 2)
                                                      continue;
                                                  if (x != cx || y != cy)
                                                      return BlendOver(kGlow, kWindowColor);
                                                  return marked ? BlendOver(kCore, kWindowColor) : kCore | kOpaque;
                                              }
                                              return kWindowColor;
                                          }),
                          0);
                Close(view);
            }
        }
    }
}

// Glow markers of a colour list take its first colour as it stands, alpha and all, as the 2D pipeline does, whatever
// the pen: under an opaque pen, with the host's draw order and smoothing on (which let colour lists blend), two
// markers of a half-opaque red over white show cores of red blended once, never solid red. On the engine marker path,
// which the host's long-term mode takes them to, in pixels and in logical coordinates.
TEST_P(GlowDots3D, OfAColourListTakeTheAlphaOfItsFirstColourUnderAnOpaquePen) {
    constexpr uint32_t kCore = 0x80FF0000;
    const ZT_RGB32 colours[] = {ZT_RGB32::from_argb(kCore), ZT_RGB32::from_argb(kCore)};
    for (const Level level : {Level::Advanced, Level::Fallback}) {
        for (const bool logical : {false, true}) {
            SCOPED_TRACE(std::format("{}, {}", NameOf(level), logical ? "logical coordinates" : "pixels"));
            View3D& view = OpenAt(level);
            view.Get(Options::Enable2DRetainMode)(logical);
            ZT_Rendition glow = logical ? LogicalPen(view, kRed) : Pen(view, kRed);
            ASSERT_FALSE(glow.transparency());
            glow.set_material(ZT_Glow_Material(ZT_Glow{Rgb(kBlue), Rgb(kGreen), 2, 0}));
            const ZT_DCI_Point pixels[] = {{20, 20, 0}, {40, 20, 0}};
            const ZT_DCI_Point units[] = {{2050, 2050, 0}, {4050, 2050, 0}};
            view.Begin(kWhite);
            if (logical)
                view.Get(Options::SetLogicalBound)(&view.Device(), kLogicalWindow, kMappedWindow);
            view.Get(Options::BeginQuibLongterm)(&view.Device());
            ForgetEntries();
            view->draw(ZT_Actions::ColorizedPolymarker2DI, glow, 2, logical ? units : pixels, colours, false);
            view.Get(Options::EndQuibLongterm)(&view.Device());
            view.EndAndShow();
            ASSERT_EQ(Entries(), (std::vector<EngineEntry>{{"DrawColorizedPolymarker", "ZT_DCI_Point", ""}}));
            const Picture picture = view.Read();
            KeepPicture(picture.Enlarged(4), std::format("colour_list_{}_{}", NameOf(level), logical));
            int blended = 0;
            int solid = 0;
            for (int y = 0; y < picture.Height(); ++y) {
                for (int x = 0; x < picture.Width(); ++x) {
                    blended += ChannelDistance(picture.AtDevice(x, y), BlendOver(kCore, kWhite)) <= 2 ? 1 : 0;
                    solid += ChannelDistance(picture.AtDevice(x, y), kRed) <= 2 ? 1 : 0;
                }
            }
            EXPECT_EQ(blended, 2);
            EXPECT_EQ(solid, 0);
            Close(view);
        }
    }
}

// One list of more glow points than a batch holds (16,384 instances) is drawn whole: 40,000 markers, about 133 on each
// of 300 places in turn, each place's square of glow 2 drawn, so none of either batch is lost.
TEST_P(GlowDots3D, MoreThanABatchHoldsInOneListAreAllDrawn) {
    constexpr int kCount = 40000;
    constexpr int kColumns = 20;
    constexpr int kPlaces = kColumns * 15;
    std::vector<ZT_DCI_Point> points(kCount);
    for (int i = 0; i < kCount; ++i) {
        const int place = i * kPlaces / kCount;
        points[i] = {1 + 3 * (place % kColumns), 1 + 3 * (place / kColumns), 0};
    }
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(std::format("{} device pixels a unit", scale));
        drawOrder = false;
        View3D& view = OpenAt(Level::Advanced, /*quibMode=*/false, float(scale));
        ZT_Rendition glow = Pen(view, kRed);
        glow.set_material(ZT_Glow_Material(ZT_Glow{Rgb(kBlue), Rgb(kGreen), 2, 0}));
        view.Begin();
        view->draw(ZT_Actions::Polymarker2DI, glow, kCount, points.data());
        view.EndAndShow();
        const Picture picture = view.Read();
        // Marker (1 + 3i, 1 + 3j) takes pixel (1 + 3i, 2 + 3j), lifted by a row: the squares tile columns 0..59 and
        // rows 1..45.
        EXPECT_EQ(MisplacedDevicePixels(picture, scale,
                                        [](int x, int y) {
                                            if (x >= 3 * kColumns || y < 1 || y > 45)
                                                return kWindowColor;
                                            return x % 3 == 1 && (y - 1) % 3 == 1 ? kRed : kBlue;
                                        }),
                  0);
        Close(view);
    }
}

// A glow point's square follows its own width through what a host does to its views between frames: a resize and a
// resize back, which make its batches anew, a new start of the view, and a second view of the process drawing glow
// points of other widths between its frames. Each frame shows one square of 2w - 1 pixels about the core, in either
// draw order (the core takes the row of a plain dot of the same point: 20 with draw order, 21 without).
TEST_P(GlowDots3D, KeepTheirWidthAcrossResizesNewStartsAndAnotherViewsFrames) {
    enum class Before { Nothing, Resize, ResizeBack, Reestablish };
    struct Step {
        Before before;
        uint32_t width;       ///< Of this view's glow points.
        uint32_t otherWidth;  ///< Of the other view's, drawn just before.
    };
    constexpr Step kSteps[] = {{Before::Nothing, 3, 5},     {Before::Resize, 3, 2},  {Before::ResizeBack, 4, 4},
                               {Before::Reestablish, 4, 6}, {Before::Nothing, 2, 6}, {Before::Resize, 5, 3}};
    const auto drawAndCheck = [this](View3D& view, uint32_t width, bool ordered) {
        ZT_Rendition glow = Pen(view, kRed);
        glow.set_material(ZT_Glow_Material(ZT_Glow{Rgb(kBlue), Rgb(kGreen), width, 0}));
        view.Begin();
        for (const ZT_Point& at : {ZT_Point{20.5f, 20.5f, 0}, ZT_Point{40.5f, 30.5f, 0}})
            view->draw(ZT_Actions::Dot<ZT_Space::kDC>, glow, at, nullptr);
        view.EndAndShow();
        const Picture picture = view.Read();
        const int reach = int(width) - 1;
        const int lift = ordered ? 0 : 1;
        EXPECT_EQ(MisplacedDevicePixels(picture, 1,
                                        [&](int x, int y) {
                                            for (const auto& [cx, cy] : {std::pair{20, 20 + lift}, {40, 30 + lift}})
                                                if (std::abs(x - cx) <= reach && std::abs(y - cy) <= reach)
                                                    return x == cx && y == cy ? kRed : kBlue;
                                            return kWindowColor;
                                        }),
                  0);
    };
    for (const bool ordered : {true, false}) {
        drawOrder = ordered;
        View3D& view = OpenAt(Level::Advanced, /*quibMode=*/false);
        View3D& other = OpenAt(Level::Medium, /*quibMode=*/false);
        for (size_t i = 0; i < std::size(kSteps); ++i) {
            const Step& step = kSteps[i];
            SCOPED_TRACE(std::format("draw order {}, step {}", ordered ? "on" : "off", i));
            if (step.before == Before::Resize)
                view.SetSize(80, 60);
            if (step.before == Before::ResizeBack)
                view.SetSize(64, 48);
            if (step.before == Before::Reestablish)
                Reestablish(view);
            drawAndCheck(other, step.otherWidth, ordered);
            drawAndCheck(view, step.width, ordered);
        }
        Close(other);
        Close(view);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
