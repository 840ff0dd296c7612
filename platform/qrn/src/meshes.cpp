/*
 * Turns a mesh's draw request into a GeometryDraw and hands it to SubmitGeometry. SimpleMesh feeds
 * one vertex stream, with or without indices, while InstancedMesh adds a second stream of
 * per-instance data and draws only with indices. Where a caller counts in primitives,
 * IndicesPerPrimitive turns that count into indices according to the mesh's primitive kind.
 */
#include <qrn/meshes.h>

#include "draw_submission.h"

namespace QRN::Devices {

// A line with adjacency takes 4 indices: its two ends and a neighbour on either side. An unknown
// kind gives 0, so an indexed draw of a given count comes out with no indices.
uint32_t IndicesPerPrimitive(uint32_t primitiveKind) {
    switch (primitiveKind) {
        case PrimitiveKind::kPointList: return 1;
        case PrimitiveKind::kLineList: return 2;
        case PrimitiveKind::kTriangleList: return 3;
        case PrimitiveKind::kLineListAdjacency: return 4;
        default: return 0;
    }
}

SimpleMesh::SimpleMesh(uint32_t primitiveKind, Ref<AVertexBuffer> vertices, Ref<AIndexBuffer> indices,
                       const ModelBox* box)
    : m_kind(primitiveKind), m_vertices(std::move(vertices)), m_indices(std::move(indices)) {
    if (box)
        m_box = *box;
}

void SimpleMesh::Draw(ADrawContext& context, uint32_t /*value*/, uint32_t start, uint32_t count) {
    GeometryDraw draw{.primitiveKind = m_kind, .streams = {m_vertices.Get(), nullptr}, .start = start};
    if (m_indices) {
        draw.indices = m_indices.Get();
        // With indices the count is in primitives: 12 triangles become 36 indices. Without them it
        // goes through unchanged, as a number of vertices.
        draw.count = count * IndicesPerPrimitive(m_kind);
    } else {
        draw.count = count;
    }
    SubmitGeometry(context, draw);
}

InstancedMesh::InstancedMesh(uint32_t primitiveKind, Ref<AVertexBuffer> shape, Ref<AIndexBuffer> indices,
                             Ref<BaseInstanceBuffer> instances, const ModelBox* /*box*/)
    : m_kind(primitiveKind),
      m_shape(std::move(shape)),
      m_indices(std::move(indices)),
      m_instances(std::move(instances)) {}

void InstancedMesh::Draw(ADrawContext& context, uint32_t /*value*/, uint32_t start, uint32_t count) {
    // The local reference keeps the instance buffer alive until the draw has been submitted.
    const Ref<BaseInstanceBuffer> instances = m_instances;
    // Without instance data or indices the draw does nothing.
    if (!instances || !instances->Buffer() || !m_indices)
        return;
    const uint32_t indicesPerPrimitive = IndicesPerPrimitive(m_kind);
    const uint32_t first = start * indicesPerPrimitive;
    // The indices left from `first` to the end, used when count is 0. With room for 36 indices and
    // start at triangle 10, first is 30 and 6 remain. The comparison keeps the unsigned
    // subtraction from wrapping when first lies past the end.
    const uint32_t whole = m_indices->Room() > first ? m_indices->Room() - first : 0;
    SubmitGeometry(context, {.primitiveKind = m_kind,
                             .streams = {m_shape.Get(), instances->Buffer().Get()},
                             .firstInstance = instances->FirstInstance(),
                             .indices = m_indices.Get(),
                             .start = first,
                             .count = count ? count * indicesPerPrimitive : whole,
                             .instances = m_instanceCount,
                             .instanced = true});
}

}  // namespace QRN::Devices
