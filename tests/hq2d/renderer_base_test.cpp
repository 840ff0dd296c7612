// What the renderers share, on a device without a GPU.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <limits>

#include "engine/effect_generator.h"
#include "engine/fake_device.h"
#include "hq2d/draw_handle.h"
#include "hq2d/record_writers.h"
#include "hq2d/renderer.h"
#include "hq2d/submit.h"

namespace Brivant::Graphics::Testing {
namespace {

using namespace HQ2D;
using ::testing::ElementsAre;
using ::testing::Pair;

TEST(RecordTest, CoordinatesAreTruncatedOrRoundedAsTheKeyAsks) {
    // With `true` the coordinates are kept as integers, with `false` as floats; both take the same
    // eight bytes, hence the two casts.
    const auto integers = [](auto point) { return std::bit_cast<std::array<int32_t, 2>>(StorePoint(point, true)); };
    const auto floats = [](auto point) { return std::bit_cast<std::array<float, 2>>(StorePoint(point, false)); };
    using Limits = std::numeric_limits<int32_t>;

    // Truncation goes towards zero, so -2.9 becomes -2 and not -3.
    EXPECT_THAT(integers(ZT_Point_D{2.9, -2.9}), ElementsAre(2, -2));
    EXPECT_THAT(floats(ZT_Point_D{2.9, -2.9}), ElementsAre(2.9f, -2.9f));
    EXPECT_THAT(integers(ZT_DCI_Point{16777217, -5}), ElementsAre(16777217, -5));
    // 16777217 is 2^24 + 1, the first whole number that a float cannot hold; the integer form
    // above keeps it exact.
    EXPECT_THAT(floats(ZT_DCI_Point{16777217, -5}), ElementsAre(16777216.0f, -5.0f));
    // Values outside the 32-bit range stop at its ends instead of wrapping.
    EXPECT_THAT(integers(ZT_Point{1e19f, -1e19f}), ElementsAre(Limits::max(), Limits::min()));
}

TEST(RecordTest, FlagsLieWhereTheProgramsReadThem) {
    const auto word = [](auto flags) { return std::bit_cast<uint32_t>(flags); };
    // The row 0x101 reaches bit 24, integer coordinates are bit 26 and the join starts at bit 28:
    // 0x01010000 + 0x04000000 + 0x10000000 + 3.
    EXPECT_EQ(word(HQLineFlags{.weight = 3, .patternRow = 0x101, .integerCoordinates = 1, .join = 1}), 0x15010003u);
    EXPECT_EQ(word(HQLineFlags{.patternMode2 = 1, .closed = 1, .cap = 2}), 0x8A000000u);
    // An arc has no join, so its cap starts at bit 27, lower than a line's at bit 30, and the
    // direction flag is bit 29.
    EXPECT_EQ(word(HQArcFlags{.cap = 1, .patternFromEnd = 1}), 0x28000000u);
    // The sign bit marks logical coordinates: 0.5 is 0x3F000000 and becomes 0xBF000000. A depth of
    // -0.0 must lose its sign, or it would pass for logical.
    EXPECT_EQ(HQDrawKey::Of(0.5f, true).bits, 0xBF000000u);
    EXPECT_EQ(HQDrawKey::Of(-0.0f, false).bits, 0u);
    EXPECT_TRUE((HQArcStyle{.endAngle = 6.2831855f}.IsFull()));
    // About 1.5 millionths short of a full turn already counts as open.
    EXPECT_FALSE((HQArcStyle{.endAngle = 6.283184f}.IsFull()));
}

class RendererBaseTest : public ::testing::Test {
protected:
    // Tests that want the device to refuse resources must say so before this call. The log is
    // emptied at the end, so calls made while the renderers are built do not count.
    void Start(HQLevel level = HQLevel::Medium) {
        set = std::make_unique<HQRendererSet>(level, *device, *context, std::make_unique<BGEffectGenerator>(device));
        device->calls.clear();
    }

    template <class T>
    T Constant(GIName buffer, GIName name) {
        T value{};
        std::memcpy(&value, set->Table().Get<BGConstantBuffer>(buffer)->FindParameter(name)->Value().data(), sizeof(T));
        return value;
    }

