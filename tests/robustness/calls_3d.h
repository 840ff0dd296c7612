// The 3D device's own records and options in a call stream: shells, triangle and line strips, 3D polylines and
// triangles, render buffers and point clouds, each seen through a camera of its own with lights, cutting planes and a
// modelling matrix now and then, and the consolidation brackets around a few of them.
//
// An ordinary stream looks at the window through an orthographic camera of one unit a pixel, or a perspective one a
// little off its axis, so that both APIs draw the same faces. A hostile one now and then gives a singular camera (its
// eye on its target, no field, its up along its line of sight), NaN or infinite matrices and planes, degenerate
// geometry (no points, a face of two corners, indices out of range), huge counts, and brackets left open or closed
// twice.
#pragma once

#include <span>

namespace Brivant::Graphics::Testing {

struct CallKind;

/// The calls of the 3D device, as entries of the stream's table of kinds.
std::span<const CallKind> Device3DCallKinds();

}  // namespace Brivant::Graphics::Testing
