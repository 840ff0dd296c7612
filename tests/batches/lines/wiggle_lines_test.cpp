// The wiggle preview line of the 3D device's engine path, on Direct3D 11: a geometry stage widens each segment into a
// band, in which the pixel program keeps a line displaced by a wave of the distance along the polyline.
#include <gmock/gmock.h>

#include <zarvo/standard_draw.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "batches/engine_path_fixture.h"
#include "batches/line_records.h"
#include "batches/wiggle_batch.h"
#include "device3d/host_interface_3d.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

/// With the wiggle preview chosen, which the host can do on Direct3D 11 only.
class WiggleLines : public EnginePathTest {
protected:
    WiggleLines() {
        if (!(*Options::PreviewEffect.In(Driver().current_options()))(&Driver(), 2))
            throw std::runtime_error("The preview effect was refused");
    }
};
INSTANTIATE_ON_SETUP(WiggleLines, kDx11);

const VX_Buffers* WiggleBatch(VX_Driver& driver) {
    return BatchOfKind<const VX_Buffers>(driver, MaterialKind::kLineFWiggle);
}

std::vector<WiggleVertex> Vertices(const VX_Buffers& set) {
    const auto words = set.Vertices().Written();
    std::vector<WiggleVertex> vertices;
    for (size_t i = 0; i + 6 <= words.size(); i += 6)
        vertices.push_back({std::bit_cast<float>(words[i]), std::bit_cast<float>(words[i + 1]),
                            std::bit_cast<float>(words[i + 2]), words[i + 3], std::bit_cast<float>(words[i + 4]),
                            std::bit_cast<float>(words[i + 5])});
    return vertices;
}

/// How far the wave moves a point of a segment of length `length` from its start, `along` of the way, against the
/// segment's right-hand normal, with the noise words 0: frequency sign(-1) x 0.5 + 1.5 x (-1) = -2.
double WaveAt(double length, double along) {
    constexpr double kWidth = 5;
    const double phase = std::fmod(along * length, 512.0) / 512.0;
    return std::sin(phase * 6.28 * -2.0) * kWidth * std::sin(3.14 * along) * 0.8;
}

TEST_P(WiggleLines, WriteEachPointWithItsDistanceAlongTheLine) {
    Begin();
    const ZT_Point line[] = {{10, 20, 0}, {13, 24, 0}, {13, 34, 0}};
    const ZT_RGB32 red = Rgb(kRed);
    // The material reports position, colour and one texture set; its batch's vertex is the effect's own, 24 bytes.
    VX_Material* material = Driver().Material(MaterialKind::kLineFWiggle);
    ASSERT_NE(material, nullptr);
    material->Prepare();
    ASSERT_FALSE(material->IsUnusable());
    EXPECT_EQ(material->VertexFlags(), 0x10081u);
    const Ref<Devices::VertexFormat> format = material->Instance()->Effect().RequiredVertexFormat(nullptr, nullptr);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->WordsPerVertex(0) * 4, sizeof(WiggleVertex));
    EnqueueWigglePolyline(Driver(), 3, line, &red, 0);
    const VX_Buffers* set = WiggleBatch(Driver());
    ASSERT_NE(set, nullptr);
    const std::vector<WiggleVertex> vertices = Vertices(*set);
    ASSERT_EQ(vertices.size(), 3u);
    const float distances[] = {0, 5, 15};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(vertices[i].distance, distances[i]) << i;
        EXPECT_EQ(vertices[i].color, kRed) << i;
        EXPECT_EQ(vertices[i].drawOrderZ, 0.0f) << i;
    }
    const auto indices = set->Indices().Written();
    EXPECT_THAT(std::vector<uint32_t>(indices.begin(), indices.end()), testing::ElementsAre(0, 1, 1, 2));
    EndAndRead();
}

