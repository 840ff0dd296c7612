#pragma once

#include <cstdint>

namespace Brivant::Graphics {

/// The quality that the application asks for with "SetConfigLevel", as the number that the command takes. Any other
/// number can be stored too, and starts no drawing level.
enum class ConfigurationLevel : int32_t {
    Unsupported = -3,  ///< The 2D pipeline cannot run on this device.
    Fallback = -1,
    Basic = 1,
    Medium = 2,
    Advanced = 3,
    AdvancedAlias = 4,
};

/// The name of a level that draws, for messages; "unknown" for any other number.
constexpr const char* NameOf(ConfigurationLevel level) {
    switch (level) {
        case ConfigurationLevel::Fallback: return "Fallback";
        case ConfigurationLevel::Basic: return "Basic";
        case ConfigurationLevel::Medium: return "Medium";
        case ConfigurationLevel::Advanced: return "Advanced";
        default: return "unknown";
    }
}

}  // namespace Brivant::Graphics
