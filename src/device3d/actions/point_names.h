// The names by which the engine path's entries tell the probe their point type.
#pragma once

#include <zarvo/values.h>

#include <string_view>
#include <type_traits>

namespace Brivant::Graphics {

template <class P>
constexpr std::string_view kPointName = std::is_same_v<P, ZT_Point>     ? "ZT_Point"
                                        : std::is_same_v<P, ZT_Point_D> ? "ZT_Point_D"
                                                                        : "ZT_DCI_Point";

}  // namespace Brivant::Graphics
