// A multisampled target of the engine, wrapped by the device layer as the 3D device wraps its screen target: its
// copy into a single-sampled resource, such as the swap chain's buffer, is a resolve, of a part through a resolved
// copy; a part copied into it is refused, since a copy that the runtime refuses would cost the whole command list.
#include <vector>

#include "d3d12_fixture.h"
#include "engine/d3d12/native.h"

namespace Brivant::Graphics::Testing {
namespace {

constexpr UINT kSide = 8;
constexpr UINT kSamples = 4;

class MultisampledCopies : public D3D12Test {
protected:
    void SetUp() override {
        D3D12Test::SetUp();
        ID3D12Device& device = Backend().Native();
        const D3D12_RESOURCE_DESC desc = {
            .Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D,
            .Width = kSide,
            .Height = kSide,
            .DepthOrArraySize = 1,
            .MipLevels = 1,
            .Format = DXGI_FORMAT_R8G8B8A8_UNORM,
            .SampleDesc = {.Count = kSamples},
            .Flags = D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET,
        };
        m_resource = CreateCommittedResource(device, D3D12_HEAP_TYPE_DEFAULT, desc, D3D12_RESOURCE_STATE_RENDER_TARGET,
                                             L"multisampled");
        ASSERT_TRUE(m_resource);
        const D3D12_DESCRIPTOR_HEAP_DESC heap = {D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1};
        ASSERT_TRUE(SUCCEEDED(device.CreateDescriptorHeap(&heap, IID_PPV_ARGS(&m_views))));
        const D3D12_CPU_DESCRIPTOR_HANDLE view = m_views->GetCPUDescriptorHandleForHeapStart();
        device.CreateRenderTargetView(m_resource.Get(), nullptr, view);
        GIAutoPtrT<GITarget> backend;
        ASSERT_TRUE(
            m_device->CreateRenderTarget(reinterpret_cast<void*>(view.ptr), nullptr, m_resource.Get(), backend));
        m_target = MakeRef<BGTarget>(m_device.Get(), nullptr, backend);
    }

    ComPtr<ID3D12Resource> m_resource;
    ComPtr<ID3D12DescriptorHeap> m_views;
    GIAutoPtrT<BGTarget> m_target;
};

// A red box over blue whose right edge runs through the centres of column 4, so that two of the four samples of
// each of its pixels lie inside: resolved, column 4 is the mean of red and blue. A copy of one sample would give it
// either colour.
TEST_F(MultisampledCopies, ACopyIntoASingleSampledTextureResolvesWholeOrInPart) {
    Scene scene(m_device);
    scene.Use(BGSlot::Target(0), m_target);
    scene.pass.Bind(BGSlot::ZBuffer(), nullptr);
    m_device->ClearTarget(m_target, ToColor(kBlue));
    scene.DrawBox({0, 0, 4.5f, float(kSide)}, kRed);

    const auto texture = MakeTexture({.width = kSide, .height = kSide});
    ASSERT_TRUE(m_device->CopyTexture(texture, kWholeResource, m_target, kWholeResource));
    const Picture resolved = ReadPixels(texture, kSide, kSide);
    for (int y = 0; y < int(kSide); ++y) {
        for (int x = 0; x < int(kSide); ++x) {
            const uint32_t expected = x < 4 ? kRed : x == 4 ? 0xFF800080 : kBlue;
            EXPECT_THAT(resolved.At(x, y), IsWithinOneOf(expected)) << x << ", " << y;
        }
    }

    // A part goes through a resolved copy: columns 3 to 5 of the box, put at column 0 of a green texture. A part
    // copied into the multisampled target is refused, and recorded as nothing.
    // Green is the same word in either byte order.
    const std::vector<uint32_t> greens(kSide * kSide, kGreen);
    const void* const levels[] = {greens.data()};
    const auto green = MakeTexture({.width = kSide, .height = kSide, .rowPitch = 4 * kSide}, levels);
    ASSERT_TRUE(m_device->CopyTexture(green, 0, m_target, 0, {3, 0, 0}, {6, kSide, 1}, {0, 0, 0}));
    EXPECT_FALSE(m_device->CopyTexture(m_target, 0, green, 0, {0, 0, 0}, {2, 2, 1}, {0, 0, 0}));
    const Picture part = ReadPixels(green, kSide, kSide);
    for (int y = 0; y < int(kSide); ++y) {
        for (int x = 0; x < int(kSide); ++x) {
            const uint32_t expected = x == 0 ? kRed : x == 1 ? 0xFF800080 : x == 2 ? kBlue : kGreen;
            EXPECT_THAT(part.At(x, y), IsWithinOneOf(expected)) << x << ", " << y;
        }
    }
    EXPECT_EQ(Backend().Native().GetDeviceRemovedReason(), S_OK);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
