#pragma once

#include <cstdint>

namespace Brivant::Graphics {

inline constexpr uint32_t kMetreUnitCode = 8193;

/// The material library's code for the unit of length that is nearest to `metresPerUnit`.
uint32_t UnitCodeOfScale(double metresPerUnit);

}  // namespace Brivant::Graphics
