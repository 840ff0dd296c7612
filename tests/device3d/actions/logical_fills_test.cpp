// Filled shapes in the host's logical integer coordinates through the 3D device's engine path (Quib mode off, the
// host's ordinary state): a strip in one given colour, a convex polygon with a colour, which becomes such a strip, and
// the glowing strip and ellipse, whose writers place device pixels. Each must land where the view maps its points, as
// it does through the 2D pipeline in Quib mode.
#include <zarvo/image.h>
#include <zarvo/material.h>

#include <format>
#include <functional>
#include <numbers>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using LogicalFills3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(LogicalFills3D);

constexpr ZT_Glow kGlow{.glow_color = {0, 0, 255, 255}, .highlight_color = {0, 255, 0, 255}, .width = 3, .flags = 0};

struct LogicalFill {
    const char* what;
    bool glow;
    /// Draws the shape with its numbers in `unit`s of a pixel.
    std::function<void(View3D&, const ZT_Rendition&, int32_t unit)> draw;
    uint32_t inside;  ///< The colour at the shape's middle.
    int x;            ///< A pixel at its middle; upwards.
    int y;
    int fewest;  ///< Inked pixels, from the shape's area in pixels less and more its border.
    int most;
};

// The logical window is 100 units a pixel: x and y of 1000 to 3000 and 1000 to 2000 are the pixels 10 to 30 and 10
// to 20, whose 20 x 10 pixel centres lie inside; a circle of radius 10 pixels about (20, 20) covers about 314.
const std::vector<LogicalFill>& Fills() {
    static const std::vector<LogicalFill> fills = {
        {"one-colour strip", false,
         [](View3D& view, const ZT_Rendition& pen, int32_t u) {
             const ZT_DCI_Point strip[] = {
                 {10 * u, 10 * u, 0}, {10 * u, 20 * u, 0}, {30 * u, 10 * u, 0}, {30 * u, 20 * u, 0}};
             const ZT_RGB32 blue = Rgb(kBlue);
             view->draw(ZT_Actions::ColorizedPolytriangle<ZT_Space::kDCI>, pen, 4, strip, &blue, true);
         },
         kBlue, 20, 15, 200, 200},
        {"convex polygon with a colour", false,
         [](View3D& view, const ZT_Rendition& pen, int32_t u) {
             const auto f = static_cast<float>(u);
             const ZT_Point outline[] = {
                 {10 * f, 10 * f, 0}, {30 * f, 10 * f, 0}, {30 * f, 20 * f, 0}, {10 * f, 20 * f, 0}};
             const ZT_RGB32 blue = Rgb(kBlue);
             view->draw(ZT_Actions::Polygon2D, pen, 4, outline, &blue);
         },
         kBlue, 20, 15, 200, 200},
        {"glowing strip", true,
         [](View3D& view, const ZT_Rendition& pen, int32_t u) {
             const ZT_DCI_Point strip[] = {
                 {10 * u, 10 * u, 0}, {10 * u, 20 * u, 0}, {30 * u, 10 * u, 0}, {30 * u, 20 * u, 0}};
             view->draw(ZT_Actions::Polytriangle<ZT_Space::kDCI>, pen, 4, strip);
         },
         kGreen, 20, 15, 200, 200},
        // The fill grows by the glow's width of 3 pixels and fades out over it.
        {"glowing ellipse", true,
         [](View3D& view, const ZT_Rendition& pen, int32_t u) {
             view->draw(ZT_Actions::EllipseDCI, pen, ZT_DCI_Point{20 * u, 20 * u, 0}, ZT_DCI_Point{10 * u, 10 * u, 0},
                        0.0, 6.283185307179586, 0.0, nullptr);
         },
         kGreen, 20, 20, 250, 560},
    };
    return fills;
}

