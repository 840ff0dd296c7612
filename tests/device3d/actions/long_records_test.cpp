// Records that the host may hand over at any length: strips and lines of more points than a 16-bit count holds, and
// convex polygons of thousands of corners, which the polygon action keeps beyond its own small buffer.
#include <cmath>
#include <cstdlib>
#include <format>
#include <numbers>
#include <vector>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

class LongRecords3D : public Actions3DTest {};
INSTANTIATE_ON_EVERY_SETUP(LongRecords3D);

/// Every way the 3D device draws these records: the 2D pipeline at each level, the engine path outside Quib mode and
/// the Fallback level's dispatchers.
struct DrawingWay {
    const char* name;
    Level level;
    bool quibMode;
};
constexpr DrawingWay kWays[] = {{"basic", Level::Basic, true},
                                {"medium", Level::Medium, true},
                                {"advanced", Level::Advanced, true},
                                {"engine", Level::Advanced, false},
                                {"fallback", Level::Fallback, true}};

/// Where point `i` of `count` lies along x: the first 65,000 crowd between 4 and 5, the rest reach on to 60, so that a
/// count cut to 16 bits, or wrapped there, leaves most of the length undrawn.
double AlongX(int i, int count) {
    constexpr int kCrowded = 65'000;
    return i < kCrowded ? 4.0 + double(i) / kCrowded : 5.0 + 55.0 * (i - kCrowded) / (count - 1 - kCrowded);
}

/// 70,002 points, 35,001 pairs on the rows y = 10 and 30 from x = 4 to 60: a strip over that rectangle.
template <class P>
std::vector<P> LongStrip() {
    constexpr int kPairs = 35'001;
    std::vector<P> strip;
    for (int i = 0; i < kPairs; ++i) {
        const double x = AlongX(2 * i, 2 * kPairs);
        strip.push_back({decltype(P::x)(x), 10, 0});
        strip.push_back({decltype(P::x)(x), 30, 0});
    }
    return strip;
}

/// 70,000 points along y = 20 from x = 4 to 60.
template <class P>
std::vector<P> LongLine() {
    constexpr int kCount = 70'000;
    std::vector<P> line;
    for (int i = 0; i < kCount; ++i)
        line.push_back({decltype(P::x)(AlongX(i, kCount)), 20, 0});
    return line;
}

/// The pixels of the rectangle (x0..x1, y0..y1, window pixels at `scale`) that are not `color`.
int PixelsNotOf(const Picture& picture, uint32_t color, int x0, int x1, int y0, int y1, int scale = 1) {
    int count = 0;
    for (int y = y0 * scale; y <= y1 * scale + scale - 1; ++y)
        for (int x = x0 * scale; x <= x1 * scale + scale - 1; ++x)
            count += picture.AtDevice(x, y) != color;
    return count;
}

/// The columns from x = 6 to 56 in which no pixel of rows 19 to 21 is mostly red: a thin line along y = 20 covers
/// the pixel it runs through by at least half, smoothed or not.
int ColumnsWithoutTheLine(const Picture& picture) {
    int missing = 0;
    for (int x = 6; x <= 56; ++x) {
        bool red = false;
        for (int y = 19; y <= 21; ++y) {
            const uint32_t pixel = picture.AtDevice(x, y);
            red = red || (Host::Red(pixel) >= 0x80 && Host::Green(pixel) < 0x40 && Host::Blue(pixel) < 0x60);
        }
        missing += !red;
    }
    return missing;
}

