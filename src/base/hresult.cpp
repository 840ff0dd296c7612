#include "base/hresult.h"

namespace Brivant::Graphics {

// Out of line, so that a single breakpoint covers every caller.
bool Succeeded(HRESULT result) noexcept {
    return SUCCEEDED(result);
}

}  // namespace Brivant::Graphics
