// The 3D device's screen copies through the loaded module: read-backs into host images and into placeholders, the image
// target, and the placeholders drawn back, on the 2D pipeline (Quib mode on) and on the engine path.
#include <zarvo/image.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <format>
#include <functional>
#include <future>
#include <iterator>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "../actions/actions_3d_fixture.h"
#include "batches/engine_path_fixture.h"
#include "support/region_match.h"

namespace Brivant::Graphics::Testing {
namespace {

constexpr bool kBothPaths[] = {true, false};
constexpr uint32_t kHalfWhite = 0x80FFFFFF;
/// The region that the copy tests keep and draw back, in host pixels (edges included).
constexpr ZT_Int_Rectangle kKeptRegion{20, 39, 20, 40};
/// The opaque red box that a copy test's section holds first, round the kept region.
constexpr ZT_Int_Rectangle kSectionBox{10, 50, 10, 45};

/// Host pixels `box` (edges included) filled through the polytriangle record.
void DrawBox(View3D& view, const ZT_Rendition& pen, const ZT_Int_Rectangle& box) {
    const float left = box.left - 0.5f, right = box.right + 0.5f, bottom = box.bottom - 0.5f, top = box.top + 0.5f;
    const ZT_Point strip[] = {{left, bottom}, {right, bottom}, {left, top}, {right, top}};
    view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, strip);
}

ZT_Shared_Image Read(View3D& view, const ZT_Rendition& pen, ZT_DCI_Point a, ZT_DCI_Point b, ZT_Raster_Format format,
                     ZT_Shared_Image image = {}) {
    view->draw(ZT_Actions::ReadColorImageDCI, pen, a, b, format, image);
    return image;
}

class ScreenCopies3D : public Actions3DTest {
protected:
    /// The half white pen, with its transparency on, of the sections' translucent boxes.
    static ZT_Rendition TranslucentPen(View3D& view) {
        ZT_Rendition translucent = Pen(view, kHalfWhite);
        translucent.set_transparency(true);
        return translucent;
    }

    /// A long-term section that holds a half white translucent `box` alone.
    static void DrawTranslucentSection(View3D& view, const ZT_Int_Rectangle& box) {
        view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
        DrawBox(view, TranslucentPen(view), box);
        view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
    }

    /// Begins the next picture of `view`: a blue window, and a long-term section left open over it that holds the red
    /// `kSectionBox` and then a half white translucent `translucent` box.
    static void BeginSectionWithBoxes(View3D& view, const ZT_Int_Rectangle& translucent) {
        view.Begin();
        DrawBox(view, Pen(view, kBlue), {-1, 64, -1, 48});
        view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
        DrawBox(view, Pen(view, kRed), kSectionBox);
        DrawBox(view, TranslucentPen(view), translucent);
    }

    /// The next picture of `view`: a blue window and a long-term section that holds a half white translucent `box`
    /// alone.
    Picture PictureOfATranslucentSection(View3D& view, const ZT_Int_Rectangle& box) {
        view.Begin();
        DrawBox(view, Pen(view, kBlue), {-1, 64, -1, 48});
        DrawTranslucentSection(view, box);
        view.EndAndShow();
        return view.Read();
    }

    /// The window's pixels from corner `a` to corner `b`, saved for drawing back.
    ZT_Shared_Image SavedRegion(View3D& view, ZT_DCI_Point a, ZT_DCI_Point b) {
        return Read(view, Pen(view, kBlack), a, b, ZT_Raster_Format::DynamicColor);
    }

    /// A picture of `view` of a red `red` box and a green `green` one, with the window's pixels from corner `a` to
    /// corner `b` saved for drawing back in `saved`.
    Picture PictureWithSavedRegion(View3D& view, const ZT_Int_Rectangle& red, const ZT_Int_Rectangle& green,
                                   ZT_DCI_Point a, ZT_DCI_Point b, ZT_Shared_Image& saved) {
        view.Begin();
        DrawBox(view, Pen(view, kRed), red);
        DrawBox(view, Pen(view, kGreen), green);
        saved = SavedRegion(view, a, b);
        view.EndAndShow();
        return view.Read();
    }

    /// The next picture of `view`: a blue window, and then what `draw` draws.
    static Picture OverBlue(View3D& view, const std::function<void()>& draw) {
        view.Begin();
        DrawBox(view, Pen(view, kBlue), {-1, 64, -1, 48});
        draw();
        view.EndAndShow();
        return view.Read();
    }

    /// Tiles of 3 x 3 pixels over a 64 x 48 window, each of its own colour, so that a picture shifted by a pixel
    /// differs.
    static void DrawTiles(View3D& view) {
        for (int row = 0; row < 16; ++row)
            for (int column = 0; column < 22; ++column) {
                const auto color =
                    static_cast<uint32_t>(0xFF000000 | column * 11 << 16 | row * 15 << 8 | (row + column) * 5);
                DrawBox(view, Pen(view, color), {3 * column, 3 * column + 2, 3 * row, 3 * row + 2});
            }
    }

    /// The window's pixels of `region` (edges included), saved for drawing back.
    ZT_Shared_Image SavedRegion(View3D& view, const ZT_Int_Rectangle& region) {
        return SavedRegion(view, {region.left, region.top, 0}, {region.right, region.bottom, 0});
    }
};
INSTANTIATE_ON_EVERY_SETUP(ScreenCopies3D);

std::string PathName(bool quibMode) {
    return quibMode ? "pipeline" : "engine";
}

// A window placed near the end of an integer's range lies wholly beyond the target: a read-back of it still holds its
// region's device pixels, zeros all, as the part of a region outside the target reads.
TEST_P(ScreenCopies3D, APixelReadBackOfAWindowBeyondTheTargetHoldsItsRegion) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    // Device columns from trunc(kMax * 1.5) to trunc((kMax + 104) * 1.5), rows from trunc((kMax - 1) * 1.5) on.
    for (const auto& [scale, width, height] : {std::tuple{1.0f, 104, 10}, std::tuple{1.5f, 156, 15}}) {
        SCOPED_TRACE(scale);
        View3D& view = OpenAt(Level::Advanced, /*quibMode=*/true, scale);
        view.Begin();
        view.Get(Options::SetViewport)(
            &view.Device(), {.size = {104, 10}, .hostOrigin = {kMax, kMax - 1}, .driverOrigin = {kMax, kMax - 1}});
        const ZT_Shared_Image image = Read(view, Pen(view, kBlack), {0, 9, 0}, {103, 0, 0}, ZT_Raster_Format::RGB32);
        view.Get(Options::SetViewport)(&view.Device(), {.size = {64, 48}, .hostOrigin = {}, .driverOrigin = {}});
        view.EndAndShow();
        ASSERT_TRUE(image);
        const Picture pixels = PixelsOf(image);
        ASSERT_EQ(pixels.Width(), width);
        ASSERT_EQ(pixels.Height(), height);
        EXPECT_EQ(pixels.Count(0), width * height);
        Close(view);
    }
}

// At a backing scale that is not whole, a region's device pixels run from its edges times the scale, rounded down,
// which can be one more than its size times the scale: every one of them comes back.
TEST_P(ScreenCopies3D, ASavedRegionComesBackWhereItWasTaken) {
    for (const float scale : {1.0f, 1.25f, 1.5f, 2.0f}) {
        for (const bool quibMode : kBothPaths) {
            SCOPED_TRACE(PathName(quibMode) + " at scale " + std::to_string(scale));
            View3D& view = OpenAt(Level::Advanced, quibMode, scale);
            ZT_Shared_Image saved;
            const Picture original =
                PictureWithSavedRegion(view, {10, 30, 15, 35}, {25, 50, 25, 45}, {20, 40, 0}, {39, 20, 0}, saved);
            ASSERT_TRUE(saved);
            EXPECT_EQ(saved->format(), ZT_Raster_Format::DynamicColor);
            EXPECT_EQ(saved->width(), 1);
            EXPECT_FALSE(saved->has(ZT_Image_Flag::WholeDevice));

            // Drawn back clipped to the region as well: the clip's size in window pixels holds all its device pixels.
            for (const bool clipped : {false, true}) {
                SCOPED_TRACE(clipped);
                const Picture restored = OverBlue(view, [&] {
                    ZT_Rendition pen = Pen(view, kBlack);
                    if (clipped)
                        pen.set_clip_rectangle({20, 39, 20, 40});
                    view->draw(ZT_Actions::ImageDCI, pen, {20, 40, 0}, saved);
                });
                // Host columns 20..39 and rows 20..40 are target rows 7..27 of the 48.
                const RegionMatch match = MatchRegion(restored, original, {20, 7, 40, 28}, scale, kBlue);
                const auto device = [scale](int edge) { return static_cast<int>(static_cast<float>(edge) * scale); };
                const int inside = (device(40) - device(20)) * (device(28) - device(7));
                EXPECT_EQ(match.inside, inside);
                EXPECT_EQ(match.outside, device(64) * device(48) - inside);
                KeepPicture(restored, PathName(quibMode) + "_x" + std::to_string(scale) + (clipped ? "_clipped" : ""));
            }
            Close(view);
        }
    }
}

