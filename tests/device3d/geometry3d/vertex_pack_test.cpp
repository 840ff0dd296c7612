// Packing host meshes: the walks of the three kinds of list, the orientation of strip and polygon triangles, both
// sides, and the choice between a set of the geometry's own and the shared batch.
#include <gmock/gmock.h>
#include <qrn/vertex_format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "device3d/geometry3d/fake_pack_target.h"

namespace Brivant::Graphics::Testing {
namespace {

namespace Bit = QRN::Devices::FormatBit;
using testing::ElementsAre;
using testing::ElementsAreArray;

// Three words of position come first and three of normal follow, so a vertex takes six words and
// its normal's z is word 5. The tests find it at vertex * kLitWords + 5; a format that adds a
// colour puts it at word 6 and makes the vertex 7 words.
constexpr uint32_t kLitFormat = Bit::kPosition | Bit::kNormal;
constexpr uint32_t kLitWords = 6;

/// A shared batch of 1,000 vertices and 2,000 indices.
FakePackTarget SharedBatch(uint32_t format = kLitFormat, uint32_t words = kLitWords) {
    // The capacity tests are built on these two limits: 666 triangles need 1,998 indices and fit
    // an empty batch, 667 need 2,001 and do not. Changing either number means working out their
    // cases again.
    return FakePackTarget(format, words, 1000, 2000);
}

// Owns the arrays of one strip list and points the pack state at them. The state holds bare
// pointers, so the fixture has to outlive the packing call, and a copy of it would still point at
// the arrays of the fixture it was copied from. What a test does not set, such as the normals,
// stays unhooked from the state.
struct StripFixture {
    explicit StripFixture(FakePackTarget& target, bool bothSides = false) {
        InitVertexPackState(state, bothSides, &target);
        state.attributes = FakePackState::kPositions | FakePackState::kNormals;
    }
    void Points(std::vector<ZT_Point> given) {
        points = std::move(given);
        state.floatPoints = points.data();
        state.pointCount = static_cast<int32_t>(points.size());
    }
    void Normals(std::vector<ZT_Vector> given) {
        normals = std::move(given);
        state.vertexNormals = normals.data();
    }
    // A strip starts with two bare points, and every further pair is a point and the face that it
    // completes. A complemented point ends its strip; a complemented face ends the whole list. So
    // {0, 1, 2, 0, ~3, ~1} is one strip of two triangles, (0, 1, 2) as face 0 and (1, 2, 3) as
    // face 1. No length is handed over, so a list without its end mark would be read past its end.
    void List(std::vector<int32_t> given) {
        list = std::move(given);
        state.connectivity = list.data();
    }

    FakePackState state;
    FakeCopy copy;
    std::vector<ZT_Point> points;
    std::vector<ZT_Vector> normals;
    std::vector<int32_t> list;
};

// All points in these tests lie in the plane z = 0, so a triangle's own normal runs along z and
// its sign alone tells whether it agrees with one of these.
const ZT_Vector kUp{0, 0, 1};
const ZT_Vector kDown{0, 0, -1};

// Point 3 alone has a normal facing down. Triangle 2, points (2, 3, 4), runs counter-clockwise:
// tested against that normal it is reversed to (2, 4, 3), while by alternation it follows the
// reversed triangle 1 and stays (2, 3, 4). Triangle 1 runs clockwise and is reversed either way,
// although its last point is the one facing down, so the last point's normal is not the one that
// decides.
TEST(StripPacking, TestsEveryTriangleOnlyWhileToldToKeepTesting) {
    for (const bool keepTesting : {true, false}) {
        SCOPED_TRACE(keepTesting ? "keep testing" : "alternate");
        FakePackTarget target = SharedBatch();
        StripFixture strip(target);
        strip.Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 2, 0}});
        strip.Normals({kUp, kUp, kUp, kDown, kUp});
        strip.List({0, 1, 2, 0, 3, 1, ~4, ~2});
        strip.state.keepTesting = keepTesting;
        PackStripListVertices(strip.state, strip.copy, false);
        EXPECT_EQ(strip.state.primitiveCount, 3u);
        EXPECT_EQ(target.NextVertexIndex(), 5u);
        if (keepTesting)
            EXPECT_THAT(target.indices, ElementsAre(0, 1, 2, 1, 3, 2, 2, 4, 3));
        else
            EXPECT_THAT(target.indices, ElementsAre(0, 1, 2, 1, 3, 2, 2, 3, 4));
    }
}

