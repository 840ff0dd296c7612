// Distance-field text through the 3D device's option: glyphs are kept on the driver's font-map pages and drawn by the
// text effect of the host's shader folder, with the outline blended over the pixel that it crosses.
//
// The fields here are ramps and flat fields whose coverage follows from the effect's rule: a pixel is covered by
// (field - 0.5) / (the field's change across the pixel) + 0.5, within 0 and 1.
#include <gmock/gmock.h>
#include <pal/fonts.h>
#include <qrn/diagnostics.h>
#include <qrn/object_model.h>
#include <zarvo/material.h>
#include <zarvo/shadow_map.h>
#include <zarvo/texture.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <ranges>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "device3d/depth_map_targets.h"
#include "device3d/device_3d_fixture.h"
#include "device3d/font_map_pages.h"
#include "device3d/host_interface_3d.h"
#include "effects/engine_work.h"
#include "effects/program_misses.h"
#include "effects/surfaces/surface_fixture.h"
#include "host/text_effect.h"
#include "hq2d/oit_manager.h"
#include "support/colors.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 64;
constexpr uint32_t kInk = 0xFF0000FF;  // Blue.

/// A glyph bitmap of `height` rows of `width` bytes, column c of every row holding `value(c)`.
template <class Value>
std::vector<uint8_t> Columns(int width, int height, Value value) {
    std::vector<uint8_t> bytes(size_t(width) * height);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            bytes[size_t(row) * width + column] = static_cast<uint8_t>(value(column));
    return bytes;
}

/// Blue ink at `coverage` over white.
uint32_t InkOverWhite(double coverage) {
    const auto white = static_cast<uint32_t>(255 * (1 - coverage) + 0.5);
    return 0xFF0000FF | white << 16 | white << 8;
}

/// A picture of a light's 32 x 32 depth map, as the host draws one for each light while "Render Shadow Map Target"
/// names the map: the pass's window and background, then `within` with the pass's rendition.
void DrawDepthPass(ZT_Device_Data& device, const ZT_Camera& camera,
                   const std::function<void(ZT_Rendition&)>& within = {}) {
    device.begin_picture_all();
    ZT_Rendition pass(device);
    const ZT_Int_Rectangle side{0, 31, 0, 31};
    pass.set_window_rectangle(side);
    pass.set_view_rectangle(side);
    pass.set_window_sub_rectangle(side);
    pass.set_window_color(ZT_RGB32::from_argb(0xFFFFFFFF));
    pass.set_camera(camera);
    device.draw(ZT_Actions::Window, pass);
    device.draw(ZT_Actions::Background, pass);
    if (within)
        within(pass);
    device.end_picture_all();
}

class DistanceText : public Device3DTest {
protected:
    /// A view of the test's size, `scale` device pixels a window pixel each way, whose shader folder holds the text
    /// effect. A picture with a line is drawn first, so that the effects of its clears and lines are made from the
    /// module's own sources before the folder names one that holds only the text effect.
    View3D& OpenWithTextEffect(float scale = 1) {
        View3D& view = Create();
        view.SetSize(kWidth, kHeight, scale);
        if (!view.Establish())
            throw std::runtime_error("The 3D device could not be established");
        view.Begin();
        const ZT_Point ends[] = {{0.5f, 0.5f, 0}, {1.5f, 0.5f, 0}};
        view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, view.ViewOf(view.Bounds(), kWindowColor), 2, ends);
        view.EndAndShow();
        m_folder = Host::InstallTextEffect();
        EXPECT_FALSE(m_folder.empty());
        VX_StatusRequest request{.pointer = m_folder.c_str()};
        view.Status(VX_Status::SetShaderFolder, request);
        return view;
    }

    /// The glyph of `code` over host columns x0..x1 and rows y0..y1 (the bitmap's first row at the top), through the
    /// option, in `color`.
    void Glyph(View3D& view, const ZT_Rendition& pen, uint32_t code, const std::vector<uint8_t>& bitmap, int width,
               int height, int x0, int x1, int y0, int y1, uint32_t color = kInk) {
        // Pixel (x, y) of the host spans x to x + 1 and y - 1 to y.
        const std::array<ZT_DCI_Point, 4> corners = {
            {{x0, y1, 0}, {x1 + 1, y1, 0}, {x0, y0 - 1, 0}, {x1 + 1, y0 - 1, 0}}};
        const ZT_RGB32 ink = ZT_RGB32::from_argb(color);
        view.Get(Options::DistanceTransformGlyph)(view.Device(), pen, corners.data(), &ink, width, height, width, code,
                                                  bitmap.data());
    }

    /// A view of the test's size at `level`, smoothed and in draw order: the host's usual way, and the one where the
    /// per-pixel lists take a glyph's coverage.
    View3D& OpenSmoothedInDrawOrder(Level level, int width = kWidth, int height = kHeight) {
        View3D& view = Create();
        view.SetSize(width, height);
        static const bool drawOrder = true;
        view->set_option("Use Draw Order Z Address", static_cast<const void*>(&drawOrder));
        view->set_option("AAType", 1);
        view.Get(Options::SetConfigLevel)(static_cast<int32_t>(level));
        if (!view.Establish())
            throw std::runtime_error("The 3D device could not be established");
        return view;
    }

    /// A pen of the whole view in `color`, of alpha below 255, drawn translucent.
    static ZT_Rendition TranslucentPen(View3D& view, uint32_t color) {
        ZT_Rendition pen = view.ViewOf(view.Bounds(), 0xFFFFFFFF);
        pen.set_color(ZT_RGB32::from_argb(color));
        pen.set_transparency(true);
        return pen;
    }

    /// Draws the strip `corners` in `pen` over white, so that the effects of translucent strips are made from the
    /// module's own sources, and then points the shader folder at `folder`.
    static void SetShaderFolderAfterAStrip(View3D& view, const std::wstring& folder, const ZT_Rendition& pen,
                                           const std::array<ZT_Point, 4>& corners) {
        view.Begin(0xFFFFFFFF);
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, corners.data());
        view.EndAndShow();
        VX_StatusRequest request{.pointer = folder.c_str()};
        view.Status(VX_Status::SetShaderFolder, request);
    }

    static uint32_t HostPixel(const Picture& picture, int x, int y) { return picture.At(x, picture.Height() - 1 - y); }

    NoProgramMisses m_noMisses;
    std::wstring m_folder;
};
INSTANTIATE_ON_EVERY_SETUP(DistanceText);

// A ramp of 2 / 255 a column, from 120: drawn at its own size the pixel of column c is covered by c - 3.25; at twice
// its size, pixel i samples column (i + 0.5) / 2 - 0.5, the field changes by 1 / 255 a pixel, and pixel i is covered by
// i - 7.5: pixel 8 lies on the outline. The pixels whose neighbours sample the gap around the bitmap, where the field
// drops to 0, see a steeper change and are left out.
TEST_P(DistanceText, TheOutlineIsBlendedOverThePixelItCrossesAtAnySize) {
    View3D& view = OpenWithTextEffect();
    const std::vector<uint8_t> ramp = Columns(16, 8, [](int column) { return 120 + 2 * column; });
    view.Begin(0xFFFFFFFF);
    const ZT_Rendition pen = view.ViewOf(view.Bounds(), 0xFFFFFFFF);
    Glyph(view, pen, 'a', ramp, 16, 8, 4, 19, 50, 57);
    Glyph(view, pen, 'b', ramp, 16, 8, 30, 61, 20, 35);
    view.EndAndShow();
    const Picture picture = view.Read();
    KeepPicture(picture, "ramps");

    const struct {
        int x0, y, first, last;
        double (*coverage)(int pixel);
    } kRamps[] = {
        {4, 54, 0, 14, [](int c) { return c - 3.25; }},
        {30, 28, 2, 28, [](int i) { return i - 7.5; }},
    };
    for (const auto& ramp : kRamps) {
        for (int pixel = ramp.first; pixel <= ramp.last; ++pixel) {
            const double coverage = std::clamp(ramp.coverage(pixel), 0.0, 1.0);
            const uint32_t expected = InkOverWhite(coverage);
            const uint32_t actual = HostPixel(picture, ramp.x0 + pixel, ramp.y);
            EXPECT_TRUE(ChannelsNear(actual, Red(expected), Green(expected), Blue(expected)))
                << "pixel " << pixel << " from " << ramp.x0 << ", coverage " << coverage;
        }
    }
}

// Glyphs drawn while the host draws incrementally go into the layer, and none into the picture before the merge:
// merged into their picture or kept into the next, a ramp's smooth outline and a translucent ink cover a darker
// picture as they do drawn plainly.
TEST_P(DistanceText, GlyphsDrawnIntoTheIncrementalLayerAreMergedAsTheyAreDrawnOverThePicture) {
    constexpr uint32_t kPicture = 0xFF304060;
    const std::vector<uint8_t> ramp = Columns(16, 8, [](int column) { return 120 + 2 * column; });
    const std::vector<uint8_t> inside = Columns(8, 8, [](int) { return 255; });
    for (const bool nextPicture : {false, true}) {
        SCOPED_TRACE(nextPicture ? "merged in the next picture" : "merged in its picture");
        View3D& view = OpenWithTextEffect();
        const ZT_Rendition pen = view.ViewOf(view.Bounds(), kPicture);
        const auto glyphs = [&] {
            Glyph(view, pen, 'a', ramp, 16, 8, 4, 19, 50, 57, 0xFFFFFF00);
            Glyph(view, pen, 'h', inside, 8, 8, 30, 37, 30, 37, 0x80FF0000);
        };
        view.Begin(kPicture);
        glyphs();
        view.EndAndShow();
        const Picture plain = view.Read();
        // Red at 128 / 255 over the picture.
        const double kept = 1 - 128.0 / 255;
        EXPECT_TRUE(ChannelsNear(HostPixel(plain, 33, 33), 128 + 0x30 * kept, 0x40 * kept, 0x60 * kept));

        view.Begin(kPicture);
        view.Get(Options::SetDrawingIncrementally)(&view.Device(), true);
        glyphs();
        view.Get(Options::SetDrawingIncrementally)(&view.Device(), false);
        if (nextPicture) {
            view.EndAndShow();
            EXPECT_EQ(view.Read().Count(kPicture), kWidth * kHeight) << "before the merge";
            view.Begin(kPicture);
        }
        view.MergeIncrementalData(kPicture);
        view.EndAndShow();
        const Picture merged = view.Read();
        KeepPicture(merged.Enlarged(4), nextPicture ? "merged_next_picture" : "merged_same_picture");
        EXPECT_LE(LargestChannelDistance(plain, merged), 2);
        Close(view);
    }
}

