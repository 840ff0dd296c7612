// Images that come back while the host draws a triangle primitive for the 3D device: drawn row by row as dots.
#include <qrn/diagnostics.h>
#include <zarvo/material.h>
#include <zarvo/standard_draw.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "actions_3d_fixture.h"
#include "support/colors.h"
#include "support/guarded_bytes.h"
#include "support/upward_rows.h"

namespace Brivant::Graphics::Testing {
namespace {

class ImageRows3D : public Actions3DTest {
protected:
    /// The picture of `raster`'s image drawn under `pen`: handed back by the host's own routine for a polytriangle
    /// elsewhere in the window, or, where not `fromHost`, through the image record on its own.
    Picture DrawnImage(View3D& view, const ZT_Rendition& pen, const ZT_Face_Raster& raster, bool fromHost = true) {
        if (!fromHost)
            return Drawn(view, ZT_Actions::Image, pen, raster.start, raster.end, raster.row_bytes, raster.pixels,
                         nullptr);
        const ZT_Point strip[] = {{40, 10}, {50, 10}, {40, 20}};
        ZD_Set_Face_Raster(&raster);
        Picture picture = Drawn(view, ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 3, strip);
        ZD_Set_Face_Raster(nullptr);
        return picture;
    }

    /// `raster`'s image as `DrawnImage` draws it under a black pen with the image face.
    Picture DrawnImage(View3D& view, const ZT_Face_Raster& raster, bool fromHost) {
        ZT_Rendition pen = Pen(view, kBlack);
        pen.set_face_mode(static_cast<ZT_Face_Mode>(raster.face_mode));
        return DrawnImage(view, pen, raster, fromHost);
    }
};
INSTANTIATE_ON_EVERY_SETUP(ImageRows3D);

/// Where an image is drawn: the level, whether the gate to the 2D pipeline is open, and whether the host hands it back.
std::string ImagePlace(Level level, bool quibMode, bool fromHost) {
    return std::string(NameOf(level)) + (quibMode ? ", gate open" : ", gate closed") +
           (fromHost ? ", from the host's routine" : ", on its own");
}

/// A hatch pattern that the host fills through the image record.
constexpr auto kImageFace = static_cast<ZT_Face_Mode>(0);
constexpr uint32_t kStride = 20;
constexpr int kRows = 4;
constexpr int kColumns = 4;

uint32_t PixelAt(int row, int column) {
    return 0xFF000000 | uint32_t(50 * column + 10 * row) << 16 | 200;
}

TEST_P(ImageRows3D, DrawsImagesFromTheHostsTriangleRoutinesAsDots) {
    // Five pixels a row, of which four are the image's; the third of the second row is transparent, and the second of
    // the third row half covering.
    std::array<uint32_t, kStride / 4 * kRows> pixels{};
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column)
            pixels[row * kStride / 4 + column] = PixelAt(row, column);
    }
    pixels[1 * kStride / 4 + 2] &= 0x00FFFFFF;
    pixels[2 * kStride / 4 + 1] = 0x80000000 | (pixels[2 * kStride / 4 + 1] & 0x00FFFFFF);
    const ZT_Face_Raster raster{.face_mode = int32_t(kImageFace),
                                .start = {10, 10, 0},
                                .end = {13, 7, 0},
                                .row_bytes = kStride,
                                .pixels = pixels.data()};
    ZD_Set_Face_Raster(&raster);

    View3D& view = OpenAt(Level::Medium);
    const ZT_Point strip[] = {{40, 10}, {50, 10}, {40, 20}};
    for (const bool transparency : {true, false}) {
        SCOPED_TRACE(transparency);
        ZT_Rendition pen = Pen(view, kBlack);
        pen.set_face_mode(kImageFace);
        pen.set_transparency(transparency);

        const Picture picture = Drawn(view, ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 3, strip);
        EXPECT_EQ(Routines(), std::vector<std::string>{"ZD_Standard_Draw_DC_Polytriangle"});
        // Dots, not an uploaded image.
        EXPECT_TRUE(Entries().empty());
        int drawn = 0;
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                const bool hidden = transparency && row == 1 && column == 2;
                const uint32_t pixel = picture.AtDevice(10 + column, 10 - row);
                if (transparency && row == 2 && column == 1) {
                    // A translucent rendition keeps the pixel's alpha: 128/255 of it over the window.
                    for (const int shift : {0, 8, 16}) {
                        const double over = double(PixelAt(row, column) >> shift & 0xFF);
                        const double under = double(kWindowColor >> shift & 0xFF);
                        EXPECT_NEAR(double(pixel >> shift & 0xFF), (over * 128 + under * 127) / 255, 1.0) << shift;
                    }
                } else {
                    EXPECT_EQ(pixel, hidden ? kWindowColor : PixelAt(row, column)) << row << ", " << column;
                }
            }
        }
        for (const uint32_t pixel : picture.Pixels())
            drawn += pixel != kWindowColor;
        EXPECT_EQ(drawn, transparency ? 15 : 16);
    }
    ZD_Set_Face_Raster(nullptr);
}

