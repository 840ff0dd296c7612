// Host textures on the 3D device: the record on the host texture, the engine texture's size, format and texels, the
// sampling it is drawn with, and which textures the GPU path admits.
#include <gmock/gmock.h>
#include <qrn/diagnostics.h>
#include <zarvo/geometry3d.h>
#include <zarvo/material.h>
#include <zarvo/rendition.h>
#include <zarvo/texture.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <format>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "batches/engine_path_fixture.h"
#include "device3d/host_textures.h"
#include "device3d/texel_codec.h"

namespace Brivant::Graphics::Testing {
namespace {

using namespace QRN::Devices;
using testing::ElementsAre;

/// A w x h RGB32 image whose texel (x, y) is (b, g, r, a) = (x, y, 7, 255).
ZT_Shared_Image Gradient(int w, int h) {
    ZT_Shared_Image image(w, h, ZT_Raster_Format::RGB32);
    for (int y = 0; y < h; ++y) {
        std::span<uint8_t> row = image->writable_row(y);
        for (int x = 0; x < w; ++x) {
            row[4 * x] = uint8_t(x);
            row[4 * x + 1] = uint8_t(y);
            row[4 * x + 2] = 7;
            row[4 * x + 3] = 255;
        }
    }
    return image;
}

/// How many device pixels of the 40 x 40 square from (`left`, `bottom`) differ from those `offset` columns to its
/// right.
int DifferFromTheSquareBeside(const Picture& picture, int left, int bottom, int offset) {
    int differ = 0;
    for (int y = bottom; y < bottom + 40; ++y)
        for (int x = left; x < left + 40; ++x)
            differ += picture.AtDevice(x, y) != picture.AtDevice(x + offset, y);
    return differ;
}

ZT_Rendition WithTexture(const ZT_Texture& texture, ZT_Surface_Kind kind = ZT_Surface_Kind::Standard) {
    ZT_Rendition rendition;
    rendition.set_surface(ZT_Surface({.kind = kind, .texture = texture}));
    return rendition;
}

/// Sets each texel (x, y) of `image` to `color(x, y)`.
template <class Color>
void Fill(ZT_Shared_Image& image, Color&& color) {
    for (int y = 0; y < image->height(); ++y)
        for (int x = 0; x < image->width(); ++x) {
            const ZT_RGB32 texel = Rgb(color(x, y));
            std::memcpy(image->writable_row(y).data() + 4 * x, &texel, sizeof texel);
        }
}

/// Sets every texel of `image` to `color`.
void Fill(ZT_Shared_Image& image, uint32_t color) {
    Fill(image, [color](int, int) { return color; });
}

/// Draws the strip of the rectangle (x0, y0) to (x1, y1) in `pen`, the texture's unit square over it.
template <class Device>
void DrawTexturedRectangle(Device& device, const ZT_Rendition& pen, float x0, float y0, float x1, float y1) {
    const ZT_Point strip[] = {{x0, y0, 0}, {x0, y1, 0}, {x1, y0, 0}, {x1, y1, 0}};
    const ZT_Parameter parameters[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
    device.DrawTexturedPolytriangle(pen, 4, strip, nullptr, parameters, 1, nullptr, nullptr, kStandardDrawDC);
}

/// The same in a pen of the basic textured material of `texture`.
template <class Device>
void DrawTexturedRectangle(Device& device, const ZT_Texture& texture, float x0, float y0, float x1, float y1) {
    ZT_Rendition pen(device);
    pen.set_material(ZT_Basic_Textured_Material(texture));
    DrawTexturedRectangle(device, pen, x0, y0, x1, y1);
}

/// The texels of level 0 (face `face`), rows of `width` texels, read through a lock that keeps them.
std::vector<Texel> ReadBack(ASimpleTexture& texture, uint32_t face = 0) {
    const LockedRect locked = texture.Lock(ELockMode::Keep, 0, face);
    std::vector<Texel> texels(size_t{texture.Width()} * texture.Height());
    if (!locked.bytes)
        return {};
    for (uint32_t y = 0; y < texture.Height(); ++y)
        std::memcpy(texels.data() + size_t{y} * texture.Width(), locked.bytes + size_t{y} * locked.rowPitch,
                    size_t{texture.Width()} * 4);
    texture.Unlock();
    return texels;
}

class HostTextures : public EnginePathTest {
protected:
    ~HostTextures() override { QRN::Diagnostics::SetFaults({}); }

    VX_CachedTexture* RecordOf(const ZT_Texture& texture) { return VX_CachedTexture::Of(texture->cached_data()); }
};

TEST(HostTextureModes, HostAddressModesBecomeTheEngines) {
    // Border, clamp, wrap, mirror, and an unknown mode, which wraps.
    EXPECT_EQ(EngineAddressMode(0), EAddressMode::Border);
    EXPECT_EQ(EngineAddressMode(1), EAddressMode::Clamp);
    EXPECT_EQ(EngineAddressMode(2), EAddressMode::Wrap);
    EXPECT_EQ(EngineAddressMode(3), EAddressMode::Mirror);
    EXPECT_EQ(EngineAddressMode(7), EAddressMode::Wrap);
}

TEST_P(HostTextures, ImageTextureBecomesCurrentWithItsTexelsAndSampling) {
    ZT_Simple_Image_Texture texture(Gradient(3, 2));
    texture->u_mode = ZT_Address_Mode::Clamp;
    texture->v_mode = ZT_Address_Mode::Mirror;
    texture->w_mode = ZT_Address_Mode::Border;
    texture->decal = true;
    Begin();
    ASSERT_TRUE(Driver().BindHostTexture(WithTexture(texture)));
    VX_CachedTexture* record = RecordOf(texture);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Driver().CurrentTextureRecord(), record);
    EXPECT_EQ(Driver().CurrentTexture(), record->Instance().Get());
    EXPECT_TRUE(Driver().CurrentTextureIsDecal());
    EXPECT_EQ(record->State(), TextureRecordState::HostTexture);
    EXPECT_EQ(record->sampling,
              (TextureSampling{EAddressMode::Clamp, EAddressMode::Mirror, EAddressMode::Border, EFilter::Point}));

    ASSERT_NE(record->Raster(), nullptr);
    ASSERT_EQ(record->Raster()->Width(), 3u);
    ASSERT_EQ(record->Raster()->Height(), 2u);
    // The device's image format decides the byte order; either way each texel keeps its channels.
    const bool swapped = record->Raster()->Attributes().format != EFormat::B8G8R8A8;
    const std::vector<Texel> texels = ReadBack(*record->Raster());
    ASSERT_EQ(texels.size(), 6u);
    for (uint8_t y = 0; y < 2; ++y)
        for (uint8_t x = 0; x < 3; ++x) {
            const Texel t = texels[y * 3 + x];
            EXPECT_EQ(swapped ? t.r : t.b, x);
            EXPECT_EQ(t.g, y);
            EXPECT_EQ(swapped ? t.b : t.r, 7);
        }

    // The draws sample it through the driver's matrix (the image fills the texture) and the record's sampling.
    const DrawTexture draw = Driver().CurrentDrawTexture();
    EXPECT_EQ(draw.instance, record->Instance());
    ASSERT_NE(draw.sampler, nullptr);
    EXPECT_EQ(draw.sampler->addressU, EAddressMode::Clamp);
    EXPECT_EQ(draw.sampler->addressV, EAddressMode::Mirror);
    EXPECT_EQ(draw.sampler->addressW, EAddressMode::Border);
    EXPECT_FLOAT_EQ(draw.matrix.m[0][0], 1);
    EXPECT_FLOAT_EQ(draw.matrix.m[1][1], 1);

    // Bound again, the same record and texture.
    const ASimpleTexture* first = record->Raster().Get();
    ASSERT_TRUE(Driver().BindHostTexture(WithTexture(texture)));
    EXPECT_EQ(RecordOf(texture), record);
    EXPECT_EQ(record->Raster().Get(), first);
    EndAndRead();
}

TEST_P(HostTextures, FiltersSetCoordinatesAndFilterCodes) {
    struct Case {
        ZT_Filter_Kind kind;
        ZT_Mipmap_Mode mipmaps;
        int32_t dimension;
        uint32_t coordinates;
        EFilter filter;
        uint32_t levels;  ///< 0 for the whole chain.
    };
    const Case cases[] = {
        {ZT_Filter_Kind::Plain, ZT_Mipmap_Mode::None, 1, 2, EFilter::Point, 1},
        {ZT_Filter_Kind::Mipmapped, ZT_Mipmap_Mode::None, 1, 2, EFilter::Point, 1},
        {ZT_Filter_Kind::Mipmapped, ZT_Mipmap_Mode::Nearest, 2, 3, EFilter::Bilinear, 1},
        {ZT_Filter_Kind::Mipmapped, ZT_Mipmap_Mode::Linear, 1, 2, EFilter::Trilinear, 0},
        {ZT_Filter_Kind::Mipmapped, ZT_Mipmap_Mode::LinearBetweenLevels, 1, 2, EFilter::Bilinear, 0},
    };
    Begin();
    for (const Case& c : cases) {
        ZT_Simple_Image_Texture texture(Gradient(8, 8));
        texture->filter.kind = c.kind;
        texture->filter.mipmap_mode = c.mipmaps;
        texture->dimension = c.dimension;
        ASSERT_TRUE(Driver().BindHostTexture(WithTexture(texture)));
        const VX_CachedTexture* record = RecordOf(texture);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->coordinateCount, c.coordinates) << int(c.mipmaps);
        EXPECT_EQ(record->sampling.filter, c.filter) << int(c.mipmaps);
        // A whole chain of an 8 x 8 texture is four levels.
        EXPECT_EQ(record->Raster()->Levels(), c.levels == 0 ? 4u : c.levels) << int(c.mipmaps);
    }
    EndAndRead();
}

TEST_P(HostTextures, CompressionRoundsUpToBlocksAndResamples) {
    VX_Driver::Global().compressTextures = true;
    ZT_Simple_Image_Texture small(Gradient(4, 4));
    ZT_Simple_Image_Texture fiveByFive(Gradient(5, 5));
    Begin();
    ASSERT_TRUE(Driver().BindHostTexture(WithTexture(small)));
    // Sides below 5 are never compressed.
    EXPECT_NE(RecordOf(small)->Raster()->Attributes().format, EFormat::BC2);
    ASSERT_TRUE(Driver().BindHostTexture(WithTexture(fiveByFive)));
    const VX_CachedTexture* record = RecordOf(fiveByFive);
    ASSERT_NE(record->Raster(), nullptr);
    EXPECT_EQ(record->Raster()->Attributes().format, EFormat::BC2);
    EXPECT_EQ(record->Raster()->Width(), 8u);
    EXPECT_EQ(record->Raster()->Height(), 8u);
    EXPECT_FLOAT_EQ(record->scaleX, 1);
    EXPECT_FLOAT_EQ(record->scaleY, 1);
    // The blocks are the compressor's of the image resampled to 8 x 8.
    const std::vector<Texel> image = [] {
        std::vector<Texel> texels;
        for (uint8_t y = 0; y < 5; ++y)
            for (uint8_t x = 0; x < 5; ++x)
                texels.push_back({x, y, 7, 255});
        return texels;
    }();
    std::vector<std::byte> expected(BC2ImageBytes(8, 8));
    CompressBlocksBC2(expected, 8, 8, ResampleBilinearRGBA(image, 5, 5, 5, 8, 8), 8);
    const LockedRect locked = record->Raster()->Lock(ELockMode::Keep);
    ASSERT_NE(locked.bytes, nullptr);
    for (size_t row = 0; row < 2; ++row)
        EXPECT_EQ(std::memcmp(locked.bytes + row * locked.rowPitch, expected.data() + row * 32, 32), 0) << row;
    record->Raster()->Unlock();
    EndAndRead();
}

TEST_P(HostTextures, TextureLargerThanTheDeviceIsShrunkAndResampled) {
    // The largest side the cache makes, and so the device's limit as the driver sees it once the cache refuses.
    Driver().EngineDevice()->Caches().Textures().MaximumSize(256);
    ZT_Simple_Image_Texture texture(Gradient(300, 10));
    Begin();
    ASSERT_TRUE(Driver().BindHostTexture(WithTexture(texture)));
    const VX_CachedTexture* record = RecordOf(texture);
    ASSERT_NE(record->Raster(), nullptr);
    // The refusal halves the sides: 150 x 5 covers the whole image, resampled, and the matrix stays at 1.
    EXPECT_LE(record->Raster()->Width(), 256u);
    EXPECT_EQ(record->Raster()->Width() * 10, record->Raster()->Height() * 300);
    EXPECT_FLOAT_EQ(record->scaleX, 1);
    EXPECT_FLOAT_EQ(record->scaleY, 1);
    const std::vector<Texel> texels = ReadBack(*record->Raster());
    // The last texel of the first row reads near the image's right edge, not zero.
    const bool swapped = record->Raster()->Attributes().format != EFormat::B8G8R8A8;
    const Texel last = texels[record->Raster()->Width() - 1];
    EXPECT_EQ(swapped ? last.r : last.b, uint8_t(298 * 1)) << "u = 149 x 2";
    EndAndRead();
}

TEST_P(HostTextures, RefusedTextureIsRetriedAfterReleasingTheCachedOnes) {
    ZT_Simple_Image_Texture kept(Gradient(4, 4));
    ZT_Simple_Image_Texture texture(Gradient(16, 16));
    Begin();
    ASSERT_TRUE(Driver().BindHostTexture(WithTexture(kept)));
    ASSERT_NE(RecordOf(kept)->Raster(), nullptr);
    // One refusal: every cached texture goes, and the same size is asked again.
    QRN::Diagnostics::SetFaults({.refusedTextures = 1});
    ASSERT_TRUE(Driver().BindHostTexture(WithTexture(texture)));
    EXPECT_EQ(RecordOf(texture)->Raster()->Width(), 16u);
    EXPECT_EQ(RecordOf(kept)->Raster(), nullptr);
    EXPECT_FALSE(RecordOf(kept)->IsListed());
    // Bound again, the texture released is made again and listed once more.
    ASSERT_TRUE(Driver().BindHostTexture(WithTexture(kept)));
    EXPECT_NE(RecordOf(kept)->Raster(), nullptr);
    EXPECT_TRUE(RecordOf(kept)->IsListed());

    // Refused at every size: the bind fails, yet the record is current.
    ZT_Simple_Image_Texture refused(Gradient(64, 64));
    QRN::Diagnostics::SetFaults({.refusedTextures = 100});
    EXPECT_FALSE(Driver().BindHostTexture(WithTexture(refused)));
    EXPECT_EQ(Driver().CurrentTextureRecord(), RecordOf(refused));
    EXPECT_EQ(Driver().CurrentTexture(), nullptr);
    // The first try and four more: the same size, then halved three times, no side below 8.
    EXPECT_EQ(QRN::Diagnostics::PendingFaults().refusedTextures, 100u - 5u);
    QRN::Diagnostics::SetFaults({});
    EndAndRead();
}

TEST_P(HostTextures, CubeMapFacesAreFlippedOrMirrored) {
    // Two faces across, three down, each 2 x 2; texel (x, y) of the image is (x, y, 7).
    ZT_Cube_Map_Texture cube(Gradient(4, 6));
    Begin();
    ASSERT_TRUE(Driver().BindHostTexture(WithTexture(cube)));
    const VX_CachedTexture* record = RecordOf(cube);
    ASSERT_NE(record->Raster(), nullptr);
    EXPECT_EQ(record->Raster()->Faces(), 6u);
    EXPECT_EQ(record->coordinateCount, 3u);
    const bool swapped = record->Raster()->Attributes().format != EFormat::B8G8R8A8;
    const auto at = [&](uint32_t face) {
        std::vector<std::pair<int, int>> xy;
        for (const Texel& t : ReadBack(*record->Raster(), face))
            xy.emplace_back(swapped ? t.r : t.b, t.g);
        return xy;
    };
    using P = std::pair<int, int>;
    // Face 0 is the right column's top square, upside down.
    EXPECT_THAT(at(0), ElementsAre(P{2, 1}, P{3, 1}, P{2, 0}, P{3, 0}));
    // Face 3 is the left column's middle square, left to right turned round.
    EXPECT_THAT(at(3), ElementsAre(P{1, 2}, P{0, 2}, P{1, 3}, P{0, 3}));
    // Face 4 is the right column's bottom square, upside down.
    EXPECT_THAT(at(4), ElementsAre(P{2, 5}, P{3, 5}, P{2, 4}, P{3, 4}));
    EndAndRead();
}

TEST_P(HostTextures, AdmissionFollowsMaterialMappingAddressingAndFilter) {
    struct Case {
        const char* name;
        void (*change)(ZT_Texture_Data&);
        ZT_Surface_Kind kind;
        bool admitted;
    };
    const Case cases[] = {
        {"standard", [](ZT_Texture_Data&) {}, ZT_Surface_Kind::Standard, true},
        {"colored", [](ZT_Texture_Data&) {}, ZT_Surface_Kind::Colored, true},
        {"two-tone", [](ZT_Texture_Data&) {}, ZT_Surface_Kind::TwoTone, true},
        {"textured without normals", [](ZT_Texture_Data&) {}, ZT_Surface_Kind::Textured, true},
        {"reflective", [](ZT_Texture_Data&) {}, ZT_Surface_Kind::Reflective, false},
        {"mapping off", [](ZT_Texture_Data& t) { t.mapping.on = false; }, ZT_Surface_Kind::Standard, false},
        {"environment", [](ZT_Texture_Data& t) { t.mapping.kind = ZT_Mapping_Kind::Environment; },
         ZT_Surface_Kind::Standard, false},
        {"border u", [](ZT_Texture_Data& t) { t.u_mode = ZT_Address_Mode::Border; }, ZT_Surface_Kind::Standard, false},
        {"unknown v", [](ZT_Texture_Data& t) { t.v_mode = static_cast<ZT_Address_Mode>(7); }, ZT_Surface_Kind::Standard,
         false},
        {"mipmapped", [](ZT_Texture_Data& t) { t.filter.kind = ZT_Filter_Kind::Mipmapped; }, ZT_Surface_Kind::Standard,
         true},
        {"unset border",
         [](ZT_Texture_Data& t) {
             t.filter.kind = ZT_Filter_Kind::Mipmapped;
             t.filter.border[2] = 0xFFFFFFFF;
         },
         ZT_Surface_Kind::Standard, false},
        {"level mode 3",
         [](ZT_Texture_Data& t) {
             t.filter.kind = ZT_Filter_Kind::Mipmapped;
             t.filter.level_mode = 3;
         },
         ZT_Surface_Kind::Standard, false},
        {"cube, any sampler",
         [](ZT_Texture_Data& t) {
             t.filter.kind = ZT_Filter_Kind::Cube;
             t.filter.sampling = 4;
         },
         ZT_Surface_Kind::Standard, true},
        {"cube", [](ZT_Texture_Data& t) { t.filter.kind = ZT_Filter_Kind::Cube; }, ZT_Surface_Kind::Standard, false},
    };
    for (const Case& c : cases) {
        ZT_Simple_Image_Texture texture(Gradient(2, 2));
        c.change(*texture);
        EXPECT_EQ(Driver().TryBindRenditionTexture(WithTexture(texture, c.kind), false), c.admitted) << c.name;
    }
    // With the border flag set, border addressing is admitted.
    ZT_Simple_Image_Texture border(Gradient(2, 2));
    border->u_mode = ZT_Address_Mode::Border;
    VX_Driver::Global().borderAddressing = true;
    EXPECT_TRUE(Driver().TryBindRenditionTexture(WithTexture(border), false));
    // A textured surface whose shader carries a textured material, with normals, is the rendition's own to draw.
    ZT_Rendition own = WithTexture(border, ZT_Surface_Kind::Textured);
    own.set_shader(ZT_Shader(ZT_Shader_Kind::Textured, ZT_Extended_Material(border)));
    EXPECT_FALSE(Driver().TryBindRenditionTexture(own, true));
    EXPECT_TRUE(Driver().TryBindRenditionTexture(own, false));
}

TEST_P(HostTextures, RefusedTextureLeavesNoRecordCurrent) {
    ZT_Simple_Image_Texture texture(Gradient(2, 2));
    ZT_Simple_Image_Texture skipped(Gradient(2, 2));
    skipped->mapping.on = false;
    Begin();
    ASSERT_TRUE(Driver().BindTextureForDraw(WithTexture(texture), false));
    ASSERT_TRUE(Driver().BindHostTexture(WithTexture(texture)));
    ASSERT_NE(Driver().CurrentTextureRecord(), nullptr);
    // The current record is admitted at once.
    EXPECT_TRUE(Driver().BindTextureForDraw(WithTexture(texture), false));
    EXPECT_FALSE(Driver().BindTextureForDraw(WithTexture(skipped), false));
    EXPECT_EQ(Driver().CurrentTextureRecord(), nullptr);
    EXPECT_EQ(Driver().CurrentTexture(), nullptr);
    EndAndRead();
}

/// A point cloud and a render buffer sample no host texture: each leaves no record current, the textured batches drawn
/// first, so that the next textured draw binds its texture anew whatever the cloud's or the buffer's draw bound.
TEST_P(HostTextures, APointCloudAndARenderBufferLeaveNoRecordCurrent) {
    ZT_Simple_Image_Texture texture(Gradient(2, 2));
    ZT_Point_Cloud cloud;
    cloud.Detach();
    const ZT_RenderBuffer buffer(new ZT_RenderBuffer_Data(
        ZT_Render_Buffer_Kind::Triangles, ZT_Render_Buffer_Flag::Normal,
        {10, 10, 0, 0, 0, 1, 30, 10, 0, 0, 0, 1, 10, 30, 0, 0, 0, 1}, std::vector<uint32_t>{0, 1, 2}));
    const ZT_Rendition plain;
    Begin();
    const std::pair<const char*, std::function<void()>> draws[] = {
        {"point cloud", [&] { Driver().DrawPointCloud(cloud, plain, 0); }},
        {"render buffer", [&] { Driver().DrawRenderBuffer(buffer, plain); }},
    };
    for (const auto& [name, draw] : draws) {
        ASSERT_TRUE(Driver().BindHostTexture(WithTexture(texture)));
        ASSERT_NE(Driver().CurrentTextureRecord(), nullptr) << name;
        draw();
        EXPECT_EQ(Driver().CurrentTextureRecord(), nullptr) << name;
    }
    EndAndRead();
}

TEST_P(HostTextures, HostDroppingTheCurrentRecordLeavesTheDriverWithout) {
    Begin();
    {
        ZT_Simple_Image_Texture texture(Gradient(2, 2));
        ASSERT_TRUE(Driver().BindHostTexture(WithTexture(texture)));
        ASSERT_NE(Driver().CurrentTextureRecord(), nullptr);
    }
    EXPECT_EQ(Driver().CurrentTextureRecord(), nullptr);
    EXPECT_EQ(Driver().CurrentTexture(), nullptr);
    EndAndRead();
}

// The first view to draw a host texture makes its record, and a second view draws with that record too: when the host
// lets go of the texture, the second view no longer refers to the record, whether the view that made it is still there
// or not. It drew its batches with the record once freed.
TEST_P(HostTextures, HostDroppingARecordThatAnotherViewMadeLeavesNoViewWithIt) {
    for (const bool makerGoes : {false, true}) {
        SCOPED_TRACE(makerGoes ? "the view that made the record gone" : "both views there");
        Host::Window window{kWidth, kHeight};
        auto second = std::make_unique<VX_Driver>(false);
        ZT_Device_Data& device = *second;
        AimAtWindow(device, window.Handle(), GetParam().api.name, GetParam().drawThread, kWidth, kHeight);
        ASSERT_EQ(device.establish_all(), kEstablished);

        std::optional<ZT_Simple_Image_Texture> texture(Gradient(2, 2));
        Begin();
        ASSERT_TRUE(Driver().BindHostTexture(WithTexture(*texture)));
        const VX_CachedTexture* record = RecordOf(*texture);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->Owner(), &Driver());
        EndAndRead();
        if (makerGoes)
            DestroyDriver();

        device.begin_picture_all();
        ASSERT_TRUE(second->BindHostTexture(WithTexture(*texture)));
        ASSERT_EQ(second->CurrentTextureRecord(), record);
        texture.reset();
        EXPECT_EQ(second->CurrentTextureRecord(), nullptr);
        EXPECT_EQ(second->CurrentTexture(), nullptr);
        device.end_picture_all();
        second.reset();
    }
}

