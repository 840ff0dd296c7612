/// The standard drawing routines, to which a driver hands what it does not draw itself.
///
/// They have no pixels of their own. Each breaks its primitive down and draws the pieces through the renderer's action
/// table, always as a simpler primitive or with a simpler rendition, so a driver may decline the pieces too, and may
/// hand a declined primitive to a sibling routine of the same family, as one-colour lines to the coloured one:
///
///     polygon, ellipse, textured, coloured or Gouraud strip -> one-colour strip -> thin plain polyline -> dot
///     arc, marker, patterned polyline (in one colour or in a colour given) -> plain polyline
///     coloured or Gouraud polyline -> thin plain polyline (when thin) or one-colour strip (when wide)
///     plain polyline (in one colour or in a colour given) -> strip (when wide) or dot
///     2DI image -> DCI image -> ZT_RGB32 pixels
///     3D shell, strip, polyline or polytriangle -> DC strips or polylines, seen through the rendition's view
#pragma once

#include <zarvo/actions.h>
#include <zarvo/export.h>

#include <functional>
#include <string_view>

#define ZARVO_DECLARE_STANDARD_ROUTINES(Space, Point)                                     \
    ZARVO_API ZT_Draw_Points<Point> ZD_Standard_Draw_##Space##_Polyline;                  \
    ZARVO_API ZT_Draw_Gouraud<Point> ZD_Standard_Draw_##Space##_Gouraud_Polyline;         \
    ZARVO_API ZT_Draw_Colorized<Point> ZD_Standard_Draw_##Space##_Colorized_Polyline;     \
    ZARVO_API ZT_Draw_Points<Point> ZD_Standard_Draw_##Space##_Polytriangle;              \
    ZARVO_API ZT_Draw_Gouraud<Point> ZD_Standard_Draw_##Space##_Gouraud_Polytriangle;     \
    ZARVO_API ZT_Draw_Colorized<Point> ZD_Standard_Draw_##Space##_Colorized_Polytriangle; \
    ZARVO_API ZT_Draw_Textured<Point> ZD_Standard_Draw_##Space##_Textured_Polytriangle;   \
    ZARVO_API ZT_Draw_Ellipse<Point> ZD_Standard_Draw_##Space##_Elliptical_Arc

ZARVO_DECLARE_STANDARD_ROUTINES(2D, ZT_Point);
ZARVO_DECLARE_STANDARD_ROUTINES(DC, ZT_Point);
ZARVO_DECLARE_STANDARD_ROUTINES(2DI, ZT_DCI_Point);
ZARVO_DECLARE_STANDARD_ROUTINES(DCI, ZT_DCI_Point);
ZARVO_DECLARE_STANDARD_ROUTINES(2DD, ZT_Point_D);

#undef ZARVO_DECLARE_STANDARD_ROUTINES

ZARVO_API ZT_Draw_Points<ZT_DCI_Point> ZD_Standard_Draw_2DI_Polymarker;
ZARVO_API ZT_Draw_Colorized<ZT_DCI_Point> ZD_Standard_Draw_2DI_Colorized_Polymarker;
ZARVO_API ZT_Draw_Gouraud<ZT_Point> ZD_Standard_Draw_2D_Polygon;
ZARVO_API ZT_Draw_Ellipse<ZT_DCI_Point> ZD_Standard_Draw_DCI_Ellipse;

/// Take the primitive to the window through the rendition's view and cut away what lies before the near plane,
/// beyond a cutting plane, outside the depth range or outside the clip rectangle; the faces and lines that remain go
/// to the DC records. A shell or strip with one colour a point is drawn blended, one with a colour a face or segment
/// in those, others in the rendition's colour, as far as the face flags let them keep their colours. Nothing is lit.
ZARVO_API ZT_Draw_Shell ZD_Standard_Draw_3D_Shell;
ZARVO_API ZT_Draw_Tristrip ZD_Standard_Draw_3D_Tristrip;
ZARVO_API ZT_Draw_Linestrip ZD_Standard_Draw_3D_Linestrip;
ZARVO_API ZT_Draw_Point_Set ZD_Standard_Draw_3D_Polytriangle;
ZARVO_API ZT_Draw_Point_Set ZD_Standard_Draw_3D_Polyline;

/// These draw RGB32, Gray8, CMYK32 and Bitonal images; the other formats have no colours to show.
ZARVO_API ZT_Draw_Image ZD_Standard_Draw_2DI_Image;
ZARVO_API ZT_Draw_Image ZD_Standard_Draw_DCI_Image;

/// An arc as one polyline of the 2D or the 2DD space.
ZARVO_API ZT_Draw_Ellipse<ZT_Point> ZD_Draw_2D_Elliptical_Arc;
ZARVO_API ZT_Draw_Ellipse<ZT_Point_D> ZD_Draw_2DD_Elliptical_Arc;

/// Pixels that the standard polytriangle routines hand to the renderer's image record, in the place of the faces of one
/// pattern, while they run: as the host's software fills do for the patterns that they draw as images.
struct ZT_Face_Raster {
    int32_t face_mode = 0;  ///< The rendition's face pattern that it stands for.
    ZT_DCI_Point start;     ///< The image record's arguments.
    ZT_DCI_Point end;
    int32_t row_bytes = 0;
    const void* pixels = nullptr;
};

/// Null for none. The caller keeps the pixels alive while it is set.
ZARVO_API void ZD_Set_Face_Raster(const ZT_Face_Raster* raster);

/// While it lives, it is told the name of every routine of this header that its thread enters.
class ZARVO_API ZT_Routine_Observer {
public:
    using Callback = std::function<void(std::string_view routine, const ZT_Rendition& rendition)>;

    explicit ZT_Routine_Observer(Callback callback);
    ZT_Routine_Observer(const ZT_Routine_Observer&) = delete;
    ZT_Routine_Observer& operator=(const ZT_Routine_Observer&) = delete;
    ~ZT_Routine_Observer();

    static void notify(std::string_view routine, const ZT_Rendition& rendition);

private:
    Callback m_callback;
    ZT_Routine_Observer* m_outer;
};
