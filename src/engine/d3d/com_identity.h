// Whether two interface pointers belong to one COM object, as a native device handed over by a host through any of
// its interfaces does: COM keeps one IUnknown pointer for each object, whichever interface it is asked from.
#pragma once

#include <unknwn.h>
#include <wrl/client.h>

#include "base/hresult.h"

namespace Brivant::Graphics::Engine {

/// False when either is null.
inline bool IsSameComObject(IUnknown* a, IUnknown* b) {
    Microsoft::WRL::ComPtr<IUnknown> first;
    Microsoft::WRL::ComPtr<IUnknown> second;
    return a && b && Succeeded(a->QueryInterface(IID_PPV_ARGS(&first))) &&
           Succeeded(b->QueryInterface(IID_PPV_ARGS(&second))) && first.Get() == second.Get();
}

}  // namespace Brivant::Graphics::Engine