TEST_P(LogicalFills3D, LandWhereTheViewMapsTheirPointsOnTheEnginePath) {
    for (const Level level : {Level::Medium, Level::Advanced, Level::Fallback}) {
        for (const bool quibMode : {false, true}) {
            View3D& view = OpenAt(level, quibMode);
            // The driver keeps the logical window only while the retained mode is on.
            view.Get(Options::Enable2DRetainMode)(true);
            for (const LogicalFill& fill : Fills()) {
                SCOPED_TRACE(std::format("{}, Quib mode {}, {}", NameOf(level), quibMode ? "on" : "off", fill.what));
                ZT_Rendition pen = LogicalPen(view, kRed);
                if (fill.glow)
                    pen.set_material(ZT_Glow_Material(kGlow));
                view.Begin();
                view.Get(Options::SetLogicalBound)(&view.Device(), kLogicalWindow, kMappedWindow);
                fill.draw(view, pen, 100);
                view.EndAndShow();
                const Picture picture = view.Read();
                EXPECT_EQ(picture.AtDevice(fill.x, fill.y), fill.inside);
                const int inked = InkedPixels(picture);
                EXPECT_GE(inked, fill.fewest);
                EXPECT_LE(inked, fill.most);

                // ...and on the engine path takes the very pixels of the same shape given in pixels.
                if (quibMode)
                    continue;
                pen.set_integer_coordinates(false);
                view.Begin();
                fill.draw(view, pen, 1);
                view.EndAndShow();
                EXPECT_TRUE(SamePicture(view.Read(), picture));
            }
            Close(view);
        }
    }
}

// Through the 2D pipeline (Quib mode on) a fill in logical coordinates covers the window pixels whose centres lie
// inside it, at every level and backing scale: at 100 units a pixel the strip over x 1000 to 1400 and y 1800 to 2100
// has its corners on the corners of pixels and covers columns 10 to 13 and rows 18 to 20, each window pixel as its
// `scale` x `scale` device pixels. Without anti-aliasing, points and lines are moved onto pixel centres; a fill moved
// so would take a row or a column beside its own.
TEST_P(LogicalFills3D, CoverThePixelsInsideThemThroughThePipelineAtEveryLevelAndScale) {
    const ZT_DCI_Point strip[] = {{1000, 1800, 0}, {1000, 2100, 0}, {1400, 1800, 0}, {1400, 2100, 0}};
    const ZT_RGB32 blues[] = {Rgb(kBlue), Rgb(kBlue), Rgb(kBlue), Rgb(kBlue)};
    struct Shape {
        const char* what;
        std::function<void(View3D&, const ZT_Rendition&)> draw;
        uint32_t color;
    };
    const Shape shapes[] = {
        {"plain strip",
         [&](View3D& view, const ZT_Rendition& pen) {
             view->draw(ZT_Actions::Polytriangle<ZT_Space::kDCI>, pen, 4, strip);
         },
         kRed},
        {"one-colour strip",
         [&](View3D& view, const ZT_Rendition& pen) {
             view->draw(ZT_Actions::ColorizedPolytriangle<ZT_Space::kDCI>, pen, 4, strip, blues, true);
         },
         kBlue},
        {"shaded strip",
         [&](View3D& view, const ZT_Rendition& pen) {
             view->draw(ZT_Actions::GouraudPolytriangle<ZT_Space::kDCI>, pen, 4, strip, blues);
         },
         kBlue},
    };
    for (const int scale : {1, 2}) {
        for (const Level level : {Level::Basic, Level::Medium, Level::Advanced}) {
            View3D& view = OpenAt(level, /*quibMode=*/true, float(scale));
            view.Get(Options::Enable2DRetainMode)(true);
            for (const Shape& shape : shapes) {
                SCOPED_TRACE(std::format("{}, scale {}, {}", NameOf(level), scale, shape.what));
                view.Begin();
                view.Get(Options::SetLogicalBound)(&view.Device(), kLogicalWindow, kMappedWindow);
                shape.draw(view, LogicalPen(view, kRed));
                view.EndAndShow();
                const Picture picture = view.Read();
                KeepPicture(picture.Enlarged(4), std::format("pipeline_{}_{}", NameOf(level), scale));
                EXPECT_EQ(MisplacedDevicePixels(picture, scale,
                                                [&](int x, int y) {
                                                    const bool inside = x >= 10 && x <= 13 && y >= 18 && y <= 20;
                                                    return inside ? shape.color : kWindowColor;
                                                }),
                          0);
            }
            Close(view);
        }
    }
}

