#pragma once

#include <cstdint>

namespace Brivant::Graphics {

/// The settings that are read once, when the module is loaded.
struct LoadSettings {
    /// `DISABLE_GLOW_LOD` has any value, even "0": the 3D device's polylines skip the glow's level of detail.
    bool glowLodDisabled = false;
    /// `VX_HUD`: how much the statistics overlay shows, 0 for no overlay. A status command can change it.
    int32_t hudLevel = 0;

    static LoadSettings FromEnvironment();
};

extern LoadSettings g_loadSettings;

}  // namespace Brivant::Graphics
