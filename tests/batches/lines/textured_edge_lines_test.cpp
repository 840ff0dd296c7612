// The textured-edge preview line of the 3D device's engine path, on Direct3D 11: a geometry stage widens each segment
// into a band 5 units either side (8 for a wide line) and lays a stroke image over it, from its left edge to its right
// and along the whole polyline; white texels are left out, the others blend the line's colour in at 1 less their red.
//
// Over white, a black line's pixel is 255 (1 - a) with a = 1 - red: the stroke's own red, wherever it is drawn. The
// expected pictures are the stroke images as the module holds them, sampled where the band's maths puts each pixel.
#include <gmock/gmock.h>

#include <zarvo/standard_draw.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <format>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "batches/engine_path_fixture.h"
#include "batches/line_records.h"
#include "batches/textured_edge_batch.h"
#include "device3d/host_interface_3d.h"
#include "effects/resource_image_loader.h"
#include "effects/textured_edge_effect.h"
#include "support/com_on_this_thread.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using testing::ElementsAre;

constexpr int kTextureBlend = 2;
/// What one textured-edge batch holds.
constexpr uint32_t kEdgeBatchVertices = 32 * 1024;

/// A stroke image as the module holds it, read as the sampler reads it: bilinear, clamped at the edges.
class Stroke {
public:
    explicit Stroke(const wchar_t* name) {
        VX_ResourceImageLoader loader;
        m_image = loader.Load(name);
        if (!m_image || m_image->bytesPerPixel != 4)
            throw std::runtime_error("The stroke image is missing");
    }

    int Width() const { return static_cast<int>(m_image->width); }
    int Height() const { return static_cast<int>(m_image->height); }
    /// Red of texel (x, y), row 0 at the top.
    int RedAt(int x, int y) const {
        x = std::clamp(x, 0, Width() - 1);
        y = std::clamp(y, 0, Height() - 1);
        return m_image->pixels[static_cast<size_t>(y) * m_image->rowPitch + static_cast<size_t>(x) * 4 + 2];
    }
    /// The red filtered at texture coordinates (u, v), in 0..255; none where all four texels are white, which the
    /// stroke leaves out (its images are grey: white red means a white texel).
    std::optional<double> Sample(double u, double v) const {
        const double x = u * Width() - 0.5;
        const double y = v * Height() - 0.5;
        const int x0 = static_cast<int>(std::floor(x));
        const int y0 = static_cast<int>(std::floor(y));
        const double fx = x - x0;
        const double fy = y - y0;
        double red = 0;
        bool white = true;
        for (const auto& [dx, dy, weight] : {std::tuple{0, 0, (1 - fx) * (1 - fy)}, std::tuple{1, 0, fx * (1 - fy)},
                                             std::tuple{0, 1, (1 - fx) * fy}, std::tuple{1, 1, fx * fy}}) {
            const int texel = RedAt(x0 + dx, y0 + dy);
            red += weight * texel;
            white = white && (texel == 255 || weight < 1e-6);
        }
        if (white)
            return std::nullopt;
        return red;
    }

private:
    std::unique_ptr<VX_ResourceImage> m_image;
};

/// With the textured-edge preview chosen, which the host can do on Direct3D 11 only.
class TexturedEdgeLines : public EnginePathTest {
protected:
    TexturedEdgeLines() {
        if (!(*Options::PreviewEffect.In(Driver().current_options()))(&Driver(), 1))
            throw std::runtime_error("The preview effect was refused");
    }

    VX_TexturedEdgeMaterial* Material() {
        return dynamic_cast<VX_TexturedEdgeMaterial*>(Driver().Material(MaterialKind::kTexturedEdge));
    }

    /// A black pen of `weight`.
    ZT_Rendition Pen(float weight = 1) {
        ZT_Rendition pen(Driver());
        pen.set_color(Rgb(kBlack));
        pen.set_line_weight(weight);
        return pen;
    }

    /// Begins a picture in a driver of its own, whose batch starts empty, and fills the batch but for `room` vertices
    /// with a line far below the window, so that only the batch's room tells the pictures of what follows apart.
    void BeginWithBatchRoom(uint32_t room) {
        ReplaceDriver();
        if (!(*Options::PreviewEffect.In(Driver().current_options()))(&Driver(), 1))
            throw std::runtime_error("The preview effect was refused");
        Begin();
        std::vector<ZT_Point> away;
        for (uint32_t i = 0; i < kEdgeBatchVertices - room; ++i)
            away.push_back({static_cast<float>(i % 2), -2000.0f - static_cast<float>(i), 0});
        if (!away.empty())
            Driver().DrawPolyline(Pen(), static_cast<int>(away.size()), away.data(), kStandardDrawDC);
    }

