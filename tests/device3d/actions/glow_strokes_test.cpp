// Glowing lines and glow fills of the 3D device's engine path, drawn through the host's actions: a glow's width counts
// the window's pixels at every backing scale, and a glow fill keeps the host's place among translucent strips.
#include <zarvo/geometry3d.h>
#include <zarvo/material.h>

#include <algorithm>
#include <cmath>
#include <format>
#include <string>
#include <vector>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using Glow3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(Glow3D);

/// The red channel of the device rows of `column` that are not black, top to bottom.
std::vector<int> LitRun(const Picture& picture, int column) {
    std::vector<int> run;
    for (int y = 0; y < picture.Height(); ++y) {
        const int red = static_cast<int>((picture.At(column, y) >> 16) & 0xFF);
        if (red != 0)
            run.push_back(red);
    }
    return run;
}

// A white line of weight 1 glowing white 3 pixels wide, smoothed, over black. Its core reaches 1.5 window pixels from
// the line, and the glow fades from there to nothing at 4.5 (the width, the pixel that smoothing adds and the half
// weight): 255 x (1 - (r - 1.5) / 3) at r window pixels from the line. The line lies on the centre of a row of window
// pixels; at a backing scale of 2 the device rows' centres lie a quarter of a window pixel to either side of it and
// then every half pixel, so the same fade takes twice as many device rows.
TEST_P(Glow3D, LinesFadeOverTheWindowsPixelsAtEveryBackingScale) {
    const auto shade = [](double r) { return r <= 1.5 ? 255.0 : 255.0 * (1 - (r - 1.5) / 3); };
    for (const Level level : {Level::Fallback, Level::Medium, Level::Advanced}) {
        for (const int scale : {1, 2}) {
            for (const bool order : {false, true}) {
                const std::string label = std::format("{}_scale{}{}", NameOf(level), scale, order ? "_draw_order" : "");
                SCOPED_TRACE(label);
                drawOrder = order;
                View3D& view = OpenAt(level, /*quibMode=*/false, float(scale));
                view.Begin();
                // Beyond the window on every side, which the projection may move by a row.
                const ZT_Point all[] = {{-2, -2, 0}, {66, -2, 0}, {-2, 50, 0}, {66, 50, 0}};
                view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kBlack), 4, all);
                ZT_Rendition glow = Pen(view, kWhite);
                glow.set_material(ZT_Glow_Material(ZT_Glow{Rgb(kWhite), Rgb(kWhite), 3, 0}));
                const ZT_Point line[] = {{-30, 20.5f, 0}, {100, 20.5f, 0}};
                view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, glow, 2, line);
                view.EndAndShow();
                const Picture picture = view.Read();
                KeepPicture(picture.Enlarged(4 / scale), label);

                // The distances of the device rows' centres from the line, from the farthest lit one above it to the
                // farthest below.
                std::vector<double> distances;
                const double first = scale == 1 ? 0.0 : 0.25;
                for (double r = first; r < 4.5; r += 1.0 / scale)
                    distances.push_back(r);
                std::vector<double> expected(distances.rbegin(), distances.rend());
                expected.insert(expected.end(), distances.begin() + (scale == 1 ? 1 : 0), distances.end());
                for (double& r : expected)
                    r = shade(r);
                for (const int x : {0, 30, 63}) {
                    SCOPED_TRACE(x);
                    const std::vector<int> run = LitRun(picture, x * scale);
                    ASSERT_EQ(run.size(), expected.size());
                    for (size_t i = 0; i < run.size(); ++i)
                        EXPECT_NEAR(run[i], expected[i], 2) << "row " << i << " of the run";
                }
                Close(view);
            }
        }
    }
}

