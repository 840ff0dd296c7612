// The glow's other ways through the engine path: glow fills that the host's contour operations cut (under a complex
// clip, or past the 64 points a glow piece holds), glow pieces in draw order, the glow points' batch after its device
// resources come back, and glow lines left unsimplified by the load-time setting.
#include <gmock/gmock.h>

#include <zarvo/standard_draw.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "batches/engine_path_fixture.h"
#include "batches/glow_batch.h"
#include "batches/triangle_batch.h"
#include "driver/load_settings.h"
#include "effects/glow_materials.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

/// Without smoothing, so that every pixel of a glow piece is either the highlight (red) within the half weight of
/// what it measures from, or the glow (blue) within the glow width beyond, or untouched.
class GlowPaths : public EnginePathTest {
protected:
    ZT_Rendition GlowPen(uint32_t width, int32_t weight) {
        ZT_Rendition pen(Driver());
        pen.set_color(Rgb(kBlack));
        pen.set_line_weight(weight);
        pen.set_material(ZT_Glow_Material({Rgb(kBlue), Rgb(kRed), width}));
        return pen;
    }

    uint32_t GlowRecords() {
        auto* material = dynamic_cast<VX_LineGlowMaterial*>(Driver().Material(MaterialKind::kLineGlow));
        if (!material || !material->Properties())
            throw std::runtime_error("The line-glow material has no property records");
        return material->Properties()->RecordCount();
    }
};
INSTANTIATE_ON_EVERY_SETUP(GlowPaths);

/// `count` device points on a circle of `radius` around `centre`.
std::vector<ZT_DCI_Point> Circle(ZT_DCI_Point centre, double radius, int count) {
    std::vector<ZT_DCI_Point> points;
    for (int i = 0; i < count; ++i) {
        const double angle = 2 * std::numbers::pi * i / count;
        points.push_back({centre.x + static_cast<int32_t>(std::lround(radius * std::cos(angle))),
                          centre.y + static_cast<int32_t>(std::lround(radius * std::sin(angle))), 0});
    }
    return points;
}

int CountOf(const Picture& picture, uint32_t color) {
    return picture.Count(color);
}

TEST_P(GlowPaths, FillAnOutlineOfMoreThanAPiecesPointsAsTheHostsTrianglesInTheHighlight) {
    Begin();
    const ZT_Rendition pen = GlowPen(3, 1);
    const GlowPiece pair = GlowColorPair(Rgb(kBlue));
    // 80 points of a circle of radius 30: the host cuts the outline into triangles, drawn flat in the highlight; no
    // glow piece measures its pixels, so nothing is in the glow's colour.
    const std::vector<ZT_DCI_Point> many = Circle({60, 50, 0}, 30, 80);
    Driver().FillContour(pen, {60, 50, 0}, 33, 30, 80, many.data(), Rgb(kRed), pair);
    // 40 points, within a piece: a glow triangle fan, highlight within the half weight 25 of its centre, glow beyond.
    const std::vector<ZT_DCI_Point> few = Circle({150, 50, 0}, 30, 40);
    Driver().FillContour(pen, {150, 50, 0}, 33, 25, 40, few.data(), Rgb(kRed), pair);
    const Picture picture = EndReadAndKeep("glow_contours", 2);

    for (const int dx : {0, 15, 27, -27}) {
        EXPECT_EQ(picture.AtDevice(60 + dx, 50), kRed) << dx;
        EXPECT_EQ(picture.AtDevice(60, 50 + dx), kRed) << dx;
    }
    EXPECT_EQ(picture.AtDevice(60 + 32, 50), kWhite);
    EXPECT_EQ(picture.AtDevice(60, 50 - 32), kWhite);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_NE(picture.AtDevice(x, y), kBlue) << x << ", " << y;
    EXPECT_EQ(picture.AtDevice(150, 50), kRed);
    EXPECT_EQ(picture.AtDevice(150 + 20, 50), kRed);
    EXPECT_EQ(picture.AtDevice(150 + 27, 50), kBlue);
    EXPECT_EQ(picture.AtDevice(150 + 32, 50), kWhite);
}

