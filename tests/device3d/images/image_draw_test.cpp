// Raster images drawn by the 3D device's image record, through the 2D pipeline and the engine path: every pixel shows
// its texel, red stays red, and the quad covers the image's pixels and no others.
#include <gmock/gmock.h>
#include <qrn/diagnostics.h>
#include <qrn/ref_counted.h>
#include <qrn/sys.h>
#include <zarvo/image.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <format>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../actions/actions_3d_fixture.h"
#include "support/image_mosaic.h"

namespace Brivant::Graphics::Testing {
namespace {

using ImageDraw3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(ImageDraw3D);

/// The ways an image reaches the picture: through the 2D pipeline (Quib mode with the host's draw order), and on the
/// engine path with and without draw order, which place its primitives by different offsets. Fallback draws every
/// image on the engine path.
struct ImageWay {
    bool quibMode;
    bool order;
};
constexpr ImageWay kImageWays[] = {{true, true}, {false, true}, {false, false}};

/// An image of `width` x `height` pixels, top row first and rows packed, with the colour of each from `color`.
struct TestImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    template <class Color>
    TestImage(int w, int h, Color color) : width(w), height(h), pixels(size_t(w) * size_t(h)) {
        for (int row = 0; row < h; ++row) {
            for (int column = 0; column < w; ++column)
                pixels[size_t(row) * size_t(w) + size_t(column)] = 0xFF000000 | color(column, row);
        }
    }
    uint32_t At(int column, int row) const { return pixels[size_t(row) * size_t(width) + size_t(column)]; }
    uint32_t Stride() const { return uint32_t(width) * 4; }
};

/// Draws `image` with its top left pixel at `corner`, host rows growing upward.
void DrawImage(View3D& view, const ZT_Rendition& pen, const TestImage& image, ZT_DCI_Point corner) {
    const ZT_DCI_Point end{corner.x + image.width - 1, corner.y - image.height + 1, corner.z};
    view->draw(ZT_Actions::Image, pen, corner, end, image.Stride(), image.pixels.data(), nullptr);
}

/// Draws `image` with its top left pixel at (10, 20) through the DCI image record under `pen`, in long-term
/// data of a picture of its own, and reads the picture.
Picture DrawImageInLongTermData(View3D& view, const ZT_Rendition& pen, const ZT_Shared_Image& image) {
    view.Begin();
    view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
    view->draw(ZT_Actions::ImageDCI, pen, ZT_DCI_Point{10, 20, 0}, image);
    view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
    view.EndAndShow();
    return view.Read();
}

/// Every pixel of `image` placed at `corner` shows its texel where it lies in the picture; answers how many do not.
int MismatchedTexels(const Picture& picture, const TestImage& image, ZT_DCI_Point corner) {
    int mismatched = 0;
    for (int row = 0; row < image.height; ++row) {
        for (int column = 0; column < image.width; ++column) {
            const int x = corner.x + column;
            const int y = corner.y - row;
            if (x < 0 || y < 0 || x >= picture.Width() || y >= picture.Height())
                continue;
            if (picture.AtDevice(x, y) != image.At(column, row)) {
                ADD_FAILURE() << "texel (" << column << ", " << row << ") at (" << x << ", " << y << ") shows "
                              << std::hex << picture.AtDevice(x, y) << " for " << image.At(column, row);
                if (++mismatched > 8)
                    return mismatched;
            }
        }
    }
    return mismatched;
}

/// The colour of window pixel (x, y) of the images whose top left pixel is window pixel (10, 20).
uint32_t WindowPixelColor(int x, int y) {
    return 0xFF000000 | uint32_t(40 + 50 * (x - 10)) << 16 | uint32_t(60 + 60 * (20 - y)) << 8 | 90;
}

/// The device pixels of `picture`, in a window whose units are `scale` device pixels, that do not show `colorAt` of
/// the window pixel that holds them inside the 4 x 3 window pixels from (10, 20) to (13, 18), or the window colour
/// outside them.
template <class ColorAt>
int MisplacedInTheImages(const Picture& picture, int scale, ColorAt colorAt) {
    return MisplacedDevicePixels(picture, scale, [colorAt](int x, int y) {
        const bool inside = x >= 10 && x <= 13 && y >= 18 && y <= 20;
        return inside ? uint32_t(colorAt(x, y)) : kWindowColor;
    });
}

/// Which pixels are not the window's.
std::vector<bool> InkedMask(const Picture& picture) {
    std::vector<bool> inked;
    for (const uint32_t pixel : picture.Pixels())
        inked.push_back(pixel != kWindowColor);
    return inked;
}

constexpr Level kHQLevels[] = {Level::Basic, Level::Medium, Level::Advanced};

/// Column i is (4i, 255 - 4i, 0): the last column is far from any border colour, and blue shows a swap of red and blue.
TEST_P(ImageDraw3D, DrawsEveryTexelOfARowImageOnItsPixel) {
    const TestImage image(64, 2,
                          [](int column, int) { return uint32_t(4 * column) << 16 | uint32_t(255 - 4 * column) << 8; });
    constexpr ZT_DCI_Point kCorner{0, 1, 0};
    for (const Level level : kHQLevels) {
        SCOPED_TRACE(static_cast<int>(level));
        View3D& view = OpenAt(level);
        const Picture picture = Drawn(view, ZT_Actions::Image, Pen(view, kBlack), kCorner, {63, 0, 0}, image.Stride(),
                                      image.pixels.data(), nullptr);
        // Through the 2D pipeline: no engine body is entered.
        EXPECT_TRUE(Entries().empty());
        EXPECT_EQ(MismatchedTexels(picture, image, kCorner), 0);
        EXPECT_EQ(InkedPixels(picture), 64 * 2);
        KeepPicture(picture, "row_image");
        Close(view);
    }
}

/// Images of odd sizes, one of a single pixel, some partly outside the window, many of one size in one picture: each
/// covers its own pixels exactly, and the rest keeps the window colour.
TEST_P(ImageDraw3D, DrawsASheetOfImagesOfOddSizesAndPlaces) {
    const TestImage wide(100, 30,
                         [](int column, int row) { return uint32_t(2 * column) << 16 | uint32_t(8 * row) << 8 | 40; });
    const TestImage dot(1, 1, [](int, int) { return 0x00FF0000u; });
    const TestImage odd(5, 3, [](int column, int row) { return uint32_t(50 * column) << 8 | uint32_t(80 * row); });
    struct Placed {
        const TestImage& image;
        ZT_DCI_Point corner;
    };
    // The wide image hangs past the right and the bottom of the 64 x 48 window; the odd ones lie above it.
    std::vector<Placed> placed{{wide, {20, 12, 0}}, {dot, {3, 40, 0}}};
    for (int i = 0; i < 6; ++i)
        placed.push_back({odd, {2 + 7 * i, 30 - (i % 2), 0}});
    int covered = 0;
    for (const Placed& item : placed) {
        for (int row = 0; row < item.image.height; ++row) {
            for (int column = 0; column < item.image.width; ++column) {
                const int x = item.corner.x + column;
                const int y = item.corner.y - row;
                covered += x >= 0 && y >= 0 && x < 64 && y < 48;
            }
        }
    }

    for (const Level level : kHQLevels) {
        SCOPED_TRACE(static_cast<int>(level));
        View3D& view = OpenAt(level);
        view.Begin();
        ForgetEntries();
        for (const Placed& item : placed)
            DrawImage(view, Pen(view, kBlack), item.image, item.corner);
        view.EndAndShow();
        const Picture picture = view.Read();
        EXPECT_TRUE(Entries().empty());
        for (const Placed& item : placed)
            EXPECT_EQ(MismatchedTexels(picture, item.image, item.corner), 0);
        EXPECT_EQ(InkedPixels(picture), covered);
        KeepPicture(picture, "sheet");
        Close(view);
    }
}

/// An image of translucent pixels under a translucent rendition: each of its pixels blended once over the window, on
/// every way and at every level, and nothing around it.
TEST_P(ImageDraw3D, BlendsATranslucentImageOnceOverWhatLiesBelow) {
    // Red at alpha 128 over the window's (16, 32, 48): each channel 128 / 255 of the image's and 127 / 255 of the
    // window's.
    const std::vector<uint32_t> pixels(5 * 3, 0x80FF0000);
    const auto blend = [](uint32_t source, uint32_t below) { return (source * 128 + below * 127 + 127) / 255; };
    const uint32_t expected = 0xFF000000 | blend(0xFF, 0x10) << 16 | blend(0, 0x20) << 8 | blend(0, 0x30);
    for (const ImageWay way : kImageWays) {
        for (const Level level : kHQLevels) {
            SCOPED_TRACE(std::to_string(way.quibMode) + std::to_string(way.order) + std::to_string(int(level)));
            drawOrder = way.order;
            View3D& view = OpenAt(level, way.quibMode);
            ZT_Rendition pen = Pen(view, kBlack);
            pen.set_transparency(true);
            const Picture picture =
                Drawn(view, ZT_Actions::Image, pen, {10, 20, 0}, {14, 18, 0}, 5 * 4, pixels.data(), nullptr);
            EXPECT_EQ(PixelsApartFrom(picture,
                                      [&](int x, int y) {
                                          const bool inside = x >= 10 && x <= 14 && y >= 18 && y <= 20;
                                          return inside ? expected : kWindowColor;
                                      }),
                      0);
            Close(view);
        }
    }
}

/// Under an opaque pen every pixel of an image is drawn in its colour, whatever its alpha, on every way and at every
/// level, also where the engine path blends for the smoothing under the host's draw order: pixels of alpha 0 and 128
/// show as the opaque pixels beside them do.
TEST_P(ImageDraw3D, AnOpaquePenDrawsEveryPixelInItsColourWhateverItsAlpha) {
    constexpr uint32_t kAlphas[] = {0xFF, 0x00, 0x80};
    const auto colorAt = [](int column, int row) { return uint32_t(0x402010 + 0x200810 * column + 0x081020 * row); };
    std::vector<uint32_t> pixels;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            pixels.push_back(kAlphas[(column + row) % 3] << 24 | colorAt(column, row));
    const auto expected = [&](int x, int y) {
        const bool inside = x >= 10 && x <= 13 && y >= 28 && y <= 30;
        return inside ? 0xFF000000 | colorAt(x - 10, 30 - y) : kWindowColor;
    };
    for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced}) {
        for (const ImageWay way : kImageWays) {
            SCOPED_TRACE(std::string(NameOf(level)) + (way.quibMode ? ", 2D pipeline" : ", engine path") +
                         (way.order ? ", ordered" : ""));
            drawOrder = way.order;
            View3D& view = OpenAt(level, way.quibMode);
            ZT_Shared_Image image(4, 3, ZT_Raster_Format::RGB32, 0, pixels.data());
            image->set_flag(ZT_Image_Flag::Cacheable);
            const Picture own = Drawn(view, ZT_Actions::ImageDCI, Pen(view, kBlack), {10, 30, 0}, image);
            EXPECT_EQ(PixelsApartFrom(own, expected), 0) << "its own texture";
            const Picture uploaded = Drawn(view, ZT_Actions::Image, Pen(view, kBlack), {10, 30, 0}, {13, 28, 0}, 4 * 4,
                                           pixels.data(), nullptr);
            EXPECT_EQ(PixelsApartFrom(uploaded, expected), 0) << "uploaded";
            Close(view);
        }
    }
}

