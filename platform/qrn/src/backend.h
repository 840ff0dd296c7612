// What a graphics API supplies to the engine. Everything above this interface is written once for both APIs: argument
// checks, locking, memory accounting, resolving, fence numbering and the record of what is bound.
#pragma once

#include <qrn/virtual_device.h>

#include <d3dcommon.h>
#include <dxgi.h>
#include <windows.h>
#include <wrl/client.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "draw_call.h"
#include "gpu_reads.h"

namespace QRN::Devices {

using Microsoft::WRL::ComPtr;

/// A native render or depth target with its views. Each back end derives its own, and is handed only those.
struct NativeTarget {
    virtual ~NativeTarget() = default;

    void* resource = nullptr;
    void* targetView = nullptr;
    void* shaderView = nullptr;
    int32_t state = 0;         ///< Direct3D 12 only.
    uint64_t lastUse = 0;      ///< The fence of the engine's last command on it.
    uint64_t lastSampled = 0;  ///< The fence of the last draw that sampled it.
};

class NativeSwapChain {
public:
    virtual ~NativeSwapChain() = default;
    virtual NativeTarget& BackBuffer() = 0;
    virtual HRESULT Present() = 0;
    /// Makes the chain the one that the API draws through, where it draws through the chain last touched (Wine's
    /// Direct3D 11); nothing elsewhere.
    virtual void Touch() {}
};

class NativeReadback {
public:
    struct Mapping {
        const std::byte* rows = nullptr;
        std::size_t rowPitch = 0;
    };

    virtual ~NativeReadback() = default;
    /// The copy into it has completed. No rows on failure.
    virtual Mapping Map() = 0;
    virtual void Unmap() = 0;
};

class NativeBuffer {
public:
    virtual ~NativeBuffer() = default;
    /// The whole buffer, for writing; null on failure.
    virtual void* Map(EMapType type) = 0;
    virtual void Unmap() = 0;
    /// The `ID3D11Buffer` or `ID3D12Resource`.
    virtual void* Native() const = 0;

    uint64_t lastUse = 0;  ///< The fence of the last draw that read it.
    GpuReads reads;        ///< What the draws not known to be complete read; kept while hazards are checked.
};

/// What a sampled texture is made of: every level of every face.
struct TextureLayout {
    EFormat format = EFormat::Unknown;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t levels = 1;
    uint32_t faces = 1;  ///< 6 for a cube.

    /// Levels of one face lie together, face after face.
    uint32_t Subresource(uint32_t level, uint32_t face) const { return face * levels + level; }
};

/// Callers hold `Lock()` around everything but the queries of the device itself. Creation answers null on failure.
class Backend {
public:
    virtual ~Backend() = default;

    [[nodiscard]] std::unique_lock<std::recursive_mutex> Lock() const { return std::unique_lock(m_mutex); }

    virtual void* NativeDevice() const = 0;
    virtual void* NativeQueue() const = 0;
    virtual DXGI_ADAPTER_DESC AdapterDescription() const = 0;
    virtual bool SupportsFormat(EFormat format, ERasterUsage usage) const = 0;
    virtual bool SupportsSampleCount(EFormat format, uint32_t count) const = 0;
    /// Whether a mapped buffer renames its memory, so that a map cannot keep the contents (Direct3D 11).
    virtual bool KeepsBufferCopies() const = 0;

    virtual std::unique_ptr<NativeTarget> CreateTarget(const SurfaceDesc& desc) = 0;
    virtual std::unique_ptr<NativeSwapChain> CreateSwapChain(HWND window, const SurfaceDesc& desc) = 0;
    virtual std::unique_ptr<NativeReadback> CreateReadback(const SurfaceDesc& desc) = 0;
    virtual std::unique_ptr<NativeBuffer> CreateBuffer(const BufferDesc& desc) = 0;
    /// A texture that programs sample, with a shader view of all its levels and faces and no target view; its texels
    /// are undefined until written. It starts in the copy-destination state on Direct3D 12.
    virtual std::unique_ptr<NativeTarget> CreateTexture(const TextureLayout& layout) = 0;
    /// Records a copy of rows of `rowPitch` bytes (rows of blocks for a compressed format) into `box` of one
    /// subresource, in order with the draws around it. `texels` need not outlive the call.
    virtual void WriteTexture(NativeTarget& texture, const TextureLayout& layout, uint32_t subresource,
                              const TexelBox& box, const std::byte* texels, uint32_t rowPitch) = 0;
    /// Null when the native device refuses the programs.
    virtual std::unique_ptr<NativeProgram> CreateProgram(const ProgramCode& code) = 0;

