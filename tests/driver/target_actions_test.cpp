// The actions on the targets as a whole: clears, read-backs, and saved colours and depths.
#include <zarvo/contour_set.h>

#include <algorithm>
#include <format>
#include <functional>
#include <iterator>
#include <limits>
#include <tuple>
#include <vector>

#include "support/colors.h"
#include "support/driver_fixture.h"
#include "support/region_match.h"

namespace Brivant::Graphics::Testing {
namespace {

void DrawBox(View& view, const ZT_Int_Rectangle& box, uint32_t color) {
    const float left = box.left - 0.5f, right = box.right + 0.5f, bottom = box.bottom - 0.5f, top = box.top + 0.5f;
    const ZT_Point strip[] = {{left, bottom}, {right, bottom}, {left, top}, {right, top}};
    view.Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, view.Pen(color), 4, strip);
}

void ClearWindow(View& view, const ZT_Int_Rectangle& rectangle, uint32_t color) {
    ZT_Rendition window = view.Pen(color);
    window.set_window_color(ZT_RGB32::from_argb(color));
    window.set_window_rectangle(rectangle);
    view.Draw(ZT_Actions::Window, window);
}

/// Tiles of 3 x 3 pixels over the window, each of its own colour, so that a picture shifted by a pixel differs.
uint32_t TileColor(int column, int row) {
    return static_cast<uint32_t>(0xFF000000 | column * 11 << 16 | row * 15 << 8 | (row + column) * 5);
}

void DrawTiles(View& view) {
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 22; ++column)
            DrawBox(view, {3 * column, 3 * column + 2, 3 * row, 3 * row + 2}, TileColor(column, row));
}

ZT_Shared_Image Read(View& view, ZT_DCI_Point a, ZT_DCI_Point b, ZT_Raster_Format format, ZT_Shared_Image image = {}) {
    view.Draw(ZT_Actions::ReadColorImageDCI, view.Pen(kRed), a, b, format, image);
    return image;
}

class TargetActions : public DriverTest {
protected:
    /// A picture of a red `red` box and a green `green` one, with the window's pixels from corner `a` to corner `b`
    /// saved for drawing back in `saved`.
    Picture PictureWithSavedRegion(const ZT_Int_Rectangle& red, const ZT_Int_Rectangle& green, ZT_DCI_Point a,
                                   ZT_DCI_Point b, ZT_Shared_Image& saved) {
        return Render([&](View& view) {
            DrawBox(view, red, kRed);
            DrawBox(view, green, kGreen);
            saved = Read(view, a, b, ZT_Raster_Format::DynamicColor);
        });
    }

    /// The next picture: a blue window, and then what `draw` draws.
    Picture OverBlue(const std::function<void(View&)>& draw) {
        return Render([&](View& view) {
            DrawBox(view, {0, 63, 0, 47}, kBlue);
            draw(view);
        });
    }
};
INSTANTIATE_ON_EVERY_API(TargetActions);

// A clear of a part of the window takes the window's pixels and no others, as the other device's does, at every
// backing scale: the cleared quad lay on the centres of the pixels beside it, and took in the column to its left and
// the row above it ({9, 29, 5, 20} for {10, 29, 5, 19}), pixels of whatever lies beside the window there.
TEST_P(TargetActions, APartialClearTakesTheWindowsPixelsAndNoOthers) {
    for (const int scale : {1, 2}) {
        Open({.backingScale = float(scale)});
        Picture expected(64, 48, kBlue);
        Fill(expected, {10, 29, 5, 19}, kGreen);
        Fill(expected, {40, 44, 30, 34}, kRed);
        ForEachLevel([&] {
            const Picture picture = Render([](View& view) {
                DrawBox(view, {0, 63, 0, 47}, kBlue);
                ClearWindow(view, {10, 29, 5, 19}, kGreen);
                DrawBox(view, {40, 44, 30, 34}, kRed);
            });
            EXPECT_TRUE(SamePicture(picture, expected.Enlarged(scale))) << "at " << scale << " device pixels a unit";
        });
    }
}

TEST_P(TargetActions, APartialClearNeedsNoPrimitiveBeforeIt) {
    Picture expected(64, 48, kWindowColor);
    Fill(expected, {10, 29, 5, 19}, kGreen);
    Fill(expected, {40, 44, 30, 34}, kRed);
    ForEachLevel([&] {
        const Picture picture = Render([](View& view) {
            ClearWindow(view, {10, 29, 5, 19}, kGreen);
            DrawBox(view, {40, 44, 30, 34}, kRed);
        });
        EXPECT_TRUE(SamePicture(picture, expected));
    });

    const Picture onePixelShort = Render([](View& view) { ClearWindow(view, {0, 62, 1, 47}, kGreen); });
    EXPECT_EQ(onePixelShort.Count(kGreen), 64 * 48);
}

