// Textured and stippled strips through the 3D device's 2D pipeline: inside long-term transparency sections, and in
// the colour that a host's 3D strip lends its pattern.
#include <zarvo/image.h>
#include <zarvo/material.h>
#include <zarvo/shadow_map.h>
#include <zarvo/texture.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <format>
#include <span>
#include <string>
#include <vector>

#include "actions_3d_fixture.h"
#include "hq2d/renderer_set.h"

namespace Brivant::Graphics::Testing {
namespace {

class TexturedStrips3D : public Actions3DTest {
protected:
    /// Opens a view at each drawing level, in Quib mode and outside it, and hands it to `draw` (view, name, whether in
    /// Quib mode) under the trace of its name, `label` with the level and the path; closes it after.
    template <class Draw>
    void AtEachLevel(const std::string& label, const Draw& draw) {
        for (const Level level : {Level::Basic, Level::Medium, Level::Advanced}) {
            for (const bool quibMode : {true, false}) {
                const std::string name = label + "_" + std::string(NameOf(level)) + (quibMode ? "_quib" : "_engine");
                SCOPED_TRACE(name);
                View3D& view = OpenAt(level, quibMode);
                draw(view, name, quibMode);
                Close(view);
            }
        }
    }

    /// Draws a strip of four points in pixels, textured by `texture` in a white pen, as the picture's only primitive;
    /// keeps the picture enlarged under `name` and returns it.
    Picture DrawStrip(View3D& view, const ZT_Texture& texture, const ZT_Point* strip, const ZT_Parameter* parameters,
                      const std::string& name) {
        ZT_Rendition imaged = Pen(view, kWhite);
        imaged.set_material(ZT_Basic_Textured_Material(texture));
        Picture picture = Drawn(view, ZT_Actions::TexturedPolytriangle<ZT_Space::kDC>, imaged, 4, strip, nullptr,
                                parameters, 1, nullptr, nullptr);
        KeepPicture(picture.Enlarged(4), name);
        return picture;
    }
};
INSTANTIATE_ON_EVERY_SETUP(TexturedStrips3D);

/// Each channel within a quarter of the range: a smoothed line's pixels on its own row.
bool IsNear(uint32_t pixel, uint32_t color) {
    for (const int shift : {0, 8, 16}) {
        if (std::abs(int(pixel >> shift & 0xFF) - int(color >> shift & 0xFF)) >= 0x40)
            return false;
    }
    return true;
}

/// Whether the family's renderer still holds batched records that it has not drawn.
bool HoldsPending(VX_Driver& driver, HQ2D::RendererBit family) {
    HQ2D::HQBuildContext& context = driver;
    return context.Renderers().Pending().Has(family);
}

/// In a long-term section the per-pixel lists order the fragments, so a textured strip draws its own batch and leaves
/// what other renderers hold where it is: a line batched before the strip is still waiting after it, and the section's
/// end draws both, the strip over the line, as the host drew them. An image that says it is one colour is no texture
/// there: the strip joins the plain strips' batch in the image's first pixel's colour.
TEST_P(TexturedStrips3D, DrawsOnlyItsOwnBatchInsideALongTermSection) {
    const ColumnStipple stipple;
    const std::vector<uint32_t> greenPixels(16, kGreen);
    const ZT_Shared_Image green(4, 4, ZT_Raster_Format::RGB32, 0, greenPixels.data());
    std::vector<uint32_t> firstRed = greenPixels;
    firstRed[0] = kRed;
    const ZT_Shared_Image oneColor(4, 4, ZT_Raster_Format::RGB32, 0, firstRed.data());
    oneColor->set_flag(ZT_Image_Flag::OneColor);
    const ZT_Point strip[] = {{0, 0}, {32, 0}, {0, 8}, {32, 8}};
    const ZT_Parameter once[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const ZT_Point line[] = {{4, 4}, {60, 4}};

    enum class Fill { Stipple, Image, OneColor };
    for (const Fill fill : {Fill::Stipple, Fill::Image, Fill::OneColor}) {
        const std::string name = fill == Fill::Stipple ? "stippled" : fill == Fill::Image ? "image" : "one_color";
        SCOPED_TRACE(name);
        View3D& view = OpenAt(Level::Advanced);
        TurnOnLists(view);
        VX_Driver& driver = DriverOf(view);
        // The line is drawn in the strip's own rendition, which changes no state and so flushes nothing by itself.
        ZT_Rendition filled = Pen(view, fill == Fill::Stipple ? kRed : kBlack);
        if (fill == Fill::Stipple) {
            filled.set_color(Rgb(kBlue), /*contrast=*/true);
            filled.set_face_mode(ZT_Face_Mode::Stipple);
            filled.set_pattern_mode(ZT_Pattern_Mode::Contrast);
        } else {
            filled.set_material(
                ZT_Basic_Textured_Material(ZT_Simple_Image_Texture(fill == Fill::Image ? green : oneColor)));
        }

        view.Begin();
        view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
        view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, filled, 2, line);
        ASSERT_TRUE(HoldsPending(driver, HQ2D::RendererBit::Polyline));
        if (fill == Fill::Stipple)
            view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, filled, 4, strip);
        else
            view->draw(ZT_Actions::TexturedPolytriangle<ZT_Space::kDC>, filled, 4, strip, nullptr, once, 1, nullptr,
                       nullptr);
        EXPECT_TRUE(HoldsPending(driver, HQ2D::RendererBit::Polyline)) << "the line was drawn with the strip";
        EXPECT_EQ(HoldsPending(driver, HQ2D::RendererBit::Triangle), fill == Fill::OneColor);
        view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture.Enlarged(4), "long_term_strip_" + name);
        EXPECT_TRUE(Routines().empty());
        EXPECT_TRUE(Entries().empty());

        // The strip's rows 0 to 7, over the line on row 4; the line past the strip's right edge.
        for (const int y : {1, 4, 7}) {
            for (const int x : {1, 8, 9, 24, 31}) {
                const uint32_t expected = fill == Fill::Image      ? kGreen
                                          : fill == Fill::OneColor ? kRed
                                          : x % 8 == 0             ? kBlue
                                                                   : kRed;
                EXPECT_EQ(picture.AtDevice(x, y), expected) << x << ", " << y;
            }
        }
        for (const int x : {40, 55})
            EXPECT_TRUE(IsNear(picture.AtDevice(x, 4), fill == Fill::Stipple ? kRed : kBlack)) << x;
        EXPECT_EQ(picture.AtDevice(40, 1), kWindowColor);
        Close(view);
    }
}

