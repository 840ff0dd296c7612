#include "device3d/driver_3d.h"

#include <qrn/sys.h>

#include "batches/buffer_set.h"
#include "device3d/cached_geometry.h"
#include "device3d/font_map_pages.h"
#include "device3d/incremental_targets.h"
#include "device3d/overlay_font.h"
#include "device3d/video_memory.h"
#include "driver/option_table.h"

namespace Brivant::Graphics {
namespace {

namespace PAL = Vornhelm::Brivant::PAL;

/// The records of shells, triangle strips, line strips, polytriangles and polylines in three dimensions.
constexpr int32_t k3DRecords[] = {0, 2, 3, 5, 6};

/// A card with less video memory than this cannot hold a large offscreen picture beside the screen.
constexpr uint64_t kSmallCardBytes = 130 << 20;
/// Of the memory that the engine keeps for reuse, what a departing driver has it free.
constexpr int32_t kHeapPercentFreedOnClose = 30;

IntSize DesktopSize() {
    const HWND desktop = GetDesktopWindow();
    const HDC context = GetDC(desktop);
    const IntSize size{GetDeviceCaps(context, HORZRES), GetDeviceCaps(context, VERTRES)};
    ReleaseDC(desktop, context);
    return size;
}

}  // namespace

VX_Driver::VX_Driver(bool test) {
    RegisterDriverCapabilities(offered_options());
    RegisterDriverCapabilities(current_options());
    m_window.size = DesktopSize();
    OfferRendererOptions();
    InstallDrawActions<HQ2D::HQFallback>();

    // Last of all that can throw, so that a failed construction leaves no process-wide state behind.
    VX_Global& global = VX_Global::Ensure(test);
    ProbeCardCapabilities();
    global.recentDrivers.push_back(this);
    global.AddDriver(*this);
}

VX_Driver::~VX_Driver() {
    VX_Global& global = Global();
    while (m_frameLocks > 0)
        end_picture();
    if (IsEstablished())
        flush(true);
    RetainMode().ClearAll();

    GetDrawThreadQueue().FlushDrawThread();
    // The glyph pages are textures of the device, which may go below.
    TextFontMapManager::Forget(*this);
    // The copies' buffers of their own were made for this driver's batches.
    while (!m_ownedCopies.empty())
        (*m_ownedCopies.begin())->DropDedicatedBuffers();
    const bool wasSetUp = bool(m_drawContext);
    recreate_swap_chain(SwapChainRelease::kLevel);
    // Their effects belong to the engine device, which may go with the process-wide state below. Another view may be
    // in its picture, with the materials cached on host materials waiting in its batches.
    ReleaseDriverStateCaches(/*drawPending=*/true);
    // The render texture's record is listed in the process-wide state, which may go below.
    m_currentTexture = nullptr;
    m_renderTexture.reset();
    m_renderTextureRing.Release();
    ReleaseFacePatterns();
    // The host may keep the placeholders of this driver's read-backs for longer: they let go of its targets now.
    InvalidateReadBackImages();
    ReleaseTarget(std::exchange(m_savedScreen.target, nullptr));
    global.recentDrivers.remove(this);
    if (wasSetUp)
        Record().renderState.ReleaseRenderStates();
    if (Record().currentDriver == this)
        Record().currentDriver = nullptr;

    // Before this driver's own windows go. On Direct3D 12, and wherever a child window of the driver's goes with it: a
    // view that asked for Direct3D 12 and fell over to Direct3D 11 presents into its child there too.
    if (Record().IsDirect3D12() || m_flipView)
        ReleaseHeapKeptForWindows();
    for (const HWND view : m_dummyViews)
        PAL::DestroyDummyView(view);
    m_flipView.reset();

    global.RemoveDriver(*this);
    if (global.LiveDrivers().empty()) {
        if (Record().engine && !m_ownsDynamicBuffers)
            Devices::Sys::RemoveAllDynamicBufferSets(*Record().engine.Get());
        VX_Global::Destroy();
    }
}

void VX_Driver::ReleaseHeapKeptForWindows() {
    Record().engine.ReleaseHeap(kHeapPercentFreedOnClose);
}

VX_EngineDeviceHolder& VX_Driver::GetDeviceState() {
    static VX_EngineDeviceHolder none;
    return VX_Global::Current() ? Record().engine : none;
}

void VX_Driver::ProbeCardCapabilities() {
    const bool enabled = VX_Global::IsEnabled();
    set_option("Card Supports Advanced Brivant Rendering", enabled);
    offered_renderer_options().set_buffer_depth(enabled ? 24 : 0);
    if (VideoMemoryFigures memory; enabled && QueryVideoMemory(memory))
        Global().limitOffscreenSize = memory.total < kSmallCardBytes;
}

void VX_Driver::reset() {
    VX_Driver_Core::reset();
    if (!OptionValue(current_options(), "Disable 3d").as_bool()) {
        for (const int32_t record : k3DRecords)
            actions().bind(record, *this, &DoNothing);
    }
    DeclareOptionNames(offered_options());
    DeclareOptionNames(current_options());
    Record().resourcesReleased = true;
    Global().caches.ReleaseCachedGeometry();
}

void VX_Driver::OnDeviceReleasing(void* driver, Devices::AVirtualDevice&) {
    Record().resourcesReleased = true;
    PendingBufferTable& sets = static_cast<VX_Driver*>(driver)->m_bufferSets;
    sets.DiscardPending();
    // What was staged and not drawn is dropped with the pending bits: left in the staging, it would be drawn with the
    // set's next flush after the restore, into a later picture.
    for (const auto& [key, set] : sets.Batches()) {
        auto& buffers = *static_cast<VX_Buffers*>(set);
        buffers.RewindStaging();
        buffers.ReleaseResources();
    }
    sets.ClearCaches();
    Global().caches.InvalidateImageData();
    Global().caches.ReleaseCachedGeometry();
    Global().caches.ReleaseCachedTextures();
    // The render texture belongs to the device that goes; the next drawn-into texture makes a new one.
    auto& self = *static_cast<VX_Driver*>(driver);
    self.m_currentTexture = nullptr;
    self.m_renderTexture.reset();
    self.m_renderTextureRing.Release();
    // The instances go with their materials; a task still queued for one holds it until it has run.
    self.ReleaseDriverStateCaches(/*drawPending=*/false);
    // The point-cloud renderer and attributes are the device's too; a queued draw holds its own references to them.
    self.m_pointClouds.reset();
    // So are the upload textures; a queued region update or draw holds its own.
    self.m_uploadTextures.clear();
    // The saved picture too; the read-backs went with the cached host images above.
    self.m_savedScreen = {};
    self.m_depthBeforeSectionRun = nullptr;
    self.m_sectionRunInWindowDepth = false;
}

void VX_Driver::OnDeviceRestored(void* driver, Devices::AVirtualDevice&) {
    Record().resourcesReleased = false;
    auto& self = *static_cast<VX_Driver*>(driver);
    for (const auto& [key, set] : self.m_bufferSets.Batches())
        static_cast<VX_Buffers*>(set)->RestoreResources();
    if (self.m_engineColor)
        self.DrawToTarget({&self.m_engineColor, 1}, self.m_engineDepth, /*keepContents=*/true);
}

}  // namespace Brivant::Graphics