TEST(StripPacking, WindsItsTrianglesWithTheReferenceNormal) {
    struct Case {
        const char* name;
        std::vector<ZT_Point> points;
        std::vector<ZT_Vector> normals;
        std::vector<uint32_t> indices;
    };
    // As listed, triangle (0, 1, 2) of the square runs counter-clockwise and (1, 2, 3) clockwise,
    // so whichever way the normals face, exactly one of the two has to be reversed: the second for
    // normals along +z, the first for normals along -z.
    const std::vector<ZT_Point> square = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const Case cases[] = {
        // A reversed triangle swaps its last two points and keeps its first leading.
        {"agreeing", square, {kUp, kUp, kUp, kUp}, {0, 1, 2, 1, 3, 2}},
        {"opposed", square, {kDown, kDown, kDown, kDown}, {0, 2, 1, 1, 2, 3}},
        // A degenerate first triangle leaves the orientation open: the second is tested, not alternated.
        {"degenerate first", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}}, {kUp, kUp, kUp, kUp}, {0, 1, 2, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePackTarget target = SharedBatch();
        StripFixture strip(target);
        strip.Points(c.points);
        strip.Normals(c.normals);
        strip.List({0, 1, 2, 0, ~3, ~1});
        PackStripListVertices(strip.state, strip.copy, false);
        EXPECT_THAT(target.indices, ElementsAreArray(c.indices));
    }
}