// A host texture outlives the process-wide state of the views that drew it: once every view is gone, its record stays
// on the texture, and the next view draws with it. The record is listed then in the state of the views that draw it
// now, and leaves that list as the host lets go of the texture. (The block that holds the old state's memory keeps the
// new state from taking its place.)
TEST_P(HostTextures, ARecordOutlivingEveryViewIsListedWhereTheNextViewsKeepTheirs) {
    std::optional<ZT_Simple_Image_Texture> texture(Gradient(2, 2));
    Begin();
    ASSERT_TRUE(Driver().BindHostTexture(WithTexture(*texture)));
    const VX_CachedTexture* record = RecordOf(*texture);
    ASSERT_NE(record, nullptr);
    EndAndRead();
    DestroyDriver();
    ASSERT_EQ(VX_Global::Current(), nullptr);
    const auto oldState = std::make_unique<std::byte[]>(sizeof(VX_Global));

    ReplaceDriver();
    Begin();
    ASSERT_TRUE(Driver().BindHostTexture(WithTexture(*texture)));
    ASSERT_EQ(RecordOf(*texture), record);
    VX_GlobalCaches& caches = VX_Driver::Global().caches;
    EXPECT_TRUE(caches.cachedTextures.contains(const_cast<VX_CachedTexture*>(record)));
    EXPECT_EQ(Driver().CurrentTextureRecord(), record);
    EndAndRead();
    texture.reset();
    EXPECT_FALSE(caches.cachedTextures.contains(const_cast<VX_CachedTexture*>(record)));
}

