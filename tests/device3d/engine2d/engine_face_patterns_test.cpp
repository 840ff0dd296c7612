// Stippled and textured strips of the engine path: the stipple as a repeating texture in its two colours, the cache of
// those textures, and host textures sampled by the strips' own coordinates.
#include <gmock/gmock.h>

#include <zarvo/material.h>
#include <zarvo/standard_draw.h>
#include <zarvo/texture.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "batches/engine_path_fixture.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

/// Sets the host's stipple for one test and puts the host's own back afterwards.
class StippleScope {
public:
    explicit StippleScope(const Zarvo_Global::Face_Pattern& pattern) : m_saved(Stipple()) { Stipple() = pattern; }
    ~StippleScope() { Stipple() = m_saved; }
    StippleScope(const StippleScope&) = delete;
    StippleScope& operator=(const StippleScope&) = delete;

private:
    static Zarvo_Global::Face_Pattern& Stipple() { return ZARVO.face_patterns[size_t(ZT_Face_Mode::Stipple)]; }
    Zarvo_Global::Face_Pattern m_saved;
};

/// The first column of each 8 in the second colour.
constexpr Zarvo_Global::Face_Pattern kFirstColumns = {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};

/// Red with a blue second colour, stippled, in pattern mode `mode`.
ZT_Rendition Stippled(VX_Driver& driver, ZT_Pattern_Mode mode, ZT_RGB32 color = Rgb(kRed)) {
    ZT_Rendition pen(driver);
    pen.set_color(color);
    pen.set_color(Rgb(kBlue), /*contrast=*/true);
    pen.set_face_mode(ZT_Face_Mode::Stipple);
    pen.set_pattern_mode(mode);
    return pen;
}

/// The 32 x 8 cell row of the stipple, moved up by `bottom`: host rows bottom + 1 to bottom + 8.
std::vector<ZT_Point> Cells(float bottom) {
    return {{0, bottom, 0}, {32, bottom, 0}, {0, bottom + 8, 0}, {32, bottom + 8, 0}};
}

using EngineFacePatterns = EnginePathTest;
INSTANTIATE_ON_EVERY_SETUP(EngineFacePatterns);

TEST_P(EngineFacePatterns, FillAStippledStripWithBothColoursEveryEightColumns) {
    const StippleScope stipple(kFirstColumns);
    Begin();
    VX_Driver& driver = Driver();
    // Pattern mode 1 shows both colours; in mode 0 an opaque rendition's own colour vanishes and only the second
    // colour's columns are drawn.
    const std::vector<ZT_Point> contrast = Cells(0);
    driver.DrawPolytriangle(Stippled(driver, ZT_Pattern_Mode::Contrast), 4, contrast.data(), kStandardDrawDC);
    const std::vector<ZT_Point> transparent = Cells(20);
    driver.DrawPolytriangle(Stippled(driver, ZT_Pattern_Mode::Transparent), 4, transparent.data(), kStandardDrawDC);
    // The caller's rendition is left as it was; the textured copy is the body's own.
    const ZT_Rendition kept = Stippled(driver, ZT_Pattern_Mode::Transparent);
    const std::vector<ZT_Point> third = Cells(40);
    driver.DrawColorizedPolytriangle(kept, 4, third.data(), nullptr, true, kStandardDrawDC);
    EXPECT_FALSE(kept.transparency());
    EXPECT_EQ(kept.face_mode(), ZT_Face_Mode::Stipple);

    const Picture picture = EndReadAndKeep("engine_stipple", 4);
    for (int y = 1; y <= 8; ++y) {
        for (int x = 0; x < 32; ++x) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            const bool second = x % 8 == 0;
            EXPECT_EQ(picture.AtDevice(x, y), second ? kBlue : kRed);
            EXPECT_EQ(picture.AtDevice(x, y + 20), second ? kBlue : kWhite);
            EXPECT_EQ(picture.AtDevice(x, y + 40), second ? kBlue : kWhite);
        }
        EXPECT_EQ(picture.AtDevice(32, y), kWhite);
    }
    EXPECT_EQ(picture.AtDevice(5, 0), kWhite);
    EXPECT_EQ(picture.AtDevice(5, 9), kWhite);
}

