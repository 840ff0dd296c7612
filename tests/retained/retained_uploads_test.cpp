// What a bucket sends to the GPU, on a device that writes down its calls.
#include <gmock/gmock.h>

#include <algorithm>
#include <stdexcept>

#include "engine/fake_device.h"
#include "hq2d/build_context.h"
#include "hq2d/program_names.h"
#include "retained/buckets.h"
#include "retained/memory_budget.h"
#include "retained/renderer_holder.h"

namespace Brivant::Graphics::Testing {
namespace {

using HQ2D::HQRMPointRenderer;
using HQ2D::HQRMPolylineRenderer;

/// A process whose renderers are not the module's: nothing but the bucket under test draws.
struct FakeProcess final : RMProcess {
    bool AreDriversDisabled() const override { return false; }
    bool IsHQ2DUsable() const override { return true; }
    int32_t DrawingLevelNumber() const override { return 3; }
    bool IsRetainedModeOn() const override { return true; }
    int32_t RetainedModeLevel() const override { return 0; }
    bool RequiresFallback() const override { return false; }
    RMMemoryBudget& Budget() override { return budget; }
    RMRendererSet& Renderers() override { return renderers; }
    // With no managers listed, code that walks the managers of the process finds none, and the
    // bucket a test creates stays the only one.
    std::vector<RMBucketManager*> Managers() const override { return {}; }

    RMMemoryBudget budget;
    RMRendererSet renderers;
};

// One object plays both the driver and its build context, so a bucket that asks for the context
// gets this same object back.
struct FakeDriver final : RMDriverLink, HQ2D::HQBuildContext {
    RMProcess* Process() const override { return process; }
    HQ2D::HQBuildContext& BuildContext() override { return *this; }
    // Each call lowers the depth by one step before returning it, so the first result is 1023/1024
    // and the next 1022/1024. Both are exact in a float, and no two primitives queued in a test
    // share a depth.
    float StepDrawOrder(const ZT_Rendition&) override { return depth -= 1.0f / 1024; }
    bool PrepareAdd(const ZT_Rendition&, bool) override { return true; }
    void SyncRendition(const ZT_Rendition&) override {}
    void ApplyBucketRendition(const ZT_Rendition&) override {}
    bool IsAntiAliased() const override { return true; }
    bool IsDrawingLongTermData() const override { return true; }
    bool IsPictureSuspended() const override { return false; }
    void SetLogicalViewport(const RMLogicalRect&, const RMLogicalRect&) override {}
    bool MapsBeyondTriangleReach(const RMLogicalRect&) override { return false; }
    bool DrawArcAtOnce(const ZT_Rendition&, const ZT_Rendition&, const RMArc&) override { return false; }
    void DrawTrianglesAtOnce(const ZT_Rendition&, const ZT_Rendition&, std::span<const RMTriangle>, bool,
                             float) override {}

    // Throwing makes a test fail at once if its bucket reaches for the renderer set, and this
    // holds for the line tests as well as for the dots.
    HQ2D::HQRendererSet& Renderers() override { throw std::logic_error("dots need no renderer set"); }
    void SwitchPrimitiveKind(HQ2D::HQPrimitiveKind) override {}
    void FlushForGlyphPage() override {}
    float LineThickness() const override { return 1; }

    // Null until the fixture's constructor points it at its own process, which has to happen
    // before a bucket is built on this driver.
    RMProcess* process = nullptr;
    float depth = 1;
};

/// A renderer of the family `Renderer` on a recording device, and a driver that asks it nothing else.
template <class Renderer>
class RecordingRenderer : public ::testing::Test {
protected:
    using RegisterNames = void (*)(HQ2D::HQRenderer&, BGResourceTable&);
    // The derived fixture passes the function that registers the shader names of its renderer
    // family. The names go into the table before it is updated, and the streams are then created
    // from the updated table.
    explicit RecordingRenderer(RegisterNames registerNames) {
        registerNames(renderer, table);
        table.UpdateAll();
        renderer.CreateStages();
        renderer.CreateStreams(table);
        driver.process = &process;
    }