TEST(StripPacking, LeadsEveryTriangleWithItsFirstPointHoweverTheStripIsOriented) {
    // Six points zig-zagging along x: point i at (i / 2, i % 2). Triangle k is points k, k + 1, k + 2, whose own
    // winding alternates, clockwise seen from +z for even k. However a packing orients the strip, triangle k leads
    // with point k, so that two packings of one strip hand the rasteriser the same leading vertex, and a flat face
    // takes the same point, whichever way they wind it. Winding: +1 counter-clockwise seen from +z, one a pass.
    struct Case {
        const char* name;
        std::optional<ZT_Vector> normal;
        bool compute;
        bool bothSides;
        std::vector<float> windings;
    };
    const Case cases[] = {
        {"facing +z", kUp, false, false, {1}},
        {"facing -z", kDown, false, false, {-1}},
        // Without a reference a triangle counts as reversed, so the strip winds against its first triangle.
        {"no normals", std::nullopt, false, false, {1}},
        // Computed normals agree with the first triangle, and the strip follows it.
        {"computed", std::nullopt, true, false, {-1}},
        {"both sides", kUp, false, true, {-1, 1}},
    };
    std::vector<ZT_Point> points;
    for (int i = 0; i < 6; ++i)
        points.push_back({static_cast<float>(i / 2), static_cast<float>(i % 2), 0});
    // The z of the cross product of two successive edges. For points 0, 1, 2 the edges are (0, 1)
    // and (1, -1), which gives 0 * -1 - 1 * 1 = -1, clockwise. A degenerate triangle would also
    // count as -1, but no three successive points of this zigzag lie on one line.
    const auto winding = [&](uint32_t a, uint32_t b, uint32_t c) {
        const ZT_Point &p = points[a], &q = points[b], &r = points[c];
        const float z = (q.x - p.x) * (r.y - q.y) - (q.y - p.y) * (r.x - q.x);
        return z > 0 ? 1.0f : -1.0f;
    };
    for (const Case& c : cases) {
        // Both layouts have to give the same order of points. With vertices of their own the
        // triangles' indices no longer name points, so there the point has to be recovered from
        // the position that was written.
        for (const bool perFace : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (perFace ? ", vertices a triangle" : ", shared vertices"));
            FakePackTarget target = SharedBatch();
            StripFixture strip(target, c.bothSides);
            strip.Points(points);
            if (c.normal)
                strip.Normals(std::vector<ZT_Vector>(6, *c.normal));
            strip.state.computeNormals = c.compute;
            strip.state.perFaceAttributes = perFace ? 1 : 0;
            // Four triangles over the six points: (0, 1, 2), (1, 2, 3), (2, 3, 4) and (3, 4, 5),
            // with the last point and the last face complemented to end the list.
            strip.List({0, 1, 2, 0, 3, 1, 4, 2, ~5, ~3});
            PackStripListVertices(strip.state, strip.copy, false);

            // The points of every triangle emitted, in order: through the indices, or by the vertices' positions.
            std::vector<uint32_t> emitted;
            for (const uint32_t index : target.indices) {
                if (!perFace) {
                    // Packing both sides writes the points twice, so index 6 is point 0 of the
                    // second copy; the remainder brings both copies back to the point's number.
                    emitted.push_back(index % 6);
                    continue;
                }
                const float x = target.Float(index * kLitWords);
                const float y = target.Float(index * kLitWords + 1);
                // Undoes the zigzag's placement: point 5 lies at (2, 1), and 2 * 2 + 1 is 5 again.
                emitted.push_back(static_cast<uint32_t>(2 * x + y));
            }
            // Four triangles of three indices make 12 for each pass, and the case lists one
            // winding a pass, so a missing or additional pass shows here before the loop reads the
            // windings.
            ASSERT_EQ(emitted.size(), 12 * c.windings.size());
            for (size_t at = 0; at < emitted.size(); at += 3) {
                // Triangles are numbered afresh in the second pass: the fifth one emitted, at
                // index 12, is triangle 0 again, and at / 12 below picks that pass's winding.
                const uint32_t k = static_cast<uint32_t>(at / 3 % 4);
                const uint32_t first = emitted[at], second = emitted[at + 1], third = emitted[at + 2];
                EXPECT_EQ(first, k) << "triangle " << at / 3;
                // The two trailing points may come in either order, as that is how a triangle is
                // reversed; the smaller and the larger are compared here, and the winding below
                // settles which order is the right one.
                EXPECT_EQ(std::min(second, third), k + 1) << "triangle " << at / 3;
                EXPECT_EQ(std::max(second, third), k + 2) << "triangle " << at / 3;
                EXPECT_EQ(winding(first, second, third), c.windings[at / 12]) << "triangle " << at / 3;
            }
            if (c.bothSides && !perFace) {
                EXPECT_LT(target.indices[11], 6u);  // The first pass indexes the first copy of the points,
                EXPECT_GE(target.indices[12], 6u);  // the second the second.
            }
        }
    }
}

