#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include "host/allocation_counter.h"
#include "host/crash_report.h"
#include "support/child_process.h"

int main(int argc, char** argv) {
    Brivant::Host::InstallCrashReport();
    if (int exitCode = 0; Brivant::Graphics::Testing::RunChildProcess(GetCommandLineW(), exitCode))
        return exitCode;
    // The module's memory resources are built on the default one of the moment, often by a fixture before a test's
    // counter exists; counting from the start lets every allocation count see what they take.
    Brivant::Host::AllocationCounter::CountDefaultMemoryResource();
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
