// Geometry consolidation: many small host strips drawn as a few segment sets.
//
// While the host has it on, the 3D device does not draw small line strips and triangle strips one by one. Each goes
// into a batch of strips that draw alike (the same kind, the same arrays, renditions that differ at most in their
// modelling matrices), and a batch is drawn, as one host segment set through the cached-geometry path, when a strip no
// longer fits, when it is the least recently used of too many, when the host flushes, suspends or ends consolidation,
// or when the picture ends, which leaves consolidation on. A batch keeps the rendition of its first strip; later
// strips are carried into its modelling space.
//
// Batch layout: one array for each kind of host array the strips carry, filled strip after strip:
//
//   points, vertex colours, normals, parameters   1,024 points
//   connectivity                                  3,072 entries
//   face normals, face colours                    2,048 faces
//
// A later strip's point indices are raised by the points before it and its face indices by the faces before it; only
// the last strip's last entry stays complemented, so the batch's list ends where the last strip's did.
#pragma once

#include <zarvo/geometry3d.h>
#include <zarvo/rendition.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Brivant::Graphics {

class VX_Driver;
class GeometryConsolidationManager;

/// Bits of a strip's attribute mask: the host arrays it carries.
namespace StripAttribute {
inline constexpr uint64_t kFloatPoints = 0x1;
inline constexpr uint64_t kDoublePoints = 0x2;
inline constexpr uint64_t kColors = 0x4;
inline constexpr uint64_t kRgbaColors = 0x8;
inline constexpr uint64_t kNormals = 0x10;
inline constexpr uint64_t kConnectivity = 0x20;
inline constexpr uint64_t kFaceNormals = 0x40;
inline constexpr uint64_t kFaceColors = 0x80;
inline constexpr uint64_t kFaceRgbaColors = 0x100;
inline constexpr uint64_t kParameters = 0x200;
/// The parameter width, in four bits from here.
inline constexpr int kParameterWidthShift = 10;
inline constexpr int32_t kMaxParameterWidth = 15;
/// Not an array: the host vouches that the strip's triangles turn as their neighbours do, so that their winding tells
/// their fronts. Strips with and without it orient their faces differently, and are batched apart; a batch of them
/// vouches for its set.
inline constexpr uint64_t kConsistentlyWound = 0x4000;
}  // namespace StripAttribute

/// What one batch holds.
inline constexpr int32_t kBatchPoints = 1024;
inline constexpr int32_t kBatchConnectivity = 3072;
inline constexpr int32_t kBatchFaces = 2048;
/// Larger strips gain nothing from a batch, and are drawn as they come.
inline constexpr int32_t kMaxConsolidatedPoints = 256;
/// Batches open at one time; the least recently used gives way.
inline constexpr size_t kMaxOpenBatches = 10;

enum class StripKind : int32_t { Triangles = 1, Lines = 2 };

/// Whether any of the set's own colours, at its points or its faces, in either form, is less than opaque: such a set
/// blends over what lies beneath it, whatever its rendition.
bool HasTranslucentOwnColors(const ZT_Segment_Set_Data& data);

/// One host primitive offered for consolidation. Lives on the strip action's stack.
class GeometryWrapper {
public:
    virtual ~GeometryWrapper() = default;

    virtual bool IsConsolidatable(GeometryConsolidationManager& manager) = 0;
    /// Draws the primitive at once.
    virtual bool Draw(GeometryConsolidationManager& manager, const ZT_Rendition& rendition) = 0;
    virtual StripKind Kind() const = 0;
    /// Computed on first use and kept while it is not 0.
    virtual uint64_t AttributeMask() = 0;
    virtual const ZT_Segment_Set_Data& Data() const = 0;
    /// Whether colours of its own, at its points or its faces, let what lies beneath show through.
    virtual bool HasTranslucentColors() const = 0;
};

/// Refers to the host's own handle, which outlives it: write access through the handle (a natural list, colours made
/// valid) then reaches the host's geometry, where the cached copy stays.
template <class Strip>
class StripWrapper final : public GeometryWrapper {
public:
    explicit StripWrapper(const Strip& strip) : m_strip(strip) {}