/// A sheet of regions saved and put back at every level, partly outside the window, one of a single pixel.
TEST_P(ScreenCopies3D, RegionsComeBackAtEveryLevel) {
    struct Region {
        ZT_DCI_Point from, to;
    };
    constexpr Region kRegions[] = {
        {{2, 45, 0}, {12, 30, 0}}, {{30, 5, 0}, {30, 5, 0}}, {{55, 20, 0}, {70, 2, 0}}, {{20, 50, 0}, {33, 40, 0}}};
    for (const Level level : {Level::Basic, Level::Medium, Level::Advanced, Level::Fallback}) {
        SCOPED_TRACE(static_cast<int>(level));
        View3D& view = OpenAt(level);
        view.Begin();
        DrawBox(view, Pen(view, kRed), {0, 40, 0, 25});
        DrawBox(view, Pen(view, kGreen), {20, 63, 10, 47});
        std::vector<ZT_Shared_Image> saved;
        for (const Region& region : kRegions)
            saved.push_back(Read(view, Pen(view, kBlack), region.from, region.to, ZT_Raster_Format::DynamicColor));
        view.EndAndShow();
        const Picture original = view.Read();

        view.Begin();
        DrawBox(view, Pen(view, kBlue), {-1, 64, -1, 48});
        for (size_t i = 0; i < saved.size(); ++i) {
            ASSERT_TRUE(saved[i]);
            view->draw(ZT_Actions::ImageDCI, Pen(view, kBlack), kRegions[i].from, saved[i]);
        }
        view.EndAndShow();
        const Picture restored = view.Read();
        Picture expected(64, 48, kBlue);
        for (const Region& region : kRegions)
            for (int y = region.to.y; y <= region.from.y; ++y)
                for (int x = region.from.x; x <= region.to.x; ++x)
                    if (x >= 0 && x < 64 && y >= 0 && y < 48)
                        expected.At(x, 47 - y) = original.AtDevice(x, y);
        EXPECT_TRUE(SamePicture(restored, expected));
        KeepPicture(restored, "level_" + std::to_string(static_cast<int>(level)));
        Close(view);
    }
}

TEST_P(ScreenCopies3D, ARegionCutOffOnTheLeftComesBackInItsPlace) {
    for (const bool quibMode : kBothPaths) {
        SCOPED_TRACE(PathName(quibMode));
        View3D& view = OpenAt(Level::Medium, quibMode);
        ZT_Shared_Image saved;
        const Picture original =
            PictureWithSavedRegion(view, {0, 9, 10, 30}, {10, 20, 10, 30}, {-5, 30, 0}, {14, 20, 0}, saved);
        ASSERT_TRUE(saved);

        const Picture restored =
            OverBlue(view, [&] { view->draw(ZT_Actions::ImageDCI, Pen(view, kBlack), {-5, 30, 0}, saved); });
        // Of host columns -5..14 only 0..14 are in the window.
        const RegionMatch match = MatchRegion(restored, original, {0, 17, 15, 28}, 1, kBlue);
        EXPECT_EQ(match.inside, 15 * 11);
        EXPECT_EQ(match.outside, 64 * 48 - 15 * 11);
        Close(view);
    }
}

bool Covers(const ZT_Int_Rectangle& box, int x, int y) {
    return x >= box.left && x <= box.right && y >= box.bottom && y <= box.top;
}

/// While the host copies its long-term image, a region drawn back becomes the background of the next transparency
/// section: what the section draws blends over it, and the resolve keeps it.
TEST_P(ScreenCopies3D, ARegionDrawnBackWhileCopyingTheLongTermImageLiesUnderTheNextSection) {
    // Within the region; its edge pixels, which the two paths cover differently, are not looked at.
    constexpr ZT_Int_Rectangle kOver{25, 34, 25, 34};
    constexpr ZT_Int_Rectangle kOverInside{26, 33, 26, 33};
    constexpr ZT_Int_Rectangle kOverOutside{24, 35, 24, 35};
    for (const bool quibMode : kBothPaths) {
        SCOPED_TRACE(PathName(quibMode));
        View3D& view = OpenAt(Level::Advanced, quibMode);
        TurnOnLists(view);
        view.Begin();
        DrawBox(view, Pen(view, kRed), {10, 30, 15, 35});
        DrawBox(view, Pen(view, kGreen), {25, 50, 25, 45});
        const ZT_Shared_Image saved = SavedRegion(view, kKeptRegion);
        view.EndAndShow();
        const Picture original = view.Read();
        ASSERT_TRUE(saved);

        view.Begin();
        DrawBox(view, Pen(view, kBlue), {-1, 64, -1, 48});
        view.Get(Options::BeginCopyQuibLongTermImage)(&view.Device());
        view->draw(ZT_Actions::ImageDCI, Pen(view, kBlack), {kKeptRegion.left, kKeptRegion.top, 0}, saved);
        view.Get(Options::EndCopyQuibLongTermImage)(&view.Device());
        DrawTranslucentSection(view, kOver);
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture.Enlarged(4), "long_term_copy_" + PathName(quibMode));

        int kept = 0, blended = 0, blue = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const uint32_t pixel = picture.AtDevice(x, y);
                if (!Covers(kKeptRegion, x, y))
                    blue += pixel == kBlue;
                else if (Covers(kOverInside, x, y))
                    blended += ChannelDistance(pixel, BlendOver(kHalfWhite, original.AtDevice(x, y))) <= 2;
                else if (!Covers(kOverOutside, x, y))
                    kept += pixel == original.AtDevice(x, y);
            }
        EXPECT_EQ(kept, 20 * 21 - 12 * 12);
        EXPECT_EQ(blended, 8 * 8);
        EXPECT_EQ(blue, 64 * 48 - 20 * 21);
        Close(view);
    }
}

/// A region or a picture drawn back within a long-term section lies over what the section drew before it, opaque or
/// translucent, and under what it draws after.
TEST_P(ScreenCopies3D, ACopyDrawnBackWithinASectionLiesOverWhatTheSectionDrewBeforeIt) {
    constexpr ZT_Int_Rectangle kWindow{0, 63, 0, 47};
    constexpr ZT_Int_Rectangle kTranslucentBefore{15, 30, 15, 30};
    constexpr ZT_Int_Rectangle kOpaqueAfter{30, 35, 30, 35};
    constexpr ZT_Int_Rectangle kTranslucentAfter{22, 26, 22, 26};
    for (const bool wholePicture : {false, true})
        for (const bool quibMode : kBothPaths) {
            const std::string label = PathName(quibMode) + (wholePicture ? "_picture" : "_region");
            SCOPED_TRACE(label);
            View3D& view = OpenAt(Level::Advanced, quibMode);
            TurnOnLists(view);
            const ZT_Int_Rectangle& kept = wholePicture ? kWindow : kKeptRegion;
            ZT_Shared_Image saved;
            view.Begin();
            DrawBox(view, Pen(view, kGreen), {-1, 64, -1, 48});
            if (wholePicture)
                view->draw(ZT_Actions::CreateImageTarget, saved);
            else
                saved = SavedRegion(view, kKeptRegion);
            view.EndAndShow();
            ASSERT_TRUE(saved);

            BeginSectionWithBoxes(view, kTranslucentBefore);
            view->draw(ZT_Actions::ImageDCI, Pen(view, kBlack), {kept.left, kept.top, 0}, saved);
            DrawBox(view, Pen(view, kRed), kOpaqueAfter);
            DrawBox(view, TranslucentPen(view), kTranslucentAfter);
            view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
            view.EndAndShow();
            const Picture picture = view.Read();
            KeepPicture(picture.Enlarged(4), "in_section_" + label);

            // Inside each box, two pixels from its edges, which the two paths cover a pixel apart.
            const auto inside = [](const ZT_Int_Rectangle& box, int x, int y) {
                return x > box.left + 1 && x < box.right - 1 && y > box.bottom + 1 && y < box.top - 1;
            };
            const auto around = [](const ZT_Int_Rectangle& box, int x, int y) {
                return Covers({box.left - 1, box.right + 1, box.bottom - 1, box.top + 1}, x, y);
            };
            int green = 0, wrongGreen = 0, red = 0, wrongRed = 0, blended = 0, wrongBlended = 0;
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x) {
                    const uint32_t pixel = picture.AtDevice(x, y);
                    if (inside(kOpaqueAfter, x, y)) {
                        (pixel == kRed ? red : wrongRed) += 1;
                    } else if (inside(kTranslucentAfter, x, y)) {
                        (ChannelDistance(pixel, BlendOver(kHalfWhite, kGreen)) <= 2 ? blended : wrongBlended) += 1;
                    } else if (inside(kept, x, y) && !around(kOpaqueAfter, x, y) && !around(kTranslucentAfter, x, y)) {
                        (pixel == kGreen ? green : wrongGreen) += 1;
                    }
                }
            EXPECT_EQ(wrongGreen, 0) << green;
            EXPECT_EQ(wrongRed, 0) << red;
            EXPECT_EQ(wrongBlended, 0) << blended;
            EXPECT_GT(green, 0);
            if (!wholePicture) {
                EXPECT_EQ(picture.AtDevice(12, 12), kRed) << "the section's box before the region, beside it";
            }
            Close(view);
        }
}