// A flat field lies wholly on one side of its outline; with the highlight, a field between 0.3 and the outline is
// covered by half the ink.
TEST_P(DistanceText, AFlatFieldIsInsideOrOutsideAndAHighlightedOneHasAHalo) {
    View3D& view = OpenWithTextEffect();
    view.Begin(0xFFFFFFFF);
    ZT_Rendition pen = view.ViewOf(view.Bounds(), 0xFFFFFFFF);
    ZT_Rendition highlighted = pen;
    highlighted.set_face_mode(ZT_Face_Mode::Stipple);
    const struct {
        uint8_t field;
        bool highlight;
        double coverage;
    } kCases[] = {{255, false, 1}, {0, false, 0}, {102, false, 0}, {102, true, 0.5}, {51, true, 0}, {255, true, 1}};
    uint32_t code = 1;
    int x = 2;
    // No flush between the glyphs: each change of the highlight draws the glyphs before it.
    for (const auto& test : kCases) {
        const std::vector<uint8_t> bitmap = Columns(8, 8, [&](int) { return test.field; });
        Glyph(view, test.highlight ? highlighted : pen, code++, bitmap, 8, 8, x, x + 7, 30, 37);
        x += 12;
    }
    view.EndAndShow();
    const Picture picture = view.Read();
    KeepPicture(picture, "flat");

    x = 2;
    for (const auto& test : kCases) {
        const uint32_t expected = InkOverWhite(test.coverage);
        for (const auto& [dx, y] : {std::pair{2, 33}, std::pair{5, 34}})
            EXPECT_TRUE(ChannelsNear(HostPixel(picture, x + dx, y), Red(expected), Green(expected), Blue(expected)))
                << int(test.field) << (test.highlight ? " highlighted" : "");
        x += 12;
    }
}

// The ink's colour and alpha: a covered pixel takes the colour at the ink's alpha, whatever the rendition's
// transparency.
TEST_P(DistanceText, ACoveredPixelTakesTheInkAtItsAlpha) {
    View3D& view = OpenWithTextEffect();
    view.Begin(0xFFFFFFFF);
    const ZT_Rendition pen = view.ViewOf(view.Bounds(), 0xFFFFFFFF);
    const std::vector<uint8_t> inside = Columns(8, 8, [](int) { return 255; });
    Glyph(view, pen, 'r', inside, 8, 8, 10, 17, 30, 37, 0xFFC01020);
    Glyph(view, pen, 'h', inside, 8, 8, 30, 37, 30, 37, 0x80FF0000);
    view.EndAndShow();
    const Picture picture = view.Read();
    EXPECT_TRUE(ChannelsNear(HostPixel(picture, 13, 33), 0xC0, 0x10, 0x20));
    // Red at 128 / 255 over white.
    const double white = 255 * (1 - 128.0 / 255);
    EXPECT_TRUE(ChannelsNear(HostPixel(picture, 33, 33), 255, white, white));
    EXPECT_EQ(HostPixel(picture, 25, 33), 0xFFFFFFFFu);
}

// The host names a glyph by its character code alone, and the code's bitmap differs between typefaces, sizes and
// styles: each glyph of "A" is drawn from its own bitmap, in its first picture and in the next one, in either order.
// Each bitmap is inside its outline over some columns and outside over the others; the pixels sampled are those
// whose neighbours lie on the same side, so that they are wholly ink or wholly paper.
TEST_P(DistanceText, EachTypefacesGlyphOfACodeIsDrawnFromItsOwnBitmap) {
    View3D& view = OpenWithTextEffect();
    const struct Face {
        const char* name;
        int width;
        int firstInside, lastInside;  ///< Columns of the bitmap.
        int x0;                       ///< The host column of the bitmap's first one.
        std::vector<int> inkColumns, paperColumns;
    } kFaces[] = {
        {"a typeface", 8, 0, 3, 4, {1, 2}, {5, 6}},
        {"another typeface", 8, 4, 7, 24, {5, 6}, {1, 2}},
        {"the first at twice the size", 16, 0, 3, 44, {1, 2}, {5, 6, 9, 10, 13, 14}},
    };
    const auto draw = [&](const Face& face) {
        const std::vector<uint8_t> bitmap = Columns(face.width, 8, [&](int column) {
            return column >= face.firstInside && column <= face.lastInside ? 255 : 0;
        });
        Glyph(view, view.ViewOf(view.Bounds(), 0xFFFFFFFF), 'A', bitmap, face.width, 8, face.x0,
              face.x0 + face.width - 1, 20, 27);
    };
    const auto expectEachOwnBitmap = [&](const Picture& picture) {
        for (const Face& face : kFaces)
            for (const int y : {23, 24}) {
                for (const int column : face.inkColumns)
                    EXPECT_EQ(HostPixel(picture, face.x0 + column, y), kInk) << face.name << ", column " << column;
                for (const int column : face.paperColumns)
                    EXPECT_EQ(HostPixel(picture, face.x0 + column, y), 0xFFFFFFFFu)
                        << face.name << ", column " << column;
            }
    };

    view.Begin(0xFFFFFFFF);
    for (const Face& face : kFaces)
        draw(face);
    view.EndAndShow();
    const Picture first = view.Read();
    KeepPicture(first, "typefaces");
    {
        SCOPED_TRACE("first picture");
        expectEachOwnBitmap(first);
    }

    view.Begin(0xFFFFFFFF);
    for (const Face& face : kFaces | std::views::reverse)
        draw(face);
    view.EndAndShow();
    SCOPED_TRACE("next picture, in the other order");
    expectEachOwnBitmap(view.Read());
}

// At a backing scale of 2 a glyph covers two device pixels each way for each window pixel of its corners, and a glyph
// whose corners turn a quarter lies turned: an 8 x 8 glyph inside its outline over host columns 10..17 and rows
// 30..37 covers device columns 20..35 and rows 60..75 (rows counted upward, as the host's), no more; a glyph whose
// bitmap is inside its outline over its first four columns, with its first row along x = 80 and its columns going up
// from y = 40 to 48, inks host columns 72..79 over host rows 41..44 alone, device rows 82..89. Each outline lies on a
// device pixel's edge: the device pixels along it sample the field a quarter texel inside, 0.75, and their 2 x 2
// neighbours 1, so they are ink. A corner pixel samples 0.75 x 0.75 with a change of 0.1875 each way, a coverage of
// 0.0625 / 0.375 + 0.5 = 2/3.
TEST_P(DistanceText, AtABackingScaleOfTwoAGlyphCoversItsDevicePixelsAndTurnsWithItsCorners) {
    View3D& view = OpenWithTextEffect(2);
    view.Begin(0xFFFFFFFF);
    const ZT_Rendition pen = view.ViewOf(view.Bounds(), 0xFFFFFFFF);
    const std::vector<uint8_t> inside = Columns(8, 8, [](int) { return 255; });
    Glyph(view, pen, 'i', inside, 8, 8, 10, 17, 30, 37);
    const std::vector<uint8_t> halves = Columns(8, 8, [](int column) { return column < 4 ? 255 : 0; });
    const std::array<ZT_DCI_Point, 4> turned = {{{80, 40, 0}, {80, 48, 0}, {72, 40, 0}, {72, 48, 0}}};
    const ZT_RGB32 ink = ZT_RGB32::from_argb(kInk);
    view.Get(Options::DistanceTransformGlyph)(view.Device(), pen, turned.data(), &ink, 8, 8, 8, 't', halves.data());
    view.EndAndShow();
    const Picture picture = view.Read();
    KeepPicture(picture, "scale_two");
    ASSERT_EQ(picture.Width(), 2 * kWidth);

    const struct {
        const char* name;
        int x0, x1, y0, y1;  ///< The inked device pixels.
    } kGlyphs[] = {{"upright", 20, 35, 60, 75}, {"turned", 144, 159, 82, 89}};
    for (const auto& glyph : kGlyphs) {
        SCOPED_TRACE(glyph.name);
        for (int y = glyph.y0 - 1; y <= glyph.y1 + 1; ++y)
            for (int x = glyph.x0 - 1; x <= glyph.x1 + 1; ++x) {
                const bool inked = x >= glyph.x0 && x <= glyph.x1 && y >= glyph.y0 && y <= glyph.y1;
                const bool corner = (x == glyph.x0 || x == glyph.x1) && (y == glyph.y0 || y == glyph.y1);
                const uint32_t actual = HostPixel(picture, x, y);
                if (corner) {
                    const uint32_t expected = InkOverWhite(2.0 / 3);
                    EXPECT_TRUE(ChannelsNear(actual, Red(expected), Green(expected), Blue(expected))) << x << ", " << y;
                } else {
                    EXPECT_EQ(actual, inked ? kInk : 0xFFFFFFFFu) << x << ", " << y;
                }
            }
    }
    // The turned glyph's other half, outside its outline, shows the paper up to its last row.
    for (int y = 90; y <= 97; ++y)
        EXPECT_EQ(HostPixel(picture, 150, y), 0xFFFFFFFFu) << y;
}

