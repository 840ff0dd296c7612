// Segments, polylines and hatch lines.
#include <algorithm>

#include "base/coordinates.h"
#include "hq2d/line_type_split.h"
#include "hq2d/renderers/line_records.h"
#include "hq2d/styles.h"
#include "retained/buckets.h"

namespace Brivant::Graphics {

using namespace HQ2D;

namespace {

using LineRecord = HQRMPolylineRenderer::Record;
using LinePass = HQRMPolylineRenderer::Kind;
using HatchRecord = HQRMHatchLineRenderer::Record;
using HatchPass = HQRMHatchLineRenderer::Kind;

/// The three forms of a line datum, in bits 62-63.
enum class Form : uint64_t { Polyline = 0, Segments = 1, PolylineSet = 2 };

// The weight takes bits 48 to 61, just below the two bits of the form.
constexpr uint32_t kWeightShift = 48;
constexpr uint64_t kWeightMask = 0x3FFF;
// The lowest bit of the middle field, which means closed in a Polyline datum only. In a
// PolylineSet the same bits hold the number of points, so the form has to be known first.
constexpr uint64_t kClosedBit = 1ull << 32;
/// A single-segment entry names its datum's place in the queue, plus one, above the record.
constexpr uint32_t kQueueShift = 16;

// Nothing is masked here, so a part that is too large would spill into the next one; the Add
// methods test their segment counts with FitsField first. Three segments from record 20 at weight
// 1 give 0x4001000000140003. A stored datum has at least one segment, which leaves 0 free to mean
// that nothing was stored.
constexpr uint64_t MakeDatum(Form form, uint64_t segments, uint64_t first, uint64_t weight, uint64_t middle = 0) {
    return segments | first << 16 | middle << 32 | weight << kWeightShift | static_cast<uint64_t>(form) << 62;
}

constexpr Form FormOf(uint64_t datum) {
    return static_cast<Form>(datum >> 62);
}
constexpr uint32_t SegmentsOf(uint64_t datum) {
    return datum & kField;
}
constexpr uint32_t FirstOf(uint64_t datum) {
    return (datum >> 16) & kField;
}
bool SamePoint(IntPoint a, IntPoint b) {
    return a.x == b.x && a.y == b.y;
}

/// A closed polyline needs a point between its ends.
bool IsClosed(RMPoints points) {
    // Four points are the least: A, B, C, A is closed, while A, B, A runs back over itself and
    // stays open.
    return points.size() > 3 && SamePoint(points.front(), points.back());
}

/// The wide entries of one polyline: a body and a join for each segment, and two caps where it is open.
void PutWideEntries(RMListWriter& indices, RMListWriter& depths, uint32_t first, uint32_t segments, bool closed,
                    float depth) {
    std::vector<uint32_t> entries(WideLineIndexCount(segments, closed));
    WriteWideLineIndices(entries, first, closed);
    for (const uint32_t entry : entries)
        indices.Put(entry);
    depths.Repeat(depth, static_cast<uint32_t>(entries.size()));
}

}  // namespace

// ---- What lines and hatch lines share ----

bool RMLineDrawBucket::CreateLineRecordTextures(bool withPatternRows) {
    bool made = CreateRecordTexture(m_lineRecords.vertices);
    // The call stands before `&& made`, so one failure does not keep the later textures from being
    // tried.
    made = CreateRecordTexture(m_lineRecords.styles) && made;
    made = CreateRecordTexture(m_lineRecords.segments) && made;
    if (withPatternRows)
        made = CreateRecordTexture(m_lineRecords.patternRows) && made;
    return made;
}

// Answers the place of the first new segment. Callers give at least two points, after
// EnsureMapped. With 10 vertices and 7 segments written, a line of 4 points starts at vertex 14 -
// 4 = 10, adds 3 segments and answers 10 - 3 = 7.
uint32_t RMLineDrawBucket::WritePolylineRecords(RMPoints points, const HQLineStyle& style) {
    const std::span<StoredPoint> vertices = Append<StoredPoint>(m_lineRecords.vertices, points.size());
    std::ranges::transform(points, vertices.begin(), Store);
    const uint32_t firstVertex = Written(m_lineRecords.vertices) - static_cast<uint32_t>(points.size());

    Append<HQLineStyle>(m_lineRecords.styles, 1)[0] = style;
    const uint32_t primitive = Written(m_lineRecords.styles) - 1;

    const std::span<HQSegmentRecord> segments = Append<HQSegmentRecord>(m_lineRecords.segments, points.size() - 1);
    WriteSegmentIndices(segments, primitive, firstVertex, style.flags.closed, style.flags.IsWide(),
                        /*integerCoordinates=*/true);
    return Written(m_lineRecords.segments) - static_cast<uint32_t>(segments.size());
}

// Adds exactly one row for each segment to the end of `rows`, so that a set of polylines can
// collect them piece by piece. On false this call has added nothing. `start` is the number of
// segments that earlier pieces used.
bool RMLineDrawBucket::BuildPatternRows(const ZT_Rendition& rendition, uint32_t segments, bool segmentsMode,
                                        uint32_t start, std::vector<HQLineTypeSegment>& rows) {
    const ZT_Line_Type_Set& set = rendition.line_type_set();
    if (set == ZT_Line_Type_Set::None)
        return false;
    const int64_t entries = set->count;
    // The range stops at the end of the set: 10 entries, start 4 and 3 segments give 4 to 7. With
    // one entry and start 4 nothing lies past the start, and kToEndOfSet is passed. The 64-bit
    // sums cannot wrap.
    const int32_t end = std::min<int64_t>(entries, int64_t{start} + segments) > start
                            ? static_cast<int32_t>(std::min<int64_t>(entries, int64_t{start} + segments))
                            : kToEndOfSet;
    LineTypeSegmentBuffer buffer;
    PatternKind kind = PatternKind::Other;
    const std::span<const HQLineTypeSegment> built =
        HQBuildLineTypeSegments(set, segmentsMode, &kind, buffer, start, end);
    if (built.size() < segments)
        return false;
    rows.insert(rows.end(), built.begin(), built.begin() + segments);
    return true;
}

// Writes each pair of points as a polyline with its own style record. Each adds one segment, so
// the segments lie next to each other and one first place and a count describe them all. An odd
// last point is left out.
uint64_t RMLineDrawBucket::WriteSeparateSegments(const ZT_Rendition& rendition, RMPoints points,
                                                 const HQLineStyle& style, std::span<const HQLineTypeSegment> rows) {
    const auto segments = static_cast<uint32_t>(points.size() / 2);
    uint32_t first = 0;
    for (uint32_t i = 0; i < segments; ++i) {
        const uint32_t segment = WritePolylineRecords(points.subspan(2 * i, 2), style);
        first = i == 0 ? segment : first;
    }
    WritePatternRows(rows);
    return MakeDatum(Form::Segments, segments, first, StoredWeight(rendition.line_weight()));
}

// There is one row for each segment of the datum, in the same order, which keeps both textures in
// step. For lines without a pattern `rows` is empty.
void RMLineDrawBucket::WritePatternRows(std::span<const HQLineTypeSegment> rows) {
    const std::span<HQLineTypeSegment> written = Append<HQLineTypeSegment>(m_lineRecords.patternRows, rows.size());
    std::ranges::copy(rows.first(written.size()), written.begin());
    MutableStatistics().freeBytes += written.size_bytes();
}

// For lines other than hatch lines the answer is true whatever HQMakeLineStyle says, so their
// callers ignore it. A hatch line whose style fails is refused.
bool RMLineDrawBucket::MakeStyle(const ZT_Rendition& rendition, bool closed, bool hatch, HQLineStyle& style) {
    const bool made = HQMakeLineStyle(Driver().BuildContext(), rendition, -1.0f, closed, style, hatch);
    // Set after HQMakeLineStyle has filled the style. It has to agree with the integerCoordinates
    // argument that WritePolylineRecords gives to WriteSegmentIndices.
    style.flags.integerCoordinates = 1;
    return made || !hatch;
}

// ---- Lines ----

RMHQLineDrawBucket::RMHQLineDrawBucket(RMDriverLink& driver, const ZT_Rendition& rendition, RMBucketFlags flags,
                                       HQRMRenderer& renderer)
    : RMLineDrawBucket(driver, rendition, RMBucketKind::Line, renderer,
                       {LineRecord::Vertices, LineRecord::Styles, LineRecord::Segments, LineRecord::PatternRows}),
      m_subKind(SubKindOf(rendition)) {
    m_key = ComputeKey(rendition, flags);
    bool made = false;
    switch (m_subKind) {
        case Thin:
            made = CreateRecordTexture(LineRecord::SingleSegmentRecords, /*reuseSpare=*/true);
            RecycleWritableCopyOf(LineRecord::SingleSegmentRecords);
            m_pass = ThinPass();
            break;
        case Wide:
            made = CreateLineRecordTextures(false);
            m_pass = LinePass::WideLine;
            break;
        case Patterned:
            made = CreateLineRecordTextures(true);
            m_pass = LinePass::LineType;
            break;
        case WidePatterned:
            made = CreateLineRecordTextures(true);
            m_pass = LinePass::WideLineType;
            break;
    }
    // The lists belong to a pass, so m_pass must be chosen by now. If a texture failed, the bucket
    // is never made ready here, and HasRoom turns everything away.
    UseLists(m_pass);
    if (made)
        SetReady();
    CountBufferBytes();
}

RMHQLineDrawBucket::SubKind RMHQLineDrawBucket::SubKindOf(const ZT_Rendition& rendition) {
    const bool wide = rendition.line_weight() >= 2;
    if (IsPatterned(rendition))
        return wide ? WidePatterned : Patterned;
    return wide ? Wide : Thin;
}

// Reads the rendition rather than m_subKind, so it can be asked about content that is not in the
// bucket. Weights 3 and 5 with equal flags and patterning share a key; MatchesWeight tells their
// data apart.
uint64_t RMHQLineDrawBucket::ComputeKey(const ZT_Rendition& rendition, RMBucketFlags flags) const {
    return uint64_t{flags.Value()} << 32 | SubKindOf(rendition);
}

// A thin record counts as two in Written: with capacity 100 and 48 records (96), two more fit and
// a third does not. In the other kinds n points add n vertices but only n - 1 segments or pattern
// rows and one style, so the vertices fill up first and are all that needs testing.
bool RMHQLineDrawBucket::HasRoom(uint32_t primitives, uint32_t vertices) const {
    const uint64_t capacity = Renderer().Capacity();
    if (!IsReady())
        return false;
    if (IsThin())
        return Written(LineRecord::SingleSegmentRecords) + 2 * uint64_t{primitives} <= capacity;
    return Written(LineRecord::Vertices) + uint64_t{vertices} <= capacity;
}

bool RMLineDrawBucket::MatchesWeight(uint64_t datum, int32_t weight) const {
    return ((datum >> kWeightShift) & kWeightMask) == StoredWeight(weight);
}

uint32_t RMHQLineDrawBucket::ThinPass() const {
    return Driver().IsAntiAliased() ? LinePass::SingleSegment : LinePass::BasicSegment;
}

// Follows a change of the driver's anti-aliasing. DropLists needs the old pass and UseLists the
// new one, so m_pass changes between them.
void RMHQLineDrawBucket::SwitchThinPass() {
    const uint32_t pass = ThinPass();
    if (pass == m_pass)
        return;
    DropLists(m_pass);
    m_pass = pass;
    UseLists(m_pass);
}

// Tags each record with its place in the line: 4 points give First, Middle, Last, and 2 points
// give Only. Answers the place of the first new record.
uint32_t RMHQLineDrawBucket::WriteSingleSegments(RMPoints points, ColorWord color, uint32_t queuePosition) {
    const size_t count = points.size() - 1;
    const std::span<HQSingleSegmentRecord> records =
        Append<HQSingleSegmentRecord>(LineRecord::SingleSegmentRecords, count);
    for (size_t i = 0; i < records.size(); ++i) {
        SegmentTag tag = SegmentTag::Middle;
        // Tested first, as a lone segment is also at i == 0 and would otherwise become First.
        if (count == 1)
            tag = SegmentTag::Only;
        else if (i == 0)
            tag = SegmentTag::First;
        else if (i + 1 == count)
            tag = SegmentTag::Last;
        records[i] = {Store(points[i]), Store(points[i + 1]),
                      HQDrawKey{queuePosition | static_cast<uint32_t>(tag) << 28}, color};
    }
    // Halved because each record counts twice in Written: 3 records added to 7 give 20, and (20 -
    // 6) / 2 = 7.
    return (Written(LineRecord::SingleSegmentRecords) - 2 * static_cast<uint32_t>(records.size())) / 2;
}

// Takes the points in pairs that are not joined to each other. An answer of 0 means that the
// caller's segments were not stored, be it for their weight, their number, their pattern or the
// mapping.
uint64_t RMHQLineDrawBucket::AddSegments(const ZT_Rendition& rendition, RMPoints points) {
    const uint32_t segments = static_cast<uint32_t>(points.size() / 2);
    if (rendition.line_weight() > kMaxRetainedWeight || segments == 0 || !FitsField(segments))
        return 0;

    if (IsThin()) {
        if (!EnsureMapped())
            return 0;
        const std::span<HQSingleSegmentRecord> records =
            Append<HQSingleSegmentRecord>(LineRecord::SingleSegmentRecords, segments);
        const HQDrawKey key{static_cast<uint32_t>(QueuedCount()) | static_cast<uint32_t>(SegmentTag::Only) << 28};
        const ColorWord color = DrawingColor(rendition);
        for (size_t i = 0; i < records.size(); ++i)
            records[i] = {Store(points[2 * i]), Store(points[2 * i + 1]), key, color};
        const uint32_t first = (Written(LineRecord::SingleSegmentRecords) - 2 * segments) / 2;
        return MakeDatum(Form::Segments, segments, first, 1);
    }

    // The rows are built before EnsureMapped, so that a failure leaves nothing half written.
    std::vector<HQLineTypeSegment> rows;
    if (HasPatternRows() && !BuildPatternRows(rendition, segments, /*segmentsMode=*/true, 0, rows))
        return 0;
    HQLineStyle style;
    MakeStyle(rendition, false, false, style);
    return EnsureMapped() ? WriteSeparateSegments(rendition, points, style, rows) : 0;
}

uint64_t RMHQLineDrawBucket::AddPolyline(const ZT_Rendition& rendition, RMPoints points) {
    // With no points this wraps to 0xFFFFFFFF, but the test of points.size() below refuses them
    // before the value matters.
    const uint32_t segments = static_cast<uint32_t>(points.size() - 1);
    if (rendition.line_weight() > kMaxRetainedWeight || points.size() < 2 || !FitsField(segments))
        return 0;

    if (IsThin()) {
        if (!EnsureMapped())
            return 0;
        const uint32_t first =
            WriteSingleSegments(points, DrawingColor(rendition), static_cast<uint32_t>(QueuedCount()));
        return MakeDatum(Form::Polyline, segments, first, 1);
    }

    std::vector<HQLineTypeSegment> rows;
    if (HasPatternRows() && !BuildPatternRows(rendition, segments, /*segmentsMode=*/false, 0, rows))
        return 0;
    const bool closed = IsClosed(points);
    HQLineStyle style;
    MakeStyle(rendition, closed, false, style);
    if (!EnsureMapped())
        return 0;
    const uint32_t first = WritePolylineRecords(points, style);
    WritePatternRows(rows);
    return MakeDatum(Form::Polyline, segments, first, StoredWeight(rendition.line_weight()), closed ? 1 : 0);
}

// Stores several polylines as one datum. Each count must be at least 1, and `points` must hold
// their sum. The first loop counts and builds rows, the second writes. Patterned counts of 1, 3
// and 5 take 1, 2 and 4 segments, 7 in all with 10 points, and their rows start at 0, 1 and 3.
uint64_t RMHQLineDrawBucket::AddPolylines(const ZT_Rendition& rendition, std::span<const int32_t> counts,
                                          RMPoints points) {
    if (rendition.line_weight() > kMaxRetainedWeight || counts.empty())
        return 0;

    // Everything is checked before anything is written. A solid line that never leaves its point, one of a single
    // point among them, is the segment from that point to itself, which the line programs draw as the dot there, as
    // a line drawn at once is drawn. A patterned polyline of one point is a segment one unit long.
    const auto spot = [&](RMPoints piece) {
        return !HasPatternRows() && (piece.size() < 2 || IsDotRun(static_cast<int>(piece.size()), piece.data()));
    };
    uint64_t segments = 0;
    uint64_t totalPoints = 0;
    std::vector<HQLineTypeSegment> rows;
    for (size_t next = 0; const int32_t count : counts) {
        const RMPoints piece = points.subspan(next, static_cast<size_t>(count));
        next += piece.size();
        // Has to agree with what the second loop writes, where a dot of many points also shrinks
        // to one segment. Otherwise the datum would cover too few or too many records.
        const uint32_t pieceSegments = count < 2 || spot(piece) ? 1 : static_cast<uint32_t>(count - 1);
        if (HasPatternRows() &&
            !BuildPatternRows(rendition, pieceSegments, /*segmentsMode=*/false, static_cast<uint32_t>(segments), rows))
            return 0;
        segments += pieceSegments;
        totalPoints += pieceSegments + 1;
    }
    // A wide set stores its group's index where other data store their first record, so that index
    // must fit the field as well.
    if (!FitsField(segments) || !FitsField(totalPoints) || (IsWide() && !FitsField(m_groups.size())))
        return 0;
    if (!EnsureMapped())
        return 0;

    const ColorWord color = DrawingColor(rendition);
    const auto queuePosition = static_cast<uint32_t>(QueuedCount());
    std::vector<GroupEntry> group;
    uint32_t first = 0;
    size_t next = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
        const auto count = static_cast<size_t>(counts[i]);
        const RMPoints given = points.subspan(next, count);
        next += count;
        const IntPoint& point = given.front();
        // At the largest coordinate there is no unit to the right, and the segment keeps no length.
        const IntPoint oneUnitOn{SaturateToInt(double(point.x) + 1), point.y};
        const bool dot = spot(given);
        const IntPoint single[] = {point, dot ? point : oneUnitOn};
        const RMPoints piece = count < 2 || dot ? RMPoints(single) : given;

        uint32_t pieceFirst = 0;
        bool closed = false;
        if (IsThin()) {
            pieceFirst = WriteSingleSegments(piece, color, queuePosition);
        } else {
            closed = IsClosed(piece);
            HQLineStyle style;
            MakeStyle(rendition, closed, false, style);
            pieceFirst = WritePolylineRecords(piece, style);
        }
        first = i == 0 ? pieceFirst : first;
        // Caps and joins need the bounds of each piece. Without them the pieces are one run of
        // consecutive records, for which a first place and a total are enough.
        if (IsWide())
            group.push_back({static_cast<uint16_t>(pieceFirst), static_cast<uint16_t>(piece.size()), closed});
    }
    WritePatternRows(rows);

