// The engine stand-in's limits and faults for tests: lowered caps, fences held back, the hazard check of maps on
// Direct3D 12, refused maps and maps of memory that faults.
#include <pal/seh.h>

#include <algorithm>

#include "qrn_draw_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

constexpr uint32_t kSize = 8;
constexpr uint32_t kRed = 0xFFFF0000;

struct Position {
    float x, y, z;
};

/// Two triangles over the pixels [left, right) x [top, bottom).
std::vector<Position> Rectangle(float left, float top, float right, float bottom) {
    return {{left, top, 0}, {right, top, 0}, {right, bottom, 0}, {left, bottom, 0}};
}

/// A device that draws red through "Stock_Solid" into a small target, and keeps the events it reports.
class QrnLimits : public testing::TestWithParam<EngineApi> {
protected:
    void SetUp() override {
        Diagnostics::SetListener([this](const Diagnostics::Event& event) {
            if (event.kind == Diagnostics::EventKind::Hazard)
                m_hazards.push_back(event.detail);
            if (event.kind == Diagnostics::EventKind::LimitExceeded)
                m_refusals.push_back(event.detail);
        });
        ACreationParameters parameters;
        parameters.deviceName = Intern(GetParam().device);
        m_device = Sys::CreateVirtualDevice(parameters);
        ASSERT_TRUE(m_device);
        m_target = m_device->Caches().Targets().AcquireTarget({kSize, kSize, EFormat::R8G8B8A8});
        ASSERT_TRUE(m_target);
        m_device->SetTargets({&m_target, 1}, nullptr);
        m_device->SetRasterizerState(MakeRef<ARasterizerState>(RasterizerDesc{.cullMode = ECullMode::None}));
        m_device->Clear({.flags = 1, .color = {0, 0, 0, 1}});
        m_context = MakeRef<ADrawContext>(m_device);
        m_context->ProjMatrix(MakeRef<SharedMatrix>(PixelProjection(kSize, kSize)));
        const Ref<IRenderEffect> effect = m_device->Caches().Effects().Acquire(Intern(kStockSolid));
        ASSERT_TRUE(effect);
        m_instance = effect->NewInstance();
        auto* solid = dynamic_cast<SolidEffectInstance*>(m_instance.Get());
        ASSERT_TRUE(solid);
        solid->ColorSource(ColorSource::kMaterial);
        solid->Color({1, 0, 0, 1});
    }

    void TearDown() override {
        Diagnostics::SetFaults({});
        Diagnostics::SetListener({});
        Diagnostics::LogDraws(false);
        m_instance = nullptr;
        m_context = nullptr;
        m_target = nullptr;
        m_device = nullptr;
        Sys::Reset();
    }

    bool IsDx12() const { return std::wstring_view(GetParam().device) == kVirtualDeviceDx12; }

    Ref<AVertexBuffer> Vertices(const std::vector<Position>& vertices, uint32_t room = 0) {
        const auto count = static_cast<uint32_t>(vertices.size());
        Ref<AVertexBuffer> buffer = m_device->Caches().Buffers().Acquire(AcquireFormat(FormatBit::kPosition), 0,
                                                                         std::max(room, count), nullptr, 1, 2);
        EXPECT_TRUE(buffer);
        if (buffer)
            Write(*buffer, 0, vertices, EMapType::Discard);
        return buffer;
    }

    /// Writes vertices from `first` on through a map of their range.
    static void Write(AVertexBuffer& buffer, uint32_t first, const std::vector<Position>& vertices, EMapType type) {
        const uint32_t words = 3 * static_cast<uint32_t>(vertices.size());
        void* bytes = buffer.Map(0, type, 3 * first, words, 0);
        ASSERT_TRUE(bytes);
        std::memcpy(bytes, vertices.data(), words * 4);
        buffer.Unmap();
    }

    Ref<AIndexBuffer> Indices(const std::vector<uint16_t>& indices) {
        const auto count = static_cast<uint32_t>(indices.size());
        Ref<AIndexBuffer> buffer = m_device->Caches().Buffers().Acquire(count, 0, true, nullptr, 1, 2);
        EXPECT_TRUE(buffer && buffer->Write(0, count, indices.data(), true));
        return buffer;
    }

