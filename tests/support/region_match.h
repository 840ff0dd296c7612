// How much of a saved region came back, and whether a read-back holds its region: the tests of both devices' screen
// copies check them the same way.
#pragma once

#include <gtest/gtest.h>
#include <zarvo/image.h>
#include <zarvo/values.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <format>

#include "base/rect.h"
#include "host/picture.h"

namespace Brivant::Graphics::Testing {

/// Of `restored`, the pixels inside the target box [left, right) x [top, bottom) scaled by `scale` (each edge rounded
/// down, as the devices place a window pixel's edge) that equal `original`, and those outside it that are `outside`.
struct RegionMatch {
    int inside = 0;
    int outside = 0;
};

inline RegionMatch MatchRegion(const Host::Picture& restored, const Host::Picture& original, PixelBox box, float scale,
                               uint32_t outside) {
    const auto device = [scale](int32_t edge) { return static_cast<int>(static_cast<float>(edge) * scale); };
    RegionMatch match;
    for (int y = 0; y < restored.Height(); ++y)
        for (int x = 0; x < restored.Width(); ++x) {
            const bool in =
                x >= device(box.left) && x < device(box.right) && y >= device(box.top) && y < device(box.bottom);
            if (in)
                match.inside += restored.At(x, y) == original.At(x, y);
            else
                match.outside += restored.At(x, y) == outside;
        }
    return match;
}

/// The ways of drawing back a region larger than the window, from host corner (-10, 60) to (80, -10) of a window of
/// 64 x 48, whose corner lies off the window.
struct LargerThanTheWindow {
    bool wholeDevice;  ///< Kept in a surface of the whole device.
    bool twoDI;        ///< Drawn back through the 2DI record, else the DCI one.
    ZT_DCI_Point at;
    int shift;              ///< Window pixels by which the window's pixels come back further left and up.
    ZT_Int_Rectangle clip;  ///< The clip rectangle it is drawn back with: nothing outside it is written.
};
inline constexpr ZT_DCI_Point kLargerThanTheWindowFrom{-10, 60, 0};
inline constexpr ZT_DCI_Point kLargerThanTheWindowTo{80, -10, 0};
inline constexpr ZT_Int_Rectangle kTheWindow{0, 63, 0, 47};
/// Drawn back where it was taken, it brings back the whole window; drawn back 10 pixels further left and up, what lay
/// on the window comes back as far on, and nothing else is written, but a surface of the whole device keeps its pixels
/// in their places. A clip that reaches off the window, or lies inside it, cuts it where the clip lies.
inline constexpr LargerThanTheWindow kLargerThanTheWindow[] = {
    {false, false, {-10, 60, 0}, 0, kTheWindow},       {false, true, {-10, 60, 0}, 0, kTheWindow},
    {false, false, {-20, 70, 0}, 10, kTheWindow},      {true, false, {-10, 60, 0}, 0, kTheWindow},
    {true, true, {-10, 60, 0}, 0, kTheWindow},         {true, false, {-20, 70, 0}, 0, kTheWindow},
    {true, false, {-10, 60, 0}, 0, {-10, 20, 30, 60}}, {false, false, {-10, 60, 0}, 0, {20, 63, 0, 30}}};

/// Regions of a window of 64 x 48 that lie wholly off it: beyond its top left corner, and beyond each of its sides
/// (host rows grow upward), from corner `a` (top left) to corner `b`. Read back into a surface of the whole device and
/// drawn back at `a`, each brings back nothing.
struct OffTheWindow {
    ZT_DCI_Point a;
    ZT_DCI_Point b;
};
inline constexpr OffTheWindow kOffTheWindow[] = {{{-30, 70, 0}, {-20, 60, 0}},
                                                 {{30, 50, 0}, {40, 48, 0}},
                                                 {{-6, 30, 0}, {-1, 20, 0}},
                                                 {{30, -1, 0}, {40, -3, 0}},
                                                 {{64, 30, 0}, {70, 20, 0}}};

/// `original`'s pixels `shift` window pixels (times `scale`) further left and up, within `clip` (window coordinates
/// of a window of `original`'s height, edges included), over `background` elsewhere.
inline Host::Picture ShiftedBack(const Host::Picture& original, int shift, float scale, uint32_t background,
                                 const ZT_Int_Rectangle& clip) {
    const auto device = [scale](int edge) { return static_cast<int>(static_cast<float>(edge) * scale); };
    const int height = static_cast<int>(static_cast<float>(original.Height()) / scale);
    const int left = device(clip.left), right = device(clip.right + 1);
    const int top = device(height - 1 - clip.top), bottom = device(height - clip.bottom);
    Host::Picture shifted(original.Width(), original.Height(), background);
    for (int y = 0; y + device(shift) < original.Height(); ++y)
        for (int x = 0; x + device(shift) < original.Width(); ++x)
            if (x >= left && x < right && y >= top && y < bottom)
                shifted.At(x, y) = original.At(x + device(shift), y + device(shift));
    return shifted;
}

/// The device pixels of `restored` that are not where an image of `width` x `height` texels read back at backing scale
/// `scale` from `original`, from window pixel (`firstX`, `firstY`) from the top, puts them when it is drawn back at
/// that corner: a read-back holds device pixels and an image's texels are window pixels, so texel (i, j), read from
/// device pixel (firstX x scale + i, firstY x scale + j), covers window pixel (firstX + i, firstY + j); every pixel
/// beyond the image shows what `original` showed there. The first four are reported as failures.
inline int MisplacedDrawnBackPixels(const Host::Picture& restored, const Host::Picture& original, int firstX,
                                    int firstY, int width, int height, int scale) {
    int misplaced = 0;
    for (int y = 0; y < restored.Height(); ++y)
        for (int x = 0; x < restored.Width(); ++x) {
            const int i = x / scale - firstX, j = y / scale - firstY;
            const bool inImage = i >= 0 && i < width && j >= 0 && j < height;
            const uint32_t expected = inImage ? original.At(firstX * scale + i, firstY * scale + j) : original.At(x, y);
            if (restored.At(x, y) != expected && ++misplaced <= 4)
                ADD_FAILURE() << std::format("device pixel ({}, {}) from the top shows {:08x} for {:08x}", x, y,
                                             restored.At(x, y), expected);
        }
    return misplaced;
}

/// Where a window lies on its target, in target pixels: its size, and its top left corner.
struct WindowPlace {
    int width;
    int height;
    int x = 0;
    int y = 0;
};

/// A window changed between a read-back of `kRegionOfAChangedWindow` into a surface of the whole device, taken from a
/// window of 64 x 48 on a target of that size, and drawing it back.
struct ChangedWindow {
    WindowPlace window;
    bool resized;  ///< The window and its target took the new size; else the window was placed anew on the target.

