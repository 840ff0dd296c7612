#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zarvo/geometry3d.h>

#include <limits>
#include <vector>

namespace Brivant::Graphics::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class CountedCache final : public ZT_Cached_Data {
public:
    explicit CountedCache(int* alive) : m_alive(alive) { ++*m_alive; }
    ~CountedCache() override { --*m_alive; }

private:
    int* m_alive;
};

const std::vector<ZT_Point> kSquare{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};

TEST(HostGeometry3D, WriteAccessClonesASharedSetAndStampsAnUnsharedOne) {
    ZT_Tristrip strip(kSquare);
    const uint32_t first = strip.Serial();
    EXPECT_GT(first, 0u);

    const ZT_Segment_Set_Data* data = strip.get();
    strip.Detach().set_natural_connectivity(ZT_Connectivity_Kind::Tristrip);
    EXPECT_EQ(strip.get(), data) << "an unshared set is written in place";
    EXPECT_GT(strip.Serial(), first);

    const ZT_Tristrip other = strip;
    const uint32_t shared = strip.Serial();
    const ZT_RGB32 colors[] = {ZT_RGB32::from_argb(0xFF102030), ZT_RGB32::from_argb(0xFF405060)};
    strip.Detach().set_segment_colors(colors);
    EXPECT_NE(strip.get(), other.get());
    EXPECT_TRUE(other->segment_colors().empty()) << "the other holder keeps what it had";
    EXPECT_EQ(other.Serial(), shared);
    EXPECT_NE(strip.Serial(), shared);
    EXPECT_THAT(strip->connectivity(), ElementsAreArray(other->connectivity())) << "the clone holds everything else";
    EXPECT_EQ(strip->point_count(), 4);

    // A segment set passes for either kind of strip, sharing its data.
    const ZT_Segment_Set set(std::vector<ZT_Point_D>{{0, 0, 0}, {1, 0, 0}});
    const ZT_Linestrip line = set;
    EXPECT_EQ(line.get(), set.get());
    EXPECT_TRUE(line->is_double());
    EXPECT_TRUE(line->points().empty());
    EXPECT_EQ(line->points_d()[1].x, 1.0);
}

TEST(HostGeometry3D, CachedDataStaysWithTheObjectAndNeverReachesACopy) {
    int alive = 0;
    {
        ZT_Shell shell(kSquare);
        shell->set_cached_data(std::make_unique<CountedCache>(&alive));
        const ZT_Shell reader = shell;

        shell.Detach().set_vertex_normals(std::vector<ZT_Vector>(4, {0, 0, 1}));
        EXPECT_EQ(shell->cached_data(), nullptr) << "the clone starts without the copy of the old contents";
        EXPECT_NE(reader->cached_data(), nullptr);
        EXPECT_EQ(alive, 1);

        ZT_RenderBuffer buffer(new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Points, 0, {0, 0, 0}));
        buffer->set_cached_data(std::make_unique<CountedCache>(&alive));
        const ZT_RenderBuffer kept = buffer;
        buffer.Detach().set_wireframe(true);
        EXPECT_EQ(buffer->cached_data(), nullptr);
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 0) << "cached data dies with its object";
}

TEST(HostGeometry3D, NaturalConnectivityJoinsThePointsInOrder) {
    const struct {
        ZT_Connectivity_Kind kind;
        int points;
        std::vector<int32_t> list;
    } cases[] = {
        {ZT_Connectivity_Kind::Tristrip, 3, {0, 1, ~2, ~0}},
        {ZT_Connectivity_Kind::Tristrip, 6, {0, 1, 2, 0, 3, 1, 4, 2, ~5, ~3}},
        {ZT_Connectivity_Kind::Tristrip, 2, {}},
        {ZT_Connectivity_Kind::Polyline, 2, {0, ~1, ~0}},
        {ZT_Connectivity_Kind::Polyline, 5, {0, 1, 0, 2, 1, 3, 2, ~4, ~3}},
        {ZT_Connectivity_Kind::Polyline, 1, {}},
    };
    for (const auto& c : cases) {
        ZT_Segment_Set set(std::vector<ZT_Point>(c.points));
        set.Detach().set_natural_connectivity(c.kind);
        EXPECT_THAT(set->connectivity(), ElementsAreArray(c.list)) << c.points << " points";
    }

    // A shell's natural connectivity is one run through its points.
    ZT_Shell shell(kSquare);
    shell.Detach().set_natural_connectivity(ZT_Connectivity_Kind::Tristrip);
    EXPECT_THAT(shell->polygon_sizes(), ElementsAre(4));
    EXPECT_THAT(shell->connectivity(), ElementsAre(0, 1, 2, 3));
}

TEST(HostGeometry3D, ShellsCheckTheirRunsAndCornerLists) {
    ZT_Shell shell(kSquare);
    ZT_Complex_Segment_Set_Data& data = shell.Detach();
    const int32_t sizes[] = {3, 3};
    const int32_t corners[] = {0, 1, 2, 2, 1, 3};
    data.set_polygons(sizes, corners);
    const int32_t normals[] = {0, 0, 0, 1, 1, 1};
    data.set_corner_list(ZT_Corner_List::FaceNormal, normals);
    EXPECT_THAT(data.corner_list(ZT_Corner_List::FaceNormal), ElementsAreArray(normals));
    EXPECT_EQ(data.corner_list(ZT_Corner_List::Color).data(), nullptr) << "an absent list reads as null";

    const int32_t short_list[] = {0, 1};
    EXPECT_THROW(data.set_corner_list(ZT_Corner_List::Texture1, short_list), std::invalid_argument);
    const int32_t too_small[] = {2, 4};
    EXPECT_THROW(data.set_polygons(too_small, corners), std::invalid_argument);
    const int32_t uneven[] = {3, 4};
    EXPECT_THROW(data.set_polygons(uneven, corners), std::invalid_argument);
}

