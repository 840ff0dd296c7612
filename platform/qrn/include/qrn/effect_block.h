// Compiled effect blocks: an effect file with the programs of its techniques already compiled. The effect cache takes
// a block wherever it takes effect text (`EffectCache::Acquire` from data), chooses the technique in the same way,
// and draws with the block's programs without compiling anything; the macros of the acquisition then only tell
// entries apart, since the block was compiled under its own.
//
// Layout, little-endian, with no padding: the eight bytes "QRNFXBK" and a NUL, a 32-bit version (1), the byte counts
// of the text and the number of programs; the effect text, preprocessed (its techniques, passes, state blocks and
// variables); then for each program its stage (`ShaderStage`), the byte counts of its entry point, profile and code,
// and those bytes. A program is found by entry point and profile.
#pragma once

#include <qrn/export.h>
#include <qrn/shader_macro.h>
#include <qrn/strings.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace QRN::Devices {

struct CompiledProgram {
    uint32_t stage = 0;
    std::string entryPoint;
    std::string profile;
    std::vector<std::byte> code;

    bool operator==(const CompiledProgram&) const = default;
};

struct EffectBlock {
    std::string text;
    std::vector<CompiledProgram> programs;

    bool operator==(const EffectBlock&) const = default;
};

inline constexpr char kEffectBlockMagic[8] = {'Q', 'R', 'N', 'F', 'X', 'B', 'K', '\0'};
inline constexpr uint32_t kEffectBlockVersion = 1;

QRN_API std::vector<std::byte> WriteEffectBlock(const EffectBlock& block);
/// None unless the bytes are a whole block of this version, and nothing after it but an optional NUL.
QRN_API std::optional<EffectBlock> ReadEffectBlock(const void* data, std::size_t size);
/// The block of an effect file's text under the macros (`macroCount` of them): the first pass of every technique,
/// compiled through the engine's program store. None when the text is not an effect file or a program does not
/// compile.
QRN_API std::optional<EffectBlock> CompileEffectBlock(std::string_view text, const ShaderMacro* macros,
                                                      uint32_t macroCount);

}  // namespace QRN::Devices