/// A copy taken within a long-term section holds what the section drew before it, opaque and translucent: pixels read
/// into memory, a region and the whole picture, each drawn back in a later picture; and the section's own picture has
/// its translucent box blended once.
TEST_P(ScreenCopies3D, ACopyTakenWithinASectionHoldsWhatTheSectionDrewBeforeIt) {
    constexpr ZT_Int_Rectangle kTranslucent{25, 55, 30, 47};
    constexpr ZT_Int_Rectangle kAfter{0, 5, 0, 5};
    const uint32_t overRed = BlendOver(kHalfWhite, kRed);
    for (const bool quibMode : kBothPaths) {
        SCOPED_TRACE(PathName(quibMode));
        View3D& view = OpenAt(Level::Advanced, quibMode);
        TurnOnLists(view);
        BeginSectionWithBoxes(view, kTranslucent);
        const ZT_Shared_Image region = SavedRegion(view, kKeptRegion);
        // Rows 8 to 10 from the window's top, host rows 39 to 37: columns 20 to 22 red, 30 to 32 half white over red.
        const ZT_Shared_Image red = Read(view, Pen(view, kBlack), {20, 8, 0}, {22, 10, 0}, ZT_Raster_Format::RGB32);
        const ZT_Shared_Image blended = Read(view, Pen(view, kBlack), {30, 8, 0}, {32, 10, 0}, ZT_Raster_Format::RGB32);
        ZT_Shared_Image whole;
        view->draw(ZT_Actions::CreateImageTarget, whole);
        DrawBox(view, Pen(view, kGreen), kAfter);
        view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
        view.EndAndShow();
        const Picture section = view.Read();
        KeepPicture(section.Enlarged(4), "section_" + PathName(quibMode));
        ASSERT_TRUE(region && red && blended && whole);

        const auto middle = [](const ZT_Shared_Image& pixels) {
            const ZT_RGB32 pixel = reinterpret_cast<const ZT_RGB32*>(pixels->rows()[1])[1];
            return uint32_t{pixel.a} << 24 | uint32_t{pixel.r} << 16 | uint32_t{pixel.g} << 8 | pixel.b;
        };
        EXPECT_EQ(middle(red), kRed);
        EXPECT_LE(ChannelDistance(middle(blended), overRed), 2) << std::hex << middle(blended);
        EXPECT_EQ(section.AtDevice(30, 20), kRed);
        EXPECT_LE(ChannelDistance(section.AtDevice(40, 40), overRed), 2) << std::hex << section.AtDevice(40, 40);
        EXPECT_EQ(section.AtDevice(2, 2), kGreen);

        view.Begin();
        DrawBox(view, Pen(view, kGreen), {-1, 64, -1, 48});
        view->draw(ZT_Actions::ImageDCI, Pen(view, kBlack), {kKeptRegion.left, kKeptRegion.top, 0}, region);
        view.EndAndShow();
        const Picture regionBack = view.Read();
        KeepPicture(regionBack.Enlarged(4), "region_back_" + PathName(quibMode));
        EXPECT_EQ(regionBack.AtDevice(30, 25), kRed);
        EXPECT_LE(ChannelDistance(regionBack.AtDevice(30, 35), overRed), 2) << std::hex << regionBack.AtDevice(30, 35);

        view.Begin();
        DrawBox(view, Pen(view, kGreen), {-1, 64, -1, 48});
        view->draw(ZT_Actions::ImageDCI, Pen(view, kBlack), {0, 0, 0}, whole);
        view.EndAndShow();
        const Picture wholeBack = view.Read();
        KeepPicture(wholeBack.Enlarged(4), "whole_back_" + PathName(quibMode));
        EXPECT_EQ(wholeBack.AtDevice(30, 20), kRed);
        EXPECT_LE(ChannelDistance(wholeBack.AtDevice(40, 40), overRed), 2) << std::hex << wholeBack.AtDevice(40, 40);
        EXPECT_EQ(wholeBack.AtDevice(2, 2), kBlue) << "drawn after the copy";
        Close(view);
    }
}

/// A region drawn back while a section copies the long-term image within it is the next section's background, and
/// what that section draws after the copy is not: the next picture has the region, and nothing of the box.
TEST_P(ScreenCopies3D, WhatASectionDrawsAfterACopyOfTheLongTermImageWithinItStaysOutOfTheNextPicture) {
    constexpr ZT_Int_Rectangle kRegion{40, 59, 20, 40};
    for (const bool quibMode : kBothPaths) {
        SCOPED_TRACE(PathName(quibMode));
        View3D& view = OpenAt(Level::Advanced, quibMode);
        TurnOnLists(view);
        view.Begin();
        DrawBox(view, Pen(view, kGreen), kRegion);
        const ZT_Shared_Image saved = SavedRegion(view, kRegion);
        view.EndAndShow();
        const Picture original = view.Read();
        ASSERT_TRUE(saved);

        view.Begin();
        view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
        view.Get(Options::BeginCopyQuibLongTermImage)(&view.Device());
        view->draw(ZT_Actions::ImageDCI, Pen(view, kBlack), {kRegion.left, kRegion.top, 0}, saved);
        view.Get(Options::EndCopyQuibLongTermImage)(&view.Device());
        DrawBox(view, Pen(view, kRed), {5, 25, 5, 40});
        view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
        view.EndAndShow();
        const Picture first = view.Read();
        int shown = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                shown += first.AtDevice(x, y) == kRed;
        EXPECT_EQ(shown, 21 * 36) << "the section shows its box";

        const Picture picture = PictureOfATranslucentSection(view, {0, 3, 0, 3});

        int kept = 0, red = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                kept += Covers(kRegion, x, y) && picture.AtDevice(x, y) == original.AtDevice(x, y);
                red += picture.AtDevice(x, y) == kRed;
            }
        if (red != 0)
            KeepPicture(picture.Enlarged(4), "box_after_copy_" + PathName(quibMode));
        EXPECT_EQ(red, 0);
        EXPECT_EQ(kept, 20 * 21);
        Close(view);
    }
}

/// A copy of the long-term image that draws nothing back keeps nothing for the next section, which then starts from
/// its background as ever: not from what a section after the copy drew into the targets, nor from another picture. A
/// region kept after that section comes back in the next one alone, as it would without the copy.
TEST_P(ScreenCopies3D, ACopyOfTheLongTermImageThatKeepsNothingLeavesTheNextSectionItsBackground) {
    // The kept region, in host pixels with its edges, within a green box that the first picture draws outside the
    // section: a box larger by two pixels each way, so that the kept pixels are green whichever way a path takes
    // the box's edges.
    constexpr ZT_Int_Rectangle kKept{40, 55, 30, 40};
    constexpr ZT_Int_Rectangle kGreenBox{38, 57, 28, 42};
    constexpr int kKeptPixels = (55 - 40 + 1) * (40 - 30 + 1);
    for (const Level level : {Level::Fallback, Level::Advanced})
        for (const bool quibMode : kBothPaths)
            for (const bool keep : {false, true}) {
                SCOPED_TRACE(std::format("{} at level {}{}", PathName(quibMode), int(level), keep ? ", kept" : ""));
                // The same two pictures, with and without the copy in the first one's section.
                std::vector<Picture> pictures;
                for (const bool copy : {false, true}) {
                    View3D& view = OpenAt(level, quibMode);
                    TurnOnLists(view);
                    view.Begin();
                    view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
                    if (copy) {
                        view.Get(Options::BeginCopyQuibLongTermImage)(&view.Device());
                        view.Get(Options::EndCopyQuibLongTermImage)(&view.Device());
                    }
                    DrawBox(view, Pen(view, kRed), {5, 25, 5, 40});
                    view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
                    if (keep) {
                        DrawBox(view, Pen(view, kGreen), kGreenBox);
                        view.Get(Options::CopyQuibBackBufferImage)(&view.Device(), {kKept.left, kKept.bottom},
                                                                   {kKept.right, kKept.top});
                    }
                    view.EndAndShow();

                    pictures.push_back(PictureOfATranslucentSection(view, {30, 49, 10, 29}));
                    Close(view);
                }
                // The first picture's opaque box is nowhere in the second, the kept region is there whole, and the
                // copy changes nothing of it.
                int same = 0, red = 0, green = 0;
                for (int y = 0; y < 48; ++y)
                    for (int x = 0; x < 64; ++x) {
                        same += pictures[0].AtDevice(x, y) == pictures[1].AtDevice(x, y);
                        red += pictures[1].AtDevice(x, y) == kRed;
                        green += pictures[1].AtDevice(x, y) == kGreen;
                    }
                if (same != 64 * 48)
                    KeepPicture(pictures[1].Enlarged(4), std::format("copy_keeping_nothing_{}_{}{}", PathName(quibMode),
                                                                     int(level), keep ? "_kept" : ""));
                EXPECT_EQ(red, 0);
                EXPECT_EQ(green, keep ? kKeptPixels : 0);
                EXPECT_EQ(same, 64 * 48);
            }
}