// Ten points make eight triangles, so the two passes give 16 triangles, 20 vertices and 48
// indices. Vertices 0 to 9 belong to the first pass and carry the normals negated, 10 to 19 carry
// them as given.
TEST(StripPacking, PacksBothSidesAsTwoCopiesTheFirstFacingTheOtherWay) {
    FakePackTarget target = SharedBatch();
    StripFixture strip(target, true);
    std::vector<ZT_Point> points;
    std::vector<int32_t> list = {0, 1};
    for (int i = 0; i < 10; ++i)
        points.push_back({static_cast<float>(i / 2), static_cast<float>(i % 2), 0});
    for (int i = 2; i < 10; ++i) {
        // Only the last pair is complemented, both the point and its face: for ten points the list
        // ends with ~9, ~7.
        list.push_back(i == 9 ? ~i : i);
        list.push_back(i == 9 ? ~(i - 2) : i - 2);
    }
    strip.Points(points);
    strip.Normals(std::vector<ZT_Vector>(10, kUp));
    strip.List(list);
    PackStripListVertices(strip.state, strip.copy, false);

    EXPECT_EQ(strip.state.primitiveCount, 16u);
    ASSERT_EQ(target.NextVertexIndex(), 20u);
    for (uint32_t vertex = 0; vertex < 20; ++vertex)
        EXPECT_EQ(target.Float(vertex * kLitWords + 5), vertex < 10 ? -1.0f : 1.0f) << vertex;
    ASSERT_EQ(target.indices.size(), 48u);
    for (size_t triangle = 0; triangle < 8; ++triangle) {
        const uint32_t* flipped = &target.indices[3 * triangle];
        const uint32_t* front = &target.indices[24 + 3 * triangle];
        // A triangle of the first pass is its partner from the second with the last two points
        // swapped, and each index is lower by the ten vertices of one copy. A partner (10, 11, 12)
        // would thus go with (0, 2, 1).
        EXPECT_THAT((std::vector<uint32_t>{flipped, flipped + 3}),
                    ElementsAre(front[0] - 10, front[2] - 10, front[1] - 10))
            << triangle;
    }
}