// In a long-term section, which Direct3D 11 draws into per-pixel lists that the text effect cannot write, a glyph lies
// over what the section drew before it and under what it draws after it, and covers only what its field covers, at
// both levels with the lists: an opaque blue glyph over host columns 20..27, ink over its first four and paper over
// the others, a translucent red strip under it over columns 0..47 and a translucent green one over it over columns
// 24..63, each at half its ink over white.
TEST_P(DistanceText, AGlyphInALongTermSectionLiesBetweenWhatTheSectionDrawsBeforeAndAfterIt) {
    const std::wstring folder = Host::InstallTextEffect();
    ASSERT_FALSE(folder.empty());
    const auto strip = [](int x0, int x1) {
        // Pixel (x, y) of the host spans x - 0.5 to x + 0.5 on the engine path's strips.
        return std::array<ZT_Point, 4>{
            {{x0 - 0.5f, 20.5f, 0}, {x1 + 0.5f, 20.5f, 0}, {x0 - 0.5f, 45.5f, 0}, {x1 + 0.5f, 45.5f, 0}}};
    };
    for (const Level level : {Level::Fallback, Level::Advanced}) {
        SCOPED_TRACE(NameOf(level));
        View3D& view = OpenSmoothedInDrawOrder(level);
        const ZT_Rendition red = TranslucentPen(view, 0x80FF0000);
        const ZT_Rendition green = TranslucentPen(view, 0x8000FF00);
        const std::array<ZT_Point, 4> under = strip(0, 47), over = strip(24, 63);
        SetShaderFolderAfterAStrip(view, folder, red, under);

        view.Begin(0xFFFFFFFF);
        view.Get(Options::SetQuibBackground)(&view.Device(), view.ViewOf(view.Bounds(), 0xFFFFFFFF));
        view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, red, 4, under.data());
        const std::vector<uint8_t> field = Columns(8, 8, [](int column) { return column < 4 ? 255 : 0; });
        Glyph(view, view.ViewOf(view.Bounds(), 0xFFFFFFFF), 'g', field, 8, 8, 20, 27, 30, 37);
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, green, 4, over.data());
        view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture, std::string(NameOf(level)));

        // Half of 255 over 255 and over 0, as the blends round it.
        const double half = 127.5;
        const struct {
            int x;
            double r, g, b;
        } kColumns[] = {
            {10, 255, half, half},                 // red over white
            {21, 0, 0, 255},                       // the glyph's ink over red
            {26, half, 255 - half / 2, half / 2},  // green over the glyph's paper over red over white
            {40, half, 255 - half / 2, half / 2},  // green over red over white
            {55, half, 255, half},                 // green over white
        };
        for (const auto& column : kColumns)
            EXPECT_TRUE(ChannelsNear(HostPixel(picture, column.x, 33), column.r, column.g, column.b)) << column.x;

        // A run of glyphs, over columns 20..27, 28..35 and 36..43, lies between the strips as one glyph does.
        view.Begin(0xFFFFFFFF);
        view.Get(Options::SetQuibBackground)(&view.Device(), view.ViewOf(view.Bounds(), 0xFFFFFFFF));
        view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, red, 4, under.data());
        for (const int x0 : {20, 28, 36})
            Glyph(view, view.ViewOf(view.Bounds(), 0xFFFFFFFF), 'g', field, 8, 8, x0, x0 + 7, 30, 37);
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, green, 4, over.data());
        view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
        view.EndAndShow();
        const Picture run = view.Read();
        KeepPicture(run, std::string(NameOf(level)) + "_run");
        const struct {
            int x;
            double r, g, b;
        } kRunColumns[] = {
            {10, 255, half, half},                 // red over white
            {21, 0, 0, 255},                       // the first glyph's ink over red
            {26, half, 255 - half / 2, half / 2},  // green over its paper over red over white
            {29, 0, half, half},                   // green over the second glyph's ink
            {37, 0, half, half},                   // green over the third glyph's ink
            {42, half, 255 - half / 2, half / 2},  // green over its paper over red over white
            {55, half, 255, half},                 // green over white
        };
        for (const auto& column : kRunColumns)
            EXPECT_TRUE(ChannelsNear(HostPixel(run, column.x, 33), column.r, column.g, column.b))
                << "run, " << column.x;
        // The level and the shader folder are the process's: the next level starts with the module afresh.
        Unload();
    }
}

// What the host draws right after a run of glyphs in a long-term section lies over the run as it does outside a
// section: a camera's surface, an image, the window action, a clear of the long-term targets, and a screen copy that
// keeps a region behind the next section. A translucent red strip over columns 0..47, three opaque glyphs over columns
// 20..43, ink over the first four columns of each, and then what follows, over columns 30..39 and rows 32..35: the
// picture drawn in a section matches the one drawn outside it, and the pixels named below are as the blends make them.
TEST_P(DistanceText, WhatFollowsARunOfGlyphsInALongTermSectionLiesOverTheRunAsOutsideOne) {
    const std::wstring folder = Host::InstallTextEffect();
    ASSERT_FALSE(folder.empty());
    const std::array<ZT_Point, 4> under = {
        {{-0.5f, 20.5f, 0}, {47.5f, 20.5f, 0}, {-0.5f, 45.5f, 0}, {47.5f, 45.5f, 0}}};
    const std::vector<uint8_t> field = Columns(8, 8, [](int column) { return column < 4 ? 255 : 0; });
    constexpr uint32_t kGreen = 0xFF00FF00;
    constexpr ZT_Int_Rectangle kPart{30, 39, 32, 35};
    // Opaque green over the part, top row first.
    const std::vector<uint32_t> greenImage(size_t(10) * 4, kGreen);
    struct Pixel {
        int x, y;
        double r, g, b;
    };
    static constexpr double half = 127.5;
    struct Follower {
        const char* name;
        std::function<void(View3D&, bool longTerm)> draw;
        std::vector<Pixel> pixels;
    };
    const ZT_Int_Rectangle kCopied{16, 47, 26, 41};
    const std::vector<Follower> followers = {
        {"a camera's surface",
         [&](View3D& view, bool) {
             const float left = kPart.left - 0.5f, right = kPart.right + 0.5f, bottom = kPart.bottom - 0.5f,
                         top = kPart.top + 0.5f;
             ZT_Shell shell(
                 std::vector<ZT_Point>{{left, bottom, 0}, {right, bottom, 0}, {left, top, 0}, {right, top, 0}});
             shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
             view->draw(ZT_Actions::Shell3D, view.FrontCamera(0xFFFFFFFF, kGreen), shell);
         },
         {{29, 33, 0, 0, 255}, {33, 33, 0, 255, 0}, {37, 33, 0, 255, 0}, {42, 33, 255, half, half}}},
        {"an image",
         [&](View3D& view, bool) {
             view->draw(ZT_Actions::Image, view.ViewOf(view.Bounds(), 0xFFFFFFFF),
                        ZT_DCI_Point{kPart.left, kPart.top, 0}, ZT_DCI_Point{kPart.right, kPart.bottom, 0},
                        uint32_t(10 * 4), greenImage.data(), nullptr);
         },
         {{29, 33, 0, 0, 255}, {33, 33, 0, 255, 0}, {37, 33, 0, 255, 0}, {42, 33, 255, half, half}}},
        {"the window action",
         [&](View3D& view, bool) { view->draw(ZT_Actions::Window, view.ViewOf(kPart, kGreen)); },
         {{29, 33, 0, 0, 255}, {33, 33, 0, 255, 0}, {37, 33, 0, 255, 0}, {42, 33, 255, half, half}}},
        {"a clear of the long-term targets",
         [&](View3D& view, bool) {
             view.Get(Options::ClearQuibTargets)(&view.Device(), view.ViewOf(view.Bounds(), 0xFFFFFFFF));
         },
         {{10, 33, 255, half, half}, {21, 33, 0, 0, 255}, {33, 33, 255, half, half}}},
        {"a screen copy, under a translucent green strip in the next section",
         [&](View3D& view, bool longTerm) {
             view.Get(Options::CopyQuibBackBufferImage)(&view.Device(), ZT_Int_XY{kCopied.left, kCopied.bottom},
                                                        ZT_Int_XY{kCopied.right, kCopied.top});
             if (longTerm)
                 view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
             view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
             const ZT_Rendition green = TranslucentPen(view, 0x8000FF00);
             const std::array<ZT_Point, 4> over = {
                 {{-0.5f, 20.5f, 0}, {63.5f, 20.5f, 0}, {-0.5f, 45.5f, 0}, {63.5f, 45.5f, 0}}};
             view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, green, 4, over.data());
             if (!longTerm)
                 view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
         },
         {{21, 33, 0, half, half}, {26, 33, half, 255 - half / 2, half / 2}, {37, 33, 0, half, half}}},
    };
    for (const Level level : {Level::Fallback, Level::Advanced}) {
        SCOPED_TRACE(NameOf(level));
        // The window that the front camera spans one unit a pixel.
        View3D& view = OpenSmoothedInDrawOrder(level, 64, 48);
        const ZT_Rendition red = TranslucentPen(view, 0x80FF0000);
        const ZT_Rendition pen = view.ViewOf(view.Bounds(), 0xFFFFFFFF);
        const auto drawAfter = [&](const Follower& follower, bool longTerm, bool glyphs) {
            view.Begin(0xFFFFFFFF);
            view.Get(Options::SetQuibBackground)(&view.Device(), pen);
            view.InLongTermDataIf(longTerm, [&] {
                view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, red, 4, under.data());
                for (const int x0 : {20, 28, 36})
                    if (glyphs)
                        Glyph(view, pen, 'g', field, 8, 8, x0, x0 + 7, 30, 37);
                follower.draw(view, longTerm);
            });
            view.EndAndShow();
            return view.Read();
        };
        // The effects of the strip and of what follows are made from the module's own sources before the folder
        // names the text effect's.
        for (const Follower& follower : followers)
            for (const bool longTerm : {false, true})
                drawAfter(follower, longTerm, /*glyphs=*/false);
        VX_StatusRequest request{.pointer = folder.c_str()};
        view.Status(VX_Status::SetShaderFolder, request);
        for (const Follower& follower : followers) {
            SCOPED_TRACE(follower.name);
            const Picture outside = drawAfter(follower, /*longTerm=*/false, /*glyphs=*/true);
            const Picture inside = drawAfter(follower, /*longTerm=*/true, /*glyphs=*/true);
            KeepPicture(inside, std::string(NameOf(level)) + "_" + std::to_string(&follower - followers.data()));
            EXPECT_TRUE(SamePicture(inside, outside, 2));
            for (const Pixel& pixel : follower.pixels)
                EXPECT_TRUE(ChannelsNear(HostPixel(inside, pixel.x, pixel.y), pixel.r, pixel.g, pixel.b))
                    << follower.name << ", " << pixel.x << ": " << std::hex << HostPixel(inside, pixel.x, pixel.y);
        }
        Unload();
    }
}

