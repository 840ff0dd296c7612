// What the GPU may still read of a resource that the CPU writes in place: the byte ranges that recorded draws read,
// each under the fence of its commands. A map on Direct3D 12 renames nothing, so a write into such a range before
// its fence completes changes what a draw in flight reads; a software rasteriser that happens to be quick hides it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace QRN::Devices {

struct ByteRange {
    uint64_t begin = 0;
    uint64_t end = 0;  ///< Outside.

    bool Overlaps(const ByteRange& other) const { return begin < other.end && other.begin < end; }
};

class GpuReads {
public:
    /// Whether the commands of a fence have been run. Fences complete in order: once one has, so have all before it.
    using IsComplete = std::function<bool(uint64_t fence)>;

    struct Read {
        uint64_t fence = 0;
        ByteRange range;
    };

    /// Notes that the commands of `fence` read `range`, and forgets the reads that have completed. Fences come in
    /// the order the backend makes them.
    void Note(uint64_t fence, ByteRange range, const IsComplete& isComplete);
    /// The first read not yet complete that `written` overlaps.
    std::optional<Read> Conflict(ByteRange written, const IsComplete& isComplete);

private:
    void Forget(const IsComplete& isComplete);

    std::vector<Read> m_reads;  ///< In the order of their fences.
};

}  // namespace QRN::Devices