    /// The number of shared constants that are marked for upload; the marks are cleared.
    int TakeChangedConstants() {
        int changed = 0;
        for (const GIName buffer : {"ControlConstants"_name, "OITConstants"_name, "ScreenConstants"_name,
                                    "HighlightConstants"_name, "LineSmoothingConstants"_name}) {
            for (GIParameter* constant : set->Table().Get<BGConstantBuffer>(buffer)->Parameters()) {
                changed += constant->IsDirty();
                constant->ClearDirty();
            }
        }
        return changed;
    }

    // Empties the whole log, not just the draws, so each call counts only what happened since the
    // one before.
    int TakeDraws() {
        return std::ranges::count_if(std::exchange(device->calls, {}),
                                     [](const std::string& call) { return call.starts_with("draw "); });
    }

    void AddDots(int count, bool opaque) {
        for (int i = 0; i < count; ++i)
            HQSubmitSinglePoint(*set, ZT_Point{}, 0xFFFFFFFF, {.opaque = opaque});
    }

    void AddTriangles(int count, bool opaque) {
        const ZT_Point corners[3] = {};
        for (int i = 0; i < count; ++i)
            HQSubmitSingleTriangle(*set, corners, 0xFFFFFFFF, {.opaque = opaque});
    }

    // The set refers to the device and the context, so it is declared last and destroyed first.
    GIAutoPtrT<FakeDevice> device = MakeRef<FakeDevice>();
    GIAutoPtrT<HQContext> context = MakeRef<HQContext>(device);
    std::unique_ptr<HQRendererSet> set;
};

TEST_F(RendererBaseTest, ProgramTablesNameEachVariant) {
    Start(HQLevel::Basic);
    struct Cell {
        void (*fill)(HQRenderer&, BGResourceTable&);
        uint32_t mode;
        uint32_t kind;
        bool glow;
        GIName vertexProgram;
    };
    // The number in a program's name is not the render mode: mode 3 gives wideline1vs and mode 5
    // wideline7vs. For text in mode 2 it follows the kind instead. A null name means that the
    // combination has no program.
    const Cell cells[] = {
        {RegisterShaderVariantNames, 3, 6, true, "wideline1vs"_name},
        {RegisterShaderVariantNames, 5, 6, true, "wideline7vs"_name},
        {RegisterArcShaderNames, 7, 3, false, "ltcircle6vs"_name},
        {RegisterHatchShaderNames, 2, 2, true, "lthatchcaps1vs"_name},
        {RegisterHatchShaderNames, 1, 0, false, nullptr},
        {RegisterTriangleShaderNames, 0, 0, true, "trianglelist0vs"_name},
        {RegisterTriangleShaderNames, 0, 4, true, "trianglelist1vs"_name},
        {RegisterTriangleShaderNames, 6, 2, true, "gdtrianglelist7vs"_name},
        {RegisterTextShaderNames, 2, 0, true, "text0vs"_name},
        {RegisterTextShaderNames, 2, 1, true, "text1vs"_name},
        {RegisterDotShaderNames, 4, 1, false, "singledot6vs"_name},
        {RegisterDotShaderNames, 4, 1, true, "glowdot6vs"_name},
        {RegisterDotShaderNames, 0, 0, true, nullptr},
        {RegisterStencilShaderNames, 6, 1, false, "clearregion0vs"_name},
        {RegisterTransparencyShaderNames, 0, 1, false, "oit_blendvs"_name},
    };
    for (const auto& [fill, mode, kind, glow, vertexProgram] : cells) {
        // Each cell gets a new renderer but the same resource table, so tables that are filled
        // twice also register their resources twice.
        HQDefaultRenderer renderer(device, context);
        fill(renderer, set->Table());
        EXPECT_EQ(renderer.Programs().At(RenderMode(mode), kind, glow).vertex, vertexProgram)
            << (vertexProgram ? ToUtf8(vertexProgram->Text()) : "null");
    }
}

TEST_F(RendererBaseTest, RegistersEachNameOnceAndDataTexturesInWholeRows) {
    Start(HQLevel::Basic);
    BGResourceTable& table = set->Table();
    // Start has already registered these, so a second attempt reports that there was nothing to
    // do.
    EXPECT_FALSE(HQRenderer::RegisterCommonResources(table));
    EXPECT_EQ(HQRenderer::BaseName(HQRenderer::PrimInfoName("SomePass"_name)), "SomePass"_name);
    EXPECT_EQ(HQRenderer::BaseName("SomePass"_name), "SomePass"_name);

    HQRenderer::RegisterDataTexture("OneRow"_name, BGPixelFormat::R32Uint, 1024, table);
    // The second size is ignored; if it counted, 4096 texels would make the texture four rows
    // high.
    HQRenderer::RegisterDataTexture("OneRow"_name, BGPixelFormat::R32Uint, 4096, table);
    // A row holds 1024 texels, so one more texel needs a second row.
    HQRenderer::RegisterDataTexture("TwoRows"_name, BGPixelFormat::R32Uint, 1025, table);
    table.UpdateAll();
    EXPECT_EQ(table.Get<BGTexture>("OneRow"_name)->Desc()->height, 1u);
    EXPECT_EQ(table.Get<BGTexture>("TwoRows"_name)->Desc()->height, 2u);
}

TEST_F(RendererBaseTest, PrepareFrameWritesOnlyCommittedValuesThatChanged) {
    Start(HQLevel::Basic);
    context->PrepareFrame(set->Table());
    // The first frame fills the constants in; clearing the marks here lets the next check see only
    // what a repeated frame writes.
    TakeChangedConstants();
    context->PrepareFrame(set->Table());
    EXPECT_EQ(TakeChangedConstants(), 0);

    context->tracked.renderMode.Set(RenderMode(5));
    context->values.frameStamp = 9;
    context->PrepareFrame(set->Table());
    EXPECT_EQ(TakeChangedConstants(), 0) << "the mode is not committed, and the lists are not in use";

    context->tracked.perPixelTransparency.Set(true);
    // Commits the mode set further up together with the transparency switch. The frame stamp of 9
    // also reaches its constant only now, because it is written only while the lists are in use.
    context->CommitChanges();
    context->values.backingScaleFactor = 2;
    context->values.glowWidth = -0.0f;
    context->PrepareFrame(set->Table());
    EXPECT_EQ(TakeChangedConstants(), 5);
    EXPECT_EQ(Constant<int32_t>("ControlConstants"_name, "gNoAAMode"_name), 1);
    EXPECT_FALSE(Constant<bool>("ControlConstants"_name, "gClipMode"_name));
    EXPECT_EQ(Constant<int32_t>("OITConstants"_name, "gFrameFlag"_name), 9);
    EXPECT_EQ(Constant<float>("ScreenConstants"_name, "gBackingScaleFactorInv"_name), 0.5f);
}

TEST_F(RendererBaseTest, ResetValuesReportsOnlyWhatWasSet) {
    context->CommitChanges();
    context->ResetValues();
    context->tracked.renderMode.Set(RenderMode(3));
    // A mode that is set but not committed does not make the context dirty.
    EXPECT_FALSE(context->IsDirty());

    context->tracked.screenTarget.Set(new FakeDevice::Target);
    context->values = {.backingScaleFactor = 2, .glowWidth = 4, .gaussSigma = 1};
    context->CommitChanges();
    context->ResetValues();
    // The reset undoes the target that was set, which is a change to report, while the depth
    // buffer was never set and stays unchanged. The pending mode and the backing scale survive the
    // reset; the glow width and the sigma go back to their defaults.
    EXPECT_TRUE(context->IsDirty());
    EXPECT_FALSE(context->tracked.screenZBuffer.Changed());
    EXPECT_EQ(context->tracked.renderMode.Pending(), RenderMode(3));
    EXPECT_EQ(context->values.backingScaleFactor, 2);
    EXPECT_EQ(context->values.glowWidth, 0);
    EXPECT_EQ(context->values.gaussSigma, 52.5f);
}

TEST_F(RendererBaseTest, AFlushIsOneDrawForEachPassThatHasRecords) {
    Start();
    for (const HQSubmitOrder order : {HQSubmitOrder::ByFamily, HQSubmitOrder::OpaqueFirst}) {
        AddDots(500, true);
        AddTriangles(500, false);
        AddDots(500, false);
        // Adding records only stores them, so nothing is drawn before the flush.
        EXPECT_EQ(TakeDraws(), 0);
        set->DrawPending(RendererBit::Point, order);
        // One draw for the opaque dots and one for the blended ones, however many there are of
        // each.
        EXPECT_EQ(TakeDraws(), 2);
        set->DrawPending(kAllRenderers, order);
        // Only the triangles are left, which shows that the first flush took the dots with it and
        // left the other family alone.
        EXPECT_EQ(TakeDraws(), 1);
    }
}

TEST_F(RendererBaseTest, SelectorsRunOnePassListEach) {
    Start();
    AddDots(1, true);
    AddTriangles(1, true);
    AddTriangles(1, false);
    set->UploadStreams(kAllRenderers);
    set->SetDrawCounts(kAllRenderers);
    // Submitting does not use the records up: the same upload serves the opaque passes, the
    // blended ones and then both together, 2 + 1 = 3 draws.
    set->Submit(kAllRenderers, RendererBit::OpaquePasses);
    EXPECT_EQ(TakeDraws(), 2);
    set->Submit(kAllRenderers, RendererBit::BlendedPasses);
    EXPECT_EQ(TakeDraws(), 1);
    set->Submit(kAllRenderers);
    EXPECT_EQ(TakeDraws(), 3);
}

TEST_F(RendererBaseTest, TheHandleDrawsUnlessFragmentsGoToTheLists) {
    struct Handle final : HQDrawHandle {
        // Counts instead of drawing, so a pass that goes to the handle leaves no trace in the
        // device's log.
        void Draw(BGResourceTable&) override { ++calls; }
        int calls = 0;
    } handle;
    Start();
    set->SetDrawHandle(&handle);
    const auto render = [&](HQFamily family, uint32_t mode) {
        set->SetRenderMode(family, RenderMode(mode));
        // Adds a dot whichever family is rendered, so the basic primitives reach the handle below
        // without a record of their own.
        AddDots(1, false);
        set->Find(family)->Render(set->Table());
        return std::pair(std::exchange(handle.calls, 0), TakeDraws());
    };
    EXPECT_THAT(render(HQFamily::Point, 3), Pair(1, 0));
    EXPECT_THAT(render(HQFamily::Point, 5), Pair(0, 1));
    EXPECT_THAT(render(HQFamily::BasicPrim, 5), Pair(1, 0));
}

TEST_F(RendererBaseTest, StreamsThatTheDeviceRefusedSwallowTheirRecords) {
    // Has to come before Start, so that the textures behind the streams are refused while the set
    // is being built.
    device->refusedTypes = {BGResourceType::Texture};
    Start();
    AddDots(40000, true);
    set->DrawPending(kAllRenderers, HQSubmitOrder::ByFamily);
    EXPECT_EQ(TakeDraws(), 0);
}

TEST_F(RendererBaseTest, ImagesShareTexturesPaddedToPowersOfTwo) {
    Start();
    // Large enough for the biggest upload below: 400 pixels of 4 bytes make the pitch of 1600, and
    // no image has more than 256 rows.
    const std::vector<uint32_t> pixels(400 * 256);
    HQImageSize size;
    const auto upload = [&](HQFamily family, uint32_t width, uint32_t height) -> BGTexture* {
        if (!set->Find(family)->UploadImage(pixels.data(), width, height, 1600, size, nullptr, set->Table()))
            return nullptr;
        // The name stands for whichever texture was uploaded last, so it has to be looked up
        // straight after the upload.
        return set->Table().Get<BGTexture>("DynamicColorTexture"_name);
    };

    // Each side is rounded up to a power of two on its own: 300 becomes 512, while 1 and 256 stay.
    // An empty image still gets one texel.
    for (const auto [width, height, paddedWidth, paddedHeight] :
         {std::array{300u, 1u, 512u, 1u}, {256, 256, 256, 256}, {0, 0, 1, 1}}) {
        ASSERT_TRUE(upload(HQFamily::Triangle, width, height));
        EXPECT_THAT(std::pair(size.width, size.height), Pair(paddedWidth, paddedHeight));
    }

    BGTexture* shared = upload(HQFamily::Triangle, 300, 200);
    EXPECT_NE(upload(HQFamily::BasicPrim, 300, 200), shared);
    // Both 300 by 200 and 400 by 250 pad to 512 by 256, so the triangle renderer uses its texture
    // again.
    EXPECT_EQ(upload(HQFamily::Triangle, 400, 250), shared) << "though another renderer has had the entry since";

    device->refusedTypes = {BGResourceType::Texture};
    // No earlier upload had this padded size, so a new texture is needed and the refusal shows.
    EXPECT_FALSE(upload(HQFamily::Triangle, 8, 8));
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
