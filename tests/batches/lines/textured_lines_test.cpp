// Textured smooth lines of the 3D device's engine path: four corner records a segment, which name their end's position
// in the batch's vertex texture, widened on screen to 1.5 pixels each side and softened by 1 - 0.4^(d^2).
#include <gmock/gmock.h>

#include <zarvo/standard_draw.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>
#include <vector>

#include "batches/engine_path_fixture.h"
#include "batches/line_records.h"
#include "batches/polyline_batch.h"
#include "batches/textured_line_batch.h"
#include "batches/triangle_batch.h"
#include "device3d/host_interface_3d.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

/// With the driver's smoothing on, of the textured kind, as the host asks for it.
class TexturedLines : public EnginePathTest {
protected:
    TexturedLines() {
        ZT_Option_Table parameters;
        parameters.add({"HQGEOM", 8});
        (*Options::DebuggingParameters.In(Driver().current_options()))(parameters);
        TurnSmoothingOn();
    }
};
INSTANTIATE_ON_EVERY_SETUP(TexturedLines);

LineAABuffer* TexturedBatch(VX_Driver& driver) {
    return BatchOfKind<LineAABuffer>(driver, MaterialKind::kLineAA);
}

/// The corner records' words, as floats and colour words.
std::vector<TexturedCornerRecord> Corners(const VX_Buffers& set) {
    const auto words = set.Vertices().Written();
    std::vector<TexturedCornerRecord> corners;
    for (size_t i = 0; i + 4 <= words.size(); i += 4)
        corners.push_back({std::bit_cast<float>(words[i]), std::bit_cast<float>(words[i + 1]),
                           std::bit_cast<float>(words[i + 2]), words[i + 3]});
    return corners;
}

std::vector<float> EndpointCodes(const VX_Buffers& set) {
    std::vector<float> codes;
    for (const TexturedCornerRecord& corner : Corners(set))
        codes.push_back(corner.endpoint);
    return codes;
}

std::vector<float> CornerCodes(const VX_Buffers& set) {
    std::vector<float> codes;
    for (const TexturedCornerRecord& corner : Corners(set))
        codes.push_back(corner.corner);
    return codes;
}

std::vector<uint32_t> Indices(const VX_Buffers& set) {
    const auto indices = set.Indices().Written();
    return {indices.begin(), indices.end()};
}

/// The endpoint pairs, less the logical offsets of the pixel projection.
std::vector<float> Pairs(VX_Driver& driver, const VX_Buffers& set) {
    const VertexPlacement place = driver.Placement();
    const auto pairs = set.VertexTexture().Written();
    std::vector<float> placed;
    for (size_t i = 0; i < pairs.size(); ++i)
        placed.push_back(pairs[i] - (i % 2 == 0 ? place.offsetX : place.offsetY));
    return placed;
}

/// 255 x (1 - coverage) over white at `across` pixels from the line's centre: the line parameter runs to 1.8 at the
/// quad's edge, 1.5 pixels out, so it is 1.2 |across|, and the coverage is 1 - 0.4^((1.5 - 1.2 |across|)^2).
int BlackOverWhite(double across) {
    if (std::abs(across) >= 1.5)
        return 255;
    const double d = 1.5 - 1.2 * std::abs(across);
    return static_cast<int>(std::lround(255 * std::pow(0.4, d * d)));
}

