// Where two segments of a wide line meet, their shapes share the pixels out: a translucent line is blended once at
// its corners, on both devices, which share the 2D pipeline. A curve of short segments has a corner every pixel and
// a half, and showed a darker fleck in its soft edge at each.
#include <algorithm>
#include <cmath>
#include <format>
#include <memory>
#include <numbers>
#include <vector>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

constexpr int kSize = 80;
/// Red of alpha 128: half of the paper's green and blue is what one blend of it leaves where it covers a pixel wholly.
constexpr uint32_t kTranslucentRed = 0x80FF0000;

class WideLineJoins3D : public Actions3DTest {
protected:
    /// Runs `draw(view, device3D, pen)` on a view of each device at Advanced, with a translucent red pen of weight 6
    /// and each of the three joins.
    template <class Draw>
    void OnEachDeviceWithEachJoin(const Draw& draw) {
        for (const bool device3D : {true, false}) {
            const std::unique_ptr<Host::View> view =
                OpenGatedView(Module(), GetParam(), Level::Advanced, device3D, kSize, kSize, 1);
            for (const ZT_Line_Join join : {ZT_Line_Join::Round, ZT_Line_Join::Miter, ZT_Line_Join::Bevel}) {
                SCOPED_TRACE(std::format("{} device, join {}", device3D ? "3D" : "2D", int(join)));
                ZT_Rendition pen = view->Pen(kTranslucentRed);
                pen.set_line_weight(6);
                pen.set_line_join(join);
                draw(*view, device3D, pen);
            }
        }
    }
};
INSTANTIATE_ON_EVERY_SETUP(WideLineJoins3D);

/// A closed circle of 128 segments, each about 1.5 pixels long, around the middle of the view.
std::vector<ZT_Point> Circle() {
    constexpr int kCount = 128;
    std::vector<ZT_Point> points;
    for (int i = 0; i <= kCount; ++i) {
        const double angle = 2 * std::numbers::pi * (i % kCount) / kCount;
        points.push_back(
            {static_cast<float>(40 + 30.3 * std::cos(angle)), static_cast<float>(40 + 30.3 * std::sin(angle)), 0});
    }
    return points;
}

TEST_P(WideLineJoins3D, ATranslucentCurveOfShortSegmentsIsBlendedOnceAtEachCorner) {
    // Two blends of a soft edge over each other leave less than one blend of the line's colour.
    constexpr int kOnce = 0xFF - 0x80;
    for (const bool device3D : {true, false}) {
        const std::unique_ptr<Host::View> view =
            OpenGatedView(Module(), GetParam(), Level::Advanced, device3D, kSize, kSize, 1);
        for (const ZT_Line_Join join : {ZT_Line_Join::Round, ZT_Line_Join::Miter, ZT_Line_Join::Bevel}) {
            for (const int weight : {2, 3, 4, 6}) {
                SCOPED_TRACE(std::format("{} device, join {}, weight {}", device3D ? "3D" : "2D", int(join), weight));
                ZT_Rendition pen = view->Pen(kTranslucentRed);
                pen.set_line_weight(weight);
                pen.set_line_join(join);
                const auto points = Circle();
                const Picture picture = PictureOnEither(*view, device3D, kPaper, {}, [&] {
                    view->Draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, static_cast<int>(points.size()),
                               points.data());
                });
                int core = 0, darker = 0;
                for (int y = 0; y < kSize; ++y) {
                    for (int x = 0; x < kSize; ++x) {
                        const uint32_t pixel = picture.AtDevice(x, y);
                        const int least = std::min(Host::Green(pixel), Host::Blue(pixel));
                        core += least <= kOnce + 2 ? 1 : 0;
                        if (least < kOnce - 2 && ++darker <= 4)
                            ADD_FAILURE() << std::format("({}, {}) is {:08x}", x, y, pixel);
                    }
                }
                // The whole ring of the stroke's core is covered.
                EXPECT_GT(core, static_cast<int>(2 * std::numbers::pi * 30 * (weight - 1)));
                EXPECT_EQ(darker, 0);
            }
        }
    }
}