/// Where a window unit is two device pixels each way, each pixel of an image that the host hands back covers the four
/// device pixels of its window pixel, as the image record's quad does, through the 2D pipeline (Quib mode on, the
/// draw-order byte set) and on the engine path, with draw order and without; where the units are pixels, its one.
/// Without draw order the engine path puts a dot a row higher, as it does the host's own dots, at every scale.
TEST_P(ImageRows3D, CoverTheDevicePixelsOfTheirWindowPixelsAtEveryBackingScale) {
    struct Way {
        bool quibMode;
        bool drawOrder;
        const char* name;
        int up;  ///< Window rows.
    };
    constexpr Way kWays[] = {{true, true, "2D pipeline", 0},
                             {false, true, "engine path, draw order", 0},
                             {true, false, "engine path, no draw order", 1}};
    std::array<uint32_t, kRows * kColumns> pixels{};
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column)
            pixels[row * kColumns + column] = PixelAt(row, column);
    }
    constexpr ZT_DCI_Point kStart{10, 10, 0};
    const ZT_Face_Raster raster{.face_mode = int32_t(kImageFace),
                                .start = kStart,
                                .end = {kStart.x + kColumns - 1, kStart.y - kRows + 1, 0},
                                .row_bytes = 4 * kColumns,
                                .pixels = pixels.data()};
    for (const int scale : {1, 2}) {
        for (const Level level : {Level::Basic, Level::Medium, Level::Advanced}) {
            for (const Way& way : kWays) {
                SCOPED_TRACE(std::string(NameOf(level)) + ", scale " + std::to_string(scale) + ", " + way.name);
                drawOrder = way.drawOrder;
                View3D& view = OpenAt(level, way.quibMode, float(scale));
                ZT_Rendition pen = Pen(view, kBlack);
                pen.set_face_mode(kImageFace);
                const Picture picture = DrawnImage(view, pen, raster);
                const int misplaced = MisplacedDevicePixels(picture, scale, [&](int x, int y) {
                    const int column = x - kStart.x;
                    const int row = kStart.y + way.up - y;
                    const bool inside = column >= 0 && column < kColumns && row >= 0 && row < kRows;
                    return inside ? PixelAt(row, column) : kWindowColor;
                });
                EXPECT_EQ(misplaced, 0);
                EXPECT_EQ(InkedPixels(picture), kRows * kColumns * scale * scale);
                KeepPicture(picture.Enlarged(4), way.name);
                Close(view);
            }
        }
    }
}