/// With the gate closed (Quib mode off at Advanced, and at Fallback) the 2D pipeline refuses a textured strip in a
/// long-term section, and the engine path draws it, as every primitive of the section. On Direct3D 11 it draws it into
/// the section's lists, where an opaque fragment keeps its colour and its depth though its batch is a transparent one:
/// a textured strip's batch always is there, and so is that of a colour list with one translucent colour, whose
/// triangles take the opaque colours of their first vertices. Medium has no lists: the gate is closed in a section, and
/// the engine path draws the strip on both APIs.
TEST_P(TexturedStrips3D, DrawsARefusedStripInALongTermSectionOnTheEnginePath) {
    const ColumnStipple stipple;
    const std::vector<uint32_t> greenPixels(16, kGreen);
    const ZT_Shared_Image green(4, 4, ZT_Raster_Format::RGB32, 0, greenPixels.data());
    const ZT_Point strip[] = {{0, 0}, {32, 0}, {0, 8}, {32, 8}};
    const ZT_Parameter once[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const ZT_RGB32 colors[] = {Rgb(kRed), Rgb(kRed), Rgb(kRed), Rgb(0x80FF0000)};
    struct Setup {
        Level level;
        bool quibMode;
    };
    enum class Fill { Image, Stipple, ColorList };
    for (const Setup setup :
         {Setup{Level::Advanced, false}, Setup{Level::Fallback, false}, Setup{Level::Medium, true}}) {
        View3D& view = OpenAt(setup.level, setup.quibMode);
        TurnOnLists(view);
        ZT_Rendition imaged = Pen(view, kBlack);
        imaged.set_material(ZT_Basic_Textured_Material(ZT_Simple_Image_Texture(green)));
        ZT_Rendition stippled = Pen(view, kRed);
        stippled.set_color(Rgb(kBlue), /*contrast=*/true);
        stippled.set_face_mode(ZT_Face_Mode::Stipple);
        stippled.set_pattern_mode(ZT_Pattern_Mode::Contrast);
        ZT_Rendition listed = Pen(view, kRed);
        listed.set_transparency(true);

        for (const Fill fill : {Fill::Image, Fill::Stipple, Fill::ColorList}) {
            // With the gate open a colour list is the 2D pipeline's, which shades between the colours.
            if (fill == Fill::ColorList && setup.quibMode)
                continue;
            const std::string name = std::string(NameOf(setup.level)) + (setup.quibMode ? "_quib_" : "_engine_") +
                                     (fill == Fill::Image     ? "image"
                                      : fill == Fill::Stipple ? "stippled"
                                                              : "color_list");
            SCOPED_TRACE(name);
            view.Begin();
            view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
            ForgetEntries();
            switch (fill) {
                case Fill::Image:
                    view->draw(ZT_Actions::TexturedPolytriangle<ZT_Space::kDC>, imaged, 4, strip, nullptr, once, 1,
                               nullptr, nullptr);
                    break;
                case Fill::Stipple: view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, stippled, 4, strip); break;
                case Fill::ColorList:
                    view->draw(ZT_Actions::ColorizedPolytriangle<ZT_Space::kDC>, listed, 4, strip, colors, false);
                    break;
            }
            const std::vector<EngineEntry> entered = Entries();
            view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
            view.EndAndShow();
            const Picture picture = view.Read();
            KeepPicture(picture.Enlarged(4), "long_term_refused_" + name);
            EXPECT_TRUE(Routines().empty());
            if (fill == Fill::Image) {
                EXPECT_EQ(entered, std::vector<EngineEntry>({{"DrawTexturedPolytriangle", "ZT_Point", "DC"}}));
            }
            // Every pixel of the strip, and none beside it.
            EXPECT_EQ(InkedPixels(picture), 32 * 8);
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 32; ++x) {
                    const uint32_t expected = fill == Fill::Image                   ? kGreen
                                              : fill == Fill::Stipple && x % 8 == 0 ? kBlue
                                                                                    : kRed;
                    EXPECT_EQ(picture.AtDevice(x, y), expected) << x << ", " << y;
                }
            }
        }
        Close(view);
    }
}

/// A region kept ("CopyQuibBackBufferImage") while a section is open is taken from the window once the section is
/// composited into it. Taken at once, it cleared the section's targets, which hold its opaque strips on the per-pixel
/// lists' path, and copied the window from before the section over the region: the strip drawn before it was lost.
/// The strip drawn after it is there too, and the next section brings the kept box back with the strip in it.
TEST_P(TexturedStrips3D, KeepsTheStripsOfALongTermSectionAroundARegionKeptInIt) {
    // Host columns 0 to 31, rows 0 to 7 and 16 to 23: the edges lie between pixel centres.
    const ZT_Point before[] = {{-0.5f, -0.5f}, {31.5f, -0.5f}, {-0.5f, 7.5f}, {31.5f, 7.5f}};
    const ZT_Point after[] = {{-0.5f, 15.5f}, {31.5f, 15.5f}, {-0.5f, 23.5f}, {31.5f, 23.5f}};
    // Host columns 8 to 23 and rows 0 to 7 of the first strip.
    const ZT_Int_XY lower{8, 0};
    const ZT_Int_XY upper{23, 7};
    for (const Level level : {Level::Advanced, Level::Fallback}) {
        SCOPED_TRACE(NameOf(level));
        View3D& view = OpenAt(level);
        TurnOnLists(view);
        view.Begin();
        view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kRed), 4, before);
        view.Get(Options::CopyQuibBackBufferImage)(&view.Device(), lower, upper);
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kBlue), 4, after);
        view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture.Enlarged(4), std::string("long_term_kept_in_section_") + NameOf(level));
        EXPECT_EQ(InkedPixels(picture), 2 * 32 * 8);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 32; ++x) {
                EXPECT_EQ(picture.AtDevice(x, y), kRed) << x << ", " << y;
                EXPECT_EQ(picture.AtDevice(x, y + 16), kBlue) << x << ", " << y + 16;
            }
        }

        view.Begin();
        view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
        view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
        view.EndAndShow();
        const Picture next = view.Read();
        KeepPicture(next.Enlarged(4), std::string("long_term_kept_next_section_") + NameOf(level));
        EXPECT_EQ(InkedPixels(next), 16 * 8);
        for (int y = 0; y < 8; ++y) {
            for (int x = 8; x < 24; ++x)
                EXPECT_EQ(next.AtDevice(x, y), kRed) << x << ", " << y;
        }
        Close(view);
    }
}