    ComOnThisThread m_com;
};
INSTANTIATE_ON_SETUP(TexturedEdgeLines, kDx11);

const VX_Buffers* EdgeBatch(VX_Driver& driver) {
    return BatchOfKind<const VX_Buffers>(driver, MaterialKind::kTexturedEdge);
}

std::vector<TexturedEdgeVertex> Vertices(const VX_Buffers& set) {
    const auto words = set.Vertices().Written();
    std::vector<TexturedEdgeVertex> vertices;
    for (size_t i = 0; i + 6 <= words.size(); i += 6)
        vertices.push_back({std::bit_cast<float>(words[i]), std::bit_cast<float>(words[i + 1]),
                            std::bit_cast<float>(words[i + 2]), words[i + 3], std::bit_cast<float>(words[i + 4]),
                            std::bit_cast<float>(words[i + 5])});
    return vertices;
}

/// Each vertex's index and count.
std::vector<std::pair<float, float>> Places(const VX_Buffers& set, size_t from = 0) {
    std::vector<std::pair<float, float>> places;
    const std::vector<TexturedEdgeVertex> vertices = Vertices(set);
    for (size_t i = from; i < vertices.size(); ++i)
        places.emplace_back(vertices[i].index, vertices[i].count);
    return places;
}

std::vector<uint32_t> Indices(const VX_Buffers& set, size_t from = 0) {
    const auto indices = set.Indices().Written();
    return {indices.begin() + static_cast<ptrdiff_t>(from), indices.end()};
}

using Place = std::pair<float, float>;

TEST_P(TexturedEdgeLines, WriteEachPointWithItsIndexAndTheLinesCount) {
    Begin();
    VX_TexturedEdgeMaterial* material = Material();
    ASSERT_NE(material, nullptr);
    material->Prepare();
    ASSERT_FALSE(material->IsUnusable());
    EXPECT_EQ(material->VertexFlags(), 0x10081u);
    EXPECT_NE(material->StrokeTexture(), nullptr);
    EXPECT_NE(material->StrokeWidthTexture(), nullptr);
    const Ref<Devices::VertexFormat> format = material->Instance()->Effect().RequiredVertexFormat(nullptr, nullptr);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->WordsPerVertex(0) * 4, sizeof(TexturedEdgeVertex));

    const ZT_RGB32 colors[] = {Rgb(0xFF102030), Rgb(0xFF405060), Rgb(0xFF708090), Rgb(0xFFA0B0C0)};
    const ZT_Point two[] = {{10, 20, 0}, {40, 20, 0}};
    EnqueueTexturedEdgePolyline(Driver(), 2, two, colors, false, 0);
    const VX_Buffers* set = EdgeBatch(Driver());
    ASSERT_NE(set, nullptr);
    EXPECT_THAT(Places(*set), ElementsAre(Place{0, 2}, Place{1, 1}));
    EXPECT_THAT(Indices(*set), ElementsAre(0, 0, 1, 1));

    // Wide, a colour a point, after two vertices: the indices start there and are clamped to the line's ends.
    const ZT_Point four[] = {{10, 30, 0}, {40, 30, 0}, {40, 60, 0}, {70, 60, 0}};
    EnqueueTexturedEdgePolyline(Driver(), 4, four, colors, true, 1);
    EXPECT_THAT(Places(*set, 2), ElementsAre(Place{0, -4}, Place{1, -4}, Place{2, -4}, Place{3, -1}));
    EXPECT_THAT(Indices(*set, 4), ElementsAre(2, 2, 3, 4, 2, 3, 4, 5, 3, 4, 5, 5));
    const std::vector<TexturedEdgeVertex> vertices = Vertices(*set);
    const VertexPlacement place = Driver().Placement();
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(vertices[2 + i].color, colors[i].argb()) << i;
        EXPECT_EQ(vertices[2 + i].x, four[i].x + place.offsetX) << i;
        EXPECT_EQ(vertices[2 + i].y, four[i].y + place.offsetY) << i;
    }
    EXPECT_EQ(vertices[1].color, colors[0].argb());

    // One point: a closing vertex, no segment.
    EnqueueTexturedEdgePolyline(Driver(), 1, two, colors, false, 0);
    EXPECT_THAT(Places(*set, 6), ElementsAre(Place{0, 1}));
    EXPECT_EQ(Indices(*set).size(), 16u);
    EndAndRead();
}

