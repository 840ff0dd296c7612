/*
 * Keeps what a draw pass needs in named slots and turns them into device calls. A static table has
 * the fixed slots at positions computed at compile time; a dynamic table holds the slots that feed
 * effect parameters. Callers bind slots to entry names, `Resolve` looks those names up in a
 * resource table, and `Draw` reads the resources, so a name set through `SetBinding` alone changes
 * nothing until the next `Resolve`. `Draw` checks its inputs first, then binds, draws and puts
 * back the states, viewport and scissor rectangle.
 */
#include "engine/draw_pass.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace Brivant::Graphics::Engine {
namespace {

using ResourceSlot = BGDrawPass::ResourceSlot;

/// The bits of `UniquePassFlags` that make a pass scissor to its viewport.
constexpr uint32_t kScissorToViewport = kClearPassRunning | kStencilPassRunning;

/// A fixed slot, or a numbered run of them, and where it lies in every pass's static table.
struct FixedSlot {
    const wchar_t* base;
    // First of `count` successive indexes, one for each name of the run. It does not follow
    // `position`: `kIndirectBuffer` has 62 but lies ahead of `kPrimInfo` with 59.
    uint32_t nameCacheIndex;
    uint32_t position;
    uint32_t count = 1;

    constexpr uint32_t End() const { return position + count; }
    GIName Name(uint32_t index = 0) const {
        assert(index < count);
        // A single slot passes -1 instead of its index 0, which sets it apart from the first slot
        // of a run.
        return GetIndexedName(base, nameCacheIndex + index, count > 1 ? int32_t(index) : -1);
    }
};

// Each position starts where the slot before it ends: `kEffect` takes 0, `kVertexFormat` 1,
// `kIndexBuffer` 2, the vertex buffers start at 3, and `kBlendState` lies at 3 +
// `kMaxVertexBuffers`. A slot inserted here must also become the start of its successor, or two
// slots would share a place.
constexpr FixedSlot kEffect = {L"Effect", 0, 0};
constexpr FixedSlot kVertexFormat = {L"VertexFormat", 1, kEffect.End()};
constexpr FixedSlot kIndexBuffer = {L"IndexBuffer", 2, kVertexFormat.End()};
constexpr FixedSlot kVertexBuffers = {L"VertexBuffer", 3, kIndexBuffer.End(), kMaxVertexBuffers};
constexpr FixedSlot kBlendState = {L"BlendState", 36, kVertexBuffers.End()};
constexpr FixedSlot kDepthState = {L"DepthState", 37, kBlendState.End()};
constexpr FixedSlot kRasterState = {L"RasterState", 38, kDepthState.End()};
constexpr FixedSlot kPipelineState = {L"PipelineState", 39, kRasterState.End()};
constexpr FixedSlot kTargets = {L"Target", 40, kPipelineState.End(), kMaxRenderTargets};
constexpr FixedSlot kZBuffer = {L"ZBuffer", 49, kTargets.End()};
constexpr FixedSlot kRWBuffers = {L"RWBuffer", 50, kZBuffer.End(), kMaxRWBuffers};
constexpr FixedSlot kIndirectBuffer = {L"IndirectBuffer", 62, kRWBuffers.End()};
constexpr FixedSlot kPrimInfo = {L"PrimInfo", 59, kIndirectBuffer.End()};
constexpr FixedSlot kComputeShaderInfo = {L"ComputeShaderInfo", 60, kPrimInfo.End()};
constexpr FixedSlot kVaringStates = {L"VaringStates", 61, kComputeShaderInfo.End()};

// The static table takes its names from this list. A slot left out would still have a position,
// but no name for `Find` to match.
constexpr FixedSlot kFixedSlots[] = {
    kEffect,     kVertexFormat,   kIndexBuffer,   kVertexBuffers,     kBlendState,
    kDepthState, kRasterState,    kPipelineState, kTargets,           kZBuffer,
    kRWBuffers,  kIndirectBuffer, kPrimInfo,      kComputeShaderInfo, kVaringStates,
};
// Right only while `kVaringStates` ends the chain of positions.
constexpr uint32_t kFixedSlotCount = kVaringStates.End();

// Reads one slot by position, without a search by name. For a run it sees only the first slot.
template <typename T>
T* ResourceAt(const BGDrawPass::StaticResourceSlotTable& table, const FixedSlot& slot) {
    return ResourceCast<T>(table.Slots()[slot.position].Resource());
}

/// The resources of a run of slots, up to the last one for which `counts` holds.
template <typename T, size_t Size, typename Predicate>
std::span<T* const> Gather(const BGDrawPass::StaticResourceSlotTable& table, const FixedSlot& run,
                           std::array<T*, Size>& storage, Predicate counts) {
    // Gaps before the last counted slot stay in the result as null, so that later resources keep
    // their index: with slots 0 and 2 counted, the span has three entries and the middle one may
    // be null. The span points into `storage`, which must outlive it, and `Size` must not exceed
    // the run's count, or slots of the next run would be read.
    size_t count = 0;
    for (size_t index = 0; index < Size; ++index) {
        const ResourceSlot& slot = table.Slots()[run.position + index];
        storage[index] = ResourceCast<T>(slot.Resource());
        if (counts(slot))
            count = index + 1;
    }
    return std::span(storage).first(count);
}

// Hands one resource to the effect by the slot's kind. The setters' answers are dropped, so a
// parameter that the effect does not have is passed over silently.
void BindToEffect(const ResourceSlot& slot, BGDeviceResource& resource, BGEffect* effect) {
    BGDeviceInterface& device = *resource.Device();
    auto* const rwBuffer = ResourceCast<BGRWBuffer>(&resource);
    switch (slot.kind) {
        case BGResourceSlotKind::ConstantBuffer:
            // The slot's parameter name plays no part here: one buffer sets many parameters, each
            // described by its own `GIParameter`.
            if (const auto* constants = ResourceCast<BGConstantBuffer>(&resource)) {
                for (const GIParameter* constant : constants->Parameters()) {
                    if (constant)
                        device.SetEffectConstants(constant, effect);
                }
            }
            break;
        case BGResourceSlotKind::Texture: device.SetEffectTexture(&resource, slot.parameterName, effect); break;
        case BGResourceSlotKind::Sampler:
            device.SetEffectSampler(ResourceCast<BGSamplerState>(&resource), slot.parameterName, effect);
            break;
        case BGResourceSlotKind::Buffer:
            // A plain buffer slot takes either type. The read-write cast is tried first, and a
            // resource of neither type sets nothing.
            if (rwBuffer)
                device.SetEffectRWBuffer(rwBuffer, slot.parameterName, effect);
            else if (auto* texBuffer = ResourceCast<BGTexBuffer>(&resource))
                device.SetEffectTexBuffer(texBuffer, slot.parameterName, effect);
            break;
        case BGResourceSlotKind::ReadBuffer: device.SetEffectReadBuffer(rwBuffer, slot.parameterName, effect); break;
        case BGResourceSlotKind::WriteBuffer: device.SetEffectWriteBuffer(rwBuffer, slot.parameterName, effect); break;
        case BGResourceSlotKind::Fixed: break;
    }
}

}  // namespace

