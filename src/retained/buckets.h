// The five kinds of bucket. Each opens with what a handle's datum holds; the records are those that the programs of
// its renderer read, and the lists those of the pass kinds it draws.
#pragma once

#include <vector>

#include "retained/draw_bucket.h"

namespace Brivant::Graphics {

using RMPoints = std::span<const IntPoint>;

/// Counts and record numbers in a datum are 16-bit fields.
inline constexpr uint64_t kField = 0xFFFF;

constexpr bool FitsField(uint64_t value) {
    return value <= kField;
}

/// A logical point as a record holds it: two signed integers.
constexpr HQ2D::StoredPoint Store(IntPoint point) {
    return {static_cast<uint32_t>(point.x), static_cast<uint32_t>(point.y)};
}

/// Segments and polylines.
class RMLineDrawBucket : public RMDrawBucket {
public:
    /// The points in pairs.
    virtual uint64_t AddSegments(const ZT_Rendition& rendition, RMPoints points) = 0;
    virtual uint64_t AddPolyline(const ZT_Rendition& rendition, RMPoints points) = 0;
    /// Every count is at least 1.
    virtual uint64_t AddPolylines(const ZT_Rendition& rendition, std::span<const int32_t> counts, RMPoints points) = 0;

    /// The weight of a line datum is in bits 48-61.
    bool MatchesWeight(uint64_t datum, int32_t weight) const final;

protected:
    /// Where the renderer keeps the four textures of polylines.
    struct LineRecords {
        uint32_t vertices;
        uint32_t styles;
        uint32_t segments;
        uint32_t patternRows;
    };

    RMLineDrawBucket(RMDriverLink& driver, const ZT_Rendition& rendition, RMBucketKind kind,
                     HQ2D::HQRMRenderer& renderer, LineRecords records)
        : RMDrawBucket(driver, rendition, kind, renderer), m_lineRecords(records) {}

    /// The textures of polylines; false when one cannot be made.
    bool CreateLineRecordTextures(bool withPatternRows);
    /// One polyline of two or more points; answers its first segment.
    uint32_t WritePolylineRecords(RMPoints points, const HQ2D::HQLineStyle& style);
    /// A pattern row for each of `segments` segments, from the set's entry `start` on. False when the set has fewer:
    /// the programs find a segment's row at the segment's own number, so a short set would shift every later line.
    static bool BuildPatternRows(const ZT_Rendition& rendition, uint32_t segments, bool segmentsMode, uint32_t start,
                                 std::vector<HQ2D::HQLineTypeSegment>& rows);
    /// Each pair of points as a polyline of its own, with the rows; answers the datum of separate segments.
    uint64_t WriteSeparateSegments(const ZT_Rendition& rendition, RMPoints points, const HQ2D::HQLineStyle& style,
                                   std::span<const HQ2D::HQLineTypeSegment> rows);
    /// Pattern rows are not counted off `freeBytes`.
    void WritePatternRows(std::span<const HQ2D::HQLineTypeSegment> rows);
    /// The style of a retained line: no depth of its own, logical integer coordinates. False when a hatch pattern's
    /// table is full.
    bool MakeStyle(const ZT_Rendition& rendition, bool closed, bool hatch, HQ2D::HQLineStyle& style);

    const LineRecords m_lineRecords;
};

/// Datum, as the table of forms in bits 62-63 says:
///
///     bits    0-15        16-31                      32-47                 48-61
///     form 0  segments    first segment              closed (bit 32)       weight       one polyline
///     form 1  segments    first segment              -                     weight       separate segments
///     form 2  segments    first segment or group     points                weight       a set of polylines
///
/// Thin solid lines are single-segment records, each with its colour; the others are points, a style per polyline and a
/// record per segment, and in line-typed buckets a pattern row per segment.
class RMHQLineDrawBucket final : public RMLineDrawBucket {
public:
    enum SubKind : uint32_t { Thin = 0, Wide = 2, Patterned = 3, WidePatterned = 4 };

    RMHQLineDrawBucket(RMDriverLink& driver, const ZT_Rendition& rendition, RMBucketFlags flags,
                       HQ2D::HQRMRenderer& renderer);

    static SubKind SubKindOf(const ZT_Rendition& rendition);

    uint64_t ComputeKey(const ZT_Rendition& rendition, RMBucketFlags flags) const override;
    bool HasRoom(uint32_t primitives, uint32_t vertices) const override;
    uint32_t PrimitiveCountOf(uint64_t datum) const override { return datum & 0xFFFF; }

    uint64_t AddSegments(const ZT_Rendition& rendition, RMPoints points) override;
    uint64_t AddPolyline(const ZT_Rendition& rendition, RMPoints points) override;
    uint64_t AddPolylines(const ZT_Rendition& rendition, std::span<const int32_t> counts, RMPoints points) override;

protected:
    bool WriteLists() override;
    uint32_t ListEntriesOf(uint64_t datum) const override;
    uint32_t ListCapacity() const override;
    const char* Label() const override;

private:
    /// A polyline of a set, as its wide entries need it.
    struct GroupEntry {
        uint16_t firstSegment = 0;
        uint16_t points = 0;
        bool closed = false;
    };

