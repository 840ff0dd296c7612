/*
 * Fills one global from two environment variables during static initialization; a `VX_HUD` that
 * does not start with a number gives level 0.
 */
#include "driver/load_settings.h"

#include <pal/settings.h>

#include <cstdlib>

namespace Brivant::Graphics {

LoadSettings LoadSettings::FromEnvironment() {
    const char* hud = std::getenv("VX_HUD");
    return {.glowLodDisabled = Vornhelm::Brivant::PAL::Settings::envVars().exists(L"DISABLE_GLOW_LOD"),
            .hudLevel = hud ? std::atoi(hud) : 0};
}

LoadSettings g_loadSettings = LoadSettings::FromEnvironment();

}  // namespace Brivant::Graphics
