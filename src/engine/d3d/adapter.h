#pragma once

#include <dxgi.h>

#include <cstdint>

namespace Brivant::Graphics::Engine {

/// The adapter's place among those of the factory, or `BGDeviceCaps::kNoAdapter`; also when either is null.
uint32_t FindAdapterIndex(IDXGIFactory* factory, IDXGIAdapter* adapter);

}  // namespace Brivant::Graphics::Engine