/// The pattern texture holds both colours with the alphas they are drawn with, so the strip's vertices leave its texels
/// as they are: while the host decomposes a 3D strip the pattern shows the colour that strip lends it, not a product of
/// it with the rendition's; and an opaque rendition whose colour carries a stray alpha still draws the pattern opaque.
TEST_P(TexturedStrips3D, DrawsThePatternInItsOwnColoursWhateverTheVertices) {
    const ColumnStipple stipple;
    const ZT_RGB32 lent[] = {Rgb(kGreen)};
    const ZT_Point strip[] = {{0, 0}, {32, 0}, {0, 8}, {32, 8}};
    const ZT_Point listed[] = {{0, 16}, {32, 16}, {0, 24}, {32, 24}};
    const ZT_RGB32 colors[] = {Rgb(kRed), Rgb(kWhite), Rgb(kBlack), Rgb(kWhite)};
    struct Case {
        const char* name;
        uint32_t penColor;
        const ZT_RGB32* stripColors;
        uint32_t clearBits;  ///< What the pattern shows where its bits are clear.
    };
    for (const Case c : {Case{"lent", kRed, lent, kGreen}, Case{"stray_alpha", 0x80FF0000, nullptr, kRed}}) {
        AtEachLevel(c.name, [&](View3D& view, const std::string& name, bool /*quibMode*/) {
            VX_Driver& driver = DriverOf(view);
            ZT_Rendition stippled = Pen(view, c.penColor);
            stippled.set_transparency(false);
            stippled.set_color(Rgb(kBlue), /*contrast=*/true);
            stippled.set_face_mode(ZT_Face_Mode::Stipple);
            stippled.set_pattern_mode(ZT_Pattern_Mode::Contrast);

            view.Begin();
            driver.currentStripColors = c.stripColors;
            view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, stippled, 4, strip);
            view->draw(ZT_Actions::GouraudPolytriangle<ZT_Space::kDC>, stippled, 4, listed, colors);
            driver.currentStripColors = nullptr;
            view.EndAndShow();
            const Picture picture = view.Read();
            KeepPicture(picture.Enlarged(4), "pattern_" + name);
            for (const int y : {1, 4, 7, 17, 20, 23}) {
                for (const int x : {0, 1, 7, 8, 9, 16, 31})
                    EXPECT_EQ(picture.AtDevice(x, y), x % 8 == 0 ? kBlue : c.clearBits) << x << ", " << y;
            }
        });
    }
}

/// With the host's draw-order byte set, a translucent textured strip is blended over what was drawn before it, also on
/// the engine path, where the opaque strip beneath it waits in another batch: a stippled strip in a translucent pen and
/// a strip of translucent texels, over an opaque green strip. Drawn before the green, either would be blended over the
/// window and hide the green behind its depth.
TEST_P(TexturedStrips3D, BlendsATranslucentTexturedStripOverAnOpaqueStripDrawnBeforeIt) {
    const ColumnStipple stipple;
    const std::vector<uint32_t> halfBlue(16, 0x800000FF);
    const ZT_Point under[] = {{0, 0}, {64, 0}, {0, 48}, {64, 48}};
    const ZT_Point stippled[] = {{0, 4}, {32, 4}, {0, 12}, {32, 12}};
    const ZT_Point imaged[] = {{0, 24}, {32, 24}, {0, 32}, {32, 32}};
    const ZT_Parameter once[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const auto draw = [&](View3D& view, const std::string& name) {
        ZT_Rendition pattern = Pen(view, 0x80FF0000);
        pattern.set_transparency(true);
        pattern.set_color(ZT_RGB32::from_argb(0x800000FF), /*contrast=*/true);
        pattern.set_face_mode(ZT_Face_Mode::Stipple);
        pattern.set_pattern_mode(ZT_Pattern_Mode::Contrast);
        ZT_Rendition textured = Pen(view, kWhite);
        textured.set_transparency(true);
        textured.set_material(ZT_Basic_Textured_Material(
            ZT_Simple_Image_Texture(ZT_Shared_Image(4, 4, ZT_Raster_Format::RGB32, 0, halfBlue.data()))));
        view.Begin();
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kGreen), 4, under);
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pattern, 4, stippled);
        view->draw(ZT_Actions::TexturedPolytriangle<ZT_Space::kDC>, textured, 4, imaged, nullptr, once, 1, nullptr,
                   nullptr);
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture.Enlarged(4), "over_green_" + name);
        const uint32_t redOverGreen = BlendOver(0x80FF0000, kGreen);
        const uint32_t blueOverGreen = BlendOver(0x800000FF, kGreen);
        for (const int y : {6, 9}) {
            for (const int x : {3, 5, 8, 16, 27}) {
                const uint32_t expected = x % 8 == 0 ? blueOverGreen : redOverGreen;
                EXPECT_LE(ChannelDistance(picture.AtDevice(x, y), expected), 2)
                    << std::format("stipple at {}, {}: {:08X}", x, y, picture.AtDevice(x, y));
            }
        }
        for (const int x : {3, 16, 28})
            EXPECT_LE(ChannelDistance(picture.AtDevice(x, 28), blueOverGreen), 2)
                << std::format("image at {}, 28: {:08X}", x, picture.AtDevice(x, 28));
        EXPECT_EQ(picture.AtDevice(40, 28), kGreen);
    };
    AtEachLevel("ordered", [&](View3D& view, const std::string& name, bool /*quibMode*/) { draw(view, name); });
    View3D& fallback = OpenAt(Level::Fallback);
    draw(fallback, "Fallback");
    Close(fallback);
}