// A glow fill lies over the translucent strip drawn before it and under the one drawn after it, each blended once, at
// every level with a glow program, in and out of Quib mode and draw order: red, then the translucent green fill of the
// glow, then blue, over white.
TEST_P(Glow3D, FillsKeepTheirPlaceAmongTranslucentStrips) {
    constexpr uint32_t kRedHalf = 0x80FF0000, kFillHalf = 0x8000FF00, kBlueHalf = 0x800000FF;
    const uint32_t red = BlendOver(kRedHalf, kWhite);
    const uint32_t redFill = BlendOver(kFillHalf, red);
    const struct {
        int x, y;
        uint32_t color;
    } kSamples[] = {
        {8, 8, red},
        {18, 34, redFill},
        {30, 20, BlendOver(kBlueHalf, redFill)},
        {45, 20, BlendOver(kBlueHalf, BlendOver(kFillHalf, kWhite))},
        {45, 40, BlendOver(kFillHalf, kWhite)},
        {30, 10, BlendOver(kBlueHalf, red)},
    };
    for (const Level level : {Level::Fallback, Level::Medium, Level::Advanced}) {
        for (const bool quibMode : {false, true}) {
            for (const bool order : {false, true}) {
                const std::string label =
                    std::format("{}{}{}", NameOf(level), quibMode ? "_quib" : "", order ? "_draw_order" : "");
                SCOPED_TRACE(label);
                drawOrder = order;
                View3D& view = OpenAt(level, quibMode);
                view.Begin(kWhite);
                const auto translucent = [&view](uint32_t color) {
                    ZT_Rendition pen = Pen(view, color);
                    pen.set_transparency(true);
                    return pen;
                };
                ZT_Rendition glow = Pen(view, kGreen);
                glow.set_material(ZT_Glow_Material(ZT_Glow{Rgb(kBlue), Rgb(kFillHalf), 2, 0}));
                const ZT_Point under[] = {{4, 4, 0}, {40, 4, 0}, {4, 40, 0}, {40, 40, 0}};
                const ZT_Point fill[] = {{14, 14, 0}, {50, 14, 0}, {14, 44, 0}, {50, 44, 0}};
                const ZT_Point over[] = {{24, 8, 0}, {60, 8, 0}, {24, 30, 0}, {60, 30, 0}};
                view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, translucent(kRedHalf), 4, under);
                view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, glow, 4, fill);
                view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, translucent(kBlueHalf), 4, over);
                view.EndAndShow();
                const Picture picture = view.Read();
                KeepPicture(picture.Enlarged(4), label);
                for (const auto& sample : kSamples)
                    EXPECT_LE(ChannelDistance(picture.At(sample.x, picture.Height() - 1 - sample.y), sample.color), 2)
                        << std::format("at ({}, {}): {:08X}", sample.x, sample.y,
                                       picture.At(sample.x, picture.Height() - 1 - sample.y));
                Close(view);
            }
        }
    }
}

// A glowing line handed over with its colours is placed as one of the pen's colour alone, whatever the primitive
// before it: a strip whose pen clips to the window's left third, or a strip seen through a camera that enlarges it. It
// once took over that primitive's state: cut to the other pen's clip, or drawn through the camera and lost.
TEST_P(Glow3D, ColouredLinesTakeTheirOwnViewAndClipAsOneColouredLines) {
    enum class Before { Nothing, ClippedStrip, CameraSurface };
    for (const Level level : {Level::Fallback, Level::Advanced}) {
        for (const Before before : {Before::Nothing, Before::ClippedStrip, Before::CameraSurface}) {
            SCOPED_TRACE(std::format("{}, before {}", NameOf(level), int(before)));
            View3D& view = OpenAt(level, /*quibMode=*/false);
            const auto draw = [&](int colours) {
                view.Begin(kWhite);
                if (before == Before::ClippedStrip) {
                    ZT_Rendition clipped = Pen(view, kBlue);
                    clipped.set_clip_rectangle({0, 20, 0, 47});
                    const ZT_Point strip[] = {{2, 2}, {10, 2}, {2, 10}, {10, 10}};
                    view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, clipped, 4, strip);
                } else if (before == Before::CameraSurface) {
                    ZT_Rendition model = view.ViewOf(view.Bounds(), kWhite);
                    model.set_camera(ZT_Camera({.position = {0, 0, 10},
                                                .target = {0, 0, 0},
                                                .field_width = 16,
                                                .field_height = 12,
                                                .projection = 1},
                                               ZT_Precision::Double));
                    model.set_color(ZT_RGB32::from_argb(kBlue));
                    const ZT_Tristrip square(std::vector<ZT_Point>{{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}});
                    view->draw(ZT_Actions::Tristrip3D, model, square);
                }
                ZT_Rendition glow = Pen(view, kRed);
                glow.set_material(ZT_Glow_Material(ZT_Glow{Rgb(kGreen), Rgb(kGreen), 3, 0}));
                const ZT_Point line[] = {{4, 30}, {40, 30}, {58, 40}};
                const ZT_RGB32 reds[] = {Rgb(kRed), Rgb(kRed), Rgb(kRed)};
                if (colours == 0)
                    view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, glow, 3, line);
                else
                    view->draw(ZT_Actions::ColorizedPolyline<ZT_Space::kDC>, glow, 3, line, reds, colours == 1);
                view.EndAndShow();
                Picture picture = view.Read();
                KeepPicture(picture.Enlarged(4),
                            std::format("{}_before{}_colours{}", NameOf(level), int(before), colours));
                return picture;
            };
            const Picture alone = draw(0);
            // Beyond the left third the line and its glow, 6 pixels wide along some 36 pixels of the line, are drawn.
            int beyondThird = 0;
            for (int y = 0; y < 48; ++y) {
                for (int x = 24; x < 64; ++x)
                    beyondThird += alone.AtDevice(x, y) != kWhite;
            }
            EXPECT_GT(beyondThird, 150);
            EXPECT_TRUE(SamePicture(draw(1), alone));
            EXPECT_TRUE(SamePicture(draw(3), alone));
            Close(view);
        }
    }
}

