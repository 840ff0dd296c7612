// What the runtime's device-removed extended data (DRED) knows about a removal, as text.
#pragma once

#include <string>

#include "engine/d3d12/native.h"

namespace Brivant::Graphics::Engine {

/// The breadcrumbs of the lists that were in flight and the allocations around a page fault, or why there are none.
std::string DescribeDeviceRemoval(ID3D12Device& device);
std::string DescribeDeviceRemoval(ID3D12DeviceRemovedExtendedData& data);

}  // namespace Brivant::Graphics::Engine
