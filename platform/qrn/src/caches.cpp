#include <qrn/caches.h>

#include <algorithm>
#include <format>

#include "buffers.h"
#include "device_resources.h"
#include "fault_injection.h"

namespace QRN::Devices {
namespace {

using Diagnostics::Faults;
using Objects::MakeRef;

bool Grants(const std::shared_ptr<Backend>& backend, uint32_t Faults::* refusals) {
    return !Diagnostics::TakeRefusal(refusals) && !backend->IsLost();
}

bool IsPossible(const std::shared_ptr<Backend>& backend, const SurfaceDesc& desc) {
    const ADeviceCaps caps(backend);
    if (desc.width > caps.MaxTextureWidth() || desc.height > caps.MaxTextureHeight()) {
        Diagnostics::Report({.kind = Diagnostics::EventKind::LimitExceeded,
                             .detail = std::format("surface of {} x {} texels", desc.width, desc.height)});
        return false;
    }
    return ByteSize(desc) != 0 &&
           (desc.sampleCount == 1 || backend->SupportsSampleCount(desc.format, desc.sampleCount));
}

}  // namespace

TargetCache::TargetCache(std::shared_ptr<Backend> backend) : m_backend(std::move(backend)) {}

Ref<ATarget> TargetCache::AcquireTarget(const SurfaceDesc& desc) {
    if (!Grants(m_backend, &Faults::refusedTargets) || !IsPossible(m_backend, desc))
        return nullptr;
    const auto lock = m_backend->Lock();
    auto native = m_backend->CreateTarget(desc);
    if (!native)
        return nullptr;
    const auto target = MakeRef<Target>(m_backend, desc, std::move(native));
    Keep(target);
    return target;
}

Ref<APresentableTarget> TargetCache::AcquirePresentableTarget(void* window, const SurfaceDesc& desc) {
    if (!Grants(m_backend, &Faults::refusedPresentableTargets) || !IsPossible(m_backend, desc) ||
        !IsWindow(static_cast<HWND>(window)))
        return nullptr;
    const auto lock = m_backend->Lock();
    // A window has room for one swap chain, and under Wine a new one for a window has now and then lost a clear or a
    // draw of the first picture after it: so the one that the window had is handed out again where it fits.
    Ref<APresentableTarget> kept;
    {
        const std::lock_guard cacheLock(m_mutex);
        const auto idle = std::ranges::find(m_idleSwapChains, window, &IdleSwapChain::window);
        if (idle != m_idleSwapChains.end()) {
            kept = std::move(idle->target);
            m_idleSwapChains.erase(idle);
        }
    }
    if (kept && kept->Description() == SingleSampled(desc)) {
        Keep(kept);
        return kept;
    }
    kept = nullptr;

    auto swapChain = m_backend->CreateSwapChain(static_cast<HWND>(window), SingleSampled(desc));
    if (!swapChain)
        return nullptr;
    const auto target = MakeRef<PresentableTarget>(m_backend, SingleSampled(desc), std::move(swapChain), window);
    Keep(target);
    return target;
}

void TargetCache::Keep(Ref<ATarget> target) {
    const std::lock_guard lock(m_mutex);
    m_targets.push_back(std::move(target));
}

void TargetCache::GiveBack(const ATarget* target) {
    // Destroying a target takes the device's lock, which comes before this one.
    const auto deviceLock = m_backend->Lock();
    const std::lock_guard lock(m_mutex);
    const auto held = std::ranges::find(m_targets, target, &Ref<ATarget>::Get);
    if (held == m_targets.end())
        return;
    // A lost device's swap chain can never present again: it goes, as any target does.
    if (auto* presentable = dynamic_cast<PresentableTarget*>(held->Get()); presentable && !m_backend->IsLost()) {
        std::erase_if(m_idleSwapChains,
                      [&](const IdleSwapChain& idle) { return idle.window == presentable->Window(); });
        m_idleSwapChains.push_back({presentable->Window(), Ref<APresentableTarget>(presentable)});
    }
    m_targets.erase(held);
}

void TargetCache::ReleaseIdleSwapChains() {
    const auto deviceLock = m_backend->Lock();
    const std::lock_guard lock(m_mutex);
    m_idleSwapChains.clear();
}

std::size_t TargetCache::Count() const {
    const std::lock_guard lock(m_mutex);
    return m_targets.size();
}

void TargetCache::Clear() {
    const auto deviceLock = m_backend->Lock();
    const std::lock_guard lock(m_mutex);
    m_idleSwapChains.clear();
    m_targets.clear();
}

TextureCache::TextureCache(std::shared_ptr<Backend> backend) : m_backend(std::move(backend)) {}

Ref<ATexture> TextureCache::Acquire(const SurfaceDesc& desc) {
    if (!Grants(m_backend, &Faults::refusedTextures) || !IsPossible(m_backend, desc) || desc.sampleCount != 1 ||
        IsDepthFormat(desc.format))
        return nullptr;
    const auto lock = m_backend->Lock();
    auto native = m_backend->CreateReadback(desc);
    return native ? MakeRef<Texture>(m_backend, desc, std::move(native)) : nullptr;
}

BufferCache::BufferCache(std::shared_ptr<Backend> backend) : m_backend(std::move(backend)) {}

Ref<ABuffer> BufferCache::Acquire(const BufferDesc& desc) {
    if (!Grants(m_backend, &Faults::refusedBuffers) || desc.byteSize == 0)
        return nullptr;
    const auto lock = m_backend->Lock();
    auto native = m_backend->CreateBuffer(desc);
    return native ? MakeRef<Buffer>(m_backend, desc, std::move(native)) : nullptr;
}

Ref<AVertexBuffer> BufferCache::Acquire(const Ref<VertexFormat>& format, uint32_t stream, uint32_t count,
                                        const void* data, uint32_t usage, uint32_t access, uint32_t /*state*/,
                                        bool /*keep*/) {
    if (!Grants(m_backend, &Faults::refusedBuffers))
        return nullptr;
    return MakeVertexBuffer(m_backend, format, stream, count, data, static_cast<EUsage>(usage),
                            static_cast<EAccess>(access));
}

Ref<AIndexBuffer> BufferCache::Acquire(uint32_t count, uint32_t elementFormat, bool /*keep*/, const void* data,
                                       uint32_t usage, uint32_t access, uint32_t /*state*/, bool /*keepToo*/) {
    if (!Grants(m_backend, &Faults::refusedBuffers) || elementFormat > 1)
        return nullptr;
    return MakeIndexBuffer(m_backend, count, elementFormat == 1, data, static_cast<EUsage>(usage),
                           static_cast<EAccess>(access));
}

Ref<ARasterizerState> RenderStateCache::NamedRasterizerState(Objects::UString name) {
    if (name != Objects::Intern(kFillNoCull))
        return nullptr;
    return Acquire(ARasterizerState(RasterizerDesc{.fillMode = EFillMode::Solid, .cullMode = ECullMode::None}));
}

Ref<ASamplerState> SamplerStateCache::Acquire(EFilter filter, EAddressMode addressMode) {
    SamplerDesc desc{.filter = filter};
    if (addressMode != EAddressMode::Unspecified)
        desc.addressU = desc.addressV = desc.addressW = addressMode;
    return MakeRef<ASamplerState>(desc);
}

ResourceCache::~ResourceCache() = default;

void ResourceCache::Add(IDeviceResource* resource) {
    const std::lock_guard lock(m_mutex);
    m_resources.push_back(resource);
}

void ResourceCache::Remove(IDeviceResource* resource) {
    const std::lock_guard lock(m_mutex);
    std::erase(m_resources, resource);
}

void ResourceCache::SetValid(bool valid) {
    const std::lock_guard lock(m_mutex);
    for (IDeviceResource* resource : m_resources) {
        if (valid)
            resource->Restore();
        else
            resource->Invalidate();
    }
}

ACacheManager::ACacheManager(const std::shared_ptr<Backend>& backend)
    : m_targets(backend), m_textures(backend), m_buffers(backend) {}

void ACacheManager::AddResourceCache(std::unique_ptr<ResourceCache> cache) {
    const std::lock_guard lock(m_mutex);
    m_addedCaches.push_back(std::move(cache));
}

void ACacheManager::SetResourcesValid(bool valid) {
    const std::lock_guard lock(m_mutex);
    for (const auto& cache : m_addedCaches)
        cache->SetValid(valid);
}

void ACacheManager::Clear() {
    m_effects.Clear();
    m_targets.Clear();
    const std::lock_guard lock(m_mutex);
    m_addedCaches.clear();
}

}  // namespace QRN::Devices
