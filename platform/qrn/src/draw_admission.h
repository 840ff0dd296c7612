// What a draw must pass before a back end records it, beside its own range checks: the limits that a test has lowered,
// and, while hazards are checked, a note in each buffer of the bytes the draw reads.
#pragma once

#include "backend.h"
#include "draw_submission.h"

namespace QRN::Devices {

class BufferStorage;

/// False, and reported, for a draw beyond the limits. `call` is complete but for its constants and output.
bool AdmitDraw(Backend& backend, const GeometryDraw& draw, const DrawCall& call, const BufferStorage* indexStorage);

}  // namespace QRN::Devices
