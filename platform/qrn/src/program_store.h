// Compiled programs, found by a digest of what they are made from.
//
// The run-time compiler of the platform refuses much of what the effects need, so the programs are compiled ahead of
// time, checked in and built into the library as resources. A program that is not there is compiled at run time and
// reported to the diagnostics listener as a miss; with QRN_PROGRAM_REQUESTS naming a folder, the miss also leaves
// there the text (`<digest>.hlsl`, the macros as defines in front of the source) and the entry point and profile
// (`<digest>.args`) from which the offline compiler makes the stored program. With QRN_PROGRAM_USES naming a folder,
// a program taken from the store leaves an empty file named by its digest there, so that a whole test run can tell
// the stored programs that nothing takes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace QRN::Devices {

using MacroList = std::vector<std::pair<std::string, std::string>>;

struct ProgramRequest {
    std::string_view source;
    const MacroList& macros;
    std::string_view entryPoint;
    std::string_view profile;  ///< Such as "vs_5_0".
};

/// Sixteen hexadecimal digits over the source, the macros in order, the entry point and the profile.
std::string ProgramDigest(const ProgramRequest& request);

/// The bytecode: from the store, else from the run-time compiler; empty when that fails too.
std::vector<std::byte> ObtainProgram(const ProgramRequest& request);

/// A text resource of the library, such as the source of a stock effect; empty when absent.
std::string_view LibraryText(std::wstring_view name);

}  // namespace QRN::Devices