/// Rows that the host pads to a stride that is not a whole number of pixels: the row routine steps by the stride
/// rounded down to whole pixels, so its rows stay on pixel boundaries; the quad and the engine path read each row where
/// the stride puts it. The image's colour bytes differ from one another, so a row read from the wrong place shows.
TEST_P(ImageRows3D, StepsPaddedRowsByWholePixelsOnlyOnTheRowRoutine) {
    constexpr uint32_t kPaddedStride = 18;
    constexpr uint32_t kRoundedStride = 16;
    const auto offset = [](uint32_t stride, int row, int column) {
        return stride * uint32_t(row) + 4 * uint32_t(column);
    };
    alignas(4) std::array<uint8_t, kPaddedStride * kRows> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(37 * i + 11);
    // Opaque wherever either stride puts a pixel: the engine path blends its quad by the texels' alphas.
    for (const uint32_t stride : {kPaddedStride, kRoundedStride}) {
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column)
                bytes[offset(stride, row, column) + 3] = 0xFF;
        }
    }
    const auto texel = [&](uint32_t stride, int row, int column) {
        uint32_t pixel;
        std::memcpy(&pixel, bytes.data() + offset(stride, row, column), sizeof pixel);
        return pixel;
    };
    constexpr ZT_DCI_Point kStart{10, 10, 0};
    constexpr ZT_DCI_Point kEnd{13, 7, 0};
    const ZT_Face_Raster raster{.face_mode = int32_t(kImageFace),
                                .start = kStart,
                                .end = kEnd,
                                .row_bytes = kPaddedStride,
                                .pixels = bytes.data()};

    for (const Level level : {Level::Basic, Level::Medium, Level::Advanced}) {
        for (const bool quibMode : {true, false}) {
            View3D& view = OpenAt(level, quibMode);
            for (const bool fromHost : {true, false}) {
                SCOPED_TRACE(ImagePlace(level, quibMode, fromHost));
                const Picture picture = DrawnImage(view, raster, fromHost);
                const uint32_t stride = quibMode && fromHost ? kRoundedStride : kPaddedStride;
                for (int row = 0; row < kRows; ++row) {
                    for (int column = 0; column < kColumns; ++column)
                        EXPECT_EQ(picture.AtDevice(kStart.x + column, kStart.y - row), texel(stride, row, column))
                            << row << ", " << column;
                }
                EXPECT_EQ(InkedPixels(picture), kRows * kColumns);
            }
            Close(view);
        }
    }
}

/// The host's rows as the image record reads them, on every path: from the host's routine (rows as dots), the 2D
/// pipeline's quad, the engine path and the Fallback level. Each image's bytes end where readable memory ends, so an
/// action that read past the host's last row would fault. Rows of at least the image's width (here padded, the last
/// one unpadded) are drawn where the stride puts them; rows shorter than the image's width, and no pixels, are refused
/// on every path: nothing is drawn.
TEST_P(ImageRows3D, RefusesRowsShorterThanTheImageOnEveryPath) {
    constexpr ZT_DCI_Point kStart{10, 10, 0};
    constexpr ZT_DCI_Point kEnd{10 + kColumns - 1, 10 - kRows + 1, 0};
    constexpr uint32_t kRowBytes = 4 * kColumns;
    constexpr uint32_t kPaddedStride = kRowBytes + 4;
    constexpr uint32_t kShortStride = kRowBytes / 2;
    const GuardedBytes padded((kRows - 1) * kPaddedStride + kRowBytes);
    const GuardedBytes shortRows(kRows * kShortStride);
    ASSERT_TRUE(padded.Guarded() && shortRows.Guarded());
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column)
            padded.Put(row * kPaddedStride + 4 * column, PixelAt(row, column));
    }
    for (size_t i = 0; i < shortRows.size(); i += 4)
        shortRows.Put(i, PixelAt(0, 0));

    struct Case {
        const char* name;
        int32_t stride;
        const void* pixels;
        bool drawn;
    };
    const Case cases[] = {{"padded rows", kPaddedStride, padded.data(), true},
                          {"rows of half the width", kShortStride, shortRows.data(), false},
                          {"no pixels", kRowBytes, nullptr, false}};

    for (const Level level : {Level::Basic, Level::Medium, Level::Advanced, Level::Fallback}) {
        for (const bool quibMode : {true, false}) {
            View3D& view = OpenAt(level, quibMode);
            for (const bool fromHost : {true, false}) {
                for (const Case& image : cases) {
                    SCOPED_TRACE(ImagePlace(level, quibMode, fromHost) + ", " + image.name);
                    const ZT_Face_Raster raster{.face_mode = int32_t(kImageFace),
                                                .start = kStart,
                                                .end = kEnd,
                                                .row_bytes = image.stride,
                                                .pixels = image.pixels};
                    const Picture picture = DrawnImage(view, raster, fromHost);
                    // The host's routine draws its strip elsewhere, or nothing: only the image's place counts.
                    int inked = 0;
                    for (int row = 0; row < kRows; ++row) {
                        for (int column = 0; column < kColumns; ++column) {
                            const uint32_t pixel = picture.AtDevice(kStart.x + column, kStart.y - row);
                            inked += pixel != kWindowColor;
                            if (image.drawn) {
                                EXPECT_EQ(pixel, PixelAt(row, column)) << row << ", " << column;
                            }
                        }
                    }
                    EXPECT_EQ(inked, image.drawn ? kRows * kColumns : 0);
                    if (!fromHost) {
                        EXPECT_EQ(InkedPixels(picture), image.drawn ? kRows * kColumns : 0);
                    }
                }
            }
            Close(view);
        }
    }
}