// A device lost right after a run of glyphs in a long-term section, before anything takes the section up: the rest of
// the section and the picture come through, and the driver resets; once the device is back, a driver made afresh
// draws the run between the section's strips.
TEST_P(DistanceText, ADeviceLostRightAfterARunOfGlyphsInALongTermSectionResetsTheDriver) {
    const std::wstring folder = Host::InstallTextEffect();
    ASSERT_FALSE(folder.empty());
    const auto strip = [](int x0, int x1) {
        return std::array<ZT_Point, 4>{
            {{x0 - 0.5f, 20.5f, 0}, {x1 + 0.5f, 20.5f, 0}, {x0 - 0.5f, 45.5f, 0}, {x1 + 0.5f, 45.5f, 0}}};
    };
    const std::array<ZT_Point, 4> under = strip(0, 47), over = strip(24, 63);
    const std::vector<uint8_t> field = Columns(8, 8, [](int column) { return column < 4 ? 255 : 0; });
    const auto isEnabled = [](View3D& view) {
        VX_StatusRequest request;
        view.Status(VX_Status::IsEnabled, request);
        return request.value != 0;
    };
    for (const Level level : {Level::Fallback, Level::Advanced}) {
        SCOPED_TRACE(NameOf(level));
        for (const bool lost : {true, false}) {
            View3D& view = OpenSmoothedInDrawOrder(level);
            const ZT_Rendition red = TranslucentPen(view, 0x80FF0000);
            const ZT_Rendition green = TranslucentPen(view, 0x8000FF00);
            SetShaderFolderAfterAStrip(view, folder, red, under);
            view.Begin(0xFFFFFFFF);
            view.Get(Options::SetQuibBackground)(&view.Device(), view.ViewOf(view.Bounds(), 0xFFFFFFFF));
            view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
            view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, red, 4, under.data());
            const ZT_Rendition pen = view.ViewOf(view.Bounds(), 0xFFFFFFFF);
            for (const int x0 : {20, 28, 36})
                Glyph(view, pen, 'g', field, 8, 8, x0, x0 + 7, 30, 37);
            if (lost)
                QRN::Diagnostics::SetFaults({.deviceLost = true});
            view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, green, 4, over.data());
            // A driver that finds its device lost resets and takes its options back, at once where the take-up of the
            // section draws: the host calls only those still offered.
            if (auto* end = Options::EndDrawQuibLongTermData.In(view->current_options()))
                (*end)(&view.Device());
            view.EndAndShow();
            if (lost) {
                // The draw thread's news arrives within the frames that the host may be ahead.
                for (int frame = 0; frame < 2; ++frame)
                    view.ShowPlainPicture();
                EXPECT_FALSE(isEnabled(view));
                QRN::Diagnostics::SetFaults({});
            } else {
                const double half = 127.5;
                EXPECT_TRUE(ChannelsNear(HostPixel(view.Read(), 26, 33), half, 255 - half / 2, half / 2));
                EXPECT_TRUE(ChannelsNear(HostPixel(view.Read(), 29, 33), 0, half, half));
            }
            // The level, the shader folder and the lost device are the process's: the next driver starts afresh.
            Unload();
        }
    }
}

// A clip region cuts a glyph in a long-term section as it cuts one outside it: the region leaves out the glyph's first
// two columns of ink, host columns 20 and 21, which show the translucent red strip under them over white; column 21,
// whose centre lies half a pixel from the region's edge, is not looked at.
TEST_P(DistanceText, AClipRegionCutsAGlyphInALongTermSectionAsOutsideIt) {
    const std::wstring folder = Host::InstallTextEffect();
    ASSERT_FALSE(folder.empty());
    const std::array<ZT_Point, 4> under = {
        {{-0.5f, 20.5f, 0}, {47.5f, 20.5f, 0}, {-0.5f, 45.5f, 0}, {47.5f, 45.5f, 0}}};
    for (const Level level : {Level::Fallback, Level::Advanced}) {
        SCOPED_TRACE(NameOf(level));
        View3D& view = OpenSmoothedInDrawOrder(level);
        const ZT_Rendition red = TranslucentPen(view, 0x80FF0000);
        SetShaderFolderAfterAStrip(view, folder, red, under);

        ZT_Rendition pen = view.ViewOf(view.Bounds(), 0xFFFFFFFF);
        pen.set_complex_clip(ZT_Contour_Set({{{22, 0}, {kWidth, 0}, {kWidth, kHeight}, {22, kHeight}}}));
        const std::vector<uint8_t> field = Columns(8, 8, [](int column) { return column < 4 ? 255 : 0; });
        const auto draw = [&](bool longTerm) {
            view.Begin(0xFFFFFFFF);
            view.Get(Options::SetQuibBackground)(&view.Device(), view.ViewOf(view.Bounds(), 0xFFFFFFFF));
            view.InLongTermDataIf(longTerm, [&] {
                view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, red, 4, under.data());
                Glyph(view, pen, 'g', field, 8, 8, 20, 27, 30, 37);
            });
            view.EndAndShow();
            return view.Read();
        };
        const Picture outside = draw(false);
        const Picture inside = draw(true);
        KeepPicture(inside, std::string(NameOf(level)));

        const double half = 127.5;
        for (const int x : {20}) {
            EXPECT_TRUE(ChannelsNear(HostPixel(outside, x, 33), 255, half, half)) << "outside the section, " << x;
            EXPECT_TRUE(ChannelsNear(HostPixel(inside, x, 33), 255, half, half)) << "in the section, " << x;
        }
        EXPECT_TRUE(ChannelsNear(HostPixel(outside, 23, 33), 0, 0, 255)) << "outside the section";
        EXPECT_TRUE(ChannelsNear(HostPixel(inside, 23, 33), 0, 0, 255)) << "in the section";
        Unload();
    }
}

// The module carries no text effect: without one in the shader folder a glyph is kept and draws nothing.
TEST_P(DistanceText, WithoutTheTextEffectAGlyphDrawsNothing) {
    View3D& view = Create();
    view.SetSize(kWidth, kHeight);
    ASSERT_TRUE(view.Establish());
    view.Begin(0xFFFFFFFF);
    Glyph(view, view.ViewOf(view.Bounds(), 0xFFFFFFFF), 'a', Columns(8, 8, [](int) { return 255; }), 8, 8, 10, 17, 30,
          37);
    view.EndAndShow();
    const Picture picture = view.Read();
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            ASSERT_EQ(picture.At(x, y), 0xFFFFFFFFu) << x << ", " << y;
}

// A host may name the folder of the text effect only after its views drew glyphs, which then drew nothing: from then
// on every view draws its glyphs, the one through which the folder was named and the others alike.
TEST_P(DistanceText, GlyphsDrawnBeforeTheHostNamesTheFolderOfTheTextEffectDoNotKeepItAway) {
    View3D* views[] = {&Create(), &Create()};
    const std::vector<uint8_t> inside = Columns(8, 8, [](int) { return 255; });
    const auto draw = [&](View3D& view) {
        view.Begin(0xFFFFFFFF);
        Glyph(view, view.ViewOf(view.Bounds(), 0xFFFFFFFF), 'a', inside, 8, 8, 10, 17, 30, 37);
        view.EndAndShow();
        return view.Read();
    };
    for (View3D* view : views) {
        view->SetSize(kWidth, kHeight);
        ASSERT_TRUE(view->Establish());
        EXPECT_EQ(draw(*view).Count(0xFFFFFFFF), kWidth * kHeight) << "without the text effect";
    }
    m_folder = Host::InstallTextEffect();
    ASSERT_FALSE(m_folder.empty());
    VX_StatusRequest request{.pointer = m_folder.c_str()};
    views[1]->Status(VX_Status::SetShaderFolder, request);
    for (View3D* view : views) {
        const Picture picture = draw(*view);
        KeepPicture(picture, view == views[0] ? "first_view" : "second_view");
        // A field of 255 lies wholly inside the outline: the glyph's pixels take the ink, and the others stay white.
        EXPECT_EQ(picture.Count(kInk), 8 * 8);
        EXPECT_EQ(HostPixel(picture, 13, 33), kInk);
    }
}

// Host text comes in runs between other drawing, and each run's draw marks the text material for preparing again. The
// material's vertices are what its effect asks for, and the effect is the draw thread's while that runs: the host's
// thread waits for the thread only to ask it the first time. Ten runs of a glyph, each followed by a line, wait for it
// no more once the first picture has asked, and every glyph and line is drawn.
TEST_P(DistanceText, RunsOfGlyphsBetweenLinesAskTheEffectForTheirVerticesOnce) {
    View3D& view = OpenWithTextEffect();
    const std::vector<uint8_t> inside = Columns(8, 8, [](int) { return 255; });
    const ZT_Rendition paper = view.ViewOf(view.Bounds(), 0xFFFFFFFF);
    ZT_Rendition pen = paper;
    pen.set_color(ZT_RGB32::from_argb(kRed));
    view.Begin(0xFFFFFFFF);
    Glyph(view, paper, 'a', inside, 8, 8, 10, 17, 30, 37);
    view.EndAndShow();

    // The module's count of preparations that waited for the draw thread.
    const auto waits = [this] {
        std::array<uint64_t, kEngineWorkCountCount> counts{};
        const auto read = Module().Library().Find<void(uint64_t*)>("VX_EngineWorkCounts");
        EXPECT_NE(read, nullptr);
        if (read)
            read(counts.data());
        return counts[1];
    };
    constexpr int kRuns = 10;
    const uint64_t waitsBefore = waits();
    view.Begin(0xFFFFFFFF);
    for (int run = 0; run < kRuns; ++run) {
        const int x0 = 2 + 9 * run;
        Glyph(view, paper, 'a', inside, 8, 8, x0, x0 + 7, 30, 37);
        const ZT_Point ends[] = {{float(x0), 10.5f, 0}, {float(x0 + 7), 10.5f, 0}};
        view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, ends);
    }
    view.EndAndShow();
    EXPECT_EQ(waits() - waitsBefore, 0u);

    const Picture picture = view.Read();
    KeepPicture(picture, "runs_between_lines");
    for (int run = 0; run < kRuns; ++run) {
        const int x0 = 2 + 9 * run;
        EXPECT_EQ(HostPixel(picture, x0 + 3, 33), kInk) << "glyph " << run;
        const auto red = [&](int y) { return HostPixel(picture, x0 + 3, y) == kRed; };
        EXPECT_TRUE(red(9) || red(10) || red(11)) << "line " << run;
    }
}

