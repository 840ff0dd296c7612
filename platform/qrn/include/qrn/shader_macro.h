#pragma once

#include <qrn/strings.h>

namespace QRN::Devices {

/// One macro of an effect compilation: `#define name definition`. The strings belong to whoever hands the array over,
/// and need to live only for the call.
struct ShaderMacro {
    const Objects::KStringA* name = nullptr;
    const Objects::KStringA* definition = nullptr;
};
static_assert(sizeof(ShaderMacro) == 16);

}  // namespace QRN::Devices
