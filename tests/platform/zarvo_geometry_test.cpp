/*
 * Checks the zarvo geometry routines against results worked out by hand or by small independent
 * calculations. Contours go through Triangulate or Polygonize, which gather the pieces handed to a
 * callback; the tests then add up the areas of those pieces, or ask Surrounds which of them hold a
 * random point. A sum of areas shows that the total is right, while the samples show that a spot
 * is covered the right number of times. The remaining tests run tables of outlines, points and
 * cosines, with NaN and infinity among them, through the classifying, clipping, arc cosine and
 * shrinking functions.
 */
#include <gtest/gtest.h>
#include <zarvo/contour_set.h>
#include <zarvo/geometry.h>

#include <array>
#include <numbers>
#include <random>

namespace Brivant::Graphics::Testing {
namespace {

using Triangle = std::array<ZT_Point, 3>;

std::vector<Triangle> Triangulate(const std::vector<ZT_Contour>& contours) {
    std::vector<Triangle> triangles;
    // The lambda captures nothing, so the list travels through the void pointer and must be cast
    // back to exactly the type passed here. Corners are copied into the list, which lets the
    // triangles outlive the temporary contour set.
    ZT_Contour_Set(contours)->triangulate(
        [](const ZT_Point& a, const ZT_Point& b, const ZT_Point& c, void* list) {
            static_cast<std::vector<Triangle>*>(list)->push_back({a, b, c});
        },
        &triangles);
    return triangles;
}

// Even-odd test: counts the edges that a ray from (x, y) towards greater x crosses. For the square
// from (0, 0) to (9, 9) and the point (1, 1), the edge at x = 9 flips the answer and the edge at x
// = 0 does not, so the result is true. An empty contour surrounds nothing.
bool Surrounds(std::span<const ZT_Point> contour, double x, double y) {
    bool inside = false;
    for (size_t i = 0; i < contour.size(); ++i) {
        const ZT_Point_D a = ZD_Widen(contour[i]);
        const ZT_Point_D b = ZD_Widen(contour[(i + 1) % contour.size()]);
        // Comparing with > at both ends counts a corner level with the ray for just one of two
        // edges passing through it, and skips horizontal edges, so b.y - a.y is not zero when it
        // divides.
        inside ^= (a.y > y) != (b.y > y) && x < a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x);
    }
    return inside;
}

TEST(HostTriangulation, CoversExactlyTheArea) {
    // The island case expects 81 - 25 + 1 = 57. The bow tie crosses itself at (4, 4), leaving two
    // triangles of 8 x 4 / 2 = 16 each.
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
        // Absolute areas make the result independent of the triangles' winding; an overlap raises
        // the sum and a gap lowers it.
        for (const auto& [a, b, c] : Triangulate(contours))
            sum += std::abs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
        EXPECT_EQ(sum, area) << name;
    }
}

TEST(HostTriangulation, TangledContoursCoverTheInsideOnce) {
    // The fixed seed gives the same contours on each run, so the round printed on failure can be
    // reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> anywhere(0, 16);
    for (int round = 0; round < 100; ++round) {
        // A coarse grid makes shared vertices, overlapping edges and triple crossings common.
        std::vector<ZT_Contour> contours(2, ZT_Contour(9));
        for (ZT_Contour& contour : contours) {
            // Coordinates are whole numbers from 0 to 16, the same square that the samples are
            // drawn from.
            for (ZT_Point& point : contour)
                point = {float(random() % 17), float(random() % 17)};
        }
        const std::vector<Triangle> triangles = Triangulate(contours);
        for (int sample = 0; sample < 50; ++sample) {
            const double x = anywhere(random);
            const double y = anywhere(random);
            // Each contour is tested by the even-odd rule and the two answers are combined by
            // exclusive or, so a spot inside both counts as a hole. One triangle must hold a spot
            // that is filled, and none a spot that is not.
            ASSERT_EQ(std::ranges::count_if(triangles, [&](const Triangle& t) { return Surrounds(t, x, y); }),
                      Surrounds(contours[0], x, y) != Surrounds(contours[1], x, y) ? 1 : 0)
                << "round " << round;
        }
    }
}

// Shoelace sum: positive for corners that run anticlockwise with y upwards, negative for the
// reverse. (0, 0), (4, 0), (0, 4) gives 0 + 16 + 0 = 16, twice the area of 8. The products are
// taken in double to keep float rounding out of them.
double TwiceSignedArea(std::span<const ZT_Point> polygon) {
    double sum = 0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const ZT_Point& a = polygon[i];
        const ZT_Point& b = polygon[(i + 1) % polygon.size()];
        sum += double(a.x) * b.y - double(b.x) * a.y;
    }
    return sum;
}

