/*
 * Starts the test program again for one job and, in that second run, finds the function that does
 * it. Static registration objects fill one table before `main`, and the command line is then
 * searched for each registered argument. The starting side changes its own environment around the
 * start, so no other thread may depend on that variable meanwhile.
 */
#include "support/child_process.h"

#include <windows.h>

#include <cstdio>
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

// A local static is built at its first use, so registrations in other files find it ready whatever
// order static initialisers run in.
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
        // The closing quote ends the job: `"--stall-two-threads=abc"` gives `abc`. Without a
        // quote, `find` answers `npos` and the rest of the line is kept.
        std::wstring_view job = commandLine.substr(start + registered.argument.size());
        job = job.substr(0, job.find(L'"'));
        try {
            exitCode = registered.entry(job);
        } catch (const std::exception& error) {
            std::printf("%s\n", error.what());
            exitCode = 2;
        }
        return true;
    }
    return false;
}

unsigned long RunAgainWith(std::wstring_view arguments, const wchar_t* name, const wchar_t* value) {
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring commandLine = std::format(L"\"{}\" {}", program, arguments);

    // The size counts the terminating null, so an empty variable gives 1 and 0 means unset; an
    // unset variable is removed again afterwards.
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    std::wstring before(size, L'\0');
    if (size != 0)
        GetEnvironmentVariableW(name, before.data(), size);
    SetEnvironmentVariableW(name, value);
    STARTUPINFOW startup{.cb = sizeof(STARTUPINFOW)};
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessW(program, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableW(name, size != 0 ? before.c_str() : nullptr);
    if (!started)
        throw std::runtime_error(std::format("The test program could not be started again: error {}", GetLastError()));

    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return exitCode;
}

unsigned long RunWithFreedMemoryFilled(std::wstring_view arguments) {
    return RunAgainWith(arguments, L"WINEDEBUG", L"-all,warn+heap");
}

}  // namespace Brivant::Graphics::Testing