TEST_P(LongRecords3D, DrawsStripsAndLinesPastASixteenBitCountWhole) {
    const auto strip = LongStrip<ZT_Point>();
    const auto stripD = LongStrip<ZT_Point_D>();
    const auto line = LongLine<ZT_Point>();
    const auto lineD = LongLine<ZT_Point_D>();
    const std::vector<ZT_RGB32> reds(strip.size(), Rgb(kRed));
    const int count = static_cast<int>(strip.size());
    const int lineCount = static_cast<int>(line.size());
    for (const DrawingWay& way : kWays) {
        SCOPED_TRACE(way.name);
        View3D& view = OpenAt(way.level, way.quibMode);
        const ZT_Rendition pen = Pen(view, kRed);
        struct Case {
            const char* name;
            Picture picture;
        };
        const Case strips[] = {
            {"strip", Drawn(view, ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, count, strip.data())},
            {"double strip", Drawn(view, ZT_Actions::Polytriangle<ZT_Space::k2DD>, pen, count, stripD.data())},
            {"Gouraud strip",
             Drawn(view, ZT_Actions::GouraudPolytriangle<ZT_Space::kDC>, pen, count, strip.data(), reds.data())},
            {"colour-list strip", Drawn(view, ZT_Actions::ColorizedPolytriangle<ZT_Space::kDC>, pen, count,
                                        strip.data(), reds.data(), false)},
        };
        for (const Case& c : strips) {
            // Inside the rectangle by two pixels on every side.
            EXPECT_EQ(PixelsNotOf(c.picture, kRed, 6, 57, 12, 27), 0) << c.name;
            EXPECT_EQ(PixelsNotOf(c.picture, kWindowColor, 0, 63, 33, 47), 0) << c.name;
        }
        const Case lines[] = {
            {"line", Drawn(view, ZT_Actions::Polyline<ZT_Space::kDC>, pen, lineCount, line.data())},
            {"double line", Drawn(view, ZT_Actions::Polyline<ZT_Space::k2DD>, pen, lineCount, lineD.data())},
            {"Gouraud line",
             Drawn(view, ZT_Actions::GouraudPolyline<ZT_Space::kDC>, pen, lineCount, line.data(), reds.data())},
            {"double Gouraud line",
             Drawn(view, ZT_Actions::GouraudPolyline<ZT_Space::k2DD>, pen, lineCount, lineD.data(), reds.data())},
            {"segment-coloured line", Drawn(view, ZT_Actions::ColorizedPolyline<ZT_Space::kDC>, pen, lineCount,
                                            line.data(), reds.data(), false)},
            {"double segment-coloured line", Drawn(view, ZT_Actions::ColorizedPolyline<ZT_Space::k2DD>, pen, lineCount,
                                                   lineD.data(), reds.data(), false)},
        };
        for (const Case& c : lines) {
            EXPECT_EQ(ColumnsWithoutTheLine(c.picture), 0) << c.name;
            EXPECT_EQ(PixelsNotOf(c.picture, kWindowColor, 0, 63, 24, 47), 0) << c.name;
        }
        Close(view);
    }
}

/// Red of alpha 128 over white blended once is (255, 127, 127); twice, green and blue fall to 63.
bool IsHalfRedOverWhite(uint32_t pixel) {
    return Host::Red(pixel) >= 252 && std::abs(Host::Green(pixel) - 127) <= 3 && std::abs(Host::Blue(pixel) - 127) <= 3;
}

TEST_P(LongRecords3D, BlendsATranslucentStripAndPolygonOfThousandsOfCornersOnceAtEitherScale) {
    const auto strip = LongStrip<ZT_Point>();
    constexpr int kCorners = 3000;
    for (const int scale : {1, 2}) {
        for (const DrawingWay& way : kWays) {
            SCOPED_TRACE(std::format("{} at scale {}", way.name, scale));
            View3D& view = OpenAt(way.level, way.quibMode, static_cast<float>(scale));
            const ZT_Rendition pen = Pen(view, 0x80FF0000);
            view.Begin(kWhite);
            view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, static_cast<int>(strip.size()), strip.data());
            view.EndAndShow();
            const Picture stripPicture = view.Read();
            int apart = 0;
            for (int y = 11 * scale; y < 29 * scale; ++y)
                for (int x = 5 * scale; x < 59 * scale; ++x)
                    apart += !IsHalfRedOverWhite(stripPicture.AtDevice(x, y));
            EXPECT_EQ(apart, 0) << "strip";

            // A circle of radius 18 about (32, 24), anticlockwise and clockwise.
            for (const double turn : {1.0, -1.0}) {
                SCOPED_TRACE(turn > 0 ? "anticlockwise" : "clockwise");
                std::vector<ZT_Point> corners;
                for (int i = 0; i < kCorners; ++i) {
                    const double angle = turn * 2 * std::numbers::pi * i / kCorners;
                    corners.push_back({float(32 + 18 * std::cos(angle)), float(24 + 18 * std::sin(angle)), 0});
                }
                const ZT_RGB32 color = Rgb(0x80FF0000);
                view.Begin(kWhite);
                ForgetEntries();
                view->draw(ZT_Actions::Polygon2D, pen, kCorners, corners.data(), &color);
                view.EndAndShow();
                const Picture picture = view.Read();
                EXPECT_TRUE(Routines().empty());
                int inside = 0;
                int wrong = 0;
                int twice = 0;
                for (int y = 0; y < picture.Height(); ++y) {
                    for (int x = 0; x < picture.Width(); ++x) {
                        const uint32_t pixel = picture.AtDevice(x, y);
                        twice += Host::Green(pixel) < 120;
                        // Pixel centres more than a pixel and a half inside the circle.
                        if (std::hypot((x + 0.5) / scale - 32, (y + 0.5) / scale - 24) < 16.5) {
                            ++inside;
                            wrong += !IsHalfRedOverWhite(pixel);
                        }
                    }
                }
                // The circle of radius 16.5 holds about 855 pixels a unit.
                EXPECT_GT(inside, 800 * scale * scale);
                EXPECT_EQ(wrong, 0);
                EXPECT_EQ(twice, 0);
                if (wrong != 0 || twice != 0)
                    KeepPicture(picture, turn > 0 ? "anticlockwise" : "clockwise");
            }
            Close(view);
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
