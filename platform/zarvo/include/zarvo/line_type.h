/// Line types: dash patterns measured in drawing units, as opposed to line patterns, which are measured in pixels.
///
/// Each of the three handles has a `None` value, which is also what a default-made handle is.
#pragma once

#include <zarvo/counted.h>

#include <vector>

enum class ZT_Pattern_Class : int32_t { Line = 0, Hatch = 1, Other = 2 };

/// How the start and end lengths of a line type are drawn.
enum class ZT_End_Mode : uint32_t { Solid = 0, Dots = 2 };

struct ZT_Line_Type_Pattern_Data final : ZT_Copyable<ZT_Line_Type_Pattern_Data> {
    uint32_t key = 0;             ///< Differs between patterns, for a driver's tables.
    std::vector<double> entries;  ///< In unit lengths: above 0 a dash, below 0 a gap, 0 a dot.
    double length = 0;            ///< The sum of the entries' magnitudes.
    ZT_End_Mode end_mode = ZT_End_Mode::Solid;
    ZT_Pattern_Class pattern_class = ZT_Pattern_Class::Line;
};

class ZT_Line_Type_Pattern : public ZT_SharedAttribute<ZT_Line_Type_Pattern_Data> {
public:
    static ZARVO_API const ZT_Line_Type_Pattern None;

    constexpr ZT_Line_Type_Pattern() = default;
    ZARVO_API explicit ZT_Line_Type_Pattern(std::vector<double> entries, ZT_End_Mode end_mode = ZT_End_Mode::Solid,
                                            ZT_Pattern_Class pattern_class = ZT_Pattern_Class::Line);
};

struct ZT_Line_Type_Data final : ZT_Copyable<ZT_Line_Type_Data> {
    ZT_Line_Type_Pattern pattern;
    double unit_length = 1;   ///< The length of a pattern entry of 1.
    double start_length = 0;  ///< Drawn before the pattern begins.
    double end_length = 0;    ///< Drawn after the pattern ends.
    double offset = 0;        ///< How far into the pattern the line begins.
};

class ZT_Line_Type : public ZT_SharedAttribute<ZT_Line_Type_Data> {
public:
    static ZARVO_API const ZT_Line_Type None;

    constexpr ZT_Line_Type() = default;
    ZARVO_API explicit ZT_Line_Type(ZT_Line_Type_Pattern pattern, double unit_length = 1, double start_length = 0,
                                    double end_length = 0, double offset = 0);
};

struct ZT_Line_Type_Set_Data final : ZT_Copyable<ZT_Line_Type_Set_Data> {
    ZT_Line_Type_Pattern pattern;          ///< That of the first line type that has one.
    std::vector<ZT_Line_Type> line_types;  ///< Entries may be `ZT_Line_Type::None`.
    double scale = 1;                      ///< Multiplies the four lengths of every line type.
    int32_t first_index = 0;               ///< The entry of `line_types` that goes with the first segment.
    int32_t count = 0;                     ///< Entries in use from `first_index` on, skipped ones included.
    std::vector<uint32_t> skipped;         ///< Entries that have no segment: ascending, counted from `first_index`.

    /// False when one line type serves the whole polyline, true when the pattern restarts at every segment.
    bool per_segment() const { return line_types.size() != 1; }
};

class ZT_Line_Type_Set : public ZT_SharedAttribute<ZT_Line_Type_Set_Data> {
public:
    static ZARVO_API const ZT_Line_Type_Set None;

    constexpr ZT_Line_Type_Set() = default;

    /// A set that uses all of `line_types`. Throws std::out_of_range from the longer form when the entries in use are
    /// not all there, or `skipped` is not an ascending list of them.
    ZARVO_API explicit ZT_Line_Type_Set(std::vector<ZT_Line_Type> line_types, double scale = 1);
    ZARVO_API ZT_Line_Type_Set(std::vector<ZT_Line_Type> line_types, double scale, int32_t first_index, int32_t count,
                               std::vector<uint32_t> skipped = {});

    const ZT_Line_Type_Pattern& pattern() const { return *this ? get()->pattern : ZT_Line_Type_Pattern::None; }
};
