#include "support/thread_stacks.h"

#include <windows.h>
// After windows.h, whose types it takes.
#include <tlhelp32.h>

#include <format>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <vector>

namespace Brivant::Graphics::Testing {
namespace {

/// Long enough for the debugger to read the stacks of a few dozen threads of a large program on a loaded machine.
constexpr DWORD kDebuggerTime = 120'000;

std::vector<DWORD> ThreadsOf(DWORD processId) {
    std::vector<DWORD> threads;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return threads;
    THREADENTRY32 entry{.dwSize = sizeof(THREADENTRY32)};
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == processId)
            threads.push_back(entry.th32ThreadID);
    }
    CloseHandle(snapshot);
    return threads;
}

/// A copy of Wine's debugger under a name of its own: the test runs switch the debugger off by its name, so that a
/// crash ends a process at once rather than waiting in it, and a process takes those switches from the environment it
/// started with. Empty where the debugger cannot be had.
std::filesystem::path DebuggerCopy(const std::filesystem::path& folder) {
    wchar_t system[MAX_PATH] = {};
    if (GetSystemDirectoryW(system, MAX_PATH) == 0)
        return {};
    const std::filesystem::path copy = folder / "stack-reader.exe";
    std::error_code error;
    std::filesystem::copy_file(std::filesystem::path(system) / "winedbg.exe", copy,
                               std::filesystem::copy_options::skip_existing, error);
    return error ? std::filesystem::path() : copy;
}

std::string Slurp(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

/// The debugger's output without its prompts and its attaching chatter: the backtraces, each headed by its thread, and
/// what it said of a thread that had ended. It answers the commands in their order, one thread each.
std::string Backtraces(const std::string& output, const std::vector<DWORD>& threads) {
    std::istringstream lines(output);
    std::string kept;
    size_t answered = 0;
    for (std::string line; std::getline(lines, line);) {
        constexpr std::string_view kPrompt = "Wine-dbg>";
        while (line.starts_with(kPrompt))
            line.erase(0, kPrompt.size());
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.starts_with("Backtrace:") && answered < threads.size()) {
            kept += std::format("Backtrace of thread 0x{:x}:\n", threads[answered++]);
        } else if (line.starts_with("Unknown thread")) {
            kept += line + '\n';
            ++answered;
        } else if (line.starts_with("=>") || line.starts_with("  ")) {
            kept += line + '\n';
        }
    }
    return kept;
}

}  // namespace

std::string ThreadStacks(unsigned long processId, const std::filesystem::path& folder) {
    const std::vector<DWORD> threads = ThreadsOf(processId);
    if (threads.empty())
        return "no thread of the process could be found\n";
    const std::filesystem::path debugger = DebuggerCopy(folder);
    if (debugger.empty())
        return "Wine's debugger could not be found\n";

    const std::filesystem::path commands = folder / "stacks-commands.txt";
    const std::filesystem::path output = folder / "stacks-output.txt";
    {
        std::ofstream file(commands, std::ios::binary | std::ios::trunc);
        for (const DWORD thread : threads)
            file << std::format("bt 0x{:x}\n", thread);
        file << "detach\nquit\n";
    }

    SECURITY_ATTRIBUTES inheritable{.nLength = sizeof(SECURITY_ATTRIBUTES), .bInheritHandle = TRUE};
    const HANDLE out = CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    const HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE || in == INVALID_HANDLE_VALUE) {
        if (out != INVALID_HANDLE_VALUE)
            CloseHandle(out);
        if (in != INVALID_HANDLE_VALUE)
            CloseHandle(in);
        return std::format("the debugger's output could not be written: error {}\n", GetLastError());
    }
    std::wstring commandLine =
        std::format(L"\"{}\" --file \"{}\" 0x{:x}", debugger.wstring(), commands.wstring(), processId);
    STARTUPINFOW startup{.cb = sizeof(STARTUPINFOW), .dwFlags = STARTF_USESTDHANDLES};
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = out;
    PROCESS_INFORMATION reader{};
    const BOOL started = CreateProcessW(debugger.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                        nullptr, nullptr, &startup, &reader);
    const DWORD startError = GetLastError();
    CloseHandle(out);
    CloseHandle(in);
    if (!started)
        return std::format("Wine's debugger could not be started: error {}\n", startError);
    CloseHandle(reader.hThread);
    const bool ended = WaitForSingleObject(reader.hProcess, kDebuggerTime) == WAIT_OBJECT_0;
    if (!ended)
        TerminateProcess(reader.hProcess, 1);
    DWORD status = 0;
    GetExitCodeProcess(reader.hProcess, &status);
    CloseHandle(reader.hProcess);

    std::string stacks = Backtraces(Slurp(output), threads);
    if (stacks.empty())
        stacks = std::format("Wine's debugger gave no stack for the {} threads, and ended with status {}\n",
                             threads.size(), status);
    if (!ended)
        stacks += std::format("(the debugger was stopped after {} s)\n", kDebuggerTime / 1000);
    return stacks;
}

}  // namespace Brivant::Graphics::Testing
