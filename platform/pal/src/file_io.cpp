/*
 * Opens wide-character paths with `_wfopen`; a null path or mode yields null.
 */
#include <pal/file_io.h>

namespace Vornhelm::Brivant::PAL::FileIO {

std::FILE* openFILE(const wchar_t* path, const wchar_t* mode) {
    return path && mode ? _wfopen(path, mode) : nullptr;
}

}  // namespace Vornhelm::Brivant::PAL::FileIO
