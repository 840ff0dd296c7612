// The one place where the module looks at an HRESULT.
#pragma once

#include <windows.h>

namespace Brivant::Graphics {

/// Whether a platform call succeeded. The module reports failure by return value and writes no message, so this is
/// where to put a breakpoint to see every failing Direct3D, DXGI or COM call.
[[nodiscard]] bool Succeeded(HRESULT result) noexcept;

[[nodiscard]] inline bool Failed(HRESULT result) noexcept {
    return !Succeeded(result);
}

}  // namespace Brivant::Graphics