/// The engine path, which the image takes with the host's Quib mode off, at every level.
TEST_P(ImageDraw3D, DrawsEveryTexelOfARowImageOnItsPixelOnTheEnginePath) {
    const TestImage image(64, 2,
                          [](int column, int) { return uint32_t(4 * column) << 16 | uint32_t(255 - 4 * column) << 8; });
    constexpr ZT_DCI_Point kCorner{0, 1, 0};
    for (const bool order : {true, false}) {
        SCOPED_TRACE(order);
        drawOrder = order;
        View3D& view = OpenAt(Level::Advanced, /*quibMode=*/false);
        const Picture picture = Drawn(view, ZT_Actions::Image, Pen(view, kBlack), kCorner, {63, 0, 0}, image.Stride(),
                                      image.pixels.data(), nullptr);

        EXPECT_EQ(Entries(), std::vector<EngineEntry>({{"DrawImageTexture", "ZT_DCI_Point", ""}}));
        EXPECT_EQ(MismatchedTexels(picture, image, kCorner), 0);
        EXPECT_EQ(InkedPixels(picture), 64 * 2);
        KeepPicture(picture, order ? "ordered" : "unordered");
        Close(view);
    }
}

/// A pen's clip rectangle cuts an image as it cuts any other primitive, on the engine path as on the 2D pipeline, at
/// every level and backing scale.
TEST_P(ImageDraw3D, ThePensClipRectangleCutsTheImageOnEveryPath) {
    // 20 x 10 window pixels from (10, 20) down to (29, 11); the rectangle keeps columns 15 to 24 of them.
    const TestImage image(20, 10, [](int column, int row) { return uint32_t(10 * column) << 16 | uint32_t(20 * row); });
    constexpr ZT_DCI_Point kCorner{10, 20, 0};
    constexpr ZT_Int_Rectangle kClip{15, 24, 10, 29};
    for (const int scale : {1, 2}) {
        for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced}) {
            for (const ImageWay way : kImageWays) {
                const std::string label = std::format("{}, Quib mode {}, draw order {}, scale {}", NameOf(level),
                                                      way.quibMode, way.order, scale);
                SCOPED_TRACE(label);
                drawOrder = way.order;
                View3D& view = OpenAt(level, way.quibMode, float(scale));
                ZT_Rendition pen = Pen(view, kBlack);
                pen.set_clip_rectangle(kClip);
                view.Begin();
                DrawImage(view, pen, image, kCorner);
                view.EndAndShow();
                const Picture picture = view.Read();
                const int misplaced = MisplacedDevicePixels(picture, scale, [&](int x, int y) {
                    const bool kept = x >= kClip.left && x <= kClip.right && y >= 11 && y <= 20;
                    return kept ? image.At(x - kCorner.x, kCorner.y - y) : kWindowColor;
                });
                EXPECT_EQ(misplaced, 0);
                if (misplaced != 0)
                    KeepPicture(picture.Enlarged(4), label);
                Close(view);
            }
        }
    }
}

/// The same sheet on the engine path, with the hazard check listening: many images of one size in one frame each show
/// their own pixels, though on Direct3D 12 they share two upload textures.
TEST_P(ImageDraw3D, DrawsASheetOfImagesOnTheEnginePathWithoutHazards) {
    const TestImage wide(100, 30,
                         [](int column, int row) { return uint32_t(2 * column) << 16 | uint32_t(8 * row) << 8 | 40; });
    const TestImage dot(1, 1, [](int, int) { return 0x00FF0000u; });
    std::vector<TestImage> odd;
    for (int i = 0; i < 12; ++i)
        odd.emplace_back(5, 3, [i](int column, int row) {
            return uint32_t(20 * i) << 16 | uint32_t(50 * column) << 8 | uint32_t(80 * row);
        });

    std::vector<std::string> hazards;
    QRN::Diagnostics::SetListener([&hazards](const QRN::Diagnostics::Event& event) {
        if (event.kind == QRN::Diagnostics::EventKind::Hazard ||
            event.kind == QRN::Diagnostics::EventKind::LimitExceeded)
            hazards.push_back(event.detail);
    });
    View3D& view = OpenAt(Level::Medium, /*quibMode=*/false);
    view.Begin();
    DrawImage(view, Pen(view, kBlack), wide, {20, 12, 0});
    DrawImage(view, Pen(view, kBlack), dot, {3, 40, 0});
    for (int i = 0; i < 12; ++i)
        DrawImage(view, Pen(view, kBlack), odd[i], {1 + 5 * i, 30 - (i % 2) * 4, 0});
    view.EndAndShow();
    const Picture picture = view.Read();
    QRN::Diagnostics::SetListener({});
    EXPECT_THAT(hazards, testing::IsEmpty());

    // Of the wide image, columns 20 to 63 and rows 12 down to 0 lie in the window.
    const int covered = 44 * 13 + 1 + 12 * 15;
    EXPECT_EQ(MismatchedTexels(picture, wide, {20, 12, 0}), 0);
    EXPECT_EQ(MismatchedTexels(picture, dot, {3, 40, 0}), 0);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(MismatchedTexels(picture, odd[i], {1 + 5 * i, 30 - (i % 2) * 4, 0}), 0) << i;
    EXPECT_EQ(InkedPixels(picture), covered);
    KeepPicture(picture, "sheet");

    if (GetParam().IsDirect3D12()) {
        // 100 x 30 and the small ones each take a texture of their rounded sizes; the twelve share two at most.
        const auto& entries = DriverOf(view).UploadTextureEntries();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_TRUE(entries.contains(uint64_t{128} << 32 | 64));
        ASSERT_TRUE(entries.contains(uint64_t{64} << 32 | 64));
        EXPECT_LE(entries.at(uint64_t{64} << 32 | 64).ring.HeldCount(), 2u);
    }
}

