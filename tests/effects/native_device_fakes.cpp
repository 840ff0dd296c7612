// Built through the interfaces' C declarations, so that a fake fills in the few entries that the device check calls
// and leaves every other one empty. Compiled without the tests' precompiled headers, which declare the C++ forms.
#define CINTERFACE
#include "effects/native_device_fakes.h"

#include <d3d11.h>
#include <d3d12.h>

#include <deque>

namespace Brivant::Graphics::Testing {
namespace {

template <class Interface>
struct FakeDevice {
    Interface object;  ///< First, so that the interface pointer is the fake's.
    HRESULT reason;
};

template <class Interface>
HRESULT STDMETHODCALLTYPE QueryInterface(Interface*, REFIID, void** result) {
    *result = nullptr;
    return E_NOINTERFACE;
}

template <class Interface>
ULONG STDMETHODCALLTYPE AddRef(Interface*) {
    return 1;
}

template <class Interface>
ULONG STDMETHODCALLTYPE Release(Interface*) {
    return 1;
}

template <class Interface>
HRESULT STDMETHODCALLTYPE RemovalReason(Interface* device) {
    return reinterpret_cast<FakeDevice<Interface>*>(device)->reason;
}

HRESULT STDMETHODCALLTYPE NoFeatures(ID3D12Device*, D3D12_FEATURE, void*, UINT) {
    return E_NOTIMPL;
}

template <class Interface, class Table>
void* MakeFake(Table& table, HRESULT reason) {
    // Never freed: a driver may hold the pointer until its process ends.
    static std::deque<FakeDevice<Interface>> fakes;
    fakes.push_back({.object = {.lpVtbl = &table}, .reason = reason});
    return &fakes.back().object;
}

}  // namespace

void* FakeDirect3D11Device(HRESULT reason) {
    static ID3D11DeviceVtbl table = [] {
        ID3D11DeviceVtbl entries{};
        entries.QueryInterface = QueryInterface<ID3D11Device>;
        entries.AddRef = AddRef<ID3D11Device>;
        entries.Release = Release<ID3D11Device>;
        entries.GetDeviceRemovedReason = RemovalReason<ID3D11Device>;
        return entries;
    }();
    return MakeFake<ID3D11Device>(table, reason);
}

void* FakeDirect3D12Device(HRESULT reason) {
    static ID3D12DeviceVtbl table = [] {
        ID3D12DeviceVtbl entries{};
        entries.QueryInterface = QueryInterface<ID3D12Device>;
        entries.AddRef = AddRef<ID3D12Device>;
        entries.Release = Release<ID3D12Device>;
        entries.CheckFeatureSupport = NoFeatures;
        entries.GetDeviceRemovedReason = RemovalReason<ID3D12Device>;
        return entries;
    }();
    return MakeFake<ID3D12Device>(table, reason);
}

}  // namespace Brivant::Graphics::Testing