// A stippled strip of a colour at each corner is filled with one texture, made in its first corner's colour: the
// textured strip takes no vertex colours, so nothing of the shading shows.
TEST_P(EngineFacePatterns, FillAStippledGouraudStripInItsFirstColour) {
    const StippleScope stipple(kFirstColumns);
    Begin();
    VX_Driver& driver = Driver();
    const std::vector<ZT_Point> cells = Cells(0);
    const ZT_RGB32 corners[] = {Rgb(kGreen), Rgb(kRed), Rgb(kRed), Rgb(kWhite)};
    driver.DrawGouraudPolytriangle(Stippled(driver, ZT_Pattern_Mode::Contrast), 4, cells.data(), corners,
                                   &kStandardDrawDC);
    const Picture picture = EndAndRead();
    for (int y = 1; y <= 8; ++y) {
        for (int x = 0; x < 32; ++x)
            EXPECT_EQ(picture.AtDevice(x, y), x % 8 == 0 ? kBlue : kGreen) << x << ", " << y;
    }
}

TEST_P(EngineFacePatterns, KeepOneTextureForEachPairOfColoursAsTheyAreDrawn) {
    const StippleScope stipple(kFirstColumns);
    Begin();
    VX_Driver& driver = Driver();
    const ZT_RGB32 halfRed = ZT_RGB32::from_argb(0x80FF0000);
    const ZT_Rendition opaque = Stippled(driver, ZT_Pattern_Mode::Contrast, halfRed);
    const std::vector<ZT_Point> first = Cells(0);
    const std::vector<ZT_Point> second = Cells(20);
    driver.DrawPolytriangle(opaque, 4, first.data(), kStandardDrawDC);
    const ZT_Texture made = driver.CurrentPatternTexture();
    driver.DrawPolytriangle(opaque, 4, second.data(), kStandardDrawDC);
    EXPECT_EQ(driver.CurrentPatternTexture(), made);
    EXPECT_EQ(driver.ImageTextures().size(), 1u);

    // The same colours with transparency on keep their alphas, so they make another texture: red at half strength.
    ZT_Rendition translucent = opaque;
    translucent.set_transparency(true);
    const std::vector<ZT_Point> third = Cells(40);
    driver.DrawPolytriangle(translucent, 4, third.data(), kStandardDrawDC);
    EXPECT_EQ(driver.ImageTextures().size(), 2u);
    // Another second colour is another texture too.
    ZT_Rendition green = opaque;
    green.set_color(Rgb(kGreen), /*contrast=*/true);
    const std::vector<ZT_Point> fourth = Cells(60);
    driver.DrawPolytriangle(green, 4, fourth.data(), kStandardDrawDC);
    EXPECT_EQ(driver.ImageTextures().size(), 3u);

    const Picture picture = EndAndRead();
    KeepPicture(picture.Enlarged(4), "engine_stipple_cache");
    for (const int x : {1, 7, 9, 31}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(picture.AtDevice(x, 4), kRed);
        EXPECT_EQ(picture.AtDevice(x, 24), kRed);
        // 255 x (1 - 128/255) = 127 over white.
        const uint32_t mixed = picture.AtDevice(x, 44);
        EXPECT_EQ(Red(mixed), 255);
        EXPECT_NEAR(Green(mixed), 127, 1);
        EXPECT_NEAR(Blue(mixed), 127, 1);
        EXPECT_EQ(picture.AtDevice(x, 64), kRed);
    }
    EXPECT_EQ(picture.AtDevice(8, 44), kBlue);
    EXPECT_EQ(picture.AtDevice(8, 64), kGreen);
}