/// On Direct3D 12 images are uploaded into textures of power-of-two sides, at least 64, one size key each; an image of
/// other sides that round alike takes the same entry.
/// The host image of `image`'s pixels, wanting a texture of its own when `cacheable`.
ZT_Shared_Image HostImage(const TestImage& image, bool cacheable) {
    ZT_Shared_Image host(image.width, image.height, ZT_Raster_Format::RGB32, int32_t(image.Stride()),
                         image.pixels.data());
    host->set_flag(ZT_Image_Flag::Cacheable, cacheable);
    return host;
}

/// The host's image records: an image that wants a texture of its own takes the 2D pipeline with its own texture when
/// the gate is open, the engine path when it is not; any other image, and a 2DI image partly outside the clip without
/// a texture, is the host's.
TEST_P(ImageDraw3D, RoutesTheHostsImagesByTheirTextureAndTheirPlace) {
    const TestImage pixels(6, 4, [](int column, int row) { return uint32_t(40 * column) << 16 | uint32_t(60 * row); });
    constexpr ZT_DCI_Point kCorner{10, 30, 0};
    for (const bool quibMode : {true, false}) {
        SCOPED_TRACE(quibMode);
        View3D& view = OpenAt(Level::Medium, quibMode);
        const ZT_Shared_Image image = HostImage(pixels, true);
        for (int draw = 0; draw < 2; ++draw) {
            const Picture picture = Drawn(view, ZT_Actions::ImageDCI, Pen(view, kBlack), kCorner, image);
            EXPECT_TRUE(Routines().empty());
            EXPECT_EQ(Entries().empty(), quibMode);
            EXPECT_EQ(MismatchedTexels(picture, pixels, kCorner), 0);
            EXPECT_EQ(InkedPixels(picture), 6 * 4);
        }
        // The 2D pipeline keeps the image's texture on the image.
        EXPECT_EQ(image->cached_data() != nullptr, quibMode);

        Drawn(view, ZT_Actions::ImageDCI, Pen(view, kBlack), kCorner, HostImage(pixels, false));
        EXPECT_EQ(Routines(), std::vector<std::string>{"ZD_Standard_Draw_DCI_Image"});

        ZT_Rendition clipped = Pen(view, kBlack);
        clipped.set_clip_rectangle({0, 12, 0, 47});
        // The host's routine clips the image and hands back what is left through the DCI record.
        Drawn(view, ZT_Actions::Image2DI, clipped, kCorner, HostImage(pixels, true));
        ASSERT_FALSE(Routines().empty());
        EXPECT_EQ(Routines().front(), "ZD_Standard_Draw_2DI_Image");
        // Inside the clip, or with its texture ready, it is the driver's.
        const Picture inside = Drawn(view, ZT_Actions::Image2DI, Pen(view, kBlack), kCorner, HostImage(pixels, true));
        EXPECT_TRUE(Routines().empty());
        EXPECT_EQ(MismatchedTexels(inside, pixels, kCorner), 0);
        Drawn(view, ZT_Actions::Image2DI, clipped, kCorner, image);
        EXPECT_EQ(std::ranges::count(Routines(), "ZD_Standard_Draw_2DI_Image"), quibMode ? 0 : 1);
        Close(view);
    }
}

/// Pixels of an image of its own: each of the `seed`'s images differs from the others in every pixel.
uint32_t SeededColor(int seed, int column, int row) {
    return uint32_t((seed * 37 + column * 20) & 0xFF) << 16 | uint32_t((seed * 11 + row * 30) & 0xFF) << 8 |
           uint32_t((seed * 53 + 7) & 0xFF);
}

/// Writes `pixels` into the rows of the host image that holds its own copy, and drops the image's cached data, as the
/// host does when it changes an image.
void ChangeHostImage(const ZT_Shared_Image& image, const TestImage& pixels) {
    for (int row = 0; row < pixels.height; ++row)
        std::memcpy(image->writable_row(row).data(), &pixels.pixels[size_t(row) * size_t(pixels.width)],
                    pixels.Stride());
    image->invalidate_cached_data();
}

/// An image that wants a texture of its own shows the pixels that it holds when it is drawn: changed by the host
/// between two draws of one picture, each draw shows the pixels of its time, and the next picture the newest. Of many
/// such images, more than one submission's worth of new textures, each drawn again in a later picture shows its own.
TEST_P(ImageDraw3D, AnImagesOwnTextureFollowsItsPixelsAndEachOfManyKeepsItsOwn) {
    const auto seeded = [](int seed, int width, int height) {
        return TestImage(width, height, [seed](int column, int row) { return SeededColor(seed, column, row); });
    };
    struct Way {
        Level level;
        bool quibMode;
    };
    for (const Way way :
         {Way{Level::Basic, true}, Way{Level::Medium, true}, Way{Level::Advanced, true}, Way{Level::Advanced, false}}) {
        SCOPED_TRACE(std::string(NameOf(way.level)) + (way.quibMode ? ", 2D pipeline" : ", engine path"));
        View3D& view = OpenAt(way.level, way.quibMode);
        const TestImage first = seeded(1, 6, 4), second = seeded(2, 6, 4), third = seeded(3, 6, 4);
        const ZT_Shared_Image image = HostImage(first, true);
        view.Begin();
        view->draw(ZT_Actions::ImageDCI, Pen(view, kBlack), ZT_DCI_Point{10, 30, 0}, image);
        ChangeHostImage(image, second);
        view->draw(ZT_Actions::ImageDCI, Pen(view, kBlack), ZT_DCI_Point{30, 30, 0}, image);
        view.EndAndShow();
        const Picture changed = view.Read();
        EXPECT_EQ(MismatchedTexels(changed, first, {10, 30, 0}), 0);
        EXPECT_EQ(MismatchedTexels(changed, second, {30, 30, 0}), 0);
        EXPECT_EQ(InkedPixels(changed), 2 * 6 * 4);
        ChangeHostImage(image, third);
        EXPECT_EQ(MismatchedTexels(Drawn(view, ZT_Actions::ImageDCI, Pen(view, kBlack), {10, 30, 0}, image), third,
                                   {10, 30, 0}),
                  0);

        // 400 images of 128 x 96 hold 19 MiB.
        constexpr int kImages = 400;
        std::vector<TestImage> pixels;
        std::vector<ZT_Shared_Image> images;
        for (int i = 0; i < kImages; ++i) {
            pixels.push_back(seeded(i, 128, 96));
            images.push_back(HostImage(pixels.back(), true));
        }
        view.Begin();
        for (int i = 0; i < kImages; ++i)
            view->draw(ZT_Actions::ImageDCI, Pen(view, kBlack), ZT_DCI_Point{i % 7, 47 - i % 5, 0}, images[size_t(i)]);
        view.EndAndShow();
        constexpr int kLast = kImages - 1;
        EXPECT_EQ(MismatchedTexels(view.Read(), pixels[kLast], {kLast % 7, 47 - kLast % 5, 0}), 0);
        for (const int again : {0, 150, kLast - 1}) {
            SCOPED_TRACE(again);
            const Picture picture =
                Drawn(view, ZT_Actions::ImageDCI, Pen(view, kBlack), {0, 47, 0}, images[size_t(again)]);
            EXPECT_EQ(MismatchedTexels(picture, pixels[size_t(again)], {0, 47, 0}), 0);
        }
        Close(view);
    }
}