// The view's matrix takes the logical rectangle onto the mapped one as positions in the window, whose whole numbers lie
// on pixels' edges, on both paths. A coordinate in pixels names a pixel: the 2D pipeline draws it at that pixel's
// centre, where the engine path's pixel projection takes it to the pixel's edge as well. So at 100 units a pixel a
// strip over x 1000 to 2000 and y 1000 to 3000, mapped onto window x 10 to 20 and y 10 to 30, covers the device pixels
// whose centres lie in that box at every backing scale s, on either path; given as x 10 to 20 and y 10 to 30 in
// pixels, it covers the same ones on the engine path, and through the 2D pipeline those of the box half a pixel up and
// to the right: a device row higher at scale 1, where its edges run through pixel centres, and a column to the right
// as well at 1.5 and 2. A centre on the left or the top edge is the strip's, as the rasteriser rules.
TEST_P(LogicalFills3D, LieOnPixelEdgesWhereThePipelinesStripsInPixelsLieOnPixelCentres) {
    const ZT_DCI_Point logical[] = {{1000, 1000, 0}, {1000, 3000, 0}, {2000, 1000, 0}, {2000, 3000, 0}};
    const ZT_Point inPixels[] = {{10, 10}, {10, 30}, {20, 10}, {20, 30}};
    for (const float scale : {1.0f, 1.5f, 2.0f}) {
        for (const bool quibMode : {false, true}) {
            SCOPED_TRACE(std::format("scale {}, {}", scale, quibMode ? "2D pipeline" : "engine path"));
            View3D& view = OpenAt(Level::Advanced, quibMode, scale);
            view.Get(Options::Enable2DRetainMode)(true);
            // The device pixels whose centres lie in the window box from (left, bottom) to (right, top).
            const auto box = [scale](double left, double right, double bottom, double top) {
                return [=](int x, int y) {
                    const double cx = (x + 0.5) / scale;
                    const double cy = (y + 0.5) / scale;
                    return cx >= left && cx < right && cy > bottom && cy <= top ? kRed : kWindowColor;
                };
            };
            const double offset = quibMode ? 0.5 : 0;
            EXPECT_EQ(PixelsApartFrom(DrawnInLogicalWindow(view, kLogicalWindow, kMappedWindow,
                                                           [&] {
                                                               view->draw(ZT_Actions::Polytriangle<ZT_Space::kDCI>,
                                                                          LogicalPen(view, kRed), 4, logical);
                                                           }),
                                      box(10, 20, 10, 30)),
                      0)
                << "logical";
            EXPECT_EQ(
                PixelsApartFrom(Drawn(view, ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kRed), 4, inPixels),
                                box(10 + offset, 20 + offset, 10 + offset, 30 + offset)),
                0)
                << "in pixels";
            Close(view);
        }
    }
}