// A window action whose rendition carries a clip region paints the window's colour inside the region alone: the
// pixels of the window outside it keep what was drawn there, as the other device's window action leaves them. The
// whole window rectangle was cleared, 2,537 pixels of the blue beside the region lost.
TEST_P(TargetActions, AWindowUnderAClipRegionIsPaintedInsideTheRegionOnly) {
    // A region of window pixels 20 to 60 and 0 to 9, and another beyond the window on every side.
    const ZT_Contour_Set rightOfThePart({{{19.5f, -0.5f}, {60.5f, -0.5f}, {60.5f, 9.5f}, {19.5f, 9.5f}}});
    const ZT_Contour_Set beyondTheWindow(
        {{{-100.5f, -100.5f}, {200.5f, -100.5f}, {200.5f, 200.5f}, {-100.5f, 200.5f}}});
    constexpr ZT_Int_Rectangle kPart{10, 29, 5, 14};
    const struct {
        const char* name;
        const ZT_Contour_Set& region;
        ZT_Int_Rectangle window;
        ZT_Int_Rectangle painted;
    } cases[] = {
        {"a part, a region right of it", rightOfThePart, kPart, {20, 29, 5, 9}},
        {"a part, a region beyond the window", beyondTheWindow, kPart, kPart},
        {"the whole window, a region right of the part", rightOfThePart, {0, 63, 0, 47}, {20, 60, 0, 9}},
    };
    for (const float scale : {1.0f, 2.0f}) {
        Open({.backingScale = scale});
        ForEachLevel([&] {
            for (const auto& [name, region, window, painted] : cases) {
                const Picture picture = Render([&](View& view) {
                    DrawBox(view, {0, 63, 0, 47}, kBlue);
                    ZT_Rendition clipped = view.Pen(kGreen);
                    clipped.set_window_color(ZT_RGB32::from_argb(kGreen));
                    clipped.set_window_rectangle(window);
                    clipped.set_complex_clip(region);
                    view.Draw(ZT_Actions::Window, clipped);
                });
                Picture expected(64, 48, kBlue);
                Fill(expected, painted, kGreen);
                EXPECT_TRUE(SamePicture(picture, expected.Enlarged(int(scale))))
                    << name << ", at " << scale << " device pixels a unit";
            }
        });
    }
}

// A clear of the whole window lies over what the picture drew before it, as a clear of a part does: the clear went to
// the target at once, and the strip that the renderers still held was drawn over it (0 of 3,072 pixels cleared).
TEST_P(TargetActions, AClearOfTheWholeWindowLiesOverWhatThePictureDrewBeforeIt) {
    ForEachLevel([&] {
        for (const ZT_Int_Rectangle& whole : {ZT_Int_Rectangle{0, 63, 0, 47}, ZT_Int_Rectangle{0, 62, 1, 47}}) {
            const Picture picture = Render([&](View& view) {
                DrawBox(view, {5, 50, 5, 40}, kBlue);
                ClearWindow(view, whole, kGreen);
            });
            EXPECT_EQ(picture.Count(kGreen), 64 * 48) << whole.right << ", " << whole.bottom;
        }
    });
}

TEST_P(TargetActions, AReadBackCountsRowsFromTheTopAndIsZeroOutsideTheTarget) {
    Render([](View& view) {
        DrawBox(view, {60, 63, 45, 47}, kRed);

        const Picture corner = PixelsOf(Read(view, {58, -1}, {65, 3}, ZT_Raster_Format::RGB32));
        Picture expected(8, 5, 0);
        Fill(expected, {0, 5, 0, 3}, kWindowColor);
        Fill(expected, {2, 5, 1, 3}, kRed);
        EXPECT_EQ(corner, expected);

        EXPECT_EQ(PixelsOf(Read(view, {-900, 700}, {-899, 701}, ZT_Raster_Format::RGB32)), Picture(2, 2, 0));

        const ZT_Shared_Image old(1, 1, ZT_Raster_Format::RGB32);
        EXPECT_FALSE(Read(view, {9, 0}, {8, 5}, ZT_Raster_Format::RGB32, old)) << "no columns";
        EXPECT_FALSE(Read(view, {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, ZT_Raster_Format::RGB32, old));
        EXPECT_FALSE(Read(view, {0, 0}, {8, 5}, ZT_Raster_Format::Gray8, old)) << "not a format that is served";
    });
}

TEST_P(TargetActions, ASavedSurfaceComesBackInALaterPicture) {
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        Open({.backingScale = scale});
        ZT_Shared_Image saved;
        const Picture original = Render([&](View& view) {
            saved = Read(view, {0, 47}, {63, 0}, ZT_Raster_Format::Any);
            DrawBox(view, {5, 20, 5, 40}, kRed);
            EXPECT_EQ(Read(view, {0, 47}, {63, 0}, ZT_Raster_Format::DynamicColor, saved), saved) << "is reused";
        });
        ASSERT_EQ(saved->format(), ZT_Raster_Format::DynamicColor);
        EXPECT_EQ(original.Count(kRed), 16 * 36 * scale * scale);

        // A position above the window is brought down to its top row.
        const Picture restored = Render([&](View& view) {
            DrawBox(view, {30, 40, 30, 40}, kGreen);
            view.Draw(ZT_Actions::Image2DI, view.Pen(kRed), {0, 90}, saved);
        });
        EXPECT_TRUE(SamePicture(restored, original));
    }
}

