// Dots, arcs and triangles: one record, and one list entry, for each.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "hq2d/styles.h"
#include "retained/buckets.h"
#include "shaders/common/shared_constants.h"

namespace Brivant::Graphics {

using namespace HQ2D;

namespace {

/// Writes the list of records `first` to `first + count - 1` of each queued datum, and its depth once for each.
bool WriteRangeLists(RMListWriter& indices, RMListWriter& drawOrder, std::span<const uint64_t> data,
                     std::span<const float> depths, auto rangeOf) {
    // Entry n of one list belongs with entry n of the other. Ranges (5, 3) and (2, 1) at depths
    // 0.25 and 0.5 give indices 5, 6, 7, 2 and depths 0.25, 0.25, 0.25, 0.5.
    for (size_t i = 0; i < data.size(); ++i) {
        const auto [first, count] = rangeOf(data[i]);
        for (uint32_t j = 0; j < count; ++j)
            indices.Put(first + j);
        drawOrder.Repeat(depths[i], count);
    }
    return indices.Finish() && drawOrder.Finish();
}

/// The smallest box that holds both.
constexpr RMLogicalRect Enclosing(const RMLogicalRect& a, const RMLogicalRect& b) {
    // The box lists its fields as minX, maxX, minY, maxY, so both x limits come before the y
    // limits.
    return {std::min(a.minX, b.minX), std::max(a.maxX, b.maxX), std::min(a.minY, b.minY), std::max(a.maxY, b.maxY)};
}

/// The records listed in a frame, summed over the queued datums.
uint32_t ListedRecords(std::span<const uint64_t> data, auto countOf) {
    // WriteLists needs this sum before it fills a list, because each writer takes its number of
    // entries when it is made. A datum queued twice counts twice.
    uint32_t records = 0;
    for (const uint64_t datum : data)
        records += countOf(datum);
    return records;
}

}  // namespace

// ---- Dots ----

namespace {

using DotPass = HQRMPointRenderer::Kind;
using DotRecord = HQRMPointRenderer::Record;

/// One texel of three words.
struct RetainedDotRecord {
    StoredPoint position;
    ColorWord color = 0;
};
// Records are appended straight into the texture's memory, so padding here would shift each later
// dot away from its texel.
static_assert(sizeof(RetainedDotRecord) == 12);

}  // namespace

RMHQDotDrawBucket::RMHQDotDrawBucket(RMDriverLink& driver, const ZT_Rendition& rendition, RMBucketFlags flags,
                                     HQRMRenderer& renderer)
    : RMDotDrawBucket(driver, rendition, RMBucketKind::Dot, renderer),
      m_pass(flags.Has(RMBucketFlag::Transparent) ? DotPass::Transparent : DotPass::Opaque) {
    m_key = ComputeKey(rendition, flags);
    const bool made = CreateRecordTexture(DotRecord::Dots);
    // The lists are set up whether or not the texture was made. Without the texture the bucket
    // stays unready, and HasRoom then turns down whatever is offered.
    UseLists(m_pass);
    if (made)
        SetReady();
    CountBufferBytes();
}

// A dot is one texel and one vertex, so the number written compares directly with the capacity.
// The sum is taken in 64 bits so that a large vertex count cannot wrap round and seem to fit.
bool RMHQDotDrawBucket::HasRoom(uint32_t, uint32_t vertices) const {
    return IsReady() && Written(DotRecord::Dots) + uint64_t{vertices} <= Renderer().Capacity();
}

namespace {
// A dot datum holds the count in bits 0 to 15, the first record in bits 16 to 47 and 14 bits of
// line weight from bit 48.
constexpr uint32_t kDotLineWeightShift = 48;
constexpr uint64_t kDotLineWeightMask = 0x3FFF;
}  // namespace

bool RMHQDotDrawBucket::MatchesWeight(uint64_t datum, int32_t weight) const {
    const uint64_t lineWeight = (datum >> kDotLineWeightShift) & kDotLineWeightMask;
    // A weight field of 0 stands for the thin weights, so it matches 1 and anything lower. Any
    // other value must equal the stored form of the weight asked for.
    return lineWeight == 0 ? weight < 2 : lineWeight == StoredWeight(weight);
}

// Returns the datum that WriteLists later unpacks, or 0 when nothing was added. Three dots of line
// weight 2 added after five others give 2 << 48 | 5 << 16 | 3.
uint64_t RMHQDotDrawBucket::AddDots(const ZT_Rendition& rendition, RMPoints points, uint32_t lineWeight) {
    if (points.empty() || !FitsField(points.size()) || !EnsureMapped())
        return 0;
    const std::span<RetainedDotRecord> records = Append<RetainedDotRecord>(DotRecord::Dots, points.size());
    const ColorWord color = DrawingColor(rendition);
    for (size_t i = 0; i < records.size(); ++i)
        records[i] = {Store(points[i]), color};
    // Taken after the append, so the new records are subtracted from the total to step back to the
    // first of them.
    const uint64_t first = Written(DotRecord::Dots) - records.size();
    return (lineWeight & kDotLineWeightMask) << kDotLineWeightShift | first << 16 | records.size();
}

uint32_t RMHQDotDrawBucket::ListCapacity() const {
    return ListCapacityOf(m_pass);
}

bool RMHQDotDrawBucket::WriteLists() {
    const auto rangeOf = [](uint64_t datum) {
        // The cast to 32 bits drops the line weight, which lies at bit 32 once the datum is
        // shifted by 16.
        return std::pair{static_cast<uint32_t>(datum >> 16), static_cast<uint32_t>(datum & kField)};
    };
    const uint32_t dots = ListedRecords(QueuedData(), [&](uint64_t datum) { return rangeOf(datum).second; });
    RMListWriter drawOrder(DrawOrderList(m_pass), dots);
    // When the queue can be drawn in order, a sequential index list replaces one written here. The
    // depths are still written, one for each dot, since they differ from datum to datum.
    if (CanDrawInOrder()) {
        for (size_t i = 0; i < QueuedData().size(); ++i)
            drawOrder.Repeat(QueuedDepths()[i], rangeOf(QueuedData()[i]).second);
        return UseSequentialIndices(m_pass, static_cast<uint32_t>(Statistics().primitiveCount)) && drawOrder.Finish();
    }
    RMListWriter indices(IndexList(m_pass), dots);
    return WriteRangeLists(indices, drawOrder, QueuedData(), QueuedDepths(), rangeOf);
}

// ---- Arcs ----

namespace {

using ArcPass = HQRMEllipticalArcRenderer::Kind;
using ArcRecord = HQRMEllipticalArcRenderer::Record;

/// Single precision just below and just above a whole turn.
constexpr float kTurnBelow = 6.2831845f;
// Slightly more than a whole turn in single precision, so that an ellipse drawn from 0 to this
// value closes without a gap.
constexpr float kTurnAbove = 6.2831855f;
/// A sweep above this is a whole ellipse, which has no caps.
constexpr double kFullSweep = 6.283184307179589;
// Set in the datum of a closed ellipse, above the arc number in bits 0 to 15 and the weight in
// bits 16 to 31. WriteLists reads it to leave that arc out of the caps lists.
constexpr uint64_t kFullEllipseBit = 1ull << 32;
/// Weight 1, logical integer coordinates.
constexpr uint32_t kThinSolidFlags = 0x4000001;
// The same bit is already part of kThinSolidFlags, so arcs from both branches of AddEllipticalArc
// carry it.
constexpr uint32_t kLogicalBit = 1u << 26;
constexpr uint32_t kUnusedArcBits = 3u << 30;

struct Sweep {
    float start;
    float end;
};

/// An end above the start by at most a whole turn, and a start of at least 0, as the programs expect.
Sweep Normalise(float start, float end) {
    // A sweep of about a turn or more, in either direction, becomes one whole ellipse from 0. This
    // also bounds the gap between start and end for the steps below.
    if (std::fabs(end - start) > kTurnBelow)
        return {0, kTurnAbove};
    // The gap is now less than a turn, so the floor is 0 and exactly one turn is added: 5 to 1
    // becomes 5 to about 7.283. Equal angles are left as an empty sweep.
    if (start > end)
        end += (1 + std::floor((start - end) / kTurnAbove)) * kTurnAbove;
    // Only a negative start is moved, and the end moves by the same turns to keep the sweep. A
    // start of -1 gives turns = -1 and becomes about 5.283, while a start of 7 stays as it is.
    const double turns = std::floor(double(start) / (2 * std::numbers::pi));
    if (turns < 0) {
        start = static_cast<float>(start - turns * 2 * std::numbers::pi);
        end = static_cast<float>(end - turns * 2 * std::numbers::pi);
    }
    return {start, end};
}

}  // namespace

RMHQEllipseDrawBucket::RMHQEllipseDrawBucket(RMDriverLink& driver, const ZT_Rendition& rendition, RMBucketFlags flags,
                                             HQRMRenderer& renderer)
    : RMEllipseDrawBucket(driver, rendition, RMBucketKind::Ellipse, renderer) {
    m_key = ComputeKey(rendition, flags);
    // The low half of the key is the sub-kind, so the passes chosen below always agree with the
    // key under which the bucket is known.
    m_subKind = static_cast<SubKind>(m_key & 0xFFFFFFFF);
    m_mainPass = m_subKind == Patterned ? ArcPass::CircleLineType
                 : m_subKind == Circle  ? ArcPass::CircleArcDash
                                        : ArcPass::EllipticalArcDash;
    // Circles have a main pass of their own but share the caps pass of general ellipses. Only
    // patterned arcs have separate caps.
    m_capsPass = m_subKind == Patterned ? ArcPass::CircleLineTypeCaps : ArcPass::EllipticalArcCaps;
    bool made = CreateRecordTexture(ArcRecord::Arcs);
    // Patterned arcs need a second texture, with one row for each arc. The bucket becomes ready
    // only when both textures exist.
    if (made && m_subKind == Patterned)
        made = CreateRecordTexture(ArcRecord::PatternRows);
    UseLists(m_mainPass);
    UseLists(m_capsPass);
    if (made)
        SetReady();
    CountBufferBytes();
}

uint64_t RMHQEllipseDrawBucket::ComputeKey(const ZT_Rendition& rendition, RMBucketFlags flags) const {
    // A pattern takes precedence over the circle flag, so a patterned circle goes to a Patterned
    // bucket. The flags fill the high half of the key, which keeps buckets with different flags
    // apart.
    const SubKind subKind = IsPatterned(rendition) ? Patterned : flags.Has(RMBucketFlag::Circle) ? Circle : Ellipse;
    return uint64_t{flags.Value()} << 32 | subKind;
}

bool RMHQEllipseDrawBucket::HasRoom(uint32_t primitives, uint32_t) const {
    // An arc record takes three texels, so the texels written are divided by 3 to count arcs.
    return IsReady() && Written(ArcRecord::Arcs) / 3 + uint64_t{primitives} <= Renderer().Capacity();
}

bool RMHQEllipseDrawBucket::MatchesWeight(uint64_t datum, int32_t weight) const {
    return ((datum >> 16) & kField) == StoredWeight(weight);
}

uint64_t RMHQEllipseDrawBucket::AddEllipticalArc(const ZT_Rendition& rendition, IntPoint center, IntPoint radii,
                                                 float startAngle, float endAngle, float rotation) {
    // Refused before anything is written. The result 0 tells the caller that the arc was not
    // retained.
    if (rendition.line_weight() > kMaxRetainedWeight)
        return 0;
    const Sweep sweep = Normalise(startAngle, endAngle);
    const uint32_t weight = StoredWeight(rendition.line_weight());

    HQArcRecord record{.center = Store(center), .radii = Store(radii)};
    std::vector<HQLineTypeSegment> rows;
    // A thin arc without a pattern needs no style built for it: its angles, colour and fixed flags
    // are enough, and the glow colour and depth keep their initial values.
    if (weight == 1 && m_subKind != Patterned) {
        record.startAngle = sweep.start;
        record.endAngle = sweep.end;
        record.rotation = rotation;
        record.color = DrawingColor(rendition);
        record.flags = std::bit_cast<HQArcFlags>(kThinSolidFlags);
    } else {
        HQArcStyle style;
        HQMakeArcStyle(Driver().BuildContext(), rendition, sweep.start, sweep.end, rotation, -1.0f, style);
        record.startAngle = style.startAngle;
        record.endAngle = style.endAngle;
        record.rotation = style.rotation;
        record.color = style.color;
        // The flags are handled as a plain 32-bit word to clear the top two bits and mark the
        // coordinates as logical. Both would be lost if the style's flags were copied unchanged.
        record.flags =
            std::bit_cast<HQArcFlags>((std::bit_cast<uint32_t>(style.flags) & ~kUnusedArcBits) | kLogicalBit);
        record.glowColor = style.glowColor;
        record.depth = style.depth;
        if (m_subKind == Patterned) {
            // One row for the arc, which the programs find at the arc's own number.
            LineTypeSegmentBuffer buffer;
            PatternKind kind = PatternKind::Other;
            const auto built = HQBuildLineTypeSegments(rendition.line_type_set(), true, false, &kind, buffer);
            if (built.empty())
                return 0;
            rows.push_back(built.front());
        }
    }
    // Mapping comes after the checks that can refuse the arc, so a failed pattern leaves no arc
    // record without its row.
    if (!EnsureMapped())
        return 0;
    Append<HQArcRecord>(ArcRecord::Arcs, 1)[0] = record;
    // Arc and row are appended together, which keeps row n beside arc n in a patterned bucket.
    if (!rows.empty())
        Append<HQLineTypeSegment>(ArcRecord::PatternRows, 1)[0] = rows.front();
    // The angles are kept as given, not as normalised, for DrawAtOnce. This list must grow by one
    // with each record, because the arc number in the datum is also the index here.
    m_arcs.push_back({{center, radii, startAngle, endAngle, rotation}, rendition});
    // The new record is already counted. After a third arc nine texels are written, and 9 / 3 - 1
    // gives number 2.
    const uint64_t arc = Written(ArcRecord::Arcs) / 3 - 1;
    const bool full = double(sweep.end) - double(sweep.start) > kFullSweep;
    // Arc 2 with stored weight 3 and a full sweep gives 0x100030002.
    return arc | uint64_t{weight} << 16 | (full ? kFullEllipseBit : 0);
}

bool RMHQEllipseDrawBucket::DrawAtOnce(uint64_t datum, float /*depth*/, const ZT_Rendition& drawn) {
    // The arc action steps the draw order itself, after the step of this draw.
    const auto arc = static_cast<size_t>(datum & kField);
    return arc < m_arcs.size() && Driver().DrawArcAtOnce(m_arcs[arc].rendition, drawn, m_arcs[arc].arc);
}

uint32_t RMHQEllipseDrawBucket::ListCapacity() const {
    // An open arc takes an entry in the lists of both passes, so the smaller capacity sets the
    // limit.
    return std::min(ListCapacityOf(m_mainPass), ListCapacityOf(m_capsPass));
}

bool RMHQEllipseDrawBucket::WriteLists() {
    const std::span<const uint64_t> data = QueuedData();
    const std::span<const float> depths = QueuedDepths();
    const auto count = static_cast<uint32_t>(data.size());

    bool written = true;
    RMListWriter drawOrder(DrawOrderList(m_mainPass), count);
    for (const float depth : depths)
        drawOrder.Put(depth);
    if (CanDrawInOrder()) {
        written = UseSequentialIndices(m_mainPass, static_cast<uint32_t>(Statistics().primitiveCount));
    } else {
        RMListWriter indices(IndexList(m_mainPass), count);
        for (const uint64_t datum : data)
            indices.Put(static_cast<uint32_t>(datum & kField));
        written = indices.Finish();
    }
    // Finish stands first in the condition so that the depth list is completed even when the index
    // list failed.
    written = drawOrder.Finish() && written;

    // Closed ellipses have no ends to cap, so the caps lists can be shorter than the main ones.
    // They need their own indices even when the main pass runs in order, because skipped ellipses
    // leave gaps in the numbers.
    const uint32_t open = ListedRecords(data, [](uint64_t datum) { return (datum & kFullEllipseBit) != 0 ? 0u : 1u; });
    RMListWriter caps(IndexList(m_capsPass), open);
    RMListWriter capDepths(DrawOrderList(m_capsPass), open);
    for (size_t i = 0; i < data.size(); ++i) {
        if ((data[i] & kFullEllipseBit) == 0) {
            caps.Put(static_cast<uint32_t>(data[i] & kField));
            capDepths.Put(depths[i]);
        }
    }
    return caps.Finish() && capDepths.Finish() && written;
}

// ---- Triangles ----

namespace {

using TrianglePass = HQRMTriangleRenderer::Kind;
using TriangleRecord = HQRMTriangleRenderer::Record;

}  // namespace

// The initialiser of m_record reads m_perVertexColor, so the class must declare m_perVertexColor
// before m_record.
RMHQTriangleDrawBucket::RMHQTriangleDrawBucket(RMDriverLink& driver, const ZT_Rendition& rendition, RMBucketFlags flags,
                                               HQRMRenderer& renderer)
    : RMTriangleDrawBucket(driver, rendition, RMBucketKind::Triangle, renderer),
      m_perVertexColor(flags.Has(RMBucketFlag::PerVertexColor)),
      m_record(m_perVertexColor ? TriangleRecord::Gouraud : TriangleRecord::Flat) {
    m_key = ComputeKey(rendition, flags);
    const bool transparent = flags.Has(RMBucketFlag::Transparent);
    m_pass = m_perVertexColor ? (transparent ? TrianglePass::GouraudTransparent : TrianglePass::GouraudOpaque)
                              : (transparent ? TrianglePass::FlatTransparent : TrianglePass::FlatOpaque);
    const bool made = CreateRecordTexture(m_record, /*reuseSpare=*/!m_perVertexColor);
    if (!m_perVertexColor)
        RecycleWritableCopyOf(m_record);
    UseLists(m_pass);
    if (made)
        SetReady();
    CountBufferBytes();
}

uint32_t RMHQTriangleDrawBucket::Triangles() const {
    // The two record types differ in texels, so the divisor must follow the type that this bucket
    // holds.
    return Written(m_record) / (m_perVertexColor ? Shaders::kGouraudTriangleTexels : Shaders::kFlatTriangleTexels);
}

bool RMHQTriangleDrawBucket::HasRoom(uint32_t primitives, uint32_t) const {
    return IsReady() && Triangles() + uint64_t{primitives} <= Renderer().Capacity();
}

// `corners` maps a triangle number to the indices of its three points. It is called twice for each
// triangle, once for the record and once for m_corners, so it must give the same answer both
// times.
template <class Corners>
uint64_t RMHQTriangleDrawBucket::Write(const ZT_Rendition& rendition, uint32_t triangles, RMPoints points,
                                       const ZT_RGB32* colors, Corners corners) {
    // A bucket with a colour at each corner cannot do without `colors`, while a flat bucket
    // ignores them. Since a success carries a count above 0, its datum differs from 0 even when
    // the first triangle is number 0.
    if (triangles == 0 || !FitsField(triangles) || (m_perVertexColor && !colors) || !EnsureMapped())
        return 0;
    // Read before the append, while the total is still the number of the first new triangle.
    const uint32_t first = Triangles();
    const HQDrawKey key = HQDrawKey::Of(0, true);
    size_t written = 0;
    if (m_perVertexColor) {
        const std::span<HQGouraudTriangleRecord> records = Append<HQGouraudTriangleRecord>(m_record, triangles);
        for (uint32_t t = 0; t < records.size(); ++t) {
            const std::array<size_t, 3> corner = corners(t);
            for (size_t k = 0; k < 3; ++k) {
                // Colours are read by triangle and corner, not by point. A strip of 4 points makes
                // 2 triangles and reads 6 colours.
                records[t].corners[k] = {Store(points[corner[k]]), key, colors[3 * t + k].argb()};
                m_colors.push_back(colors[3 * t + k]);
            }
        }
        written = records.size();
    } else {
        const std::span<HQFlatTriangleRecord> records = Append<HQFlatTriangleRecord>(m_record, triangles);
        const ColorWord color = DrawingColor(rendition);
        for (uint32_t t = 0; t < records.size(); ++t) {
            const std::array<size_t, 3> corner = corners(t);
            records[t] = {{Store(points[corner[0]]), Store(points[corner[1]]), Store(points[corner[2]])}, key, color};
        }
        // One colour for each triangle here, against three in the other branch. DrawAtOnce relies
        // on this difference when it computes its index.
        m_colors.insert(m_colors.end(), records.size(), ZT_RGB32::from_argb(color));
        written = records.size();
    }
    for (uint32_t t = 0; t < written; ++t) {
        const std::array<size_t, 3> corner = corners(t);
        m_corners.push_back({points[corner[0]], points[corner[1]], points[corner[2]]});
    }
    if (written > 0) {
        const RMLogicalRect added = ExtentOf(first, static_cast<uint32_t>(written));
        // If the new triangles are the only ones, their box replaces m_extent, so that its earlier
        // value does not widen the result.
        m_extent = m_corners.size() == written ? added : Enclosing(m_extent, added);
    }
    // The fields lie the other way round from those of dots: the first triangle is low and the
    // count above it. Two triangles after five others give 0x20005.
    return uint64_t{triangles} << 16 | first;
}

RMLogicalRect RMHQTriangleDrawBucket::ExtentOf(uint32_t first, uint32_t count) const {
    // The box starts at a real corner, since starting at zero would pull the origin into it. The
    // range must therefore hold at least one triangle.
    const IntPoint start = m_corners[first][0];
    RMLogicalRect box{start.x, start.x, start.y, start.y};
    for (uint32_t t = first; t < first + count; ++t) {
        for (const IntPoint& point : m_corners[t])
            box = Enclosing(box, {point.x, point.x, point.y, point.y});
    }
    return box;
}

bool RMHQTriangleDrawBucket::DrawAtOnce(uint64_t datum, float depth, const ZT_Rendition& drawn) {
    const auto first = static_cast<uint32_t>(datum & kField);
    // An empty range, or one that runs past m_corners, is turned away before ExtentOf reads from
    // it.
    const auto count = static_cast<uint32_t>((datum >> 16) & kField);
    // Most views map the whole bucket near the window, which one look tells.
    if (count == 0 || uint64_t{first} + count > m_corners.size() || !Driver().MapsBeyondTriangleReach(m_extent) ||
        !Driver().MapsBeyondTriangleReach(ExtentOf(first, count)))
        return false;
    std::vector<RMTriangle> triangles(count);
    const size_t colorsEach = m_perVertexColor ? 3 : 1;
    for (uint32_t t = 0; t < count; ++t) {
        triangles[t].corners = m_corners[first + t];
        // With first = 5, t = 1 and k = 2, a bucket with corner colours reads entry 6 * 3 + 2 =
        // 20. A flat bucket reads entry 6 for each of the three corners.
        for (size_t k = 0; k < 3; ++k)
            triangles[t].colors[k] = m_colors[(first + t) * colorsEach + (m_perVertexColor ? k : 0)];
    }
    Driver().DrawTrianglesAtOnce(Rendition(), drawn, triangles, m_perVertexColor, depth);
    return true;
}

uint64_t RMHQTriangleDrawBucket::AddTriangleStrip(const ZT_Rendition& rendition, RMPoints points,
                                                  const ZT_RGB32* colors) {
    // This must come before the subtraction below, which would wrap round to a huge count for
    // fewer than two points.
    if (points.size() < 3)
        return 0;
    const auto triangles = static_cast<uint32_t>(points.size() - 2);
    // Neighbouring triangles share two points. The corners are not swapped for odd triangles, so
    // the winding alternates along the strip.
    return Write(rendition, triangles, points, colors, [](size_t t) { return std::array<size_t, 3>{t, t + 1, t + 2}; });
}

uint64_t RMHQTriangleDrawBucket::AddTriangleStrips(const ZT_Rendition& rendition, int32_t count, const int32_t* counts,
                                                   RMPoints points, const ZT_RGB32* colors) {
    if (count < 1)
        return 0;
    // Without counts, `count` is the number of separate triangles, and `points` must hold three
    // for each.
    if (!counts) {
        return Write(rendition, static_cast<uint32_t>(count), points, colors,
                     [](size_t t) { return std::array<size_t, 3>{3 * t, 3 * t + 1, 3 * t + 2}; });
    }
    // Triangle t of the whole lies in the strip that starts at `starts[s]`, as its triangle t - firsts[s].
    std::vector<std::pair<size_t, size_t>> triangleStarts;  // point of the strip, triangle of the strip
    size_t point = 0;
    for (int32_t s = 0; s < count; ++s) {
        // A strip of fewer than three points yields no triangle, but its points are still stepped
        // over. Counts 4, 2, 3 give triangles that start at points 0, 1 and 6.
        for (int32_t t = 0; t + 2 < counts[s]; ++t)
            triangleStarts.emplace_back(point + t, t);
        point += static_cast<size_t>(counts[s]);
    }
    // The table is read only while Write runs, so capturing it by reference is enough. If no strip
    // had three points, Write gets 0 triangles and returns 0.
    return Write(rendition, static_cast<uint32_t>(triangleStarts.size()), points, colors, [&](size_t t) {
        const size_t start = triangleStarts[t].first;
        return std::array<size_t, 3>{start, start + 1, start + 2};
    });
}

uint32_t RMHQTriangleDrawBucket::ListCapacity() const {
    return ListCapacityOf(m_pass);
}

bool RMHQTriangleDrawBucket::WriteLists() {
    const auto rangeOf = [](uint64_t datum) {
        // This undoes the packing in Write. The pair is again first and count, so WriteRangeLists
        // serves dots and triangles alike.
        return std::pair{static_cast<uint32_t>(datum & kField), static_cast<uint32_t>((datum >> 16) & kField)};
    };
    const uint32_t triangles = ListedRecords(QueuedData(), [&](uint64_t datum) { return rangeOf(datum).second; });
    RMListWriter drawOrder(DrawOrderList(m_pass), triangles);
    if (CanDrawInOrder()) {
        for (size_t i = 0; i < QueuedData().size(); ++i)
            drawOrder.Repeat(QueuedDepths()[i], rangeOf(QueuedData()[i]).second);
        return UseSequentialIndices(m_pass, static_cast<uint32_t>(Statistics().primitiveCount)) && drawOrder.Finish();
    }
    RMListWriter indices(IndexList(m_pass), triangles);
    return WriteRangeLists(indices, drawOrder, QueuedData(), QueuedDepths(), rangeOf);
}

}  // namespace Brivant::Graphics
