#pragma once

#include <type_traits>

namespace Brivant::Graphics {

/// A set of the bits of one enumeration. Specialise `kIsFlagEnum` to let `A | B` make one.
template <typename Enum>
class Flags {
public:
    using Bits = std::underlying_type_t<Enum>;

    constexpr Flags() = default;
    constexpr Flags(Enum flag) : m_bits(static_cast<Bits>(flag)) {}
    constexpr explicit Flags(Bits bits) : m_bits(bits) {}

    constexpr Bits Value() const { return m_bits; }
    constexpr bool Any() const { return m_bits != 0; }
    /// Whether at least one of `flags` is in the set.
    constexpr bool Has(Flags flags) const { return (m_bits & flags.m_bits) != 0; }

    constexpr void Set(Flags flags) { m_bits |= flags.m_bits; }
    constexpr void Clear(Flags flags) { m_bits &= static_cast<Bits>(~flags.m_bits); }

    /// Removes `flags` and tells whether any of them was there.
    constexpr bool Take(Flags flags) {
        const bool had = Has(flags);
        Clear(flags);
        return had;
    }

    friend constexpr Flags operator|(Flags a, Flags b) { return Flags(static_cast<Bits>(a.m_bits | b.m_bits)); }
    friend constexpr Flags operator&(Flags a, Flags b) { return Flags(static_cast<Bits>(a.m_bits & b.m_bits)); }
    constexpr bool operator==(const Flags&) const = default;

private:
    Bits m_bits = 0;
};

template <typename Enum>
inline constexpr bool kIsFlagEnum = false;

template <typename Enum>
    requires kIsFlagEnum<Enum>
constexpr Flags<Enum> operator|(Enum a, Enum b) {
    return Flags<Enum>(a) | b;
}

}  // namespace Brivant::Graphics
