/*
 * Zeroes the stencil under queued triangles, and clears either whole targets or a list of
 * rectangles. CreateResources registers the named states, formats and target entries, and
 * CreateStages binds them by the same names into two passes of one stage. Both jobs look up their
 * pass there, upload their vertex stream, set the draw counts from what was uploaded, lend their
 * targets to table entries while the pass runs, and then empty the stream. HQStencilTriangle fills
 * the corner stream and has the mask drawn early when no room is left. Clearing without rectangles
 * goes straight to the device and needs no pass.
 */
#include "hq2d/renderers/unique_renderer.h"

#include <algorithm>
#include <utility>

#include "hq2d/geometry.h"
#include "hq2d/shared_names.h"

namespace Brivant::Graphics::HQ2D {

using namespace Engine;

namespace {

/// In the order of the program table.
enum class Program { Stencil, Clear };

/// Passes every fragment, and writes the depth if asked.
constexpr BGDepthStateFields Untested(bool writeDepth) {
    // The depth test is switched on just for the write: graphics APIs such as Direct3D write no
    // depth while the test is disabled. Comparing with Always then lets every fragment through.
    return {.depthEnable = writeDepth, .depthWrite = writeDepth, .depthFunction = BGComparison::Always};
}

// The same operation stands for all three outcomes and both faces, so neither the depth test nor
// the winding changes what is written. The depth fields of `state` are kept.
constexpr BGDepthStateFields WritingStencil(BGDepthStateFields state, BGStencilOp operation) {
    state.stencilEnable = true;
    state.frontFace = state.backFace = {operation, operation, operation, BGComparison::Always};
    return state;
}

// The colour bit plays no part here, so a mask of colour alone gives the state that touches
// neither depth nor stencil.
GIName ClearDepthState(HQClearMask mask) {
    if (mask.Has(HQClearBit::Stencil))
        return mask.Has(HQClearBit::Depth) ? "ZWriteStencilWrite"_name : "ZOffStencilWrite"_name;
    return mask.Has(HQClearBit::Depth) ? "ZWriteStencilOff"_name : ZOffName();
}

void ClearWhole(BGDeviceInterface& device, BGTarget* target, BGZBuffer* zBuffer, HQClearMask mask, const BGColor& color,
                float depth) {
    // A given colour target is cleared whatever the mask says; the mask only selects between depth
    // and stencil below.
    if (target)
        device.ClearTarget(target, color);
    if (zBuffer) {
        BGClearFlags flags;
        if (mask.Has(HQClearBit::Depth))
            flags.Set(BGClearFlag::Depth);
        if (mask.Has(HQClearBit::Stencil))
            flags.Set(BGClearFlag::Stencil);
        device.ClearZBuffer(zBuffer, depth, 0, flags);
    }
}

// This is bound anew before each run because the pass is kept from call to call, while the wish to
// write colour may change.
void BindColorWrites(BGDrawPass& pass, bool writeColor, const BGResourceTable& table) {
    pass.StaticSlots().BindEntry(BGSlot::BlendState(), writeColor ? BlendOffName() : BlendOffNoColorName(), table);
}

/// Puts a resource into an external entry for the length of one pass.
class LentResource {
public:
    // An entry that is not in the table makes the loan a no-op, and the destructor then restores
    // nothing.
    LentResource(GIName name, BGDeviceResource* resource, BGResourceTable& table) : m_entry(table.Find(name)) {
        if (m_entry) {
            m_previous = m_entry->GetResource();
            m_entry->SetResource(resource);
        }
    }
    // A copy would put the earlier resource back a second time, perhaps in the middle of another
    // loan.
    LentResource(const LentResource&) = delete;
    LentResource& operator=(const LentResource&) = delete;
    ~LentResource() {
        if (m_entry)
            m_entry->SetResource(m_previous);
    }

private:
    BGResourceTable::ResourceEntry* m_entry;
    GIAutoPtrT<BGDeviceResource> m_previous;
};

}  // namespace

void HQUniqueRenderer::CreateResources(Table& table) {
    RegisterStreams(table);
    RegisterStencilResources(table);
    RegisterClearResources(table);
}

void HQUniqueRenderer::RegisterStencilResources(Table& table) const {
    RegisterEffect(L"DrawStencil", Program::Stencil, kPlainVariant, table);
    RegisterPrimInfo("DrawStencilPass"_name, BGTopology::TriangleList, table);
    const BGVertexElement corner{.semantic = "POSITION"_name, .format = BGPixelFormat::R32G32B32Float};
    table.Register<BGVertexFormatDesc>("DrawStencilFormat"_name, {{corner}});
    // Zero ignores the stencil reference, so DrawStencilMask can leave it alone. The Replace
    // states registered for clearing write the reference, which is why ClearRegion has to set it.
    table.Register<BGDepthStateDesc>("ZOffZeroStencil"_name,
                                     WritingStencil({.depthEnable = false, .depthWrite = false}, BGStencilOp::Zero));
}

void HQUniqueRenderer::RegisterClearResources(Table& table) const {
    RegisterEffect(L"ClearRegion", Program::Clear, kPlainVariant, table);
    RegisterPrimInfo("ClearRegionPass"_name, BGTopology::TriangleList, table);
    // One instance carries a whole rectangle in four floats, advancing once per instance and not
    // once per vertex.
    const BGVertexElement rectangle{
        .semantic = "POSITION"_name, .format = BGPixelFormat::R32G32B32A32Float, .instanceStepRate = 1};
    table.Register<BGVertexFormatDesc>("ClearRegionFormat"_name, {{rectangle}});
    RegisterTarget("ClearRegionColorTarget"_name, table);
    RegisterZBuffer("ClearRegionDepthTarget"_name, table);
    table.Register<BGDepthStateDesc>("ZWriteStencilWrite"_name, WritingStencil(Untested(true), BGStencilOp::Replace));
    table.Register<BGDepthStateDesc>("ZOffStencilWrite"_name, WritingStencil(Untested(false), BGStencilOp::Replace));
    table.Register<BGDepthStateDesc>("ZWriteStencilOff"_name, Untested(true));
    table.Register<BGConstBufferDesc>("ClearRegionConstants"_name,
                                      {{{"gColor"_name, GIType::kFloat4}, {"gDepth"_name, GIType::kFloat}}});
}

void HQUniqueRenderer::CreateStages() {
    BGDrawStage& stage = CreateDrawStage("UniqueStage"_name);
    // The stem yields the names of pass, effect and vertex format, so it has to agree with the
    // names that the Register methods use and that FindPass is later given.
    const auto addPass = [&](std::wstring_view stem, const HQStream& stream) -> Pass& {
        const GIAutoPtrT<Pass> pass = CreateGraphicsDrawPass(VariantName(stem, kPlainVariant, L"Pass"));
        BindEffect(*pass, EffectName(stem, kPlainVariant));
        SetVertexFormat(*pass, VariantName(stem, kPlainVariant, L"Format"));
        pass->Bind(BGSlot::VertexBuffer(0), stream.Name());
        // Without culling, triangles and rectangles are drawn whichever way their corners run.
        SetRasterState(*pass, FillNoCullName());
        pass->BindConstants("ScreenConstants"_name);
        pass->BindConstants("ControlConstants"_name);
        stage.AddPass(pass, false);
        // The reference outlives the local smart pointer, so it relies on the stage keeping the
        // pass.
        return *pass;
    };

    Pass& stencil = addPass(L"DrawStencil", stencilCorners);
    SetBlendState(stencil, BlendOffName());
    SetDepthState(stencil, "ZOffZeroStencil"_name);
    BindTargets(stencil, false);

    Pass& clear = addPass(L"ClearRegion", m_clearRectangles);
    // Blend and depth state are only starting values; ClearRegion binds those that fit its mask
    // before every run.
    SetBlendState(clear, BlendOffNoColorName());
    SetDepthState(clear, ZOffName());
    clear.Bind(BGSlot::Target(0), "ClearRegionColorTarget"_name);
    clear.Bind(BGSlot::ZBuffer(), "ClearRegionDepthTarget"_name);
    clear.BindConstants("ClearRegionConstants"_name);
}

void HQUniqueRenderer::SetStencilCounts(const Table& table) const {
    SetCounts(table.Get<BGPrimInfo>(PrimInfoName("DrawStencilPass"_name)), BGTopology::TriangleList,
              {.vertices = stencilCorners.Uploaded()});
}

void HQUniqueRenderer::SetClearCounts(const Table& table) const {
    // No instances would mean one plain draw, of whatever rectangle the buffer last held.
    const uint32_t rectangles = m_clearRectangles.Uploaded();
    // Each rectangle is a strip of four vertices: three rectangles give 4 vertices and 3
    // instances, and none gives 0 and 0.
    SetCounts(table.Get<BGPrimInfo>(PrimInfoName("ClearRegionPass"_name)), BGTopology::TriangleStrip,
              {.vertices = rectangles != 0 ? 4u : 0u, .instances = rectangles});
}

void HQUniqueRenderer::SetDrawCounts(Table& table) {
    SetStencilCounts(table);
    SetClearCounts(table);
}

void HQUniqueRenderer::Submit(Table& table) {
    SetRetainMode(table, false);
    ExecuteStage("UniqueStage"_name);
}

// The flag is up only while Run executes, so whatever reads UniquePassFlags in that time can tell
// which pass is running. The other bits are left as they were.
void HQUniqueRenderer::RunUnscissored(Pass& pass, uint32_t uniquePassFlag) const {
    UniquePassFlags |= uniquePassFlag;
    pass.Run(Context());
    UniquePassFlags &= ~uniquePassFlag;
}

void HQUniqueRenderer::DrawStencilMask(Table& table, BGTarget* target) {
    if (Pass* pass = FindPass("UniqueStage"_name, "DrawStencilPass"_name)) {
        // The upload comes before the counts because SetStencilCounts reads the number of corners
        // uploaded.
        stencilCorners.Upload();
        SetStencilCounts(table);
        BindColorWrites(*pass, target != nullptr, table);
        SetRetainMode(table, false);

        // Without a target the entry is lent the resource it already holds, which changes nothing;
        // colour writes are off in that case.
        const LentResource colorTarget("ScreenTarget"_name, target ? target : table.Get<BGTarget>("ScreenTarget"_name),
                                       table);
        RunUnscissored(*pass, kStencilPassRunning);
    }
    // This stands outside the test, so the queue is emptied even when the pass is not found and
    // the next triangles have room.
    stencilCorners.Reset();
}

void HQUniqueRenderer::ClearRegion(BGTarget* target, BGZBuffer* zBuffer, HQClearMask mask, const BGColor& color,
                                   float depth, std::span<const Rect4f> rectangles, Table& table) {
    if (rectangles.empty()) {
        ClearWhole(*Device(), target, zBuffer, mask, color, depth);
        return;
    }

    Pass* pass = FindPass("UniqueStage"_name, "ClearRegionPass"_name);
    auto* varying = table.Get<BGVaringStates>(VaringStatesName());
    // These tests come before anything is changed, so a refused call leaves the table, the stream
    // and the targets untouched.
    if (!pass || !varying || !m_clearRectangles.HasRoom(rectangles.size()))
        return;

    Context()->PrepareFrame(table);
    std::ranges::copy(rectangles, m_clearRectangles.Append(rectangles.size()).begin());
    m_clearRectangles.Upload();
    SetClearCounts(table);

    BindColorWrites(*pass, mask.Has(HQClearBit::Color), table);
    pass->StaticSlots().BindEntry(BGSlot::DepthState(), ClearDepthState(mask), table);
    if (auto* constants = table.Get<BGConstantBuffer>("ClearRegionConstants"_name)) {
        constants->Set("gColor"_name, color);
        constants->Set("gDepth"_name, depth);
    }

    const LentResource colorTarget("ClearRegionColorTarget"_name, target, table);
    const LentResource depthTarget("ClearRegionDepthTarget"_name, zBuffer, table);
    // The Replace operation writes the reference, so 0 here is what ends up in the stencil. The
    // earlier value goes back after the run because other passes share this entry.
    const uint32_t stencilReference = std::exchange(varying->stencilReference, 0);
    RunUnscissored(*pass, kClearPassRunning);
    varying->stencilReference = stencilReference;
    m_clearRectangles.Reset();
}

template <class T>
void HQStencilTriangle<T>::WriteTo(HQRenderer* renderer, BGResourceTable& table) const {
    if (!renderer)
        return;

    auto& unique = static_cast<HQUniqueRenderer&>(*renderer);
    // The test covers the whole triangle, so its corners never fall into two batches. A stream of
    // 16384 holds 5461 triangles, or 16383 corners, and the next triangle causes the draw.
    if (!unique.stencilCorners.HasRoom(corners.size())) {
        // This part of the region has to reach everything that the last part will.
        const HQRendererSet* set = unique.OwningSet();
        // DrawStencilMask leaves preparing the context to its caller. It also resets the stream,
        // which makes the room for the corners pushed below.
        unique.Context()->PrepareFrame(table);
        unique.DrawStencilMask(table, set ? set->StencilTarget() : nullptr);
    }
    for (const HostPoint<T>& corner : corners)
        unique.stencilCorners.Push({corner.x, corner.y, corner.z});
}

template struct HQStencilTriangle<float>;

}  // namespace Brivant::Graphics::HQ2D