TEST_P(TargetActions, AWholeDeviceSurfaceKeepsARegionInItsPlace) {
    ZT_Shared_Image saved(1, 1, ZT_Raster_Format::DynamicColor);
    saved->set_flag(ZT_Image_Flag::WholeDevice);
    Render([&](View& view) {
        DrawBox(view, {0, 63, 0, 47}, kRed);
        saved = Read(view, {10, 29}, {19, 20}, ZT_Raster_Format::DynamicColor, saved);
    });
    EXPECT_TRUE(saved->has(ZT_Image_Flag::WholeDevice));

    const Picture restored = Render([&](View& view) {
        ZT_Rendition region = view.Pen(kRed);
        region.set_clip_rectangle({10, 19, 20, 29});
        view.Draw(ZT_Actions::ImageDCI, region, {10, 29}, saved);
    });
    Picture expected(64, 48, kWindowColor);
    Fill(expected, {10, 19, 20, 29}, kRed);
    EXPECT_TRUE(SamePicture(restored, expected));
}

// A surface of the whole device drawn back with the window's clip brings back what its read-backs wrote, two regions
// side by side saved into it included, and nothing of the texels that none wrote: a region wholly off the window
// brings back nothing of them.
TEST_P(TargetActions, AWholeDeviceSurfaceBringsBackOnlyWhatItsReadBacksWrote) {
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        Open({.backingScale = scale});
        ZT_Shared_Image sideBySide(1, 1, ZT_Raster_Format::DynamicColor);
        sideBySide->set_flag(ZT_Image_Flag::WholeDevice);
        // Regions wholly off the window, beyond its corner and beyond each of its sides, hold none of its pixels.
        std::vector<std::pair<ZT_DCI_Point, ZT_Shared_Image>> offTheWindow;
        for (const OffTheWindow& region : kOffTheWindow) {
            offTheWindow.emplace_back(region.a, ZT_Shared_Image(1, 1, ZT_Raster_Format::DynamicColor));
            offTheWindow.back().second->set_flag(ZT_Image_Flag::WholeDevice);
        }
        const Picture tiles = Render([&](View& view) {
            DrawTiles(view);
            sideBySide = Read(view, {10, 29}, {19, 20}, ZT_Raster_Format::DynamicColor, sideBySide);
            sideBySide = Read(view, {20, 29}, {29, 20}, ZT_Raster_Format::DynamicColor, sideBySide);
            for (size_t i = 0; i < offTheWindow.size(); ++i)
                offTheWindow[i].second = Read(view, kOffTheWindow[i].a, kOffTheWindow[i].b,
                                              ZT_Raster_Format::DynamicColor, offTheWindow[i].second);
        });
        ASSERT_TRUE(sideBySide);
        const Picture restored = OverBlue([&](View& view) {
            ZT_Rendition pen = view.Pen(kRed);
            pen.set_clip_rectangle(kTheWindow);
            view.Draw(ZT_Actions::ImageDCI, pen, {10, 29}, sideBySide);
            for (const auto& [at, image] : offTheWindow) {
                ASSERT_TRUE(image);
                view.Draw(ZT_Actions::ImageDCI, pen, at, image);
            }
        });
        EXPECT_TRUE(SamePicture(restored, ShiftedBack(tiles, 0, scale, kBlue, {10, 29, 20, 29})));
    }
}

// A window placed near the end of an integer's range lies wholly beyond the target: a read-back of it still holds its
// region's device pixels, zeros all, as the part of a region outside the target reads.
TEST_P(TargetActions, AReadBackOfAWindowBeyondTheTargetHoldsItsRegion) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    // Device columns from trunc(kMax * 1.5) to trunc((kMax + 104) * 1.5), rows from trunc((kMax - 1) * 1.5) on.
    for (const auto& [scale, width, height] : {std::tuple{1.0f, 104, 10}, std::tuple{1.5f, 156, 15}}) {
        SCOPED_TRACE(scale);
        Open({.backingScale = scale});
        Render([&](View& view) {
            view.Get(Options::SetViewport)(&view.Device(), {{104, 10}, {kMax, kMax - 1}, {kMax, kMax - 1}});
            const ZT_Shared_Image image = Read(view, {0, 9}, {103, 0}, ZT_Raster_Format::RGB32);
            view.Get(Options::SetViewport)(&view.Device(), {{64, 48}, {0, 0}, {0, 0}});
            ASSERT_TRUE(image);
            const Picture pixels = PixelsOf(image);
            ASSERT_EQ(pixels.Width(), width);
            ASSERT_EQ(pixels.Height(), height);
            EXPECT_EQ(pixels.Count(0), width * height);
        });
    }
}

