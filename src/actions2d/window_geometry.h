// The three coordinate systems of a driver, and the conversions between them.
//
//   window    the host's: pixels of its window rectangle, y upwards, rectangles inclusive
//   target    the same pixels counted from the top left of the whole target, y downwards, right and bottom exclusive
//   device    target coordinates times the backing scale factor: the texels of the screen targets
#pragma once

#include <zarvo/values.h>

#include <algorithm>
#include <array>
#include <optional>

#include "base/coordinates.h"
#include "base/rect.h"

namespace Brivant::Graphics {

/// A copy between a screen target and a saved region, in device pixels: the texels of `source` go to `destination`
/// onwards.
struct RegionCopy {
    PixelBox source;
    IntPoint destination;
};

/// Of `copy`, what comes from the texels `held` of its source, each still going where it went.
inline RegionCopy HeldPart(const RegionCopy& copy, const PixelBox& held) {
    const PixelBox source = Intersection(copy.source, held);
    // Where nothing is held nothing moves: the near edges of boxes that do not meet can lie the whole range of an
    // integer apart, and no offset is taken between them.
    if (source.IsEmpty())
        return {source, copy.destination};
    return {
        source,
        {copy.destination.x + (source.left - copy.source.left), copy.destination.y + (source.top - copy.source.top)}};
}

/// The texels of a surface that hold pixels once `copy` has saved a region into it, when `before` held them before: a
/// surface of the whole device (`keepsEarlier`) still holds what earlier read-backs wrote, and takes the least box
/// round both; any other holds only what the copy wrote. Its other texels were never written, and bring nothing back.
inline PixelBox HeldAfterSave(const RegionCopy& copy, const PixelBox& before, bool keepsEarlier) {
    const PixelBox written{copy.destination.x, copy.destination.y, copy.destination.x + copy.source.Width(),
                           copy.destination.y + copy.source.Height()};
    if (!keepsEarlier || before.IsEmpty())
        return written;
    if (written.IsEmpty())
        return before;
    return {std::min(before.left, written.left), std::min(before.top, written.top),
            std::max(before.right, written.right), std::max(before.bottom, written.bottom)};
}

/// The edges, in device pixels, that a viewport may have on both APIs.
inline constexpr int32_t kViewportBoundsMin = -32768;
inline constexpr int32_t kViewportBoundsMax = 32767;

inline PixelBox WithinViewportBounds(const PixelBox& box) {
    const auto held = [](int32_t edge) { return std::clamp(edge, kViewportBoundsMin, kViewportBoundsMax); };
    return {held(box.left), held(box.top), held(box.right), held(box.bottom)};
}

struct WindowGeometry {
    IntSize size;
    IntPoint origin;  ///< The window rectangle's top left corner, in target coordinates.
    IntSize deviceSize;
    float scale = 1;  ///< The backing scale factor; never below 1.
    float inverseScale = 1;

    /// Window coordinates to target coordinates. Edges beyond the range of an integer stop at its ends.
    PixelBox ToTarget(const ZT_Int_Rectangle& rectangle) const;

    /// Brings every edge within the device size; the box may come out empty.
    PixelBox ClampRect(const PixelBox& box) const;
    /// The same, but a box that starts inside the device keeps at least one pixel each way.
    PixelBox ClampRectToDevice(const PixelBox& box) const;

    Rect4f ScaleRect(const Rect4f& rectangle) const { return rectangle.Scaled(scale); }
    /// Undoes `ScaleRect`.
    Rect4f ScaleRectX(const Rect4f& rectangle) const { return rectangle.Scaled(inverseScale); }
    /// Truncates towards zero.
    PixelBox ScaleIntRect(const PixelBox& box) const;
    IntSize ScaleSize(IntSize unscaled) const;

    // Saved regions. A region saved on its own is kept from its surface's corner; one kept in a surface of the whole
    // device stays where it lies. What is cut off the near side of a region is skipped in its surface too, so that
    // the rest comes back in its place.

    /// The device pixels that `region` (window coordinates, edges included) covers: at a backing scale that is not
    /// whole, its edges fall apart from its size times the scale, and the surface that keeps it takes them all.
    IntSize DeviceExtent(const ZT_Int_Rectangle& region) const { return DeviceExtent(ToTarget(region)); }
    /// The same for a box of target pixels.
    IntSize DeviceExtent(const PixelBox& target) const;

