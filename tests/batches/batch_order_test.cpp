// What taking a batch draws first so that the picture keeps the host's order, with the facts that decide it set by the
// test: a driver of the test's own over the engine device of a real one.
#include <gmock/gmock.h>

#include <atomic>
#include <bit>
#include <memory>
#include <thread>
#include <vector>

#include "base/draw_thread_queue.h"

#include "batches/batch_acquisition.h"
#include "batches/engine_path_fixture.h"
#include "batches/polyline_batch.h"
#include "effects/vertex_color_materials.h"

namespace Brivant::Graphics::Testing {
namespace {

using testing::ElementsAre;

class OrderDriver final : public BatchDriver {
public:
    explicit OrderDriver(VX_Driver& real) : m_real(real) {}

    BatchFacts facts{.projection = ProjectionKind::Pixel};
    DrawTexture drawTexture;
    /// The masks that the batches asked to have drawn first.
    std::vector<PendingBufferTable::Mask> flushes;

    Devices::AVirtualDevice* EngineDevice() const override { return m_real.EngineDevice(); }
    Devices::TextureInstance* CurrentTexture() const override { return nullptr; }
    bool CurrentTextureIsDecal() const override { return false; }
    bool BlendEnabled() const override { return false; }
    bool ExchangeBlend(bool) override { return false; }
    bool AntiAliasing() const override { return false; }
    FragmentFacts Fragments() const override { return {}; }
    LogicalMapping2D LogicalCoordinates() const override { return {}; }
    PendingBufferTable& BufferSets() override { return m_table; }
    VX_Material* Material(uint32_t kind) override {
        if (kind == MaterialKind::kVertexColorLogical) {
            if (!m_logicalMaterial)
                m_logicalMaterial =
                    std::make_unique<VX_VertexColorLogicalVX>(*this, QRN::Objects::Intern(L"VXSolidLogicalEffect"));
            return m_logicalMaterial.get();
        }
        if (kind != MaterialKind::kVertexColor)
            return nullptr;
        if (!m_material)
            m_material = std::make_unique<VX_VertexColorVX>(*this, QRN::Objects::Intern(L"VXSolidEffect"));
        return m_material.get();
    }
    BatchFacts Facts() const override { return facts; }
    VertexPlacement Placement() const override { return {}; }
    void FlushBatches(PendingBufferTable::Mask sets) override {
        flushes.push_back(sets);
        m_table.FlushPending(sets);
    }
    /// As the device's, without the submission that goes with the exchange on Direct3D 12.
    void FlushBuffers(VX_Buffers& set, bool flushOthers) override {
        if (set.IsDrawing())
            return;
        set.DrawPending(flushOthers);
        set.ExchangeBuffers();
        set.RewindStaging();
    }
    void FlushHQBeforeBatch() override {}
    IntSize DeviceSize() const override { return {EnginePathTest::kWidth, EnginePathTest::kHeight}; }
    float LineThickness() const override { return 1; }
    float LowerDrawOrderDepth(float step) override { return -step; }
    void StepPrimitiveDepth() override {}
    bool SkipDashSteps(int32_t&, const ZT_Vector_D&, ZT_Point_D&, double, double, bool&, bool&) const override {
        return true;
    }
    Ref<Devices::ADrawContext> DrawThreadContext() const override { return m_real.DrawThreadContext(); }
    QRN::Objects::ADevMatrix WorldTransform() const override { return {}; }
    void PostDrawStates() override {}
    DrawTexture CurrentDrawTexture() override { return drawTexture; }
    Ref<Devices::GraphicScheme> CurrentLights() const override { return nullptr; }
    Devices::Color ExtraColorAndAlpha() const override { return {1, 1, 1, 1}; }
    void OnDrawBegin() override {}
    void OnDrawEnd() override {}
    DrawCallHook DrawCallBeginHook() const override { return nullptr; }
    DrawCallHook DrawCallEndHook() const override { return nullptr; }
    void CountDrawCall() override {}
    bool AwaitDevice() override { return true; }
    void ReleaseGPUHeapForOwnSet() override {}
    DataTextureFormat DataTextures() const override { return m_real.DataTextures(); }

private:
    VX_Driver& m_real;
    std::unique_ptr<VX_Material> m_material;
    std::unique_ptr<VX_Material> m_logicalMaterial;
    // The sets go before the material they point to.
    PendingBufferTable m_table;
};

class BatchOrder : public EnginePathTest {
protected:
    BatchOrder() { Begin(); }
    ~BatchOrder() override { EndAndRead(); }

    /// Takes the batch of the type, and stages one vertex in it.
    VX_Buffers& Take(BatchType type, bool transparent) {
        BufferSet* noCache = nullptr;
        VX_Buffers* set = AcquireSlotBatch(m_order, noCache, type, MaterialKind::kVertexColor, transparent, true);
        EXPECT_NE(set, nullptr);
        for (uint32_t word = 0; word < set->WordsPerVertex(); ++word)
            set->AppendWord(0);
        set->MarkPending();
        return *set;
    }

