/*
 * Maps a shader variable to the engine value that feeds it, by looking up its semantic or its name
 * in one fixed table without regard to case. The result None means that no engine value applies.
 */
#include "system_values.h"

#include <array>
#include <utility>

#include <fx/effect_source.h>

namespace QRN::Devices {
namespace {

// The array size is written out, so a new entry needs a larger size as well.
constexpr std::array<std::pair<std::string_view, SystemValue>, 19> kNames = {{
    {"World", SystemValue::World},
    {"View", SystemValue::View},
    {"Projection", SystemValue::Projection},
    {"WorldView", SystemValue::WorldView},
    {"WorldViewProjection", SystemValue::WorldViewProjection},
    {"ViewInverse", SystemValue::ViewInverse},
    {"ViewportPixelSize", SystemValue::ViewportPixelSize},
    {"DepthPriority", SystemValue::DepthPriority},
    {"ExtraColorAndAlpha", SystemValue::ExtraColorAndAlpha},
    {"VertexColorIsDword", SystemValue::VertexColorIsDword},
    {"ClippingPlanes", SystemValue::ClippingPlanes},
    {"ClippingPlaneCount", SystemValue::ClippingPlaneCount},
    {"AlphaTestFunction", SystemValue::AlphaTestFunction},
    {"AlphaTestReference", SystemValue::AlphaTestReference},
    {"TransparencyTechnique", SystemValue::TransparencyTechnique},
    {"LightArray", SystemValue::LightArray},
    {"DirLightCount", SystemValue::DirLightCount},
    {"PointLightCount", SystemValue::PointLightCount},
    {"SpotLightCount", SystemValue::SpotLightCount},
}};

SystemValue Find(std::string_view text) {
    for (const auto& [name, value] : kNames)
        if (Fx::EqualsIgnoringCase(name, text))
            return value;
    return SystemValue::None;
}

}  // namespace

SystemValue SystemValueOf(std::string_view semantic, std::string_view name, std::string_view bufferName) {
    // A semantic decides alone: when it is unknown the result is None, even if the variable's name
    // is in the table.
    if (!semantic.empty())
        return Find(semantic);
    // This prefix is compared with case. In a buffer named "QRN_Frame", both "g_World" and "world"
    // give SystemValue::World.
    if (!bufferName.starts_with("QRN_"))
        return SystemValue::None;
    // The engine's buffers may name their variables "g_Name".
    return Find(name.starts_with("g_") ? name.substr(2) : name);
}

}  // namespace QRN::Devices
