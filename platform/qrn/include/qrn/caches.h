// Where a virtual device's resources and states come from. The caches may be used from any thread.
#pragma once

#include <qrn/buffers.h>
#include <qrn/effect_cache.h>
#include <qrn/export.h>
#include <qrn/resources.h>
#include <qrn/states.h>
#include <qrn/vertex_format.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <tuple>
#include <vector>

namespace QRN::Devices {

class Backend;

/// Lists the targets that are handed out, and keeps each alive until it is given back or the device is shut down.
class QRN_API TargetCache {
public:
    explicit TargetCache(std::shared_ptr<Backend> backend);

    /// Null when refused. The contents of a new target are undefined.
    Ref<ATarget> AcquireTarget(const SurfaceDesc& desc);
    /// A swap chain for the window. It has one sample a pixel whatever is asked for: the copy into it resolves. The
    /// window's last one, given back, is handed out again when it has that description.
    Ref<APresentableTarget> AcquirePresentableTarget(void* window, const SurfaceDesc& desc);
    /// A swap chain stays with its window until it is asked for again, the window is closed, or
    /// `ReleaseIdleSwapChains`.
    void GiveBack(const ATarget* target);
    void ReleaseIdleSwapChains();

    /// Of the targets handed out.
    std::size_t Count() const;
    void Clear();

private:
    struct IdleSwapChain {
        void* window = nullptr;
        void* mark = nullptr;  ///< What the window holds while it is the one that the swap chain was made for.
        Ref<APresentableTarget> target;
    };

    void Keep(Ref<ATarget> target);
    /// The caller holds the device's lock and the cache's.
    void DropSwapChainsOfClosedWindows();
    /// Lets go of every idle swap chain, and takes their marks off their windows. The caller holds both locks.
    void ForgetIdleSwapChains();

    std::shared_ptr<Backend> m_backend;
    mutable std::mutex m_mutex;
    std::vector<Ref<ATarget>> m_targets;
    std::vector<IdleSwapChain> m_idleSwapChains;
};

/// What the texture cache does with texels larger than the largest texture it makes.
enum class EResize : uint32_t { Refuse = 0, Shrink = 1 };

class QRN_API TextureCache {
public:
    explicit TextureCache(std::shared_ptr<Backend> backend);
    /// A copy of a target's texels for the CPU to read. Null when refused.
    Ref<ATexture> Acquire(const SurfaceDesc& desc);

    /// A new sampled texture of the record's description (see `ASimpleTexture`), with `texels` in its first level:
    /// rows without padding, face after face for a cube; zeros without them. `levels` 0 makes the whole chain.
    /// A texture wider or higher than `MaximumSize` is refused, unless texels are given with `EResize::Shrink`:
    /// then it is made as large as allowed in the same proportions, and each of its texels is the image's texel
    /// under its centre (not for a compressed format). Null when refused, and when the record names a kind, a
    /// format, a depth or a sample count that the engine does not make.
    Ref<ASimpleTexture> Acquire(const TextureAttributes& attributes, const void* texels = nullptr,
                                EResize resize = EResize::Refuse);
    /// The same, with the texture named: every acquisition makes a texture of its own, so that two users of one name
    /// never write each other's texels. `cacheFlags` are accepted for callers that pass them and change nothing.
    Ref<ASimpleTexture> Acquire(Objects::UString name, const TextureAttributes& attributes, uint32_t cacheFlags = 0);