    if (!IsWide())
        return MakeDatum(Form::PolylineSet, segments, first, 1, totalPoints);
    m_groups.push_back(std::move(group));
    return MakeDatum(Form::PolylineSet, segments, m_groups.size() - 1, StoredWeight(rendition.line_weight()),
                     totalPoints);
}

// Must give exactly what WriteLists puts for the same datum, as the sum sizes both lists. A
// separate segment takes 3 entries: a cap, the body and the other cap.
uint32_t RMHQLineDrawBucket::WideEntriesOf(uint64_t datum) const {
    switch (FormOf(datum)) {
        case Form::Segments: return 3 * SegmentsOf(datum);
        case Form::Polyline:
            return static_cast<uint32_t>(WideLineIndexCount(SegmentsOf(datum), (datum & kClosedBit) != 0));
        case Form::PolylineSet: {
            uint32_t entries = 0;
            for (const GroupEntry& entry : GroupOf(datum))
                entries += static_cast<uint32_t>(WideLineIndexCount(entry.points - 1u, entry.closed));
            return entries;
        }
    }
    return 0;
}

// An index beyond m_groups gives an empty span, and such a datum then adds no entries.
std::span<const RMHQLineDrawBucket::GroupEntry> RMHQLineDrawBucket::GroupOf(uint64_t datum) const {
    const uint32_t group = FirstOf(datum);
    return group < m_groups.size() ? std::span<const GroupEntry>(m_groups[group]) : std::span<const GroupEntry>();
}

