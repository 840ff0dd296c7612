// Smooth thin lines of the 3D device's engine path: one instance a segment, whose points the vertex program loads from
// the point texture, smoothed with the 2D device's thin-line curve.
#include <gmock/gmock.h>

#include <zarvo/standard_draw.h>

#include <bit>
#include <cmath>
#include <vector>

#include "batches/engine_path_fixture.h"
#include "batches/instanced_line_batch.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using testing::ElementsAre;

using InstancedLines = EnginePathTest;
INSTANTIATE_ON_EVERY_SETUP(InstancedLines);

/// Host point (x + 0.5, y - 0.5) lies on the centre of pixel (x, y).
ZT_Point Centre(int x, int y) {
    return {x + 0.5f, y - 0.5f, 0};
}

const InstancedLineBuffer* SmoothBatch(VX_Driver& driver) {
    for (const auto& [key, set] : driver.BufferSets().Batches()) {
        if (set->MaterialKind() == MaterialKind::kLineInstanceAA)
            return static_cast<const InstancedLineBuffer*>(set);
    }
    return nullptr;
}

std::vector<uint32_t> Words(const InstancedLineBuffer& set) {
    const auto words = set.Vertices().Written();
    return {words.begin(), words.end()};
}

/// 255 x (1 - coverage) over white, the coverage of the thin-line curve `across` pixels from the line:
/// 0.88 exp(-(max(0, 1.2 |across| - 0.075))^2 / 0.55125), inside the quad of 1.5 pixels to either side.
int BlackOverWhite(double across) {
    const double excess = std::max(0.0, 1.2 * std::abs(across) - 0.075);
    const double coverage = std::abs(across) < 1.5 ? 0.88 * std::exp(-excess * excess / 0.55125) : 0.0;
    return static_cast<int>(std::lround(255 * (1 - coverage)));
}

TEST_P(InstancedLines, KeepEachPointOnceAndEachSegmentAsAWordNamingItsFirstPoint) {
    Begin();
    const ZT_Point line[] = {{-1.7f, 20, 2}, {60, 20, 0}, {60, 40, 0}, {10, 40, 0}, {10, 60, 0}};
    const ZT_RGB32 black = Rgb(kBlack);
    EnqueueInstanceAAPolyline(Driver(), 5, line, &black, false, 0);
    const InstancedLineBuffer* set = SmoothBatch(Driver());
    ASSERT_NE(set, nullptr);
    EXPECT_THAT(Words(*set), ElementsAre(0x100000, 0x100001, 0x100002, 0x100003));
    ASSERT_EQ(set->Points().Count(), 5u);
    // With one colour every record carries it.
    for (const LinePointRecord& record : set->Points().Records())
        EXPECT_EQ(record.color, kBlack);
    EXPECT_EQ(std::bit_cast<float>(set->Points().Records()[0].x), -1.7f);

    // Integer coordinates are truncated toward zero and marked in the word; the records go on from 5.
    const ZT_Point logical[] = {{-1.7f, 20.9f, 0}, {60, 20, 0}};
    EnqueueInstanceAAPolyline(Driver(), 2, logical, &black, true, 0);
    EXPECT_EQ(Words(*set).back(), 0x300005u);
    EXPECT_EQ(std::bit_cast<int32_t>(set->Points().Records()[5].x), -1);
    EXPECT_EQ(std::bit_cast<int32_t>(set->Points().Records()[5].y), 20);
    EndAndRead();
}

TEST_P(InstancedLines, SmoothAnOpaqueLineAsThe2DDeviceDoes) {
    Begin();
    ZT_Rendition pen(Driver());
    pen.set_color(Rgb(kBlack));
    pen.set_anti_aliasing(true);
    const ZT_Point line[] = {Centre(20, 50), Centre(180, 50)};
    Driver().DrawPolyline(pen, 2, line, kStandardDrawDC);
    ASSERT_NE(SmoothBatch(Driver()), nullptr);
    // Its edge blends, whatever the last primitive left.
    const Picture picture = EndAndRead();
    KeepPicture(picture.Enlarged(4), "smooth_line");
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());

    // 31, 232, 255 at 0, 1 and 2 pixels from the line, all along it.
    for (int x = 30; x <= 170; x += 10) {
        SCOPED_TRACE(x);
        for (int dy = -2; dy <= 2; ++dy)
            EXPECT_NEAR(static_cast<int>(picture.AtDevice(x, 50 + dy) & 0xFF), BlackOverWhite(dy), 2) << dy;
    }
    EXPECT_EQ(BlackOverWhite(0), 31);
    EXPECT_EQ(BlackOverWhite(1), 232);
}

TEST_P(InstancedLines, KeepTheBitsOfLogicalCoordinatesAndOfAColourThatIsANanPattern) {
    Begin();
    // Opaque red, 0xFFFF0000, read as a float, is a NaN; logical integers are denormals.
    const ZT_RGB32 red = Rgb(kRed);
    const ZT_DCI_Point line[] = {{20, 50, 0}, {180, 50, 0}};
    EnqueueInstanceAAPolyline(Driver(), 2, line, &red, true, 0);
    const Picture picture = EndAndRead();
    KeepPicture(picture.Enlarged(4), "logical_red");
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
    // The logical mapping of the fixture is the pixel one: the line runs along pixel corners between rows 49 and 50.
    int reddest = 255;
    for (int y = 45; y <= 55; ++y) {
        const uint32_t pixel = picture.AtDevice(100, y);
        EXPECT_EQ((pixel >> 16) & 0xFF, 0xFFu) << y;  // Red over white keeps its red.
        reddest = std::min<int>(reddest, pixel & 0xFF);
    }
    EXPECT_LT(reddest, 128);
}

TEST_P(InstancedLines, SplitALongPolylineWhereThePointRecordsRunOut) {
    Begin();
    std::vector<ZT_Point> points(40000);
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = i % 2 == 0 ? Centre(20, 50) : Centre(180, 50);
    const ZT_RGB32 black = Rgb(kBlack);
    EnqueueInstanceAAPolyline(Driver(), static_cast<uint32_t>(points.size()), points.data(), &black, false, 0);
    const InstancedLineBuffer* set = SmoothBatch(Driver());
    ASSERT_NE(set, nullptr);
    // 32,767 segments filled the 32,768 records; the rest starts again from the 32,768th point, at record 0.
    EXPECT_EQ(set->Points().Count(), 40000u - 32767u);
    EXPECT_EQ(set->Vertices().Used(), 40000u - 32767u - 1u);
    EXPECT_EQ(set->Vertices().Written().front(), 0x100000u);

    const Picture picture = EndAndRead();
    for (int x = 30; x <= 170; x += 20)
        EXPECT_NEAR(static_cast<int>(picture.AtDevice(x, 50) & 0xFF), BlackOverWhite(0), 2) << x;
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