// A glow wider than the margin that a line is clipped by reaches into the window from a line that lies beyond it: a
// white line of weight 1 glowing white 12 pixels wide, smoothed, over black, 8 window pixels beyond the left or the
// right edge, alone or as the last segment of a line that comes from inside. Its glow fades from 1.5 pixels to nothing
// at 13.5 (the width, the pixel that smoothing adds and the half weight): 255 x (1 - (r - 1.5) / 12) at r pixels from
// the line, so the 5 columns nearest to it show the glow's outer part.
TEST_P(Glow3D, LinesBeyondTheWindowShowTheGlowThatReachesIntoIt) {
    constexpr int kGlowWidth = 12;
    const auto shade = [](double r) { return r <= 1.5 ? 255.0 : std::max(0.0, 255.0 * (1 - (r - 1.5) / kGlowWidth)); };
    struct Case {
        const char* name;
        std::vector<ZT_Point> line;
        double lineX;
    };
    const Case kCases[] = {
        {"left", {{-8, 10.5f, 0}, {-8, 40.5f, 0}}, -8},
        {"left_after_a_turn", {{40, 2.5f, 0}, {-8, 2.5f, 0}, {-8, 40.5f, 0}}, -8},
        {"right", {{72, 10.5f, 0}, {72, 40.5f, 0}}, 72},
        {"right_after_a_turn", {{20, 2.5f, 0}, {72, 2.5f, 0}, {72, 40.5f, 0}}, 72},
    };
    for (const Level level : {Level::Fallback, Level::Advanced}) {
        for (const Case& line : kCases) {
            const std::string label = std::format("{}_{}", NameOf(level), line.name);
            SCOPED_TRACE(label);
            View3D& view = OpenAt(level, /*quibMode=*/false);
            view.Begin();
            const ZT_Point all[] = {{-2, -2, 0}, {66, -2, 0}, {-2, 50, 0}, {66, 50, 0}};
            view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kBlack), 4, all);
            ZT_Rendition glow = Pen(view, kWhite);
            glow.set_material(ZT_Glow_Material(ZT_Glow{Rgb(kWhite), Rgb(kWhite), kGlowWidth, 0}));
            view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, glow, int(line.line.size()), line.line.data());
            view.EndAndShow();
            const Picture picture = view.Read();
            KeepPicture(picture.Enlarged(4), label);
            // Rows well inside the line's ends and beyond the glow of the segment that comes from inside.
            for (int y = 20; y <= 30; ++y) {
                for (int x = 0; x < picture.Width(); ++x) {
                    const double r = std::abs(x + 0.5 - line.lineX);
                    const int red = static_cast<int>((picture.At(x, picture.Height() - 1 - y) >> 16) & 0xFF);
                    EXPECT_NEAR(red, shade(r), 2) << std::format("at ({}, {}), {} pixels from the line", x, y, r);
                }
            }
            Close(view);
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
