// The wiggle preview lines' batch (material 20): a line list of wiggle vertices (line_records.h), each carrying its
// distance along the polyline and the draw-order depth, from which the wiggle effect draws its wave. A polyline that
// does not fit goes on in the emptied batch from its last point, written again, and its distance goes on with it.
#pragma once

#include <zarvo/values.h>

#include <cstdint>

#include "batches/batch_driver.h"

namespace Brivant::Graphics {

/// A wiggle polyline of `count` points, each with the colour at `colors` advanced by `colorStride` (0 or 1) a point.
template <class P>
void EnqueueWigglePolyline(BatchDriver& driver, uint32_t count, const P* points, const ZT_RGB32* colors,
                           int32_t colorStride);

}  // namespace Brivant::Graphics