uint32_t RMHQLineDrawBucket::ListEntriesOf(uint64_t datum) const {
    return IsWide() ? WideEntriesOf(datum) : SegmentsOf(datum);
}

uint32_t RMHQLineDrawBucket::ListCapacity() const {
    return ListCapacityOf(m_pass);
}

// Writes the indices and depths of all queued data in queue order. Wide lines have one depth for
// each index, thin lines one for each datum, and patterned lines without width one for each
// segment. Answers false if a list could not be finished.
bool RMHQLineDrawBucket::WriteLists() {
    if (IsThin())
        SwitchThinPass();
    const std::span<const uint64_t> data = QueuedData();
    const std::span<const float> depths = QueuedDepths();

    uint32_t entryCount = 0;
    for (const uint64_t datum : data)
        entryCount += ListEntriesOf(datum);

    RMListWriter drawOrder(DrawOrderList(m_pass), IsThin() ? static_cast<uint32_t>(data.size()) : entryCount);
    if (IsWide()) {
        RMListWriter indices(IndexList(m_pass), entryCount);
        for (size_t i = 0; i < data.size(); ++i) {
            const uint64_t datum = data[i];
            const uint32_t first = FirstOf(datum);
            switch (FormOf(datum)) {
                case Form::Segments:
                    // Segments 4 and 5 give 4 with a cap, 4 alone, 4 with the end cap, then the
                    // same for 5: six indices and six depths.
                    for (uint32_t s = first; s < first + SegmentsOf(datum); ++s) {
                        indices.Put(s | HQWideLineIndex::kCap);
                        indices.Put(s);
                        indices.Put(s | HQWideLineIndex::kCap | HQWideLineIndex::kEndOfOnlySegment);
                        drawOrder.Repeat(depths[i], 3);
                    }
                    break;
                case Form::Polyline:
                    PutWideEntries(indices, drawOrder, first, SegmentsOf(datum), (datum & kClosedBit) != 0, depths[i]);
                    break;
                case Form::PolylineSet:
                    for (const GroupEntry& entry : GroupOf(datum))
                        PutWideEntries(indices, drawOrder, entry.firstSegment, entry.points - 1u, entry.closed,
                                       depths[i]);
                    break;
            }
        }
        return indices.Finish() && drawOrder.Finish();
    }

    if (IsThin()) {
        // One depth for each datum is enough, because a thin segment refers to its datum's place
        // in the queue.
        for (const float depth : depths)
            drawOrder.Put(depth);
    } else {
        for (size_t i = 0; i < data.size(); ++i)
            drawOrder.Repeat(depths[i], SegmentsOf(data[i]));
    }
    // No index list is written in this case. Sequential indices carry no queue place, but each
    // thin record has its queue position in its key.
    if (CanDrawInOrder())
        return UseSequentialIndices(m_pass, static_cast<uint32_t>(Statistics().primitiveCount)) && drawOrder.Finish();

    RMListWriter indices(IndexList(m_pass), entryCount);
    for (size_t i = 0; i < data.size(); ++i) {
        // Record 5 of the third datum becomes 3 << 16 | 5, which is 0x30005. The one added keeps
        // the upper part above zero even for the first datum.
        const uint32_t queued = IsThin() ? static_cast<uint32_t>(i + 1) << kQueueShift : 0;
        const uint32_t first = FirstOf(data[i]);
        for (uint32_t j = 0; j < SegmentsOf(data[i]); ++j)
            indices.Put((first + j) | queued);
    }
    return indices.Finish() && drawOrder.Finish();
}