namespace BGSlot {

// clang-format off
GIName Effect()                     { return kEffect.Name(); }
GIName VertexFormat()               { return kVertexFormat.Name(); }
GIName IndexBuffer()                { return kIndexBuffer.Name(); }
// The index must be below the run's count, here `kMaxVertexBuffers`; an assertion in
// `FixedSlot::Name` checks it. The same holds for `Target` and `RWBuffer`.
GIName VertexBuffer(uint32_t index) { return kVertexBuffers.Name(index); }
GIName BlendState()                 { return kBlendState.Name(); }
GIName DepthState()                 { return kDepthState.Name(); }
GIName RasterState()                { return kRasterState.Name(); }
GIName PipelineState()              { return kPipelineState.Name(); }
GIName Target(uint32_t index)       { return kTargets.Name(index); }
GIName ZBuffer()                    { return kZBuffer.Name(); }
GIName RWBuffer(uint32_t index)     { return kRWBuffers.Name(index); }
GIName PrimInfo()                   { return kPrimInfo.Name(); }
GIName ComputeShaderInfo()          { return kComputeShaderInfo.Name(); }
GIName VaringStates()               { return kVaringStates.Name(); }
GIName IndirectBuffer()             { return kIndirectBuffer.Name(); }
// clang-format on

}  // namespace BGSlot

ResourceSlot* BGDrawPass::ResourceSlotTable::Find(GIName slotName) {
    const auto found = std::ranges::find(m_slots, slotName, &ResourceSlot::name);
    return found != m_slots.end() ? &*found : nullptr;
}