    /// The target's size after the change, in target pixels.
    int TargetWidth() const { return resized ? window.width : 64; }
    int TargetHeight() const { return resized ? window.height : 48; }
    /// The clips that the region is drawn back with: its own rectangle, and the whole window's.
    std::array<ZT_Int_Rectangle, 2> Clips(const ZT_Int_Rectangle& region) const {
        return {region, {0, window.width - 1, 0, window.height - 1}};
    }
};
/// Host corners 13..27 x 21..37: odd coordinates, 15 x 17 pixels.
inline constexpr ZT_Int_Rectangle kRegionOfAChangedWindow{13, 27, 21, 37};
/// Taller, shorter, wider and narrower; so short that the region's top rows lie above the window; and a smaller window
/// placed off the target's corner.
inline constexpr ChangedWindow kChangedWindows[] = {{{64, 56}, true}, {{64, 40}, true}, {{72, 48}, true},
                                                    {{56, 48}, true}, {{50, 30}, true}, {{40, 40, 20, 4}, false}};

/// On the target after `change`, in `background`, the host pixels of `region` (window coordinates, edges included) of
/// `original`, a picture of a 64 x 48 window filling its target, each moved to where that host pixel lies in the
/// window as it lies now, at backing scale `scale` (whole).
inline Host::Picture AtTheirHostPlace(const Host::Picture& original, const ZT_Int_Rectangle& region,
                                      const ChangedWindow& change, float scale, uint32_t background) {
    const WindowPlace& after = change.window;
    const int width = change.TargetWidth(), height = change.TargetHeight();
    const int s = static_cast<int>(scale);
    Host::Picture moved(width * s, height * s, background);
    for (int y = region.bottom; y <= region.top; ++y)
        for (int x = region.left; x <= region.right; ++x) {
            const int fromX = x, fromY = 47 - y;
            const int toX = after.x + x, toY = after.y + after.height - 1 - y;
            if (toX < 0 || toY < 0 || toX >= width || toY >= height)
                continue;
            for (int dy = 0; dy < s; ++dy)
                for (int dx = 0; dx < s; ++dx)
                    moved.At(toX * s + dx, toY * s + dy) = original.At(fromX * s + dx, fromY * s + dy);
        }
    return moved;
}

/// The pixels of an image that a read-back handed the host.
inline Host::Picture PixelsOf(const ZT_Shared_Image& image) {
    return Host::Picture::FromBgra(image->pixels(), image->width(), image->height(), size_t(image->row_bytes()));
}

/// Checks that `image`, read from the window corners `a` and `b` (rows from the top, either corner first) at backing
/// scale `scale`, holds every device pixel that the region's edges cover (each edge scaled and rounded down), each
/// as `picture` has it.
inline void ExpectReadBackHoldsItsRegion(const ZT_Shared_Image& image, const Host::Picture& picture, ZT_DCI_Point a,
                                         ZT_DCI_Point b, float scale) {
    const auto device = [scale](int edge) { return static_cast<int>(static_cast<float>(edge) * scale); };
    const auto [top, bottom] = std::minmax(a.y, b.y);
    SCOPED_TRACE(testing::Message() << "columns " << a.x << ".." << b.x << ", rows " << top << ".." << bottom);
    ASSERT_TRUE(image);
    const Host::Picture pixels = PixelsOf(image);
    ASSERT_EQ(pixels.Width(), device(b.x + 1) - device(a.x));
    ASSERT_EQ(pixels.Height(), device(bottom + 1) - device(top));
    int same = 0;
    for (int y = 0; y < pixels.Height(); ++y)
        for (int x = 0; x < pixels.Width(); ++x)
            same += pixels.At(x, y) == picture.At(device(a.x) + x, device(top) + y);
    EXPECT_EQ(same, pixels.Width() * pixels.Height());
}

}  // namespace Brivant::Graphics::Testing
