// The scan library's transforms: where a scan's station stood, as a rotation and a translation from the scan's own
// space to the space that its project shares.
//
// The library ("VrhmScanCommon.dll") is loaded on first use, never linked: a module that reads scans may run where
// no scan library is installed. Its one export answers a transform as the 16 values of a 4 x 4 matrix in column-major
// order, which is also the row-vector matrix of the same transform in row-major order: the translation in values
// 12 to 14.
#pragma once

#include <windows.h>

#include <array>

#ifdef SCANCOMMON_BUILD
#define SCANCOMMON_API __declspec(dllexport)
#else
#define SCANCOMMON_API __declspec(dllimport)
#endif

namespace Vrhm::Scan {

/// Column-vector convention: a point p of the scan goes to rotation x p + translation.
struct ScanTransform {
    std::array<std::array<double, 3>, 3> rotation = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};  ///< Rows.
    std::array<double, 3> translation = {};

    /// False, and `matrix` untouched, when the library cannot be loaded.
    bool toColumnMajor(std::array<double, 16>& matrix) const;
};

inline constexpr wchar_t kScanLibrary[] = L"VrhmScanCommon.dll";
inline constexpr char kColumnMajorExport[] = "VrhmScanTransformToColumnMajor";
using ColumnMajorFunction = void (*)(const ScanTransform* transform, double* matrix);

inline bool ScanTransform::toColumnMajor(std::array<double, 16>& matrix) const {
    // Loaded once for the process and never freed: what it answered may be kept by whoever asked.
    static const auto function = [] {
        const HMODULE library = LoadLibraryW(kScanLibrary);
        void* address = library ? reinterpret_cast<void*>(GetProcAddress(library, kColumnMajorExport)) : nullptr;
        return reinterpret_cast<ColumnMajorFunction>(address);
    }();
    if (!function)
        return false;
    function(this, matrix.data());
    return true;
}

}  // namespace Vrhm::Scan

extern "C" SCANCOMMON_API void VrhmScanTransformToColumnMajor(const Vrhm::Scan::ScanTransform* transform,
                                                              double* matrix);
