#include "base/thread_name.h"

#include <windows.h>

#include <array>
#include <bit>

namespace Brivant::Graphics {
namespace {

/// Debuggers take an exception with this code as a request to name a thread.
constexpr DWORD kNameThreadException = 0x406D1388;

struct ThreadNameRecord {
    DWORD type = 0x1000;
    DWORD padding = 0;
    const char* name = nullptr;
    DWORD threadId = 0;
    DWORD flags = 0;
};

LONG CALLBACK AcceptNameThreadException(EXCEPTION_POINTERS* exception) {
    return exception->ExceptionRecord->ExceptionCode == kNameThreadException ? EXCEPTION_CONTINUE_EXECUTION
                                                                             : EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void SetThreadDebugName(uint32_t threadId, const char* name) {
    // A debugger sees the exception first; without one, a vectored handler has to take it (GCC has no __try).
    void* handler = AddVectoredExceptionHandler(TRUE, AcceptNameThreadException);
    if (!handler)
        return;
    const auto arguments =
        std::bit_cast<std::array<ULONG_PTR, 3>>(ThreadNameRecord{.name = name, .threadId = threadId});
    RaiseException(kNameThreadException, 0, arguments.size(), arguments.data());
    RemoveVectoredExceptionHandler(handler);
}

}  // namespace Brivant::Graphics
