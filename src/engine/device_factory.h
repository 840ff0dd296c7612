#pragma once

#include "engine/device_interface.h"
#include "engine/enums.h"

namespace Brivant::Graphics::Engine {

/// Makes the devices of one `DeviceApiKind`.
class BGDeviceFactory : public virtual GIRefCounted {
public:
    /// Wraps `nativeDevice` (an `ID3D11Device` or an `ID3D12Device2`), or creates one for null. Null on failure.
    virtual GIAutoPtrT<BGDeviceInterface> CreateDevice(void* nativeDevice) = 0;
};

/// A new device of that kind, or null: never one of another kind.
GIAutoPtrT<BGDeviceInterface> SelectDevice(void* nativeDevice, DeviceApiKind kind);

/// The kind that `SelectDevice` was last asked for.
DeviceApiKind GetDeviceApiKind();

constexpr bool IsD3D12(DeviceApiKind kind) {
    return kind == DeviceApiKind::D3D12 || kind == DeviceApiKind::SoftwareD3D12;
}

}  // namespace Brivant::Graphics::Engine
