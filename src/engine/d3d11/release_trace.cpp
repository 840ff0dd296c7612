#include "engine/d3d11/release_trace.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace Brivant::Graphics::Engine {
namespace {

/// The file, opened for appending only, so that the lines of processes that run side by side do not overwrite each
/// other; invalid when the trace is off, and again once the module has closed it as it unloads. A plain handle, so
/// that a release traced by a later static destructor finds it closed rather than destroyed.
HANDLE g_traceFile = INVALID_HANDLE_VALUE;

/// Closes the file as the module unloads, so that a host that loads the module again, or deletes the file, finds it
/// free.
struct TraceFileCloser {
    TraceFileCloser() = default;
    TraceFileCloser(const TraceFileCloser&) = delete;
    TraceFileCloser& operator=(const TraceFileCloser&) = delete;
    ~TraceFileCloser() {
        if (g_traceFile != INVALID_HANDLE_VALUE)
            CloseHandle(std::exchange(g_traceFile, INVALID_HANDLE_VALUE));
    }
};

HANDLE TraceFile() {
    static const bool opened = [] {
        const char* path = std::getenv("BRIVVX_RELEASE_TRACE");
        if (!path || !*path)
            return false;
        g_traceFile = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        static const TraceFileCloser closer;
        return true;
    }();
    return opened ? g_traceFile : INVALID_HANDLE_VALUE;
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
