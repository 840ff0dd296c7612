#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "host/allocation_counter.h"
#include "host/crash_report.h"
#include "support/child_process.h"

namespace {

// Wine's server kills a program that is still there about half a second after its last thread ended, and the Unix
// libraries' ends can take that long on a loaded machine. What main returned, written where tools/run_windows.sh
// reads it, tells that kill from a run that never finished.
int RecordExitCode(int exitCode) {
    if (const char* path = std::getenv("BRIVVX_EXIT_REPORT")) {
        if (FILE* file = std::fopen(path, "wb")) {
            std::fprintf(file, "%d\n", exitCode);
            std::fclose(file);
        }
    }
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    Brivant::Host::InstallCrashReport();
    if (int exitCode = 0; Brivant::Graphics::Testing::RunChildProcess(GetCommandLineW(), exitCode))
        return exitCode;
    // The module's memory resources are built on the default one of the moment, often by a fixture before a test's
    // counter exists; counting from the start lets every allocation count see what they take.
    Brivant::Host::AllocationCounter::CountDefaultMemoryResource();
    testing::InitGoogleMock(&argc, argv);
    return RecordExitCode(RUN_ALL_TESTS());
}
