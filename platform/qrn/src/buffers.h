// The vertex and index buffers that the buffer cache hands out.
#pragma once

#include <qrn/buffers.h>

#include <atomic>
#include <memory>
#include <span>
#include <vector>

#include "device_resources.h"
#include "no_access_page.h"

namespace QRN::Devices {

/// A native buffer and its range maps. Where the API renames on map (Direct3D 11), a copy in system memory holds the
/// contents and unmapping uploads the range; otherwise a map points into the memory that the GPU reads.
class BufferStorage {
public:
    BufferStorage(std::shared_ptr<Backend> backend, std::unique_ptr<NativeBuffer> native, uint32_t byteSize,
                  bool writable);
    ~BufferStorage();

    /// Null when the range passes the end, the buffer is not writable, a map is open or the device is lost.
    std::byte* Map(EMapType type, uint32_t byteOffset, uint32_t byteCount);
    void Unmap();
    NativeBuffer& Native() const { return *m_native; }
    /// What the CPU last wrote, for the engine's own checks; empty while the buffer was never mapped.
    std::span<const std::byte> Contents() const;
    uint32_t ByteSize() const { return m_byteSize; }
    uint64_t Serial() const { return m_serial; }

private:
    /// Reports a map that overwrites what a draw in flight reads.
    void CheckHazard(EMapType type, uint32_t byteOffset, uint32_t byteCount);

    std::shared_ptr<Backend> m_backend;
    std::unique_ptr<NativeBuffer> m_native;
    uint32_t m_byteSize = 0;
    bool m_writable = false;
    uint64_t m_serial = 0;
    std::vector<std::byte> m_copy;  ///< Direct3D 11 only.
    std::byte* m_direct = nullptr;  ///< The persistent map of the other APIs.
    NoAccessPages m_noAccess;       ///< What an open map answered in place of the buffer, for a test.
    bool m_mapped = false;
    EMapType m_mapType = EMapType::Write;
    uint32_t m_mapOffset = 0;
    uint32_t m_mapCount = 0;
};

/// The storage of a buffer, for the draws that bind it. Null for a buffer that the engine did not make.
const BufferStorage* StorageOf(const AVertexBuffer* buffer);
const BufferStorage* StorageOf(const AIndexBuffer* buffer);

Ref<AVertexBuffer> MakeVertexBuffer(std::shared_ptr<Backend> backend, const Ref<VertexFormat>& format, uint32_t stream,
                                    uint32_t count, const void* data, EUsage usage, EAccess access);
Ref<AIndexBuffer> MakeIndexBuffer(std::shared_ptr<Backend> backend, uint32_t count, bool is32Bit, const void* data,
                                  EUsage usage, EAccess access);

}  // namespace QRN::Devices
