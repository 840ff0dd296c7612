// The stacks that a watcher takes of a process it is about to stop as hung.
#include "support/thread_stacks.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <format>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"

namespace Brivant::Graphics::Testing {
namespace {

/// A process that stalls its main thread and a second one, each in a function of its own, and then sets the event
/// named after the argument.
constexpr wchar_t kStallJob[] = L"--stall-two-threads=";

/// Never set: the stalled threads wait on it until the process is ended.
HANDLE Never() {
    static const HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return never;
}

volatile int g_waits = 0;

// Each counts after its wait, so that the wait is no tail call and the function keeps a frame of its own below it.
[[gnu::noinline]] void StallTheMainThread(HANDLE stalled) {
    SetEvent(stalled);
    WaitForSingleObject(Never(), INFINITE);
    g_waits = g_waits + 1;
}

[[gnu::noinline]] void StallTheSecondThread(HANDLE started) {
    SetEvent(started);
    WaitForSingleObject(Never(), INFINITE);
    g_waits = g_waits + 1;
}

int StallTwoThreads(std::wstring_view eventName) {
    const HANDLE stalled = OpenEventW(EVENT_MODIFY_STATE, FALSE, std::wstring(eventName).c_str());
    const HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!stalled || !started)
        return 1;
    std::thread second(StallTheSecondThread, started);
    WaitForSingleObject(started, INFINITE);
    StallTheMainThread(stalled);
    second.join();
    return 0;
}

const ChildProcessRegistration kStallProcess(kStallJob, StallTwoThreads);

std::filesystem::path ProgramPath() {
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    return program;
}

/// Where `function` starts in the program, from its base: the same in every process of it.
uint64_t OffsetInProgram(void (*function)(HANDLE)) {
    return reinterpret_cast<uintptr_t>(reinterpret_cast<void*>(function)) -
           reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr));
}

/// The offsets of the frames that the stacks place in the program itself.
std::vector<uint64_t> FramesInProgram(const std::string& stacks) {
    std::string name = ProgramPath().stem().string();
    for (char& letter : name)
        letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    const std::regex frame(std::format(R"( in {} \(\+0x([0-9a-f]+)\))", name), std::regex::icase);
    std::vector<uint64_t> offsets;
    for (auto match = std::sregex_iterator(stacks.begin(), stacks.end(), frame); match != std::sregex_iterator();
         ++match)
        offsets.push_back(std::stoull((*match)[1].str(), nullptr, 16));
    return offsets;
}

// A watcher that stops a hung player reports where each of its threads stood: both stalled threads of a process
// show, each with a frame inside its own stalling function, past its start by no more than such a small function holds.
TEST(ThreadStacks, ShowWhereEveryThreadOfAStalledProcessWaits) {
    const std::wstring eventName = std::format(L"thread-stacks-stalled-{}", GetCurrentProcessId());
    const HANDLE stalled = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
    ASSERT_NE(stalled, nullptr);
    std::wstring commandLine = std::format(L"\"{}\" \"{}{}\"", ProgramPath().wstring(), kStallJob, eventName);
    STARTUPINFOW startup{.cb = sizeof(STARTUPINFOW)};
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(
        CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    const bool ready = WaitForSingleObject(stalled, 60'000) == WAIT_OBJECT_0;

    const std::filesystem::path folder = ProgramPath().parent_path() / "thread-stacks";
    std::filesystem::create_directories(folder);
    const std::string stacks = ready ? ThreadStacks(process.dwProcessId, folder) : std::string();
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(stalled);
    ASSERT_TRUE(ready) << "the process did not stall";

    const std::vector<uint64_t> frames = FramesInProgram(stacks);
    // The longest the compiler makes of either function, in bytes.
    constexpr uint64_t kFunctionSize = 0x100;
    for (const auto function : {StallTheMainThread, StallTheSecondThread}) {
        const uint64_t start = OffsetInProgram(function);
        EXPECT_TRUE(std::ranges::any_of(frames, [&](uint64_t at) { return at > start && at < start + kFunctionSize; }))
            << std::format("no frame in the function at +0x{:x}:\n{}", start, stacks);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
