/*
 * Builds dash patterns, line types that hold a pattern, and sets of line types, each a handle on
 * shared data that its constructor fills through Detach(). A set can use a stretch of its list and
 * skip entries within it.
 */
#include <zarvo/line_type.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

// Initialised at compile time, so other static objects may use these whatever the order of
// startup.
constinit const ZT_Line_Type_Pattern ZT_Line_Type_Pattern::None;
constinit const ZT_Line_Type ZT_Line_Type::None;
constinit const ZT_Line_Type_Set ZT_Line_Type_Set::None;

ZT_Line_Type_Pattern::ZT_Line_Type_Pattern(std::vector<double> entries, ZT_End_Mode end_mode,
                                           ZT_Pattern_Class pattern_class)
    : ZT_SharedAttribute(new ZT_Line_Type_Pattern_Data) {
    ZT_Line_Type_Pattern_Data& data = Detach();
    data.key = data.serial();
    data.entries = std::move(entries);
    // Entries may be negative and still take up length: 4, -2, 1 add up to 7.
    for (const double entry : data.entries)
        data.length += std::abs(entry);
    data.end_mode = end_mode;
    data.pattern_class = pattern_class;
}

ZT_Line_Type::ZT_Line_Type(ZT_Line_Type_Pattern pattern, double unit_length, double start_length, double end_length,
                           double offset)
    : ZT_SharedAttribute(new ZT_Line_Type_Data) {
    ZT_Line_Type_Data& data = Detach();
    data.pattern = std::move(pattern);
    data.unit_length = unit_length;
    data.start_length = start_length;
    data.end_length = end_length;
    data.offset = offset;
}

ZT_Line_Type_Set::ZT_Line_Type_Set(std::vector<ZT_Line_Type> line_types, double scale)
    : ZT_SharedAttribute(new ZT_Line_Type_Set_Data) {
    ZT_Line_Type_Set_Data& data = Detach();
    data.line_types = std::move(line_types);
    data.scale = scale;
    data.count = static_cast<int32_t>(data.line_types.size());

    // Keeps the first pattern found at hand for the whole set. Empty line types are passed over,
    // and a set without patterns leaves it empty.
    const auto patterned =
        std::ranges::find_if(data.line_types, [](const ZT_Line_Type& type) { return type && type->pattern; });
    if (patterned != data.line_types.end())
        data.pattern = (*patterned)->pattern;
}

ZT_Line_Type_Set::ZT_Line_Type_Set(std::vector<ZT_Line_Type> line_types, double scale, int32_t first_index,
                                   int32_t count, std::vector<uint32_t> skipped)
    : ZT_Line_Type_Set(std::move(line_types), scale) {
    ZT_Line_Type_Set_Data& data = Detach();
    // Here count is still the full size of the list. Subtracting avoids an overflow that adding
    // could cause: of five entries, 3 and 2 pass while 3 and 3 throw.
    if (first_index < 0 || count < 0 || count > data.count - first_index)
        throw std::out_of_range("ZT_Line_Type_Set: entries in use lie outside the list");
    // Finds equal neighbours too, so duplicates are refused. With strict ascent, checking the last
    // entry against count covers the rest.
    if (std::ranges::adjacent_find(skipped, std::greater_equal()) != skipped.end() ||
        (!skipped.empty() && skipped.back() >= static_cast<uint32_t>(count)))
        throw std::out_of_range("ZT_Line_Type_Set: skipped entries must ascend and be in use");

    data.first_index = first_index;
    data.count = count;
    data.skipped = std::move(skipped);
}