// At a backing scale that is not whole, a region's device pixels run from its edges times the scale, rounded down,
// which can be one more than its size times the scale: every one of them comes back.
TEST_P(TargetActions, ASavedRegionComesBackWhereItWasTaken) {
    for (const float scale : {1.0f, 1.25f, 1.5f, 2.0f}) {
        SCOPED_TRACE(scale);
        Open({.backingScale = scale});
        ZT_Shared_Image saved;
        const Picture original = PictureWithSavedRegion({10, 30, 15, 35}, {25, 50, 25, 45}, {20, 40}, {39, 20}, saved);
        ASSERT_TRUE(saved);
        // Drawn back clipped to the region as well: the clip's size in window pixels holds all its device pixels.
        for (const bool clipped : {false, true}) {
            SCOPED_TRACE(clipped);
            const Picture restored = OverBlue([&](View& view) {
                ZT_Rendition pen = view.Pen(kRed);
                if (clipped)
                    pen.set_clip_rectangle({20, 39, 20, 40});
                view.Draw(ZT_Actions::ImageDCI, pen, {20, 40}, saved);
            });
            // Host columns 20..39 and rows 20..40 are target rows 7..27 of the 48.
            const RegionMatch match = MatchRegion(restored, original, {20, 7, 40, 28}, scale, kBlue);
            const auto device = [scale](int edge) { return static_cast<int>(static_cast<float>(edge) * scale); };
            const int inside = (device(40) - device(20)) * (device(28) - device(7));
            EXPECT_EQ(match.inside, inside);
            EXPECT_EQ(match.outside, device(64) * device(48) - inside);
        }
    }

    // A region that starts left of the window comes back at its place, as far as it is visible.
    ZT_Shared_Image saved;
    Open();
    const Picture original = PictureWithSavedRegion({0, 9, 10, 30}, {10, 20, 10, 30}, {-5, 30}, {14, 20}, saved);
    ASSERT_TRUE(saved);
    const Picture restored =
        OverBlue([&](View& view) { view.Draw(ZT_Actions::ImageDCI, view.Pen(kRed), {-5, 30}, saved); });
    const RegionMatch match = MatchRegion(restored, original, {0, 17, 15, 28}, 1, kBlue);
    EXPECT_EQ(match.inside, 15 * 11);
    EXPECT_EQ(match.outside, 64 * 48 - 15 * 11);
}

// A region that reaches past the window keeps only what lay on it: drawn back where its cut-off part falls inside the
// window, that part brings nothing back, at both scales.
TEST_P(TargetActions, ARegionCutOffByTheWindowBringsBackOnlyWhatLayOnIt) {
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        Open({.backingScale = scale});
        ZT_Shared_Image nearCut;
        ZT_Shared_Image farCut;
        Render([&](View& view) {
            DrawBox(view, {0, 63, 0, 47}, kRed);
            nearCut = Read(view, {-5, 52}, {12, 33}, ZT_Raster_Format::DynamicColor);
            farCut = Read(view, {50, 12}, {70, -4}, ZT_Raster_Format::DynamicColor);
        });
        ASSERT_TRUE(nearCut && farCut);
        const Picture restored = OverBlue([&](View& view) {
            view.Draw(ZT_Actions::ImageDCI, view.Pen(kRed), {30, 30}, nearCut);
            view.Draw(ZT_Actions::ImageDCI, view.Pen(kRed), {10, 40}, farCut);
        });
        Picture expected(64, 48, kBlue);
        Fill(expected, {35, 47, 11, 25}, kRed);
        Fill(expected, {10, 23, 28, 40}, kRed);
        EXPECT_TRUE(SamePicture(restored, expected.Enlarged(static_cast<int>(scale))));
    }
}

// A region that reaches above the window keeps only its rows inside it; drawn back at the place where it was taken,
// through either image record, those rows come back where they were, though the 2DI record brings a placeholder above
// the window down to its top row.
TEST_P(TargetActions, ARegionReachingAboveTheWindowComesBackInItsPlace) {
    for (const float scale : {1.0f, 2.0f}) {
        Open({.backingScale = scale});
        ZT_Shared_Image saved;
        const Picture original = PictureWithSavedRegion({10, 19, 40, 47}, {10, 19, 36, 39}, {10, 55}, {19, 36}, saved);
        ASSERT_TRUE(saved);
        for (const bool twoDI : {true, false}) {
            SCOPED_TRACE(testing::Message() << (twoDI ? "2DI" : "DCI") << " at scale " << scale);
            const Picture restored = OverBlue([&](View& view) {
                if (twoDI)
                    view.Draw(ZT_Actions::Image2DI, view.Pen(kRed), {10, 55}, saved);
                else
                    view.Draw(ZT_Actions::ImageDCI, view.Pen(kRed), {10, 55}, saved);
            });
            // Host rows 47..36 are target rows 0..11.
            const RegionMatch match = MatchRegion(restored, original, {10, 0, 20, 12}, scale, kBlue);
            const int inside = int(10 * scale) * int(12 * scale);
            EXPECT_EQ(match.inside, inside);
            EXPECT_EQ(match.outside, int(64 * scale) * int(48 * scale) - inside);
        }
    }
}

