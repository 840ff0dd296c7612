// A draw gets its pipeline in one of two ways. A named pipeline is compiled ahead, on the worker pool and through the
// cache on disk, and serves the draws whose state it was compiled for. Any other state is compiled when it is first
// drawn with, and kept by its key.
#pragma once

#include <future>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/d3d12/pipeline_desc.h"
#include "engine/d3d12/pipeline_library.h"
#include "engine/worker_pool.h"

namespace Brivant::Graphics::Engine {

class GIPipelineStateD3D12 final : public GIPipelineState {
public:
    GIPipelineStateD3D12(const GIPipelineDescD3D12& desc, ComPtr<ID3D12PipelineState> native)
        : m_desc(desc), m_key(desc.MakeKey()), m_native(std::move(native)) {}

    /// Null when the runtime refused the description.
    ID3D12PipelineState* Native() const { return m_native.Get(); }
    const GIPipelineDescD3D12::Key& Key() const { return m_key; }

private:
    GIPipelineDescD3D12 m_desc;  ///< Keeps the key's addresses from being reused.
    GIPipelineDescD3D12::Key m_key;
    ComPtr<ID3D12PipelineState> m_native;
};

/// Urgent for the pipelines that the first frame is most likely to wait for.
WorkerPool::Priority PipelinePriority(GIName pipelineName);

/// The pipelines of one device. Driver's thread only.
class GIPipelineCacheD3D12 {
public:
    static constexpr size_t kJobSlots = 256;

    explicit GIPipelineCacheD3D12(ID3D12Device2& device) : m_device(device) {}
    ~GIPipelineCacheD3D12() { WaitForJobs(); }

    /// Opens, or makes, `directory\PSOLibrary\pipelineLibrary.cache`. True when named pipelines will go through it.
    bool OpenPipelineLibrary(const std::wstring& directory);

    /// Has `desc` compiled into `pipeline`, which arrives through `pending`; without a name, null arrives. False when
    /// all job slots have been used since the last `Reset`.
    bool CompileNamed(GIName name, const GIPipelineDescD3D12& desc, BGPipelineState& pipeline,
                      BGPendingResource& pending);

    /// The pipeline for a draw: `named` if that was compiled for this very state, else one of the cache's own. Null
    /// when the runtime refuses the state.
    ID3D12PipelineState* Choose(const GIPipelineDescD3D12& desc, const GIPipelineStateD3D12* named);

    /// Frees the job slots and the cache's own pipelines, and writes the library back to its file.
    void Reset();
    /// Returns once every compile posted since the last `Reset` has run or been dropped. The compiles allocate on the
    /// worker threads, so a caller that counts allocations waits for them first. Host thread, as `CompileNamed`.
    void WaitForCompiles() const;

    size_t ImplicitCount() const { return m_implicitPipelines.size(); }

private:
    struct Job;

    void WaitForJobs();

    ID3D12Device2& m_device;
    std::unique_ptr<GIPipelineStateLibraryD3D12> m_library;
    /// For each slot in use, a future that becomes ready when its job has run or has been dropped.
    std::vector<std::future<void>> m_jobs;
    std::unordered_map<GIPipelineDescD3D12::Key, GIAutoPtrT<GIPipelineStateD3D12>, GIPipelineDescD3D12::KeyHash>
        m_implicitPipelines;
};

}  // namespace Brivant::Graphics::Engine
