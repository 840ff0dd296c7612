/*
 * Packs an effect's text and compiled programs into one block of bytes and unpacks it again. The
 * block holds the magic, the version, the text size and the program count, then the text, then for
 * each program its stage, three sizes and the three runs of bytes they measure. WriteEffectBlock
 * and ReadEffectBlock must keep to the same order, since nothing in the block names its fields.
 * Reading yields a complete block or none, and CompileEffectBlock makes the value that can be
 * written.
 */
#include <qrn/effect_block.h>

#include <cstring>

#include "shader_effect.h"

namespace QRN::Devices {
namespace {

// Words go out in the byte order of the machine, and BlockReader::Word takes them back the same
// way.
void PutWord(std::vector<std::byte>& bytes, uint32_t word) {
    const auto* from = reinterpret_cast<const std::byte*>(&word);
    bytes.insert(bytes.end(), from, from + sizeof(word));
}

void PutBytes(std::vector<std::byte>& bytes, const void* data, std::size_t size) {
    const auto* from = static_cast<const std::byte*>(data);
    bytes.insert(bytes.end(), from, from + size);
}

/// Reads forward through a block, refusing to read past its end.
class BlockReader {
public:
    // Keeps only a pointer, so the data must outlive the reader.
    BlockReader(const void* data, std::size_t size) : m_at(static_cast<const std::byte*>(data)), m_left(size) {}

    bool Word(uint32_t& word) { return Bytes(&word, sizeof(word)); }

    bool Bytes(void* to, std::size_t size) {
        // Comparing with the bytes left, not adding to the pointer, means a huge size cannot wrap.
        // A refused read leaves the position unchanged.
        if (size > m_left)
            return false;
        std::memcpy(to, m_at, size);
        m_at += size;
        m_left -= size;
        return true;
    }

    template <class Container>
    bool Fill(Container& container, uint32_t size) {
        // Tested before the resize, so a damaged size of 4000000000 in a block of 100 bytes fails
        // without allocating that much.
        if (size > m_left)
            return false;
        container.resize(size);
        return Bytes(container.data(), size);
    }

    /// Nothing left, or only the NUL that callers may put after data.
    bool AtEnd() const { return m_left == 0 || (m_left == 1 && *m_at == std::byte{0}); }

private:
    const std::byte* m_at = nullptr;
    std::size_t m_left = 0;
};

}  // namespace

std::vector<std::byte> WriteEffectBlock(const EffectBlock& block) {
    std::vector<std::byte> bytes;
    PutBytes(bytes, kEffectBlockMagic, sizeof(kEffectBlockMagic));
    PutWord(bytes, kEffectBlockVersion);
    PutWord(bytes, static_cast<uint32_t>(block.text.size()));
    PutWord(bytes, static_cast<uint32_t>(block.programs.size()));
    PutBytes(bytes, block.text.data(), block.text.size());
    for (const CompiledProgram& program : block.programs) {
        PutWord(bytes, program.stage);
        PutWord(bytes, static_cast<uint32_t>(program.entryPoint.size()));
        PutWord(bytes, static_cast<uint32_t>(program.profile.size()));
        PutWord(bytes, static_cast<uint32_t>(program.code.size()));
        PutBytes(bytes, program.entryPoint.data(), program.entryPoint.size());
        PutBytes(bytes, program.profile.data(), program.profile.size());
        PutBytes(bytes, program.code.data(), program.code.size());
    }
    return bytes;
}

std::optional<EffectBlock> ReadEffectBlock(const void* data, std::size_t size) {
    if (!data)
        return std::nullopt;
    BlockReader reader(data, size);
    char magic[sizeof(kEffectBlockMagic)] = {};
    uint32_t version = 0;
    uint32_t textSize = 0;
    uint32_t programCount = 0;
    // The version is tested before the sizes are read, as another version may lay them out
    // differently.
    if (!reader.Bytes(magic, sizeof(magic)) || std::memcmp(magic, kEffectBlockMagic, sizeof(magic)) != 0 ||
        !reader.Word(version) || version != kEffectBlockVersion || !reader.Word(textSize) || !reader.Word(programCount))
        return std::nullopt;
    EffectBlock block;
    if (!reader.Fill(block.text, textSize))
        return std::nullopt;
    // The count needs no check of its own: each program takes at least 16 bytes for its four
    // words, so a count that is too high fails when the data runs out.
    for (uint32_t index = 0; index < programCount; ++index) {
        CompiledProgram program;
        uint32_t entrySize = 0;
        uint32_t profileSize = 0;
        uint32_t codeSize = 0;
        if (!reader.Word(program.stage) || !reader.Word(entrySize) || !reader.Word(profileSize) ||
            !reader.Word(codeSize) || !reader.Fill(program.entryPoint, entrySize) ||
            !reader.Fill(program.profile, profileSize) || !reader.Fill(program.code, codeSize))
            return std::nullopt;
        block.programs.push_back(std::move(program));
    }
    // Bytes left over mean that the sizes do not describe this data, so the whole block is
    // rejected.
    if (!reader.AtEnd())
        return std::nullopt;
    return block;
}

std::optional<EffectBlock> CompileEffectBlock(std::string_view text, const ShaderMacro* macros, uint32_t macroCount) {
    MacroList list;
    // The list ends at the first macro without a name, even before the count is reached. A macro
    // without a definition is passed on with empty text.
    for (uint32_t index = 0; index < macroCount && macros && macros[index].name; ++index)
        list.emplace_back(*macros[index].name, macros[index].definition ? *macros[index].definition : std::string());
    std::optional<std::vector<CompiledProgram>> programs = CompileEffectFilePrograms(text, list);
    if (!programs)
        return std::nullopt;
    // The text is preprocessed with the same macros as the programs were compiled with, so the two
    // halves of the block agree.
    return EffectBlock{PreprocessedEffectText(text, list), std::move(*programs)};
}

}  // namespace QRN::Devices
