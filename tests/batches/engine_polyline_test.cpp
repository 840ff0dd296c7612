// Plain polylines of the 3D device's engine path, drawn through the solid material and a buffer set.
#include <gmock/gmock.h>

#include <qrn/diagnostics.h>

#include <atomic>
#include <cmath>
#include <format>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/draw_thread_queue.h"
#include "base/module_instance.h"
#include "batches/engine_path_fixture.h"
#include "batches/polyline_batch.h"
#include "device3d/host_interface_3d.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using Host::Blue;
using Host::Green;
using Host::Red;
using testing::ElementsAre;
using testing::FloatNear;

/// The engine path's polylines.
class EnginePolylines : public EnginePathTest {
protected:
    /// Draws a line of a colour at each point under a black pen in a driver made anew, in a plain picture or in the
    /// host's long-term data with the per-pixel lists, and reads the picture back.
    /// A line of a colour for each segment, or with `shaded`, shaded from point to point.
    Picture DrawColourList(bool lists, std::span<const ZT_Point> line, std::span<const ZT_RGB32> colors,
                           bool shaded = false) {
        ReplaceDriver();
        if (lists)
            BeginLongTermDataWithLists();
        else
            Begin();
        ZT_Rendition pen(Driver());
        pen.set_color(Rgb(kBlack));
        const int count = static_cast<int>(line.size());
        if (shaded)
            Driver().draw(ZT_Actions::GouraudPolyline<ZT_Space::kDC>, pen, count, line.data(), colors.data());
        else
            Driver().draw(ZT_Actions::ColorizedPolyline<ZT_Space::kDC>, pen, count, line.data(), colors.data(), false);
        return lists ? EndLongTermDataAndRead() : EndAndRead();
    }
};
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

// A line in pixels is cut to the band around the window before the rasteriser sees it. Whatever its ends' distance,
// up to the largest float and far beyond for doubles, the line across the window draws its one row whole.
TEST_P(EnginePolylines, DrawALineWhoseEndsLieFarBeyondTheWindowAcrossIt) {
    ZT_Rendition pen(Driver());
    pen.set_color(Rgb(kBlack));
    for (const double reach : {1e9, 1e19, 1e30, 3e38, 1e300}) {
        SCOPED_TRACE(reach);
        Begin();
        const ZT_Point_D line[] = {{-reach, 20, 0}, {reach, 20, 0}};
        if (reach < 1e38) {
            const ZT_Point single[] = {{static_cast<float>(-reach), 20, 0}, {static_cast<float>(reach), 20, 0}};
            Driver().DrawPolyline(pen, 2, single, kStandardDrawDC);
        } else {
            Driver().DrawPolyline<ZT_Point_D>(pen, 2, line, kStandardDraw2DD);
        }
        const ZT_Point_D lower[] = {{reach, 60, 0}, {-reach, 60, 0}};
        Driver().DrawPolyline<ZT_Point_D>(pen, 2, lower, kStandardDraw2DD);
        Picture expected = Row(21, 0, kWidth - 1, kBlack);
        for (int x = 0; x < kWidth; ++x)
            expected.At(x, kHeight - 1 - 61) = kBlack;
        EXPECT_TRUE(SamePicture(EndAndRead(), expected));
    }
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
    QRN::Diagnostics::LogDraws(true);
    EnqueuePolyline(Driver(), static_cast<uint32_t>(points.size()), points.data(), &black, 0);

    const auto& batches = Driver().BufferSets().Batches();
    ASSERT_EQ(batches.size(), 1u);
    const auto& set = *static_cast<const VX_Buffers*>(batches.begin()->second);
    // The seam segment (40, 70) and the end pixel remain, starting again from the seam's point.
    EXPECT_EQ(set.Indices().Used(), 4u);
    EXPECT_EQ(set.Vertices().Used(), 4 * set.WordsPerVertex());

    Driver().flush(true);
    GetDrawThreadQueue().FlushDrawThread();
    std::vector<std::pair<uint32_t, uint32_t>> draws;
    std::vector<uint64_t> mapped;
    for (const QRN::Diagnostics::LogRecord& record : QRN::Diagnostics::DrawLog()) {
        if (record.kind == QRN::Diagnostics::LogKind::Draw)
            draws.push_back({record.start, record.count});
        else if (record.kind == QRN::Diagnostics::LogKind::Map)
            mapped.push_back(record.buffer);
    }
    QRN::Diagnostics::LogDraws(false);
    EXPECT_THAT(draws, ElementsAre(std::pair(0u, 2 * 24576u), std::pair(0u, 2 * 2u)));
    // Each flush maps its vertices, then its indices. On Direct3D 12 the second draw reads a vertex buffer of its
    // own, since the first may still be read by the GPU.
    ASSERT_EQ(mapped.size(), 4u);
    EXPECT_EQ(mapped[2] != mapped[0], GetParam().IsDirect3D12());

    EXPECT_TRUE(SamePicture(EndAndRead(), Row(20, 10, 70, kBlack)));
}