/// An image whose rows run upward in memory, as a bottom-up host image's do, with a negative stride: on every path it
/// shows its top row at the top. Its rows are padded to a stride that is not a whole number of pixels, which the row
/// routine rounds toward the rows (down in size), and the quad and the engine path take as it is. Nothing outside the
/// rows is read: a stride taken as unsigned would read four gigabytes past them for each row.
TEST_P(ImageRows3D, ShowsRowsThatRunUpwardInMemoryTopRowFirstOnEveryPath) {
    constexpr int32_t kPaddedStride = 18;
    constexpr int32_t kRoundedStride = 16;
    const UpwardRows rows(kRows, kPaddedStride);
    ASSERT_TRUE(rows.Ready());
    const auto at = [&](int32_t stride, int row, int column) { return rows.Pixels() - stride * row + 4 * column; };
    for (size_t i = 0; i < rows.Size(); ++i)
        rows.Low()[i] = std::byte(37 * i + 11);
    for (const int32_t stride : {kPaddedStride, kRoundedStride}) {
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column)
                at(stride, row, column)[3] = std::byte{0xFF};
        }
    }
    const auto texel = [&](int32_t stride, int row, int column) {
        uint32_t pixel;
        std::memcpy(&pixel, at(stride, row, column), sizeof pixel);
        return pixel;
    };
    constexpr ZT_DCI_Point kStart{10, 10, 0};
    constexpr ZT_DCI_Point kEnd{13, 7, 0};
    ZT_Face_Raster raster{.face_mode = int32_t(kImageFace), .start = kStart, .end = kEnd, .pixels = rows.Pixels()};
    raster.row_bytes = rows.Stride();

    for (const Level level : {Level::Basic, Level::Medium, Level::Advanced, Level::Fallback}) {
        for (const bool quibMode : {true, false}) {
            View3D& view = OpenAt(level, quibMode);
            for (const bool fromHost : {true, false}) {
                SCOPED_TRACE(ImagePlace(level, quibMode, fromHost));
                const Picture picture = DrawnImage(view, raster, fromHost);
                const bool rounded = quibMode && fromHost && level != Level::Fallback;
                const int32_t stride = rounded ? kRoundedStride : kPaddedStride;
                for (int row = 0; row < kRows; ++row) {
                    for (int column = 0; column < kColumns; ++column)
                        EXPECT_EQ(picture.AtDevice(kStart.x + column, kStart.y - row), texel(stride, row, column))
                            << row << ", " << column;
                }
                EXPECT_EQ(rows.StrayReads(), 0);
            }
            Close(view);
        }
    }
}

/// An image that the host hands back at the limits of the integer coordinates, its last row at the lowest y and its
/// last column at the highest x: the walk over its rows and columns ends at them, and reads no row past its last.
/// Its pixels are transparent, so that a walk that went on would read what lies beyond them and draw it, while the
/// image itself draws nothing.
TEST_P(ImageRows3D, EndAtTheLastRowAndColumnOfAnImageAtTheIntegerLimits) {
    constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
    constexpr int32_t kLeast = std::numeric_limits<int32_t>::min();
    const std::array<uint32_t, 4> pixels = {PixelAt(0, 0) & 0x00FFFFFF, PixelAt(0, 1) & 0x00FFFFFF,
                                            PixelAt(1, 0) & 0x00FFFFFF, PixelAt(1, 1) & 0x00FFFFFF};
    const ZT_Face_Raster raster{.face_mode = int32_t(kImageFace),
                                .start = {kMost - 1, kLeast + 1, 0},
                                .end = {kMost, kLeast, 0},
                                .row_bytes = 8,
                                .pixels = pixels.data()};
    ZD_Set_Face_Raster(&raster);
    const ZT_Point strip[] = {{40, 10}, {50, 10}, {40, 20}};
    for (const Level level : {Level::Basic, Level::Advanced}) {
        SCOPED_TRACE(NameOf(level));
        View3D& view = OpenAt(level);
        ZT_Rendition pen = Pen(view, kBlack);
        pen.set_face_mode(kImageFace);
        pen.set_transparency(true);
        const Picture picture = Drawn(view, ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 3, strip);
        EXPECT_EQ(Routines(), std::vector<std::string>{"ZD_Standard_Draw_DC_Polytriangle"});
        EXPECT_EQ(InkedPixels(picture), 0);
        Close(view);
    }
    ZD_Set_Face_Raster(nullptr);
}