    /// The copies into record textures that a frame of `bucket` makes.
    std::vector<std::string> CopiesOfAFrame(RMDrawBucket& bucket) {
        // Dropping the earlier calls keeps the result to this one frame, without those of the
        // bucket's construction or of the frames before.
        device->calls.clear();
        // A failed Prepare fails the test here, so a test that expects the failure has to call
        // Prepare itself.
        EXPECT_TRUE(bucket.Prepare(0));
        bucket.EndFrame();
        // Only copies count as sent records; other calls, such as the maps for the list, are left
        // out.
        std::vector<std::string> copies;
        std::ranges::copy_if(device->calls, std::back_inserter(copies),
                             [](const std::string& call) { return call.starts_with("copy"); });
        return copies;
    }

    // Members are initialized in this order, and the context, the table and the renderer all take
    // the device, so it must stay first. Buckets are locals of the tests and are gone before these
    // members are destroyed.
    GIAutoPtrT<FakeDevice> device = MakeRef<FakeDevice>();
    GIAutoPtrT<HQ2D::HQContext> context = MakeRef<HQ2D::HQContext>(device);
    BGResourceTable table{BGResourceCreationContext{device, nullptr}};
    Renderer renderer{device, context};
    FakeProcess process;
    FakeDriver driver;
};

class RetainedUploads : public RecordingRenderer<HQRMPointRenderer> {
protected:
    RetainedUploads() : RecordingRenderer(&HQ2D::RegisterDotShaderNames) {}

    /// Adds `count` dots and queues them, as the manager does.
    uint64_t AddDots(RMHQDotDrawBucket& bucket, size_t count) {
        // The dots may all share one position, because the tests look at element ranges and not at
        // coordinates.
        const std::vector<IntPoint> points(count, IntPoint{10, 20});
        // The returned datum packs the first element above bit 16 and the count into the low 16
        // bits. Queuing it again draws the same dots without adding them.
        const uint64_t datum = bucket.AddDots(ZT_Rendition(), points, 0);
        // The bucket's AddDots is called directly, so the helper raises the handle and primitive
        // counts itself.
        bucket.MutableStatistics().handleCount += 1;
        bucket.MutableStatistics().primitiveCount += count;
        bucket.Queue(datum, driver.StepDrawOrder(ZT_Rendition()));
        return datum;
    }
};

TEST_F(RetainedUploads, AFrameSendsOnlyWhatWasAddedSinceTheLastOne) {
    RMHQDotDrawBucket bucket(driver, ZT_Rendition(), {}, renderer);
    ASSERT_TRUE(bucket.IsReady());
    const uint64_t first = AddDots(bucket, 5);
    EXPECT_EQ(first, 5u);
    EXPECT_THAT(CopiesOfAFrame(bucket), testing::ElementsAre("copy 0,0-5,1 to 0,0"));

    // The same datum goes in with a new draw order, so the frame has something to draw but nothing
    // new to upload.
    bucket.Queue(first, driver.StepDrawOrder(ZT_Rendition()));
    EXPECT_THAT(CopiesOfAFrame(bucket), testing::IsEmpty()) << "drawing again by handle sends no record";

    // Elements 5 to 2053: the rest of row 0, all of row 1, the head of row 2.
    EXPECT_EQ(AddDots(bucket, 2049), uint64_t{5} << 16 | 2049);
    // A box reads left,top-right,bottom with the right and bottom edges excluded. The three hold
    // 1019 + 1024 + 6 = 2049 dots, and splitting them keeps the first five elements from being
    // sent again.
    EXPECT_THAT(CopiesOfAFrame(bucket),
                testing::ElementsAre("copy 5,0-1024,1 to 5,0", "copy 0,1-1024,2 to 0,1", "copy 0,2-6,3 to 0,2"));
}

TEST_F(RetainedUploads, AFullBucketGivesUpItsWritableCopy) {
    RMHQDotDrawBucket bucket(driver, ZT_Rendition(), {}, renderer);
    AddDots(bucket, 3);
    // The bucket is marked full only after the dots are in. The frame that follows is run for its
    // effect, the loss of the writable copy, and its list of copies is ignored.
    bucket.full = true;
    CopiesOfAFrame(bucket);
    // This calls the bucket and not the helper, so a refused addition touches neither the
    // statistics nor the queue. A result of 0 cannot be mistaken for a real datum, whose low bits
    // hold a count of at least one.
    EXPECT_EQ(bucket.AddDots(ZT_Rendition(), std::vector<IntPoint>(1), 0), 0u) << "read-only once full";
}

TEST_F(RetainedUploads, AListThatCannotBeSentSkipsTheFrameButNotTheNext) {
    RMHQDotDrawBucket bucket(driver, ZT_Rendition(), {}, renderer);
    const uint64_t dots = AddDots(bucket, 3);
    device->mapsToRefuse = 2;  // The list's discard, and the try after the device has finished.
    // The frame is still closed with EndFrame after the failure, and the dots are then queued anew
    // under their old datum.
    EXPECT_FALSE(bucket.Prepare(0));
    bucket.EndFrame();

    bucket.Queue(dots, driver.StepDrawOrder(ZT_Rendition()));
    EXPECT_TRUE(bucket.Prepare(0));
}

class RetainedLineUploads : public RecordingRenderer<HQRMPolylineRenderer> {
protected:
    RetainedLineUploads() : RecordingRenderer(&HQ2D::RegisterShaderVariantNames) {}