const char* RMHQLineDrawBucket::Label() const {
    switch (m_subKind) {
        case Thin: return "Line Bucket(NoLW, NoLT)";
        case Wide: return "Line Bucket(LW, NoLT)  ";
        case Patterned: return "Line Bucket(NoLW, LT)  ";
        case WidePatterned: return "Line Bucket(LW, LT)    ";
    }
    return "";
}

// ---- Hatch lines ----

RMHQHatchLineDrawBucket::RMHQHatchLineDrawBucket(RMDriverLink& driver, const ZT_Rendition& rendition,
                                                 RMBucketFlags flags, HQRMRenderer& renderer)
    : RMLineDrawBucket(driver, rendition, RMBucketKind::HatchLine, renderer,
                       {HatchRecord::Vertices, HatchRecord::Styles, HatchRecord::Segments, HatchRecord::PatternRows}),
      m_subKind(rendition.line_weight() >= 2 ? Wide : Thin),
      m_pass(m_subKind == Wide ? HatchPass::HatchWideLineType : HatchPass::HatchLineType) {
    // m_pass is set from m_subKind in the initializer list, so the class has to declare m_subKind
    // before it.
    m_key = ComputeKey(rendition, flags);
    const bool made = CreateLineRecordTextures(true);
    UseLists(m_pass);
    // Wide hatch lines have a second pass for their caps, with lists of its own.
    if (m_subKind == Wide)
        UseLists(HatchPass::HatchCapsLineType);
    if (made)
        SetReady();
    CountBufferBytes();
}

