// Three threads meet in the Direct3D 12 back end:
//
//     the driver's thread    creates resources, carves upload memory, chooses pipelines, numbers the submissions
//     the recording thread   owns the open command list, the resource states and the shader-visible heaps; it is the
//                            draw thread while that runs, and otherwise the driver's thread itself
//     the in-flight thread   waits for submissions, releases what they held and publishes the completed fence value
//
// Work passes from the first to the second only as closures, through Record and Post, and these capture values and
// counted references. Transient memory is stamped with a fence value and reused when the third thread has published it.
#pragma once

#include <dxgi1_6.h>

#include <array>
#include <map>
#include <memory>
#include <utility>

#include "base/draw_thread_queue.h"
#include "engine/d3d/effect_constants.h"
#include "engine/d3d12/command_manager.h"
#include "engine/d3d12/descriptor_allocator.h"
#include "engine/d3d12/dynamic_descriptor_heap.h"
#include "engine/d3d12/upload_allocator.h"
#include "engine/d3d12/upload_texture_pool.h"

namespace Brivant::Graphics::Engine {

/// The native device and the services that all back-end objects share.
class GIDeviceD3D12 final : public GIDevice {
public:
    /// Null when no command queue can be made.
    static GIAutoPtrT<GIDeviceD3D12> Create(ID3D12Device2& native);
    /// Waits for the lists in flight before anything that they use is released.
    ~GIDeviceD3D12() override { m_commands.Shutdown(); }

    ID3D12Device2& Native() const { return *m_native.Get(); }
    /// Null if DXGI refused one.
    IDXGIFactory4* Factory() const { return m_factory.Get(); }
    bool IsRemoved() const;

    GICommandManagerD3D12& Commands() { return m_commands; }
    GIUploadAllocatorD3D12& Uploads() { return m_uploads; }
    GIUploadTexturePoolD3D12& UploadTextures() { return m_uploadTextures; }
    GIConstantBufferRegistry& ConstantBuffers() { return m_constantBuffers; }
    GIDescriptorAllocatorD3D12& Descriptors(D3D12_DESCRIPTOR_HEAP_TYPE type) { return m_descriptorAllocators[type]; }
    /// The shader-visible heaps of views and of samplers.
    GIDynamicDescriptorHeapD3D12& ViewHeap() { return m_viewHeap; }
    GIDynamicDescriptorHeapD3D12& SamplerHeap() { return m_samplerHeap; }
    GIByteTotal& ResourceBytes() const { return *m_resourceBytes; }
    uint64_t CompletedFenceValue() const { return m_commands.Queue().LastCompletedValue(); }

    /// A new view of `resource`, given back when the last holder lets go; null when there is no descriptor for it.
    GIDescriptorsD3D12 CreateShaderView(ID3D12Resource* resource, const D3D12_SHADER_RESOURCE_VIEW_DESC* desc);
    GIDescriptorsD3D12 CreateAccessView(ID3D12Resource* resource, const D3D12_UNORDERED_ACCESS_VIEW_DESC& desc);
    GIDescriptorsD3D12 CreateSampler(const D3D12_SAMPLER_DESC& desc);
    /// What stands in a table for a parameter that has nothing bound, since reading an unset table is undefined.
    D3D12_CPU_DESCRIPTOR_HANDLE NullDescriptor(D3D12_DESCRIPTOR_RANGE_TYPE type, D3D_SRV_DIMENSION dimension);
    /// What stands in an empty target slot below a used one.
    D3D12_CPU_DESCRIPTOR_HANDLE NullRenderView();

    /// Runs `work` on the recording thread, after all that was posted before, unless the draw thread has been stopped.
    template <typename Work>
    void Post(Work work) {
        DrawThreadQueue& queue = GetDrawThreadQueue();
        if (!queue.IsRunning()) {
            // Done in place, where nothing is wrapped, or dropped after a stop.
            queue.Submit(DrawThreadScope::Transfer, [&work] { work(); });
            return;
        }
        // The queue keeps the closure in a block of its pool, which it uses again once the closure has run.
        queue.Submit(DrawThreadScope::Transfer, [&queue, work = std::move(work)] {
            if (!queue.IsStopped())
                work();
        });
    }

    /// Posts `commands`, to be called with the open command list.
    template <typename Commands>
    void Record(Commands commands) {
        Post([this, commands = std::move(commands)] {
            if (GICommandListD3D12* list = m_commands.GetCommandList())
                commands(*list);
        });
        // Whoever else uses the queue must have these commands submitted before its own.
        GetDrawThreadQueue().MarkPending(DrawThreadScope::Transfer);
        m_hasUnsubmittedCommands = true;
    }

    bool HasUnsubmittedCommands() const { return m_hasUnsubmittedCommands; }
    /// Submits what has been recorded.
    void Flush() { Flush(false); }
    /// Also waits until the GPU has finished it.
    void Finish() { Flush(true); }

    /// Recording thread: binds the current shader-visible heaps.
    void BindDescriptorHeaps(GICommandListD3D12& list);
    /// Recording thread: the heaps and blocks filled so far wait for this submission.
    void RetireRecordingMemory(uint64_t fenceValue);

private:
    GIDeviceD3D12(ID3D12Device2& native, GICommandQueueD3D12& queue);

    void Flush(bool wait);
    GIDescriptorsD3D12 CreateNullDescriptor(D3D12_DESCRIPTOR_RANGE_TYPE type, D3D_SRV_DIMENSION dimension);

    ComPtr<ID3D12Device2> m_native;
    ComPtr<IDXGIFactory4> m_factory;
    GIAutoPtrT<GIByteTotal> m_resourceBytes = MakeRef<GIByteTotal>();
    GIConstantBufferRegistry m_constantBuffers;
    std::array<GIDescriptorAllocatorD3D12, D3D12_DESCRIPTOR_HEAP_TYPE_NUM_TYPES> m_descriptorAllocators;
    std::map<std::pair<D3D12_DESCRIPTOR_RANGE_TYPE, D3D_SRV_DIMENSION>, GIDescriptorsD3D12> m_nullDescriptors;
    GIDescriptorsD3D12 m_nullRenderView;
    GIDynamicDescriptorHeapD3D12 m_viewHeap;
    GIDynamicDescriptorHeapD3D12 m_samplerHeap;
    GIUploadAllocatorD3D12 m_uploads;
    GIUploadTexturePoolD3D12 m_uploadTextures;
    bool m_hasUnsubmittedCommands = false;
    GICommandManagerD3D12 m_commands;
};

}  // namespace Brivant::Graphics::Engine
