/*
 * Compiles native pipelines from descriptions, ahead of time for named ones and on demand for
 * draws. CompileNamed packs its arguments into a Job, which a worker runs through the disk library
 * if that is open, and the finished pipeline comes back through a promise. Choose checks a draw's
 * key against the named pipeline, then against the cache's own map, and compiles on the calling
 * thread as a last resort. Jobs hold plain pointers and references to the library and the device,
 * so Reset waits for them before it closes the library.
 */
#include "engine/d3d12/pipelines.h"

#include <algorithm>
#include <string_view>

#include "base/hresult.h"
#include "engine/resources.h"

namespace Brivant::Graphics::Engine {
namespace {

constexpr std::wstring_view kUrgentPipelines[] = {
    L"OITClearPipelineState",
    L"OITBlendPipelineState",
    L"RWLineSegmentOITPipelineState",
    L"LineSegmentPipelineState",
    L"TexturedTriangleStripPipelineState",
};

ComPtr<ID3D12PipelineState> Compile(ID3D12Device& device, const GIPipelineDescD3D12& desc) {
    const D3D12_GRAPHICS_PIPELINE_STATE_DESC native = desc.Native();
    ComPtr<ID3D12PipelineState> pipeline;
    if (!desc.IsComplete() || Failed(device.CreateGraphicsPipelineState(&native, IID_PPV_ARGS(&pipeline))))
        return nullptr;
    return pipeline;
}

}  // namespace

WorkerPool::Priority PipelinePriority(GIName pipelineName) {
    const auto isPartOfName = [&](std::wstring_view part) {
        return pipelineName->Text().find(part) != std::wstring::npos;
    };
    // The null test must come first, as the lambda dereferences the name. Matching is by
    // substring, so a name such as MyOITBlendPipelineState2 is urgent too.
    return pipelineName && std::ranges::any_of(kUrgentPipelines, isPartOfName) ? WorkerPool::Priority::Urgent
                                                                               : WorkerPool::Priority::Ordinary;
}

struct GIPipelineCacheD3D12::Job {
    void Run() {
        if (!name) {
            result.set_value(nullptr);
            return;
        }
        const auto compile = [this] { return Compile(device, desc); };
        // An incomplete description bypasses the library, and Compile then gives null without
        // calling the runtime.
        const auto native =
            library && desc.IsComplete() ? library->LoadOrAdd(name->CStr(), desc.Native(), compile) : compile();
        // Attached before the promise is fulfilled, so that whoever receives the pipeline finds
        // its back end in place, even if that holds a null native pipeline.
        pipeline->SetBackend(MakeRef<GIPipelineStateD3D12>(desc, native));
        result.set_value(pipeline);
    }

    /// First, so that it is destroyed last: its future is ready only when the job holds nothing any more.
    std::promise<void> lifetime;
    std::promise<GIAutoPtrT<BGDeviceResource>> result;
    ID3D12Device& device;
    GIPipelineStateLibraryD3D12* library;
    GIName name;
    GIPipelineDescD3D12 desc;
    GIAutoPtrT<BGPipelineState> pipeline;
};

bool GIPipelineCacheD3D12::OpenPipelineLibrary(const std::wstring& directory) {
    if (!m_library) {
        m_library = GIPipelineStateLibraryD3D12::Create(directory, [this](BGBytes blob,
                                                                          ComPtr<ID3D12PipelineLibrary>& out) {
            return m_device.CreatePipelineLibrary(blob.data(), blob.size(), IID_PPV_ARGS(out.ReleaseAndGetAddressOf()));
        });
    }
    return m_library && m_library->Open();
}

bool GIPipelineCacheD3D12::CompileNamed(GIName name, const GIPipelineDescD3D12& desc, BGPipelineState& pipeline,
                                        BGPendingResource& pending) {
    // Finished jobs keep their slot until Reset, so this counts calls: 256 succeed, and the 257th
    // returns false with `pending` untouched.
    if (m_jobs.size() == kJobSlots)
        return false;

    GIPipelineStateLibraryD3D12* library = m_library && m_library->IsUsable() ? m_library.get() : nullptr;
    auto job = std::make_shared<Job>(Job{{}, {}, m_device, library, name, desc, &pipeline});
    // Both futures are taken before the job is posted, since posting moves away the only reference
    // held here.
    m_jobs.push_back(job->lifetime.get_future());
    pending = job->result.get_future();

    // Without a resource table there are no workers, and the caller would wait for ever.
    if (GetWorkerPool().IsRunning())
        GetWorkerPool().Post([job = std::move(job)] { job->Run(); }, PipelinePriority(name));
    else
        job->Run();
    return true;
}

ID3D12PipelineState* GIPipelineCacheD3D12::Choose(const GIPipelineDescD3D12& desc, const GIPipelineStateD3D12* named) {
    const GIPipelineDescD3D12::Key key = desc.MakeKey();
    if (named && named->Native() && named->Key() == key)
        return named->Native();

    // A refusal is remembered too, so that it costs one attempt and not one for every draw.
    GIAutoPtrT<GIPipelineStateD3D12>& pipeline = m_implicitPipelines[key];
    if (!pipeline) {
        pipeline = MakeRef<GIPipelineStateD3D12>(desc, Compile(m_device, desc));
        if (pipeline->Native())
            pipeline->Native()->SetName(L"GIDeviceD3D12 PipelineState");
    }
    return pipeline->Native();
}

void GIPipelineCacheD3D12::Reset() {
    WaitForJobs();
    m_implicitPipelines.clear();
    if (m_library)
        m_library->StoreAndClose();
}

void GIPipelineCacheD3D12::WaitForCompiles() const {
    // Nothing sets `lifetime`: destroying the job breaks that promise, which makes the future
    // ready. Waiting accepts this, where `get` would throw.
    for (const std::future<void>& job : m_jobs)
        job.wait();
}

void GIPipelineCacheD3D12::WaitForJobs() {
    WaitForCompiles();
    m_jobs.clear();
}

}  // namespace Brivant::Graphics::Engine