/// In a long-term section, with the per-pixel lists and without them, images of their own textures and of none, drawn
/// one after another with nothing between them to draw what is pending, each show their own pixels.
TEST_P(ImageDraw3D, ImagesOneAfterAnotherInALongTermSectionEachShowTheirOwnPixels) {
    const auto seeded = [](int seed, int width, int height) {
        return TestImage(width, height, [seed](int column, int row) { return SeededColor(seed, column, row); });
    };
    const TestImage first = seeded(4, 6, 4), second = seeded(5, 5, 7), third = seeded(6, 8, 3);
    struct Way {
        Level level;
        bool quibMode;
    };
    for (const Way way :
         {Way{Level::Basic, true}, Way{Level::Medium, true}, Way{Level::Advanced, true}, Way{Level::Advanced, false}}) {
        for (const bool lists : {false, true}) {
            SCOPED_TRACE(std::string(NameOf(way.level)) + (way.quibMode ? ", 2D pipeline" : ", engine path") +
                         (lists ? ", lists" : ""));
            View3D& view = OpenAt(way.level, way.quibMode);
            if (lists)
                TurnOnLists(view);
            const ZT_Shared_Image own = HostImage(first, true), other = HostImage(second, true);
            const ZT_Shared_Image none = HostImage(third, false);
            view.Begin();
            view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
            view->draw(ZT_Actions::ImageDCI, Pen(view, kBlack), ZT_DCI_Point{5, 40, 0}, own);
            view->draw(ZT_Actions::ImageDCI, Pen(view, kBlack), ZT_DCI_Point{20, 40, 0}, other);
            view->draw(ZT_Actions::ImageDCI, Pen(view, kBlack), ZT_DCI_Point{35, 40, 0}, none);
            view->draw(ZT_Actions::Image2DI, Pen(view, kBlack), ZT_DCI_Point{5, 20, 0}, none);
            view->draw(ZT_Actions::ImageDCI, Pen(view, kBlack), ZT_DCI_Point{20, 20, 0}, own);
            view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
            view.EndAndShow();
            const Picture picture = view.Read();
            EXPECT_EQ(MismatchedTexels(picture, first, {5, 40, 0}), 0);
            EXPECT_EQ(MismatchedTexels(picture, second, {20, 40, 0}), 0);
            EXPECT_EQ(MismatchedTexels(picture, third, {35, 40, 0}), 0);
            EXPECT_EQ(MismatchedTexels(picture, third, {5, 20, 0}), 0);
            EXPECT_EQ(MismatchedTexels(picture, first, {20, 20, 0}), 0);
            EXPECT_EQ(InkedPixels(picture), 2 * 6 * 4 + 5 * 7 + 2 * 8 * 3);
            KeepPicture(picture, std::string("long_term_") + NameOf(way.level) + (way.quibMode ? "" : "_engine") +
                                     (lists ? "_lists" : ""));
            Close(view);
        }
    }
}

/// An image of grey, bitonal or ink pixels that wants a texture has no four-byte pixels to give one: the host's routine
/// turns its pixels into those and hands them back through the image record, which draws them on every path. Grey g is
/// (g, g, g); ink (c, m, y, k) is red (255 - c)(255 - k) / 255, green and blue likewise from m and y; a set bit of a
/// bitonal row, its first pixel in the top bit, takes the pen's colour.
TEST_P(ImageDraw3D, DrawsAnImageOfGreyBitonalOrInkPixelsInTheColoursTheHostGivesThem) {
    constexpr int kWidth = 8, kHeight = 3;
    std::vector<uint8_t> grey(kWidth * kHeight), ink(4 * kWidth * kHeight), bits(kHeight);
    for (int i = 0; i < kWidth * kHeight; ++i) {
        grey[size_t(i)] = uint8_t(20 + 9 * i);
        for (int channel = 0; channel < 4; ++channel)
            ink[size_t(4 * i + channel)] = uint8_t(channel == 3 ? 51 : 30 * channel + 5 * i);
    }
    bits = {0b10110010, 0b01001101, 0b11100001};
    const auto greyAt = [&](int column, int row) {
        const uint32_t g = grey[size_t(row * kWidth + column)];
        return std::optional<uint32_t>(0xFF000000 | g << 16 | g << 8 | g);
    };
    const auto inkAt = [&](int column, int row) {
        const uint8_t* at = &ink[size_t(4 * (row * kWidth + column))];
        const auto light = [at](int channel) { return uint32_t((255 - at[channel]) * (255 - at[3]) / 255); };
        return std::optional<uint32_t>(0xFF000000 | light(0) << 16 | light(1) << 8 | light(2));
    };
    const auto bitAt = [&](int column, int row) {
        return (bits[size_t(row)] << column & 0x80) != 0 ? std::optional<uint32_t>(kRed) : std::nullopt;
    };
    struct Kind {
        ZT_Raster_Format format;
        const uint8_t* pixels;
        std::function<std::optional<uint32_t>(int, int)> expected;
    };
    const Kind kinds[] = {{ZT_Raster_Format::Gray8, grey.data(), greyAt},
                          {ZT_Raster_Format::CMYK32, ink.data(), inkAt},
                          {ZT_Raster_Format::Bitonal, bits.data(), bitAt}};
    constexpr ZT_DCI_Point kCorner{10, 30, 0};
    for (const Level level : kHQLevels) {
        for (const ImageWay way : kImageWays) {
            drawOrder = way.order;
            View3D& view = OpenAt(level, way.quibMode);
            for (const Kind& kind : kinds) {
                for (const bool dci : {true, false}) {
                    SCOPED_TRACE(std::string(NameOf(level)) + (way.quibMode ? ", 2D pipeline" : ", engine path") +
                                 (way.order ? ", ordered" : "") + ", format " + std::to_string(int(kind.format)) +
                                 (dci ? ", DCI" : ", 2DI"));
                    ZT_Shared_Image image(kWidth, kHeight, kind.format, 0, kind.pixels);
                    image->set_flag(ZT_Image_Flag::Cacheable);
                    const Picture picture = dci ? Drawn(view, ZT_Actions::ImageDCI, Pen(view, kRed), kCorner, image)
                                                : Drawn(view, ZT_Actions::Image2DI, Pen(view, kRed), kCorner, image);
                    int shown = 0;
                    for (int row = 0; row < kHeight; ++row) {
                        for (int column = 0; column < kWidth; ++column) {
                            const std::optional<uint32_t> expected = kind.expected(column, row);
                            if (!expected)
                                continue;
                            const uint32_t pixel = picture.AtDevice(kCorner.x + column, kCorner.y - row);
                            EXPECT_EQ(pixel, *expected) << std::hex << "column " << column << ", row " << row;
                            shown += pixel == *expected;
                        }
                    }
                    EXPECT_GT(shown, 0);
                    EXPECT_EQ(std::ranges::count(Routines(), "ZD_Standard_Draw_DCI_Image"), 1);
                    KeepPicture(picture, "format_" + std::to_string(int(kind.format)));
                }
            }
            Close(view);
        }
    }
}

/// In long-term data with per-pixel lists, an image that says it is one colour is drawn in its first pixel's colour,
/// whatever its other pixels hold, over the device pixels of its window pixels.
TEST_P(ImageDraw3D, AOneColorImageInLongTermDataTakesItsFirstPixel) {
    const TestImage pixels(
        4, 3, [](int column, int row) { return column + row == 0 ? WindowPixelColor(10, 20) : 0x0000FF00u; });
    const ZT_Shared_Image image = HostImage(pixels, true);
    image->set_flag(ZT_Image_Flag::OneColor);
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        View3D& view = OpenAt(Level::Advanced, /*quibMode=*/true, float(scale));
        TurnOnLists(view);
        const Picture picture = DrawImageInLongTermData(view, Pen(view, kBlack), image);
        EXPECT_EQ(MisplacedInTheImages(picture, scale, [](int, int) { return WindowPixelColor(10, 20); }), 0);
        EXPECT_EQ(InkedPixels(picture), 12 * scale * scale);
        KeepPicture(picture, "one_color");
        Close(view);
    }
}

