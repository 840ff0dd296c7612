// Text of the host's text action on the 3D device, in pixels and in the host's logical coordinates.
#include <format>
#include <string>

#include "host/typeface.h"
#include "text_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

constexpr std::wstring_view kWord = L"Fig 7";

class LogicalText3D : public Text3DTest {
protected:
    /// `kWord` with its baseline starting at the lower left corner of pixel (x, y), in pixels.
    void DrawInPixels(View3D& view, const ZT_Rendition& pen, float x, float y, const Host::TextStyle& style) {
        Host::Typeface::TextObject& object = sans.ForSize(style.size);
        const double scale = style.size / Vornhelm::Brivant::PAL::Freetype_Font::kUnitsPerEm;
        object.parameters = {.xScale = scale, .yScale = scale, .rotationAngle = style.rotation};
        object.parameters.setDevicePosition(x - 0.5f, y - 0.5f);
        const Host::TextLayout layout = Host::Typeface::LayOut(object, kWord);
        view->draw(ZT_Actions::Text, pen, &object, layout.corners.data(), kWord.data(), int(kWord.size()), true);
    }

    /// The same at logical (x, y), `size` logical units to the em, in the font's cut for `pixels` to the em.
    void DrawInLogicalUnits(View3D& view, const ZT_Rendition& pen, int32_t x, int32_t y, double size, double rotation,
                            double pixels) {
        Host::Typeface::TextObject& object = sans.ForSize(pixels);
        const double scale = size / Vornhelm::Brivant::PAL::Freetype_Font::kUnitsPerEm;
        object.parameters = {.xScale = scale, .yScale = scale, .rotationAngle = rotation};
        object.parameters.setLogicalPosition(x, y);
        const Host::TextLayout layout = Host::Typeface::LayOut(object, kWord);
        view->draw(ZT_Actions::Text, pen, &object, layout.corners.data(), kWord.data(), int(kWord.size()), true);
    }
};

INSTANTIATE_ON_TEXT_SETUPS(LogicalText3D);

// A hundred logical units to the pixel, logical (100 x, 100 y) is the lower left corner of pixel (x, y): a string there
// 1600 units to the em covers the pixels that it covers placed at that corner in pixels, 16 to the em, upright, turned
// or upside down, in Quib mode or outside it, and with the logical window a billion units out either way, where the
// offsets of the glyphs' corners from the string's position must not lose their units to a float.
TEST_P(LogicalText3D, LandsOnThePixelsOfTheSameTextInPixels) {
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
                    DrawInLogicalUnits(view, LogicalPen(view, kWhite), origin + 2000, origin + 2000, 1600, rotation,
                                       16);
                });
                const std::string label = std::format("{}quib, {} out, turned {}", quib ? "" : "no ", origin, rotation);
                SCOPED_TRACE(label);
                EXPECT_GT(InkedPixels(pixels), 40);
                EXPECT_LE(Host::CountDifferences(pixels, logical, 8), 4)
                    << KeepPicture(pixels, label + ", in pixels") << KeepPicture(logical, label + ", logical");
            }
        }
        Close(view);
    }
}

// Zoomed in until a logical unit spans 4 pixels, logical (u, v) lies at pixel (4 u - 0.5, 4 v - 0.5): a string at
// logical (2, 5), 4 units to the em, covers the pixels that it covers at the lower left corner of pixel (8, 20) in
// pixels, 16 to the em, upright or turned. Its glyphs' corners lie between whole units; moved to the nearest, they
// would squeeze or stretch each glyph by up to 2 pixels on each side.
TEST_P(LogicalText3D, KeepsItsGlyphsShapesWhereALogicalUnitSpansPixels) {
    View3D& view = OpenAt(Level::Advanced, /*quibMode=*/false);
    view.Get(Options::Enable2DRetainMode)(true);
    for (const double rotation : {0.0, 0.5}) {
        SCOPED_TRACE(std::format("turned {}", rotation));
        view.Begin();
        DrawInPixels(view, Pen(view, kWhite), 8, 20, {.size = 16, .rotation = rotation});
        view.EndAndShow();
        const Picture pixels = view.Read();
        const Picture logical = DrawnInLogicalWindow(view, {0, 16, 0, 12}, {0, 64, 0, 48}, [&] {
            DrawInLogicalUnits(view, LogicalPen(view, kWhite), 2, 5, 4, rotation, 16);
        });
        EXPECT_GT(InkedPixels(pixels), 40);
        EXPECT_LE(Host::CountDifferences(pixels, logical, 8), 4)
            << KeepPicture(pixels, std::format("turned {}, in pixels", rotation))
            << KeepPicture(logical, std::format("turned {}, a unit of 4 pixels", rotation));
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
