#include "gpu_reads.h"

#include <algorithm>

namespace QRN::Devices {

void GpuReads::Note(uint64_t fence, ByteRange range, const IsComplete& isComplete) {
    if (range.begin >= range.end)
        return;
    Forget(isComplete);
    // Draws of one fence that read neighbouring or nested ranges, as a batch's successive draws do, make one entry.
    for (Read& read : m_reads) {
        if (read.fence == fence && range.begin <= read.range.end && read.range.begin <= range.end) {
            read.range = {std::min(read.range.begin, range.begin), std::max(read.range.end, range.end)};
            return;
        }
    }
    m_reads.push_back({fence, range});
}

std::optional<GpuReads::Read> GpuReads::Conflict(ByteRange written, const IsComplete& isComplete) {
    Forget(isComplete);
    const auto found = std::ranges::find_if(m_reads, [&](const Read& read) { return read.range.Overlaps(written); });
    return found != m_reads.end() ? std::optional(*found) : std::nullopt;
}

void GpuReads::Forget(const IsComplete& isComplete) {
    std::erase_if(m_reads, [&](const Read& read) { return isComplete(read.fence); });
}

}  // namespace QRN::Devices