    /// Draws `count` primitives from index `start` (vertices from vertex `start` without indices) with the red
    /// instance, and submits.
    void Draw(const Ref<AVertexBuffer>& vertices, const Ref<AIndexBuffer>& indices, uint32_t start, uint32_t count,
              uint32_t kind = PrimitiveKind::kTriangleList) {
        const auto item = MakeRef<RenderItem>(nullptr, MakeRef<SimpleMesh>(kind, vertices, indices));
        item->Instance(m_instance);
        ADrawContext& context = *m_context;
        context.ActiveItem(item);
        IRenderEffect& effect = m_instance->Effect();
        effect.Activate(context, 0);
        m_instance->Apply(context);
        for (uint32_t pass = 0; pass < effect.GetPassCount(context); ++pass) {
            effect.ActivatePass(context, pass);
            context.ActiveGeometry()->Draw(context, context.DrawValue(), start, count);
        }
        effect.PassesFinished(context);
        m_device->Flush(EFlush::Submit);
    }

    /// The red pixels of the target, as a string of rows: '#' red, '.' black, '?' anything else.
    std::string RedPixels() {
        const Host::Picture picture = TargetPicture(*m_target, "drawn");
        std::string rows;
        for (int y = 0; y < picture.Height(); ++y) {
            for (int x = 0; x < picture.Width(); ++x)
                rows += picture.At(x, y) == kRed ? '#' : picture.At(x, y) == kBlack ? '.' : '?';
            rows += '\n';
        }
        return rows;
    }

    static std::string Rows(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) {
        std::string rows;
        for (uint32_t y = 0; y < kSize; ++y) {
            for (uint32_t x = 0; x < kSize; ++x)
                rows += x >= left && x < right && y >= top && y < bottom ? '#' : '.';
            rows += '\n';
        }
        return rows;
    }

    static std::size_t Draws() {
        return std::ranges::count(Diagnostics::DrawLog(), Diagnostics::LogKind::Draw, &Diagnostics::LogRecord::kind);
    }

    Ref<AVirtualDevice> m_device;
    Ref<ATarget> m_target;
    Ref<ADrawContext> m_context;
    Ref<EffectInstance> m_instance;
    std::vector<std::string> m_hazards;
    std::vector<std::string> m_refusals;
};

TEST_P(QrnLimits, LoweredCapsAreReportedAndWhatPassesThemIsRefused) {
    Diagnostics::SetFaults({.maxVertexIndex = 3, .maxPrimitiveCount = 2, .maxTextureSize = 64});
    const ADeviceCaps& caps = m_device->Caps();
    EXPECT_EQ(caps.MaxVertexIndex(), 3u);
    EXPECT_EQ(caps.MaxPrimitiveCount(), 2u);
    EXPECT_EQ(caps.MaxTextureWidth(), 64u);
    EXPECT_EQ(caps.MaxTextureHeight(), 64u);

    EXPECT_TRUE(m_device->Caches().Targets().AcquireTarget({64, 64, EFormat::R8G8B8A8}));
    EXPECT_FALSE(m_device->Caches().Targets().AcquireTarget({65, 1, EFormat::R8G8B8A8}));
    EXPECT_FALSE(m_device->Caches().Textures().Acquire({1, 65, EFormat::R8G8B8A8}));
    ASSERT_EQ(m_refusals.size(), 2u);
    EXPECT_EQ(m_refusals[0], "surface of 65 x 1 texels");

    // Vertex 4 lies beyond the highest index; the same vertices drawn from indices 0 to 3 pass.
    Diagnostics::LogDraws(true);
    const Ref<AVertexBuffer> vertices = Vertices({{2, 2, 0}, {6, 2, 0}, {6, 6, 0}, {2, 6, 0}, {0, 0, 0}});
    Draw(vertices, Indices({0, 1, 2, 0, 2, 4}), 0, 2);
    Draw(vertices, nullptr, 0, 5, PrimitiveKind::kPointList);
    Draw(vertices, Indices({0, 1, 2, 0, 2, 3, 0, 1, 3}), 0, 3);
    EXPECT_EQ(Draws(), 0u);
    EXPECT_EQ(m_refusals.size(), 5u);
    EXPECT_EQ(m_refusals[2], "draw that reaches vertex 4");
    EXPECT_EQ(m_refusals[4], "draw of 3 primitives");

    Draw(vertices, Indices({0, 1, 2, 0, 2, 3}), 0, 2);
    EXPECT_EQ(Draws(), 1u);
    EXPECT_EQ(RedPixels(), Rows(2, 2, 6, 6));

    // Unset, the device's own limits hold.
    Diagnostics::SetFaults({});
    EXPECT_EQ(caps.MaxTextureWidth(), 16384u);
    EXPECT_EQ(caps.MaxVertexIndex(), 0x7FFFFFFEu);
    EXPECT_EQ(caps.MaxPrimitiveCount(), 0x7FFFFFFFu);
}

