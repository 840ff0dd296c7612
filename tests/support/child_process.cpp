#include "support/child_process.h"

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

}  // namespace Brivant::Graphics::Testing
