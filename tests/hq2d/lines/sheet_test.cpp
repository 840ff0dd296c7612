// A specimen sheet of the strokes that a drawing is made of: weights, caps, joins, dashes, glow and shallow angles. It
// is kept as an enlarged picture to be looked at, and checked where a fault would show: a seam or a gap inside a
// stroke, or a pixel that one stroke blends twice.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "line_canvas.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using Cap = ZT_Line_Cap;
using Join = ZT_Line_Join;

constexpr uint32_t kHalfBlack = 0x80000000;

struct SheetStroke {
    ZT_Rendition pen;
    Path points;
    bool solid = true;  ///< Without a pattern or a glow, so its core is all ink.
};

struct Panel {
    const char* name;
    std::vector<SheetStroke> strokes;
};

ZT_Point Polar(ZT_Point center, float radius, float degrees) {
    const float angle = degrees * std::numbers::pi_v<float> / 180;
    return {center.x + radius * std::cos(angle), center.y + radius * std::sin(angle)};
}

/// No two strokes of a panel touch, so that each pixel has at most one stroke's ink.
std::vector<Panel> Sheet(uint32_t ink) {
    const auto pen = [&](int weight, Cap cap = Cap::Butt, Join join = Join::Miter) {
        return Pen(weight, cap, join, ink);
    };
    const auto dashed = [](ZT_Rendition with, std::vector<double> pattern, int segments = 1) {
        return WithLineTypes(with, std::vector(segments, ZT_Line_Type(ZT_Line_Type_Pattern(std::move(pattern)))));
    };

    Panel weights{"weights", {}};
    for (float y = 58; const int weight : {1, 2, 3, 4, 5, 6, 9}) {
        weights.strokes.push_back({pen(weight), {{6, y}, {90, y - 3.5f}}});
        y -= 3 + weight;
    }

    Panel caps{"caps", {}};
    for (int i = 0; i < 4; ++i) {
        const float y = 54 - 14.f * i;
        caps.strokes.push_back({pen(9, Cap(i)), {{12, y}, {40, y}}});
        caps.strokes.push_back({pen(7, Cap(i)), {{56, y - 4}, {84, y + 4}}});
    }

    Panel joins{"joins", {}};
    for (int i = 0; i < 4; ++i) {
        const float x = 11 + 24.f * i;
        joins.strokes.push_back({pen(7, Cap::Butt, Join(i)), {{x - 7, 36}, {x, 58}, {x + 7, 36}}});
        joins.strokes.push_back({pen(7, Cap::Butt, Join(i)), {{x - 6, 6}, {x, 26}, {x + 9, 12}}});
    }

    Panel dashes{
        "dashes",
        {
            {dashed(pen(1), {9, -3, 0, -3}), {{6, 58}, {90, 56}}, false},
            {dashed(pen(1), {0, -4}), {{6, 52}, {90, 50}}, false},
            {dashed(pen(5, Cap::Round, Join::Round), {6, -7}), {{6, 42}, {48, 32}, {90, 42}}, false},
            {dashed(pen(5), {6, -4}, 2), {{6, 22}, {48, 10}, {90, 22}}, false},
            {WithLineTypes(pen(5, Cap::Square), {ZT_Line_Type(HatchPattern({6, -9}))}), {{6, 3}, {90, 3}}, false},
        }};

    const ZT_Rendition thinGlow = WithGlow(pen(1), 0x800000FF, 0xFFFF0000, 2);
    const ZT_Rendition wideGlow = WithGlow(pen(5), 0x800000FF, 0xFFFF0000, 2);
    Panel glow{"glow",
               {
                   {thinGlow, {{8, 56}, {40, 44}, {88, 56}}, false},
                   {wideGlow, {{8, 34}, {40, 22}, {88, 34}}, false},
                   {dashed(wideGlow, {8, -6}), {{8, 10}, {88, 8}}, false},
               }};

    Panel shallow{"shallow", {}};
    for (int i = 0; i < 5; ++i) {
        const float y = 60 - 4.f * i;
        shallow.strokes.push_back({pen(1), {{4, y}, {92, y - 0.25f * (i + 1)}}});
    }
    for (int i = 0; i < 3; ++i) {
        const float degrees = 1.5f + 4 * i;
        const ZT_Point corner{48, 32 - 12.f * i};
        shallow.strokes.push_back({pen(5), {Polar(corner, 40, 180 - degrees), corner, Polar(corner, 40, degrees)}});
    }

    return {weights, caps, joins, dashes, glow, shallow};
}