/// Through the 2DI record a placeholder placed above the window comes back from the window's top row.
TEST_P(ScreenCopies3D, ARegionPlacedAboveTheWindowComesBackFromItsTopRow) {
    for (const bool quibMode : kBothPaths) {
        SCOPED_TRACE(PathName(quibMode));
        View3D& view = OpenAt(Level::Medium, quibMode);
        view.Begin();
        DrawBox(view, Pen(view, kRed), {10, 19, 40, 47});
        const ZT_Shared_Image saved = SavedRegion(view, {10, 47, 0}, {19, 40, 0});
        view.EndAndShow();
        const Picture original = view.Read();
        ASSERT_TRUE(saved);

        const Picture restored =
            OverBlue(view, [&] { view->draw(ZT_Actions::Image2DI, Pen(view, kBlack), {10, 60, 0}, saved); });
        // Host rows 47..40 are target rows 0..7: the region is back where it was taken.
        const RegionMatch match = MatchRegion(restored, original, {10, 0, 20, 8}, 1, kBlue);
        EXPECT_EQ(match.inside, 10 * 8);
        EXPECT_EQ(match.outside, 64 * 48 - 10 * 8);
        Close(view);
    }
}

// A region that reaches above the window keeps only its rows inside it; drawn back at the place where it was taken,
// through either image record, those rows come back where they were, though the 2DI record brings a placeholder above
// the window down to its top row.
TEST_P(ScreenCopies3D, ARegionReachingAboveTheWindowComesBackInItsPlace) {
    for (const float scale : {1.0f, 2.0f}) {
        for (const bool quibMode : kBothPaths) {
            View3D& view = OpenAt(Level::Medium, quibMode, scale);
            ZT_Shared_Image saved;
            const Picture original =
                PictureWithSavedRegion(view, {10, 19, 40, 47}, {10, 19, 36, 39}, {10, 55, 0}, {19, 36, 0}, saved);
            ASSERT_TRUE(saved);

            for (const bool twoDI : {true, false}) {
                const std::string label = PathName(quibMode) + (twoDI ? "_2DI" : "_DCI") + "_x" + std::to_string(scale);
                SCOPED_TRACE(label);
                const Picture restored = OverBlue(view, [&] {
                    if (twoDI)
                        view->draw(ZT_Actions::Image2DI, Pen(view, kBlack), {10, 55, 0}, saved);
                    else
                        view->draw(ZT_Actions::ImageDCI, Pen(view, kBlack), {10, 55, 0}, saved);
                });
                KeepPicture(restored, label);
                // Host rows 47..36 are target rows 0..11.
                const RegionMatch match = MatchRegion(restored, original, {10, 0, 20, 12}, scale, kBlue);
                const int inside = int(10 * scale) * int(12 * scale);
                EXPECT_EQ(match.inside, inside);
                EXPECT_EQ(match.outside, int(64 * scale) * int(48 * scale) - inside);
            }
            Close(view);
        }
    }
}

// A region that reaches past the window keeps only what lay on it: drawn back where its cut-off part falls inside the
// window, that part brings nothing back (it showed whatever its target's memory held: stray colours on Direct3D 12),
// at both scales and on both paths.
TEST_P(ScreenCopies3D, ARegionCutOffByTheWindowBringsBackOnlyWhatLayOnIt) {
    for (const float scale : {1.0f, 2.0f}) {
        for (const bool quibMode : kBothPaths) {
            SCOPED_TRACE(PathName(quibMode) + " at scale " + std::to_string(scale));
            View3D& view = OpenAt(Level::Advanced, quibMode, scale);
            view.Begin(kRed);
            // Host columns -5..12 and rows 33..52: 5 columns cut off on the left, 5 rows above the window; columns
            // 50..70 and rows -4..12: 7 columns cut off on the right, 4 rows below.
            const ZT_Shared_Image nearCut = SavedRegion(view, {-5, 52, 0}, {12, 33, 0});
            const ZT_Shared_Image farCut = SavedRegion(view, {50, 12, 0}, {70, -4, 0});
            view.EndAndShow();
            ASSERT_TRUE(nearCut && farCut);

            const Picture restored = OverBlue(view, [&] {
                view->draw(ZT_Actions::ImageDCI, Pen(view, kBlack), {30, 30, 0}, nearCut);
                view->draw(ZT_Actions::ImageDCI, Pen(view, kBlack), {10, 40, 0}, farCut);
            });
            KeepPicture(restored, "cut_by_window_" + PathName(quibMode) + "_x" + std::to_string(scale));
            // Of the first, host columns 0..12 and rows 47..33 come back at columns 35..47 and rows 25..11; of the
            // second, columns 50..63 and rows 12..0 at columns 10..23 and rows 40..28.
            Picture expected(64, 48, kBlue);
            Fill(expected, {35, 47, 11, 25}, kRed);
            Fill(expected, {10, 23, 28, 40}, kRed);
            EXPECT_TRUE(SamePicture(restored, expected.Enlarged(static_cast<int>(scale))));
            Close(view);
        }
    }
}

// A region larger than the window, its corner off the window, keeps all that lay on the window, kept on its own or in a
// target of the whole window, at both scales and on both paths; drawn back, it is cut to the clip rectangle where that
// lies.
TEST_P(ScreenCopies3D, ARegionLargerThanTheWindowBringsBackAllThatLayOnIt) {
    for (const float scale : {1.0f, 2.0f}) {
        for (const bool quibMode : kBothPaths) {
            View3D& view = OpenAt(Level::Advanced, quibMode, scale);
            for (const auto& [wholeDevice, twoDI, at, shift, clip] : kLargerThanTheWindow) {
                const std::string label =
                    std::format("{}_{}{}_at_{}_{}_clip_{}_{}_x{}", PathName(quibMode), wholeDevice ? "whole_" : "",
                                twoDI ? "2DI" : "DCI", at.x, at.y, clip.left, clip.bottom, scale);
                SCOPED_TRACE(label);
                ZT_Shared_Image saved;
                if (wholeDevice) {
                    saved = ZT_Shared_Image(1, 1, ZT_Raster_Format::DynamicColor);
                    saved->set_flag(ZT_Image_Flag::WholeDevice);
                }
                view.Begin();
                DrawBox(view, Pen(view, kRed), {10, 30, 15, 35});
                DrawBox(view, Pen(view, kGreen), {25, 50, 25, 45});
                saved = Read(view, Pen(view, kBlack), kLargerThanTheWindowFrom, kLargerThanTheWindowTo,
                             ZT_Raster_Format::DynamicColor, saved);
                view.EndAndShow();
                const Picture original = view.Read();
                ASSERT_TRUE(saved);

                const Picture restored = OverBlue(view, [&] {
                    ZT_Rendition pen = Pen(view, kBlack);
                    pen.set_clip_rectangle(clip);
                    view->draw(twoDI ? ZT_Actions::Image2DI : ZT_Actions::ImageDCI, pen, at, saved);
                });
                KeepPicture(restored, "larger_" + label);
                EXPECT_TRUE(SamePicture(restored, ShiftedBack(original, shift, scale, kBlue, clip)));
            }
            Close(view);
        }
    }
}

