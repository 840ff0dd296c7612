// Establishing the 2D device: its options, its drawing level, its device and its screen targets.
#include <cwchar>
#include <stdexcept>

#include "actions2d/action_table.h"
#include "actions2d/image_cache.h"
#include "base/draw_thread_queue.h"
#include "driver/driver_2d.h"
#include "driver/option_table.h"
#include "engine/device_factory.h"
#include "hq2d/driver_draw_context.h"
#include "hq2d/renderer_set.h"
#include "retained/renderer_holder.h"

namespace Brivant::Graphics {
namespace {

using namespace Engine;
using HQ2D::HQLevel;

int64_t DefaultStatusQueryCallback(void*, const int32_t*) {
    return 0;
}

DeviceApiKind ApiOfVirtualDevice(const std::wstring& name) {
    constexpr struct {
        const wchar_t* name;
        DeviceApiKind api;
    } kDevices[] = {{L"SWDx12", DeviceApiKind::SoftwareD3D12},
                    {L"SWDx11", DeviceApiKind::SoftwareD3D11},
                    {L"Dx12", DeviceApiKind::D3D12}};

    for (const auto& device : kDevices) {
        if (_wcsicmp(name.c_str(), device.name) == 0)
            return device.api;
    }
    return DeviceApiKind::D3D11;
}

}  // namespace

void VX_Driver_2D::RegisterDriverOptions(ZT_Option_Table& table) {
    const ZT_Option vocabulary[] = {
        {"Window ID", nullptr},
        {"Context ID", nullptr},
        {"Device Size", ZT_Int_XY{1280, 720}},
        {"Virtual Device", ZT_String()},
        Offer(Options::BlitGlyph, FreeTypeBlitGlyphFuncCallback<HQ2D::HQAdvanced>),
        {"Driver THIS", static_cast<ZT_Device_Data*>(this)},
        {"Driver Status Callback", nullptr},
        {"Driver Status Callback Tramel", &DefaultStatusQueryCallback},
        Offer(Options::SetLogicalBound, SetLogicalBoundCallback),
        Offer(Options::SetViewport, SetViewportCallback),
        {"Window ID As Device", true},
        Offer(Options::Flush, FlushCallback),
    };
    for (const ZT_Option& option : vocabulary)
        table.add(option);
}

void VX_Driver_2D::DeclareOptionNames(ZT_Option_Table& table) {
    for (const char* name : {Options::BlitGlyph.name, Options::SetLogicalBound.name, Options::SetViewport.name})
        table.add({name, nullptr});
}

void VX_Driver_2D::SetViewportCallback(ZT_Device_Data* device, const VX_Viewport& viewport) {
    if (!device)
        return;
    VX_Driver_2D& driver = Of(*device);
    driver.current_renderer_options().set_window_origin(viewport.hostOrigin);
    driver.current_renderer_options().set_window_size(viewport.size);

    const IntPoint origin{viewport.driverOrigin.x, viewport.driverOrigin.y};
    const IntSize size{viewport.size.x, viewport.size.y};
    if (origin == driver.m_window.origin && size == driver.m_window.size)
        return;

    driver.m_window.origin = origin;
    driver.m_window.size = size;
    driver.m_dirty.Set(Dirty::Viewport);
    // The clip is relative to the window rectangle, and moves with it.
    driver.m_clip.serial = 0;
    driver.ForgetStencilClip();
}

void VX_Driver_2D::FlushCallback(const ZT_Device_Handle* handle) {
    if (handle && handle->device)
        handle->device->flush(true);
}

int32_t VX_Driver_2D::establish() {
    m_dirty.Set(kAllDirty);
    int32_t result = kEstablished;
    WithDrawingLevel(Configuration().level, [&]<class Level>(Level) { result = EstablishLevel<Level>(); });
    return result;
}

template <class Level>
int32_t VX_Driver_2D::EstablishLevel() {
    m_level = std::make_shared<HQDrawingDriver<Level>>();
    // Fallback too, as the 3D device's does: the retained buckets take the view's state through these, and without
    // them a bucket drawn by handle would go by the logical window, clip and targets that the context held before.
    m_syncRendition = &DrawingDevice::HQSyncRendition<Level>;
    m_syncState = &DrawingDevice::HQSyncState<Level>;
    if (!VX_Global_Core::IsEnabled())
        return kEstablishFailed;
    if constexpr (Level::kLevel != HQLevel::Fallback)
        offered_options().set(Options::BlitGlyph.name, &FreeTypeBlitGlyphFuncCallback<Level>);

    if (!Start<Level>()) {
        reset();
        return kEstablishFailed;
    }

    if (auto* variable = OptionValue(current_options(), "Driver Status Callback").as_pointer<VX_StatusCallback*>())
        *variable = &DefaultStatusQueryCallback;

    InstallTargetActions();
    if (m_hq2dAvailable)
        InstallDrawActions<Level>(*this);
    else
        InstallNoOpPrimitives();
    return kEstablished;
}

template <class Level>
bool VX_Driver_2D::Start() {
    uint8_t changes = 0;
    if (!ReadWindowAndScale(changes) || !CreateDeviceForWindow())
        return false;
    FollowProcessDevice();

    ReadDpiScale();
    options_changed(changes);
    if constexpr (Level::kLevel == HQLevel::Advanced) {
        AllocateTransparencyBuffers();
        ReadLineFadingOptions();
    }
    if constexpr (Level::kLevel != HQLevel::Basic)
        ReadGaussOptions();
    return EnsureScreenTargets();
}

/// A refusal does not fail the establish: the level then draws without per-pixel transparency.
void VX_Driver_2D::AllocateTransparencyBuffers() {
    VX_Global_Core& global = Global();
    if (!global.configuration.HasTransparencyBuffers()) {
        global.configuration.transparencyOverflow =
            !m_level->AcceptMemoryBudget(global.memoryFigures.dedicated, global.memoryFigures.shared);
    }
}

bool VX_Driver_2D::options_changed(uint8_t& changes) {
    NoteOptionChanges(changes);
    if (!m_level || !m_device)
        return false;

    if (Global().levelChanged && IsEstablished())
        m_device->OnDeviceReestablished();
    ShutDownChangedLevel();
    StartLevel(m_device);
    return m_hq2dAvailable;
}

bool VX_Driver_2D::HasWindowlessTarget() const {
    return OptionValue(offered_options(), "Context ID").as_pointer() != nullptr;
}

void* VX_Driver_2D::HandedNativeDevice() const {
    const ZT_Option* asDevice = current_options().find("Window ID As Device");
    const bool ownDevice = asDevice && !asDevice->value().as_bool();
    return ownDevice ? nullptr : OptionValue(offered_options(), "Window ID").as_pointer();
}

DeviceApiKind VX_Driver_2D::RequestedApi() const {
    return ApiOfVirtualDevice(OptionValue(current_options(), "Virtual Device").as_string());
}

bool VX_Driver_2D::CreateDeviceForWindow() {
    return create_virtual_device(HandedNativeDevice());
}

bool VX_Driver_2D::create_virtual_device(void* window) {
    return m_device || CreateDevice(window, RequestedApi());
}

// A view made before any 3D device was established has no process device to take, and makes a device of its own; the
// first 3D device then starts the renderers again on the engine's device. Kept, the view's own device left its targets
// out of the renderers' reach: its pictures showed the window colour alone, and on Direct3D 11 the renderers' context
// held its targets bound after its device went, so that the next swap chain resized on that context faulted.
void VX_Driver_2D::FollowProcessDevice() {
    if (!m_device)
        return;
    GIAutoPtrT<BGDeviceInterface> device = ProcessDevice(HandedNativeDevice());
    if (!device || device.Get() == m_device.Get())
        return;
    // Every target of the view belongs to the device that it leaves, its swap chain too; and so do the images' copies
    // made while the renderers drew there, which no one can draw now.
    recreate_swap_chain(SwapChainRelease::kTargets);
    HQImageDataCache_2D::DropCopiesOn(CachedImages(), *m_device);
    m_device = std::move(device);
}

bool VX_Driver_2D::select_device_api(const wchar_t* apiName) {
    const bool direct3D12 = apiName && std::wcscmp(apiName, L"Dx12") == 0;
    return m_device || CreateDevice(nullptr, direct3D12 ? DeviceApiKind::D3D12 : DeviceApiKind::D3D11);
}

/// Every driver of the process draws through the one set of renderers, which works on one device at a time and starts
/// again on the device of the view that draws. So a view that brings no device of its own takes the device that the 3D
/// devices draw on, whichever API it names, or while there is none the one that the renderers run on; and so does a
/// view handed the native device that one of those draws on, as by "Get GPU Device": on a device of its own, even one
/// over the same native device, the renderers would start again at every turn between the two. A view handed another
/// native device gets none here, and draws on that one.
Engine::GIAutoPtrT<Engine::BGDeviceInterface> VX_Driver_2D::ProcessDevice(void* nativeDevice) {
    const RMRendererSet& renderers = Global().Renderers();
    for (Engine::BGDeviceInterface* device :
         {Global().EngineDeviceLayer(), renderers.IsStarted() ? &renderers.Device() : nullptr}) {
        if (device && (!nativeDevice || device->DrawsOn(nativeDevice)))
            return Engine::GIAutoPtrT<Engine::BGDeviceInterface>(device);
    }
    return nullptr;
}

bool VX_Driver_2D::CreateDevice(void* nativeDevice, DeviceApiKind api) {
    m_device = ProcessDevice(nativeDevice);
    try {
        if (!m_device)
            m_device = SelectDevice(nativeDevice, api);
    } catch (const std::logic_error&) {
        // A setting that the device reads is no number (`VX_TEAR`): no device, and nothing thrown into the host.
    }
    if (!m_device)
        return false;

    m_screenFormat = BGPixelFormat::R8G8B8A8Unorm;
    DrawThreadQueue& queue = GetDrawThreadQueue();
    queue.Rearm();
    // By the device drawn on, which may be of another API than the one named. The queue is the process's, and the
    // engine's device posts to it too: beside an engine's device of the other API, the thread stays off.
    const auto direct3D12 = [](const BGDeviceInterface& device) { return device.GetApiName()->Text() == L"Dx12"; };
    const BGDeviceInterface* engine = Global().EngineDeviceLayer();
    queue.SetDrawThreadEnabled(direct3D12(*m_device) && (!engine || direct3D12(*engine)));
    return true;
}

void VX_Driver_2D::recreate_swap_chain(int32_t mode) {
    if (m_device)
        m_device->Finish();

    if (mode >= SwapChainRelease::kTargets && m_device) {
        Global().ReleaseDriverTransparency(*this);
        m_targetsStale = true;
        m_savedDepth = nullptr;
        m_presentableTarget = nullptr;
        m_colorTarget = nullptr;
        m_readBackTexture = nullptr;
        m_depthTarget = nullptr;
    }
    if (mode >= SwapChainRelease::kLevel && m_level) {
        m_level->ReleaseTransparencyBuffers();
        m_level->Shutdown();
    }
}

bool VX_Driver_2D::EnsureScreenTargets() {
    const bool forTransparency = Configuration().HasTransparencyBuffers();
    const bool sameMode = std::exchange(m_targetsMadeForTransparency, forTransparency) == forTransparency;
    const bool reusable = m_depthTarget && m_presentableTarget && m_colorTarget && sameMode && !m_targetsStale;
    if (reusable && m_targetSize == m_window.deviceSize)
        return true;

    // An open picture goes on into the targets that it bound, which hold what it drew so far: the next picture makes
    // them again. The level's transparency targets are made now, since the rest of the picture draws with them.
    const bool bound = m_depthTarget && m_presentableTarget && m_colorTarget && m_targetSize == m_window.deviceSize;
    if (HasOpenPicture() && bound) {
        m_dirty.Set(kAllDirty);
        ForgetStencilClip();
        const bool prepared = PrepareTransparencyTargets();
        m_targetsStale = true;
        return prepared;
    }

    // What is pending belongs to the old targets. The viewport and the clip are cut to the device size, and the render
    // mode depends on which targets there are.
    flush(true);
    m_dirty.Set(kAllDirty);
    ForgetStencilClip();

    if (reusable)
        return ResizeScreenTargets() && PrepareTransparencyTargets();

    // Wine's Direct3D 11 draws through OpenGL contexts that live on the swap chain's window. When a swap chain is
    // destroyed and another made on the same window, the old contexts are torn down on its worker thread while the
    // new ones start, and now and then the device is left with a context that it cannot make current: from then on
    // it drops draws and clears without an error, so that the first picture at a new level lost primitives. Only the
    // drawing targets depend on the level, so the window's swap chain is kept and only fitted to the window.
    GIAutoPtrT<BGTarget> swapChain = KeepableSwapChain();
    recreate_swap_chain(SwapChainRelease::kTargets);
    m_presentableTarget = std::move(swapChain);
    const bool presentable = m_presentableTarget ? FitSwapChain() : CreatePresentableTarget();
    return presentable && CreateScreenTargets() && PrepareTransparencyTargets();
}

GIAutoPtrT<BGTarget> VX_Driver_2D::KeepableSwapChain() const {
    const BGTargetDesc* desc = m_presentableTarget ? m_presentableTarget->Desc() : nullptr;
    return m_windowId && desc && desc->window == m_windowId ? m_presentableTarget : nullptr;
}

BGTargetDesc VX_Driver_2D::SwapChainDesc() const {
    BGTargetDesc swapChain(DeviceSizedTarget());
    swapChain.window = m_windowId;
    swapChain.bufferCount = 2;
    return swapChain;
}

bool VX_Driver_2D::FitSwapChain() {
    const BGTargetDesc& current = *m_presentableTarget->Desc();
    const BGTargetDesc wanted = SwapChainDesc();
    if (current.width == wanted.width && current.height == wanted.height && current.format == wanted.format)
        return true;
    return m_device->ResizeSwapChain(&wanted, m_presentableTarget);
}

BGTargetFields VX_Driver_2D::DeviceSizedTarget() const {
    return {.width = static_cast<uint32_t>(m_window.deviceSize.width),
            .height = static_cast<uint32_t>(m_window.deviceSize.height),
            .format = m_screenFormat};
}

bool VX_Driver_2D::ResizeScreenTargets() {
    m_colorTarget = nullptr;
    m_depthTarget = nullptr;

    const BGTargetDesc swapChain = SwapChainDesc();
    if (!m_device->ResizeSwapChain(&swapChain, m_presentableTarget) || !CreateScreenTargets())
        return false;

    // The context and the device let go of the old targets now rather than at the next primitive.
    if (const RMRendererSet& renderers = Global().Renderers(); renderers.IsStarted()) {
        VX_BGDrawContext& context = renderers.Context();
        PushTargets(context);
        // Chosen again, for the new size, before the next section draws.
        context.tracked.oitZBuffer.Set(nullptr);
        m_dirty.Clear(Dirty::Targets);
        context.CommitChanges();
        context.PrepareFrame(renderers.Set().Table());
    }
    BGTarget* const colorTargets[] = {m_colorTarget};
    m_device->SetTargets(colorTargets, m_depthTarget);
    m_device->CommitTargets();
    Global().NoteTargetsBoundBy(*this);
    return true;
}

bool VX_Driver_2D::CreatePresentableTarget() {
    if (m_windowId) {
        BGTargetDesc swapChain(DeviceSizedTarget());
        swapChain.window = m_windowId;
        return m_device->CreateTarget(&swapChain, m_presentableTarget);
    }

    void* nativeSwapChain = OptionValue(offered_options(), "Context ID").as_pointer();
    if (!nativeSwapChain || !m_device->CreateSwapChain(nativeSwapChain, m_presentableTarget))
        return false;
    m_screenFormat = m_presentableTarget->Desc()->format;
    return true;
}

bool VX_Driver_2D::CreateScreenTargets() {
    const BGTargetDesc color(DeviceSizedTarget());
    const BGZBufferDesc depth(color.width, color.height);
    const uint32_t rowPitch = BytesPerPixel(m_screenFormat) * color.width;
    const BGTextureDesc readBack({.format = m_screenFormat,
                                  .width = color.width,
                                  .height = color.height,
                                  .depth = 1,
                                  .rowPitch = rowPitch,
                                  .slicePitch = rowPitch * color.height,
                                  .usage = BGUsage::Readback,
                                  .cpuAccess = BGCpuAccess::Read});

    m_readBackTexture = nullptr;
    if (!m_device->CreateTarget(&color, m_colorTarget) || !m_device->CreateZBuffer(&depth, m_depthTarget)) {
        m_colorTarget = nullptr;
        m_presentableTarget = nullptr;
        return false;
    }
    // Without this one the device still draws; it only cannot read back.
    m_device->CreateTexture(&readBack, m_readBackTexture);
    m_targetSize = m_window.deviceSize;
    return true;
}

bool VX_Driver_2D::PrepareTransparencyTargets() {
    if (Configuration().geometry.Has(HQGeom::NoTransparency)) {
        Global().ReleaseDriverTransparency(*this);
    } else {
        const BGTargetFields size = DeviceSizedTarget();
        if (!Global().PrepareDriverTransparency(*this, size.width, size.height))
            return false;
        AttachDrawHandle();
    }
    m_targetsStale = false;
    return true;
}

bool VX_Driver_2D::create_offscreen_target(int32_t width, int32_t height) {
    const BGTargetDesc mask({.width = static_cast<uint32_t>(width),
                             .height = static_cast<uint32_t>(height),
                             .format = BGPixelFormat::R8Snorm});
    release_offscreen_target();
    return m_device && m_device->CreateTarget(&mask, m_offscreenTarget) &&
           m_device->CreateTexture(nullptr, m_offscreenTexture, nullptr, m_offscreenTarget);
}

void VX_Driver_2D::release_offscreen_target() {
    m_offscreenTarget = nullptr;
    m_offscreenTexture = nullptr;
}

}  // namespace Brivant::Graphics
