// The retained mode in a call stream, used as a host uses it: adds that also draw, draws by handle in later frames,
// a fresh add where a handle has gone stale, and the same primitive drawn through the action table where an add is
// refused (outside long-term data, and at the levels without the retained renderers).
#pragma once

#include <cstdint>
#include <vector>

#include "retained/retain_mode_interface.h"

namespace Brivant::Graphics::Testing {

struct CallContext;

/// The arguments of one add, kept so that the primitive can be added again or drawn immediately. Every array is as
/// long as the counts say.
struct RetainedPrimitive {
    enum class Kind : uint8_t { Dots, Segments, Polyline, Polylines, Arc, Strip, Strips, Triangles };

    Kind kind = Kind::Dots;
    int32_t count = 0;            ///< Points, or polylines, strips or triangles for the kinds that hold several.
    std::vector<int32_t> counts;  ///< The points of each polyline or strip.
    std::vector<RMPoint> points;
    std::vector<ZT_RGB32> colors;  ///< Empty for the rendition's colour; else three for every triangle.
    float angles[3] = {};          ///< Start, end and rotation of an arc, in radians.
};

/// A primitive that the stream added, with the handle that it was given and the line weight that it was added with.
struct RetainedEntry {
    RetainedPrimitive primitive;
    RMHandle handle;
    int32_t lineWeight = 1;
};

/// The call kinds: an add, and a draw by handle that now and then releases the handle or clears all.
void AddRetained(CallContext& context);
void DrawRetained(CallContext& context);
/// What a host does as its long-term content begins: draws by handle all that it keeps, and adds again what has gone
/// stale.
void RedrawRetained(CallContext& context);

/// The driver's retained interface, or null where it is not offered.
RetainModeInterface* RetainedInterface(CallContext& context);

}  // namespace Brivant::Graphics::Testing