TEST_P(EngineFacePatterns, EmptyTheCacheWhenItIsFull) {
    VX_Driver::ImageTextureCache cache;
    for (uint32_t i = 0; i < VX_Driver::kImageTextureLimit; ++i)
        VX_Driver::GetImageTexture(cache, ZT_RGB32::from_argb(0xFF000000 | i), Rgb(kBlue));
    ASSERT_EQ(cache.size(), VX_Driver::kImageTextureLimit);
    const ZT_Texture again = VX_Driver::GetImageTexture(cache, ZT_RGB32::from_argb(0xFF000000), Rgb(kBlue));
    EXPECT_EQ(cache.size(), VX_Driver::kImageTextureLimit);
    const ZT_Texture last = VX_Driver::GetImageTexture(cache, Rgb(kRed), Rgb(kBlue));
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.begin()->second, last);
    EXPECT_NE(again, last);
}

TEST_P(EngineFacePatterns, LayTheStippleOutAsTheHostsBitsSay) {
    // Row 0 of the image is the pattern's first byte; bit c selects the second colour in column c.
    const StippleScope stipple({0x81, 0x02, 0, 0, 0, 0, 0, 0});
    const ZT_Texture texture = VX_Driver::CreateSharedImage(Rgb(kRed), Rgb(kBlue));
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->u_mode, ZT_Address_Mode::Wrap);
    EXPECT_EQ(texture->v_mode, ZT_Address_Mode::Wrap);
    const ZT_Shared_Image image = texture->image(0, 0);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width(), 8);
    ASSERT_EQ(image->height(), 8);
    const auto texel = [&](int column, int row) {
        ZT_RGB32 color;
        std::memcpy(&color, image->rows()[row] + 4 * column, sizeof color);
        return color.argb();
    };
    EXPECT_EQ(texel(0, 0), kBlue);
    EXPECT_EQ(texel(7, 0), kBlue);
    EXPECT_EQ(texel(1, 0), kRed);
    EXPECT_EQ(texel(1, 1), kBlue);
    EXPECT_EQ(texel(0, 1), kRed);
    EXPECT_EQ(texel(3, 5), kRed);
}

TEST_P(EngineFacePatterns, MakeTheTextureInTheColourOfAStripThatTheHostIsDrawing) {
    const StippleScope stipple(kFirstColumns);
    Begin();
    VX_Driver& driver = Driver();
    const ZT_RGB32 stripColors[] = {Rgb(kGreen)};
    driver.currentStripColors = stripColors;
    const std::vector<ZT_Point> strip = Cells(0);
    driver.DrawPolytriangle(Stippled(driver, ZT_Pattern_Mode::Contrast), 4, strip.data(), kStandardDrawDC);
    driver.currentStripColors = nullptr;
    const Picture picture = EndAndRead();
    EXPECT_EQ(picture.AtDevice(3, 4), kGreen);
    EXPECT_EQ(picture.AtDevice(8, 4), kBlue);
}

/// A 4 x 4 image: row r, column c is (60c, 60r, 200), row 0 on top.
ZT_Texture Gradient() {
    ZT_Shared_Image image(4, 4, ZT_Raster_Format::RGB32);
    for (int row = 0; row < 4; ++row) {
        std::array<ZT_RGB32, 4> texels;
        for (int column = 0; column < 4; ++column)
            texels[column] = {.b = 200, .g = uint8_t(60 * row), .r = uint8_t(60 * column)};
        std::memcpy(image->writable_row(row).data(), texels.data(), sizeof texels);
    }
    return ZT_Simple_Image_Texture(image);
}

uint32_t GradientAt(int column, int row) {
    return 0xFF000000u | uint32_t(60 * column) << 16 | uint32_t(60 * row) << 8 | 200;
}

