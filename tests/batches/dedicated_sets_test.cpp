// Buffer sets made for one cached geometry, committed once and drawn from their own buffers on every later frame;
// and bare sets, on which a subclass builds buffers of its own.
#include <gmock/gmock.h>

#include <qrn/diagnostics.h>
#include <qrn/effect_cache.h>
#include <qrn/stock_effects.h>
#include <zarvo/geometry3d.h>

#include <bit>
#include <memory>
#include <vector>

#include "base/draw_thread_queue.h"
#include "batches/batch_acquisition.h"
#include "batches/engine_path_fixture.h"
#include "batches/polyline_batch.h"
#include "effects/material_translators.h"
#include "effects/stock_materials.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using QRN::Diagnostics::Faults;
using QRN::Diagnostics::LogKind;
using QRN::Diagnostics::LogRecord;

/// Two triangles over the corners of `Rectangle`, which come in strip order.
constexpr uint32_t kQuadIndices[] = {0, 1, 2, 2, 1, 3};

class DedicatedSets : public EnginePathTest {
protected:
    DedicatedSets() { Begin(); }
    ~DedicatedSets() override { QRN::Diagnostics::SetFaults({}); }

    /// The batch of coloured triangles that dedicated sets of the solid material are made like.
    VX_Buffers& Pattern() {
        BufferSet* noCache = nullptr;
        VX_Buffers* set = AcquireSlotBatch(Driver(), noCache, BatchType::Triangles, MaterialKind::kVertexColor,
                                           /*transparent=*/false, /*ordered=*/false);
        EXPECT_NE(set, nullptr);
        return *set;
    }

    /// A dedicated set whose vertices `first` to `first + 3` are the corners of pixels 10..49 of rows 10..29,
    /// staged but not committed; the vertices before them are far outside the window.
    std::unique_ptr<VX_Buffers> StagedQuad(int32_t vertexCount, uint32_t first, uint32_t color) {
        auto set = std::make_unique<VX_Buffers>(Pattern(), 6, vertexCount, nullptr);
        const ZT_RGB32 rgb = Rgb(color);
        const std::vector<ZT_Point> corners = Rectangle(10, 49, 10, 29);
        for (uint32_t vertex = 0; vertex < first; ++vertex)
            WritePointVertex(*set, Driver().Placement(), ZT_Point{-1000, -1000, 0}, rgb, false);
        for (const ZT_Point& corner : corners)
            WritePointVertex(*set, Driver().Placement(), corner, rgb, false);
        for (uint32_t index : kQuadIndices)
            set->AppendIndex(first + index);
        return set;
    }

    /// As the cached draws of a frame do: the material of the pattern, prepared, then the draw.
    void Draw(VX_Buffers& set) {
        VX_Material* material = Pattern().Material();
        material->Prepare();
        set.SetMaterial(material);
        set.SubmitDraw();
    }
};
INSTANTIATE_ON_EVERY_SETUP(DedicatedSets);

TEST_P(DedicatedSets, CommitOnceAndDrawFromTheEngineBuffersInEveryLaterPicture) {
    std::unique_ptr<VX_Buffers> set = StagedQuad(4, 0, kRed);
    ASSERT_TRUE(set->HasEngineBuffers());
    EXPECT_EQ(set->HasRings(), GetParam().IsDirect3D12());

    ASSERT_TRUE(set->CommitAndFreeStaging(nullptr));
    EXPECT_EQ(set->CommittedVertexCount(), 4u);
    // Nothing stays in system memory, and nothing is refilled, so nothing takes turns with the GPU.
    EXPECT_EQ(set->Vertices().Capacity(), 0u);
    EXPECT_EQ(set->Indices().Capacity(), 0u);
    EXPECT_FALSE(set->HasRings());

    for (int picture = 0; picture < 2; ++picture) {
        if (picture > 0)
            Begin();
        Draw(*set);
        const Picture drawn = EndAndRead();
        KeepPicture(drawn, "dedicated");
        EXPECT_TRUE(SamePicture(drawn, Filled(10, 49, 10, 29, kRed))) << "picture " << picture;
    }
}

