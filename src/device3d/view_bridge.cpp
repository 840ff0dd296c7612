#include "device3d/view_bridge.h"

#include <cmath>

#include "base/coordinates.h"

namespace Brivant::Graphics {
namespace {

/// Pixels across an inclusive range.
double Extent(int32_t low, int32_t high) {
    return double(high) - double(low) + 1;
}

/// The largest difference a projection may have from the pixel one and still be taken for it.
constexpr double kPixelProjectionTolerance = 0.001;

}  // namespace

CameraFrame FrameOf(const ZT_Camera& camera) {
    const ZT_Camera_Setup setup = camera.setup();
    return {
        .eyeDistance = camera.eye_distance(),
        .fieldWidth = setup.field_width,
        .fieldHeight = setup.field_height,
        .orthographic = setup.projection != 0,
        .nearFactor = setup.near_factor,
        .depthFactor = setup.depth_factor,
        .stretched = setup.stretch,
    };
}

AspectScale FitAspect(const CameraFrame& camera, double viewWidth, double viewHeight, bool mirrored) {
    AspectScale scale;
    if (!camera.stretched) {
        const double field = camera.fieldHeight / camera.fieldWidth;
        const double view = viewHeight / viewWidth;
        if (field > view)
            scale.x = view / field;
        else
            scale.y = field / view;
    }
    if (mirrored)
        scale.x = -scale.x;
    return scale;
}

ADevMatrix BuildCameraProjection(const CameraFrame& camera, double sx, double sy) {
    const double d = camera.eyeDistance;
    ADevMatrix matrix;
    auto& m = matrix.m;
    if (camera.orthographic) {
        m[0][0] = float(2 * sx / camera.fieldWidth);
        m[1][1] = float(2 * sy / camera.fieldHeight);
        m[2][2] = float(0.5 / (d * camera.depthFactor));
        m[3][2] = 0.5f;
        m[3][3] = 1;
    } else {
        m[0][0] = float(2 * d * sx / camera.fieldWidth);
        m[1][1] = float(2 * d * sy / camera.fieldHeight);
        m[2][2] = 1;
        m[2][3] = 1;
        m[3][2] = float(-(d * camera.nearFactor));
        m[3][3] = 0;
    }
    return matrix;
}

ADevMatrix BuildFittedProjection(const CameraFrame& camera, const CameraPlacement& placement) {
    const ZT_Int_Rectangle& view = placement.view;
    const double vw = Extent(view.left, view.right);
    const double vh = Extent(view.bottom, view.top);
    const AspectScale scale = FitAspect(camera, vw, vh, placement.mirrored);
    ADevMatrix matrix = BuildCameraProjection(camera, scale.x, scale.y);
    auto& m = matrix.m;

    if (placement.viewportClipped) {
        // The viewport is the window's: the view's part of it is scaled and moved there.
        const double kx = 1 / (double(placement.window.width) - 1);
        const double ky = 1 / (double(placement.window.height) - 1);
        // The view's centre lies half a pixel past the sum of its first and last pixel's numbers, which number
        // their centres. The viewport is the window less its right column and bottom row, so its own centre lies
        // half a pixel left of the window's and half a pixel above it.
        const double ox = (double(view.left) + view.right + 1) * kx - 1;
        const double oy = (double(view.bottom) + view.top - 1) * ky - 1;
        m[0][0] = float(m[0][0] * vw * kx);
        m[1][1] = float(m[1][1] * vh * ky);
        m[2][0] = float(m[2][3] * ox);
        m[2][1] = float(m[2][3] * oy);
        m[3][0] = float(m[3][3] * ox);
        m[3][1] = float(m[3][3] * oy);
    }

    if (placement.subRectangle) {
        // An off-centre projection of the part of the field that the sub-rectangle covers.
        const ZT_Int_Rectangle& sub = *placement.subRectangle;
        const double d = camera.eyeDistance;
        const double n = camera.nearFactor;
        const double q = camera.orthographic ? 1 : n;
        const double fieldWidth = camera.fieldWidth * q / scale.x;
        const double fieldHeight = camera.fieldHeight * q / scale.y;
        const double l = (double(sub.left) - view.left) * fieldWidth / vw - fieldWidth / 2;
        const double r = Extent(sub.left, sub.right) * fieldWidth / vw + l;
        const double b = (double(sub.bottom) - view.bottom) * fieldHeight / vh - fieldHeight / 2;
        const double t = Extent(sub.bottom, sub.top) * fieldHeight / vh + b;
        if (camera.orthographic) {
            m[0][0] = float(2 / (r - l));
            m[1][1] = float(2 / (t - b));
            m[2][2] = float(0.5 / (d * camera.depthFactor));
            m[3][3] = 1;
            m[3][0] = float(-(r + l) / (r - l));
            m[3][1] = float(-(t + b) / (t - b));
            m[3][2] = 0.5f;
        } else {
            m[0][0] = float(2 * n * d / (r - l));
            m[1][1] = float(2 * n * d / (t - b));
            m[2][0] = float(-(r + l) / (r - l));
            m[2][1] = float(-(t + b) / (t - b));
        }
    }
    return matrix;
}

ADevMatrix BuildViewMatrix(const CameraFrame& camera, const ADevMatrix& viewing) {
    ADevMatrix matrix = viewing;
    if (!camera.orthographic)
        matrix.m[3][2] = float(double(matrix.m[3][2]) + camera.eyeDistance);
    return matrix;
}

CameraViewProjection BuildCameraViewProjection(const CameraFrame& camera, const ADevMatrix& viewing, double viewWidth,
                                               double viewHeight) {
    const AspectScale scale = FitAspect(camera, viewWidth, viewHeight, /*mirrored=*/false);
    return {BuildCameraProjection(camera, scale.x, scale.y), BuildViewMatrix(camera, viewing)};
}

ADevMatrix PixelProjection(double width, double height) {
    ADevMatrix matrix;
    matrix.m[0][0] = float(2 / width);
    matrix.m[1][1] = float(2 / height);
    matrix.m[3][0] = -1;
    matrix.m[3][1] = -1;
    return matrix;
}

bool IsPixelProjection(const ADevMatrix& projection, double width, double height) {
    return std::abs(2 / double(projection.m[0][0]) - width) <= kPixelProjectionTolerance &&
           std::abs(2 / double(projection.m[1][1]) - height) <= kPixelProjectionTolerance;
}

CameraViewport PlaceCameraViewport(const WindowGeometry& window, const ZT_Int_Rectangle& view) {
    const IntPoint origin = window.origin;
    if (Extent(view.left, view.right) >= window.size.width || Extent(view.bottom, view.top) >= window.size.height) {
        // One pixel short of the window on the right and at the bottom, as the host's views have always been shown.
        return {{origin.x, origin.y, SaturateToInt(double(origin.x) - 1 + window.size.width),
                 SaturateToInt(double(origin.y) - 1 + window.size.height)},
                true};
    }
    return {window.ToTarget(view), false};
}

}  // namespace Brivant::Graphics
