// The resources of a virtual device. Each comes from one of the device's caches, and may outlive the device.
#pragma once

#include <qrn/attachable.h>
#include <qrn/export.h>
#include <qrn/matrix.h>
#include <qrn/ref_counted.h>
#include <qrn/states.h>
#include <qrn/strings.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace QRN::Devices {

using Objects::Ref;

enum class EFormat : uint32_t {
    Unknown = 0,
    D24S8 = 1,
    BC2 = 8,  ///< Blocks of 4 x 4 texels in 16 bytes: explicit 4-bit alpha, then two 5:6:5 colours and 2-bit indices.
    R8Signed = 22,
    R32Float = 38,
    R8G8B8A8 = 46,
    B8G8R8A8 = 52,
    B8G8R8X8 = 53,
    R32G32Float = 55,
    R32G32B32Float = 63,
    R32G32B32A32Float = 66,
};

/// Who writes a resource, and how often.
enum class EUsage : uint32_t { Static = 0, Dynamic = 1 };
/// What the CPU may do with a resource.
enum class EAccess : uint32_t { None = 0, Read = 1, Write = 2 };

/// The size and texel format of a target or a texture.
struct SurfaceDesc {
    uint32_t width = 0;
    uint32_t height = 0;
    EFormat format = EFormat::Unknown;
    uint32_t sampleCount = 1;

    bool operator==(const SurfaceDesc&) const = default;
};

/// The texels of a surface, top row first, without padding.
struct FrameData {
    uint32_t width = 0;
    uint32_t height = 0;
    EFormat format = EFormat::Unknown;
    std::vector<std::byte> bytes;
};

class QRN_API IDeviceResource : public Objects::ARefCounted {
public:
    Objects::UString Name() const { return m_name; }
    void Name(Objects::UString name) { m_name = name; }

    /// False between the device's release of its resources and their restoration.
    bool IsValid() const { return m_valid; }
    void Invalidate() { m_valid = false; }
    void Restore() { m_valid = true; }

    virtual uint64_t MemorySize() const = 0;

private:
    Objects::UString m_name = nullptr;
    bool m_valid = true;
};

/// Something to draw into: a colour target, or with the format `D24S8` a depth target. Programs can sample either;
/// a depth target gives its depth, in [0, 1], in the first channel.
class QRN_API ATarget : public IDeviceResource {
public:
    virtual const SurfaceDesc& Description() const = 0;

    /// The render-target or depth-stencil view, and the shader view (null for a window's buffer). On Direct3D 11 each
    /// is an interface, not referenced for the caller; on Direct3D 12 the `ptr` of a CPU descriptor handle.
    virtual void* TargetView() const = 0;
    virtual void* ShaderView() const = 0;
    /// The `ID3D11Resource` or `ID3D12Resource`, not referenced for the caller.
    virtual void* NativeResource() const = 0;

    /// The `D3D12_RESOURCE_STATES` that the commands recorded so far leave the target in. This is the only record of
    /// it: whoever else transitions the target reads and writes it here, and submits in the order of recording.
    virtual int32_t ResourceState() const = 0;
    virtual void ResourceState(int32_t state) = 0;

    /// Waits until the GPU has run the engine's commands that use this target.
    virtual void FinishPendingUse() = 0;

    /// Reads a colour target back, multisampled or not; waits for the GPU. Null on failure. The data belongs to the
    /// target and lasts until the next call.
    virtual const FrameData* GetFrameData() = 0;
};

enum class EPresentResult : uint32_t { Presented = 0, Failed = 1, DeviceLost = 6 };

/// The back buffer of a window.
class QRN_API APresentableTarget : public ATarget {
public:
    /// Submits what is recorded and shows the whole buffer, whose contents are undefined afterwards.
    virtual EPresentResult Present() = 0;
};

/// A copy of a target's texels that the CPU can read.
class QRN_API ATexture : public IDeviceResource {
public:
    virtual const SurfaceDesc& Description() const = 0;
    /// Waits for the last copy into the texture, then fetches the texels.
    virtual bool Read(FrameData& data) = 0;
};