/// An image that the host hands back with a glow-kind rendition while it draws a triangle primitive: each of its dots
/// glows, as a dot of that rendition does. The engine path draws the image (Quib mode off).
TEST_P(ImageRows3D, DrawsTheDotsOfAGlowingImageAsGlowPoints) {
    constexpr int kLength = 5;
    constexpr int kRow = 30;
    constexpr int kFirst = 10;
    constexpr uint32_t kGlowWidth = 3;
    std::array<uint32_t, kLength> row{};
    for (int column = 0; column < kLength; ++column)
        row[column] = PixelAt(0, column);
    View3D& view = OpenAt(Level::Medium, /*quibMode=*/false);
    // The host's own strip lies away from the image.
    const ZT_Point strip[] = {{50, 5}, {60, 5}, {50, 10}};
    ZT_Rendition hatch = Pen(view, kBlack);
    hatch.set_face_mode(kImageFace);

    for (const uint32_t flags : {ZT_Glow::kNoGlowPoints, 0u}) {
        SCOPED_TRACE(flags);
        ZT_Rendition glowing = Pen(view, kBlack);
        glowing.set_material(ZT_Glow_Material(ZT_Glow{Rgb(kBlue), Rgb(kGreen), kGlowWidth, flags}));
        bool handed = false;
        const ZT_Routine_Observer observer([&](std::string_view routine, const ZT_Rendition&) {
            if (routine == "ZD_Standard_Draw_DC_Polytriangle" && !std::exchange(handed, true))
                view->draw(ZT_Actions::Image, glowing, ZT_DCI_Point{kFirst, kRow, 0},
                           ZT_DCI_Point{kFirst + kLength - 1, kRow, 0}, uint32_t(4 * kLength), row.data(), nullptr);
        });
        const Picture picture = Drawn(view, ZT_Actions::Polytriangle<ZT_Space::kDC>, hatch, 3, strip);
        ASSERT_TRUE(handed);
        KeepPicture(picture.Enlarged(8), flags ? "glow_dots_plain" : "glow_dots");

        // Left of the host's strip, every pixel that is inked is in the glow colour, within one box, but the core of
        // the last glow point, which no later glow covers: the pixel of its dot, in the dot's colour.
        const int last = kFirst + kLength - 1;
        int inked = 0, glow = 0;
        PixelBox box{64, 48, 0, 0};
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 40; ++x) {
                const uint32_t pixel = picture.AtDevice(x, y);
                if (pixel == kWindowColor)
                    continue;
                ++inked;
                glow += pixel == kBlue;
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                       std::max(box.bottom, y + 1)};
            }
        EXPECT_EQ(glow, flags ? inked : inked - 1);
        if (!flags) {
            EXPECT_EQ(picture.AtDevice(last, kRow), row[kLength - 1]);
        }
        // No glow points: each dot is a plain dot in the glow colour. Otherwise each dot's glow point is a square of
        // half side glow width less a half pixel, 2.5 pixels: it takes the 5 x 5 pixel centres around the dot.
        const int reach = flags ? 0 : 2;
        EXPECT_EQ(box.Width(), kLength + 2 * reach);
        EXPECT_EQ(box.Height(), 1 + 2 * reach);
        EXPECT_EQ(inked, box.Width() * box.Height());
        if (flags) {
            EXPECT_EQ(picture.AtDevice(kFirst, kRow), kBlue);
        }
    }
}