// A polyline that does not fit goes on in the emptied batch from the point where it stopped, with that point's index
// along the whole line and the whole line's count, so that its stroke runs on; the point before it comes first, as the
// neighbour of the first segment.
TEST_P(TexturedEdgeLines, CarryTheIndexAndCountOnWhereABatchFills) {
    Begin();
    std::vector<ZT_Point> points;
    constexpr uint32_t kPoints = 40000;
    for (uint32_t i = 0; i < kPoints; ++i)
        points.push_back({static_cast<float>(i % 2), static_cast<float>(i) - 30000, 0});
    const ZT_RGB32 black = Rgb(kBlack);
    EnqueueTexturedEdgePolyline(Driver(), kPoints, points.data(), &black, false, 0);
    const VX_Buffers* set = EdgeBatch(Driver());
    ASSERT_NE(set, nullptr);
    // The first piece took 32,766 segments, as many as the 32,768 vertices hold with the point after its last; the
    // second starts with the point before its first, 32,765, and takes the 7,233 segments left.
    const std::vector<std::pair<float, float>> places = Places(*set);
    ASSERT_EQ(places.size(), kPoints - 32765u);
    EXPECT_EQ(places.front(), Place(32765, kPoints));
    EXPECT_EQ(places[1], Place(32766, kPoints));
    EXPECT_EQ(places.back(), Place(kPoints - 1, 1));
    const std::vector<uint32_t> indices = Indices(*set);
    ASSERT_EQ(indices.size(), 4u * (kPoints - 32767u));
    EXPECT_THAT(std::vector<uint32_t>(indices.begin(), indices.begin() + 4), ElementsAre(0, 1, 2, 3));
    EXPECT_THAT(std::vector<uint32_t>(indices.end() - 4, indices.end()),
                ElementsAre(kPoints - 32768u, kPoints - 32767u, kPoints - 32766u, kPoints - 32766u));
    EndAndRead();
}

/// The rows of a horizontal line at host y = 50 and the texel row each shows, for travel to the right (texel row 0,
/// on the left, at the top) or to the left: pixel row r has its centre at y = r - 0.5, and the band spans 45 to 55,
/// so texel row t of 10 lies on row 55 - t, or 46 + t.
int RowOfTexel(int texelRow, bool rightwards) {
    return rightwards ? 55 - texelRow : 46 + texelRow;
}

// A two-point line from x = -300 to 500 takes the thin stroke's 800 columns one a pixel, and its 10 rows over the
// band of 10: each pixel shows one texel. Left to right the image is upright; right to left, turned with the line.
TEST_P(TexturedEdgeLines, LayTheThinStrokeAcrossTheBandUprightAlongTheLine) {
    const Stroke stroke(kStrokeDefaultImage);
    ASSERT_EQ(stroke.Width(), 800);
    ASSERT_EQ(stroke.Height(), 10);
    for (const bool rightwards : {true, false}) {
        Begin();
        const ZT_Point line[] = {{rightwards ? -300.0f : 500.0f, 50, 0}, {rightwards ? 500.0f : -300.0f, 50, 0}};
        Driver().DrawPolyline(Pen(), 2, line, kStandardDrawDC);
        ASSERT_NE(EdgeBatch(Driver()), nullptr);
        const Picture picture = EndReadAndKeep(rightwards ? "textured_edge_right" : "textured_edge_left", 4);
        int drawn = 0;
        for (int x = 0; x < kWidth; ++x) {
            const int column = rightwards ? x + 300 : 499 - x;
            for (int t = 0; t < 10; ++t) {
                const int red = stroke.RedAt(column, t);
                const uint32_t pixel = picture.AtDevice(x, RowOfTexel(t, rightwards));
                EXPECT_NEAR(Red(pixel), red, kTextureBlend) << x << ", texel row " << t;
                drawn += red < 255;
            }
            for (const int outside : {44, 45, 56, 57})
                EXPECT_EQ(picture.AtDevice(x, outside), kWhite) << x << ", " << outside;
        }
        // The dark line wavers over three rows: rows 4 and 6 take turns.
        EXPECT_GT(drawn, 2 * kWidth);
    }
}

// The stroke runs along the whole polyline by the points' indices: the same line with a point at its middle, x = 100,
// lays the same image, its halves meeting without a seam.
TEST_P(TexturedEdgeLines, RunTheStrokeOnAcrossAPointOfTheLine) {
    const Stroke stroke(kStrokeDefaultImage);
    Begin();
    const ZT_Point line[] = {{-300, 50, 0}, {100, 50, 0}, {500, 50, 0}};
    Driver().DrawPolyline(Pen(), 3, line, kStandardDrawDC);
    const Picture picture = EndAndRead();
    for (int x = 80; x < 120; ++x) {
        for (int t = 0; t < 10; ++t)
            EXPECT_NEAR(Red(picture.AtDevice(x, RowOfTexel(t, true))), stroke.RedAt(x + 300, t), kTextureBlend)
                << x << ", texel row " << t;
    }
}