std::vector<ZT_Contour> Polygonize(const ZT_Contour_Set_Data& set) {
    std::vector<ZT_Contour> polygons;
    set.polygonize(
        [](int count, const ZT_Point* points, void* list) {
            // Copies the corners, so nothing depends on how long the callback's pointer stays
            // valid.
            static_cast<std::vector<ZT_Contour>*>(list)->emplace_back(points, points + count);
        },
        &polygons);
    return polygons;
}

TEST(HostContours, PolygonsAreConvexAndCoverTheRegionOnce) {
    const ZT_Contour_Set region({{{0, 0}, {20, 0}, {20, 20}, {10, 10}, {0, 20}}, {{8, 4}, {10, 2}, {12, 4}, {10, 6}}});
    const std::vector<ZT_Contour> polygons = Polygonize(*region);
    double area = 0;
    for (const ZT_Contour& polygon : polygons) {
        ASSERT_GE(polygon.size(), 3u);
        // The limit of four corners also makes the turn check below sufficient: a five-pointed
        // star turns the same way at every corner too, but a four-cornered outline that crosses
        // itself does not.
        ASSERT_LE(polygon.size(), 4u);
        // Convex, corners in order round: every turn the same way.
        for (size_t i = 0; i < polygon.size(); ++i) {
            const std::array turn{polygon[i], polygon[(i + 1) % polygon.size()], polygon[(i + 2) % polygon.size()]};
            // The product is negative only when a corner turns against the polygon as a whole;
            // zero lets a corner lie on a straight side.
            EXPECT_GE(TwiceSignedArea(turn) * TwiceSignedArea(polygon), 0);
        }
        area += std::abs(TwiceSignedArea(polygon)) / 2;
    }
    EXPECT_EQ(area, 292);
}

TEST(HostContours, IntersectionKeepsWhatLiesInsideBoth) {
    const ZT_Contour_Set frame({{{0, 0}, {12, 0}, {12, 12}, {0, 12}}, {{4, 4}, {8, 4}, {8, 8}, {4, 8}}});
    // The diamond reaches 8 from (6, 6) along either axis, so it cuts off the frame's corners,
    // which lie 6 + 6 = 12 away by that measure.
    const ZT_Contour_Set diamond({{{6, -2}, {14, 6}, {6, 14}, {-2, 6}}});
    const ZT_Contour_Set visible = frame->process(ZT_Contour_Operation::Intersection, *diamond);
    ASSERT_TRUE(visible);
    EXPECT_GT(visible->count(), 0);

    std::mt19937 random(3);
    std::uniform_real_distribution<double> anywhere(-3, 15);
    for (int sample = 0; sample < 400; ++sample) {
        const double x = anywhere(random);
        const double y = anywhere(random);
        const bool inFrame = Surrounds(frame->contours[0], x, y) != Surrounds(frame->contours[1], x, y);
        const bool inDiamond = Surrounds(diamond->contours[0], x, y);
        // Counting contours, rather than applying the even-odd rule to them, demands separate
        // pieces: a result made of an outer contour and a hole would count 2 for a spot in the
        // hole, where 0 is expected.
        EXPECT_EQ(std::ranges::count_if(visible->contours, [&](const ZT_Contour& c) { return Surrounds(c, x, y); }),
                  inFrame && inDiamond ? 1 : 0)
            << x << ", " << y;
    }

    const ZT_Contour_Set apart({{{20, 20}, {30, 20}, {20, 30}}});
    // An empty intersection comes back as a handle that tests false, so callers must check it
    // before reaching through it.
    EXPECT_FALSE(frame->process(ZT_Contour_Operation::Intersection, *apart));
}

TEST(HostContours, ContoursAreSeenAlongTheirPlaneUnlessAProjectionIsForced) {
    // An upright square in the plane y = 3: seen along z it has no area.
    const ZT_Point square[] = {{0, 3, 0}, {4, 3, 0}, {4, 3, 5}, {0, 3, 5}};
    ZT_Contour_Set upright(4, square);
    double area = 0;
    for (const auto& [a, b, c] : Triangulate(upright->contours)) {
        EXPECT_EQ(a.y, 3);
        EXPECT_EQ(b.y, 3);
        EXPECT_EQ(c.y, 3);
        // With y constant, only this component of the cross product can differ from zero, and
        // hypot with 0 takes its absolute value. The square measures 4 x 5 = 20.
        area += std::hypot((b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z), 0) / 2;
    }
    EXPECT_EQ(area, 20) << "the corners are back in the square's plane";

    // Detach comes first to get a set that may be changed. Triangulate would not do for the call
    // below, because it builds a new set from the contours alone and the forced projection would
    // be lost.
    upright.Detach().force_projection({0, 0, 1});
    std::vector<Triangle> seenAlongZ;
    upright->triangulate([](const ZT_Point& a, const ZT_Point& b, const ZT_Point& c,
                            void* list) { static_cast<std::vector<Triangle>*>(list)->push_back({a, b, c}); },
                         &seenAlongZ);
    EXPECT_TRUE(seenAlongZ.empty());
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
    // Prints the index of the failing case, since the cases carry no names.
    for (const auto& test : cases)
        EXPECT_EQ(ZD_Rank_Polygon(int(test.first.size()), test.first.data()).kind, test.second) << &test - cases;
}

