#pragma once

#include <zarvo/actions.h>

#include <tuple>
#include <type_traits>

namespace Brivant::Graphics {

/// The host's standard routines of one coordinate space. Two spaces can share a point type, and so a draw routine;
/// the table travels with the call so that a declined primitive goes back to the space it came from.
template <class Point>
struct StandardDrawTable {
    ZT_Draw_Points<Point>* Polyline;
    ZT_Draw_Gouraud<Point>* Gouraud_Polyline;
    ZT_Draw_Colorized<Point>* Colorized_Polyline;
    ZT_Draw_Points<Point>* Polytriangle;
    ZT_Draw_Gouraud<Point>* Gouraud_Polytriangle;
    ZT_Draw_Colorized<Point>* Colorized_Polytriangle;
    ZT_Draw_Textured<Point>* Textured_Polytriangle;
    ZT_Draw_Ellipse<Point>* Elliptical_Arc;
};

extern const StandardDrawTable<ZT_Point> kStandardDraw2D;
extern const StandardDrawTable<ZT_Point> kStandardDrawDC;
extern const StandardDrawTable<ZT_DCI_Point> kStandardDraw2DI;
extern const StandardDrawTable<ZT_DCI_Point> kStandardDrawDCI;
extern const StandardDrawTable<ZT_Point_D> kStandardDraw2DD;

template <ZT_Space S>
constexpr const StandardDrawTable<ZT_Point_Of<S>>& StandardDrawTableOf() {
    return std::get<static_cast<size_t>(S)>(
        std::tie(kStandardDraw2D, kStandardDrawDC, kStandardDraw2DI, kStandardDrawDCI, kStandardDraw2DD));
}

/// The Gouraud bodies take their table by pointer: double-precision points have one space of their own, so the table
/// is left out for them and put back by `TableOr2DD`.
template <class P>
const StandardDrawTable<P>* OwnTable(const StandardDrawTable<P>& table) {
    return std::is_same_v<P, ZT_Point_D> ? nullptr : &table;
}

template <class P>
const StandardDrawTable<P>& TableOr2DD(const StandardDrawTable<P>* table) {
    if constexpr (std::is_same_v<P, ZT_Point_D>)
        return kStandardDraw2DD;
    else
        return *table;
}

/// The table for points `P` of a line given in points `Given`: its own, or 2DD's for a line placed in pixels in
/// doubles.
template <class P, class Given>
const StandardDrawTable<P>& TableOfPlaced(const StandardDrawTable<Given>& table) {
    if constexpr (std::is_same_v<P, Given>) {
        return table;
    } else {
        static_assert(std::is_same_v<P, ZT_Point_D>);
        return kStandardDraw2DD;
    }
}

}  // namespace Brivant::Graphics
