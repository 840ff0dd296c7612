#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <format>
#include <fstream>
#include <string>
#include <string_view>

#include "support/child_process.h"

namespace Brivant::Graphics::Testing {
namespace {

/// A process that calls `abort` of the C runtime named after the argument.
constexpr wchar_t kAbortJob[] = L"--abort-in-runtime=";

int AbortIn(std::wstring_view runtime) {
    const HMODULE module = GetModuleHandleW(std::wstring(runtime).c_str());
    const auto abortHere =
        module ? reinterpret_cast<void (*)()>(reinterpret_cast<void*>(GetProcAddress(module, "abort"))) : nullptr;
    if (!abortHere)
        return 1;
    abortHere();
    return 0;
}

const ChildProcessRegistration kAbortProcess(kAbortJob, AbortIn);

std::filesystem::path ProgramPath() {
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    return program;
}

/// Runs the abort job for `runtime` with its report written to `report`, and answers its exit code.
unsigned long RunAbort(std::wstring_view runtime, const std::filesystem::path& report) {
    return RunAgainWith(std::format(L"\"{}{}\"", kAbortJob, runtime), L"BRIVVX_CRASH_REPORT", report.c_str());
}

// Wine's own libraries abort through the other C runtime (a failed assertion in its Vulkan layer, for one): that
// abort must end the process with the crash report's status and a stack, as the program's own does, and not with
// the runtime's bare status 3.
TEST(CrashReport, EndsAnAbortInEitherCRuntimeWithItsStatusAndAStack) {
    for (const std::wstring_view runtime : {L"msvcrt.dll", L"ucrtbase.dll"}) {
        const std::string name(runtime.begin(), runtime.end());
        SCOPED_TRACE(name);
        const std::filesystem::path report = ProgramPath().parent_path() / std::format("crash-report.{}.txt", name);
        std::filesystem::remove(report);
        EXPECT_EQ(RunAbort(runtime, report), 134u);

        std::ifstream file(report);
        std::string first;
        std::string stack;
        std::getline(file, first);
        for (std::string line; std::getline(file, line);)
            stack += line + '\n';
        // The first frame is the report's own handler, in the program; the runtime's abort lies below it.
        EXPECT_TRUE(first.ends_with(ProgramPath().filename().string())) << first;
        EXPECT_NE(stack.find(name), std::string::npos) << stack;
        file.close();
        std::filesystem::remove(report);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