/// A glowing image that the host hands back while it fills a strip in a Direct3D 11 long-term section keeps one run
/// past the section for all its dots: the engine binds the window in place of the section's targets once for a row
/// of eight dots as for a row of two. Each dot's state sync took the section up again, and the dot set it aside
/// again, a composite and a flush per pixel of the image. The row is drawn as outside long-term data, on every API.
TEST_P(ImageRows3D, KeepsOneRunPastTheSectionForTheDotsOfAGlowingImage) {
    constexpr int kRow = 30;
    constexpr int kFirst = 10;
    std::array<uint32_t, 8> row{};
    for (size_t column = 0; column < row.size(); ++column)
        row[column] = PixelAt(0, int(column));
    const ZT_Point strip[] = {{50, 5}, {60, 5}, {50, 10}};
    for (const Level level : {Level::Advanced, Level::Fallback}) {
        SCOPED_TRACE(NameOf(level));
        View3D& view = OpenAt(level, /*quibMode=*/false);
        TurnOnLists(view);
        ZT_Rendition hatch = Pen(view, kBlack);
        hatch.set_face_mode(kImageFace);
        ZT_Rendition glowing = Pen(view, kBlack);
        glowing.set_material(ZT_Glow_Material(ZT_Glow{Rgb(kBlue), Rgb(kGreen), 3}));
        const auto draw = [&](bool longTerm, int length, int& reopened) {
            const std::thread::id host = std::this_thread::get_id();
            reopened = 0;
            bool handed = false;
            const ZT_Routine_Observer observer([&](std::string_view routine, const ZT_Rendition&) {
                if (routine == "ZD_Standard_Draw_DC_Polytriangle" && !std::exchange(handed, true))
                    view->draw(ZT_Actions::Image, glowing, ZT_DCI_Point{kFirst, kRow, 0},
                               ZT_DCI_Point{kFirst + length - 1, kRow, 0}, uint32_t(4 * length), row.data(), nullptr);
            });
            view.Begin();
            view.InLongTermDataIf(longTerm, [&] {
                QRN::Diagnostics::SetListener([&](const QRN::Diagnostics::Event& event) {
                    if (event.kind == QRN::Diagnostics::EventKind::AfterFrameOpen && std::this_thread::get_id() == host)
                        ++reopened;
                });
                view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, hatch, 3, strip);
                QRN::Diagnostics::SetListener({});
            });
            view.EndAndShow();
            EXPECT_TRUE(handed);
            return view.Read();
        };
        int outsideReopened = 0, twoReopened = 0, eightReopened = 0;
        const Picture outside = draw(false, 8, outsideReopened);
        draw(true, 2, twoReopened);
        const Picture inside = draw(true, 8, eightReopened);
        KeepPicture(inside.Enlarged(8), std::string(NameOf(level)) + "_glowing_image_in_long_term_data");
        EXPECT_TRUE(SamePicture(inside, outside, 2));
        EXPECT_EQ(eightReopened, twoReopened);
        // The glow a row below the dots.
        EXPECT_EQ(inside.AtDevice(kFirst + 3, kRow - 1), kBlue);
        Close(view);
    }
}

/// An image larger than the window on every side, handed back by the host's routine under a translucent rendition:
/// every device pixel shows its window pixel's pixel of the image, blended once by its alpha, a transparent one the
/// window, on the 2D pipeline and on the engine path at every level and backing scale, although the image's dots fill
/// several batches and most of them lie beyond the window.
TEST_P(ImageRows3D, FillTheWindowFromAnImageBeyondItsEdgesAtEveryBackingScale) {
    constexpr int kWide = 130;
    constexpr int kHigh = 60;
    constexpr ZT_DCI_Point kStart{-33, 52, 0};
    const auto alphaAt = [](int row, int column) -> uint32_t {
        switch ((row + 2 * column) % 7) {
            case 0: return 0;
            case 1: return 0x80;
            default: return 0xFF;
        }
    };
    const auto at = [&](int row, int column) {
        return alphaAt(row, column) << 24 | uint32_t(column * 2) << 16 | uint32_t(row * 4) << 8 |
               uint32_t((row + column) & 0xFF);
    };
    std::vector<uint32_t> pixels(size_t(kWide) * kHigh);
    for (int row = 0; row < kHigh; ++row)
        for (int column = 0; column < kWide; ++column)
            pixels[size_t(row) * kWide + column] = at(row, column);
    // What the window pixel (x, y) shows: the image's pixel over the window by its alpha.
    const auto shown = [&](int x, int y) {
        const int row = kStart.y - y;
        const int column = x - kStart.x;
        return BlendOver(at(row, column), kWindowColor);
    };
    const ZT_Face_Raster raster{.face_mode = int32_t(kImageFace),
                                .start = kStart,
                                .end = {kStart.x + kWide - 1, kStart.y - kHigh + 1, 0},
                                .row_bytes = 4 * kWide,
                                .pixels = pixels.data()};
    for (const int scale : {1, 2}) {
        for (const Level level : {Level::Basic, Level::Medium, Level::Advanced, Level::Fallback}) {
            for (const bool quibMode : {true, false}) {
                SCOPED_TRACE(std::string(NameOf(level)) + ", scale " + std::to_string(scale) +
                             (quibMode ? ", gate open" : ", gate closed"));
                View3D& view = OpenAt(level, quibMode, float(scale));
                ZT_Rendition pen = Pen(view, kBlack);
                pen.set_face_mode(kImageFace);
                pen.set_transparency(true);
                const Picture picture = DrawnImage(view, pen, raster);
                EXPECT_EQ(PixelsApartFrom(picture, [&](int x, int y) { return shown(x / scale, y / scale); }), 0);
                KeepPicture(picture.Enlarged(2), quibMode ? "beyond_edges_open" : "beyond_edges_closed");
                Close(view);
            }
        }
    }
}

