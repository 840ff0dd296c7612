// Setting the 3D device up on the engine, and making, binding and releasing its targets.
#include <qrn/sys.h>

#include <algorithm>
#include <utility>

#include "device3d/driver_3d.h"
#include "device3d/incremental_targets.h"
#include "device3d/light_pool.h"
#include "device3d/overlay_font.h"
#include "device3d/settings_3d.h"
#include "device3d/shared_targets.h"
#include "driver/option_table.h"
#include "hq2d/oit_manager.h"

namespace Brivant::Graphics {
namespace {

using Devices::ATarget;
using Devices::EClear;
using Devices::EFormat;
using QRN::Objects::MakeRef;

/// Direct3D 12 renames no buffer, so the engine needs several of each size to cycle through.
constexpr Devices::DynamicBufferSetDesc kDirect3D12DynamicBuffers{
    .counts = {4, 4, 1}, .byteSizes = {262144, 2097152, 4194304}, .alignments = {8, 16, 32}};

/// Of the memory that the engine keeps for reuse, what it frees when a target has been refused.
constexpr int32_t kHeapPercentFreedWhenShort = 90;
constexpr int kPresentableAttempts = 2;

/// A negative side becomes one that no device can make.
Devices::SurfaceDesc SurfaceOf(IntSize size, EFormat format, uint32_t sampleCount) {
    return {static_cast<uint32_t>(size.width), static_cast<uint32_t>(size.height), format, sampleCount};
}

/// With its closing backslash.
std::wstring ExecutableDirectory() {
    std::wstring path(UNICODE_STRING_MAX_CHARS, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

const wchar_t* ShaderFolderName(DeviceKind kind) {
    switch (kind) {
        case DeviceKind::Direct3D10: return L"Direct3D10";
        case DeviceKind::Direct3D11: return L"Direct3D11";
        case DeviceKind::Direct3D12: return L"Direct3D12";
        default: return L"";
    }
}

}  // namespace

// The device

bool VX_Driver::setup_device(bool createDevice) {
    if (!VX_Global::IsEnabled())
        return false;

    m_ownsDynamicBuffers = !Record().IsDirect3D12() || createDevice;
    recreate_swap_chain(SwapChainRelease::kLevel);
    if (createDevice && !CreateDevice())
        return false;

    VX_EngineDeviceHolder& engine = Record().engine;
    if (!engine) {
        reset();
        return false;
    }
    engine->ReleasingDelegates().Add(this, OnDeviceReleasing);
    engine->RestoredDelegates().Add(this, OnDeviceRestored);
    m_drawContext = DrawContextPair(MakeRef<Devices::ADrawContext>(engine.Get()));
    ReleaseLightInstances();
    SetupShaderCache();

    if (m_ownsDynamicBuffers) {
        if (Record().IsDirect3D12())
            Devices::Sys::DynamicBufferSetDescription(kDirect3D12DynamicBuffers);
        Devices::Sys::InitDynamicBuffers(*engine.Get());
    }
    m_ownsDynamicBuffers = !Record().IsDirect3D12();
    m_worldMatrix = MakeRef<QRN::Objects::SharedMatrix>();
    return true;
}

bool VX_Driver::CreateDevice() {
    // The renderers and the images' GPU copies belong to the device that is about to go, whichever driver made them.
    VX_Global& global = Global();
    if (Record().engine || m_startedLevel) {
        global.ShutdownRenderers();
        global.caches.InvalidateImageData();
        // The shadow maps went with their images; the depth buffers that they shared go with the device, since a
        // later device found at the same address would draw its maps with them.
        global.depthMaps = {};
        global.caches.ReleaseCachedGeometry();
        global.caches.ReleaseCachedTextures();
        // So are every view's materials, whose effect instances the next device would not draw, its upload
        // textures of images, its render texture and the picture it kept: each view makes its own again on the new
        // device. A render texture held on would be written and drawn on the new device, and a kept picture's
        // target would take the next picture kept.
        for (VX_Driver_Core* driver : global.LiveDrivers()) {
            if (auto* view = dynamic_cast<VX_Driver*>(driver)) {
                view->ReleaseDriverStateCaches(/*drawPending=*/false);
                view->m_uploadTextures.clear();
                view->m_currentTexture = nullptr;
                view->m_renderTexture.reset();
                view->m_renderTextureRing.Release();
                view->ReleaseTarget(std::exchange(view->m_savedScreen.target, nullptr));
                view->ReleaseTarget(std::exchange(view->m_depthBeforeSectionRun, nullptr));
                view->m_sectionRunInWindowDepth = false;
            }
        }
    }
    global.memoryFigures = {};
    global.CloseDeviceFrame();

    if (Record().CreateVirtualDevice(std::wstring(Record().ApiName()), m_windowId))
        return true;
    return Record().IsDirect3D12() && Record().CreateVirtualDevice(L"Dx11", m_windowId);
}

void VX_Driver::SetupShaderCache() {
    Global().executableDirectory = ExecutableDirectory();
    Devices::AFileHandler& files = Devices::Sys::FileHandler();
    files.effectPaths = files.includePaths = {Global().executableDirectory + ShaderFolderName(Record().Kind())};

    const bool allowed = Record().IsDirect3D12() && Settings3D::AllowsShaderCache();
    m_shaderCachePath.clear();
    if (allowed)
        m_shaderCachePath = OptionValue(current_options(), "VX Shader Cache Path").as_string();
    const bool used = !m_shaderCachePath.empty();
    if (used)
        files.cacheDirectory = m_shaderCachePath + L"\\qrn";
    Record().engine->ReadShaderCache(used);
    Record().engine->WriteShaderCache(used);
}

void VX_Driver::FinishAllWork() {
    if (Engine::BGDeviceInterface* deviceLayer = Record().DeviceLayer())
        deviceLayer->Finish();
    Record().engine.Finish();
}

// Releasing

void VX_Driver::recreate_swap_chain(int32_t mode) {
    FinishAllWork();

    if (mode >= SwapChainRelease::kTargets) {
        m_incremental.reset();
        m_incrementalBound = false;
        ReleaseTarget(std::exchange(m_depthBeforeSectionRun, nullptr));
        m_sectionRunInWindowDepth = false;
        ReleaseScreenTargets();
    } else if (Record().IsDirect3D12() && Settings3D::RecyclesSwapChains()) {
        m_swapChainRecycled = true;
        ReleaseSwapChain();
    }
    LightInstancePool::Instance().Purge();
    m_bufferSets.DeleteAll();
    if (mode >= SwapChainRelease::kLevel)
        ReleaseDrawContext();
}

void VX_Driver::ReleaseSwapChain() {
    ReleaseTarget(std::exchange(m_enginePresentable, nullptr));
    m_presentableTarget = nullptr;
}

void VX_Driver::ReleaseScreenTargets() {
    if (m_offscreen.instance)
        Global().ReleaseDriverTransparency(*this);
    m_colorTarget = nullptr;
    m_depthTarget = nullptr;
    ReleaseTarget(std::exchange(m_engineColor, nullptr));
    ReleaseTarget(std::exchange(m_engineDepth, nullptr));
    ReleaseSwapChain();

    m_targetsStale = true;
    m_dirty.Set(kAllDirty);
    ForgetStencilClip();
}

void VX_Driver::ReleaseDrawContext() {
    if (!m_drawContext)
        return;
    Devices::AVirtualDevice& engine = *m_drawContext->VirtualDevice();
    engine.ReleasingDelegates().Remove(this, OnDeviceReleasing);
    engine.RestoredDelegates().Remove(this, OnDeviceRestored);

    ClearClippingPlanes();
    m_cuttingPlanes = {};
    ReleaseLightInstances();
    m_worldMatrix = nullptr;
    GetDrawThreadQueue().FlushDrawThread();
    m_overlayFont = nullptr;
    m_pointClouds.reset();
    if (m_ownsDynamicBuffers)
        Devices::Sys::RemoveAllDynamicBufferSets(engine);
    m_drawContext = {};
}

void VX_Driver::ReleaseTarget(Ref<ATarget> target) {
    if (!target)
        return;
    VX_DeviceRecord& record = Record();
    if (target == record.currentTarget) {
        record.engine.PostTargetSetup({}, nullptr);
        record.currentTarget = nullptr;
    }
    GetDrawThreadQueue().FlushDrawThread();
    target->FinishPendingUse();
    if (record.engine)
        record.engine->Caches().Targets().GiveBack(target.Get());
}

void VX_Driver::ReleaseGPUHeap() {
    ReleaseGPUHeapKeeping(Record().IsDirect3D12() ? this : nullptr);
}

void VX_Driver::ReleaseGPUHeapKeeping(const VX_Driver* keeper) {
    Global().caches.ReleaseGpuCopies(keeper);
    std::vector<VX_Driver*> others;
    std::ranges::copy_if(Global().recentDrivers, std::back_inserter(others), [this](const VX_Driver* driver) {
        return driver != this && driver->m_engineColor && !driver->m_renderOffscreen;
    });
    others.resize(others.size() / 2);

    const bool direct3D12 = Record().IsDirect3D12();
    for (VX_Driver* driver : others) {
        // One whose picture is open is still drawing into its targets.
        if (driver->m_pictureDepth == 0)
            driver->recreate_swap_chain(direct3D12 ? SwapChainRelease::kWaitOnly : SwapChainRelease::kTargets);
    }
    if (direct3D12)
        Record().engine.ReleaseHeap(kHeapPercentFreedWhenShort);
}

// Acquiring

/// Waits for the device, and after a refusal frees GPU memory and asks once more.
template <class Acquire>
auto VX_Driver::AcquireWithRetry(Acquire acquire) -> decltype(acquire()) {
    if (!Record().engine || !Global().AwaitDevice())
        return nullptr;
    if (auto target = acquire())
        return target;
    ReleaseGPUHeap();
    return acquire();
}

Ref<ATarget> VX_Driver::AcquirePresentTarget(IntSize size, EFormat format) {
    const VX_EngineDeviceHolder& engine = Record().engine;
    return engine ? engine->Caches().Targets().AcquireTarget(SurfaceOf(size, format, Global().sampleCount)) : nullptr;
}

Ref<ATarget> VX_Driver::ReleaseGPUHeapWithRetry(IntSize size) {
    return AcquireWithRetry([&] { return AcquirePresentTarget(size, VX_DeviceRecord::kScreenFormat); });
}

Ref<ATarget> VX_Driver::AcquireTargetLike(const ATarget& model, IntSize size) {
    return AcquireTargetLike(model, size, model.Description().format);
}

Ref<ATarget> VX_Driver::AcquireTargetLike(const ATarget& model, IntSize size, EFormat format) {
    const Devices::SurfaceDesc description = SurfaceOf(size, format, model.Description().sampleCount);
    return AcquireWithRetry([&] { return Record().engine->Caches().Targets().AcquireTarget(description); });
}

Engine::GIAutoPtrT<Engine::BGTarget> VX_Driver::CreateTargetWithRetry(const Engine::BGTargetDesc& description) {
    return AcquireWithRetry([&] {
        Engine::BGDeviceInterface& device = *Record().DeviceLayer();
        Engine::GIAutoPtrT<Engine::BGTarget> target;
        if (device.GetDeviceStatus() != Engine::BGDeviceStatus::Removed)
            device.CreateTarget(&description, target);
        return target;
    });
}

bool VX_Driver::UsesDeviceLayerSwapChain() {
    return Record().IsDirect3D12() && Settings3D::SwapBufferCount() > 0;
}

bool VX_Driver::CreatePresentableTarget(IntSize size) {
    ReleaseSwapChain();
    if (!m_windowId)
        return false;

    if (UsesDeviceLayerSwapChain()) {
        m_presentableTarget = CreateTargetWithRetry(Engine::BGTargetDesc({
            .window = m_windowId,
            .width = static_cast<uint32_t>(size.width),
            .height = static_cast<uint32_t>(size.height),
            .format = Engine::BGPixelFormat::R8G8B8A8Unorm,
            .bufferCount = static_cast<uint32_t>(Settings3D::SwapBufferCount()),
        }));
    } else {
        CreateEnginePresentableTarget(size);
    }

    if (HasSwapChain())
        m_swapChainRecycled = false;
    return HasSwapChain();
}

/// Multisampling is the first thing to go when memory is short.
void VX_Driver::CreateEnginePresentableTarget(IntSize size) {
    for (int attempt = 0; attempt < kPresentableAttempts && !m_enginePresentable; ++attempt) {
        m_enginePresentable = AcquireWithRetry([this, size] {
            const auto surface = SurfaceOf(size, VX_DeviceRecord::kScreenFormat, Global().sampleCount);
            return Record().engine->Caches().Targets().AcquirePresentableTarget(m_windowId, surface);
        });
        if (!m_enginePresentable)
            Global().sampleCount = 1;
    }
}

bool VX_Driver::HasScreenTargets() const {
    return m_engineColor && m_engineDepth && m_targetSize == m_window.deviceSize;
}

void VX_Driver::HoldDeviceSizeToTheEngine() {
    const VX_DeviceRecord& record = Record();
    if (!record.engine)
        return;
    const DeviceCapabilities& capabilities = record.Capabilities();
    const auto hold = [](int32_t& side, uint32_t largest) {
        if (largest != 0)
            side = static_cast<int32_t>(std::min<int64_t>(side, largest));
    };
    hold(m_window.deviceSize.width, capabilities.maxTextureWidth);
    hold(m_window.deviceSize.height, capabilities.maxTextureHeight);
}

bool VX_Driver::create_screen_targets() {
    VX_DeviceRecord& record = Record();
    if (!VX_Global::IsEnabled() || !record.engine)
        return false;
    if (m_engineColor)
        recreate_swap_chain(SwapChainRelease::kTargets);
    // The first view of a process is sized before the engine's device exists.
    HoldDeviceSizeToTheEngine();
    if (!CreatePresentableTarget(m_window.deviceSize))
        return false;

    m_engineColor = ReleaseGPUHeapWithRetry(m_window.deviceSize);
    if (m_engineColor)
        m_engineDepth = AcquireWithRetry([this] { return AcquirePresentTarget(m_window.deviceSize, EFormat::D24S8); });
    if (!m_engineDepth) {
        ReleaseScreenTargets();
        // Multisampling goes first, as where the presentable target is refused: a count that the card cannot make at
        // all is refused here alone on Direct3D 12, whose swap chain of the device layer takes no samples.
        if (std::exchange(Global().sampleCount, 1) != 1)
            return create_screen_targets();
        return false;
    }
    m_targetSize = SizeOf(*m_engineColor);
    WrapScreenTargets();
    // Fewer samples than asked for, where memory was short.
    Global().Renderers().SetTargetSampleCount(m_engineColor->Description().sampleCount);

    VX_Driver* const previousDriver = record.currentDriver;
    DrawToTarget({&m_engineColor, 1}, m_engineDepth, /*keepContents=*/false);

    record.engine.Post([](Devices::AVirtualDevice& engine) { engine.ResetTargets(); });
    // That reset leaves the engine scissoring to the whole target: a box kept from before would make the next clip of
    // the same box look applied already, and its primitives would be drawn unclipped.
    ForgetScissorBox();
    BindDefaultStates();
    ClearTargets(EClear::Color | EClear::Depth | EClear::Stencil,
                 m_windowRendition ? ToColor(m_windowRendition->window_color()) : Devices::Color{0, 0, 0, 1});

    // Closing the frame sends all of this on its way.
    if (Global().CloseDeviceFrame())
        Global().OpenDeviceFrame();
    if (m_renderOffscreen)
        RestoreCurrentDriver(previousDriver);
    return true;
}

/// An offscreen picture is made beside the one shown, which stays the current one. Its targets are let go once
/// cleared: the record names a bound target only of the driver it names, whose copies and read-backs take that target
/// for their own, and whose queued work is drawn into it before another driver binds.
void VX_Driver::RestoreCurrentDriver(VX_Driver* previousDriver) {
    VX_DeviceRecord& record = Record();
    if (previousDriver == this)
        return;
    if (record.currentTarget) {
        record.engine.PostTargetSetup({}, nullptr);
        record.currentTarget = nullptr;
    }
    record.currentDriver = previousDriver;
}

void VX_Driver::BindDefaultStates() {
    RenderStateBlock& state = Record().renderState;
    state.ReleaseRenderStates();
    Record().engine.PostRasterizerState(state.AcquireRasterizerState());
    Record().engine.Post([blend = Ref(state.AcquireBlendState()),
                          depthStencil = Ref(state.AcquireDepthStencilState())](Devices::AVirtualDevice& engine) {
        engine.SetBlendState(blend);
        engine.SetDepthStencilState(depthStencil);
    });
}

bool VX_Driver::CreateScreenTargetsWithRetry() {
    if (create_screen_targets())
        return true;
    if (Global().IsHQ2DUsable())
        return false;
    // The memory of the other views' targets is given back for this one's, but for a view whose picture is open, which
    // goes on drawing into its own once this one's is done.
    for (VX_Driver_Core* driver : Global().LiveDrivers()) {
        if (driver == this || !driver->HasOpenPicture())
            driver->recreate_swap_chain(SwapChainRelease::kTargets);
    }
    return create_screen_targets();
}

/// The device layer needs them for the 2D pipeline, and for the copy into its own swap chain.
void VX_Driver::WrapScreenTargets() {
    Engine::BGDeviceInterface* device = Record().DeviceLayer();
    if (!device || !(Global().SupportsHQ2D() || UsesDeviceLayerSwapChain()))
        return;
    m_colorTarget = WrapColorTarget(*device, m_engineColor);
    m_depthTarget = WrapDepthTarget(*device, m_engineDepth);
    m_dirty.Set(Dirty::Targets);
}

bool VX_Driver::create_offscreen_target(int32_t width, int32_t height) {
    release_offscreen_target();
    Engine::BGDeviceInterface* device = Record().DeviceLayer();
    if (!device)
        return false;
    const Ref<ATarget> mask =
        Record().engine->Caches().Targets().AcquireTarget(SurfaceOf({width, height}, EFormat::R8Signed, 1));
    if (!mask)
        return false;

    m_offscreen.instance = MakeRef<Devices::TextureInstance>(mask);
    m_offscreen.wrapped = WrapColorTarget(*device, mask);
    m_offscreen.texture = WrapTexture(*device, *m_offscreen.instance);
    return m_offscreen.wrapped && m_offscreen.texture;
}

Engine::BGTarget* VX_Driver::OutsideSectionClipMask() {
    // Beside a multisampled screen the mask would bind nothing at all, and the region would mark no stencil either.
    return m_engineColor && m_engineColor->Description().sampleCount > 1 ? nullptr : offscreen_target();
}

void VX_Driver::release_offscreen_target() {
    if (m_offscreen.instance)
        ReleaseTarget(m_offscreen.instance->Target());
    m_offscreen = {};
}

void VX_Driver::copy_region(const ZT_Int_XY& lower, const ZT_Int_XY& upper) {
    VX_Driver_Core::copy_region(lower, upper);
    if (Configuration().UsesLinkedListTransparency())
        OrderDeviceLayerWork();
}

void VX_Driver::OrderDeviceLayerWork() {
    Global().Renderers().Device().FlushCommands(true);
    SyncDrawThread();
}

// Binding

void VX_Driver::DrawToTarget(std::span<const Ref<ATarget>> colorTargets, const Ref<ATarget>& depthTarget,
                             bool keepContents) {
    VX_DeviceRecord& record = Record();
    // What another driver has queued belongs to the targets it bound, which are bound still: it draws before they go.
    if (VX_Driver* const previous = record.currentDriver; previous && previous != this)
        previous->flush(true);
    flush(true);
    if (std::exchange(record.currentDriver, this) != this) {
        m_dirty.Set(kAllDirty);
        // The view stamp is that of another driver's draw context.
        record.viewStamp = 0;
    }
    // The stencil of the target now bound holds no region that the record knows of.
    record.clipStamp = 0;

    record.currentTarget = colorTargets.empty() ? nullptr : colorTargets.front().Get();
    // The layer is merged over the picture later by what it covers of each pixel.
    record.renderState.blendCoverageAlpha = IsLayerBound();
    if (!record.currentTarget || !VX_Global::IsEnabled()) {
        m_window.deviceSize = {};
        return;
    }
    // While the engine has released its resources nothing is bound, and the restore binds the screen's targets again.
    // The device size stays that of the targets: at none, the next picture would take it for the window's new size
    // and ask for targets of no size, which no device makes, and that refusal resets every view for good.
    if (record.resourcesReleased) {
        m_window.deviceSize = SizeOf(*record.currentTarget);
        return;
    }

    const bool intoSection = m_drawingLongTermData && Configuration().UsesLinkedListTransparency();
    const bool layer = IsLayerBound();
    const bool screen = !colorTargets.empty() && colorTargets.front() == m_engineColor;
    // While the host draws incrementally the engine path draws into the layer, within a section too, for the host to
    // merge. On Direct3D 11 the engine's own clears and frame openings within a section act on the targets it was last
    // given, which after drawing incrementally are the layer's: a new run of draw-order depths would clear the
    // layer's depth and leave the window's, so that a merge of the layer after it would still meet what the picture
    // held before the run, as it would not outside the section, and a view's change would bind the layer in place of
    // the section's targets. So it is given the window's, and the section's are bound over them.
    const bool fromLayer = std::exchange(m_engineHoldsLayer, false) && screen;
    if (intoSection && screen && !record.IsDirect3D12()) {
        record.engine.PostTargetSetup(colorTargets, depthTarget);
        // A camera's surfaces write nothing into the lists: back from the layer its view is applied again, which
        // leaves the engine's own target bound for them.
        if (fromLayer)
            record.viewStamp = 0;
    }
    if (intoSection) {
        // The section's targets have one sample a pixel, and Direct3D 11 binds no target at all beside targets of
        // another count: a multisampled one is left out.
        const auto wrap = [&](size_t index) {
            const bool fits = index < colorTargets.size() && colorTargets[index] &&
                              colorTargets[index]->Description().sampleCount <= 1;
            return WrapColorTarget(*record.DeviceLayer(), fits ? colorTargets[index] : nullptr);
        };
        Global().TransparencyManager()->BindScreenTargetsWithOIT(Serial(), wrap(0), wrap(1));
    }
    // On Direct3D 12 only the 2D pipeline draws a section into the lists; the engine path draws it into the engine's
    // targets, which would otherwise stay those bound before when the screen's are bound again: after drawing
    // incrementally, the layer's, which the host no longer merges. The layer's are the engine's on both APIs.
    if (!intoSection || layer || (record.IsDirect3D12() && screen))
        record.engine.PostTargetSetup(colorTargets, depthTarget);
    m_engineHoldsLayer = layer;
    // Binding makes the whole target the engine's viewport. The view applied before is otherwise still current, so
    // the next draw puts its own viewport back: a camera's, one pixel short of the window, or a part of it.
    m_forceViewUpdate = true;

    // While the layer may hold something to merge, the screen's depth is what it is merged against.
    if (depthTarget && !keepContents && !m_incrementalBound) {
        ClearTargets(EClear::Depth | EClear::Stencil, {});
        ForgetStencilClip();
    }
    m_window.deviceSize = SizeOf(*record.currentTarget);
}

void VX_Driver::RedrawIncremental() {
    const VX_DeviceRecord& record = Record();
    if (m_drawsIncrementally && !m_shadowMapTarget) {
        const bool remade = !m_incremental || !m_incremental->Target(IncrementalSlot::kColor);
        if (!m_incremental)
            m_incremental = std::make_unique<VX_IncrementalTargets>(*this);
        // After a release of the targets the layer is made again; without it, the picture is drawn as usual.
        if (m_incremental->EnsureAll()) {
            const Ref<ATarget>& color = m_incremental->Target(IncrementalSlot::kColor);
            // A section begun while the layer is bound binds targets of its own in its place, for the 2D pipeline
            // and, on Direct3D 11, for the engine path too: the layer is bound again for what is drawn into it.
            if (record.currentTarget != color.Get() || record.currentDriver != this ||
                std::exchange(m_longTermBegun, false))
                BindLayerDrawTargets();
            // Made again, it starts as switching drawing incrementally on starts it: what is drawn into it from here
            // on is merged, or the host would lose all it draws incrementally after a resize.
            if (remade)
                m_incrementalBound = true;
            return;
        }
    }
    BindScreenTargets();
}

void VX_Driver::BindScreenTargets() {
    const VX_DeviceRecord& record = Record();
    const bool bound = m_engineColor == record.currentTarget && record.currentDriver == this;
    if (m_shadowMapTarget || !m_engineColor || (bound && !m_longTermBegun))
        return;

    // A transparency section binds targets of its own, but leaves the depth as it should be. So does a picture of
    // another driver nested in this one's: what this picture drew before it, its depth too, is drawn on.
    const bool returning = std::exchange(m_longTermBegun, false) || m_pictureUnderway;
    DrawToTarget({&m_engineColor, 1}, m_engineDepth, /*keepContents=*/returning);
    RestoreScissorBox();
}

void VX_Driver::draw_depth_pass() {
    if (!m_engineColor)
        return;
    // After a section the window's depth is the picture's, which a merge of the layer meets later.
    EndSectionRunInWindowDepth();
    DrawToTarget({&m_engineColor, 1}, m_engineDepth, /*keepContents=*/false);
    // Binding scissors the engine to the whole target while the record keeps the box of the last clip: it is put back,
    // as every return to the screen's targets puts it back, or the next primitive under that clip, as the next
    // picture's first after a shadow pass, would find it applied already and be drawn unclipped.
    RestoreScissorBox();
}

}  // namespace Brivant::Graphics
