/*
 * Checks clears, copies, presents, fences, caches and resource release on virtual devices, mostly
 * by reading pixels back and comparing them with an expected rectangle. A shared fixture creates
 * the device named by the test parameter. Its teardown then demands that live objects are back at
 * their starting count and device memory is at zero, so a reference that outlives its test fails
 * it. The main suite runs on both Direct3D 11 and 12, while two derived fixtures hold tests that
 * look at one API's native objects or states.
 */
#include <pal/views.h>
#include <qrn/diagnostics.h>
#include <qrn/object_model.h>
#include <qrn/sys.h>

#include <d3d11.h>
#include <d3d12.h>
#include <gtest/gtest.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace Brivant::Graphics::Testing {
namespace {

using namespace QRN::Devices;
using Microsoft::WRL::ComPtr;
using QRN::Objects::Intern;
using QRN::Objects::MakeRef;
namespace Diagnostics = QRN::Diagnostics;
namespace PAL = Vornhelm::Brivant::PAL;

constexpr SurfaceDesc kSurface{16, 12, EFormat::R8G8B8A8};
constexpr ClearValues kRed{.flags = 1, .color = {1, 0, 0, 1}};
constexpr ClearValues kBlue{.flags = 1, .color = {0, 0, 1, 1}};
// Texels are read as little-endian integers, so the bytes FF 00 00 FF of opaque red in R8G8B8A8
// become 0xFF0000FF, and opaque blue becomes 0xFFFF0000.
constexpr uint32_t kRedTexel = 0xFF0000FF;
constexpr uint32_t kBlueTexel = 0xFFFF0000;

// Expects tightly packed rows of four-byte texels. In a frame 16 wide, x = 3, y = 2 starts at byte
// (2 * 16 + 3) * 4 = 140. An offset past the end throws from at().
uint32_t TexelAt(const FrameData& frame, LONG x, LONG y) {
    uint32_t texel = 0;
    std::memcpy(&texel, &frame.bytes.at((y * frame.width + x) * 4), 4);
    return texel;
}

/// Whether the frame is `inside` within the rectangle and `outside` everywhere else.
testing::AssertionResult Shows(const FrameData* frame, RECT rect, uint32_t inside, uint32_t outside) {
    // Lets callers pass the result of GetFrameData() straight in; a null frame becomes a test
    // failure and is not dereferenced.
    if (!frame)
        return testing::AssertionFailure() << "no frame";
    for (LONG y = 0; y < LONG(frame->height); ++y) {
        for (LONG x = 0; x < LONG(frame->width); ++x) {
            const uint32_t texel = TexelAt(*frame, x, y);
            // PtInRect leaves out the right and bottom edges, so {3, 2, 9, 7} covers 6 x 5 texels.
            // An empty rectangle contains no point, which makes the whole frame count as outside.
            if (texel != (PtInRect(&rect, {x, y}) ? inside : outside))
                return testing::AssertionFailure() << x << ", " << y << " is " << texel;
        }
    }
    return testing::AssertionSuccess();
}

class QrnDevice : public testing::TestWithParam<std::wstring> {
protected:
    void SetUp() override {
        // Taken before the device exists, so that teardown can tell whether the device and its
        // objects have all gone.
        m_liveObjects = QRN::Objects::ARefCounted::LiveObjects();
        m_parameters.deviceName = Intern(GetParam());
        m_device = Sys::CreateVirtualDevice(m_parameters);
        ASSERT_TRUE(m_device);
    }

    void TearDown() override {
        // Faults are cleared first, since a fatal assertion may have left them set. The device
        // goes before the reset, and the counts are read last, when nothing should still be held.
        Diagnostics::SetFaults({});
        m_device = nullptr;
        Sys::Reset();
        EXPECT_EQ(QRN::Objects::ARefCounted::LiveObjects(), m_liveObjects);
        EXPECT_EQ(QRN::Objects::ObjModel::MemoryMonitor().GetUsedDeviceMemory(), 0u);
    }

