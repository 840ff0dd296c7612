// Establishing the 3D device: its window, its graphics API, its drawing level, and the options that it reads.
#include <d3d9.h>
#include <qrn/globals.h>
#include <qrn/object_model.h>

#include <chrono>
#include <thread>
#include <type_traits>

#include "actions2d/draw_actions.h"
#include "base/module_instance.h"
#include "device3d/driver_3d.h"
#include "device3d/host_interface_3d.h"
#include "device3d/settings_3d.h"
#include "device3d/shared_targets.h"
#include "driver/option_table.h"

namespace Brivant::Graphics {
namespace {

namespace PAL = Vornhelm::Brivant::PAL;
using HQ2D::HQLevel;
using QRN::Objects::ObjModel;

constexpr int kDeviceWaits = 128;
constexpr std::chrono::milliseconds kDeviceWaitInterval{128};
/// The longest side of an offscreen picture on a card with little memory.
constexpr int32_t kSmallCardOffscreenSide = 1024;
/// A card with no more memory of its own than this draws on the system's as well.
constexpr uint64_t kIntegratedCardBytes = 256 << 20;

/// The remote desktop's display driver stands in for the card, without its acceleration.
bool IsRemoteDesktop(const Devices::AVirtualDevice& device) {
    static const bool remote = [&] {
        const std::wstring driver = device.Adapter().driver;
        return SameLetters(driver.substr(0, driver.find(L':')), L"RDPDD.dll");
    }();
    return remote;
}

uint64_t Direct3D12MemoryLimit(GpuMemoryFigures memory) {
    const bool integrated = memory.dedicated <= kIntegratedCardBytes;
    const uint64_t bytes = integrated ? memory.dedicated + memory.shared : memory.dedicated;
    const float limit = float(bytes) * Settings3D::GpuMemoryFraction().value_or(integrated ? 0.5f : 0.8f);
    return static_cast<uint64_t>(std::min(limit, float(QRN::Objects::kNoMemoryLimit)));
}

/// Only Direct3D 12 leaves it to the application to stay within the card's memory.
void LimitEngineMemory(GpuMemoryFigures memory, bool direct3D12) {
    const uint64_t limit = direct3D12 ? Direct3D12MemoryLimit(memory) : QRN::Objects::kNoMemoryLimit;
    ObjModel::GPUMemoryLimit(limit);
    ObjModel::MemoryMonitor().DeviceMemoryLimit(limit);
    if (direct3D12) {
        ObjModel::Thresholds(
            {.lowMemory = 0.7f, .freeCrawlPercent = 50.0f, .highPressure = Settings3D::GpuHighPressureFraction()});
    }
}

}  // namespace

int32_t VX_Driver::establish() {
    m_dirty.Set(kAllDirty);
    int32_t result = kEstablished;
    WithDrawingLevel(Configuration().level, [&]<class Level>(Level) {
        // Fallback keeps its state as Advanced does.
        using SyncLevel = std::conditional_t<Level::kLevel == HQLevel::Fallback, HQ2D::HQAdvanced, Level>;
        m_level = std::make_shared<HQDrawingDriver<Level>>();
        m_syncRendition = &DrawingDevice::HQSyncRendition<SyncLevel>;
        m_syncState = &DrawingDevice::HQSyncState<SyncLevel>;
        m_drawStrip = &Graphics::DrawPolytriangle<SyncLevel, ZT_Point>;
        m_levelDrawsLists = std::is_same_v<SyncLevel, HQ2D::HQAdvanced>;
        result = StartDeviceHQ<Level>();
    });
    return result;
}

template <class Level>
int32_t VX_Driver::StartDeviceHQ() {
    if (!VX_Global::IsEnabled())
        return kEstablishFailed;

    VX_Global& global = Global();
    global.ApplyGeometryOption();

    uint8_t changes = 0;
    if (!ReadWindowAndScale(changes) || !SelectApiAndWaitForDevice() || !VX_Global::IsEnabled())
        return kEstablishFailed;
    // A device of another API reads the geometry flags again: on the first device on Direct3D 12, say.
    global.ApplyGeometryOption();
    ReadDpiScale();

    const std::lock_guard lock(global.frameMutex);
    Record().viewStamp = 0;
    m_viewDirty = true;
    // So that a level started here makes its pipelines for the targets that it will draw into.
    global.Renderers().SetTargetSampleCount(RequestedSampleCount());
    options_changed(changes);
    if constexpr (Level::kLevel == HQLevel::Fallback || Level::kLevel == HQLevel::Advanced) {
        ReadGpuMemoryBudget(changes);
        ReadLineFadingOptions();
    }
    if constexpr (Level::kLevel != HQLevel::Basic)
        ReadAntiAliasingType();
    if (!ReadStartupOptions())
        return kEstablishFailed;

    if constexpr (Level::kLevel == HQLevel::Basic || Level::kLevel == HQLevel::Medium) {
        // These levels draw no per-pixel lists; their toggles say so at every primitive, and what a level drawn before
        // left must not reach what comes before the first.
        m_transparencyAllowed = m_transparencyActive = false;
    }
    InstallDrawActions<Level>();
    // Otherwise the host keeps its own routines for them, which hand a shell or a strip to the 2D records.
    if (!OptionValue(current_options(), "Disable 3d").as_bool())
        Install3DActions();
    return kEstablished;
}

// The window

bool VX_Driver::window_id_changed() {
    // A window that the host destroyed counts as none: the view then draws into a dummy view of its own, as one given
    // no window does, rather than make targets for a window that cannot take them and reset every view.
    void* window = SelectDrawWindow(LiveWindow(device_options().window_id));
    if (!window)
        window = KeptDummyView();
    if (!window)
        window = create_dummy_view();
    // A swap chain stays with the window that it was made for.
    if (std::exchange(m_windowId, window) != window)
        m_targetsStale = true;
    return window != nullptr;
}

void* VX_Driver::SelectDrawWindow(void* window) {
    const ZT_Option* api = current_options().find("Virtual Device");
    if (!api)
        return window;

    const std::wstring apiName = api->value().as_string();
    const bool flipMode = SameLetters(apiName, L"dx12") || SameLetters(apiName, L"swdx12");
    if (m_flipView && (!flipMode || m_flipView->Parent() != window)) {
        // The child window goes with its view and has no next driver: the swap chain that presented into it, which
        // the engine keeps once it is given back, goes first. On either API, since a view that asked for Direct3D 12
        // and fell over to Direct3D 11 presents into its child there too.
        recreate_swap_chain(SwapChainRelease::kTargets);
        ReleaseHeapKeptForWindows();
        m_flipView.reset();
    }
    if (!flipMode || !window)
        return window;

    if (!m_flipView)
        m_flipView = PAL::ChildDXGIFlipModeView::Create(static_cast<HWND>(window));
    const auto* palette = OptionValue(current_options(), "Palette").as_pointer<const VX_Palette>();
    if (palette && palette->count > 0)
        SetViewBackground(palette->colors[0]);
    return m_flipView && m_flipView->Window() ? m_flipView->Window() : window;
}

void VX_Driver::SetViewBackground(ZT_RGB32 color) {
    const COLORREF background = RGB(color.r, color.g, color.b);
    if (!m_flipView || m_flipView->BackgroundColor() == background)
        return;
    m_flipView->SetBackgroundColor(background);
    m_flipView->BackgroundColorChanged();
}

// A view that the host keeps without a window is established again and again; each time a new window (and with it a
// new swap chain) piled up until the view went. The one that it draws into serves while it has the window's size.
HWND VX_Driver::KeptDummyView() const {
    if (m_dummyViews.empty() || m_windowId != m_dummyViews.back() || !IsWindow(m_dummyViews.back()))
        return nullptr;
    RECT client{};
    if (!GetClientRect(m_dummyViews.back(), &client) || client.right != m_window.size.width ||
        client.bottom != m_window.size.height)
        return nullptr;
    return m_dummyViews.back();
}

void* VX_Driver::create_dummy_view() {
    const HWND view = PAL::CreateDummyView(m_window.size.width, m_window.size.height, ModuleInstance(), this);
    if (view)
        m_dummyViews.push_back(view);
    return view;
}

void VX_Driver::resize(uint8_t& changes) {
    VX_Driver_Core::resize(changes);
    HoldDeviceSizeToTheEngine();
    m_renderOffscreen = OptionValue(current_options(), "Render Offscreen").as_bool();
    m_plotting = OptionValue(current_options(), "Plotting").as_bool();

    if (m_renderOffscreen && Global().limitOffscreenSize) {
        for (const auto side : {&IntSize::width, &IntSize::height}) {
            if (m_window.size.*side > kSmallCardOffscreenSide)
                m_window.size.*side = m_window.deviceSize.*side = kSmallCardOffscreenSide;
        }
    }
    if (m_flipView)
        m_flipView->Resize(m_window.deviceSize.width, m_window.deviceSize.height);
    m_resizedTo = m_window.deviceSize;
    // An open picture goes on into the targets that it bound, at their size; the next picture takes the new one.
    const VX_DeviceRecord& record = Record();
    if (HasOpenPicture() && record.currentDriver == this && record.currentTarget)
        m_window.deviceSize = SizeOf(*record.currentTarget);
}

// The device and the level

bool VX_Driver::select_device_api(const wchar_t* apiName) {
    if (Record().SetApiName(apiName ? apiName : L""))
        return Global().RecreateDevices();
    return m_drawContext || setup_device(!Record().engine);
}

bool VX_Driver::SelectApiAndWaitForDevice() {
    if (!select_device_api(OptionValue(current_options(), "Virtual Device").as_string().c_str()))
        return false;
    if (Record().engine && IsRemoteDesktop(*Record().engine.Get()))
        return false;

    for (int wait = 0; wait < kDeviceWaits; ++wait) {
        if (Record().engine && Global().IsDeviceUsable())
            return true;
        std::this_thread::sleep_for(kDeviceWaitInterval);
    }
    return false;
}

bool VX_Driver::options_changed(uint8_t& changes) {
    NoteOptionChanges(changes);
    if (m_level && Record().DeviceLayer())
        StartLevelOnEngineDevice();
    return Global().SupportsHQ2D();
}

// A 2D view opened before any 3D device, or one handed a native device of its own, starts the renderers on its own
// device, where this view's targets are out of their reach: at the same level as that view, every primitive that this
// view gave the 2D pipeline was lost. They are built anew on the engine's device, as at another level.
void VX_Driver::StartLevelOnEngineDevice() {
    const RMRendererSet& renderers = Global().Renderers();
    if (renderers.IsStarted() && &renderers.Device() != Record().DeviceLayer())
        Global().levelChanged = true;
    ShutDownChangedLevel();
    if (!m_shaderCachePath.empty())
        Record().SetPipelineLibraryDirectory(m_shaderCachePath);
    StartLevel(Record().DeviceLayer());
}

// Between this view's establishes, a picture of a 2D view on a device of its own takes the renderers there. One
// comparison a picture while every view draws on the engine's device.
void VX_Driver::BringRenderersToEngineDevice() {
    RMRendererSet& renderers = Global().Renderers();
    if (!m_level || !Record().DeviceLayer() || !renderers.IsStarted() || &renderers.Device() == Record().DeviceLayer())
        return;
    renderers.SetTargetSampleCount(RequestedSampleCount());
    StartLevelOnEngineDevice();
    if (m_levelDrawsLists) {
        uint8_t changes = 0;
        ReadGpuMemoryBudget(changes);
        NoteOptionChanges(changes);
    }
}

/// A refusal does not fail the establish: the level then draws without per-pixel transparency.
void VX_Driver::ReadGpuMemoryBudget(uint8_t& changes) {
    using QRN::Brivant::QRNGlobals;
    VX_Global& global = Global();
    if (global.configuration.HasTransparencyBuffers())
        return;

    const GpuMemoryFigures memory{QRNGlobals::queryDedicatedGPUMemory(0), QRNGlobals::querySharedSystemMemory(0)};
    global.memoryFigures = memory;
    LimitEngineMemory(memory, Record().IsDirect3D12());
    global.configuration.transparencyOverflow = !m_level->AcceptMemoryBudget(memory.dedicated, memory.shared);
    changes |= OptionChange::kTransparency;
}

void VX_Driver::ReadAntiAliasingType() {
    ReadGaussOptions();
    SetAntiAliasing(OptionValue(current_options(), "AAType").as_int());
}

// The start-up options

bool VX_Driver::ReadStartupOptions() {
    if (!EnsureStartupTargets()) {
        reset();
        return false;
    }

    const ZT_Option_Table& options = current_options();
    if (m_renderOffscreen) {
        set_option("Offscreen Width", m_window.size.width);
        set_option("Offscreen Height", m_window.size.height);
    }
    if (Options::Status.In(options))
        set_option(Options::Status.name, &VX_Global::HandleStatusCommand);
    set_option("Force Redraw", &m_forceRedraw);
    ReadHostAddresses();
    WriteCapabilities();

    // Textures made with the other setting are made again as they are next drawn. The material translators take the
    // setting as they are made, so they go too: the materials met from now on are translated with it.
    if (const bool compress = OptionValue(options, "Compress Textures").as_bool();
        compress != Global().compressTextures) {
        Global().caches.ReleaseCachedTextures();
        Record().ClearTranslations(false);
        Global().compressTextures = compress;
    }
    // A shadow map whose image carries nothing of this module's gets its targets now; the host learns of a refusal.
    if (const ZT_Shadow_Map* map = ShadowMapTarget(); map && *map && (*map)->image) {
        const ZT_Cached_Data* cached = (*map)->image->cached_data();
        if (!cached || cached->type_tag() != &VX_Global::kCachedDataTag) {
            (*map)->image->invalidate_cached_data();
            if (!RenderDepthMap())
                return false;
        }
    }
    if (const double scale = OptionValue(options, "Unit Scale").as_double(); scale != m_unitScale) {
        m_unitScale = scale;
        m_unitCode = UnitCodeOfScale(scale);
    }
    // A graphics debugger wants to see every picture drawn in full.
    if (D3DPERF_GetStatus() == 0)
        offered_renderer_options().set_backing_store(true);
    set_option("Virtual Device", Record().ApiName());
    return true;
}

uint32_t VX_Driver::RequestedSampleCount() const {
    const ZT_Option* fullScreen = current_options().find("Full-Screen AntiAliasing");
    if (!fullScreen || !Record().Capabilities().fourSamples)
        return Global().sampleCount;
    return fullScreen->value().as_bool() ? 4 : 1;
}

bool VX_Driver::EnsureStartupTargets() {
    VX_Global& global = Global();
    const uint32_t sampleCount = RequestedSampleCount();

    const bool transparency = !Configuration().geometry.Has(HQGeom::NoTransparency);
    const bool wasForTransparency =
        std::exchange(m_targetsMadeForTransparency, Configuration().HasTransparencyBuffers());
    if (HasScreenTargets() && HasSwapChain() && sampleCount == global.sampleCount &&
        wasForTransparency == transparency && !m_targetsStale)
        return true;

    // An open picture goes on into the targets that it bound, which hold what it drew so far: the next picture makes
    // them again. The level's transparency targets are made now, since the rest of the picture draws with them.
    if (HasOpenPicture() && HasScreenTargets() && HasSwapChain() && sampleCount == global.sampleCount) {
        m_targetsStale = true;
        if (transparency)
            global.PrepareDriverTransparency(*this, m_window.deviceSize.width, m_window.deviceSize.height);
        if (global.IsHQ2DUsable())
            AttachDrawHandle();
        else
            DetachDrawHandle();
        return true;
    }

    if (std::exchange(global.sampleCount, sampleCount) != sampleCount)
        global.caches.InvalidateImageData();
    recreate_swap_chain(SwapChainRelease::kTargets);
    // A new device would pull the ground from under running renderers.
    if (!create_screen_targets() && (global.IsHQ2DUsable() || !global.RecreateDevices() || !create_screen_targets()))
        return false;

    // Without its transparency targets the driver still draws, so a refusal is no failure here.
    if (transparency)
        global.PrepareDriverTransparency(*this, m_window.deviceSize.width, m_window.deviceSize.height);
    m_targetsStale = false;
    if (global.IsHQ2DUsable())
        AttachDrawHandle();
    else
        DetachDrawHandle();
    return true;
}

void VX_Driver::ReadHostAddresses() {
    const auto pointer = [this](const char* name) { return OptionValue(current_options(), name).as_pointer(); };
    const auto flag = [&](const char* name, const bool& otherwise) {
        return pointer(name) ? static_cast<const bool*>(pointer(name)) : &otherwise;
    };
    const auto byte = [&](const char* name) {
        return pointer(name) ? static_cast<const uint8_t*>(pointer(name)) : &kByteSet;
    };

    m_hostFlags = {
        .gooch = flag("HW Gooch Enabled Address", kTrue),
        .phong = flag("HW Phong Enabled Address", kTrue),
        .pixelShader3 = byte("PS3 Enabled Address"),
        .premultipliedUV = byte("Premultiplied UV Data"),
        .drawOrder = flag("Use Draw Order Z Address", kFalse),
    };
    m_fontEngine = static_cast<const VX_FontEngineHolder*>(pointer("Font Engine"));
    m_shadowMapTarget = pointer("Render Shadow Map Target");
    m_shadowMapSet = static_cast<const VX_ShadowMapSet*>(pointer("Shadow Map Set"));
    m_handednessMatrix = static_cast<const ZT_Matrix*>(pointer("Handedness Matrix Address"));

    VX_DeviceRecord& record = Record();
    if (record.etwEvent)
        record.etwEvent = pointer("ETW Event");
    if (record.drawHooks)
        record.drawHooks->Set(pointer("Draw Begin"), pointer("Draw End"), pointer("DrawCall Begin"),
                              pointer("DrawCall End"));
}

void VX_Driver::WriteCapabilities() {
    const DeviceCapabilities& capabilities = Record().Capabilities();
    set_option("Card Supports No_Tiling", capabilities.noTiling);
    set_option("Card Supports AntiAliasing", capabilities.fourSamples);
    set_option("Card Supports Advanced Materials", capabilities.pixelShader3);
    set_option("Card Supports Shadow Mapping Shader", capabilities.shadowMapFormat != Devices::EFormat::Unknown);
    set_option("Simultaneous Shadowmaps", static_cast<int32_t>(capabilities.simultaneousShadowMaps));
}

}  // namespace Brivant::Graphics
