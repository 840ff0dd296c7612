/*
 * Wraps _wfopen_s, returning its error code, 0 on success.
 */
#include <qrn/os.h>

namespace QRN::OS {

int wfopen(std::FILE*& file, const wchar_t* path, const wchar_t* mode) {
    return _wfopen_s(&file, path, mode);
}

}  // namespace QRN::OS
