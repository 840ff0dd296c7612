#pragma once

#include <zarvo/options.h>

#include <string_view>
#include <type_traits>

#include "driver/host_interface.h"

namespace Brivant::Graphics {

/// The value of an option; one that reads as zero, empty or null when the table lacks it.
inline const ZT_Option_Value& OptionValue(const ZT_Option_Table& table, std::string_view name) {
    static const ZT_Option_Value kAbsent(nullptr);
    const ZT_Option* option = table.find(name);
    return option ? option->value() : kAbsent;
}

/// A pointer option, checked against the type that applications expect of it.
template <class T>
ZT_Option Offer(VX_PointerOption<T> option, std::type_identity_t<T>* target) {
    return {option.name, target};
}

}  // namespace Brivant::Graphics
