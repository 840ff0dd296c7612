#pragma once

namespace Brivant::Host {

/// Makes a crash, a trap or an abort on any thread end the process at once with a failure status. The stack goes to the
/// file named by BRIVVX_CRASH_REPORT, one "offset module" line a frame and a last line "more" when the stack went
/// deeper than the report, for tools/run_windows.sh to turn into source lines.
void InstallCrashReport();

}  // namespace Brivant::Host
