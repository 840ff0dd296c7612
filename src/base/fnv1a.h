#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Brivant::Graphics {

inline constexpr uint64_t kFnv1aOffsetBasis = 0xcbf29ce484222325;

/// The 64-bit FNV-1a hash. Given the hash of some bytes, it answers that of those followed by `bytes`.
constexpr uint64_t Fnv1a(std::span<const std::byte> bytes, uint64_t hash = kFnv1aOffsetBasis) {
    constexpr uint64_t kPrime = 0x100000001b3;
    for (const std::byte byte : bytes)
        hash = (hash ^ std::to_integer<uint64_t>(byte)) * kPrime;
    return hash;
}

}  // namespace Brivant::Graphics
