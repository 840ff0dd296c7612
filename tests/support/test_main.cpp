#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include "host/crash_report.h"
#include "support/child_process.h"

int main(int argc, char** argv) {
    Brivant::Host::InstallCrashReport();
    if (int exitCode = 0; Brivant::Graphics::Testing::RunChildProcess(GetCommandLineW(), exitCode))
        return exitCode;
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
