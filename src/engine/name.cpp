/*
 * Turns texts into shared, permanent objects. `InternWString` and `InternCharString` wrap a text
 * with its hash and hand it to a table, which keeps the first object for each hash;
 * `GetIndexedName` puts a lock-free cache in front of that.
 */
#include "engine/name.h"

#include <windows.h>

#include <array>
#include <atomic>
#include <span>
#include <utility>

#include "base/fnv1a.h"

namespace Brivant::Graphics::Engine {
namespace {

constexpr size_t kInitialBucketCount = 257;

}  // namespace

// `m_text` is declared before `m_hash`, so the hash reads the text after it has moved in. Swapping
// the members would break this.
template <typename Char>
GIUStringT<Char>::GIUStringT(std::basic_string<Char> text)
    : m_text(std::move(text)), m_hash(Fnv1a(std::as_bytes(std::span(m_text)))) {}

template <typename Char>
GIUStringTableT<Char>::GIUStringTableT() : m_strings(kInitialBucketCount) {}

template <typename Char>
const GIUStringT<Char>* GIUStringTableT<Char>::Intern(GIUStringT<Char>& name) {
    const std::lock_guard lock(m_mutex);
    // A miss adds an empty entry, filled below. The strings are held by pointer, so their
    // addresses survive a rehash.
    auto& interned = m_strings[name.Hash()];
    if (!interned)
        interned = std::make_unique<GIUStringT<Char>>(std::exchange(name.m_text, {}));
    return interned.get();
}

// The template bodies are visible only here, so another character type needs its own lines.
template class GIUStringT<char>;
template class GIUStringT<wchar_t>;
template class GIUStringTableT<char>;
template class GIUStringTableT<wchar_t>;

GIUStringTable& GetGIUStringTable() {
    static GIUStringTable table;
    return table;
}

GIName InternWString(std::wstring text) {
    GIUStringT<wchar_t> name(std::move(text));
    return GetGIUStringTable().Intern(name);
}

const GIUStringT<char>* InternCharString(const char* text) {
    static GIUStringTableT<char> table;
    GIUStringT<char> name(text);
    return table.Intern(name);
}

GIName GetIndexedName(const wchar_t* base, uint32_t cacheIndex, int32_t number) {
    // Two threads that fill an entry at once store the same pointer.
    static constinit std::array<std::atomic<GIName>, kIndexedNameCacheSize> cache = {};
    std::atomic<GIName>& entry = cache.at(cacheIndex);
    GIName name = entry.load(std::memory_order_acquire);
    if (!name) {
        // Base "Target" with number 3 gives "Target3"; with -1 it stays "Target".
        name = InternWString(number >= 0 ? base + std::to_wstring(number) : base);
        entry.store(name, std::memory_order_release);
    }
    return name;
}

std::string ToUtf8(std::wstring_view text) {
    const auto convert = [text](char* out, int capacity) {
        return WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out, capacity, nullptr,
                                   nullptr);
    };
    // The first call only measures. The length is passed explicitly, so no terminator is counted.
    std::string utf8(convert(nullptr, 0), '\0');
    convert(utf8.data(), static_cast<int>(utf8.size()));
    return utf8;
}

}  // namespace Brivant::Graphics::Engine
