// The engine's graphics device, on Direct3D 11 or Direct3D 12.
//
// The engine creates the native device and shares it with its user:
//  - On Direct3D 11 both record into the one immediate context. So the engine never assumes that what it bound is still
//    bound and skips no call as redundant. A draw binds all that it reads (input assembly, programs, constant buffers,
//    textures, samplers, states) and leaves it bound, as the user must bind all that its own draws read, a geometry
//    stage too; whatever else the engine binds for its own purposes, such as a clear, it puts back.
//  - On Direct3D 12 each records its own lists for one queue. The user orders them by calling Flush before it records
//    work that depends on the engine's, and submits its own before it calls the engine again.
//
// Any thread may call; calls are serialised inside.
#pragma once

#include <qrn/attachable.h>
#include <qrn/caches.h>
#include <qrn/device_caps.h>
#include <qrn/effects.h>
#include <qrn/export.h>
#include <qrn/resources.h>
#include <qrn/states.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace QRN::Devices {

class AVirtualDevice;
class Backend;

inline constexpr std::wstring_view kVirtualDeviceDx11 = L"VirtualDeviceDx11";
inline constexpr std::wstring_view kVirtualDeviceDx12 = L"VirtualDeviceDx12";
/// Attachment for `Configure`: the percentage of the memory kept for reuse that the device should free.
inline constexpr std::wstring_view kReleaseGPUHeap = L"ReleaseGPUHeap";
/// The argument of `SetBlendState` that, with no state, writes every draw unblended, those of instances that report
/// themselves transparent too: what draws into per-pixel fragment lists needs, whose opaque fragments leave their
/// colour and their depth in two targets as they are.
inline constexpr uint32_t kDrawUnblended = 1;

enum class EDeviceType : uint32_t { Hardware = 1, Software = 3 };

struct ACreationParameters : Objects::AAttachable {
    /// Lets the user share the native device with code that draws in blue, green, red order.
    static constexpr uint32_t kBgraSupport = 1;

    void* window = nullptr;
    Objects::UString deviceName = nullptr;
    EFormat format = EFormat::R8G8B8A8;
    EDeviceType deviceType = EDeviceType::Hardware;
    uint32_t flags = 0;
};

/// Pixels of a target, y downwards, the right and bottom edges outside.
struct Box {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;

    bool operator==(const Box&) const = default;
};

struct Pixel {
    int32_t x = 0;
    int32_t y = 0;
};

/// A texel of a raster: its column, its row, and its layer (0 on a target, which has one).
struct RasterPoint {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
};

enum class EClear : uint32_t { Color = 1, Depth = 2, Stencil = 4 };

struct ClearValues {
    uint32_t flags = 0;  ///< `EClear` bits.
    Color color = {};
    float depth = 1.0f;
    uint8_t stencil = 0;

    bool Has(EClear flag) const { return (flags & static_cast<uint32_t>(flag)) != 0; }
};

enum class EFlush : uint32_t {
    Submit = 1,       ///< Hands the recorded commands to the GPU.
    Finish = 2,       ///< Also waits until the GPU is idle.
    WaitForRead = 3,  ///< As `Finish`, ahead of a read-back.
    Requested = 4,    ///< As `Submit`, at the application's wish.
};

struct AdapterInformation {
    Objects::KString description;
    Objects::KString driver;  ///< The driver's module name, a colon, and details.
};

/// Functions to call at one kind of device event, each with the context it was added with.
class QRN_API _DelegateSet {
public:
    using Function = void (*)(void* context, AVirtualDevice& device);

    /// Adding a pair twice lists it once.
    void Add(void* context, Function function);
    void Remove(void* context, Function function);
    void Invoke(AVirtualDevice& device) const;

private:
    std::vector<std::pair<void*, Function>> m_delegates;
};

class QRN_API AVirtualDevice : public Objects::ARefCounted {
public:
    static constexpr std::size_t kMaxColorTargets = 8;

    AVirtualDevice(Objects::UString name, std::shared_ptr<Backend> backend);

    /// "VirtualDeviceDx11" or "VirtualDeviceDx12", interned.
    Objects::UString Name() const { return m_name; }
    /// The `ID3D11Device` or `ID3D12Device`, not referenced for the caller. Null after `Shutdown`.
    void* NativeDevice() const;
    /// A `D3D_FEATURE_LEVEL`.
    uint32_t FeatureLevel() const;
    AdapterInformation Adapter() const;
    const ADeviceCaps& Caps() const { return m_caps; }
    ACacheManager& Caches() { return m_caches; }
    /// The buffers that `Sys::InitDynamicBuffers` made for geometry that changes with every draw.
    std::vector<Ref<ABuffer>>& DynamicBuffers() { return m_dynamicBuffers; }