// A region larger than the window, its corner off the window, keeps all that lay on the window, kept on its own or in a
// surface of the whole device, at both scales; drawn back, it is cut to the clip rectangle where that lies.
TEST_P(TargetActions, ARegionLargerThanTheWindowBringsBackAllThatLayOnIt) {
    for (const float scale : {1.0f, 2.0f}) {
        Open({.backingScale = scale});
        for (const auto& [wholeDevice, twoDI, at, shift, clip] : kLargerThanTheWindow) {
            SCOPED_TRACE(testing::Message()
                         << (wholeDevice ? "whole device, " : "") << (twoDI ? "2DI" : "DCI") << " at " << at.x << ", "
                         << at.y << ", clip from " << clip.left << ", " << clip.bottom << ", scale " << scale);
            ZT_Shared_Image saved;
            if (wholeDevice) {
                saved = ZT_Shared_Image(1, 1, ZT_Raster_Format::DynamicColor);
                saved->set_flag(ZT_Image_Flag::WholeDevice);
            }
            const Picture tiles = Render([&](View& view) {
                DrawTiles(view);
                saved =
                    Read(view, kLargerThanTheWindowFrom, kLargerThanTheWindowTo, ZT_Raster_Format::DynamicColor, saved);
            });
            ASSERT_TRUE(saved);
            const Picture restored = OverBlue([&](View& view) {
                ZT_Rendition pen = view.Pen(kRed);
                pen.set_clip_rectangle(clip);
                view.Draw(twoDI ? ZT_Actions::Image2DI : ZT_Actions::ImageDCI, pen, at, saved);
            });
            EXPECT_TRUE(SamePicture(restored, ShiftedBack(tiles, shift, scale, kBlue, clip)));
        }
    }
}

// Host rows count from the window's bottom: once the window has changed, a surface of the whole device still brings
// what lay at a host pixel back to that host pixel, by either record, with the region's clip or the window's, and
// nothing else.
TEST_P(TargetActions, AWholeDeviceSurfaceBringsARegionBackToItsHostPlaceAfterTheWindowChanges) {
    const ZT_Int_Rectangle& region = kRegionOfAChangedWindow;
    for (const float scale : {1.0f, 2.0f}) {
        for (const ChangedWindow& change : kChangedWindows) {
            const auto& [window, resized] = change;
            SCOPED_TRACE(testing::Message() << window.width << " x " << window.height << " at " << window.x << ", "
                                            << window.y << ", scale " << scale);
            Open({.backingScale = scale});
            ZT_Shared_Image saved(1, 1, ZT_Raster_Format::DynamicColor);
            saved->set_flag(ZT_Image_Flag::WholeDevice);
            const Picture tiles = Render([&](View& view) {
                DrawTiles(view);
                saved = Read(view, {region.left, region.top}, {region.right, region.bottom},
                             ZT_Raster_Format::DynamicColor, saved);
            });
            ASSERT_TRUE(saved);
            if (resized)
                CurrentView().Resize(window.width, window.height);
            for (const bool twoDI : {false, true}) {
                for (const ZT_Int_Rectangle& clip : change.Clips(region)) {
                    SCOPED_TRACE(testing::Message() << (twoDI ? "2DI" : "DCI") << ", clip to "
                                                    << (clip.right == region.right ? "the region" : "the window"));
                    const Picture restored = Render([&](View& view) {
                        DrawBox(view, {0, change.TargetWidth() - 1, 0, change.TargetHeight() - 1}, kBlue);
                        if (!resized)
                            view.Get(Options::SetViewport)(
                                &view.Device(),
                                {{window.width, window.height}, {window.x, window.y}, {window.x, window.y}});
                        ZT_Rendition pen = view.Pen(kRed);
                        pen.set_clip_rectangle(clip);
                        view.Draw(twoDI ? ZT_Actions::Image2DI : ZT_Actions::ImageDCI, pen, {region.left, region.top},
                                  saved);
                        if (!resized)
                            view.Get(Options::SetViewport)(&view.Device(), {{64, 48}, {0, 0}, {0, 0}});
                    });
                    KeepPicture(restored, std::format("whole_device_{}x{}_at_{}_{}_{}_x{}", window.width, window.height,
                                                      window.x, window.y, twoDI ? "2DI" : "DCI", scale));
                    EXPECT_TRUE(SamePicture(restored, AtTheirHostPlace(tiles, region, change, scale, kBlue)));
                }
            }
        }
    }
}

