#include "batches/pending_buffers.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "base/draw_thread_queue.h"

namespace Brivant::Graphics {
namespace {

constexpr size_t kUsualSetCount = 16;
constexpr size_t kMaxSets = std::numeric_limits<PendingBufferTable::Mask>::digits;

constexpr uint32_t kNormalBit = 0x2;
constexpr uint32_t kColorBit = 0x80;
constexpr uint32_t kTextureCoordinateBits = 0x30000;

bool IsOverlayKind(uint32_t materialKind) {
    return materialKind == kLineGlowMaterial || materialKind == kPointGlowMaterial ||
           materialKind == kFaceOverlayMaterial;
}

/// The instanced smooth lines and the wide lines keep their colours in their point records, not in the vertex format:
/// their batches are of the ordered class all the same, so that a translucent line that the host draws before another
/// of another batch is drawn before it, not lost beneath the later one's depths where that one draws next to nothing.
bool KeepsColorsInPointRecords(uint32_t materialKind) {
    return materialKind == kLineInstanceAAMaterial || materialKind == kLineWeightMaterial;
}

size_t EntryOf(PendingBufferTable::Mask bit) {
    return static_cast<size_t>(std::countr_zero(bit));
}

}  // namespace

PendingBufferTable::PendingBufferTable() {
    m_sets.reserve(kUsualSetCount);
}

PendingBufferTable::Mask PendingBufferTable::RegisterPendingBuffers(std::unique_ptr<BufferSet> set) {
    auto free = std::ranges::find_if(m_sets, [](const auto& entry) { return !entry; });
    if (free == m_sets.end()) {
        if (m_sets.size() == kMaxSets)
            return 0;
        free = m_sets.emplace(m_sets.end());
    }
    const Mask bit = Mask{1} << (free - m_sets.begin());
    const uint32_t format = set->FormatBits();
    const bool overlay = IsOverlayKind(set->MaterialKind());
    const bool ordered =
        (format & (kColorBit | kNormalBit)) == kColorBit || KeepsColorsInPointRecords(set->MaterialKind());
    // A set of the basic lit material takes the current texture when it is drawn, as its environment where the texture
    // is looked up by three coordinates: a change of texture draws it first, so that what was batched without an
    // environment is drawn without one, and what follows takes the new texture.
    const bool textured = (format & kTextureCoordinateBits) || set->MaterialKind() == kBasicMaterial;
    *free = std::move(set);

    if (ordered)
        m_ordered |= bit;
    if (!overlay && textured)
        m_textured |= bit;
    if (!overlay)
        m_fading |= bit;
    return bit;
}

void PendingBufferTable::RemovePendingBuffers(Mask bit) {
    BufferSet* set = At(bit);
    if (!set)
        return;
    Forget(set);
    if ((m_lineRun.lines | m_lineRun.dots) & bit)
        m_lineRun = {};
    for (Mask* mask : {&m_pending, &m_transparent, &m_overlay, &m_textured, &m_ordered, &m_fading})
        *mask &= ~bit;
    m_sets[EntryOf(bit)] = nullptr;
}

void PendingBufferTable::DeleteAll() {
    if (m_sets.empty())
        return;
    GetDrawThreadQueue().FlushDrawThread();
    *this = {};
}

BufferSet* PendingBufferTable::At(Mask bit) const {
    if (std::popcount(bit) != 1 || EntryOf(bit) >= m_sets.size())
        return nullptr;
    return m_sets[EntryOf(bit)].get();
}

bool PendingBufferTable::FlushPending(Mask sets) {
    const Mask mask = sets & m_pending;
    if (mask == 0)
        return false;
    ApplyStateBits(mask, m_transparent);
    ApplyStateBits(mask, 0);
    return true;
}

void PendingBufferTable::FlushBatchSet(Mask bit) {
    BufferSet* set = At(bit);
    const bool pending = (m_pending & bit) != 0;
    TakeOff(bit);
    if (set && pending)
        set->Flush();
}

void PendingBufferTable::ApplyStateBits(Mask mask, Mask keep) {
    for (size_t entry = m_sets.size(); entry-- > 0;) {
        // A set that is being drawn may flush others first, so what is pending is asked anew each time.
        const Mask bit = Mask{1} << entry;
        if ((bit & mask & m_pending & ~keep) == 0)
            continue;
        TakeOff(bit);
        if (m_sets[entry])
            m_sets[entry]->Flush();
    }
}

BufferSet* PendingBufferTable::FindBatch(BatchKey key) {
    if (key != m_lastKey) {
        const auto found = m_batches.find(key);
        m_lastKey = key;
        m_lastSet = found == m_batches.end() ? nullptr : found->second;
    }
    return m_lastSet;
}

void PendingBufferTable::AddBatch(BatchKey key, BufferSet& set) {
    m_batches[key] = &set;
    if (key == m_lastKey)
        m_lastSet = &set;
}

void PendingBufferTable::ClearCaches() {
    m_lastKey = kNoKey;
    m_lastSet = nullptr;
    m_caches.fill(nullptr);
    m_lineRun = {};
}

void PendingBufferTable::Forget(const BufferSet* set) {
    std::erase_if(m_batches, [set](const auto& entry) { return entry.second == set; });
    if (m_lastSet == set) {
        m_lastKey = kNoKey;
        m_lastSet = nullptr;
    }
    for (BufferSet*& cached : m_caches)
        if (cached == set)
            cached = nullptr;
}

}  // namespace Brivant::Graphics
