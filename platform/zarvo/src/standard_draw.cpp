/// The exported standard routines: each announces itself, widens its points and calls its body.

#include <zarvo/standard_draw.h>

#include <zarvo/device.h>

#include <algorithm>
#include <optional>

#include "breakdown.h"

namespace zarvo {
namespace {

// The head of this thread's chain of live observers, innermost first; notify() follows m_outer
// from here. An observer hears only the routines called on the thread that created it.
thread_local ZT_Routine_Observer* t_observer = nullptr;
std::optional<ZT_Face_Raster> s_face_raster;

// A negative count becomes 0 before the cast, which would otherwise turn -1 into a huge size.
size_t size_of(int count) {
    return static_cast<size_t>(std::max(count, 0));
}

// Copies the caller's points into doubles, so that one body serves every space. A count of zero or
// less gives an empty vector and reads nothing from `points`.
template <class Point>
std::vector<ZT_Point_D> widen(int count, const Point* points) {
    std::vector<ZT_Point_D> result(size_of(count));
    std::transform(points, points + result.size(), result.begin(), [](const Point& p) { return ZD_Widen(p); });
    return result;
}

// Holds what every routine is given, for the length of one call: ZARVO_IN makes a temporary of it,
// so the references need not last longer. The space is a template argument for the point type, and
// enter() also puts it in the Canvas for the shared bodies, which see only widened points.
template <ZT_Space S>
struct Routines {
    using Point = ZT_Point_Of<S>;

    // The __func__ of the exported function, and so the name that observers are told.
    const char* name;
    ZT_Renderer_Data& renderer;
    const ZT_Rendition& rendition;

    /// The first thing every routine does.
    Canvas enter() const {
        ZT_Routine_Observer::notify(name, rendition);
        return {renderer, S};
    }

    // The order in which enter() and widen() run as arguments is unspecified, but both finish
    // before the body starts, so observers still hear of the routine before it draws.
    void polyline(int count, const Point* points) const { draw_polyline(enter(), rendition, widen(count, points)); }

    // Needs a colour for every point: segment i blends from colour i to colour i + 1.
    void gouraud_polyline(int count, const Point* points, const ZT_RGB32* colors) const {
        draw_gouraud_polyline(enter(), rendition, widen(count, points), {colors, size_of(count)});
    }

    /// Draws a line of one colour here, as the polyline routine would, and never hands it back to the polyline
    /// record: a driver hands its wide one-colour lines to this routine, and would be handed them back.
    void colorized_polyline(int count, const Point* points, const ZT_RGB32* colors, bool single) const {
        // Comes before the count test, so that a line too short to draw is still announced.
        const Canvas canvas = enter();
        if (count < 2)
            return;
        // Here colour i paints the whole segment from point i to point i + 1: a line of 4 points
        // shows colours 0 to 2.
        if (colors && !single)
            draw_colorized_polyline(canvas, rendition, widen(count, points), {colors, size_of(count)});
        else
            draw_polyline(canvas, recolored(rendition, colors), widen(count, points));
    }

    void polytriangle(int count, const Point* points) const {
        const Canvas canvas = enter();
        // The raster replaces the strip when the face modes agree: it is drawn between its own
        // start and end, and neither `points` nor `count` is looked at. The last argument is null
        // because no ZT_Shared_Image goes with these pixels.
        if (s_face_raster && static_cast<int32_t>(rendition.face_mode()) == s_face_raster->face_mode) {
            return renderer.draw(ZT_Actions::Image, rendition, s_face_raster->start, s_face_raster->end,
                                 s_face_raster->row_bytes, s_face_raster->pixels, nullptr);
        }
        // Needs no count test: draw_strip() takes points i to i + 2 only while all three exist, so
        // fewer than three draw nothing.
        draw_strip(canvas, rendition, widen(count, points));
    }

    // Colours run parallel to the points: triangle i blends colours i to i + 2, so there must be
    // `count` of them.
    void gouraud_polytriangle(int count, const Point* points, const ZT_RGB32* colors) const {
        draw_gouraud_strip(enter(), rendition, widen(count, points), {colors, size_of(count)});
    }

    void colorized_polytriangle(int count, const Point* points, const ZT_RGB32* colors, bool single) const {
        const Canvas canvas = enter();
        if (count < 3)
            return;
        // Unlike a line of one colour, a strip of one colour does go back to the renderer, with
        // its points as they came. Only a list of colours is broken down here, blended between
        // corners as in the Gouraud routine.
        if (single || !colors)
            renderer.draw(ZT_Actions::Polytriangle<S>, recolored(rendition, colors), count, points);
        else
            draw_gouraud_strip(canvas, rendition, widen(count, points), {colors, size_of(count)});
    }

