/*
 * Keeps a driver's staged buffer sets and draws the pending ones on request. Registering sorts a
 * set by vertex format and material into the masks by which callers choose what to flush. A flush
 * narrows that choice to pending sets and draws them in two passes.
 */
#include "device3d/pending_buffers.h"

#include <limits>

#include "base/draw_thread_queue.h"

namespace Brivant::Graphics {
namespace {

constexpr size_t kUsualSetCount = 16;

constexpr uint32_t kNormalBit = 0x2;
constexpr uint32_t kColorBit = 0x80;
constexpr uint32_t kTextureCoordinateBits = 0x30000;

bool IsOverlayKind(uint32_t materialKind) {
    return materialKind == kLineGlowMaterial || materialKind == kPointGlowMaterial ||
           materialKind == kFaceOverlayMaterial;
}

}  // namespace

PendingBufferTable::PendingBufferTable() {
    m_sets.reserve(kUsualSetCount);
}

PendingBufferTable::Mask PendingBufferTable::RegisterPendingBuffers(std::unique_ptr<BufferSet> set) {
    if (m_sets.size() == std::numeric_limits<Mask>::digits)
        return 0;
    // The bit's position is the set's index in m_sets, which holds because sets are only ever
    // deleted all together.
    const Mask bit = Mask{1} << m_sets.size();
    const uint32_t format = set->FormatBits();
    const bool overlay = IsOverlayKind(set->MaterialKind());
    m_sets.push_back(std::move(set));

    // Format bits 0x80 alone count as ordered, 0x82 does not.
    if ((format & (kColorBit | kNormalBit)) == kColorBit)
        m_ordered |= bit;
    if (!overlay && (format & kTextureCoordinateBits))
        m_textured |= bit;
    if (!overlay)
        m_fading |= bit;
    return bit;
}

void PendingBufferTable::DeleteAll() {
    if (m_sets.empty())
        return;
    GetDrawThreadQueue().FlushDrawThread();
    *this = {};
}

bool PendingBufferTable::FlushPending(Mask sets) {
    const Mask mask = sets & m_pending;
    if (mask == 0)
        return false;
    // With sets 0 to 2 pending and set 1 transparent, this pass draws 2 and 0, the next draws 1.
    ApplyStateBits(mask, m_transparent);
    ApplyStateBits(mask, 0);
    return true;
}

void PendingBufferTable::ApplyStateBits(Mask mask, Mask keep) {
    for (size_t entry = m_sets.size(); entry-- > 0;) {
        // A set that is being drawn may flush others first, so what is pending is asked anew each time.
        const Mask bit = Mask{1} << entry;
        if ((bit & mask & m_pending & ~keep) == 0)
            continue;
        // Cleared before the draw, so that a flush made from within it passes this set over.
        m_pending &= ~bit;
        m_transparent &= ~bit;
        m_sets[entry]->Flush();
    }
}

}  // namespace Brivant::Graphics