TEST_P(ScreenCopies3D, ARegionLargerThanTheClipIsCutToTheClipsSize) {
    View3D& view = OpenAt(Level::Basic, /*quibMode=*/false);
    view.Begin();
    DrawBox(view, Pen(view, kRed), {-1, 64, -1, 48});
    const ZT_Shared_Image saved = Read(view, Pen(view, kBlack), {0, 47, 0}, {19, 28, 0}, ZT_Raster_Format::Any);
    view.EndAndShow();
    ASSERT_TRUE(saved);

    view.Begin();
    ZT_Rendition clipped = Pen(view, kBlack);
    clipped.set_clip_rectangle({0, 9, 40, 47});
    view->draw(ZT_Actions::ImageDCI, clipped, {0, 47, 0}, saved);
    view.EndAndShow();
    // 10 columns and 8 rows of the 20 x 20 region.
    EXPECT_EQ(view.Read().Count(kRed), 10 * 8);
}

TEST_P(ScreenCopies3D, ARegionOfTheWholeDeviceKeepsItsPlace) {
    View3D& view = OpenAt(Level::Advanced, /*quibMode=*/false);
    ZT_Shared_Image saved(1, 1, ZT_Raster_Format::DynamicColor);
    saved->set_flag(ZT_Image_Flag::WholeDevice);
    view.Begin();
    DrawBox(view, Pen(view, kRed), {-1, 64, -1, 48});
    saved = Read(view, Pen(view, kBlack), {10, 29, 0}, {19, 20, 0}, ZT_Raster_Format::DynamicColor, saved);
    view.EndAndShow();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->has(ZT_Image_Flag::WholeDevice));
    // The placeholder that the host passed in carries the region.
    EXPECT_NE(view.Get(Options::GetTargetFromImage)(saved.get()), nullptr);

    view.Begin();
    ZT_Rendition region = Pen(view, kBlack);
    region.set_clip_rectangle({10, 19, 20, 29});
    view->draw(ZT_Actions::ImageDCI, region, {10, 29, 0}, saved);
    view.EndAndShow();
    Picture expected(64, 48, kWindowColor);
    Fill(expected, {10, 19, 20, 29}, kRed);
    EXPECT_TRUE(SamePicture(view.Read(), expected));
}

// A target of the whole window drawn back with the window's clip brings back what its read-backs wrote, two regions
// side by side saved into it included, and nothing of the texels that none wrote (whatever its memory held: black, or
// stray colours on Direct3D 12): a region wholly off the window brings back nothing of them.
TEST_P(ScreenCopies3D, ARegionOfTheWholeDeviceBringsBackOnlyWhatItsReadBacksWrote) {
    for (const float scale : {1.0f, 2.0f}) {
        for (const bool quibMode : kBothPaths) {
            const std::string label = PathName(quibMode) + "_x" + std::to_string(scale);
            SCOPED_TRACE(label);
            View3D& view = OpenAt(Level::Advanced, quibMode, scale);
            ZT_Shared_Image sideBySide(1, 1, ZT_Raster_Format::DynamicColor);
            sideBySide->set_flag(ZT_Image_Flag::WholeDevice);
            // Regions wholly off the window, beyond its corner and beyond each of its sides, hold none of its pixels.
            std::vector<ZT_Shared_Image> offTheWindow;
            for (size_t i = 0; i < std::size(kOffTheWindow); ++i) {
                offTheWindow.emplace_back(1, 1, ZT_Raster_Format::DynamicColor);
                offTheWindow.back()->set_flag(ZT_Image_Flag::WholeDevice);
            }
            view.Begin();
            DrawBox(view, Pen(view, kRed), {10, 30, 15, 35});
            DrawBox(view, Pen(view, kGreen), {25, 50, 25, 45});
            sideBySide =
                Read(view, Pen(view, kBlack), {10, 29, 0}, {19, 20, 0}, ZT_Raster_Format::DynamicColor, sideBySide);
            sideBySide =
                Read(view, Pen(view, kBlack), {20, 29, 0}, {29, 20, 0}, ZT_Raster_Format::DynamicColor, sideBySide);
            for (size_t i = 0; i < offTheWindow.size(); ++i)
                offTheWindow[i] = Read(view, Pen(view, kBlack), kOffTheWindow[i].a, kOffTheWindow[i].b,
                                       ZT_Raster_Format::DynamicColor, offTheWindow[i]);
            view.EndAndShow();
            const Picture original = view.Read();
            ASSERT_TRUE(sideBySide);
            ASSERT_TRUE(std::ranges::all_of(offTheWindow, [](const ZT_Shared_Image& image) { return bool(image); }));

            const Picture restored = OverBlue(view, [&] {
                ZT_Rendition pen = Pen(view, kBlack);
                pen.set_clip_rectangle(kTheWindow);
                view->draw(ZT_Actions::ImageDCI, pen, {10, 29, 0}, sideBySide);
                for (size_t i = 0; i < offTheWindow.size(); ++i)
                    view->draw(ZT_Actions::ImageDCI, pen, kOffTheWindow[i].a, offTheWindow[i]);
            });
            KeepPicture(restored, "whole_device_" + label);
            EXPECT_TRUE(SamePicture(restored, ShiftedBack(original, 0, scale, kBlue, {10, 29, 20, 29})));
            Close(view);
        }
    }
}

// Host rows count from the window's bottom: once the window has changed, a target of the whole window still brings what
// lay at a host pixel back to that host pixel, by either record, with the region's clip or the window's, and nothing
// else.
TEST_P(ScreenCopies3D, ARegionOfTheWholeDeviceComesBackToItsHostPlaceAfterTheWindowChanges) {
    const ZT_Int_Rectangle& region = kRegionOfAChangedWindow;
    for (const float scale : {1.0f, 2.0f}) {
        for (const bool quibMode : kBothPaths) {
            for (const ChangedWindow& change : kChangedWindows) {
                const auto& [window, resized] = change;
                const std::string label = std::format("{}_{}x{}_at_{}_{}_x{}", PathName(quibMode), window.width,
                                                      window.height, window.x, window.y, scale);
                SCOPED_TRACE(label);
                View3D& view = OpenAt(Level::Advanced, quibMode, scale);
                ZT_Shared_Image saved(1, 1, ZT_Raster_Format::DynamicColor);
                saved->set_flag(ZT_Image_Flag::WholeDevice);
                view.Begin();
                DrawTiles(view);
                saved = Read(view, Pen(view, kBlack), {region.left, region.top, 0}, {region.right, region.bottom, 0},
                             ZT_Raster_Format::DynamicColor, saved);
                view.EndAndShow();
                const Picture tiles = view.Read();
                ASSERT_TRUE(saved);
                if (resized) {
                    view.SetSize(window.width, window.height, scale);
                    Reestablish(view);
                }
                for (const bool twoDI : {false, true}) {
                    for (const ZT_Int_Rectangle& clip : change.Clips(region)) {
                        SCOPED_TRACE(testing::Message() << (twoDI ? "2DI" : "DCI") << ", clip to "
                                                        << (clip.right == region.right ? "the region" : "the window"));
                        view.Begin();
                        DrawBox(view, Pen(view, kBlue), {-1, change.TargetWidth(), -1, change.TargetHeight()});
                        if (!resized)
                            view.Get(Options::SetViewport)(&view.Device(), {.size = {window.width, window.height},
                                                                            .hostOrigin = {window.x, window.y},
                                                                            .driverOrigin = {window.x, window.y}});
                        ZT_Rendition pen = Pen(view, kBlack);
                        pen.set_clip_rectangle(clip);
                        view->draw(twoDI ? ZT_Actions::Image2DI : ZT_Actions::ImageDCI, pen,
                                   {region.left, region.top, 0}, saved);
                        if (!resized)
                            view.Get(Options::SetViewport)(&view.Device(),
                                                           {.size = {64, 48}, .hostOrigin = {}, .driverOrigin = {}});
                        view.EndAndShow();
                        const Picture restored = view.Read();
                        KeepPicture(restored, std::format("whole_device_{}_{}", label, twoDI ? "2DI" : "DCI"));
                        EXPECT_TRUE(SamePicture(restored, AtTheirHostPlace(tiles, region, change, scale, kBlue)));
                    }
                }
                Close(view);
            }
        }
    }
}