    /// Offers the strip again without face pattern and lighting; declined even so, it loses its texture.
    void textured_polytriangle(int count, const Point* points, const ZT_RGB32* colors, const ZT_Parameter* parameters,
                               int parameter_width, const float* weights, const ZT_Vector* normals) const {
        // The canvas is dropped, since both ways on go through the renderer; only the announcement
        // is wanted.
        enter();
        if (count < 3)
            return;
        // Ends the retry below. That one sets the face mode to Solid and passes no normals, so if
        // the strip comes back here it meets this test and goes on as a plain strip instead of
        // being offered textured for ever.
        if (rendition.face_mode() == ZT_Face_Mode::Solid && !normals)
            return renderer.draw(ZT_Actions::Polytriangle<S>, recolored(rendition, colors), count, points);

        ZT_Rendition unlit = rendition;
        unlit.Detach();
        unlit.set_face_mode(ZT_Face_Mode::Solid);
        unlit.set_light_count(0);
        // The null stands for the normals, which have no use once the light count is 0; colours,
        // parameters and weights pass unchanged.
        renderer.draw(ZT_Actions::TexturedPolytriangle<S>, unlit, count, points, colors, parameters, parameter_width,
                      weights, nullptr);
    }

    // Angles are in radians, and an end below the start wraps by one turn: from 3 to 1 sweeps 1 -
    // 3 + 2 pi, about 4.28.
    void elliptical_arc(const Point& center, const Point& radii, double start, double end, double rotation,
                        const ZT_RGB32* color) const {
        draw_arc(enter(), recolored(rendition, color), {ZD_Widen(center), ZD_Widen(radii), start, end, rotation});
    }

    // Takes the same values as elliptical_arc() but fills: the rim is joined to the centre, so
    // part of an ellipse comes out as a sector.
    void ellipse(const Point& center, const Point& radii, double start, double end, double rotation,
                 const ZT_RGB32* color) const {
        draw_sector(enter(), recolored(rendition, color), {ZD_Widen(center), ZD_Widen(radii), start, end, rotation});
    }

    void polymarker(int count, const Point* points, const ZT_RGB32* colors, bool single) const {
        const Canvas canvas = enter();
        const bool listed = colors && !single;
        // With a list, the pen starts without a colour from it, since the loop sets one before
        // each marker. A single colour or none is settled here once for all markers.
        ZT_Rendition pen = recolored(rendition, listed ? nullptr : colors);
        for (int i = 0; i < count; ++i) {
            if (listed)
                take_list_color(pen, colors[i], rendition);
            draw_marker(canvas, pen, ZD_Widen(points[i]));
        }
    }

    // The outline goes on unwidened, because the tessellation works on ZT_Point. Null colours
    // leave the pieces in the rendition's own colour; otherwise there must be one for each point.
    void polygon(int count, const ZT_Point* points, const ZT_RGB32* colors) const {
        draw_polygon(enter(), rendition, {points, size_of(count)}, colors);
    }
};

}  // namespace
}  // namespace zarvo

// Copies the struct, so the caller's own may go afterwards. Null removes the raster, and
// polytriangle() fills every strip itself again.
void ZD_Set_Face_Raster(const ZT_Face_Raster* raster) {
    zarvo::s_face_raster = raster ? std::optional(*raster) : std::nullopt;
}

// Puts this observer at the head and keeps the former head in m_outer. The chain holds its
// address, so it must stay where it was built.
ZT_Routine_Observer::ZT_Routine_Observer(Callback callback)
    : m_callback(std::move(callback)), m_outer(std::exchange(zarvo::t_observer, this)) {}

ZT_Routine_Observer::~ZT_Routine_Observer() {
    // Right only when observers end in the reverse order of their creation and on the same thread,
    // as local variables do. Were an outer one to end first, the inner one would later put its
    // dead address back at the head.
    zarvo::t_observer = m_outer;
}

// Calls every observer on this thread, innermost first, before the routine draws.
void ZT_Routine_Observer::notify(std::string_view routine, const ZT_Rendition& rendition) {
    for (const ZT_Routine_Observer* observer = zarvo::t_observer; observer; observer = observer->m_outer)
        observer->m_callback(routine, rendition);
}

