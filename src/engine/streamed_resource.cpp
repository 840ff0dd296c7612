#include "engine/streamed_resource.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Brivant::Graphics::Engine {
namespace {

/// Copies rows that lie back to back in `rows`, the last perhaps short, to rows `pitch` bytes apart.
void CopyRows(std::byte* destination, size_t pitch, BGBytes rows, size_t rowBytes) {
    if (pitch == rowBytes || pitch == 0) {
        std::ranges::copy(rows, destination);
        return;
    }
    for (size_t offset = 0; offset < rows.size(); offset += rowBytes, destination += pitch)
        std::memcpy(destination, rows.data() + offset, std::min(rowBytes, rows.size() - offset));
}

/// Discards the buffer when the range starts at its front, else appends to what earlier draws may still be reading.
bool Upload(BGDeviceResource& buffer, BGBytes written, size_t startByte) {
    const BGBytes range = written.subspan(startByte);
    const BGMapKind kind = startByte == 0 ? BGMapKind::WriteDiscard : BGMapKind::WriteNoOverwrite;
    const BGMappedResource mapped = MapWithRetry(buffer, kind, uint32_t(startByte), uint32_t(range.size()));
    if (!mapped)
        return false;
    std::ranges::copy(range, mapped.data);
    buffer.Device()->UnmapResource(&buffer, 0);
    return true;
}

/// Discarding is the only way to map a dynamic texture, so the elements sent earlier are sent again.
bool Upload(BGTexture& texture, BGBytes written, size_t /*startByte*/) {
    const BGTextureDesc& desc = *texture.Desc();
    const size_t rowBytes = size_t{desc.width} * BytesPerPixel(desc.format);
    const BGBytes rows = written.first(std::min(written.size(), rowBytes * desc.height));
    const BGMappedResource mapped = MapWithRetry(texture, BGMapKind::WriteDiscard, 0, uint32_t(rows.size()));
    if (!mapped)
        return false;
    CopyRows(mapped.data, mapped.rowPitch, rows, rowBytes);
    texture.Device()->UnmapResource(&texture, 0);
    return true;
}

}  // namespace

BGMappedResource MapWithRetry(BGDeviceResource& resource, BGMapKind kind, uint32_t byteOffset, uint32_t byteCount) {
    BGDeviceInterface& device = *resource.Device();
    if (const BGMappedResource mapped = device.MapResource(&resource, 0, kind, byteOffset, byteCount))
        return mapped;
    device.PrepareMapRetry();
    device.Finish();
    return device.MapResource(&resource, 0, kind, byteOffset, byteCount);
}

BGStreamedResource::Layout BGStreamedResource::LayoutOf(const BGTextureDesc* desc) {
    if (!desc)
        return {};
    return {desc->width * desc->height * desc->depth * std::max(desc->arraySize, 1u), BytesPerPixel(desc->format)};
}

BGStreamedResource::Layout BGStreamedResource::LayoutOf(const BGDeviceBufferDesc* desc) {
    if (!desc || desc->stride == 0)
        return {};
    return {desc->byteWidth / desc->stride, desc->stride};
}

template <typename ResourceT>
BGTransientResource<ResourceT>::BGTransientResource(ResourceT* resource)
    : BGStreamedResource(LayoutOf(resource ? resource->Desc() : nullptr)),
      m_resource(resource),
      m_systemCopy(CapacityBytes()) {
    m_data = m_systemCopy;
}

template <typename ResourceT>
bool BGTransientResource<ResourceT>::Map() {
    if (m_data.empty())
        return false;
    m_writing = true;
    return true;
}

template <typename ResourceT>
bool BGTransientResource<ResourceT>::Unmap() {
    if (m_data.empty())
        return false;
    m_writing = false;
    return true;
}

template <typename ResourceT>
void BGTransientResource<ResourceT>::ReleaseCpuData() {
    m_data = {};
    m_systemCopy = std::vector<std::byte>();
}

template <typename ResourceT>
bool BGTransientResource<ResourceT>::UploadRange() {
    if (UploadStart() >= Count())
        return true;
    return !m_data.empty() &&
           Upload(*m_resource, m_data.first(size_t{Count()} * ElementSize()), size_t{UploadStart()} * ElementSize());
}

template class BGTransientResource<BGTexture>;
template class BGTransientResource<BGVertexBuffer>;
template class BGTransientResource<BGIndexBuffer>;