TEST_P(TexturedLines, WriteFourCornersASegmentAndOnePairAPoint) {
    Begin();
    const ZT_Point line[] = {{10, 20, 1}, {60, 20, 2}, {60, 40, 3}};
    const ZT_RGB32 colors[] = {Rgb(0x80FF0000), Rgb(0x8000FF00), Rgb(0x800000FF)};
    EnqueueTexAAPolyline(Driver(), 3, line, colors, 1);
    LineAABuffer* set = TexturedBatch(Driver());
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(set->VertexTextureMode());
    // The inner point carries the end corners of the first segment and the start corners of the second; the open,
    // translucent line ends in a tail quad of its own to x + 0.95.
    EXPECT_THAT(EndpointCodes(*set),
                ElementsAre(0.25f, 0.25f, -1.25f, -1.25f, 1.25f, 1.25f, -2.25f, -2.25f, 2.25f, 2.25f, -3.25f, -3.25f));
    EXPECT_THAT(CornerCodes(*set), ElementsAre(0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2));
    EXPECT_THAT(Indices(*set), ElementsAre(0, 2, 3, 0, 3, 1, 4, 6, 7, 4, 7, 5, 8, 10, 11, 8, 11, 9));
    EXPECT_THAT(Pairs(Driver(), *set), ElementsAre(10, 20, 60, 20, 60, 40, 60.95f, 40));
    // Each end takes its own point's depth and colour; the tail the last point's depth and, the colours flat from
    // each segment's first point, the colour in which the last segment ends: its own.
    const std::vector<TexturedCornerRecord> corners = Corners(*set);
    const float scale = Driver().Placement().depthScale;
    const float depths[] = {1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3};
    const uint32_t words[] = {0x80FF0000, 0x80FF0000, 0x8000FF00, 0x8000FF00, 0x8000FF00, 0x8000FF00,
                              0x800000FF, 0x800000FF, 0x8000FF00, 0x8000FF00, 0x8000FF00, 0x8000FF00};
    for (size_t i = 0; i < corners.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(corners[i].depth, depths[i] * scale);
        EXPECT_EQ(corners[i].color, words[i]);
    }

    // Opaque, the same line ends in a dot, which never takes this batch; closed, in nothing.
    const ZT_RGB32 black = Rgb(kBlack);
    set->Driver().FlushBuffers(*set, true);
    EnqueueTexAAPolyline(Driver(), 3, line, &black, 0);
    EXPECT_EQ(Corners(*set).size(), 8u);
    set->Driver().FlushBuffers(*set, true);
    const ZT_Point closed[] = {{10, 20, 0}, {60, 20, 0}, {60, 40, 0}, {10, 20, 0}};
    const ZT_RGB32 translucent = Rgb(0x80000000);
    EnqueueTexAAPolyline(Driver(), 4, closed, &translucent, 0);
    EXPECT_EQ(Corners(*set).size(), 12u);
    EXPECT_EQ(Pairs(Driver(), *set).size(), 8u);
    EndAndRead();
}

// A translucent strip joins the smooth lines' batch: a vertex a point, each naming its position in the vertex texture,
// the triangle flag, which the program leaves unwidened and unsoftened, and the last vertex of each chunk negated.
TEST_P(TexturedLines, DrawATranslucentStripInTheirBatchWithTheLastVertexOfEachChunkNegated) {
    constexpr uint32_t kTranslucentRed = 0x80FF0000;
    // 255 x 127/255 of white stays under 128/255 of red.
    constexpr uint32_t kRedOverWhite = 0xFFFF7F7F;
    const ZT_RGB32 red = Rgb(kTranslucentRed);
    const auto triangles = [](const VX_Buffers& set) {
        const std::vector<uint32_t> indices = Indices(set);
        std::vector<uint32_t> expected;
        for (uint32_t i = 0; 3 * i < indices.size(); ++i)
            expected.insert(expected.end(), {i, i + 1, i + 2});
        return indices == expected;
    };

    Begin();
    const std::vector<ZT_Point> quad = Rectangle(10, 49, 10, 29);
    EnqueueColorPolytriangle(Driver(), 4, quad.data(), &red, false, 0);
    LineAABuffer* set = TexturedBatch(Driver());
    ASSERT_NE(set, nullptr);
    EXPECT_THAT(EndpointCodes(*set), ElementsAre(0.25f, 1.25f, 2.25f, -3.25f));
    EXPECT_THAT(CornerCodes(*set), ElementsAre(1, 1, 1, 1));
    EXPECT_THAT(Indices(*set), ElementsAre(0, 1, 2, 1, 2, 3));
    EXPECT_THAT(Pairs(Driver(), *set), ElementsAre(10, 9, 10, 29, 50, 9, 50, 29));
    EXPECT_TRUE(SamePicture(EndAndRead(), Filled(10, 49, 10, 29, kRedOverWhite), 1));

    // A strip of 50,000 points over the same pixels has more triangles than the batch's 131,072 indices name: the
    // first chunk is 43,690 triangles, and the next starts again from its last two points, so that every pixel is
    // still blended once.
    constexpr uint32_t kPoints = 50'000;
    constexpr uint32_t kFirstChunk = 131'072 / 3;
    std::vector<ZT_Point> strip(kPoints);
    for (uint32_t i = 0; i < kPoints; ++i)
        strip[i] = {10.0f + 40.0f * static_cast<float>(i / 2) / (kPoints / 2 - 1), i % 2 == 0 ? 9.0f : 29.0f, 0};
    Begin();
    Driver().FlushBuffers(*set, true);
    EnqueueColorPolytriangle(Driver(), kPoints, strip.data(), &red, false, 0);
    const std::vector<float> codes = EndpointCodes(*set);
    ASSERT_EQ(codes.size(), kPoints - kFirstChunk);
    EXPECT_EQ(codes.front(), 0.25f);
    EXPECT_EQ(codes[codes.size() - 2], static_cast<float>(codes.size() - 2) + 0.25f);
    EXPECT_EQ(codes.back(), -(static_cast<float>(codes.size() - 1) + 0.25f));
    EXPECT_TRUE(triangles(*set));
    const std::vector<float> pairs = Pairs(Driver(), *set);
    EXPECT_EQ(pairs[0], strip[kFirstChunk].x);
    EXPECT_EQ(pairs[1], strip[kFirstChunk].y);
    const Picture split = EndAndRead();
    KeepPicture(split, "split_strip");
    EXPECT_TRUE(SamePicture(split, Filled(10, 49, 10, 29, kRedOverWhite), 1));

    // Opaque, it is the vertex-colour material's.
    Begin();
    Driver().FlushBuffers(*set, true);
    const ZT_RGB32 black = Rgb(kBlack);
    EnqueueColorPolytriangle(Driver(), 4, quad.data(), &black, false, 0);
    EXPECT_TRUE(Corners(*set).empty());
    EXPECT_TRUE(SamePicture(EndAndRead(), Filled(10, 49, 10, 29, kBlack)));
}

