#include "gpu_reads.h"

#include <algorithm>

namespace QRN::Devices {

void GpuReads::Note(uint64_t fence, ByteRange range, const IsComplete& isComplete) {
    if (range.begin >= range.end)
        return;
    Forget(isComplete);
    // Draws of one fence that read neighbouring or nested ranges, as a batch's successive draws do, make one entry.
    // The reads of this fence are the last ones, since fences only grow.
    for (auto read = m_reads.rbegin(); read != m_reads.rend() && read->fence == fence; ++read) {
        if (range.begin <= read->range.end && read->range.begin <= range.end) {
            read->range = {std::min(read->range.begin, range.begin), std::max(read->range.end, range.end)};
            return;
        }
    }
    // Kept in the order of their fences, which Forget relies on.
    const auto after = std::ranges::upper_bound(m_reads, fence, {}, &Read::fence);
    m_reads.insert(after, {fence, range});
}

std::optional<GpuReads::Read> GpuReads::Conflict(ByteRange written, const IsComplete& isComplete) {
    Forget(isComplete);
    const auto found = std::ranges::find_if(m_reads, [&](const Read& read) { return read.range.Overlaps(written); });
    return found != m_reads.end() ? std::optional(*found) : std::nullopt;
}

void GpuReads::Forget(const IsComplete& isComplete) {
    // The reads are in the order of their fences, and fences complete in that order, so the complete ones are a
    // leading run: a few questions find its end, however many draws are in flight (a screen-mode primitive closes a
    // frame scope, and so a fence, of its own).
    const auto firstIncomplete =
        std::ranges::partition_point(m_reads, [&](const Read& read) { return isComplete(read.fence); });
    m_reads.erase(m_reads.begin(), firstIncomplete);
}

}  // namespace QRN::Devices
