// A buffer set: the unit in which the 3D device hands geometry to the engine. One engine vertex buffer and one index
// buffer with a system-memory copy of each, the mesh and render item that draw them, and the material that shades
// them. Writers append to the copies; a draw uploads what is pending and posts one engine draw.
//
// Three kinds:
//  - a batch set, made for a batch key and registered with the driver, refilled after each flush from dynamic
//    buffers of a fixed capacity;
//  - a dedicated set, made for one cached geometry like a batch set of its material, sized exactly for it, committed
//    once (`CommitAndFreeStaging`: its copies are then freed) and drawn from its static buffers on every later frame;
//  - a bare set, with neither buffers nor copies, on which a subclass builds buffers of its own.
//
// The draw task never touches the set: it carries counted references to everything it uses, so that a set may be
// deleted, or its buffers exchanged, while its draws are still queued.
#pragma once

#include <qrn/buffers.h>
#include <qrn/meshes.h>
#include <qrn/vertex_format.h>
#include <zarvo/geometry3d.h>

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <span>

#include "batches/batch_driver.h"
#include "batches/batch_key.h"
#include "batches/fenced_ring.h"
#include "batches/pending_buffers.h"
#include "batches/staging.h"
#include "batches/texture_domain.h"

namespace Brivant::Graphics {

class VX_Material;

/// Host thread only.
class VX_Buffers : public BufferSet {
public:
    static constexpr uint32_t kMaxVertices = 65536;
    /// The most vertices that 16-bit indices may name. The largest 16-bit index names none: Direct3D 11 under Wine
    /// takes it for a strip cut even in a triangle list, and drops every triangle that names it.
    static constexpr int32_t kMaxVerticesOf16BitIndices = 65535;
    class TextureRing;

    /// A batch set for `capacity` times 1,024 vertices of the format, at most `kMaxVertices`. Without an engine
    /// device, or when the engine refuses the vertex buffer, it starts released and draws nothing.
    VX_Buffers(BatchDriver& driver, Ref<Devices::VertexFormat> format, uint32_t primitive, uint32_t materialKind,
               uint32_t capacity);
    /// A dedicated set for one cached geometry of `indexCount` indices and `vertexCount` vertices, made like
    /// `pattern`, a batch set of the same material. It stages 16-bit indices up to `kMaxVerticesOf16BitIndices`
    /// vertices and 32-bit ones above; with a `source` it stages nothing, and its commit copies the source's arrays,
    /// whose 16-bit indices must then name no vertex past that. The set has no engine buffers (`HasEngineBuffers`)
    /// when the device stays unusable or refuses them at a second try after freeing GPU memory; its owner then
    /// deletes it and draws the geometry through a batch.
    VX_Buffers(const VX_Buffers& pattern, uint32_t indexCount, int32_t vertexCount, const ZT_RenderBuffer_Data* source);
    /// A bare set: neither engine buffers, nor copies, nor render item, and on Direct3D 12 the rings for the buffers
    /// that a subclass adopts.
    VX_Buffers(BatchDriver& driver, uint32_t primitive, uint32_t materialKind);
    ~VX_Buffers() override;
    VX_Buffers(const VX_Buffers&) = delete;
    VX_Buffers& operator=(const VX_Buffers&) = delete;

    // BufferSet

    uint32_t MaterialKind() const override { return m_materialKind; }
    uint32_t FormatBits() const override { return m_formatBits; }
    /// Draws what is pending, after which the set fills on behind it.
    void Flush() override;

    /// Gives up every engine resource; the staged contents stay.
    virtual void ReleaseResources();
    /// Takes new engine buffers, then what a subclass makes on them (`RestoreOwnResources`), and the material of its
    /// kind again, which may look at both.
    virtual void RestoreResources();
    /// Has the mesh draw from the current engine buffers, in order with the draws posted before.
    virtual void RebindMeshBuffers();
    /// The staging has been drawn or emptied: what a set keeps beside it (records that its words point into) must
    /// start again too, whether or not the draw took place.
    virtual void StagingMoved() {}