// In the per-pixel lists, whose resolve orders fragments by depth alone, an opaque fragment hides a translucent one at
// its own depth: a line whose points differ in alpha lies at a depth a segment, each below the one before, so that a
// translucent segment over an opaque one of the same line blends over it, as outside the lists. Here the second
// segment, in half blue, runs back over the first, in red.
TEST_P(EnginePolylines, BlendATranslucentSegmentOverAnOpaqueOneOfTheSameLineInLongTermData) {
    for (const bool lists : {false, true}) {
        SCOPED_TRACE(lists ? "in long-term data" : "outside it");
        const ZT_Point line[] = {Centre(20, 50), Centre(100, 50), Centre(60, 50)};
        const ZT_RGB32 colors[] = {Rgb(kRed), ZT_RGB32::from_argb(0x800000FF), ZT_RGB32::from_argb(0x800000FF)};
        const Picture picture = DrawColourList(lists, line, colors);
        KeepPicture(picture.Enlarged(4), lists ? "lists" : "plain");
        // 128/255 of blue over red where the segments overlap, red alone where only the first lies.
        for (int x = 62; x <= 98; x += 4) {
            const uint32_t pixel = picture.AtDevice(x, 50);
            EXPECT_LE(std::abs(Red(pixel) - 0x7F) + Green(pixel) + std::abs(Blue(pixel) - 0x80), 2)
                << std::hex << pixel << " at " << std::dec << x;
        }
        EXPECT_EQ(picture.AtDevice(40, 50) & 0xFFFFFF, kRed & 0xFFFFFF);
    }
}

// The end of a shaded line whose last point is translucent, one more segment in that point's colour, blends over the
// pixel that the segment takes there, in the lists as outside them. A line of a colour for each segment ends in its
// last segment's colour, here opaque: the last point's entry colours nothing.
TEST_P(EnginePolylines, BlendTheTranslucentEndOfAShadedLineOverItsSegmentInLongTermData) {
    // The last point lies on the edge between two pixels of row 81, both of which the segment takes.
    const ZT_Point line[] = {{162.5f, 80, 0}, {143, 80.5f, 0}};
    const ZT_RGB32 colors[] = {ZT_RGB32::from_argb(0xFF3BA433), ZT_RGB32::from_argb(0x40634AD5)};
    // At the centre of pixel 143, 19 / 19.5 of the way along, the shaded segment has nearly the end's colour and
    // alpha, which it blends over white; the end's colour blends over that by 64/255.
    const double along = 19 / 19.5;
    const auto shaded = [&](int first, int last) {
        const double alpha = (255 + (64 - 255) * along) / 255;
        const double segment = 255 + (first + (last - first) * along - 255) * alpha;
        return static_cast<int>(std::lround(segment + (last - segment) * 64 / 255.0));
    };
    for (const bool lists : {false, true}) {
        SCOPED_TRACE(lists ? "in long-term data" : "outside it");
        const uint32_t end = DrawColourList(lists, line, colors, /*shaded=*/true).AtDevice(143, 81);
        EXPECT_LE(std::abs(Red(end) - shaded(0x3B, 0x63)), 3) << std::hex << end;
        EXPECT_LE(std::abs(Green(end) - shaded(0xA4, 0x4A)), 3) << std::hex << end;
        EXPECT_LE(std::abs(Blue(end) - shaded(0x33, 0xD5)), 3) << std::hex << end;
        EXPECT_EQ(DrawColourList(lists, line, colors).AtDevice(143, 81), 0xFF3BA433u);
    }
}

