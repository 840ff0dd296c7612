// What the buckets, their manager and the host interface share, and what they need of the driver and the process.
// The driver layer implements the two interfaces at the end; nothing here knows a driver.
#pragma once

#include <zarvo/rendition.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/flags.h"
#include "base/rect.h"

namespace Brivant::Graphics {

namespace HQ2D {
class HQBuildContext;
}

class RMBucketManager;
class RMRendererSet;
struct RMMemoryBudget;

/// Indexes the manager's tables; `None` is what a bucket is before its kind is known.
enum class RMBucketKind : int32_t { Dot = 0, Line = 1, HatchLine = 2, Ellipse = 3, Triangle = 4, None = 5 };
inline constexpr size_t kRMBucketKinds = 5;

constexpr size_t IndexOf(RMBucketKind kind) {
    return static_cast<size_t>(kind);
}

/// The upper half of a bucket key.
enum class RMBucketFlag : uint32_t {
    Transparent = 1,
    Circle = 2,          ///< An arc that is a circle in the current view.
    PerVertexColor = 4,  ///< Triangles with a colour at each corner.
};
using RMBucketFlags = Flags<RMBucketFlag>;

/// Sums in bytes and counts.
struct RMBucketStatistics {
    uint64_t bufferBytes = 0;  ///< Of all record textures; fixed when the bucket is made.
    uint64_t freeBytes = 0;    ///< Not yet written; never grows, since released records stay where they are.
    uint64_t handleCount = 0;
    uint64_t primitiveCount = 0;

    RMBucketStatistics& operator+=(const RMBucketStatistics& other) {
        bufferBytes += other.bufferBytes;
        freeBytes += other.freeBytes;
        handleCount += other.handleCount;
        primitiveCount += other.primitiveCount;
        return *this;
    }
};

/// The weight that a handle keeps and a draw must match: thin lines of weight 0 and 1 are one.
constexpr uint32_t StoredWeight(int32_t weight) {
    return weight < 1 ? 1u : static_cast<uint32_t>(weight);
}

/// Weights above this do not fit the field of a handle.
inline constexpr int32_t kMaxRetainedWeight = 16383;

/// A line type with a pattern; the rendition of a hatch when the pattern is of that class.
inline bool IsPatterned(const ZT_Rendition& rendition) {
    const ZT_Line_Type_Set& set = rendition.line_type_set();
    return set != ZT_Line_Type_Set::None && set.pattern() != ZT_Line_Type_Pattern::None;
}

inline bool IsHatchPattern(const ZT_Rendition& rendition) {
    return IsPatterned(rendition) && rendition.line_type_set().pattern()->pattern_class == ZT_Pattern_Class::Hatch;
}

/// Transparency is on and the colour is not opaque.
inline bool IsTransparent(const ZT_Rendition& rendition) {
    return rendition.transparency() && !rendition.color().is_opaque();
}

/// A kept triangle drawn at once: its logical corners, and the colour of each as its record holds it.
struct RMTriangle {
    std::array<IntPoint, 3> corners;
    std::array<ZT_RGB32, 3> colors;
};

/// A kept arc drawn at once: its logical centre and radii, and the angles of its add in radians.
struct RMArc {
    IntPoint center;
    IntPoint radii;
    float startAngle = 0;
    float endAngle = 0;
    float rotation = 0;
};

/// The drawing levels as the process counts them.
enum class RMLevel : int32_t { Basic = 1, Medium = 2 };

/// What the retained mode needs of the process's state, shared by all drivers.
class RMProcess {
public:
    /// A driver has reset, and nothing draws until all are gone.
    virtual bool AreDriversDisabled() const = 0;
    /// The 2D pipeline runs, and its renderers are there.
    virtual bool IsHQ2DUsable() const = 0;
    /// 1 Basic, 2 Medium, 3 and 4 Advanced, negative Fallback.
    virtual int32_t DrawingLevelNumber() const = 0;
    /// The host's "Enable2DRetainMode".
    virtual bool IsRetainedModeOn() const = 0;
    virtual int32_t RetainedModeLevel() const = 0;
    /// What "RequireFallback" answers.
    virtual bool RequiresFallback() const = 0;
    virtual RMMemoryBudget& Budget() = 0;
    virtual RMRendererSet& Renderers() = 0;
    /// The managers of the live drivers that have one, in the order of the drivers.
    virtual std::vector<RMBucketManager*> Managers() const = 0;

protected:
    ~RMProcess() = default;
};

/// What the retained mode needs of the driver it belongs to.
class RMDriverLink {
public:
    virtual RMProcess* Process() const = 0;
    virtual HQ2D::HQBuildContext& BuildContext() = 0;
    /// The depth of the next primitive, drawn in `rendition`'s view. May flush the driver, and with it the retained
    /// content queued so far.
    virtual float StepDrawOrder(const ZT_Rendition& rendition) = 0;
    /// Brings the driver's state to the rendition before an add; false when the GPU path cannot draw it.
    virtual bool PrepareAdd(const ZT_Rendition& rendition, bool perVertexColors) = 0;
    /// Brings the driver's state to the rendition of a draw by handle.
    virtual void SyncRendition(const ZT_Rendition& rendition) = 0;
    /// Brings the 2D pipeline's state to a bucket's rendition before the bucket draws.
    virtual void ApplyBucketRendition(const ZT_Rendition& rendition) = 0;
    virtual bool IsAntiAliased() const = 0;
    /// Between the host's "BeginDrawQuibLongTermData" and "EndDrawQuibLongTermData".
    virtual bool IsDrawingLongTermData() const = 0;
    /// Whether the driver's picture is open while another driver's picture, nested in it, has its own targets bound:
    /// what this driver has queued waits for its own targets, which its picture binds again when it resumes.
    virtual bool IsPictureSuspended() const = 0;
    /// The view shows the logical rectangle `from` in the window rectangle `to`.
    virtual void SetLogicalViewport(const RMLogicalRect& from, const RMLogicalRect& to) = 0;
    /// Whether the view maps a corner of the logical box `box` beyond the reach of the rasteriser's own cut of
    /// triangles, which is done in single precision: a kept triangle there can be drawn cut at the window's middle.
    virtual bool MapsBeyondTriangleReach(const RMLogicalRect& box) = 0;
    /// Draws kept triangles at `depth` at once, as a strip of the host's is drawn: through the 2D pipeline, under the
    /// state of `rendition` and the clip of `queuing`, the rendition of the add or draw that queues them, and each that
    /// the view maps beyond that reach cut around the window in pixels. Flat ones take their first colour, the others
    /// a colour at each corner.
    virtual void DrawTrianglesAtOnce(const ZT_Rendition& rendition, const ZT_Rendition& queuing,
                                     std::span<const RMTriangle> triangles, bool perVertexColor, float depth) = 0;
    /// Draws a kept arc at once, as the host's arc is drawn, through the arc action under the state of `rendition`, the
    /// rendition of its add, and the clip of `queuing`, when the view maps its ellipse beyond the reach within which
    /// floats keep a point of the window in place, or turns its axes: the bucket's programs map it to pixels and
    /// measure from its centre in single precision, which moves the line by pixels from a billion pixels off, and they
    /// scale its radii along the view's axes, which a view of unequal scales does not keep a turned ellipse's axes
    /// along. Answers whether it did.
    virtual bool DrawArcAtOnce(const ZT_Rendition& rendition, const ZT_Rendition& queuing, const RMArc& arc) = 0;

protected:
    ~RMDriverLink() = default;
};

}  // namespace Brivant::Graphics
