/*
 * Finds the bytecode of a program by a digest of its source, macros, entry point and profile.
 * ObtainProgram looks for a resource of that name in the library's own module and copies it out;
 * otherwise it leaves the request on disk if a folder is named, reports the miss and calls the
 * run-time compiler. ProgramDigest fixes the names of the stored programs, so a change to what it
 * hashes, or in which order, makes the existing ones unfindable. LibraryText reads text resources
 * through the same lookup.
 */
#include "program_store.h"

#include <d3dcompiler.h>
#include <windows.h>
#include <wrl/client.h>

#include <cstdint>
#include <cstdio>
#include <format>
#include <fstream>

#include "fault_injection.h"

namespace QRN::Devices {
namespace {

/// FNV-1a over 64 bits; each part ends with a zero byte so that parts cannot run into each other.
class Digest {
public:
    void Add(std::string_view text) {
        for (const char c : text)
            Byte(static_cast<unsigned char>(c));
        // Without the closing zero, the parts "ab", "c" and "a", "bc" would hash alike.
        Byte(0);
    }
    uint64_t Value() const { return m_hash; }

private:
    void Byte(unsigned char byte) {
        // The order matters: FNV-1a takes the exclusive or first and multiplies after. The product
        // wraps modulo 2^64, as unsigned arithmetic does.
        m_hash ^= byte;
        m_hash *= 0x100000001B3ull;
    }
    uint64_t m_hash = 0xCBF29CE484222325ull;
};

HMODULE LibraryModule() {
    HMODULE module = nullptr;
    // Looks the module up by the address of this very function, so the resources come from the
    // binary that contains this code even when another executable has loaded it. The reference
    // count is left unchanged, so there is nothing to free.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&LibraryModule), &module);
    return module;
}

// The span points straight into the loaded module: it needs no release and lasts as long as the
// module stays loaded. A name that is not found gives an empty span.
std::span<const std::byte> Resource(const std::wstring& name) {
    const HMODULE module = LibraryModule();
    const HRSRC found = FindResourceW(module, name.c_str(), MAKEINTRESOURCEW(10));  // RT_RCDATA
    const HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    return bytes ? std::span(static_cast<const std::byte*>(bytes), SizeofResource(module, found))
                 : std::span<const std::byte>();
}

std::wstring Widen(std::string_view text) {
    // Widens character by character, which is right for ASCII such as the hexadecimal digits of a
    // digest.
    return {text.begin(), text.end()};
}

/// The text that the offline compiler is given, which takes no macros of its own. A source may end with the NUL of a
/// C string, which the digest keeps and the compiler's text does without.
std::string VariantText(const ProgramRequest& request) {
    std::string text;
    for (const auto& [name, definition] : request.macros)
        text += std::format("#define {} {}\n", name, definition);
    std::string_view source = request.source;
    while (source.ends_with('\0'))
        source.remove_suffix(1);
    text += source;
    return text;
}

void LeaveRequest(const ProgramRequest& request, const std::string& digest) {
    char folder[MAX_PATH] = {};
    // A result of 0 means that the variable is unset or empty, and then no request is written.
    if (GetEnvironmentVariableA("QRN_PROGRAM_REQUESTS", folder, MAX_PATH) == 0)
        return;
    // The result is ignored because the call also fails when the folder already exists.
    CreateDirectoryA(folder, nullptr);
    const std::string base = std::format("{}\\{}", folder, digest);
    // Binary mode keeps line ends as they are. The files are named by the digest, so a repeated
    // miss overwrites its own files.
    std::ofstream(base + ".hlsl", std::ios::binary) << VariantText(request);
    std::ofstream(base + ".args", std::ios::binary) << request.entryPoint << ' ' << request.profile << '\n';
}

void RecordUse(const std::string& digest) {
    char folder[MAX_PATH] = {};
    if (GetEnvironmentVariableA("QRN_PROGRAM_USES", folder, MAX_PATH) == 0)
        return;
    CreateDirectoryA(folder, nullptr);
    // Opening the stream creates the empty file, and the temporary closes it at once.
    std::ofstream(std::format("{}\\{}", folder, digest), std::ios::binary);
}

std::vector<std::byte> CompileAtRunTime(const ProgramRequest& request) {
    std::vector<D3D_SHADER_MACRO> macros;
    for (const auto& [name, definition] : request.macros)
        macros.push_back({name.c_str(), definition.c_str()});
    // The compiler takes the macros as an array without a length, ended by a pair of null
    // pointers.
    macros.push_back({nullptr, nullptr});
    // The request holds string views, which need not end with a NUL, while the compiler wants C
    // strings.
    const std::string entry(request.entryPoint);
    const std::string profile(request.profile);
    Microsoft::WRL::ComPtr<ID3DBlob> code;
    Microsoft::WRL::ComPtr<ID3DBlob> errors;
    // There is no include handler, so the source has to be complete in itself. The error text is
    // not passed on; a failure shows only as an empty result.
    if (FAILED(D3DCompile(request.source.data(), request.source.size(), nullptr, macros.data(), nullptr, entry.c_str(),
                          profile.c_str(), D3DCOMPILE_OPTIMIZATION_LEVEL3, 0, &code, &errors)))
        return {};
    const auto* bytes = static_cast<const std::byte*>(code->GetBufferPointer());
    return {bytes, bytes + code->GetBufferSize()};
}

}  // namespace

std::string ProgramDigest(const ProgramRequest& request) {
    Digest digest;
    digest.Add(request.source);
    for (const auto& [name, definition] : request.macros) {
        digest.Add(name);
        digest.Add(definition);
    }
    // An empty part marks the end of the macros.
    digest.Add("");
    digest.Add(request.entryPoint);
    digest.Add(request.profile);
    // Padded with zeros to 16 digits, so a small hash still yields a name of full length.
    return std::format("{:016x}", digest.Value());
}

std::vector<std::byte> ObtainProgram(const ProgramRequest& request) {
    const std::string digest = ProgramDigest(request);
    const std::span<const std::byte> stored = Resource(L"QRNP" + Widen(digest));
    if (!stored.empty()) {
        RecordUse(digest);
        return {stored.begin(), stored.end()};
    }

    // The request is left and the miss reported before the compiler runs, so both happen even for
    // a program that the run-time compiler refuses.
    LeaveRequest(request, digest);
    Diagnostics::Report({.kind = Diagnostics::EventKind::ProgramMiss,
                         .detail = std::format("{} {} {}", digest, request.entryPoint, request.profile)});
    return CompileAtRunTime(request);
}

std::string_view LibraryText(std::wstring_view name) {
    const std::span<const std::byte> bytes = Resource(L"QRNS" + std::wstring(name));
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace QRN::Devices