TEST_P(DistanceText, DriversWithGlyphPagesAndShadowMapsGoOneByOneAndTheModuleUnloadsClean) {
    const size_t engineObjects = QRN::Objects::ARefCounted::LiveObjects();
    const ZT_Light light = ZT_Light::distant({1, 1, 1}, {0, 0, -1});
    const ZT_Camera camera(
        {.position = {16, 16, 10}, .target = {16, 16, 0}, .field_width = 32, .field_height = 32, .projection = 1},
        ZT_Precision::Single);
    std::vector<ZT_Shadow_Map> maps;
    View3D* views[] = {&OpenWithTextEffect(), &OpenWithTextEffect()};
    for (View3D* view : views) {
        view->Begin(0xFFFFFFFF);
        Glyph(*view, view->ViewOf(view->Bounds(), 0xFFFFFFFF), 'a', Columns(8, 8, [](int) { return 255; }), 8, 8, 10,
              17, 30, 37);
        view->EndAndShow();
        EXPECT_EQ(HostPixel(view->Read(), 12, 33), kInk) << "the glyph is drawn from its page";

        // A depth pass into a map of this driver's own, as the host draws one for each light.
        const ZT_Shadow_Map& map = maps.emplace_back(ZT_Shared_Image(32, 32, ZT_Raster_Format::RGB32), light, camera);
        ZT_Device_Data& device = view->Device();
        device.set_option("Render Shadow Map Target", &map);
        ASSERT_TRUE(view->Establish());
        DrawDepthPass(device, camera);
        device.set_option("Render Shadow Map Target", nullptr);
        ASSERT_TRUE(view->Establish());
        ASSERT_NE(map->image->cached_data(), nullptr) << "the map's targets are cached on its image";
    }

    Close(*views[0]);
    views[1]->ShowPlainPicture(kRed);
    EXPECT_EQ(views[1]->Read().Count(kRed), kWidth * kHeight) << "the last driver draws on";
    Unload();
    for (const ZT_Shadow_Map& map : maps)
        EXPECT_EQ(map->image->cached_data(), nullptr) << "the module took its targets off the images";
    EXPECT_EQ(QRN::Objects::ARefCounted::LiveObjects(), engineObjects);
    EXPECT_EQ(QRN::Objects::ObjModel::MemoryMonitor().GetUsedDeviceMemory(), 0u);
}

// The host draws its picture once more for each map of an active shadow-map set, its text with it, and only the
// surfaces are to take the map's shadows in that pass: a translucent glyph is blended over the picture once, red at
// 128 / 255 over white, not twice.
TEST_P(DistanceText, AGlyphIsBlendedOnceAcrossItsShadowingPass) {
    View3D& view = OpenWithTextEffect();
    ZT_Device_Data& device = view.Device();
    const ZT_Camera camera(
        {.position = {16, 16, 10}, .target = {16, 16, 0}, .field_width = 32, .field_height = 32, .projection = 1},
        ZT_Precision::Single);
    const ZT_Shadow_Map map(ZT_Shared_Image(32, 32, ZT_Raster_Format::RGB32), ZT_Light::distant({1, 1, 1}, {0, 0, -1}),
                            camera);
    device.set_option("Render Shadow Map Target", &map);
    ASSERT_TRUE(view.Establish());
    DrawDepthPass(device, camera);
    device.set_option("Render Shadow Map Target", nullptr);
    ASSERT_TRUE(view.Establish());

    ZT_Shadow_Map_Set set{.maps = {map}};
    device.set_option("Shadow Map Set", &set);
    ASSERT_TRUE(view.Establish());
    const std::vector<uint8_t> inside = Columns(8, 8, [](int) { return 255; });
    view.Begin(0xFFFFFFFF);
    const ZT_Rendition pen = view.ViewOf(view.Bounds(), 0xFFFFFFFF);
    for (const uint32_t index : {ZT_Shadow_Map_Set::kIdle, 0u}) {
        set.index = index;
        Glyph(view, pen, 'h', inside, 8, 8, 30, 37, 30, 37, 0x80FF0000);
    }
    set.index = ZT_Shadow_Map_Set::kIdle;
    view.EndAndShow();
    const Picture picture = view.Read();
    device.set_option("Shadow Map Set", nullptr);
    const double white = 255 * (1 - 128.0 / 255);
    EXPECT_TRUE(ChannelsNear(HostPixel(picture, 33, 33), 255, white, white));
}

// A host may move its views to the other API: the driver's glyphs are drawn on the new device, those it kept from
// the old one and new ones alike, by a text material of the new device's own.
TEST_P(DistanceText, GlyphsAreDrawnOnTheDeviceOfTheOtherApiOnceTheViewMovesThere) {
    View3D& view = OpenWithTextEffect();
    const std::vector<uint8_t> inside = Columns(8, 8, [](int) { return 255; });
    const ZT_Rendition pen = view.ViewOf(view.Bounds(), 0xFFFFFFFF);
    view.Begin(0xFFFFFFFF);
    Glyph(view, pen, 'a', inside, 8, 8, 30, 37, 30, 37);
    view.EndAndShow();
    ASSERT_EQ(HostPixel(view.Read(), 33, 33), kInk);

    view->set_option("Virtual Device", std::wstring(GetParam().IsDirect3D12() ? L"Dx11" : L"Dx12"));
    ASSERT_TRUE(view.Establish());
    view.Begin(0xFFFFFFFF);
    Glyph(view, pen, 'a', inside, 8, 8, 30, 37, 30, 37);
    Glyph(view, pen, 'b', inside, 8, 8, 50, 57, 30, 37);
    view.EndAndShow();
    const Picture picture = view.Read();
    KeepPicture(picture, "other_api");
    EXPECT_EQ(HostPixel(picture, 33, 33), kInk) << "a glyph kept from the first device";
    EXPECT_EQ(HostPixel(picture, 53, 33), kInk) << "a new glyph";
}

// A glyph of the platform's font, as its distance field, drawn at the field's own size: every texel that lies well
// inside the outline is ink, every one well outside is paper, and the outline itself falls between them.
TEST_P(DistanceText, AFontsGlyphIsInkWellInsideItsOutlineAndPaperWellOutside) {
    View3D& view = OpenWithTextEffect();
    Vornhelm::Brivant::PAL::Freetype_Font font(L"DejaVu Sans", 32);
    const Vornhelm::Brivant::PAL::GlyphData field = font.distanceField(L'A', 32);
    constexpr int kSide = Vornhelm::Brivant::PAL::kDistanceFieldSize;
    ASSERT_EQ(field.size(), size_t{kSide} * kSide * Vornhelm::Brivant::PAL::kDistanceFieldChannels);
    std::vector<uint8_t> bytes(size_t{kSide} * kSide);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const float value = std::bit_cast<float>(field[i * Vornhelm::Brivant::PAL::kDistanceFieldChannels]);
        bytes[i] = static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
    }
    view.Begin(0xFFFFFFFF);
    Glyph(view, view.ViewOf(view.Bounds(), 0xFFFFFFFF), 'A', bytes, kSide, kSide, 2, kSide + 1, 0, kSide - 1,
          0xFF000000);
    view.EndAndShow();
    const Picture picture = view.Read();
    KeepPicture(picture, "glyph");

    // Row r of the field lies on host row 63 - r.
    int ink = 0, paper = 0;
    for (int row = 0; row < kSide; ++row) {
        for (int column = 0; column < kSide; ++column) {
            const int value = bytes[size_t(row) * kSide + column];
            const uint32_t pixel = HostPixel(picture, 2 + column, kSide - 1 - row);
            if (value >= 192) {
                ++ink;
                EXPECT_LE(Red(pixel), 2) << column << ", " << row;
            } else if (value <= 64) {
                ++paper;
                EXPECT_GE(Red(pixel), 253) << column << ", " << row;
            }
        }
    }
    EXPECT_GT(ink, 200);
    EXPECT_GT(paper, 2000);
}

// Text is drawn without the scissor test, which the view's sub-rectangle sets for the lines around it: a line before
// and one after the glyph end at the sub-rectangle, and the glyph crosses it.
TEST_P(DistanceText, AGlyphCrossesTheScissorThatClipsTheLinesBeforeAndAfterIt) {
    View3D& view = OpenWithTextEffect();
    view.Begin(0xFFFFFFFF);
    ZT_Rendition pen = view.ViewOf(view.Bounds(), 0xFFFFFFFF);
    pen.set_window_sub_rectangle({0, 47, 0, kHeight - 1});
    pen.set_color(ZT_RGB32::from_argb(kInk));
    const auto line = [&](float y) {
        const ZT_Point ends[] = {{0.5f, y, 0}, {95.5f, y, 0}};
        view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, ends);
    };
    line(19.5f);
    Glyph(view, pen, 'a', Columns(16, 8, [](int) { return 255; }), 16, 8, 40, 55, 30, 37);
    line(44.5f);
    view.EndAndShow();
    const Picture picture = view.Read();
    KeepPicture(picture, "scissor");

    // Host row y spans y - 1 to y.
    for (const int y : {20, 45}) {
        EXPECT_EQ(HostPixel(picture, 30, y), kInk) << y;
        EXPECT_EQ(HostPixel(picture, 60, y), 0xFFFFFFFFu) << y;
    }
    for (const int x : {41, 47, 48, 54})
        EXPECT_EQ(HostPixel(picture, x, 33), kInk) << x;
}

