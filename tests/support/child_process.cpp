#include "support/child_process.h"

#include <windows.h>

#include <format>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace Brivant::Graphics::Testing {
namespace {

struct Registered {
    std::wstring_view argument;
    ChildProcessEntry entry;
};

std::vector<Registered>& Entries() {
    static std::vector<Registered> entries;
    return entries;
}

}  // namespace

ChildProcessRegistration::ChildProcessRegistration(std::wstring_view argument, ChildProcessEntry entry) {
    Entries().push_back({argument, entry});
}

bool RunChildProcess(std::wstring_view commandLine, int& exitCode) {
    for (const Registered& registered : Entries()) {
        const size_t start = commandLine.find(registered.argument);
        if (start == std::wstring_view::npos)
            continue;
        std::wstring_view job = commandLine.substr(start + registered.argument.size());
        job = job.substr(0, job.find(L'"'));
        exitCode = registered.entry(job);
        return true;
    }
    return false;
}

unsigned long RunWithFreedMemoryFilled(std::wstring_view arguments) {
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring commandLine = std::format(L"\"{}\" {}", program, arguments);

    wchar_t channels[256] = {};
    const bool hadChannels = GetEnvironmentVariableW(L"WINEDEBUG", channels, std::size(channels)) != 0;
    SetEnvironmentVariableW(L"WINEDEBUG", L"-all,warn+heap");
    STARTUPINFOW startup{.cb = sizeof(STARTUPINFOW)};
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessW(program, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableW(L"WINEDEBUG", hadChannels ? channels : nullptr);
    if (!started)
        throw std::runtime_error(std::format("The test program could not be started again: error {}", GetLastError()));

    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return exitCode;
}

}  // namespace Brivant::Graphics::Testing