// Changes the name only; `boundEntry` still points to the former entry until `Resolve` runs. False
// when there is no such slot.
bool BGDrawPass::ResourceSlotTable::SetBinding(GIName slotName, GIName entryName) {
    ResourceSlot* slot = Find(slotName);
    if (slot)
        slot->boundName = entryName;
    return slot != nullptr;
}

// Sets name and entry together, so this slot needs no `Resolve` before a draw. An unknown slot
// name is ignored.
void BGDrawPass::ResourceSlotTable::BindEntry(GIName slotName, GIName entryName, const BGResourceTable& table) {
    if (ResourceSlot* slot = Find(slotName)) {
        slot->boundName = entryName;
        slot->boundEntry = table.Find(entryName);
    }
}

void BGDrawPass::ResourceSlotTable::Resolve(const BGResourceTable& table) {
    // Every slot is written, also those without a name, so no entry from an earlier table
    // survives.
    for (ResourceSlot& slot : m_slots)
        slot.boundEntry = slot.boundName ? table.Find(slot.boundName) : nullptr;
}

BGDrawPass::StaticResourceSlotTable::StaticResourceSlotTable() {
    m_slots.resize(kFixedSlotCount);
    for (const FixedSlot& run : kFixedSlots) {
        for (uint32_t index = 0; index < run.count; ++index)
            m_slots[run.position + index].name = run.Name(index);
    }
}

bool BGDrawPass::DynamicResourceSlotTable::Add(GIName slotName, BGResourceSlotKind kind, GIName parameterName) {
    // Names stay unique because `Find` returns the first match, and a second slot of that name
    // could never be rebound. The existing slot keeps its kind and parameter name.
    if (Find(slotName))
        return false;
    m_slots.push_back({.name = slotName, .kind = kind, .parameterName = parameterName});
    return true;
}

void BGDrawPass::BindParameter(BGResourceSlotKind kind, GIName parameterName, GIName entryName) {
    // The slot has to exist first, since `SetBinding` does nothing for an unknown name. The
    // parameter's name serves as the slot's name too.
    AddResourceSlot(parameterName, kind, parameterName);
    m_dynamicSlots.SetBinding(parameterName, entryName);
}

void BGDrawPass::BindConstants(GIName entryName) {
    // The entry name doubles as the slot name, and the parameter name is null because the
    // constants carry their own.
    AddResourceSlot(entryName, BGResourceSlotKind::ConstantBuffer, nullptr);
    m_dynamicSlots.SetBinding(entryName, entryName);
}

BGDrawResult BGGraphicsDrawPass::Draw(BGDrawContext* context) {
    if (!IsEnabled())
        return BGDrawResult::Disabled;
    // The checks come before any device call, so a pass that is turned away here leaves the
    // device's bindings as they were.
    const auto* primInfo = ResourceAt<BGPrimInfo>(StaticSlots(), kPrimInfo);
    if (!primInfo || primInfo->topology == BGTopology::None || primInfo->vertexCount == 0)
        return BGDrawResult::NothingToDraw;
    auto* effect = ResourceAt<BGEffect>(StaticSlots(), kEffect);
    // Set before the null check, so a missing effect also replaces the one from an earlier draw.
    SetCurrentEffect(effect);
    if (!effect)
        return BGDrawResult::NoEffect;

    BGDeviceInterface& device = Device();
    BindInputs();
    BindTargets();

    // Saved before `BindStates` replaces them, and popped below in reverse order. The inputs,
    // targets and effect parameters are not put back.
    device.PushBlendState();
    device.PushRasterState();
    device.PushDepthState();
    const auto* varying = ResourceAt<BGVaringStates>(StaticSlots(), kVaringStates);
    // The viewport must be saved before it is set, and set before `BindScissorRect`, which may
    // read it back from the device.
    const Rect4f savedViewport = device.GetViewport();
    device.SetViewport(varying ? &varying->viewport : nullptr);
    const Rect4f savedScissorRect = device.GetScissorRect();
    BindScissorRect(varying);
    BindStates(varying);
    BindParameters(effect);

    device.BeginEffect(context, effect);
    const BGDrawResult result = device.Draw(context, effect, primInfo);
    // Counts only draws that were really issued. Relaxed order is enough for a tally that guards
    // no other data.
    if (result == BGDrawResult::Drawn)
        s_drawsIssued.fetch_add(1, std::memory_order_relaxed);
    // Reached whatever `Draw` answered, so each `BeginEffect` is matched and the restoring below
    // takes place.
    device.EndEffect(context, effect);

    device.SetScissorRect(&savedScissorRect);
    device.SetViewport(&savedViewport);
    device.PopDepthState();
    device.PopRasterState();
    device.PopBlendState();
    return result;
}