TEST_P(EnginePolylines, DrawNothingAndDoNotFaultWithoutAnEffectSource) {
    // Effect sources are looked for in a module that has none.
    const HMODULE module = ModuleInstance();
    SetModuleInstance(GetModuleHandleW(L"kernel32.dll"));
    const std::shared_ptr<void> restore(nullptr, [module](void*) { SetModuleInstance(module); });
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
    // A dot would blend twice over the line's last pixel. The segment has a start of its own, where the line's last
    // point lies.
    EXPECT_EQ(Driver().BufferSets().Batches().begin()->first, 0x0016010020000081u);
    EXPECT_THAT(Xs(), ElementsAre(10, 20, 30, 30, 31));
    EXPECT_THAT(Indices(), ElementsAre(0, 1, 1, 2, 3, 4));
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

// Only points on pixel centres move back an eighth of a pixel along the line (a turn's along the bisector of its
// segments): elsewhere a move would only shift which pixels a rasteriser takes at the line's ends.
TEST_P(LineStaging, MoveOnlyThePointsOnPixelCentresBackAlongTheLine) {
    Begin();
    const ZT_RGB32 black = Rgb(kBlack);
    const ZT_Point open[] = {{10.5f, 20.5f, 0}, {20.5f, 20.5f, 0}, {20.5f, 30.5f, 0}, {25.25f, 30.5f, 0}};
    EnqueuePolyline(Driver(), 4, open, &black, 0);
    // A dash run moves its points alike.
    EnqueueDashes(Driver(), 3, {10.5, 20.5, 0}, {30.25, 20.5, 0}, {10, 0, 0}, black, 0);
    // Both turns are right angles, so their vertices move along (1, 1) / sqrt(2). The open end's dot follows the line.
    const float turn = float(20.5 - 0.125 / std::sqrt(2.0));
    EXPECT_THAT(Xs(), ElementsAre(10.375f, FloatNear(turn, 1e-5f), FloatNear(turn, 1e-5f), 25.25f, 25.25f, 26.25f,
                                  10.375f, 20.375f, 30.25f));
    EndAndRead();
}

TEST_P(EnginePolylines, UploadWhatEachFlushAddsAndDrawItFromWhereItStarts) {
    Begin();
    const ZT_RGB32 black = Rgb(kBlack);
    const ZT_Point a[] = {{10.5f, 10.5f, 0}, {30.5f, 10.5f, 0}, {30.5f, 30.5f, 0}, {10.5f, 10.5f, 0}};
    const ZT_Point b[] = {{50.5f, 10.5f, 0}, {70.5f, 30.5f, 0}, {50.5f, 10.5f, 0}};
    std::vector<ZT_Point> c(24600);
    for (size_t i = 0; i < c.size(); ++i)
        c[i] = {i % 2 == 0 ? 100.5f : 150.5f, 60.5f, 0};
    c.back() = c.front();

    QRN::Diagnostics::LogDraws(true);
    EnqueuePolyline(Driver(), 4, a, &black, 0);
    Driver().flush(true);
    EnqueuePolyline(Driver(), 3, b, &black, 0);
    Driver().flush(true);
    EnqueuePolyline(Driver(), static_cast<uint32_t>(c.size()), c.data(), &black, 0);
    Driver().flush(true);
    // The draws are logged as the draw thread makes them.
    GetDrawThreadQueue().FlushDrawThread();
    const std::vector<QRN::Diagnostics::LogRecord> log = QRN::Diagnostics::DrawLog();
    QRN::Diagnostics::LogDraws(false);
    EndAndRead();

    std::vector<std::string> lines;
    for (const QRN::Diagnostics::LogRecord& record : log)
        if (record.kind != QRN::Diagnostics::LogKind::Write)
            lines.push_back(QRN::Diagnostics::Describe(record));
    // Closed polylines get no end pixel. A draws 3 lines; B appends behind it without overwriting, its indices
    // counting on from A's vertices; C fills the rest of the line batch (32,761 vertices and 24,571 index pairs
    // of room), and its last 28 segments go to the emptied batch, where the last, which closes C on the point it
    // already stands on, has no length and draws nothing: 27 lines.
    ASSERT_EQ(lines.size(), 12u) << testing::PrintToString(lines);
    const auto map = [](uint32_t type, uint32_t offset) { return std::pair{type, offset}; };
    std::vector<std::pair<uint32_t, uint32_t>> maps;
    std::vector<uint64_t> mapped;
    std::vector<std::pair<uint32_t, uint32_t>> draws;
    for (const QRN::Diagnostics::LogRecord& record : log) {
        if (record.kind == QRN::Diagnostics::LogKind::Map) {
            maps.push_back(map(record.mapType, record.start));
            mapped.push_back(record.buffer);
        } else if (record.kind == QRN::Diagnostics::LogKind::Draw)
            draws.push_back({record.start, record.count});
    }
    ASSERT_EQ(mapped.size(), 8u);
    // Direct3D 12 renames nothing, so the emptied batch writes into buffers that no queued draw reads.
    EXPECT_EQ(mapped[6] != mapped[0] && mapped[7] != mapped[1], GetParam().IsDirect3D12());
    EXPECT_THAT(maps,
                ElementsAre(map(4, 0), map(4, 0), map(5, 16), map(5, 6), map(5, 28), map(5, 10), map(4, 0), map(4, 0)))
        << testing::PrintToString(lines);
    EXPECT_THAT(draws,
                ElementsAre(std::pair(0u, 6u), std::pair(6u, 4u), std::pair(10u, 2 * 24571u), std::pair(0u, 2 * 27u)))
        << testing::PrintToString(lines);
}

TEST_P(EnginePolylines, TakeTurnsWithTheirBuffersAsEachPolylineFillsTheBatch) {
    // Fence completion is held back until something waits for it, so that which buffers come back does not depend on
    // the GPU's speed, and every map is checked against the draws still in flight.
    QRN::Diagnostics::SetFaults({.holdFenceCompletion = true});
    int waits = 0;
    std::atomic<int> submits = 0;
    std::vector<std::string> hazards;
    QRN::Diagnostics::SetListener([&](const QRN::Diagnostics::Event& event) {
        if (event.kind == QRN::Diagnostics::EventKind::WaitForFence)
            ++waits;
        if (event.kind == QRN::Diagnostics::EventKind::Flush &&
            event.value == static_cast<uint64_t>(QRN::Devices::EFlush::Submit))
            ++submits;
        if (event.kind == QRN::Diagnostics::EventKind::Hazard)
            hazards.push_back(event.detail);
    });
    Begin();
    // A closed zig-zag of 24,577 points has 24,576 segments: its 49,152 indices fill the line batch, so each later
    // polyline finds it full and flushes it first.
    const uint32_t colors[] = {kRed, kGreen, kBlue, 0xFFFFFF00, 0xFFFF00FF};
    std::vector<ZT_Point> points(24577);
    QRN::Diagnostics::LogDraws(true);
    // What the picture's start handed to the GPU is not the batch's.
    GetDrawThreadQueue().FlushDrawThread();
    submits = 0;
    for (int k = 0; k < 5; ++k) {
        const float y = 10.0f * float(k + 1) - 0.5f;
        for (size_t i = 0; i < points.size(); ++i)
            points[i] = {i % 2 == 0 ? 10.5f : 40.5f, y, 0};
        const ZT_RGB32 color = Rgb(colors[k]);
        EnqueuePolyline(Driver(), static_cast<uint32_t>(points.size()), points.data(), &color, 0);
    }
    GetDrawThreadQueue().FlushDrawThread();
    const int submitsOfTheFullBatch = submits;
    Driver().flush(true);
    GetDrawThreadQueue().FlushDrawThread();
    const std::vector<QRN::Diagnostics::LogRecord> log = QRN::Diagnostics::DrawLog();
    QRN::Diagnostics::LogDraws(false);
    const Picture picture = EndAndRead();
    QRN::Diagnostics::SetFaults({});
    QRN::Diagnostics::SetListener({});

    int draws = 0;
    std::vector<uint64_t> vertexBuffers;
    std::vector<uint64_t> indexBuffers;
    for (const QRN::Diagnostics::LogRecord& record : log) {
        if (record.kind == QRN::Diagnostics::LogKind::Draw)
            ++draws;
        // Each flush maps its vertices, then its indices.
        if (record.kind == QRN::Diagnostics::LogKind::Map)
            (vertexBuffers.size() == indexBuffers.size() ? vertexBuffers : indexBuffers).push_back(record.buffer);
    }
    EXPECT_EQ(draws, 5);
    ASSERT_EQ(vertexBuffers.size(), 5u);
    ASSERT_EQ(indexBuffers.size(), 5u);
    if (GetParam().IsDirect3D12()) {
        // Three exchanges get fresh buffers; the fourth waits for the oldest and gets the first back.
        for (const std::vector<uint64_t>* buffers : {&vertexBuffers, &indexBuffers}) {
            EXPECT_EQ(std::set<uint64_t>(buffers->begin(), buffers->end()).size(), 4u);
            EXPECT_EQ(buffers->back(), buffers->front());
        }
        // Each of the four flushes of the full batch hands its draw to the GPU before the exchange.
        EXPECT_EQ(submitsOfTheFullBatch, 4);
        // Both buffers of an exchange are handed over under one fence: the vertex ring's wait passes it for the
        // index ring too.
        if (!GetParam().drawThread) {
            EXPECT_EQ(waits, 1);
        }
    } else {
        EXPECT_EQ(submitsOfTheFullBatch, 0);
    }
    EXPECT_THAT(hazards, testing::IsEmpty());

    // Each row in its colour, and nothing else. The zig-zag's turn at x = 40 lies on a pixel centre, where the
    // rasterisers differ.
    KeepPicture(picture, "rings");
    for (int y = 0; y < kHeight; ++y) {
        const bool row = y % 10 == 0 && y >= 10 && y <= 50;
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t pixel = picture.At(x, kHeight - 1 - y);
            if (row && x == 40) {
                EXPECT_TRUE(pixel == kWhite || pixel == colors[y / 10 - 1]) << x << ", " << y;
            } else {
                EXPECT_EQ(pixel, row && x >= 10 && x < 40 ? colors[y / 10 - 1] : kWhite) << x << ", " << y;
            }
        }
    }
}