TEST_P(TexturedLines, WriteATranslucentDotAsAShortSegmentNarrowAtItsStart) {
    Begin();
    const ZT_Point dot{10, 20, 0};
    const ZT_RGB32 translucent = Rgb(0x80000000);
    EnqueueDot(Driver(), dot, translucent, false, true);
    LineAABuffer* set = TexturedBatch(Driver());
    ASSERT_NE(set, nullptr);
    EXPECT_THAT(EndpointCodes(*set), ElementsAre(0.25f, 0.25f, -1.25f, -1.25f));
    EXPECT_THAT(CornerCodes(*set), ElementsAre(8, 10, 0, 2));
    EXPECT_THAT(Indices(*set), ElementsAre(0, 3, 2, 0, 1, 3));
    // The window's backing scale is 1: one device pixel is one unit.
    EXPECT_THAT(Pairs(Driver(), *set), ElementsAre(10, 20, 10.95f, 20));
    EndAndRead();
}

TEST_P(TexturedLines, CountPairsFromWhatTheNextDrawReads) {
    Begin();
    const ZT_RGB32 black = Rgb(kBlack);
    const ZT_Point first[] = {Centre(20, 30), Centre(180, 30)};
    EnqueueTexAAPolyline(Driver(), 2, first, &black, 0);
    LineAABuffer* set = TexturedBatch(Driver());
    ASSERT_NE(set, nullptr);
    set->Flush();
    // The records go on behind the drawn ones; the pairs count from the texture's new start.
    const ZT_Point second[] = {Centre(20, 60), Centre(180, 60)};
    EnqueueTexAAPolyline(Driver(), 2, second, &black, 0);
    EXPECT_THAT(EndpointCodes(*set), ElementsAre(0.25f, 0.25f, -1.25f, -1.25f, 0.25f, 0.25f, -1.25f, -1.25f));
    EXPECT_THAT(Indices(*set), ElementsAre(0, 2, 3, 0, 3, 1, 4, 6, 7, 4, 7, 5));

    const Picture picture = EndAndRead();
    KeepPicture(picture.Enlarged(4), "textured_two_flushes");
    for (int x = 30; x <= 170; x += 20) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(static_cast<int>(picture.AtDevice(x, 30) & 0xFF), BlackOverWhite(0), 2);
        EXPECT_NEAR(static_cast<int>(picture.AtDevice(x, 60) & 0xFF), BlackOverWhite(0), 2);
    }
}

