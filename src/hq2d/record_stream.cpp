/*
 * Keeps a stream's write pointer, its resource and its two counts in step. Attach has to come
 * before any writing. Upload then sends the written records and raises the uploaded count to the
 * written one, and Reset returns both to zero.
 */
#include "hq2d/record_stream.h"

#include <utility>

namespace Brivant::Graphics::HQ2D {

void HQStream::Attach(Engine::GIAutoPtrT<Engine::BGStreamedResource> resource) {
    Detach();
    const size_t bytes = size_t{Capacity()} * m_layout.recordBytes;
    if (resource && resource->Data().size() >= bytes) {
        m_resource = std::move(resource);
        m_memory = m_resource->Data().data();
    } else {
        m_memoryWithoutResource.resize(bytes);
        m_memory = m_memoryWithoutResource.data();
    }
}

void HQStream::Detach() {
    // Runs while the resource is still held, so that it is reset too.
    Reset();
    m_memory = nullptr;
    m_resource = nullptr;
    m_memoryWithoutResource = {};
}

void HQStream::Map() {
    if (m_resource)
        m_resource->Map();
}

void HQStream::Unmap() {
    if (m_resource)
        m_resource->Unmap();
}

void HQStream::Upload() {
    // A request is used up here even if nothing gets sent.
    const bool wanted = std::exchange(m_wanted, false) || !m_uploadOnlyWhenWanted;
    if (!wanted || !m_resource || m_size == m_uploaded)
        return;

    const bool mapped = m_resource->IsWriting();
    if (mapped && !m_resource->Unmap())
        return;

    // Converts records to elements: 5 records of 24 bytes in 12-byte texels make 10.
    m_resource->SetCount(m_size * m_layout.recordBytes / m_resource->ElementSize());
    if (m_resource->UploadRange()) {
        m_resource->MarkUploaded();
        m_uploaded = m_size;
    }
    if (mapped)
        m_resource->Map();
}

void HQStream::Reset() {
    m_size = m_uploaded = 0;
    if (m_resource)
        m_resource->Reset();
}

}  // namespace Brivant::Graphics::HQ2D
