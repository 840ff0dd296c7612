// Tests that need a process of their own start their test program again with an argument that names the job. Such a
// run does no tests: `main` hands it to the entry registered for that argument.
#pragma once

#include <string_view>

namespace Brivant::Graphics::Testing {

/// Takes the text after the argument on the command line, and answers the process's exit code.
using ChildProcessEntry = int (*)(std::wstring_view job);

/// Registers `entry` for command lines that hold `argument`; `argument` must outlive the program.
struct ChildProcessRegistration {
    ChildProcessRegistration(std::wstring_view argument, ChildProcessEntry entry);
};

/// Runs the entry whose argument the command line holds; false when it holds none. An entry that throws ends with
/// exit code 2, its message printed.
bool RunChildProcess(std::wstring_view commandLine, int& exitCode);

/// Runs this test program again with `arguments`, its environment variable `name` set to `value` for that run alone,
/// and answers its exit code once it has ended.
unsigned long RunAgainWith(std::wstring_view arguments, const wchar_t* name, const wchar_t* value);

/// Runs this test program again with `arguments` and Wine's heap checks on, which fill freed memory: a read of freed
/// memory, which otherwise finds what was there by chance, then finds the fill every time. Answers the exit code.
unsigned long RunWithFreedMemoryFilled(std::wstring_view arguments);

}  // namespace Brivant::Graphics::Testing