TEST_P(TexturedLines, SmoothAnOpaqueLineAcrossItsWidth) {
    Begin();
    ZT_Rendition pen(Driver());
    pen.set_color(Rgb(kBlack));
    pen.set_anti_aliasing(true);
    const ZT_Point line[] = {Centre(20, 50), Centre(180, 50)};
    Driver().DrawPolyline(pen, 2, line, kStandardDrawDC);
    ASSERT_NE(TexturedBatch(Driver()), nullptr);
    // Vertical, and from right to left: the corners follow the line's own direction.
    const ZT_Point down[] = {Centre(100, 90), Centre(100, 60)};
    Driver().DrawPolyline(pen, 2, down, kStandardDrawDC);
    const Picture picture = EndReadAndKeep("textured_line", 4);

    // 32, 235, 255 at 0, 1 and 2 pixels from the line, all along it.
    EXPECT_EQ(BlackOverWhite(0), 32);
    EXPECT_EQ(BlackOverWhite(1), 235);
    for (int x = 30; x <= 170; x += 10) {
        SCOPED_TRACE(x);
        for (int dy = -2; dy <= 2; ++dy)
            EXPECT_NEAR(static_cast<int>(picture.AtDevice(x, 50 + dy) & 0xFF), BlackOverWhite(dy), 2) << dy;
    }
    for (int y = 65; y <= 85; y += 5) {
        SCOPED_TRACE(y);
        for (int dx = -2; dx <= 2; ++dx)
            EXPECT_NEAR(static_cast<int>(picture.AtDevice(100 + dx, y) & 0xFF), BlackOverWhite(dx), 2) << dx;
    }
    // Nothing beyond the ends but the end dot's pixel.
    EXPECT_EQ(picture.AtDevice(17, 50), kWhite);
    EXPECT_EQ(picture.AtDevice(183, 50), kWhite);
}

// Each segment takes the pixel at its start and leaves the one at its far end to what follows: the next segment, or
// the translucent end's tail, so that a translucent line is blended once at every point as between them.
TEST_P(TexturedLines, BlendATranslucentLineOnceAtItsPointsAndItsEnd) {
    Begin();
    const ZT_Rendition pen = TranslucentSmoothPen();
    const ZT_Point straight[] = {Centre(20, 50), Centre(60, 50), Centre(100, 50), Centre(140, 50)};
    Driver().DrawPolyline(pen, 4, straight, kStandardDrawDC);
    // Closed, with a turn at each point.
    const ZT_Point closed[] = {Centre(20, 80), Centre(100, 80), Centre(100, 70), Centre(20, 80)};
    Driver().DrawPolyline(pen, 4, closed, kStandardDrawDC);
    const Picture picture = EndReadAndKeep("textured_translucent", 4);

    // Half the centre's coverage of black over white, once.
    const double coverage = 1 - BlackOverWhite(0) / 255.0;
    const int once = static_cast<int>(std::lround(255 - 128 * coverage));
    for (int x = 20; x <= 140; ++x)
        EXPECT_NEAR(static_cast<int>(picture.AtDevice(x, 50) & 0xFF), once, 2) << x;
    EXPECT_EQ(picture.AtDevice(141, 50), kWhite);
    for (const int x : {20, 60, 100})
        EXPECT_NEAR(static_cast<int>(picture.AtDevice(x, 80) & 0xFF), once, 2) << x;
    EXPECT_NEAR(static_cast<int>(picture.AtDevice(100, 70) & 0xFF), once, 2);
}