    Ref<ATarget> BindNewTarget(const SurfaceDesc& desc = kSurface, const Ref<ATarget>& depth = nullptr) {
        const Ref<ATarget> target = m_device->Caches().Targets().AcquireTarget(desc);
        // The single reference is passed as a span of one colour target; without a second argument
        // no depth target is bound.
        m_device->SetTargets({&target, 1}, depth);
        return target;
    }

    ACreationParameters m_parameters;
    Ref<AVirtualDevice> m_device;
    std::size_t m_liveObjects = 0;
};

TEST_P(QrnDevice, RectangleClearCoversExactlyItsPixels) {
    // Rectangles are clipped to the 16 x 12 surface: {-5, 8} to {4, 99} becomes {0, 8, 4, 12}.
    // Reversed corners, or a rectangle wholly off the surface, clear nothing.
    const struct {
        Pixel topLeft, bottomRight;
        RECT expected;
    } cases[] = {
        {{3, 2}, {9, 7}, {3, 2, 9, 7}},
        {{15, 11}, {16, 12}, {15, 11, 16, 12}},
        {{-5, 8}, {4, 99}, {0, 8, 4, 12}},
        {{9, 2}, {3, 7}, {}},
        {{20, 0}, {30, 5}, {}},
    };
    ASSERT_TRUE(m_device->Caps().SupportsSampleCount(4));
    for (const uint32_t samples : {1u, 4u}) {
        const Ref<ATarget> target = BindNewTarget({16, 12, EFormat::R8G8B8A8, samples});
        ASSERT_TRUE(target);
        // None of this may affect a clear.
        m_device->SetRasterizerState(
            MakeRef<ARasterizerState>(RasterizerDesc{.cullMode = ECullMode::Front, .scissor = true}));
        m_device->SetBlendState(MakeRef<ABlendState>(BlendDesc{true, EBlend::Zero, EBlend::One}));
        // A clear that obeyed this scissor would touch just the texel at 0, 0 and leave the
        // expected rectangles unfilled.
        m_device->ScissorRect(Box{0, 0, 1, 1});
        for (const auto& [topLeft, bottomRight, expected] : cases) {
            // The full blue clear wipes the red of the previous case, which would otherwise show
            // outside the next rectangle.
            m_device->Clear(kBlue);
            m_device->Clear(topLeft, bottomRight, kRed);
            EXPECT_TRUE(Shows(target->GetFrameData(), expected, kRedTexel, kBlueTexel)) << samples << " samples";
        }
    }
}

TEST_P(QrnDevice, CopiesIntoTheWindowAndPresentsEveryBuffer) {
    const HWND window = PAL::CreateDummyView(16, 12, GetModuleHandleW(nullptr), nullptr);
    TargetCache& cache = m_device->Caches().Targets();
    const Ref<ATarget> target = BindNewTarget();
    // A second round shows that giving a presentable target back frees its window.
    for (int round = 0; round < 2; ++round) {
        const Ref<APresentableTarget> presentable = cache.AcquirePresentableTarget(window, kSurface);
        ASSERT_TRUE(presentable);
        // The red strip grows by one texel a frame, 1, 2, then 3 wide, so a stale buffer shows up
        // as a strip of the wrong width.
        for (LONG frame = 1; frame <= 3; ++frame) {
            m_device->Clear(kBlue);
            m_device->Clear({0, 0}, {frame, 1}, kRed);
            ASSERT_TRUE(m_device->CopyToPresentable(*target, *presentable));
            EXPECT_TRUE(Shows(presentable->GetFrameData(), {0, 0, frame, 1}, kRedTexel, kBlueTexel));
            EXPECT_EQ(presentable->Present(), EPresentResult::Presented);
        }
        // An 8 x 8 source does not match the 16 x 12 presentable target, and the copy must be
        // refused.
        EXPECT_FALSE(m_device->CopyToPresentable(*cache.AcquireTarget({8, 8, EFormat::R8G8B8A8}), *presentable));
        if (round == 1) {
            // Left to the last round because the device is lost afterwards: its native device is
            // there before the present and null after it.
            Diagnostics::SetFaults({.loseDeviceAtPresent = true});
            EXPECT_NE(m_device->NativeDevice(), nullptr);
            EXPECT_EQ(presentable->Present(), EPresentResult::DeviceLost);
            EXPECT_EQ(m_device->NativeDevice(), nullptr);
        }
        // Has to happen before the next round asks for the same window again, and before the
        // window is destroyed.
        cache.GiveBack(presentable.Get());
    }
    PAL::DestroyDummyView(window);
}

TEST_P(QrnDevice, FencesCompleteOnlyOnceSubmitted) {
    const Ref<ATarget> target = BindNewTarget();
    const Ref<ATexture> texture = m_device->Caches().Textures().Acquire(kSurface);
    ASSERT_TRUE(texture);
    m_device->Clear(kRed);
    ASSERT_TRUE(m_device->CopyToTexture(*target, *texture));
    // Cleared after the copy was recorded, so the texture must still hold red; blue in it would
    // mean the two ran out of order.
    m_device->Clear(kBlue);

    // This fence belongs to work not yet submitted, so it is incomplete. Waiting on it must submit
    // that work, or the wait could not end.
    const uint64_t open = m_device->CurrentFence();
    EXPECT_FALSE(m_device->IsFenceComplete(open));
    m_device->WaitForFence(open);
    EXPECT_TRUE(m_device->IsFenceComplete(open));

    const uint64_t inserted = m_device->InsertFence();
    EXPECT_GT(inserted, open);
    // Inserting a fence moves the current one past it, so later work is tracked by a higher value.
    EXPECT_GT(m_device->CurrentFence(), inserted);
    m_device->Flush(EFlush::Finish);
    EXPECT_TRUE(m_device->IsFenceComplete(inserted));

    FrameData copy;
    ASSERT_TRUE(texture->Read(copy));
    EXPECT_TRUE(Shows(&copy, {}, 0, kRedTexel));
}

TEST_P(QrnDevice, CachesRefuseTheImpossibleAndShareEqualStates) {
    ACacheManager& caches = m_device->Caches();
    // In turn: zero width, a width one above Direct3D's 16384 limit, an unknown format, zero
    // samples, and a sample count of 7.
    for (const SurfaceDesc& desc : {SurfaceDesc{0, 4, EFormat::R8G8B8A8}, SurfaceDesc{16385, 4, EFormat::R8G8B8A8},
                                    SurfaceDesc{4, 4, EFormat::Unknown}, SurfaceDesc{4, 4, EFormat::R8G8B8A8, 0},
                                    SurfaceDesc{4, 4, EFormat::R8G8B8A8, 7}})
        EXPECT_FALSE(caches.Targets().AcquireTarget(desc));
    EXPECT_FALSE(caches.Targets().AcquirePresentableTarget(nullptr, kSurface));

    // Both creation faults are set so that the same lines serve either API. The target fault
    // counts down: the first request is refused and the second succeeds.
    Diagnostics::SetFaults({.refusedTargets = 1, .failDx11Creation = true, .failDx12Creation = true});
    EXPECT_FALSE(Sys::CreateVirtualDevice(m_parameters));
    EXPECT_FALSE(caches.Targets().AcquireTarget(kSurface));
    EXPECT_TRUE(caches.Targets().AcquireTarget(kSurface));
    // One surface of 16 * 12 texels at 4 bytes is 768 bytes. It still counts although the test
    // kept no reference, and the refused requests added nothing.
    EXPECT_EQ(QRN::Objects::ObjModel::MemoryMonitor().GetUsedDeviceMemory(), 16u * 12 * 4);

    const Ref<ABuffer> buffer = caches.Buffers().Acquire({.byteSize = 64});
    ASSERT_TRUE(buffer);
    const std::span<std::byte> bytes = buffer->Map(EMapType::Discard);
    EXPECT_EQ(bytes.size(), 64u);
    std::ranges::fill(bytes, std::byte{1});
    buffer->Unmap();

    const auto blend = [&](bool enabled) {
        // A fresh state object is made on each call, so equal results can come only from the cache
        // matching descriptions.
        return caches.RenderStates().Acquire(*MakeRef<ABlendState>(BlendDesc{enabled}));
    };
    EXPECT_EQ(blend(true), blend(true));
    EXPECT_NE(blend(true), blend(false));
    const auto sampler = [&] { return caches.SamplerStates().Acquire(EFilter::Point, EAddressMode::Unspecified); };
    // With an unspecified address mode the sampler is not shared. Both references are alive during
    // the comparison, so the addresses cannot match through reuse.
    EXPECT_NE(sampler(), sampler());
}

TEST_P(QrnDevice, EveryReleaseOfADevicesResourcesIsCountedOnceBeforeItsCallbacksRun) {
    using QRN::Objects::ObjModel;
    // The count is shared by the whole process, so the checks are made relative to this starting
    // value.
    const uint64_t before = ObjModel::ReleaseCount();
    uint64_t seen = 0;
    // Captures nothing and gets its destination through the pointer, so the same pointer and
    // function pair can identify the callback again on removal.
    const auto record = [](void* into, AVirtualDevice&) { *static_cast<uint64_t*>(into) = ObjModel::ReleaseCount(); };
    m_device->ReleasingDelegates().Add(&seen, record);
    m_device->ReleaseResources();
    EXPECT_EQ(ObjModel::ReleaseCount(), before + 1);
    EXPECT_EQ(seen, before + 1) << "a callback that pools objects sees the new count";
    m_device->RestoreResources();
    EXPECT_EQ(ObjModel::ReleaseCount(), before + 1) << "a restore is no release";
    m_device->ReleaseResources();
    m_device->RestoreResources();
    EXPECT_EQ(ObjModel::ReleaseCount(), before + 2);
    // The callback points at a local variable and must be removed before the test returns, because
    // teardown destroys the device afterwards.
    m_device->ReleasingDelegates().Remove(&seen, record);
}

INSTANTIATE_TEST_SUITE_P(Apis, QrnDevice,
                         testing::Values(std::wstring(kVirtualDeviceDx11), std::wstring(kVirtualDeviceDx12)),
                         [](const auto& info) { return info.param == kVirtualDeviceDx11 ? "Dx11" : "Dx12"; });

// Copies the depth target into a staging texture the CPU can read. CopyResource needs matching
// dimensions and compatible formats, so this works just for 16 x 12 D24S8 targets with a single
// sample.
FrameData ReadDepth(ID3D11Device& device, const ATarget& depth) {
    const D3D11_TEXTURE2D_DESC desc{
        16, 12, 1, 1, DXGI_FORMAT_D24_UNORM_S8_UINT, {1, 0}, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0};
    ComPtr<ID3D11DeviceContext> context;
    device.GetImmediateContext(&context);
    ComPtr<ID3D11Texture2D> staging;
    EXPECT_HRESULT_SUCCEEDED(device.CreateTexture2D(&desc, nullptr, &staging));
    context->CopyResource(staging.Get(), static_cast<ID3D11Resource*>(depth.NativeResource()));
    D3D11_MAPPED_SUBRESOURCE mapped{};
    EXPECT_HRESULT_SUCCEEDED(context->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped));
    FrameData frame{16, 12, EFormat::D24S8, std::vector<std::byte>(16 * 12 * 4)};
    // The mapped rows may be padded, so each is copied on its own: 16 texels of 4 bytes make 64,
    // packed tightly for TexelAt.
    for (std::size_t row = 0; row < 12; ++row)
        std::memcpy(&frame.bytes[row * 64], static_cast<const std::byte*>(mapped.pData) + row * mapped.RowPitch, 64);
    context->Unmap(staging.Get(), 0);
    return frame;
}