// A region read into a target of the whole window while the window lay elsewhere on the target has its window pixels
// elsewhere: once a later read-back into that target is taken from the window placed anew, it brings back only that
// read-back's region, in its place.
TEST_P(ScreenCopies3D, ARegionOfTheWholeDeviceLeavesOutRegionsSavedWhileTheWindowLayElsewhere) {
    constexpr VX_Viewport kPlacedAnew{.size = {40, 40}, .hostOrigin = {20, 4}, .driverOrigin = {20, 4}};
    constexpr VX_Viewport kWholeTarget{.size = {64, 48}, .hostOrigin = {}, .driverOrigin = {}};
    for (const float scale : {1.0f, 2.0f}) {
        for (const bool quibMode : kBothPaths) {
            SCOPED_TRACE(PathName(quibMode) + "_x" + std::to_string(scale));
            View3D& view = OpenAt(Level::Advanced, quibMode, scale);
            ZT_Shared_Image saved(1, 1, ZT_Raster_Format::DynamicColor);
            saved->set_flag(ZT_Image_Flag::WholeDevice);
            view.Begin();
            DrawTiles(view);
            saved = Read(view, Pen(view, kBlack), {13, 37, 0}, {27, 21, 0}, ZT_Raster_Format::DynamicColor, saved);
            view.Get(Options::SetViewport)(&view.Device(), kPlacedAnew);
            saved = Read(view, Pen(view, kBlack), {2, 8, 0}, {8, 2, 0}, ZT_Raster_Format::DynamicColor, saved);
            view.Get(Options::SetViewport)(&view.Device(), kWholeTarget);
            view.EndAndShow();
            const Picture tiles = view.Read();
            ASSERT_TRUE(saved);

            const Picture restored = OverBlue(view, [&] {
                view.Get(Options::SetViewport)(&view.Device(), kPlacedAnew);
                ZT_Rendition pen = Pen(view, kBlack);
                pen.set_clip_rectangle({0, 39, 0, 39});
                view->draw(ZT_Actions::ImageDCI, pen, {0, 39, 0}, saved);
                view.Get(Options::SetViewport)(&view.Device(), kWholeTarget);
            });
            // Window pixels 2..8 x 2..8 of the window placed anew are target columns 22..28 and rows 35..41.
            const RegionMatch match = MatchRegion(restored, tiles, {22, 35, 29, 42}, scale, kBlue);
            const int inside = int(7 * scale) * int(7 * scale);
            EXPECT_EQ(match.inside, inside);
            EXPECT_EQ(match.outside, int(64 * scale) * int(48 * scale) - inside);
            Close(view);
        }
    }
}

TEST_P(ScreenCopies3D, AnImageTargetBringsThePictureBackUntilTheWindowResizes) {
    for (const bool quibMode : kBothPaths) {
        SCOPED_TRACE(PathName(quibMode));
        View3D& view = OpenAt(Level::Advanced, quibMode);
        ZT_Shared_Image saved;
        view.Begin(kRed);
        view->draw(ZT_Actions::CreateImageTarget, saved);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->format(), ZT_Raster_Format::StaticDepth);
        DrawBox(view, Pen(view, kGreen), {-1, 64, -1, 48});
        DrawBox(view, Pen(view, kGreen), {-1, 64, -1, 48});
        view->draw(ZT_Actions::ImageDCI, Pen(view, kBlack), {0, 0, 0}, saved);
        // Drawn after the picture comes back.
        DrawBox(view, Pen(view, kBlue), {0, 9, 0, 9});
        view.EndAndShow();
        const Picture picture = view.Read();
        EXPECT_GT(picture.Count(kBlue), 0);
        EXPECT_EQ(picture.Count(kRed), 64 * 48 - picture.Count(kBlue));

        // Kept again in a later picture, the same target takes the new one.
        view.Begin(kGreen);
        view->draw(ZT_Actions::CreateImageTarget, saved);
        DrawBox(view, Pen(view, kRed), {-1, 64, -1, 48});
        view->draw(ZT_Actions::ImageDCI, Pen(view, kBlack), {0, 0, 0}, saved);
        view.EndAndShow();
        EXPECT_EQ(view.Read().Count(kGreen), 64 * 48);

        view.SetSize(60, 40);
        Reestablish(view);
        view.Begin(kBlue);
        view->draw(ZT_Actions::ImageDCI, Pen(view, kBlack), {0, 0, 0}, saved);
        view.EndAndShow();
        EXPECT_EQ(view.Read().Count(kBlue), 60 * 40);
        Close(view);
    }
}

/// The picture brought back binds the targets anew, which leaves the engine scissoring to the whole target: a strip
/// clipped to the box applied before is still cut to it.
TEST_P(ScreenCopies3D, AStripAfterThePictureComesBackIsCutToItsClip) {
    View3D& view = OpenAt(Level::Advanced, /*quibMode=*/false);
    ZT_Rendition clipped = Pen(view, kRed);
    clipped.set_window_sub_rectangle({5, 19, 0, 47});
    const ZT_Point before[] = {{0, 16}, {48, 16}, {0, 24}, {48, 24}};
    const ZT_Point after[] = {{0, 30}, {48, 30}, {0, 38}, {48, 38}};
    ZT_Shared_Image saved;
    view.Begin();
    view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, clipped, 4, before);
    view->draw(ZT_Actions::CreateImageTarget, saved);
    ASSERT_TRUE(saved);
    view->draw(ZT_Actions::ImageDCI, Pen(view, kBlack), {0, 0, 0}, saved);
    view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, clipped, 4, after);
    view.EndAndShow();
    const Picture picture = view.Read();
    KeepPicture(picture, "clipped_after_restore");
    for (const int x : {0, 4, 5, 12, 19, 20, 30, 47}) {
        const uint32_t expected = x >= 5 && x <= 19 ? kRed : kWindowColor;
        EXPECT_EQ(picture.AtDevice(x, 20), expected) << "before " << x;
        EXPECT_EQ(picture.AtDevice(x, 34), expected) << "after " << x;
    }
    Close(view);
}

TEST_P(ScreenCopies3D, APixelReadBackIsInTheHostsByteOrderAndOpaque) {
    constexpr uint32_t kColor = 0xFF0A141E;  // red 10, green 20, blue 30
    View3D& view = OpenAt(Level::Advanced);
    view.Begin(kColor);
    const ZT_Shared_Image image = Read(view, Pen(view, kBlack), {5, 6, 0}, {7, 5, 0}, ZT_Raster_Format::RGB32);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width(), 3);
    ASSERT_EQ(image->height(), 2);
    EXPECT_EQ(image->format(), ZT_Raster_Format::RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const auto& pixel = reinterpret_cast<const ZT_RGB32*>(image->rows()[y])[x];
            EXPECT_EQ(pixel, (ZT_RGB32{.b = 30, .g = 20, .r = 10, .a = 255}));
        }

    const ZT_Shared_Image old(1, 1, ZT_Raster_Format::RGB32);
    EXPECT_FALSE(Read(view, Pen(view, kBlack), {9, 0, 0}, {8, 5, 0}, ZT_Raster_Format::RGB32, old)) << "reversed";
    EXPECT_FALSE(Read(view, Pen(view, kBlack), {9, 0, 0}, {8, 5, 0}, ZT_Raster_Format::DynamicColor, old));
    EXPECT_FALSE(Read(view, Pen(view, kBlack), {INT32_MIN, INT32_MIN, 0}, {INT32_MAX, INT32_MAX, 0},
                      ZT_Raster_Format::RGB32, old))
        << "too many bytes for an image";
    EXPECT_FALSE(Read(view, Pen(view, kBlack), {0, 0, 0}, {8, 5, 0}, ZT_Raster_Format::Gray8, old));
    view.EndAndShow();
}

/// An offscreen view made after a picture is shown binds its own targets to clear them, and leaves the view before it
/// the current one: what that view reads back, or saves and draws back, is still its own picture.
TEST_P(ScreenCopies3D, AViewMadeOffscreenAfterThePictureLeavesTheReadBacksThePicture) {
    for (const bool quibMode : kBothPaths) {
        SCOPED_TRACE(PathName(quibMode));
        View3D& view = OpenAt(Level::Advanced, quibMode);
        view.Begin(kRed);
        view.EndAndShow();

        View3D& offscreen = Create();
        offscreen->device_options().window_id = nullptr;
        offscreen->set_option("Render Offscreen", true);
        ASSERT_TRUE(offscreen.Establish());
        const ZT_Shared_Image pixels = Read(view, Pen(view, kBlack), {5, 6, 0}, {7, 5, 0}, ZT_Raster_Format::RGB32);
        const ZT_Shared_Image saved = SavedRegion(view, {20, 40, 0}, {39, 20, 0});
        ASSERT_TRUE(pixels);
        EXPECT_EQ(PixelsOf(pixels).Count(kRed), 3 * 2);

        ASSERT_TRUE(saved);
        view.Begin(kBlue);
        view->draw(ZT_Actions::ImageDCI, Pen(view, kBlack), {20, 40, 0}, saved);
        view.EndAndShow();
        Picture expected(64, 48, kBlue);
        Fill(expected, {20, 39, 20, 40}, kRed);
        EXPECT_TRUE(SamePicture(view.Read(), expected));
        Close(offscreen);
        Close(view);
    }
}

