// Which host meshes keep their lists within their points, and so may be packed, edged and consolidated.
#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "device3d/mesh_lists.h"

namespace Brivant::Graphics::Testing {
namespace {

/// Five points along x.
std::vector<ZT_Point> FivePoints() {
    // Every mesh below is built on these points, so 0 to 4 are the valid point indices and 5 is
    // the first one beyond them.
    return {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
}

struct ListCase {
    const char* name;
    std::vector<int32_t> list;
    bool within;
};

// End marks are complements, so that index 0 can carry one too: ~0 is -1. A complemented point
// closes its strip, a complemented triangle closes the list. In the case of two strips, ~2 ends
// the first while the plain 0 beside it lets 2 and 3 lead another; ~4 with ~1 ends both. The
// number of points does not bound the triangles: seven of them, 0 to 6, pass over five points.
TEST(MeshLists, TakeTriangleStripListsThatEndWithinTheirPoints) {
    // A strip of the five points leads with two, then pairs a point with its triangle; ~4 and ~2 end the list.
    const ListCase cases[] = {
        {"no list: the natural one", {}, true},
        {"one strip of five points", {0, 1, 2, 0, 3, 1, ~4, ~2}, true},
        {"two strips", {0, 1, ~2, 0, 2, 3, ~4, ~1}, true},
        {"strips over shared points, more triangles than points",
         {0, 1, 2, 0, ~3, 1, 0, 1, 2, 2, ~3, 3, 0, 1, 2, 4, 3, 5, ~4, ~6},
         true},
        {"a triangle past what the list can hold", {0, 1, 2, 0, 3, 1, ~4, ~8}, false},
        {"a point beyond the last", {0, 1, 2, 0, 3, 1, ~5, ~2}, false},
        {"a lead point beyond the last", {0, 7, ~2, ~0}, false},
        {"the largest index", {0, 1, 0x7FFFFFFF, ~0}, false},
        {"no end to the list", {0, 1, 2, 0, 3, 1}, false},
        {"a pair cut short", {0, 1, 2, 0, 3}, false},
        {"a lead alone", {0}, false},
    };
    for (const ListCase& test : cases) {
        ZT_Tristrip strip(FivePoints());
        // An empty case skips the call, so it tests a strip that was never given a list.
        if (!test.list.empty())
            strip.Detach().set_connectivity(test.list);
        EXPECT_EQ(StripListStaysWithin(*strip, StripList::Triangles), test.within) << test.name;
    }
}

// A polyline list leads with one point, then pairs each further point with its segment. The
// natural list reads 0, (1, 0), (2, 1), (3, 2), (~4, ~3): five points and the segments 0 to 3.
TEST(MeshLists, TakePolylineListsWhosePiecesHaveTheirValues) {
    const std::vector<int32_t> natural = {0, 1, 0, 2, 1, 3, 2, ~4, ~3};
    ZT_Linestrip strip(FivePoints());
    strip.Detach().set_connectivity(natural);
    EXPECT_TRUE(StripListStaysWithin(*strip, StripList::Polylines));
    // Cut before its end, it runs out.
    strip.Detach().set_connectivity(std::vector<int32_t>{0, 1, 0, 2, 1});
    EXPECT_FALSE(StripListStaysWithin(*strip, StripList::Polylines));
    // The whole list is put back first, so that the colours alone decide the next answer.
    strip.Detach().set_connectivity(natural);
    // Colours at the segments: four for the four segments, but the list names a fifth.
    strip.Detach().set_segment_colors(std::vector<ZT_RGB32>(4));
    EXPECT_TRUE(StripListStaysWithin(*strip, StripList::Polylines));
    // The point ~4 is still the last of the five, but the segment beside it is now index 4, while
    // the four colours end at index 3.
    strip.Detach().set_connectivity(std::vector<int32_t>{0, 1, 0, 2, 1, 3, 2, ~4, ~4});
    EXPECT_FALSE(StripListStaysWithin(*strip, StripList::Polylines));
}

TEST(MeshLists, EndAStripListAtItsLastPieceWhateverFollows) {
    ZT_Linestrip strip(FivePoints());
    const std::vector<int32_t> list = {0, 1, 0, 2, 1, 3, 2, ~4, ~3};
    std::vector<int32_t> longer = list;
    // Entries that could not pass if they were read: the largest and the smallest 32-bit integers,
    // and a 9 without a partner. The smallest is written as a subtraction because 2147483648 does
    // not fit in an int.
    longer.insert(longer.end(), {0x7FFFFFFF, -0x7FFFFFFF - 1, 9});
    strip.Detach().set_connectivity(longer);
    EXPECT_TRUE(StripListStaysWithin(*strip, StripList::Polylines));
    const std::span<const int32_t> entries = StripListEntries(*strip, StripList::Polylines);
    // A span owns no entries and has no comparison of its own, so they are copied into a vector,
    // and that before the strip's list is replaced below.
    EXPECT_EQ(std::vector<int32_t>(entries.begin(), entries.end()), list);
    // A list that does not stay within has no entries to take.
    strip.Detach().set_connectivity(std::vector<int32_t>{0, 1, 0, ~5, ~1});
    // ~5 names a point past the last, and the whole list is refused for it, not shortened to its
    // good pair (1, 0).
    EXPECT_TRUE(StripListEntries(*strip, StripList::Polylines).empty());
}

TEST(MeshLists, TakeShellsWhoseCornersAndCornerListsNameWhatTheyHave) {
    const auto shell = [](std::vector<int32_t> corners) {
        ZT_Shell made(FivePoints());
        // Runs of 3 and 4 corners: the faces 0, 1, 2 and 1, 2, 3, 4, seven corners in all.
        made.Detach().set_polygons(std::vector<int32_t>{3, 4}, std::vector<int32_t>{0, 1, 2, 1, 2, 3, 4});
        // These corners replace the seven above while the runs stay 3 and 4, so a case can make
        // the two disagree.
        if (!corners.empty())
            made.Detach().set_connectivity(corners);
        return made;
    };
    EXPECT_TRUE(ShellListsStayWithin(*shell({})));
    // A face whose corners are two points only is a face the host may hand: it covers nothing.
    EXPECT_TRUE(ShellListsStayWithin(*shell({0, 1, 1, 1, 2, 3, 4})));
    EXPECT_FALSE(ShellListsStayWithin(*shell({0, 1, 5, 1, 2, 3, 4})));
    // Unlike in a strip list, a negative entry is no end mark here: -1 is just outside 0 to 4.
    EXPECT_FALSE(ShellListsStayWithin(*shell({0, 1, -1, 1, 2, 3, 4})));
    // Corners that no longer add up to the runs.
    EXPECT_FALSE(ShellListsStayWithin(*shell({0, 1, 2, 1, 2, 3})));

    ZT_Shell normals = shell({});
    // Two normals are enough for five points, because the corners pick them through a list of
    // their own. That list is held to the number of normals: index 1 passes, index 2 does not.
    normals.Detach().set_vertex_normals(std::vector<ZT_Vector>(2, {0, 0, 1}));
    normals.Detach().set_corner_list(ZT_Corner_List::Normal, std::vector<int32_t>{0, 1, 0, 1, 0, 1, 1});
    EXPECT_TRUE(ShellListsStayWithin(*normals));
    normals.Detach().set_corner_list(ZT_Corner_List::Normal, std::vector<int32_t>{0, 1, 0, 1, 0, 1, 2});
    EXPECT_FALSE(ShellListsStayWithin(*normals));
    // Colours given in their other form count as well.
    ZT_Shell colors = shell({});
    colors.Detach().set_vertex_colors(std::vector<ZT_RGBA>(3));
    colors.Detach().set_corner_list(ZT_Corner_List::Color, std::vector<int32_t>{0, 1, 2, 0, 1, 2, 2});
    EXPECT_TRUE(ShellListsStayWithin(*colors));
    // Texture sets index the parameters in steps of their width: four parameters of width 2 are two entries.
    for (const ZT_Corner_List set : {ZT_Corner_List::Texture0, ZT_Corner_List::Texture1, ZT_Corner_List::Texture2}) {
        // A new shell for each set, so that the list left at one texture set cannot decide the
        // answer for the next.
        ZT_Shell textured = shell({});
        textured.Detach().set_vertex_parameters(std::vector<ZT_Parameter>(4), 2);
        textured.Detach().set_corner_list(set, std::vector<int32_t>{0, 1, 0, 1, 0, 1, 1});
        EXPECT_TRUE(ShellListsStayWithin(*textured));
        // Entry 2 would begin at parameter 2 x 2 = 4, and the four parameters end at 3.
        textured.Detach().set_corner_list(set, std::vector<int32_t>{0, 1, 0, 1, 0, 1, 2});
        EXPECT_FALSE(ShellListsStayWithin(*textured));
    }
}

TEST(MeshLists, TakeSetsWithoutAListWhoseValuesAtThePiecesCoverTheNaturalList) {
    // Five points joined naturally are three triangles or four segments.
    struct PieceCase {
        const char* name;
        // The strip is a ZT_Tristrip in every case; this argument decides whether its five points
        // count as three triangles or four segments.
        StripList kind;
        // Zero leaves the normals unset, which passes; an array that is there but shorter than the
        // pieces does not.
        size_t normals;
        size_t colours;
        bool within;
    };
    const PieceCase cases[] = {
        {"no values", StripList::Triangles, 0, 0, true},
        {"a normal a triangle", StripList::Triangles, 3, 0, true},
        {"a normal short", StripList::Triangles, 2, 0, false},
        {"a colour a triangle", StripList::Triangles, 0, 3, true},
        {"one colour for three triangles", StripList::Triangles, 0, 1, false},
        {"a colour a segment", StripList::Polylines, 0, 4, true},
        {"a colour short of the segments", StripList::Polylines, 0, 3, false},
    };
    for (const PieceCase& test : cases) {
        ZT_Tristrip strip(FivePoints());
        if (test.normals > 0)
            strip.Detach().set_segment_normals(std::vector<ZT_Vector>(test.normals, {0, 0, 1}));
        if (test.colours > 0)
            strip.Detach().set_segment_colors(std::vector<ZT_RGB32>(test.colours));
        EXPECT_EQ(StripListStaysWithin(*strip, test.kind), test.within) << test.name;
    }
}

// The least that passes is points times width, and a surplus is allowed. Five points at width 2
// need ten parameters; at width 1 << 22 they would need 20,971,520, and five are given.
TEST(MeshLists, TakeValuesAPointOnlyWhenEveryPointHasThem) {
    struct ValueCase {
        const char* name;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*give)(ZT_Vertex_Set_Data&);
        bool within;
    };
    const ValueCase cases[] = {
        {"none", [](ZT_Vertex_Set_Data&) {}, true},
        {"a normal a point", [](ZT_Vertex_Set_Data& d) { d.set_vertex_normals(std::vector<ZT_Vector>(5)); }, true},
        {"more normals than points", [](ZT_Vertex_Set_Data& d) { d.set_vertex_normals(std::vector<ZT_Vector>(9)); },
         true},
        {"one normal", [](ZT_Vertex_Set_Data& d) { d.set_vertex_normals(std::vector<ZT_Vector>(1)); }, false},
        {"four colours", [](ZT_Vertex_Set_Data& d) { d.set_vertex_colors(std::vector<ZT_RGB32>(4)); }, false},
        {"four colours of the other form", [](ZT_Vertex_Set_Data& d) { d.set_vertex_colors(std::vector<ZT_RGBA>(4)); },
         false},
        {"parameters of width 2 for every point",
         [](ZT_Vertex_Set_Data& d) { d.set_vertex_parameters(std::vector<ZT_Parameter>(10), 2); }, true},
        {"parameters of width 2 for half the points",
         [](ZT_Vertex_Set_Data& d) { d.set_vertex_parameters(std::vector<ZT_Parameter>(5), 2); }, false},
        {"a width far beyond the parameters",
         [](ZT_Vertex_Set_Data& d) { d.set_vertex_parameters(std::vector<ZT_Parameter>(5), 1 << 22); }, false},
    };
    for (const ValueCase& test : cases) {
        ZT_Tristrip strip(FivePoints());
        test.give(strip.Detach());
        EXPECT_EQ(PointValuesStayWithin(*strip), test.within) << test.name;
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