/// Each draw shows the texels its texture held when it was drawn: a texture the host gives back while its batch is
/// still pending, followed by another of the same size (which the engine's cache may hand the same texture), and a
/// texture whose image the host changes and whose cached data it drops, drawn again.
TEST_P(HostTextures, EachDrawShowsTheTexelsItsTextureHeldWhenDrawn) {
    const auto draw = [this](const ZT_Texture& texture, float x0) {
        DrawTexturedRectangle(Driver(), texture, x0, 20, x0 + 30, 50);
    };
    Begin();
    {
        ZT_Shared_Image image(8, 8, ZT_Raster_Format::RGB32);
        Fill(image, kRed);
        draw(ZT_Simple_Image_Texture(image), 10);
    }
    ZT_Shared_Image image(8, 8, ZT_Raster_Format::RGB32);
    Fill(image, kGreen);
    const ZT_Texture texture = ZT_Simple_Image_Texture(image);
    draw(texture, 50);
    Picture picture = EndAndRead();
    EXPECT_EQ(picture.AtDevice(25, 35), kRed);
    EXPECT_EQ(picture.AtDevice(65, 35), kGreen);

    Fill(image, kBlue);
    texture->invalidate_cached_data();
    Begin();
    draw(texture, 50);
    picture = EndAndRead();
    EXPECT_EQ(picture.AtDevice(65, 35), kBlue);
}

