// The trace of what the Direct3D 11 back end lets go of, by which a fault at a device's end is placed.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/colors.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

struct TraceLine {
    unsigned long process = 0;
    std::string what;
    long referencesLeft = 0;
};

std::vector<TraceLine> ReadTrace(const std::string& path) {
    std::vector<TraceLine> lines;
    std::ifstream file(path);
    for (std::string text; std::getline(file, text);) {
        std::istringstream fields(text);
        TraceLine line;
        unsigned long thread = 0;
        std::string object;
        fields >> line.process >> thread >> line.what >> object >> line.referencesLeft;
        lines.push_back(line);
    }
    return lines;
}

TEST(ReleaseTrace, EndsWithTheDeviceAfterTheSwapChainThatHeldIt) {
    char folder[MAX_PATH] = {};
    char path[MAX_PATH] = {};
    ASSERT_NE(GetTempPathA(MAX_PATH, folder), 0u);
    ASSERT_NE(GetTempFileNameA(folder, "rel", 0, path), 0u);
    // The module reads the setting when it first lets go of something, which is after it is loaded here.
    ASSERT_EQ(_putenv_s("BRIVVX_RELEASE_TRACE", path), 0);
    {
        const Host::DriverModule module;
        View view(module, {.virtualDevice = L"Dx11"});
        const ZT_Point line[] = {{10, 20}, {50, 20}};
        view.BeginPicture(kWindowColor);
        view.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, view.Pen(kRed), 2, line);
        view.ReadPicture();
        view.EndPicture();
    }
    _putenv_s("BRIVVX_RELEASE_TRACE", "");
    const std::vector<TraceLine> lines = ReadTrace(path);
    // The module closed the file as it unloaded: it can go.
    EXPECT_TRUE(DeleteFileA(path)) << GetLastError();

    ASSERT_FALSE(lines.empty());
    for (const TraceLine& line : lines)
        EXPECT_EQ(line.process, GetCurrentProcessId()) << line.what;
    EXPECT_EQ(lines.back().what, "device");
    EXPECT_EQ(lines.back().referencesLeft, 0);
    const auto chain = std::find_if(lines.begin(), lines.end(), [](const TraceLine& line) {
        return line.what == "swapchain" && line.referencesLeft == 0;
    });
    EXPECT_NE(chain, lines.end()) << "the window's swap chain was not let go of";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const TraceLine& line) { return line.what == "program"; }));
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