TEST_P(WideLineJoins3D, ATranslucentDashThatAPointCutsBendsThereAsASolidLineDoes) {
    // Integer points at a right angle on the diagonals, whose walk along the pattern does not land on the corner
    // exactly: the dash from 25 to 37 goes round it (22 sqrt 2 along), its ends truncated to (25, 12) and (34, 12),
    // and it is drawn to two thirds of a pixel short of its end, (33.5, 11.5) taken back to (33, 11), where its gap
    // begins. Bent on the corner, it is the solid line through those three points; ended a step beside the corner and
    // begun again on it, it overlaps itself inside the turn and leaves a notch outside.
    constexpr int kOnce = 0xFF - 0x80;
    const ZT_DCI_Point corner{30, 8, 0};
    const ZT_DCI_Point points[] = {{8, 30, 0}, corner, {52, 30, 0}};
    const ZT_DCI_Point dash[] = {{25, 12, 0}, corner, {33, 11, 0}};
    const ZT_Line_Type dashed(ZT_Line_Type_Pattern({12, -4}), 1, 0, 0, 38 - 22 * std::numbers::sqrt2);
    OnEachDeviceWithEachJoin([&](Host::View& view, bool device3D, ZT_Rendition pen) {
        const Picture solid = PictureOnEither(view, device3D, kPaper, {},
                                              [&] { view.Draw(ZT_Actions::Polyline<ZT_Space::kDCI>, pen, 3, dash); });
        pen.set_line_type_set(ZT_Line_Type_Set({dashed}));
        const Picture picture = PictureOnEither(
            view, device3D, kPaper, {}, [&] { view.Draw(ZT_Actions::Polyline<ZT_Space::kDCI>, pen, 3, points); });

        // The dashes before and after that one lie more than 8 pixels from the corner.
        int darker = 0, apart = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const uint32_t pixel = picture.AtDevice(x, y), expected = solid.AtDevice(x, y);
                if (std::min(Host::Green(pixel), Host::Blue(pixel)) < kOnce - 2 && ++darker <= 4)
                    ADD_FAILURE() << std::format("({}, {}) is {:08x}, blended twice", x, y, pixel);
                if (std::hypot(x - corner.x, y - corner.y) < 8 &&
                    std::abs(Host::Green(pixel) - Host::Green(expected)) > 2 && ++apart <= 4)
                    ADD_FAILURE() << std::format("({}, {}) is {:08x}, not {:08x}", x, y, pixel, expected);
            }
        }
        EXPECT_EQ(darker, 0);
        EXPECT_EQ(apart, 0);
    });
}

/// Counts the pixels of `picture` that two blends of a translucent colour darkened more than one would, and reports
/// the first four.
int BlendedTwice(const Picture& picture) {
    constexpr int kOnce = 0xFF - 0x80;
    int darker = 0;
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            const uint32_t pixel = picture.AtDevice(x, y);
            if (std::min(Host::Green(pixel), Host::Blue(pixel)) < kOnce - 2 && ++darker <= 4)
                ADD_FAILURE() << std::format("({}, {}) is {:08x}, blended twice", x, y, pixel);
        }
    }
    return darker;
}

TEST_P(WideLineJoins3D, ATranslucentLineWhoseEndIsAStepPastATurnIsBlendedOnceThere) {
    // The first and last segments are shorter than half the weight, so the middle one's band reaches past their caps.
    // So does a dash that a vertex cuts two pixels from its end: with dashes of 6 and gaps of 3 at weight 6, the
    // offsets put the corner of (40, 20) 4 and 2 pixels into the dash that goes round it. (Nearer the end, the gap
    // beyond lies within the other leg's half weight, and the next dash's end meets that leg's side.)
    const std::vector<ZT_Point> hook{{10, 22, 0}, {10, 20, 0}, {40, 20, 0}, {40, 21.5f, 0}};
    const std::vector<ZT_Point> corner{{10, 20, 0}, {40, 20, 0}, {40, 50, 0}};
    for (const bool device3D : {true, false}) {
        const std::unique_ptr<Host::View> view =
            OpenGatedView(Module(), GetParam(), Level::Advanced, device3D, kSize, kSize, 1);
        for (const ZT_Line_Cap cap : {ZT_Line_Cap::Butt, ZT_Line_Cap::Round, ZT_Line_Cap::Square}) {
            ZT_Rendition pen = view->Pen(kTranslucentRed);
            pen.set_line_weight(6);
            pen.set_line_caps(cap, cap);
            const auto shoot = [&](const ZT_Rendition& rendition, const std::vector<ZT_Point>& points) {
                return PictureOnEither(*view, device3D, kPaper, {}, [&] {
                    view->Draw(ZT_Actions::Polyline<ZT_Space::kDC>, rendition, static_cast<int>(points.size()),
                               points.data());
                });
            };
            for (const ZT_Line_Join join : {ZT_Line_Join::Round, ZT_Line_Join::Miter, ZT_Line_Join::Bevel}) {
                SCOPED_TRACE(std::format("{} device, cap {}, join {}", device3D ? "3D" : "2D", int(cap), int(join)));
                pen.set_line_join(join);
                EXPECT_EQ(BlendedTwice(shoot(pen, hook)), 0);
            }
            if (cap != ZT_Line_Cap::Butt)
                continue;  // Caps that reach across gaps of 3 overlap the next dash.
            for (const double offset : {1.0, 8.0}) {
                SCOPED_TRACE(std::format("{} device, dashes at offset {}", device3D ? "3D" : "2D", offset));
                ZT_Rendition dashed = pen;
                dashed.set_line_type_set(
                    ZT_Line_Type_Set({ZT_Line_Type(ZT_Line_Type_Pattern({6, -3}), 1, 0, 0, offset)}));
                EXPECT_EQ(BlendedTwice(shoot(dashed, corner)), 0);
            }
        }
    }
}

