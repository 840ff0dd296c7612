#pragma once

#include <pal/export.h>

#include <functional>

namespace Vornhelm::Brivant::PAL {

using VXDriverFPSListener = std::function<void(const wchar_t* framesPerSecond, const wchar_t* pageFileMiB)>;

/// Enables the driver's frame-rate event and says where it goes; an empty listener disables it.
PAL_API void PerfLog_SetVXDriverFPSListener(VXDriverFPSListener listener);

PAL_API bool PerfLog_IsVXDriverFPSEventEnabled();
PAL_API void PerfLog_WriteVXDriverFPSEvent(const wchar_t* framesPerSecond, const wchar_t* pageFileMiB);

}  // namespace Vornhelm::Brivant::PAL
