#include "engine/d3d12/command_list.h"

#include <algorithm>

#include "base/hresult.h"

namespace Brivant::Graphics::Engine {
namespace {

constexpr UINT kDepthStates = UINT{D3D12_RESOURCE_STATE_DEPTH_WRITE} | UINT{D3D12_RESOURCE_STATE_DEPTH_READ};
constexpr UINT kPromotableTextureReads = UINT{D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE} |
                                         UINT{D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE} |
                                         UINT{D3D12_RESOURCE_STATE_COPY_SOURCE};

bool IsPromotableTextureRead(D3D12_RESOURCE_STATES state) {
    return (UINT(state) & ~kPromotableTextureReads) == 0;
}

/// Whether the first use takes a resource from the common state to `state` without a barrier.
bool IsPromotable(GIStateRule rule, D3D12_RESOURCE_STATES state) {
    if (rule == GIStateRule::Decaying)
        return (UINT(state) & kDepthStates) == 0;
    return IsPromotableTextureRead(state) || state == D3D12_RESOURCE_STATE_COPY_DEST;
}

bool DecaysAtSubmission(const GIDeviceResourceD3D12& resource) {
    return resource.rule == GIStateRule::Decaying || (resource.promoted && IsPromotableTextureRead(resource.state));
}

D3D12_RESOURCE_BARRIER TransitionBarrier(ID3D12Resource* resource, D3D12_RESOURCE_STATES before,
                                         D3D12_RESOURCE_STATES after) {
    D3D12_RESOURCE_BARRIER barrier = {D3D12_RESOURCE_BARRIER_TYPE_TRANSITION};
    barrier.Transition = {resource, D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES, before, after};
    return barrier;
}

D3D12_RESOURCE_BARRIER UnorderedAccessBarrier(ID3D12Resource* resource) {
    D3D12_RESOURCE_BARRIER barrier = {D3D12_RESOURCE_BARRIER_TYPE_UAV};
    barrier.UAV = {resource};
    return barrier;
}

/// Room that a new list reserves for what one frame usually tracks, so that its first frames do not grow it.
constexpr size_t kTypicalTrackedResources = 64;

}  // namespace

GIAutoPtrT<GICommandListD3D12> GICommandListD3D12::Create(ID3D12Device& device, D3D12_COMMAND_LIST_TYPE type) {
    GIAutoPtrT<GICommandListD3D12> list = new GICommandListD3D12;
    if (Failed(device.CreateCommandAllocator(type, IID_PPV_ARGS(&list->m_allocator))) ||
        Failed(device.CreateCommandList(0, type, list->m_allocator.Get(), nullptr, IID_PPV_ARGS(&list->m_list))))
        return nullptr;
    list->m_allocator->SetName(L"GICommandListD3D12 Allocator");
    list->m_list->SetName(L"GICommandListD3D12");
    list->m_pendingBarriers.reserve(kTypicalTrackedResources);
    list->m_trackedResources.reserve(kTypicalTrackedResources);
    list->m_keptObjects.reserve(kTypicalTrackedResources);
    return list;
}

void GICommandListD3D12::TransitionResource(GIResourceD3D12& resource, D3D12_RESOURCE_STATES state) {
    const auto tracked = std::ranges::lower_bound(m_trackedResources, &resource, std::less<>(),
                                                  [](const auto& held) { return held.Get(); });
    if (tracked == m_trackedResources.end() || tracked->Get() != &resource)
        m_trackedResources.insert(tracked, &resource);

    const D3D12_RESOURCE_STATES before = resource.GetState();
    const bool hasState = state == D3D12_RESOURCE_STATE_COMMON ? before == state : (before & state) == state;
    if (hasState) {
        if (state == D3D12_RESOURCE_STATE_UNORDERED_ACCESS)
            m_pendingBarriers.push_back(UnorderedAccessBarrier(resource.GetResource()));
        return;
    }

    // Whoever keeps the state has the last word on what it becomes.
    resource.SetState(state);
    const D3D12_RESOURCE_STATES after = resource.GetState();
    if (after == before)
        return;
    if (before == D3D12_RESOURCE_STATE_COMMON && IsPromotable(resource.Holder().rule, after))
        resource.Holder().promoted = true;
    else
        m_pendingBarriers.push_back(TransitionBarrier(resource.GetResource(), before, after));
}

void GICommandListD3D12::FlushBarriers() {
    if (m_pendingBarriers.empty())
        return;
    m_list->ResourceBarrier(static_cast<UINT>(m_pendingBarriers.size()), m_pendingBarriers.data());
    m_pendingBarriers.clear();
}

void GICommandListD3D12::KeepAlive(IUnknown* object) {
    if (std::ranges::find(m_keptObjects, object, &ComPtr<IUnknown>::Get) == m_keptObjects.end())
        m_keptObjects.emplace_back(object);
}

void GICommandListD3D12::Close(uint64_t fenceValue) {
    FlushBarriers();
    m_submissionFence = fenceValue;
    for (GIResourceD3D12* resource : m_trackedResources) {
        resource->Holder().lastSubmission = fenceValue;
        if (DecaysAtSubmission(resource->Holder()))
            resource->SetState(D3D12_RESOURCE_STATE_COMMON);
    }
    m_list->Close();
}

bool GICommandListD3D12::Recycle() {
    const bool reopened = Succeeded(m_allocator->Reset()) && Succeeded(m_list->Reset(m_allocator.Get(), nullptr));
    m_trackedResources.clear();
    m_keptObjects.clear();
    return reopened;
}

}  // namespace Brivant::Graphics::Engine