// A device restore takes the material with its textures; the next line makes them again from the images.
TEST_P(TexturedEdgeLines, LayTheStrokeAgainAfterADeviceRestore) {
    const Stroke stroke(kStrokeDefaultImage);
    const ZT_Point line[] = {{-300, 50, 0}, {500, 50, 0}};
    Begin();
    Driver().DrawPolyline(Pen(), 2, line, kStandardDrawDC);
    const Picture before = EndAndRead();
    Devices::AVirtualDevice* engine = Driver().EngineDevice();
    ASSERT_NE(engine, nullptr);
    engine->ReleaseResources();
    engine->RestoreResources();
    Begin();
    Driver().DrawPolyline(Pen(), 2, line, kStandardDrawDC);
    ASSERT_NE(Material(), nullptr);
    EXPECT_NE(Material()->StrokeTexture(), nullptr);
    const Picture after = EndAndRead();
    EXPECT_EQ(after, before);
    EXPECT_EQ(Red(after.AtDevice(10, RowOfTexel(5, true))), stroke.RedAt(310, 5));
}

// A line of weight 2 takes the wide stroke over a band of 16: the 42 rows and 1,058 columns are filtered.
TEST_P(TexturedEdgeLines, LayTheWideStrokeOverABandThreeUnitsWider) {
    const Stroke stroke(kStrokeWidthImage);
    ASSERT_EQ(stroke.Width(), 1058);
    ASSERT_EQ(stroke.Height(), 42);
    Begin();
    const ZT_Point line[] = {{-300, 50, 0}, {500, 50, 0}};
    Driver().DrawPolyline(Pen(2), 2, line, kStandardDrawDC);
    const Picture picture = EndReadAndKeep("textured_edge_wide", 4);
    // The band spans y = 42 to 58: rows 43 to 58, v from the top.
    for (int x = 0; x < kWidth; x += 3) {
        const double u = (x + 0.5 + 300) / 800;
        for (int row = 40; row <= 61; ++row) {
            const double y = row - 0.5;
            const std::optional<double> red =
                y > 42 && y < 58 ? stroke.Sample(u, (58 - y) / 16) : std::optional<double>();
            EXPECT_NEAR(Red(picture.AtDevice(x, row)), red.value_or(255), kTextureBlend) << x << ", " << row;
        }
    }
    // Dark in its middle.
    EXPECT_LT(Red(picture.AtDevice(100, 50)), 128);
}

// Holds the pixels about the corner at (100, 50) where a band along y = 50 from the left meets one down x = 100 against
// the stroke: the band along x samples the stroke's column `alongColumn`, the one down x = 100 its first, each by the
// distance across it (55 - y and 105 - x); a pixel whose centre lies on the diagonal x - y = 50 is either band's, as
// the rasterizer's rule for a shared edge decides. Answers how many of the pixels should be dark.
int ExpectBandsAboutTheCorner(const Picture& picture, const Stroke& stroke, int alongColumn) {
    int dark = 0;
    for (int x = 80; x <= 115; ++x) {
        for (int row = 30; row <= 70; ++row) {
            const double px = x + 0.5;
            const double py = row - 0.5;
            const bool alongX = py > 45 && py < 55 && px - py <= 50;
            const bool downward = px > 95 && px < 105 && px - py >= 50;
            const int alongValue = stroke.RedAt(alongColumn, static_cast<int>(std::floor(55 - py)));
            const int downValue = stroke.RedAt(0, static_cast<int>(std::floor(105 - px)));
            const int expected = alongX ? alongValue : (downward ? downValue : 255);
            const int red = Red(picture.AtDevice(x, row));
            if (alongX && downward)
                EXPECT_TRUE(std::abs(red - alongValue) <= kTextureBlend || std::abs(red - downValue) <= kTextureBlend)
                    << x << ", " << row << ": " << red;
            else
                EXPECT_NEAR(red, expected, kTextureBlend) << x << ", " << row;
            dark += expected < 128;
        }
    }
    return dark;
}