    // An API with a context binds at once. One with command lists needs these only for draws, and ignores them.
    virtual void BindTargets(std::span<NativeTarget* const> /*colorTargets*/, NativeTarget* /*depthTarget*/) {}
    virtual void BindViewport(const std::optional<Box>&) {}
    virtual void BindScissor(const std::optional<Box>&) {}
    virtual void BindBlendState(const BlendDesc*) {}
    virtual void BindRasterizerState(const RasterizerDesc*) {}
    virtual void BindDepthStencilState(const DepthStencilDesc*, uint8_t /*stencilReference*/) {}

    /// `region` is null for the whole target, else inside it and not empty.
    virtual void ClearColor(NativeTarget& target, const RECT* region, const Color& color) = 0;
    virtual void ClearDepthStencil(NativeTarget& target, const RECT* region, const ClearValues& values) = 0;
    /// Both are described by `desc`, but for the destination's one sample a pixel.
    virtual void CopyTarget(NativeTarget& source, NativeTarget& destination, const SurfaceDesc& desc) = 0;
    /// Copies `region` of the source, or the whole of it when null, to `origin` of the destination. Both have one
    /// format and sample count, the region lies inside both, and a depth or multisampled source is copied whole.
    virtual void CopyRegion(NativeTarget& source, const RECT* region, NativeTarget& destination, Pixel origin) = 0;
    /// The source has one sample a pixel.
    virtual void CopyToReadback(NativeTarget& source, NativeReadback& destination) = 0;
    /// Records one draw. Direct3D 11 draws into the bound targets, and leaves bound what the draw bound.
    virtual void Draw(const DrawCall& call) = 0;

    virtual void BeginEvent(const Objects::KString& text) = 0;
    virtual void EndEvent() = 0;
    virtual void SetMarker(const Objects::KString& text) = 0;

    /// Frees that percentage of what is kept for reuse.
    virtual void Trim(uint32_t percent) = 0;

    /// Shut down, or reported lost for a test.
    bool IsWithdrawn() const;
    /// That, or removed by the system.
    bool IsLost() const { return IsWithdrawn() || FAILED(RemovalReason()); }
    void MarkShutDown() { m_shutDown = true; }

    uint64_t CurrentFence() const { return m_currentFence; }
    /// Sends what is recorded and signals the current fence after it, which is answered.
    uint64_t Submit();
    /// Submits only when the engine has recorded something.
    void SubmitPending();
    bool IsComplete(uint64_t fence);
    /// As the engine's users see it: while a test holds completion back, only what has been waited for is complete.
    bool IsCompleteAsSeen(uint64_t fence);
    void Wait(uint64_t fence);

    /// Notes that a command on `target` has been recorded.
    void Use(NativeTarget& target);
    void Use(NativeBuffer& buffer);

private:
    virtual HRESULT RemovalReason() const = 0;
    virtual void SubmitAndSignal(uint64_t fence) = 0;
    /// Both are asked only about fences that have been submitted.
    virtual bool HasCompleted(uint64_t fence) = 0;
    virtual void BlockUntil(uint64_t fence) = 0;

    mutable std::recursive_mutex m_mutex;
    std::atomic<bool> m_shutDown = false;
    uint64_t m_currentFence = 1;
    bool m_hasPendingCommands = false;
    /// The highest fence that a wait has seen complete.
    uint64_t m_waitedFence = 0;
};

std::shared_ptr<Backend> CreateD3D11Backend(const ACreationParameters& parameters);
std::shared_ptr<Backend> CreateD3D12Backend(const ACreationParameters& parameters);

}  // namespace QRN::Devices