class QrnSharedContext : public QrnDevice {};
class QrnSharedQueue : public QrnDevice {};

TEST_P(QrnSharedContext, DepthRectangleClearLeavesStencilAndTheUsersBindingsAlone) {
    const Ref<ATarget> depth = m_device->Caches().Targets().AcquireTarget({16, 12, EFormat::D24S8});
    const Ref<ATarget> usersTarget = m_device->Caches().Targets().AcquireTarget(kSurface);
    BindNewTarget(kSurface, depth);

    // The static cast holds because this suite is instantiated for Direct3D 11 alone.
    auto* native = static_cast<ID3D11Device*>(m_device->NativeDevice());
    ComPtr<ID3D11DeviceContext> context;
    native->GetImmediateContext(&context);
    auto* usersView = static_cast<ID3D11RenderTargetView*>(usersTarget->TargetView());
    // Binds another view directly on the native context, without depth. The following clears must
    // still reach the device's own depth target and then leave this binding in place.
    context->OMSetRenderTargets(1, &usersView, nullptr);

    // The order of depth and stencil in a texel is the runtime's business, so whole clears supply the two values.
    m_device->Clear({.flags = 6, .depth = 1.0f, .stencil = 5});
    const uint32_t farTexel = TexelAt(ReadDepth(*native, *depth), 0, 0);
    m_device->Clear({.flags = 6, .depth = 0.0f, .stencil = 5});
    const uint32_t nearTexel = TexelAt(ReadDepth(*native, *depth), 0, 0);
    ASSERT_NE(farTexel, nearTexel);

    // Stencil 9 is a decoy. Were it written, texels inside the rectangle would differ from
    // farTexel, which was captured with stencil 5.
    m_device->Clear({3, 2}, {9, 7}, {.flags = 2, .depth = 1.0f, .stencil = 9});
    const FrameData frame = ReadDepth(*native, *depth);
    EXPECT_TRUE(Shows(&frame, {3, 2, 9, 7}, farTexel, nearTexel));

    ComPtr<ID3D11RenderTargetView> boundView;
    // The call adds a reference to the view it returns, which the ComPtr releases.
    context->OMGetRenderTargets(1, &boundView, nullptr);
    EXPECT_EQ(boundView.Get(), usersView);
}

