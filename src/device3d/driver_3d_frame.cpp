// The 3D device's frame.
//
// All drivers draw on one engine device, so the frame mutex lets one thread at a time have pictures open, and the
// engine's own frame is closed wherever the work of one driver ends and that of another begins. Between an update and
// the next picture it stands open.
#include "base/trace.h"
#include "device3d/driver_3d.h"
#include "device3d/settings_3d.h"
#include "driver/load_settings.h"
#include "engine/device_common.h"

namespace Brivant::Graphics {
namespace {

/// Where the engine neither presents nor waits, this many of its calls may pile up before it is made to submit.
constexpr uint32_t kMaxUnsubmittedEngineCalls = 4095;

}  // namespace

void VX_Driver::begin_picture() {
    VX_Global& global = Global();
    global.frameMutex.lock();
    ++m_frameLocks;
    if (!CheckDevice())
        return;
    // A view that the host has not established has no targets, and none can be made for it: the failure would reset
    // every view of the process. Its picture draws nothing, as a 2D view's does.
    if (!IsEstablished())
        return;

    global.recentDrivers.splice(global.recentDrivers.end(), global.recentDrivers,
                                std::ranges::find(global.recentDrivers, this));
    TraceHook(this, m_shadowMapTarget ? "BEGIN depth pass" : "BEGIN normal pass");
    ++m_pictureDepth;
    if (global.openPictures++ != 0) {
        flush(true);
        global.CloseDeviceFrame();
    }
    BringRenderersToEngineDevice();
    // The driver that drew last bound targets of its own on the shared device, which the engine's open frame does not
    // know of: the frame closes here and opens again below, and so binds this driver's. Whether this driver has to
    // take the renderers back does not tell, since an establish takes them back without binding anything.
    const bool othersBound = global.NoteTargetsBoundBy(*this);
    if (TakeOverRenderers() || othersBound)
        global.CloseDeviceFrame();

    // A resize within the picture before kept its targets, which that picture went on drawing into.
    if (m_pictureDepth == 1 && m_resizedTo)
        m_window.deviceSize = *std::exchange(m_resizedTo, std::nullopt);
    const bool canPresent = HasSwapChain() || m_swapChainRecycled;
    if ((!HasScreenTargets() || !canPresent || m_targetsStale) && !RecreateScreenTargets()) {
        reset();
        return;
    }

    if (m_pictureDepth == 1) {
        m_stats.BeginFrame();
        m_pictureUnderway = false;
        DrawThroughOwnSwapChain();
    }
    if (m_shadowMapTarget)
        UpdateDepthMap();
    else
        RedrawIncremental();
    m_pictureUnderway = true;
    if (m_level)
        m_level->BeginFrame();
    global.OpenDeviceFrame();
}

bool VX_Driver::RecreateScreenTargets() {
    // No swap chain can be made for a window that the host destroyed, and the failure would reset every view of the
    // process: the targets are made for a window of the view's own, as an establish there makes them.
    if (WindowIsGone())
        window_id_changed();
    recreate_swap_chain(SwapChainRelease::kTargets);
    if (!CreateScreenTargetsWithRetry())
        return false;

    if (!Configuration().geometry.Has(HQGeom::NoTransparency)) {
        if (!Global().PrepareDriverTransparency(*this, m_window.deviceSize.width, m_window.deviceSize.height))
            return false;
        AttachDrawHandle();
    }
    m_targetsStale = false;
    return true;
}

// Wine's Direct3D 11 draws through the swap chain that it last drew through, and keeps reading that chain's window
// after the chain is destroyed, which can make it drop every draw and clear. The device layer and the engine each draw
// through another live chain when one of theirs goes, but neither knows the other's: when the last of the device
// layer's chains went (a 2D view's), the 3D views' chains, which the engine made on the same device, were not drawn
// through, and a 3D view's next picture came out as its window colour alone, or black. So after each such end, a
// view's next picture first draws through its own chain, by a copy of its colour target that the present overwrites.
// Direct3D 12 draws through no chain of this kind.
void VX_Driver::DrawThroughOwnSwapChain() {
    const uint64_t ends = Engine::SwapChainEndsWithoutSuccessor();
    if (ends == m_swapChainEndsSeen)
        return;
    m_swapChainEndsSeen = ends;
    if (m_enginePresentable && m_engineColor && !Record().IsDirect3D12() && !WindowIsGone())
        Record().engine.PostCopyToPresentable(m_engineColor, m_enginePresentable);
}

void VX_Driver::end_picture() {
    if (m_frameLocks == 0)
        return;
    VX_Global& global = Global();
    const std::lock_guard lock(global.frameMutex, std::adopt_lock);
    --m_frameLocks;
    if (!CheckDevice() || m_pictureDepth == 0)
        return;

    // Strips still gathered in an open consolidation belong to this picture: the bracket stays open, but what it
    // holds is drawn now, before the picture is shown, and not into whatever picture comes next.
    m_consolidation.Flush();
    --m_pictureDepth;
    flush(true);
    global.CloseDeviceFrame();
    if (m_level)
        m_level->EndFrame();
    if (m_shadowMapTarget)
        draw_depth_pass();
    if (m_pictureDepth == 0) {
        m_stats.EndFrame();
        m_pictureUnderway = false;
    }

    if (--global.openPictures != 0) {
        // The picture that this one was nested in goes on, and writes into the same streams.
        if (m_level)
            m_level->BeginFrame();
        global.OpenDeviceFrame();
        if (VX_Driver_Core* outer = OuterPicture())
            outer->TakeUpSectionSetAside();
    } else if (VX_Driver_Core* outer = OuterPicture()) {
        // A 2D view's picture goes on around this one: it takes the renderers back, with its own stencil target and
        // state, and its frame begins again on the streams that this picture's end closed.
        outer->ResumePicture();
    }
}

// A 2D device draws through the device layer alone: the targets that it binds on the shared device are none of the
// engine's open frame, which would go on drawing into them. So the frame closes before the nested picture and opens
// again after it, and so binds this driver's targets, as at the begin of a picture.
void VX_Driver::SuspendPicture() {
    flush(true);
    Global().CloseDeviceFrame();
}

void VX_Driver::ResumePicture() {
    // The nested picture, of a 2D view on a device of its own, may have taken the renderers there.
    BringRenderersToEngineDevice();
    Global().NoteTargetsBoundBy(*this);
    TakeOverRenderers();
    if (m_level)
        m_level->BeginFrame();
    Global().OpenDeviceFrame();
    TakeUpSectionSetAside();
}

void VX_Driver::update(const ZT_Int_Rectangle& area) {
    VX_DeviceRecord& record = Record();
    if (!CheckDevice() || m_shadowMapTarget || record.resourcesReleased)
        return;

    flush(true);
    if (record.IsDirect3D12() && record.DeviceLayer())
        record.ReportDeviceLayerMemory();

    // The overlay belongs to an update of the whole window, from its top left corner on.
    const PixelBox shown = m_window.ToTarget(area);
    const IntPoint corner{shown.left, shown.top};
    if (g_loadSettings.hudLevel != OverlayLevel::kOff && !m_renderOffscreen && corner == m_window.origin)
        DrawStatsOverlay({area.left, area.top});
    WriteFrameRateEvent();

    Global().CloseDeviceFrame();
    if (m_swapChainRecycled) {
        // A swap chain given up for memory is made again here, but none can be made for a window that the host
        // destroyed meanwhile, and each refusal would free memory at the cost of the other views. The picture shows
        // nowhere there; the next one makes the view's targets for a window of its own.
        // It shows the picture of the screen targets, which a resize since then does not change until the next
        // picture makes them anew: one of the new size would take no copy of it.
        if (WindowIsGone())
            m_targetsStale = true;
        else
            CreatePresentableTarget(m_targetSize);
    }
    if (!m_renderOffscreen && m_engineColor && HasSwapChain())
        Present();
    if (VX_Global::IsEnabled())
        Global().OpenDeviceFrame();
}

void VX_Driver::Present() {
    // In a window that the host destroyed the picture is drawn but shows nowhere; the pacing still holds.
    const bool shown = !WindowIsGone();
    if (m_flipView && shown)
        m_flipView->PinViewOnBottom();
    if (m_presentableTarget ? PresentThroughDeviceLayer(shown) : PresentThroughEngine(shown))
        return;
    // A lost present is often the first sign that the device was removed. The device check writes what the runtime
    // knows of a removal and resets; after a reset no check would ask the device any more.
    if (CheckDevice())
        reset();
}

/// The device layer paces its own presents.
bool VX_Driver::PresentThroughDeviceLayer(bool shown) {
    Engine::BGDeviceInterface& device = *Record().DeviceLayer();
    DrawThreadQueue& queue = GetDrawThreadQueue();
    if (shown) {
        const Engine::BGTexelPosition extent{uint32_t(m_targetSize.width), uint32_t(m_targetSize.height), 1};
        device.CopyTexture(m_presentableTarget, Engine::kWholeResource, m_colorTarget, Engine::kWholeResource, {},
                           extent);
        const Engine::BGDeviceStatus status = device.Present(m_presentableTarget, /*syncInterval=*/0, /*flags=*/0);
        queue.MarkPending(DrawThreadScope::Transfer);
        if (status != Engine::BGDeviceStatus::Ok)
            return false;
    }
    if (queue.IsDeviceLost())
        return false;

    if (queue.GetEntryCount(DrawThreadScope::Frame) > kMaxUnsubmittedEngineCalls) {
        Record().engine.PostDrawCall(Devices::EFlush::Submit);
        queue.ResetScope(DrawThreadScope::Frame);
    }
    return true;
}

/// Keeps the host's thread from running ahead of the draw thread, and that from running ahead of the GPU.
bool VX_Driver::PresentThroughEngine(bool shown) {
    const VX_EngineDeviceHolder& engine = Record().engine;
    DrawThreadQueue& queue = GetDrawThreadQueue();
    if (shown) {
        engine.PostCopyToPresentable(m_engineColor, m_enginePresentable);
        engine.PostPresent(m_enginePresentable);
    }
    if (queue.IsDeviceLost())
        return false;

    if (queue.IsRunning())
        queue.WaitForFrameLatency(Settings3D::MaxDelayFrames());
    engine.PostFramesInFlightLimit(Settings3D::MaxExecDelayFrames());
    return true;
}

}  // namespace Brivant::Graphics
