// The environment settings of the 3D device. Each is read once per process, when it is first needed; a number that
// cannot be read, being no number or beyond its type, counts as unset.
#pragma once

#include <cstdint>
#include <optional>

namespace Brivant::Graphics::Settings3D {

/// `MAXDELAYFRAME`: how many frames the host's thread may be ahead of the draw thread. 1 when unset or negative.
uint32_t MaxDelayFrames();
/// `MAXEXECDELAYFRAME`: how many frames the GPU may have in flight. 3 when unset or below 1.
uint32_t MaxExecDelayFrames();
/// `SWAPBUFFERCOUNT`: the buffers of a Direct3D 12 swap chain, 4 when unset. 0 or less leaves presenting to the engine.
int32_t SwapBufferCount();
/// `DO_NOT_RECYCLE_SWAPCHAIN_RESOURCE` is unset or exactly "0".
bool RecyclesSwapChains();
/// `VX_DX12_SHADER_CACHE` is unset, or starts with a character after "0".
bool AllowsShaderCache();

/// `QRNGPULimitPercent`, despite its name a fraction; nothing when it is unset or not above 0.1.
std::optional<float> GpuMemoryFraction();
/// `QRNGPUHighPressurePercent`, also a fraction; 0.85 when unset.
float GpuHighPressureFraction();

/// `GS_DRR_REPORT`: the file for the report on a removed Direct3D 12 device, or "DEBUG_BREAK". Null when unset.
const wchar_t* DeviceRemovalReport();

}  // namespace Brivant::Graphics::Settings3D
