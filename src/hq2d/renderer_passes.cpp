// How renderers name, assemble and run their passes and stages.
#include <format>

#include "hq2d/renderer.h"
#include "hq2d/shared_names.h"

namespace Brivant::Graphics::HQ2D {

using namespace Engine;

namespace {

constexpr std::wstring_view kPrimInfoSuffix = L"_PrimInfo";

/// Appends one suffix to names, composing each result only once, so that submits can ask for it.
class SuffixedNames {
public:
    explicit SuffixedNames(std::wstring_view suffix) : m_suffix(suffix) {}

    // The lookup goes by the interned name, so formatting and interning happen on the first
    // request for a name and later ones cost one search.
    GIName Of(GIName name) {
        if (!m_names.Contains(name))
            m_names.Insert(name, InternWString(std::format(L"{}{}", name->Text(), m_suffix)));
        return m_names.Find(name);
    }

private:
    // Only a view is kept, so the suffix text must outlive this object; both users pass text with
    // static lifetime.
    std::wstring_view m_suffix;
    GIHashMap<GIName> m_names;
};

}  // namespace

GIName HQRenderer::VariantName(std::wstring_view stem, HQVariant variant, std::wstring_view role) {
    return InternWString(
        std::format(L"{}{}{}{}", stem, variant.glow ? L"Glow" : L"", variant.oit ? L"OIT" : L"", role));
}

GIName HQRenderer::EffectName(std::wstring_view stem, HQVariant variant, std::wstring_view role) {
    return InternWString(
        std::format(L"{}{}{}{}", stem, role, variant.glow ? L"_Glow" : L"", variant.oit ? L"_OIT" : L""));
}

GIName HQRenderer::PrimInfoName(Name pass) {
    static SuffixedNames names(kPrimInfoSuffix);
    return names.Of(pass);
}

// The inverse of PrimInfoName: "WideLinePass_PrimInfo" gives "WideLinePass". A name without the
// suffix comes back whole, since the search then yields npos and substr takes everything.
GIName HQRenderer::BaseName(Name primInfo) {
    return InternWString(primInfo->Text().substr(0, primInfo->Text().find(kPrimInfoSuffix)));
}

GIName HQRenderer::OpaqueConstantsName(Name pass) {
    static SuffixedNames names(L"OpaqueConstants");
    return names.Of(pass);
}

GIAutoPtrT<BGDrawPass> HQRenderer::CreateGraphicsDrawPass(Name name) const {
    return MakeRef<BGGraphicsDrawPass>(name, m_device);
}

GIAutoPtrT<BGDrawPass> HQRenderer::CreateRecordPass(Name name, Name effect, Name pipelineState,
                                                    HQVariant variant) const {
    GIAutoPtrT<Pass> pass = CreateGraphicsDrawPass(name);
    BindEffect(*pass, effect);
    BindVertexIdStreams(*pass);
    BindStates(*pass, variant.oit, variant.glow);
    SetPipelineState(*pass, pipelineState);
    BindTargets(*pass, variant.oit);
    BindClipTexture(*pass, variant.oit);
    BindConstantBuffers(*pass, variant.oit, variant.glow);
    return pass;
}

// The primitive info is found through the pass's own name, so it must be registered under that
// same pass name for the draw to get its counts.
void HQRenderer::BindEffect(Pass& pass, Name effect) {
    pass.Bind(BGSlot::Effect(), effect);
    pass.Bind(BGSlot::PrimInfo(), PrimInfoName(pass.Name()));
    pass.Bind(BGSlot::VaringStates(), VaringStatesName());
}

// The slot is declared under the shader's variable first, and then its name is tied to a table
// entry. Slot name and entry name may differ, as with ColorTex and DynamicColorTexture.
void HQRenderer::BindSlot(Pass& pass, const HQSlotDesc& slot) {
    const Name name = Intern(slot.slot);
    pass.AddResourceSlot(name, slot.kind, Intern(slot.variable));
    pass.DynamicSlots().SetBinding(name, Intern(slot.entry));
}

void HQRenderer::BindVertexIdStreams(Pass& pass) {
    SetVertexFormat(pass, NullInputFormatName());
    pass.Bind(BGSlot::VertexBuffer(0), "VB_VertexID"_name);
    pass.Bind(BGSlot::VertexBuffer(1), "VB_InstanceID"_name);
}

void HQRenderer::BindStates(Pass& pass, bool transparency, bool depthTest) const {
    // For transparency the caller's depthTest is overruled by the device's flag, the same one that
    // UseZOff reads, so the state bound here agrees with what MainDepthState picks later unless
    // depths are ignored.
    if (transparency)
        depthTest = !m_device->ReservedQueryFlag();
    SetBlendState(pass, transparency ? BlendOffName() : BlendMultOverName());
    SetRasterState(pass, FillNoCullScissorName());
    SetDepthState(pass, depthTest ? ZLessEqualName() : ZOffName());
}

void HQRenderer::BindTargets(Pass& pass, bool transparency) {
    if (!transparency) {
        pass.Bind(BGSlot::ZBuffer(), "ScreenZBuffer"_name);
        pass.Bind(BGSlot::Target(0), "ScreenTarget"_name);
        return;
    }

    // The section's targets are shared by every screen and as large as the largest, so its z-buffer is the screen's
    // only where that can serve them: Direct3D 11 drops the depth test with a smaller or multisampled one.
    pass.Bind(BGSlot::ZBuffer(), "OITZBuffer"_name);

    // Read-write buffers follow the targets, so two empty targets put them in the registers u4 to u6.
    pass.Bind(BGSlot::Target(0), "OITColorTarget"_name);
    pass.Bind(BGSlot::Target(1), "OITDepthTarget"_name);
    pass.Bind(BGSlot::Target(2), "NULLTarget"_name);
    pass.Bind(BGSlot::Target(3), "NULLTarget"_name);

    // The order of this array sets the registers: with four targets bound, the header buffer lands
    // in u4, the fragment buffer in u5 and the counter in u6. Reordering it, or changing the
    // number of targets, shifts them away from the shaders' registers.
    static constexpr HQSlotDesc kListBuffers[] = {
        {L"HeaderBuffer", L"gHeaderBuffer", L"HeaderBuffer", BGResourceSlotKind::WriteBuffer},
        {L"FragmentBuffer", L"gFragmentBuffer", L"FragmentBuffer", BGResourceSlotKind::WriteBuffer},
        {L"FragmentCount", L"gFragmentCount", L"FragmentCount", BGResourceSlotKind::WriteBuffer},
    };
    // Each buffer is bound twice: by position as a read-write output, and by name to the shader
    // variable.
    for (uint32_t index = 0; const HQSlotDesc& buffer : kListBuffers) {
        pass.Bind(BGSlot::RWBuffer(index++), Intern(buffer.entry));
        BindSlot(pass, buffer);
    }
}

// Only the list passes clip through a texture. Other clipped modes use the stencil instead, which
// is why MainDepthState picks stencil states just for them.
void HQRenderer::BindClipTexture(Pass& pass, bool transparency) {
    if (transparency)
        BindSlot(pass, {L"ClipTex", L"gClipTex", VP_ClipTexName()->Text()});
}

void HQRenderer::BindConstantBuffers(Pass& pass, bool transparency, bool glow) {
    if (transparency)
        pass.BindConstants("OITConstants"_name);
    pass.BindConstants("ScreenConstants"_name);
    pass.BindConstants("LineSmoothingConstants"_name);
    pass.BindConstants("ControlConstants"_name);
    if (glow)
        pass.BindConstants("HighlightConstants"_name);
}

// DynamicColorTexture is the entry that UploadImage fills, so a pass bound here samples whichever
// image was supplied last, by this renderer or another that shares the table.
void HQRenderer::BindColorTexture(Pass& pass) {
    BindSlot(pass, {L"ColorTex", L"gColorTexture", L"DynamicColorTexture"});
    BindSlot(pass, {L"ColorSampler", L"gTexSamp", L"DynamicTextureSampler", BGResourceSlotKind::Sampler});
}

void HQRenderer::BindTexturedResources(Pass& pass) {
    pass.BindConstants("TexturedPrimConstants"_name);
    pass.BindConstants("TexturedPropConstants"_name);
    BindColorTexture(pass);
}

// A stage already held under this name is replaced. The map keeps the new stage alive, so the
// returned reference is good until the name is reused or the stages are cleared.
BGDrawStage& HQRenderer::CreateDrawStage(Name name) {
    const auto stage = MakeRef<BGDrawStage>(name);
    m_stages.InsertOrReplace(name, stage);
    return *stage;
}

BGDrawPass* HQRenderer::FindPass(Name stage, Name pass) const {
    const BGDrawStage* found = FindStage(stage);
    return found ? found->FindPass(pass) : nullptr;
}

void HQRenderer::ResetPasses(const Table& table) {
    for (auto& [name, stage] : m_stages)
        stage->ResetPasses(table);
}

// SubmitPasses adds the selector bits to the mask for a single submit. When both lists are
// selected, the opaque one is drawn before the blended one.
void HQRenderer::ExecuteStage(Name name) const {
    const BGDrawStage* stage = FindStage(name);
    if (!stage)
        return;

    if (!m_typeMask.Has(kPassSelectors))
        stage->DrawAll(m_context);
    if (m_typeMask.Has(RendererBit::OpaquePasses))
        stage->DrawFirstList(m_context);
    if (m_typeMask.Has(RendererBit::BlendedPasses))
        stage->DrawSecondList(m_context);
}

bool HQRenderer::UseZOff() const {
    return m_mode.HasPerPixelTransparency() && m_device->ReservedQueryFlag();
}

// Ignoring depths wins over everything else, but a clipped mode without per-pixel lists still
// needs its stencil test, or the fill would spill out of the clip region. Per-pixel modes get no
// stencil state in either case.
GIName HQRenderer::MainDepthState() const {
    if (m_depthIgnored)
        return m_mode.IsClipped() && !m_mode.HasPerPixelTransparency() ? ZOffStencilName() : ZOffName();
    if (m_mode.HasPerPixelTransparency())
        return UseZOff() ? ZOffName() : ZLessEqualName();
    return m_mode.IsClipped() ? ZLessEqualStencilName() : ZLessEqualName();
}

// Unlike the main stage, glow takes no notice of m_depthIgnored or the device's flag: per-pixel
// modes test depths, and the others do not, keeping just the stencil when clipped.
GIName HQRenderer::GlowDepthState() const {
    if (m_mode.HasPerPixelTransparency())
        return ZLessEqualName();
    return m_mode.IsClipped() ? ZOffStencilName() : ZOffName();
}

void HQRenderer::SetStageDepthState(Name name, Name depthState, const Table& table) const {
    if (const BGDrawStage* stage = FindStage(name)) {
        for (Pass* pass : stage->Passes())
            pass->StaticSlots().BindEntry(BGSlot::DepthState(), depthState, table);
    }
}

// The limit is inclusive: with three passes and lastOpaqueIndex 0, the first is told it is opaque
// and the other two are not. The first pass is therefore opaque whatever index is given.
void HQRenderer::SetOpaque(Name name, size_t lastOpaqueIndex, Table& table) const {
    const BGDrawStage* stage = FindStage(name);
    if (!stage)
        return;

    for (size_t index = 0; const Pass* pass : stage->Passes()) {
        if (auto* constants = table.Get<BGConstantBuffer>(OpaqueConstantsName(pass->Name())))
            constants->Set("gOpaque"_name, index <= lastOpaqueIndex);
        // Counted even when a pass has no opaque constants, so that the index stays the pass's
        // position in the stage.
        ++index;
    }
}

}  // namespace Brivant::Graphics::HQ2D
