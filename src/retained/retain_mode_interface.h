// The retained mode as a host sees it. This header needs nothing of the module's insides.
//
// A host switches the mode on with "Enable2DRetainMode", tells each driver its view with `UpdateLogicalCoordinates`,
// and then, between "BeginDrawQuibLongTermData" and "EndDrawQuibLongTermData" of every frame:
//
//     if (!retained.DrawHandle(handle, rendition)) {                   // never added, or evicted since
//         handle = retained.AddPolyline(rendition, count, points);     // also draws it in this frame
//         if (!handle)
//             DrawImmediately(rendition, count, points);
//     }
#pragma once

#include <zarvo/rendition.h>

#include <cstdint>

#include "base/rect.h"
#include "retained/logical_coordinates_updater.h"

namespace Brivant::Graphics {

/// Logical coordinates.
using RMPoint = IntPoint;

/// Names what one add has stored. It is only good with the driver that issued it.
struct RMHandle {
    uint64_t key = 0;    ///< The bucket: its serial in bits 0-31, its slot in bits 32-47, its kind above.
    uint64_t datum = 0;  ///< The records; only the bucket can read it.

    /// False for the answer to a refused add.
    constexpr explicit operator bool() const { return key != 0 && datum != 0; }
    constexpr bool operator==(const RMHandle&) const = default;
};

/// What the option "RetainModeInterface" points to.
///
/// An add copies its arguments to the GPU and draws the primitive in the current frame. One that is refused answers an
/// empty handle and draws nothing. Line patterns in pixels are always refused, and so is anything too large for one
/// bucket. A line type needs an entry in its set for every segment, and a row for its line pattern in a table that is
/// never emptied: once that is full, a line or arc with a pattern it does not hold is refused.
class RetainModeInterface : public LogicalCoordinatesUpdater {
public:
    /// Refused from weight 2.
    virtual RMHandle AddDots(const ZT_Rendition& rendition, uint32_t count, const RMPoint* points) = 0;
    /// The points in pairs; an odd one is ignored. The only add that takes hatch patterns.
    virtual RMHandle AddSegments(const ZT_Rendition& rendition, int32_t pointCount, const RMPoint* points) = 0;
    virtual RMHandle AddPolyline(const ZT_Rendition& rendition, uint32_t pointCount, const RMPoint* points) = 0;
    /// The polylines' points follow one another.
    virtual RMHandle AddPolylines(const ZT_Rendition& rendition, int32_t count, const int32_t* pointCounts,
                                  const RMPoint* points) = 0;
    /// Angles are in radians. What is no circle in the current view must be thin, solid and at most twice as long as
    /// it is wide.
    virtual RMHandle AddEllipticalArc(const ZT_Rendition& rendition, const RMPoint* center, const RMPoint* radii,
                                      float startAngle, float endAngle, float rotation) = 0;
    /// `colors` is null for the rendition's colour, or has three for every triangle.
    virtual RMHandle AddTriangleStrip(const ZT_Rendition& rendition, int32_t vertexCount, const RMPoint* points,
                                      const ZT_RGB32* colors) = 0;
    /// `count` strips, one after the other; or with null `vertexCounts` that many separate triangles.
    virtual RMHandle AddTriangleStrips(const ZT_Rendition& rendition, int32_t count, const int32_t* vertexCounts,
                                       const RMPoint* points, const ZT_RGB32* colors) = 0;

    /// Draws the primitive in this frame, over what was drawn before it and in the colour it was added with. False
    /// when the handle is no longer good, or the rendition has another line weight.
    virtual bool DrawHandle(const RMHandle& handle, const ZT_Rendition& rendition) = 0;
    /// All or none.
    virtual bool DrawHandles(int32_t count, const RMHandle* handles, const ZT_Rendition& rendition) = 0;

    /// Once for each handle. Memory comes back when the last handle of a bucket is released.
    virtual void ReleaseHandle(const RMHandle& handle) = 0;
    /// Drops all that the driver retains.
    virtual void ClearAll() = 0;

    /// `reserved` is always 0.
    virtual void QueryStatistics(uint64_t& reserved, uint64_t& bufferBytes, uint64_t& handleCount) = 0;
};

}  // namespace Brivant::Graphics