// Up to 65,535 vertices a 16-bit index reaches every one; above, the set stages 32-bit indices, and its quad, drawn
// from the last four vertices, shows that they reach the engine whole. Index 0xFFFF is never used: Wine's Direct3D 11
// takes it for a cut even in a list, and would drop both triangles of the quad at 65,536 vertices.
// Direct3D 12 renames nothing, so a set without rings to exchange its buffers through is emptied only once the GPU is
// idle; its buffers stay its own. A committed set is one such.
TEST_P(DedicatedSets, EmptyASetWithoutRingsOnlyOnceTheGPUIsDone) {
    std::unique_ptr<VX_Buffers> set = StagedQuad(4, 0, kRed);
    ASSERT_TRUE(set->CommitAndFreeStaging(nullptr));
    const Ref<Devices::AVertexBuffer> vertices = set->EngineVertices();
    // What the commit posted runs first, so that only the flush's own submissions are heard.
    GetDrawThreadQueue().FlushDrawThread();
    std::vector<uint64_t> flushes;
    QRN::Diagnostics::SetListener([&](const QRN::Diagnostics::Event& event) {
        if (event.kind == QRN::Diagnostics::EventKind::Flush)
            flushes.push_back(event.value);
    });
    Driver().FlushBuffers(*set, true);
    GetDrawThreadQueue().FlushDrawThread();
    QRN::Diagnostics::SetListener({});
    if (GetParam().IsDirect3D12()) {
        EXPECT_THAT(flushes, testing::ElementsAre(static_cast<uint64_t>(Devices::EFlush::Finish)));
    } else {
        EXPECT_THAT(flushes, testing::IsEmpty());
    }
    EXPECT_EQ(set->EngineVertices(), vertices);
    EndAndRead();
}

// A host material starts with a quick translation while the draw thread makes the whole one, which it attaches to the
// quick instance. Every draw from then on is made with the whole one: a quick red, a whole green, the quad green.
TEST_P(DedicatedSets, DrawAHostMaterialWithItsWholeTranslationOnceItIsAttached) {
    const auto solid = [this](const Devices::Color& color) {
        const Ref<Devices::IRenderEffect> effect =
            Driver().EngineDevice()->Caches().Effects().Acquire(QRN::Objects::Intern(Devices::kStockSolid));
        Ref<Devices::EffectInstance> instance = effect->NewInstance();
        auto& colored = dynamic_cast<Devices::SolidEffectInstance&>(*instance);
        colored.ColorSource(Devices::ColorSource::kMaterial);
        colored.Color(color);
        return instance;
    };
    const Ref<Devices::EffectInstance> quick = solid({1, 0, 0, 1});
    VX_SorvaneMaterial material(Driver(), quick);
    std::unique_ptr<VX_Buffers> set = StagedQuad(4, 0, kBlue);
    ASSERT_TRUE(set->CommitAndFreeStaging(nullptr));
    const auto draw = [&] {
        material.Prepare();
        set->SetMaterial(&material);
        set->SubmitDraw();
        return EndAndRead();
    };

    const Picture first = draw();
    EXPECT_TRUE(SamePicture(first, Filled(10, 49, 10, 29, kRed)));
    Begin();
    quick->SetAttachmentRefCountedData(QRN::Objects::Intern(kCompleteTranslationAttachment), solid({0, 1, 0, 1}).Get());
    const Picture second = draw();
    KeepPicture(second, "host_material_whole");
    EXPECT_TRUE(SamePicture(second, Filled(10, 49, 10, 29, kGreen)));
    set->ForgetMaterial();
}

