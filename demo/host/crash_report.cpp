#include "host/crash_report.h"

#include <windows.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Brivant::Host {
namespace {

constexpr int kMaxFrames = 24;
constexpr UINT kCrashStatus = 134;

void WriteFrame(FILE* report, DWORD64 address) {
    HMODULE module = nullptr;
    char path[MAX_PATH] = {};
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<const char*>(address), &module) ||
        !GetModuleFileNameA(module, path, MAX_PATH))
        return;
    const char* separator = std::strrchr(path, '\\');
    std::fprintf(report, "%llx %s\n", address - reinterpret_cast<DWORD64>(module), separator ? separator + 1 : path);
}

void UnwindOneFrame(CONTEXT& context) {
    DWORD64 imageBase = 0;
    if (RUNTIME_FUNCTION* function = RtlLookupFunctionEntry(context.Rip, &imageBase, nullptr)) {
        void* handlerData = nullptr;
        DWORD64 frame = 0;
        RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, context.Rip, function, &context, &handlerData, &frame, nullptr);
    } else {
        // A leaf function, or a call through a bad pointer: the return address is on top of the stack.
        context.Rip = *reinterpret_cast<const DWORD64*>(context.Rsp);
        context.Rsp += sizeof(DWORD64);
    }
}

[[noreturn]] void ReportAndExit(CONTEXT context) {
    std::fflush(nullptr);
    const char* path = std::getenv("BRIVVX_CRASH_REPORT");
    FILE* file = path ? std::fopen(path, "wb") : nullptr;
    FILE* report = file ? file : stderr;
    WriteFrame(report, context.Rip);
    bool complete = false;
    for (int frame = 1; frame < kMaxFrames && !complete; ++frame) {
        std::fflush(report);
        UnwindOneFrame(context);
        complete = context.Rip == 0;
        if (!complete)
            WriteFrame(report, context.Rip - 1);  // Inside the call, not on the line after it.
    }
    // The frames below are unknown, and may be the program's own.
    if (!complete)
        std::fputs("more\n", report);
    std::fflush(report);
    TerminateProcess(GetCurrentProcess(), kCrashStatus);
    std::_Exit(kCrashStatus);
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception) {
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    std::fprintf(stderr, "crash: exception 0x%08lx%s\n", code,
                 code == EXCEPTION_ILLEGAL_INSTRUCTION ? " (a trap on undefined behaviour)" : "");
    ReportAndExit(*exception->ContextRecord);
}

void OnAbort(int) {
    std::fputs("crash: abort\n", stderr);
    CONTEXT context{};
    RtlCaptureContext(&context);
    ReportAndExit(context);
}

}  // namespace

void InstallCrashReport() {
    SetUnhandledExceptionFilter(OnUnhandledException);
    std::signal(SIGABRT, OnAbort);
    // Wine's own libraries are built on the other C runtime, which keeps handlers of its own: a failed assertion in
    // one of them would otherwise end the process with status 3 and no stack.
    if (HMODULE runtime = GetModuleHandleW(L"ucrtbase.dll")) {
        using Handler = void (*)(int);
        using SetHandler = Handler (*)(int, Handler);
        if (const auto set = reinterpret_cast<SetHandler>(reinterpret_cast<void*>(GetProcAddress(runtime, "signal"))))
            set(SIGABRT, OnAbort);
    }
}

}  // namespace Brivant::Host