// Where two segments meet at a right angle, the band edges meet along the diagonal: every pixel belongs to one band,
// neither drawn twice nor left out. The polyline has so many points that its first two segments both sample the
// stroke's first column alone (u at most 2 / 4,000, clamped), so a pixel's value depends on its distance across the
// band only: 55 - y on the line along x, 105 - x on the one down x = 100, which agree on the diagonal x - y = 50.
// A turn at a point that the host gives more than once, or with a second copy a ten-thousandth away, joins the same
// way: the segment of no length between the copies draws nothing, and the segments on either side meet each other's
// band.
TEST_P(TexturedEdgeLines, MeetEdgeToEdgeWhereSegmentsJoin) {
    const Stroke stroke(kStrokeDefaultImage);
    const std::vector<std::vector<ZT_Point>> turns = {{{100, 50, 0}},
                                                      {{100, 50, 0}, {100, 50, 0}},
                                                      {{100, 50, 0}, {100, 50, 0}, {100, 50, 0}},
                                                      {{100, 50, 0}, {100.0001f, 50, 0}}};
    for (const std::vector<ZT_Point>& turn : turns) {
        SCOPED_TRACE(std::format("the turn given {} times, last at x = {}", turn.size(), turn.back().x));
        std::vector<ZT_Point> points = {{-300, 50, 0}};
        points.insert(points.end(), turn.begin(), turn.end());
        for (int i = 0; i < 3999; ++i)
            points.push_back({100, -300.0f - static_cast<float>(i), 0});
        Begin();
        Driver().DrawPolyline(Pen(), static_cast<int>(points.size()), points.data(), kStandardDrawDC);
        const Picture picture = EndAndRead();
        KeepPicture(picture.Enlarged(4), std::format("textured_edge_corner_{}_{}", turn.size(), turn.back().x));
        // The dark middle row turns the corner: 100 - 80 columns along, 50 - 30 rows down, and the corner pixel.
        EXPECT_GT(ExpectBandsAboutTheCorner(picture, stroke, 0), 35);
    }
}

// A closed line meets its own band where it closes, as at any other turn: here it starts down x = 100 from (100, 50),
// runs far off the window and comes back along y = 50 to that point. Its first segments sample the stroke's first
// column alone and its last one the last column alone (u at least 1 - 1 / 4,000, clamped), so a pixel's value depends
// on its distance across the band, as at the corner above.
TEST_P(TexturedEdgeLines, MeetTheirOwnBandWhereAClosedLineCloses) {
    const Stroke stroke(kStrokeDefaultImage);
    std::vector<ZT_Point> points = {{100, 50, 0}};
    for (int i = 0; i < 3997; ++i)
        points.push_back({100, -300.0f - static_cast<float>(i), 0});
    points.insert(points.end(), {{-300, -4300, 0}, {-300, 50, 0}, {100, 50, 0}});
    Begin();
    Driver().DrawPolyline(Pen(), static_cast<int>(points.size()), points.data(), kStandardDrawDC);
    const Picture picture = EndAndRead();
    KeepPicture(picture.Enlarged(4), "textured_edge_closed");
    EXPECT_GT(ExpectBandsAboutTheCorner(picture, stroke, stroke.Width() - 1), 35);
}

// A closed line closes so too where it does not fit in what is left of the batch, and so goes on in the emptied one,
// and where it reaches so far beyond the window that it is cut to the band around it: its first piece starts at the
// closing point and its last ends there. The line is the one above, which in the second case goes out to 3,000,000
// units below the window on its way back. About its closing corner each picture is that of the line near the window
// drawn into an empty batch, which the test above holds against the stroke image; unclosed, the corner was square on
// both sides (3 pixels of the dark row's turn off, (98, 49) among them). The wide stroke shows only its white margins
// at a closing corner, its first and last columns.
TEST_P(TexturedEdgeLines, MeetTheirOwnBandWhereAClosedLineClosesAcrossABatchFillOrACutToTheWindow) {
    const auto draw = [&](bool beyond, uint32_t room) {
        BeginWithBatchRoom(room);
        std::vector<ZT_Point> points = {{100, 50, 0}};
        for (int i = 0; i < 3997; ++i)
            points.push_back({100, -300.0f - static_cast<float>(i), 0});
        points.insert(points.end(), {{-300, beyond ? -3e6f : -4300.0f, 0}, {-300, 50, 0}, {100, 50, 0}});
        Driver().DrawPolyline(Pen(), static_cast<int>(points.size()), points.data(), kStandardDrawDC);
        return EndAndRead();
    };
    const Picture whole = draw(false, kEdgeBatchVertices);
    for (const bool beyond : {false, true}) {
        for (const uint32_t room : {kEdgeBatchVertices, 100u, 3000u}) {
            if (!beyond && room == kEdgeBatchVertices)
                continue;
            const std::string name = std::format("textured_edge_closed_{}_{}", beyond ? "cut" : "near", room);
            SCOPED_TRACE(name);
            const Picture picture = draw(beyond, room);
            KeepPicture(picture.Enlarged(4), name);
            int wrong = 0;
            for (int x = 80; x <= 115; ++x)
                for (int row = 30; row <= 70; ++row)
                    wrong += picture.AtDevice(x, row) != whole.AtDevice(x, row);
            EXPECT_EQ(wrong, 0);
        }
    }
}

