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

/// What the programs sample, with how they sample it: the sampler state, and a texture-coordinate matrix that counts
/// only once marked set. It carries its own changed mark, which effects read beside their parameters' marks, and
/// attachments for its users.
class QRN_API TextureInstance final : public Objects::ARefCounted, public Objects::AAttachable {
public:
    TextureInstance() = default;
    explicit TextureInstance(Ref<ATarget> target) : m_target(std::move(target)) {}
    /// A new instance of the same target, sampler and matrix, marked changed, without the attachments.
    static Ref<TextureInstance> Like(const TextureInstance& other);

    const Ref<ATarget>& Target() const { return m_target; }
    void Target(Ref<ATarget> target);
    /// Of the target; (0, 0) without one.
    std::pair<uint32_t, uint32_t> Size() const;

    /// Null: the programs' default sampling.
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
