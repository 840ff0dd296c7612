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
    // The line covers the centres from 10 up to its end, which the end pixel then completes.
    EXPECT_TRUE(SamePicture(picture, Row(20, 10, 60, kBlack)));
}

TEST_P(EnginePolylines, SplitALongPolylineAtTheSeamWithoutALostOrDoubledPixel) {
    Begin();
    // 24,578 points: the first fill of the line batch takes 24,576 segments, the next the seam segment and the end.
    std::vector<ZT_Point> points(24578);
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = {i % 2 == 0 ? 10.0f : 40.0f, 20, 0};
    points.back() = {70, 20, 0};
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
    EXPECT_TRUE(Driver().BufferSets().Batches().empty());
    VX_Material* material = Driver().Material(MaterialKind::kVertexColor);
    ASSERT_NE(material, nullptr);
    EXPECT_TRUE(material->IsUnusable());
    EXPECT_TRUE(SamePicture(EndAndRead(), Row(20, 0, -1, kBlack)));
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
