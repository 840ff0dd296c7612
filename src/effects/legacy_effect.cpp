/*
 * Forwards an outer effect's parameters, activation and passes to a nested engine effect.
 * Construction acquires the nested effect, publishes the descriptors and, where possible, maps
 * each to its nested index. An update then finds or makes the nested instance, copies changed
 * values through that index list and updates the nested effect. The position of a descriptor in
 * `m_descriptors` ties it all together, as it serves both as the outer parameter index and as the
 * place in each index list.
 */
#include "effects/legacy_effect.h"

#include <qrn/draw_context.h>
#include <qrn/virtual_device.h>

#include <algorithm>
#include <memory>

#include "effects/shader_macros.h"

namespace Brivant::Graphics {

const std::vector<int32_t>* LegacyEffectInitializer::IndicesOf(const Devices::IRenderEffect& nested) const {
    const auto found = m_indexMap.find(&nested);
    return found == m_indexMap.end() ? nullptr : &found->second;
}

void LegacyEffectInitializer::AppendDescriptor(const LegacyParameterDesc& desc) {
    m_descriptors.push_back(desc);
}

// Adds the parameters in descriptor order, since `CopyParameter` reads the outer value at the
// descriptor's own index. An element count of 0 is published as 1, while the descriptor keeps its
// 0 so that copying can still tell a single value from an array.
void LegacyEffectInitializer::CreateParameters(Devices::IRenderEffect* nested) {
    for (const LegacyParameterDesc& desc : m_descriptors)
        Parameters().Add(
            QRN::Objects::MakeRef<Devices::AParameter>(desc.name, desc.type, std::max<uint32_t>(desc.elements, 1)));
    // Direct3D 12 makes its programs at the first draw, and only then knows their variables.
    const VX_Global_Core* global = VX_Global_Core::Current();
    // A list made too early would stay, because `MapParameterIndices` does not rebuild one that
    // exists.
    if (nested && global && global->GetDeviceKind() != DeviceKind::Direct3D12)
        MapParameterIndices(*nested);
}

void LegacyEffectInitializer::MapParameterIndices(Devices::IRenderEffect& nested) {
    if (m_indexMap.contains(&nested))
        return;
    // The key is the effect's address and the map holds no reference to it. The list covers the
    // descriptors present now; one appended later lies past its end and is skipped by
    // `CopyParameter`.
    std::vector<int32_t>& indices = m_indexMap[&nested];
    indices.reserve(m_descriptors.size());
    for (const LegacyParameterDesc& desc : m_descriptors)
        indices.push_back(nested.Parameters().IndexOf(desc.name));
}

void LegacyEffectInitializer::CopyParameter(size_t index, const Devices::ParameterValues& from,
                                            Devices::ParameterValues& to, const std::vector<int32_t>& indices,
                                            uint32_t elements) const {
    // An index beyond the list counts as unmapped, the same as a name the nested effect lacks.
    const int32_t target = index < indices.size() ? indices[index] : -1;
    if (target < 0)
        return;
    const LegacyParameterDesc& desc = m_descriptors[index];
    const auto source = static_cast<int32_t>(index);
    // Single values, and types without an element size, cannot be cut to a byte count and are
    // copied whole.
    if (desc.elements == 0 || Devices::ElementSize(desc.type) == 0) {
        to.CopyFrom(target, from, source);
        return;
    }
    const std::vector<std::byte>& bytes = from.Bytes(source);
    // Both limits hold: the count never exceeds the descriptor's, and the bytes never exceed what
    // the source has. With 8 elements of 16 bytes declared and 3 asked for, at most 48 bytes are
    // written; asking for 20 gives at most 128.
    const size_t count = elements ? std::min(elements, desc.elements) : desc.elements;
    to.AsArray(target, 0, bytes.data(), std::min(bytes.size(), count * Devices::ElementSize(desc.type)));
}

void LegacyEffectInitializer::CopyAll(const Devices::ParameterValues& from, Devices::ParameterValues& to,
                                      const std::vector<int32_t>& indices, bool force) const {
    // Unforced, this relies on the change flags that `UpdateNested` clears after each copy: if
    // only the third of five parameters changed, only index 2 is copied.
    for (size_t index = 0; index < m_descriptors.size(); ++index)
        if (force || from.IsChanged(static_cast<int32_t>(index)))
            CopyParameter(index, from, to, indices);
}

Devices::EffectInstance* LegacyEffectInitializer::NestedInstance(Devices::EffectInstance& instance,
                                                                 Devices::IRenderEffect& nested, bool& force) {
    Devices::NestedEffectData& data = instance.InitNestedEffectData(nested);
    std::atomic<Devices::EffectInstance*>& slot = data.LocalInstance();
    Devices::EffectInstance* local = slot.load();
    // The slot may hold an instance made for a different effect, whose parameter numbering would
    // not fit the index list, so the effect is compared too.
    if (local && &local->Effect() == &nested)
        return local;
    Ref<Devices::EffectInstance> made = nested.NewInstance();
    if (!made)
        return nullptr;
    // `made` drops its own reference on return; this extra one keeps the returned raw pointer
    // valid while it stays in the slot.
    made->AddRef();  // The slot's reference.
    if (Devices::EffectInstance* replaced = slot.exchange(made.Get()))
        replaced->Release();
    // A new instance has received none of the outer values, and those written before may no longer
    // be flagged as changed, so everything must be copied.
    force = true;
    return made.Get();
}

// One nested effect

SingleLegacyEffect::SingleLegacyEffect(Devices::AVirtualDevice& device, EffectSourceDesc desc,
                                       std::initializer_list<LegacyParameterDesc> parameters)
    : LegacyEffectInitializer(device) {
    // Takes ownership at once, so the macros are deleted on the early return as well, yet outlive
    // the acquisition that reads them.
    const std::unique_ptr<const ShaderPreProcessor> macros(desc.macros);
    m_nested = AcquireLegacyEffect(device, desc);
    if (!m_nested)
        return;
    for (const LegacyParameterDesc& parameter : parameters)
        AppendDescriptor(parameter);
    CreateParameters(m_nested.Get());
}

SingleLegacyEffect::~SingleLegacyEffect() = default;

Ref<Devices::VertexFormat> SingleLegacyEffect::RequiredVertexFormat(const Devices::EffectInstance* instance,
                                                                    const void*) {
    if (!m_nested)
        return nullptr;
    // Stays null, meaning no instance, unless the caller's slot already holds an instance of this
    // nested effect. Asking for a format does not create one.
    const Devices::EffectInstance* asked = nullptr;
    if (m_formatOfInstance && instance)
        if (const Devices::EffectInstance* local =
                const_cast<Devices::EffectInstance*>(instance)->NestedData().LocalInstance().load();
            local && &local->Effect() == m_nested.Get())
            asked = local;
    return m_nested->RequiredVertexFormat(asked, nullptr);
}

void SingleLegacyEffect::Activate(Devices::ADrawContext& context, uint32_t flags) {
    if (!m_nested)
        return;
    const Devices::AVirtualDevice* device = context.VirtualDevice().Get();
    // With the nested effect already active on the device, the base's activation is skipped as
    // well.
    if (device && device->ActiveEffect().Get() == m_nested.Get())
        return;
    ARenderEffect::Activate(context, flags);
    // The nested effect gets 1 whatever `flags` the caller passed; those reach only the base.
    m_nested->Activate(context, 1);
}

// Ends in the reverse order of `Activate`, nested effect first, then the base; `PassesFinished`
// does the same.
void SingleLegacyEffect::Terminate() {
    if (m_nested)
        m_nested->Terminate();
    ARenderEffect::Terminate();
}

void SingleLegacyEffect::Update(Devices::ADrawContext& context, Devices::EffectInstance& instance) {
    if (!m_nested) {
        ARenderEffect::Update(context, instance);
        return;
    }
    // `UpdateNested` runs the base update itself, so it is called directly only in the branch
    // above. It also maps the indices before it calls this lambda, which is why `IndicesOf` finds
    // a list even on Direct3D 12.
    UpdateNested(context, instance, *m_nested,
                 [this](const Devices::ParameterValues& from, Devices::ParameterValues& to, bool force) {
                     if (const std::vector<int32_t>* indices = IndicesOf(*m_nested))
                         CopyAll(from, to, *indices, force);
                 });
}

uint32_t SingleLegacyEffect::GetPassCount(Devices::ADrawContext& context) {
    ARenderEffect::GetPassCount(context);
    // The base's count is ignored. Without a nested effect the result is 0, so a caller looping
    // over the passes draws nothing.
    return m_nested ? m_nested->GetPassCount(context) : 0;
}

void SingleLegacyEffect::ActivatePass(Devices::ADrawContext& context, uint32_t pass) {
    ARenderEffect::ActivatePass(context, pass);
    if (m_nested)
        m_nested->ActivatePass(context, pass);
}

void SingleLegacyEffect::PassesFinished(Devices::ADrawContext& context) {
    if (m_nested)
        m_nested->PassesFinished(context);
    ARenderEffect::PassesFinished(context);
}

}  // namespace Brivant::Graphics
