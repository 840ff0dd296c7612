#include "engine/d3d11/release_trace.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace Brivant::Graphics::Engine {
namespace {

/// The file, opened for appending only, so that the lines of processes that run side by side do not overwrite each
/// other; null when the trace is off.
HANDLE TraceFile() {
    static const HANDLE file = [] {
        const char* path = std::getenv("BRIVVX_RELEASE_TRACE");
        if (!path || !*path)
            return INVALID_HANDLE_VALUE;
        return CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }();
    return file;
}

}  // namespace

void TraceRelease(const char* what, const void* object, long referencesLeft) {
    const HANDLE file = TraceFile();
    if (file == INVALID_HANDLE_VALUE)
        return;
    char line[160];
    const int length = std::snprintf(line, sizeof line, "%lu %lu %s %p %ld\n", GetCurrentProcessId(),
                                     GetCurrentThreadId(), what, object, referencesLeft);
    DWORD written = 0;
    // One write a line: the system appends it whole.
    if (length > 0)
        WriteFile(file, line, static_cast<DWORD>(length), &written, nullptr);
}

}  // namespace Brivant::Graphics::Engine
