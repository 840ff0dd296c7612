// Streams carry the records that the CPU writes every frame into buffers and data textures:
//
//     stream.Map();
//     std::span<Record> records = stream.Append<Record>(n);   // after checking Remaining()
//     stream.Unmap();
//     stream.UploadRange();
//     stream.Reset();
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/resources.h"

namespace Brivant::Graphics::Engine {

/// Counts in elements: the texels of a texture, the vertices or indices of a buffer.
class BGStreamedResource : public GIRefCounted {
public:
    /// Opens and closes a stretch of writing. False when there is no memory to write to.
    virtual bool Map() = 0;
    virtual bool Unmap() = 0;
    virtual void ReleaseCpuData() = 0;
    /// Sends the elements from `UploadStart` to `Count` to the GPU; the caller moves the upload start. False when the
    /// device refused, in which case they can be sent again later.
    virtual bool UploadRange() = 0;

    uint32_t Count() const { return m_count; }
    uint32_t UploadStart() const { return m_uploadStart; }
    uint32_t Capacity() const { return m_capacity; }
    uint32_t Remaining() const { return m_capacity - m_count; }
    uint32_t ElementSize() const { return m_elementSize; }
    bool IsWriting() const { return m_writing; }

    void SetCount(uint32_t count) {
        assert(count <= m_capacity);
        m_count = count;
    }
    void SetUploadStart(uint32_t element) { m_uploadStart = element; }
    void MarkUploaded() { m_uploadStart = m_count; }
    void Reset() { m_count = m_uploadStart = 0; }

    /// All elements, written or not; empty when there is no memory to write to.
    std::span<std::byte> Data() const { return m_data; }
    /// Where the next element goes.
    std::byte* Cursor() const { return m_data.empty() ? nullptr : m_data.data() + size_t{m_count} * m_elementSize; }

    /// Counts in `count` records, which together fill whole elements, and hands them out to be written. Empty, with
    /// nothing counted, when they do not fit.
    template <typename Record>
    std::span<Record> Append(size_t count) {
        const size_t bytes = count * sizeof(Record);
        if (m_data.empty() || size_t{m_count} * m_elementSize + bytes > m_data.size())
            return {};
        assert(bytes % m_elementSize == 0);
        const std::span records(reinterpret_cast<Record*>(Cursor()), count);
        m_count += static_cast<uint32_t>(bytes / m_elementSize);
        return records;
    }

protected:
    struct Layout {
        uint32_t capacity = 0;
        uint32_t elementSize = 0;
    };
    static Layout LayoutOf(const BGTextureDesc* desc);
    static Layout LayoutOf(const BGDeviceBufferDesc* desc);

    explicit BGStreamedResource(Layout layout) : m_capacity(layout.capacity), m_elementSize(layout.elementSize) {}

    size_t CapacityBytes() const { return size_t{m_capacity} * m_elementSize; }

    std::span<std::byte> m_data;
    bool m_writing = false;

private:
    uint32_t m_count = 0;
    uint32_t m_uploadStart = 0;
    uint32_t m_capacity;
    uint32_t m_elementSize;
};

/// Is written in a zeroed copy in system memory, which stays readable and writable between maps.
template <typename ResourceT>
class BGTransientResource final : public BGStreamedResource {
public:
    /// Over a realised dynamic resource. A null one gives a stream without capacity.
    explicit BGTransientResource(ResourceT* resource);

    ResourceT* Resource() const { return m_resource; }

    bool Map() override;
    bool Unmap() override;
    void ReleaseCpuData() override;
    /// A buffer appends to what the GPU has. A texture can only be replaced, so it is sent from its first element.
    bool UploadRange() override;

private:
    GIAutoPtrT<ResourceT> m_resource;
    std::vector<std::byte> m_systemCopy;
};

using BGTransientTexture = BGTransientResource<BGTexture>;
using BGTransientVertexBuffer = BGTransientResource<BGVertexBuffer>;
using BGTransientIndexBuffer = BGTransientResource<BGIndexBuffer>;

/// Grows a texture that keeps its contents: elements are written into a staging copy, which has memory only while it is
/// mapped, and `UploadRange` copies just the new ones across.
class BGPersistTexture final : public BGStreamedResource {
public:
    /// Makes a writable copy of its own, unless it is handed one of the same description that is no longer needed.
    explicit BGPersistTexture(BGTexture* texture, BGTexture* writableCopy = nullptr);
    ~BGPersistTexture() override;

    BGTexture* Resource() const { return m_texture; }
    /// Makes the texture read-only for good, and hands its writable copy to whoever can use it.
    GIAutoPtrT<BGTexture> TakeWritableCopy();

    bool Map() override;
    bool Unmap() override;
    void ReleaseCpuData() override { m_data = {}; }
    bool UploadRange() override;

private:
    size_t RowBytes() const;

    GIAutoPtrT<BGTexture> m_texture;
    GIAutoPtrT<BGTexture> m_writableCopy;
    BGMappedResource m_mapped;
    /// Stands in for the mapped memory when the API pads its rows, since writers expect the elements back to back.
    std::vector<std::byte> m_unpaddedRows;
};

/// A dynamic texture that is rewritten from its first element whenever it is used, in one of four size classes: the
/// full height, and a quarter, a sixteenth and a sixty-fourth of it. A short list then binds a small texture, and
/// discarding it touches only its few rows. The smaller classes are made when first chosen.
class BGRMTransientTexture final : public BGStreamedResource {
public:
    static constexpr uint32_t kSizeClasses = 4;

    /// Over a realised dynamic texture, the full class. A null one gives a stream without capacity.
    explicit BGRMTransientTexture(BGTexture* full);

    /// Chooses the smallest class that holds `elements`. False, with the full class chosen, when they exceed the
    /// capacity; false too when the class's texture cannot be made.
    bool SelectSizeClass(uint32_t elements);
    uint32_t SizeClass() const { return m_sizeClass; }
    /// The texture of the chosen class, which is what draws bind; null when it could not be made.
    BGTexture* Current() const { return m_classes[m_sizeClass]; }

    /// Writing goes into a copy in system memory; `Unmap` sends it to the chosen class.
    bool Map() override;
    bool Unmap() override;
    void ReleaseCpuData() override;
    bool UploadRange() override { return true; }

private:
    std::array<GIAutoPtrT<BGTexture>, kSizeClasses> m_classes;
    uint32_t m_sizeClass = 0;
    std::vector<std::byte> m_systemCopy;
};

/// Maps sub-resource 0; when the device is out of memory for that, lets it finish its work and tries once more.
BGMappedResource MapWithRetry(BGDeviceResource& resource, BGMapKind kind, uint32_t byteOffset = 0,
                              uint32_t byteCount = 0);

}  // namespace Brivant::Graphics::Engine