// A logical strip that the view maps billions of pixels beyond the window was handed to the rasteriser whole, which
// drew a quad over it cut at the window's middle: half of it. Mapped in pixels and cut to the band around the window,
// a quad 2^30 logical units, and so pixels, out each way covers the whole window, in one colour, and shaded between
// colours at its corners, on the engine path and through the 2D pipeline. Near the window the corners (-R, -R) and
// (R, R) weigh nothing, so a shaded quad in red and blue at the other two is purple there. A quad that reaches as far
// out on the left alone keeps its other edges where the view maps them: it takes the pixels of the same quad reaching
// 100 units out, which the view's own mapping draws whole. That one covers columns 0 to 19 of rows 10 to 29: the view
// takes the logical rectangle onto the mapped one, so logical (x, y) lands on the window position (x, y), a corner of
// pixels, and the edges at x = 20, y = 10 and y = 30 run between pixels.
TEST_P(LogicalFills3D, CoverTheWholeWindowWithQuadsTheViewMapsBillionsOfPixelsOut) {
    constexpr ZT_Int_Rectangle kUnitAPixel{0, 63, 0, 47};
    constexpr int32_t kReach = 1 << 30;
    const ZT_DCI_Point quad[] = {
        {-kReach, -kReach, 0}, {-kReach, kReach, 0}, {kReach, -kReach, 0}, {kReach, kReach, 0}};
    const ZT_RGB32 blue = Rgb(kBlue);
    const ZT_RGB32 corners[] = {Rgb(kBlack), Rgb(kRed), Rgb(kBlue), Rgb(kWhite)};
    constexpr uint32_t kPurple = 0xFF800080;
    const auto all = [](uint32_t color) { return [color](int, int) { return color; }; };
    const std::tuple<const char*, std::function<void(View3D&, const ZT_Rendition&)>, std::function<uint32_t(int, int)>>
        kinds[] = {
            {"plain strip",
             [&](View3D& view, const ZT_Rendition& pen) {
                 view->draw(ZT_Actions::Polytriangle<ZT_Space::kDCI>, pen, 4, quad);
             },
             all(kRed)},
            {"one-colour strip",
             [&](View3D& view, const ZT_Rendition& pen) {
                 view->draw(ZT_Actions::ColorizedPolytriangle<ZT_Space::kDCI>, pen, 4, quad, &blue, true);
             },
             all(kBlue)},
            {"shaded strip",
             [&](View3D& view, const ZT_Rendition& pen) {
                 view->draw(ZT_Actions::GouraudPolytriangle<ZT_Space::kDCI>, pen, 4, quad, corners);
             },
             all(kPurple)},
        };
    const std::pair<Level, bool> ways[] = {{Level::Fallback, false}, {Level::Basic, false}, {Level::Medium, false},
                                           {Level::Advanced, false}, {Level::Basic, true},  {Level::Medium, true},
                                           {Level::Advanced, true}};
    for (const auto& [level, quibMode] : ways) {
        View3D& view = OpenAt(level, quibMode);
        view.Get(Options::Enable2DRetainMode)(true);
        for (const auto& [what, draw, expected] : kinds) {
            SCOPED_TRACE(std::format("{}, {}, {}", NameOf(level), quibMode ? "2D pipeline" : "engine path", what));
            const Picture picture =
                DrawnInLogicalWindow(view, kUnitAPixel, kUnitAPixel, [&] { draw(view, LogicalPen(view, kRed)); });
            EXPECT_EQ(PixelsApartFrom(picture, expected), 0) << "of " << picture.Width() * picture.Height();
        }
        SCOPED_TRACE(std::format("{}, {}, a strip reaching out on the left", NameOf(level),
                                 quibMode ? "2D pipeline" : "engine path"));
        const auto leftOf = [&](int32_t reach) {
            const ZT_DCI_Point left[] = {{-reach, 10, 0}, {-reach, 30, 0}, {20, 10, 0}, {20, 30, 0}};
            return DrawnInLogicalWindow(view, kUnitAPixel, kUnitAPixel, [&] {
                view->draw(ZT_Actions::Polytriangle<ZT_Space::kDCI>, LogicalPen(view, kRed), 4, left);
            });
        };
        const Picture drawnWhole = leftOf(100);
        EXPECT_EQ(PixelsApartFrom(drawnWhole,
                                  [](int x, int y) { return x <= 19 && y >= 10 && y <= 29 ? kRed : kWindowColor; }),
                  0);
        EXPECT_TRUE(SamePicture(leftOf(kReach), drawnWhole));
        Close(view);
    }
}

