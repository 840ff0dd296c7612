// A host that names a folder of effect files, for the effects it brings of its own, still sees the module's lines and
// strips: what the folder lacks comes from the module.
#include <filesystem>
#include <string>
#include <utility>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

/// A folder that holds no effect of the module's.
std::wstring EmptyEffectFolder() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "brivvx-host-effects";
    std::filesystem::create_directories(folder);
    return folder.wstring();
}

void NameShaderFolder(View3D& view, const std::wstring& folder) {
    VX_StatusRequest request{.pointer = const_cast<wchar_t*>(folder.c_str())};
    view.Status(VX_Status::SetShaderFolder, request);
}

/// A thin black line along the centres of device row 20, x 10 to 50, then a red strip over rows 30 to 39, each in a
/// picture of its own; then the same in a view that the folder was never named to, the process's next.
class ShaderFolder3D : public Actions3DTest {
protected:
    void ExpectTheModulesLinesAndStrips(Level level, bool quibMode, bool establishAgain) {
        View3D& view = OpenAt(level, quibMode);
        NameShaderFolder(view, EmptyEffectFolder());
        if (establishAgain)
            Reestablish(view);
        const auto [line, strip] = LineAndStrip(view);
        KeepPicture(line.Enlarged(4), "folder_line");
        Close(view);

        View3D& plain = OpenAt(level, quibMode);
        const auto [expectedLine, expectedStrip] = LineAndStrip(plain);
        // The line's middle darkened, the strip's inside red.
        EXPECT_NE(expectedLine.AtDevice(30, 20), kWindowColor);
        EXPECT_EQ(expectedStrip.AtDevice(30, 35), kRed);
        EXPECT_TRUE(SamePicture(line, expectedLine));
        EXPECT_TRUE(SamePicture(strip, expectedStrip));
    }

private:
    std::pair<Picture, Picture> LineAndStrip(View3D& view) {
        const ZT_Point line[] = {{10.5f, 20.5f, 0}, {50.5f, 20.5f, 0}};
        const ZT_Point strip[] = {{10, 30}, {10, 40}, {50, 30}, {50, 40}};
        Picture lines = Drawn(view, ZT_Actions::Polyline<ZT_Space::kDC>, Pen(view, kBlack), 2, line);
        Picture strips = Drawn(view, ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kRed), 4, strip);
        return {std::move(lines), std::move(strips)};
    }
};
INSTANTIATE_ON_EVERY_SETUP(ShaderFolder3D);

TEST_P(ShaderFolder3D, EnginePathLinesAndStrips) {
    ExpectTheModulesLinesAndStrips(Level::Fallback, /*quibMode=*/false, /*establishAgain=*/false);
}

TEST_P(ShaderFolder3D, PipelineLinesAndStripsAfterAnEstablish) {
    ExpectTheModulesLinesAndStrips(Level::Advanced, /*quibMode=*/true, /*establishAgain=*/true);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
