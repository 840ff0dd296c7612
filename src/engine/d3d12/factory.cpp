/*
 * Creates a Direct3D 12 device or takes over one that the caller has. Both factories go through
 * WrapOrCreate and differ only in the kind they pass, which counts only when no native device is
 * given. A failure at any step comes back as null.
 */
#include "engine/d3d12/factory.h"

#include "base/hresult.h"
#include "engine/d3d12/device.h"

namespace Brivant::Graphics::Engine {
namespace {

ComPtr<ID3D12Device2> CreateOnAdapter(const ComPtr<IDXGIAdapter1>& adapter) {
    // Looked up once and kept, a failed lookup included.
    static const auto createDevice = FindD3D12Function<decltype(&D3D12CreateDevice)>("D3D12CreateDevice");
    ComPtr<IDXGIAdapter4> adapter4;
    ComPtr<ID3D12Device2> device;
    if (!createDevice || Failed(adapter.As(&adapter4)) ||
        Failed(createDevice(adapter4.Get(), D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&device))))
        return nullptr;
    return device;
}

ComPtr<ID3D12Device2> CreateNativeDevice(DeviceApiKind kind) {
    ComPtr<IDXGIFactory4> factory;
    if (Failed(CreateDXGIFactory2(0, IID_PPV_ARGS(&factory))))
        return nullptr;

    ComPtr<IDXGIAdapter1> adapter;
    // The software kind has a single candidate and does not fall back to hardware.
    if (kind == DeviceApiKind::SoftwareD3D12)
        return Succeeded(factory->EnumWarpAdapter(IID_PPV_ARGS(&adapter))) ? CreateOnAdapter(adapter) : nullptr;

    // Enumeration fails past the last adapter, which ends the loop. An adapter that cannot give a
    // device is passed over and released before the next is stored.
    for (UINT index = 0; Succeeded(factory->EnumAdapters1(index, adapter.ReleaseAndGetAddressOf())); ++index) {
        if (const ComPtr<ID3D12Device2> device = CreateOnAdapter(adapter))
            return device;
    }
    return nullptr;
}

GIAutoPtrT<GIDeviceD3D12> CreateGIDeviceD3D12(void* nativeDevice, DeviceApiKind kind) {
    ComPtr<ID3D12Device2> device;
    // A given device must offer ID3D12Device2; `kind` is not consulted for it.
    if (!nativeDevice)
        device = CreateNativeDevice(kind);
    else if (Failed(static_cast<IUnknown*>(nativeDevice)->QueryInterface(IID_PPV_ARGS(&device))))
        return nullptr;
    return device ? GIDeviceD3D12::Create(*device.Get()) : nullptr;
}

GIAutoPtrT<BGDeviceInterface> WrapOrCreate(void* nativeDevice, DeviceApiKind kind) {
    const GIAutoPtrT<GIDeviceD3D12> backend = CreateGIDeviceD3D12(nativeDevice, kind);
    return backend ? MakeRef<BGDeviceImpl_D3D12>(*backend) : nullptr;
}

}  // namespace

GIAutoPtrT<BGDeviceInterface> BGDeviceFactory_D3D12::CreateDevice(void* nativeDevice) {
    return WrapOrCreate(nativeDevice, DeviceApiKind::D3D12);
}

GIAutoPtrT<BGDeviceInterface> BGDeviceFactory_SWD3D12::CreateDevice(void* nativeDevice) {
    return WrapOrCreate(nativeDevice, DeviceApiKind::SoftwareD3D12);
}

}  // namespace Brivant::Graphics::Engine