/// From a point to a path, not counting what lies beyond its two ends, where the caps differ, nor beyond its inner
/// points unless `aroundCorners`: a bevel cuts off part of the disc there.
double DistanceToPath(double x, double y, const Path& path, bool aroundCorners) {
    double nearest = INFINITY;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const ZT_Point a = path[i], b = path[i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double along = ((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy);
        if ((along < 0 && (i == 0 || !aroundCorners)) || (along > 1 && (i + 2 == path.size() || !aroundCorners)))
            continue;
        const double t = std::clamp(along, 0.0, 1.0);
        nearest = std::min(nearest, std::hypot(x - a.x - t * dx, y - a.y - t * dy));
    }
    return nearest;
}

class SheetTest : public ::testing::TestWithParam<Api> {
protected:
    Picture Shoot(size_t panel, HQ2D::RenderMode mode, uint32_t ink) {
        canvas.Start(mode);
        canvas.scene.SetGlowWidth(6);
        const std::vector<Panel> sheet = Sheet(ink);
        for (const SheetStroke& stroke : sheet[panel].strokes)
            canvas.Draw(stroke.pen, stroke.points);
        return canvas.scene.Read();
    }

    LineCanvas canvas{GetParam(), 96, 64};
};
INSTANTIATE_ON_EVERY_API(SheetTest);

TEST_P(SheetTest, StrokesHaveNoSeamsAndAliasedOnesBlendNoPixelTwice) {
    const std::vector<Panel> panels = Sheet(HQScene::kBlack);
    for (size_t i = 0; i < panels.size(); ++i) {
        const Panel& panel = panels[i];
        SCOPED_TRACE(panel.name);
        const Picture smooth = Shoot(i, kSmooth, HQScene::kBlack);
        KeepPicture(smooth, std::string(panel.name) + ".smooth");
        KeepPicture(Shoot(i, kAliased, HQScene::kBlack), std::string(panel.name) + ".aliased");

        // Half a pixel inside its edge, a stroke is solid, wherever its segments, joins and caps meet.
        int seams = 0;
        for (const SheetStroke& stroke : panel.strokes) {
            const double core = (stroke.pen.line_weight() | 1) / 2.0 - 0.6;
            const Join join = stroke.pen.line_join();
            const bool aroundCorners = join == Join::Miter || join == Join::Round;
            for (int y = 0; stroke.solid && core > 0 && y < smooth.Height(); ++y) {
                for (int x = 0; x < smooth.Width(); ++x)
                    seams += DistanceToPath(x, y, stroke.points, aroundCorners) < core && Gray(smooth, x, y) > 1;
            }
        }
        EXPECT_EQ(seams, 0);

        if (std::string_view(panel.name) != "glow") {
            // One layer of half black on white.
            const Picture translucent = Shoot(i, kAliased, kHalfBlack);
            const uint32_t layer =
                translucent.Pixels()[std::ranges::find_if(translucent.Pixels(),
                                                          [](uint32_t pixel) { return pixel != kPaper; }) -
                                     translucent.Pixels().begin()];
            EXPECT_LE(Host::ColorDistance(layer, 0xFF7F7F7F), 1);
            EXPECT_EQ(translucent.Count(kPaper) + translucent.Count(layer), translucent.Width() * translucent.Height());
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
