#include <qrn/caches.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <format>

#include "buffers.h"
#include "device_resources.h"
#include "fault_injection.h"
#include "simple_texture.h"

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

/// The mark that a window's idle swap chain leaves on it. A window's properties go with it, while Windows may give its
/// handle to a window made later: the mark tells the window that the swap chain was made for from that one.
constexpr wchar_t kIdleSwapChainMark[] = L"QRN idle swap chain";

/// Marks differ across every device's cache, which may each keep a swap chain for one window.
std::atomic<uintptr_t> g_lastMark{0};

HANDLE MarkOf(const void* window) {
    return GetPropW(static_cast<HWND>(const_cast<void*>(window)), kIdleSwapChainMark);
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
        DropSwapChainsOfClosedWindows();
        const auto idle = std::ranges::find(m_idleSwapChains, window, &IdleSwapChain::window);
        if (idle != m_idleSwapChains.end()) {
            kept = std::move(idle->target);
            m_idleSwapChains.erase(idle);
            RemovePropW(static_cast<HWND>(window), kIdleSwapChainMark);
        }
    }
    if (kept && kept->Description() == SingleSampled(desc)) {
        // Drawn through again, as a new chain is from its making. Every idle chain is one that this cache made.
        static_cast<PresentableTarget&>(*kept).Touch();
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
        void* const window = presentable->Window();
        std::erase_if(m_idleSwapChains, [&](const IdleSwapChain& idle) { return idle.window == window; });
        // A window that takes no mark, as a closed one, never has its swap chain back.
        const auto mark = reinterpret_cast<HANDLE>(++g_lastMark);
        if (SetPropW(static_cast<HWND>(window), kIdleSwapChainMark, mark))
            m_idleSwapChains.push_back({window, mark, Ref<APresentableTarget>(presentable)});
    }
    m_targets.erase(held);
    DropSwapChainsOfClosedWindows();
}

void TargetCache::DropSwapChainsOfClosedWindows() {
    // A closed window never asks for its swap chain again, which would otherwise stay with its buffers as long as
    // the device; and a window that has its handle now is not the one that the swap chain presents into.
    std::erase_if(m_idleSwapChains, [](const IdleSwapChain& idle) { return MarkOf(idle.window) != idle.mark; });
}

void TargetCache::ForgetIdleSwapChains() {
    for (const IdleSwapChain& idle : m_idleSwapChains) {
        if (MarkOf(idle.window) == idle.mark)
            RemovePropW(static_cast<HWND>(idle.window), kIdleSwapChainMark);
    }
    m_idleSwapChains.clear();
}

void TargetCache::ReleaseIdleSwapChains() {
    const auto deviceLock = m_backend->Lock();
    const std::lock_guard lock(m_mutex);
    ForgetIdleSwapChains();
}

std::size_t TargetCache::Count() const {
    const std::lock_guard lock(m_mutex);
    return m_targets.size();
}

void TargetCache::Clear() {
    const auto deviceLock = m_backend->Lock();
    const std::lock_guard lock(m_mutex);
    ForgetIdleSwapChains();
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

namespace {

bool IsSampledFormat(EFormat format) {
    switch (format) {
        case EFormat::BC2:
        case EFormat::R32Float:
        case EFormat::R8G8B8A8:
        case EFormat::B8G8R8A8:
        case EFormat::B8G8R8X8:
        case EFormat::R32G32Float:
        case EFormat::R32G32B32Float:
        case EFormat::R32G32B32A32Float: return true;
        default: return false;
    }
}

/// Each texel of the smaller image is the one of the larger under its centre.
std::vector<std::byte> Shrunk(const std::byte* texels, uint32_t width, uint32_t height, uint32_t faces,
                              uint32_t texelBytes, uint32_t newWidth, uint32_t newHeight) {
    std::vector<std::byte> shrunk(std::size_t{newWidth} * newHeight * faces * texelBytes);
    std::byte* out = shrunk.data();
    for (uint32_t face = 0; face < faces; ++face) {
        const std::byte* image = texels + std::size_t{face} * width * height * texelBytes;
        for (uint32_t y = 0; y < newHeight; ++y) {
            const uint64_t sourceY = (uint64_t{y} * 2 + 1) * height / (uint64_t{newHeight} * 2);
            for (uint32_t x = 0; x < newWidth; ++x, out += texelBytes) {
                const uint64_t sourceX = (uint64_t{x} * 2 + 1) * width / (uint64_t{newWidth} * 2);
                std::memcpy(out, image + (sourceY * width + sourceX) * texelBytes, texelBytes);
            }
        }
    }
    return shrunk;
}

}  // namespace

uint32_t TextureCache::MaximumSize() const {
    const uint32_t device = ADeviceCaps(m_backend).MaxTextureWidth();
    const uint32_t configured = m_maximumSize;
    return configured ? std::min(configured, device) : device;
}

void TextureCache::MaximumSize(uint32_t texels) {
    m_maximumSize = texels;
}

Ref<ASimpleTexture> TextureCache::Acquire(const TextureAttributes& attributes, const void* texels, EResize resize) {
    TextureAttributes made = attributes;
    const bool isCube = made.kind == ETextureKind::Cube;
    if ((made.kind != ETextureKind::Texture2D && !isCube) || !IsSampledFormat(made.format) || made.depth > 1 ||
        made.sampleCount > 1 || made.width == 0 || made.height == 0 || (isCube && made.width != made.height) ||
        !Grants(m_backend, &Faults::refusedTextures))
        return nullptr;

    // Too large: refused, or shrunk to the largest size in the same proportions.
    std::vector<std::byte> shrunk;
    const uint32_t largest = MaximumSize();
    if (made.width > largest || made.height > largest) {
        if (!texels || resize != EResize::Shrink || IsCompressed(made.format)) {
            Diagnostics::Report({.kind = Diagnostics::EventKind::LimitExceeded,
                                 .detail = std::format("texture of {} x {} texels", made.width, made.height)});
            return nullptr;
        }
        const double scale = double(largest) / std::max(made.width, made.height);
        const uint32_t width = std::clamp(uint32_t(made.width * scale), 1u, largest);
        const uint32_t height = std::clamp(uint32_t(made.height * scale), 1u, largest);
        shrunk = Shrunk(static_cast<const std::byte*>(texels), made.width, made.height, isCube ? 6 : 1,
                        InfoOf(made.format).bytesPerTexel, width, height);
        texels = shrunk.data();
        made.width = width;
        made.height = isCube ? width : height;
    }
    const uint32_t fullChain = FullChainLevels(made.width, made.height);
    if (made.levels == 0)
        made.levels = fullChain;
    if (made.levels > fullChain)
        return nullptr;
    made.arraySize = 1;

    const auto lock = m_backend->Lock();
    auto native = m_backend->CreateTexture({made.format, made.width, made.height, made.levels, isCube ? 6u : 1u});
    if (!native)
        return nullptr;
    Diagnostics::CountTextureMade();
    return MakeRef<SimpleTexture>(m_backend, made, std::move(native), static_cast<const std::byte*>(texels));
}

Ref<ASimpleTexture> TextureCache::Acquire(Objects::UString name, const TextureAttributes& attributes,
                                          uint32_t /*cacheFlags*/) {
    Ref<ASimpleTexture> texture = Acquire(attributes);
    if (texture)
        texture->Name(name);
    return texture;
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