TEST_P(ScreenCopies3D, APixelReadBackStartsAtTheScaledCornerAndIsZeroOutsideTheTarget) {
    View3D& view = OpenAt(Level::Advanced, /*quibMode=*/true, 2);
    view.Begin();
    // Host columns 20..39 in every row: device columns 40..79.
    DrawBox(view, Pen(view, kRed), {20, 39, 0, 47});
    const ZT_Shared_Image image = Read(view, Pen(view, kBlack), {20, 10, 0}, {39, 29, 0}, ZT_Raster_Format::RGB32);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width(), 40);
    ASSERT_EQ(image->height(), 40);
    EXPECT_EQ(PixelsOf(image).Count(kRed), 40 * 40);

    // Partly outside the window on the right: zeros there.
    const ZT_Shared_Image edge = Read(view, Pen(view, kBlack), {60, 10, 0}, {67, 11, 0}, ZT_Raster_Format::RGB32);
    view.EndAndShow();
    ASSERT_TRUE(edge);
    const Picture pixels = PixelsOf(edge);
    ASSERT_EQ(pixels.Width(), 16);
    EXPECT_EQ(pixels.Count(0), 8 * 4);
    EXPECT_EQ(pixels.Count(kWindowColor), 8 * 4);
}

// At a backing scale that is not whole, a region's device pixels run from its edges times the scale, rounded down,
// which can be one more than its size times the scale: a read-back holds every one of them, as the picture has them.
TEST_P(ScreenCopies3D, APixelReadBackHoldsEveryDevicePixelOfItsRegionAtAnyScale) {
    // Rows count from the top; the second corner may lie above or below the first.
    const struct {
        ZT_DCI_Point a, b;
    } kRegions[] = {{{1, 1, 0}, {1, 1, 0}},
                    {{3, 2, 0}, {7, 6, 0}},
                    {{5, 14, 0}, {18, 9, 0}},
                    {{11, 30, 0}, {40, 47, 0}},
                    {{0, 0, 0}, {63, 47, 0}}};
    for (const float scale : {1.0f, 1.25f, 1.5f, 1.75f}) {
        SCOPED_TRACE(scale);
        View3D& view = OpenAt(Level::Advanced, /*quibMode=*/true, scale);
        view.Begin();
        DrawTiles(view);
        std::vector<ZT_Shared_Image> images;
        for (const auto& [a, b] : kRegions)
            images.push_back(Read(view, Pen(view, kBlack), a, b, ZT_Raster_Format::RGB32));
        view.EndAndShow();
        const Picture picture = view.Read();

        for (size_t i = 0; i < std::size(kRegions); ++i)
            ExpectReadBackHoldsItsRegion(images[i], picture, kRegions[i].a, kRegions[i].b, scale);
        Close(view);
    }
}

/// A region read into memory and drawn back in the same picture as an image whose top left pixel is the region's, as a
/// host puts back what it saved: its pixels are device pixels and an image's are window pixels, so at a backing scale
/// of 2 device pixel (i, j) of the region comes back as window pixel (i, j) from that corner, 2 x 2 device pixels, and
/// at 1 the picture is as it was. Every device pixel shows that, and the rest of the picture is untouched, on the 2D
/// pipeline and on the engine path.
TEST_P(ScreenCopies3D, PixelsReadBackComeBackAsWindowPixelsOfTheImageDrawnWhereTheyWereRead) {
    // Tiles of 3 x 3 pixels, each of its own colour, crossed by a thin line, so that a pixel moved or read twice shows.
    const auto draw = [](View3D& view) {
        for (int row = 0; row < 16; ++row)
            for (int column = 0; column < 22; ++column) {
                const auto color =
                    static_cast<uint32_t>(0xFF000000 | column * 11 << 16 | row * 15 << 8 | (row + column) * 5);
                DrawBox(view, Pen(view, color), {3 * column, 3 * column + 2, 3 * row, 3 * row + 2});
            }
        const ZT_Point line[] = {{18.5f, 44.5f}, {41.5f, 9.5f}};
        view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, Pen(view, kRed), 2, line);
    };
    // Columns 20 to 39, rows 7 to 27 from the top: the image's top left pixel is host row 47 - 7.
    constexpr ZT_DCI_Point kFirst{20, 7, 0}, kSecond{39, 27, 0};
    for (const int scale : {1, 2}) {
        for (const bool quibMode : kBothPaths) {
            SCOPED_TRACE(PathName(quibMode) + " at scale " + std::to_string(scale));
            View3D& view = OpenAt(Level::Advanced, quibMode, float(scale));
            view.Begin();
            draw(view);
            view.EndAndShow();
            const Picture original = view.Read();

            view.Begin();
            draw(view);
            const ZT_Shared_Image pixels = Read(view, Pen(view, kBlack), kFirst, kSecond, ZT_Raster_Format::RGB32);
            ASSERT_TRUE(pixels);
            ASSERT_EQ(pixels->width(), 20 * scale);
            ASSERT_EQ(pixels->height(), 21 * scale);
            view->draw(ZT_Actions::ImageDCI, Pen(view, kBlack), {kFirst.x, 47 - kFirst.y, 0}, pixels);
            view.EndAndShow();
            const Picture restored = view.Read();
            KeepPicture(restored.Enlarged(4), "drawn_back_" + PathName(quibMode) + "_x" + std::to_string(scale));

            EXPECT_EQ(MisplacedDrawnBackPixels(restored, original, kFirst.x, kFirst.y, pixels->width(),
                                               pixels->height(), scale),
                      0);
            if (scale == 1) {
                EXPECT_TRUE(SamePicture(restored, original));
            }
            Close(view);
        }
    }
}

/// A window placed on its target so that it reaches past the target's edges keeps each of its pixels in place: its
/// rows count from its own bottom edge, not from the target's, and the part off the target is cut there. Tiles drawn
/// in a window of 64 x 48 placed at (7, 1) on the target of 64 x 48, which it passes by a row at the bottom, lie as
/// those drawn a row lower in the host's rows of a window of 64 x 47 placed there, which the target holds whole; one
/// placed at (-5, -3), which passes its left and top edges, as those drawn 5 columns to the left in a window of
/// 59 x 45 at the target's corner. A read-back into memory finds them in the same place. On the 2D pipeline and on the
/// engine path, at backing scales 1 and 2.
TEST_P(ScreenCopies3D, AWindowThatReachesPastItsTargetKeepsItsPixelsInPlace) {
    const struct {
        VX_Viewport reaching, held;
        ZT_Int_XY shift;  ///< Of the host's pixels, from the first window to the second.
    } kWindows[] = {
        {{.size = {64, 48}, .hostOrigin = {7, 1}, .driverOrigin = {7, 1}},
         {.size = {64, 47}, .hostOrigin = {7, 1}, .driverOrigin = {7, 1}},
         {0, -1}},
        {{.size = {64, 48}, .hostOrigin = {-5, -3}, .driverOrigin = {-5, -3}},
         {.size = {59, 45}, .hostOrigin = {}, .driverOrigin = {}},
         {-5, 0}},
    };
    // Columns 10 to 29 and rows 7 to 27 from the top of the target.
    constexpr ZT_DCI_Point kFirst{10, 7, 0}, kSecond{29, 27, 0};
    for (const int scale : {1, 2}) {
        for (const bool quibMode : kBothPaths) {
            for (const auto& [reaching, held, shift] : kWindows) {
                SCOPED_TRACE(std::format("{} at scale {}, a window at ({}, {})", PathName(quibMode), scale,
                                         reaching.driverOrigin.x, reaching.driverOrigin.y));
                View3D& view = OpenAt(Level::Advanced, quibMode, float(scale));
                const auto picture = [&](const VX_Viewport& window, ZT_Int_XY moved, ZT_Shared_Image& pixels) {
                    view.Begin();
                    DrawBox(view, Pen(view, kBlue), {-1, 64, -1, 48});
                    view.Get(Options::SetViewport)(&view.Device(), window);
                    for (int row = 0; row < 16; ++row)
                        for (int column = 0; column < 22; ++column) {
                            const auto color = static_cast<uint32_t>(0xFF000000 | column * 11 << 16 | row * 15 << 8 |
                                                                     (row + column) * 5);
                            ZT_Rendition pen = Pen(view, color);
                            pen.set_clip_rectangle({0, window.size.x - 1, 0, window.size.y - 1});
                            DrawBox(view, pen,
                                    {3 * column + moved.x, 3 * column + 2 + moved.x, 3 * row + moved.y,
                                     3 * row + 2 + moved.y});
                        }
                    // The same target pixels in both windows.
                    const ZT_DCI_Point first{kFirst.x - window.driverOrigin.x, kFirst.y - window.driverOrigin.y, 0};
                    const ZT_DCI_Point second{kSecond.x - window.driverOrigin.x, kSecond.y - window.driverOrigin.y, 0};
                    pixels = Read(view, Pen(view, kBlack), first, second, ZT_Raster_Format::RGB32);
                    view.Get(Options::SetViewport)(&view.Device(),
                                                   {.size = {64, 48}, .hostOrigin = {}, .driverOrigin = {}});
                    view.EndAndShow();
                    return view.Read();
                };
                ZT_Shared_Image reachingPixels, heldPixels;
                const Picture drawn = picture(reaching, {}, reachingPixels);
                const Picture expected = picture(held, shift, heldPixels);
                KeepPicture(drawn,
                            std::format("reaching_{}_x{}_at_{}", PathName(quibMode), scale, reaching.driverOrigin.x));
                EXPECT_TRUE(SamePicture(drawn, expected));
                ASSERT_TRUE(reachingPixels && heldPixels);
                EXPECT_TRUE(SamePicture(PixelsOf(reachingPixels), PixelsOf(heldPixels))) << "the read-backs";
                Close(view);
            }
        }
    }
}