// A region read into a surface of the whole device while the window lay elsewhere on the target has its window pixels
// elsewhere: once a later read-back into that surface is taken from the window placed anew, it brings back only that
// read-back's region, in its place.
TEST_P(TargetActions, AWholeDeviceSurfaceLeavesOutRegionsSavedWhileTheWindowLayElsewhere) {
    constexpr VX_Viewport kPlacedAnew{{40, 40}, {20, 4}, {20, 4}};
    constexpr VX_Viewport kWholeTarget{{64, 48}, {0, 0}, {0, 0}};
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        Open({.backingScale = scale});
        ZT_Shared_Image saved(1, 1, ZT_Raster_Format::DynamicColor);
        saved->set_flag(ZT_Image_Flag::WholeDevice);
        const Picture tiles = Render([&](View& view) {
            DrawTiles(view);
            saved = Read(view, {13, 37}, {27, 21}, ZT_Raster_Format::DynamicColor, saved);
            view.Get(Options::SetViewport)(&view.Device(), kPlacedAnew);
            saved = Read(view, {2, 8}, {8, 2}, ZT_Raster_Format::DynamicColor, saved);
            view.Get(Options::SetViewport)(&view.Device(), kWholeTarget);
        });
        ASSERT_TRUE(saved);
        const Picture restored = OverBlue([&](View& view) {
            view.Get(Options::SetViewport)(&view.Device(), kPlacedAnew);
            ZT_Rendition pen = view.Pen(kRed);
            pen.set_clip_rectangle({0, 39, 0, 39});
            view.Draw(ZT_Actions::ImageDCI, pen, {0, 39}, saved);
            view.Get(Options::SetViewport)(&view.Device(), kWholeTarget);
        });
        // Window pixels 2..8 x 2..8 of the window placed anew are target columns 22..28 and rows 35..41.
        const RegionMatch match = MatchRegion(restored, tiles, {22, 35, 29, 42}, scale, kBlue);
        const int inside = int(7 * scale) * int(7 * scale);
        EXPECT_EQ(match.inside, inside);
        EXPECT_EQ(match.outside, int(64 * scale) * int(48 * scale) - inside);
    }
}

TEST_P(TargetActions, AReadBackStartsAtTheScaledCorner) {
    Open({.backingScale = 2});
    Render([](View& view) {
        // Host columns 20..39 in every row: device columns 40..79.
        DrawBox(view, {20, 39, 0, 47}, kRed);
        const ZT_Shared_Image image = Read(view, {20, 10}, {39, 29}, ZT_Raster_Format::RGB32);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->width(), 40);
        ASSERT_EQ(image->height(), 40);
        EXPECT_EQ(PixelsOf(image).Count(kRed), 40 * 40);

        // Partly outside the window on the right: zeros there.
        const ZT_Shared_Image edge = Read(view, {60, 10}, {67, 11}, ZT_Raster_Format::RGB32);
        ASSERT_TRUE(edge);
        const Picture pixels = PixelsOf(edge);
        ASSERT_EQ(pixels.Width(), 16);
        EXPECT_EQ(pixels.Count(0), 8 * 4);
        EXPECT_EQ(pixels.Count(kWindowColor), 8 * 4);
    });
}

// At a backing scale that is not whole, a region's device pixels run from its edges times the scale, rounded down,
// which can be one more than its size times the scale: a read-back holds every one of them, as the picture has them.
TEST_P(TargetActions, AReadBackHoldsEveryDevicePixelOfItsRegionAtAnyScale) {
    // Rows count from the top; the second corner may lie above or below the first.
    const struct {
        ZT_DCI_Point a, b;
    } kRegions[] = {{{1, 1}, {1, 1}}, {{3, 2}, {7, 6}}, {{5, 14}, {18, 9}}, {{11, 30}, {40, 47}}, {{0, 0}, {63, 47}}};
    for (const float scale : {1.0f, 1.25f, 1.5f, 1.75f}) {
        SCOPED_TRACE(scale);
        Open({.backingScale = scale});
        std::vector<ZT_Shared_Image> images;
        const Picture picture = Render([&](View& view) {
            DrawTiles(view);
            for (const auto& [a, b] : kRegions)
                images.push_back(Read(view, a, b, ZT_Raster_Format::RGB32));
        });
        // The picture is itself a read-back: its corners are the top left and the bottom right tiles'.
        EXPECT_EQ(picture.At(0, 0), TileColor(0, 15));
        EXPECT_EQ(picture.At(picture.Width() - 1, picture.Height() - 1), TileColor(21, 0));
        for (size_t i = 0; i < std::size(kRegions); ++i)
            ExpectReadBackHoldsItsRegion(images[i], picture, kRegions[i].a, kRegions[i].b, scale);
    }
}