// clang-format off
#define ZARVO_POINTS(S) ZT_Renderer_Data& renderer, const ZT_Rendition& rendition, int count, const ZT_Point_Of<ZT_Space::k##S>* points
// A macro rather than a function, so that __func__ names the exported routine it is expanded in.
// It relies on parameters called `renderer` and `rendition` there.
#define ZARVO_IN(S) zarvo::Routines<ZT_Space::k##S>{__func__, renderer, rendition}

// The name and the body are separate arguments, so that arcs and sectors, and two exported names
// for one body, can share this signature.
#define ZARVO_DEFINE_ELLIPSE(Name, S, body)                                                                          \
    void Name(ZT_Renderer_Data& renderer, const ZT_Rendition& rendition, const ZT_Point_Of<ZT_Space::k##S>& center,  \
              const ZT_Point_Of<ZT_Space::k##S>& radii, double start, double end, double rotation,                   \
              const ZT_RGB32* color) {                                                                               \
        ZARVO_IN(S).body(center, radii, start, end, rotation, color);                                                \
    }

// Defines the eight routines that every space has. S is pasted into both the name and the
// enumerator: DC gives ZD_Standard_Draw_DC_Polyline and ZT_Space::kDC.
#define ZARVO_DEFINE_SPACE(S)                                                                                        \
    void ZD_Standard_Draw_##S##_Polyline(ZARVO_POINTS(S)) {                                                          \
        ZARVO_IN(S).polyline(count, points);                                                                         \
    }                                                                                                                \
    void ZD_Standard_Draw_##S##_Gouraud_Polyline(ZARVO_POINTS(S), const ZT_RGB32* colors) {                          \
        ZARVO_IN(S).gouraud_polyline(count, points, colors);                                                         \
    }                                                                                                                \
    void ZD_Standard_Draw_##S##_Colorized_Polyline(ZARVO_POINTS(S), const ZT_RGB32* colors, bool single) {           \
        ZARVO_IN(S).colorized_polyline(count, points, colors, single);                                               \
    }                                                                                                                \
    void ZD_Standard_Draw_##S##_Polytriangle(ZARVO_POINTS(S)) {                                                      \
        ZARVO_IN(S).polytriangle(count, points);                                                                     \
    }                                                                                                                \
    void ZD_Standard_Draw_##S##_Gouraud_Polytriangle(ZARVO_POINTS(S), const ZT_RGB32* colors) {                      \
        ZARVO_IN(S).gouraud_polytriangle(count, points, colors);                                                     \
    }                                                                                                                \
    void ZD_Standard_Draw_##S##_Colorized_Polytriangle(ZARVO_POINTS(S), const ZT_RGB32* colors, bool single) {       \
        ZARVO_IN(S).colorized_polytriangle(count, points, colors, single);                                           \
    }                                                                                                                \
    void ZD_Standard_Draw_##S##_Textured_Polytriangle(ZARVO_POINTS(S), const ZT_RGB32* colors,                       \
                                                      const ZT_Parameter* parameters, int parameter_width,           \
                                                      const float* weights, const ZT_Vector* normals) {              \
        ZARVO_IN(S).textured_polytriangle(count, points, colors, parameters, parameter_width, weights, normals);     \
    }                                                                                                                \
    ZARVO_DEFINE_ELLIPSE(ZD_Standard_Draw_##S##_Elliptical_Arc, S, elliptical_arc)

ZARVO_DEFINE_SPACE(2D)
ZARVO_DEFINE_SPACE(DC)
ZARVO_DEFINE_SPACE(2DI)
ZARVO_DEFINE_SPACE(DCI)
ZARVO_DEFINE_SPACE(2DD)

ZARVO_DEFINE_ELLIPSE(ZD_Draw_2D_Elliptical_Arc, 2D, elliptical_arc)
ZARVO_DEFINE_ELLIPSE(ZD_Draw_2DD_Elliptical_Arc, 2DD, elliptical_arc)
ZARVO_DEFINE_ELLIPSE(ZD_Standard_Draw_DCI_Ellipse, DCI, ellipse)

void ZD_Standard_Draw_2DI_Polymarker(ZARVO_POINTS(2DI)) {
    // Without colours nothing is listed, so one pen draws all the markers.
    ZARVO_IN(2DI).polymarker(count, points, nullptr, true);
}

void ZD_Standard_Draw_2DI_Colorized_Polymarker(ZARVO_POINTS(2DI), const ZT_RGB32* colors, bool single) {
    ZARVO_IN(2DI).polymarker(count, points, colors, single);
}

void ZD_Standard_Draw_2D_Polygon(ZARVO_POINTS(2D), const ZT_RGB32* colors) {
    ZARVO_IN(2D).polygon(count, points, colors);
}
// clang-format on