// Where the batch fills at a point where the line turns, the band on either side of it still meets its neighbour edge
// to edge: the piece that stops there and the piece that goes on in the emptied batch each see the segment beyond, so
// the corner is drawn as it is where the line fits, neither left open outside the turn nor laid twice inside it. So
// too where the host gives the corner twice and the fill comes between the copies or just after them: each piece sees
// the end of the nearest segment beyond the fill that draws, not the copy of its own end, whose segment of no length
// draws nothing (there the corner was square on one side, and blended twice inside and notched outside).
TEST_P(TexturedEdgeLines, MeetEdgeToEdgeWhereTheBatchFillsAtATurn) {
    for (const int copies : {1, 2}) {
        // The stroke a third or a quarter of the way along at the corner, where both strokes are dark across the band.
        std::vector<ZT_Point> corner = {{-300, 50, 0}};
        corner.insert(corner.end(), copies, ZT_Point{100, 50, 0});
        corner.insert(corner.end(), {{100, 250, 0}, {100, 450, 0}});
        // `room` vertices are left when the corner's line comes.
        const auto draw = [&](uint32_t room, float weight) {
            BeginWithBatchRoom(room);
            const VX_Buffers* set = EdgeBatch(Driver());
            EXPECT_TRUE(set && set->VertexRoom() == static_cast<int32_t>(room)) << room;
            Driver().DrawPolyline(Pen(weight), static_cast<int>(corner.size()), corner.data(), kStandardDrawDC);
            return EndAndRead();
        };
        for (const float weight : {1.0f, 2.0f}) {
            SCOPED_TRACE(std::format("the corner given {} times, weight {}", copies, weight));
            const Picture whole = draw(kEdgeBatchVertices - 2, weight);
            int drawn = 0;
            for (int x = 80; x <= 115; ++x)
                for (int row = 30; row <= 70; ++row)
                    drawn += whole.AtDevice(x, row) != kWhite;
            ASSERT_GT(drawn, 60) << "the corner is drawn";
            // With 2 vertices left the batch fills at the corner, with 3 it stops after the corner's segment and the
            // point after it, and the rest of the line starts from the point before the corner; with the corner given
            // twice, 4 vertices stop the piece after the segment of no length.
            for (const uint32_t room : {2u, 3u, 4u}) {
                const Picture split = draw(room, weight);
                KeepPicture(split.Enlarged(4),
                            std::format("textured_edge_corner_at_a_fill_{}_{}_{}", copies, weight, room));
                int wrong = 0;
                for (int x = 80; x <= 115; ++x)
                    for (int row = 30; row <= 70; ++row)
                        wrong += split.AtDevice(x, row) != whole.AtDevice(x, row);
                EXPECT_EQ(wrong, 0) << "room " << room;
            }
        }
    }
}

/// The thin stroke's red at `p` on the square-ended band of the segment from `a` to `b`, read in the stroke's first
/// column (u = 0) at its distance across the band from its left edge; none outside the band or on a white texel.
std::optional<double> SquareBandRed(const Stroke& stroke, ZT_Point p, ZT_Point a, ZT_Point b) {
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    const double dx = (b.x - a.x) / length;
    const double dy = (b.y - a.y) / length;
    const double along = (p.x - a.x) * dx + (p.y - a.y) * dy;
    // Left of travel on the screen, whose y runs upwards.
    const double across = (p.x - a.x) * -dy + (p.y - a.y) * dx;
    if (along <= 0 || along >= length || std::abs(across) >= kTexturedEdgeWidth)
        return std::nullopt;
    return stroke.Sample(0, (kTexturedEdgeWidth - across) / (2 * kTexturedEdgeWidth));
}

// Where the line turns back too sharply (k . left = 0.12 below 0.5) both ends are square: the two bands overlap
// near the point, and there the stroke is laid twice, 255 (red1 / 255) (red2 / 255). As above, the first segments
// sample the stroke's first column alone.
TEST_P(TexturedEdgeLines, EndSquareAndOverlapWhereTheTurnIsSharp) {
    const Stroke stroke(kStrokeDefaultImage);
    const ZT_Point a{-300, 50, 0};
    const ZT_Point b{100, 50, 0};
    const ZT_Point c{-300, -50, 0};
    std::vector<ZT_Point> points = {a, b, c};
    for (int i = 1; i < 3999; ++i)
        points.push_back({-300.0f - static_cast<float>(i), -50.0f - 0.25f * static_cast<float>(i), 0});
    Begin();
    Driver().DrawPolyline(Pen(), static_cast<int>(points.size()), points.data(), kStandardDrawDC);
    const Picture picture = EndAndRead();
    KeepPicture(picture.Enlarged(4), "textured_edge_sharp_turn");
    int twice = 0;
    for (int x = 60; x <= 115; ++x) {
        for (int row = 30; row <= 70; ++row) {
            const ZT_Point centre = Centre(x, row);
            double expected = 255;
            int layers = 0;
            for (const std::optional<double> red :
                 {SquareBandRed(stroke, centre, a, b), SquareBandRed(stroke, centre, b, c)}) {
                if (red) {
                    expected *= *red / 255;
                    ++layers;
                }
            }
            EXPECT_NEAR(Red(picture.AtDevice(x, row)), expected, kTextureBlend) << x << ", " << row;
            twice += layers == 2 && expected < 128;
        }
    }
    EXPECT_GT(twice, 0);
}