// A textured logical strip that the 2D pipeline draws was handed to the rasteriser whole as well, and drawn cut at the
// window's middle. Cut in pixels, a quad 2^30 units, and so pixels, out each way covers the whole window with its
// image at every level of the pipeline. Its texels stay where the view maps them: at ten units a pixel, a quad over
// x -R to 200 and y 100 to 300 covers the window pixels 0 to 19 of rows 10 to 29, whose centres lie inside it, and
// its image of four rows, upright, shows in bands of five rows each, white, blue, green and red from the bottom up,
// whether R is 100 or 2^30 (which the cut takes, being far beyond the triangles' reach).
TEST_P(LogicalFills3D, CoverTheWindowWithTexturedQuadsTheViewMapsBillionsOfPixelsOutThroughThePipeline) {
    constexpr ZT_Int_Rectangle kUnitAPixel{0, 63, 0, 47};
    constexpr ZT_Int_Rectangle kTenUnitsAPixel{0, 630, 0, 470};
    constexpr int32_t kReach = 1 << 30;
    const std::vector<uint32_t> greenTexels(4, kGreen);
    const ZT_Shared_Image green(2, 2, ZT_Raster_Format::RGB32, 0, greenTexels.data());
    // Top row first.
    const std::vector<uint32_t> bandTexels = {kRed, kGreen, kBlue, kWhite};
    const ZT_Shared_Image bands(1, 4, ZT_Raster_Format::RGB32, 0, bandTexels.data());
    const ZT_DCI_Point whole[] = {
        {-kReach, -kReach, 0}, {-kReach, kReach, 0}, {kReach, -kReach, 0}, {kReach, kReach, 0}};
    // The programs take v upwards from the image's bottom row.
    const ZT_Parameter corners[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
    // Up to the image's middle column only: a quad reaching 2^30 units out changes u by less than a float's step at 1
    // across the window, so that u = 1 at its right edge would read past the image there.
    const ZT_Parameter toTheMiddle[] = {{0, 0, 0}, {0, 1, 0}, {0.5f, 0, 0}, {0.5f, 1, 0}};
    const auto texturedPen = [](View3D& view, const ZT_Shared_Image& image) {
        ZT_Rendition pen = LogicalPen(view, kBlack);
        pen.set_material(ZT_Basic_Textured_Material(ZT_Simple_Image_Texture(image)));
        return pen;
    };
    const auto bandAt = [](int x, int y) -> uint32_t {
        if (x < 0 || x >= 20 || y < 10 || y >= 30)
            return kWindowColor;
        const uint32_t upwards[] = {kWhite, kBlue, kGreen, kRed};
        return upwards[(y - 10) / 5];
    };
    for (const Level level : {Level::Basic, Level::Medium, Level::Advanced}) {
        View3D& view = OpenAt(level, /*quibMode=*/true);
        view.Get(Options::Enable2DRetainMode)(true);
        {
            SCOPED_TRACE(std::format("{}, a quad over the whole window", NameOf(level)));
            const Picture picture = DrawnInLogicalWindow(view, kUnitAPixel, kUnitAPixel, [&] {
                view->draw(ZT_Actions::TexturedPolytriangle<ZT_Space::kDCI>, texturedPen(view, green), 4, whole,
                           nullptr, corners, 2, nullptr, nullptr);
            });
            EXPECT_TRUE(Entries().empty()) << Entries().front();
            EXPECT_EQ(PixelsApartFrom(picture, [](int, int) { return kGreen; }), 0)
                << "of " << picture.Width() * picture.Height();
        }
        for (const int32_t reach : {100, kReach}) {
            SCOPED_TRACE(std::format("{}, a quad reaching {} units out on the left", NameOf(level), reach));
            const ZT_DCI_Point left[] = {{-reach, 100, 0}, {-reach, 300, 0}, {200, 100, 0}, {200, 300, 0}};
            const Picture picture = DrawnInLogicalWindow(view, kTenUnitsAPixel, kUnitAPixel, [&] {
                view->draw(ZT_Actions::TexturedPolytriangle<ZT_Space::kDCI>, texturedPen(view, bands), 4, left, nullptr,
                           toTheMiddle, 2, nullptr, nullptr);
            });
            EXPECT_EQ(PixelsApartFrom(picture, bandAt), 0);
        }
        Close(view);
    }
}

// Stippled strips of one pattern drawn one after another share a batch through the 2D pipeline, which maps all its
// strips alike: a stippled logical strip that the view maps far out, built in pixels, joined the batch of the logical
// ones before or after it, and one of the two was mapped as the other. Each of a far and a near stippled quad, in
// either order, takes the pixels that it takes alone: the far one rows 0 to 19 of the window (its top edge of 20
// lands between rows 19 and 20), the near one columns 10 to 49 of rows 30 to 39.
TEST_P(LogicalFills3D, KeepAFarStippledStripApartFromTheNearOnesOfItsPatternThroughThePipeline) {
    const ColumnStipple stipple;
    constexpr ZT_Int_Rectangle kUnitAPixel{0, 63, 0, 47};
    constexpr int32_t kReach = 1 << 30;
    const ZT_DCI_Point farQuad[] = {{-kReach, -kReach, 0}, {-kReach, 20, 0}, {kReach, -kReach, 0}, {kReach, 20, 0}};
    const ZT_DCI_Point nearQuad[] = {{10, 30, 0}, {10, 40, 0}, {50, 30, 0}, {50, 40, 0}};
    for (const Level level : {Level::Basic, Level::Medium, Level::Advanced}) {
        View3D& view = OpenAt(level, /*quibMode=*/true);
        view.Get(Options::Enable2DRetainMode)(true);
        ZT_Rendition pen = LogicalPen(view, kRed);
        pen.set_color(Rgb(kBlue), /*contrast=*/true);
        pen.set_face_mode(ZT_Face_Mode::Stipple);
        pen.set_pattern_mode(ZT_Pattern_Mode::Contrast);
        const auto drawn = [&](std::initializer_list<const ZT_DCI_Point*> quads) {
            return DrawnInLogicalWindow(view, kUnitAPixel, kUnitAPixel, [&] {
                for (const ZT_DCI_Point* quad : quads)
                    view->draw(ZT_Actions::Polytriangle<ZT_Space::kDCI>, pen, 4, quad);
            });
        };
        const Picture farAlone = drawn({farQuad});
        const Picture nearAlone = drawn({nearQuad});
        EXPECT_EQ(InkedPixels(farAlone), 64 * 20) << NameOf(level);
        EXPECT_EQ(InkedPixels(nearAlone), 40 * 10) << NameOf(level);
        for (const bool farFirst : {true, false}) {
            SCOPED_TRACE(std::format("{}, the far quad {}", NameOf(level), farFirst ? "first" : "last"));
            const Picture both = farFirst ? drawn({farQuad, nearQuad}) : drawn({nearQuad, farQuad});
            EXPECT_EQ(
                PixelsApartFrom(both, [&](int x, int y) { return (y <= 25 ? farAlone : nearAlone).AtDevice(x, y); }),
                0);
        }
        Close(view);
    }
}

// A coloured strip given no colours takes the rendition's on the engine path and through the host's routine; the 2D
// pipeline read the missing list and brought the process down.
TEST_P(LogicalFills3D, TakeTheRenditionsColourForAColouredStripWithoutColoursOnEveryPath) {
    for (const Level level : kLevels) {
        for (const bool quibMode : {false, true}) {
            for (const bool single : {false, true}) {
                SCOPED_TRACE(
                    std::format("{}, Quib mode {}, single {}", NameOf(level), quibMode ? "on" : "off", single));
                View3D& view = OpenAt(level, quibMode);
                const ZT_Point strip[] = {{10, 10, 0}, {10, 20, 0}, {30, 10, 0}, {30, 20, 0}};
                const Picture picture = Drawn(view, ZT_Actions::ColorizedPolytriangle<ZT_Space::kDC>, Pen(view, kRed),
                                              4, strip, static_cast<const ZT_RGB32*>(nullptr), single);
                EXPECT_EQ(picture.AtDevice(20, 15), kRed);
                Close(view);
            }
        }
    }
}

// While smooth lines are textured a translucent strip in pixels goes with them, to a writer that places device
// pixels alone, and so did a translucent logical strip drawn with a smooth pen: it landed at its logical numbers as
// pixels, outside the window. It is the plain logical strip, blended once where the view maps it: at 100 units a
// pixel the strip over x 1000 to 3000 and y 1000 to 2000 covers the 20 x 10 pixels from (10, 10), in one colour and
// shaded between corners of that colour.
TEST_P(LogicalFills3D, TranslucentStripsWhileSmoothLinesAreTexturedLandWhereTheViewMapsThem) {
    constexpr uint32_t kFaintRed = 0x80FF0000;
    const ZT_DCI_Point strip[] = {{1000, 1000, 0}, {1000, 2000, 0}, {3000, 1000, 0}, {3000, 2000, 0}};
    const ZT_RGB32 corners[] = {Rgb(kFaintRed), Rgb(kFaintRed), Rgb(kFaintRed), Rgb(kFaintRed)};
    for (const Level level : {Level::Advanced, Level::Fallback}) {
        View3D& view = OpenMapped(level);
        SetGeometryFlags(view, static_cast<int32_t>(HQGeom::TexturedLines));
        Reestablish(view);
        ZT_Rendition pen = LogicalPen(view, kFaintRed);
        pen.set_anti_aliasing(true);
        const std::pair<const char*, std::function<void()>> kinds[] = {
            {"one colour", [&] { view->draw(ZT_Actions::Polytriangle<ZT_Space::kDCI>, pen, 4, strip); }},
            {"Gouraud", [&] { view->draw(ZT_Actions::GouraudPolytriangle<ZT_Space::kDCI>, pen, 4, strip, corners); }}};
        for (const auto& [what, draw] : kinds) {
            SCOPED_TRACE(std::format("{}, {}", NameOf(level), what));
            const Picture picture = DrawnInLogicalWindow(view, kLogicalWindow, kMappedWindow, draw);
            EXPECT_EQ(PixelsApartFrom(picture,
                                      [](int x, int y) {
                                          const bool inside = x >= 10 && x < 30 && y >= 10 && y < 20;
                                          return inside ? BlendOver(kFaintRed, kWindowColor) : kWindowColor;
                                      }),
                      0);
        }
        Close(view);
    }
}

// The stipple repeats every 8 window pixels however the strip's points are given: at 100 units a pixel a strip over
// x 0 to 3200 and y 0 to 800 covers the pixels 0 to 31 of rows 0 to 7, blue in every eighth column from the first and
// red elsewhere, as the same strip in pixels is. Its texture once took the logical numbers for pixels, a cell of 800
// pixels, and drew the strip red.
TEST_P(LogicalFills3D, StippledStripsRepeatTheirPatternInWindowPixels) {
    const ColumnStipple stipple;
    const ZT_DCI_Point strip[] = {{0, 0, 0}, {3200, 0, 0}, {0, 800, 0}, {3200, 800, 0}};
    const ZT_RGB32 blues[] = {Rgb(kRed), Rgb(kRed), Rgb(kRed), Rgb(kRed)};
    struct Way {
        const char* what;
        Level level;
        bool quibMode;
    };
    for (const Way way :
         {Way{"2D pipeline, Basic", Level::Basic, true}, Way{"2D pipeline, Advanced", Level::Advanced, true},
          Way{"engine path, Advanced", Level::Advanced, false}, Way{"engine path, Fallback", Level::Fallback, false}}) {
        View3D& view = OpenAt(way.level, way.quibMode);
        view.Get(Options::Enable2DRetainMode)(true);
        ZT_Rendition pen = LogicalPen(view, kRed);
        pen.set_color(Rgb(kBlue), /*contrast=*/true);
        pen.set_face_mode(ZT_Face_Mode::Stipple);
        pen.set_pattern_mode(ZT_Pattern_Mode::Contrast);
        const std::pair<const char*, std::function<void()>> kinds[] = {
            {"plain", [&] { view->draw(ZT_Actions::Polytriangle<ZT_Space::kDCI>, pen, 4, strip); }},
            {"Gouraud", [&] { view->draw(ZT_Actions::GouraudPolytriangle<ZT_Space::kDCI>, pen, 4, strip, blues); }}};
        for (const auto& [what, draw] : kinds) {
            SCOPED_TRACE(std::format("{}, {}", way.what, what));
            const Picture picture = DrawnInLogicalWindow(view, kLogicalWindow, kMappedWindow, draw);
            EXPECT_TRUE(Routines().empty());
            EXPECT_EQ(PixelsApartFrom(picture,
                                      [](int x, int y) {
                                          if (x >= 32 || y >= 8)
                                              return kWindowColor;
                                          return x % 8 == 0 ? kBlue : kRed;
                                      }),
                      0);
        }
        Close(view);
    }
}

// A glowing circle that the view magnifies to a radius of 1.4 billion pixels, its centre as far to the right of the
// window, and one of 21 million: its near edge lies where the view maps it, where a strip's edge at the same logical x
// lies, not where a centre narrowed to floats (which step by 128 and by 2 pixels there) would put it. So does that of
// one of 2.1 and of 14 billion pixels, whose centre and far side lie beyond the integers, from the right and from the
// left (held at the integers' edge, the centre and the radius once put the near edge at the window's), and that of a
// circle turned by a small angle, so that no point of its outline need lie at its nearest point to the window. A
// sector of more than half a turn about the side that faces the window shows the same edge; the half turned away
// from it shows nothing.
TEST_P(LogicalFills3D, PutTheNearEdgeOfAHugeMagnifiedGlowingCircleWhereTheViewMapsIt) {
    View3D& view = OpenMapped(Level::Advanced);
    ZT_Rendition pen = LogicalPen(view, kBlack);
    pen.set_material(ZT_Glow_Material(ZT_Glow{Rgb(kBlue), Rgb(kRed), 0, 0}));
    // 7 pixels a unit.
    constexpr ZT_Int_Rectangle kLogical{0, 9, 0, 6};
    constexpr ZT_Int_Rectangle kMapped{0, 63, 0, 42};
    // The first column right of logical x = 5, in row 21, as a strip from there shows it.
    const ZT_DCI_Point strip[] = {{5, 0, 0}, {5, 6, 0}, {9, 0, 0}, {9, 6, 0}};
    const ZT_RGB32 blue = Rgb(kBlue);
    const Picture stripPicture = DrawnInLogicalWindow(view, kLogical, kMapped, [&] {
        view->draw(ZT_Actions::ColorizedPolytriangle<ZT_Space::kDCI>, LogicalPen(view, kBlack), 4, strip, &blue, true);
    });
    int edge = 0;
    while (edge < stripPicture.Width() && stripPicture.AtDevice(edge, 21) != kBlue)
        ++edge;
    ASSERT_GT(edge, 20);
    ASSERT_LT(edge, 50);

    constexpr double kPi = std::numbers::pi;
    struct Circle {
        int32_t radius;
        bool fromLeft;
        double turn = 0;  ///< Radians.
        double start = 0;
        double end = 2 * kPi;
        bool shown = true;  ///< Whether the part that the window shows is drawn.
    };
    constexpr double kSmallTurn = kPi / 65538;
    const ZT_RGB32 green = Rgb(kGreen);
    for (const Circle c : {Circle{200'000'000, false}, Circle{3'000'000, false}, Circle{300'000'000, false},
                           Circle{2'000'000'000, false}, Circle{300'000'000, true}, Circle{2'000'000'000, true},
                           Circle{200'000'000, false, kSmallTurn}, Circle{2'000'000'000, true, kSmallTurn},
                           Circle{2'000'000'000, false, 0, kPi / 2, 2 * kPi - 0.5},
                           Circle{2'000'000'000, false, 0, -kPi / 2, kPi / 2, false}}) {
        SCOPED_TRACE(std::format("radius {}{}{}, from {} to {}", c.radius, c.fromLeft ? ", from the left" : "",
                                 c.turn != 0 ? ", turned" : "", c.start, c.end));
        // From the left the circle's right edge lies where the strip's left one does, and the circle fills what lies
        // left of it.
        const int32_t centerX = c.fromLeft ? 5 - c.radius : c.radius + 5;
        const Picture picture = DrawnInLogicalWindow(view, kLogical, kMapped, [&] {
            view->draw(ZT_Actions::EllipseDCI, pen, ZT_DCI_Point{centerX, 3, 0}, ZT_DCI_Point{c.radius, c.radius, 0},
                       c.start, c.end, c.turn, &green);
        });
        // The outline is inscribed: away from its nearest point, a row's first pixel may lie one further in.
        int misplaced = 0;
        for (int y = 5; y < 40; ++y) {
            for (int x = 0; x < 63; ++x) {
                const bool outside = c.fromLeft ? x > edge : x < edge - 1;
                const bool inside = c.fromLeft ? x < edge - 1 : x > edge;
                if (outside || !c.shown)
                    misplaced += picture.AtDevice(x, y) != kWindowColor;
                else if (inside)
                    misplaced += picture.AtDevice(x, y) != kRed;
            }
        }
        if (misplaced != 0)
            KeepPicture(picture,
                        std::format("{}{}{}", c.radius, c.fromLeft ? " left" : "", c.turn != 0 ? " turned" : ""));
        EXPECT_EQ(misplaced, 0);
    }
    Close(view);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