void BGGraphicsDrawPass::BindInputs() {
    // Counts resources, not entries, so empty slots at the end are cut off while a gap between two
    // buffers stays as null.
    const auto hasResource = [](const ResourceSlot& slot) { return slot.Resource() != nullptr; };
    std::array<BGVertexBuffer*, kMaxVertexBuffers> vertexBuffers;
    Device().SetVertexFormat(ResourceAt<BGVertexFormat>(StaticSlots(), kVertexFormat));
    Device().SetIndexBuffer(ResourceAt<BGIndexBuffer>(StaticSlots(), kIndexBuffer));
    Device().SetVertexBuffers(Gather(StaticSlots(), kVertexBuffers, vertexBuffers, hasResource));
}

void BGGraphicsDrawPass::BindTargets() {
    // An entry without a resource still takes its slot, which decides the registers of the buffers behind the targets.
    const auto hasEntry = [](const ResourceSlot& slot) { return slot.boundEntry != nullptr; };
    std::array<BGTarget*, kMaxRenderTargets> targets;
    std::array<BGRWBuffer*, kMaxRWBuffers> rwBuffers;
    // If only `Target` 0 has an entry, but no resource, the span holds one null. Direct3D 11 then
    // binds the first read-write buffer to slot 1, as it would with a real target, and not to slot
    // 0.
    Device().SetTargets(Gather(StaticSlots(), kTargets, targets, hasEntry),
                        ResourceAt<BGZBuffer>(StaticSlots(), kZBuffer),
                        Gather(StaticSlots(), kRWBuffers, rwBuffers, hasEntry));
}

void BGGraphicsDrawPass::BindScissorRect(const BGVaringStates* varying) {
    if (!varying) {
        // Null leaves the current rectangle in place, even when a flag in `kScissorToViewport` is
        // set.
        Device().SetScissorRect(nullptr);
        return;
    }
    // Either flag is enough. The viewport is asked of the device and not taken from `varying`,
    // because an empty box there leaves the former viewport in force.
    const Rect4f rectangle = UniquePassFlags & kScissorToViewport ? Device().GetViewport() : varying->scissorRect;
    Device().SetScissorRect(&rectangle);
}

void BGGraphicsDrawPass::BindStates(const BGVaringStates* varying) {
    // Without varying states the fallback values apply. A slot without a resource passes null,
    // which selects the API's default state.
    Device().SetBlendState(ResourceAt<BGBlendState>(StaticSlots(), kBlendState),
                           varying ? varying->blendFactor : kDefaultBlendFactor,
                           varying ? varying->sampleMask : kAllSamples);
    Device().SetDepthState(ResourceAt<BGDepthState>(StaticSlots(), kDepthState),
                           varying ? varying->stencilReference : 0);
    Device().SetRasterState(ResourceAt<BGRasterState>(StaticSlots(), kRasterState));
    Device().SetPipelineState(ResourceAt<BGPipelineState>(StaticSlots(), kPipelineState));
}

void BGGraphicsDrawPass::BindParameters(BGEffect* effect) {
    // Walks all dynamic slots once for each call and binds those of the given kinds. With two
    // kinds the fold becomes `slot.kind == ReadBuffer || slot.kind == WriteBuffer`. A slot without
    // a resource is skipped, so its parameter is not cleared.
    const auto sweep = [&](auto... kinds) {
        for (const ResourceSlot& slot : DynamicSlots().Slots()) {
            if (BGDeviceResource* resource = ((slot.kind == kinds) || ...) ? slot.Resource() : nullptr)
                BindToEffect(slot, *resource, effect);
        }
    };
    sweep(BGResourceSlotKind::ConstantBuffer);
    sweep(BGResourceSlotKind::Texture);
    sweep(BGResourceSlotKind::Sampler);
    sweep(BGResourceSlotKind::Buffer);
    // One sweep for both kinds, so reads and writes are bound in the order in which their slots
    // were added.
    sweep(BGResourceSlotKind::ReadBuffer, BGResourceSlotKind::WriteBuffer);
}

}  // namespace Brivant::Graphics::Engine