TEST_P(WideLineJoins3D, ADashedSquareIsJoinedAtItsClosingCornerAsAtTheOthers) {
    // Sides of 30 with dashes of 6 and gaps of 3: the last dash runs 3 pixels down to the closing corner and the first
    // 6 pixels on from it. Two dashes that end there with butt caps leave the corner's outer square out and blend the
    // inside twice; one run bent there is the solid square's corner. (The other corners fall in or beside gaps.)
    const ZT_Point corner{20, 20, 0};
    const ZT_Point square[] = {corner, {50, 20, 0}, {50, 50, 0}, {20, 50, 0}, corner};
    OnEachDeviceWithEachJoin([&](Host::View& view, bool device3D, ZT_Rendition pen) {
        const auto shoot = [&](const ZT_Rendition& rendition) {
            return PictureOnEither(view, device3D, kPaper, {},
                                   [&] { view.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, rendition, 5, square); });
        };
        const Picture solid = shoot(pen);
        pen.set_line_type_set(ZT_Line_Type_Set({ZT_Line_Type(ZT_Line_Type_Pattern({6, -3}))}));
        const Picture dashed = shoot(pen);

        // Around the corner, as far as the two dashes reach along the sides (to x 26 and y 23), less their ends.
        int apart = 0;
        for (int y = 14; y <= 22; ++y) {
            for (int x = 14; x <= 25; ++x) {
                const uint32_t pixel = dashed.AtDevice(x, y), expected = solid.AtDevice(x, y);
                if (std::abs(Host::Green(pixel) - Host::Green(expected)) > 2 && ++apart <= 4)
                    ADD_FAILURE() << std::format("({}, {}) is {:08x}, not {:08x}", x, y, pixel, expected);
            }
        }
        EXPECT_EQ(apart, 0);
    });
}

// In draw order the engine path draws a wide line through the weighted-line effect (at Fallback, and at Advanced with
// Quib mode off; Basic leaves wide lines to the host), which has four joins; the host's
// outline join (a closed line as the outline of its area) is none of them. Without a join, each segment ended square
// at the corner's point and left the two-pixel square beyond both sides of every corner unpainted, where the 2D
// pipeline mitres a join it does not know. A closed rectangle at weight 6 has its four outer corners as with the
// mitre join: every pixel within the half weight of both sides painted.
TEST_P(WideLineJoins3D, AWideClosedLineOfAJoinTheEffectDoesNotKnowIsMitredAtItsCorners) {
    const ZT_Point square[] = {
        {12.5f, 10.5f, 0}, {44.5f, 10.5f, 0}, {44.5f, 36.5f, 0}, {12.5f, 36.5f, 0}, {12.5f, 10.5f, 0}};
    for (const Level level : {Level::Fallback, Level::Advanced}) {
        for (const bool smooth : {false, true}) {
            for (const uint32_t color : {kRed, 0x80FF0000u}) {
                SCOPED_TRACE(std::format("{}, {}, {:08X}", NameOf(level), smooth ? "smooth" : "hard", color));
                View3D& view = OpenAt(level, /*quibMode=*/false);
                ZT_Rendition pen = Pen(view, color);
                pen.set_line_weight(6);
                pen.set_line_join(ZT_Line_Join::Outline);
                pen.set_anti_aliasing(smooth);
                const Picture picture = Drawn(view, ZT_Actions::Polyline<ZT_Space::kDC>, pen, 5, square);
                pen.set_line_join(ZT_Line_Join::Miter);
                const Picture mitred = Drawn(view, ZT_Actions::Polyline<ZT_Space::kDC>, pen, 5, square);
                // The pixels 1 and 2 beyond both sides at each corner, rows upward.
                const int corners[][4] = {{44, 10, 1, -1}, {44, 36, 1, 1}, {12, 36, -1, 1}, {12, 10, -1, -1}};
                for (const auto& [x, y, sx, sy] : corners) {
                    for (int i = 1; i <= 2; ++i) {
                        for (int j = 1; j <= 2; ++j) {
                            const int px = x + sx * i, py = y + sy * j;
                            EXPECT_NE(mitred.AtDevice(px, py), kWindowColor) << "mitred at " << px << ", " << py;
                            EXPECT_EQ(picture.AtDevice(px, py), mitred.AtDevice(px, py)) << "at " << px << ", " << py;
                        }
                    }
                }
                EXPECT_EQ(InkedPixels(picture, kWindowColor), InkedPixels(mitred, kWindowColor)) << KeepPicture(
                    picture, std::format("outline_join_{}_{}", NameOf(level), smooth ? "smooth" : "hard"));
                Close(view);
            }
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