    bool IsThin() const { return m_subKind == Thin; }
    bool IsWide() const { return m_subKind == Wide || m_subKind == WidePatterned; }
    bool HasPatternRows() const { return m_subKind == Patterned || m_subKind == WidePatterned; }
    /// The pass that the thin bucket draws through depends on the driver's antialiasing.
    uint32_t ThinPass() const;
    void SwitchThinPass();

    /// `points.size() - 1` single segments; answers the first record.
    uint32_t WriteSingleSegments(RMPoints points, HQ2D::ColorWord color, uint32_t queuePosition);
    uint32_t WideEntriesOf(uint64_t datum) const;
    /// The polylines of a set's datum; none when the bucket made no such set, as for a key of this bucket handed with
    /// the datum of another's handle.
    std::span<const GroupEntry> GroupOf(uint64_t datum) const;

    SubKind m_subKind;
    uint32_t m_pass;
    std::vector<std::vector<GroupEntry>> m_groups;
};

/// Datum: segments in bits 0-15, the first segment in bits 16-31, the weight in bits 48-61, form 1. Hatch lines are
/// written as separate segments, each a polyline of two points with a pattern row of its own.
class RMHQHatchLineDrawBucket final : public RMLineDrawBucket {
public:
    enum SubKind : uint32_t { Thin = 6, Wide = 7 };

    RMHQHatchLineDrawBucket(RMDriverLink& driver, const ZT_Rendition& rendition, RMBucketFlags flags,
                            HQ2D::HQRMRenderer& renderer);

    uint64_t ComputeKey(const ZT_Rendition& rendition, RMBucketFlags flags) const override;
    bool HasRoom(uint32_t primitives, uint32_t vertices) const override;
    uint32_t PrimitiveCountOf(uint64_t datum) const override { return datum & 0xFFFF; }

    uint64_t AddSegments(const ZT_Rendition& rendition, RMPoints points) override;
    /// Hatches come only as segments.
    uint64_t AddPolyline(const ZT_Rendition&, RMPoints) override { return 0; }
    uint64_t AddPolylines(const ZT_Rendition&, std::span<const int32_t>, RMPoints) override { return 0; }

protected:
    bool WriteLists() override;
    uint32_t ListEntriesOf(uint64_t datum) const override;
    uint32_t ListCapacity() const override;
    const char* Label() const override;

private:
    SubKind m_subKind;
    uint32_t m_pass;
};

class RMDotDrawBucket : public RMDrawBucket {
public:
    /// `lineWeight` is 0 for dots, and the weight that a line keeps (`StoredWeight`) for the dots of lines that never
    /// leave their points, which are drawn again with a pen of that weight.
    virtual uint64_t AddDots(const ZT_Rendition& rendition, RMPoints points, uint32_t lineWeight) = 0;

protected:
    using RMDrawBucket::RMDrawBucket;
};

/// Datum: the dots in bits 0-15, the first in bits 16-47, and for the dots of lines the lines' weight in bits 48-61. A
/// dot is one texel: x, y, colour. Colours are not in a bucket's key: each record keeps that of the rendition it was
/// added with, as lines and triangles do.
class RMHQDotDrawBucket final : public RMDotDrawBucket {
public:
    RMHQDotDrawBucket(RMDriverLink& driver, const ZT_Rendition& rendition, RMBucketFlags flags,
                      HQ2D::HQRMRenderer& renderer);

    bool HasRoom(uint32_t primitives, uint32_t vertices) const override;
    uint32_t PrimitiveCountOf(uint64_t datum) const override { return datum & 0xFFFF; }
    /// A dot is drawn with a thin pen; the dot of a line with a pen of the line's weight.
    bool MatchesWeight(uint64_t datum, int32_t weight) const override;

    uint64_t AddDots(const ZT_Rendition& rendition, RMPoints points, uint32_t lineWeight) override;

protected:
    bool WriteLists() override;
    uint32_t ListEntriesOf(uint64_t datum) const override { return PrimitiveCountOf(datum); }
    uint32_t ListCapacity() const override;
    const char* Label() const override { return "Dot Bucket             "; }

private:
    uint32_t m_pass;
};

class RMEllipseDrawBucket : public RMDrawBucket {
public:
    /// Angles in radians.
    virtual uint64_t AddEllipticalArc(const ZT_Rendition& rendition, IntPoint center, IntPoint radii, float startAngle,
                                      float endAngle, float rotation) = 0;

protected:
    using RMDrawBucket::RMDrawBucket;
};

/// Datum: the arc in bits 0-15, the weight in bits 16-31, and bit 32 for a whole ellipse, which has no caps.
///
/// The programs map the logical centre and radii to pixels and measure each pixel from the centre in single precision,
/// which cannot keep a line in place when the view maps the ellipse far beyond the window, and they scale the radii
/// along the view's axes, which cannot follow a turned ellipse under a view of unequal scales. So the bucket keeps its
/// arcs on the CPU as well, with the renditions of their adds, and a datum that the view maps so is drawn at once from
/// there, as the host's arcs are.
class RMHQEllipseDrawBucket final : public RMEllipseDrawBucket {
public:
    enum SubKind : uint32_t { Circle = 0, Ellipse = 1, Patterned = 2 };

