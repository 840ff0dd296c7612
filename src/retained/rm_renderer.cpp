/*
 * Implements what the retained renderers share, driven by a descriptor that lists their record
 * textures, pass kinds and stages. CreateResources registers descriptors, effects and pipeline
 * states by name, CreateStages builds a native and an OIT stage from them, and CreateStreams makes
 * the index and draw order lists. The streams depend on the registered descriptors: a list whose
 * name is not in the table comes out null. DrawBucket then puts a bucket's textures and lists
 * behind those names, sets the counts, enables the passes that have a list and draws one of the
 * two stages.
 */
#include "retained/rm_renderer.h"

#include <pal/settings.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <numeric>
#include <string>
#include <vector>

#include "hq2d/shared_names.h"
#include "shaders/common/shared_constants.h"

namespace Brivant::Graphics::HQ2D {

using namespace Engine;

namespace {

// Effects, pipeline states and passes are made for both stages up front, so DrawBucket can choose
// between them at each draw.
constexpr RMStage kStages[] = {RMStage::Native, RMStage::OIT};

constexpr HQVariant VariantOf(RMStage stage) {
    return stage == RMStage::OIT ? kOITVariant : kPlainVariant;
}

// Rounds up to whole rows: a full width of elements takes one row, one element more takes two, and
// none takes zero.
uint32_t RowsFor(uint32_t elements) {
    return (elements + Shaders::kDataTextureWidth - 1) / Shaders::kDataTextureWidth;
}

/// A data texture that the table never makes: the buckets and the renderer make theirs from its descriptor.
void RegisterRMDataTexture(GIName name, BGPixelFormat format, uint32_t elements, bool persistent,
                           BGResourceTable& table) {
    BGTextureFields fields = HQRenderer::StreamedTextureFields(format, Shaders::kDataTextureWidth, RowsFor(elements));
    // Record textures live in default memory without CPU access, so they are filled by GPU copies;
    // the lists keep the streamed fields, which the CPU writes.
    if (persistent) {
        fields.usage = BGUsage::Default;
        fields.cpuAccess = BGCpuAccess::None;
    }
    auto descriptor = MakeRef<BGTextureDesc>(std::move(fields));
    descriptor->external = true;
    table.Register(name, descriptor);
}

// Null both for a name that is not registered and for one whose descriptor is not that of a
// texture.
const BGTextureDesc* DescriptorOf(GIName name, const BGResourceTable& table) {
    const BGResourceTable::ResourceEntry* entry = table.Find(name);
    return entry ? dynamic_cast<const BGTextureDesc*>(entry->Descriptor()) : nullptr;
}

/// A list made from the registered descriptor of `name`, or null.
GIAutoPtrT<BGRMTransientTexture> MakeList(GIName name, BGResourceTable& table, std::span<const void* const> data = {}) {
    const BGTextureDesc* desc = DescriptorOf(name, table);
    if (!desc)
        return nullptr;
    // Works on a copy, so the registered descriptor stays external while this one may be created
    // by the device.
    BGTextureDesc dynamic = *desc;
    dynamic.external = false;
    GIAutoPtrT<BGTexture> texture;
    if (!table.Device()->CreateTexture(&dynamic, texture, nullptr, nullptr, data))
        return nullptr;
    return MakeRef<BGRMTransientTexture>(texture);
}

}  // namespace

// Takes the setting when it starts with a number that fits 32 signed bits, and the fallback
// otherwise. "5000x" reads as 5000, while "abc" has no digits and 3000000000 is past INT_MAX, so
// both give the fallback. The upper limit applies to the setting and not to the fallback.
uint32_t ReadRMCapacity(const wchar_t* setting, uint32_t fallback) {
    auto& settings = Vornhelm::Brivant::PAL::Settings::envVars();
    if (!settings.exists(setting))
        return fallback;

    const std::wstring text = settings.getString(setting, std::wstring());
    wchar_t* end = nullptr;
    // wcstoll sets errno on a range error but does not clear it on success, so a value left by an
    // earlier call would look like a failure.
    errno = 0;
    const long long value = std::wcstoll(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return fallback;
    return std::min(static_cast<uint32_t>(value), HQRMRenderer::kMaxCapacity);
}

// The capacity is read once, here, and the sizes of the record textures and lists follow from it;
// they have to agree for as long as the renderer lives.
HQRMRenderer::HQRMRenderer(BGDeviceInterface* device, HQContext* context, const HQRMRendererDesc& desc)
    : HQRenderer(device, context),
      m_desc(desc),
      m_capacity(ReadRMCapacity(desc.capacitySetting, desc.defaultCapacity)) {}

// A pass kind gets one linked effect per stage, because the OIT stage needs its own variant of the
// programs. The shaders are registered under the names that the effect then links.
void HQRMRenderer::RegisterEffects(Table& table) {
    for (const RMStage stage : kStages) {
        for (const HQRMPassKindDesc& kind : m_desc.kinds) {
            const HQProgramNames& programs = Programs().Of(kind.programs, VariantOf(stage));
            const HQRMEffectNames& names = kind.effect[size_t(stage)];
            RegisterVertexShader(Intern(names.vertexShader), programs.vertex, table);
            RegisterPixelShader(Intern(names.pixelShader), programs.pixel, table);
            RegisterLinkedEffect(Intern(names.effect), Intern(names.vertexShader), Intern(names.pixelShader), table);
        }
    }
}

void HQRMRenderer::CreateResources(Table& table) {
    m_table = &table;
    RegisterCommonResources(table);
    RegisterEffects(table);
    for (const HQRMRecordTextureDesc& record : m_desc.records) {
        // The size is in texels: with 4 texels to a unit and a capacity of 1000 it is 4000,
        // rounded up to full rows.
        RegisterRMDataTexture(Intern(record.name), record.format, record.texelsPerCapacityUnit * m_capacity,
                              /*persistent=*/true, table);
    }
    for (const HQRMPassKindDesc& kind : m_desc.kinds)
        RegisterRMDataTexture(Intern(kind.indices.entry), BGPixelFormat::R32Uint, kind.entries.Of(m_capacity), false,
                              table);
    // Sized by the same `entries` as the index list, so a kind has room for as many draw orders as
    // indices.
    for (const HQRMPassKindDesc& kind : m_desc.kinds)
        RegisterRMDataTexture(Intern(kind.drawOrder.entry), BGPixelFormat::R32Float, kind.entries.Of(m_capacity), false,
                              table);

    for (const RMStage stage : kStages) {
        for (uint32_t kind = 0; kind < m_desc.kinds.size(); ++kind) {
            const HQRMPassKindDesc& desc = m_desc.kinds[kind];
            const Name pass = PassName(kind, stage);
            RegisterPrimInfo(pass, desc.shape.topology, table);
            RegisterRecordPipelineState(Intern(desc.pipelineState[size_t(stage)]), pass,
                                        Intern(desc.effect[size_t(stage)].effect), VariantOf(stage), table);
            // The same test guards the binding in AddPass and the setting in DrawBucket; the three
            // have to stay in step, or a pass would use constants that were not registered.
            if (m_desc.lastOpaquePass)
                RegisterOpaqueConstants(pass, table);
        }
    }
    for (const std::wstring_view texture : m_desc.externalTextures)
        RegisterTexture(Intern(texture), table);
    RegisterTexture(VP_ClipTexName(), table);
    RegisterScreenConstants(table);
    RegisterVaringStates(table);
}

void HQRMRenderer::CreateStages() {
    for (const RMStage stage : kStages) {
        BGDrawStage& created = CreateDrawStage(Intern(m_desc.stage[size_t(stage)]));
        // Passes are added in the stage's own order, which need not be that of the kind numbers. A
        // kind left out of it has no pass, and DrawBucket skips it.
        for (const uint32_t kind : m_desc.stageOrder[size_t(stage)])
            AddPass(created, kind, stage);
    }
}

void HQRMRenderer::AddPass(BGDrawStage& stage, uint32_t kind, RMStage which) const {
    const HQRMPassKindDesc& desc = m_desc.kinds[kind];
    const Name name = PassName(kind, which);
    const GIAutoPtrT<Pass> pass = CreateRecordPass(name, Intern(desc.effect[size_t(which)].effect),
                                                   Intern(desc.pipelineState[size_t(which)]), VariantOf(which));
    for (uint32_t record = 0; record < m_desc.records.size(); ++record) {
        // Bit n of the mask stands for record texture n: a mask of 5 binds textures 0 and 2.
        // BindPassSlots reads the mask the same way, so the slots declared here are the ones
        // filled there.
        if (desc.recordSlots & (1u << record)) {
            const HQRMRecordTextureDesc& texture = m_desc.records[record];
            BindSlot(*pass, {texture.name, texture.variable, texture.name});
        }
    }
    BindSlot(*pass, desc.indices);
    if (desc.patterned) {
        for (const HQSlotDesc& slot : m_desc.patternSlots)
            BindSlot(*pass, slot);
    }
    BindSlot(*pass, desc.drawOrder);
    if (m_desc.lastOpaquePass)
        pass->BindConstants(OpaqueConstantsName(name));
    // Starts disabled, since there is no list to draw yet; DrawBucket enables a pass when the set
    // has an index list for its kind.
    pass->SetEnabled(false);
    stage.AddPass(pass, /*inFirstList=*/false);
}

void HQRMRenderer::CreateStreams(Table& table) {
    SequentialIndices(table);
    for (uint32_t kind = 0; kind < m_desc.kinds.size(); ++kind) {
        const HQRMPassKindDesc& desc = m_desc.kinds[kind];
        // Kinds that name one list share it.
        const auto sharing = [&](auto member, auto& lists) -> GIAutoPtrT<BGRMTransientTexture> {
            // The kinds are walked upwards, so the lists of earlier ones are already in place. If
            // kinds 0 and 2 name the same entry, kind 2 takes over the list of kind 0 and no
            // second texture is made. The member pointer lets one lambda serve both sorts of list.
            for (uint32_t earlier = 0; earlier < kind; ++earlier) {
                if ((m_desc.kinds[earlier].*member).entry == (desc.*member).entry)
                    return lists[earlier];
            }
            return MakeList(Intern((desc.*member).entry), table);
        };
        m_indices[kind] = sharing(&HQRMPassKindDesc::indices, m_indices);
        m_drawOrder[kind] = sharing(&HQRMPassKindDesc::drawOrder, m_drawOrder);
    }
}

// Made on first use and kept. A failed attempt leaves the member null, so the next call tries
// again.
BGRMTransientTexture* HQRMRenderer::SequentialIndices(Table& table) {
    if (m_sequentialIndices)
        return m_sequentialIndices;
    const Name name = Intern(m_desc.sequentialIndices);
    const BGTextureDesc* desc = DescriptorOf(name, table);
    if (!desc)
        return nullptr;
    // Covers the whole texture and not just the capacity, because the upload reads full rows. The
    // width is widened first so that the product is formed in size_t.
    std::vector<uint32_t> sequence(size_t{desc->width} * desc->height);
    // Entry i holds i, so a draw through this list takes the records in the order in which they
    // are stored.
    std::iota(sequence.begin(), sequence.end(), 0u);
    const void* const data[] = {sequence.data()};
    m_sequentialIndices = MakeList(name, table, data);
    return m_sequentialIndices;
}

// The sequential list must be dropped with the rest: SequentialIndices hands back what it finds,
// and would otherwise return a texture from before the release.
void HQRMRenderer::ReleaseResources() {
    m_spareWritableCopy = nullptr;
    m_sequentialIndices = nullptr;
    m_indices = {};
    m_drawOrder = {};
    HQRenderer::ReleaseResources();
}

void HQRMRenderer::BindRecordTextures(Table& table, const RMDrawSet& set) const {
    for (uint32_t record = 0; record < m_desc.records.size(); ++record) {
        BGPersistTexture* texture = set.records[record];
        // A missing texture is supplied as null on purpose, so that the one of the bucket drawn
        // before does not stay behind the name.
        SupplyResource(Intern(m_desc.records[record].name), texture ? texture->Resource() : nullptr, table);
    }
}

void HQRMRenderer::BindFrameTextures(Table& table, const RMDrawSet& set) const {
    for (uint32_t kind = 0; kind < m_desc.kinds.size(); ++kind) {
        // A missing list is skipped, unlike a missing record texture: kinds can share an entry,
        // and a null for one would take away the list just supplied for the other.
        if (set.indices[kind])
            SupplyResource(Intern(m_desc.kinds[kind].indices.entry), set.indices[kind]->Current(), table);
        if (set.drawOrder[kind])
            SupplyResource(Intern(m_desc.kinds[kind].drawOrder.entry), set.drawOrder[kind]->Current(), table);
    }
}

// Draws one instance per entry of the index list, with the vertices that the kind's shape has for
// a record: 10 entries at 6 vertices make 10 instances of 6. An empty list sets both counts to
// zero. A kind without a list keeps its old counts, and DrawBucket disables its pass.
void HQRMRenderer::SetPassDrawCounts(Table& table, const RMDrawSet& set, RMStage stage) const {
    for (uint32_t kind = 0; kind < m_desc.kinds.size(); ++kind) {
        if (!set.indices[kind])
            continue;
        const HQPassShape shape = m_desc.kinds[kind].shape;
        const uint32_t entries = set.indices[kind]->UploadStart();
        SetCounts(table.Get<BGPrimInfo>(PrimInfoName(PassName(kind, stage))), shape.topology,
                  {.vertices = entries != 0 ? shape.verticesPerRecord : 0, .instances = entries});
    }
}

// Slot and entry names differ for the lists, so that passes can read the same slot from different
// lists; a record texture uses one name for both.
void HQRMRenderer::BindPassSlots(Pass& pass, uint32_t kind, Table& table) const {
    const HQRMPassKindDesc& desc = m_desc.kinds[kind];
    auto& slots = pass.DynamicSlots();
    for (uint32_t record = 0; record < m_desc.records.size(); ++record) {
        if (desc.recordSlots & (1u << record)) {
            const Name name = Intern(m_desc.records[record].name);
            slots.BindEntry(name, name, table);
        }
    }
    slots.BindEntry(Intern(desc.indices.slot), Intern(desc.indices.entry), table);
    slots.BindEntry(Intern(desc.drawOrder.slot), Intern(desc.drawOrder.entry), table);
}

// The textures have to be supplied before the slots are bound, because binding looks the entries
// up in the table.
void HQRMRenderer::DrawBucket(Table& table, const RMDrawSet& set) {
    BindRecordTextures(table, set);
    BindFrameTextures(table, set);
    const RMStage which = Mode().HasPerPixelTransparency() ? RMStage::OIT : RMStage::Native;
    SetPassDrawCounts(table, set, which);

    const Name stageName = Intern(m_desc.stage[size_t(which)]);
    BGDrawStage* stage = FindStage(stageName);
    if (!stage)
        return;
    for (uint32_t kind = 0; kind < m_desc.kinds.size(); ++kind) {
        Pass* pass = stage->FindPass(PassName(kind, which));
        if (!pass)
            continue;
        const bool drawn = set.indices[kind] != nullptr;
        // Set both ways, since a pass keeps its state from the bucket before and would otherwise
        // draw a kind that this set does not have.
        pass->SetEnabled(drawn);
        if (drawn) {
            // Bound at the draw and not when the pass is made, so that the pass follows the depth
            // state in force now.
            pass->StaticSlots().BindEntry(BGSlot::DepthState(), MainDepthState(), table);
            BindPassSlots(*pass, kind, table);
        }
    }
    // Switched on just around the draw and off again after it, so that later draws with the same
    // table do not run in retain mode. The early return above comes before this, so it leaves
    // nothing switched on.
    SetRetainMode(table, true);
    if (m_desc.lastOpaquePass)
        SetOpaque(stageName, *m_desc.lastOpaquePass, table);
    stage->DrawAll(Context());
    SetRetainMode(table, false);
}

}  // namespace Brivant::Graphics::HQ2D
