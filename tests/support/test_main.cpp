#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/crash_report.h"

int main(int argc, char** argv) {
    Brivant::Host::InstallCrashReport();
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
