// Interned names: one object for each text in the process, so that names compare by pointer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Brivant::Graphics::Engine {

template <typename Char>
class GIUStringTableT;

/// A text and its 64-bit FNV-1a hash.
template <typename Char>
class GIUStringT {
public:
    explicit GIUStringT(std::basic_string<Char> text);
    GIUStringT(const GIUStringT&) = delete;
    GIUStringT& operator=(const GIUStringT&) = delete;

    const std::basic_string<Char>& Text() const { return m_text; }
    const Char* CStr() const { return m_text.c_str(); }
    uint64_t Hash() const { return m_hash; }

private:
    friend class GIUStringTableT<Char>;

    std::basic_string<Char> m_text;
    uint64_t m_hash;
};

/// Owns the interned strings until the module unloads. Keyed by the hash alone. Safe on any thread.
template <typename Char>
class GIUStringTableT {
public:
    GIUStringTableT();

    /// The interned object for the text of `name`. A new text is moved out of `name`; a known one is left in it.
    const GIUStringT<Char>* Intern(GIUStringT<Char>& name);

private:
    std::mutex m_mutex;
    std::unordered_map<uint64_t, std::unique_ptr<GIUStringT<Char>>> m_strings;
};

using GIUStringTable = GIUStringTableT<wchar_t>;

/// An interned name, or null.
using GIName = const GIUStringT<wchar_t>*;

GIUStringTable& GetGIUStringTable();

/// For names composed at run time; write a fixed one as `"Effect"_name`.
GIName InternWString(std::wstring text);

/// Gives a byte string the life of the module, for native descriptions that keep pointers to their texts.
const GIUStringT<char>* InternCharString(const char* text);

inline constexpr uint32_t kIndexedNameCacheSize = 63;

/// `base`, followed by `number` unless that is negative. It is composed once and then read from entry `cacheIndex` of a
/// process-wide cache, so every caller of an index passes the same base and number.
GIName GetIndexedName(const wchar_t* base, uint32_t cacheIndex, int32_t number = -1);

std::string ToUtf8(std::wstring_view text);

/// The text of a name literal, as a template argument.
template <size_t Length>
struct NameLiteral {
    template <typename Char>
    consteval NameLiteral(const Char (&literal)[Length]) {
        std::copy_n(literal, Length, text);
    }

    wchar_t text[Length] = {};
};

}  // namespace Brivant::Graphics::Engine

namespace Brivant::Graphics {

/// `"gScreenSize"_name` is the interned name of that text. Each text is interned at its first use and costs one load
/// from then on, so literals may stand in per-draw code.
template <Engine::NameLiteral Literal>
Engine::GIName operator""_name() {
    static const Engine::GIName name = Engine::InternWString(Literal.text);
    return name;
}

}  // namespace Brivant::Graphics
