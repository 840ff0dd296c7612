// Text of the host's text action on the 3D device, in pixels and in the host's logical coordinates.
#include <cmath>
#include <format>
#include <numbers>
#include <string>

#include "actions_3d_fixture.h"
#include "host/typeface.h"

namespace Brivant::Graphics::Testing {
namespace {

constexpr std::wstring_view kWord = L"Fig 7";

class LogicalText3D : public Actions3DTest {
protected:
    LogicalText3D() { Host::SelectTextRenderer(); }

    /// `kWord` with its baseline starting at the lower left corner of pixel (x, y), in pixels.
    void DrawInPixels(View3D& view, const ZT_Rendition& pen, float x, float y, const Host::TextStyle& style) {
        Host::Typeface::TextObject& object = sans.ForSize(style.size);
        const double scale = style.size / Vornhelm::Brivant::PAL::Freetype_Font::kUnitsPerEm;
        object.parameters = {.xScale = scale, .yScale = scale, .rotationAngle = style.rotation};
        object.parameters.setDevicePosition(x - 0.5f, y - 0.5f);
        const Host::TextLayout layout = Host::Typeface::LayOut(object, kWord);
        view->draw(ZT_Actions::Text, pen, &object, layout.corners.data(), kWord.data(), int(kWord.size()), true);
    }

    /// The same in logical units of `unitsX` by `unitsY` to the pixel, pixel (x, y) starting at logical (x, y) times
    /// the units; the size is in logical units along y.
    void DrawInLogicalUnits(View3D& view, const ZT_Rendition& pen, int32_t x, int32_t y, double size,
                            double rotation) {
        Host::Typeface::TextObject& object = sans.ForSize(size / 100);
        const double scale = size / Vornhelm::Brivant::PAL::Freetype_Font::kUnitsPerEm;
        object.parameters = {.xScale = scale, .yScale = scale, .rotationAngle = rotation};
        object.parameters.setLogicalPosition(x, y);
        const Host::TextLayout layout = Host::Typeface::LayOut(object, kWord);
        view->draw(ZT_Actions::Text, pen, &object, layout.corners.data(), kWord.data(), int(kWord.size()), true);
    }

    Host::Typeface sans;
};

INSTANTIATE_ON_EVERY_SETUP(LogicalText3D);

TEST_P(LogicalText3D, ProbeTextInPixelsAndLogicalUnits) {
    if (!GetParam().IsDirect3D12())
        GTEST_SKIP();
    for (const bool quib : {false, true}) {
        View3D& view = OpenAt(Level::Advanced, quib);
        view.Get(Options::Enable2DRetainMode)(true);
        for (const int32_t origin : {0, 1'000'000'000, -1'000'000'000}) {
            for (const double rotation : {0.0, 0.5, 3.5}) {
                view.Begin();
                DrawInPixels(view, Pen(view, kWhite), 20, 20, {.size = 16, .rotation = rotation});
                view.EndAndShow();
                const Picture pixels = view.Read();
                const ZT_Int_Rectangle logicalWindow{origin, origin + 6300, origin, origin + 4700};
                const Picture logical = DrawnInLogicalWindow(view, logicalWindow, kMappedWindow, [&] {
                    DrawInLogicalUnits(view, LogicalPen(view, kWhite), origin + 2000, origin + 2000, 1600, rotation);
                });
                KeepPicture(logical, std::format("logical {} {} {}", quib, origin, rotation));
                EXPECT_GT(InkedPixels(pixels), 20);
                EXPECT_LE(Host::CountDifferences(pixels, logical, 8), 4) << quib << " " << origin << " " << rotation
                    << KeepPicture(pixels, std::format("pixels {} {} {}", quib, origin, rotation));
            }
        }
        Close(view);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