    OrderDriver m_order{Driver()};
};
INSTANTIATE_ON_SETUP(BatchOrder, kDx11, false);

TEST_P(BatchOrder, DrawsTheOtherOrderedBatchesFirstWithDrawOrderOff) {
    const VX_Buffers& lines = Take(BatchType::Lines, false);
    const VX_Buffers& dots = Take(BatchType::Dots, false);
    EXPECT_THAT(m_order.flushes, ElementsAre(lines.BatchBit()));
    // The set's own pending geometry does not count as another's.
    Take(BatchType::Dots, false);
    EXPECT_EQ(m_order.flushes.size(), 1u);
    EXPECT_EQ(m_order.BufferSets().Pending(), dots.BatchBit());
}

TEST_P(BatchOrder, DrawsOnlyForASecondTransparentBatchWithDrawOrderOn) {
    m_order.facts.drawOrder = true;
    const VX_Buffers& lines = Take(BatchType::Lines, false);
    const VX_Buffers& dots = Take(BatchType::Dots, false);
    EXPECT_TRUE(m_order.flushes.empty());
    // The only transparent one among the pending batches is marked, and comes last.
    const VX_Buffers& transparentDots = Take(BatchType::Dots, true);
    EXPECT_TRUE(m_order.flushes.empty());
    EXPECT_EQ(m_order.BufferSets().Transparent(), transparentDots.BatchBit());
    Take(BatchType::Lines, true);
    EXPECT_THAT(m_order.flushes, ElementsAre(lines.BatchBit() | dots.BatchBit() | transparentDots.BatchBit()));
}

TEST_P(BatchOrder, OnlyMarksTransparentBatchesUnderPerPixelTransparency) {
    m_order.facts.linkedLists = true;
    Take(BatchType::Lines, false);
    const VX_Buffers& dots = Take(BatchType::Dots, true);
    EXPECT_TRUE(m_order.flushes.empty());
    EXPECT_EQ(m_order.BufferSets().Transparent(), dots.BatchBit());
}

// In the lists an opaque fragment overwrites the section's targets with no depth test outside draw order, and a
// translucent batch writes its opaque fragments there too, after the opaque batches. So an opaque primitive draws every
// batch pending before it first, and a translucent one the translucent batches; an opaque batch pending before a
// translucent one is drawn first anyway. In draw order its depth keeps the order, and nothing is drawn first.
TEST_P(BatchOrder, DrawsTheBatchesBeforeAnOpaqueOneUnderPerPixelTransparencyWithDrawOrderOff) {
    m_order.facts.linkedLists = true;
    const VX_Buffers& lines = Take(BatchType::Lines, false);
    const VX_Buffers& transparentDots = Take(BatchType::Dots, true);
    EXPECT_TRUE(m_order.flushes.empty());
    const VX_Buffers& dots = Take(BatchType::Dots, false);
    EXPECT_THAT(m_order.flushes, ElementsAre(lines.BatchBit() | transparentDots.BatchBit()));
    EXPECT_EQ(m_order.BufferSets().Pending(), dots.BatchBit());

    const VX_Buffers& transparentLines = Take(BatchType::Lines, true);
    EXPECT_EQ(m_order.flushes.size(), 1u) << "the opaque batch before it is drawn first anyway";
    Take(BatchType::Dots, true);
    EXPECT_THAT(m_order.flushes,
                ElementsAre(lines.BatchBit() | transparentDots.BatchBit(), transparentLines.BatchBit()));
    EXPECT_EQ(m_order.BufferSets().Pending(), dots.BatchBit() | transparentDots.BatchBit());

    m_order.facts.drawOrder = true;
    Take(BatchType::Lines, false);
    EXPECT_EQ(m_order.flushes.size(), 2u);
}

// A host cuts a dashed logical line into one logical polyline a dash, and the last pixel of each goes to the logical
// point batch. Dashes of one opaque colour look alike in any order, so they keep the two batches pending side by side;
// drawing the other batch first at every dash made two draws a dash, and on Direct3D 12 two waits on the buffer rings.
TEST_P(BatchOrder, KeepsTheDashesOfAnOpaqueLogicalLineAndTheirLastPixelsPendingSideBySide) {
    const ZT_RGB32 red = Rgb(0xFFFF0000);
    const auto dash = [&](int32_t x, const ZT_RGB32& color, int32_t length = 4) {
        const ZT_DCI_Point ends[] = {{x, 10, 0}, {x + length, 10, 0}};
        EnqueuePolyline(m_order, 2, ends, &color, 0, /*integerCoordinates=*/true);
    };
    for (int32_t x = 0; x < 800; x += 8)
        dash(x, red);
    // A dash of no length, as a dot entry of the pattern makes, is its last pixel alone, and keeps the run.
    dash(800, red, 0);
    dash(808, red);
    EXPECT_TRUE(m_order.flushes.empty());
    const PendingBufferTable& table = m_order.BufferSets();
    ASSERT_EQ(table.Batches().size(), 2u);
    for (const auto& [key, batch] : table.Batches()) {
        const auto* set = static_cast<const VX_Buffers*>(batch);
        EXPECT_EQ(set->MaterialKind(), MaterialKind::kVertexColorLogical);
        EXPECT_EQ(set->NextVertexIndex(), set->Primitive() == Devices::PrimitiveKind::kPointList ? 102u : 204u);
    }

    // A dash of another colour could cover a pixel of the run, so the run is drawn before it, and it starts a run of
    // its own.
    dash(4, Rgb(0xFF0000FF));
    EXPECT_THAT(m_order.flushes, ElementsAre(table.Pending()));
    EXPECT_EQ(std::popcount(table.Pending()), 2);
    dash(12, Rgb(0xFF0000FF));
    EXPECT_EQ(m_order.flushes.size(), 1u);
}

// A translucent dash blends over what lies below, so dashes of a translucent colour keep the host's order.
TEST_P(BatchOrder, DrawsTheOtherBatchFirstAtEveryTranslucentLogicalDash) {
    const ZT_RGB32 glass = Rgb(0x80FF0000);
    for (int32_t x = 0; x < 40; x += 8) {
        const ZT_DCI_Point ends[] = {{x, 10, 0}, {x + 4, 10, 0}};
        EnqueuePolyline(m_order, 2, ends, &glass, 0, /*integerCoordinates=*/true);
    }
    EXPECT_EQ(m_order.flushes.size(), 9u);
}

// A dot of double points, in draw order, has neither an integer form nor the engine's plain vertex material: in a
// camera's projection too it is one point of the vertex-colour batch, at its own coordinates.
TEST_P(BatchOrder, PutsADoubleDotInTheVertexColorBatchInEveryProjection) {
    m_order.facts.drawOrder = true;
    m_order.facts.projection = ProjectionKind::Camera;
    const ZT_RGB32 green = Rgb(0xFF00FF00);
    EnqueueDot(m_order, ZT_Point_D{2.5, -3.25, 0.5}, green, /*integerCoordinates=*/true, true);
    ASSERT_EQ(m_order.BufferSets().Batches().size(), 1u);
    const auto* set = static_cast<const VX_Buffers*>(m_order.BufferSets().Batches().begin()->second);
    EXPECT_EQ(set->MaterialKind(), MaterialKind::kVertexColor);
    EXPECT_EQ(set->Primitive(), Devices::PrimitiveKind::kPointList);
    const auto words = set->Vertices().Written();
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(std::bit_cast<float>(words[0]), 2.5f);
    EXPECT_EQ(std::bit_cast<float>(words[1]), -3.25f);
    EXPECT_EQ(std::bit_cast<float>(words[2]), 0.5f);
    EXPECT_EQ(words[3], green.argb());
}

/// With the draw thread on, what a draw takes of the texture record reaches the instance on that thread, in order.
using TexturedDraws = BatchOrder;
INSTANTIATE_ON_SETUP(TexturedDraws, kDx12, true);

TEST_P(TexturedDraws, GiveTheInstanceItsMatrixAndSamplerInOrderWithTheDrawsBefore) {
    const auto instance = QRN::Objects::MakeRef<Devices::TextureInstance>();
    m_order.drawTexture.instance = instance;
    m_order.drawTexture.matrix.m[3][0] = 0.5f;
    m_order.drawTexture.sampler = QRN::Objects::MakeRef<Devices::ASamplerState>(Devices::SamplerDesc{});
    m_order.drawTexture.textureMode = true;

    // The draw thread is held up behind the draws already posted, as a busy GPU frame would hold it.
    auto released = std::make_shared<std::atomic<bool>>(false);
    GetDrawThreadQueue().PostToDrawThread([released] {
        while (!*released)
            std::this_thread::yield();
    });
    VX_Buffers& set = Take(BatchType::Lines, false);
    for (uint32_t word = 0; word < set.WordsPerVertex(); ++word)
        set.AppendWord(0);
    set.AppendIndex(0);
    set.AppendIndex(1);
    set.DrawPending(false);
    EXPECT_FALSE(instance->IsMatrixSet());
    EXPECT_FALSE(instance->SamplerState());

    *released = true;
    GetDrawThreadQueue().FlushDrawThread();
    EXPECT_TRUE(instance->IsMatrixSet());
    EXPECT_EQ(instance->TextureMatrix().m[3][0], 0.5f);
    EXPECT_EQ(instance->SamplerState(), m_order.drawTexture.sampler);
    EXPECT_TRUE(Driver().DrawThreadContext()->textureMode);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
