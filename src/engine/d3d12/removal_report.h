// What the runtime's device-removed extended data (DRED) knows about a removal, as text.
#pragma once

#include <string>
#include <string_view>

#include "engine/d3d12/native.h"

namespace Brivant::Graphics::Engine {

/// Has the runtime keep breadcrumbs and page-fault data for the devices made from now on, so that a report can tell
/// more. Does nothing where the runtime offers no such settings.
void ForceRemovalDataCollection();

/// The destination that asks for a break into an attached debugger in place of a report file.
inline constexpr std::wstring_view kBreakIntoDebugger = L"DEBUG_BREAK";

/// Writes `DescribeDeviceRemoval(device)` into the file `destination`, replacing what it held; or, given
/// `kBreakIntoDebugger`, breaks into the debugger if one is attached and writes nothing. False when nothing was
/// written.
bool ReportDeviceRemoval(ID3D12Device& device, std::wstring_view destination);

/// The breadcrumbs of the lists that were in flight and the allocations around a page fault, or why there are none.
std::string DescribeDeviceRemoval(ID3D12Device& device);
std::string DescribeDeviceRemoval(ID3D12DeviceRemovedExtendedData& data);

}  // namespace Brivant::Graphics::Engine