TEST_P(HostTextures, OtherCachedDataUnderTheTagIsReplaced) {
    // Cached data of another class that carries the same tag is not taken for a record.
    struct Other final : ZT_Cached_Data {
        Other() : ZT_Cached_Data(&VX_Global::kCachedDataTag) {}
    };
    ZT_Simple_Image_Texture texture(Gradient(2, 2));
    texture->set_cached_data(std::make_unique<Other>());
    EXPECT_EQ(RecordOf(texture), nullptr);
    Begin();
    ASSERT_TRUE(Driver().BindHostTexture(WithTexture(texture)));
    EXPECT_NE(RecordOf(texture), nullptr);
    EndAndRead();
}

TEST_P(HostTextures, DrawnIntoTextureUsesTheDriversRenderTexture) {
    // Under border addressing, which reads past the image, a power-of-two width gets four texels more; the matrix
    // scales onto the image, which is padded rather than resampled, on every API.
    ZT_Simple_Image_Texture texture(Gradient(8, 6));
    texture->drawn_into = true;
    texture->u_mode = ZT_Address_Mode::Border;
    Begin();
    ASSERT_TRUE(Driver().BindHostTexture(WithTexture(texture)));
    VX_CachedTexture* record = Driver().CurrentTextureRecord();
    ASSERT_NE(record, nullptr);
    // Bound again within the frame, the texture is large enough and is written anew rather than replaced (on Direct3D
    // 12, the next texture of the render texture's ring, of the same size).
    const Ref<ASimpleTexture> first = record->Raster();
    ASSERT_TRUE(Driver().BindHostTexture(WithTexture(texture)));
    EXPECT_EQ(record->Raster() == first, !GetParam().IsDirect3D12());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(RecordOf(texture), nullptr);
    EXPECT_EQ(record->State(), TextureRecordState::RenderTexture);
    ASSERT_NE(record->Raster(), nullptr);
    EXPECT_EQ(record->Raster()->Width(), 12u);
    EXPECT_EQ(record->Raster()->Height(), 6u);
    EndAndRead();
    // Once the upload has run, on the draw thread or at once.
    EXPECT_FLOAT_EQ(record->scaleX, 8.0f / 12.0f);
    EXPECT_FLOAT_EQ(record->scaleY, 1);
    const std::vector<Texel> texels = ReadBack(*record->Raster());
    const bool swapped = record->Raster()->Attributes().format != EFormat::B8G8R8A8;
    EXPECT_EQ(swapped ? texels[12 + 5].r : texels[12 + 5].b, 5);
    EXPECT_EQ(texels[12 + 5].g, 1);
    // Past the image, zeros.
    EXPECT_EQ(texels[12 + 9].a, 0);
}

