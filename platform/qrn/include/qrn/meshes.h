// Geometry that a draw context draws, and the render items that pair it with a world matrix and an effect instance.
//
// A mesh holds its buffers by reference. Its `Draw` reads nothing of the buffers' own count fields, only its
// arguments: the thread that fills the buffers may already be setting those fields for its next upload.
#pragma once

#include <qrn/buffers.h>
#include <qrn/effects.h>
#include <qrn/export.h>
#include <qrn/matrix.h>
#include <qrn/ref_counted.h>

#include <array>
#include <cstdint>
#include <optional>

namespace QRN::Devices {

class ADrawContext;

namespace PrimitiveKind {
inline constexpr uint32_t kPointList = 1;
inline constexpr uint32_t kLineList = 2;
inline constexpr uint32_t kTriangleList = 4;
inline constexpr uint32_t kLineListAdjacency = 8;  ///< Four indices a primitive: before, start, end, after.
}  // namespace PrimitiveKind

/// Indices of one primitive of a kind; 0 for an unknown kind.
QRN_API uint32_t IndicesPerPrimitive(uint32_t primitiveKind);

/// A box in model space, for callers that keep one; the engine does not cull.
struct ModelBox {
    std::array<float, 3> minimum = {};
    std::array<float, 3> maximum = {};
};

class QRN_API ARenderGeometry : public Objects::ARefCounted {
public:
    /// Draws with the effect pass that the context has active. `value` is the context's draw value, passed through.
    virtual void Draw(ADrawContext& context, uint32_t value, uint32_t start, uint32_t count) = 0;
};

/// Primitives of one kind from one vertex stream, indexed or not.
class QRN_API SimpleMesh : public ARenderGeometry {
public:
    SimpleMesh(uint32_t primitiveKind, Ref<AVertexBuffer> vertices, Ref<AIndexBuffer> indices,
               const ModelBox* box = nullptr);

    uint32_t PrimitiveKind() const { return m_kind; }
    const Ref<AVertexBuffer>& VertexBuffer() const { return m_vertices; }
    void VertexBuffer(Ref<AVertexBuffer> buffer) { m_vertices = std::move(buffer); }
    const Ref<AIndexBuffer>& IndexBuffer() const { return m_indices; }
    void IndexBuffer(Ref<AIndexBuffer> buffer) { m_indices = std::move(buffer); }
    const std::optional<ModelBox>& Box() const { return m_box; }

    /// With an index buffer, `count` primitives from index `start`; without, `count` vertices from vertex `start`.
    void Draw(ADrawContext& context, uint32_t value, uint32_t start, uint32_t count) override;

private:
    uint32_t m_kind = PrimitiveKind::kTriangleList;
    Ref<AVertexBuffer> m_vertices;
    Ref<AIndexBuffer> m_indices;
    std::optional<ModelBox> m_box;
};

/// The stream that advances once per instance, and the instances of it to draw: from `FirstInstance`, which a caller
/// moves as it appends, `InstanceCount` of them.
class QRN_API BaseInstanceBuffer : public Objects::ARefCounted {
public:
    explicit BaseInstanceBuffer(Ref<AVertexBuffer> buffer) : m_buffer(std::move(buffer)) {}

    const Ref<AVertexBuffer>& Buffer() const { return m_buffer; }
    void Buffer(Ref<AVertexBuffer> buffer) { m_buffer = std::move(buffer); }
    uint32_t FirstInstance() const { return m_firstInstance; }
    void FirstInstance(uint32_t instance) { m_firstInstance = instance; }
    uint32_t InstanceCount() const { return m_instanceCount; }
    void InstanceCount(uint32_t instances) { m_instanceCount = instances; }

private:
    Ref<AVertexBuffer> m_buffer;
    uint32_t m_firstInstance = 0;
    uint32_t m_instanceCount = 0;
};

/// One small indexed shape in stream 0, drawn once for each instance of stream 1. The instance stream is bound at the
/// instance buffer's first instance; the mesh's own count says how many instances to draw.
class QRN_API InstancedMesh : public ARenderGeometry {
public:
    InstancedMesh(uint32_t primitiveKind, Ref<AVertexBuffer> shape, Ref<AIndexBuffer> indices,
                  Ref<BaseInstanceBuffer> instances, const ModelBox* box = nullptr);

    uint32_t PrimitiveKind() const { return m_kind; }
    const Ref<AVertexBuffer>& VertexBuffer() const { return m_shape; }
    void VertexBuffer(Ref<AVertexBuffer> buffer) { m_shape = std::move(buffer); }
    const Ref<AIndexBuffer>& IndexBuffer() const { return m_indices; }
    void IndexBuffer(Ref<AIndexBuffer> buffer) { m_indices = std::move(buffer); }
    const Ref<BaseInstanceBuffer>& InstanceBuffer() const { return m_instances; }
    /// A draw-thread task may replace it between draws.
    void InstanceBuffer(Ref<BaseInstanceBuffer> buffer) { m_instances = std::move(buffer); }
    uint32_t InstanceCount() const { return m_instanceCount; }
    void InstanceCount(uint32_t instances) { m_instanceCount = instances; }

    /// `count` primitives of the shape from index `start` (the whole shape when `count` is 0), for each instance.
    void Draw(ADrawContext& context, uint32_t value, uint32_t start, uint32_t count) override;

private:
    uint32_t m_kind = PrimitiveKind::kTriangleList;
    Ref<AVertexBuffer> m_shape;
    Ref<AIndexBuffer> m_indices;
    Ref<BaseInstanceBuffer> m_instances;
    uint32_t m_instanceCount = 0;
};

/// What one draw call draws: geometry, placed by a world matrix, shaded with an effect instance.
class QRN_API RenderItem : public Objects::ARefCounted {
public:
    explicit RenderItem(Ref<Objects::SharedMatrix> world = nullptr, Ref<ARenderGeometry> geometry = nullptr)
        : m_world(std::move(world)), m_geometry(std::move(geometry)) {}

    /// Null stands for the identity.
    const Ref<Objects::SharedMatrix>& WorldMatrix() const { return m_world; }
    void WorldMatrix(Ref<Objects::SharedMatrix> world) { m_world = std::move(world); }
    const Ref<ARenderGeometry>& Geometry() const { return m_geometry; }
    void Geometry(Ref<ARenderGeometry> geometry) { m_geometry = std::move(geometry); }
    const Ref<EffectInstance>& Instance() const { return m_instance; }
    void Instance(Ref<EffectInstance> instance);

private:
    Ref<Objects::SharedMatrix> m_world;
    Ref<ARenderGeometry> m_geometry;
    Ref<EffectInstance> m_instance;
};

}  // namespace QRN::Devices