// Text is not scissored, and what the host draws between a glyph and the next line leaves that line clipped by the
// window's scissor, as it is after the glyph alone: the pen's window spans host columns 0..47 of the 96, so that the
// lines before and after the glyph, on host rows 20 and 45, end at column 47.
TEST_P(DistanceText, WhatFollowsAGlyphLeavesTheScissorOnForTheNextLine) {
    View3D& view = OpenWithTextEffect();
    const std::vector<uint32_t> green(size_t(4) * 4, 0xFF00FF00);
    // A strip over columns and rows 10..14 that shows the green texture once, or, with its mapping off, not at all.
    const auto texturedStrip = [&](View3D& v, const ZT_Rendition& pen, bool mapped) {
        const ZT_Shared_Image image(4, 4, ZT_Raster_Format::RGB32, 0, green.data());
        ZT_Simple_Image_Texture texture(image);
        texture->mapping.on = mapped;
        ZT_Rendition imaged = pen;
        imaged.set_material(ZT_Basic_Textured_Material(texture));
        const ZT_Point strip[] = {{10, 10}, {14, 10}, {10, 14}, {14, 14}};
        const ZT_Parameter once[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
        v->draw(ZT_Actions::TexturedPolytriangle<ZT_Space::kDC>, imaged, 4, strip, nullptr, once, 1, nullptr, nullptr);
    };
    struct Between {
        const char* name;
        std::function<void(View3D&, const ZT_Rendition&)> draw;
        // A host pixel that it draws, if any shows.
        std::optional<std::pair<int, int>> drawn;
    };
    const std::vector<Between> betweens = {
        {"an image",
         [&](View3D& v, const ZT_Rendition& pen) {
             v->draw(ZT_Actions::Image, pen, ZT_DCI_Point{10, 13, 0}, ZT_DCI_Point{13, 10, 0}, uint32_t(4 * 4),
                     green.data(), nullptr);
         },
         {{11, 11}}},
        {"a dot",
         [](View3D& v, const ZT_Rendition& pen) {
             v->draw(ZT_Actions::Dot<ZT_Space::kDC>, pen, ZT_Point{10.5f, 10.5f, 0}, nullptr);
         },
         {{10, 11}}},
        {"a glow dot",
         [](View3D& v, const ZT_Rendition& pen) {
             ZT_Rendition glow = pen;
             glow.set_material(
                 ZT_Glow_Material(ZT_Glow{ZT_RGB32::from_argb(0xFF0000FF), ZT_RGB32::from_argb(0xFF00FF00), 2, 0}));
             v->draw(ZT_Actions::Dot<ZT_Space::kDC>, glow, ZT_Point{10.5f, 10.5f, 0}, nullptr);
         },
         {{10, 11}}},
        {"the window action",
         [](View3D& v, const ZT_Rendition&) { v->draw(ZT_Actions::Window, v.ViewOf({5, 9, 5, 9}, 0xFF00FF00)); },
         {{7, 7}}},
        {"a screen copy",
         [](View3D& v, const ZT_Rendition&) {
             v.Get(Options::CopyQuibBackBufferImage)(&v.Device(), ZT_Int_XY{2, 2}, ZT_Int_XY{12, 12});
         },
         {}},
        {"a textured strip", [&](View3D& v, const ZT_Rendition& pen) { texturedStrip(v, pen, true); }, {{11, 12}}},
        {"a strip of a texture mapped off",
         [&](View3D& v, const ZT_Rendition& pen) { texturedStrip(v, pen, false); },
         {{11, 12}}},
        {"a background",
         [](View3D& v, const ZT_Rendition& pen) { v.Get(Options::SetQuibBackground)(&v.Device(), pen); },
         {}},
    };
    const auto scissoredPen = [&] {
        ZT_Rendition pen = view.ViewOf(view.Bounds(), 0xFFFFFFFF);
        pen.set_window_sub_rectangle({0, 47, 0, kHeight - 1});
        pen.set_color(ZT_RGB32::from_argb(kInk));
        return pen;
    };
    // Their effects are made from the module's own sources before the folder names the text effect's again.
    const auto setFolder = [&](const wchar_t* folder) {
        VX_StatusRequest request{.pointer = folder};
        view.Status(VX_Status::SetShaderFolder, request);
    };
    setFolder(nullptr);
    view.Begin(0xFFFFFFFF);
    for (const Between& between : betweens)
        between.draw(view, scissoredPen());
    view.EndAndShow();
    setFolder(m_folder.c_str());
    for (const Between& between : betweens) {
        SCOPED_TRACE(between.name);
        view.Begin(0xFFFFFFFF);
        const ZT_Rendition pen = scissoredPen();
        const ZT_Point before[] = {{0.5f, 19.5f, 0}, {95.5f, 19.5f, 0}};
        view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, before);
        Glyph(view, pen, 'a', Columns(16, 8, [](int column) { return column < 8 ? 255 : 0; }), 16, 8, 20, 35, 30, 37);
        between.draw(view, pen);
        const ZT_Point after[] = {{0.5f, 44.5f, 0}, {95.5f, 44.5f, 0}};
        view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, after);
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture, std::string("after_glyph_") + between.name);
        for (const int y : {20, 45}) {
            EXPECT_EQ(HostPixel(picture, 30, y), kInk) << y;
            EXPECT_EQ(HostPixel(picture, 60, y), 0xFFFFFFFFu) << y;
        }
        // The glyph samples its page: ink over its first half, none over its second.
        EXPECT_EQ(HostPixel(picture, 22, 33), kInk);
        EXPECT_EQ(HostPixel(picture, 33, 33), 0xFFFFFFFFu);
        if (between.drawn) {
            EXPECT_NE(HostPixel(picture, between.drawn->first, between.drawn->second), 0xFFFFFFFFu);
        }
    }
}

// Text is not scissored at any level, and the lines after it are, whichever path draws them: the engine path, or
// in Quib mode with the draw-order byte set the 2D pipeline, in and outside a long-term section. The pen stops at host
// column 47 of the 96; the line after the glyph, on host row 45, ends there.
TEST_P(DistanceText, AtEveryLevelTheLineAfterAGlyphIsClippedAndTheGlyphIsNot) {
    struct Setup {
        Level level;
        bool quib;
        View3D* view;
    };
    std::vector<Setup> setups;
    const ZT_Point after[] = {{0.5f, 44.5f, 0}, {95.5f, 44.5f, 0}};
    const auto penOf = [](View3D& view) {
        ZT_Rendition pen = view.ViewOf(view.Bounds(), 0xFFFFFFFF);
        pen.set_window_sub_rectangle({0, 47, 0, kHeight - 1});
        pen.set_clip_rectangle({0, 47, 0, kHeight - 1});
        pen.set_color(ZT_RGB32::from_argb(kInk));
        return pen;
    };
    // Every view draws its lines, in a section too, before the process's shader folder names the text effect.
    for (const Level level : kLevels) {
        for (const bool quib : {false, true}) {
            View3D& view = Create();
            view.SetSize(kWidth, kHeight);
            static const bool drawOrder = true;
            if (quib) {
                view->set_option("Use Draw Order Z Address", static_cast<const void*>(&drawOrder));
                view->set_option("AAType", 1);
                view.Get(Options::SetQuibMode)(true, &view.Device());
            }
            view.Get(Options::SetConfigLevel)(static_cast<int32_t>(level));
            ASSERT_TRUE(view.Establish());
            view.Begin(0xFFFFFFFF);
            view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, penOf(view), 2, after);
            view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
            view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, penOf(view), 2, after);
            view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
            view.EndAndShow();
            setups.push_back({level, quib, &view});
        }
    }
    const std::wstring folder = Host::InstallTextEffect();
    ASSERT_FALSE(folder.empty());
    VX_StatusRequest request{.pointer = folder.c_str()};
    setups.front().view->Status(VX_Status::SetShaderFolder, request);
    for (const Setup& setup : setups) {
        View3D& view = *setup.view;
        const ZT_Rendition pen = penOf(view);
        for (const bool section : {false, true}) {
            const std::string name =
                std::string(NameOf(setup.level)) + (setup.quib ? "_quib" : "") + (section ? "_section" : "");
            SCOPED_TRACE(name);
            view.Begin(0xFFFFFFFF);
            if (section)
                view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
            // Ink over host columns 40..55 of rows 30..37, across the pen's edge.
            Glyph(view, pen, 'a', Columns(16, 8, [](int) { return 255; }), 16, 8, 40, 55, 30, 37);
            view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, after);
            if (section)
                view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
            view.EndAndShow();
            const Picture picture = view.Read();
            KeepPicture(picture, "line_after_glyph_" + name);
            for (const int x : {41, 47, 48, 54})
                EXPECT_EQ(HostPixel(picture, x, 33), kInk) << x;
            // The 2D pipeline's smoothed line lies on the row or its neighbour, as its own placement has it.
            const auto inked = [&](int x) {
                return std::ranges::count_if(std::array{44, 45, 46},
                                             [&](int y) { return HostPixel(picture, x, y) != 0xFFFFFFFFu; });
            };
            EXPECT_GT(inked(30), 0);
            for (const int x : {48, 60, 95})
                EXPECT_EQ(inked(x), 0) << x;
        }
    }
}

// In Quib mode with the draw-order byte set, at Advanced, an image in a long-term section goes to the 2D pipeline's
// textured quad. A run of glyphs before it has set the section aside on Direct3D 11: the run is drawn and the section
// taken up again before the quad joins the section, so that both the glyph and the image show.
TEST_P(DistanceText, AnImageAfterARunOfGlyphsInAQuibSectionShowsTheRunAndTheImage) {
    View3D& view = Create();
    view.SetSize(kWidth, kHeight);
    static const bool drawOrder = true;
    view->set_option("Use Draw Order Z Address", static_cast<const void*>(&drawOrder));
    view->set_option("AAType", 1);
    view.Get(Options::SetConfigLevel)(static_cast<int32_t>(Level::Advanced));
    view.Get(Options::SetQuibMode)(true, &view.Device());
    ASSERT_TRUE(view.Establish());
    ZT_Rendition pen = view.ViewOf(view.Bounds(), 0xFFFFFFFF);
    pen.set_color(ZT_RGB32::from_argb(kInk));
    const std::vector<uint32_t> green(size_t(4) * 4, 0xFF00FF00);
    // Host pixels 10..13 in both directions.
    const auto image = [&] {
        view->draw(ZT_Actions::Image, pen, ZT_DCI_Point{10, 13, 0}, ZT_DCI_Point{13, 10, 0}, uint32_t(4 * 4),
                   green.data(), nullptr);
    };
    // The image's effects are made from the module's own sources before the folder names the text effect's.
    view.Begin(0xFFFFFFFF);
    view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
    image();
    view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
    view.EndAndShow();
    const std::wstring folder = Host::InstallTextEffect();
    ASSERT_FALSE(folder.empty());
    VX_StatusRequest request{.pointer = folder.c_str()};
    view.Status(VX_Status::SetShaderFolder, request);

    view.Begin(0xFFFFFFFF);
    view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
    // Ink over the glyph's first half, host columns 20..27 of rows 30..37.
    Glyph(view, pen, 'a', Columns(16, 8, [](int column) { return column < 8 ? 255 : 0; }), 16, 8, 20, 35, 30, 37);
    image();
    view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
    view.EndAndShow();
    const Picture picture = view.Read();
    KeepPicture(picture, "image_after_glyph");
    EXPECT_EQ(HostPixel(picture, 22, 33), kInk);
    EXPECT_EQ(HostPixel(picture, 33, 33), 0xFFFFFFFFu);
    EXPECT_EQ(HostPixel(picture, 11, 11), 0xFF00FF00u);
    EXPECT_EQ(HostPixel(picture, 15, 11), 0xFFFFFFFFu);
}