TEST_P(QrnLimits, HeldFencesCompleteOnlyOnceWaitedFor) {
    Diagnostics::SetFaults({.holdFenceCompletion = true});
    const uint64_t first = m_device->InsertFence();
    const uint64_t second = m_device->InsertFence();
    const uint64_t third = m_device->InsertFence();
    // However quick the GPU is, none has completed for the caller.
    EXPECT_FALSE(m_device->IsFenceComplete(first));

    m_device->WaitForFence(second);
    EXPECT_TRUE(m_device->IsFenceComplete(first));
    EXPECT_TRUE(m_device->IsFenceComplete(second));
    EXPECT_FALSE(m_device->IsFenceComplete(third));
    // A flush that waits counts as a wait.
    m_device->Flush(EFlush::Finish);
    EXPECT_TRUE(m_device->IsFenceComplete(third));
    EXPECT_FALSE(m_device->IsFenceComplete(m_device->CurrentFence()));

    // On a lost device every fence completes, so that no caller waits for ever.
    const uint64_t fourth = m_device->InsertFence();
    Diagnostics::SetFaults({.deviceLost = true, .holdFenceCompletion = true});
    EXPECT_TRUE(m_device->IsFenceComplete(fourth));
    Diagnostics::SetFaults({});
    m_device->WaitForFence(fourth);
    EXPECT_TRUE(m_device->IsFenceComplete(fourth));
}

TEST_P(QrnLimits, AMapOverwritingWhatADrawInFlightReadsIsAHazardOnDirect3D12) {
    Diagnostics::SetFaults({.holdFenceCompletion = true});
    // Room for three rectangles; the first is drawn from vertices 0 to 3, with indices 0 to 5.
    const Ref<AVertexBuffer> vertices = Vertices(Rectangle(0, 0, 2, 2), 12);
    const Ref<AIndexBuffer> indices = Indices({0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7});
    Draw(vertices, indices, 0, 2);
    const uint64_t drawn = m_device->CurrentFence() - 1;

    // Appending after what was drawn, as a batch does with no-overwrite maps, is sound; so is the next draw of them.
    Write(*vertices, 4, Rectangle(2, 2, 4, 4), EMapType::NoOverwrite);
    Draw(vertices, indices, 6, 2);
    EXPECT_TRUE(m_hazards.empty()) << m_hazards.front();

    // Writing over the first rectangle while its draw may still run is not, whatever the map type promises.
    for (const EMapType type : {EMapType::NoOverwrite, EMapType::Write, EMapType::Discard})
        Write(*vertices, 3, Rectangle(0, 0, 1, 1), type);
    if (IsDx12()) {
        ASSERT_EQ(m_hazards.size(), 3u);
        EXPECT_TRUE(m_hazards[0].starts_with("map of buffer ")) << m_hazards[0];
        EXPECT_TRUE(m_hazards[0].ends_with(
            std::format(" type 5 writes bytes [36, 84), which the draws of fence {} read in [0, 48)", drawn)))
            << m_hazards[0];
    } else {
        // Direct3D 11 renames what it maps.
        EXPECT_TRUE(m_hazards.empty());
    }
    m_hazards.clear();

    // The index range of a draw counts as well.
    std::vector<uint16_t> again = {0, 1, 2};
    EXPECT_TRUE(indices->Write(10, 2, again.data(), false));
    EXPECT_EQ(m_hazards.size(), IsDx12() ? 1u : 0u);
    m_hazards.clear();

    // Once the fence of the draws has been waited for, the buffers are the CPU's again.
    m_device->WaitForFence(m_device->CurrentFence() - 1);
    Write(*vertices, 0, Rectangle(4, 4, 8, 8), EMapType::Write);
    EXPECT_TRUE(indices->Write(0, 3, again.data(), false));
    EXPECT_TRUE(m_hazards.empty());
}

