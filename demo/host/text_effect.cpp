/*
 * Writes the built-in effect text to a file in a temporary folder named after the process id, so
 * that processes running side by side do not overwrite each other's copy.
 */
#include "host/text_effect.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "text_effect_source.h"

namespace Brivant::Host {

std::string_view TextEffectSource() {
    return kTextEffectSource;
}

std::wstring InstallTextEffect() {
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path(error) / (L"brivvx-text-" + std::to_wstring(GetCurrentProcessId()));
    // create_directories also answers false when the folder is already there, so false counts as a
    // failure only together with an error.
    if (error || (!std::filesystem::create_directories(folder, error) && error))
        return {};
    std::ofstream file(folder / L"TextDT.fx", std::ios::binary | std::ios::trunc);
    const std::string_view text = TextEffectSource();
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the last bytes, so the test below also catches a write that fails only then.
    file.close();
    return file ? folder.wstring() : std::wstring();
}

}  // namespace Brivant::Host
