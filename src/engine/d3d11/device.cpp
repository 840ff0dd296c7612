/*
 * Connects the device object to its back end, answers capability queries from the native device
 * and presents swap chains. The results of presenting and of the removal query go through the same
 * translation into a `BGDeviceStatus`.
 */
#include "engine/d3d11/device.h"

#include "base/hresult.h"
#include "engine/d3d/adapter.h"
#include "engine/d3d/translation.h"
#include "engine/d3d11/targets.h"

namespace Brivant::Graphics::Engine {
namespace {

class BGDeviceCapsImpl_D3D11 final : public BGDeviceCaps {
public:
    explicit BGDeviceCapsImpl_D3D11(GIDeviceD3D11& device) : m_device(&device) {}

    uint32_t GetAdapterIndex() const override { return FindAdapterIndex(m_device->Factory(), m_device->Adapter()); }

private:
    uint32_t QueryFormatSupport(DXGI_FORMAT format) const override {
        UINT support = 0;
        // A failed query counts as no support at all, an empty mask.
        return Succeeded(m_device->Native().CheckFormatSupport(format, &support)) ? support : 0;
    }

    std::optional<uint32_t> QueryQualityLevels(DXGI_FORMAT format, uint32_t sampleCount) const override {
        UINT levels = 0;
        // An empty optional keeps a failed query apart from a successful one with 0 levels, which
        // means that the format cannot be used with that sample count.
        if (Failed(m_device->Native().CheckMultisampleQualityLevels(format, sampleCount, &levels)))
            return std::nullopt;
        return levels;
    }

    GIAutoPtrT<GIDeviceD3D11> m_device;
};

}  // namespace

BGDeviceImpl_D3D11::BGDeviceImpl_D3D11(GIDeviceD3D11& backend) : m_backend(&backend) {
    SetCaps(MakeRef<BGDeviceCapsImpl_D3D11>(backend));
}

BGDeviceStatus BGDeviceImpl_D3D11::GetDeviceStatus() const {
    return ToDeviceStatus(Native().GetDeviceRemovedReason());
}

BGDeviceStatus BGDeviceImpl_D3D11::Present(BGTarget* target, uint32_t syncInterval, uint32_t /*flags*/) {
    // A null target, or one that is not a swap chain, is skipped and still answers `Ok`.
    const auto* swapChain = BackendAs<GISwapChainD3D11>(target);
    return swapChain ? ToDeviceStatus(swapChain->Native().Present(syncInterval, 0)) : BGDeviceStatus::Ok;
}

}  // namespace Brivant::Graphics::Engine
