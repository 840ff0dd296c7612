/*
 * Draws shadows through one compiled effect for each combination of light kinds and normals,
 * chosen by a key. BuildShadowLightSet packs the usable shadow maps into a record with its key,
 * and ApplyShadowLightSet writes that record into an instance. Update then finds or makes the
 * variant of the instance's key, makes it current and copies the parameters into the variant's
 * nested instance. The activation, pass and termination calls go to the current variant, so they
 * reach no shader until Update has chosen one.
 */
#include "effects/shadow_effect.h"

#include <qrn/draw_context.h>
#include <qrn/virtual_device.h>

#include <bit>
#include <format>
#include <memory>

namespace Brivant::Graphics {
namespace {

using Devices::EParameterType;

// Each light takes two bits of the key, the first light the lowest: light n sits at bits 2n and 2n
// + 1, and 0 there means no light.
constexpr uint32_t kGroupBits = 2;
constexpr uint32_t kGroupMask = 3;
/// The limit of a light without one.
constexpr float kNoLimit = 1e19f;

/// The share of a light that a fully shadowed surface keeps, from the light's colour.
float ShadowShare(const std::array<float, 3>& color) {
    // White gives 1 - 0.5 = 0.5 and black gives 1, so a brighter light leaves a deeper shadow.
    return 1 - (0.15f * color[0] + 0.295f * color[1] + 0.055f * color[2]);
}

// Group 3 takes the default branch. Group 0 would too, so the caller filters it out first.
const char* KindName(uint32_t group) {
    switch (group) {
        case 1: return "Distant";
        case 2: return "Point";
        default: return "Spot";
    }
}

// False when there is no global object as well as on Direct3D 12, so this is not the plain
// opposite of IsDirect3D12.
bool WholeEffects() {
    const VX_Global_Core* global = VX_Global_Core::Current();
    return global && global->GetDeviceKind() != DeviceKind::Direct3D12;
}

bool IsDirect3D12() {
    const VX_Global_Core* global = VX_Global_Core::Current();
    return global && global->GetDeviceKind() == DeviceKind::Direct3D12;
}

template <class T, size_t N>
void WriteArray(Devices::ParameterValues& values, int32_t index, const std::array<T, N>& elements, uint32_t count) {
    // The length is in bytes and the count is held to the array's size: two elements of four
    // floats make 32 bytes.
    values.AsArray(index, 0, elements.data(), sizeof(T) * std::min<size_t>(count, N));
}

}  // namespace

// The result is the two-bit code stored in the key; 0 marks a class that gets no shadow, and
// BuildShadowLightSet skips its map.
uint32_t ShadowKeyGroup(int32_t lightClass) {
    switch (lightClass) {
        case 2: return 1;
        case 3: return 2;
        case 4: return 3;
        default: return 0;
    }
}

// Counts the non-zero groups: the light bits 1001 in binary hold group 1 for light 0 and group 2
// for light 1, which gives 2.
uint32_t ShadowLightCount(uint32_t key) {
    uint32_t count = 0;
    for (uint32_t light = 0; light < kMaxShadowLights; ++light)
        if ((key >> (kGroupBits * light)) & kGroupMask)
            ++count;
    return count;
}

// The macros

ShadowShaderMacros::ShadowShaderMacros(uint32_t key, bool advancedMaterials) {
    const char* normals = key & ShadowKey::kNormals ? "Normal" : "NoNormal";
    m_definitions.reserve(2 + kMaxShadowLights);
    m_definitions.emplace_back("SHADER_MODEL", advancedMaterials ? "3" : "2");
    m_definitions.emplace_back("MAX_LIGHT_NUM", std::to_string(kMaxShadowLights));
    uint32_t number = 0;
    // The number rises only for a used group, so the names run on from LIGHT1 without gaps. Groups
    // 1 and 2 without the normals bit give LIGHT1 as DistantNoNormal and LIGHT2 as PointNoNormal.
    for (uint32_t light = 0; light < kMaxShadowLights; ++light)
        if (const uint32_t group = (key >> (kGroupBits * light)) & kGroupMask)
            m_definitions.emplace_back(std::format("LIGHT{}", ++number), std::string(KindName(group)) + normals);
    // The macros hold addresses of the stored strings, so they are made after the last definition
    // is added. Growing the list later could move the strings and leave the pointers dangling.
    for (const auto& [name, definition] : m_definitions)
        m_macros.push_back({&name, &definition});
}

// The record

bool BuildShadowLightSet(ShadowLightSet& record, const ShadowMapFacts& facts) {
    record = {};
    uint32_t& n = record.count;
    for (const ShadowMapInput& map : facts.maps) {
        const uint32_t group = ShadowKeyGroup(map.lightClass);
        // n is both the count and the next free slot, so a skipped map leaves no gap in the arrays
        // or the key. Maps beyond the limit are dropped in input order.
        if (group == 0 || n == kMaxShadowLights)
            continue;
        // A distant light followed by a spot light gives 1 | (3 << 2) = 13.
        record.key |= group << (kGroupBits * n);
        record.shadowP[n] = ShadowShare(map.color);
        record.circle[n] = map.circle;
        record.lworld[n] = map.vector;
        // The first three numbers select the falloff by a single 1 and the last is the range:
        // falloff 1 with range 50 gives {0, 1, 0, 50}. A distant light selects no falloff and gets
        // the huge limit.
        record.limits[n] = group == 1
                               ? std::array<float, 4>{0, 0, 0, kNoLimit}
                               : std::array<float, 4>{map.falloff == 0 ? 1.0f : 0.0f, map.falloff == 1 ? 1.0f : 0.0f,
                                                      map.falloff == 2 ? 1.0f : 0.0f, map.range};
        record.lightMatrices[n] = map.viewProjection;
        record.textures[n] = map.texture;
        // A map without a width or height keeps the values of the reset record, which avoids a
        // division by zero.
        if (map.width && map.height) {
            record.mapSize[n] = {float(map.width), float(map.height)};
            record.mapScale[n] = {1.0f / float(map.width), 1.0f / float(map.height)};
        }
        ++n;
    }
    // No usable map was found: the caller gets false and a blank record.
    if (n == 0) {
        record = {};
        return false;
    }
    if (facts.normals)
        record.key |= ShadowKey::kNormals;
    record.bias = facts.bias;
    record.sampler = facts.sampler;
    record.advancedMaterials = facts.advancedMaterials;
    return true;
}

// A new key means another variant, so the nested instance made for the old one must go. The
// exchange empties the slot before the release, so the pointer is not left behind for later use.
void ShadowEffectInstance::Key(uint32_t key) {
    if (key == m_key)
        return;
    m_key = key;
    if (Devices::EffectInstance* nested = NestedData().LocalInstance().exchange(nullptr))
        nested->Release();
}

void ApplyShadowLightSet(ShadowEffectInstance& instance, const ShadowLightSet& record) {
    using namespace ShadowParameter;
    instance.Key(record.key);
    Devices::ParameterValues& values = instance.Values();
    // The model matrix is read from the instance and multiplied into each light's matrix here. It
    // must therefore be set before this call, and a later change to it needs another call.
    const QRN::Objects::ADevMatrix model = values.GetMatrix(kModelToHandedWorld);
    std::array<QRN::Objects::ADevMatrix, kMaxShadowLights> toLights{};
    for (uint32_t light = 0; light < record.count; ++light) {
        toLights[light].SetMultiply(model, record.lightMatrices[light]);
        values.AsTexture(kShadowMap0 + int32_t(light), record.textures[light].Get());
        values.AsSampler(kShadowSampler0 + int32_t(light), record.sampler);
    }
    WriteArray(values, kModelToLightProj, toLights, record.count);
    WriteArray(values, kShadowP, record.shadowP, record.count);
    WriteArray(values, kCircle, record.circle, record.count);
    WriteArray(values, kLworld, record.lworld, record.count);
    WriteArray(values, kLimits, record.limits, record.count);
    // These two parameters are in the list only when the effect was made with advanced materials,
    // so the record's flag must agree with the effect's.
    if (record.advancedMaterials) {
        WriteArray(values, kMapSize, record.mapSize, record.count);
        WriteArray(values, kMapScale, record.mapScale, record.count);
    }
    values.AsFloat(kBias, record.bias);
}

// The effect

ShadowEffect::ShadowEffect(Devices::AVirtualDevice& device, bool advancedMaterials)
    : LegacyEffectInitializer(device), m_advancedMaterials(advancedMaterials) {
    Devices::IRenderEffect* initial = nullptr;
    // The default variant is made at once and handed to CreateParameters below. On Direct3D 12, or
    // without a global object, that call gets null and variants wait until they are asked for.
    if (WholeEffects())
        initial = VariantOf(ShadowKey::kDefault).effect.Get();

    // The order of these calls sets each parameter's index, which must match the ShadowParameter
    // constants used when values are written and copied.
    AppendDescriptor(LegacyParameter(L"modelToHandedWorld", EParameterType::Matrix));
    AppendDescriptor(LegacyParameter(L"modelToWorldAdj", EParameterType::Matrix));
    AppendDescriptor(LegacyParameter(L"bias", EParameterType::Float));
    AppendDescriptor(LegacyParameter(L"modelToLightProj", EParameterType::Matrix, kMaxShadowLights));
    AppendDescriptor(LegacyParameter(L"shadowP", EParameterType::Float, kMaxShadowLights));
    AppendDescriptor(LegacyParameter(L"circle", EParameterType::Float3, kMaxShadowLights));
    AppendDescriptor(LegacyParameter(L"Lworld", EParameterType::Float3, kMaxShadowLights));
    AppendDescriptor(LegacyParameter(L"limits", EParameterType::Float4, kMaxShadowLights));
    for (uint32_t light = 0; light < kMaxShadowLights; ++light)
        AppendDescriptor({QRN::Objects::Intern(std::format(L"shadowMap{}", light)), EParameterType::Texture, 0});
    for (uint32_t light = 0; light < kMaxShadowLights; ++light)
        AppendDescriptor({QRN::Objects::Intern(std::format(L"shadowSampler{}", light)), EParameterType::Sampler, 0});
    // Being last, the optional pair leaves the indices of all the others the same with and without
    // it.
    if (m_advancedMaterials) {
        AppendDescriptor(LegacyParameter(L"mapSize", EParameterType::Float2, kMaxShadowLights));
        AppendDescriptor(LegacyParameter(L"mapScale", EParameterType::Float2, kMaxShadowLights));
    }
    CreateParameters(initial);
}

ShadowEffect::~ShadowEffect() = default;

ShadowEffect::Variant ShadowEffect::MakeVariant(uint32_t key) const {
    // The macro set lives only for the acquisition.
    const auto macros = std::make_unique<ShadowShaderMacros>(key, m_advancedMaterials);
    const EffectSourceDesc desc{.macros = macros.get(),
                                .resourceName = L"Shadow",
                                .entryPoints = {"ShadowVS", "", "", "", "ShadowPS"},
                                .hasNormalVariant = IsDirect3D12()};
    return {ShadowLightCount(key), AcquireLegacyEffect(*Device(), desc)};
}

// Makes the variant on first request. One that failed has a null effect and is tried again on the
// next call. m_current keeps the address of an entry, so m_variants must not move its entries when
// others are added.
ShadowEffect::Variant& ShadowEffect::VariantOf(uint32_t key) {
    Variant& variant = m_variants[key];
    if (!variant.effect)
        variant = MakeVariant(key);
    return variant;
}

// The current variant answers first, whatever instance is passed. Before there is one, the
// instance's own key counts on Direct3D 12 alone; elsewhere the default variant gives the format.
Ref<Devices::VertexFormat> ShadowEffect::RequiredVertexFormat(const Devices::EffectInstance* instance, const void*) {
    if (m_current && m_current->effect)
        return m_current->effect->RequiredVertexFormat(nullptr, nullptr);
    if (!Device())
        return nullptr;
    uint32_t key = ShadowKey::kDefault;
    if (IsDirect3D12())
        if (const auto* own = dynamic_cast<const ShadowEffectInstance*>(instance))
            key = own->Key();
    const Variant& variant = VariantOf(key);
    return variant.effect ? variant.effect->RequiredVertexFormat(nullptr, nullptr) : nullptr;
}

Ref<Devices::EffectInstance> ShadowEffect::NewInstance() {
    return Ref<Devices::EffectInstance>(new ShadowEffectInstance(*this, NextInstanceId()));
}

void ShadowEffect::Activate(Devices::ADrawContext& context, uint32_t flags) {
    if (!m_current || !m_current->effect)
        return;
    const Devices::AVirtualDevice* device = context.VirtualDevice().Get();
    // The variant is already active on the device, for instance because Update has just switched
    // to it, so activating it again is skipped.
    if (device && device->ActiveEffect().Get() == m_current->effect.Get())
        return;
    ARenderEffect::Activate(context, flags);
    m_current->effect->Activate(context, 1);
}

void ShadowEffect::Terminate() {
    // The variant ends before this effect does, the reverse of the order in Activate.
    if (m_current && m_current->effect)
        m_current->effect->Terminate();
    ARenderEffect::Terminate();
}

void ShadowEffect::Update(Devices::ADrawContext& context, Devices::EffectInstance& instance) {
    auto* own = dynamic_cast<ShadowEffectInstance*>(&instance);
    if (!own) {
        ARenderEffect::Update(context, instance);
        return;
    }
    Variant& variant = VariantOf(own->Key());
    // The old variant is terminated before the new one is activated. A variant without an effect
    // still becomes current, so that GetPassCount gives 0 instead of the old variant's passes.
    if (&variant != m_current) {
        if (m_current && m_current->effect)
            m_current->effect->Terminate();
        m_current = &variant;
        if (variant.effect)
            variant.effect->Activate(context, 1);
    }
    if (!variant.effect) {
        ARenderEffect::Update(context, instance);
        return;
    }
    UpdateNested(context, instance, *variant.effect,
                 [this, &variant](const Devices::ParameterValues& from, Devices::ParameterValues& to, bool force) {
                     // Without an index list for the variant's effect there is no mapping to its
                     // parameters, and nothing is copied.
                     if (const std::vector<int32_t>* indices = IndicesOf(*variant.effect))
                         CopyParameters(from, to, *indices, force);
                 });
}

void ShadowEffect::CopyParameters(const Devices::ParameterValues& from, Devices::ParameterValues& to,
                                  const std::vector<int32_t>& indices, bool force) const {
    using namespace ShadowParameter;
    const uint32_t lights = m_current ? m_current->lightCount : 0;
    for (size_t index = 0; index < Descriptors().size(); ++index) {
        const auto parameter = static_cast<int32_t>(index);
        if (!force && !from.IsChanged(parameter))
            continue;
        // Only the configured lights' maps are bound.
        const bool map = parameter >= kShadowMap0 && parameter < kShadowMap0 + int32_t(kMaxShadowLights);
        const bool sampler = parameter >= kShadowSampler0 && parameter < kShadowSampler0 + int32_t(kMaxShadowLights);
        // With two lights, maps and samplers 0 and 1 are copied and those from 2 on are skipped,
        // even when the copy is forced.
        if ((map && parameter - kShadowMap0 >= int32_t(lights)) ||
            (sampler && parameter - kShadowSampler0 >= int32_t(lights)))
            continue;
        CopyParameter(index, from, to, indices, lights);
    }
}

uint32_t ShadowEffect::GetPassCount(Devices::ADrawContext& context) {
    return m_current && m_current->effect ? m_current->effect->GetPassCount(context) : 0;
}

void ShadowEffect::ActivatePass(Devices::ADrawContext& context, uint32_t pass) {
    // This effect begins the pass before the variant does, and PassesFinished closes them in the
    // opposite order.
    ARenderEffect::ActivatePass(context, pass);
    if (m_current && m_current->effect)
        m_current->effect->ActivatePass(context, pass);
}

void ShadowEffect::PassesFinished(Devices::ADrawContext& context) {
    if (m_current && m_current->effect)
        m_current->effect->PassesFinished(context);
    ARenderEffect::PassesFinished(context);
}

Ref<Devices::IRenderEffect> ShadowEffect::Clone(Devices::AVirtualDevice& device) {
    // Only the material flag carries over; the copy acquires its own variants for the given
    // device.
    return Ref<Devices::IRenderEffect>(new ShadowEffect(device, m_advancedMaterials));
}

}  // namespace Brivant::Graphics
