#include "driver/drawing_level.h"

#include <utility>

#include "base/module_instance.h"
#include "driver/driver_core.h"
#include "engine/effect_generator.h"
#include "hq2d/driver_draw_context.h"
#include "hq2d/oit_manager.h"
#include "hq2d/renderer_set.h"

namespace Brivant::Graphics {
namespace {

using namespace HQ2D;

VX_Global_Core& Global() {
    return *VX_Global_Core::Current();
}

/// The renderers, when they are started and may run on the present device.
HQRendererSet* RunningSet() {
    return Global().IsHQ2DUsable() ? &Global().Renderers().Set() : nullptr;
}

/// Basic and Medium blend as they draw, so all that is opaque has to be there before anything is blended over it.
void FlushOrderedGroups(HQRendererSet& set, RendererMask groups) {
    set.Context().PrepareFrame(set.Table());
    if (groups.Has(RendererBit::StencilMask))
        set.DrawStencilMask(nullptr);
    else
        set.DrawPending(groups, HQSubmitOrder::OpaqueFirst);
}

void FlushAdvancedGroups(HQRendererSet& set, RendererMask groups) {
    const bool stencil = groups.Has(RendererBit::StencilMask);
    if (!stencil && !set.Pending().Any())
        return;

    if (const HQLinkedListOITManager* lists = set.TransparencyManager()) {
        set.Context().values.frameStamp = lists->FrameStamp();
        set.Context().values.fragmentBufferSize = lists->FragmentCapacity();
    }
    set.Context().PrepareFrame(set.Table());
    if (stencil)
        set.DrawStencilMask(set.StencilTarget());
    else
        set.DrawPending(groups, HQSubmitOrder::ByFamily);
}

}  // namespace

template <class Level>
void HQDrawingDriver<Level>::BeginFrame() {
    if (HQRendererSet* set = RunningSet()) {
        set->Device().ReservedHookD();
        set->MapStreams();
    }
}

template <class Level>
void HQDrawingDriver<Level>::EndFrame() {
    if (HQRendererSet* set = RunningSet()) {
        if constexpr (kComplete)
            set->Device().BeginResourceUpdate();
        set->UnmapStreams();
    }
}

template <class Level>
void HQDrawingDriver<Level>::Start(Engine::BGDeviceInterface* device) {
    VX_Global_Core& global = Global();
    if (!device || !global.SupportsHQ2D() || global.Renderers().IsStarted())
        return;
    global.Renderers().Start(Level::kLevel, *device,
                             std::make_unique<Engine::VX_EffectGenerator>(device, ModuleInstance()));
}

template <class Level>
void HQDrawingDriver<Level>::Shutdown() {
    if (Global().Renderers().IsStarted())
        Global().ShutdownRenderers();
}

template <class Level>
void HQDrawingDriver<Level>::FlushGroups(RendererMask groups) {
    if (HQRendererSet* set = RunningSet())
        kComplete ? FlushAdvancedGroups(*set, groups) : FlushOrderedGroups(*set, groups);
}

template <class Level>
void HQDrawingDriver<Level>::FlushAndClearGroups(RendererMask groups) {
    FlushGroups(groups);
    if (HQRendererSet* set = RunningSet())
        set->ClearPending(groups);
}

template <class Level>
bool HQDrawingDriver<Level>::AcceptMemoryBudget(uint64_t dedicated, uint64_t shared) {
    DrawingConfiguration& configuration = Global().configuration;
    if (!kComplete || configuration.geometry.Has(HQGeom::NoTransparency) ||
        (configuration.transparencyReady && !configuration.transparencyAllocated))
        return true;

    if (!Global().ConfigureTransparencyBuffers(dedicated, shared))
        return false;
    configuration.transparencyReady = true;
    return true;
}

template <class Level>
void HQDrawingDriver<Level>::ReleaseTransparencyBuffers() {
    if constexpr (kComplete)
        Global().ReleaseTransparencyBuffers();
}

template <class Level>
bool HQDrawingDriver<Level>::KeepsOrder(const VX_Driver_Core& driver) {
    if (!driver.kindOrder.enabled)
        return false;
    // Advanced and Fallback leave the order of opaque primitives to the depth test, and the per-pixel lists sort what
    // blends. Outside them, a primitive that blends and writes its nearer depth before an earlier one is submitted
    // would hide that one as if it were opaque, so the kinds are kept in order as at the other levels.
    return !kComplete || (driver.IsDrawOrdered() && !driver.renderMode.HasPerPixelTransparency());
}

template <class Level>
void HQDrawingDriver<Level>::SwitchPrimitiveKind(VX_Driver_Core& driver, HQPrimitiveKind kind) {
    if (!KeepsOrder(driver))
        return;
    VX_Driver_Core::KindOrder& order = driver.kindOrder;
    // With no current kind, nothing is known of what the streams hold.
    if (order.current == HQPrimitiveKind::None || RankOf(kind) < RankOf(order.current))
        driver.flush(true);
    order.current = kind;
}

/// The glow passes test no depth outside the per-pixel lists, so the depth test cannot order them against what does
/// not glow: Basic and Medium draw every opaque pass of a flush first, and the other levels draw family by family, so
/// a halo would lie over an opaque primitive drawn after it, or under one drawn before it. What glows is drawn in
/// flushes of its own.
template <class Level>
void HQDrawingDriver<Level>::SwitchGlow(VX_Driver_Core& driver, bool glowing) {
    if (std::exchange(driver.kindOrder.glowing, glowing) == glowing || !KeepsOrder(driver))
        return;
    if (const HQRendererSet* set = RunningSet(); set && set->Pending().Any())
        driver.flush(true);
}

template class HQDrawingDriver<HQFallback>;
template class HQDrawingDriver<HQBasic>;
template class HQDrawingDriver<HQMedium>;
template class HQDrawingDriver<HQAdvanced>;

}  // namespace Brivant::Graphics