TEST_P(DedicatedSets, StageIndicesOf32BitsAboveTheReachOf16) {
    struct Case {
        int32_t vertices;
        bool wide;
    };
    for (const Case& c : {Case{65535, false}, Case{65536, true}, Case{65537, true}}) {
        std::unique_ptr<VX_Buffers> set = StagedQuad(c.vertices, static_cast<uint32_t>(c.vertices) - 4, kBlue);
        EXPECT_EQ(set->Indices().Capacity(), c.wide ? 0u : 6u) << c.vertices;
        EXPECT_EQ(set->Indices32().Capacity(), c.wide ? 6u : 0u) << c.vertices;
        ASSERT_TRUE(set->CommitAndFreeStaging(nullptr));
        Draw(*set);
        EXPECT_TRUE(SamePicture(EndAndRead(), Filled(10, 49, 10, 29, kBlue))) << c.vertices;
        Begin();
    }
}

// A render buffer's arrays go to the engine as they are, without staging. Vertices longer than the set's are cut to
// its length, so that nothing is written past the buffer: in the second case the colour word is put where the words
// that arrive end, as the first word of the normal, and the picture shows which words arrived.
TEST_P(DedicatedSets, CommitARenderBufferStraightFromItsArrays) {
    using namespace ZT_Render_Buffer_Flag;
    const float green = std::bit_cast<float>(Rgb(kGreen).argb());
    struct Case {
        uint32_t flags;
        std::vector<float> after;  ///< The words that follow each vertex's position.
        bool indices16;
    };
    const Case cases[] = {
        {Color, {green}, true},
        {Color, {green}, false},
        {Normal | Color, {green, 0, 0, 1e30f}, true},
    };
    for (const Case& c : cases) {
        std::vector<float> vertices;
        // The writers place host points by the driver's offsets; a render buffer's vertices are taken as they are.
        const VertexPlacement place = Driver().Placement();
        for (const ZT_Point& corner : Rectangle(10, 49, 10, 29)) {
            vertices.insert(vertices.end(), {corner.x + place.offsetX, corner.y + place.offsetY, corner.z});
            vertices.insert(vertices.end(), c.after.begin(), c.after.end());
        }
        const std::vector<uint32_t> indices(std::begin(kQuadIndices), std::end(kQuadIndices));
        const auto source = c.indices16
                                ? ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Triangles, c.flags, vertices,
                                                       std::vector<uint16_t>(indices.begin(), indices.end()))
                                : ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Triangles, c.flags, vertices, indices);

        VX_Buffers set(Pattern(), 6, 4, &source);
        EXPECT_EQ(set.Vertices().Capacity(), 0u);
        ASSERT_TRUE(set.CommitAndFreeStaging(&source));
        EXPECT_EQ(set.CommittedVertexCount(), 4u);
        Draw(set);
        EXPECT_TRUE(SamePicture(EndAndRead(), Filled(10, 49, 10, 29, kGreen)))
            << "flags " << c.flags << (c.indices16 ? ", 16-bit indices" : ", 32-bit indices");
        Begin();
    }
}

TEST_P(DedicatedSets, TakeARefusedBufferOnceMoreAfterFreeingMemoryAndGoWithoutWhenRefusedAgain) {
    Pattern();
    Faults faults;
    faults.refusedBuffers = 1;
    QRN::Diagnostics::SetFaults(faults);
    EXPECT_TRUE(StagedQuad(4, 0, kRed)->HasEngineBuffers());
    EXPECT_EQ(QRN::Diagnostics::PendingFaults().refusedBuffers, 0u);

    faults.refusedBuffers = 2;
    QRN::Diagnostics::SetFaults(faults);
    std::unique_ptr<VX_Buffers> refused = StagedQuad(4, 0, kRed);
    EXPECT_FALSE(refused->HasEngineBuffers());
    EXPECT_FALSE(refused->CommitAndFreeStaging(nullptr));
    refused->SetMaterial(Pattern().Material());
    refused->SubmitDraw();
    EXPECT_TRUE(SamePicture(EndAndRead(), Filled(0, -1, 0, -1, kRed)));
}