/// The kinds of sampled texture.
enum class ETextureKind : uint32_t { Texture2D = 3, Cube = 5 };

/// The sixteen 32-bit words that describe a sampled texture to `TextureCache::Acquire`. Callers fill the fields by
/// name; the words that carry no field are kept as given and read by nobody. The record of a 2D texture of one level
/// in format 52, usage 1, reads: width, height, 1, 0, 0, 0, 52, 1, 1, 0, 0, 3, 0, 1, 1, 0.
struct TextureAttributes {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 1;  ///< 1: only flat textures are made.
    uint32_t reserved3 = 0;
    uint32_t reserved4 = 0;
    uint32_t reserved5 = 0;
    EFormat format = EFormat::R8G8B8A8;
    /// Mipmap levels; 0 asks for the whole chain down to one texel, which `GenerateMipmaps` fills from level 0.
    uint32_t levels = 1;
    /// `Dynamic` textures are the ones written often; both kinds can be locked and written.
    EUsage usage = EUsage::Static;
    EAccess access = EAccess::None;
    uint32_t reserved10 = 0;
    ETextureKind kind = ETextureKind::Texture2D;
    uint32_t reserved12 = 0;
    uint32_t sampleCount = 1;  ///< 1: sampled textures have one sample a texel.
    uint32_t arraySize = 1;    ///< 1; a cube has its six faces whatever this says.
    uint32_t reserved15 = 0;

    bool operator==(const TextureAttributes&) const = default;
};
static_assert(sizeof(TextureAttributes) == 16 * 4);

/// How a lock treats what the level held: `Keep` hands it out as it is, `Discard` hands out zeros.
enum class ELockMode : uint32_t { Keep = 2, Discard = 4 };

/// A locked level: `rowPitch` bytes from one row to the next (a row of blocks for `BC2`), which may be more than the
/// row's texels take.
struct LockedRect {
    std::byte* bytes = nullptr;
    uint32_t rowPitch = 0;
};

/// Texels [left, right) x [top, bottom) of a level; for `BC2` on block boundaries, or at the level's edge.
struct TexelBox {
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t right = 0;
    uint32_t bottom = 0;
};

/// A texture that programs sample and load: 2D, or a cube of six faces in the order +x, -x, +y, -y, +z, -z, each with
/// its mipmap levels. It comes from the texture cache realised, with its texels zero unless given, and carries
/// attachments for its users (such as a block of texels that a queued write reads).
///
/// Two ways write it, and both keep what they do not write:
/// - `Lock` and `Unlock`: the CPU fills a level in place. The texture keeps a copy of every level in system memory,
///   so `ELockMode::Keep` hands out what the level holds, whatever the usage. On Direct3D 12 a lock is a write into
///   the texture as the GPU sees it: as with a buffer's map, the caller must know from a fence that the draws that
///   read it are complete, and the hazard check reports a lock of a texture that a draw not known to be complete
///   samples.
/// - `Write`, the region update: texels from the caller's memory into a box of a level, recorded in order with the
///   draws around it. On Direct3D 12 it is a copy on the GPU's queue from memory of its own, so draws recorded before
///   it read the old texels and draws after it the new ones; it is never a hazard. It is what the draw thread calls.
class QRN_API ASimpleTexture : public IDeviceResource, public Objects::AAttachable {
public:
    /// As acquired, with `levels` the number made.
    virtual const TextureAttributes& Attributes() const = 0;
    uint32_t Width() const { return Attributes().width; }
    uint32_t Height() const { return Attributes().height; }
    uint32_t Levels() const { return Attributes().levels; }
    uint32_t Faces() const { return Attributes().kind == ETextureKind::Cube ? 6 : 1; }