// A glyph's smoothed outline and a translucent ink blend over what lies beneath whatever the pen: over a strip that the
// consolidation brackets hold as over one drawn at once, at both levels, with and without the host's draw order. Drawn
// when the brackets end, the held strip came out over the glyphs.
TEST_P(DistanceText, AGlyphBlendsOverAStripThatConsolidationHoldsAsOverOneDrawnAtOnce) {
    const std::wstring folder = Host::InstallTextEffect();
    ASSERT_FALSE(folder.empty());
    const std::vector<uint8_t> ramp = Columns(16, 8, [](int column) { return 120 + 2 * column; });
    const std::vector<uint8_t> inside = Columns(8, 8, [](int) { return 255; });
    for (const Level level : {Level::Fallback, Level::Advanced}) {
        for (const bool order : {false, true}) {
            SCOPED_TRACE(std::string(NameOf(level)) + (order ? ", draw order" : ""));
            std::vector<Picture> pictures;
            for (const bool held : {false, true}) {
                View3D& view = Create();
                view.SetSize(64, 48);
                static bool drawOrder = false;
                drawOrder = order;
                view->set_option("Use Draw Order Z Address", static_cast<const void*>(&drawOrder));
                view->set_option("AAType", 1);
                view.Get(Options::SetConfigLevel)(static_cast<int32_t>(level));
                ASSERT_TRUE(view.Establish());
                const ZT_Rendition red = view.FrontCamera(0xFFFFFFFF, 0xFFFF0000);
                const ZT_Rendition pen = view.ViewOf(view.Bounds(), 0xFFFFFFFF);
                SetShaderFolderAfterAStrip(view, folder, TranslucentPen(view, 0x80FF0000),
                                           {{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {4, 4, 0}}});
                view.Begin(0xFFFFFFFF);
                if (held)
                    view.Get(Options::BeginConsolidation)(&view.Device());
                DrawHeldStrip(view, red);
                // The ramp's outline crosses the strip's columns; the flat glyph lies within it, in half-blue ink.
                Glyph(view, pen, 'a', ramp, 16, 8, 16, 31, 38, 45);
                Glyph(view, pen, 'h', inside, 8, 8, 22, 29, 30, 37, 0x800000FF);
                if (held)
                    view.Get(Options::EndConsolidation)(&view.Device());
                view.EndAndShow();
                pictures.push_back(view.Read());
                Close(view);
            }
            KeepPicture(pictures[1].Enlarged(6), std::string("held ") + NameOf(level) + (order ? " ordered" : ""));
            // Half blue over the red strip: 128 of blue, 127 of red.
            EXPECT_LE(ChannelDistance(HostPixel(pictures[0], 25, 33), BlendOver(0x800000FF, 0xFFFF0000)), 1);
            EXPECT_TRUE(SamePicture(pictures[1], pictures[0]));
            Unload();
        }
    }
}

/// The driver of the test's own process, with the text effect in its shader folder, for what the option alone does
/// not reach.
class DistanceTextBatch : public SurfaceTest {
protected:
    /// Begins the picture; the folder is named after the clears have made their effects.
    void BeginWithTextEffect() {
        Begin();
        const std::wstring folder = Host::InstallTextEffect();
        ASSERT_FALSE(folder.empty());
        VX_Driver::Global().shaderFolder = folder;
    }
    /// Offscreen the scissor test is off and text does not switch it: glyphs are queued together.
    void BeginOffscreenWithTextEffect() {
        Driver().set_option("Render Offscreen", true);
        ASSERT_EQ(Driver().establish_all(), kEstablished);
        BeginWithTextEffect();
        m_pen.set_window_rectangle({0, kWidth - 1, 0, kHeight - 1});
    }
    void Glyph(uint32_t code, const std::vector<uint8_t>& bitmap, int width, int height, int x0, int x1, int y0, int y1,
               const ZT_Rendition* pen = nullptr) {
        const std::array<ZT_DCI_Point, 4> corners = {
            {{x0, y1, 0}, {x1 + 1, y1, 0}, {x0, y0 - 1, 0}, {x1 + 1, y0 - 1, 0}}};
        const ZT_RGB32 ink = ZT_RGB32::from_argb(kInk);
        Driver().DrawDistanceFieldGlyphs(pen ? *pen : m_pen, corners.data(), &ink, width, height, width, code,
                                         bitmap.data());
    }
    uint32_t At(const Picture& picture, int x, int y) const { return picture.At(x, picture.Height() - 1 - y); }

    ZT_Rendition m_pen{Driver()};
};
INSTANTIATE_ON_EVERY_SETUP(DistanceTextBatch);

// A light's depth map is drawn as a picture of its own, and the host's text may come with it: a glyph writes nothing
// into the map, which keeps the far depth of its clear under the glyph.
TEST_P(DistanceTextBatch, AGlyphLeavesTheDepthMapOfALightAsItWas) {
    Begin();
    EndAndRead();
    const std::wstring folder = Host::InstallTextEffect();
    ASSERT_FALSE(folder.empty());
    VX_Driver::Global().shaderFolder = folder;
    const ZT_Camera camera(
        {.position = {16, 16, 10}, .target = {16, 16, 0}, .field_width = 32, .field_height = 32, .projection = 1},
        ZT_Precision::Single);
    const ZT_Shadow_Map map(ZT_Shared_Image(32, 32, ZT_Raster_Format::RGB32), ZT_Light::distant({1, 1, 1}, {0, 0, -1}),
                            camera);
    Driver().set_option("Render Shadow Map Target", &map);
    ASSERT_EQ(Driver().establish_all(), kEstablished);
    DrawDepthPass(Driver(), camera, [&](ZT_Rendition& pass) {
        Glyph('a', Columns(8, 8, [](int) { return 255; }), 8, 8, 10, 17, 10, 17, &pass);
    });
    Driver().set_option("Render Shadow Map Target", nullptr);
    ASSERT_EQ(Driver().establish_all(), kEstablished);

    GetDrawThreadQueue().FlushDrawThread();
    const DepthMapCache* cache = DepthMapCache::Of(map->image->cached_data());
    ASSERT_NE(cache, nullptr);
    const Devices::FrameData* frame = cache->DepthMap()->GetFrameData();
    ASSERT_NE(frame, nullptr);
    // Texel (13, 18) from the top lies under the glyph's host row 13.
    float depth = -1;
    std::memcpy(&depth, &frame->bytes.at((size_t(18) * 32 + 13) * 4), 4);
    EXPECT_EQ(depth, 1.0f);
}

// The material takes the highlight once for its batch: glyphs queued together with and without it each keep theirs.
TEST_P(DistanceTextBatch, GlyphsQueuedTogetherKeepTheirOwnHighlight) {
    BeginOffscreenWithTextEffect();
    ZT_Rendition highlighted = m_pen;
    highlighted.set_face_mode(ZT_Face_Mode::Stipple);
    // Between the halo's edge and the outline: paper, or half the ink with the highlight.
    const std::vector<uint8_t> halo = Columns(8, 8, [](int) { return 102; });
    Glyph(1, halo, 8, 8, 10, 17, 30, 37);
    Glyph(2, halo, 8, 8, 30, 37, 30, 37, &highlighted);
    Glyph(3, halo, 8, 8, 50, 57, 30, 37);
    const Picture picture = EndAndRead();
    const uint32_t half = InkOverWhite(0.5);
    EXPECT_EQ(At(picture, 13, 33), 0xFFFFFFFFu);
    EXPECT_TRUE(ChannelsNear(At(picture, 33, 33), Red(half), Green(half), Blue(half)));
    EXPECT_EQ(At(picture, 53, 33), 0xFFFFFFFFu);
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
}

// A glyph queued on the oldest of twenty pages is drawn from that page as it was, before the page is cleared for a
// glyph that needs a twenty-first; the newcomer is drawn from the same page as it is now. Offscreen the two glyphs
// are queued in one batch.
TEST_P(DistanceTextBatch, AGlyphQueuedOnTheOldestPageKeepsItsShapeWhenThePageIsTakenForANewOne) {
    BeginOffscreenWithTextEffect();
    // The first page: an 8 x 8 glyph inside its outline at its start, and a large one beside it. Until the last
    // glyphs, they are drawn into no pixel.
    const std::vector<uint8_t> inside = Columns(8, 8, [](int) { return 255; });
    Glyph('A', inside, 8, 8, 0, -1, 0, -1);
    // Each large glyph after the first takes a page of its own, up to twenty.
    const std::vector<uint8_t> large = Columns(1000, 1000, [](int) { return 0; });
    for (uint32_t code = 1000; code < 1020; ++code)
        Glyph(code, large, 1000, 1000, 0, -1, 0, -1);
    ASSERT_EQ(TextFontMapManager::Of(Driver())->Pages().size(), TextFontMapManager::kMaxPages);
    // Queued again on the first page, which then makes way for a glyph 12 wide that fits beside no other: inside its
    // outline on the left half, outside on the right, at the same texels as the first glyph.
    Glyph('A', inside, 8, 8, 10, 17, 30, 37);
    const auto find = [this](uint32_t code, const std::vector<uint8_t>& bitmap, int width, int height) {
        return TextFontMapManager::Of(Driver())->Find(
            *TextFontMapManager::KeyOf(code, bitmap.data(), height, width, width));
    };
    const FontMapPage* first = find('A', inside, 8, 8)->page;
    const std::vector<uint8_t> halves = Columns(12, 20, [](int column) { return column < 6 ? 255 : 0; });
    Glyph('B', halves, 12, 20, 40, 51, 20, 39);
    EXPECT_EQ(find('B', halves, 12, 20)->page, first);
    EXPECT_EQ(find('A', inside, 8, 8), nullptr);
    const Picture picture = EndAndRead();
    KeepPicture(picture, "page_taken");

    const auto at = [&](int x, int y) { return picture.At(x, picture.Height() - 1 - y); };
    for (const int x : {11, 16})
        EXPECT_EQ(at(x, 33), kInk) << x;
    EXPECT_EQ(at(42, 30), kInk);
    EXPECT_EQ(at(49, 30), 0xFFFFFFFFu);
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
}