TEST_P(EngineFacePatterns, SampleAStripsTextureByItsOwnCoordinates) {
    Begin();
    VX_Driver& driver = Driver();
    ZT_Rendition pen(driver);
    pen.set_material(ZT_Basic_Textured_Material(Gradient()));
    // Pixels 10..49 of host rows 11..50, the texture once across: each texel covers 10 x 10 pixels, and v runs up
    // from the bottom of the image.
    const ZT_Point strip[] = {{10, 10, 0}, {10, 50, 0}, {50, 10, 0}, {50, 50, 0}};
    const ZT_Parameter parameters[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
    const ZT_RGB32 colors[] = {Rgb(kRed), Rgb(kRed), Rgb(kRed), Rgb(kRed)};
    driver.DrawTexturedPolytriangle(pen, 4, strip, colors, parameters, 1, nullptr, nullptr, kStandardDrawDC);
    // Integer points take the same way.
    const ZT_DCI_Point integers[] = {{110, 10, 0}, {110, 50, 0}, {150, 10, 0}, {150, 50, 0}};
    driver.DrawTexturedPolytriangle(pen, 4, integers, nullptr, parameters, 1, nullptr, nullptr, kStandardDrawDCI);
    EXPECT_NE(driver.CurrentTextureRecord(), nullptr);

    const Picture picture = EndReadAndKeep("engine_textured_strip", 2);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            SCOPED_TRACE(testing::Message() << column << ", " << row);
            const int x = 10 + 10 * column + 5;
            const int y = 50 - 10 * row - 5;
            EXPECT_EQ(picture.AtDevice(x, y), GradientAt(column, row));
            EXPECT_EQ(picture.AtDevice(x + 100, y), GradientAt(column, row));
        }
    }
    EXPECT_EQ(picture.AtDevice(9, 30), kWhite);
    EXPECT_EQ(picture.AtDevice(50, 30), kWhite);
}

TEST_P(EngineFacePatterns, HandTexturedStripsThatTheBindingRefusesToTheHost) {
    Begin();
    VX_Driver& driver = Driver();
    const ZT_Point strip[] = {{10, 10, 0}, {10, 50, 0}, {50, 10, 0}, {50, 50, 0}};
    const ZT_Parameter parameters[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
    const ZT_Vector normals[4] = {};
    ZT_Rendition textured(driver);
    textured.set_material(ZT_Basic_Textured_Material(Gradient()));
    ZT_Rendition hatched = textured;
    hatched.set_face_mode(static_cast<ZT_Face_Mode>(3));
    const ZT_Texture unmapped = Gradient();
    unmapped->mapping.on = false;
    ZT_Rendition skipped(driver);
    skipped.set_material(ZT_Basic_Textured_Material(unmapped));
    const ZT_Texture bordered = Gradient();
    bordered->u_mode = ZT_Address_Mode::Border;
    ZT_Rendition border(driver);
    border.set_material(ZT_Basic_Textured_Material(bordered));

    struct Case {
        const char* what;
        const ZT_Rendition& rendition;
        const ZT_Vector* normals;
        bool host;
    };
    const bool borderAddressing = VX_Driver::Global().borderAddressing;
    const Case cases[] = {
        {"with normals", textured, normals, true}, {"hatched", hatched, nullptr, true},
        {"mapping off", skipped, nullptr, true},   {"border addressing", border, nullptr, !borderAddressing},
        {"sampled", textured, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> entered;
        bool raised = false;
        {
            ZT_Routine_Observer observer([&](std::string_view routine, const ZT_Rendition&) {
                entered.emplace_back(routine);
                raised = driver.IsHostFallbackRunning();
            });
            driver.DrawTexturedPolytriangle(c.rendition, 4, strip, nullptr, parameters, 1, nullptr, c.normals,
                                            kStandardDrawDC);
        }
        if (c.host) {
            ASSERT_FALSE(entered.empty());
            EXPECT_EQ(entered.front(), "ZD_Standard_Draw_DC_Textured_Polytriangle");
            EXPECT_TRUE(raised);
        } else {
            EXPECT_THAT(entered, testing::IsEmpty());
        }
    }
    EndAndRead();
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
