// Which API the 2D device's "Virtual Device" gives, as seen from outside the module. The module makes a Direct3D 12
// device only through the system's d3d12.dll, which it loads on first use and never for Direct3D 11; so in a process of
// its own, as every test here runs, whether that library is loaded after a picture tells which API drew it. An
// unrecognised name gives Direct3D 11 without a word, which is why this is checked at all.
#include <windows.h>

#include "support/colors.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

bool Direct3D12IsLoaded() {
    return GetModuleHandleW(L"d3d12.dll") != nullptr;
}

struct ApiChoice {
    const char* virtualDevice;
    bool direct3D12;
};

std::ostream& operator<<(std::ostream& stream, const ApiChoice& choice) {
    return stream << choice.virtualDevice;
}

class VirtualDevice : public ::testing::TestWithParam<ApiChoice> {
protected:
    Host::DriverModule m_module;
};

constexpr ApiChoice kChoices[] = {{"Dx12", true}, {"Dx11", false}, {"Vulkan", false}};
INSTANTIATE_TEST_SUITE_P(, VirtualDevice, ::testing::ValuesIn(kChoices), ::testing::PrintToStringParamName());

TEST_P(VirtualDevice, GivesItsApiAtEveryLevel) {
    ASSERT_FALSE(Direct3D12IsLoaded()) << "the process must start without Direct3D 12 for this test to tell";
    const std::string_view name = GetParam().virtualDevice;
    View view(m_module, {.virtualDevice = std::wstring(name.begin(), name.end())});
    for (const Level level : kLevels) {
        SCOPED_TRACE(NameOf(level));
        view.SetLevel(level);
        view.BeginPicture(kWindowColor);
        const ZT_Point line[] = {{10, 20}, {50, 20}};
        view.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, view.Pen(kRed), 2, line);
        const Picture picture = view.ReadPicture();
        view.EndPicture();
        EXPECT_GT(Host::Red(picture.AtDevice(30, 20)), 200) << "the device draws";
        EXPECT_EQ(Direct3D12IsLoaded(), GetParam().direct3D12);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
