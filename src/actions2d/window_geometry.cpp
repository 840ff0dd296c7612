#include "actions2d/window_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "actions2d/image_extent.h"

namespace Brivant::Graphics {
namespace {

/// Unlike std::clamp, defined for a negative device size, which a host can ask for.
int32_t Limit(int64_t value, int64_t low, int32_t high) {
    return static_cast<int32_t>(std::min<int64_t>(std::max(value, low), high));
}

/// Rounds down, also for a negative sum.
int32_t Midpoint(int32_t a, int32_t b) {
    return static_cast<int32_t>((int64_t{a} + b) >> 1);
}

/// Where the whole-unit middle of the logical range [low, high] lands in the window, whose range [mappedLow,
/// mappedHigh] that one is mapped onto: the mapped range's middle, less the half unit that `Midpoint` drops from an odd
/// sum, in window pixels. Every logical point is placed about this, so the logical range's ends land on the mapped
/// range's whatever the parity of its sum.
double MappedMidpoint(int32_t low, int32_t high, int32_t mappedLow, int32_t mappedHigh) {
    const double middle = (double(mappedLow) + mappedHigh) * 0.5;
    const double droppedUnits = (double(low) + high) * 0.5 - Midpoint(low, high);
    if (droppedUnits == 0)
        return middle;  // Also for a range of no size, whose scale is not finite.
    return middle - droppedUnits * ((double(mappedHigh) - mappedLow) / (double(high) - low));
}

}  // namespace

PixelBox WindowGeometry::ToTarget(const ZT_Int_Rectangle& rectangle) const {
    const double left = origin.x;
    const double bottom = double(origin.y) + size.height;
    return {SaturateToInt(left + rectangle.left), SaturateToInt(bottom - 1 - rectangle.top),
            SaturateToInt(left + rectangle.right + 1), SaturateToInt(bottom - rectangle.bottom)};
}

PixelBox WindowGeometry::ClampRect(const PixelBox& box) const {
    return {Limit(box.left, 0, deviceSize.width), Limit(box.top, 0, deviceSize.height),
            Limit(box.right, 0, deviceSize.width), Limit(box.bottom, 0, deviceSize.height)};
}

PixelBox WindowGeometry::ClampRectToDevice(const PixelBox& box) const {
    const PixelBox clamped = ClampRect(box);
    return {clamped.left, clamped.top, Limit(box.right, int64_t{clamped.left} + 1, deviceSize.width),
            Limit(box.bottom, int64_t{clamped.top} + 1, deviceSize.height)};
}

PixelBox WindowGeometry::ScaleIntRect(const PixelBox& box) const {
    const auto scaled = [this](int32_t edge) { return SaturateToInt(double(edge) * scale); };
    return {scaled(box.left), scaled(box.top), scaled(box.right), scaled(box.bottom)};
}

IntSize WindowGeometry::ScaleSize(IntSize unscaled) const {
    return {SaturateToInt(float(unscaled.width) * scale), SaturateToInt(float(unscaled.height) * scale)};
}

IntSize WindowGeometry::DeviceExtent(const PixelBox& target) const {
    const PixelBox box = ScaleIntRect(target);
    return {SaturateToInt(double(box.right) - box.left), SaturateToInt(double(box.bottom) - box.top)};
}

PixelBox WindowGeometry::RowsFromTopToTarget(int32_t left, int32_t right, int32_t firstRow, int32_t lastRow) const {
    const double x = origin.x;
    const double y = origin.y;
    return {SaturateToInt(x + left), SaturateToInt(y + firstRow), SaturateToInt(x + right + 1),
            SaturateToInt(y + lastRow + 1)};
}

IntSize WindowGeometry::RowsFromTopDeviceExtent(int32_t left, int32_t right, int32_t firstRow, int32_t lastRow) const {
    // Each edge to device pixels as `ScaleIntRect` takes it, truncated, but from the edge as it is.
    const auto device = [this](double edge) { return std::trunc(edge * scale); };
    const double x = origin.x;
    const double y = origin.y;
    return {SaturateToInt(device(x + right + 1) - device(x + left)),
            SaturateToInt(device(y + lastRow + 1) - device(y + firstRow))};
}

RegionCopy WindowGeometry::SaveRegion(const ZT_Int_Rectangle& region, bool wholeDevice, IntSize targetSize,
                                      IntSize savedSize) const {
    const PixelBox unclamped = ToTarget(region);
    // Only what lies on the device: a region wholly off its top or left side takes none of the pixels along that side,
    // as one off its bottom or right side takes none.
    const PixelBox clamped = ClampRect(unclamped);
    const PixelBox box = ScaleIntRect(clamped);
    const PixelBox cutOff = ScaleIntRect({SaturateToInt(double(clamped.left) - unclamped.left),
                                          SaturateToInt(double(clamped.top) - unclamped.top), 0, 0});
    const IntPoint corner = wholeDevice ? IntPoint{box.left, box.top} : IntPoint{cutOff.left, cutOff.top};
    return {FitCopy(box, targetSize, corner, savedSize), corner};
}

int32_t WindowGeometry::RowsAboveDevice(const ZT_Int_Rectangle& region) const {
    return SaturateToInt(std::max(0.0, -double(ToTarget(region).top)));
}

ZT_DCI_Point WindowGeometry::PlaceholderPosition(ZT_DCI_Point position, int32_t rowsSkipped) const {
    if (ToTarget({position.x, position.x, position.y, position.y}).top < 0)
        position.y = SaturateToInt(double(size.height) - 1 + rowsSkipped);
    return position;
}

RegionCopy WindowGeometry::RestoreRegion(const ZT_DCI_Point& position, IntSize savedSize, const ZT_Int_Rectangle& clip,
                                         bool wholeDevice, IntPoint savedCorner, IntSize targetSize) const {
    // The fewest window pixels whose device pixels, as a read-back counts them, hold the whole surface: at a backing
    // scale that is not whole, the surface's last row or column would otherwise stay behind.
    const auto windowPixels = [this](int32_t device) {
        const int32_t pixels = SaturateToInt(float(device) * inverseScale);
        return SaturateToInt(float(pixels) * scale) < device ? SaturateToInt(int64_t{pixels} + 1) : pixels;
    };
    PixelBox destination = ToTarget({position.x, position.x, position.y, position.y});
    const IntPoint nearCorner{destination.left, destination.top};
    // Target pixels from where a window pixel lies now to where it lay when a surface of the whole device was saved:
    // the window may have moved on the target or changed its height since, and its rows count from its bottom.
    const IntPoint corner = WindowCorner();
    const IntPoint moved = wholeDevice ? IntPoint{SaturateToInt(double(savedCorner.x) - corner.x),
                                                  SaturateToInt(double(savedCorner.y) - corner.y)}
                                       : IntPoint{};
    // The surface reaches as far as its size from its first pixel: the region's near corner, or for a surface of the
    // whole device, which keeps each region where it lay, the target's corner as the window lay then.
    const IntPoint surfaceStart =
        wholeDevice ? IntPoint{SaturateToInt(-double(moved.x)), SaturateToInt(-double(moved.y))} : nearCorner;
    destination.left = std::max(destination.left, surfaceStart.x);
    destination.top = std::max(destination.top, surfaceStart.y);
    destination.right = SaturateToInt(double(surfaceStart.x) + windowPixels(savedSize.width));
    destination.bottom = SaturateToInt(double(surfaceStart.y) + windowPixels(savedSize.height));
    // Cut to the clip rectangle where it lies, not to its size from the corner: a region whose corner lies off the
    // window still comes back up to its far edge, and a surface of the whole device brings back only what the clip
    // names.
    destination = ClampRect(Intersection(destination, ToTarget(clip)));

    if (!wholeDevice) {
        destination.left = std::max(destination.left, origin.x);
        destination.top = std::max(destination.top, origin.y);
    }
    const PixelBox target = destination;
    destination = ScaleIntRect(destination);
    PixelBox source = destination;
    if (!wholeDevice) {
        // The surface's first device pixel is the one of the region's near corner, as the read-back counted it: the
        // offsets are taken between device pixels, since at a backing scale that is not whole the window pixels'
        // distance times the scale can fall a pixel short of theirs.
        const PixelBox first = ScaleIntRect({nearCorner.x, nearCorner.y, 0, 0});
        source = {SaturateToInt(double(destination.left) - first.left),
                  SaturateToInt(double(destination.top) - first.top),
                  SaturateToInt(double(destination.right) - first.left),
                  SaturateToInt(double(destination.bottom) - first.top)};
    } else {
        // The copy starts at the device pixel that the read-back took for its first window pixel, where it lay then.
        const PixelBox first = ScaleIntRect(
            {SaturateToInt(double(target.left) + moved.x), SaturateToInt(double(target.top) + moved.y), 0, 0});
        source = {first.left, first.top, SaturateToInt(double(first.left) + destination.Width()),
                  SaturateToInt(double(first.top) + destination.Height())};
    }
    const IntPoint at{destination.left, destination.top};
    return {FitCopy(source, savedSize, at, targetSize), at};
}

Rect4f WindowGeometry::Viewport() const {
    const PixelBox window{origin.x, origin.y, SaturateToInt(double(origin.x) + size.width),
                          SaturateToInt(double(origin.y) + size.height)};
    // Held to the device, a window that reaches past it would have the host's pixels spread over the part that
    // shows: its rows would count from the device's bottom edge in place of its own.
    const Rect4f scaled = ScaleRect(window.ToRect4f());
    const auto held = [](float edge) { return std::clamp(edge, float(kViewportBoundsMin), float(kViewportBoundsMax)); };
    return {held(scaled.minX), held(scaled.minY), held(scaled.maxX), held(scaled.maxY)};
}

IntPoint LogicalMapping::Center() const {
    return {Midpoint(logical.minX, logical.maxX), Midpoint(logical.minY, logical.maxY)};
}

std::optional<LogicalToWindow> LogicalMapping::ToWindow() const {
    if (logical.minX == logical.maxX || logical.minY == logical.maxY)
        return std::nullopt;
    return LogicalToWindow{.scaleX = (double(mapped.maxX) - mapped.minX) / (double(logical.maxX) - logical.minX),
                           .scaleY = (double(mapped.maxY) - mapped.minY) / (double(logical.maxY) - logical.minY),
                           .center = Center(),
                           .mappedCenterX = MappedMidpoint(logical.minX, logical.maxX, mapped.minX, mapped.maxX),
                           .mappedCenterY = MappedMidpoint(logical.minY, logical.maxY, mapped.minY, mapped.maxY)};
}

std::array<float, 16> LogicalMapping::ClipMatrix(float viewportWidth, float viewportHeight) const {
    const auto scale = [](double logicalMin, double logicalMax, double mappedMin, double mappedMax, double extent) {
        return static_cast<float>(2 / (logicalMax - logicalMin) * ((mappedMax - mappedMin) / extent));
    };
    // Centred points start from `Center()`, which lands at the mapped midpoint.
    const auto offset = [](double mappedMidpoint, double extent) {
        return static_cast<float>(2 * mappedMidpoint / extent - 1);
    };
    const float sx = scale(logical.minX, logical.maxX, mapped.minX, mapped.maxX, viewportWidth);
    const float sy = scale(logical.minY, logical.maxY, mapped.minY, mapped.maxY, viewportHeight);
    const float tx = offset(MappedMidpoint(logical.minX, logical.maxX, mapped.minX, mapped.maxX), viewportWidth);
    const float ty = offset(MappedMidpoint(logical.minY, logical.maxY, mapped.minY, mapped.maxY), viewportHeight);
    // clang-format off
    return {sx, 0,  0, tx,
            0,  sy, 0, ty,
            0,  0,  1, 0,
            0,  0,  0, 1};
    // clang-format on
}

}  // namespace Brivant::Graphics
