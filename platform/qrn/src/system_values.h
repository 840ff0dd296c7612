// The values that the engine feeds to programs itself, from the draw context and the geometry.
#pragma once

#include <cstdint>
#include <string_view>

namespace QRN::Devices {

enum class SystemValue : uint32_t {
    None,
    World,
    View,
    Projection,
    WorldView,
    WorldViewProjection,
    ViewInverse,
    ViewportPixelSize,
    DepthPriority,
    ExtraColorAndAlpha,
    VertexColorIsDword,
    ClippingPlanes,
    ClippingPlaneCount,
    AlphaTestFunction,
    AlphaTestReference,
    TransparencyTechnique,
    LightArray,
    DirLightCount,
    PointLightCount,
    SpotLightCount,
};

/// One light of "LightArray" as the programs read it, a register for each part: colour, ambient colour, specular
/// colour, direction (towards the light), position, attenuation (constant, linear, quadratic, range), cone (the
/// cosines of the inner and outer half angles). At most `kMaxLights`, directional, then point, then spot.
inline constexpr uint32_t kLightRegisters = 7;
inline constexpr uint32_t kMaxLights = 8;

/// The value a variable gets: by its semantic, or, in the engine's own constant buffers (named "QRN_..."), by its
/// name. `None` leaves it to the effect's parameters.
SystemValue SystemValueOf(std::string_view semantic, std::string_view name, std::string_view bufferName);

}  // namespace QRN::Devices
