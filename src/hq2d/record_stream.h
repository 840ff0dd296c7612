#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/streamed_resource.h"

namespace Brivant::Graphics::HQ2D {

/// The records that a renderer collects in one data texture or buffer between two draws. It counts whole records,
/// however many texels each takes.
///
/// There is always memory to write to: when the device refused the resource, records are taken and never drawn.
class HQStream {
public:
    enum class Storage { DataTexture, VertexBuffer, IndexBuffer };

    struct Layout {
        Engine::GIName name = nullptr;
        Storage storage = Storage::DataTexture;
        Engine::BGPixelFormat texelFormat = Engine::BGPixelFormat::Unknown;  ///< Of a data texture.
        uint32_t recordBytes = 0;
        uint32_t capacity = 0;  ///< Records.
    };

    explicit HQStream(const Layout& layout) : m_layout(layout) {}
    HQStream(const HQStream&) = delete;
    HQStream& operator=(const HQStream&) = delete;
    virtual ~HQStream() = default;

    const Layout& Describe() const { return m_layout; }
    Engine::GIName Name() const { return m_layout.name; }
    uint32_t Capacity() const { return m_layout.capacity; }
    /// Records written since the last reset, and so the number that the next one gets.
    uint32_t Size() const { return m_size; }
    /// Records that the GPU has; draws count these.
    uint32_t Uploaded() const { return m_uploaded; }
    bool HasRoom(size_t records) const { return records <= Capacity() - m_size; }

    /// For a stream that only keeps step with another most of the time: it is then uploaded only after `MarkWanted`.
    void UploadOnlyWhenWanted() { m_uploadOnlyWhenWanted = true; }
    void MarkWanted() { m_wanted = true; }

    /// Starts afresh in the system copy of `resource`.
    void Attach(Engine::GIAutoPtrT<Engine::BGStreamedResource> resource);
    void Detach();

    void Map();
    void Unmap();
    /// Sends what the GPU lacks, if anything.
    void Upload();
    void Reset();

protected:
    std::byte* m_memory = nullptr;
    uint32_t m_size = 0;

private:
    Layout m_layout;
    uint32_t m_uploaded = 0;
    bool m_uploadOnlyWhenWanted = false;
    bool m_wanted = false;
    Engine::GIAutoPtrT<Engine::BGStreamedResource> m_resource;
    std::vector<std::byte> m_memoryWithoutResource;
};

/// Writers ask `HasRoom` once for each primitive or piece, and then append without further tests.
template <class Record>
class RecordStream final : public HQStream {
public:
    using HQStream::HQStream;

    /// Counts in `count` records and hands them out to be written.
    std::span<Record> Append(size_t count) {
        const std::span<Record> appended = All().subspan(m_size, count);
        m_size += static_cast<uint32_t>(count);
        return appended;
    }

    /// Returns the record's number.
    uint32_t Push(const Record& record) {
        All()[m_size] = record;
        return m_size++;
    }

    std::span<const Record> Written() const { return All().first(m_size); }

private:
    std::span<Record> All() const { return {reinterpret_cast<Record*>(m_memory), Capacity()}; }
};

using IndexStream = RecordStream<uint32_t>;

}  // namespace Brivant::Graphics::HQ2D
