/*
 * Wraps a native Direct3D 11 device as an engine device, or makes one first if none is given; null
 * means that this failed. The two factories differ in the driver type alone, which matters only
 * for a device made here.
 */
#include "engine/d3d11/factory.h"

#include "base/hresult.h"
#include "engine/d3d11/device.h"

namespace Brivant::Graphics::Engine {
namespace {

ComPtr<ID3D11Device> CreateD3D11Device(D3D_DRIVER_TYPE driverType) {
    // The only level asked for, so creation fails on an adapter below it instead of giving a
    // lesser device.
    constexpr D3D_FEATURE_LEVEL kFeatureLevel = D3D_FEATURE_LEVEL_11_0;
    ComPtr<ID3D11Device> device;
    if (Failed(D3D11CreateDevice(nullptr, driverType, nullptr, 0, &kFeatureLevel, 1, D3D11_SDK_VERSION, &device,
                                 nullptr, nullptr)))
        return nullptr;
    return device;
}

GIAutoPtrT<BGDeviceInterface> WrapOrCreate(void* nativeDevice, D3D_DRIVER_TYPE driverType) {
    // The ComPtr adds a reference of its own, so the caller keeps the one it has.
    ComPtr<ID3D11Device> device = static_cast<ID3D11Device*>(nativeDevice);
    if (!device)
        device = CreateD3D11Device(driverType);
    if (!device)
        return nullptr;
    return MakeRef<BGDeviceImpl_D3D11>(*MakeRef<GIDeviceD3D11>(*device.Get()));
}

}  // namespace

GIAutoPtrT<BGDeviceInterface> BGDeviceFactory_D3D11::CreateDevice(void* nativeDevice) {
    return WrapOrCreate(nativeDevice, D3D_DRIVER_TYPE_HARDWARE);
}

GIAutoPtrT<BGDeviceInterface> BGDeviceFactory_SWD3D11::CreateDevice(void* nativeDevice) {
    return WrapOrCreate(nativeDevice, D3D_DRIVER_TYPE_WARP);
}

}  // namespace Brivant::Graphics::Engine
