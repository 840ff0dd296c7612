// The sampled textures that the texture cache hands out: a native texture, and a copy of every level in system
// memory from which locks that keep the contents, and mipmap generation, read.
#pragma once

#include <qrn/resources.h>

#include <memory>
#include <vector>

#include "device_resources.h"

namespace QRN::Devices {

class SimpleTexture final : public DeviceResource<ASimpleTexture> {
public:
    /// Rows of the system copy start at multiples of this, as a graphics API lays out what it maps.
    static constexpr uint32_t kRowAlignment = 256;

    /// `attributes` has its levels counted. `texels` fill the first level of each face, in rows without padding,
    /// face after face; the rest, or everything without them, starts as zeros.
    SimpleTexture(std::shared_ptr<Backend> backend, const TextureAttributes& attributes,
                  std::unique_ptr<NativeTarget> native, const std::byte* texels);

    const TextureAttributes& Attributes() const override { return m_attributes; }
    LockedRect Lock(ELockMode mode, uint32_t level, uint32_t face) override;
    void Unlock() override;
    bool Write(uint32_t level, uint32_t face, const TexelBox* region, const void* texels, uint32_t rowPitch,
               std::size_t byteCount) override;
    bool GenerateMipmaps() override;
    void ReleaseResources() override;

    /// Null once the resources are released. The caller holds the back end's lock.
    NativeTarget* Native() const { return m_native.get(); }
    bool BelongsTo(const Backend& backend) const { return m_backend.get() == &backend; }

    /// Bytes of a texture of that description, all levels and faces.
    static uint64_t ByteSize(const TextureAttributes& attributes);

private:
    struct Level {
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t rowPitch = 0;
        std::vector<std::byte> bytes;
    };

    Level& LevelOf(uint32_t level, uint32_t face) { return m_levels[m_layout.Subresource(level, face)]; }
    /// Sends a whole level of the copy to the GPU.
    void Upload(uint32_t level, uint32_t face);
    /// Reports a lock of a texture that a draw not known to be complete samples, where a lock writes what it reads.
    void CheckHazard(uint32_t level, uint32_t face);

    TextureAttributes m_attributes;
    TextureLayout m_layout;
    std::unique_ptr<NativeTarget> m_native;
    std::vector<Level> m_levels;
    bool m_locked = false;
    uint32_t m_lockedLevel = 0;
    uint32_t m_lockedFace = 0;
};

/// The native side of a texture instance's texture or target on this back end; null when it has neither, when they
/// belong to another device, or when the texture's resources are released. The caller holds the back end's lock.
NativeTarget* NativeOf(const TextureInstance& instance, const Backend& backend);

/// Levels of the whole chain of a texture of that size, down to one texel.
uint32_t FullChainLevels(uint32_t width, uint32_t height);

}  // namespace QRN::Devices