/// An image one pixel wide, each of its rows a single dot: an opaque pixel, a transparent one and a half-covering one,
/// under a rendition with and without transparency, at every level on both paths. Without transparency every pixel is
/// drawn opaque; with it the transparent pixel leaves the window and the half-covering one blends.
TEST_P(ImageRows3D, DrawRowsOfOnePixelAsTheirOnlyDot) {
    const std::array<uint32_t, 3> column = {0xFF2040C0, 0x0060A020, 0x80E01060};
    constexpr ZT_DCI_Point kStart{20, 30, 0};
    const ZT_Face_Raster raster{.face_mode = int32_t(kImageFace),
                                .start = kStart,
                                .end = {kStart.x, kStart.y - 2, 0},
                                .row_bytes = 4,
                                .pixels = column.data()};
    for (const Level level : {Level::Basic, Level::Medium, Level::Advanced, Level::Fallback}) {
        for (const bool quibMode : {true, false}) {
            for (const bool transparency : {false, true}) {
                SCOPED_TRACE(std::string(NameOf(level)) + (quibMode ? ", gate open" : ", gate closed") +
                             (transparency ? ", translucent" : ", opaque"));
                View3D& view = OpenAt(level, quibMode);
                ZT_Rendition pen = Pen(view, kBlack);
                pen.set_face_mode(kImageFace);
                pen.set_transparency(transparency);
                const Picture picture = DrawnImage(view, pen, raster);
                for (int row = 0; row < 3; ++row) {
                    const uint32_t pixel = column[row];
                    const uint32_t alpha = transparency ? pixel >> 24 : 0xFF;
                    const uint32_t shown = picture.AtDevice(kStart.x, kStart.y - row);
                    for (const int shift : {0, 8, 16}) {
                        const double over = double(pixel >> shift & 0xFF);
                        const double under = double(kWindowColor >> shift & 0xFF);
                        EXPECT_NEAR(double(shown >> shift & 0xFF), (over * alpha + under * (255 - alpha)) / 255, 1.0)
                            << row << ", " << shift;
                    }
                }
                // Nothing else but the host's own strip, away to the right.
                int inked = 0;
                for (int y = 0; y < picture.Height(); ++y)
                    for (int x = 0; x < 35; ++x)
                        inked += picture.AtDevice(x, y) != kWindowColor;
                EXPECT_EQ(inked, transparency ? 2 : 3);
                Close(view);
            }
        }
    }
}

