// What each thread of another process is doing: for a watcher that is about to stop a process as hung, so that the
// stop leaves a trace of where it stood.
#pragma once

#include <filesystem>
#include <string>

namespace Brivant::Graphics::Testing {

/// The stacks of every thread of the process `processId`, as Wine's debugger prints them: a frame of the program's own
/// modules as the module's name and the offset in it ("in robustness_tests (+0x1a2b)"), which the build's address
/// tool turns into a function and a line. Where the debugger cannot be had (outside Wine, say) or gives nothing, a
/// line that says so. The debugger's commands and output are written into `folder`, which must exist. The process
/// stays as it was, but it may be left stopped: it is for a process that will be ended next.
std::string ThreadStacks(unsigned long processId, const std::filesystem::path& folder);

}  // namespace Brivant::Graphics::Testing