/// On Direct3D 12 the draws queued with the render texture keep what they sample: each refill in the frame goes into
/// another texture of the ring, which holds the one before, with its texels, until the GPU has passed them.
TEST_P(HostTextures, RefillingTheRenderTextureKeepsWhatQueuedDrawsSample) {
    ZT_Shared_Image second = Gradient(8, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            second->writable_row(y)[4 * x + 2] = 9;
    ZT_Simple_Image_Texture before(Gradient(8, 6));
    ZT_Simple_Image_Texture after(second);
    before->drawn_into = after->drawn_into = true;

    Begin();
    ASSERT_TRUE(Driver().BindHostTexture(WithTexture(before)));
    VX_CachedTexture* record = Driver().CurrentTextureRecord();
    ASSERT_NE(record, nullptr);
    const Ref<ASimpleTexture> first = record->Raster();
    ASSERT_TRUE(Driver().BindHostTexture(WithTexture(after)));
    const Ref<ASimpleTexture> refilled = record->Raster();
    EndAndRead();

    const auto red = [](const ASimpleTexture& texture, const Texel& texel) {
        return texture.Attributes().format != EFormat::B8G8R8A8 ? texel.b : texel.r;
    };
    // Repeated by wrap, the texture is the image's own 8 texels wide.
    ASSERT_EQ(refilled->Width(), 8u);
    EXPECT_EQ(red(*refilled, ReadBack(*refilled)[8 + 3]), 9);
    if (!GetParam().IsDirect3D12()) {
        EXPECT_EQ(refilled, first);
        EXPECT_EQ(Driver().RenderTextureRing().HeldCount(), 0u);
        return;
    }
    ASSERT_NE(refilled, first);
    EXPECT_EQ(red(*first, ReadBack(*first)[8 + 3]), 7);
    EXPECT_EQ(refilled->Width(), first->Width());
    EXPECT_EQ(refilled->Height(), first->Height());
    EXPECT_GE(Driver().RenderTextureRing().HeldCount(), 1u);

    // A texture too small for the next image is replaced, and the ring's, of the old size, are let go of.
    ZT_Simple_Image_Texture larger(Gradient(20, 10));
    larger->drawn_into = true;
    Begin();
    ASSERT_TRUE(Driver().BindHostTexture(WithTexture(larger)));
    EXPECT_EQ(record->Raster()->Width(), 20u);
    EXPECT_EQ(Driver().RenderTextureRing().HeldCount(), 0u);
    EndAndRead();
}

/// A texture repeated over a strip shows the host's image exactly in every repeat, with the filter asked, and one
/// clamped draws its edge texels on past it: the texels of an image that is drawn into are not padded or stretched,
/// nor those of an image compressed in whole blocks.
struct RepeatCase {
    const char* name;
    bool drawnInto = true;
    bool compressed = false;
    bool linear = false;
    ZT_Address_Mode u = ZT_Address_Mode::Wrap;
    ZT_Address_Mode v = ZT_Address_Mode::Wrap;
    /// A larger image is drawn into first, so that the driver already holds a render texture wider and higher.
    bool afterLarger = false;
};

/// The 8 x 8 image's colour in quadrants: red and blue above, green and white below.
uint32_t QuadrantColor(int x, int y) {
    return y < 4 ? (x < 4 ? kRed : kBlue) : (x < 4 ? kGreen : kWhite);
}

/// The texel index that an address mode makes of `i`, on an axis of 8 texels.
int Addressed(int i, ZT_Address_Mode mode) {
    switch (mode) {
        case ZT_Address_Mode::Wrap: return ((i % 8) + 8) % 8;
        case ZT_Address_Mode::Mirror: {
            const int period = ((i % 16) + 16) % 16;
            return period < 8 ? period : 15 - period;
        }
        default: return std::clamp(i, 0, 7);
    }
}

/// One channel (shift 16 red, 8 green, 0 blue) of the quadrant image sampled at texture coordinates (s, t), nearest
/// or bilinearly, as the sampler defines it: the address mode applies to each texel of the footprint.
double SampledChannel(double s, double t, const RepeatCase& c, int shift) {
    const auto channel = [&](int x, int y) {
        return double((QuadrantColor(Addressed(x, c.u), Addressed(y, c.v)) >> shift) & 0xFF);
    };
    if (!c.linear)
        return channel(int(std::floor(s * 8)), int(std::floor(t * 8)));
    const double a = s * 8 - 0.5;
    const double b = t * 8 - 0.5;
    const int x0 = int(std::floor(a));
    const int y0 = int(std::floor(b));
    const double fx = a - x0;
    const double fy = b - y0;
    return (channel(x0, y0) * (1 - fx) + channel(x0 + 1, y0) * fx) * (1 - fy) +
           (channel(x0, y0 + 1) * (1 - fx) + channel(x0 + 1, y0 + 1) * fx) * fy;
}

TEST_P(HostTextures, RepeatsTheImageExactlyWithTheFilterAsked) {
    using enum ZT_Address_Mode;
    static const RepeatCase kCases[] = {
        {.name = "drawn into, point, wrap"},
        {.name = "drawn into, linear, wrap", .linear = true},
        {.name = "drawn into, point, mirror", .u = Mirror, .v = Mirror},
        {.name = "drawn into, linear, mirror across, wrap down", .linear = true, .u = Mirror},
        {.name = "drawn into, point, wrap across, clamp down", .v = Clamp},
        {.name = "drawn into, point, clamp", .u = Clamp, .v = Clamp},
        {.name = "drawn into after a larger image, linear, clamp",
         .linear = true,
         .u = Clamp,
         .v = Clamp,
         .afterLarger = true},
        {.name = "drawn into after a larger image, point, wrap", .afterLarger = true},
        {.name = "drawn into after a larger image, linear, mirror",
         .linear = true,
         .u = Mirror,
         .v = Mirror,
         .afterLarger = true},
        {.name = "image, linear, wrap", .drawnInto = false, .linear = true},
        {.name = "compressed, point, mirror", .drawnInto = false, .compressed = true, .u = Mirror, .v = Mirror},
        {.name = "compressed, linear, wrap", .drawnInto = false, .compressed = true, .linear = true},
    };
    // A strip of 60 x 60 pixels whose texture parameters run from 0 to 2, so 30 pixels a repeat and 3.75 a texel.
    constexpr int kX0 = 10, kY0 = 20, kSide = 60;
    for (const RepeatCase& c : kCases) {
        SCOPED_TRACE(c.name);
        Driver().set_option("Compress Textures", c.compressed);
        ASSERT_EQ(Driver().establish_all(), kEstablished);
        ZT_Shared_Image image(8, 8, ZT_Raster_Format::RGB32);
        Fill(image, QuadrantColor);
        ZT_Simple_Image_Texture texture(image);
        texture->drawn_into = c.drawnInto;
        texture->u_mode = c.u;
        texture->v_mode = c.v;
        if (c.linear)
            texture->filter = {.kind = ZT_Filter_Kind::Mipmapped, .mipmap_mode = ZT_Mipmap_Mode::Nearest};

        Begin();
        if (c.afterLarger) {
            ZT_Shared_Image larger(20, 12, ZT_Raster_Format::RGB32);
            Fill(larger, kGreen);
            ZT_Simple_Image_Texture first(larger);
            first->drawn_into = true;
            DrawTexturedRectangle(Driver(), ZT_Texture(first), 120, 20, 180, 80);
        }
        ZT_Rendition pen(Driver());
        pen.set_material(ZT_Basic_Textured_Material(texture));
        const ZT_Point strip[] = {
            {kX0, kY0, 0}, {kX0, kY0 + kSide, 0}, {kX0 + kSide, kY0, 0}, {kX0 + kSide, kY0 + kSide, 0}};
        const ZT_Parameter parameters[] = {{0, 0, 0}, {0, 2, 0}, {2, 0, 0}, {2, 2, 0}};
        Driver().DrawTexturedPolytriangle(pen, 4, strip, nullptr, parameters, 1, nullptr, nullptr, kStandardDrawDC);
        const VX_CachedTexture* record = c.drawnInto ? Driver().CurrentTextureRecord() : RecordOf(texture);
        ASSERT_NE(record, nullptr);
        ASSERT_NE(record->Raster(), nullptr);
        EXPECT_EQ(record->Raster()->Attributes().format == EFormat::BC2, c.compressed);
        const Picture picture = EndAndRead();
        std::string label = c.name;
        std::ranges::replace(label, ' ', '_');
        std::erase(label, ',');
        KeepPicture(picture.Enlarged(4), label);

        // The texture's s runs with x, and its t down from the strip's top (the image's row 0 on top).
        int wrong = 0;
        for (int py = kY0 + 1; py <= kY0 + kSide; ++py)
            for (int px = kX0; px < kX0 + kSide; ++px) {
                const double s = 2.0 * (px + 0.5 - kX0) / kSide;
                const double t = 1.0 - 2.0 * (py - 0.5 - kY0) / kSide;
                const uint32_t pixel = picture.AtDevice(px, py);
                const int tolerance = c.linear ? 3 : 0;
                const bool matches = std::abs(Red(pixel) - SampledChannel(s, t, c, 16)) <= tolerance &&
                                     std::abs(Green(pixel) - SampledChannel(s, t, c, 8)) <= tolerance &&
                                     std::abs(Blue(pixel) - SampledChannel(s, t, c, 0)) <= tolerance;
                if (!matches && wrong++ < 4)
                    ADD_FAILURE() << "pixel " << px << ", " << py << " is " << std::hex << pixel;
            }
        EXPECT_EQ(wrong, 0);
    }
}

/// A texture that stays the current one, drawn picture after picture while the host changes how it repeats, draws as
/// the texture is at each draw: the record made at the first draw does not keep its first sampling. A 2-texel image
/// (red, blue) over parameters 0 to 2 across 40 pixels: wrap repeats it (10 red, 10 blue, twice), clamp draws blue on
/// past the image (10 red, 30 blue), mirror turns the second repeat round (10 red, 20 blue, 10 red). The last picture
/// draws the strip twice, clamped then wrapped again: the first strip keeps its clamp.
TEST_P(HostTextures, ACurrentTextureDrawsWithTheAddressingTheHostGivesIt) {
    ZT_Shared_Image image(2, 1, ZT_Raster_Format::RGB32);
    Fill(image, [](int x, int) { return x == 0 ? kRed : kBlue; });
    ZT_Simple_Image_Texture texture(image);
    ZT_Rendition pen(Driver());
    pen.set_material(ZT_Basic_Textured_Material(texture));
    const auto drawStrip = [&](float y0) {
        const ZT_Point strip[] = {{10, y0, 0}, {10, y0 + 10, 0}, {50, y0, 0}, {50, y0 + 10, 0}};
        const ZT_Parameter parameters[] = {{0, 0, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};
        Driver().DrawTexturedPolytriangle(pen, 4, strip, nullptr, parameters, 1, nullptr, nullptr, kStandardDrawDC);
    };
    // The colour of each ten pixels along the strip.
    const auto quarters = [](const Picture& picture, int y) {
        std::vector<uint32_t> colours;
        for (const int x : {15, 25, 35, 45})
            colours.push_back(picture.AtDevice(x, y));
        return colours;
    };
    using enum ZT_Address_Mode;
    const struct {
        ZT_Address_Mode mode;
        std::vector<uint32_t> drawn;
    } pictures[] = {{Wrap, {kRed, kBlue, kRed, kBlue}},
                    {Clamp, {kRed, kBlue, kBlue, kBlue}},
                    {Mirror, {kRed, kBlue, kBlue, kRed}},
                    {Wrap, {kRed, kBlue, kRed, kBlue}}};
    for (const auto& [mode, drawn] : pictures) {
        SCOPED_TRACE(testing::Message() << "u mode " << static_cast<int>(mode));
        texture->u_mode = mode;
        Begin();
        drawStrip(20);
        EXPECT_EQ(Driver().CurrentTextureRecord(), RecordOf(texture));
        const Picture picture = EndAndRead();
        EXPECT_EQ(quarters(picture, 25), drawn);
    }
    Begin();
    texture->u_mode = Clamp;
    drawStrip(20);
    texture->u_mode = Wrap;
    drawStrip(40);
    const Picture picture = EndAndRead();
    KeepPicture(picture.Enlarged(4), "addressing_changed_in_a_picture");
    EXPECT_EQ(quarters(picture, 25), (std::vector<uint32_t>{kRed, kBlue, kBlue, kBlue})) << "clamped";
    EXPECT_EQ(quarters(picture, 45), (std::vector<uint32_t>{kRed, kBlue, kRed, kBlue})) << "wrapped";
}

/// A current texture that the host turns to addressing that the engine path does not take goes to the host as any
/// such texture does: the strip drawn after the change matches one of a texture that was never current.
TEST_P(HostTextures, ACurrentTextureTurnedToAnAddressingTheEngineDoesNotTakeGoesToTheHost) {
    ZT_Shared_Image image(2, 2, ZT_Raster_Format::RGB32);
    Fill(image, [](int x, int) { return x == 0 ? kRed : kGreen; });
    ZT_Simple_Image_Texture current(image);
    ZT_Simple_Image_Texture never(image);
    never->u_mode = ZT_Address_Mode::Border;
    const auto pen = [this](const ZT_Texture& texture) {
        ZT_Rendition drawn(Driver());
        drawn.set_material(ZT_Basic_Textured_Material(texture));
        drawn.set_color(Rgb(kBlue));
        return drawn;
    };
    Begin();
    DrawTexturedRectangle(Driver(), pen(ZT_Texture(current)), 10, 20, 40, 50);
    ASSERT_EQ(Driver().CurrentTextureRecord(), RecordOf(current));
    current->u_mode = ZT_Address_Mode::Border;
    DrawTexturedRectangle(Driver(), pen(ZT_Texture(current)), 60, 20, 90, 50);
    DrawTexturedRectangle(Driver(), pen(ZT_Texture(never)), 110, 20, 140, 50);
    const Picture picture = EndAndRead();
    KeepPicture(picture.Enlarged(2), "current_turned_to_border");
    EXPECT_EQ(DifferFromTheSquareBeside(picture, 55, 15, 50), 0);
}

TEST_P(HostTextures, ACompressionChangeMakesTexturesAgain) {
    ZT_Simple_Image_Texture texture(Gradient(8, 8));
    Begin();
    ASSERT_TRUE(Driver().BindHostTexture(WithTexture(texture)));
    EndAndRead();
    const VX_CachedTexture* record = RecordOf(texture);
    ASSERT_NE(record->Raster(), nullptr);
    EXPECT_NE(record->Raster()->Attributes().format, EFormat::BC2);

    Driver().set_option("Compress Textures", true);
    ASSERT_EQ(Driver().establish_all(), kEstablished);
    EXPECT_EQ(record->Raster(), nullptr);
    EXPECT_FALSE(record->IsListed());

    // Drawn again, it is made compressed and listed once more, so that the next release takes it.
    Begin();
    ASSERT_TRUE(Driver().BindHostTexture(WithTexture(texture)));
    ASSERT_NE(record->Raster(), nullptr);
    EXPECT_EQ(record->Raster()->Attributes().format, EFormat::BC2);
    EXPECT_TRUE(record->IsListed());
    EndAndRead();
    VX_Driver::Global().caches.ReleaseCachedTextures();
    EXPECT_EQ(record->Raster(), nullptr);
}

/// A compressed texture drawn: an 8 x 8 image of four one-colour blocks, each colour exact in 5:6:5, on a strip of
/// 40 x 40 pixels. Each block covers 20 x 20 pixels, row 0 of the image on top.
TEST_P(HostTextures, ACompressedTextureDrawsItsBlocksColours) {
    constexpr uint32_t kBlocks[2][2] = {{kRed, kGreen}, {kBlue, kWhite}};  // [block row][block column]
    ZT_Shared_Image image(8, 8, ZT_Raster_Format::RGB32);
    Fill(image, [&](int x, int y) { return kBlocks[y / 4][x / 4]; });
    Driver().set_option("Compress Textures", true);
    ASSERT_EQ(Driver().establish_all(), kEstablished);

    Begin();
    const ZT_Texture texture = ZT_Simple_Image_Texture(image);
    DrawTexturedRectangle(Driver(), texture, 10, 10, 50, 50);
    const VX_CachedTexture* record = RecordOf(texture);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->Raster(), nullptr);
    EXPECT_EQ(record->Raster()->Attributes().format, EFormat::BC2);
    const Picture picture = EndAndRead();
    KeepPicture(picture.Enlarged(2), "compressed_strip");
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) {
            SCOPED_TRACE(testing::Message() << column << ", " << row);
            // Inside each block by more than a texel, clear of the filtering across block edges.
            for (const int dx : {3, 10, 16})
                for (const int dy : {3, 10, 16})
                    EXPECT_EQ(picture.AtDevice(10 + 20 * column + dx, 50 - 20 * row - dy), kBlocks[row][column]);
        }
}