TEST_P(EnginePolylines, HandEachBatchDrawToTheGpuAsSoonAsItIsRecorded) {
    Begin();
    const ZT_RGB32 black = Rgb(kBlack);
    const ZT_Point line[] = {{10.5f, 19.5f, 0}, {60.5f, 19.5f, 0}};
    EnqueuePolyline(Driver(), 2, line, &black, 0);
    GetDrawThreadQueue().FlushDrawThread();
    const uint64_t before = Driver().EngineDevice()->CurrentFence();
    // Only the batch's own draw runs between the two readings: nothing else submits.
    ASSERT_TRUE(Driver().BufferSets().FlushPending(PendingBufferTable::kAll));
    GetDrawThreadQueue().FlushDrawThread();
    EXPECT_EQ(Driver().EngineDevice()->CurrentFence(), before + 1);
    EXPECT_TRUE(SamePicture(EndAndRead(), Row(20, 10, 60, kBlack)));
}

TEST_P(EnginePolylines, LoseTheBatchOfARefusedMapAndAppendTheNextBehindIt) {
    const ZT_RGB32 black = Rgb(kBlack);
    const ZT_Point lost[] = {{10.5f, 9.5f, 0}, {60.5f, 9.5f, 0}, {10.5f, 9.5f, 0}};
    const ZT_Point drawn[] = {{10.5f, 39.5f, 0}, {60.5f, 39.5f, 0}, {10.5f, 39.5f, 0}};
    // A map that is refused, and one whose memory faults during the copy, as a device lost meanwhile leaves it.
    const QRN::Diagnostics::Faults cases[] = {{.refusedBufferMaps = 1}, {.refusedIndexMaps = 1}, {.noAccessMaps = 1}};
    // Each closed polyline stages 3 vertices of 4 words and 4 indices; the batch fills on from picture to picture.
    uint32_t words = 0;
    uint32_t indices = 0;
    for (const QRN::Diagnostics::Faults& faults : cases) {
        SCOPED_TRACE(faults.noAccessMaps ? "faulting" : faults.refusedIndexMaps ? "indices" : "vertices");
        Begin();
        QRN::Diagnostics::LogDraws(true);
        QRN::Diagnostics::SetFaults(faults);
        EnqueuePolyline(Driver(), 3, lost, &black, 0);
        Driver().flush(true);
        GetDrawThreadQueue().FlushDrawThread();
        // The fault was met by this polyline's upload.
        const QRN::Diagnostics::Faults left = QRN::Diagnostics::PendingFaults();
        EXPECT_EQ(left.refusedBufferMaps + left.refusedIndexMaps + left.noAccessMaps, 0u);
        QRN::Diagnostics::SetFaults({});
        // Unwritten or stale data must not be drawn.
        for (const QRN::Diagnostics::LogRecord& record : QRN::Diagnostics::DrawLog())
            EXPECT_NE(record.kind, QRN::Diagnostics::LogKind::Draw) << QRN::Diagnostics::Describe(record);

        QRN::Diagnostics::LogDraws(true);
        EnqueuePolyline(Driver(), 3, drawn, &black, 0);
        Driver().flush(true);
        GetDrawThreadQueue().FlushDrawThread();
        std::vector<std::string> lines;
        for (const QRN::Diagnostics::LogRecord& record : QRN::Diagnostics::DrawLog())
            if (record.kind != QRN::Diagnostics::LogKind::Write)
                lines.push_back(QRN::Diagnostics::Describe(record));
        QRN::Diagnostics::LogDraws(false);
        // The lost polyline counts as drawn: the next one is appended behind it.
        EXPECT_THAT(lines, ElementsAre(testing::HasSubstr(std::format("type 5 offset {} count 12", words + 12)),
                                       testing::HasSubstr(std::format("type 5 offset {} count 4", indices + 4)),
                                       testing::HasSubstr(std::format("start {} count 4", indices + 4))));
        words += 24;
        indices += 8;
        // Only the lost polyline's row is white; the turn's pixel at x = 60 differs between the rasterisers.
        const Picture picture = EndAndRead();
        // The overlay counts the draws that were made: not the lost one.
        EXPECT_EQ(Driver().Stats().counts.sharedDraws, 1);
        for (int x = 0; x < kWidth; ++x) {
            EXPECT_EQ(picture.At(x, kHeight - 1 - 10), kWhite) << x;
            if (x >= 10 && x < 60) {
                EXPECT_EQ(picture.At(x, kHeight - 1 - 40), kBlack) << x;
            }
        }
    }
}

