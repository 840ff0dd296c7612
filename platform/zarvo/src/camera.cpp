/*
 * Keeps a camera's settings in a counted data object of single or double precision and turns them
 * into matrices. Callers see one setup type whichever is stored: values are converted on the way
 * in and widened on the way out. The readers try the single data, then the double, and fall back
 * to defaults when the handle holds neither. The projection function builds on them, fitting the
 * field into the view and multiplying the viewing matrix by a perspective or parallel one.
 */
#include <zarvo/camera.h>

namespace {

// T is the type of the data's own fields, so one body serves both precisions. The result must go
// to a counted handle, since nothing here frees it.
template <class Data>
ZT_Counted* make_data(const ZT_Camera_Setup& setup) {
    using T = decltype(Data::field_width);
    auto* data = new Data;
    data->position = {T(setup.position.x), T(setup.position.y), T(setup.position.z)};
    data->target = {T(setup.target.x), T(setup.target.y), T(setup.target.z)};
    data->up = {T(setup.up.x), T(setup.up.y), T(setup.up.z)};
    data->field_width = T(setup.field_width);
    data->field_height = T(setup.field_height);
    data->projection = setup.projection;
    data->near_factor = T(setup.near_factor);
    data->depth_factor = T(setup.depth_factor);
    data->stretch = setup.stretch;
    return data;
}

template <class Data>
ZT_Camera_Setup setup_of(const Data& data) {
    // Designated initialisers have to follow the order in which the setup declares its members.
    return {.position = ZD_Widen(data.position),
            .target = ZD_Widen(data.target),
            .up = {data.up.x, data.up.y, data.up.z},
            .field_width = data.field_width,
            .field_height = data.field_height,
            .projection = data.projection,
            .near_factor = data.near_factor,
            .depth_factor = data.depth_factor,
            .stretch = data.stretch};
}

ZT_Matrix_Elements<double> widen(const auto& elements) {
    ZT_Matrix_Elements<double> result{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            result[i][j] = elements[i][j];
    }
    return result;
}

// Points are row vectors here, so a applies first and b second; the two can't be swapped.
ZT_Matrix_Elements<double> times(const ZT_Matrix_Elements<double>& a, const ZT_Matrix_Elements<double>& b) {
    ZT_Matrix_Double_Data first;
    first.elements = a;
    ZT_Matrix_Double_Data second;
    second.elements = b;
    return first.times(second);
}

}  // namespace

ZT_Camera::ZT_Camera(const ZT_Camera_Setup& setup, ZT_Precision precision)
    : ZT_CountedHandle(precision == ZT_Precision::Double ? make_data<ZT_Camera_Double_Data>(setup)
                                                         : make_data<ZT_Camera_Single_Data>(setup)) {}

// Null when the handle is empty or holds double data, which the readers below branch on.
const ZT_Camera_Single_Data* ZT_Camera::single_data() const {
    return dynamic_cast<const ZT_Camera_Single_Data*>(object());
}

const ZT_Camera_Double_Data* ZT_Camera::double_data() const {
    return dynamic_cast<const ZT_Camera_Double_Data*>(object());
}

// Does nothing to a camera that already has data, even if its precision differs from the one asked
// for.
void ZT_Camera::allocate(ZT_Precision precision) {
    if (!*this)
        *this = ZT_Camera(ZT_Camera_Setup(), precision);
}

ZT_Camera_Setup ZT_Camera::setup() const {
    if (const ZT_Camera_Single_Data* data = single_data())
        return setup_of(*data);
    if (const ZT_Camera_Double_Data* data = double_data())
        return setup_of(*data);
    return {};
}

// Puts a new object in the handle instead of writing into the old one, so another handle to the
// old object keeps its values.
void ZT_Camera::set(const ZT_Camera_Setup& setup) {
    *this = ZT_Camera(setup, is_double() ? ZT_Precision::Double : ZT_Precision::Single);
}

double ZT_Camera::eye_distance() const {
    if (const ZT_Camera_Single_Data* data = single_data())
        return data->eye_distance();
    if (const ZT_Camera_Double_Data* data = double_data())
        return data->eye_distance();
    return ZT_Camera_Double_Data().eye_distance();
}

ZT_Matrix_Elements<double> ZT_Camera::viewing_matrix() const {
    if (const ZT_Camera_Single_Data* data = single_data())
        return widen(data->viewing_matrix());
    if (const ZT_Camera_Double_Data* data = double_data())
        return data->viewing_matrix();
    return ZT_Camera_Double_Data().viewing_matrix();
}

ZT_Matrix_Elements<double> ZD_Camera_Projection(const ZT_Camera& camera, double view_width, double view_height,
                                                bool mirrored) {
    const ZT_Camera_Setup setup = camera.setup();
    // A camera whose eye is its target has no distance to measure by; it is taken as one.
    const double d = camera.eye_distance() > 0 ? camera.eye_distance() : 1;

    // The field fitted into the view: the direction in which the view is the longer gets the margin.
    double sx = 1;
    double sy = 1;
    // A field of 2 by 2 in a view of 200 by 100 has aspects 1 and 0.5, so sx becomes 0.5 and the
    // field takes the middle half of the width. The tests on the widths keep both divisions from
    // dividing by zero.
    if (!setup.stretch && setup.field_width > 0 && view_width > 0) {
        const double field_aspect = setup.field_height / setup.field_width;
        const double view_aspect = view_height / view_width;
        if (field_aspect > view_aspect)
            sx = view_aspect / field_aspect;
        else
            sy = field_aspect / view_aspect;
    }
    if (mirrored)
        sx = -sx;

    ZT_Matrix_Elements<double> projection{};
    if (setup.projection == 0) {
        // With the distance from the eye z_eye = z + d: w = z_eye / d, depth = 1 - n d / z_eye, and x / w is 1 at
        // the edge of the field in the plane of the target.
        const double n = setup.near_factor;
        // With d = 10 and n = 0.1, the target (z = 0) gets w = 1 and depth 0.9, and a point at z =
        // -9, n d from the eye, gets w = 0.1 and depth 0. Depth nears 1 far away.
        projection[0][0] = 2 * sx / setup.field_width;
        projection[1][1] = 2 * sy / setup.field_height;
        projection[2][2] = 1 / d;
        projection[2][3] = 1 / d;
        projection[3][2] = 1 - n;
        projection[3][3] = 1;
    } else {
        // Here w stays 1 and depth is linear around the target: with d = 10 and k = 2, z = -20
        // gives 0, z = 0 gives 0.5 and z = 20 gives 1.
        const double k = setup.depth_factor;
        projection[0][0] = 2 * sx / setup.field_width;
        projection[1][1] = 2 * sy / setup.field_height;
        projection[2][2] = 0.5 / (d * k);
        projection[3][2] = 0.5;
        projection[3][3] = 1;
    }
    return times(camera.viewing_matrix(), projection);
}
