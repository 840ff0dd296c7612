/*
 * Queued datums become index and draw-order lists, drawn together with the records stored for
 * them. An add maps the record textures through EnsureMapped and appends; Queue then stores each
 * datum with its depth at the same index of two parallel vectors. DrawQueued takes the queue part
 * by part: Prepare has the concrete class write the lists through RMListWriter, CommitStreams
 * unmaps and uploads new records, and Draw hands the shared draw set to the renderer. EndFrame
 * must close the frame, since the queue and its part positions carry over until then.
 */
#include "retained/draw_bucket.h"

#include <algorithm>

#include "hq2d/renderer_set.h"
#include "retained/renderer_holder.h"

namespace Brivant::Graphics {

using namespace Engine;

RMListWriter::RMListWriter(BGRMTransientTexture* list, uint32_t entries) : m_list(list), m_good(list != nullptr) {
    if (!m_good)
        return;
    m_list->Reset();
    // A refused size class skips the mapping, and the writer then ignores every Put.
    m_good = m_list->SelectSizeClass(entries) && m_list->Map();
}

RMListWriter::~RMListWriter() {
    // Closes a list abandoned before Finish, as when WriteLists returns early; a list that was not
    // mapped is left alone.
    if (!m_finished && m_list && m_list->IsWriting())
        m_list->Unmap();
}

void RMListWriter::Put(uint32_t word) {
    if (!m_good)
        return;
    const std::span<uint32_t> entry = m_list->Append<uint32_t>(1);
    // Failure sticks: later words are dropped too, so a list cannot continue with a gap in it.
    if (entry.empty())
        m_good = false;
    else
        entry[0] = word;
}

void RMListWriter::Repeat(float depth, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        Put(depth);
}

bool RMListWriter::Finish() {
    m_finished = true;
    if (!m_list)
        return false;
    // Unmapped even after a failed write, so that the mapping does not stay open; a successful
    // unmap does not clear the earlier failure.
    const bool sent = m_list->Unmap();
    m_good = m_good && sent;
    if (m_good)
        m_list->MarkUploaded();
    else
        m_list->Reset();
    return m_good;
}

RMDrawBucket::RMDrawBucket(RMDriverLink& driver, const ZT_Rendition& rendition, RMBucketKind kind,
                           HQ2D::HQRMRenderer& renderer)
    : m_driver(driver), m_rendition(rendition), m_kind(kind), m_renderer(renderer) {}

RMDrawBucket::~RMDrawBucket() {
    for (auto& records : m_records) {
        if (records)
            records->Unmap();
    }
}

uint64_t RMDrawBucket::ComputeKey(const ZT_Rendition&, RMBucketFlags flags) const {
    // Flags of value 3 give 0x300000000; the lower half stays zero for a kind without sub-kinds.
    return uint64_t{flags.Value()} << 32;
}

bool RMDrawBucket::CreateRecordTexture(uint32_t record, bool reuseSpare) {
    BGResourceTable* table = m_renderer.ResourceTable();
    if (!table)
        return false;
    const BGResourceTable::ResourceEntry* entry =
        table->Find(HQ2D::HQRenderer::Intern(m_renderer.Describe().records[record].name));
    const auto* desc = entry ? dynamic_cast<const BGTextureDesc*>(entry->Descriptor()) : nullptr;
    if (!desc)
        return false;

    // The renderer's descriptor serves as the template, and the copy is made non-external because
    // the bucket creates the texture itself.
    BGTextureDesc own = *desc;
    own.external = false;
    GIAutoPtrT<BGTexture> texture;
    if (!table->Device()->CreateTexture(&own, texture))
        return false;
    // Taken only once the texture exists, so a failed creation does not use up the spare.
    const GIAutoPtrT<BGTexture> spare = reuseSpare ? m_renderer.TakeSpareWritableCopy() : nullptr;
    m_records[record] = MakeRef<BGPersistTexture>(texture, spare);
    m_set.records[record] = m_records[record];
    return true;
}

uint32_t RMDrawBucket::Written(uint32_t record) const {
    return m_set.records[record] ? m_set.records[record]->Count() : 0;
}

uint32_t RMDrawBucket::ListCapacityOf(uint32_t kind) const {
    const BGRMTransientTexture* indices = m_renderer.Indices(kind);
    const BGRMTransientTexture* drawOrder = m_renderer.DrawOrder(kind);
    // An entry needs a place in both lists, so the shorter one decides: 4096 and 1024 give 1024. A
    // missing list gives 0.
    return indices && drawOrder ? std::min(indices->Capacity(), drawOrder->Capacity()) : 0;
}

void RMDrawBucket::UseLists(uint32_t kind) {
    m_ownIndices[kind] = m_renderer.Indices(kind);
    m_set.indices[kind] = m_ownIndices[kind];
    m_set.drawOrder[kind] = m_renderer.DrawOrder(kind);
}

void RMDrawBucket::DropLists(uint32_t kind) {
    // Cleared here as well, or Prepare would put the dropped list back into the draw set.
    m_ownIndices[kind] = nullptr;
    m_set.indices[kind] = nullptr;
    m_set.drawOrder[kind] = nullptr;
}

void RMDrawBucket::CountBufferBytes() {
    uint64_t bytes = 0;
    for (const BGPersistTexture* records : m_set.records) {
        if (records)
            bytes += uint64_t{records->Capacity()} * records->ElementSize();
    }
    // Free space restarts at the full size, so this belongs after the textures are made and before
    // the first record is appended.
    m_statistics.bufferBytes = m_statistics.freeBytes = bytes;
}

bool RMDrawBucket::EnsureMapped() {
    if (m_mapped)
        return true;
    for (auto& records : m_records) {
        if (records && !records->Map()) {
            // The roll-back goes over the whole array, and m_mapped stays false, so the next add
            // tries again from the start.
            for (auto& mapped : m_records) {
                if (mapped)
                    mapped->Unmap();
            }
            return false;
        }
    }
    m_mapped = true;
    return true;
}

uint32_t RMDrawBucket::Release(uint64_t datum) {
    const uint32_t primitives = PrimitiveCountOf(datum);
    // Clamped so that an unsigned count stops at zero instead of wrapping.
    m_statistics.handleCount -= std::min<uint64_t>(m_statistics.handleCount, 1);
    m_statistics.primitiveCount -= std::min<uint64_t>(m_statistics.primitiveCount, primitives);
    // Not set back afterwards: one release rules out drawing in order for the rest of the bucket's
    // life.
    m_intact = false;
    return primitives;
}

void RMDrawBucket::Queue(uint64_t datum, float depth) {
    m_queuedData.push_back(datum);
    m_queuedDepths.push_back(depth);
    m_queuedEntries += ListEntriesOf(datum);
}

bool RMDrawBucket::ListsHaveRoomFor(uint64_t datum, size_t count) const {
    // With 10 entries queued, 3 more of a datum that takes 4 need a capacity of 22.
    return m_queuedEntries + uint64_t{ListEntriesOf(datum)} * count <= ListCapacity();
}

void RMDrawBucket::HoldQueue() {
    if (m_queuedEntries == 0)
        return;
    // Only the end is stored. Five datums held and three queued later give the parts 0 to 5 and 5
    // to 8, while the entry count restarts for the new part.
    m_heldQueueEnds.push_back(m_queuedData.size());
    m_queuedEntries = 0;
}

size_t RMDrawBucket::ListedQueueEnd() const {
    // Once every held part has been taken up, the part being listed runs to the end of the queue.
    return m_listedHeldQueues < m_heldQueueEnds.size() ? m_heldQueueEnds[m_listedHeldQueues] : m_queuedData.size();
}

std::span<const uint64_t> RMDrawBucket::QueuedData() const {
    return std::span(m_queuedData).subspan(m_listedQueueStart, ListedQueueEnd() - m_listedQueueStart);
}

std::span<const float> RMDrawBucket::QueuedDepths() const {
    return std::span(m_queuedDepths).subspan(m_listedQueueStart, ListedQueueEnd() - m_listedQueueStart);
}

bool RMDrawBucket::TakeUpNextQueue() {
    if (m_listedHeldQueues == m_heldQueueEnds.size())
        return false;
    m_listedQueueStart = m_heldQueueEnds[m_listedHeldQueues++];
    return true;
}

bool RMDrawBucket::CanDrawInOrder() const {
    // The test is by count: three handles need three queued datums in the part being listed.
    return fresh && m_intact && QueuedData().size() == m_statistics.handleCount;
}

bool RMDrawBucket::UseSequentialIndices(uint32_t kind, uint32_t count) {
    BGResourceTable* table = m_renderer.ResourceTable();
    BGRMTransientTexture* sequence = table ? m_renderer.SequentialIndices(*table) : nullptr;
    if (!sequence || count > sequence->Capacity())
        return false;
    sequence->SetCount(count);
    sequence->MarkUploaded();
    // Only the draw set changes; m_ownIndices keeps the bucket's own list for the next Prepare to
    // restore.
    m_set.indices[kind] = sequence;
    return true;
}

void RMDrawBucket::CommitStreams() {
    if (std::exchange(m_mapped, false)) {
        for (auto& records : m_records) {
            if (records)
                records->Unmap();
        }
    }
    for (uint32_t record = 0; record < m_records.size(); ++record) {
        BGPersistTexture* records = m_records[record];
        if (!records)
            continue;
        // Skips textures with nothing new. The range is marked only after a successful upload, so
        // a failed one still counts as pending.
        if (records->Count() != 0 && records->Count() != records->UploadStart() && records->UploadRange())
            records->MarkUploaded();
        if (full) {
            GIAutoPtrT<BGTexture> copy = records->TakeWritableCopy();
            // The default m_recycledRecord equals the array's size, which no index reaches, so a
            // bucket that named no record keeps no spare.
            if (record == m_recycledRecord && copy)
                m_renderer.KeepSpareWritableCopy(std::move(copy));
        }
    }
}

bool RMDrawBucket::Prepare(uint32_t renderMode) {
    m_driver.ApplyBucketRendition(m_rendition);
    // Back to the bucket's own lists, which a draw in order may have replaced.
    for (uint32_t kind = 0; kind < HQ2D::kMaxRMPassKinds; ++kind) {
        if (m_ownIndices[kind])
            m_set.indices[kind] = m_ownIndices[kind];
    }
    m_drawable = WriteLists();
    // Runs even when the lists failed, so new records are still sent and the textures unmapped.
    CommitStreams();
    m_renderer.SetMode(HQ2D::RenderMode(renderMode));
    m_driver.Process()->Renderers().PrepareFrame();
    return m_drawable;
}

void RMDrawBucket::Draw() {
    if (m_drawable && m_renderer.ResourceTable())
        m_renderer.DrawBucket(*m_renderer.ResourceTable(), m_set);
}

void RMDrawBucket::DrawQueued(uint32_t renderMode, bool usable) {
    for (;;) {
        // When not usable, the loop still steps through the parts and EndFrame discards them.
        if (usable && Prepare(renderMode))
            Draw();
        if (!TakeUpNextQueue())
            break;
        // A later part is not the frame's queue from its start, so its lists are written out in full.
        fresh = false;
        m_drawable = false;
        ResetLists();
    }
    EndFrame();
}

void RMDrawBucket::EndFrame() {
    m_queuedData.clear();
    m_queuedDepths.clear();
    m_queuedEntries = 0;
    m_heldQueueEnds.clear();
    m_listedHeldQueues = 0;
    m_listedQueueStart = 0;
    m_drawable = false;
    ResetLists();
}

void RMDrawBucket::ResetLists() {
    for (uint32_t kind = 0; kind < HQ2D::kMaxRMPassKinds; ++kind) {
        if (m_set.indices[kind])
            m_set.indices[kind]->Reset();
        if (m_set.drawOrder[kind])
            m_set.drawOrder[kind]->Reset();
    }
}

void RMDrawBucket::DumpRow(FILE* stream) const {
    std::fprintf(stream, "%s", Label());
    // The casts match the format whatever integer types the statistics use.
    std::fprintf(stream, "      %12lld", static_cast<long long>(m_statistics.primitiveCount));
    std::fprintf(stream, "      %12lld", static_cast<long long>(m_statistics.handleCount));
    std::fprintf(stream, "      %12lld\n", static_cast<long long>(m_statistics.bufferBytes));
}

}  // namespace Brivant::Graphics