TEST_P(TexturedLines, BlendATranslucentLineOnceWhereItTurnsOnAPixelCentreWhicheverWayItTurns) {
    Begin();
    const ZT_Rendition pen = TranslucentSmoothPen();
    // Coming in from each of eight directions and turning by 45, 90 and 135 degrees to either side, each turn at the
    // centre of a pixel of its own cell of 20 x 20 pixels.
    const int turns[] = {-135, -90, -45, 45, 90, 135};
    std::vector<std::pair<int, int>> vertices;
    for (int from = 0; from < 8; ++from) {
        for (const int turn : turns) {
            const int cell = static_cast<int>(vertices.size());
            const ZT_Point vertex = Centre(10 + 20 * (cell % 10), 10 + 20 * (cell / 10));
            const double in = from * std::numbers::pi / 4;
            const double out = in + turn * std::numbers::pi / 180;
            const ZT_Point line[] = {
                {vertex.x - static_cast<float>(6 * std::cos(in)), vertex.y - static_cast<float>(6 * std::sin(in)), 0},
                vertex,
                {vertex.x + static_cast<float>(6 * std::cos(out)), vertex.y + static_cast<float>(6 * std::sin(out)),
                 0}};
            Driver().DrawPolyline(pen, 3, line, kStandardDrawDC);
            vertices.emplace_back(10 + 20 * (cell % 10), 10 + 20 * (cell / 10));
        }
    }
    const Picture picture = EndReadAndKeep("turns", 4);

    const double coverage = 1 - BlackOverWhite(0) / 255.0;
    const int once = static_cast<int>(std::lround(255 - 128 * coverage));
    for (size_t i = 0; i < vertices.size(); ++i) {
        const auto [x, y] = vertices[i];
        EXPECT_NEAR(static_cast<int>(Blue(picture.AtDevice(x, y))), once, 2)
            << "from " << 45 * (i / 6) << " degrees, turning by " << turns[i % 6];
    }
}

// A point given twice adds a segment of no length, which has no direction of its own: it draws nothing, so that the
// line is the line with the point once. A line of two equal points, which never leaves its point, is all end: its
// translucent end at the point, and no stray pixel below it.
TEST_P(TexturedLines, DrawNothingOfASegmentOfNoLength) {
    const auto draw = [&](bool repeated) {
        Begin();
        const ZT_Rendition pen = TranslucentSmoothPen();
        std::vector<ZT_Point> turn = {Centre(20, 20), Centre(100, 20), Centre(100, 80)};
        std::vector<ZT_Point> straight = {Centre(20, 50), Centre(60, 50), Centre(180, 50)};
        if (repeated) {
            turn.insert(turn.begin() + 1, turn[1]);
            straight.insert(straight.begin() + 1, straight[1]);
        }
        const ZT_Point twice[] = {Centre(150, 20), Centre(150, 20)};
        Driver().DrawPolyline(pen, 2, twice, kStandardDrawDC);
        Driver().DrawPolyline(pen, static_cast<int>(turn.size()), turn.data(), kStandardDrawDC);
        Driver().DrawPolyline(pen, static_cast<int>(straight.size()), straight.data(), kStandardDrawDC);
        return EndReadAndKeep(repeated ? "repeated" : "once", 4);
    };
    const Picture once = draw(false);
    const Picture repeated = draw(true);
    EXPECT_TRUE(SamePicture(repeated, once));
    // Below the turn's point nothing is inked. The two equal points ink their own pixel most, and the pixels above and
    // below it alike by the smoothing: none a pixel below their place.
    EXPECT_EQ(repeated.AtDevice(100, 19), kWhite);
    for (int y = 17; y <= 23; ++y) {
        for (int x = 147; x <= 153; ++x) {
            if (x != 150 || std::abs(y - 20) > 1) {
                EXPECT_EQ(repeated.AtDevice(x, y), kWhite) << x << ", " << y;
            }
        }
    }
    EXPECT_EQ(repeated.AtDevice(150, 19), repeated.AtDevice(150, 21));
    EXPECT_LT(Host::Green(repeated.AtDevice(150, 20)), Host::Green(repeated.AtDevice(150, 19)));
}