TEST_P(DedicatedSets, ReportAFailedUploadSoThatTheOwnerDrawsThroughABatch) {
    struct Case {
        uint32_t failedVertexMaps;
        uint32_t failedIndexMaps;
    };
    for (const Case& c : {Case{1, 0}, Case{0, 1}}) {
        std::unique_ptr<VX_Buffers> set = StagedQuad(4, 0, kRed);
        Faults faults;
        faults.failedVertexMaps = c.failedVertexMaps;
        faults.failedIndexMaps = c.failedIndexMaps;
        QRN::Diagnostics::SetFaults(faults);
        EXPECT_FALSE(set->CommitAndFreeStaging(nullptr)) << c.failedVertexMaps << c.failedIndexMaps;
        EXPECT_FALSE(set->HasRings());
    }
}

/// Batch sets, made for a batch key as the table makes them, beside the sets made for one geometry.
class BatchSets : public DedicatedSets {};
INSTANTIATE_ON_EVERY_SETUP(BatchSets);

// A batch holds its capacity times 1,024 vertices, never more than 16-bit indices reach. Its indices follow from its
// primitive: none for points, three for each two vertices of a line list, two a vertex for triangles, and 4V - 4 for
// the lines of four indices that the textured edges draw.
TEST_P(BatchSets, TakeTheirRoomFromTheirCapacityAndPrimitive) {
    namespace PrimitiveKind = Devices::PrimitiveKind;
    struct Case {
        uint32_t primitive;
        uint32_t capacity;
        uint32_t vertices;
        uint32_t indices;
    };
    const Case cases[] = {
        {PrimitiveKind::kTriangleList, 16, 16384, 32768},       {PrimitiveKind::kTriangleList, 64, 65536, 131072},
        {PrimitiveKind::kTriangleList, 65, 65536, 131072},      {PrimitiveKind::kLineList, 32, 32768, 49152},
        {PrimitiveKind::kLineListAdjacency, 32, 32768, 131068}, {PrimitiveKind::kPointList, 16, 16384, 0},
    };
    const Ref<Devices::VertexFormat> format = Pattern().EngineVertices()->VertexFormat();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "primitive " << c.primitive << ", capacity " << c.capacity);
        const VX_Buffers set(Driver(), format, c.primitive, MaterialKind::kVertexColor, c.capacity);
        ASSERT_FALSE(set.IsReleased());
        EXPECT_EQ(set.VertexCapacity(), c.vertices);
        EXPECT_EQ(set.Vertices().Capacity(), c.vertices * set.WordsPerVertex());
        EXPECT_EQ(set.EngineVertices()->Capacity(), c.vertices);
        EXPECT_EQ(set.IndexCapacity(), c.indices);
        EXPECT_EQ(set.Indices().Capacity(), c.indices);
        if (c.indices == 0)
            EXPECT_FALSE(set.EngineIndices());
        else
            EXPECT_EQ(set.EngineIndices()->Room(), c.indices);
    }
}

// A bare set has nothing of its own: a flush of it draws nothing and stages nothing.
TEST_P(DedicatedSets, BuildNothingForABareSetButTheRingsOfDirect3D12) {
    VX_Buffers bare(Driver(), QRN::Devices::PrimitiveKind::kTriangleList, MaterialKind::kVertexColor);
    EXPECT_FALSE(bare.HasEngineBuffers());
    EXPECT_EQ(bare.Vertices().Capacity(), 0u);
    EXPECT_EQ(bare.Indices().Capacity(), 0u);
    EXPECT_EQ(bare.HasRings(), GetParam().IsDirect3D12());
    bare.SetMaterial(Pattern().Material());
    bare.Driver().FlushBuffers(bare, false);
    EXPECT_TRUE(SamePicture(EndAndRead(), Filled(0, -1, 0, -1, kRed)));
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
