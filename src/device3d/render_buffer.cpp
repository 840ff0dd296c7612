#include "device3d/render_buffer.h"

#include "batches/buffer_set.h"

namespace Brivant::Graphics {

static_assert(RenderBufferBatch<VX_Buffers>);

bool CompactRenderBufferVertices(ZT_RenderBuffer_Data& buffer) {
    const bool pointsOrLines =
        buffer.kind() == ZT_Render_Buffer_Kind::Points || buffer.kind() == ZT_Render_Buffer_Kind::Lines;
    if (!pointsOrLines || (buffer.flags() & ZT_Render_Buffer_Flag::Normal) == 0)
        return false;
    const uint32_t keptFlags = buffer.flags() & ZT_Render_Buffer_Flag::Color;
    const auto from = static_cast<uint32_t>(ZD_Render_Buffer_Floats(buffer.flags()));
    const auto to = static_cast<uint32_t>(ZD_Render_Buffer_Floats(keptFlags));
    const auto count = static_cast<uint32_t>(buffer.vertex_count());
    const std::span<float> vertices = buffer.writable_vertices();
    // Front to back: each vertex moves to a place at or before its own, past what is yet to be read.
    for (uint32_t vertex = 0; vertex < count; ++vertex) {
        float* source = vertices.data() + size_t{vertex} * from;
        float* target = vertices.data() + size_t{vertex} * to;
        for (int i = 0; i < 3; ++i)
            target[i] = source[i];
        if (keptFlags != 0)
            target[3] = source[6];
    }
    buffer.set_vertex_layout(keptFlags, count * to * static_cast<uint32_t>(sizeof(float)));
    return true;
}

}  // namespace Brivant::Graphics
