// The 2D device's life, its frame, and the state synchronisation that it offers to callers other than draw actions.
#include "driver/driver_2d.h"

#include <pal/settings.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "actions2d/draw_actions.h"

namespace Brivant::Graphics {
namespace {

/// What a flush of the whole driver asks for: every family, and one bit that belongs to none.
constexpr HQ2D::RendererMask kFlushEverything{0x97Fu};

}  // namespace

VX_Driver_2D::VX_Driver_2D() {
    if (!VX_Global_Core::Current())
        throw std::logic_error("A 3D device must exist before a 2D device is created");

    RegisterDriverOptions(current_options());
    RegisterDriverOptions(offered_options());
    antiAliasing = true;
    m_drawOrder.enabled = true;
    OfferRendererOptions();

    const auto& editor = Vornhelm::Brivant::PAL::Settings::read().currentProfile(L"Editor Configuration");
    m_printFrameRate = editor.getUInt32(L"ShouldPrintVxFps", 0) != 0;

    Global().AddDriver(*this);
}

VX_Driver_2D::~VX_Driver_2D() {
    // A host may close the view within its picture: the picture of another view that it was nested in takes its own
    // targets back.
    while (m_pictureDepth > 0)
        end_picture();
    const bool renderersInUse = std::ranges::any_of(Global().LiveDrivers(), [this](const VX_Driver_Core* driver) {
        return driver != this && driver->IsEstablished();
    });
    // What this driver left pending was drawn when another took the renderers over; that one keeps them.
    if (renderersInUse && HoldsRenderers()) {
        flush(true);
        DetachDrawHandle();
    }
    recreate_swap_chain(renderersInUse ? SwapChainRelease::kTargets : SwapChainRelease::kLevel);
    VX_Global_Core& global = Global();
    global.RemoveDriver(*this);
    // The 3D device that made the process's state may have gone first.
    if (global.LiveDrivers().empty())
        global.EndAfterLastDriver();
}

void VX_Driver_2D::reset() {
    VX_Driver_Core::reset();
    DeclareOptionNames(offered_options());
    DeclareOptionNames(current_options());
}

void VX_Driver_2D::begin_picture() {
    if (++m_pictureDepth != 1)
        return;
    if (m_printFrameRate)
        m_frameTimer.BeginFrame();
    if (!CheckDevice() || !CanDraw())
        return;

    // Another driver can take the renderers down; this one then has nothing to draw with until its next establish.
    if (!Global().Renderers().IsStarted())
        InstallNoOpPrimitives();

    // A 3D device established since this view's last picture may have started the renderers on another device.
    FollowProcessDevice();
    if (VX_Driver_Core* outer = OuterPicture())
        outer->SuspendPicture();
    if (!BringRenderersToOwnDevice() || !FollowProcessLevel())
        return;
    TakeOverRenderers();
    // Its targets are bound on the shared device from here on, behind the engine's back.
    Global().NoteTargetsBoundBy(*this);
    if (!EnsureScreenTargets()) {
        reset();
        return;
    }
    m_drawOrder.depth = 0;
    m_level->BeginFrame();
}

// The level is the process's, and so are its renderers: another view's establish at a lower level leaves renderers
// without those that this view's actions draw with (Basic's have neither triangles nor smooth lines), and every
// primitive of the view would be dropped until its own establish. The view takes the level that the process runs now,
// as that establish would. A level that the renderers still serve stays the view's until its own establish.
bool VX_Driver_2D::FollowProcessLevel() {
    const RMRendererSet& renderers = Global().Renderers();
    if (!renderers.IsStarted() || renderers.Serves(m_level->GetLevel()))
        return true;
    return establish() == kEstablished && CanDraw();
}

// The renderers work on one device at a time, and a view handed a native device that the engine does not draw on keeps
// that device, where its targets are. When another view drew last on another device, the renderers are there, out of
// reach of this view's targets, and every primitive of its picture would be lost: they start again on this view's
// device, as an establish at another level starts them. Views that draw on one device never get here.
bool VX_Driver_2D::BringRenderersToOwnDevice() {
    const RMRendererSet& renderers = Global().Renderers();
    if (!renderers.IsStarted() || &renderers.Device() == m_device.Get())
        return true;
    Global().levelChanged = true;
    return establish() == kEstablished && CanDraw();
}

// A 3D picture nested in this one may have taken the renderers to the engine's device.
void VX_Driver_2D::ResumePicture() {
    if (CanDraw() && !BringRenderersToOwnDevice())
        return;
    VX_Driver_Core::ResumePicture();
}

void VX_Driver_2D::end_picture() {
    if (m_pictureDepth == 0 || --m_pictureDepth != 0 || !CheckDevice() || !CanDraw())
        return;

    m_level->EndFrame();
    if (VX_Driver_Core* outer = OuterPicture())
        outer->ResumePicture();
    if (m_printFrameRate) {
        m_frameTimer.EndFrame();
        PrintFrameRate();
    }
}

/// At most once a second, for all 2D devices together.
void VX_Driver_2D::PrintFrameRate() {
    static FrameTimer::Clock::time_point lastLine = FrameTimer::Clock::now();
    const FrameTimer::Clock::time_point now = FrameTimer::Clock::now();
    if (now - lastLine <= std::chrono::seconds(1))
        return;
    std::printf("VX FPS: %.2f\n", m_frameTimer.SmoothedRate());
    lastLine = now;
}

void VX_Driver_2D::update(const ZT_Int_Rectangle&) {
    if (m_printFrameRate)
        m_frameTimer.MarkShown();
    if (!CheckDevice() || !m_colorTarget || !m_presentableTarget)
        return;

    flush(true);
    if (WindowIsGone())
        return;
    const Engine::BGTexelPosition extent{static_cast<uint32_t>(m_targetSize.width),
                                         static_cast<uint32_t>(m_targetSize.height), 1};
    m_device->CopyTexture(m_presentableTarget, Engine::kWholeResource, m_colorTarget, Engine::kWholeResource, {},
                          extent);
    if (m_device->Present(m_presentableTarget, /*syncInterval=*/1, /*flags=*/0) != Engine::BGDeviceStatus::Ok)
        reset();
}

void VX_Driver_2D::flush(bool submit) {
    if (!CheckDevice() || !CanDraw())
        return;

    FlushHQ();
    FlushGroups(kFlushEverything);
    if (const RMRendererSet& renderers = Global().Renderers(); renderers.IsStarted())
        renderers.Device().FlushCommands(submit);
    kindOrder.current = HQ2D::HQPrimitiveKind::None;
}

void VX_Driver_2D::finish() {
    if (!CheckDevice() || !CanDraw())
        return;

    FlushHQ();
    CheckDeviceAndFlushGroups();
    kindOrder.current = HQ2D::HQPrimitiveKind::None;
}

void VX_Driver_2D::apply_dirty_state(uint32_t groups) {
    if (m_level)
        m_level->FlushAndClearGroups(HQ2D::RendererMask(groups));
}

void VX_Driver_2D::get_device_viewport(const ZT_Int_Rectangle& logical, const ZT_Int_Rectangle& mapped) {
    if (!VX_Global_Core::IsEnabled() || !Configuration().retainedModeOn)
        return;
    SetLogicalMapping(logical, mapped, m_window.UnscaledViewport());
}

void VX_Driver_2D::sync_rendition(const ZT_Rendition& rendition) {
    if (std::exchange(highlighting, false))
        m_dirty.Set(Dirty::Glow);
    if (!m_syncState || !Global().Renderers().IsStarted())
        return;

    // Before the clip, whose redraw would bring the old flags into the context and clear their dirty bits.
    UpdateTransparencyFlags();
    if (rendition.clip_serial() != m_clip.serial) {
        m_dirty.Set(Dirty::Clip);
        (this->*m_syncRendition)(rendition);
    }

    if (m_dirty.Has(Dirty::TransparencyAllowed | Dirty::Clip | Dirty::LongTerm)) {
        renderMode = ComputeRenderMode(m_transparencyActive, antiAliasing, rendition);
        (this->*m_syncState)(rendition, HQ2D::kAllRenderers);
        ApplyRenderMode();
    }
}

bool VX_Driver_2D::sync_clip_planes(const ZT_Rendition& rendition, ZT_RGB32* color, uint32_t* flags, bool) {
    if (rendition.clip_plane_count() != 0)
        return false;

    if (color)
        *color = rendition.effective(rendition.color());
    if (flags)
        *flags = 0;
    sync_rendition(rendition);
    return true;
}

void VX_Driver_2D::call_stored_function(const ZT_Rendition& rendition, const void*, uint32_t groups) {
    if (!m_syncState || !Global().Renderers().IsStarted())
        return;

    SyncStateForStoredFunction(m_syncState, rendition, HQ2D::RendererMask(groups));
}

void VX_Driver_2D::dispatch_draw(const ZT_Rendition& rendition, int count, const ZT_DCI_Point* points,
                                 const StandardDrawTable<ZT_DCI_Point>& table) {
    if (!CanDraw() || !Global().Renderers().IsStarted())
        return;
    WithDrawingLevel(Configuration().level,
                     [&]<class Level>(Level) { DrawPolyline<Level>(*this, rendition, count, points, table); });
}

}  // namespace Brivant::Graphics
