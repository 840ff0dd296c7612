/*
 * Picks a factory by API kind, has it make a device, and remembers the kind asked for so that
 * later callers can query it.
 */
#include "engine/device_factory.h"

#include <atomic>

#include "engine/d3d11/factory.h"
#include "engine/d3d12/factory.h"

namespace Brivant::Graphics::Engine {
namespace {

std::atomic<DeviceApiKind> g_deviceApiKind = DeviceApiKind::D3D11;

// One factory of each type, built on first use and kept until the program exits; callers get a
// borrowed pointer.
template <typename Factory>
BGDeviceFactory* Instance() {
    static Factory factory;
    return &factory;
}

BGDeviceFactory* FactoryOf(DeviceApiKind kind) {
    switch (kind) {
        case DeviceApiKind::D3D11: return Instance<BGDeviceFactory_D3D11>();
        case DeviceApiKind::SoftwareD3D11: return Instance<BGDeviceFactory_SWD3D11>();
        case DeviceApiKind::D3D12: return Instance<BGDeviceFactory_D3D12>();
        case DeviceApiKind::SoftwareD3D12: return Instance<BGDeviceFactory_SWD3D12>();
    }
    return nullptr;
}

}  // namespace

GIAutoPtrT<BGDeviceInterface> SelectDevice(void* nativeDevice, DeviceApiKind kind) {
    // Stored before the attempt, so it changes even when the result is null.
    g_deviceApiKind = kind;
    BGDeviceFactory* factory = FactoryOf(kind);
    return factory ? factory->CreateDevice(nativeDevice) : nullptr;
}

DeviceApiKind GetDeviceApiKind() {
    return g_deviceApiKind;
}

}  // namespace Brivant::Graphics::Engine