/// An image handed back by the host's routine in a long-term section, with and without the per-pixel lists, over an
/// opaque strip drawn before it: each pixel lies over the strip or the window by its alpha, a transparent one leaves
/// what was there, at every level on both paths.
TEST_P(ImageRows3D, LayImagesOverWhatCameBeforeInALongTermSection) {
    constexpr int kWide = 20;
    constexpr int kHigh = 10;
    constexpr ZT_DCI_Point kStart{5, 30, 0};
    const auto at = [](int row, int column) {
        const uint32_t alpha = (row + column) % 3 == 0 ? 0 : (row + column) % 3 == 1 ? 0x80 : 0xFF;
        return alpha << 24 | uint32_t(40 + column * 8) << 8 | uint32_t(30 + row * 20);
    };
    std::vector<uint32_t> pixels(size_t(kWide) * kHigh);
    for (int row = 0; row < kHigh; ++row)
        for (int column = 0; column < kWide; ++column)
            pixels[size_t(row) * kWide + column] = at(row, column);
    const ZT_Face_Raster raster{.face_mode = int32_t(kImageFace),
                                .start = kStart,
                                .end = {kStart.x + kWide - 1, kStart.y - kHigh + 1, 0},
                                .row_bytes = 4 * kWide,
                                .pixels = pixels.data()};
    const ZT_DCI_Point red[] = {{10, 15}, {10, 40}, {30, 15}, {30, 40}};
    const ZT_Point strip[] = {{40, 10}, {50, 10}, {40, 20}};
    const auto expected = [&](int x, int y) {
        const bool inRed = x >= 10 && x < 30 && y >= 15 && y < 40;
        const uint32_t under = inRed ? kRed : kWindowColor;
        const int row = kStart.y - y;
        const int column = x - kStart.x;
        if (row < 0 || row >= kHigh || column < 0 || column >= kWide)
            return under;
        const uint32_t pixel = at(row, column);
        return MixedBy(pixel, under, double(pixel >> 24) / 255);
    };
    // Where the strip's own edges fall between pixels is the strip's affair, not the image's.
    const auto onStripEdge = [](int x, int y) { return x == 10 || x == 30 || y == 15 || y == 40; };
    for (const Level level : {Level::Basic, Level::Medium, Level::Advanced, Level::Fallback}) {
        for (const bool quibMode : {true, false}) {
            for (const bool lists : {false, true}) {
                SCOPED_TRACE(std::string(NameOf(level)) + (quibMode ? ", gate open" : ", gate closed") +
                             (lists ? ", lists" : ", no lists"));
                View3D& view = OpenAt(level, quibMode);
                if (lists)
                    TurnOnLists(view);
                ZT_Rendition pen = Pen(view, kBlack);
                pen.set_face_mode(kImageFace);
                pen.set_transparency(true);
                view.Begin();
                view.InLongTermDataIf(true, [&] {
                    view->draw(ZT_Actions::Polytriangle<ZT_Space::kDCI>, Pen(view, kRed), 4, red);
                    ZD_Set_Face_Raster(&raster);
                    view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 3, strip);
                    ZD_Set_Face_Raster(nullptr);
                });
                view.EndAndShow();
                const Picture picture = view.Read();
                int wrong = 0;
                for (int y = 0; y < picture.Height(); ++y)
                    for (int x = 0; x < 35; ++x)
                        if (!onStripEdge(x, y) && ChannelDistance(picture.AtDevice(x, y), expected(x, y)) > 2 &&
                            ++wrong <= 4)
                            ADD_FAILURE() << "(" << x << ", " << y << ") " << std::hex << picture.AtDevice(x, y)
                                          << " where " << expected(x, y);
                EXPECT_EQ(wrong, 0);
                KeepPicture(picture.Enlarged(4),
                            std::string(NameOf(level)) + (quibMode ? "_open" : "_closed") + (lists ? "_lists" : ""));
                Close(view);
            }
        }
    }
}

/// The host-fallback flag is what sends an image to the row routine, so a host routine that throws must not leave it
/// raised: every later image would be drawn as dots.
TEST_P(ImageRows3D, LowersTheHostFallbackFlagWhenTheHostsRoutineThrows) {
    View3D& view = OpenAt(Level::Medium);
    VX_Driver& driver = DriverOf(view);
    ZT_Rendition hatch = Pen(view, kBlack);
    hatch.set_face_mode(kImageFace);
    const ZT_Point strip[] = {{40, 10}, {50, 10}, {40, 20}};
    bool raisedInside = false;
    const ZT_Routine_Observer observer([&](std::string_view routine, const ZT_Rendition&) {
        if (routine != "ZD_Standard_Draw_DC_Polytriangle")
            return;
        raisedInside = driver.IsHostFallbackRunning();
        throw std::runtime_error("the host's fill failed");
    });

    view.Begin();
    EXPECT_THROW(view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, hatch, 3, strip), std::runtime_error);
    EXPECT_TRUE(raisedInside);
    EXPECT_FALSE(driver.IsHostFallbackRunning());
    view.EndAndShow();
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
