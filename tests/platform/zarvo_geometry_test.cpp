#include <gtest/gtest.h>
#include <zarvo/contour_set.h>
#include <zarvo/geometry.h>

#include <array>
#include <random>

namespace Brivant::Graphics::Testing {
namespace {

using Triangle = std::array<ZT_Point, 3>;

std::vector<Triangle> Triangulate(const std::vector<ZT_Contour>& contours) {
    std::vector<Triangle> triangles;
    ZT_Contour_Set(contours)->triangulate(
        [](const ZT_Point& a, const ZT_Point& b, const ZT_Point& c, void* list) {
            static_cast<std::vector<Triangle>*>(list)->push_back({a, b, c});
        },
        &triangles);
    return triangles;
}

bool Surrounds(std::span<const ZT_Point> contour, double x, double y) {
    bool inside = false;
    for (size_t i = 0; i < contour.size(); ++i) {
        const ZT_Point_D a = ZD_Widen(contour[i]);
        const ZT_Point_D b = ZD_Widen(contour[(i + 1) % contour.size()]);
        inside ^= (a.y > y) != (b.y > y) && x < a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x);
    }
    return inside;
}

TEST(HostTriangulation, CoversExactlyTheArea) {
    const struct {
        const char* name;
        std::vector<ZT_Contour> contours;
        double area;
    } cases[] = {
        // 20 x 20, less a notch of 20 x 10 / 2 and a hole of 4 x 4 / 2.
        {"concave with a hole",
         {{{0, 0}, {20, 0}, {20, 20}, {10, 10}, {0, 20}}, {{8, 4}, {10, 2}, {12, 4}, {10, 6}}},
         292},
        {"island in a hole",
         {{{0, 0}, {9, 0}, {9, 9}, {0, 9}}, {{2, 2}, {7, 2}, {7, 7}, {2, 7}}, {{4, 4}, {5, 4}, {5, 5}, {4, 5}}},
         57},
        {"bow tie", {{{0, 0}, {8, 8}, {0, 8}, {8, 0}}}, 32},
        {"two apart", {{{0, 0}, {4, 0}, {0, 4}}, {{0, 10}, {4, 10}, {0, 14}}}, 16},
        {"no area", {{}, {{1, 1}}, {{0, 0}, {5, 5}}}, 0},
        {"not finite", {{{0, 0}, {9, 0}, {NAN, 9}}}, 0},
    };
    for (const auto& [name, contours, area] : cases) {
        double sum = 0;
        for (const auto& [a, b, c] : Triangulate(contours))
            sum += std::abs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
        EXPECT_EQ(sum, area) << name;
    }
}

TEST(HostTriangulation, TangledContoursCoverTheInsideOnce) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> anywhere(0, 16);
    for (int round = 0; round < 100; ++round) {
        // A coarse grid makes shared vertices, overlapping edges and triple crossings common.
        std::vector<ZT_Contour> contours(2, ZT_Contour(9));
        for (ZT_Contour& contour : contours) {
            for (ZT_Point& point : contour)
                point = {float(random() % 17), float(random() % 17)};
        }
        const std::vector<Triangle> triangles = Triangulate(contours);
        for (int sample = 0; sample < 50; ++sample) {
            const double x = anywhere(random);
            const double y = anywhere(random);
            ASSERT_EQ(std::ranges::count_if(triangles, [&](const Triangle& t) { return Surrounds(t, x, y); }),
                      Surrounds(contours[0], x, y) != Surrounds(contours[1], x, y) ? 1 : 0)
                << "round " << round;
        }
    }
}

TEST(HostGeometry, OnlyConvexPolygonsHaveRankZero) {
    using enum ZT_Polygon_Kind;
    const std::pair<ZT_Contour, ZT_Polygon_Kind> cases[] = {
        {{{0, 0}, {4, 0}, {0, 4}}, Convex},
        {{{0, 0}, {0, 4}, {4, 4}, {4, 4}, {4, 2}, {4, 0}, {0, 0}}, Convex},
        {{{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}}, Concave},
        {{{0, 10}, {6, -8}, {-10, 3}, {10, 3}, {-6, -8}}, Concave},  // A star turns one way, but twice round.
        {{{0, 0}, {6, 0}, {4, 0}, {4, 4}}, Concave},
        {{{0, 0}, {1, 1}, {3, 3}}, Degenerate},
        {{{0, 0}, {4, 0}, {0, INFINITY}}, Degenerate},
        {{}, Degenerate},
    };
    for (const auto& test : cases)
        EXPECT_EQ(ZD_Rank_Polygon(int(test.first.size()), test.first.data()).kind, test.second) << &test - cases;
}

TEST(HostGeometry, ClipTellsInsideFromInvisible) {
    const ZT_Int_Rectangle box{0, 10, 0, 10};
    const ZT_Point points[] = {{0, 0}, {10, 10}, {-1, 5}, {-3, 11}, {11, 5}};
    uint8_t codes[3];
    EXPECT_EQ(ZD_Clip(box, 2, points, codes), 2);
    EXPECT_EQ(ZD_Clip(box, 2, points + 2, codes), 0);
    EXPECT_EQ(ZD_Clip(box, 3, points + 2, codes), -1);
    EXPECT_EQ(codes[1], ZT_Outcode::Left | ZT_Outcode::Above);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