TEST_P(TexturedLines, GiveEachPointOfAColourListItsOwnColour) {
    Begin();
    ZT_Rendition pen(Driver());
    pen.set_anti_aliasing(true);
    const ZT_Point line[] = {Centre(20, 50), Centre(100, 50), Centre(180, 50)};
    const ZT_RGB32 colors[] = {Rgb(kRed), Rgb(kGreen), Rgb(kBlue)};
    Driver().DrawColorizedPolyline(pen, 3, line, colors, false, kStandardDrawDC);
    LineAABuffer* set = TexturedBatch(Driver());
    ASSERT_NE(set, nullptr);
    std::vector<uint32_t> recorded;
    for (const TexturedCornerRecord& corner : Corners(*set))
        recorded.push_back(corner.color);
    EXPECT_THAT(recorded, ElementsAre(kRed, kRed, kGreen, kGreen, kGreen, kGreen, kBlue, kBlue));
    const Picture picture = EndAndRead();
    // Not shaded from point to point, each segment takes its first point's colour, at the line's centre coverage.
    for (const int x : {21, 60, 99}) {
        EXPECT_EQ(Red(picture.AtDevice(x, 50)), 255u) << x;
        EXPECT_NEAR(static_cast<int>(Green(picture.AtDevice(x, 50))), BlackOverWhite(0), 2) << x;
    }
    for (const int x : {101, 140, 179}) {
        EXPECT_EQ(Green(picture.AtDevice(x, 50)), 255u) << x;
        EXPECT_NEAR(static_cast<int>(Blue(picture.AtDevice(x, 50))), BlackOverWhite(0), 2) << x;
    }
}

// A textured smooth line in pixels whose ends lie far beyond the window is cut to the band around it before the
// program, which works in single precision, places it: the window shows what a line between near ends on the same
// points draws.
TEST_P(TexturedLines, DrawALineWhoseEndsLieFarBeyondTheWindowAsBetweenNearEnds) {
    const ZT_Rendition pen = TranslucentSmoothPen();
    // Through the centres of row 20, and a line that turns at (100, 60) from a slope of 1/2 to one of -1/4.
    const ZT_Point_D corner{100.5, 59.5, 0};
    const auto lines = [&](double reach) {
        Begin();
        const ZT_Point_D across[] = {{-reach, 19.5, 0}, {reach, 19.5, 0}};
        const ZT_Point_D turning[] = {
            {corner.x - reach, corner.y - reach / 2, 0}, corner, {corner.x + reach, corner.y - reach / 4, 0}};
        Driver().DrawPolyline<ZT_Point_D>(pen, 2, across, kStandardDraw2DD);
        Driver().DrawPolyline<ZT_Point_D>(pen, 3, turning, kStandardDraw2DD);
        return EndAndRead();
    };
    const Picture nearEnds = lines(400);
    KeepPicture(nearEnds, "near");
    EXPECT_NE(nearEnds.AtDevice(150, 20), kWhite);
    for (const double reach : {1e7, 1e9, 1e19, 1e30, 1e300}) {
        SCOPED_TRACE(reach);
        EXPECT_TRUE(SamePicture(lines(reach), nearEnds, 2));
    }
}

TEST_P(TexturedLines, SplitALongPolylineWhereTheBatchRunsOutWithoutASeam) {
    Begin();
    LineAABuffer* set = nullptr;
    {
        const ZT_Point probe[] = {Centre(-10, 5), Centre(-5, 5), Centre(-10, 5)};
        const ZT_RGB32 black = Rgb(kBlack);
        EnqueueTexAAPolyline(Driver(), 3, probe, &black, 0);
        set = TexturedBatch(Driver());
        ASSERT_NE(set, nullptr);
        set->Driver().FlushBuffers(*set, true);
    }
    // A chunk takes as many segments as four corner records and six indices each leave room for, the last 16-bit
    // index left unused.
    const uint32_t vertices = std::min<uint32_t>(set->VertexCapacity(), 0xFFFF);
    const uint32_t fits = std::min<uint32_t>(vertices / 4, set->IndexCapacity() / 6);
    // fits + 1 points fill the batch exactly; the first fill's last point is (100, 50), and the next fill starts
    // again from it. All but the two segments beside it have no length, off the picture.
    std::vector<ZT_Point> points(fits + 3000, Centre(300, 50));
    std::fill(points.begin(), points.begin() + fits, Centre(-100, 50));
    points[fits] = Centre(100, 50);
    const ZT_RGB32 black = Rgb(kBlack);
    EnqueueTexAAPolyline(Driver(), static_cast<uint32_t>(points.size()), points.data(), &black, 0);
    EXPECT_EQ(Pairs(Driver(), *set).size(), 2u * 3000);
    EXPECT_EQ(Pairs(Driver(), *set)[0], 100.5f);
    // The same line unsplit, one row higher.
    const ZT_Point whole[] = {Centre(-100, 60), Centre(100, 60), Centre(300, 60)};
    EnqueueTexAAPolyline(Driver(), 3, whole, &black, 0);

    const Picture picture = EndAndRead();
    KeepPicture(picture.Enlarged(4), "textured_split");
    for (int x = 10; x <= 190; x += 10) {
        SCOPED_TRACE(x);
        EXPECT_EQ(picture.AtDevice(x, 50), picture.AtDevice(x, 60));
        // Where the two segments meet, either may take the pixel.
        if (x != 100) {
            EXPECT_NEAR(static_cast<int>(picture.AtDevice(x, 50) & 0xFF), BlackOverWhite(0), 2);
        }
    }
}

