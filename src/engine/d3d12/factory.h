#pragma once

#include "engine/device_factory.h"

namespace Brivant::Graphics::Engine {

/// Direct3D 12 on the first adapter that has feature level 11_0.
class BGDeviceFactory_D3D12 final : public BGDeviceFactory {
public:
    GIAutoPtrT<BGDeviceInterface> CreateDevice(void* nativeDevice) override;
};

/// Direct3D 12 on the software adapter.
class BGDeviceFactory_SWD3D12 final : public BGDeviceFactory {
public:
    GIAutoPtrT<BGDeviceInterface> CreateDevice(void* nativeDevice) override;
};

}  // namespace Brivant::Graphics::Engine
