/// Cameras: where a view is seen from and how it is projected.
///
/// World space is right-handed. The viewing matrix takes it into the camera's own frame, which has the target at its
/// origin, x to the right, y up and z away from the eye, so that the eye lies at z = -eye distance. The field is the
/// size of what the camera sees in the plane of the target.
#pragma once

#include <zarvo/counted.h>
#include <zarvo/matrix.h>
#include <zarvo/values.h>

/// A camera's settings in double precision, the form in which they are given and read.
struct ZT_Camera_Setup {
    ZT_Point_D position{0, 0, 5};
    ZT_Point_D target;
    ZT_Vector_D up{0, 1, 0};  ///< Need not be square to the line of sight, only not along it.
    double field_width = 2;
    double field_height = 2;
    int32_t projection = 0;  ///< 0 perspective; any other value orthographic.
    /// Perspective: the near plane lies this many eye distances from the eye.
    double near_factor = 0.01;
    /// Orthographic: depth is kept this many eye distances before and behind the target.
    double depth_factor = 1;
    bool stretch = false;  ///< Fill the view whatever its shape, instead of keeping the field's proportions.

    friend constexpr bool operator==(const ZT_Camera_Setup&, const ZT_Camera_Setup&) = default;
};

template <class T>
struct ZT_Basic_Camera_Data : ZT_Counted {
    ZT_Basic_Point<T> position{0, 0, 5};
    ZT_Basic_Point<T> target;
    ZT_Basic_Vector<T> up{0, 1, 0};
    T field_width = 2;
    T field_height = 2;
    int32_t projection = 0;
    T near_factor = T(0.01);
    T depth_factor = 1;
    bool stretch = false;

    bool is_perspective() const { return projection == 0; }

    /// From the eye to the target.
    T eye_distance() const {
        const T dx = target.x - position.x;
        const T dy = target.y - position.y;
        const T dz = target.z - position.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }

    /// World to the camera's frame, for row vectors. A camera whose eye is its target looks along -z; one whose up
    /// is along the line of sight takes +y, or +z when it looks along y.
    ZT_Matrix_Elements<T> viewing_matrix() const {
        using Vector = ZT_Basic_Vector<T>;
        const auto cross = [](const Vector& a, const Vector& b) {
            return Vector{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
        };
        const auto dot = [](const Vector& a, const ZT_Basic_Point<T>& p) { return a.x * p.x + a.y * p.y + a.z * p.z; };

        Vector forward{target.x - position.x, target.y - position.y, target.z - position.z};
        if (forward.length() == 0)
            forward = {0, 0, -1};
        forward.normalize();
        Vector right = cross(forward, up);
        if (right.length() <= T(1e-6) * up.length())
            right = cross(forward, std::abs(forward.y) < T(0.9) ? Vector{0, 1, 0} : Vector{0, 0, 1});
        right.normalize();
        const Vector upward = cross(right, forward);
        return {{{right.x, upward.x, forward.x, 0},
                 {right.y, upward.y, forward.y, 0},
                 {right.z, upward.z, forward.z, 0},
                 {-dot(right, target), -dot(upward, target), -dot(forward, target), 1}}};
    }
};

struct ZT_Camera_Single_Data final : ZT_Copyable<ZT_Camera_Single_Data, ZT_Basic_Camera_Data<float>> {};
struct ZT_Camera_Double_Data final : ZT_Copyable<ZT_Camera_Double_Data, ZT_Basic_Camera_Data<double>> {};

/// A camera in either precision, or none: allocate() gives an empty one the default settings. A value: copies share
/// the data until one of them changes it.
class ZARVO_API ZT_Camera : public ZT_CountedHandle {
public:
    ZT_Camera() = default;
    ZT_Camera(const ZT_Camera_Setup& setup, ZT_Precision precision);

    /// Null unless the camera holds data of that precision.
    const ZT_Camera_Single_Data* single_data() const;
    const ZT_Camera_Double_Data* double_data() const;
    bool is_double() const { return double_data() != nullptr; }

    /// Gives an empty handle the default settings in the precision asked for; a camera that has data keeps it.
    void allocate(ZT_Precision precision = ZT_Precision::Single);

    /// The settings, widened; the defaults for an empty camera.
    ZT_Camera_Setup setup() const;
    /// Keeps the precision, single for an empty camera.
    void set(const ZT_Camera_Setup& setup);

    bool is_perspective() const { return setup().projection == 0; }
    double eye_distance() const;
    /// In the camera's own precision, widened.
    ZT_Matrix_Elements<double> viewing_matrix() const;
};

/// The camera's view of world space as homogeneous coordinates, for row vectors: the viewing matrix followed by the
/// projection of a view `view_width` by `view_height` pixels. x / w and y / w run from -1 to 1 across the view, y up;
/// the field keeps its proportions (unless stretched) and is fitted inside the view. z / w, the depth, runs from 0 at
/// the near plane towards 1 at infinity for a perspective camera, and from 0 to 1 over the depth range for an
/// orthographic one. For a perspective camera w is the distance along the line of sight from the eye in eye
/// distances, so a point lies before the near plane where w is below the near factor; for an orthographic one w is 1.
/// A mirrored view turns x round.
ZARVO_API ZT_Matrix_Elements<double> ZD_Camera_Projection(const ZT_Camera& camera, double view_width,
                                                          double view_height, bool mirrored);