/// An image that says it is one colour, drawn in long-term data with the per-pixel lists, is a strip of that colour,
/// which keeps its alpha under an opaque pen as any one colour handed with a strip does: it blends over the window by
/// its alpha, and one of alpha 0 leaves the window as it is. Without the lists the image is drawn by its texels, whose
/// alpha counts only under a translucent pen, and so covers its pixels opaque.
TEST_P(ImageDraw3D, AOneColorImageInLongTermDataBlendsByItsAlphaWithTheListsAndIsOpaqueWithout) {
    constexpr uint32_t kColor = 0x2060A0;
    for (const bool lists : {true, false}) {
        for (const uint32_t alpha : {0x00u, 0x80u}) {
            SCOPED_TRACE(std::string(lists ? "lists, " : "") + "alpha " + std::to_string(alpha));
            View3D& view = OpenAt(Level::Advanced);
            view.Get(Options::SetOITEnabled)(lists);
            Reestablish(view);
            const std::vector<uint32_t> pixels(4 * 3, alpha << 24 | kColor);
            ZT_Shared_Image image(4, 3, ZT_Raster_Format::RGB32, 4 * 4, pixels.data());
            image->set_flag(ZT_Image_Flag::Cacheable);
            image->set_flag(ZT_Image_Flag::OneColor);
            const Picture picture = DrawImageInLongTermData(view, Pen(view, kBlack), image);
            const uint32_t due = lists ? BlendOver(alpha << 24 | kColor, kWindowColor) : 0xFF000000 | kColor;
            EXPECT_EQ(MisplacedInTheImages(picture, 1, [&](int, int) { return due; }), 0);
            KeepPicture(picture, "one_color_opaque_pen");
            Close(view);
        }
    }
}

/// An image drawn over an opaque strip lies over it in long-term data as outside it, on every path: its opaque pixels
/// cover the strip, its half-transparent ones blend over it, and one of alpha 0 leaves it; under an opaque pen every
/// pixel is its own colour, opaque. Within the per-pixel lists an opaque fragment overwrites the section's targets
/// whatever its depth, so the strip queued before the image must be drawn before it: drawn after it, it covered every
/// pixel of the image but the translucent ones.
TEST_P(ImageDraw3D, AnImageOverAStripInALongTermSectionCoversItAsOutsideTheSection) {
    constexpr uint32_t kGrey = 0xFFC0C0C0;
    constexpr uint32_t kRed = 0xFFFF0000, kHalfGreen = 0x8000FF00, kClearBlue = 0x000000FF;
    // Rows of four pixels, top row first: red, half green, clear blue, red, ...
    std::vector<uint32_t> pixels;
    for (int i = 0; i < 12; ++i)
        pixels.push_back(std::array{kRed, kHalfGreen, kClearBlue}[size_t(i % 3)]);
    constexpr ZT_DCI_Point kCorner{40, 30, 0};
    constexpr ZT_DCI_Point kEnd{43, 28, 0};
    const ZT_Point strip[] = {{5, 5}, {50, 5}, {5, 40}, {50, 40}};
    // Each pixel's colour over the grey: under an opaque pen the pixel itself, made opaque; under a translucent pen
    // blended by its alpha, green 0x80 over 0xC0 giving 0x60 and 0xE0 in round numbers.
    const auto expected = [&](uint32_t pixel, bool translucentPen) -> uint32_t {
        if (!translucentPen)
            return 0xFF000000 | pixel;
        return pixel == kRed ? kRed : pixel == kHalfGreen ? 0xFF60E060 : kGrey;
    };
    struct Way {
        bool quibMode;
        bool order;
        const char* name;
    };
    constexpr Way kWays[] = {{true, true, "2D pipeline"},
                             {true, false, "engine path, Quib mode, no draw order"},
                             {false, true, "engine path, draw order"},
                             {false, false, "engine path, no draw order"}};
    for (const Level level : kHQLevels) {
        for (const Way& way : kWays) {
            // Each pen on a view of its own, as a host's first picture: the batches that earlier pictures leave
            // behind change which draws first.
            for (const uint32_t penColor : {kBlack, 0x80000000u}) {
                drawOrder = way.order;
                View3D& view = OpenAt(level, way.quibMode);
                TurnOnLists(view);
                for (const bool longTerm : {false, true}) {
                    const std::string label = std::format("{}, {}{}, pen {:08X}", NameOf(level), way.name,
                                                          longTerm ? ", long-term" : "", penColor);
                    SCOPED_TRACE(label);
                    view.Begin();
                    view.InLongTermDataIf(longTerm, [&] {
                        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kGrey), 4, strip);
                        view->draw(ZT_Actions::Image, Pen(view, penColor), kCorner, kEnd, int32_t(16),
                                   static_cast<const void*>(pixels.data()), nullptr);
                    });
                    view.EndAndShow();
                    const Picture picture = view.Read();
                    int wrong = 0;
                    for (int row = 0; row < 3; ++row) {
                        for (int column = 0; column < 4; ++column) {
                            const uint32_t want = expected(pixels[size_t(row * 4 + column)], penColor != kBlack);
                            const uint32_t got = picture.AtDevice(kCorner.x + column, kCorner.y - row);
                            const auto apart = [&](int shift) {
                                return std::abs(int(got >> shift & 0xFF) - int(want >> shift & 0xFF));
                            };
                            if (std::max({apart(0), apart(8), apart(16)}) > 2) {
                                ++wrong;
                                ADD_FAILURE()
                                    << std::format("pixel ({}, {}) is {:08X}, not {:08X}", column, row, got, want);
                            }
                        }
                    }
                    if (wrong != 0)
                        KeepPicture(picture.Enlarged(4), label);
                }
                Close(view);
            }
        }
    }
}

/// Where a window unit is two device pixels each way, every pixel of an image covers the four device pixels of its
/// window pixel, through the 2D pipeline and on the engine path alike, as it covers its one device pixel where the
/// units are pixels. So does an image in the host's logical units, at the view's 100 units to a window pixel: its 400 x
/// 300 texels from logical (1000, 2100) to (1399, 1801), each the top left corner of its unit square, lie in blocks of
/// 100 x 100 on window pixels 10 to 13 and 18 to 20, and each device pixel shows the block that its centre lies in. At
/// every level it covers just the pixels of a strip over the same logical rectangle. The engine path, which Fallback
/// takes for every image, places its primitives by other offsets with the host's draw order than without, so it draws
/// both ways.
TEST_P(ImageDraw3D, CoversTheDevicePixelsOfItsWindowPixelsAtEveryBackingScale) {
    const TestImage pixels(4, 3, [](int column, int row) { return WindowPixelColor(10 + column, 20 - row); });
    const TestImage blocks(400, 300,
                           [](int column, int row) { return WindowPixelColor(10 + column / 100, 20 - row / 100); });
    const ZT_DCI_Point logicalStrip[] = {{1000, 1800, 0}, {1000, 2100, 0}, {1400, 1800, 0}, {1400, 2100, 0}};
    const ZT_RGB32 stripColor = Rgb(kBlue);
    for (const int scale : {1, 2}) {
        for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced}) {
            for (const ImageWay way : kImageWays) {
                if (level == Level::Fallback && way.quibMode)
                    continue;
                const bool quibMode = way.quibMode;
                drawOrder = way.order;
                View3D& view = OpenAt(level, quibMode, float(scale));
                view.Get(Options::Enable2DRetainMode)(true);
                const auto drawn = [&](const auto& draw) {
                    return DrawnInLogicalWindow(view, kLogicalWindow, kMappedWindow, draw);
                };
                for (const bool logical : {false, true}) {
                    SCOPED_TRACE(std::string(NameOf(level)) + ", scale " + std::to_string(scale) +
                                 (quibMode ? ", 2D pipeline" : ", engine path") + (way.order ? "" : ", unordered") +
                                 (logical ? ", logical" : ""));
                    const Picture picture = drawn([&] {
                        if (logical)
                            DrawImage(view, LogicalPen(view, kBlack), blocks, {1000, 2100, 0});
                        else
                            DrawImage(view, Pen(view, kBlack), pixels, {10, 20, 0});
                    });
                    EXPECT_EQ(Entries().empty(), quibMode);
                    EXPECT_EQ(InkedPixels(picture), 12 * scale * scale);
                    KeepPicture(picture.Enlarged(4),
                                std::string("scaled_") + (quibMode ? "hq" : "engine") + (logical ? "_logical" : ""));
                    EXPECT_EQ(MisplacedInTheImages(picture, scale, WindowPixelColor), 0);
                    if (logical) {
                        const Picture strip = drawn([&] {
                            view->draw(ZT_Actions::ColorizedPolytriangle<ZT_Space::kDCI>, LogicalPen(view, kBlack), 4,
                                       logicalStrip, &stripColor, true);
                        });
                        EXPECT_EQ(InkedMask(picture), InkedMask(strip));
                    }
                }
                Close(view);
            }
        }
    }
}