// A line whose ends lie far beyond the window, as a host's zoomed-in view gives, is drawn across it with its band and
// its stroke: here a diagonal whose ends lie 10^8 units off, in the middle of its one segment, u about 0.5.
TEST_P(TexturedEdgeLines, LayTheStrokeOfALineWhoseEndsLieFarBeyondTheWindow) {
    const Stroke stroke(kStrokeDefaultImage);
    const ZT_Point a{-1e8f + 100, -1e8f + 50, 0};
    const ZT_Point b{1e8f + 100, 1e8f + 50, 0};
    Begin();
    const ZT_Point line[] = {a, b};
    Driver().DrawPolyline(Pen(), 2, line, kStandardDrawDC);
    const Picture picture = EndReadAndKeep("far", 4);
    const double length = std::hypot(double(b.x) - a.x, double(b.y) - a.y);
    const double dx = (double(b.x) - a.x) / length;
    const double dy = (double(b.y) - a.y) / length;
    int dark = 0;
    for (int x = 0; x < kWidth; ++x) {
        for (int row = 0; row < kHeight; ++row) {
            const ZT_Point centre = Centre(x, row);
            const double along = (double(centre.x) - a.x) * dx + (double(centre.y) - a.y) * dy;
            const double across = (double(centre.x) - a.x) * -dy + (double(centre.y) - a.y) * dx;
            const std::optional<double> red =
                std::abs(across) < kTexturedEdgeWidth
                    ? stroke.Sample(along / length, (kTexturedEdgeWidth - across) / (2 * kTexturedEdgeWidth))
                    : std::nullopt;
            EXPECT_NEAR(Red(picture.AtDevice(x, row)), red.value_or(255), kTextureBlend) << x << ", " << row;
            dark += red.value_or(255) < 128;
        }
    }
    EXPECT_GT(dark, kHeight);
}

// In the host's long-term data the stroke goes through the per-pixel lists' variant: its opaque texels straight to the
// target, its translucent ones through the lists, to the same picture.
TEST_P(TexturedEdgeLines, DrawInLongTermDataThroughTheListsVariant) {
    const Stroke stroke(kStrokeDefaultImage);
    ASSERT_NO_FATAL_FAILURE(BeginLongTermDataWithLists(/*previewEffect=*/1));
    const ZT_Point line[] = {{-300, 50, 0}, {500, 50, 0}};
    Driver().DrawPolyline(Pen(), 2, line, kStandardDrawDC);
    const Picture picture = EndLongTermDataAndRead();
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
    for (int x = 0; x < kWidth; x += 7) {
        for (int t = 0; t < 10; ++t)
            EXPECT_NEAR(Red(picture.AtDevice(x, RowOfTexel(t, true))), stroke.RedAt(x + 300, t), kTextureBlend)
                << x << ", texel row " << t;
    }
}

// A clip region in long-term data cuts the stroke to it: the lists' variant that applies the region's texture keeps
// only what lies inside.
TEST_P(TexturedEdgeLines, KeepAStrokeInLongTermDataWithinItsClipRegion) {
    const Stroke stroke(kStrokeDefaultImage);
    ASSERT_NO_FATAL_FAILURE(BeginLongTermDataWithLists(/*previewEffect=*/1));
    ZT_Rendition pen = Pen();
    // Columns 60 to 119, every row.
    pen.set_complex_clip(ZT_Contour_Set({{{60, -0.5f}, {120, -0.5f}, {120, kHeight + 0.5f}, {60, kHeight + 0.5f}}}));
    const ZT_Point line[] = {{-300, 50, 0}, {500, 50, 0}};
    Driver().DrawPolyline(pen, 2, line, kStandardDrawDC);
    const Picture picture = EndLongTermDataAndRead();
    KeepPicture(picture.Enlarged(4), "textured_edge_clipped");
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
    for (int x = 20; x <= 180; x += 3) {
        const bool inside = x >= 60 && x < 120;
        for (int t = 0; t < 10; ++t)
            EXPECT_NEAR(Red(picture.AtDevice(x, RowOfTexel(t, true))), inside ? stroke.RedAt(x + 300, t) : 255,
                        kTextureBlend)
                << x << ", texel row " << t;
    }
}

