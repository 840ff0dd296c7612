// Vertex and index buffers that meshes draw from, written through range maps.
//
// A map gives the bytes of a range for writing until `Unmap`; only one map of a buffer may be open. The map types:
//  - `Write` keeps the rest of the buffer as it was;
//  - `Discard` leaves the rest undefined;
//  - `NoOverwrite` promises not to touch what draws already recorded may read, and keeps the rest.
// On Direct3D 11 a buffer keeps a copy in system memory and unmapping uploads the range. Direct3D 12 renames nothing:
// the map points into the memory that the GPU reads, so the caller must know from a fence that the GPU is done with
// the bytes it overwrites.
#pragma once

#include <qrn/export.h>
#include <qrn/resources.h>
#include <qrn/vertex_format.h>

#include <cstdint>

namespace QRN::Devices {

/// Asks for the whole buffer, from the offset on, where a count is given.
inline constexpr uint32_t kWholeRange = 0;

/// One stream of vertices of a format.
class QRN_API AVertexBuffer : public IDeviceResource {
public:
    const Ref<Devices::VertexFormat>& VertexFormat() const { return m_format; }
    /// The stream of the format that this buffer holds.
    uint32_t StreamIndex() const { return m_stream; }
    /// Vertices of room.
    uint32_t Capacity() const { return m_capacity; }

    /// Chooses the stream that the following calls address; this buffer holds one, and ignores any other.
    void Stream(uint32_t stream) { m_selected = stream; }
    /// The vertices that hold data; kept for the caller, and read by `Size`. At most the capacity.
    void SetCount(uint32_t vertices);
    uint32_t Count() const { return m_count; }
    /// Words of the vertices that hold data, in `stream`; 0 for a stream the buffer does not hold.
    uint32_t Size(uint32_t stream) const;
    uint32_t WordsPerVertex(uint32_t stream) const;
    uint32_t Stride() const { return 4 * WordsPerVertex(m_stream); }

    /// The range's first byte, for writing; null when the range passes the end, the buffer is not writable, a map is
    /// open, or the device is lost. Offset and count are in words; a count of `kWholeRange` runs to the end. `flags`
    /// is accepted for callers that pass it and changes nothing.
    virtual void* Map(uint32_t stream, EMapType type, uint32_t offset, uint32_t count, uint32_t flags) = 0;
    virtual void Unmap() = 0;

protected:
    AVertexBuffer(Ref<Devices::VertexFormat> format, uint32_t stream, uint32_t capacity);

private:
    Ref<Devices::VertexFormat> m_format;
    uint32_t m_stream = 0;
    uint32_t m_capacity = 0;
    uint32_t m_count = 0;
    uint32_t m_selected = 0;
};

/// Indices of 16 or 32 bits.
class QRN_API AIndexBuffer : public IDeviceResource {
public:
    bool Is32Bit() const { return m_is32Bit; }
    uint32_t BytesPerIndex() const { return m_is32Bit ? 4 : 2; }

    /// The fields that callers keep for themselves: the indices that hold data, the first of them to draw, and the
    /// room, which starts as the number of indices the buffer was made for.
    uint32_t Count() const { return m_count; }
    void SetCount(uint32_t indices) { m_count = indices; }
    uint32_t FirstIndex() const { return m_firstIndex; }
    void FirstIndex(uint32_t index) { m_firstIndex = index; }
    uint32_t Capacity() const { return m_capacity; }
    void Capacity(uint32_t indices) { m_capacity = indices; }
    /// Indices of room; never changes.
    uint32_t Room() const { return m_room; }

    /// As `AVertexBuffer::Map`, with offset and count in indices.
    virtual void* Map(EMapType type, uint32_t offset, uint32_t count, uint32_t flags) = 0;
    virtual void Unmap() = 0;
    /// Copies `count` indices from memory to `offset`, keeping the rest; false when the range does not fit or the map
    /// is refused. `discardRest` lets the rest be undefined.
    bool Write(uint32_t offset, uint32_t count, const void* indices, bool discardRest);

protected:
    AIndexBuffer(uint32_t room, bool is32Bit) : m_is32Bit(is32Bit), m_capacity(room), m_room(room) {}

private:
    bool m_is32Bit = false;
    uint32_t m_count = 0;
    uint32_t m_firstIndex = 0;
    uint32_t m_capacity = 0;
    uint32_t m_room = 0;
};

}  // namespace QRN::Devices
