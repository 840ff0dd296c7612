#pragma once

#include <qrn/export.h>

#include <cstdio>

namespace QRN::OS {

/// Opens a C stream into `file`. Answers 0 on success, else the `errno` value.
QRN_API int wfopen(std::FILE*& file, const wchar_t* path, const wchar_t* mode);

}  // namespace QRN::OS
