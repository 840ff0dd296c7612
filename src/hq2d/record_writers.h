/*
 * Converts host coordinates to pairs of 32-bit words and appends them to a stream, alone or with
 * colours and style. The point writers go through WritePerPoint, which picks integer or float
 * storage once per call and leaves the rest of the record to a callback. The stored words do not
 * show which form they have, so the flag that chose the conversion must also reach the reader, in
 * the draw key or the style flags.
 */
#pragma once

// Turning host points into records. The caller has made sure that the stream has room.

#include <bit>
#include <concepts>
#include <cstdint>
#include <numeric>

#include "base/coordinates.h"
#include "hq2d/geometry.h"
#include "hq2d/record_stream.h"
#include "hq2d/records.h"

namespace Brivant::Graphics::HQ2D {

/// Truncates toward zero.
template <class T>
StoredPoint StoreAsIntegers(const HostPoint<T>& point) {
    // Negative values keep their two's complement bits: -3 is stored as 0xFFFFFFFD and reads back
    // as -3 when taken as signed. Other types pass through `SaturateToInt` first, since converting
    // a negative floating-point value straight to unsigned is undefined.
    if constexpr (std::integral<T>)
        return {static_cast<uint32_t>(point.x), static_cast<uint32_t>(point.y)};
    else
        return {static_cast<uint32_t>(SaturateToInt(point.x)), static_cast<uint32_t>(SaturateToInt(point.y))};
}

template <class T>
StoredPoint StoreAsFloats(const HostPoint<T>& point) {
    // Stores the bits of the float, not its value as a number: 1 becomes 0x3F800000. Integers
    // beyond 2^24 in size may be rounded on the way.
    return {std::bit_cast<uint32_t>(static_cast<float>(point.x)), std::bit_cast<uint32_t>(static_cast<float>(point.y))};
}

template <class T>
StoredPoint StorePoint(const HostPoint<T>& point, bool asIntegers) {
    return asIntegers ? StoreAsIntegers(point) : StoreAsFloats(point);
}

/// Appends `makeRecord(stored point, index in points)` for every point, choosing the conversion outside the loop.
/// Returns the number of the first record.
template <class Record, class T, class MakeRecord>
uint32_t WritePerPoint(RecordStream<Record>& stream, HostPoints<T> points, bool asIntegers, MakeRecord makeRecord) {
    // Read before `Append`, which moves the size on. With no points, this is the number that the
    // next record will get.
    const uint32_t first = stream.Size();
    const std::span<Record> records = stream.Append(points.size());
    if (asIntegers) {
        for (size_t i = 0; i < records.size(); ++i)
            records[i] = makeRecord(StoreAsIntegers(points[i]), i);
    } else {
        for (size_t i = 0; i < records.size(); ++i)
            records[i] = makeRecord(StoreAsFloats(points[i]), i);
    }
    return first;
}

/// Appends first, first + 1, ..., first + count - 1.
inline void WriteSequentialIndices(IndexStream& stream, uint32_t first, size_t count) {
    // With `first` 7 and `count` 3 this writes 7, 8, 9.
    const std::span<uint32_t> indices = stream.Append(count);
    std::iota(indices.begin(), indices.end(), first);
}

template <class T>
uint32_t HQWritePoints(RecordStream<HQLineVertex>& stream, HostPoints<T> points, bool asIntegers) {
    return WritePerPoint(stream, points, asIntegers, [](StoredPoint position, size_t) { return position; });
}

template <class T>
uint32_t HQWriteColoredPoints(RecordStream<HQGradLineVertex>& stream, HostPoints<T> points, HostColors colors,
                              bool asIntegers) {
    // `colors` needs at least as many entries as `points`, because it is read at each point's
    // index.
    return WritePerPoint(stream, points, asIntegers, [colors](StoredPoint position, size_t i) {
        return HQGradLineVertex{position, colors[i].argb()};
    });
}

template <class T>
HQArcRecord MakeArcRecord(const HostPoint<T>& center, const HostPoint<T>& radii, const HQArcStyle& style) {
    // Works on a copy, as the caller's style is const. Centre and radii are converted by the same
    // flag that goes into the record, so the two cannot disagree.
    HQArcFlags flags = style.flags;
    flags.unused = 0;
    return {.center = StorePoint(center, flags.integerCoordinates),
            .radii = StorePoint(radii, flags.integerCoordinates),
            .startAngle = style.startAngle,
            .endAngle = style.endAngle,
            .rotation = style.rotation,
            .color = style.color,
            .flags = flags,
            .glowColor = style.glowColor,
            .depth = style.depth};
}

/// `Record` is `HQPointRecord` or `HQGlowPointRecord`.
template <class Record>
constexpr Record MakePointRecord(StoredPoint position, ColorWord color, const HQPointStyle& style) {
    // The values are given in the order of the record's fields; the glow record's last word is
    // left out and so stays zero.
    if constexpr (std::same_as<Record, HQGlowPointRecord>)
        return {position, style.key, color, style.glowColor};
    else
        return {position, style.key, color};
}

template <class Record, class T>
void HQWritePointRecords(RecordStream<Record>& stream, HostPoints<T> points, ColorWord color, HQPointStyle style) {
    // The key's top bit chooses the conversion, and the same key is stored in each record, so a
    // reader can tell the form of the position.
    WritePerPoint(stream, points, style.key.HasIntegerCoordinates(),
                  [=](StoredPoint position, size_t) { return MakePointRecord<Record>(position, color, style); });
}

template <class Record, class T>
void HQWriteColoredPointRecords(RecordStream<Record>& stream, HostPoints<T> points, HostColors colors,
                                HQPointStyle style) {
    WritePerPoint(stream, points, style.key.HasIntegerCoordinates(), [=](StoredPoint position, size_t i) {
        return MakePointRecord<Record>(position, colors[i].argb(), style);
    });
}

}  // namespace Brivant::Graphics::HQ2D