    /// Switches the material, drawing what is pending with the old one first.
    void SetMaterial(VX_Material* material);
    /// Lets go of the material, which is about to be deleted, without drawing: the next acquisition gives the new one.
    void ForgetMaterial() { m_material = nullptr; }
    VX_Material* Material() const { return m_material; }
    /// Uploads and draws what is pending. Does nothing while released, or when re-entered.
    void DrawPending(bool flushOthers);
    /// Hands the engine buffers to the rings and takes ones that no queued draw reads, in order with the draws posted
    /// before. Nothing for a set without rings, or released.
    void ExchangeBuffers();
    /// Empties the staging, so that the whole capacity is room again: what was staged is gone, drawn or not, and the
    /// set's pending bit goes with it. `BatchDriver::FlushBuffers` calls it once the set is drawn.
    void RewindStaging();
    /// Posts the draw of what the last upload left in the engine buffers; a dedicated set's draw of all of them.
    void SubmitDraw();
    /// The pending pairs of the vertex-texture stream in the data texture of their size, for the draw that follows;
    /// null when there is no texture of that size.
    Devices::TextureInstance* UploadVertexTexture();
    /// A dedicated set's one upload: what it has staged, or the source's arrays. The copies and the rings are freed
    /// in any case. False when the set is released or an upload fails: its buffers then hold nothing to draw.
    bool CommitAndFreeStaging(const ZT_RenderBuffer_Data* source);

    void SetBatchBit(PendingBufferTable::Mask bit) { m_batchBit = bit; }
    PendingBufferTable::Mask BatchBit() const { return m_batchBit; }
    void SetTransparency(bool transparent) { m_transparent = transparent; }
    bool IsTransparent() const { return m_transparent; }
    bool IsReleased() const { return m_released; }
    /// Between the start and the end of `DrawPending`.
    bool IsDrawing() const { return m_drawing; }
    BatchDriver& Driver() const { return m_driver; }
    bool HasEngineBuffers() const { return bool(m_vertexBuffer); }
    bool HasRings() const { return bool(m_rings); }
    /// Of a committed dedicated set.
    uint32_t CommittedVertexCount() const { return m_committedVertices; }
    uint32_t Primitive() const { return m_primitive; }
    uint32_t WordsPerVertex() const { return m_wordsPerVertex; }
    uint32_t VertexCapacity() const { return m_vertexCapacity; }
    uint32_t IndexCapacity() const { return m_indexCapacity; }
    const FastBufferSys<uint32_t>& Vertices() const { return m_vertices; }
    const FastBufferSys<uint16_t>& Indices() const { return m_indices; }
    const FastBufferSys<uint32_t>& Indices32() const { return m_indices32; }
    /// Two floats a vertex, for the materials that read them from a data texture.
    const FastBufferSys<float>& VertexTexture() const { return m_vertexTexture; }
    void AppendVertexTexture(float value) { m_vertexTexture.Append(value); }
    const TextureRing& DataTextures() const { return *m_textureRing; }
    const Ref<Devices::AVertexBuffer>& EngineVertices() const { return m_vertexBuffer; }
    const Ref<Devices::AIndexBuffer>& EngineIndices() const { return m_indexBuffer; }

    // What a writer does. It measures the room first, and never appends more.

    /// Whole vertices that still fit.
    int32_t VertexRoom() const {
        return static_cast<int32_t>(m_vertices.Room()) / static_cast<int32_t>(m_wordsPerVertex);
    }
    uint32_t IndexRoom() const { return m_indices.Room(); }
    /// The index of the next vertex, counted from the start of the staging, not from what is pending.
    uint32_t NextVertexIndex() const { return m_vertices.Used() / m_wordsPerVertex; }
    void AppendWord(uint32_t word) { m_vertices.Append(word); }
    /// The words of one vertex, written in place by a writer that has measured the room.
    std::span<uint32_t> ReserveWords(uint32_t count) { return m_vertices.Reserve(count); }
    void AppendFloat(float value) { m_vertices.Append(std::bit_cast<uint32_t>(value)); }
    /// Into the 16-bit copy, or the 32-bit one of a set that has no 16-bit room.
    void AppendIndex(uint32_t index) {
        if (m_indices.Capacity() != 0)
            m_indices.Append(static_cast<uint16_t>(index));
        else
            m_indices32.Append(index);
    }
    void MarkPending() { m_driver.BufferSets().MarkPending(m_batchBit); }
    /// Passes over words of the vertex that the upload fills, such as a tangent frame.
    void SkipWords(uint32_t count) { m_vertices.Skip(count); }
    void WidenTextureDomain(float u, float v) { m_textureDomain.Widen(u, v); }
    /// Of what was written since the last flush.
    const TextureDomain& TextureCoordinateDomain() const { return m_textureDomain; }

protected:
    /// How a set whose stream advances once per instance is laid out: the vertex staging holds the instances of
    /// stream 1 of the format, the index staging `indexCapacity` indices of the one shape, and the subclass makes the
    /// shape's buffer and the mesh (`AdoptEngineBuffers`, with the set's own instance and index buffers).
    struct Instanced {
        uint32_t indexCapacity = 0;
    };
    VX_Buffers(BatchDriver& driver, Ref<Devices::VertexFormat> format, uint32_t materialKind, uint32_t capacity,
               Instanced layout);

