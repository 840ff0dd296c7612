// Resource states are tracked here and nowhere else. A command says which state it needs; the list works out whether
// that takes a barrier, and follows the two things that Direct3D 12 does without one: promotion out of the common
// state, and decay back to it when a submission ends.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "engine/d3d12/resource.h"

namespace Brivant::Graphics::Engine {

/// A native list with its allocator, the barriers it has yet to record, and everything it must keep alive.
class GICommandListD3D12 final : public GIRefCounted {
public:
    /// Open for recording. Null when the device refuses.
    static GIAutoPtrT<GICommandListD3D12> Create(ID3D12Device& device, D3D12_COMMAND_LIST_TYPE type);

    ID3D12GraphicsCommandList* Native() const { return m_list.Get(); }
    ID3D12GraphicsCommandList* operator->() const { return m_list.Get(); }

    /// Brings `resource` into `state` for the commands after the next `FlushBarriers`, and keeps it alive. Asking for
    /// unordered access again orders the new accesses after the earlier ones.
    void TransitionResource(GIResourceD3D12& resource, D3D12_RESOURCE_STATES state);
    /// Records the pending barriers in one call.
    void FlushBarriers();
    std::span<const D3D12_RESOURCE_BARRIER> PendingBarriers() const { return m_pendingBarriers; }

    /// Holds a reference on a pipeline or root signature until the list has finished on the GPU.
    void KeepAlive(IUnknown* object);

    /// Ends the recording for the submission `fenceValue`, and lets the states decay as its end will.
    void Close(uint64_t fenceValue);
    uint64_t SubmissionFence() const { return m_submissionFence; }

    /// After the GPU has finished: lets go of everything and opens the list again. False when it cannot be reused.
    bool Recycle();

private:
    GICommandListD3D12() = default;

    ComPtr<ID3D12CommandAllocator> m_allocator;
    ComPtr<ID3D12GraphicsCommandList> m_list;
    std::vector<D3D12_RESOURCE_BARRIER> m_pendingBarriers;
    /// Sorted by address. A vector, not a set: a recycled list keeps its room, so recording allocates nothing.
    std::vector<GIAutoPtrT<GIResourceD3D12>> m_trackedResources;
    std::vector<ComPtr<IUnknown>> m_keptObjects;
    uint64_t m_submissionFence = 0;
};

}  // namespace Brivant::Graphics::Engine