uint64_t RMHQHatchLineDrawBucket::ComputeKey(const ZT_Rendition& rendition, RMBucketFlags flags) const {
    return uint64_t{flags.Value()} << 32 | (rendition.line_weight() >= 2 ? Wide : Thin);
}

// The number of primitives is not needed: two points add only one segment, one style and one
// pattern row, so the vertices fill up first.
bool RMHQHatchLineDrawBucket::HasRoom(uint32_t, uint32_t vertices) const {
    return IsReady() && Written(HatchRecord::Vertices) + uint64_t{vertices} <= Renderer().Capacity();
}

// Hatch lines must have a pattern; without a line type set BuildPatternRows fails and nothing is
// stored.
uint64_t RMHQHatchLineDrawBucket::AddSegments(const ZT_Rendition& rendition, RMPoints points) {
    const uint32_t segments = static_cast<uint32_t>(points.size() / 2);
    if (rendition.line_weight() > kMaxRetainedWeight || segments == 0 || !FitsField(segments))
        return 0;
    std::vector<HQLineTypeSegment> rows;
    if (!BuildPatternRows(rendition, segments, /*segmentsMode=*/true, 0, rows))
        return 0;
    HQLineStyle style;
    if (!MakeStyle(rendition, false, true, style) || !EnsureMapped())
        return 0;
    return WriteSeparateSegments(rendition, points, style, rows);
}