    /// Null bytes when the level or face does not exist, a lock is open or the device is lost.
    virtual LockedRect Lock(ELockMode mode, uint32_t level = 0, uint32_t face = 0) = 0;
    /// Sends the locked level to the GPU.
    virtual void Unlock() = 0;
    /// Rows of `rowPitch` bytes from `texels` into `region` of a level (null: the whole level). False, writing
    /// nothing, when the region does not lie in the level or `byteCount` does not cover it.
    virtual bool Write(uint32_t level, uint32_t face, const TexelBox* region, const void* texels, uint32_t rowPitch,
                       std::size_t byteCount) = 0;
    /// Fills every level below the first of every face, each texel the mean of the four above it. False for `BC2`,
    /// whose blocks are not averaged here.
    virtual bool GenerateMipmaps() = 0;

    /// The second release, which the holder of a cached texture calls after dropping its own reference: frees the GPU
    /// memory at once when nobody else holds the texture, and does nothing while other holders (a texture instance, a
    /// queued task) remain; the texture then goes with its last reference.
    virtual void ReleaseResources() = 0;
};

/// What the programs sample, with how they sample it: a sampled texture or a colour target, the sampler state, and a
/// texture-coordinate matrix that counts only once marked set. It carries its own changed mark, which effects read
/// beside their parameters' marks, and attachments for its users.
class QRN_API TextureInstance final : public Objects::ARefCounted, public Objects::AAttachable {
public:
    TextureInstance() = default;
    explicit TextureInstance(Ref<ATarget> target) : m_target(std::move(target)) {}
    explicit TextureInstance(Ref<ASimpleTexture> texture) : m_texture(std::move(texture)) {}
    /// A new instance of the same texture or target, sampler and matrix, marked changed, without the attachments.
    static Ref<TextureInstance> Like(const TextureInstance& other);

    const Ref<ATarget>& Target() const { return m_target; }
    /// Replaces the texture too: an instance shows one or the other.
    void Target(Ref<ATarget> target);
    const Ref<ASimpleTexture>& TheTexture() const { return m_texture; }
    /// Replaces the target too.
    void TheTexture(Ref<ASimpleTexture> texture);
    /// Of the texture or target (level 0); (0, 0) without one.
    std::pair<uint32_t, uint32_t> Size() const;

    /// Null: the programs' default sampling, point filtering with clamped addressing.
    const Ref<ASamplerState>& SamplerState() const { return m_sampler; }
    void SamplerState(Ref<ASamplerState> sampler);

    const Objects::ADevMatrix& TextureMatrix() const { return m_matrix; }
    void TextureMatrix(const Objects::ADevMatrix& matrix);
    bool IsMatrixSet() const { return m_matrixSet; }
    void MatrixSet(bool set);

    bool IsChanged() const { return m_changed; }
    void SetChanged() { m_changed = true; }
    void ClearChanged() { m_changed = false; }

private:
    Ref<ATarget> m_target;
    Ref<ASimpleTexture> m_texture;
    Ref<ASamplerState> m_sampler;
    Objects::ADevMatrix m_matrix;
    bool m_matrixSet = false;
    bool m_changed = true;
};

enum class EBufferKind : uint32_t { Vertex, Index };

struct BufferDesc {
    EBufferKind kind = EBufferKind::Vertex;
    uint32_t format = 0;  ///< The vertex format's bits, or 0 for 16-bit and 1 for 32-bit indices.
    uint32_t byteSize = 0;
    EUsage usage = EUsage::Dynamic;
    EAccess access = EAccess::Write;

    bool operator==(const BufferDesc&) const = default;
};

enum class EMapType : uint32_t { Write = 2, Discard = 4, NoOverwrite = 5 };

class QRN_API ABuffer : public IDeviceResource {
public:
    virtual const BufferDesc& Description() const = 0;
    /// The whole buffer, for writing; empty on failure. Direct3D 12 renames nothing: whatever the map type, the caller
    /// must know from a fence that the GPU has finished with the bytes it overwrites.
    virtual std::span<std::byte> Map(EMapType type) = 0;
    virtual void Unmap() = 0;
};

}  // namespace QRN::Devices