TEST_P(GlowPaths, CutAFillUnderAComplexClipToTheVisiblePartAndDrawItOnce) {
    Begin();
    ZT_Rendition pen = GlowPen(3, 1);
    // Columns 40 to 69 of a circle of radius 20 around (60, 50).
    pen.set_complex_clip(ZT_Contour_Set({{{40, 0}, {70, 0}, {70, 100}, {40, 100}}}));
    const std::vector<ZT_DCI_Point> outline = Circle({60, 50, 0}, 20, 40);
    Driver().FillContour(pen, {60, 50, 0}, 23, 20, 40, outline.data(), Rgb(kRed), GlowColorPair(Rgb(kBlue)));
    const Picture picture = EndReadAndKeep("glow_clipped_contour", 2);

    for (const int x : {42, 50, 60, 68})
        EXPECT_EQ(picture.AtDevice(x, 50), kRed) << x;
    EXPECT_EQ(picture.AtDevice(60, 65), kRed);
    for (const int x : {38, 72, 78})
        EXPECT_EQ(picture.AtDevice(x, 50), kWhite) << x;
    EXPECT_EQ(picture.AtDevice(60, 73), kWhite);
    EXPECT_EQ(CountOf(picture, kBlue), 0);
}

TEST_P(GlowPaths, KeepTheHostsOrderInDrawOrder) {
    static const bool kDrawOrder = true;
    Driver().set_option("Use Draw Order Z Address", static_cast<const void*>(&kDrawOrder));
    Begin();
    // A glowing line, then an opaque strip drawn over its middle: in draw order the later strip lies above it,
    // whichever batch draws last; and a glow fill after the strip lies above that.
    const ZT_Rendition pen = GlowPen(3, 1);
    const ZT_Point line[] = {Centre(20, 50), Centre(180, 50)};
    Driver().DrawPolyline(pen, 2, line, kStandardDrawDC);
    ZT_Rendition solid(Driver());
    solid.set_color(Rgb(kGreen));
    const std::vector<ZT_Point> strip = Rectangle(80, 119, 40, 60);
    const ZT_RGB32 green = Rgb(kGreen);
    const ZT_RGB32 greens[] = {green, green, green, green};
    Driver().DrawColorizedPolytriangle(solid, 4, strip.data(), greens, false, kStandardDrawDC);
    const std::vector<ZT_DCI_Point> outline = Circle({110, 50, 0}, 9, 12);
    Driver().FillContour(pen, {110, 50, 0}, 9, 6, 12, outline.data(), Rgb(kRed), GlowColorPair(Rgb(kBlue)));
    const Picture picture = EndReadAndKeep("glow_draw_order", 2);

    // The line's half weight is below 0.5001: it keeps its own colour, the glow around it the glow's.
    EXPECT_EQ(picture.AtDevice(50, 50), kBlack);
    EXPECT_EQ(picture.AtDevice(50, 52), kBlue);
    EXPECT_EQ(picture.AtDevice(90, 50), kGreen);
    EXPECT_EQ(picture.AtDevice(90, 52), kGreen);
    EXPECT_EQ(picture.AtDevice(110, 50), kRed);
    EXPECT_EQ(picture.AtDevice(110, 58), kBlue);
    EXPECT_EQ(picture.AtDevice(150, 50), kBlack);
}

TEST_P(GlowPaths, DrawGlowPointsAgainOnceTheirBatchHasTakenNewResources) {
    Begin();
    const ZT_RGB32 red = Rgb(kRed);
    const ZT_RGB32 blue = Rgb(kBlue);
    const ZT_Point first = Centre(50, 50);
    EnqueueGlowPoints(Driver(), 1, &first, 3, red, blue, 0);
    PointGlowInstancedBuffer* set = nullptr;
    for (const auto& [key, batch] : Driver().BufferSets().Batches())
        if (batch->MaterialKind() == MaterialKind::kPointGlow)
            set = static_cast<PointGlowInstancedBuffer*>(batch);
    ASSERT_NE(set, nullptr);
    set->Flush();
    set->ReleaseResources();
    EXPECT_TRUE(set->IsReleased());
    set->RestoreResources();
    ASSERT_FALSE(set->IsReleased());
    ASSERT_NE(set->Mesh(), nullptr);
    // The size stays, and its quad is written again.
    EXPECT_EQ(set->PointSize(), 2.0f);
    const ZT_Point second = Centre(150, 50);
    EnqueueGlowPoints(Driver(), 1, &second, 3, red, blue, 0);
    const Picture picture = EndReadAndKeep("glow_points_restored", 4);

    // Size 3: the core is the point's pixel, the glow its ring of neighbours 1 pixel out (half size 2 less the core).
    for (const int x : {50, 150}) {
        EXPECT_EQ(picture.AtDevice(x, 50), kRed) << x;
        EXPECT_EQ(picture.AtDevice(x + 1, 50), kBlue) << x;
        EXPECT_EQ(picture.AtDevice(x, 49), kBlue) << x;
        EXPECT_EQ(picture.AtDevice(x + 3, 50), kWhite) << x;
    }
}

