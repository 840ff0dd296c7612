/*
 * Fills one table of the host's standard routines per coordinate space, through a macro that
 * pastes the space's name into each routine's. Entries match members by position, and the polyline
 * and polytriangle members share types, so swapping those would still compile.
 */
#include "base/standard_draw_table.h"

#include <zarvo/standard_draw.h>

namespace Brivant::Graphics {

// clang-format off
#define VX_STANDARD_ROUTINES(Space)                    \
    ZD_Standard_Draw_##Space##_Polyline,               \
    ZD_Standard_Draw_##Space##_Gouraud_Polyline,       \
    ZD_Standard_Draw_##Space##_Colorized_Polyline,     \
    ZD_Standard_Draw_##Space##_Polytriangle,           \
    ZD_Standard_Draw_##Space##_Gouraud_Polytriangle,   \
    ZD_Standard_Draw_##Space##_Colorized_Polytriangle, \
    ZD_Standard_Draw_##Space##_Textured_Polytriangle,  \
    ZD_Standard_Draw_##Space##_Elliptical_Arc
// clang-format on

const StandardDrawTable<ZT_Point> kStandardDraw2D{VX_STANDARD_ROUTINES(2D)};
const StandardDrawTable<ZT_Point> kStandardDrawDC{VX_STANDARD_ROUTINES(DC)};
const StandardDrawTable<ZT_DCI_Point> kStandardDraw2DI{VX_STANDARD_ROUTINES(2DI)};
// Same point type as 2DI, so the compiler cannot catch the two being mixed up.
const StandardDrawTable<ZT_DCI_Point> kStandardDrawDCI{VX_STANDARD_ROUTINES(DCI)};
const StandardDrawTable<ZT_Point_D> kStandardDraw2DD{VX_STANDARD_ROUTINES(2DD)};

}  // namespace Brivant::Graphics