/// A region read into memory and drawn back in the same picture as an image whose top left pixel is the region's, as a
/// host puts back what it saved: its pixels are device pixels and an image's are window pixels, so at a backing scale
/// of 2 device pixel (i, j) of the region comes back as window pixel (i, j) from that corner, 2 x 2 device pixels, and
/// at 1 the picture is as it was. Every device pixel shows that, and the rest of the picture is untouched, at every
/// level, as a DCI image and as a 2DI one, whose part beyond the window the host cuts off.
TEST_P(TargetActions, PixelsReadBackComeBackAsWindowPixelsOfTheImageDrawnWhereTheyWereRead) {
    // Columns 20 to 39 and rows 7 to 27 from the top, and a region whose image reaches past the window at scale 2.
    const struct {
        ZT_DCI_Point first, second;
    } kRegions[] = {{{20, 7}, {39, 27}}, {{41, 30}, {56, 44}}};
    for (const Level level : kLevels) {
        for (const int scale : {1, 2}) {
            Open({.level = level, .backingScale = float(scale)});
            const Picture original = Render([](View& view) { DrawTiles(view); });
            for (const auto& [first, second] : kRegions) {
                for (const bool twoDI : {false, true}) {
                    SCOPED_TRACE(std::format("level {} at scale {}, region from ({}, {}) as a {} image", int(level),
                                             scale, first.x, first.y, twoDI ? "2DI" : "DCI"));
                    ZT_Shared_Image pixels;
                    const Picture restored = Render([&](View& view) {
                        DrawTiles(view);
                        pixels = Read(view, first, second, ZT_Raster_Format::RGB32);
                        ASSERT_TRUE(pixels);
                        view.Draw(twoDI ? ZT_Actions::Image2DI : ZT_Actions::ImageDCI, view.Pen(kRed),
                                  {first.x, 47 - first.y}, pixels);
                    });
                    ASSERT_TRUE(pixels);
                    ASSERT_EQ(pixels->width(), (second.x - first.x + 1) * scale);
                    ASSERT_EQ(pixels->height(), (second.y - first.y + 1) * scale);
                    EXPECT_EQ(MisplacedDrawnBackPixels(restored, original, first.x, first.y, pixels->width(),
                                                       pixels->height(), scale),
                              0);
                }
            }
        }
    }
}

/// A window placed on its target so that it reaches past the target's edges keeps each of its pixels in place: its
/// rows count from its own bottom edge, not from the target's, and the part off the target is cut there. Tiles drawn
/// in a window of 64 x 48 placed at (7, 1) on the target of 64 x 48, which it passes by a row at the bottom, lie as
/// those drawn a row lower in the host's rows of a window of 64 x 47 placed there, which the target holds whole; one
/// placed at (-5, -3), which passes its left and top edges, as those drawn 5 columns to the left in a window of
/// 59 x 45 at the target's corner. A read-back into memory finds them in the same place. At every level, at backing
/// scales 1 and 2.
TEST_P(TargetActions, AWindowThatReachesPastItsTargetKeepsItsPixelsInPlace) {
    const struct {
        VX_Viewport reaching, held;
        ZT_Int_XY shift;  ///< Of the host's pixels, from the first window to the second.
    } kWindows[] = {
        {{{64, 48}, {7, 1}, {7, 1}}, {{64, 47}, {7, 1}, {7, 1}}, {0, -1}},
        {{{64, 48}, {-5, -3}, {-5, -3}}, {{59, 45}, {0, 0}, {0, 0}}, {-5, 0}},
    };
    // Columns 10 to 29 and rows 7 to 27 from the top of the target.
    constexpr ZT_DCI_Point kFirst{10, 7}, kSecond{29, 27};
    for (const Level level : kLevels) {
        for (const int scale : {1, 2}) {
            Open({.level = level, .backingScale = float(scale)});
            for (const auto& [reaching, held, shift] : kWindows) {
                SCOPED_TRACE(std::format("level {} at scale {}, a window at ({}, {})", int(level), scale,
                                         reaching.driverOrigin.x, reaching.driverOrigin.y));
                const auto picture = [&](const VX_Viewport& window, ZT_Int_XY moved, ZT_Shared_Image& pixels) {
                    return Render([&](View& view) {
                        view.Get(Options::SetViewport)(&view.Device(), window);
                        for (int row = 0; row < 16; ++row)
                            for (int column = 0; column < 22; ++column) {
                                ZT_Rendition pen = view.Pen(TileColor(column, row));
                                pen.set_clip_rectangle({0, window.size.x - 1, 0, window.size.y - 1});
                                const float left = 3 * column + moved.x - 0.5f, right = left + 3;
                                const float bottom = 3 * row + moved.y - 0.5f, top = bottom + 3;
                                const ZT_Point strip[] = {{left, bottom}, {right, bottom}, {left, top}, {right, top}};
                                view.Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, strip);
                            }
                        // The same target pixels in both windows.
                        pixels = Read(view, {kFirst.x - window.driverOrigin.x, kFirst.y - window.driverOrigin.y},
                                      {kSecond.x - window.driverOrigin.x, kSecond.y - window.driverOrigin.y},
                                      ZT_Raster_Format::RGB32);
                        view.Get(Options::SetViewport)(&view.Device(), {{64, 48}, {0, 0}, {0, 0}});
                    });
                };
                ZT_Shared_Image reachingPixels, heldPixels;
                const Picture drawn = picture(reaching, {}, reachingPixels);
                const Picture expected = picture(held, shift, heldPixels);
                EXPECT_TRUE(SamePicture(drawn, expected));
                ASSERT_TRUE(reachingPixels && heldPixels);
                EXPECT_TRUE(SamePicture(PixelsOf(reachingPixels), PixelsOf(heldPixels))) << "the read-backs";
            }
        }
    }
}

