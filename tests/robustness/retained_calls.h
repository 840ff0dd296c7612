// The retained mode in a call stream, used as a host uses it: adds that also draw, draws by handle in later frames,
// a fresh add where a handle has gone stale, and the same primitive drawn through the action table where an add is
// refused (outside long-term data, and at the levels without the retained renderers).
#pragma once

#include <cstdint>
#include <utility>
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
    /// The call that drew the primitive up, and its place within that call (`CallStream::CurrentPlace`): the same
    /// entry in the stream drawn again, whatever handles the driver gave it there.
    std::pair<int64_t, int> drawnUpBy{-1, 0};
};

/// The call kinds: an add, and a draw by handle that now and then releases the handle or clears all.
void AddRetained(CallContext& context);
void DrawRetained(CallContext& context);
/// What a host does as its long-term content begins: draws by handle all that it keeps, and adds again what has gone
/// stale.
void RedrawRetained(CallContext& context);

/// Makes the stream's entries those that `drawn` lists, as the same stream drawn with every call held them after a
/// call that this one leaves out: each entry that it holds at the same line weight keeps its handle, the others are
/// released, and each entry new to it or of another weight is taken up without a handle, so that the next draw of it
/// by handle is refused and adds it again at its weight, as the stream drawn whole would draw it.
void TakeUpRetainedEntries(CallContext& context, const std::vector<RetainedEntry>& drawn);

/// The driver's retained interface, or null where it is not offered.
RetainModeInterface* RetainedInterface(CallContext& context);

}  // namespace Brivant::Graphics::Testing
