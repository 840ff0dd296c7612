/*
 * Keeps named options and turns their values into numbers on request. Adding replaces an option of
 * the same name, so names stay unique. Setting touches only options the table already has, whereas
 * copying also brings in new ones.
 */
#include <zarvo/options.h>

#include <algorithm>
#include <limits>
#include <utility>

double ZT_Option_Value::as_double() const {
    return std::visit(
        []<class T>(const T& value) {
            // Values that are not numbers count as 0; a boolean counts as 0 or 1.
            if constexpr (std::is_arithmetic_v<T>)
                return static_cast<double>(value);
            else
                return 0.0;
        },
        m_value);
}

int32_t ZT_Option_Value::as_int() const {
    using Limits = std::numeric_limits<int32_t>;
    const double value = as_double();
    // Converting NaN or an out-of-range double to an integer is undefined, so both are dealt with
    // first: 3e9 becomes 2147483647, and -2.7 is cut to -2.
    return std::isnan(value) ? 0 : static_cast<int32_t>(std::clamp<double>(value, Limits::min(), Limits::max()));
}

ZT_Option* ZT_Option_Table::add(ZT_Option option) {
    if (ZT_Option* existing = find(option.name())) {
        *existing = std::move(option);
        return existing;
    }
    return &m_options.emplace_back(std::move(option));
}

ZT_Option* ZT_Option_Table::find(std::string_view name) {
    // as_const picks the const overload; without it this function would call itself. Casting the
    // const away is allowed because this table is not const.
    return const_cast<ZT_Option*>(std::as_const(*this).find(name));
}

const ZT_Option* ZT_Option_Table::find(std::string_view name) const {
    const auto found = std::ranges::find(m_options, name, &ZT_Option::name);
    return found != m_options.end() ? &*found : nullptr;
}

bool ZT_Option_Table::set(std::string_view name, const ZT_Option_Value& value) {
    ZT_Option* option = find(name);
    if (option)
        option->set(value);
    return option != nullptr;
}

void ZT_Option_Table::set(const ZT_Option_Table& other) {
    for (const ZT_Option& option : other)
        set(option.name(), option.value());
}

void ZT_Option_Table::copy(const ZT_Option_Table& other) {
    for (const ZT_Option& option : other)
        add(option);
}