TEST_P(TexturedEdgeLines, ChooseTheirKeyFromTheListsAndPutTheBlendFlagBack) {
    Begin();
    VX_TexturedEdgeMaterial* material = Material();
    ASSERT_NE(material, nullptr);
    auto* instance = dynamic_cast<TexturedEdgeEffectInstance*>(material->Instance());
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(PreviewLineEffect::ComputeSpecializationKey(*instance), 0u);
    instance->Operator().SetLinkedListOIT(true);
    EXPECT_EQ(PreviewLineEffect::ComputeSpecializationKey(*instance), 1u);
    instance->Operator().SetUseClipRegion(true);
    EXPECT_EQ(PreviewLineEffect::ComputeSpecializationKey(*instance), 3u);
    instance->Operator().SetDrawClipRegion(true);
    EXPECT_EQ(PreviewLineEffect::ComputeSpecializationKey(*instance), 5u);

    const bool blend = Driver().BlendEnabled();
    const ZT_Point line[] = {{10, 20, 0}, {40, 20, 0}};
    const ZT_RGB32 black = Rgb(kBlack);
    EnqueueTexturedEdgePolyline(Driver(), 2, line, &black, false, 0);
    const auto* set = EdgeBatch(Driver());
    ASSERT_NE(set, nullptr);
    material->Flush(const_cast<VX_Buffers&>(*set));
    EXPECT_TRUE(Driver().BlendEnabled());
    material->ApplyDrawState();
    EXPECT_EQ(Driver().BlendEnabled(), blend);
    EndAndRead();
}

/// Without COM on the thread that makes the material, its stroke images cannot be decoded.
class TexturedEdgeLinesWithoutStrokes : public EnginePathTest {};
INSTANTIATE_ON_SETUP(TexturedEdgeLinesWithoutStrokes, kDx11);

// A line whose stroke is absent is not written, rather than drawn as a solid band.
TEST_P(TexturedEdgeLinesWithoutStrokes, DrawNothing) {
    ASSERT_TRUE((*Options::PreviewEffect.In(Driver().current_options()))(&Driver(), 1));
    Begin();
    auto* material = dynamic_cast<VX_TexturedEdgeMaterial*>(Driver().Material(MaterialKind::kTexturedEdge));
    ASSERT_NE(material, nullptr);
    ASSERT_EQ(material->StrokeTexture(), nullptr) << "COM was on this thread after all";
    EXPECT_EQ(material->StrokeWidthTexture(), nullptr);
    ZT_Rendition pen(Driver());
    pen.set_color(Rgb(kBlack));
    const ZT_Point line[] = {{-300, 50, 0}, {500, 50, 0}};
    Driver().DrawPolyline(pen, 2, line, kStandardDrawDC);
    pen.set_line_weight(2);
    const ZT_Point wide[] = {{-300, 20, 0}, {500, 20, 0}};
    Driver().DrawPolyline(pen, 2, wide, kStandardDrawDC);
    EXPECT_EQ(EdgeBatch(Driver()), nullptr);
    const Picture picture = EndAndRead();
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
    EXPECT_EQ(picture, Filled(0, -1, 0, -1, kWhite));
}

// Direct3D 12 has no textured-edge source: the host's choice is refused and its lines are drawn as lines; the
// appender, called all the same, draws nothing and faults nowhere.
class TexturedEdgeLinesOnDirect3D12 : public EnginePathTest {};
INSTANTIATE_TEST_SUITE_P(, TexturedEdgeLinesOnDirect3D12,
                         testing::Values(ApiSetup{kDx12, false}, ApiSetup{kDx12, true}),
                         testing::PrintToStringParamName());

TEST_P(TexturedEdgeLinesOnDirect3D12, RefuseTheChoiceAndDrawNothingThroughTheAppender) {
    EXPECT_FALSE((*Options::PreviewEffect.In(Driver().current_options()))(&Driver(), 1));
    ComOnThisThread com;
    Begin();
    const ZT_Point line[] = {{-300, 50, 0}, {500, 50, 0}};
    const ZT_RGB32 black = Rgb(kBlack);
    EnqueueTexturedEdgePolyline(Driver(), 2, line, &black, false, 0);
    EnqueueTexturedEdgePolyline(Driver(), 2, line, &black, true, 0);
    const Picture picture = EndAndRead();
    EXPECT_EQ(picture, Filled(0, -1, 0, -1, kWhite));

    Begin();
    ZT_Rendition pen(Driver());
    pen.set_color(Rgb(kBlack));
    const ZT_Point centred[] = {Centre(0, 50), Centre(199, 50)};
    Driver().DrawPolyline(pen, 2, centred, kStandardDrawDC);
    const Picture drawn = EndAndRead();
    EXPECT_EQ(drawn.AtDevice(100, 50), kBlack);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
