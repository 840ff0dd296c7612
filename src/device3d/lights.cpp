/*
 * Turns the host's lights into passes of engine lights, and a rendition's surface material into
 * the colours, opacity and highlight its geometry is lit with. UpdateLights drives the first half:
 * unless the list is already applied, it flushes, releases the old lights, gathers plain records
 * and has Build split them into schemes. In the second half MaterialValuesOf works out the values
 * from the rendition alone, and StoreSurfaceValues puts them on the driver, flushing first when
 * they differ. IsRenditionTransparent and SurfaceOpacity read the same material with their own
 * switches, so a change to how a surface kind treats opacity concerns all three.
 */
#include "device3d/lights.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "base/draw_thread_queue.h"
#include "device3d/driver_3d.h"
#include "device3d/light_pool.h"

namespace Brivant::Graphics {
namespace {

using Devices::BasicLightValues;
using Devices::Vector3;
namespace LightKind = Devices::LightKind;

/// A colour byte as a fraction: x / 255.
constexpr float kByteScale = 0.003921569f;

Vector3 ColorOf(const ZT_Light_Color& color) {
    return {color.r, color.g, color.b};
}

Vector3 ToVector(const ZT_Vector_D& vector) {
    return {static_cast<float>(vector.x), static_cast<float>(vector.y), static_cast<float>(vector.z)};
}

// Narrowing to float keeps about seven digits, so a coordinate of 16777217 becomes 16777216.
Vector3 ToVector(const ZT_Point_D& point) {
    return {static_cast<float>(point.x), static_cast<float>(point.y), static_cast<float>(point.z)};
}

// The weights of the constant, linear and squared distance terms that divide the light: at
// distance 2, Inverse leaves a half, InverseSquare a quarter, and any other falloff the full
// light.
Vector3 AttenuationOf(ZT_Light_Falloff falloff) {
    switch (falloff) {
        case ZT_Light_Falloff::Inverse: return {0, 1, 0};
        case ZT_Light_Falloff::InverseSquare: return {0, 0, 1};
        default: return {1, 0, 0};
    }
}

/// A light that shines in its own colour, with no ambient term.
BasicLightValues ShiningLight(uint32_t kind, const ZT_Light_Values& light) {
    BasicLightValues record;
    record.kind = kind;
    record.color = ColorOf(light.color);
    record.specularColor = record.color;
    record.ambientColor = {};
    return record;
}

/// What point and spot lights share: where they are, how they weaken and how far they reach.
void PlaceLight(BasicLightValues& record, const ZT_Light_Values& light) {
    record.position = ToVector(light.position);
    record.range = light.has_range ? static_cast<float>(light.range) : kUnlimitedLightRange;
    record.attenuation = AttenuationOf(light.falloff);
}

}  // namespace

void GatherLightRecords(const ZT_Light_List& list, std::vector<BasicLightValues>& records) {
    Vector3 ambientSum = {};
    uint32_t ambientCount = 0;
    for (const ZT_Light& handle : list.lights()) {
        if (!handle)
            continue;
        const ZT_Light_Values& light = *handle.get();
        if (light.light_class == ZT_Light_Class::Ambient) {
            ambientSum = {ambientSum[0] + light.color.r, ambientSum[1] + light.color.g, ambientSum[2] + light.color.b};
            ambientCount += 1;
        }
    }
    // Ambient lights that are all black leave the sum at zero and add no record. A nonzero sum
    // means at least one light was counted, so the division below never meets a count of 0. Two
    // lights with red 0.2 and 0.6 give one record with red 0.4.
    if (ambientSum != Vector3{}) {
        // The ambient light is a distant light of no colour and no direction, whose ambient term is the average.
        BasicLightValues& ambient = records.emplace_back();
        ambient.kind = LightKind::kDistant;
        ambient.color = {};
        ambient.specularColor = {};
        ambient.position = {};
        ambient.direction = {};
        const float count = static_cast<float>(ambientCount);
        ambient.ambientColor = {ambientSum[0] / count, ambientSum[1] / count, ambientSum[2] / count};
    }

    // The kind is the outer loop, which sorts without disturbing the host's order within a kind:
    // spot A, distant B, spot C come out as B, A, C.
    for (const ZT_Light_Kind kind : {ZT_Light_Kind::Distant, ZT_Light_Kind::Point, ZT_Light_Kind::Spot}) {
        for (const ZT_Light& handle : list.lights()) {
            if (!handle || handle->kind() != kind)
                continue;
            const ZT_Light_Values& light = *handle.get();
            switch (kind) {
                case ZT_Light_Kind::Distant: {
                    BasicLightValues& record = records.emplace_back(ShiningLight(LightKind::kDistant, light));
                    // A distant light's vector is reversed here while a spot's is taken as it
                    // stands, since the host's two vectors run opposite ways relative to the
                    // light's travel.
                    record.direction = ToVector(ZT_Vector_D{-light.vector.x, -light.vector.y, -light.vector.z});
                    break;
                }
                case ZT_Light_Kind::Point: {
                    BasicLightValues& record = records.emplace_back(ShiningLight(LightKind::kPoint, light));
                    PlaceLight(record, light);
                    break;
                }
                case ZT_Light_Kind::Spot: {
                    BasicLightValues& record = records.emplace_back(ShiningLight(LightKind::kSpot, light));
                    PlaceLight(record, light);
                    record.direction = ToVector(light.vector);
                    // The host gives half angles, the record takes the whole cone: a half angle of
                    // 0.3 becomes 0.6.
                    record.innerAngle = static_cast<float>(2 * light.inner_half_angle);
                    record.outerAngle = static_cast<float>(2 * light.outer_half_angle);
                    break;
                }
                default: break;
            }
        }
    }
}

// Appends to the passes it finds and makes index 0 current, so passes left from before would be
// drawn in place of the new ones.
void VX_LightPasses::Build(std::span<const BasicLightValues> records, uint32_t groupSize, uint32_t generation,
                           uint32_t stamp) {
    // A group size of 0 would make the remainder below a division by zero.
    groupSize = std::max(groupSize, 1u);
    VX_Driver::LightInstancePool& pool = VX_Driver::LightInstancePool::Instance();
    for (size_t index = 0; index < records.size(); ++index) {
        // Grouping goes by the record's index, not by the lights obtained: ten records in groups
        // of 8 make passes of 8 and 2, and a record the pool has no light for leaves its pass one
        // short instead of moving later lights forward.
        if (index % groupSize == 0)
            m_passes.push_back(QRN::Objects::MakeRef<Devices::GraphicScheme>());
        Devices::LightInstance* light = pool.Acquire(records[index]);
        if (!light)
            continue;
        light->StampModified(generation);
        m_passes.back()->AddInstance(light);
    }
    m_current = 0;
    // Set even when there were no records, so a list without usable lights is not gathered again
    // until its stamp or the group size changes.
    m_applied = Applied{stamp, groupSize};
}

void VX_LightPasses::Release() {
    // Each reference moves into its own task, which keeps the scheme alive after the passes are
    // cleared below, until its lights have been removed.
    for (QRN::Objects::Ref<Devices::GraphicScheme>& scheme : m_passes)
        PostFrameWork([scheme = std::move(scheme)] { scheme->RemoveAllInstances(); });
    m_passes.clear();
    m_current = 0;
    m_applied.reset();
}

// Any opacity other than exactly 1 counts, so 1.5 is translucent here although SurfaceOpacity
// gives 255 for it. A textured surface with a texture is translucent whatever its opacity.
bool IsRenditionTransparent(const ZT_Rendition& rendition) {
    const auto differsFromOne = [](float value) { return !(value == 1.0f); };
    const ZT_Surface& surface = rendition.surface();
    if (surface) {
        switch (surface->kind) {
            case ZT_Surface_Kind::Standard:
            case ZT_Surface_Kind::Reflective: return differsFromOne(surface->opacity);
            case ZT_Surface_Kind::Textured: return surface->texture || differsFromOne(surface->opacity);
            case ZT_Surface_Kind::Procedural: return false;
            default: break;
        }
    }
    // Colored and TwoTone surfaces arrive here too, and go by the colour's alpha as if there were
    // no material.
    return rendition.color().a < ZT_RGB32::kOpaque;
}

uint8_t SurfaceOpacity(const ZT_Rendition& rendition) {
    const ZT_Surface& surface = rendition.surface();
    if (!surface)
        return ZT_RGB32::kOpaque;
    float opacity = 1;
    switch (surface->kind) {
        case ZT_Surface_Kind::Standard:
        case ZT_Surface_Kind::Reflective: opacity = surface->opacity; break;
        case ZT_Surface_Kind::Textured:
            if (!surface->texture)
                opacity = surface->opacity;
            break;
        default: break;
    }
    // Written as a negation so that a NaN, which fails every comparison, leaves here and never
    // reaches the rounding.
    if (!(opacity < 1))
        return ZT_RGB32::kOpaque;
    // Rounds to nearest, halves upward: 0.5 gives 127.5 and so 128, and -0.2 is raised to 0 first.
    return static_cast<uint8_t>(std::lround(std::max(opacity, 0.0f) * ZT_RGB32::kOpaque));
}

// Starts from the rendition's own colour and alpha, without highlight, and lets the surface kind
// replace what it defines. Whatever a case leaves alone, such as the opacity of Colored and
// TwoTone surfaces, therefore stays the rendition's.
VX_Driver::SurfaceValues VX_Driver::MaterialValuesOf(const ZT_Rendition& rendition) {
    const ZT_RGB32 color = rendition.color();
    const std::array<float, 3> renditionColor = {color.r * kByteScale, color.g * kByteScale, color.b * kByteScale};
    const float renditionOpacity = color.a * kByteScale;
    const auto rgb = [](const ZT_RGBA& value) { return std::array<float, 3>{value.r, value.g, value.b}; };

    SurfaceValues values;
    values.ambient = {};
    values.diffuse = renditionColor;
    values.specular = {};
    values.glossiness = 1;
    values.opacity = renditionOpacity;

    const ZT_Surface& surface = rendition.surface();
    if (!surface)
        return values;
    const ZT_Surface_Values& material = *surface.get();
    // Stays empty for the kinds that set no highlight, which then keep the black specular and the
    // glossiness of 1 from above.
    std::optional<float> shininess;
    switch (material.kind) {
        case ZT_Surface_Kind::Colored:
            values.ambient = renditionColor;
            values.diffuse = values.specular = rgb(material.color);
            shininess = material.shininess;
            break;
        case ZT_Surface_Kind::Standard:
            values.ambient = rgb(material.ambient);
            values.diffuse = rgb(material.diffuse);
            values.specular = rgb(material.specular);
            values.opacity = material.opacity;
            shininess = material.shininess;
            break;
        case ZT_Surface_Kind::TwoTone:
            values.ambient = rgb(material.ambient);
            values.diffuse = values.specular = rgb(material.second_color);
            shininess = material.shininess;
            break;
        case ZT_Surface_Kind::Textured:
            if (material.texture) {
                // With a texture, the diffuse colour and opacity stay the rendition's, and the
                // material's own colours and shininess are not used.
                values.ambient = renditionColor;
            } else {
                values.ambient = rgb(material.ambient);
                values.diffuse = rgb(material.diffuse);
                values.specular = rgb(material.specular);
                values.opacity = material.opacity;
                values.reflection = material.reflection;
                values.parameters = material.parameters;
                shininess = material.shininess;
            }
            break;
        case ZT_Surface_Kind::Reflective:
        case ZT_Surface_Kind::Procedural:
            // Lit as translucent as the surface counts: a reflective one by its material's opacity, a procedural
            // one never, whatever the pen's alpha.
            values.opacity = material.kind == ZT_Surface_Kind::Reflective ? material.opacity : 1.0f;
            values.parameters = material.parameters;
            values.mirrorSign = rendition.handedness() == 1 ? -1.0f : 1.0f;
            break;
    }
    if (shininess) {
        // A highlight needs a power above 1; four times the shininess, up to what the programs take.
        if (*shininess > 1)
            values.glossiness = std::min(4 * *shininess, 128.0f);
        else
            values.specular = {};
    }
    return values;
}

void VX_Driver::StoreSurfaceValues(const SurfaceValues& values) {
    // Compares bytes, not numbers: 0 and -0 count as different and cost one more flush, while an
    // unchanged NaN counts as equal and does not flush on every call.
    if (std::memcmp(&values, &m_surface, sizeof(values)) == 0)
        return;
    // Must precede the assignment, so that geometry batched so far is drawn with the values it was
    // batched under.
    flush(true);
    m_surface = values;
}

// Does nothing when the list is null, there is no engine device, or this stamp and group size are
// already applied; the passes then stay as they were.
void VX_Driver::UpdateLights(const ZT_Rendition& rendition, uint32_t groupSize) {
    const ZT_Light_List& list = rendition.light_list();
    const uint32_t stamp = list.Serial();
    if (!list || !EngineDevice() || m_lightPasses.Holds(stamp, groupSize))
        return;

    // What is batched belongs to the old lights, so it goes out before they are released.
    flush(true);
    ReleaseLightInstances();
    // One new number for this whole change: Build stamps every light it takes with it.
    const uint32_t generation = ++Global().lightGeneration;
    // The engine is told, so that the lights it has bound give way to the new ones.
    static const QRN::Objects::UString direct3D12 = QRN::Objects::Intern(Devices::kVirtualDeviceDx12);
    Record().engine.Post([](Devices::AVirtualDevice& device) {
        if (device.Name() == direct3D12) {
            device.BeforeFrameClose();
            device.AfterFrameOpen();
        } else {
            device.CountLightChange();
        }
    });

    std::vector<Devices::BasicLightValues>& records = m_lightPasses.Records();
    // GatherLightRecords appends, so the previous change's records have to go first; clearing
    // keeps the vector's room.
    records.clear();
    GatherLightRecords(list, records);
    m_lightPasses.Build(records, groupSize, generation, stamp);
}

}  // namespace Brivant::Graphics