    bool IsConsolidatable(GeometryConsolidationManager& manager) override;
    bool Draw(GeometryConsolidationManager& manager, const ZT_Rendition& rendition) override;
    StripKind Kind() const override;
    uint64_t AttributeMask() override;
    const ZT_Segment_Set_Data& Data() const override { return *m_strip; }
    bool HasTranslucentColors() const override { return m_strip && HasTranslucentOwnColors(*m_strip); }

private:
    const Strip& m_strip;
    uint64_t m_mask = 0;
};

/// A batch of strips.
class ConsolidatedGeometry {
public:
    virtual ~ConsolidatedGeometry() = default;

    /// Whether the strip may join: of the batch's kind and arrays and, unless `rendition` is null, drawn alike.
    virtual bool Accepts(const ZT_Rendition* rendition, GeometryWrapper& strip) = 0;
    /// False when the strip could not join and was drawn at once; the batch is then to be discarded.
    virtual bool Append(const ZT_Rendition& rendition, GeometryWrapper& strip) = 0;
    /// Draws what the batch holds and empties it; `release` frees its arrays as well.
    virtual void Draw(bool release) = 0;
    virtual bool IsEmpty() const = 0;
    virtual StripKind Kind() const = 0;
    virtual uint64_t Mask() const = 0;
};

template <class Strip>
class ConsolidatedStrip final : public ConsolidatedGeometry {
public:
    explicit ConsolidatedStrip(GeometryConsolidationManager& manager) : m_manager(manager) {}

    bool Accepts(const ZT_Rendition* rendition, GeometryWrapper& strip) override;
    bool Append(const ZT_Rendition& rendition, GeometryWrapper& strip) override;
    void Draw(bool release) override;
    bool IsEmpty() const override { return UsedPoints() == 0; }
    StripKind Kind() const override;
    uint64_t Mask() const override { return m_mask; }

    /// The batch as one host segment set; empty when it holds no point.
    ZT_Segment_Set BuildSegmentSet() const;

private:
    template <class T>
    struct Column {
        std::vector<T> values;
        int32_t used = 0;

        bool Exists() const { return !values.empty(); }
        int32_t Remaining() const { return static_cast<int32_t>(values.size()) - used; }
        void Allocate(size_t capacity) {
            values.assign(capacity, T{});
            used = 0;
        }
        void Free() { std::vector<T>().swap(values); }
        /// Behind what the column holds; the caller has measured the room.
        void Push(std::span<const T> more) {
            std::ranges::copy(more, values.begin() + used);
            used += static_cast<int32_t>(more.size());
        }
    };

    void InitLayout(uint64_t mask);
    void Reset(bool release);
    bool CanAccept(GeometryWrapper& strip);
    int32_t UsedPoints() const;
    int32_t ParameterWidth() const;
    /// Carries the strip's arrays behind what the batch holds, into the first strip's modelling space.
    void CopyArrays(const ZT_Rendition& rendition, const ZT_Segment_Set_Data& data);
    /// `faces`: the faces that `list` names, by which the next strip's faces are raised.
    void CopyConnectivity(std::span<const int32_t> list, int32_t pointOffset, int32_t faces);

    GeometryConsolidationManager& m_manager;
    /// The first strip's, with which the batch is drawn and which later strips must draw like; empty until then.
    std::optional<ZT_Rendition> m_rendition;
    bool m_renditionCurrent = false;  ///< Cleared at each draw: the next strip sets the rendition again.
    uint64_t m_mask = 0;
    int32_t m_faceOffset = 0;

    Column<ZT_Point> m_points;
    Column<ZT_Point_D> m_pointsD;
    Column<ZT_RGB32> m_colors;
    Column<ZT_RGBA> m_rgba;
    Column<ZT_Vector> m_normals;
    Column<int32_t> m_connectivity;
    Column<ZT_Vector> m_faceNormals;
    Column<ZT_RGB32> m_faceColors;
    Column<ZT_RGBA> m_faceRgba;
    Column<ZT_Parameter> m_parameters;  ///< `used` counts points, not parameters.
};

