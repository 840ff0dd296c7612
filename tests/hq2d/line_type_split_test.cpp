#include "hq2d/line_type_split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <format>
#include <numbers>
#include <vector>

namespace Brivant::Graphics::Testing {
namespace {

/// The runs as text: "x,y x,y; x,y x,y x,y".
template <class Point>
std::string Split(const ZT_Line_Type_Set& set, const std::vector<Point>& points, const GuardBand* band = nullptr) {
    ZT_Rendition rendition;
    rendition.set_line_weight(3);
    rendition.set_line_type_set(set);

    std::string runs;
    HQ2D::SplitByLineType(
        rendition, int(points.size()), points.data(),
        [&](const ZT_Rendition& plain, int count, const Point* run) {
            EXPECT_EQ(plain.line_type_set(), ZT_Line_Type_Set::None);
            EXPECT_EQ(plain.line_weight(), 3);
            for (int i = 0; i < count; ++i)
                runs += std::format("{}{},{}", runs.empty() ? "" : i ? " " : "; ", run[i].x, run[i].y);
        },
        band);
    EXPECT_EQ(rendition.line_type_set(), set);
    return runs;
}

ZT_Line_Type Type(std::vector<double> pattern, double start = 0, double end = 0, double offset = 0,
                  ZT_End_Mode ends = ZT_End_Mode::Solid) {
    return ZT_Line_Type(ZT_Line_Type_Pattern(std::move(pattern), ends), 1, start, end, offset);
}

TEST(SplitByLineType, ScalesAllFourLengthsForEveryPointType) {
    const ZT_Line_Type_Set set({Type({6, -2}, 2, 1, 1)}, 2);
    const char* expected = "10,10 14,10 24,10; 28,10 40,10; 40,14 40,26; 40,30 40,38 40,40";
    EXPECT_EQ(Split<ZT_DCI_Point>(set, {{10, 10}, {40, 10}, {40, 40}}), expected);
    EXPECT_EQ(Split<ZT_Point>(set, {{10, 10}, {40, 10}, {40, 40}}), expected);
    EXPECT_EQ(Split<ZT_Point_D>(set, {{10, 10}, {40, 10}, {40, 40}}), expected);
    EXPECT_EQ(set->line_types[0]->start_length, 2);
}

TEST(SplitByLineType, WalksOneLineType) {
    const std::vector<ZT_DCI_Point> corner{{0, 0}, {10, 0}, {10, 10}};
    const auto across = [](int length) { return std::vector<ZT_DCI_Point>{{0, 0}, {length, 0}}; };
    constexpr ZT_End_Mode kDots = ZT_End_Mode::Dots;
    const struct {
        ZT_Line_Type type;
        std::vector<ZT_DCI_Point> points;
        const char* runs;
    } cases[] = {
        {Type({6, -2}), corner, "0,0 6,0; 8,0 10,0 10,4; 10,6 10,10"},
        {Type({5, -5}), corner, "0,0 5,0; 10,0 10,5"},
        {Type({0.3, -0.3}), corner, "0,0 10,0 10,10"},
        {Type({}), corner, "0,0 10,0 10,10"},
        {Type({6, -2}), {{0, 0}, {3, 0}, {3, 0}, {7, 0}}, "0,0 3,0 6,0"},
        {Type({3, -3}, 4, 4), across(20), "0,0 4,0 7,0; 10,0 13,0; 16,0 20,0"},
        {Type({4, -2}, 0, 0, 15), across(20), "0,0 1,0; 3,0 7,0; 9,0 13,0; 15,0 19,0"},
        // An offset below 0 starts the pattern that far along: as its remainder taken upward.
        {Type({4, -2}, 0, 0, -3), across(20), "0,0 1,0; 3,0 7,0; 9,0 13,0; 15,0 19,0"},
        {Type({4, -2}, 0, 0, -16), across(20), "0,0 2,0; 4,0 8,0; 10,0 14,0; 16,0 20,0"},
        {Type({4, -2}, 0, 0, -6), across(20), "0,0 4,0; 6,0 10,0; 12,0 16,0; 18,0 20,0"},
        {Type({0, -3}, 2, 2, 0, kDots), across(12), "0,0 0,0; 5,0 5,0; 8,0 8,0; 12,0 12,0"},
        {Type({0, -3}, 0, 0, 0, kDots), across(7), "0,0 0,0; 3,0 3,0; 6,0 6,0"},
        {Type({-3, -2}, 2, 1), across(10), "0,0 2,0; 9,0 10,0"},
        {Type({0, 4, -2}), across(10), "0,0 4,0; 6,0 10,0"},
        {Type({2, -1}), {{0, 0}, {-7, -3}}, "0,0 -1,0; -2,-1 -4,-1; -5,-2 -7,-3"},
        {Type({2, -1}), {{5, 5}, {5, 5}, {5, 5}}, ""},
        {ZT_Line_Type::None, {{5, 5}, {5, 5}, {5, 5}}, "5,5 5,5"},
        {Type({2, -1}), {{5, 5}}, ""},
        {Type({2, -1}), {{-2'000'000'000, 0}, {2'000'000'000, 0}}, "-2000000000,0 2000000000,0"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(Split(ZT_Line_Type_Set({test.type}), test.points), test.runs) << "case " << &test - cases;
}

TEST(SplitByLineType, APolylineWalksAtMostTwoMillionEntriesAndDrawsTheRestSolid) {
    // Each long segment alone is within the allowance; together they are not. The second then goes solid, as a whole
    // segment of more repeats does, whichever way the polyline is cut.
    constexpr int kLong = 1'200'000;
    const std::vector<ZT_DCI_Point> points{{0, 0}, {kLong, 0}, {kLong, kLong}};
    for (const ZT_Line_Type_Set& set :
         {ZT_Line_Type_Set({Type({1, -1})}), ZT_Line_Type_Set({Type({1, -1}), Type({1, -1})})}) {
        ZT_Rendition rendition;
        rendition.set_line_type_set(set);
        std::vector<std::vector<ZT_DCI_Point>> runs;
        HQ2D::SplitByLineType(
            rendition, 3, points.data(),
            [&](const ZT_Rendition&, int count, const ZT_DCI_Point* run) { runs.emplace_back(run, run + count); });
        ASSERT_EQ(runs.size(), size_t{kLong / 2 + 1});
        EXPECT_EQ(runs.front(), (std::vector<ZT_DCI_Point>{{0, 0}, {1, 0}}));
        EXPECT_EQ(runs.back().back(), points.back());
        EXPECT_EQ(runs.back().front(), (ZT_DCI_Point{kLong, 0}));
    }
}

// Within a band the pattern of a line from a billion units off is cut where its whole length puts it: 6 on and 6 off
// from x = -1e9, which is 8 more than a multiple of 12, so each dash starts at 8 more than a multiple of 12. Beyond the
// band nothing is cut, and a segment that misses the band keeps the pattern's place for the next one.
TEST(SplitByLineType, CutsOnlyThePatternWithinABandWhereTheWholeLinePutsIt) {
    constexpr GuardBand kBand{.left = -64, .bottom = -10, .right = 128, .top = 10};
    std::string dashes;
    for (int start = -64; start < 128; start += 12)
        dashes += std::format("{}{},0 {},0", dashes.empty() ? "" : "; ", start, start + 6);
    const ZT_Line_Type_Set set({Type({6, -6})});
    EXPECT_EQ(Split<ZT_DCI_Point>(set, {{-1'000'000'000, 0}, {1'000'000'000, 0}}, &kBand), dashes);
    EXPECT_EQ(Split<ZT_Point_D>(set, {{-1e9, 0}, {-5e8, 0}, {1e9, 0}}, &kBand), dashes);
    // Set per segment, the second segment starts its own pattern at -5e8, 4 more than a multiple of 12; the band cuts
    // its first and last dashes.
    std::string second = "-64,0 -62,0";
    for (int start = -56; start < 124; start += 12)
        second += std::format("; {},0 {},0", start, start + 6);
    second += "; 124,0 128,0";
    EXPECT_EQ(Split<ZT_Point_D>(ZT_Line_Type_Set({Type({6, -6}), Type({6, -6})}, 1, 0, 2),
                                {{-1e9, 0}, {-5e8, 0}, {1e9, 0}}, &kBand),
              second);
}

TEST(SplitByLineType, MatchesEntriesWithSegments) {
    const std::vector<ZT_DCI_Point> corner{{0, 0}, {10, 0}, {10, 10}};
    const std::vector types{Type({1, -1}), Type({6, -2}), Type({1, -1}), Type({3, -4}), ZT_Line_Type::None};

    EXPECT_EQ(Split(ZT_Line_Type_Set(types, 1, 1, 3, {1}), corner), "0,0 6,0; 8,0 10,0 10,3; 10,7 10,10");
    EXPECT_EQ(Split(ZT_Line_Type_Set(types, 1, 3, 2), corner), "0,0 3,0; 7,0 10,0 10,10");
    EXPECT_EQ(Split(ZT_Line_Type_Set(types, 1, 1, 3), corner), "");
}

TEST(SplitByLineType, LaysTheLineTypeAlongTheScreenWhateverTheDepth) {
    // The 3D device's points carry their depth scaled to the depth buffer's range: a segment 6 pixels long on the
    // screen that goes 3 million units deep takes two dashes of 2 pixels, not a million, and so does a polyline's
    // segment, with the pattern running on or starting afresh on each; the runs' depths follow the segment.
    const ZT_Line_Type_Set one({Type({2, -1})});
    const ZT_Line_Type_Set perSegment({Type({2, -1}), Type({2, -1})});
    const std::vector<ZT_Point> deep{{0, 0, 0}, {6, 0, 3e6f}};
    const std::vector<ZT_Point> bent{{0, 0, 0}, {4, 0, 3e6f}, {4, 4, 0}};
    EXPECT_EQ(Split(one, deep), "0,0 2,0; 3,0 5,0");
    EXPECT_EQ(Split(one, bent), "0,0 2,0; 3,0 4,0 4,1; 4,2 4,4");
    EXPECT_EQ(Split(perSegment, bent), "0,0 2,0; 3,0 4,0 4,2; 4,3 4,4");

    ZT_Rendition rendition;
    rendition.set_line_type_set(one);
    std::vector<float> depths;
    HQ2D::SplitByLineType(rendition, 2, deep.data(), [&](const ZT_Rendition&, int count, const ZT_Point* run) {
        for (int i = 0; i < count; ++i)
            depths.push_back(run[i].z);
    });
    EXPECT_EQ(depths, (std::vector<float>{0, 1e6f, 1.5e6f, 2.5e6f}));
    // A point of no finite depth leaves its segments out, as one of no finite place does.
    EXPECT_EQ(Split<ZT_Point>(one, {{0, 0, 0}, {3, 0, INFINITY}, {3, 3, 0}, {6, 3, 0}}), "3,3 5,3");
}

/// The runs of a split, each as its points.
template <class Point>
std::vector<std::vector<Point>> Runs(const ZT_Line_Type_Set& set, const std::vector<Point>& points) {
    ZT_Rendition rendition;
    rendition.set_line_type_set(set);
    std::vector<std::vector<Point>> runs;
    HQ2D::SplitByLineType(
        rendition, int(points.size()), points.data(),
        [&](const ZT_Rendition&, int count, const Point* run) { runs.emplace_back(run, run + count); });
    return runs;
}

template <class Point>
void ExpectTheDashThroughEachInnerPointToBendThere(const ZT_Line_Type_Set& set, const std::vector<Point>& points,
                                                   size_t expectedRuns) {
    const auto runs = Runs(set, points);
    EXPECT_EQ(runs.size(), expectedRuns);
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        const auto through = std::ranges::count_if(runs, [&](const std::vector<Point>& run) {
            return run.size() >= 3 && std::ranges::find(run.begin() + 1, run.end() - 1, points[i]) != run.end() - 1;
        });
        EXPECT_EQ(through, 1) << "point " << i;
    }
}

TEST(SplitByLineType, ADashCutByAPointBendsOnThatPointExactly) {
    // Segments of 22 sqrt 2 along the diagonals, so that the walk's own arithmetic does not land on the corner: the
    // dash from 27 to 33 goes round it, and the turn is the corner itself, not a step beside it.
    const ZT_Line_Type_Set set({Type({6, -3})});
    ExpectTheDashThroughEachInnerPointToBendThere<ZT_DCI_Point>(set, {{8, 30}, {30, 8}, {52, 30}}, 7);
    ExpectTheDashThroughEachInnerPointToBendThere<ZT_Point>(set, {{8, 30}, {30, 8}, {52, 30}}, 7);
    ExpectTheDashThroughEachInnerPointToBendThere<ZT_Point_D>(set, {{8, 30}, {30, 8}, {52, 30}}, 7);
    ExpectTheDashThroughEachInnerPointToBendThere<ZT_Point_D>(set, {{0.1, 0.2}, {7.3, 5.9}, {1.7, 13.1}, {9.9, 17}}, 4);
    // The same where each segment has a line type of its own: the first one's offset puts the corner halfway along a
    // dash, which the second one's first dash continues.
    const ZT_Line_Type_Set perSegment({Type({6, -3}, 0, 0, 39 - 22 * std::numbers::sqrt2), Type({6, -3})});
    ExpectTheDashThroughEachInnerPointToBendThere<ZT_Point_D>(perSegment, {{8, 30}, {30, 8}, {52, 30}}, 7);

    // Integer points are truncated, but the corner is the corner.
    EXPECT_EQ(Split<ZT_DCI_Point>(set, {{8, 30}, {30, 8}, {52, 30}}),
              "8,30 12,25; 14,23 18,19; 20,17 24,13; 27,10 30,8 31,9; 33,11 37,15; 39,17 44,22; 46,24 50,28");
}

TEST(SplitByLineType, JoinsTheDashThatTheClosingPointOfAClosedPolylineCuts) {
    // A square of 120 with dashes of 6 and gaps of 3: the last dash runs from 117 to 120 and the first from 0 on,
    // through the closing corner, and the two are one run, handed over last. Three points that go there and back are
    // not a closed polyline.
    const ZT_Line_Type_Set set({Type({6, -3})});
    EXPECT_EQ(Split<ZT_DCI_Point>(set, {{0, 0}, {30, 0}, {30, 30}, {0, 30}, {0, 0}}),
              "9,0 15,0; 18,0 24,0; 27,0 30,0 30,3; 30,6 30,12; 30,15 30,21; 30,24 30,30; 27,30 21,30; 18,30 12,30; "
              "9,30 3,30; 0,30 0,24; 0,21 0,15; 0,12 0,6; 0,3 0,0 6,0");
    EXPECT_EQ(Split<ZT_DCI_Point>(ZT_Line_Type_Set({Type({6, -2})}), {{0, 0}, {10, 0}, {0, 0}}),
              "0,0 6,0; 8,0 10,0 6,0; 4,0 0,0");
    // Nor is one whose walk ends in a gap.
    EXPECT_EQ(Split<ZT_DCI_Point>(ZT_Line_Type_Set({Type({5, -3})}), {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}),
              "0,0 4,0 4,1; 4,4 0,4 0,3");
}

TEST(SplitByLineType, SkipsSegmentsThatAreNotFinite) {
    EXPECT_EQ(Split<ZT_Point>(ZT_Line_Type_Set({Type({3, -2})}), {{INFINITY, 0}, {0, 0}, {9, 0}, {NAN, 0}}),
              "0,0 3,0; 5,0 8,0");
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