TEST_P(TexturedLines, DrawDashesAndSkipGaps) {
    Begin();
    const ZT_RGB32 black = Rgb(kBlack);
    // Points every 20 pixels along row 50: dash, gap, dash.
    const auto along = [](double row) {
        return [row](uint32_t i) { return ZT_Point_D{20.5 + 20.0 * i, row - 0.5, 0}; };
    };
    EnqueueTexAADashes(Driver(), 4, along(50), black, /*on=*/true);
    LineAABuffer* set = TexturedBatch(Driver());
    ASSERT_NE(set, nullptr);
    EXPECT_THAT(EndpointCodes(*set), ElementsAre(0.25f, 0.25f, -1.25f, -1.25f, 2.25f, 2.25f, -3.25f, -3.25f));
    EXPECT_THAT(Indices(*set), ElementsAre(0, 3, 2, 0, 1, 3, 4, 7, 6, 4, 5, 7));
    EXPECT_THAT(Pairs(Driver(), *set), ElementsAre(20.5, 49.5, 40.5, 49.5, 60.5, 49.5, 80.5, 49.5));
    // After an odd number of skipped steps the run starts on a gap: only its middle segment is drawn.
    EnqueueTexAADashes(Driver(), 4, along(70), black, /*on=*/false);
    EXPECT_EQ(Corners(*set).size(), 12u);

    const Picture picture = EndAndRead();
    KeepPicture(picture.Enlarged(4), "textured_dashes");
    for (const int x : {25, 35, 65, 75}) {
        EXPECT_NEAR(static_cast<int>(picture.AtDevice(x, 50) & 0xFF), BlackOverWhite(0), 2) << x;
        EXPECT_EQ(picture.AtDevice(x, 70), kWhite) << x;
    }
    for (const int x : {45, 55}) {
        EXPECT_EQ(picture.AtDevice(x, 50), kWhite) << x;
        EXPECT_NEAR(static_cast<int>(picture.AtDevice(x, 70) & 0xFF), BlackOverWhite(0), 2) << x;
    }
}

// In the host's long-term data on Direct3D 11 the smooth edge goes into the per-pixel lists, which blend it as the
// batch would; Direct3D 12 has no lists on the engine path and blends it directly.
TEST_P(TexturedLines, SmoothALineInLongTermDataAsElsewhere) {
    (*Options::SetQuibMode.In(Driver().current_options()))(true, &Driver());
    (*Options::SetOITEnabled.In(Driver().current_options()))(true);
    ASSERT_EQ(Driver().establish_all(), kEstablished);
    Begin();
    (*Options::BeginDrawQuibLongTermData.In(Driver().current_options()))(&Driver(), {0, kWidth - 1, 0, kHeight - 1});
    ZT_Rendition pen(Driver());
    pen.set_color(Rgb(kBlack));
    pen.set_anti_aliasing(true);
    const ZT_Point line[] = {Centre(20, 50), Centre(180, 50), Centre(180, 50)};
    Driver().DrawPolyline(pen, 3, line, kStandardDrawDC);
    ASSERT_NE(TexturedBatch(Driver()), nullptr);
    (*Options::EndDrawQuibLongTermData.In(Driver().current_options()))(&Driver());
    const Picture picture = EndReadAndKeep("textured_long_term", 4);
    for (int x = 30; x <= 170; x += 20) {
        SCOPED_TRACE(x);
        for (int dy = -2; dy <= 2; ++dy)
            EXPECT_NEAR(static_cast<int>(picture.AtDevice(x, 50 + dy) & 0xFF), BlackOverWhite(dy), 2) << dy;
    }
}