/// One driver's batches. Host thread only.
class GeometryConsolidationManager {
public:
    explicit GeometryConsolidationManager(VX_Driver& driver) : m_driver(driver) {}
    /// Batches still open are deleted undrawn: their driver is going.
    ~GeometryConsolidationManager() = default;
    GeometryConsolidationManager(const GeometryConsolidationManager&) = delete;
    GeometryConsolidationManager& operator=(const GeometryConsolidationManager&) = delete;

    /// Offers a strip: true when it went into a batch. Either way it has been dealt with.
    bool Add(const ZT_Rendition& rendition, GeometryWrapper& strip);
    /// Draws every batch, the least recently used first, and deletes it.
    void Flush();
    /// Draws every batch before a translucent primitive of another kind, which blends over what the host drew before
    /// it: drawn later, the batches would cover it or hide behind its depths. A 2D primitive counts translucent while
    /// its rendition's transparency is on, under which it blends the alpha of its colours, and in the glow drawing
    /// mode, whose glow fades out over what lies beneath. A shadow map's pass leaves them alone.
    void FlushBeforeTranslucent(const ZT_Rendition& rendition) {
        FlushBeforeTranslucent(rendition, [] { return false; });
    }
    /// The same for a 2D primitive of the colours `ownColors`, which the 2D pipeline and the vertex-colour material
    /// blend by their own alpha whatever the rendition.
    void FlushBeforeTranslucent(const ZT_Rendition& rendition, std::span<const ZT_RGB32> ownColors) {
        FlushBeforeTranslucent(rendition,
                               [ownColors] { return !std::ranges::all_of(ownColors, &ZT_RGB32::is_opaque); });
    }
    /// The same for a primitive whose own colours blend, whatever its rendition: `ownColorsBlend()` tells, and is asked
    /// only while batches are held, since it may have to read every colour.
    template <class OwnColorsBlend>
    void FlushBeforeTranslucent(const ZT_Rendition& rendition, OwnColorsBlend&& ownColorsBlend) {
        if (MayFlushBeforePrimitive() && (BlendsByRendition(rendition) || ownColorsBlend()))
            Flush();
    }
    /// The same for a primitive that may blend whatever its rendition says, as a textured one does by its texels' own
    /// alpha.
    void FlushBeforeBlending() {
        if (MayFlushBeforePrimitive())
            Flush();
    }
    /// Draws every batch, as the picture's own strips, before the first primitive of a pass that shadows the picture
    /// with the maps. The host draws its primitives again there, and the strips it batched before would otherwise be
    /// drawn after it, over their shadows or hidden by the depths that pass wrote; within the pass no strip is batched.
    void FlushBeforeShadowing();

    // The host's switches

    void Begin() {
        m_active = true;
        m_suspendDepth = 0;
    }
    void End() {
        Flush();
        m_active = false;
    }
    void Suspend() {
        if (m_active && m_suspendDepth == 0)
            Flush();
        ++m_suspendDepth;
    }
    void Resume() { --m_suspendDepth; }

    /// Draw one strip, or a batch's segment set, at once; both answer true.
    bool DrawTristrip(const ZT_Rendition& rendition, const ZT_Tristrip& strip);
    bool DrawLinestrip(const ZT_Rendition& rendition, const ZT_Linestrip& strip);

    VX_Driver& Driver() const { return m_driver; }
    size_t OpenBatches() const { return m_batches.size(); }
    bool IsBatching() const { return m_active && m_suspendDepth == 0; }

private:
    template <class>
    friend class ConsolidatedStrip;

    bool Refuse(const ZT_Rendition& rendition, GeometryWrapper& strip);
    /// Batches are held, and may be drawn now: not while one of them draws, nor in a shadow map's pass.
    bool MayFlushBeforePrimitive() const;
    static bool BlendsByRendition(const ZT_Rendition& rendition);
    std::unique_ptr<ConsolidatedGeometry> NewBatch(StripKind kind);

    VX_Driver& m_driver;
    /// Most recently used first.
    std::list<std::unique_ptr<ConsolidatedGeometry>> m_batches;
    int32_t m_suspendDepth = 0;
    bool m_active = false;
    /// While a batch draws: what the host draws for it, when the cached path refuses its set, comes back through the
    /// driver's own actions, which must not draw the batches, the drawing one among them, over again.
    bool m_drawingBatch = false;
};

}  // namespace Brivant::Graphics
