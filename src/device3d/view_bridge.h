// The matrices and rectangles with which the engine's draw context shows a host view.
//
// Two ways of drawing share the context. Pixel drawing takes 2D primitives in window pixels through an orthographic
// projection of the viewport. Camera drawing takes 3D primitives through the host camera, fitted to the view's aspect.
// Matrices are for row vectors: the translation is M41, M42, M43 (`m[3][0..2]`).
//
// Rectangles of the host are inclusive and y runs upwards; the engine's viewport and scissor boxes are in target
// pixels, y downwards, right and bottom outside. A view of the host, {x0, x1, y0, y1}, is (x1 - x0 + 1) by (y1 - y0 +
// 1) pixels.
#pragma once

#include <qrn/matrix.h>
#include <zarvo/camera.h>
#include <zarvo/matrix.h>
#include <zarvo/values.h>

#include <optional>

#include "actions2d/window_geometry.h"
#include "base/rect.h"

namespace Brivant::Graphics {

using QRN::Objects::ADevMatrix;

/// A host matrix in single precision.
template <class T>
ADevMatrix MakeDevMatrix(const ZT_Matrix_Elements<T>& elements) {
    ADevMatrix matrix;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            matrix.m[row][column] = static_cast<float>(elements[row][column]);
    }
    return matrix;
}

/// A host matrix of either precision; the identity for an empty one.
inline ADevMatrix MakeDevMatrix(const ZT_Matrix& matrix) {
    if (const ZT_Matrix_Single_Data* single = matrix.single_data())
        return MakeDevMatrix(single->elements);
    return MakeDevMatrix(matrix.elements());
}

/// What the projections take of a host camera.
struct CameraFrame {
    double eyeDistance = 1;  ///< d, from the position to the target.
    double fieldWidth = 1;
    double fieldHeight = 1;
    bool orthographic = false;
    double nearFactor = 0;   ///< n: the near plane lies at d n.
    double depthFactor = 1;  ///< k: an orthographic view holds the depths of 2 d k about the target.
    bool stretched = false;  ///< The field fills the view whatever their aspects.
};

/// What the projections take of a host camera's settings.
CameraFrame FrameOf(const ZT_Camera& camera);

/// A camera's projection and view, as the shadow-map effect takes them.
struct CameraViewProjection {
    ADevMatrix projection;
    ADevMatrix view;
};

/// Where a camera draws.
struct CameraPlacement {
    ZT_Int_Rectangle view;  ///< Window pixels.
    IntSize window;
    bool mirrored = false;         ///< The host's handedness is the other one: x is negated.
    bool viewportClipped = false;  ///< The view reaches past the window, so the viewport is the window's.
    /// With a logical-coordinate target: the part of the view that the target holds.
    std::optional<ZT_Int_Rectangle> subRectangle;
};

/// The scales of x and y that show the field undistorted in a view of that many pixels. A mirrored view negates x.
struct AspectScale {
    double x = 1;
    double y = 1;
};
AspectScale FitAspect(const CameraFrame& camera, double viewWidth, double viewHeight, bool mirrored);

/// Perspective without a far plane (depth 1 - d n / z), or orthographic with depth 0.5 at the target.
ADevMatrix BuildCameraProjection(const CameraFrame& camera, double sx, double sy);
/// `BuildCameraProjection` fitted to the view; widened to the window when the viewport is clipped, and cut down to the
/// sub-rectangle when there is one.
ADevMatrix BuildFittedProjection(const CameraFrame& camera, const CameraPlacement& placement);
/// The host's viewing matrix, in floats; a perspective camera's is moved by d, so that its eye lies at depth 0.
ADevMatrix BuildViewMatrix(const CameraFrame& camera, const ADevMatrix& viewing);
CameraViewProjection BuildCameraViewProjection(const CameraFrame& camera, const ADevMatrix& viewing, double viewWidth,
                                               double viewHeight);

/// Window pixels, y upwards with the origin at the viewport's bottom left corner, to clip space, for a viewport of
/// `width` by `height` unscaled pixels.
ADevMatrix PixelProjection(double width, double height);
/// Whether a projection is `PixelProjection` of that size, to a thousandth of a pixel.
bool IsPixelProjection(const ADevMatrix& projection, double width, double height);

/// The viewport of camera drawing in a window, unscaled and not yet clamped, and whether it is the window's.
struct CameraViewport {
    PixelBox box;
    bool clipped = false;
};
CameraViewport PlaceCameraViewport(const WindowGeometry& window, const ZT_Int_Rectangle& view);

}  // namespace Brivant::Graphics