TEST(HostGeometry, ClipTellsInsideFromInvisibleForEveryPointType) {
    const ZT_Int_Rectangle box{0, 10, 0, 10};
    // The type_identity argument exists only to let Point be deduced, so the same checks run for
    // integer, float and double points.
    const auto check = [&]<class Point>(std::type_identity<Point>) {
        const Point points[] = {{0, 0}, {10, 10}, {-1, 5}, {-3, 11}, {11, 5}};
        uint16_t codes[3];
        // Points on the corners of the box count as inside.
        EXPECT_EQ(ZD_Clip(box, 2, points, codes), 2);
        EXPECT_EQ(ZD_Clip(box, 2, points + 2, codes), 0) << "both beyond the left side";
        // The third point lies to the right and the others to the left, so no single side rules
        // them all out and the answer is -1, undecided.
        EXPECT_EQ(ZD_Clip(box, 3, points + 2, codes), -1);
        EXPECT_EQ(codes[1], ZT_Outcode::Left | ZT_Outcode::Above);
        EXPECT_EQ(codes[2], ZT_Outcode::Right);
        EXPECT_EQ(ZD_Clip(box, 0, points, codes), 0);
    };
    check(std::type_identity<ZT_DCI_Point>());
    check(std::type_identity<ZT_Point>());
    check(std::type_identity<ZT_Point_D>());

    // A point that is not a number could be anywhere: nothing drawn through it is taken as inside.
    const ZT_Point unknown[] = {{NAN, 5}, {5, 5}};
    uint16_t codes[2];
    EXPECT_EQ(ZD_Clip(box, 2, unknown, codes), -1);
    EXPECT_EQ(codes[0], ZT_Outcode::Left | ZT_Outcode::Right);
    // Both points lie beyond the right side, although 1e300 is more than an int or a float can
    // hold.
    const ZT_Point_D distant[] = {{INFINITY, 5}, {1e300, 5}};
    EXPECT_EQ(ZD_Clip(box, 2, distant, codes), 0);
}

TEST(HostGeometry, ArcCosineTakesCosinesPastEitherEnd) {
    EXPECT_EQ(ZD_ACos(1), 0);
    // This literal rounds to the next float above 1, where std::acos would return NaN.
    EXPECT_EQ(ZD_ACos(1.0000001f), 0);
    EXPECT_FLOAT_EQ(ZD_ACos(-1.0000001f), std::numbers::pi_v<float>);
    EXPECT_FLOAT_EQ(ZD_ACos(0.5f), std::numbers::pi_v<float> / 3);
    EXPECT_EQ(ZD_ACos(NAN), 0);
}

TEST(HostGeometry, ShrinkMovesEveryEdgeInwards) {
    // A point along an edge moves straight inwards, (8, 0) to (8, 2), while a corner moves until
    // it is 2 from both its edges. Outlines without area or with a NaN are expected back
    // unchanged.
    const struct {
        const char* name;
        ZT_Contour outline;
        int amount;
        ZT_Contour shrunk;
    } cases[] = {
        {"anticlockwise",
         {{0, 0, 7}, {10, 0, 7}, {10, 10, 7}, {0, 10, 7}},
         2,
         {{2, 2, 7}, {8, 2, 7}, {8, 8, 7}, {2, 8, 7}}},
        {"clockwise", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 3, {{3, 3}, {3, 7}, {7, 7}, {7, 3}}},
        // Legs 16 and 12 hold a circle of radius 4 about (12, 4); shrunk by 2, the triangle is half as large about it.
        {"with a repeated point and a point on an edge",
         {{0, 0}, {0, 0}, {8, 0}, {16, 0}, {16, 12}},
         2,
         {{6, 2}, {6, 2}, {8, 2}, {14, 2}, {14, 8}}},
        {"no area", {{0, 0}, {5, 5}, {10, 10}}, 2, {{0, 0}, {5, 5}, {10, 10}}},
        {"not finite", {{0, 0}, {5, 0}, {0, NAN}}, 2, {{0, 0}, {5, 0}, {0, NAN}}},
    };
    for (const auto& [name, outline, amount, shrunk] : cases) {
        SCOPED_TRACE(name);
        // The function shrinks the points in place, so it works on a copy of the table's outline.
        ZT_Contour points = outline;
        ZD_Shrink_DC_Polygon(int(points.size()), points.data(), amount);
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].x, shrunk[i].x, 1e-5) << i;
            // NaN fails every nearness check, so a NaN that is expected has to be skipped.
            if (!std::isnan(shrunk[i].y)) {
                EXPECT_NEAR(points[i].y, shrunk[i].y, 1e-5) << i;
            }
            EXPECT_EQ(points[i].z, shrunk[i].z) << i;
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