/// Four images that meet along their edges, from their pixels and with a texture of their own, through the 2D pipeline
/// and on the engine path (with the host's draw order and without; Fallback draws every image there): each device
/// pixel shows the window pixel that holds it by the rasteriser's rule, at 1.5 too, where a device pixel centre lies on
/// the mosaic's left, bottom and top edges and on the edges between its images. None of those pixels is left between
/// two images or shows the texture beyond an image's pixels, which is black.
TEST_P(ImageDraw3D, ImagesThatMeetCoverEachDevicePixelOnceAtEveryBackingScale) {
    const std::vector<MosaicImage> images = MosaicImages();
    for (const double scale : {1.0, 1.5, 2.0}) {
        for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced}) {
            for (const ImageWay way : kImageWays) {
                if (level == Level::Fallback && way.quibMode)
                    continue;
                drawOrder = way.order;
                View3D& view = OpenAt(level, way.quibMode, float(scale));
                for (const bool cacheable : {false, true}) {
                    SCOPED_TRACE(std::string(NameOf(level)) + ", scale " + std::to_string(scale) +
                                 (way.quibMode ? ", 2D pipeline" : ", engine path") + (way.order ? "" : ", unordered") +
                                 (cacheable ? ", own texture" : ", pixels"));
                    view.Begin();
                    ForgetEntries();
                    for (const MosaicImage& image : images) {
                        const ZT_DCI_Point start{image.left, image.top, 0};
                        if (cacheable) {
                            ZT_Shared_Image host(image.right - image.left + 1, image.top - image.bottom + 1,
                                                 ZT_Raster_Format::RGB32, int32_t(image.Stride()), image.pixels.data());
                            host->set_flag(ZT_Image_Flag::Cacheable, true);
                            view->draw(ZT_Actions::ImageDCI, Pen(view, kBlack), start, host);
                        } else {
                            view->draw(ZT_Actions::Image, Pen(view, kBlack), start,
                                       ZT_DCI_Point{image.right, image.bottom, 0}, image.Stride(), image.pixels.data(),
                                       nullptr);
                        }
                    }
                    view.EndAndShow();
                    const Picture picture = view.Read();
                    // Fallback hands an image with a texture of its own to the host's routine, which draws its rows.
                    if (level != Level::Fallback || !cacheable) {
                        EXPECT_EQ(Entries().empty(), way.quibMode);
                        EXPECT_TRUE(Routines().empty());
                    }
                    EXPECT_EQ(picture.Count(0xFF000000), 0);
                    EXPECT_EQ(MisplacedMosaicPixels(picture, scale), 0);
                    KeepPicture(picture.Enlarged(4),
                                std::string(NameOf(level)) + (way.quibMode ? "_mosaic_hq_" : "_mosaic_engine_") +
                                    (way.order ? "" : "unordered_") + std::to_string(int(scale * 10)));
                }
                Close(view);
            }
        }
    }
}

/// The same mosaic in logical units, each of them one and a half window pixels (logical 32 on 48 pixels), its images
/// placed so that the texel of window pixel (x, y) is the cell of logical unit (x, y): at logical (x, y + 1), the top
/// left corner of that cell. All its edges but the right one then lie on rows and columns of pixel centres, as its
/// images' top and left corners do, there and moved to the window's corner, where the top edge lies on row 7's centres.
/// At a backing scale of 1.25 a unit is 1.875 device pixels, and some centres lie on the corners of cells. Each device
/// pixel shows the cell that holds it by the rasteriser's rule, through the 2D pipeline and both ways of the engine
/// path (a centre on the edge between two texels of one image may show either): the pixels that a logical strip over
/// the mosaic's cells covers, each once, and none black.
TEST_P(ImageDraw3D, LogicalImagesThatMeetOnPixelCentresCoverEachPixelOnce) {
    constexpr ZT_Int_Rectangle kLogical{0, 32, 0, 32};
    constexpr ZT_Int_Rectangle kMapped{0, 48, 0, 48};
    constexpr double kPixelsAUnit = 1.5;
    const std::vector<MosaicImage> images = MosaicImages();
    const ZT_RGB32 stripColor = Rgb(kBlue);
    for (const double backing : {1.0, 1.25}) {
        for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced}) {
            for (const ImageWay way : kImageWays) {
                if (level == Level::Fallback && way.quibMode)
                    continue;
                drawOrder = way.order;
                View3D& view = OpenAt(level, way.quibMode, float(backing));
                view.Get(Options::Enable2DRetainMode)(true);
                const auto drawn = [&](const auto& draw) {
                    return DrawnInLogicalWindow(view, kLogical, kMapped, draw);
                };
                for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{1 - kMosaicLeft, 5 - kMosaicTop - 1}}) {
                    SCOPED_TRACE(std::string(NameOf(level)) + (way.quibMode ? ", 2D pipeline" : ", engine path") +
                                 (way.order ? "" : ", unordered") + ", backing scale " + std::to_string(backing) +
                                 ", moved by " + std::to_string(dx) + ", " + std::to_string(dy));
                    const Picture picture = drawn([&] {
                        for (const MosaicImage& image : images)
                            view->draw(ZT_Actions::Image, LogicalPen(view, kBlack),
                                       ZT_DCI_Point{image.left + dx, image.top + 1 + dy, 0},
                                       ZT_DCI_Point{image.right + dx, image.bottom + 1 + dy, 0}, image.Stride(),
                                       image.pixels.data(), nullptr);
                    });
                    EXPECT_EQ(Entries().empty(), way.quibMode);
                    EXPECT_EQ(picture.Count(0xFF000000), 0);
                    EXPECT_EQ(MisplacedMosaicPixels(picture, kPixelsAUnit * backing, dx, dy, /*eitherOnTies=*/true), 0);
                    const ZT_DCI_Point cells[] = {{kMosaicLeft + dx, kMosaicBottom + dy, 0},
                                                  {kMosaicLeft + dx, kMosaicTop + 1 + dy, 0},
                                                  {kMosaicRight + 1 + dx, kMosaicBottom + dy, 0},
                                                  {kMosaicRight + 1 + dx, kMosaicTop + 1 + dy, 0}};
                    const Picture strip = drawn([&] {
                        view->draw(ZT_Actions::ColorizedPolytriangle<ZT_Space::kDCI>, LogicalPen(view, kBlack), 4,
                                   cells, &stripColor, true);
                    });
                    EXPECT_EQ(InkedMask(picture), InkedMask(strip));
                    KeepPicture(
                        picture.Enlarged(4),
                        std::string(NameOf(level)) + (way.quibMode ? "_logical_mosaic_hq" : "_logical_mosaic_engine") +
                            (way.order ? "" : "_unordered") + (dx == 0 ? "" : "_moved") + (backing == 1 ? "" : "_125"));
                }
                Close(view);
            }
        }
    }
}

