// The 3D device's own records and options in a call stream: shells, triangle and line strips, 3D polylines and
// triangles, render buffers and point clouds, each seen through a camera of its own with lights, cutting planes and a
// modelling matrix now and then, and the consolidation brackets around a few of them.
//
// An ordinary stream looks at the window through an orthographic camera of one unit a pixel, or a perspective one a
// little off its axis, so that both APIs draw the same faces. A hostile one now and then gives a singular camera (its
// eye on its target, no field, its up along its line of sight), NaN or infinite matrices and planes, degenerate
// geometry (no points, a face of two corners, indices out of range), huge counts, and brackets left open or closed
// twice.
//
// Apart from these, and only where a stream asks for them (so that the seeds of the streams without them stay as they
// were), the 3D device's shadow maps and its incremental layer. Between pictures the stream now and then has the device
// draw the depths of a few 3D primitives into one or two lights' maps, as a host does, each in a picture of its own,
// and hands it the set of those maps; within a picture a call makes the set's map the one applied around another
// call. Another draws a few calls into the incremental layer, clears a part of it, and merges it into the picture at
// an opacity and blend colour of its own. A hostile stream now and then gives maps of no size or no image, a light or
// camera that is singular or not a number, a map index beyond the set, an opacity or blend colour out of range, and
// leaves the layer switched on or the map applied past the picture.
//
// And where a hostile stream asks for them, empty handles: now and then a call hands the device no shell, strip,
// polyline, polytriangle or render buffer, a light list with an empty light among its lights, a textured shader or
// material with no material, texture or image behind it, or a point cloud of a scan the module never registered;
// also within consolidation brackets and the maps' passes.
//
// And where a hostile stream asks for them, stale handles: the host keeps a few of its shells, strips, point sets,
// render buffers, light lists and textured shaders from call to call and hands them to the device again, now and then
// after changing them in place (new points, fewer points than the lists index, another colour, another light or none,
// an image painted anew), so that what the device made of them is stale; and it lets go of them whenever it likes,
// just after drawing with them, within a consolidation bracket or a map's pass, or as newer ones take their place,
// while the device may still hold what it made of them.
#pragma once

#include <memory>
#include <span>

namespace Brivant::Host {
class View;
}

namespace Brivant::Graphics::Testing {

struct CallContext;
struct CallKind;

/// The calls of the 3D device, as entries of the stream's table of kinds.
std::span<const CallKind> Device3DCallKinds();

/// The host objects that one stream keeps, to hand the device again (see above); they go with the stream.
class KeptHostObjects;
std::shared_ptr<KeptHostObjects> MakeKeptHostObjects();

/// The shadow maps of one stream and their set. The device's options point to them only while the stream lives: as
/// they go, the options are given back their null values.
class ShadowScene;
std::shared_ptr<ShadowScene> MakeShadowScene();

/// Between pictures, now and then: the maps of the scene's lights drawn afresh, each in a pass of its own on the
/// context's view, and their set handed to its device.
void RenderShadowMaps(CallContext& context, ShadowScene& scene);

/// The calls that apply a map of the set and that draw into the incremental layer, as entries of the stream's table.
std::span<const CallKind> ShadowAndLayerCallKinds();

/// What every seed starts from on the 3D device: no map being drawn or applied, drawing incrementally switched off,
/// and, once a stream of this process has drawn into the layer, the layer emptied, so that a seed played again finds it
/// as it did the first time.
void RestoreShadowsAndLayer(Host::View& view);

}  // namespace Brivant::Graphics::Testing
