// Turns a geometry's draw into a back end's draw call: the vertex streams matched to the active pass's inputs, the
// constant buffers filled from the effect's values and the draw context, and the device's targets and states.
#pragma once

#include <qrn/buffers.h>
#include <qrn/draw_context.h>

#include <array>
#include <cstdint>

namespace QRN::Devices {

struct GeometryDraw {
    uint32_t primitiveKind = 0;
    std::array<const AVertexBuffer*, 2> streams = {};
    uint32_t firstInstance = 0;  ///< Where stream 1 is bound, in instances.
    const AIndexBuffer* indices = nullptr;
    uint32_t start = 0;  ///< First index, or first vertex.
    uint32_t count = 0;  ///< Indices, or vertices.
    uint32_t instances = 0;
    bool instanced = false;
};

/// Draws nothing without an active pass, for buffers or programs of another device, or for a range that passes the
/// end of a buffer.
void SubmitGeometry(ADrawContext& context, const GeometryDraw& draw);

}  // namespace QRN::Devices