// Within a long-term section, what the section drew so far is in the copies taken of the window, and a region drawn
// back lies over it.
TEST_P(TargetActions, CopiesWithinALongTermSectionTakeWhatItDrewAndLieOverIt) {
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        Open({.level = Level::Advanced, .backingScale = scale});
        const int pixels = static_cast<int>(100 * scale * scale);
        ZT_Shared_Image saved;
        ZT_Shared_Image read;
        const Picture drawn = Render([&](View& view) {
            view.BeginLongTermData();
            DrawBox(view, {10, 19, 10, 19}, kGreen);
            saved = Read(view, {10, 19}, {19, 10}, ZT_Raster_Format::DynamicColor);
            // Read into memory, rows count from the top: 28 to 37 of the 48.
            read = Read(view, {10, 28}, {19, 37}, ZT_Raster_Format::RGB32);
            view.EndLongTermData();
        });
        EXPECT_EQ(drawn.Count(kGreen), pixels);
        ASSERT_TRUE(read);
        EXPECT_EQ(PixelsOf(read).Count(kGreen), pixels) << "read back in memory";
        ASSERT_TRUE(saved);
        const Picture restored =
            OverBlue([&](View& view) { view.Draw(ZT_Actions::ImageDCI, view.Pen(kRed), {10, 19}, saved); });
        EXPECT_EQ(restored.Count(kGreen), pixels) << "saved region";
        // A region saved outside any section, drawn back within one over what it drew before.
        ZT_Shared_Image kept;
        PictureWithSavedRegion({40, 49, 30, 39}, {10, 19, 10, 19}, {10, 19}, {19, 10}, kept);
        ASSERT_TRUE(kept);
        const Picture over = Render([&](View& view) {
            view.BeginLongTermData();
            DrawBox(view, {0, 63, 0, 47}, kRed);
            view.Draw(ZT_Actions::ImageDCI, view.Pen(kRed), {10, 19}, kept);
            view.EndLongTermData();
        });
        EXPECT_EQ(over.Count(kGreen), pixels) << "drawn back within a section";
    }
}

TEST_P(TargetActions, SavedDepthsHideLaterPrimitivesUntilTheSizeChanges) {
    // The tenth primitive of a picture is nearer than the first of the next.
    ZT_Shared_Image depths;
    Render([&](View& view) {
        for (int primitive = 0; primitive < 10; ++primitive)
            DrawBox(view, {10, 19, 10, 19}, kRed);
        view.Draw(ZT_Actions::CreateImageTarget, depths);
    });
    ASSERT_EQ(depths->format(), ZT_Raster_Format::StaticDepth);

    const auto drawOverSavedDepths = [&](View& view) {
        view.Draw(ZT_Actions::ImageDCI, view.Pen(kRed), {0, 47}, depths);
        DrawBox(view, {0, 29, 0, 29}, kGreen);
    };
    EXPECT_EQ(Render(drawOverSavedDepths).Count(kGreen), 30 * 30 - 10 * 10);
    CurrentView().Resize(70, 48);
    EXPECT_EQ(Render(drawOverSavedDepths).Count(kGreen), 30 * 30);
}

TEST_P(TargetActions, AnEmptyImageAtTheIntegerLimitsDrawsNothing) {
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    const struct {
        int32_t width, height;
        ZT_DCI_Point position;
    } cases[] = {{0, 4, {kMin, 5}}, {4, 0, {5, kMax}}, {0, 0, {kMin, kMax}}};
    ForEachLevel([&] {
        for (const auto& [width, height, position] : cases) {
            const ZT_Shared_Image image(width, height, ZT_Raster_Format::RGB32);
            image->set_flag(ZT_Image_Flag::Cacheable);
            const Picture picture =
                Render([&](View& view) { view.Draw(ZT_Actions::ImageDCI, view.Pen(kRed), position, image); });
            EXPECT_EQ(picture.Count(kWindowColor), 64 * 48) << width << " x " << height;
        }
    });
}

TEST_P(TargetActions, ACachedImageOutlivesItsDevice) {
    const std::vector<uint32_t> pixels(4 * 4, kGreen);
    const ZT_Shared_Image image(4, 4, ZT_Raster_Format::RGB32, 0, pixels.data());
    image->set_flag(ZT_Image_Flag::Cacheable);

    for (int device = 0; device < 2; ++device) {
        Open();
        const Picture picture =
            Render([&](View& view) { view.Draw(ZT_Actions::Image2DI, view.Pen(kRed), {10, 20}, image); });
        EXPECT_EQ(picture.Count(kGreen), 16);
        EXPECT_NE(image->cached_data(), nullptr);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