    /// An open polyline of `count` points, queued as the manager queues a new handle.
    uint64_t AddPolyline(RMHQLineDrawBucket& bucket, const ZT_Rendition& pen, size_t count) {
        std::vector<IntPoint> points(count);
        // The points zigzag as (0,0), (1,1), (2,0), (3,1), so no two neighbours coincide and no
        // three in a row lie on one line.
        for (size_t i = 0; i < count; ++i)
            points[i] = {int32_t(i), int32_t(i % 2)};
        const uint64_t datum = bucket.AddPolyline(pen, points);
        bucket.MutableStatistics().handleCount += 1;
        // An open polyline has one segment fewer than points, so `count` must be at least 2 for a
        // line to exist; 1000 points give 999 segments.
        bucket.MutableStatistics().primitiveCount += count - 1;
        bucket.Queue(datum, driver.StepDrawOrder(ZT_Rendition()));
        return datum;
    }
};

TEST_F(RetainedLineUploads, AWideLineSendsAtMostThreeBoxesToEachRecordTexture) {
    ZT_Rendition wide;
    wide.set_line_weight(3);
    wide.set_integer_coordinates(true);
    RMHQLineDrawBucket bucket(driver, wide, {}, renderer);
    ASSERT_TRUE(bucket.IsReady());
    // The weight of 3 has to select the wide kind, or the box counts below would be about another
    // set of records.
    ASSERT_EQ(RMHQLineDrawBucket::SubKindOf(wide), RMHQLineDrawBucket::Wide);

    // Points 0 to 999, one style, segments 0 to 998: one box in each of the three textures.
    const uint64_t first = AddPolyline(bucket, wide, 1000);
    EXPECT_EQ(first & 0xFFFF, 999u);
    EXPECT_THAT(CopiesOfAFrame(bucket), testing::UnorderedElementsAre("copy 0,0-1000,1 to 0,0", "copy 0,0-1,1 to 0,0",
                                                                      "copy 0,0-999,1 to 0,0"));

    // As with the dots, a datum from an earlier frame is enough to draw the line again.
    bucket.Queue(first, driver.StepDrawOrder(ZT_Rendition()));
    EXPECT_THAT(CopiesOfAFrame(bucket), testing::IsEmpty()) << "drawing again by handle sends no record";

    // Points 1000 to 2099 and segments 999 to 2097 span three rows each; the second style is one texel.
    AddPolyline(bucket, wide, 1100);
    // The log does not name the target texture, so equal boxes appear once for the points and once
    // for the segments, and the order between textures is left open. The points add up to 24 +
    // 1024 + 52 = 1100 and the segments to 25 + 1024 + 50 = 1099. The style box shows that a
    // second line with the same pen still adds its own style.
    EXPECT_THAT(CopiesOfAFrame(bucket), testing::UnorderedElementsAre(
                                            "copy 1000,0-1024,1 to 1000,0", "copy 0,1-1024,2 to 0,1",
                                            "copy 0,2-52,3 to 0,2", "copy 1,0-2,1 to 1,0", "copy 999,0-1024,1 to 999,0",
                                            "copy 0,1-1024,2 to 0,1", "copy 0,2-50,3 to 0,2"));
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