    RMHQEllipseDrawBucket(RMDriverLink& driver, const ZT_Rendition& rendition, RMBucketFlags flags,
                          HQ2D::HQRMRenderer& renderer);

    uint64_t ComputeKey(const ZT_Rendition& rendition, RMBucketFlags flags) const override;
    bool HasRoom(uint32_t primitives, uint32_t vertices) const override;
    uint32_t PrimitiveCountOf(uint64_t) const override { return 1; }
    bool MatchesWeight(uint64_t datum, int32_t weight) const override;

    uint64_t AddEllipticalArc(const ZT_Rendition& rendition, IntPoint center, IntPoint radii, float startAngle,
                              float endAngle, float rotation) override;

    bool DrawAtOnce(uint64_t datum, float depth, const ZT_Rendition& drawn) override;

protected:
    bool WriteLists() override;
    uint32_t ListEntriesOf(uint64_t) const override { return 1; }
    uint32_t ListCapacity() const override;
    const char* Label() const override { return "Ellipse Bucket         "; }

private:
    /// An arc as its add gave it.
    struct KeptArc {
        RMArc arc;
        ZT_Rendition rendition;
    };

    SubKind m_subKind;
    uint32_t m_mainPass;
    uint32_t m_capsPass;
    /// Every arc written, in the order of their records.
    std::vector<KeptArc> m_arcs;
};

class RMTriangleDrawBucket : public RMDrawBucket {
public:
    /// `colors` is null, or holds three for each triangle.
    virtual uint64_t AddTriangleStrip(const ZT_Rendition& rendition, RMPoints points, const ZT_RGB32* colors) = 0;
    /// With `counts`, strips of those lengths one after another; without, separate triangles.
    virtual uint64_t AddTriangleStrips(const ZT_Rendition& rendition, int32_t count, const int32_t* counts,
                                       RMPoints points, const ZT_RGB32* colors) = 0;

protected:
    using RMDrawBucket::RMDrawBucket;
};

/// Datum: the first triangle in bits 0-15, the triangles in bits 16-31. A flat triangle is two texels, its corners and
/// the colour; one with a colour at each corner is three.
///
/// The programs map the logical corners to pixels and hand the rasteriser the whole triangle, whose own cut, in single
/// precision, is not to be relied on when the view maps a corner far beyond the window. So the bucket keeps its
/// triangles on the CPU as well, and a datum that the view maps that far is drawn at once from there, as the host's
/// strips are, cut around the window in pixels.
class RMHQTriangleDrawBucket final : public RMTriangleDrawBucket {
public:
    RMHQTriangleDrawBucket(RMDriverLink& driver, const ZT_Rendition& rendition, RMBucketFlags flags,
                           HQ2D::HQRMRenderer& renderer);

    bool HasRoom(uint32_t primitives, uint32_t vertices) const override;
    uint32_t PrimitiveCountOf(uint64_t datum) const override { return (datum >> 16) & 0xFFFF; }
    bool MatchesWeight(uint64_t, int32_t) const override { return true; }

    uint64_t AddTriangleStrip(const ZT_Rendition& rendition, RMPoints points, const ZT_RGB32* colors) override;
    uint64_t AddTriangleStrips(const ZT_Rendition& rendition, int32_t count, const int32_t* counts, RMPoints points,
                               const ZT_RGB32* colors) override;

    bool DrawAtOnce(uint64_t datum, float depth, const ZT_Rendition& drawn) override;

protected:
    bool WriteLists() override;
    uint32_t ListEntriesOf(uint64_t datum) const override { return PrimitiveCountOf(datum); }
    uint32_t ListCapacity() const override;
    const char* Label() const override { return "Triangle Bucket        "; }

private:
    uint32_t Triangles() const;
    /// Writes `triangles` triangles, each of three point indices; answers the first.
    template <class Corners>
    uint64_t Write(const ZT_Rendition& rendition, uint32_t triangles, RMPoints points, const ZT_RGB32* colors,
                   Corners corners);

    /// The box of the logical corners of the datum's triangles.
    RMLogicalRect ExtentOf(uint32_t first, uint32_t count) const;

    bool m_perVertexColor;
    uint32_t m_record;
    uint32_t m_pass;
    /// The corners of every triangle written, and their colours as the records hold them: one a triangle, or one a
    /// corner with `m_perVertexColor`.
    std::vector<std::array<IntPoint, 3>> m_corners;
    std::vector<ZT_RGB32> m_colors;
    /// The box of all the corners, once there is one.
    RMLogicalRect m_extent;
};

}  // namespace Brivant::Graphics