// A clip region in long-term data cuts the smooth line to it: on Direct3D 11 the per-pixel lists take only what lies
// inside the region's texture, on Direct3D 12 the stencil holds the region.
TEST_P(TexturedLines, KeepALineInLongTermDataWithinItsClipRegion) {
    (*Options::SetQuibMode.In(Driver().current_options()))(true, &Driver());
    (*Options::SetOITEnabled.In(Driver().current_options()))(true);
    ASSERT_EQ(Driver().establish_all(), kEstablished);
    Begin();
    (*Options::BeginDrawQuibLongTermData.In(Driver().current_options()))(&Driver(), {0, kWidth - 1, 0, kHeight - 1});
    ZT_Rendition pen(Driver());
    pen.set_color(Rgb(kBlack));
    pen.set_anti_aliasing(true);
    // Columns 60 to 119, every row.
    pen.set_complex_clip(ZT_Contour_Set({{{60, -0.5f}, {120, -0.5f}, {120, kHeight + 0.5f}, {60, kHeight + 0.5f}}}));
    const ZT_Point line[] = {Centre(20, 50), Centre(180, 50), Centre(180, 50)};
    Driver().DrawPolyline(pen, 3, line, kStandardDrawDC);
    ASSERT_NE(TexturedBatch(Driver()), nullptr);
    (*Options::EndDrawQuibLongTermData.In(Driver().current_options()))(&Driver());
    const Picture picture = EndReadAndKeep("textured_long_term_clipped", 4);
    for (int x = 20; x <= 180; x += 4) {
        SCOPED_TRACE(x);
        const bool inside = x >= 60 && x < 120;
        for (int dy = -2; dy <= 2; ++dy) {
            const int expected = inside ? BlackOverWhite(dy) : 255;
            EXPECT_NEAR(static_cast<int>(picture.AtDevice(x, 50 + dy) & 0xFF), expected, 2) << dy;
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing

namespace Brivant::Graphics::Testing {
namespace {

// A translucent line that comes back to its first point at another depth closes there as one that comes back exactly:
// its last segment leaves the pixel of that point to the first, which blends it once, and no end tail blends it
// again. A line that moves only in depth has no segment to close on, and still ends in its tail.
TEST_P(TexturedLines, CloseALineThatComesBackToItsFirstPointAtAnotherDepth) {
    Begin();
    const ZT_Rendition pen = TranslucentSmoothPen();
    const ZT_Point exact[] = {Centre(20, 80), Centre(100, 80), Centre(100, 70), Centre(20, 80)};
    ZT_Point deeper[] = {Centre(20, 40), Centre(100, 40), Centre(100, 30), Centre(20, 40)};
    deeper[3].z = 0.25f;
    ZT_Point inDepth[] = {Centre(150, 50), Centre(150, 50)};
    inDepth[1].z = 0.25f;
    Driver().DrawPolyline(pen, 4, exact, kStandardDrawDC);
    Driver().DrawPolyline(pen, 4, deeper, kStandardDrawDC);
    Driver().DrawPolyline(pen, 2, inDepth, kStandardDrawDC);
    const Picture picture = EndReadAndKeep("closing_in_depth", 4);

    // Half the centre's coverage of black over white, once.
    const double coverage = 1 - BlackOverWhite(0) / 255.0;
    const int once = static_cast<int>(std::lround(255 - 128 * coverage));
    EXPECT_NEAR(static_cast<int>(Blue(picture.AtDevice(20, 40))), once, 2);
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            EXPECT_EQ(picture.AtDevice(20 + dx, 40 + dy), picture.AtDevice(20 + dx, 80 + dy)) << dx << ", " << dy;
    EXPECT_NEAR(static_cast<int>(Blue(picture.AtDevice(150, 50))), once, 2);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