    /// A read-back into the host's memory names its region's rows from the window's top, unlike everything else: the
    /// target pixels of columns `left` to `right` and rows `firstRow` to `lastRow`, edges included. Edges beyond the
    /// range of an integer stop at its ends.
    PixelBox RowsFromTopToTarget(int32_t left, int32_t right, int32_t firstRow, int32_t lastRow) const;
    /// The device pixels that such a read-back covers, counted from its edges before they are held to an integer's
    /// range: a window placed near the end of that range still reads as many pixels as its region holds.
    IntSize RowsFromTopDeviceExtent(int32_t left, int32_t right, int32_t firstRow, int32_t lastRow) const;
    /// Taking `region` (window coordinates, edges included) from a target of `targetSize` into a surface of
    /// `savedSize`, both in device pixels.
    RegionCopy SaveRegion(const ZT_Int_Rectangle& region, bool wholeDevice, IntSize targetSize,
                          IntSize savedSize) const;
    /// The rows of `region` (window coordinates, edges included) above the device, which a region saved on its own
    /// skips at the top of its surface: none for a region that starts on the device.
    int32_t RowsAboveDevice(const ZT_Int_Rectangle& region) const;
    /// Where a placeholder drawn with its top left pixel at `position` (window coordinates) is put back: one whose top
    /// row lies above the window comes back from the window's top row, the first row that its surface holds there
    /// (below the `rowsSkipped` rows that its read-back found above the device).
    ZT_DCI_Point PlaceholderPosition(ZT_DCI_Point position, int32_t rowsSkipped = 0) const;
    /// Where the window's coordinates start on the target: the left edge of its first column and the lower edge of
    /// its first row, whose rows count upwards from there. A surface of the whole device keeps it from its save.
    IntPoint WindowCorner() const { return {origin.x, SaturateToInt(double(origin.y) + size.height)}; }
    /// Bringing a surface of `savedSize` device pixels back with its top left pixel at `position` (window
    /// coordinates), within the rectangle `clip` (window coordinates, edges included), into a target of `targetSize`.
    /// A surface of the whole device, saved when the window's coordinates started at `savedCorner` (`WindowCorner`),
    /// brings what lay at each window pixel back to that window pixel, wherever the window lies now.
    RegionCopy RestoreRegion(const ZT_DCI_Point& position, IntSize savedSize, const ZT_Int_Rectangle& clip,
                             bool wholeDevice, IntPoint savedCorner, IntSize targetSize) const;

    /// The window rectangle in device coordinates, reaching past the device where the window does, so that every
    /// pixel of the window keeps its place on the target and the part off the device is cut there; only the edges
    /// that a viewport may have on both APIs hold it.
    Rect4f Viewport() const;
    /// The same in target coordinates.
    Rect4f UnscaledViewport() const { return ScaleRectX(Viewport()); }
};

/// A window position, as a logical point is mapped to it, in the pixels in which the 2D pipeline takes points: it draws
/// a point in pixels at the middle of the pixel that the point names, half a pixel further on each way. A shape that
/// the host is handed in pixels, for its pieces to come back to the pipeline, lies about the same pixel so.
inline ZT_Point_D PipelinePixelOf(const ZT_Point_D& window) {
    constexpr double kToPixelMiddle = 0.5;
    return {window.x - kToPixelMiddle, window.y - kToPixelMiddle, window.z};
}

/// Logical integer coordinates to window pixels, as the programs map them: about the logical rectangle's centre in
/// whole units, scaled by the mapped rectangle's size over the logical one's, to where the mapping takes that centre.
/// The logical rectangle lands on the mapped one, its ends on the mapped rectangle's ends.
struct LogicalToWindow {
    double scaleX = 1;  ///< Window pixels a logical unit.
    double scaleY = 1;
    IntPoint center;           ///< Of the logical rectangle, in whole units.
    double mappedCenterX = 0;  ///< Where `center` lands: the mapped rectangle's middle, unless a sum is odd.
    double mappedCenterY = 0;

    /// The window position of a logical point; z is kept.
    ZT_Point_D operator()(const ZT_Point_D& point) const {
        return {(point.x - center.x) * scaleX + mappedCenterX, (point.y - center.y) * scaleY + mappedCenterY, point.z};
    }
};

/// Which rectangle of the window the host's logical integer coordinates are drawn into.
struct LogicalMapping {
    RMLogicalRect logical;
    RMLogicalRect mapped;

    /// Nothing while the logical rectangle has no size, when logical points have no place in the window.
    std::optional<LogicalToWindow> ToWindow() const;

    /// The programs subtract this from a logical point, as integers, before any precision is lost to a float.
    IntPoint Center() const;
    /// Takes centred logical points to clip space in a viewport of the given unscaled size, the logical rectangle
    /// onto the mapped one. The translation is in elements 3 and 7.
    std::array<float, 16> ClipMatrix(float viewportWidth, float viewportHeight) const;

    bool operator==(const LogicalMapping&) const = default;
};

}  // namespace Brivant::Graphics
