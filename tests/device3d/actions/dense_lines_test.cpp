// Lines of many short segments through the 3D device: a host that cuts a straight line into pieces a fraction of a
// pixel long, or hands a curve tessellated far finer than its pixels, gets the line that the same path of fewer points
// draws. Through the way to the 2D pipeline (Fallback and Advanced, in Quib mode with the draw-order byte set) not one
// that every short segment has covered again; through the engine path's glow not the crooked polygon that its
// thinning made of the curve.
#include <algorithm>
#include <cmath>
#include <format>
#include <memory>
#include <numbers>
#include <span>
#include <vector>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using DenseLines3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(DenseLines3D);

constexpr int kWidth = 160, kHeight = 80;

constexpr LinePen kPens[] = {
    {"thin opaque", kRed, 1, false},
    {"thin translucent", 0x800000FF, 1, false},
    {"wide translucent", 0x800000FF, 4, false},
    {"glowing", 0xFF00A000, 1, true},
};

/// `count` points evenly along the level line from x 10.5 to 150.5 at y 40.25: a quarter of a pixel apart at 561.
std::vector<ZT_Point> LevelLine(int count) {
    std::vector<ZT_Point> points(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        points[static_cast<size_t>(i)] = {static_cast<float>(10.5 + 140.0 * i / (count - 1)), 40.25f, 0};
    return points;
}

/// A closed circle of `count` segments around (80, 40).
constexpr double kCenterX = 80, kCenterY = 40, kRadius = 30.3;
std::vector<ZT_Point> Circle(int count) {
    std::vector<ZT_Point> points;
    for (int i = 0; i <= count; ++i) {
        const double angle = 2 * std::numbers::pi * (i % count) / count;
        points.push_back({static_cast<float>(kCenterX + kRadius * std::cos(angle)),
                          static_cast<float>(kCenterY + kRadius * std::sin(angle)), 0});
    }
    return points;
}

/// The coverage that the line programs give a pixel at `distance` pixels from the middle of a line of `weight`. A
/// wide line's segment draws nothing beyond its band, but the round join between two reaches a little farther.
double Coverage(double distance, int weight, bool withinBand = false) {
    const double kernelWidth = 0.02 * 52.5, gain = 1 + 0.01 * 10;
    if (weight <= 1) {
        const double t = std::max(1.2 * distance - 0.075, 0.0);
        return std::min(1.0, 0.8 * gain * std::exp(-2 * t * t / (kernelWidth * kernelWidth)));
    }
    // An even weight is drawn as the next odd one.
    if (withinBand && distance >= (weight + 2) / 2.0)
        return 0;
    const double t = std::max(distance - ((weight | 1) / 2.0 - 0.5), 0.0);
    return std::min(1.0, gain * std::exp(-2 * t * t / (kernelWidth * kernelWidth)));
}

/// One channel of `color` blended over white with `alpha`.
double Blended(uint32_t color, int shift, double alpha) {
    return 255 + (((color >> shift) & 0xFF) - 255.0) * alpha;
}

TEST_P(DenseLines3D, AreDrawnAsTheSameLineOfTwoPoints) {
    for (const Level level : {Level::Fallback, Level::Advanced}) {
        const std::unique_ptr<Host::View> view = OpenGatedView(Module(), GetParam(), level, true, kWidth, kHeight, 1);
        for (const LinePen& pen : kPens) {
            const auto draw = [&](const std::vector<ZT_Point>& points) {
                return PictureOnEither(*view, true, kPaper, {}, [&] {
                    view->Draw(ZT_Actions::Polyline<ZT_Space::kDC>, RenditionOf(*view, pen),
                               static_cast<int>(points.size()), points.data());
                });
            };
            const Picture expected = draw(LevelLine(2));
            ASSERT_GT(expected.Width() * expected.Height() - expected.Count(kPaper), 2 * 140);
            // 141 points lie a pixel apart; 561 a quarter of a pixel; 100,000 seven hundredths.
            for (const int count : {141, 561, 100'000}) {
                SCOPED_TRACE(std::format("{}, {}, {} points", NameOf(level), pen.name, count));
                const Picture picture = draw(LevelLine(count));
                EXPECT_EQ(PixelsApartFrom(picture, [&](int x, int y) { return expected.AtDevice(x, y); }), 0);
            }
        }
    }
}

/// A circle of 4,096 segments, each a twentieth of a pixel long, against what the coverage of its line gives each
/// pixel at its distance from the true circle. A polygon lies within a little of its circle, so a pixel may show the
/// coverage of a quarter of a pixel nearer or farther; and where two of its segments meet they both cover the same
/// few pixels, so a pixel may show that coverage blended twice, but not the many blends of many short segments.
TEST_P(DenseLines3D, DrawAFinelyTessellatedCircleAsItsCircle) {
    constexpr double kSlack = 0.25;
    for (const Level level : {Level::Fallback, Level::Advanced}) {
        const std::unique_ptr<Host::View> view = OpenGatedView(Module(), GetParam(), level, true, kWidth, kHeight, 1);
        for (const LinePen& pen : std::span(kPens).first<3>()) {
            SCOPED_TRACE(std::format("{}, {}", NameOf(level), pen.name));
            const auto points = Circle(4096);
            const Picture picture = PictureOnEither(*view, true, kPaper, {}, [&] {
                view->Draw(ZT_Actions::Polyline<ZT_Space::kDC>, RenditionOf(*view, pen),
                           static_cast<int>(points.size()), points.data());
            });
            int apart = 0;
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    const double distance = std::abs(std::hypot(x - kCenterX, y - kCenterY) - kRadius);
                    const double alpha = (pen.color >> 24) / 255.0;
                    const double once = alpha * Coverage(std::max(distance - kSlack, 0.0), pen.weight);
                    const double most = 1 - (1 - once) * (1 - once);
                    const double least = alpha * Coverage(distance + kSlack, pen.weight, /*withinBand=*/true);
                    const uint32_t pixel = picture.AtDevice(x, y);
                    for (const int shift : {0, 8, 16}) {
                        const double channel = (pixel >> shift) & 0xFF;
                        const double low = std::min(Blended(pen.color, shift, most), Blended(pen.color, shift, least));
                        const double high = std::max(Blended(pen.color, shift, most), Blended(pen.color, shift, least));
                        if ((channel < low - 2 || channel > high + 2) && ++apart <= 4)
                            ADD_FAILURE()
                                << std::format("({}, {}) {:08x} at {:.2f} from the circle", x, y, pixel, distance);
                    }
                }
            }
            EXPECT_EQ(apart, 0);
        }
    }
}