TEST_P(WiggleLines, CarryTheDistanceOnWhereABatchFills) {
    Begin();
    // A unit step a point along x: each point's distance is its x less the first one's.
    std::vector<ZT_Point> points;
    for (int i = 0; i < 40000; ++i)
        points.push_back({static_cast<float>(i) - 30000, 10, 0});
    const ZT_RGB32 red = Rgb(kRed);
    EnqueueWigglePolyline(Driver(), static_cast<uint32_t>(points.size()), points.data(), &red, 0);
    const VX_Buffers* set = WiggleBatch(Driver());
    ASSERT_NE(set, nullptr);
    const std::vector<WiggleVertex> vertices = Vertices(*set);
    ASSERT_FALSE(vertices.empty());
    ASSERT_LT(vertices.size(), points.size());
    const VertexPlacement place = Driver().Placement();
    for (const WiggleVertex& vertex : {vertices.front(), vertices.back()})
        EXPECT_EQ(vertex.distance, vertex.x - place.offsetX + 30000);
    EXPECT_EQ(vertices.back().distance, 39999.0f);
    EndAndRead();
}

TEST_P(WiggleLines, DisplaceALongSegmentByTheWaveAndLeaveAShortOneStraight) {
    Begin();
    ZT_Rendition pen(Driver());
    pen.set_color(Rgb(kRed));
    // The wave runs against the segment's right-hand normal: at a quarter of (0, 0)-(100, 0) it is
    // sin(-0.6133) x 5 x sin(0.785) x 0.8 = -1.627, which lifts the line by 1.627.
    EXPECT_NEAR(WaveAt(100, 0.25), -1.627, 0.001);
    const ZT_Point line[] = {Centre(20, 50), Centre(120, 50)};
    Driver().DrawPolyline(pen, 2, line, kStandardDrawDC);
    const ZT_Point shortLine[] = {Centre(20, 20), Centre(24, 20)};
    Driver().DrawPolyline(pen, 2, shortLine, kStandardDrawDC);
    ASSERT_NE(WiggleBatch(Driver()), nullptr);
    const Picture picture = EndReadAndKeep("wiggle", 4);

    // In each column the line lies on the row whose centre is within half a pixel of the displaced point: pixel
    // (x, y) has its centre at (x + 0.5, y - 0.5), and the line's own row is 50.
    for (const int x : {30, 45, 60, 75, 90, 110}) {
        const double along = (x - 20) / 100.0;
        const double lifted = 50 - WaveAt(100, along);
        const int row = static_cast<int>(std::lround(lifted));
        ASSERT_GT(std::abs(lifted - row), 0.0) << "a row centre on the boundary, at " << x;
        EXPECT_EQ(picture.AtDevice(x, row), kRed) << x << ", " << row;
        EXPECT_EQ(picture.AtDevice(x, row + 2), kWhite) << x;
        EXPECT_EQ(picture.AtDevice(x, row - 2), kWhite) << x;
    }
    EXPECT_EQ(static_cast<int>(std::lround(50 - WaveAt(100, 0.25))), 52);
    for (int x = 21; x <= 23; ++x) {
        EXPECT_EQ(picture.AtDevice(x, 20), kRed) << x;
        EXPECT_EQ(picture.AtDevice(x, 21), kWhite) << x;
        EXPECT_EQ(picture.AtDevice(x, 19), kWhite) << x;
    }
}

// A line whose ends lie far beyond the window, as a host's zoomed-in view gives, crosses the window whole: in each
// column its horizontal band keeps the one row within half a pixel of the wave. Its pieces keep their distance along
// the whole line, from which the wave runs: a point at x lies x + 10^7 along it.
TEST_P(WiggleLines, DrawALineWhoseEndsLieFarBeyondTheWindowWhole) {
    Begin();
    ZT_Rendition pen(Driver());
    pen.set_color(Rgb(kRed));
    const ZT_Point line[] = {{-1e7f, 49.5f, 0}, {1e7f, 49.5f, 0}};
    Driver().DrawPolyline(pen, 2, line, kStandardDrawDC);
    const VX_Buffers* set = WiggleBatch(Driver());
    ASSERT_NE(set, nullptr);
    const std::vector<WiggleVertex> vertices = Vertices(*set);
    ASSERT_FALSE(vertices.empty());
    const VertexPlacement place = Driver().Placement();
    for (const WiggleVertex& vertex : vertices)
        EXPECT_EQ(vertex.distance, vertex.x - place.offsetX + 1e7f) << vertex.x;
    const Picture picture = EndReadAndKeep("far", 4);
    for (int x = 0; x < kWidth; ++x) {
        int rows = 0;
        for (int y = 0; y < kHeight; ++y)
            rows += picture.AtDevice(x, y) == kRed ? 1 : 0;
        EXPECT_EQ(rows, 1) << "column " << x;
    }
}