TEST_P(EnginePolylines, KeepTheHostsChannelOrder) {
    Begin();
    const ZT_Point line[] = {{10.5f, 19.5f, 0}, {60.5f, 19.5f, 0}};
    const ZT_RGB32 color = ZT_RGB32::from_argb(0xFF3366CC);
    EnqueuePolyline(Driver(), 2, line, &color, 0);
    // A missing swap would read CC 66 33.
    EXPECT_TRUE(SamePicture(EndAndRead(), Row(20, 10, 60, 0xFF3366CC)));
}

TEST_P(EnginePolylines, InterpolateColoursAlongALineOnlyWithSmoothShading) {
    // Red at the left end, blue at the right, 100 columns apart.
    const ZT_Point line[] = {{10.5f, 19.5f, 0}, {110.5f, 19.5f, 0}};
    const ZT_RGB32 colors[] = {Rgb(kRed), Rgb(kBlue)};
    for (const bool smooth : {true, false}) {
        SCOPED_TRACE(smooth);
        Begin();
        Driver().SetGlobalToggle(smooth);
        EnqueuePolyline(Driver(), 2, line, colors, 1);
        const Picture picture = EndAndRead();
        KeepPicture(picture, smooth ? "smooth" : "flat");
        const int row = kHeight - 1 - 20;
        for (int x = 10; x <= 110; ++x) {
            const uint32_t pixel = picture.At(x, row);
            EXPECT_EQ(Green(pixel), 0) << x;
            if (smooth)
                EXPECT_NEAR(Red(pixel) + Blue(pixel), 255, 1) << x;
            else
                EXPECT_TRUE(pixel == kRed || pixel == kBlue) << x << " " << std::hex << pixel;
        }
        if (smooth) {
            // 255 / 100 a column.
            EXPECT_NEAR(Red(picture.At(20, row)) - Red(picture.At(40, row)), 51, 2);
        }
    }
}

