// Bases for fakes of the runtime's interfaces, where the runtime at hand has none or cannot be made to fail.
#pragma once

#include <d3d12.h>

namespace Brivant::Graphics::Testing {

/// Owned by the test, which outlives every reference.
template <typename Interface>
struct FakeUnknown : Interface {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }

    ULONG references = 0;
};

template <typename Interface>
struct FakeDeviceChild : FakeUnknown<Interface> {
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, UINT*, void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, UINT, const void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID, const IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetName(const WCHAR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDevice(REFIID, void**) override { return E_NOTIMPL; }
};

}  // namespace Brivant::Graphics::Testing
