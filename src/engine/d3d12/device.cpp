/*
 * Implements the device on top of the Direct3D 12 back end: capability queries, flushing,
 * presenting and access to resource states. `FlushCommands` and `Present` submit what has been
 * recorded and then call `PaceSubmissions` with a slot from a ring of their own, which holds the
 * caller back while too many submissions are unfinished. Native presents are posted, so they
 * follow the submission they depend on. Work that must not overlap with pending commands finishes
 * them first.
 */
#include "engine/d3d12/device.h"

#include <pal/settings.h>

#include <stdexcept>

#include "base/hresult.h"
#include "engine/d3d/translation.h"
#include "engine/d3d12/targets.h"

namespace Brivant::Graphics::Engine {
namespace {

/// Unforced flushes are batched until there have been this many, or until this much new memory waits on them.
constexpr uint32_t kMaxDeferredFlushes = 33;
// 16 MiB, or 16,777,216 bytes.
constexpr uint64_t kFlushAfterBytes = 16 << 20;

class BGDeviceCapsImpl_D3D12 final : public BGDeviceCaps {
public:
    explicit BGDeviceCapsImpl_D3D12(GIDeviceD3D12& device) : m_device(device) {}

    // The device knows its adapter only by LUID, so this walks the factory's adapters until both
    // halves match. Without a factory, or when the enumeration ends first, the result is
    // `kNoAdapter`.
    uint32_t GetAdapterIndex() const override {
        const LUID own = m_device.Native().GetAdapterLuid();
        ComPtr<IDXGIAdapter1> adapter;
        for (UINT index = 0; m_device.Factory() &&
                             Succeeded(m_device.Factory()->EnumAdapters1(index, adapter.ReleaseAndGetAddressOf()));
             ++index) {
            DXGI_ADAPTER_DESC1 desc = {};
            if (Succeeded(adapter->GetDesc1(&desc)) && desc.AdapterLuid.LowPart == own.LowPart &&
                desc.AdapterLuid.HighPart == own.HighPart)
                return index;
        }
        return kNoAdapter;
    }

private:
    // `data` goes both ways: the caller fills in what it asks about and the device writes its
    // answer into the same structure, which must be the one that belongs to `feature`.
    template <typename Data>
    bool Query(D3D12_FEATURE feature, Data& data) const {
        return Succeeded(m_device.Native().CheckFeatureSupport(feature, &data, sizeof data));
    }

    uint32_t QueryFormatSupport(DXGI_FORMAT format) const override {
        D3D12_FEATURE_DATA_FORMAT_SUPPORT support = {.Format = format};
        // A failed query reads as no support at all.
        return Query(D3D12_FEATURE_FORMAT_SUPPORT, support) ? uint32_t(support.Support1) : 0;
    }

    // Empty means that the query failed; 0 levels is an answer, namely that this format and sample
    // count do not go together.
    std::optional<uint32_t> QueryQualityLevels(DXGI_FORMAT format, uint32_t sampleCount) const override {
        D3D12_FEATURE_DATA_MULTISAMPLE_QUALITY_LEVELS levels = {.Format = format, .SampleCount = sampleCount};
        return Query(D3D12_FEATURE_MULTISAMPLE_QUALITY_LEVELS, levels) ? std::optional(levels.NumQualityLevels)
                                                                       : std::nullopt;
    }

