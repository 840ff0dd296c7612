/*
 * Turns a family's table of passes into named resources, stages and draw counts, each row once
 * without and once with per-pixel transparency. `CreateStreams` must follow `CreateResources`,
 * since it looks up the primitive infos registered there. `CreateStages` keeps the stage names
 * that `Submit` later runs. For a flush, `SetDrawCounts` turns uploaded records into counts before
 * `Submit`; both read the current mode, so it must not change between them, or the stage that runs
 * may hold counts of zero.
 */
#include "hq2d/family_renderer.h"

#include <algorithm>

namespace Brivant::Graphics::HQ2D {

using namespace Engine;

namespace {

constexpr HQVariant kVariants[] = {kPlainVariant, kOITVariant, kGlowVariant, kGlowOITVariant};

std::span<const HQPassDesc> PassesOf(const HQFamilyDesc& family, HQVariant variant) {
    return variant.glow ? family.glowPasses : family.passes;
}

void ForEachPass(const HQFamilyDesc& family, auto visit) {
    for (const HQVariant variant : kVariants) {
        for (const HQPassDesc& desc : PassesOf(family, variant))
            visit(desc, variant);
    }
}

std::wstring_view EffectStem(const HQPassDesc& desc) {
    return desc.effect.empty() ? desc.pass : desc.effect;
}

struct PassNames {
    GIName pass;
    GIName pipelineState;
    GIName effect;
};

// Registration, the lookup in `CreateStreams` and `AddPass` all take their names from here, so
// they agree. The effect has a stem of its own, which lets several rows share one effect while
// each keeps its own pass and pipeline state.
PassNames NamesOf(const HQPassDesc& desc, HQVariant variant) {
    return {HQRenderer::VariantName(desc.pass, variant, L"Pass"),
            HQRenderer::VariantName(desc.pass, variant, L"PipelineState"),
            HQRenderer::EffectName(EffectStem(desc), variant)};
}

}  // namespace

HQFamilyRenderer::HQFamilyRenderer(BGDeviceInterface* device, HQContext* context, const HQFamilyDesc& family)
    : HQRenderer(device, context), m_family(family) {
    AddIndexStreams(family.passes, m_indices);
    AddIndexStreams(family.glowPasses, m_glowIndices);
}

// Glow rows fill an array of their own, so a kind may have an index stream in both. A kind without
// `indexEntries` leaves a null pointer, and `Indices` must not be called for it.
void HQFamilyRenderer::AddIndexStreams(std::span<const HQPassDesc> passes, IndexStreams& streams) {
    for (const HQPassDesc& desc : passes) {
        if (desc.indexEntries != 0) {
            streams[desc.kind.index] =
                &AddDataStream<uint32_t>(desc.counted.entry, BGPixelFormat::R32Uint, desc.indexEntries);
        }
    }
}

void HQFamilyRenderer::RegisterEffects(const HQFamilyDesc& family, const HQRenderer& renderer, Table& table) {
    ForEachPass(family, [&](const HQPassDesc& desc, HQVariant variant) {
        renderer.RegisterEffect(EffectStem(desc), desc.kind, variant, table);
    });
}

void HQFamilyRenderer::CreateResources(Table& table) {
    RegisterStreams(table);
    for (const std::wstring_view texture : m_family.externalTextures)
        RegisterTexture(Intern(texture), table);
    RegisterEffects(m_family, *this, table);

    ForEachPass(m_family, [&](const HQPassDesc& desc, HQVariant variant) {
        const PassNames names = NamesOf(desc, variant);
        RegisterPrimInfo(names.pass, desc.shape.topology, table);
        RegisterRecordPipelineState(names.pipelineState, names.pass, names.effect, variant, table);
        if (HasOpaqueConstants(variant))
            RegisterOpaqueConstants(names.pass, table);
        if (desc.traits.Has(HQPassTrait::Textured))
            RegisterTexturedResources(table);
    });
}

void HQFamilyRenderer::CreateStreams(Table& table) {
    HQRenderer::CreateStreams(table);

    // Cleared first, so that creating the streams again does not list a pass twice. The entries
    // point into the family's rows, which must therefore outlive the renderer.
    m_countedPasses.clear();
    ForEachPass(m_family, [&](const HQPassDesc& desc, HQVariant variant) {
        m_countedPasses.push_back({&desc, variant.oit, FindStream(Intern(desc.counted.entry)),
                                   table.Get<BGPrimInfo>(PrimInfoName(NamesOf(desc, variant).pass))});
    });
}

void HQFamilyRenderer::CreateStages() {
    for (const HQVariant variant : kVariants) {
        BGDrawStage& stage = CreateDrawStage(VariantName(m_family.stage, variant, L"Stage"));
        (variant.glow ? m_glowStage : m_mainStage)[variant.oit] = stage.Name();

        // Each kind listed needs a row in `passes`, as the search result is dereferenced directly.
        // The first row of that kind is taken, and a kind not listed gets no transparency pass in
        // this stage.
        if (variant == kOITVariant && !m_family.oitOrder.empty()) {
            for (const HQPassKind kind : m_family.oitOrder)
                AddPass(stage, *std::ranges::find(m_family.passes, kind, &HQPassDesc::kind), variant);
        } else {
            for (const HQPassDesc& desc : PassesOf(m_family, variant))
                AddPass(stage, desc, variant);
        }
    }
}

void HQFamilyRenderer::AddPass(BGDrawStage& stage, const HQPassDesc& desc, HQVariant variant) const {
    const PassNames names = NamesOf(desc, variant);
    const GIAutoPtrT<Pass> pass = CreateRecordPass(names.pass, names.effect, names.pipelineState, variant);
    BindSlot(*pass, desc.counted);
    for (const HQSlotDesc& slot : desc.slots)
        BindSlot(*pass, slot);
    if (HasOpaqueConstants(variant))
        pass->BindConstants(OpaqueConstantsName(names.pass));
    if (desc.traits.Has(HQPassTrait::Textured))
        BindTexturedResources(*pass);

    // The trait counts in the plain variant alone; transparency and glow passes are added with
    // false.
    stage.AddPass(pass, variant == kPlainVariant && desc.traits.Has(HQPassTrait::Opaque));
}

void HQFamilyRenderer::ReleaseResources() {
    // Drops the references to the primitive infos before the base class releases its resources.
    m_countedPasses.clear();
    HQRenderer::ReleaseResources();
}

HQRenderer::DrawCounts HQFamilyRenderer::CountsOf(const CountedPass& pass) const {
    const HQPassTrait excluded = Mode().IsAntiAliased() ? HQPassTrait::AliasedOnly : HQPassTrait::AntiAliasedOnly;
    // The plain and the transparency pass of a row count the same stream, so the one that does not
    // fit the mode must get empty counts.
    if (!pass.stream || pass.oit != Mode().HasPerPixelTransparency() || pass.desc->traits.Has(excluded))
        return {};

    const uint32_t records = pass.stream->Uploaded();
    const uint32_t verticesPerRecord = pass.desc->shape.verticesPerRecord;
    // Ten records make one strip of 10 vertices here; with 4 vertices per record they make 10
    // instances of 4 vertices below.
    if (verticesPerRecord == 0)
        return {.vertices = records, .instances = 1};
    return {.vertices = records != 0 ? verticesPerRecord : 0, .instances = records};
}

// Passes that draw nothing are set too, so counts from a flush in another mode do not linger.
void HQFamilyRenderer::SetDrawCounts(Table&) {
    for (const CountedPass& pass : m_countedPasses)
        SetCounts(pass.primInfo, pass.desc->shape.topology, CountsOf(pass));
}

void HQFamilyRenderer::Submit(Table& table) {
    const Name mainStage = m_mainStage[Mode().HasPerPixelTransparency()];
    const Name glowStage = m_glowStage[Mode().HasPerPixelTransparency()];
    SetStageDepthState(mainStage, MainDepthState(), table);
    SetStageDepthState(glowStage, GlowDepthState(), table);
    SetRetainMode(table, false);
    if (m_family.lastOpaquePass)
        SetOpaque(mainStage, *m_family.lastOpaquePass, table);

    ExecuteStage(glowStage);
    ExecuteStage(mainStage);
}

}  // namespace Brivant::Graphics::HQ2D
