/*
 * Builds the numbers that let one instance find its segment, its points, its neighbours and its
 * style. `WriteSegments` appends a piece's pattern properties and style, then has
 * `WriteSegmentIndices` tag one record for each segment with its place in the piece. For wide
 * lines `WriteWideLineIndices` then lists joins, bodies and caps that refer to those records by
 * number. The bit layout is shared with the shader programs, and the assertions stop the build if
 * the two sides drift apart.
 */
#include "hq2d/renderers/line_records.h"

#include <algorithm>

#include "shaders/common/shared_constants.h"

namespace Brivant::Graphics::HQ2D {
namespace {

using namespace Shaders;

// Vertex and primitive are zero, so that nothing but the tag's own bits is left in the word.
constexpr uint32_t TagBits(SegmentTag tag) {
    return HQSegmentRecord::Of(0, 0, tag).primitiveWord;
}

// The programs read a tag as four separate facts.
static_assert(TagBits(SegmentTag::PlainLast) == kSegmentLastBit);
static_assert(TagBits(SegmentTag::Only) == (kSegmentFirstBit | kSegmentLastBit));
static_assert(TagBits(SegmentTag::First) == (kSegmentFirstBit | kSegmentSuccessorBit));
static_assert(TagBits(SegmentTag::Middle) == (kSegmentPredecessorBit | kSegmentSuccessorBit));
static_assert(TagBits(SegmentTag::Last) == (kSegmentLastBit | kSegmentPredecessorBit));
static_assert(TagBits(SegmentTag::ClosedFirst) == (kSegmentFirstBit | TagBits(SegmentTag::Middle)));
static_assert(TagBits(SegmentTag::ClosedLast) == (kSegmentLastBit | TagBits(SegmentTag::Middle)));

static_assert(HQWideLineIndex::kCap == kWideEntryCapBit && HQWideLineIndex::kJoin == kWideEntryJoinBit &&
              HQWideLineIndex::kEndOfOnlySegment == kWideEntryEndCapBit);

}  // namespace

// Needs at least one record, because the ends are rewritten through `front` and `back`. Every
// record is first filled as an inner segment, then the last is replaced and then the first. In a
// piece of one segment both are the same record, and the later write, to the front, is the one
// that stays.
void WriteSegmentIndices(std::span<HQSegmentRecord> records, uint32_t primitive, uint32_t firstVertex, bool closed,
                         bool wide, bool integerCoordinates, bool runsOn) {
    using enum SegmentTag;
    const bool tagged = wide || integerCoordinates;
    const bool several = records.size() > 1;
    const uint32_t lastVertex = firstVertex + static_cast<uint32_t>(records.size()) - 1;

    for (uint32_t vertex = firstVertex; HQSegmentRecord & record : records)
        record = HQSegmentRecord::Of(vertex++, primitive, tagged ? Middle : Plain);

    if (tagged && closed) {
        // The closing point is stored at both ends, so the neighbour across it lies one vertex
        // further in. With three segments from vertex 10 on, the points are 10 to 13: the last
        // segment, at 12, is given 11, and the first, at 10, is given 12.
        records.back() = HQSegmentRecord::Of(lastVertex, primitive, ClosedLast, firstVertex + 1);
        records.front() = HQSegmentRecord::Of(firstVertex, primitive, ClosedFirst, lastVertex);
    } else if (tagged) {
        records.back() = HQSegmentRecord::Of(lastVertex, primitive, runsOn ? Middle : Last);
        // A lone segment that runs on is tagged `First`, since `Only` would carry the last bit.
        records.front() = HQSegmentRecord::Of(firstVertex, primitive, several || runsOn ? First : Only);
    } else if (!closed && !runsOn) {
        // A closed piece ends where it began, at the pixel that its first segment draws: it has no last pixel to add.
        records.back() = HQSegmentRecord::Of(lastVertex, primitive, PlainLast);
    }
}

uint32_t WriteSegmentIndices(RecordStream<HQSegmentRecord>& stream, uint32_t primitive, uint32_t firstVertex,
                             size_t vertexCount, bool closed, bool wide, bool integerCoordinates, bool runsOn) {
    const uint32_t first = stream.Size();
    WriteSegmentIndices(stream.Append(vertexCount - 1), primitive, firstVertex, closed, wide, integerCoordinates,
                        runsOn);
    return first;
}

void WriteWideLineIndices(std::span<uint32_t> entries, uint32_t firstSegment, bool closed, WideLineEnds ends) {
    // The odd entry of an end cap drops out in the division: five entries and four both mean two
    // segments.
    const size_t segmentCount = entries.size() / 2;
    for (uint32_t i = 0; i < segmentCount; ++i) {
        entries[2 * i] = (firstSegment + i) | HQWideLineIndex::kJoin;
        entries[2 * i + 1] = firstSegment + i;
    }
    // Two open segments from number 5 on give cap 5, body 5, join 6, body 6, cap 6. Without a
    // start cap the first entry stays a join, the one at the cut.
    if (!closed && ends.startCap)
        entries.front() = firstSegment | HQWideLineIndex::kCap;
    if (!closed && ends.endCap)
        entries.back() = EndCapEntry(firstSegment, segmentCount) | HQWideLineIndex::kCap;
}

uint32_t LineStreams::WriteSegments(uint32_t firstVertex, size_t vertexCount, const HQLineStyle& style,
                                    std::span<const std::span<const HQLineTypeSegment>> propertyRuns,
                                    bool runsOn) const {
    // Appended for solid lines too, or later segments would find the wrong properties. The runs
    // together must not exceed `vertexCount - 1` records, as the copy does not check.
    const std::span<HQLineTypeSegment> reserved = patternProperties.Append(vertexCount - 1);
    if (!propertyRuns.empty()) {
        auto next = reserved.begin();
        for (const std::span<const HQLineTypeSegment> run : propertyRuns)
            next = std::ranges::copy(run, next).out;
        patternProperties.MarkWanted();
    }
    return WriteSegmentIndices(segments, styles.Push(style), firstVertex, vertexCount, style.flags.closed,
                               style.flags.IsWide(), style.flags.integerCoordinates, runsOn);
}

}  // namespace Brivant::Graphics::HQ2D
