/*
 * Carries the state that 2D batches are drawn with from the drivers to the resource table. A
 * driver stages tracked values, asks `IsDirty` whether the batch written so far must be drawn
 * first, and then calls `CommitChanges`. `PrepareFrame` reads the applied side, so a pending batch
 * still gets its old targets while new ones are staged. The members of `values` have no second
 * copy: one changed before the pending batch is drawn reaches that batch too.
 */
#include "hq2d/context.h"

#include <tuple>

#include "engine/resource_table.h"
#include "hq2d/renderer.h"
#include "hq2d/shared_names.h"

namespace Brivant::Graphics::HQ2D {

using namespace Engine;

namespace {

constexpr Rect4f kZeroRect{0, 0, 0, 0};

/// The values under which a pending batch must not be drawn once they change: all but the render mode.
auto BatchBreakingValues(auto& tracked) {
    return std::tie(tracked.oitColorTarget, tracked.oitDepthTarget, tracked.oitZBuffer, tracked.screenTarget,
                    tracked.screenZBuffer, tracked.headerBuffer, tracked.fragmentBuffer, tracked.fragmentCount,
                    tracked.clipTexture, tracked.linePatternTexture, tracked.hatchPatternTexture,
                    tracked.retainedHatchPatternTexture, tracked.viewport, tracked.scissorRect,
                    tracked.perPixelTransparency);
}

}  // namespace

HQContext::HQContext(BGDeviceInterface* device) : BGDrawContext(device) {
    HQContext::ResetValues();
}

// The tracked value refers to the back-end object alone, so the device texture is held beside it.
// The previous owner stays in `m_appliedClipOwner` until the commit, since the pending batch may
// still draw with it.
void HQContext::SetClipTexture(BGTexture* texture) {
    m_pendingClipOwner = texture;
    tracked.clipTexture.Set(texture ? texture->Backend() : nullptr);
}

void HQContext::ApplyRenderMode(RenderMode mode) {
    tracked.renderMode.Set(mode);
    tracked.renderMode.Commit();
}

bool HQContext::IsDirty() const {
    return std::apply([](const auto&... value) { return (value.Changed() || ...); }, BatchBreakingValues(tracked));
}

void HQContext::CommitChanges() {
    std::apply([](auto&... value) { (value.Commit(), ...); }, BatchBreakingValues(tracked));
    // The mode is outside the list and needs its own commit; otherwise a mode staged through
    // `tracked` would not reach `WriteConstants`.
    tracked.renderMode.Commit();
    m_appliedClipOwner = m_pendingClipOwner;
}

// The tracked values are only staged here: their applied side stays until the next
// `CommitChanges`. The wrappers, the clip owners and the plain values change at once.
void HQContext::ResetValues() {
    m_wrappers = {};
    m_pendingClipOwner = m_appliedClipOwner = nullptr;

    for (auto* target : {&tracked.oitColorTarget, &tracked.oitDepthTarget, &tracked.oitZBuffer, &tracked.screenTarget,
                         &tracked.screenZBuffer})
        target->Set(nullptr);
    for (auto* buffer : {&tracked.headerBuffer, &tracked.fragmentBuffer, &tracked.fragmentCount})
        buffer->Set(nullptr);
    tracked.clipTexture.Set(nullptr);
    tracked.linePatternTexture.Set(nullptr);
    tracked.hatchPatternTexture.Set(nullptr);
    tracked.viewport.Set(kZeroRect);
    tracked.scissorRect.Set(kZeroRect);
    tracked.perPixelTransparency.Set(false);

    // The old scale is read into a temporary before the assignment. The other members return to
    // their default initialisers, so the logical matrix is the identity again and the screen size
    // is zero.
    values = {.backingScaleFactor = values.backingScaleFactor};
}

void HQContext::PrepareFrame(BGResourceTable& table) {
    if (auto* varying = table.Get<BGVaringStates>(VaringStatesName())) {
        varying->scissorRect = tracked.scissorRect.Applied();
        varying->viewport = tracked.viewport.Applied();
    }
    BindResources(table);
    WriteConstants(table);
}

// The wrapper is made on first use and kept for later batches; its back end is replaced only when
// it differs. An applied null is passed on as well, so the entry does not keep the object of an
// earlier batch.
template <class Wrapper, class Backend>
void HQContext::BindExternal(GIName name, GIAutoPtrT<Wrapper>& wrapper, const TrackedRef<Backend>& object,
                             BGResourceTable& table) {
    BGResourceTable::ResourceEntry* entry = table.Find(name);
    if (!entry)
        return;
    if (!wrapper)
        wrapper = MakeRef<Wrapper>(Device());
    if (wrapper->Backend() != object.Applied())
        wrapper->SetBackend(object.Applied());
    entry->SetResource(wrapper);
}

void HQContext::BindResources(BGResourceTable& table) {
    BindExternal("OITColorTarget"_name, m_wrappers.oitColorTarget, tracked.oitColorTarget, table);
    BindExternal("OITDepthTarget"_name, m_wrappers.oitDepthTarget, tracked.oitDepthTarget, table);
    BindExternal("OITZBuffer"_name, m_wrappers.oitZBuffer, tracked.oitZBuffer, table);
    BindExternal("ScreenTarget"_name, m_wrappers.screenTarget, tracked.screenTarget, table);
    BindExternal("ScreenZBuffer"_name, m_wrappers.screenZBuffer, tracked.screenZBuffer, table);
    BindExternal("HeaderBuffer"_name, m_wrappers.headerBuffer, tracked.headerBuffer, table);
    BindExternal("FragmentBuffer"_name, m_wrappers.fragmentBuffer, tracked.fragmentBuffer, table);
    BindExternal("FragmentCount"_name, m_wrappers.fragmentCount, tracked.fragmentCount, table);
    BindExternal(VP_ClipTexName(), m_wrappers.clipTexture, tracked.clipTexture, table);

    HQRenderer::SupplyResource("NULLTarget"_name, nullptr, table);
    // The pattern textures are tracked as device textures already, so they need no wrapper.
    HQRenderer::SupplyResource(LinePatternTexName(), tracked.linePatternTexture.Applied(), table);
    HQRenderer::SupplyResource("HatchLinePatternTex"_name, tracked.hatchPatternTexture.Applied(), table);
    HQRenderer::SupplyResource("RMHatchLinePatternTex"_name, tracked.retainedHatchPatternTexture.Applied(), table);
}

void HQContext::WriteConstants(BGResourceTable& table) const {
    if (auto* control = table.Get<BGConstantBuffer>("ControlConstants"_name)) {
        const RenderMode mode = tracked.renderMode.Applied();
        // The flag is the negation as an integer: 0 with anti-aliasing, 1 without.
        control->Set("gNoAAMode"_name, int32_t{!mode.IsAntiAliased()});
        control->Set("gClipMode"_name, mode.IsClipped());
    }
    if (auto* lists = table.Get<BGConstantBuffer>("OITConstants"_name);
        lists && tracked.perPixelTransparency.Applied()) {
        lists->Set("gFrameFlag"_name, values.frameStamp);
        lists->Set("gFragmentBufferSize"_name, values.fragmentBufferSize);
    }
    if (auto* screen = table.Get<BGConstantBuffer>("ScreenConstants"_name)) {
        screen->Set("gScreenSize"_name, values.screenSize);
        screen->Set("gInvScreenSize"_name, values.inverseScreenSize);
        screen->Set("gLCSMatrix"_name, values.logicalMatrix);
        screen->Set("gLCSCenterX"_name, values.logicalCenter.x);
        screen->Set("gLCSCenterY"_name, values.logicalCenter.y);
        screen->Set("gBackingScaleFactor"_name, values.backingScaleFactor);
        // A scale of 2 gives 0.5; the scale must not be zero.
        screen->Set("gBackingScaleFactorInv"_name, 1.0f / values.backingScaleFactor);
    }
    if (auto* highlight = table.Get<BGConstantBuffer>("HighlightConstants"_name))
        highlight->Set("gGlowWidth"_name, values.glowWidth);
    if (auto* smoothing = table.Get<BGConstantBuffer>("LineSmoothingConstants"_name)) {
        smoothing->Set("gGaussTheta"_name, values.gaussTheta);
        smoothing->Set("gGaussSigma"_name, values.gaussSigma);
    }
}

}  // namespace Brivant::Graphics::HQ2D