/// Within each block red is 0x60 or 0x68 and green 0 or 255, a quarter of each: the red step orders the block's packed
/// colours, the green step is what the eye sees. Each texel is drawn with its own green and its red within 11 (the two
/// ends of the block come back as reds 0x63 and 0x6B); a texel placed by its packed value took a third or two thirds
/// of the green step (0x68A900 for 0x680000).
TEST_P(HostTextures, ACompressedTextureDrawsEachTexelNearItsOwnColour) {
    const auto colour = [](int x, int y) -> uint32_t {
        return (x % 4 < 2 ? 0xFF600000 : 0xFF680000) | (y % 4 < 2 ? 0 : 0xFF00);
    };
    ZT_Shared_Image image(8, 8, ZT_Raster_Format::RGB32);
    Fill(image, colour);
    Driver().set_option("Compress Textures", true);
    ASSERT_EQ(Driver().establish_all(), kEstablished);

    Begin();
    const ZT_Texture texture = ZT_Simple_Image_Texture(image);
    DrawTexturedRectangle(Driver(), texture, 10, 10, 50, 50);
    ASSERT_NE(RecordOf(texture), nullptr);
    ASSERT_NE(RecordOf(texture)->Raster(), nullptr);
    EXPECT_EQ(RecordOf(texture)->Raster()->Attributes().format, EFormat::BC2);
    const Picture picture = EndAndRead();
    KeepPicture(picture.Enlarged(2), "mixed_blocks");
    // Texel (x, y) covers 5 x 5 pixels, its middle at (12 + 5x, 48 - 5y) of the picture.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint32_t shown = picture.AtDevice(12 + 5 * x, 48 - 5 * y);
            const uint32_t wanted = colour(x, y);
            SCOPED_TRACE(testing::Message() << "texel " << x << ", " << y << std::hex << ": 0x" << shown);
            EXPECT_NEAR(int(shown >> 16 & 0xFF), int(wanted >> 16 & 0xFF), 11);
            EXPECT_NEAR(int(shown >> 8 & 0xFF), int(wanted >> 8 & 0xFF), 1);
            EXPECT_EQ(shown & 0xFF, 0u);
        }
}

/// A compressed texture with a mipmap chain: every level holds the image's colour, so that the texture drawn small
/// shows it. The engine averages only uncompressed texels, so the levels below the first are the driver's to fill.
TEST_P(HostTextures, ACompressedMipmappedTextureHoldsItsColourAtEveryLevel) {
    ZT_Shared_Image image(64, 64, ZT_Raster_Format::RGB32);
    Fill(image, kRed);
    Driver().set_option("Compress Textures", true);
    ASSERT_EQ(Driver().establish_all(), kEstablished);

    Begin();
    ZT_Rendition pen(Driver());
    ZT_Simple_Image_Texture texture(image);
    texture->filter.kind = ZT_Filter_Kind::Mipmapped;
    texture->filter.mipmap_mode = ZT_Mipmap_Mode::Linear;
    pen.set_material(ZT_Basic_Textured_Material(texture));
    // 64 texels on 8 pixels and on 30 pixels: levels 3 and about 1 are sampled.
    for (const auto& [x0, side] : {std::pair{10.0f, 8.0f}, std::pair{30.0f, 30.0f}})
        DrawTexturedRectangle(Driver(), pen, x0, 20, x0 + side, 20 + side);
    const VX_CachedTexture* record = RecordOf(texture);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->Raster(), nullptr);
    ASSERT_EQ(record->Raster()->Attributes().format, EFormat::BC2);
    const Picture picture = EndAndRead();
    KeepPicture(picture.Enlarged(2), "compressed_mipmaps");
    EXPECT_EQ(picture.AtDevice(14, 24), kRed);
    EXPECT_EQ(picture.AtDevice(45, 35), kRed);

    // 64 x 64 down to 1 x 1 is seven levels; the sides below a block still fill one. Each first block is opaque red:
    // alpha nibbles all 15, both end points red in 5:6:5.
    ASimpleTexture& raster = *record->Raster();
    ASSERT_EQ(raster.Levels(), 7u);
    for (uint32_t level = 0; level < raster.Levels(); ++level) {
        const LockedRect locked = raster.Lock(ELockMode::Keep, level);
        ASSERT_NE(locked.bytes, nullptr) << level;
        std::array<uint8_t, kBC2BlockBytes> block{};
        std::memcpy(block.data(), locked.bytes, block.size());
        raster.Unlock();
        EXPECT_THAT(std::span(block).first(8), testing::Each(0xFF)) << level;
        EXPECT_THAT(std::span(block).subspan(8, 4), ElementsAre(0x00, 0xF8, 0x00, 0xF8)) << level;
    }
}

