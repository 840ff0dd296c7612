#pragma once

#include <windows.h>

namespace Brivant::Graphics {

/// The module whose `VX_SHADER` and `VX_IMAGE` resources are loaded: null before load and after unload.
HMODULE ModuleInstance();

void SetModuleInstance(HMODULE instance);

}  // namespace Brivant::Graphics
