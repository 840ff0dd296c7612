// Plain polylines of the 3D device's engine path, drawn through the solid material and a buffer set.
#include <gmock/gmock.h>

#include <vector>

#include "batches/engine_path_fixture.h"
#include "batches/polyline_batch.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using testing::ElementsAre;

using EnginePolylines = EnginePathTest;
INSTANTIATE_ON_EVERY_SETUP(EnginePolylines);

std::vector<BatchKey> KeysOf(const PendingBufferTable& table) {
    std::vector<BatchKey> keys;
    for (const auto& [key, set] : table.Batches())
        keys.push_back(key);
    return keys;
}

/// White, with pixels `first` to `last` of host row `y` in `color`.
Picture Row(int y, int first, int last, uint32_t color) {
    Picture picture(EnginePathTest::kWidth, EnginePathTest::kHeight, kWhite);
    for (int x = first; x <= last; ++x)
        picture.At(x, EnginePathTest::kHeight - 1 - y) = color;
    return picture;
}

TEST_P(EnginePolylines, DrawOneRowOfPixelsThroughTheSolidMaterial) {
    Begin();
    const ZT_Point line[] = {{10, 20, 0}, {60, 20, 0}};
    const ZT_RGB32 black = Rgb(kBlack);
    EnqueuePolyline(Driver(), 2, line, &black, 0);

    // Kind 22, lines, the position and the colour.
    EXPECT_THAT(KeysOf(Driver().BufferSets()), ElementsAre(0x0016000020000081u));
    VX_Material* material = Driver().Material(MaterialKind::kVertexColor);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->VertexFlags(), 0x81u);

    const Picture picture = EndAndRead();
    KeepPicture(picture, "line");
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
    // The points lie on pixel corners, (x + 0.5, y - 0.5) being a pixel's centre. Both rasterisers take the row
    // above and the columns from 10 on; the end pixel completes the line's last column.
    EXPECT_TRUE(SamePicture(picture, Row(21, 10, 60, kBlack)));
}

TEST_P(EnginePolylines, SplitALongPolylineAtTheSeamWithoutALostOrDoubledPixel) {
    Begin();
    // 24,578 points: the first fill of the line batch takes 24,576 segments, the next the seam segment and the end.
    std::vector<ZT_Point> points(24578);
    // Host point (x + 0.5, y - 0.5) lies on the centre of pixel (x, y).
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = {i % 2 == 0 ? 10.5f : 40.5f, 19.5f, 0};
    points.back() = {70.5f, 19.5f, 0};
    const ZT_RGB32 black = Rgb(kBlack);
    EnqueuePolyline(Driver(), static_cast<uint32_t>(points.size()), points.data(), &black, 0);

    const auto& batches = Driver().BufferSets().Batches();
    ASSERT_EQ(batches.size(), 1u);
    const auto& set = *static_cast<const VX_Buffers*>(batches.begin()->second);
    // The seam segment (40, 70) and the end pixel remain, starting again from the seam's point.
    EXPECT_EQ(set.Indices().Used(), 4u);
    EXPECT_EQ(set.Vertices().Used(), 4 * set.WordsPerVertex());

    EXPECT_TRUE(SamePicture(EndAndRead(), Row(20, 10, 70, kBlack)));
}

TEST_P(EnginePolylines, DrawNothingAndDoNotFaultWithoutAnEffectSource) {
    VX_Driver::Global().shaderFolder = L"C:/plain folder";
    Begin();
    const ZT_Point line[] = {{10, 20, 0}, {60, 20, 0}};
    const ZT_RGB32 black = Rgb(kBlack);
    EnqueuePolyline(Driver(), 2, line, &black, 0);
    // While the draw thread runs the material takes its layout on trust, and its draws find no program.
    if (!GetParam().drawThread) {
        EXPECT_TRUE(Driver().BufferSets().Batches().empty());
        EXPECT_TRUE(Driver().Material(MaterialKind::kVertexColor)->IsUnusable());
    }
    EXPECT_TRUE(SamePicture(EndAndRead(), Row(20, 0, -1, kBlack)));
}

/// What the writers stage, on one API: the line batch's vertices by their x, and its indices.
class LineStaging : public EnginePathTest {
protected:
    const VX_Buffers* LineBatch() {
        const auto& batches = Driver().BufferSets().Batches();
        return batches.size() == 1 ? static_cast<const VX_Buffers*>(batches.begin()->second) : nullptr;
    }
    std::vector<float> Xs() {
        std::vector<float> xs;
        const VX_Buffers* set = LineBatch();
        const auto words = set->Vertices().Written();
        for (size_t at = 0; at < words.size(); at += set->WordsPerVertex())
            xs.push_back(std::bit_cast<float>(words[at]));
        return xs;
    }
    std::vector<uint16_t> Indices() {
        const auto written = LineBatch()->Indices().Written();
        return {written.begin(), written.end()};
    }
};
INSTANTIATE_ON_SETUP(LineStaging, kDx11, false);

TEST_P(LineStaging, EndAnOpenPolylineWithADot) {
    Begin();
    const ZT_Point open[] = {{10, 20, 0}, {20, 20, 0}, {30, 25, 0}};
    const ZT_RGB32 black = Rgb(kBlack);
    EnqueuePolyline(Driver(), 3, open, &black, 0);
    // With draw order off the dot is a one-pixel line of its own.
    EXPECT_THAT(Xs(), ElementsAre(10, 20, 30, 30, 31));
    EXPECT_THAT(Indices(), ElementsAre(0, 1, 1, 2, 3, 4));
    EndAndRead();
}

TEST_P(LineStaging, EndATranslucentPolylineWithOneMoreSegment) {
    Begin();
    const ZT_Point open[] = {{10, 20, 0}, {20, 20, 0}, {30, 25, 0}};
    const ZT_RGB32 translucent = ZT_RGB32::from_argb(0x80000000);
    EnqueuePolyline(Driver(), 3, open, &translucent, 0);
    // A dot would blend twice over the line's last pixel.
    EXPECT_EQ(Driver().BufferSets().Batches().begin()->first, 0x0016010020000081u);
    EXPECT_THAT(Xs(), ElementsAre(10, 20, 30, 31));
    EXPECT_THAT(Indices(), ElementsAre(0, 1, 1, 2, 2, 3));
    EndAndRead();
}

TEST_P(LineStaging, GiveAClosedPolylineNoEndPixel) {
    Begin();
    const ZT_DCI_Point closed[] = {{10, 20, 0}, {20, 30, 0}, {10, 20, 0}};
    const ZT_RGB32 black = Rgb(kBlack);
    EnqueuePolyline(Driver(), 3, closed, &black, 0);
    EXPECT_THAT(Xs(), ElementsAre(10, 20, 10));
    EXPECT_THAT(Indices(), ElementsAre(0, 1, 1, 2));
    EndAndRead();
}

TEST_P(LineStaging, DrawEveryOtherStepOfADashRunAndNothingBeyondTheWindow) {
    Begin();
    const ZT_RGB32 black = Rgb(kBlack);
    // Wholly above the window: no batch is even made.
    EnqueueDashes(Driver(), 5, {10, 150, 0}, {50, 150, 0}, {10, 0, 0}, black, 0);
    EXPECT_EQ(LineBatch(), nullptr);

    // A dash, then a gap.
    EnqueueDashes(Driver(), 3, {10, 20, 0}, {30, 20, 0}, {10, 0, 0}, black, 0);
    EXPECT_THAT(Xs(), ElementsAre(10, 20, 30));
    EXPECT_THAT(Indices(), ElementsAre(0, 1));
    EndAndRead();
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