/// A cacheable image keeps a copy on the 2D pipeline from its first strip on, which its later strips, and the image
/// drawn as an image, take as they find it; an image that may keep none is uploaded each time and keeps nothing. A
/// shadow map's image, whose cached data holds the 3D device's depth targets, keeps them: its strips are drawn from
/// uploads of its pixels. The module's tags are addresses inside it, so the kinds of cached data are told apart here by
/// comparing their tags with each other.
TEST_P(TexturedStrips3D, KeepsACopyOfACacheableImageAndLeavesTheDevicesOwnCachedData) {
    const std::vector<uint32_t> greenPixels(16, kGreen);
    const ZT_Point strip[] = {{0, 0}, {32, 0}, {0, 8}, {32, 8}};
    const ZT_Parameter once[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const ZT_Shared_Image cacheable(4, 4, ZT_Raster_Format::RGB32, 0, greenPixels.data());
    cacheable->set_flag(ZT_Image_Flag::Cacheable);
    const ZT_Shared_Image uncached(4, 4, ZT_Raster_Format::RGB32, 0, greenPixels.data());
    const ZT_Shared_Image mapped(4, 4, ZT_Raster_Format::RGB32, 0, greenPixels.data());
    mapped->set_flag(ZT_Image_Flag::Cacheable);

    View3D& view = OpenAt(Level::Advanced);
    // The map's targets are made as the driver is established with it, and stay on the image after.
    ZT_Shadow_Map map(mapped, ZT_Light::distant({1, 1, 1}, {0, 0, -1}),
                      ZT_Camera({.position = {2, 2, 10}, .target = {2, 2, 0}, .field_width = 4, .field_height = 4},
                                ZT_Precision::Single));
    view->set_option("Render Shadow Map Target", static_cast<const void*>(&map));
    Reestablish(view);
    view->set_option("Render Shadow Map Target", static_cast<const void*>(nullptr));
    Reestablish(view);
    const ZT_Cached_Data* depthTargets = mapped->cached_data();
    ASSERT_NE(depthTargets, nullptr);
    const void* const ownTag = depthTargets->type_tag();

    const auto drawGreen = [&](const ZT_Shared_Image& image, const std::string& name) {
        SCOPED_TRACE(name);
        ZT_Rendition imaged = Pen(view, kBlack);
        imaged.set_material(ZT_Basic_Textured_Material(ZT_Simple_Image_Texture(image)));
        view.Begin();
        ForgetEntries();
        view->draw(ZT_Actions::TexturedPolytriangle<ZT_Space::kDC>, imaged, 4, strip, nullptr, once, 1, nullptr,
                   nullptr);
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture.Enlarged(4), "kept_copy_" + name);
        EXPECT_TRUE(Entries().empty());
        EXPECT_TRUE(Routines().empty());
        // Inside the strip: its edge rows sample the image's edges, which an upload pads and a copy does not.
        EXPECT_EQ(InkedPixels(picture), 32 * 8);
        for (const int y : {2, 4, 6}) {
            for (const int x : {1, 15, 30})
                EXPECT_EQ(picture.AtDevice(x, y), kGreen) << x << ", " << y;
        }
    };

    drawGreen(cacheable, "cacheable");
    const ZT_Cached_Data* copy = cacheable->cached_data();
    ASSERT_NE(copy, nullptr);
    const void* const copyTag = copy->type_tag();
    EXPECT_NE(copyTag, ownTag);
    drawGreen(cacheable, "cacheable_again");
    EXPECT_EQ(cacheable->cached_data(), copy);
    // The image action keeps on an image the same kind of copy.
    Drawn(view, ZT_Actions::ImageDCI, Pen(view, kBlack), ZT_DCI_Point{40, 20, 0}, cacheable);
    ASSERT_NE(cacheable->cached_data(), nullptr);
    EXPECT_EQ(cacheable->cached_data()->type_tag(), copyTag);

    drawGreen(uncached, "uncached");
    EXPECT_EQ(uncached->cached_data(), nullptr);

    drawGreen(mapped, "shadow_map");
    EXPECT_EQ(mapped->cached_data(), depthTargets);
    EXPECT_EQ(mapped->cached_data()->type_tag(), ownTag);
    Close(view);
}

/// A strip whose texture coordinates run from 0 to 2 across it shows its image as the host's address mode asks beyond
/// it: again (wrap), its last column drawn on (clamp) or turned round (mirror), through the 2D pipeline as on the
/// engine path, and whether the image keeps a copy or not, or has a width that is no power of two. The strip's 32
/// columns hold twice the image's columns, in cells of 32 / (2 width) pixels; its row 1 lies over the image's bottom
/// row and row 7 over its top one.
TEST_P(TexturedStrips3D, ShowsTheImageBeyondItsEdgesAsTheAddressModeAsks) {
    const ZT_Point strip[] = {{0.5f, 0.5f}, {32.5f, 0.5f}, {0.5f, 8.5f}, {32.5f, 8.5f}};
    const ZT_Parameter twice[] = {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}};
    const auto texel = [](int column, int row) {
        return 0xFF000000 | uint32_t(60 * column + 20) << 16 | uint32_t(60 * row + 20) << 8;
    };
    struct Case {
        const char* name;
        int width;
        bool cacheable;
        ZT_Address_Mode mode;
        int (*column)(int cell, int width);  ///< The image column that cell `cell` of the strip shows.
    };
    const auto again = [](int cell, int width) { return cell % width; };
    const auto clamped = [](int cell, int width) { return std::min(cell, width - 1); };
    const auto mirrored = [](int cell, int width) { return cell < width ? cell : 2 * width - 1 - cell; };
    const Case cases[] = {{"wrap", 4, true, ZT_Address_Mode::Wrap, again},
                          {"wrap_uploaded", 4, false, ZT_Address_Mode::Wrap, again},
                          {"wrap_three_wide", 3, false, ZT_Address_Mode::Wrap, again},
                          {"clamp", 4, true, ZT_Address_Mode::Clamp, clamped},
                          {"mirror", 4, true, ZT_Address_Mode::Mirror, mirrored}};
    for (const Case& c : cases) {
        std::vector<uint32_t> pixels;
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < c.width; ++column)
                pixels.push_back(texel(column, row));
        AtEachLevel(c.name, [&](View3D& view, const std::string& name, bool /*quibMode*/) {
            const ZT_Shared_Image image(c.width, 4, ZT_Raster_Format::RGB32, 0, pixels.data());
            image->set_flag(ZT_Image_Flag::Cacheable, c.cacheable);
            ZT_Simple_Image_Texture texture(image);
            texture->u_mode = c.mode;
            const Picture picture = DrawStrip(view, texture, strip, twice, name);
            const int cells = 2 * c.width;
            for (int cell = 0; cell < cells; ++cell) {
                // The middle of the cell's columns.
                const int x = int(0.5 + (cell + 0.5) * 32.0 / cells);
                EXPECT_EQ(picture.AtDevice(x, 1), texel(c.column(cell, c.width), 3)) << "cell " << cell;
                EXPECT_EQ(picture.AtDevice(x, 7), texel(c.column(cell, c.width), 0)) << "cell " << cell;
            }
            EXPECT_EQ(InkedPixels(picture), 32 * 8);
        });
    }
}