/// Compressed mipmapped textures whose levels end inside a block, or are smaller than one, keep their colour however
/// small they are drawn: 64 x 64 goes down to levels of 2 x 2 and 1 x 1, 37 x 19 (40 x 20 in blocks) to 10 x 5 and
/// 5 x 2, 300 x 5 (300 x 8) to 75 x 2 and 37 x 1. Each is drawn on 3, 6 and 40 pixels.
TEST_P(HostTextures, CompressedMipmappedTexturesKeepTheirColourAtLevelsEndingInsideABlock) {
    Driver().set_option("Compress Textures", true);
    ASSERT_EQ(Driver().establish_all(), kEstablished);
    for (const auto& [w, h] : {std::pair{64, 64}, {37, 19}, {300, 5}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        ZT_Shared_Image image(w, h, ZT_Raster_Format::RGB32);
        Fill(image, kRed);
        ZT_Simple_Image_Texture texture(image);
        texture->filter.kind = ZT_Filter_Kind::Mipmapped;
        texture->filter.mipmap_mode = ZT_Mipmap_Mode::Linear;
        ZT_Rendition pen(Driver());
        pen.set_material(ZT_Basic_Textured_Material(texture));
        Begin();
        for (const auto& [x0, side] : {std::pair{10.0f, 3.0f}, {20.0f, 6.0f}, {30.0f, 40.0f}})
            DrawTexturedRectangle(Driver(), pen, x0, 10, x0 + side, 10 + side);
        ASSERT_NE(RecordOf(texture), nullptr);
        ASSERT_NE(RecordOf(texture)->Raster(), nullptr);
        ASSERT_EQ(RecordOf(texture)->Raster()->Attributes().format, EFormat::BC2);
        const Picture picture = EndAndRead();
        KeepPicture(picture.Enlarged(2), std::format("compressed_mipmaps_{}x{}", w, h));
        EXPECT_EQ(picture.AtDevice(11, 11), kRed) << "on 3 pixels";
        EXPECT_EQ(picture.AtDevice(23, 13), kRed) << "on 6 pixels";
        EXPECT_EQ(picture.AtDevice(50, 30), kRed) << "on 40 pixels";
    }
}

/// A half-transparent texture draws the same colour compressed (8 x 8) as uncompressed (4 x 4, below the compressed
/// sides): the blocks keep the colour straight, as the uncompressed texels do, and not darkened by the alpha.
TEST_P(HostTextures, ATranslucentTextureDrawsTheSameCompressedOrNot) {
    Driver().set_option("Compress Textures", true);
    ASSERT_EQ(Driver().establish_all(), kEstablished);
    Begin();
    ZT_Rendition pen(Driver());
    std::vector<ZT_Texture> textures;
    for (const int side : {8, 4}) {
        ZT_Shared_Image image(side, side, ZT_Raster_Format::RGB32);
        Fill(image, 0x80FF0000);
        textures.push_back(ZT_Simple_Image_Texture(image));
        pen.set_material(ZT_Basic_Textured_Material(textures.back()));
        const float x0 = side == 8 ? 10 : 50;
        DrawTexturedRectangle(Driver(), pen, x0, 20, x0 + 30, 50);
    }
    ASSERT_EQ(RecordOf(textures[0])->Raster()->Attributes().format, EFormat::BC2);
    ASSERT_NE(RecordOf(textures[1])->Raster()->Attributes().format, EFormat::BC2);
    const Picture picture = EndAndRead();
    KeepPicture(picture.Enlarged(2), "translucent_compressed");
    EXPECT_EQ(picture.AtDevice(25, 35), picture.AtDevice(65, 35));
    EXPECT_EQ(Red(picture.AtDevice(25, 35)), 0xFF);
}

/// A strip still queued when another texture takes its place is drawn with its own texture's matrix. In draw order a
/// texture that asks for pixel alignment reads half a texel further on each side: a red and a blue texel, clamped, over
/// parameters 0 to 1 across 40 pixels give 16 red pixels and 24 blue ones, where a texture's own size would give 20 of
/// each. Three strips: the red and blue one between two green ones, the second of which comes with the green texture's
/// record already made, so that nothing else draws the red and blue strip first.
TEST_P(HostTextures, AStripQueuedBeforeAnotherTextureKeepsItsOwnTextureMatrix) {
    bool ordered = true;
    Driver().ExchangeDrawOrderFlag(&ordered);
    ZT_Shared_Image twoImage(2, 1, ZT_Raster_Format::RGB32);
    Fill(twoImage, [](int x, int) { return x == 0 ? kRed : kBlue; });
    ZT_Simple_Image_Texture two(twoImage);
    two->flags |= ZT_Texture_Flag::PixelAligned;
    ZT_Shared_Image greenImage(2, 1, ZT_Raster_Format::RGB32);
    Fill(greenImage, kGreen);
    ZT_Simple_Image_Texture green(greenImage);
    for (ZT_Simple_Image_Texture* texture : {&two, &green}) {
        (*texture)->u_mode = ZT_Address_Mode::Clamp;
        (*texture)->v_mode = ZT_Address_Mode::Clamp;
    }

    Begin();
    DrawTexturedRectangle(Driver(), ZT_Texture(green), 100, 20, 130, 50);
    DrawTexturedRectangle(Driver(), ZT_Texture(two), 10, 20, 50, 50);
    DrawTexturedRectangle(Driver(), ZT_Texture(green), 140, 20, 170, 50);
    const Picture picture = EndAndRead();
    Driver().ExchangeDrawOrderFlag(nullptr);
    KeepPicture(picture.Enlarged(2), "queued_strip_texture_matrix");
    // Rows inside the strip whether or not draw order moves it by a row.
    int wrong = 0;
    for (int y = 22; y < 50; ++y)
        for (int x = 10; x < 50; ++x) {
            const double u = (x + 0.5 - 10) / 40 * 2.5 / 2;
            const uint32_t expected = u < 0.5 ? kRed : kBlue;
            if (picture.AtDevice(x, y) != expected && wrong++ < 4)
                ADD_FAILURE() << "pixel " << x << ", " << y << " is " << std::hex << picture.AtDevice(x, y);
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(picture.AtDevice(115, 35), kGreen);
    EXPECT_EQ(picture.AtDevice(155, 35), kGreen);
}

/// A texture that the engine cannot make leaves its strips to the host, the second as the first, though its record
/// stays current after the first.
TEST_P(HostTextures, EveryStripOfATextureThatCannotBeMadeGoesToTheHost) {
    ZT_Shared_Image image(8, 8, ZT_Raster_Format::RGB32);
    Fill(image, kRed);
    const ZT_Texture texture = ZT_Simple_Image_Texture(image);
    ZT_Rendition pen(Driver());
    pen.set_material(ZT_Basic_Textured_Material(texture));
    pen.set_color(Rgb(kBlue));
    Begin();
    QRN::Diagnostics::SetFaults({.refusedTextures = 1000});
    DrawTexturedRectangle(Driver(), pen, 10, 20, 40, 50);
    DrawTexturedRectangle(Driver(), pen, 110, 20, 140, 50);
    QRN::Diagnostics::SetFaults({});
    const Picture picture = EndAndRead();
    KeepPicture(picture.Enlarged(2), "refused_texture_strips");
    EXPECT_EQ(DifferFromTheSquareBeside(picture, 5, 15, 100), 0);
    EXPECT_NE(picture.AtDevice(25, 35), kWhite);
}

TEST_P(HostTextures, ReleasingCachedTexturesKeepsTheRenderTexture) {
    ZT_Simple_Image_Texture drawnInto(Gradient(6, 6));
    drawnInto->drawn_into = true;
    Begin();
    ASSERT_TRUE(Driver().BindHostTexture(WithTexture(drawnInto)));
    const VX_CachedTexture* record = Driver().CurrentTextureRecord();
    ASSERT_NE(record, nullptr);
    EndAndRead();
    VX_Driver::Global().caches.ReleaseCachedTextures();
    EXPECT_NE(record->Raster(), nullptr);
}

/// Images of odd sides, in four quadrants of four colours, drawn over a square: each quadrant shows its colour, from
/// the uncompressed texture at every sample and from the compressed one (resampled to whole blocks) away from the
/// quadrants' borders. Sides below a block, between a block and two, and long thin images.
TEST_P(HostTextures, ImagesOfOddSidesShowTheirTexelsCompressedOrNot) {
    constexpr uint32_t kQuadrants[2][2] = {{kRed, kGreen}, {kBlue, 0xFFFFFF00}};
    for (const bool compress : {false, true}) {
        Driver().set_option("Compress Textures", compress);
        ASSERT_EQ(Driver().establish_all(), kEstablished);
        for (const auto& [w, h] : {std::pair{1, 1},
                                   {2, 3},
                                   {3, 7},
                                   {5, 5},
                                   {6, 10},
                                   {7, 9},
                                   {13, 5},
                                   {17, 3},
                                   {33, 33},
                                   {64, 1},
                                   {1, 64},
                                   {100, 6}}) {
            SCOPED_TRACE(std::format("{} x {}, compressed {}", w, h, compress));
            const auto quadrant = [w, h, &kQuadrants](int x, int y) {
                return kQuadrants[2 * y < h ? 0 : 1][2 * x < w ? 0 : 1];
            };
            ZT_Shared_Image image(w, h, ZT_Raster_Format::RGB32);
            Fill(image, quadrant);
            Begin();
            DrawTexturedRectangle(Driver(), ZT_Simple_Image_Texture(image), 10, 10, 50, 50);
            const Picture picture = EndAndRead();
            for (const double u : {0.1, 0.3, 0.7, 0.9})
                for (const double v : {0.1, 0.3, 0.7, 0.9}) {
                    const int x = int(u * w);
                    const int y = int(v * h);
                    // Resampling blends the texels beside a quadrant's border.
                    const auto besideBorder = [](int texel, int side) {
                        return side > 1 && std::abs(texel + 0.5 - side / 2.0) < 1.5;
                    };
                    if (compress && (besideBorder(x, w) || besideBorder(y, h)))
                        continue;
                    EXPECT_EQ(picture.AtDevice(10 + int(40 * u), 50 - int(40 * v)), quadrant(x, y))
                        << "u " << u << ", v " << v;
                }
        }
    }
}

/// Textures drawn into, each bound in turn in one picture at another size (the driver's render texture grows, is
/// reused larger than the image, and is replaced), under each address mode: every square shows its own image whole,
/// to its edges, in the first picture and the next.
TEST_P(HostTextures, DrawnIntoTexturesOfChangingSizesEachShowTheirOwnImage) {
    struct Image {
        int w, h;
        uint32_t color;
    };
    constexpr Image kImages[] = {{8, 8, kRed}, {16, 4, kGreen}, {4, 4, kBlue}, {5, 7, 0xFFFFFF00}};
    for (const ZT_Address_Mode mode : {ZT_Address_Mode::Wrap, ZT_Address_Mode::Clamp, ZT_Address_Mode::Border}) {
        SCOPED_TRACE(static_cast<int>(mode));
        VX_Driver::Global().borderAddressing = mode == ZT_Address_Mode::Border;
        for (int frame = 0; frame < 2; ++frame) {
            Begin();
            for (int i = 0; i < 4; ++i) {
                ZT_Shared_Image image(kImages[i].w, kImages[i].h, ZT_Raster_Format::RGB32);
                Fill(image, kImages[i].color);
                ZT_Simple_Image_Texture texture(image);
                texture->drawn_into = true;
                texture->u_mode = texture->v_mode = mode;
                const float left = 5 + 25.0f * i;
                DrawTexturedRectangle(Driver(), texture, left, 10, left + 20, 30);
            }
            const Picture picture = EndAndRead();
            for (int i = 0; i < 4; ++i)
                for (const double u : {0.05, 0.5, 0.95})
                    for (const double v : {0.05, 0.5, 0.95})
                        EXPECT_EQ(picture.AtDevice(5 + 25 * i + int(20 * u), 30 - int(20 * v)), kImages[i].color)
                            << "image " << i << ", u " << u << ", v " << v << ", picture " << frame;
        }
    }
    VX_Driver::Global().borderAddressing = false;
}

/// The device reports 256 texels as its largest side before the driver first asks.
struct LargestSide256 {
    LargestSide256() { QRN::Diagnostics::SetFaults({.maxTextureSize = 256}); }
};

class CappedHostTextures : public LargestSide256, public EnginePathTest {
protected:
    ~CappedHostTextures() override { QRN::Diagnostics::SetFaults({}); }
};

TEST_P(CappedHostTextures, TextureWiderThanTheDeviceKeepsItsProportions) {
    std::vector<QRN::Diagnostics::Event> exceeded;
    QRN::Diagnostics::SetListener([&](const QRN::Diagnostics::Event& event) {
        if (event.kind == QRN::Diagnostics::EventKind::LimitExceeded)
            exceeded.push_back(event);
    });
    ZT_Simple_Image_Texture texture(Gradient(300, 10));
    Begin();
    ASSERT_TRUE(Driver().BindHostTexture(WithTexture(texture)));
    const VX_CachedTexture* record = VX_CachedTexture::Of(texture->cached_data());
    ASSERT_NE(record->Raster(), nullptr);
    // 300 x 10 becomes 256 x (10 x 256 / 300, truncated) = 256 x 8, resampled to fill it.
    EXPECT_EQ(record->Raster()->Width(), 256u);
    EXPECT_EQ(record->Raster()->Height(), 8u);
    EXPECT_FLOAT_EQ(record->scaleX, 1);
    EXPECT_FLOAT_EQ(record->scaleY, 1);
    const std::vector<Texel> texels = ReadBack(*record->Raster());
    const bool swapped = record->Raster()->Attributes().format != EFormat::B8G8R8A8;
    // Texel x reads the image at u = 300 x / 256, between columns whose blues (the column, as a byte) differ by
    // one, so the truncated blend is the column at floor(u).
    for (const uint32_t x : {0u, 100u, 255u}) {
        const Texel t = texels[x];
        EXPECT_EQ(swapped ? t.r : t.b, uint8_t(300 * x / 256)) << x;
    }
    EndAndRead();
    QRN::Diagnostics::SetListener({});
    EXPECT_TRUE(exceeded.empty()) << exceeded.front().detail;
}

/// A compressed texture shrunk to the device's largest side keeps whole blocks: 1000 x 20 would become 256 x 5, which
/// a device refuses or whose last row no block holds; it becomes 256 x 4, resampled from rows 0, 5, 10 and 15 of the
/// image, and draws the image's two halves over the whole strip.
TEST_P(CappedHostTextures, ACompressedTextureShrunkByTheDeviceKeepsWholeBlocks) {
    ZT_Shared_Image image(1000, 20, ZT_Raster_Format::RGB32);
    Fill(image, [](int, int y) { return y < 10 ? kRed : kBlue; });
    Driver().set_option("Compress Textures", true);
    ASSERT_EQ(Driver().establish_all(), kEstablished);
    Begin();
    const ZT_Texture texture = ZT_Simple_Image_Texture(image);
    DrawTexturedRectangle(Driver(), texture, 10, 20, 70, 80);
    const VX_CachedTexture* record = VX_CachedTexture::Of(texture->cached_data());
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->Raster(), nullptr);
    EXPECT_EQ(record->Raster()->Attributes().format, EFormat::BC2);
    EXPECT_EQ(record->Raster()->Width(), 256u);
    EXPECT_EQ(record->Raster()->Height(), 4u);
    const Picture picture = EndAndRead();
    KeepPicture(picture.Enlarged(2), "capped_compressed");
    // Two texel rows of each colour over 60 rows of pixels: 30 of each, clear of the strip's edges.
    int red = 0;
    int blue = 0;
    for (int y = 21; y < 79; ++y) {
        const uint32_t pixel = picture.AtDevice(40, y);
        red += pixel == kRed;
        blue += pixel == kBlue;
    }
    EXPECT_EQ(red + blue, 58);
    EXPECT_NEAR(red, 29, 1);
}

INSTANTIATE_ON_EVERY_SETUP(CappedHostTextures);

INSTANTIATE_ON_EVERY_SETUP(HostTextures);

}  // namespace
}  // namespace Brivant::Graphics::Testing