/// A view that maps a logical unit onto 4 x 4 window pixels magnifies an image in logical units, through the 2D
/// pipeline and on the engine path (with the host's draw order and without), at every level: each texel covers the
/// window pixels of its unit's cell, up to the image's last column and row, and no pixel shows a neighbour's texel or
/// what lies in the texture past the image. A 3 x 2 image at logical (2, 5), the top left corner of its top left
/// texel's cell, puts texel (c, r) on window columns 8 + 4c to 11 + 4c and rows 16 - 4r to 19 - 4r, the pixels of a
/// strip over its cells.
TEST_P(ImageDraw3D, ALogicalImageMagnifiedByTheViewShowsEachTexelOverItsUnitsCell) {
    constexpr ZT_Int_Rectangle kLogical{0, 16, 0, 12};
    constexpr ZT_Int_Rectangle kMapped{0, 64, 0, 48};
    const auto texel = [](int column, int row) {
        return 0xFF000000 | uint32_t(60 + 60 * column) << 16 | uint32_t(80 + 80 * row) << 8 | 30;
    };
    const TestImage image(3, 2, texel);
    const ZT_DCI_Point cells[] = {{2, 3, 0}, {2, 5, 0}, {5, 3, 0}, {5, 5, 0}};
    const ZT_RGB32 stripColor = Rgb(kBlue);
    const auto expected = [&](int x, int y) {
        const bool inside = x >= 8 && x <= 19 && y >= 12 && y <= 19;
        return inside ? texel((x - 8) / 4, (19 - y) / 4) : kWindowColor;
    };
    for (const int scale : {1, 2}) {
        for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced}) {
            for (const ImageWay way : kImageWays) {
                if (level == Level::Fallback && way.quibMode)
                    continue;
                SCOPED_TRACE(std::string(NameOf(level)) + ", scale " + std::to_string(scale) +
                             (way.quibMode ? ", 2D pipeline" : ", engine path") + (way.order ? "" : ", unordered"));
                drawOrder = way.order;
                View3D& view = OpenAt(level, way.quibMode, float(scale));
                view.Get(Options::Enable2DRetainMode)(true);
                const auto drawn = [&](const auto& draw) {
                    return DrawnInLogicalWindow(view, kLogical, kMapped, draw);
                };
                const Picture picture = drawn([&] { DrawImage(view, LogicalPen(view, kBlack), image, {2, 5, 0}); });
                EXPECT_EQ(Entries().empty(), way.quibMode);
                EXPECT_EQ(InkedPixels(picture), 12 * 8 * scale * scale);
                EXPECT_EQ(MisplacedDevicePixels(picture, scale, expected), 0);
                const Picture strip = drawn([&] {
                    view->draw(ZT_Actions::ColorizedPolytriangle<ZT_Space::kDCI>, LogicalPen(view, kBlack), 4, cells,
                               &stripColor, true);
                });
                EXPECT_EQ(InkedMask(picture), InkedMask(strip));
                KeepPicture(picture.Enlarged(4), way.quibMode ? "magnified_hq" : "magnified_engine");
                Close(view);
            }
        }
    }
}

/// A logical image that the view shrinks, two units to a window pixel, through the 2D pipeline and on the engine path,
/// at every level: window pixel (x, y) has its centre on logical (2x + 1, 2y + 1), an edge between two units' cells,
/// and shows the texel of the cell that starts there, to its right or below it, as the rasteriser gives a pixel centred
/// on an edge shared by two quads to the one right of or below it. A 4 x 4 image at logical (2, 10) has such edges at
/// 1 and 3 units from its left and top edges, inside the image: window columns 1 and 2 show texel columns 1 and 3,
/// window rows 4 and 3 texel rows 1 and 3. At logical (3, 9) the centres lie on its left and top edges, which belong to
/// it, and 2 units from them: texel columns and rows 0 and 2. The centres on its right and bottom edges are not its
/// own.
TEST_P(ImageDraw3D, ALogicalImageShrunkOntoPixelCentresOnItsCellsEdgesShowsTheCellsThatStartThere) {
    const auto texel = [](int column, int row) {
        return 0xFF000000 | uint32_t(40 + 60 * column) << 16 | uint32_t(50 + 60 * row) << 8 | 30;
    };
    const TestImage image(4, 4, texel);
    struct Place {
        ZT_DCI_Point start;
        int firstTexel;  ///< Of the texel columns and rows shown: this one and the one two further.
    };
    for (const Place place : {Place{{2, 10, 0}, 1}, Place{{3, 9, 0}, 0}}) {
        const auto expected = [&](int x, int y) {
            const bool inside = x >= 1 && x <= 2 && y >= 3 && y <= 4;
            return inside ? texel(place.firstTexel + 2 * (x - 1), place.firstTexel + 2 * (4 - y)) : kWindowColor;
        };
        for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced}) {
            for (const ImageWay way : kImageWays) {
                if (level == Level::Fallback && way.quibMode)
                    continue;
                SCOPED_TRACE(std::string(NameOf(level)) + (way.quibMode ? ", 2D pipeline" : ", engine path") +
                             (way.order ? "" : ", unordered") + " at " + std::to_string(place.start.x) + ", " +
                             std::to_string(place.start.y));
                drawOrder = way.order;
                View3D& view = OpenAt(level, way.quibMode);
                view.Get(Options::Enable2DRetainMode)(true);
                const Picture picture =
                    DrawnInLogicalWindow(view, ZT_Int_Rectangle{0, 128, 0, 96}, ZT_Int_Rectangle{0, 64, 0, 48},
                                         [&] { DrawImage(view, LogicalPen(view, kBlack), image, place.start); });
                EXPECT_EQ(Entries().empty(), way.quibMode);
                EXPECT_EQ(InkedPixels(picture), 4);
                EXPECT_EQ(MisplacedDevicePixels(picture, 1, expected), 0);
                KeepPicture(picture.Enlarged(8), way.quibMode ? "shrunk_hq" : "shrunk_engine");
                Close(view);
            }
        }
    }
}

/// As above, near the far edges of images of 512 and 4096 texels a side, where the samples lie past an edge between
/// two columns by as little as 1 / (64 (2n - 1)) of a texel. The image's left edge lies at logical 129 - n, so window
/// column x is centred on the left edge of texel column n - 128 + 2x, which it shows: the window's 64 columns sit on
/// every other edge of the image's last 128 columns. The image's own right edge lies on the centre of column 64,
/// outside the window.
TEST_P(ImageDraw3D, ALargeLogicalImageShrunkOntoPixelCentresOnItsCellsEdgesShowsTheCellsThatStartThere) {
    const auto texel = [](int column, int) {
        return 0xFF000000 | uint32_t(column & 0xFF) << 16 | uint32_t((column >> 8) * 15 + 20) << 8 | 77;
    };
    for (const int width : {512, 4096}) {
        const TestImage image(width, 2, texel);
        // Its top edge on the centres of window row 4, which show texel row 0.
        const ZT_DCI_Point start{129 - width, 9, 0};
        const auto expected = [&](int x, int y) { return y == 4 ? texel(width - 128 + 2 * x, 0) : kWindowColor; };
        for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced}) {
            for (const ImageWay way : kImageWays) {
                if (level == Level::Fallback && way.quibMode)
                    continue;
                SCOPED_TRACE(std::to_string(width) + " texels, " + NameOf(level) +
                             (way.quibMode ? ", 2D pipeline" : ", engine path") + (way.order ? "" : ", unordered"));
                drawOrder = way.order;
                View3D& view = OpenAt(level, way.quibMode);
                view.Get(Options::Enable2DRetainMode)(true);
                const Picture picture =
                    DrawnInLogicalWindow(view, ZT_Int_Rectangle{0, 128, 0, 96}, ZT_Int_Rectangle{0, 64, 0, 48},
                                         [&] { DrawImage(view, LogicalPen(view, kBlack), image, start); });
                EXPECT_EQ(MisplacedDevicePixels(picture, 1, expected), 0);
                Close(view);
            }
        }
    }
}

TEST_P(ImageDraw3D, DrawsNoLogicalImageThatEndsOnTheLastUnitOfTheIntegers) {
    // The whole-unit quad reaches one unit past the image's last column and row, which beyond the integers' last unit
    // is no integer: such an image is not drawn, on any path, while one inside the plane is.
    const TestImage image(
        3, 2, [](int column, int row) { return 0xFF000000 | uint32_t(60 * column) << 16 | uint32_t(80 * row); });
    for (const Level level : {Level::Basic, Level::Medium, Level::Advanced}) {
        for (const bool quibMode : {true, false}) {
            SCOPED_TRACE(std::string(NameOf(level)) + (quibMode ? ", 2D pipeline" : ", engine path"));
            View3D& view = OpenAt(level, quibMode);
            view.Get(Options::Enable2DRetainMode)(true);
            const auto drawn = [&](ZT_DCI_Point corner) {
                return InkedPixels(
                    DrawnInLogicalWindow(view, ZT_Int_Rectangle{0, 16, 0, 12}, ZT_Int_Rectangle{0, 64, 0, 48},
                                         [&] { DrawImage(view, LogicalPen(view, kBlack), image, corner); }));
            };
            EXPECT_EQ(drawn({INT32_MAX - 2, 5, 0}), 0);
            EXPECT_EQ(drawn({1, INT32_MIN + 1, 0}), 0);
            // Four pixels a unit: 12 x 8 pixels.
            EXPECT_EQ(drawn({1, 5, 0}), 96);
            Close(view);
        }
    }
}

