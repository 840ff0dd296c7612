#pragma once

#include <type_traits>
#include <unordered_map>
#include <utility>

#include "engine/name.h"

namespace Brivant::Graphics::Engine {

/// Hashes an interned name by the hash it carries, and an integer or enumeration by its value.
struct GIKeyHash {
    size_t operator()(GIName name) const noexcept { return name ? name->Hash() : 0; }

    template <typename Key>
        requires std::is_integral_v<Key> || std::is_enum_v<Key>
    size_t operator()(Key key) const noexcept {
        return static_cast<size_t>(key);
    }
};

/// A map keyed by interned names, compared by identity, or by small integers. A map that owns its objects holds them
/// by `std::unique_ptr` or `GIAutoPtrT`.
template <typename Value, typename Key = GIName>
class GIHashMap {
public:
    /// What the mapped pointer points at or, where `Value` is a record, its address. Null when the key is absent.
    auto* Find(Key key) { return Lookup(m_map, key); }
    auto* Find(Key key) const { return Lookup(m_map, key); }
    bool Contains(Key key) const { return m_map.contains(key); }

    /// False, with the map unchanged, when the key is present.
    bool Insert(Key key, Value value) { return m_map.try_emplace(key, std::move(value)).second; }
    void InsertOrReplace(Key key, Value value) { m_map.insert_or_assign(key, std::move(value)); }

    void Clear() { m_map.clear(); }
    /// Empties the map, deleting the objects that it holds by plain pointer too.
    void DeleteAll() {
        if constexpr (std::is_pointer_v<Value>) {
            for (auto& [key, value] : m_map)
                delete value;
        }
        m_map.clear();
    }

    size_t Size() const { return m_map.size(); }
    bool Empty() const { return m_map.empty(); }
    auto begin() { return m_map.begin(); }
    auto end() { return m_map.end(); }
    auto begin() const { return m_map.begin(); }
    auto end() const { return m_map.end(); }

private:
    template <typename Map>
    static auto* Lookup(Map& map, Key key) {
        const auto found = map.find(key);
        if constexpr (std::is_pointer_v<Value>)
            return found != map.end() ? found->second : nullptr;
        else if constexpr (requires(const Value& value) { value.operator->(); })
            return found != map.end() ? found->second.operator->() : nullptr;
        else
            return found != map.end() ? &found->second : nullptr;
    }

    std::unordered_map<Key, Value, GIKeyHash> m_map;
};

}  // namespace Brivant::Graphics::Engine