// A resize deletes every batch and keeps the materials. The point-glow material read its point size from the batch
// that it had been attached to, gone by then, as it was prepared for the next glow point (a crash in the compared
// stream through the 3D device, now and then, on Direct3D 12).
TEST_P(GlowPaths, ForgetTheGlowPointsBatchOnceItIsDeleted) {
    const ZT_RGB32 red = Rgb(kRed);
    const ZT_RGB32 blue = Rgb(kBlue);
    auto* material = dynamic_cast<VX_PointGlowMaterial*>(Driver().Material(MaterialKind::kPointGlow));
    ASSERT_NE(material, nullptr);
    for (const int x : {50, 150}) {
        Begin();
        const ZT_Point point = Centre(x, 50);
        EnqueueGlowPoints(Driver(), 1, &point, 3, red, blue, 0);
        EXPECT_NE(material->Buffer(), nullptr);
        const Picture picture = EndAndRead();
        EXPECT_EQ(picture.AtDevice(x, 50), kRed) << x;
        EXPECT_EQ(picture.AtDevice(x + 1, 50), kBlue) << x;
        EXPECT_EQ(picture.AtDevice(x + 3, 50), kWhite) << x;

        Driver().BufferSets().DeleteAll();
        EXPECT_EQ(material->Buffer(), nullptr) << "after the batch of the point at " << x << " was deleted";
    }
}

TEST_P(GlowPaths, LeaveALongGlowLineWholeWhenTheLevelOfDetailIsOff) {
    // 40 points a pixel apart along row 50, the middle one 2 pixels higher. Weight 8 drops a point whose bend from
    // the last kept one, the cross product of the two steps, is at most 0.625 x 8 = 5: here 2 x 1 x 2 = 4, so
    // simplified the line is straight. Whole, its turn at the raised point is a wedge of radius g + h = 2 + 4 = 6
    // around that point, which reaches the pixel centre 5 above it; the straight line lies 7 below that centre.
    std::vector<ZT_Point> points;
    for (int i = 0; i < 40; ++i)
        points.push_back(Centre(20 + i, 50));
    points[20].y += 2;
    const ZT_Rendition pen = GlowPen(2, 8);
    const auto draw = [&](bool lodDisabled) {
        const LoadSettings saved = g_loadSettings;
        g_loadSettings.glowLodDisabled = lodDisabled;
        Begin();
        Driver().DrawPolyline(pen, static_cast<int>(points.size()), points.data(), kStandardDrawDC);
        const uint32_t records = GlowRecords();
        const Picture picture = EndAndRead();
        g_loadSettings = saved;
        return std::pair{records, picture};
    };
    const auto [simplifiedRecords, simplified] = draw(false);
    const auto [wholeRecords, whole] = draw(true);
    KeepPicture(simplified.Enlarged(4), "glow_simplified");
    KeepPicture(whole.Enlarged(4), "glow_whole");
    EXPECT_GT(wholeRecords, simplifiedRecords);
    EXPECT_EQ(simplified.AtDevice(40, 57), kWhite);
    EXPECT_EQ(whole.AtDevice(40, 57), kBlue);
    EXPECT_EQ(whole.AtDevice(25, 57), kWhite);
    EXPECT_EQ(whole.AtDevice(25, 50), simplified.AtDevice(25, 50));
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
