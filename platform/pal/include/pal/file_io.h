#pragma once

#include <pal/export.h>

#include <cstdio>

namespace Vornhelm::Brivant::PAL::FileIO {

/// Opens a C stream, to be closed with `fclose`; null on failure.
PAL_API std::FILE* openFILE(const wchar_t* path, const wchar_t* mode);

}  // namespace Vornhelm::Brivant::PAL::FileIO