/// With four samples a pixel, a region read into memory holds the resolved pixels of the picture, and the image target
/// brings the whole picture back as it was, at backing scales 1 and 2, on the 2D pipeline and on the engine path.
TEST_P(ScreenCopies3D, PixelsReadBackAndThePictureComeBackAtFourSamples) {
    fourSamples = true;
    for (const float scale : {1.0f, 2.0f}) {
        for (const bool quibMode : kBothPaths) {
            SCOPED_TRACE(PathName(quibMode) + " at scale " + std::to_string(scale));
            View3D& view = OpenAt(Level::Advanced, quibMode, scale);
            view.Begin();
            DrawBox(view, Pen(view, kRed), {10, 30, 15, 35});
            // A slanted edge, whose pixels the samples share between green and the window.
            const ZT_Point slanted[] = {{25, 25}, {50, 25}, {25, 45}};
            view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kGreen), 3, slanted);
            // Rows from the top: the host rows 20 to 40 of the window.
            const ZT_Shared_Image pixels =
                Read(view, Pen(view, kBlack), {20, 7, 0}, {39, 27, 0}, ZT_Raster_Format::RGB32);
            ZT_Shared_Image target;
            view->draw(ZT_Actions::CreateImageTarget, target);
            view.EndAndShow();
            const Picture original = view.Read();
            // Not one colour or two: the edge's pixels were resolved.
            EXPECT_GT(std::ranges::count_if(
                          original.Pixels(),
                          [](uint32_t pixel) { return pixel != kWindowColor && pixel != kRed && pixel != kGreen; }),
                      0);
            ExpectReadBackHoldsItsRegion(pixels, original, {20, 7, 0}, {39, 27, 0}, scale);
            ASSERT_TRUE(target);

            view.Begin();
            DrawBox(view, Pen(view, kBlue), {-1, 64, -1, 48});
            view->draw(ZT_Actions::ImageDCI, Pen(view, kBlack), {0, 0, 0}, target);
            view.EndAndShow();
            EXPECT_TRUE(SamePicture(view.Read(), original));
            Close(view);
        }
    }
}

TEST_P(ScreenCopies3D, ARefusedCopyAttachesNothingAndLeavesTheFrameToOthers) {
    View3D& view = OpenAt(Level::Advanced, /*quibMode=*/false);
    view.Begin();
    DrawBox(view, Pen(view, kRed), {-1, 64, -1, 48});

    // Each refusal is for the copy that comes next: the copies queued before have run by then.
    const ZT_Device_Handle handle{&view.Device()};
    const auto refuse = [&](uint32_t copies) {
        view.Get(Options::FlushAndWait)(&handle, true);
        QRN::Diagnostics::Faults faults;
        faults.refusedRasterCopies = copies;
        QRN::Diagnostics::SetFaults(faults);
    };
    refuse(1);
    EXPECT_FALSE(Read(view, Pen(view, kBlack), {0, 9, 0}, {9, 0, 0}, ZT_Raster_Format::DynamicColor));
    EXPECT_EQ(QRN::Diagnostics::PendingFaults().refusedRasterCopies, 0u);

    // Into a placeholder's own target the copy is tried once more, with a new one.
    const ZT_Shared_Image saved = SavedRegion(view, {0, 9, 0}, {9, 0, 0});
    ASSERT_TRUE(saved);
    refuse(1);
    const ZT_Shared_Image again =
        Read(view, Pen(view, kBlack), {0, 9, 0}, {9, 0, 0}, ZT_Raster_Format::DynamicColor, saved);
    ASSERT_TRUE(again);
    EXPECT_NE(view.Get(Options::GetTargetFromImage)(again.get()), nullptr);
    refuse(2);
    EXPECT_FALSE(Read(view, Pen(view, kBlack), {0, 9, 0}, {9, 0, 0}, ZT_Raster_Format::DynamicColor, again));
    EXPECT_EQ(again->cached_data(), nullptr);

    refuse(1);
    ZT_Shared_Image kept;
    view->draw(ZT_Actions::CreateImageTarget, kept);
    EXPECT_FALSE(kept) << "a placeholder of a picture that was not kept";

    // The frame mutex is free for another thread as soon as each action is done.
    VX_StatusRequest request;
    auto other = std::async(std::launch::async, [&] {
        view.Status(VX_Status::Lock, request);
        view.Status(VX_Status::Unlock, request);
    });
    view.EndAndShow();
    EXPECT_EQ(other.wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

TEST_P(ScreenCopies3D, TheTargetOfAPlaceholderIsFoundThroughItsImageAlone) {
    View3D& view = OpenAt(Level::Advanced, /*quibMode=*/false, 2);
    const auto target = view.Get(Options::GetTargetFromImage);
    view.Begin();
    const ZT_Shared_Image saved = SavedRegion(view, {20, 40, 0}, {39, 20, 0});
    view.EndAndShow();
    ASSERT_TRUE(saved);
    const QRN::Devices::ATarget* held = target(saved.get());
    ASSERT_NE(held, nullptr);
    // In device pixels.
    EXPECT_EQ(held->Description().width, 40u);
    EXPECT_EQ(held->Description().height, 42u);

    EXPECT_EQ(target(nullptr), nullptr);
    const ZT_Shared_Image plain(2, 2, ZT_Raster_Format::RGB32);
    EXPECT_EQ(target(plain.get()), nullptr);
    // Other cached data under the 3D device's shared tag is not taken for a region.
    struct Impostor final : ZT_Cached_Data {
        using ZT_Cached_Data::ZT_Cached_Data;
    };
    plain->set_cached_data(std::make_unique<Impostor>(saved->cached_data()->type_tag()));
    EXPECT_EQ(target(plain.get()), nullptr);

    // A placeholder that the host keeps past its driver lets go of its target with the driver.
    Close(view);
    EXPECT_EQ(saved->cached_data(), nullptr);
}

/// The same in the test's own process, where the engine's lists of targets and the driver's of placeholders show.
using ScreenCopyTargets = EnginePathTest;
INSTANTIATE_ON_EVERY_SETUP(ScreenCopyTargets);

TEST_P(ScreenCopyTargets, APlaceholderHoldsOneTargetForAsLongAsTheHostKeepsIt) {
    VX_Global& global = VX_Driver::Global();
    QRN::Devices::TargetCache& targets = global.device.engine->Caches().Targets();
    Begin();
    const size_t before = targets.Count();
    const auto read = [&](ZT_Shared_Image& image) {
        Driver().ReadColorImage({0, 9, 0}, {9, 0, 0}, ZT_Raster_Format::DynamicColor, image);
    };

    // A refused copy gives the new region's target back at once.
    GetDrawThreadQueue().FlushDrawThread();
    QRN::Diagnostics::Faults faults;
    faults.refusedRasterCopies = 1;
    QRN::Diagnostics::SetFaults(faults);
    ZT_Shared_Image image;
    read(image);
    EXPECT_FALSE(image);
    EXPECT_EQ(targets.Count(), before);

    read(image);
    ASSERT_TRUE(image);
    EXPECT_EQ(targets.Count(), before + 1);
    EXPECT_TRUE(global.caches.Holds(image));
    EXPECT_TRUE(Driver().ReadBackImages().contains(image.get()));
    // Read into again, it keeps its target.
    read(image);
    EXPECT_EQ(targets.Count(), before + 1);

    image = {};
    EXPECT_EQ(targets.Count(), before);
    EXPECT_TRUE(Driver().ReadBackImages().empty());

    read(image);
    ASSERT_TRUE(image);
    EndAndRead();
    // Kept by the host past the driver, it lets go of what went with the driver as the driver goes.
    DestroyDriver();
    EXPECT_EQ(image->cached_data(), nullptr);
    image = {};
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