TEST(HostGeometry3D, ColoursGivenInTheirSourceFormAreMadeValidOnce) {
    ZT_Segment_Set set(kSquare);
    ZT_Segment_Set_Data& data = set.Detach();
    const ZT_RGBA given[] = {{1, 0, 0, 1}, {0.5f, 0.25f, 2, -1}, {0, 0, 0, 0}, {0, 1, 0, 0.5f}};
    data.set_vertex_colors(given);
    data.set_segment_colors(std::span(given, 2));
    EXPECT_TRUE(data.vertex_colors().empty());

    const uint32_t before = set.Serial();
    data.validate_vertex_rgb32();
    data.validate_segment_rgb32();
    EXPECT_NE(set.Serial(), before);
    // Each channel rounded to 256 steps, clamped to [0, 1].
    EXPECT_THAT(data.vertex_colors(), ElementsAre(ZT_RGB32::from_argb(0xFFFF0000), ZT_RGB32::from_argb(0x008040FF),
                                                  ZT_RGB32::from_argb(0x00000000), ZT_RGB32::from_argb(0x8000FF00)));
    EXPECT_THAT(data.segment_colors(), ElementsAreArray(data.vertex_colors().first(2)));

    const uint32_t valid = set.Serial();
    data.validate_vertex_rgb32();
    EXPECT_EQ(set.Serial(), valid) << "colours that are valid are left alone";
}

TEST(HostGeometry3D, GeneratedStripNormalsAgreeWithTheFirstTriangle) {
    // A strip folded along its middle edge: the first two triangles lie in z = 0, the last two in x = 1.
    const std::vector<ZT_Point> points{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {1, 0, 1}, {1, 1, 1}};
    ZT_Tristrip strip(points);
    ASSERT_TRUE(strip.Detach().generate_segment_normals(ZT_Connectivity_Kind::Tristrip));
    // (0, 1, 2) winds clockwise seen from +z; past the fold the same side of the surface faces +x.
    EXPECT_THAT(strip->segment_normals(),
                ElementsAre(ZT_Vector{0, 0, -1}, ZT_Vector{0, 0, -1}, ZT_Vector{1, 0, 0}, ZT_Vector{1, 0, 0}));

    // Two strips in one list, each of one triangle, whose face indices place the normals.
    strip.Detach().set_connectivity(std::vector<int32_t>{1, 0, ~2, 1, 2, 3, ~4, ~0});
    ASSERT_TRUE(strip.Detach().generate_segment_normals(ZT_Connectivity_Kind::Tristrip));
    EXPECT_THAT(strip->segment_normals(), ElementsAre(ZT_Vector{1, 0, 0}, ZT_Vector{0, 0, 1}));

    EXPECT_FALSE(strip.Detach().generate_segment_normals(ZT_Connectivity_Kind::Polyline));
    EXPECT_EQ(strip->segment_normals().size(), 2u) << "a kind without normals leaves them as they were";

    // Lists that name a point the strip lacks, at either end of a triangle, or a face beyond any list of their length.
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    const std::vector<int32_t> wild[] = {
        {0, 1, 6, 0},    {-1, 1, 2, 0},    {0, 6, 2, 0}, {0, 1, ~6, 0}, {0, 1, std::numeric_limits<int32_t>::min(), 0},
        {0, 1, 2, kMax}, {0, 1, 2, ~kMax}, {0, 1, 2, 4},
    };
    for (const std::vector<int32_t>& list : wild) {
        SCOPED_TRACE(testing::PrintToString(list));
        strip.Detach().set_connectivity(list);
        EXPECT_FALSE(strip.Detach().generate_segment_normals(ZT_Connectivity_Kind::Tristrip));
        EXPECT_EQ(strip->segment_normals().size(), 2u);
    }
}

TEST(HostGeometry3D, RenderBuffersKeepTheirLayoutHonest) {
    constexpr uint32_t kColor = ZT_Render_Buffer_Flag::Color;
    constexpr uint32_t kFull = ZT_Render_Buffer_Flag::Color | ZT_Render_Buffer_Flag::Normal;
    EXPECT_EQ(ZD_Render_Buffer_Floats(kFull), 7);
    ZT_RenderBuffer buffer(new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Lines, kFull, std::vector<float>(14),
                                                    std::vector<uint16_t>{0, 1}));
    EXPECT_EQ(buffer->vertex_count(), 2);
    EXPECT_EQ(buffer->vertex_bytes(), 56u);
    EXPECT_TRUE(buffer->has_16bit_indices());
    EXPECT_EQ(buffer->index_count(), 2);

    // A driver packs the vertices to position and colour in place, and says so.
    ZT_RenderBuffer_Data& data = buffer.Detach();
    const uint32_t before = buffer.Serial();
    EXPECT_EQ(data.writable_vertices().size(), 14u);
    data.set_vertex_layout(kColor, 2 * 16);
    EXPECT_NE(buffer.Serial(), before);
    EXPECT_EQ(data.vertices().size(), 8u);
    EXPECT_EQ(data.flags(), kColor);

    EXPECT_THROW(data.set_vertex_layout(kFull, 2 * 32), std::invalid_argument);
    EXPECT_THROW(ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Points, 0, std::vector<float>(4)), std::invalid_argument);
    EXPECT_THROW(ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Triangles, 0, std::vector<float>(6),
                                      std::vector<uint32_t>{0, 1, 2}),
                 std::invalid_argument);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
