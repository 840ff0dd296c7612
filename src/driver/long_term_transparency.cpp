// The host's long-term data, drawn with per-pixel transparency. Between "BeginDrawQuibLongTermData" and its end the
// primitives go to the transparency manager's targets and lists instead of the screen; the end composites them.
#include <pal/settings.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "driver/driver_core.h"
#include "hq2d/oit_manager.h"
#include "hq2d/renderer_set.h"

namespace Brivant::Graphics {
namespace {

/// Keeps the work of its scope from disturbing the engine's draw context on a 3D device.
class SavedContextState {
public:
    explicit SavedContextState(ZT_Device_Data& driver) : m_driver(driver) { m_driver.save_context_state(); }
    ~SavedContextState() { m_driver.restore_context_state(); }
    SavedContextState(const SavedContextState&) = delete;
    SavedContextState& operator=(const SavedContextState&) = delete;

private:
    ZT_Device_Data& m_driver;
};

/// The pixels of the screen that a section's resolve may write: its dirty box, whose rows run upward and whose edges
/// are inside, taken as the resolve program takes it.
PixelBox ResolvedPixels(const HQ2D::_ScreenTargets& screen) {
    const float width = std::floor(screen.screenSize[0]);
    const float height = std::floor(screen.screenSize[1]);
    const Rect4f& box = screen.dirtyBox;
    const auto edge = [](float value, float limit) { return std::min(std::floor(std::max(value, 0.0f)), limit); };
    return {.left = int32_t(edge(box.minX, width)),
            .top = int32_t(std::max(height - 1 - edge(box.maxY, height), 0.0f)),
            .right = int32_t(std::min(edge(box.maxX, width) + 1, width)),
            .bottom = int32_t(std::max(height - edge(box.minY, height), 0.0f))};
}

}  // namespace

void VX_Driver_Core::BeginLongTermData(const ZT_Int_Rectangle& changing) {
    flush(true);
    m_drawingLongTermData = true;
    m_sectionAheadOfWindow = false;
    m_windowAheadOfSection = false;
    m_sectionSetAside = false;
    if (IsInTransparencySection())
        BeginLongTermTransparency(changing);
    m_dirty.Set(Dirty::LongTerm);
    kindOrder.enabled = true;
}

Rect4f VX_Driver_Core::ScaledPixelBox(const ZT_Int_Rectangle& changing) const {
    // The rectangle's edges are pixels of the window, its last ones included; at a backing scale each covers as many
    // device pixels each way. Scaled as plain values, the last included device row and column would be the first
    // ones of the last window pixel, and the section's resolve would leave the rest out: at scale 2 the top row and
    // the right column of the window.
    Rect4f box = m_window.ScaleRect(
        {float(changing.left), float(changing.bottom), float(changing.right) + 1.0f, float(changing.top) + 1.0f});
    box.maxX -= 1.0f;
    box.maxY -= 1.0f;
    return box;
}

void VX_Driver_Core::BeginLongTermTransparency(const ZT_Int_Rectangle& changing) {
    HQ2D::HQLinkedListOITManager& manager = *Global().TransparencyManager();
    // A view's section within another's picture: the lists and targets are one set for every screen, which this
    // section clears, so the open one is composited into its window first.
    for (VX_Driver_Core* other : Global().LiveDrivers()) {
        if (other != this && !other->m_sectionSetAside && other->IsInTransparencySection())
            other->SetSectionAside();
    }
    {
        const SavedContextState saved(*this);
        manager.GetScreenTargets(Serial()).dirtyBox = ScaledPixelBox(changing);
        const bool kept = HoldsKeptContent();
        m_skipSectionClear = false;
        if (kept)
            RestoreKeptRegions();
        else
            manager.ClearSection(Serial());
        m_keptRegions.clear();
        manager.OpenSection(Serial());
    }
    // In a section the order of the batches does not matter, so a full renderer draws its own and nothing else.
    Global().Renderers().SetDrawHandle(nullptr);
    // A section clips by a texture, which a clip drawn outside it has not filled.
    ForgetStencilClip();
    m_longTermBegun = true;
}

void VX_Driver_Core::RestoreKeptRegions() {
    const HQ2D::_ScreenTargets& screen = Global().TransparencyManager()->GetScreenTargets(Serial());
    if (!m_keptRegions.empty() && m_colorTarget && screen.colorTarget) {
        // The resolve leaves a kept pixel that the section's lists do not reach as the window holds it, so that what
        // is drawn into the window itself during the section stays; the window holds the kept copy from here on.
        Engine::BGDeviceInterface& device = Global().Renderers().Device();
        const PixelBox resolved = ResolvedPixels(screen);
        bool copied = true;
        for (const PixelBox& kept : m_keptRegions) {
            const PixelBox box = Intersection(kept, resolved);
            copied &= CopyBox(device, m_colorTarget, {box.left, box.top}, screen.colorTarget->Target(), box);
        }
        OrderDeviceLayerWork();
        // A window of more samples than the section's targets takes no copy of them on every API; it is drawn there.
        if (!copied) {
            Global().TransparencyManager()->RestoreCopiedImages(Serial(), m_colorTarget, m_depthTarget);
            return;
        }
        // Beside the kept regions the targets may hold what a section drew into them after a copy of the long-term
        // image within it. The regions alone are the next section's: around them it starts from its background.
        Global().TransparencyManager()->ClearSection(Serial());
        for (const PixelBox& kept : m_keptRegions) {
            const PixelBox box = Intersection(kept, resolved);
            CopyIntoSection(m_colorTarget, box, {box.left, box.top});
        }
        OrderDeviceLayerWork();
    }
}

void VX_Driver_Core::EndLongTermTransparency() {
    TakeUpSectionSetAside();
    // The kind order stays on: what blends after the section keeps the host's order, as in a view's first picture.
    if (Configuration().UsesLinkedListTransparency() && m_colorTarget) {
        flush(true);
        {
            const SavedContextState saved(*this);
            Global().TransparencyManager()->ResolveScreen(Serial(), m_colorTarget, m_depthTarget);
        }
        if (Configuration().geometry.Has(HQGeom::BenchmarkLog))
            write_benchmark_log();
        Global().Renderers().SetDrawHandle(&m_drawHandle);
        // The section's clip mask was the stencil pass's target; beyond the section it draws as it did before.
        Renderers().SetStencilTarget(OutsideSectionClipMask());
    }

    m_drawingLongTermData = false;
    flush(true);
    {
        const SavedContextState saved(*this);
        draw_depth_pass();
    }
    m_dirty.Set(Dirty::LongTerm);
    const std::vector<PixelBox> kept = std::exchange(m_regionsKeptAtSectionEnd, {});
    if (!kept.empty() && Configuration().UsesLinkedListTransparency() && Global().TransparencyManager()) {
        for (const PixelBox& box : kept)
            KeepWindowRegion(box);
        OrderDeviceLayerWork();
    }
    Global().ApplySwitchesHeldForSections();
}

void VX_Driver_Core::CompositeSectionSoFar() {
    if (!IsInTransparencySection())
        return;
    flush(true);
    HQ2D::HQLinkedListOITManager& manager = *Global().TransparencyManager();
    const SavedContextState saved(*this);
    manager.ResolveScreen(Serial(), m_colorTarget, m_depthTarget);
    // The fragments drawn so far are composited, so the counter keeps them: the overflow test counts the whole section.
    manager.ClearSection(Serial(), /*resetCounter=*/false);
    manager.OpenSection(Serial());
    m_sectionAheadOfWindow = false;
}

void VX_Driver_Core::ResumeSectionOverWindow() {
    if (!IsInTransparencySection())
        return;
    m_windowAheadOfSection = false;
    const PixelBox box = ResolvedPixels(Global().TransparencyManager()->GetScreenTargets(Serial()));
    // The window is this section's own background, which it resolves over: nothing is kept for the next section. Else
    // a copy of the long-term image made before it would have the next section, in the next picture, begin over this
    // picture's window.
    if (!box.IsEmpty() && CopyIntoSection(m_colorTarget, box, {box.left, box.top}))
        OrderDeviceLayerWork();
}

void VX_Driver_Core::SetSectionAside() {
    const SavedContextState saved(*this);
    Global().TransparencyManager()->ResolveScreen(Serial(), m_colorTarget, m_depthTarget);
    m_sectionSetAside = true;
    m_sectionAheadOfWindow = false;
}

void VX_Driver_Core::TakeUpSectionSetAside() {
    if (!std::exchange(m_sectionSetAside, false) || !IsInTransparencySection())
        return;
    HQ2D::HQLinkedListOITManager& manager = *Global().TransparencyManager();
    {
        const SavedContextState saved(*this);
        manager.ClearSection(Serial());
        ResumeSectionOverWindow();
        manager.OpenSection(Serial());
    }
    Global().Renderers().SetDrawHandle(nullptr);
    ForgetStencilClip();
    m_longTermBegun = true;
}

bool VX_Driver_Core::IsInTransparencySection() const {
    return m_drawingLongTermData && m_colorTarget && Configuration().UsesLinkedListTransparency();
}

void VX_Driver_Core::SetScreenClearColor(const Engine::BGColor& color) {
    if (Configuration().transparencyReady)
        Global().TransparencyManager()->GetScreenTargets(Serial()).clearColor = color;
}

void VX_Driver_Core::ClearScreenTargets() {
    m_keptRegions.clear();
    if (HQ2D::HQLinkedListOITManager* manager = Global().TransparencyManager())
        manager->ClearSection(Serial(), /*resetCounter=*/!IsInTransparencySection());
}

void VX_Driver_Core::copy_region(const ZT_Int_XY& lower, const ZT_Int_XY& upper) {
    if (!VX_Global_Core::IsEnabled() || !Configuration().UsesLinkedListTransparency())
        return;
    flush(true);

    const auto [bottom, top] = std::minmax(lower.y, upper.y);
    const PixelBox unscaled = m_window.ClampRectToDevice(m_window.ToTarget({lower.x, upper.x, bottom, top}));
    const PixelBox box = m_window.ClampRect(m_window.ScaleIntRect(unscaled));
    // An open section's drawing reaches the window only when the section is composited, and its targets hold what it
    // has drawn so far: a copy now would keep the window as it was before the section, and the clear around the region
    // would lose the section's opaque fragments. So the region is kept as the section ends, from the composited window.
    if (IsInTransparencySection()) {
        m_regionsKeptAtSectionEnd.push_back(box);
        return;
    }
    KeepWindowRegion(box);
}

void VX_Driver_Core::KeepWindowRegion(const PixelBox& box) {
    const HQ2D::_ScreenTargets& screen = Global().TransparencyManager()->GetScreenTargets(Serial());
    if (m_colorTarget && screen.colorTarget && screen.depthTarget && screen.depthTexture) {
        // Only the region is kept: around it the next section starts from its background, as it would without one.
        if (!HoldsKeptContent()) {
            const SavedContextState saved(*this);
            Global().TransparencyManager()->ClearSection(Serial());
            m_keptRegions.clear();
        }
        KeepInSection(m_colorTarget, box, {box.left, box.top});
    }
    SkipNextSectionClear();
}

bool VX_Driver_Core::KeepInSection(Engine::BGDeviceResource* source, const PixelBox& box, IntPoint corner) {
    if (!CopyIntoSection(source, box, corner))
        return false;
    m_keptRegions.push_back({corner.x, corner.y, corner.x + box.Width(), corner.y + box.Height()});
    return true;
}

bool VX_Driver_Core::CopyIntoSection(Engine::BGDeviceResource* source, const PixelBox& box, IntPoint corner) {
    HQ2D::HQLinkedListOITManager* manager = Global().TransparencyManager();
    if (!manager || !source)
        return false;
    const HQ2D::_ScreenTargets& screen = manager->GetScreenTargets(Serial());
    if (!screen.colorTarget || !screen.depthTarget || !screen.depthTexture)
        return false;
    Engine::BGDeviceInterface& device = Global().Renderers().Device();
    const PixelBox placed{corner.x, corner.y, corner.x + box.Width(), corner.y + box.Height()};
    return CopyBox(device, screen.colorTarget->Target(), corner, source, box) &&
           CopyBox(device, screen.depthTarget->Target(), corner, screen.depthTexture, placed);
}

void VX_Driver_Core::PrepareLongTermClip() {
    if (!IsInTransparencySection())
        return;
    const SavedContextState saved(*this);
    Global().TransparencyManager()->ClearScreenTarget(Serial());
}

void VX_Driver_Core::BindLongTermTarget() {
    if (!IsInTransparencySection())
        return;
    m_longTermTargetBound = true;
    Global().Renderers().Device().SaveTargets();
    save_context_state();

    HQ2D::HQLinkedListOITManager& manager = *Global().TransparencyManager();
    manager.BindScreenTarget(Serial(), m_depthTarget);
    const Engine::BGTextureTarget* clipMask = manager.GetScreenTargets(Serial()).windowTarget;
    Renderers().SetStencilTarget(clipMask ? clipMask->Target() : nullptr);
}

void VX_Driver_Core::UnbindLongTermTarget() {
    if (!std::exchange(m_longTermTargetBound, false))
        return;
    restore_context_state();
    Global().Renderers().Device().RestoreTargets();
}

VX_Redraw VX_Driver_Core::CheckOITMemory() {
    VX_Global_Core& global = Global();
    if (global.Renderers().Device().ReservedQueryFlag())
        return VX_Redraw::NotNeeded;

    // Unsigned, as in the programs: a buffer smaller than the reserve never counts as full.
    HQ2D::HQLinkedListOITManager& manager = *global.TransparencyManager();
    if (manager.ReadFragmentCount() <= manager.FragmentCapacity() - manager.kFragmentReserve)
        return VX_Redraw::NotNeeded;

    Vornhelm::Brivant::PAL::Settings::envVars().setString(L"BRIVVX_OIT_FALLBACK", L"1");
    global.configuration.transparencyOverflow = true;
    global.MarkTransparencyChanged();

    if (!global.configuration.RequiresFallback())
        return VX_Redraw::NotNeeded;
    if (global.configuration.retainedModeOn)
        global.EnableRetainMode(false);
    return VX_Redraw::Needed;
}

}  // namespace Brivant::Graphics