    // Frames. The calls come in this order, and frames do not nest.

    void BeginFrame();
    /// Binds the engine's targets, viewport and scissor again, after whatever the user did between frames.
    void AfterFrameOpen();
    /// Submits, so that the user's closing work follows the engine's. It may also be called in mid-frame.
    void BeforeFrameClose();
    void EndFrame();

    // Submission. Fence values rise by one with every submission.

    void Flush(EFlush mode);
    /// What draw callers call after each draw: mode 0 hands the commands recorded so far to the GPU, when there are
    /// any, without a fence of its own; modes 1 to 3 are `Flush` with that `EFlush`; any other mode does nothing.
    void Submit(uint32_t mode);
    /// The value that the commands being recorded will have: every lower one has been submitted.
    uint64_t CurrentFence() const;
    /// Submits, and answers the value that completes with everything sent to the GPU so far, the user's work included.
    uint64_t InsertFence();
    /// On a lost device every fence counts as complete, so that no wait lasts for ever.
    bool IsFenceComplete(uint64_t fence) const;
    /// Submits first when `fence` is the current one.
    void WaitForFence(uint64_t fence);

    // Bindings. Null states and absent boxes stand for the API's defaults.

    /// Binds the first `kMaxColorTargets` colour targets and a depth target or none. A colour target offered as the
    /// depth target binds none, and a depth target offered as a colour target leaves its slot empty. The viewport and
    /// the scissor box then cover the first target.
    void SetTargets(std::span<const Ref<ATarget>> colorTargets, const Ref<ATarget>& depthTarget);
    /// What is bound: the number of colour slots (empty ones count), the target of a slot (null when it is empty or
    /// beyond the count), and the depth target.
    std::size_t ColorTargetCount() const;
    Ref<ATarget> ColorTarget(std::size_t index) const;
    Ref<ATarget> DepthTarget() const;
    /// Binds the same targets again, with the viewport and the scissor box covering them.
    void ResetTargets();
    /// Without a state, an instance that reports itself transparent is drawn blended over what is drawn, unless
    /// `argument` is `kDrawUnblended`; with one, the state says how. Any other argument changes nothing.
    void SetBlendState(const Ref<ABlendState>& state, uint32_t argument = 0);
    void SetRasterizerState(const Ref<ARasterizerState>& state, uint32_t argument = 0);
    /// The stencil test compares with `stencilReference`, and the replace operation writes it.
    void SetDepthStencilState(const Ref<ADepthStencilState>& state, uint32_t stencilReference = 0);
    /// The states that draws use; null for the API's defaults.
    Ref<ABlendState> BlendState() const;
    Ref<ARasterizerState> RasterizerState() const;
    Ref<ADepthStencilState> DepthStencilState() const;
    /// What the last `SetDepthStencilState` was given.
    uint8_t StencilReference() const { return m_stencilReference; }
    /// The argument that the last `SetBlendState` was given.
    uint32_t BlendArgument() const { return m_blendArgument; }

    /// False while the bound rasterizer state has smooth shading off: the programs then keep each primitive's colour.
    bool InterpolatesColors() const;

    /// The effect that was last activated and not terminated; null when none.
    Ref<IRenderEffect> ActiveEffect() const;
    void ActiveEffect(Ref<IRenderEffect> effect);
    std::optional<Box> Viewport() const;
    void Viewport(const std::optional<Box>& box);
    std::optional<Box> ScissorRect() const;
    void ScissorRect(const std::optional<Box>& box);

    // Commands. Clears act on the targets last given to `SetTargets`, and ignore states, viewport and scissor.