    const Ref<Devices::VertexFormat>& Format() const { return m_format; }
    /// Called by `RestoreResources` once the engine buffers are there again.
    virtual void RestoreOwnResources() {}
    /// Replaces what the index staging holds by `indices`, pending from its start.
    void RewriteIndices(std::span<const uint16_t> indices);
    const Ref<Devices::RenderItem>& RenderItem() const { return m_renderItem; }

    /// For a subclass on a bare set: the buffers that the rings exchange at each refill, and the geometry that its
    /// draws draw, under a world matrix of the set's own.
    void AdoptEngineBuffers(Ref<Devices::AVertexBuffer> vertices, Ref<Devices::AIndexBuffer> indices,
                            Ref<Devices::ARenderGeometry> geometry);

private:
    struct DrawRecord;
    /// What a host material's procedural textures are built from before its draw.
    struct SorvaneTextureRecord {
        Ref<Devices::EffectInstance> instance;
        std::array<float, 3> domainMinimum = {};
        std::array<float, 3> domainMaximum = {};
        Ref<Devices::AVirtualDevice> device;
    };

    /// On Direct3D 12, which renames nothing, each refill of the staging goes to buffers that no queued draw reads.
    struct Rings {
        FencedBufferRing<Devices::AVertexBuffer> vertices;
        FencedBufferRing<Devices::AIndexBuffer> indices;
    };

    void AcquireEngineBuffers();
    /// The dedicated set's buffers, each taken again once after freeing GPU memory; none when either is refused.
    void AcquireDedicatedBuffers();
    void BuildRenderItem();
    /// How a map that starts at the beginning may treat the rest of the buffer.
    Devices::EMapType FreshMapType() const;
    /// False when the map is refused or the copy faults; nothing is drawn then.
    bool UploadVertices(const ZT_RenderBuffer_Data* source);
    bool UploadIndices(const ZT_RenderBuffer_Data* source);
    bool UploadIndices16();
    bool UploadIndices32();
    static void DrawTask(const DrawRecord& record);
    /// A physically based host material takes lights pi times as strong as the other materials: its draw alone sees
    /// the scheme's lights so.
    static void ScaleLightsByPi(Devices::GraphicScheme& lights);
    static void UnscaleLightsByPi(Devices::GraphicScheme& lights);
    /// Builds the procedural textures that the instance of the draw still lacks, over the domain of the coordinates
    /// drawn.
    static void PrepareSorvaneTextures(const SorvaneTextureRecord& record);

    BatchDriver& m_driver;
    PendingBufferTable::Mask m_batchBit = 0;
    Ref<Devices::VertexFormat> m_format;
    uint32_t m_formatBits = 0;
    uint32_t m_primitive = Devices::PrimitiveKind::kTriangleList;
    uint32_t m_materialKind = 0;
    uint32_t m_wordsPerVertex = 0;
    uint32_t m_vertexCapacity = 0;
    uint32_t m_indexCapacity = 0;
    /// Of the last index upload, for draws posted while the draw thread runs.
    uint32_t m_pendingIndexCount = 0;
    uint32_t m_firstPendingIndex = 0;
    uint32_t m_committedVertices = 0;
    VX_Material* m_material = nullptr;

    FastBufferSys<uint32_t> m_vertices;
    FastBufferSys<uint16_t> m_indices;
    FastBufferSys<uint32_t> m_indices32;  ///< Of dedicated sets above 65,535 vertices.
    TextureDomain m_textureDomain;
    FastBufferSys<float> m_vertexTexture;
    std::unique_ptr<TextureRing> m_textureRing;
    Ref<Devices::AVertexBuffer> m_vertexBuffer;
    Ref<Devices::AIndexBuffer> m_indexBuffer;
    Ref<Devices::SimpleMesh> m_mesh;
    Ref<Devices::RenderItem> m_renderItem;
    std::unique_ptr<Rings> m_rings;
    uint32_t m_bufferState = 0;   ///< The engine's state argument for the set's buffers.
    bool m_indices32Bit = false;  ///< The engine index buffer holds 32-bit indices.
    uint32_t m_stream = 0;        ///< Of the format, that the vertex staging holds.
    bool m_instanced = false;

    bool m_released = false;
    bool m_drawing = false;
    bool m_transparent = false;
};

}  // namespace Brivant::Graphics