/// An image wholly beyond the band round the window, its left edge at x = -2^31, draws nothing; the image of the next
/// picture, drawn through the same textured batch, shows its own texels and not the distant image's.
TEST_P(ImageDraw3D, AnImageFarBeyondTheWindowLeavesTheNextPicturesImageItsOwnTexels) {
    const TestImage distant(4, 1, [](int column, int) { return 0x00E01000u | uint32_t(50 * column); });
    const TestImage ordinary(2, 2, [](int column, int row) {
        return uint32_t(40 + 120 * column) << 16 | uint32_t(200 - 90 * row) << 8 | 30;
    });
    constexpr ZT_DCI_Point kOrdinaryCorner{20, 30, 0};
    for (const Level level : {Level::Basic, Level::Medium, Level::Advanced}) {
        for (const bool order : {true, false}) {
            SCOPED_TRACE(std::string(NameOf(level)) + (order ? ", ordered" : ", unordered"));
            drawOrder = order;
            View3D& view = OpenAt(level, /*quibMode=*/false);
            view.Begin();
            DrawImage(view, Pen(view, kBlack), distant, {INT32_MIN, 10, 0});
            view.EndAndShow();
            EXPECT_EQ(InkedPixels(view.Read()), 0);

            view.Begin();
            DrawImage(view, Pen(view, kBlack), ordinary, kOrdinaryCorner);
            view.EndAndShow();
            const Picture picture = view.Read();
            EXPECT_EQ(MismatchedTexels(picture, ordinary, kOrdinaryCorner), 0);
            EXPECT_EQ(InkedPixels(picture), 4);
            KeepPicture(picture, "after_distant_image");
            Close(view);
        }
    }
}

using UploadTextures3D = Actions3DTest;
INSTANTIATE_TEST_SUITE_P(, UploadTextures3D, ::testing::Values(ApiSetup{kDx12, false}, ApiSetup{kDx12, true}),
                         ::testing::PrintToStringParamName());

TEST_P(UploadTextures3D, UploadsImagesOfOneRoundedSizeIntoOneEntry) {
    View3D& view = OpenAt(Level::Medium, /*quibMode=*/false);
    const TestImage first(100, 30, [](int column, int) { return uint32_t(2 * column) << 8; });
    const TestImage second(120, 50, [](int, int row) { return uint32_t(4 * row); });
    const uint64_t key = uint64_t{128} << 32 | 64;
    for (const TestImage* image : {&first, &second}) {
        view.Begin();
        DrawImage(view, Pen(view, kBlack), *image, {0, 47, 0});
        view.EndAndShow();
        const Picture picture = view.Read();
        EXPECT_EQ(MismatchedTexels(picture, *image, {0, 47, 0}), 0);
        const auto& entries = DriverOf(view).UploadTextureEntries();
        ASSERT_EQ(entries.size(), 1u);
        ASSERT_TRUE(entries.contains(key));
        EXPECT_EQ(entries.at(key).current->Width(), 128u);
        EXPECT_EQ(entries.at(key).current->Height(), 64u);
    }
}

/// A texture that the device refuses lets go of the upload textures of other sizes before it is asked for again.
TEST_P(UploadTextures3D, ARefusedTextureEmptiesTheUploadEntriesAndIsAskedForAgain) {
    View3D& view = OpenAt(Level::Medium, /*quibMode=*/false);
    const TestImage first(100, 30, [](int column, int) { return uint32_t(2 * column) << 8; });
    const TestImage second(20, 10, [](int column, int row) { return uint32_t(10 * column + row) << 16; });
    const auto draw = [&](const TestImage& image) {
        view.Begin();
        DrawImage(view, Pen(view, kBlack), image, {0, 47, 0});
        view.EndAndShow();
        EXPECT_EQ(MismatchedTexels(view.Read(), image, {0, 47, 0}), 0);
    };
    draw(first);
    const auto& entries = DriverOf(view).UploadTextureEntries();
    EXPECT_TRUE(entries.contains(uint64_t{128} << 32 | 64));

    QRN::Diagnostics::SetFaults({.refusedTextures = 1});
    draw(second);
    EXPECT_EQ(QRN::Diagnostics::PendingFaults().refusedTextures, 0u);
    QRN::Diagnostics::SetFaults({});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries.contains(uint64_t{64} << 32 | 64));
}

/// The device reports 256 texels as its largest side before the driver first asks.
struct LargestImageSide256 {
    LargestImageSide256() { QRN::Diagnostics::SetFaults({.maxTextureSize = 256}); }
};

class CappedImageDraw3D : public LargestImageSide256, public Actions3DTest {
protected:
    ~CappedImageDraw3D() override { QRN::Diagnostics::SetFaults({}); }
};
INSTANTIATE_ON_EVERY_SETUP(CappedImageDraw3D);

/// A 300 x 10 image wider than any texture the device makes is resampled into a smaller one (256 x 10 or 256 x 8), yet
/// its quad still covers all its pixels: the last 64 columns, in the window, are the image's one colour up to the last
/// column and the last row, none the border's, and no write leaves its texture.
TEST_P(CappedImageDraw3D, AnImageWiderThanTheDeviceCoversAllItsPixels) {
    std::vector<std::string> exceeded;
    QRN::Diagnostics::SetListener([&exceeded](const QRN::Diagnostics::Event& event) {
        if (event.kind == QRN::Diagnostics::EventKind::LimitExceeded)
            exceeded.push_back(event.detail);
    });
    const TestImage image(300, 10, [](int, int) { return 0x0000C800u; });
    constexpr ZT_DCI_Point kCorner{-236, 20, 0};
    for (const bool quibMode : {false, true}) {
        SCOPED_TRACE(quibMode);
        View3D& view = OpenAt(Level::Medium, quibMode);
        view.Begin();
        DrawImage(view, Pen(view, kBlack), image, kCorner);
        view.EndAndShow();
        const Picture picture = view.Read();
        EXPECT_EQ(MismatchedTexels(picture, image, kCorner), 0);
        EXPECT_EQ(InkedPixels(picture), 64 * 10);
        KeepPicture(picture, quibMode ? "capped_hq" : "capped_engine");
        Close(view);
    }
    QRN::Diagnostics::SetListener({});
    EXPECT_THAT(exceeded, testing::IsEmpty());
}

/// When the engine releases its device resources the upload textures go with them; the images drawn after it restores
/// show their own pixels, and each release and restore leaves no engine object behind.
TEST_P(UploadTextures3D, ImagesAfterTheEngineReleasedItsResourcesShowTheirOwnPixelsAndLeaveNothingBehind) {
    View3D& view = OpenAt(Level::Medium, /*quibMode=*/false);
    const auto engine = QRN::Devices::Sys::VirtualDevices().at(0);
    const auto& entries = DriverOf(view).UploadTextureEntries();
    std::optional<size_t> liveAfterFirstCycle;
    for (int cycle = 0; cycle < 3; ++cycle) {
        // More images of one size than its ring holds, so that the ring turns before the release.
        for (int frame = 0; frame < 4; ++frame) {
            const TestImage image(100, 30, [=](int column, int row) {
                return uint32_t(60 * cycle + 15 * frame) << 16 | uint32_t(2 * column) << 8 | uint32_t(8 * row);
            });
            view.Begin();
            DrawImage(view, Pen(view, kBlack), image, {0, 47, 0});
            view.EndAndShow();
            EXPECT_EQ(MismatchedTexels(view.Read(), image, {0, 47, 0}), 0) << cycle << ", " << frame;
        }
        EXPECT_TRUE(entries.contains(uint64_t{128} << 32 | 64));
        engine->ReleaseResources();
        EXPECT_TRUE(entries.empty()) << cycle;
        engine->RestoreResources();

        const size_t live = QRN::Objects::ARefCounted::LiveObjects();
        if (!liveAfterFirstCycle)
            liveAfterFirstCycle = live;
        EXPECT_EQ(live, *liveAfterFirstCycle) << cycle;
    }
}
}  // namespace
}  // namespace Brivant::Graphics::Testing
