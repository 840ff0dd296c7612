// How much of a saved region came back, and whether a read-back holds its region: the tests of both devices' screen
// copies check them the same way.
#pragma once

#include <gtest/gtest.h>
#include <zarvo/image.h>
#include <zarvo/values.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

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