    void Clear(const ClearValues& values);
    /// `bottomRight` lies outside; the part beyond a target is ignored.
    void Clear(Pixel topLeft, Pixel bottomRight, const ClearValues& values);
    /// Copies a whole colour target, resolving its samples. False unless size and format agree.
    bool CopyToPresentable(ATarget& source, APresentableTarget& destination);
    bool CopyToTexture(ATarget& source, ATexture& destination);
    /// Copies the texels of `source` from `minimum` up to `maximum`, which lies outside, to `destination` from
    /// `origin`. A target has the one subresource 0 and the one layer 0, so every z is 0, or 1 in `maximum`. The
    /// two share format and sample count, the region is not empty and lies inside both, a target is not copied into
    /// itself, and a depth or multisampled target is copied whole into one of its size. This base form only answers
    /// whether the copy can be done; each device's own form answers the same, and copies.
    virtual bool CopyRasterRegion(ATarget& source, uint32_t sourceSubresource, RasterPoint minimum, RasterPoint maximum,
                                  ATarget& destination, uint32_t destinationSubresource, RasterPoint origin);

    // Annotations for graphics debuggers.

    void BeginEvent(const Objects::KString& text);
    void EndEvent();
    void SetMarker(const Objects::KString& text);

    // Settings and life cycle.

    /// Whether compiled programs are read from, and written to, the file handler's cache directory.
    void ReadShaderCache(bool enabled) { m_readShaderCache = enabled; }
    void WriteShaderCache(bool enabled) { m_writeShaderCache = enabled; }
    bool UsesShaderCache() const { return m_readShaderCache && m_writeShaderCache; }
    /// Acts on the attachment `kReleaseGPUHeap`.
    void Configure(const ACreationParameters& parameters);
    /// A device without explicit queues counts the user's changes of lights, and binds the lights anew after each.
    void CountLightChange() { m_lightChanges.fetch_add(1, std::memory_order_relaxed); }
    uint32_t LightChanges() const { return m_lightChanges.load(std::memory_order_relaxed); }

    _DelegateSet& ReleasingDelegates() { return m_releasingDelegates; }
    _DelegateSet& RestoredDelegates() { return m_restoredDelegates; }
    /// Tells the releasing delegates, then drops every binding. For the thread that registers the delegates.
    void ReleaseResources();
    /// Ends that state, and tells the restored delegates.
    void RestoreResources();

    /// Waits for the GPU and drops every binding.
    void Close();
    /// Closes, empties the caches and refuses all later work.
    void Shutdown();

protected:
    ~AVirtualDevice() override;
    Backend& Implementation() const { return *m_backend; }
    /// What the devices' own `CopyRasterRegion` do.
    bool CopyRasterRegionNow(ATarget& source, uint32_t sourceSubresource, RasterPoint minimum, RasterPoint maximum,
                             ATarget& destination, uint32_t destinationSubresource, RasterPoint origin);

private:
    friend struct DeviceAccess;

    void BindTargets();

    Objects::UString m_name;
    std::shared_ptr<Backend> m_backend;
    ADeviceCaps m_caps;
    ACacheManager m_caches;
    std::vector<Ref<ABuffer>> m_dynamicBuffers;
    _DelegateSet m_releasingDelegates;
    _DelegateSet m_restoredDelegates;

    std::vector<Ref<ATarget>> m_colorTargets;
    Ref<ATarget> m_depthTarget;
    std::optional<Box> m_viewport;
    std::optional<Box> m_scissor;
    Ref<ABlendState> m_blendState;
    uint32_t m_blendArgument = 0;
    Ref<ARasterizerState> m_rasterizerState;
    Ref<ADepthStencilState> m_depthStencilState;
    uint8_t m_stencilReference = 0;
    Ref<IRenderEffect> m_activeEffect;
    bool m_readShaderCache = false;
    bool m_writeShaderCache = false;
    std::atomic<uint32_t> m_lightChanges = 0;
};

/// A device whose API has one immediate context.
class QRN_API VirtualDeviceDx11 final : public AVirtualDevice {
public:
    using AVirtualDevice::AVirtualDevice;
    bool CopyRasterRegion(ATarget& source, uint32_t sourceSubresource, RasterPoint minimum, RasterPoint maximum,
                          ATarget& destination, uint32_t destinationSubresource, RasterPoint origin) override;
};

/// A device whose API has explicit queues.
class QRN_API VirtualDeviceNextGen final : public AVirtualDevice {
public:
    using AVirtualDevice::AVirtualDevice;
    /// The `ID3D12CommandQueue` that the engine submits to, not referenced for the caller.
    void* DirectCommandQueue() const;
    bool CopyRasterRegion(ATarget& source, uint32_t sourceSubresource, RasterPoint minimum, RasterPoint maximum,
                          ATarget& destination, uint32_t destinationSubresource, RasterPoint origin) override;
};

}  // namespace QRN::Devices
