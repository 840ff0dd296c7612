// Graphics devices that report a chosen removal reason, for the device check: the runtime here removes no device.
#pragma once

#include <windows.h>

namespace Brivant::Graphics::Testing {

/// A Direct3D 11 device, as its interface pointer, whose `GetDeviceRemovedReason` answers `reason`. It offers nothing
/// else but `IUnknown`, which finds no other interface, and lives as long as the process.
void* FakeDirect3D11Device(HRESULT reason);
/// The same for Direct3D 12; its `CheckFeatureSupport` answers `E_NOTIMPL`, so a removal report has no data to tell.
void* FakeDirect3D12Device(HRESULT reason);

}  // namespace Brivant::Graphics::Testing