// Text that fills more than one page: glyphs queued in one batch in turn from two pages each sample their own page,
// though their rectangles lie at the same texels of both.
TEST_P(DistanceTextBatch, GlyphsQueuedInTurnFromTwoPagesEachSampleTheirOwnPage) {
    BeginOffscreenWithTextEffect();
    // Inside its outline, at texels (3, 3) of the first page.
    const std::vector<uint8_t> inside = Columns(8, 8, [](int) { return 255; });
    // Fits neither beside the first nor in a row below it: it starts the second page, at the same texels, outside
    // its outline.
    const std::vector<uint8_t> outside = Columns(1010, 1010, [](int) { return 0; });
    Glyph('A', inside, 8, 8, 10, 17, 30, 37);
    Glyph('Z', outside, 1010, 1010, 30, 37, 30, 37);
    Glyph('A', inside, 8, 8, 50, 57, 30, 37);
    Glyph('Z', outside, 1010, 1010, 70, 77, 30, 37);
    ASSERT_EQ(TextFontMapManager::Of(Driver())->Pages().size(), 2u);
    const Picture picture = EndAndRead();
    KeepPicture(picture, "two_pages");
    for (const int x : {13, 53})
        EXPECT_EQ(At(picture, x, 33), kInk) << x;
    for (const int x : {33, 73})
        EXPECT_EQ(At(picture, x, 33), 0xFFFFFFFFu) << x;
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
}

// When the device takes the pages' textures back, as "Compress Textures" has it do, their glyphs go with them, and the
// next draw of a code keeps its field again.
TEST_P(DistanceTextBatch, AGlyphIsKeptAgainOnceTheDeviceTookItsPageBack) {
    BeginWithTextEffect();
    m_pen.set_window_rectangle({0, kWidth - 1, 0, kHeight - 1});
    const std::vector<uint8_t> inside = Columns(8, 8, [](int) { return 255; });
    Glyph('A', inside, 8, 8, 10, 17, 30, 37);
    Driver().flush(true);
    VX_Driver::Global().caches.ReleaseCachedTextures();
    Glyph('A', inside, 8, 8, 30, 37, 30, 37);
    const Picture picture = EndAndRead();
    for (const int x : {13, 33})
        EXPECT_EQ(picture.At(x, picture.Height() - 1 - 33), kInk) << x;
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
}

// A run of glyphs in a long-term section, which Direct3D 11 draws into per-pixel lists that the text effect cannot
// write, composites what the section drew before it once, however many glyphs the run holds, and the section goes on
// over the run, whether something follows it or the section ends: three opaque glyphs, ink over their first four
// columns, over host columns 20..27, 28..35 and 36..43, over a translucent red strip over columns 0..47, and then a
// translucent green strip over columns 24..63 or nothing. The resolves are counted by the lists' frame stamp, which
// each one steps; the run has the engine bind the window once.
TEST_P(DistanceTextBatch, ARunOfGlyphsInALongTermSectionCompositesTheSectionOnce) {
    static const bool drawOrder = true;
    Driver().set_option("Use Draw Order Z Address", static_cast<const void*>(&drawOrder));
    Driver().set_option("AAType", 1);
    ASSERT_EQ(Driver().establish_all(), kEstablished);
    const ZT_Int_Rectangle bounds{0, kWidth - 1, 0, kHeight - 1};
    m_pen.set_window_rectangle(bounds);
    ZT_Rendition paper = m_pen;
    paper.set_window_color(ZT_RGB32::from_argb(kWhite));
    ZT_Rendition red = m_pen;
    red.set_color(ZT_RGB32::from_argb(0x80FF0000));
    red.set_transparency(true);
    ZT_Rendition green = red;
    green.set_color(ZT_RGB32::from_argb(0x8000FF00));
    const auto strip = [](int x0, int x1) {
        // Pixel (x, y) of the host spans x - 0.5 to x + 0.5 on the strips.
        return std::array<ZT_Point, 4>{
            {{x0 - 0.5f, 20.5f, 0}, {x1 + 0.5f, 20.5f, 0}, {x0 - 0.5f, 45.5f, 0}, {x1 + 0.5f, 45.5f, 0}}};
    };
    const std::array<ZT_Point, 4> under = strip(0, 47), over = strip(24, 63);
    // The strips' effects are made from the module's own sources before the folder names the text effect's.
    Begin();
    Driver().draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, red, 4, under.data());
    Driver().draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, green, 4, over.data());
    EndAndRead();

    const std::vector<uint8_t> field = Columns(8, 8, [](int column) { return column < 4 ? 255 : 0; });
    const ZT_Option_Table& options = Driver().current_options();
    const HQ2D::HQLinkedListOITManager* lists = VX_Driver::Global().TransparencyManager();
    ASSERT_NE(lists, nullptr);
    const bool direct3D11 = !GetParam().IsDirect3D12();
    for (const bool greenAfter : {true, false}) {
        SCOPED_TRACE(greenAfter ? "green after the run" : "the section's end after the run");
        BeginWithTextEffect();
        (*Options::SetQuibBackground.In(options))(&Driver(), paper);
        (*Options::BeginDrawQuibLongTermData.In(options))(&Driver(), bounds);
        Driver().draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, red, 4, under.data());
        const uint32_t stampBefore = lists->FrameStamp();
        // Each time the engine opens its frame scope again it binds its targets anew.
        uint32_t binds = 0;
        QRN::Diagnostics::SetListener([&binds](const QRN::Diagnostics::Event& event) {
            binds += event.kind == QRN::Diagnostics::EventKind::AfterFrameOpen;
        });
        for (const int x0 : {20, 28, 36})
            Glyph('g', field, 8, 8, x0, x0 + 7, 30, 37);
        QRN::Diagnostics::SetListener({});
        if (greenAfter)
            Driver().draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, green, 4, over.data());
        (*Options::EndDrawQuibLongTermData.In(options))(&Driver());
        const uint32_t resolves = (lists->FrameStamp() + 64 - stampBefore) % 64;
        const Picture picture = EndAndRead();
        KeepPicture(picture, greenAfter ? "run_then_green" : "run_then_end");

        // One composite before the run and the section's own at its end; the window bound once for the run.
        if (direct3D11) {
            EXPECT_EQ(resolves, 2u);
            EXPECT_EQ(binds, 1u);
        }
        // Half of 255 over 255 and over 0, as the blends round it.
        static constexpr double half = 127.5;
        struct Column {
            int x;
            double r, g, b;
        };
        static constexpr Column kRedOnly[] = {
            {10, 255, half, half},  // red over white
            {21, 0, 0, 255},        // the first glyph's ink over red
            {26, 255, half, half},  // its paper over red over white
            {29, 0, 0, 255},        // the second glyph's ink
            {37, 0, 0, 255},        // the third glyph's ink
            {42, 255, half, half},  // its paper
            {55, 255, 255, 255},    // white
        };
        static constexpr Column kGreenOver[] = {
            {10, 255, half, half},                 // red over white
            {21, 0, 0, 255},                       // the first glyph's ink over red
            {26, half, 255 - half / 2, half / 2},  // green over the glyph's paper over red over white
            {29, 0, half, half},                   // green over the second glyph's ink
            {37, 0, half, half},                   // green over the third glyph's ink
            {42, half, 255 - half / 2, half / 2},  // green over its paper over red
            {55, half, 255, half},                 // green over white
        };
        for (const auto& column : greenAfter ? std::span(kGreenOver) : std::span(kRedOnly))
            EXPECT_TRUE(ChannelsNear(At(picture, column.x, 33), column.r, column.g, column.b)) << column.x;
    }
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
}

// In a window, where the scissor test is on for what is drawn around text, a run of glyphs switches it off once and is
// drawn with one draw: three glyphs of ink over host columns 40..63. (That the scissor comes back after text, for the
// line that follows it, is shown through the host's view above.)
TEST_P(DistanceTextBatch, ARunOfGlyphsInAWindowIsDrawnWithOneDraw) {
    BeginWithTextEffect();
    m_pen.set_window_rectangle({0, kWidth - 1, 0, kHeight - 1});
    const std::vector<uint8_t> inside = Columns(8, 8, [](int) { return 255; });
    Glyph('a', inside, 8, 8, 0, -1, 0, -1);
    Driver().flush(true);
    GetDrawThreadQueue().FlushDrawThread();
    QRN::Diagnostics::LogDraws(true);
    for (const int x0 : {40, 48, 56})
        Glyph('a', inside, 8, 8, x0, x0 + 7, 30, 37);
    Driver().flush(true);
    GetDrawThreadQueue().FlushDrawThread();
    const std::vector<QRN::Diagnostics::LogRecord> log = QRN::Diagnostics::DrawLog();
    QRN::Diagnostics::LogDraws(false);
    EXPECT_EQ(std::ranges::count(log, QRN::Diagnostics::LogKind::Draw, &QRN::Diagnostics::LogRecord::kind), 1);
    const Picture picture = EndAndRead();
    KeepPicture(picture, "run_in_window");
    for (const int x : {41, 47, 48, 55, 56, 62})
        EXPECT_EQ(At(picture, x, 33), kInk) << x;
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