BGPersistTexture::BGPersistTexture(BGTexture* texture, BGTexture* writableCopy)
    : BGStreamedResource(LayoutOf(texture ? texture->Desc() : nullptr)), m_texture(texture) {
    if (CapacityBytes() == 0)
        return;
    if (writableCopy) {
        m_writableCopy = writableCopy;
        return;
    }
    BGTextureDesc staging = *texture->Desc();
    staging.usage = BGUsage::Staging;
    staging.cpuAccess = BGCpuAccess::Write;
    texture->Device()->CreateTexture(&staging, m_writableCopy);
}

BGPersistTexture::~BGPersistTexture() {
    BGPersistTexture::Unmap();
}

GIAutoPtrT<BGTexture> BGPersistTexture::TakeWritableCopy() {
    Unmap();
    return std::exchange(m_writableCopy, nullptr);
}

size_t BGPersistTexture::RowBytes() const {
    return size_t{m_texture->Desc()->width} * ElementSize();
}

bool BGPersistTexture::Map() {
    if (!m_writableCopy)
        return false;
    if (!m_mapped)
        m_mapped = MapWithRetry(*m_writableCopy, BGMapKind::Write);
    if (!m_mapped)
        return false;

    const size_t mappedBytes = std::min(CapacityBytes(), RowBytes() * m_texture->Desc()->height);
    if (m_mapped.rowPitch > RowBytes())
        m_unpaddedRows.resize(mappedBytes);
    m_data = {m_unpaddedRows.empty() ? m_mapped.data : m_unpaddedRows.data(), mappedBytes};
    m_writing = true;
    return true;
}

bool BGPersistTexture::Unmap() {
    if (!m_mapped)
        return false;
    CopyRows(m_mapped.data, m_mapped.rowPitch, m_unpaddedRows, RowBytes());
    m_writableCopy->Device()->UnmapResource(m_writableCopy, 0);
    m_mapped = {};
    m_data = {};
    m_writing = false;
    return true;
}

bool BGPersistTexture::UploadRange() {
    if (UploadStart() >= Count())
        return true;
    if (!m_writableCopy)
        return false;

    // At most three rectangles: the rest of a row that was begun, whole rows, and the start of an unfinished row.
    const uint32_t width = m_texture->Desc()->width;
    const uint32_t end = std::min(Count(), width * m_texture->Desc()->height);
    for (uint32_t element = UploadStart(); element < end;) {
        const BGTexelPosition corner = {element % width, element / width, 0};
        const uint32_t columns = std::min(width - corner.x, end - element);
        const uint32_t rows = columns == width ? (end - element) / width : 1;
        if (!m_texture->Device()->CopyTexture(m_texture, 0, m_writableCopy, 0, corner,
                                              {corner.x + columns, corner.y + rows, 1}, corner))
            return false;
        element += columns * rows;
    }
    return true;
}

BGRMTransientTexture::BGRMTransientTexture(BGTexture* full)
    : BGStreamedResource(LayoutOf(full ? full->Desc() : nullptr)), m_systemCopy(CapacityBytes()) {
    m_classes[0] = full;
}

bool BGRMTransientTexture::SelectSizeClass(uint32_t elements) {
    m_sizeClass = 0;
    if (elements == 0)
        return true;
    if (elements > Capacity() || !m_classes[0])
        return false;

    const BGTextureDesc& full = *m_classes[0]->Desc();
    const uint32_t rows = (elements + full.width - 1) / full.width;
    uint32_t height = full.height;
    for (uint32_t quarter = height / 4; quarter >= rows && quarter != 0 && m_sizeClass + 1 < kSizeClasses;
         quarter /= 4) {
        ++m_sizeClass;
        height = quarter;
    }
    if (!m_classes[m_sizeClass]) {
        BGTextureDesc smaller = full;
        smaller.height = height;
        smaller.slicePitch = smaller.rowPitch * height;
        m_classes[0]->Device()->CreateTexture(&smaller, m_classes[m_sizeClass]);
    }
    return m_classes[m_sizeClass] != nullptr;
}

bool BGRMTransientTexture::Map() {
    if (m_systemCopy.empty() || !Current())
        return false;
    m_data = m_systemCopy;
    m_writing = true;
    return true;
}

bool BGRMTransientTexture::Unmap() {
    if (!m_writing || !Current())
        return false;
    m_writing = false;
    return Count() == 0 || Upload(*Current(), m_data.first(size_t{Count()} * ElementSize()), 0);
}

void BGRMTransientTexture::ReleaseCpuData() {
    m_data = {};
    m_systemCopy = std::vector<std::byte>();
}

}  // namespace Brivant::Graphics::Engine
