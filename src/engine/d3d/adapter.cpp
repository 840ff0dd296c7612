#include "engine/d3d/adapter.h"

#include <wrl/client.h>

#include <bit>
#include <optional>

#include "base/hresult.h"
#include "engine/device_caps.h"

namespace Brivant::Graphics::Engine {
namespace {

/// Enumeration may hand out a new object for an adapter each time, so adapters are told apart by their id.
std::optional<uint64_t> IdOf(IDXGIAdapter* adapter) {
    DXGI_ADAPTER_DESC desc{};
    if (!adapter || Failed(adapter->GetDesc(&desc)))
        return std::nullopt;
    return std::bit_cast<uint64_t>(desc.AdapterLuid);
}

}  // namespace

uint32_t FindAdapterIndex(IDXGIFactory* factory, IDXGIAdapter* adapter) {
    const std::optional<uint64_t> id = IdOf(adapter);
    if (!factory || !id)
        return BGDeviceCaps::kNoAdapter;
    for (uint32_t index = 0;; ++index) {
        Microsoft::WRL::ComPtr<IDXGIAdapter> candidate;
        if (Failed(factory->EnumAdapters(index, &candidate)))
            return BGDeviceCaps::kNoAdapter;
        if (IdOf(candidate.Get()) == id)
            return index;
    }
}

}  // namespace Brivant::Graphics::Engine
