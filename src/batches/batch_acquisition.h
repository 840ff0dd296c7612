// How a writer obtains the batch of its primitive, and what that may have to draw first so that the picture keeps the
// host's order.
//
// With draw order off, taking a batch of the ordered class while other ordered batches hold pending geometry draws
// those first. With draw order on, opaque primitives carry a falling draw-order depth and never cause that; translucent
// ones only when another translucent batch is pending. Under per-pixel transparency nothing is drawn early: translucent
// primitives are only marked.
#pragma once

#include <cstdint>

#include "batches/batch_driver.h"
#include "batches/batch_key.h"
#include "batches/buffer_set.h"

namespace Brivant::Graphics {

/// The set for the primitive, or null when the material is unusable or no batch can be made; the writer then writes
/// nothing. `cache` is the call site's entry: once filled it is answered without a key.
VX_Buffers* AcquireBatch(BatchDriver& driver, BufferSet*& cache, BatchType type, VX_Material* material,
                         bool transparent, bool ordered);
/// The same, with the driver's material of `kind`.
VX_Buffers* AcquireSlotBatch(BatchDriver& driver, BufferSet*& cache, BatchType type, uint32_t kind, bool transparent,
                             bool ordered);

}  // namespace Brivant::Graphics
