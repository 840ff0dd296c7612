/// Conversions from double precision that are defined for every value.
#pragma once

#include <zarvo/values.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace Brivant::Graphics {

/// `value` truncated towards zero and held within the range of the result; 0 for a NaN.
inline int32_t SaturateToInt(double value) {
    using Limits = std::numeric_limits<int32_t>;
    return std::isnan(value) ? 0 : static_cast<int32_t>(std::clamp<double>(value, Limits::min(), Limits::max()));
}

/// A coordinate as the integer that it names in logical coordinates: an integer as it is, a float or a double
/// truncated towards zero and held within the range of the result.
template <class T>
int32_t LogicalInteger(T value) {
    if constexpr (std::is_integral_v<T>)
        return static_cast<int32_t>(value);
    else
        return SaturateToInt(static_cast<double>(value));
}

/// `p` as one of the host's point types: integers truncate towards zero, floats take the nearest value.
template <class Point>
Point Narrow(const ZT_Point_D& p) {
    using T = typename Point::Coordinate;
    if constexpr (std::is_integral_v<T>)
        return {SaturateToInt(p.x), SaturateToInt(p.y), SaturateToInt(p.z)};
    else
        return {static_cast<T>(p.x), static_cast<T>(p.y), static_cast<T>(p.z)};
}

}  // namespace Brivant::Graphics