TEST_P(EnginePolylines, DrawNothingThroughARefusedBufferAndMakeTheBatchNextTime) {
    Begin();
    const ZT_RGB32 black = Rgb(kBlack);
    const ZT_Point first[] = {{10.5f, 19.5f, 0}, {60.5f, 19.5f, 0}};
    const ZT_Point second[] = {{10.5f, 39.5f, 0}, {60.5f, 39.5f, 0}};
    QRN::Diagnostics::SetFaults({.refusedBuffers = 1});
    EnqueuePolyline(Driver(), 2, first, &black, 0);
    QRN::Diagnostics::SetFaults({});
    EXPECT_TRUE(Driver().BufferSets().Batches().empty());
    EnqueuePolyline(Driver(), 2, second, &black, 0);
    EXPECT_EQ(Driver().BufferSets().Batches().size(), 1u);
    EXPECT_TRUE(SamePicture(EndAndRead(), Row(40, 10, 60, kBlack)));
}

TEST_P(EnginePolylines, DrawAgainOnceTheEngineHasRestoredItsResources) {
    const ZT_RGB32 black = Rgb(kBlack);
    const ZT_Point line[] = {{10.5f, 19.5f, 0}, {60.5f, 19.5f, 0}};
    Begin();
    EnqueuePolyline(Driver(), 2, line, &black, 0);
    EXPECT_TRUE(SamePicture(EndAndRead(), Row(20, 10, 60, kBlack)));

    GetDrawThreadQueue().FlushDrawThread();
    Driver().EngineDevice()->ReleaseResources();
    const auto& set = *static_cast<const VX_Buffers*>(Driver().BufferSets().Batches().begin()->second);
    EXPECT_TRUE(set.IsReleased());
    EXPECT_EQ(set.EngineVertices(), nullptr);
    Driver().EngineDevice()->RestoreResources();
    EXPECT_FALSE(set.IsReleased());

    Begin();
    EnqueuePolyline(Driver(), 2, line, &black, 0);
    EXPECT_TRUE(SamePicture(EndAndRead(), Row(20, 10, 60, kBlack)));
}