TEST(StripPacking, GivesEveryTriangleVerticesOfItsOwnForPerFaceSources) {
    FakePackTarget target = SharedBatch();
    StripFixture strip(target);
    strip.Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    strip.List({0, 1, 2, 0, ~3, ~1});
    // The two normals differ in length so that the z read back names the face it came from; the
    // expected 2 also shows that a face normal is written as given, without being normalised.
    const std::vector<ZT_Vector> faces = {{0, 0, 1}, {0, 0, 2}};
    struct Case {
        const char* name;
        const ZT_Vector* faceNormals;
        std::vector<float> normalZ;
    };
    // Computed normals: each triangle carries its own, facing as it is emitted, whether tested or not.
    const Case cases[] = {{"face normals", faces.data(), {1, 1, 1, 2, 2, 2}},
                          {"computed", nullptr, {1, 1, 1, 1, 1, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one target and one fixture. The second expects six vertices and indices
        // from 0 again, so what the first wrote has to go before it packs.
        target.words.clear();
        target.indices.clear();
        strip.state.primitiveCount = 0;
        strip.state.faceNormals = c.faceNormals;
        strip.state.computeNormals = c.faceNormals == nullptr;
        strip.state.perFaceAttributes = 1;
        PackStripListVertices(strip.state, strip.copy, false);
        ASSERT_EQ(target.NextVertexIndex(), 6u);
        std::vector<float> x;
        std::vector<float> normalZ;
        for (uint32_t vertex = 0; vertex < 6; ++vertex) {
            x.push_back(target.Float(vertex * kLitWords));
            normalZ.push_back(target.Float(vertex * kLitWords + 5));
        }
        EXPECT_THAT(x, ElementsAre(0, 1, 0, 1, 1, 0));  // Points 0, 1, 2, then 1, 3, 2.
        EXPECT_THAT(normalZ, ElementsAreArray(c.normalZ));
        EXPECT_THAT(target.indices, ElementsAre(0, 1, 2, 3, 4, 5));
    }
}

TEST(StripPacking, IndexesTheVerticesOfEachStripOfAListBehindWhatTheBatchHolds) {
    FakePackTarget target = SharedBatch();
    target.SkipWords(2 * kLitWords);  // Two vertices of other geometry.
    StripFixture strip(target);
    std::vector<ZT_Point> points;
    // Points 0 to 3 zigzag from (0, 0); points 4 to 7 do the same from x = 3 with y turned over.
    // Strip one therefore starts clockwise, and strip two, (3, 1), (3, 0), (4, 1),
    // counter-clockwise.
    for (int i = 0; i < 8; ++i)
        points.push_back(
            {static_cast<float>(i % 4 / 2 + 3 * (i / 4)), static_cast<float>(i < 4 ? i % 2 : 1 - i % 2), 0});
    strip.Points(points);
    strip.Normals(std::vector<ZT_Vector>(8, kDown));
    // ~3 beside a plain 1 ends the first strip but not the list; ~7 beside ~3 ends both. The count
    // below walks the same marks and finds two triangles in each strip.
    strip.List({0, 1, 2, 0, ~3, 1, 4, 5, 6, 2, ~7, ~3});
    PackStripListVertices(strip.state, strip.copy, false);
    EXPECT_EQ(CountStripTriangles(strip.list.data()), 4u);
    // The two vertices already in the batch shift everything: the first strip's points become
    // vertices 2 to 5 and the second's 6 to 9.
    EXPECT_EQ(strip.state.baseVertex, 2u);
    // The first strip winds clockwise, as its normals face; the second the other way, which only a test of its own
    // first triangle finds: carried on from the first strip, it would be drawn as (6, 7, 8).
    EXPECT_THAT(target.indices, ElementsAre(2, 3, 4, 3, 5, 4, 6, 8, 7, 7, 8, 9));
}

// Unlike a strip list, a polygon list has no end marks: its runs are told apart by their sizes,
// and the corner list holds plain point numbers. Here corner k is point k throughout, so the
// indices that a test expects can be read as corners. The state points into the fixture's own
// vectors, and the normals are hooked up by the tests that want them.
struct PolygonFixture {
    explicit PolygonFixture(FakePackTarget& target, std::vector<int32_t> runs) : sizes(std::move(runs)) {
        InitVertexPackState(state, false, &target);
        state.attributes = FakePackState::kPositions | FakePackState::kNormals;
        for (int32_t size : sizes) {
            for (int32_t i = 0; i < size; ++i) {
                // Each run a convex fan of corners around its own origin, counter-clockwise seen from +z.
                const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(size);
                points.push_back({std::cos(angle), std::sin(angle), 0});
                corners.push_back(static_cast<int32_t>(corners.size()));
            }
        }
        // The pointers are taken after the loops, as the vectors may move their storage while they
        // grow.
        state.floatPoints = points.data();
        state.connectivity = corners.data();
        state.pointCount = static_cast<int32_t>(corners.size());
        state.polygonCount = static_cast<int32_t>(sizes.size());
        state.polygonSizes = sizes.data();
    }

    FakePackState state;
    FakeCopy copy;
    std::vector<int32_t> sizes;
    std::vector<ZT_Point> points;
    std::vector<int32_t> corners;
    std::vector<ZT_Vector> normals;
};

TEST(PolygonPacking, CutsEachRunAsAStripOfItsCornersLeadingWithTheLast) {
    // A run of n corners gives n - 2 triangles: 1 + 2 + 3 = 6.
    EXPECT_EQ(CountPolygonTriangles(3, std::vector<int32_t>{3, 4, 5}.data()), 6u);
    struct Case {
        const char* name;
        ZT_Vector normal;
        bool withNormals;
        std::vector<uint32_t> indices;
    };
    const Case cases[] = {
        {"agreeing", kUp, true, {2, 0, 1}},
        {"opposed", kDown, true, {2, 1, 0}},
        // Without any normal a polygon triangle counts as reversed only in a flipped pass.
        {"no normal", kDown, false, {2, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePackTarget target = SharedBatch();
        PolygonFixture polygon(target, {3});
        polygon.normals.assign(3, c.normal);
        // In the last case the downward normals are filled in but not handed to the state. Were
        // they read all the same, the result would be the opposed (2, 1, 0).
        if (c.withNormals) {
            polygon.state.vertexNormals = polygon.normals.data();
            polygon.state.normalIndices = polygon.corners.data();
        }
        PackPolygonListVertices(polygon.state, polygon.copy, false);
        EXPECT_THAT(target.indices, ElementsAreArray(c.indices));
    }

    FakePackTarget target = SharedBatch();
    PolygonFixture polygon(target, {3, 4, 5});
    polygon.state.computeNormals = true;
    PackPolygonListVertices(polygon.state, polygon.copy, false);
    EXPECT_EQ(polygon.state.primitiveCount, 6u);
    // Each triangle has vertices shared within its run, 3 + 4 + 5 = 12 in all. The run of four
    // holds corners 3 to 6: its first triangle is led by corner 5 over 3 and 4, its second by
    // corner 6 over 4 and 5.
    EXPECT_EQ(target.NextVertexIndex(), 12u);
    // Every corner run counter-clockwise: each triangle (leading, first, second) faces +z as it stands.
    EXPECT_THAT(target.indices, ElementsAre(2, 0, 1, 5, 3, 4, 6, 4, 5, 9, 7, 8, 10, 8, 9, 11, 9, 10));
}

TEST(PolygonPacking, ReadsFaceSourcesAtTheLeadingCornerWhenEveryTriangleHasItsOwnVertices) {
    FakePackTarget target = SharedBatch(kLitFormat | Bit::kColor, 7);
    PolygonFixture polygon(target, {4});
    const std::vector<ZT_Vector> faceNormals = {kUp, {0, 0, 2}, {0, 0, 3}, {0, 0, 4}};
    const std::vector<ZT_RGB32> faceColors = {ZT_RGB32::from_argb(0xFF000001), ZT_RGB32::from_argb(0xFF000002),
                                              ZT_RGB32::from_argb(0xFF000003), ZT_RGB32::from_argb(0xFF000004)};
    // Reversed on purpose: were the corner's own number used as the face, or the triangle's, the
    // normals' z would not come out as 2 and then 1. Corner 2 reads face 1, whose z is 2 and whose
    // colour ends in 02.
    const std::vector<int32_t> faceIndices = {3, 2, 1, 0};  // Corner k reads face 3 - k.
    polygon.state.faceNormals = faceNormals.data();
    polygon.state.faceNormalIndices = faceIndices.data();
    polygon.state.faceColors = faceColors.data();
    polygon.state.faceColorIndices = faceIndices.data();
    polygon.state.perFaceAttributes = 2;
    PackPolygonListVertices(polygon.state, polygon.copy, false);
    ASSERT_EQ(target.NextVertexIndex(), 6u);
    std::vector<float> normalZ;
    std::vector<uint32_t> colors;
    for (uint32_t vertex = 0; vertex < 6; ++vertex) {
        normalZ.push_back(target.Float(vertex * 7 + 5));
        colors.push_back(target.words[vertex * 7 + 6]);
    }
    // Triangles led by corners 2 and 3, which read faces 1 and 0.
    EXPECT_THAT(normalZ, ElementsAre(2, 2, 2, 1, 1, 1));
    EXPECT_THAT(colors, ElementsAre(0xFF000002, 0xFF000002, 0xFF000002, 0xFF000001, 0xFF000001, 0xFF000001));
    EXPECT_THAT(target.indices, ElementsAre(0, 1, 2, 3, 4, 5));
}

// A segment list starts with one bare point, followed by pairs of a point and its segment, both
// complemented at the end: segment 0 joins points 0 and 1, segment 1 points 1 and 2. With one
// colour for all, point 1 is a single vertex that both segments index. With segment colours it is
// written twice, as one vertex cannot carry both. Indices start at 2, behind the two vertices
// skipped in the batch.
TEST(SegmentPacking, SharesPointVerticesUnlessEverySegmentHasItsOwnColour) {
    const std::vector<ZT_Point> points = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    const std::vector<ZT_RGB32> segmentColors = {ZT_RGB32::from_argb(0xFF0000FF), ZT_RGB32::from_argb(0xFF00FF00)};
    const std::vector<int32_t> list = {0, 1, 0, ~2, ~1};
    for (const bool perSegment : {false, true}) {
        SCOPED_TRACE(perSegment ? "segment colours" : "constant colour");
        FakePackTarget target = SharedBatch(Bit::kPosition | Bit::kColor, 4);
        target.SkipWords(2 * 4);
        FakePackState state;
        state.target = &target;
        state.attributes = FakePackState::kPositions;
        state.floatPoints = points.data();
        state.pointCount = 3;
        state.connectivity = list.data();
        state.constantColor = ZT_RGB32::from_argb(0xFF123456);
        if (perSegment) {
            state.segmentColors = segmentColors.data();
            state.perSegmentColors = 1;
        }
        FakeCopy copy;
        PackFaceListVertices(state, copy, false);
        EXPECT_EQ(state.primitiveCount, 2u);
        std::vector<float> x;
        std::vector<uint32_t> colors;
        for (uint32_t vertex = 2; vertex < target.NextVertexIndex(); ++vertex) {
            x.push_back(target.Float(vertex * 4));
            colors.push_back(target.words[vertex * 4 + 3]);
        }
        if (perSegment) {
            EXPECT_THAT(x, ElementsAre(0, 1, 1, 2));
            EXPECT_THAT(colors, ElementsAre(0xFF0000FF, 0xFF0000FF, 0xFF00FF00, 0xFF00FF00));
            EXPECT_THAT(target.indices, ElementsAre(2, 3, 4, 5));
        } else {
            EXPECT_THAT(x, ElementsAre(0, 1, 2));
            EXPECT_THAT(colors, ElementsAre(0xFF123456, 0xFF123456, 0xFF123456));
            EXPECT_THAT(target.indices, ElementsAre(2, 3, 3, 4));
        }
    }
}

TEST(PackCapacity, DedicatesLargeOftenDrawnAndTangentGeometryAndOverflowsOfAnEmptyBatch) {
    struct Case {
        const char* name;
        uint32_t format;
        uint32_t useCount, primitives, vertices;
        bool forceShared, dedicated;
    };
    const uint32_t tangents = kLitFormat | Bit::kTangent;
    // The first four cases would fit an empty batch, 600 triangles needing 1,800 indices, so the
    // draw count and size alone decide them: it takes a fourth draw and more than 512 triangles,
    // and forced sharing overrules both. Tangents and a mesh too large for an empty batch overrule
    // the forcing in turn. Exactly 1,000 vertices still fit; 1,001 do not.
    const Case cases[] = {
        {"fourth draw of 600 triangles", kLitFormat, 4, 600, 100, false, true},
        {"fourth draw of 512", kLitFormat, 4, 512, 100, false, false},
        {"third draw of 600", kLitFormat, 3, 600, 100, false, false},
        {"forced sharing", kLitFormat, 4, 600, 100, true, false},
        {"tangent floats, forced", tangents, 1, 1, 3, true, true},
        {"more indices than an empty batch", kLitFormat, 1, 667, 100, true, true},
        {"as many as an empty batch", kLitFormat, 1, 666, 1000, true, false},
        {"more vertices than an empty batch", kLitFormat, 1, 1, 1001, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePackTarget target = SharedBatch(c.format);
        FakePackState state;
        state.target = &target;
        state.primitiveCount = c.primitives;
        state.vertexCount = c.vertices;
        FakeCopy copy{.useCount = c.useCount};
        EXPECT_EQ(CheckPackCapacity(state, copy, 2, c.forceShared), c.dedicated);
        EXPECT_EQ(copy.dedicated, c.dedicated);
        // The batch starts empty, so there is nothing to flush, whichever way the choice falls.
        EXPECT_EQ(target.flushes, 0);
    }
}

/// A strip of `points` points in the shared batch, drawn for the `uses`th time.
struct CapacityFixture : StripFixture {
    // Takes at least three points: the end marks are put on the last point's pair, and with fewer
    // the list would have none. The local arrays are passed on by value into the base's members,
    // so the state does not point at locals.
    CapacityFixture(FakePackTarget& target, int32_t pointCount, uint32_t uses) : StripFixture(target) {
        std::vector<ZT_Point> zigzag;
        std::vector<int32_t> strip = {0, 1};
        for (int32_t i = 0; i < pointCount; ++i)
            zigzag.push_back({static_cast<float>(i / 2), static_cast<float>(i % 2), 0});
        for (int32_t i = 2; i < pointCount; ++i) {
            strip.push_back(i + 1 == pointCount ? ~i : i);
            strip.push_back(i + 1 == pointCount ? ~(i - 2) : i - 2);
        }
        Points(zigzag);
        Normals(std::vector<ZT_Vector>(static_cast<size_t>(pointCount), kUp));
        List(strip);
        copy.useCount = uses;
    }
};

TEST(PackCapacity, EmptiesTheSharedBatchFirstWhenTheGeometryDoesNotFitBehindIt) {
    FakePackTarget target = SharedBatch();
    target.SkipWords(950 * kLitWords);
    // 950 vertices held and 100 wanted exceed the batch's 1,000, while 100 alone fit it. On a
    // first draw the strip stays shared, and one flush makes room, after which its vertices start
    // at 0.
    CapacityFixture strip(target, 100, 1);
    PackStripListVertices(strip.state, strip.copy, false);
    EXPECT_EQ(target.flushes, 1);
    EXPECT_EQ(strip.state.baseVertex, 0u);
    EXPECT_EQ(target.NextVertexIndex(), 100u);
    EXPECT_EQ(target.indices.size(), 3u * 98);
}

TEST(PackCapacity, PacksADedicatedCopyIntoItsOwnSetAndCommitsIt) {
    FakePackTarget target = SharedBatch();
    // 602 points make 600 triangles, above the 512 that a fourth draw may still share. The set
    // made for them is sized to the need, 602 vertices and 1,800 indices, and the shared batch
    // receives nothing.
    CapacityFixture strip(target, 602, 4);
    PackStripListVertices(strip.state, strip.copy, false);
    ASSERT_TRUE(strip.copy.dedicated);
    ASSERT_NE(strip.copy.buffers, nullptr);
    const FakePackTarget& own = *strip.copy.buffers;
    EXPECT_EQ(strip.state.target, &own);
    EXPECT_EQ(own.vertexCapacity, 602u);
    EXPECT_EQ(own.indexCapacity, 3u * 600);
    EXPECT_EQ(own.NextVertexIndex(), 602u);
    EXPECT_EQ(own.indices.size(), 3u * 600);
    EXPECT_TRUE(own.committed);
    EXPECT_TRUE(target.words.empty());
    EXPECT_TRUE(target.indices.empty());
}

// The set can fail when it is asked for or when it is committed after packing. Either way the copy
// ends without a set and marked as shared, and this call does not fall back to the shared batch:
// 602 vertices and 1,800 indices would have fitted there, so its empty arrays show that nothing
// was tried.
TEST(PackCapacity, LeavesTheCopySharedAndPacksNothingWhenItsOwnSetFails) {
    for (const bool commitFails : {false, true}) {
        SCOPED_TRACE(commitFails ? "upload refused" : "no engine buffer");
        FakePackTarget target = SharedBatch();
        target.refuseDedicated = !commitFails;
        CapacityFixture strip(target, 602, 4);
        target.refuseCommit = commitFails;  // Handed on to the set made for the copy.
        PackStripListVertices(strip.state, strip.copy, false);
        EXPECT_EQ(target.dedicatedRequests, 1);
        EXPECT_FALSE(strip.copy.dedicated);
        EXPECT_EQ(strip.copy.buffers, nullptr);
        EXPECT_TRUE(target.words.empty());
        EXPECT_TRUE(target.indices.empty());
        EXPECT_EQ(target.pendingMarks, 0);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
