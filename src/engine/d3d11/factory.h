#pragma once

#include "engine/device_factory.h"

namespace Brivant::Graphics::Engine {

/// Direct3D 11 at feature level 11_0, on the default adapter.
class BGDeviceFactory_D3D11 final : public BGDeviceFactory {
public:
    GIAutoPtrT<BGDeviceInterface> CreateDevice(void* nativeDevice) override;
};

/// Direct3D 11 at feature level 11_0, on the software rasteriser.
class BGDeviceFactory_SWD3D11 final : public BGDeviceFactory {
public:
    GIAutoPtrT<BGDeviceInterface> CreateDevice(void* nativeDevice) override;
};

}  // namespace Brivant::Graphics::Engine