    GIDeviceD3D12& m_device;
};

// An empty setting means no. `stoi` reads only the leading number, so "1x" counts as 1, while
// "abc" throws, and the exception leaves the constructor of the device.
bool IsTearingRequested() {
    const std::wstring setting = Vornhelm::Brivant::PAL::Settings::envVars().getString(L"VX_TEAR");
    try {
        return !setting.empty() && std::stoi(setting) != 0;
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("invalid stoi argument");
    } catch (const std::out_of_range&) {
        throw std::out_of_range("stoi argument out of range");
    }
}

// Tearing is a DXGI 1.5 feature, so a factory without `IDXGIFactory5` counts as not supporting it,
// as does a null one.
bool SupportsTearing(IDXGIFactory4* factory) {
    ComPtr<IDXGIFactory5> factory5;
    BOOL supported = FALSE;
    return factory && Succeeded(factory->QueryInterface(IID_PPV_ARGS(&factory5))) &&
           Succeeded(factory5->CheckFeatureSupport(DXGI_FEATURE_PRESENT_ALLOW_TEARING, &supported, sizeof supported)) &&
           supported;
}

}  // namespace

BGDeviceImpl_D3D12::BGDeviceImpl_D3D12(GIDeviceD3D12& backend)
    : m_backend(&backend),
      m_pipelines(backend.Native()),
      m_tearingAllowed(IsTearingRequested() && SupportsTearing(backend.Factory())) {
    SetCaps(MakeRef<BGDeviceCapsImpl_D3D12>(backend));
}

BGDeviceImpl_D3D12::~BGDeviceImpl_D3D12() {
    // Posted commands point at the back-end device without holding it.
    m_backend->Finish();
}

BGDeviceStatus BGDeviceImpl_D3D12::GetDeviceStatus() const {
    return ToDeviceStatus(m_backend->Native().GetDeviceRemovedReason());
}

// Compute and copy queues leave the current one in place. For other kinds a null `nativeQueue`
// makes the back end create a queue of its own.
void BGDeviceImpl_D3D12::CreateCommandQueue(void* nativeQueue, BGCommandQueueKind kind) {
    if (kind == BGCommandQueueKind::Compute || kind == BGCommandQueueKind::Copy)
        return;
    m_backend->Commands().ReplaceQueue(static_cast<ID3D12CommandQueue*>(nativeQueue));
}

void BGDeviceImpl_D3D12::FlushCommands(bool force) {
    if (!m_backend->HasUnsubmittedCommands())
        return;

    const uint64_t bytes = GetAllocatedBytes();
    // After a flush, up to 33 unforced calls are put off and the 34th goes through. Growth can end
    // the wait sooner: from 100 MiB at the last flush, reaching 116 MiB is enough.
    if (!force && m_deferredFlushes < kMaxDeferredFlushes && bytes < m_bytesAtLastFlush + kFlushAfterBytes) {
        ++m_deferredFlushes;
        GetDrawThreadQueue().MarkPending(DrawThreadScope::Transfer);
        return;
    }
    m_bytesAtLastFlush = bytes;
    m_deferredFlushes = 0;
    m_backend->Flush();
    // The ring slot holds the fence value left by the flush `kMaxFlushesInFlight` calls ago. Were
    // that 3, the fourth flush would wait for the first.
    PaceSubmissions(m_flushFences[m_flushCount++ % kMaxFlushesInFlight]);
    GetDrawThreadQueue().ResetScope(DrawThreadScope::Transfer);
}

void BGDeviceImpl_D3D12::Finish() {
    m_backend->Finish();
}

BGDeviceStatus BGDeviceImpl_D3D12::Present(BGTarget* target, uint32_t syncInterval, uint32_t flags) {
    const GIAutoPtrT<GITargetD3D12> backend = BackendAs<GITargetD3D12>(target);
    if (!backend)
        return BGDeviceStatus::Ok;

    // The barrier must be submitted before the native present, which needs the buffer in the
    // present state. Capturing the counted pointer keeps the target alive until the command runs.
    m_backend->Record(
        [backend](GICommandListD3D12& list) { list.TransitionResource(*backend, D3D12_RESOURCE_STATE_PRESENT); });
    m_backend->Flush();
    PaceSubmissions(m_presentFences[m_presentCount++ % kMaxPresentsInFlight]);

    // A target that is no swap chain has been submitted and paced by now, but has nothing to
    // present.
    if (const GIAutoPtrT<GISwapChainD3D12> chain = dynamic_cast<GISwapChainD3D12*>(backend.Get())) {
        // DXGI accepts this flag only with a sync interval of 0 and a swap chain created to allow
        // tearing.
        if (m_tearingAllowed && chain->AllowsTearing() && syncInterval == 0)
            flags |= DXGI_PRESENT_ALLOW_TEARING;
        m_backend->Post([chain, syncInterval, flags] {
            if (chain->Present(syncInterval, flags) == DXGI_ERROR_DEVICE_REMOVED && GetDrawThreadQueue().IsRunning())
                GetDrawThreadQueue().SignalThreadStop();
        });
    }
    // The native present may still be waiting in the queue, so its result cannot be returned here;
    // `GetDeviceStatus` reports a removed device.
    return BGDeviceStatus::Ok;
}

// Waits for the submission remembered in `slot`, then stores the newest one there. Call it after
// the flush, or the slot would miss the submission just made.
void BGDeviceImpl_D3D12::PaceSubmissions(uint64_t& slot) {
    constexpr DWORD kPatienceMilliseconds = 2000;

    GICommandQueueD3D12& queue = m_backend->Commands().Queue();
    // Checking for a stopped thread first avoids spending the two seconds on a value that may
    // never arrive.
    if (GetDrawThreadQueue().IsStopped() ||
        !queue.Wait(slot, GICommandQueueD3D12::Waiter::Driver, kPatienceMilliseconds)) {
        // A stopped draw thread drops submissions, whose values then never arrive. Finishing waits for the real ones.
        m_backend->Finish();
    }
    slot = queue.LastSignalledValue();
}

void BGDeviceImpl_D3D12::SetPipelineLibraryDirectory(const wchar_t* directory) {
    // Only remembered here; `OpenPipelineLibrary` does the opening, and returns false after a null
    // directory.
    m_pipelineLibraryDirectory = directory ? std::optional<std::wstring>(directory) : std::nullopt;
}

bool BGDeviceImpl_D3D12::OpenPipelineLibrary() {
    return m_pipelineLibraryDirectory && m_pipelines.OpenPipelineLibrary(*m_pipelineLibraryDirectory);
}

// Pending commands may still use these objects, so they finish before the device drops its own
// references and empties the pipeline cache.
void BGDeviceImpl_D3D12::DrainDeferredReleases() {
    m_backend->Finish();
    m_namedPipeline = nullptr;
    m_pipelineDesc.SetPrograms({});
    m_pipelineDesc.SetVertexFormat(nullptr);
    m_pipelines.Reset();
}

// A resource's state belongs to the recording thread, so these three first let that thread catch up.

uint32_t BGDeviceImpl_D3D12::GetResourceState(GIRefCounted* backendObject) {
    // The cast also gives null for a null object, so that and any object of another type end in
    // `kNoResourceState`.
    const auto* resource = dynamic_cast<GIResourceD3D12*>(backendObject);
    if (!resource)
        return kNoResourceState;
    GetDrawThreadQueue().FlushDrawThread();
    return resource->GetState();
}

void BGDeviceImpl_D3D12::SetResourceState(GIRefCounted* backendObject, uint32_t state) {
    if (auto* resource = dynamic_cast<GIResourceD3D12*>(backendObject)) {
        GetDrawThreadQueue().FlushDrawThread();
        // Changes the tracked state without recording a barrier, so `state` must be the one the
        // resource is really in; later barriers start from it.
        resource->SetState(static_cast<D3D12_RESOURCE_STATES>(state));
    }
}

void BGDeviceImpl_D3D12::AddResourceCallbacks(GIRefCounted* backendObject, std::function<uint32_t()> getState,
                                              std::function<void(uint32_t)> setState) {
    if (auto* resource = dynamic_cast<GIResourceD3D12*>(backendObject)) {
        GetDrawThreadQueue().FlushDrawThread();
        // Replaces an earlier pair of callbacks instead of adding to it.
        resource->Holder().getState = std::move(getState);
        resource->Holder().setState = std::move(setState);
    }
}

}  // namespace Brivant::Graphics::Engine