// Counts for the longer list: 10 wide segments need 10 entries in the main list but 20 in the list
// of caps.
uint32_t RMHQHatchLineDrawBucket::ListEntriesOf(uint64_t datum) const {
    return (m_subKind == Wide ? 2 : 1) * SegmentsOf(datum);
}

// A wide datum goes into both lists, so the smaller capacity is the limit.
uint32_t RMHQHatchLineDrawBucket::ListCapacity() const {
    const uint32_t main = ListCapacityOf(m_pass);
    return m_subKind == Wide ? std::min(main, ListCapacityOf(HatchPass::HatchCapsLineType)) : main;
}

bool RMHQHatchLineDrawBucket::WriteLists() {
    const std::span<const uint64_t> data = QueuedData();
    const std::span<const float> depths = QueuedDepths();
    uint32_t segments = 0;
    for (const uint64_t datum : data)
        segments += SegmentsOf(datum);

    RMListWriter drawOrder(DrawOrderList(m_pass), segments);
    for (size_t i = 0; i < data.size(); ++i)
        drawOrder.Repeat(depths[i], SegmentsOf(data[i]));

    bool written = true;
    // Only the main pass can use sequential indices. The cap indices further down carry a flag for
    // the end, so they are written out either way.
    if (CanDrawInOrder()) {
        written = UseSequentialIndices(m_pass, static_cast<uint32_t>(Statistics().primitiveCount));
    } else {
        RMListWriter indices(IndexList(m_pass), segments);
        for (const uint64_t datum : data) {
            for (uint32_t j = 0; j < SegmentsOf(datum); ++j)
                indices.Put(FirstOf(datum) + j);
        }
        written = indices.Finish();
    }
    // Finish stands first so that it is called even when the indices have failed.
    written = drawOrder.Finish() && written;

    if (m_subKind == Wide) {
        RMListWriter caps(IndexList(HatchPass::HatchCapsLineType), 2 * segments);
        RMListWriter capDepths(DrawOrderList(HatchPass::HatchCapsLineType), 2 * segments);
        for (size_t i = 0; i < data.size(); ++i) {
            for (uint32_t j = 0; j < SegmentsOf(data[i]); ++j) {
                const uint32_t segment = FirstOf(data[i]) + j;
                // Each segment comes twice, plain for one cap and flagged for the cap at its end,
                // and both take the depth of its datum.
                caps.Put(segment);
                caps.Put(segment | HQWideLineIndex::kEndOfOnlySegment);
                capDepths.Repeat(depths[i], 2);
            }
        }
        written = caps.Finish() && capDepths.Finish() && written;
    }
    return written;
}

const char* RMHQHatchLineDrawBucket::Label() const {
    return m_subKind == Wide ? "Hatch Line Bucket(LW, LT)   " : "Hatch Line Bucket(NoLW, LT) ";
}

}  // namespace Brivant::Graphics
