#pragma once

#include <atomic>
#include <functional>
#include <utility>

#include "engine/d3d12/descriptor_allocator.h"
#include "engine/d3d12/native.h"
#include "engine/resources.h"

namespace Brivant::Graphics::Engine {

/// The GPU bytes that a device's resources hold. Resources die on any of three threads, and may outlive the device.
struct GIByteTotal final : GIRefCounted {
    std::atomic<uint64_t> bytes = 0;
};

/// One owner's share of a `GIByteTotal`, given back when the owner dies.
class GIByteRecord {
public:
    GIByteRecord() = default;
    GIByteRecord(const GIByteRecord&) = delete;
    GIByteRecord& operator=(const GIByteRecord&) = delete;
    ~GIByteRecord() {
        if (m_total)
            m_total->bytes -= m_bytes;
    }

    void Add(GIByteTotal& total, uint64_t bytes) {
        m_total = &total;
        m_bytes += bytes;
        total.bytes += bytes;
    }

private:
    GIAutoPtrT<GIByteTotal> m_total;
    uint64_t m_bytes = 0;
};

/// How a resource's state changes without barriers.
enum class GIStateRule {
    /// Leaves the common state by itself only to be sampled or copied, and returns to it only from a read.
    Texture,
    /// Buffers and simultaneous-access textures leave the common state by themselves for any use, and return to it at
    /// the end of every submission.
    Decaying,
    /// A read-back buffer is a copy destination for life.
    Fixed,
};

/// A native resource and what is known of its state. All objects over one resource share one of these, so that they
/// cannot disagree. While the draw thread runs, the state is that thread's.
struct GIDeviceResourceD3D12 final : GIRefCounted {
    ComPtr<ID3D12Resource> native;
    GIStateRule rule = GIStateRule::Texture;
    D3D12_RESOURCE_STATES state = D3D12_RESOURCE_STATE_COMMON;
    /// Whether `state` was reached without a barrier.
    bool promoted = false;
    /// The fence value of the last submission that used the resource.
    uint64_t lastSubmission = 0;
    /// Set when another user of the device keeps the state.
    std::function<uint32_t()> getState;
    std::function<void(uint32_t)> setState;
    GIByteRecord bytes;
};

/// The base of buffers, textures and targets.
class GIResourceD3D12 : public virtual GIRefCounted {
public:
    ID3D12Resource* GetResource() const { return m_holder->native.Get(); }
    void SetResource(ID3D12Resource* resource);

    D3D12_RESOURCE_STATES GetState() const;
    /// Only takes note; `GICommandListD3D12::TransitionResource` is what changes a state.
    void SetState(D3D12_RESOURCE_STATES state);

    GIDeviceResourceD3D12& Holder() const { return *m_holder; }

    /// Empty for a resource that nothing can read.
    virtual D3D12_CPU_DESCRIPTOR_HANDLE ShaderView() const { return {}; }
    /// What keeps `ShaderView` allocated, for another object that shares the view; null where the view is not ours.
    virtual GIDescriptorsD3D12 ShaderViewDescriptors() const { return nullptr; }

    /// As `BGDeviceInterface::MapResource`; only vertex buffers, index buffers and textures can be mapped.
    virtual BGMappedResource Map(uint32_t /*subresource*/, BGMapKind, uint32_t /*byteOffset*/, uint32_t /*byteCount*/) {
        return {};
    }
    virtual void Unmap(uint32_t /*subresource*/) {}

protected:
    GIResourceD3D12(ID3D12Resource* resource, D3D12_RESOURCE_STATES state);
    /// Another object over the same resource.
    explicit GIResourceD3D12(GIDeviceResourceD3D12& holder) : m_holder(&holder) {}

private:
    GIAutoPtrT<GIDeviceResourceD3D12> m_holder;
};

/// The back-end object of `resource` if it is a `T`; null also for a null resource.
template <typename T = GIResourceD3D12>
T* BackendAs(const BGDeviceResource* resource) {
    return resource ? dynamic_cast<T*>(resource->BackendObject()) : nullptr;
}

}  // namespace Brivant::Graphics::Engine