// A thin line whose points lie on pixel centres covers the pixel of each point and those between, each once, whichever
// way it runs: each segment takes its first pixel and leaves out the one at its end, which the next segment or the
// line's last pixel takes. A rasteriser that draws lines as rectangles takes the end of a segment that lies at its top
// or left, so there a line that runs up or to the left would lose its first pixel and blend its end pixel twice. So
// also where the host repeats a point, at the turn, at the start or at the end, or at another depth: a segment of no
// length in the view, its ends moved back along the two segments beside it, was a short slanted line across the
// point's pixel, which such a rasteriser blended once more.
TEST_P(EnginePolylines, CoverThePixelsOfTheirPointsWhicheverWayTheyRunThroughPixelCentres) {
    constexpr uint32_t kTranslucent = 0x80000000;
    const ZT_RGB32 color = Rgb(kTranslucent);
    const int directions[][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    for (const auto& [dx, dy] : directions) {
        for (const int length : {1, 3}) {
            // The centre of the pixel in column 30 and row 24, counted upwards.
            const ZT_Point start{30.5f, 23.5f, 0};
            const ZT_Point end{start.x + dx * length, start.y + dy * length, 0};
            // The polyline turns a right angle at the segment's end and runs as far again.
            const ZT_Point turn{end.x - dy * length, end.y + dx * length, 0};
            const ZT_Point deeper{end.x, end.y, 0.5f};
            for (const std::vector<ZT_Point>& line :
                 {std::vector{start, end}, std::vector{start, end, turn}, std::vector{start, end, end, turn},
                  std::vector{start, start, end, end, end, turn, turn}, std::vector{start, end, deeper, turn}}) {
                SCOPED_TRACE(std::format("{} points running ({}, {}) for {} pixels", line.size(), dx, dy, length));
                Picture expected(kWidth, kHeight, kWhite);
                for (size_t k = 1; k < line.size(); ++k) {
                    for (int step = 0; step <= length; ++step) {
                        const long x = std::lround(line[k - 1].x - 0.5 + (line[k].x - line[k - 1].x) * step / length);
                        const long y = std::lround(line[k - 1].y + 0.5 + (line[k].y - line[k - 1].y) * step / length);
                        expected.At(x, kHeight - 1 - y) = 0xFF7F7F7F;
                    }
                }
                Begin();
                EnqueuePolyline(Driver(), static_cast<uint32_t>(line.size()), line.data(), &color, 0);
                const Picture picture = EndAndRead();
                EXPECT_EQ(CountDifferences(picture, expected, 2), 0);
            }
        }
    }
}

// A translucent line that comes back to its first point at another depth closes there as one that comes back exactly:
// its first segment blends that pixel once, and no end blends it again. A line that moves only in depth has no
// segment to close on: its end blends its one pixel once.
TEST_P(EnginePolylines, CloseATranslucentLineThatComesBackToItsFirstPointAtAnotherDepth) {
    const ZT_RGB32 color = Rgb(0x80000000);
    ZT_Point loop[] = {Centre(20, 40), Centre(100, 40), Centre(100, 30), Centre(20, 30), Centre(20, 40)};
    loop[4].z = 0.25f;
    ZT_Point inDepth[] = {Centre(150, 50), Centre(150, 50)};
    inDepth[1].z = 0.25f;
    Begin();
    EnqueuePolyline(Driver(), 5, loop, &color, 0);
    EnqueuePolyline(Driver(), 2, inDepth, &color, 0);
    const Picture picture = EndAndRead();
    KeepPicture(picture, "closing_in_depth");

    // Black at alpha 128 over white, once: 255 x 127 / 255.
    constexpr uint32_t kOnce = 0xFF7F7F7F;
    Picture expected(kWidth, kHeight, kWhite);
    const auto paint = [&](int x, int y) { expected.At(x, kHeight - 1 - y) = kOnce; };
    for (int x = 20; x <= 100; ++x) {
        paint(x, 40);
        paint(x, 30);
    }
    for (int y = 31; y < 40; ++y) {
        paint(20, y);
        paint(100, y);
    }
    paint(150, 50);
    EXPECT_EQ(CountDifferences(picture, expected, 2), 0);
    EXPECT_NEAR(static_cast<int>(Blue(picture.AtDevice(20, 40))), 0x7F, 2);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