// A point that is no number, or at no finite place, breaks only the segments that touch it, as it does a plain line:
// the distance along the line, from which the wave runs, goes on past it, and the segments after it keep one row a
// column. A point farther out than a float reaches leaves the distance at the largest float, where the wave rests.
TEST_P(WiggleLines, DrawTheSegmentsBeyondAPointAtNoFinitePlaceAsThinLines) {
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinite = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<ZT_Point_D> points;
        std::vector<int> rows;  ///< The rows of the segments that are drawn, across columns 15 to 45 and 65 to 185.
    };
    const Case cases[] = {
        {"not a number", {{10.5, 79.5, 0}, {50.5, 79.5, 0}, {kNan, kNan, 0}, {60.5, 79.5, 0}, {190.5, 79.5, 0}}, {80}},
        {"infinite", {{10.5, 79.5, 0}, {50.5, 79.5, 0}, {kInfinite, 79.5, 0}, {60.5, 79.5, 0}, {190.5, 79.5, 0}}, {80}},
        {"beyond a float", {{1e39, 29.5, 0}, {10.5, 29.5, 0}, {10.5, 69.5, 0}, {190.5, 69.5, 0}}, {30, 70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Begin();
        ZT_Rendition pen(Driver());
        pen.set_color(Rgb(kRed));
        Driver().DrawPolyline(pen, static_cast<int>(c.points.size()), c.points.data(), kStandardDraw2DD);
        const VX_Buffers* set = WiggleBatch(Driver());
        ASSERT_NE(set, nullptr);
        for (const WiggleVertex& vertex : Vertices(*set))
            EXPECT_TRUE(std::isfinite(vertex.distance)) << vertex.x;
        const Picture picture = EndReadAndKeep(c.name, 4);
        for (const int row : c.rows) {
            for (int x = 15; x <= 185; ++x) {
                if (x > 45 && x < 65)
                    continue;
                int inked = 0;
                for (int y = row - 10; y <= row + 10; ++y)
                    inked += picture.AtDevice(x, y) == kRed ? 1 : 0;
                EXPECT_EQ(inked, 1) << "row " << row << ", column " << x;
            }
        }
    }
}

// In the host's long-term data the wiggle's pixels go through the per-pixel lists' variant, an opaque colour straight
// to the target.
TEST_P(WiggleLines, DrawInLongTermDataThroughTheListsVariant) {
    ASSERT_NO_FATAL_FAILURE(BeginLongTermDataWithLists(/*previewEffect=*/2));
    ZT_Rendition pen(Driver());
    pen.set_color(Rgb(kRed));
    const ZT_Point shortLine[] = {Centre(20, 20), Centre(24, 20)};
    Driver().DrawPolyline(pen, 2, shortLine, kStandardDrawDC);
    const Picture picture = EndLongTermDataAndRead();
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
    for (int x = 21; x <= 23; ++x) {
        EXPECT_EQ(picture.AtDevice(x, 20), kRed) << x;
        EXPECT_EQ(picture.AtDevice(x, 21), kWhite) << x;
    }
}

// The wiggle takes every line, whatever its weight or pattern, and its band keeps its own width: a line of weight 8,
// a dashed one and one shaded from point to point in one colour draw the picture of the thin solid line.
TEST_P(WiggleLines, DrawEveryWeightAndPatternAsTheThinSolidLine) {
    const ZT_Point line[] = {Centre(20, 50), Centre(120, 50), Centre(150, 80)};
    const auto drawn = [&](float weight, int32_t pattern) {
        Begin();
        ZT_Rendition pen(Driver());
        pen.set_color(Rgb(kRed));
        pen.set_line_weight(weight);
        pen.set_line_pattern(pattern);
        Driver().DrawPolyline(pen, 3, line, kStandardDrawDC);
        return EndAndRead();
    };
    const Picture thin = drawn(1, ZT_Line_Pattern::Solid);
    EXPECT_GT(std::ranges::count(thin.Pixels(), kRed), 100);
    EXPECT_TRUE(SamePicture(drawn(8, ZT_Line_Pattern::Solid), thin));
    EXPECT_TRUE(SamePicture(drawn(1, ZT_Line_Pattern::Dashed), thin));
    Begin();
    ZT_Rendition pen(Driver());
    const ZT_RGB32 colors[] = {Rgb(kRed), Rgb(kRed), Rgb(kRed)};
    Driver().DrawGouraudPolyline(pen, 3, line, colors, &kStandardDrawDC);
    EXPECT_TRUE(SamePicture(EndAndRead(), thin));
}

// In long-term data a clip region cuts the wiggle to it, through the lists' variant that applies the region's texture,
// and a translucent line joins the lists and is blended once. Segments shorter than 5.5 units wave at the lowest
// frequency or not at all, as the noise of their depth word decides: each line may wave about its row. Its pixel
// program keeps, in each column, the one pixel whose centre lies within half a pixel of the displaced line at that
// column, at most 4 units (0.8 of "Width") from the row.
TEST_P(WiggleLines, KeepALineInLongTermDataWithinItsClipRegionAndBlendATranslucentOneOnce) {
    ASSERT_NO_FATAL_FAILURE(BeginLongTermDataWithLists(/*previewEffect=*/2));
    const auto along = [](int row) {
        std::vector<ZT_Point> points;
        for (int x = 10; x <= 190; x += 4)
            points.push_back(Centre(x, row));
        return points;
    };
    ZT_Rendition pen(Driver());
    pen.set_color(Rgb(kRed));
    // Columns 60 to 119, every row.
    pen.set_complex_clip(ZT_Contour_Set({{{60, -0.5f}, {120, -0.5f}, {120, kHeight + 0.5f}, {60, kHeight + 0.5f}}}));
    const std::vector<ZT_Point> clipped = along(50);
    Driver().DrawPolyline(pen, static_cast<int>(clipped.size()), clipped.data(), kStandardDrawDC);
    ZT_Rendition translucent(Driver());
    translucent.set_color(Rgb(0x80FF0000));
    translucent.set_transparency(true);
    const std::vector<ZT_Point> blended = along(20);
    Driver().DrawPolyline(translucent, static_cast<int>(blended.size()), blended.data(), kStandardDrawDC);
    const Picture picture = EndLongTermDataAndRead();
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
    for (int x = 12; x <= 188; x += 4) {
        int clipped = 0;
        for (int y = 44; y <= 56; ++y) {
            const uint32_t at = picture.AtDevice(x, y);
            if (at == kRed)
                ++clipped;
            else
                EXPECT_EQ(at, kWhite) << x << ", " << y;
        }
        EXPECT_EQ(clipped, x >= 60 && x < 120 ? 1 : 0) << x;
        // 255 x 127/255 of white stays under 128/255 of red, once.
        int blended = 0;
        for (int y = 14; y <= 26; ++y) {
            const uint32_t at = picture.AtDevice(x, y);
            if (at == 0xFFFF7F7Fu)
                ++blended;
            else
                EXPECT_EQ(at, kWhite) << x << ", " << y;
        }
        EXPECT_EQ(blended, 1) << x;
    }
}

// Direct3D 12 has no wiggle source: the host's choice is refused and its lines are drawn as lines; the writer, called
// all the same, finds no form of the effect to draw with, draws nothing and faults nowhere.
class WiggleLinesOnDirect3D12 : public EnginePathTest {};
INSTANTIATE_TEST_SUITE_P(, WiggleLinesOnDirect3D12, testing::Values(ApiSetup{kDx12, false}, ApiSetup{kDx12, true}),
                         testing::PrintToStringParamName());

TEST_P(WiggleLinesOnDirect3D12, RefuseTheChoiceAndDrawNothingThroughTheWriter) {
    EXPECT_FALSE((*Options::PreviewEffect.In(Driver().current_options()))(&Driver(), 2));
    Begin();
    const ZT_Point line[] = {Centre(20, 50), Centre(180, 50)};
    const ZT_RGB32 red = Rgb(kRed);
    EnqueueWigglePolyline(Driver(), 2, line, &red, 0);
    EXPECT_EQ(WiggleBatch(Driver()), nullptr);
    EXPECT_EQ(EndAndRead(), Filled(0, -1, 0, -1, kWhite));

    Begin();
    ZT_Rendition pen(Driver());
    pen.set_color(red);
    Driver().DrawPolyline(pen, 2, line, kStandardDrawDC);
    const Picture drawn = EndAndRead();
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
    for (const int x : {30, 100, 170})
        EXPECT_EQ(drawn.AtDevice(x, 50), kRed) << x;
    EXPECT_EQ(drawn.AtDevice(100, 52), kWhite);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
