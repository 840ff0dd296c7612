/*
 * Makes vertex and index buffers and runs their CPU maps. The two Make functions check sizes, then
 * MakeStorage creates the native buffer and fills it through the same Map and Unmap pair that
 * later writes use. The buffer classes take the backend's lock, turn words or indices into bytes
 * and pass the range to BufferStorage. That writes either into a system-memory copy, uploaded on
 * Unmap, or straight into native memory that is mapped once and stays mapped until destruction.
 * BufferStorage's Map and Unmap take no lock themselves, so whoever calls them must hold the
 * backend's.
 */
#include "buffers.h"

#include <algorithm>
#include <cstring>
#include <format>
#include <utility>

#include "fault_injection.h"

namespace QRN::Devices {
namespace {

// Shared by the buffers of every backend, so a serial names one buffer in logs and hazard reports.
std::atomic<uint64_t> g_nextSerial{1};

uint32_t MapType(EMapType type) {
    return static_cast<uint32_t>(type);
}

class VertexBuffer final : public DeviceResource<AVertexBuffer> {
public:
    // The base is initialised before m_storage, so the byte size is read while storage still owns
    // the object.
    VertexBuffer(std::shared_ptr<Backend> backend, Ref<Devices::VertexFormat> format, uint32_t stream,
                 uint32_t capacity, std::unique_ptr<BufferStorage> storage)
        : DeviceResource(std::move(backend), storage->ByteSize(), std::move(format), stream, capacity),
          m_storage(std::move(storage)) {}

    void* Map(uint32_t stream, EMapType type, uint32_t offset, uint32_t count, uint32_t /*flags*/) override {
        const auto lock = m_backend->Lock();
        if (stream != StreamIndex() || Diagnostics::TakeRefusal(&Diagnostics::Faults::failedVertexMaps))
            return nullptr;
        const uint32_t totalWords = m_storage->ByteSize() / 4;
        // Keeps the subtraction below from wrapping. An offset equal to the size passes, and
        // asking for the rest then maps an empty range.
        if (offset > totalWords)
            return nullptr;
        // Offsets and counts are in 4-byte words. In a 40-byte buffer, offset 6 with kWholeRange
        // leaves 4 words, so 16 bytes are mapped from byte 24.
        const uint32_t words = count == kWholeRange ? totalWords - offset : count;
        Diagnostics::Log({.kind = Diagnostics::LogKind::Map,
                          .buffer = m_storage->Serial(),
                          .start = offset,
                          .count = count,
                          .mapType = MapType(type)});
        return m_storage->Map(type, offset * 4, words * 4);
    }

    void Unmap() override {
        const auto lock = m_backend->Lock();
        m_storage->Unmap();
    }

    const BufferStorage& Storage() const { return *m_storage; }

private:
    std::unique_ptr<BufferStorage> m_storage;
};

class IndexBuffer final : public DeviceResource<AIndexBuffer> {
public:
    IndexBuffer(std::shared_ptr<Backend> backend, uint32_t room, bool is32Bit, std::unique_ptr<BufferStorage> storage)
        : DeviceResource(std::move(backend), storage->ByteSize(), room, is32Bit), m_storage(std::move(storage)) {}

    void* Map(EMapType type, uint32_t offset, uint32_t count, uint32_t /*flags*/) override {
        const auto lock = m_backend->Lock();
        if (offset > Room() || Diagnostics::TakeRefusal(&Diagnostics::Faults::failedIndexMaps))
            return nullptr;
        // Here the units are indices. With room for 100 16-bit indices, offset 40 and kWholeRange
        // map 60 of them: 120 bytes from byte 80.
        const uint32_t indices = count == kWholeRange ? Room() - offset : count;
        Diagnostics::Log({.kind = Diagnostics::LogKind::Map,
                          .buffer = m_storage->Serial(),
                          .start = offset,
                          .count = count,
                          .mapType = MapType(type)});
        // failedIndexMaps refuses before the map is logged, this one after it, so the log shows
        // the attempt.
        if (Diagnostics::TakeRefusal(&Diagnostics::Faults::refusedIndexMaps))
            return nullptr;
        return m_storage->Map(type, offset * BytesPerIndex(), indices * BytesPerIndex());
    }

    void Unmap() override {
        const auto lock = m_backend->Lock();
        m_storage->Unmap();
    }

