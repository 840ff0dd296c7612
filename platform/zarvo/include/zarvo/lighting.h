/// Lights, and the light lists of renditions.
#pragma once

#include <zarvo/counted.h>
#include <zarvo/export.h>
#include <zarvo/values.h>

#include <span>
#include <vector>

/// What a light is, as the host sorts them.
enum class ZT_Light_Class : int32_t { Ambient = 1, Distant = 2, Point = 3, Spot = 4 };

/// What a light of a class other than ambient shines like.
enum class ZT_Light_Kind : int32_t { None = 0, Point = 1, Distant = 2, Spot = 3 };

/// How a point or spot light weakens with the distance d.
enum class ZT_Light_Falloff : int32_t {
    None = 0,           ///< Not at all.
    Inverse = 1,        ///< As 1 / d.
    InverseSquare = 2,  ///< As 1 / d^2.
};

/// The channels of a light's colour, from 0 upwards; 1 is full strength.
struct ZT_Light_Color {
    float r = 1;
    float g = 1;
    float b = 1;

    friend constexpr bool operator==(const ZT_Light_Color&, const ZT_Light_Color&) = default;
};

/// What a light is; each kind of light reads the values that concern it.
struct ZT_Light_Values {
    ZT_Light_Class light_class = ZT_Light_Class::Ambient;
    ZT_Light_Color color;
    /// The way a distant light shines, or a spot light points; need not be of unit length.
    ZT_Vector_D vector{0, 0, -1};
    /// Of a point or a spot light.
    ZT_Point_D position;
    bool has_range = false;
    /// Beyond this distance a point or spot light gives nothing; counts only with has_range.
    double range = 0;
    ZT_Light_Falloff falloff = ZT_Light_Falloff::None;
    /// Of a spot light's cone, in radians from its axis: full strength within the inner one, none beyond the outer.
    double inner_half_angle = 0.3;
    double outer_half_angle = 0.5;

    /// None for an ambient light.
    ZT_Light_Kind kind() const {
        switch (light_class) {
            case ZT_Light_Class::Distant: return ZT_Light_Kind::Distant;
            case ZT_Light_Class::Point: return ZT_Light_Kind::Point;
            case ZT_Light_Class::Spot: return ZT_Light_Kind::Spot;
            default: return ZT_Light_Kind::None;
        }
    }

    friend constexpr bool operator==(const ZT_Light_Values&, const ZT_Light_Values&) = default;
};

struct ZT_Light_Data final : ZT_Copyable<ZT_Light_Data>, ZT_Light_Values {
    explicit ZT_Light_Data(const ZT_Light_Values& values) : ZT_Light_Values(values) {}
};

/// A light as a value.
class ZT_Light : public ZT_SharedAttribute<ZT_Light_Data> {
public:
    ZT_Light() = default;
    explicit ZT_Light(const ZT_Light_Values& values) : ZT_SharedAttribute(new ZT_Light_Data(values)) {}

    static ZT_Light ambient(ZT_Light_Color color) {
        return ZT_Light({.light_class = ZT_Light_Class::Ambient, .color = color});
    }
    static ZT_Light distant(ZT_Light_Color color, ZT_Vector_D vector) {
        return ZT_Light({.light_class = ZT_Light_Class::Distant, .color = color, .vector = vector});
    }
    static ZT_Light point(ZT_Light_Color color, ZT_Point_D position,
                          ZT_Light_Falloff falloff = ZT_Light_Falloff::None) {
        return ZT_Light(
            {.light_class = ZT_Light_Class::Point, .color = color, .position = position, .falloff = falloff});
    }
    static ZT_Light spot(ZT_Light_Color color, ZT_Point_D position, ZT_Vector_D vector, double inner_half_angle,
                         double outer_half_angle) {
        return ZT_Light({.light_class = ZT_Light_Class::Spot,
                         .color = color,
                         .vector = vector,
                         .position = position,
                         .inner_half_angle = inner_half_angle,
                         .outer_half_angle = outer_half_angle});
    }
};

struct ZT_Light_List_Data final : ZT_Copyable<ZT_Light_List_Data> {
    std::vector<ZT_Light> lights;
};

/// The lights that shine on 3D geometry, in order. Its serial is the light stamp; an empty handle is no light list.
class ZT_Light_List : public ZT_SharedAttribute<ZT_Light_List_Data> {
public:
    ZT_Light_List() = default;
    explicit ZT_Light_List(std::vector<ZT_Light> lights) : ZT_SharedAttribute(new ZT_Light_List_Data) {
        Detach().lights = std::move(lights);
    }

    std::span<const ZT_Light> lights() const {
        return *this ? std::span<const ZT_Light>(get()->lights) : std::span<const ZT_Light>();
    }

    /// Lists are alike when their lights are, one by one.
    ZARVO_API bool same_lights(const ZT_Light_List& other) const;
};