TEST_P(QrnLimits, AnInstanceStreamIsReadFromItsFirstInstanceOnly) {
    Diagnostics::SetFaults({.holdFenceCompletion = true});
    // Instances 2 and 3 of a stream of eight are read, 12 bytes each.
    const Ref<AVertexBuffer> shape = Vertices(Rectangle(0, 0, 1, 1));
    const Ref<AVertexBuffer> stream = Vertices(std::vector<Position>(8, Position{1, 1, 0}));
    const auto instances = MakeRef<BaseInstanceBuffer>(stream);
    instances->FirstInstance(2);
    const auto mesh =
        MakeRef<InstancedMesh>(PrimitiveKind::kTriangleList, shape, Indices({0, 1, 2, 0, 2, 3}), instances);
    mesh->InstanceCount(2);
    ADrawContext& context = *m_context;
    const auto item = MakeRef<RenderItem>(nullptr, mesh);
    item->Instance(m_instance);
    context.ActiveItem(item);
    // Whether the stock effect draws instances does not matter here: the check notes the ranges of the call.
    m_instance->Effect().Activate(context, 0);
    m_instance->Apply(context);
    m_instance->Effect().ActivatePass(context, 0);
    mesh->Draw(context, 0, 0, 0);
    m_instance->Effect().PassesFinished(context);

    const std::vector<Position> one = {{0, 0, 0}};
    Write(*stream, 1, one, EMapType::NoOverwrite);
    Write(*stream, 4, one, EMapType::NoOverwrite);
    EXPECT_TRUE(m_hazards.empty());
    Write(*stream, 3, one, EMapType::NoOverwrite);
    EXPECT_EQ(m_hazards.size(), IsDx12() ? 1u : 0u);
}

TEST_P(QrnLimits, RefusedMapsAreCountedPerKind) {
    const Ref<AVertexBuffer> vertices = Vertices(Rectangle(2, 2, 6, 6));
    const Ref<AIndexBuffer> indices = Indices({0, 1, 2, 0, 2, 3});
    Diagnostics::SetFaults({.failedVertexMaps = 1, .failedIndexMaps = 2});
    EXPECT_FALSE(vertices->Map(0, EMapType::Write, 0, kWholeRange, 0));
    const std::vector<uint16_t> flipped = {0, 2, 1, 0, 3, 2};
    EXPECT_FALSE(indices->Write(0, 6, flipped.data(), false));
    EXPECT_FALSE(indices->Map(EMapType::Write, 0, kWholeRange, 0));

    EXPECT_EQ(Diagnostics::PendingFaults().failedVertexMaps, 0u);
    EXPECT_EQ(Diagnostics::PendingFaults().failedIndexMaps, 0u);
    EXPECT_TRUE(indices->Write(0, 6, flipped.data(), false));
    ASSERT_TRUE(vertices->Map(0, EMapType::Write, 0, kWholeRange, 0));
    vertices->Unmap();
    Draw(vertices, indices, 0, 2);
    EXPECT_EQ(RedPixels(), Rows(2, 2, 6, 6));
}

// Wine delivers the fault of a copy into such memory to the platform's guard, which ends the copy and no more.
TEST_P(QrnLimits, AMapOfMemoryThatFaultsLosesOnlyThatCopy) {
    const Ref<AVertexBuffer> vertices = Vertices(Rectangle(2, 2, 6, 6));
    const Ref<AIndexBuffer> indices = Indices({0, 1, 2, 0, 2, 3});
    Diagnostics::SetFaults({.noAccessMaps = 1});

    const std::vector<Position> elsewhere = Rectangle(0, 0, 1, 1);
    void* bytes = vertices->Map(0, EMapType::Write, 0, kWholeRange, 0);
    ASSERT_TRUE(bytes);
    EXPECT_FALSE(Vornhelm::Brivant::PAL::SEH::callWithSEH(
        [&] { std::memcpy(bytes, elsewhere.data(), elsewhere.size() * sizeof(Position)); }));
    vertices->Unmap();
    EXPECT_EQ(Diagnostics::PendingFaults().noAccessMaps, 0u);

    // The buffer holds what it held; the next map is the buffer's own.
    Draw(vertices, indices, 0, 2);
    EXPECT_EQ(RedPixels(), Rows(2, 2, 6, 6));
    Write(*vertices, 0, Rectangle(0, 0, 3, 3), EMapType::Write);
    m_device->Clear({.flags = 1, .color = {0, 0, 0, 1}});
    Draw(vertices, indices, 0, 2);
    EXPECT_EQ(RedPixels(), Rows(0, 0, 3, 3));
}

INSTANTIATE_TEST_SUITE_P(Apis, QrnLimits,
                         testing::Values(EngineApi{kVirtualDeviceDx11.data(), false},
                                         EngineApi{kVirtualDeviceDx12.data(), false}),
                         ApiName);

}  // namespace
}  // namespace Brivant::Graphics::Testing