TEST_P(QrnSharedQueue, TargetRecordsItsStateForBothUsers) {
    const Ref<ATarget> target = BindNewTarget();
    EXPECT_NE(dynamic_cast<VirtualDeviceNextGen&>(*m_device).DirectCommandQueue(), nullptr);
    EXPECT_EQ(target->ResourceState(), D3D12_RESOURCE_STATE_RENDER_TARGET);
    // Reading the frame back leaves the target in the copy source state, and the next clear has to
    // move it back to render target.
    ASSERT_TRUE(target->GetFrameData());
    EXPECT_EQ(target->ResourceState(), D3D12_RESOURCE_STATE_COPY_SOURCE);
    m_device->Clear(kRed);
    EXPECT_EQ(target->ResourceState(), D3D12_RESOURCE_STATE_RENDER_TARGET);
}

// Each derived fixture is paired with the one API its tests need; under the other, the native
// casts would not hold.
INSTANTIATE_TEST_SUITE_P(Dx11, QrnSharedContext, testing::Values(std::wstring(kVirtualDeviceDx11)));
INSTANTIATE_TEST_SUITE_P(Dx12, QrnSharedQueue, testing::Values(std::wstring(kVirtualDeviceDx12)));

}  // namespace
}  // namespace Brivant::Graphics::Testing