    /// Texels across the largest texture made, in both directions; at most the device's limit, which 0 restores.
    uint32_t MaximumSize() const;
    void MaximumSize(uint32_t texels);

private:
    std::shared_ptr<Backend> m_backend;
    std::atomic<uint32_t> m_maximumSize = 0;
};

class QRN_API BufferCache {
public:
    explicit BufferCache(std::shared_ptr<Backend> backend);
    /// Null when refused.
    Ref<ABuffer> Acquire(const BufferDesc& desc);
    /// A vertex buffer with room for `count` vertices of `stream` of the format (of its first stream when it has no
    /// such stream), filled from `data` when given. `usage` is an `EUsage`; only `EAccess::Write` buffers can be
    /// mapped. `state` and `keep` are accepted for callers that pass them and change nothing. Null when refused.
    Ref<AVertexBuffer> Acquire(const Ref<VertexFormat>& format, uint32_t stream, uint32_t count, const void* data,
                               uint32_t usage, uint32_t access, uint32_t state = 0, bool keep = true);
    /// An index buffer of `count` indices, 16-bit for element format 0 and 32-bit for 1. The other arguments are as
    /// for vertex buffers.
    Ref<AIndexBuffer> Acquire(uint32_t count, uint32_t elementFormat, bool keep, const void* data, uint32_t usage,
                              uint32_t access, uint32_t state = 0, bool keepToo = true);

private:
    std::shared_ptr<Backend> m_backend;
};

/// Gives the one canonical object for all states that are equal.
template <class... Descs>
class CanonicalStates {
public:
    template <class Desc>
    Ref<AState<Desc>> Acquire(const AState<Desc>& state) {
        const std::lock_guard lock(m_mutex);
        const Desc& desc = state;
        Ref<AState<Desc>>& canonical = std::get<Table<Desc>>(m_tables)[desc];
        if (!canonical)
            canonical = Objects::MakeRef<AState<Desc>>(desc);
        return canonical;
    }

private:
    template <class Desc>
    using Table = std::map<Desc, Ref<AState<Desc>>>;

    std::mutex m_mutex;
    std::tuple<Table<Descs>...> m_tables;
};

/// The rasterizer state that fills both faces.
inline constexpr std::wstring_view kFillNoCull = L"FillNoCull";

class QRN_API RenderStateCache : public CanonicalStates<BlendDesc, RasterizerDesc, DepthStencilDesc> {
public:
    using CanonicalStates::Acquire;
    /// The canonical state of a name the engine knows ("FillNoCull"); null for any other.
    Ref<ARasterizerState> NamedRasterizerState(Objects::UString name);
};

class QRN_API SamplerStateCache : public CanonicalStates<SamplerDesc> {
public:
    using CanonicalStates::Acquire;
    /// A new state that nobody shares, since callers go on to write its address modes and border colour.
    Ref<ASamplerState> Acquire(EFilter filter, EAddressMode addressMode);
};

/// A list of resources made outside the engine, which follow the device's release and restoration. It holds no
/// references: a resource leaves the list before it is destroyed.
class QRN_API ResourceCache {
public:
    virtual ~ResourceCache();

    void Add(IDeviceResource* resource);
    void Remove(IDeviceResource* resource);
    void SetValid(bool valid);

private:
    std::mutex m_mutex;
    std::vector<IDeviceResource*> m_resources;
};

class QRN_API ACacheManager {
public:
    explicit ACacheManager(const std::shared_ptr<Backend>& backend);
    ACacheManager(const ACacheManager&) = delete;
    ACacheManager& operator=(const ACacheManager&) = delete;

    TargetCache& Targets() { return m_targets; }
    TextureCache& Textures() { return m_textures; }
    BufferCache& Buffers() { return m_buffers; }
    RenderStateCache& RenderStates() { return m_renderStates; }
    SamplerStateCache& SamplerStates() { return m_samplerStates; }
    EffectCache& Effects() { return m_effects; }

    /// The cache is destroyed when the device shuts down.
    void AddResourceCache(std::unique_ptr<ResourceCache> cache);
    void SetResourcesValid(bool valid);
    /// Lets go of every target and destroys the added caches.
    void Clear();

private:
    TargetCache m_targets;
    TextureCache m_textures;
    BufferCache m_buffers;
    RenderStateCache m_renderStates;
    SamplerStateCache m_samplerStates;
    EffectCache m_effects;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<ResourceCache>> m_addedCaches;
};

}  // namespace QRN::Devices