/// The engine path thins a glowing line of 32 points or more before it builds its geometry: a circle of 4,096 points
/// glows as the same circle of 128, within the rounding of the glow's edge at a few pixels.
TEST_P(DenseLines3D, GlowOnTheEnginePathAsTheSameCurveOfFewerPoints) {
    for (const Level level : {Level::Fallback, Level::Advanced}) {
        SCOPED_TRACE(NameOf(level));
        // Quib mode off takes a glowing line to the engine path.
        View3D& view = OpenAt(level, /*quibMode=*/false);
        view.SetSize(kWidth, kHeight);
        Reestablish(view);
        ZT_Rendition pen = Pen(view, kPens[3].color);
        pen.set_material(ZT_Glow_Material({Rgb(0xB04DA3FF), Rgb(kBlue), 3}));
        const auto fine = Circle(4096), coarse = Circle(128);
        const Picture picture = Drawn(view, ZT_Actions::Polyline<ZT_Space::kDC>, pen, int(fine.size()), fine.data());
        const Picture expected =
            Drawn(view, ZT_Actions::Polyline<ZT_Space::kDC>, pen, int(coarse.size()), coarse.data());
        ASSERT_GT(InkedPixels(expected), 1000);
        int apart = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const int distance = ChannelDistance(picture.AtDevice(x, y), expected.AtDevice(x, y));
                EXPECT_LE(distance, 64) << x << ", " << y;
                apart += distance > 24 ? 1 : 0;
            }
        }
        EXPECT_LE(apart, 8);
        Close(view);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