/// A strip of a 2 x 2 image, white column then black, magnified over 32 x 32 pixels, shows it as the host's filter
/// asks: each column over half the strip at the nearest texel, or blended between the two columns' centres, at
/// 8 and 24 pixels, where the filter reads between texels (every mipmap mode but none: the nearest level's texels
/// are blended too); through the 2D pipeline as on the engine path. Pixel x samples the image at texel position
/// (x + 0.5) / 16 - 0.5 from the first column's centre.
TEST_P(TexturedStrips3D, ShowsAMagnifiedImageAsItsFilterAsks) {
    const std::vector<uint32_t> pixels = {kWhite, kBlack, kWhite, kBlack};
    const ZT_Point strip[] = {{0, 0}, {32, 0}, {0, 32}, {32, 32}};
    const ZT_Parameter once[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    for (const ZT_Mipmap_Mode mode :
         {ZT_Mipmap_Mode::None, ZT_Mipmap_Mode::Nearest, ZT_Mipmap_Mode::LinearBetweenLevels, ZT_Mipmap_Mode::Linear}) {
        const bool blended = mode != ZT_Mipmap_Mode::None;
        AtEachLevel(std::string(blended ? "linear" : "nearest") + std::to_string(int(mode)),
                    [&](View3D& view, const std::string& name, bool /*quibMode*/) {
                        const ZT_Shared_Image image(2, 2, ZT_Raster_Format::RGB32, 0, pixels.data());
                        ZT_Simple_Image_Texture texture(image);
                        texture->u_mode = ZT_Address_Mode::Clamp;
                        texture->v_mode = ZT_Address_Mode::Clamp;
                        texture->filter.kind = ZT_Filter_Kind::Mipmapped;
                        texture->filter.mipmap_mode = mode;
                        const Picture picture = DrawStrip(view, texture, strip, once, name);
                        for (const int x : {2, 6, 10, 13, 18, 21, 25, 29}) {
                            const double position = (x + 0.5) / 16 - 0.5;
                            const double white =
                                blended ? 1 - std::clamp(position, 0.0, 1.0) : (position < 0.5 ? 1 : 0);
                            const int level8 = int(std::lround(255 * white));
                            const uint32_t pixel = picture.AtDevice(x, 16);
                            EXPECT_NEAR(int(pixel & 0xFF), level8, 3) << "column " << x << std::hex << ": " << pixel;
                        }
                    });
    }
}

/// The 2D pipeline puts whole coordinates on pixel centres, so a quad from whole corners that magnifies its image by a
/// whole factor has rows and columns of pixel centres on the edges between texels. Each such centre shows the texel to
/// the right of or below the edge, as the rasteriser gives a pixel centred on an edge to the triangle right of or below
/// it, in both triangles of the quad alike: a 4 x 4 image over 4 s x 4 s pixels from (8, 2) shows texel
/// ((x - 8) / s, (2 + 4 s - y) / s) at every pixel (x, y) of the square, on the 2D device and through the 3D device's
/// 2D pipeline, with no staircase of the neighbouring texels along the quad's diagonal.
TEST_P(TexturedStrips3D, ShowsAnImageMagnifiedByAWholeFactorTexelForTexelInBothTriangles) {
    constexpr int kSide = 4;
    const auto texel = [](int column, int row) {
        return 0xFF000000u | uint32_t(60 * column + 20) << 16 | uint32_t(60 * row + 20) << 8 | 0x80u;
    };
    std::vector<uint32_t> pixels;
    for (int row = 0; row < kSide; ++row) {
        for (int column = 0; column < kSide; ++column)
            pixels.push_back(texel(column, row));
    }
    const ZT_Shared_Image image(kSide, kSide, ZT_Raster_Format::RGB32, 0, pixels.data());
    const ZT_Simple_Image_Texture texture(image);
    const ZT_Parameter once[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    for (const bool device3D : {true, false}) {
        for (const Level level : {Level::Basic, Level::Medium, Level::Advanced}) {
            const auto view = OpenGatedView(Module(), GetParam(), level, device3D, 64, 48, 1);
            for (const int factor : {3, 5, 7, 10}) {
                const std::string label =
                    std::format("{} device, {}, {} times", device3D ? "3D" : "2D", NameOf(level), factor);
                SCOPED_TRACE(label);
                const float side = float(kSide * factor);
                const ZT_Point quad[] = {{8, 2}, {8 + side, 2}, {8, 2 + side}, {8 + side, 2 + side}};
                const Picture picture = PictureOnEither(*view, device3D, kWindowColor, {}, [&] {
                    ZT_Rendition imaged = view->Pen(kWhite);
                    imaged.set_material(ZT_Basic_Textured_Material(texture));
                    view->Draw(ZT_Actions::TexturedPolytriangle<ZT_Space::kDC>, imaged, 4, quad, nullptr, once, 1,
                               nullptr, nullptr);
                });
                int misplaced = 0;
                for (int y = 3; y <= 2 + kSide * factor; ++y) {
                    for (int x = 8; x < 8 + kSide * factor; ++x) {
                        const uint32_t expected = texel((x - 8) / factor, (2 + kSide * factor - y) / factor);
                        if (picture.AtDevice(x, y) != expected && ++misplaced <= 4)
                            ADD_FAILURE() << "pixel (" << x << ", " << y << ") " << std::hex << picture.AtDevice(x, y)
                                          << ", not " << expected;
                    }
                }
                EXPECT_EQ(misplaced, 0) << KeepPicture(picture.Enlarged(4), label);
                EXPECT_EQ(InkedPixels(picture), kSide * factor * kSide * factor);
            }
        }
    }
}

/// A strip whose texture the engine path's samplers refuse (border addressing, which the device here does not offer;
/// a filter with a border left unset) would lose its image there: the host's routine hands it back as a plain strip.
/// So the 2D pipeline keeps it, sampled as near as it comes, though it reads the image at its nearest texel with
/// nothing past it: a 4 x 4 image of four columns over coordinates 0 to 2, clamped on the other axis, shows each
/// column once over the strip's first half and nothing over the second; a filtered one shows its columns over the
/// whole strip at the nearest texel. The engine path's plain strip in the pen's colour is the rule there.
TEST_P(TexturedStrips3D, KeepsOnThe2DPipelineAStripWhoseTextureTheEnginePathRefuses) {
    const ZT_Point strip[] = {{0.5f, 0.5f}, {32.5f, 0.5f}, {0.5f, 8.5f}, {32.5f, 8.5f}};
    const auto texel = [](int column) { return 0xFF000000 | uint32_t(60 * column + 20) << 16; };
    std::vector<uint32_t> pixels;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            pixels.push_back(texel(column));
    struct Case {
        const char* name;
        float reach;  ///< The last column's u.
        void (*set)(ZT_Texture_Data& texture);
    };
    const Case cases[] = {
        {"coloured_border", 2,
         [](ZT_Texture_Data& t) {
             t.u_mode = ZT_Address_Mode::Border;
             t.filter.border = {0xFF, 0xFF, 0xFF, 0xFF};
         }},
        {"filter_unset_border", 1,
         [](ZT_Texture_Data& t) {
             t.filter.kind = ZT_Filter_Kind::Mipmapped;
             t.filter.mipmap_mode = ZT_Mipmap_Mode::Linear;
             t.filter.border = {0, 0, 0xFFFFFFFF, 0};
         }},
    };
    for (const Case& c : cases) {
        const ZT_Parameter parameters[] = {{0, 0, 0}, {c.reach, 0, 0}, {0, 1, 0}, {c.reach, 1, 0}};
        AtEachLevel(c.name, [&](View3D& view, const std::string& name, bool quibMode) {
            const ZT_Shared_Image image(4, 4, ZT_Raster_Format::RGB32, 0, pixels.data());
            ZT_Simple_Image_Texture texture(image);
            texture->v_mode = ZT_Address_Mode::Clamp;
            c.set(*texture);
            const Picture picture = DrawStrip(view, texture, strip, parameters, name);
            if (!quibMode) {
                EXPECT_EQ(picture.Count(kWhite), 32 * 8);
                return;
            }
            // Cells of the image's columns, 32 / (4 reach) pixels wide; past u = 1 nothing is drawn.
            const int cells = int(4 * c.reach);
            for (int cell = 0; cell < cells; ++cell) {
                const int x = int(0.5 + (cell + 0.5) * 32.0 / cells);
                for (const int y : {1, 7})
                    EXPECT_EQ(picture.AtDevice(x, y), cell < 4 ? texel(cell) : kWindowColor)
                        << "cell " << cell << " row " << y;
            }
            EXPECT_EQ(InkedPixels(picture), 32 * 8 * 4 / cells);
        });
    }
}

/// In a long-term section with the per-pixel lists and the gate open, Direct3D 12 leaves no textured strip to its
/// engine path, so there the 2D pipeline draws every textured strip as it samples: at the nearest texel, and nothing
/// past an image that it cannot repeat (three texels wide, without a copy). Direct3D 11 hands both strips to its
/// engine path, which filters between texels and repeats the image as the texture asks. The filtered strip is the
/// 2 x 2 image, white column then black, over 32 x 32 pixels: pixel x samples texel position (x + 0.5) / 16 - 0.5.
TEST_P(TexturedStrips3D, InADirect3D12LongTermSectionShowsAStripAtTheNearestTexelAndNothingPastItsImage) {
    View3D& view = OpenAt(Level::Advanced, /*quibMode=*/true);
    TurnOnLists(view);
    const bool asAsked = !GetParam().IsDirect3D12();
    const auto drawInSection = [&](const ZT_Texture& texture, std::span<const ZT_Point> strip,
                                   std::span<const ZT_Parameter> parameters, const std::string& name) {
        ZT_Rendition imaged = Pen(view, kWhite);
        imaged.set_material(ZT_Basic_Textured_Material(texture));
        view.Begin();
        view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
        view->draw(ZT_Actions::TexturedPolytriangle<ZT_Space::kDC>, imaged, 4, strip.data(), nullptr, parameters.data(),
                   1, nullptr, nullptr);
        view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
        view.EndAndShow();
        Picture picture = view.Read();
        KeepPicture(picture.Enlarged(4), name);
        EXPECT_TRUE(Routines().empty());
        return picture;
    };

    {
        SCOPED_TRACE("filtered");
        const std::vector<uint32_t> pixels = {kWhite, kBlack, kWhite, kBlack};
        const ZT_Simple_Image_Texture texture(ZT_Shared_Image(2, 2, ZT_Raster_Format::RGB32, 0, pixels.data()));
        texture->u_mode = texture->v_mode = ZT_Address_Mode::Clamp;
        texture->filter.kind = ZT_Filter_Kind::Mipmapped;
        texture->filter.mipmap_mode = ZT_Mipmap_Mode::Linear;
        const ZT_Point strip[] = {{0, 0}, {32, 0}, {0, 32}, {32, 32}};
        const ZT_Parameter once[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
        const Picture picture = drawInSection(texture, strip, once, "long_term_filtered");
        for (const int x : {6, 10, 13, 18, 21, 25}) {
            const double position = (x + 0.5) / 16 - 0.5;
            const double white = asAsked ? 1 - std::clamp(position, 0.0, 1.0) : (position < 0.5 ? 1 : 0);
            EXPECT_NEAR(int(picture.AtDevice(x, 16) & 0xFF), int(std::lround(255 * white)), 3) << "column " << x;
        }
    }
    {
        SCOPED_TRACE("repeated");
        const auto texel = [](int column) { return 0xFF000000 | uint32_t(60 * column + 20) << 16 | 0x4000; };
        const std::vector<uint32_t> pixels = {texel(0), texel(1), texel(2), texel(0), texel(1), texel(2)};
        const ZT_Simple_Image_Texture texture(ZT_Shared_Image(3, 2, ZT_Raster_Format::RGB32, 0, pixels.data()));
        const ZT_Point strip[] = {{0.5f, 0.5f}, {32.5f, 0.5f}, {0.5f, 8.5f}, {32.5f, 8.5f}};
        const ZT_Parameter twice[] = {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}};
        const Picture picture = drawInSection(texture, strip, twice, "long_term_repeated");
        // Six cells of 16 / 3 pixels: the image's three columns, then again or nothing.
        for (int cell = 0; cell < 6; ++cell) {
            const int x = int(0.5 + (cell + 0.5) * 32.0 / 6);
            const uint32_t expected = cell < 3 || asAsked ? texel(cell % 3) : kWindowColor;
            EXPECT_EQ(picture.AtDevice(x, 4), expected) << "cell " << cell;
        }
        EXPECT_EQ(InkedPixels(picture), asAsked ? 32 * 8 : 16 * 8);
    }
    Close(view);
}

/// The picture of the four-point `strip` textured by `imaged` at its four `corners`, drawn in a long-term section or
/// outside one, and kept as `name`, marked when drawn in a section.
Picture TexturedStripPicture(View3D& view, const ZT_Rendition& imaged, const ZT_Point* strip,
                             const ZT_Parameter* corners, bool longTerm, const std::string& name) {
    view.Begin();
    view.InLongTermDataIf(longTerm, [&] {
        view->draw(ZT_Actions::TexturedPolytriangle<ZT_Space::kDC>, imaged, 4, strip, nullptr, corners, 1, nullptr,
                   nullptr);
    });
    view.EndAndShow();
    Picture picture = view.Read();
    KeepPicture(picture.Enlarged(4), std::format("{}{}", name, longTerm ? "_long_term" : ""));
    return picture;
}

/// The 2D pipeline's textured path reads four bytes a texel of the host's colour order. A strip whose texture's image
/// is of another format, which the host calls unusable, took that path in a Direct3D 12 long-term section and showed
/// the image's bytes as translucent texels: four-byte inks in their own order, or a byte a pixel where the rows are as
/// long as rows of four-byte texels. It is drawn there as it is out of a section and on Direct3D 11, and no texel read
/// so shows.
TEST_P(TexturedStrips3D, DrawsAStripOfAnImageOfAnotherFormatInALongTermSectionAsOutOfOne) {
    View3D& view = OpenAt(Level::Advanced, /*quibMode=*/true);
    TurnOnLists(view);
    // Read four at a time, the bytes give the texel 0x7F7F7F7F.
    const std::vector<uint8_t> bytes(16 * 64, 0x7F);
    const struct {
        const char* name;
        ZT_Raster_Format format;
    } cases[] = {{"inks", ZT_Raster_Format::CMYK32}, {"grey", ZT_Raster_Format::Gray8}};
    const ZT_Point strip[] = {{0, 0}, {32, 0}, {0, 32}, {32, 32}};
    const ZT_Parameter once[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    // Over the window colour, a texel of alpha 0x7F gives about half of each.
    const uint32_t misread = 0xFF000000 | (((kWindowColor & 0xFEFEFE) >> 1) + 0x3F3F3F);
    const auto isMisread = [&](uint32_t pixel) {
        return std::ranges::all_of(std::array{0, 8, 16}, [&](int shift) {
            return std::abs(int(pixel >> shift & 0xFF) - int(misread >> shift & 0xFF)) <= 8;
        });
    };
    for (const auto& [name, format] : cases) {
        SCOPED_TRACE(name);
        const ZT_Simple_Image_Texture texture(ZT_Shared_Image(16, 16, format, 64, bytes.data()));
        ZT_Rendition imaged = Pen(view, kWhite);
        imaged.set_material(ZT_Basic_Textured_Material(texture));
        std::vector<Picture> pictures;
        for (const bool longTerm : {false, true}) {
            pictures.push_back(TexturedStripPicture(view, imaged, strip, once, longTerm, name));
            EXPECT_EQ(std::ranges::count_if(pictures.back().Pixels(), isMisread), 0) << longTerm;
        }
        EXPECT_GT(InkedPixels(pictures[0]), 0);
        EXPECT_TRUE(SamePicture(pictures[1], pictures[0]));
    }
    Close(view);
}

/// No texture of either API is longer than 16,384 texels on a side, so the 2D pipeline cannot take an image longer than
/// that; the engine path shrinks it. A strip of such an image, long either way, was left undrawn in a Direct3D 12
/// long-term section, where the 2D pipeline is the only path of the strips it can take: it is drawn there as it is out
/// of a section and on Direct3D 11. One texel short of too long, the image is the 2D pipeline's in the section too.
TEST_P(TexturedStrips3D, DrawsAStripOfAnImageLongerThanATextureCanBeInALongTermSectionAsOutOfOne) {
    View3D& view = OpenAt(Level::Advanced, /*quibMode=*/true);
    TurnOnLists(view);
    const ZT_Point strip[] = {{0, 0}, {32, 0}, {0, 8}, {32, 8}};
    const ZT_Parameter once[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    constexpr int kLongest = 16384;
    const struct {
        const char* name;
        int width;
        int height;
    } cases[] = {{"wide", kLongest + 1, 2}, {"tall", 2, kLongest + 1}, {"longest", kLongest, 2}};
    for (const auto& [name, width, height] : cases) {
        SCOPED_TRACE(name);
        const std::vector<uint32_t> pixels(size_t(width) * size_t(height), kGreen);
        ZT_Rendition imaged = Pen(view, kWhite);
        imaged.set_material(ZT_Basic_Textured_Material(
            ZT_Simple_Image_Texture(ZT_Shared_Image(width, height, ZT_Raster_Format::RGB32, 0, pixels.data()))));
        for (const bool longTerm : {false, true}) {
            const Picture picture = TexturedStripPicture(view, imaged, strip, once, longTerm, name);
            EXPECT_EQ(picture.Count(kGreen), 32 * 8) << longTerm;
        }
    }
    Close(view);
}

/// The engine path's textured batch takes pixels, so a strip in logical coordinates is drawn in pixels, where the view
/// maps its points: on the pixels that the same strip with solid faces covers, which the logical material places. It
/// once took the points as pixels, through whatever projection the primitive before it had brought: the first such
/// strip of a picture, with none brought yet, was lost, and one after a primitive in pixels was drawn unmapped. A strip
/// of an image and a stippled one, mapped to a tenth and at the window's own scale, each first in its picture and
/// after a strip in pixels, cover the 32 by 8 pixels of the solid one in their colours.
TEST_P(TexturedStrips3D, DrawsAStripInLogicalCoordinatesOnTheEnginePathWhereTheViewMapsIt) {
    const ColumnStipple stipple;
    const std::vector<uint32_t> greenPixels(16, kGreen);
    const ZT_Shared_Image green(4, 4, ZT_Raster_Format::RGB32, 0, greenPixels.data());
    const ZT_Parameter once[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    // Host pixels 40 to 47 of rows 30 to 37.
    const ZT_Point inPixels[] = {{40, 30}, {48, 30}, {40, 38}, {48, 38}};
    enum class Fill { Solid, Image, Stipple };
    struct Case {
        const char* name;
        RMLogicalRect logical;  ///< Onto the window's 64 by 48 pixels.
        Fill fill;
    };
    const Case cases[] = {{"image_at_a_tenth", {0, 630, 0, 470}, Fill::Image},
                          {"stipple_at_the_window_scale", {0, 63, 0, 47}, Fill::Stipple}};
    for (const Case& test : cases) {
        // Quib mode off: the engine path draws every strip.
        View3D& view = OpenAt(Level::Advanced, /*quibMode=*/false);
        // The updater answers whether the retained mode is on; it maps the view's logical coordinates either way.
        view.Get(Options::Enable2DRetainMode)(true);
        const int scale = (test.logical.maxX - test.logical.minX) / 63;
        const ZT_DCI_Point strip[] = {{0, 0, 0}, {32 * scale, 0, 0}, {0, 8 * scale, 0}, {32 * scale, 8 * scale, 0}};
        const auto draw = [&](Fill fill, bool afterPixels, const std::string& name) {
            ZT_Rendition filled = Pen(view, kRed);
            filled.set_integer_coordinates(true);
            if (fill == Fill::Stipple) {
                filled.set_color(Rgb(kBlue), /*contrast=*/true);
                filled.set_face_mode(ZT_Face_Mode::Stipple);
                filled.set_pattern_mode(ZT_Pattern_Mode::Contrast);
            } else if (fill == Fill::Image) {
                filled.set_material(ZT_Basic_Textured_Material(ZT_Simple_Image_Texture(green)));
            }
            view.Begin();
            view.Get(Options::CoordinatesUpdater).UpdateLogicalCoordinates(test.logical, {0, 63, 0, 47});
            if (afterPixels)
                view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kBlack), 4, inPixels);
            if (fill == Fill::Image)
                view->draw(ZT_Actions::TexturedPolytriangle<ZT_Space::kDCI>, filled, 4, strip, nullptr, once, 1,
                           nullptr, nullptr);
            else
                view->draw(ZT_Actions::Polytriangle<ZT_Space::kDCI>, filled, 4, strip);
            view.EndAndShow();
            const Picture picture = view.Read();
            KeepPicture(picture.Enlarged(4), "logical_strip_" + name);
            return picture;
        };
        const Picture solid = draw(Fill::Solid, false, std::string(test.name) + "_solid");
        ASSERT_EQ(InkedPixels(solid), 32 * 8) << test.name;
        for (const bool afterPixels : {false, true}) {
            const std::string name = std::string(test.name) + (afterPixels ? "_after_pixels" : "_first");
            SCOPED_TRACE(name);
            const Picture picture = draw(test.fill, afterPixels, name);
            EXPECT_TRUE(Routines().empty());
            EXPECT_EQ(InkedPixels(picture), 32 * 8 + (afterPixels ? 8 * 8 : 0));
            for (int y = 0; y < 48; ++y) {
                for (int x = 0; x < 32; ++x) {
                    if (solid.AtDevice(x, y) == kWindowColor)
                        continue;
                    const uint32_t expected = test.fill == Fill::Image ? kGreen : x % 8 == 0 ? kBlue : kRed;
                    EXPECT_EQ(picture.AtDevice(x, y), expected) << x << ", " << y;
                }
            }
        }
        Close(view);
    }
}

/// At Fallback a textured strip takes its engine-path body whatever the gate, in pixels and in logical units alike, and
/// the two land on the same pixels: a 30 x 30 quad, green all over from its image. Only a texture that the engine path
/// refuses (border addressing, which the device here does not offer) sends the strip to the host's routine of its
/// space, which hands it back as a plain strip in the pen's colour; that one goes through the Fallback dispatcher,
/// which gives it to the 2D pipeline while the gate is open, in pixels and in logical units alike too.
TEST_P(TexturedStrips3D, TakesTheEnginePathAtFallbackInQuibModeInPixelsAndInLogicalUnitsAlike) {
    const std::vector<uint32_t> greenPixels(16, kGreen);
    const ZT_Parameter once[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const ZT_Point inPixels[] = {{10, 10, 0}, {40, 10, 0}, {10, 40, 0}, {40, 40, 0}};
    ZT_DCI_Point inUnits[4];
    for (int i = 0; i < 4; ++i)
        inUnits[i] = {static_cast<int32_t>(100 * inPixels[i].x), static_cast<int32_t>(100 * inPixels[i].y), 0};
    View3D& view = OpenAt(Level::Fallback);
    view.Get(Options::Enable2DRetainMode)(true);
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "texture refused" : "texture taken");
        const ZT_Shared_Image green(4, 4, ZT_Raster_Format::RGB32, 0, greenPixels.data());
        ZT_Simple_Image_Texture texture(green);
        if (refused)
            texture->u_mode = ZT_Address_Mode::Border;
        ZT_Rendition pen = Pen(view, kRed);
        pen.set_material(ZT_Basic_Textured_Material(texture));
        ZT_Rendition logicalPen = pen;
        logicalPen.set_integer_coordinates(true);
        const Picture pixels = DrawnInLogicalWindow(view, kLogicalWindow, kMappedWindow, [&] {
            view->draw(ZT_Actions::TexturedPolytriangle<ZT_Space::kDC>, pen, 4, inPixels, nullptr, once, 1, nullptr,
                       nullptr);
        });
        const std::vector<EngineEntry> pixelEntries = Entries();
        const std::vector<std::string> pixelRoutines = Routines();
        const Picture units = DrawnInLogicalWindow(view, kLogicalWindow, kMappedWindow, [&] {
            view->draw(ZT_Actions::TexturedPolytriangle<ZT_Space::kDCI>, logicalPen, 4, inUnits, nullptr, once, 1,
                       nullptr, nullptr);
        });
        KeepPicture(pixels.Enlarged(4), refused ? "fallback_refused_pixels" : "fallback_pixels");
        KeepPicture(units.Enlarged(4), refused ? "fallback_refused_units" : "fallback_units");
        const uint32_t color = refused ? kRed : kGreen;
        EXPECT_EQ(pixels.Count(color), 30 * 30);
        EXPECT_EQ(units.Count(color), 30 * 30);
        if (!refused) {
            EXPECT_EQ(pixelEntries, std::vector<EngineEntry>({{"DrawTexturedPolytriangle", "ZT_Point", "DC"}}));
            EXPECT_EQ(Entries(), std::vector<EngineEntry>({{"DrawTexturedPolytriangle", "ZT_DCI_Point", "DCI"}}));
            EXPECT_TRUE(pixelRoutines.empty());
            EXPECT_TRUE(Routines().empty());
            EXPECT_TRUE(SamePicture(units, pixels));
            continue;
        }
        EXPECT_EQ(pixelEntries, std::vector<EngineEntry>({{"DrawTexturedPolytriangle", "ZT_Point", "DC"},
                                                          {"DispatchPolytriangle", "ZT_Point", "DC"}}));
        EXPECT_EQ(Entries(), std::vector<EngineEntry>({{"DrawTexturedPolytriangle", "ZT_DCI_Point", "DCI"},
                                                       {"DispatchPolytriangle", "ZT_DCI_Point", "DCI"}}));
        EXPECT_EQ(pixelRoutines, std::vector<std::string>({"ZD_Standard_Draw_DC_Textured_Polytriangle"}));
        EXPECT_EQ(Routines(), std::vector<std::string>({"ZD_Standard_Draw_DCI_Textured_Polytriangle"}));
    }
    Close(view);
}

/// A textured strip handed without texture coordinates has nothing to sample its image by: the engine path leaves it to
/// the host's routine of its space, and so does the 2D pipeline, which read the missing coordinates before. The host
/// draws it back as a plain strip in the pen's colour, at every level, in Quib mode and outside it.
TEST_P(TexturedStrips3D, HandsAStripWithoutTextureCoordinatesToTheHost) {
    const std::vector<uint32_t> greenPixels(16, kGreen);
    const ZT_Point strip[] = {{0, 0}, {32, 0}, {0, 8}, {32, 8}};
    AtEachLevel("uncoordinated", [&](View3D& view, const std::string& name, bool /*quibMode*/) {
        const ZT_Shared_Image image(4, 4, ZT_Raster_Format::RGB32, 0, greenPixels.data());
        ZT_Rendition imaged = Pen(view, kRed);
        imaged.set_material(ZT_Basic_Textured_Material(ZT_Simple_Image_Texture(image)));
        const Picture picture = Drawn(view, ZT_Actions::TexturedPolytriangle<ZT_Space::kDC>, imaged, 4, strip, nullptr,
                                      nullptr, 0, nullptr, nullptr);
        KeepPicture(picture.Enlarged(4), name);
        EXPECT_EQ(Routines(), std::vector<std::string>{"ZD_Standard_Draw_DC_Textured_Polytriangle"});
        EXPECT_EQ(picture.AtDevice(4, 4), kRed);
        EXPECT_EQ(InkedPixels(picture), 32 * 8);
    });
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