    const BufferStorage& Storage() const { return *m_storage; }

private:
    std::unique_ptr<BufferStorage> m_storage;
};

}  // namespace

AVertexBuffer::AVertexBuffer(Ref<Devices::VertexFormat> format, uint32_t stream, uint32_t capacity)
    : m_format(std::move(format)), m_stream(stream), m_capacity(capacity) {}

void AVertexBuffer::SetCount(uint32_t vertices) {
    m_count = std::min(vertices, m_capacity);
}

uint32_t AVertexBuffer::Size(uint32_t stream) const {
    // In words, not bytes: 3 vertices of 8 words give 24. Streams other than the buffer's own have
    // size 0.
    return stream == m_stream ? m_count * WordsPerVertex(stream) : 0;
}

uint32_t AVertexBuffer::WordsPerVertex(uint32_t stream) const {
    return stream == m_stream && m_format ? m_format->WordsPerVertex(stream) : 0;
}

bool AIndexBuffer::Write(uint32_t offset, uint32_t count, const void* indices, bool discardRest) {
    // Nothing is mapped for an empty write, which succeeds whatever the offset.
    if (count == 0)
        return true;
    // Written as a subtraction because offset + count could overflow. With room for 100 and offset
    // 90, a count of up to 10 passes.
    if (offset > m_room || count > m_room - offset)
        return false;
    void* bytes = Map(discardRest ? EMapType::Discard : EMapType::Write, offset, count, 0);
    if (!bytes)
        return false;
    std::memcpy(bytes, indices, std::size_t{count} * BytesPerIndex());
    Unmap();
    return true;
}

BufferStorage::BufferStorage(std::shared_ptr<Backend> backend, std::unique_ptr<NativeBuffer> native, uint32_t byteSize,
                             bool writable)
    : m_backend(std::move(backend)),
      m_native(std::move(native)),
      m_byteSize(byteSize),
      m_writable(writable),
      m_serial(g_nextSerial++) {
    // A buffer that is not writable refuses every map, so it needs no copy. The copy starts as
    // zeros; initial data arrives later through Map.
    if (m_writable && m_backend->KeepsBufferCopies())
        m_copy.resize(byteSize);
}

BufferStorage::~BufferStorage() {
    // The direct map outlives each Unmap, so it is closed here, while m_native still exists.
    if (m_direct)
        m_native->Unmap();
}

std::byte* BufferStorage::Map(EMapType type, uint32_t byteOffset, uint32_t byteCount) {
    // One map may be open at a time, since the members hold a single range. The offset is tested
    // before the subtraction so that it cannot wrap.
    if (!m_writable || m_mapped || m_backend->IsLost() || byteOffset > m_byteSize ||
        byteCount > m_byteSize - byteOffset || Diagnostics::TakeRefusal(&Diagnostics::Faults::refusedBufferMaps))
        return nullptr;
    CheckHazard(type, byteOffset, byteCount);
    // The caller gets pages in place of the buffer. The map's type and range are not stored,
    // because Unmap drops the pages and uploads nothing.
    if (Diagnostics::TakeRefusal(&Diagnostics::Faults::noAccessMaps)) {
        m_noAccess = MakeNoAccessPages(byteCount);
        if (!m_noAccess)
            return nullptr;
        m_mapped = true;
        return m_noAccess.get();
    }
    std::byte* bytes = nullptr;
    if (!m_copy.empty()) {
        bytes = m_copy.data();
    } else {
        // Mapped on first use, as Write whatever the caller's type, and reused by later maps. On
        // this path the type matters only to the hazard check.
        if (!m_direct)
            m_direct = static_cast<std::byte*>(m_native->Map(EMapType::Write));
        bytes = m_direct;
    }
    if (!bytes)
        return nullptr;
    m_mapped = true;
    m_mapType = type;
    m_mapOffset = byteOffset;
    m_mapCount = byteCount;
    return bytes + byteOffset;
}

void BufferStorage::Unmap() {
    if (!m_mapped)
        return;
    m_mapped = false;
    // The exchange runs first, so the pages are released in either case. Without a copy there is
    // nothing to upload, as the writes went straight to native memory.
    if (std::exchange(m_noAccess, nullptr) || m_copy.empty())
        return;
    // Appending keeps what draws already recorded may read; any other map replaces the buffer, so all of the copy goes
    // up, which keeps the parts outside the range for a map that must keep them.
    const bool append = m_mapType == EMapType::NoOverwrite;
    // An append of 16 bytes at offset 64 sends up bytes 64 to 79 only.
    auto* native = static_cast<std::byte*>(m_native->Map(append ? EMapType::NoOverwrite : EMapType::Discard));
    if (!native)
        return;
    if (append)
        std::memcpy(native + m_mapOffset, m_copy.data() + m_mapOffset, m_mapCount);
    else
        std::memcpy(native, m_copy.data(), m_copy.size());
    m_native->Unmap();
}

std::span<const std::byte> BufferStorage::Contents() const {
    // The whole copy is answered, zeros included where nothing has been written. Without a copy,
    // the span stays empty until the first Map opens the direct one.
    if (!m_copy.empty())
        return m_copy;
    return m_direct ? std::span<const std::byte>(m_direct, m_byteSize) : std::span<const std::byte>();
}

void BufferStorage::CheckHazard(EMapType type, uint32_t byteOffset, uint32_t byteCount) {
    // With a copy, the caller writes to system memory that the GPU does not read. A hazard is only
    // reported; the map still goes ahead.
    if (!m_copy.empty() || !Diagnostics::IsListening())
        return;
    // Completion as seen by users, so a test that holds fences back can provoke a hazard.
    const auto isComplete = [this](uint64_t fence) { return m_backend->IsCompleteAsSeen(fence); };
    // Half-open and widened to 64 bits before adding: offset 16 with 32 bytes gives [16, 48).
    const ByteRange written{byteOffset, uint64_t{byteOffset} + byteCount};
    if (const auto read = m_native->reads.Conflict(written, isComplete))
        Diagnostics::Report({.kind = Diagnostics::EventKind::Hazard,
                             .value = read->fence,
                             .detail = std::format("map of buffer {} type {} writes bytes [{}, {}), which the draws of "
                                                   "fence {} read in [{}, {})",
                                                   m_serial, MapType(type), written.begin, written.end, read->fence,
                                                   read->range.begin, read->range.end)});
}

const BufferStorage* StorageOf(const AVertexBuffer* buffer) {
    // The cast gives null for a null buffer as well as for a foreign class.
    const auto* own = dynamic_cast<const VertexBuffer*>(buffer);
    return own ? &own->Storage() : nullptr;
}

const BufferStorage* StorageOf(const AIndexBuffer* buffer) {
    const auto* own = dynamic_cast<const IndexBuffer*>(buffer);
    return own ? &own->Storage() : nullptr;
}

namespace {

std::unique_ptr<BufferStorage> MakeStorage(const std::shared_ptr<Backend>& backend, EBufferKind kind, uint32_t byteSize,
                                           const void* data, EUsage usage, EAccess access) {
    // A buffer given its data but not writable is written once through a writable one, which the GPU reads as well.
    const EAccess nativeAccess = data ? EAccess::Write : access;
    auto native = backend->CreateBuffer({kind, 0, byteSize, usage, nativeAccess});
    if (!native)
        return nullptr;
    auto storage =
        std::make_unique<BufferStorage>(backend, std::move(native), byteSize, nativeAccess == EAccess::Write);
    if (data) {
        std::byte* bytes = storage->Map(EMapType::Discard, 0, byteSize);
        if (!bytes)
            return nullptr;
        std::memcpy(bytes, data, byteSize);
        storage->Unmap();
    }
    return storage;
}

}  // namespace

Ref<AVertexBuffer> MakeVertexBuffer(std::shared_ptr<Backend> backend, const Ref<VertexFormat>& format, uint32_t stream,
                                    uint32_t count, const void* data, EUsage usage, EAccess access) {
    if (!format || count == 0)
        return nullptr;
    // A stream that the format lacks is replaced by stream 0, or by 1 when there is no stream 0.
    if (!format->HasStream(stream))
        stream = format->HasStream(0) ? 0 : 1;
    const uint32_t words = format->WordsPerVertex(stream);
    // Keeps count * words * 4 within 32 bits; the zero test comes first because words is a
    // divisor. At 8 words a vertex, the largest count is 134217727.
    if (words == 0 || count > UINT32_MAX / 4 / words)
        return nullptr;
    // Held through creation and the initial fill, as the storage's Map and Unmap require.
    const auto lock = backend->Lock();
    auto storage = MakeStorage(backend, EBufferKind::Vertex, count * words * 4, data, usage, access);
    if (!storage)
        return nullptr;
    Ref<AVertexBuffer> buffer = Objects::MakeRef<VertexBuffer>(backend, format, stream, count, std::move(storage));
    // Initial data covers every vertex, so the buffer counts as full at once.
    if (data)
        buffer->SetCount(count);
    return buffer;
}

Ref<AIndexBuffer> MakeIndexBuffer(std::shared_ptr<Backend> backend, uint32_t count, bool is32Bit, const void* data,
                                  EUsage usage, EAccess access) {
    const uint32_t bytesPerIndex = is32Bit ? 4 : 2;
    // Keeps the byte size within 32 bits: at most 2147483647 16-bit or 1073741823 32-bit indices.
    if (count == 0 || count > UINT32_MAX / bytesPerIndex)
        return nullptr;
    const auto lock = backend->Lock();
    auto storage = MakeStorage(backend, EBufferKind::Index, count * bytesPerIndex, data, usage, access);
    if (!storage)
        return nullptr;
    Ref<AIndexBuffer> buffer = Objects::MakeRef<IndexBuffer>(backend, count, is32Bit, std::move(storage));
    if (data)
        buffer->SetCount(count);
    return buffer;
}

}  // namespace QRN::Devices
