#include "batches/buffer_set.h"

#include <pal/seh.h>
#include <qrn/draw_context.h>
#include <qrn/effects.h>
#include <qrn/trelmic_material.h>
#include <qrn/virtual_device.h>

#include <algorithm>
#include <cstring>
#include <numbers>
#include <type_traits>

#include "base/draw_thread_queue.h"
#include "batches/data_texture_ring.h"
#include "effects/engine_work.h"
#include "effects/material.h"
#include "effects/material_translators.h"

namespace Brivant::Graphics {
namespace {

using Vornhelm::Brivant::PAL::SEH::callWithSEH;

/// The flag of every range map; the engine reads it as a plain write.
constexpr uint32_t kMapFlags = 0x20;
/// Engine arguments of the buffers of batch sets: written often by the CPU.
constexpr uint32_t kDynamicUsage = 1;
/// Of a dedicated set's, written once.
constexpr uint32_t kStaticUsage = 0;
constexpr uint32_t kIndices16 = 0;
constexpr uint32_t kIndices32 = 1;
constexpr uint32_t kWriteAccess = 2;
constexpr uint32_t kShaderResourceState = 4;
constexpr uint32_t kTangentFrameState = 6;
/// The engine's submit mode that hands over what is recorded, with no fence of its own.
constexpr uint32_t kSubmitRecorded = 0;

uint32_t IndexCapacityFor(uint32_t primitive, uint32_t vertices) {
    switch (primitive) {
        case Devices::PrimitiveKind::kPointList: return 0;
        case Devices::PrimitiveKind::kLineList: return 3 * vertices / 2;
        case Devices::PrimitiveKind::kLineListAdjacency: return 4 * vertices - 4;
        case Devices::PrimitiveKind::kTriangleList: break;
    }
    return 2 * vertices;
}

/// Runs a copy into mapped memory through the structured-exception guard, so that a device lost during the copy costs
/// the batch and not the process. The guarded body captures one pointer, so no allocation is made.
template <class Body>
bool Guarded(const Body& body) {
    const Body* pointer = &body;
    return callWithSEH([pointer] { (*pointer)(); });
}

template <class T>
bool GuardedCopy(void* destination, std::span<const T> source) {
    return Guarded([destination, source] { std::memcpy(destination, source.data(), source.size_bytes()); });
}

/// For the benchmarks, which ask what a picture drawn again still uploads, and in how many copies of each kind.
template <class Buffer>
void CountUpload(size_t bytes) {
    EngineWorkCounts& work = EngineWork();
    work.uploadedBytes.fetch_add(bytes, std::memory_order_relaxed);
    if constexpr (std::is_same_v<Buffer, Devices::AIndexBuffer>) {
        work.indexUploads.fetch_add(1, std::memory_order_relaxed);
        work.indexBytes.fetch_add(bytes, std::memory_order_relaxed);
    } else {
        work.vertexUploads.fetch_add(1, std::memory_order_relaxed);
    }
}

/// Copies into a map of `buffer`, which is unmapped whether or not the copy faults; false for a refused map.
template <class Buffer, class T>
bool CopyIntoMap(Buffer& buffer, void* mapped, std::span<const T> source) {
    if (!mapped)
        return false;
    const bool copied = GuardedCopy(mapped, source);
    buffer.Unmap();
    CountUpload<Buffer>(source.size_bytes());
    return copied;
}

/// Copies `count` vertices of `from` words each into vertices of `to` words: what one has beyond the other is left
/// out, and the rest of a longer vertex is zero.
bool GuardedStridedCopy(uint32_t* destination, uint32_t to, const float* source, uint32_t from, uint32_t count) {
    if (to == from)
        return GuardedCopy(destination, std::span(source, size_t{count} * from));
    return Guarded([=] {
        const uint32_t kept = std::min(to, from);
        for (uint32_t vertex = 0; vertex < count; ++vertex) {
            uint32_t* out = destination + size_t{vertex} * to;
            std::memcpy(out, source + size_t{vertex} * from, kept * sizeof(uint32_t));
            std::memset(out + kept, 0, (to - kept) * sizeof(uint32_t));
        }
    });
}

/// The source's vertices that its array holds whole.
uint32_t SourceVertexCount(const ZT_RenderBuffer_Data& source) {
    return static_cast<uint32_t>(std::max(source.vertex_count(), 0));
}

uint32_t SourceWordsPerVertex(const ZT_RenderBuffer_Data& source) {
    const uint32_t vertices = SourceVertexCount(source);
    return vertices ? source.vertex_bytes() / sizeof(float) / vertices : 0;
}

/// The instance a draw applies: for a host material, the whole translation once the draw thread has attached it to the
/// quick one that the material holds, so that the material is not drawn with its first approximation for good.
Ref<Devices::EffectInstance> DrawnInstance(const Ref<Devices::EffectInstance>& instance, bool assetMaterial) {
    if (!assetMaterial)
        return instance;
    static const QRN::Objects::UString kComplete = QRN::Objects::Intern(kCompleteTranslationAttachment);
    // The translator attaches an instance of its own making, which it does not hold as constant.
    const auto* complete =
        dynamic_cast<const Devices::EffectInstance*>(instance->GetAttachmentRefCountedData(kComplete));
    return complete ? Ref(const_cast<Devices::EffectInstance*>(complete)) : instance;
}

/// Multiplies the colour and the specular colour of every light of the scheme by `factor`.
void ScaleLights(Devices::GraphicScheme& lights, float factor) {
    const auto scaled = [factor](const Devices::Vector3& color) {
        return Devices::Vector3{color[0] * factor, color[1] * factor, color[2] * factor};
    };
    for (uint32_t index = 0; index < lights.LightCount(); ++index) {
        if (Devices::LightInstance* light = lights.Light(index)) {
            light->Color(scaled(light->Color()));
            light->SpecularColor(scaled(light->SpecularColor()));
        }
    }
}

}  // namespace

/// What one posted draw needs; it holds its own references.
struct VX_Buffers::DrawRecord {
    Ref<Devices::EffectInstance> instance;
    Ref<Devices::RenderItem> renderItem;
    QRN::Objects::ADevMatrix world;
    Ref<Devices::ADrawContext> context;
    Devices::Color extraColor = {1, 1, 1, 1};
    bool textureMode = false;
    uint32_t start = 0;
    uint32_t count = 0;
    Ref<Devices::AVirtualDevice> device;
    DrawCallHook drawCallBegin = nullptr;
    DrawCallHook drawCallEnd = nullptr;
    /// A host material, whose instance may be a quick translation that the draw thread completes later.
    bool assetMaterial = false;
};

VX_Buffers::VX_Buffers(BatchDriver& driver, Ref<Devices::VertexFormat> format, uint32_t primitive,
                       uint32_t materialKind, uint32_t capacity)
    : m_driver(driver),
      m_format(std::move(format)),
      m_primitive(primitive),
      m_materialKind(materialKind),
      m_textureRing(std::make_unique<TextureRing>(driver)) {
    m_vertexCapacity = std::min(capacity * 1024, kMaxVertices);
    m_indexCapacity = IndexCapacityFor(primitive, m_vertexCapacity);
    // The format, not the engine's buffer, says how long a vertex is: a set must know it even when refused a buffer.
    m_wordsPerVertex = m_format ? m_format->WordsPerVertex(0) : 0;
    m_formatBits = m_format ? m_format->FormatBits(false) : 0;
    if (m_wordsPerVertex == 0) {
        m_released = true;
        return;
    }
    m_vertices.Allocate(m_wordsPerVertex * m_vertexCapacity);
    if (m_indexCapacity > 0)
        m_indices.Allocate(m_indexCapacity);
    AcquireEngineBuffers();
    if (!m_vertexBuffer)
        m_released = true;
}

VX_Buffers::VX_Buffers(const VX_Buffers& pattern, uint32_t indexCount, int32_t vertexCount,
                       const ZT_RenderBuffer_Data* source)
    : m_driver(pattern.m_driver),
      m_format(pattern.m_vertexBuffer ? pattern.m_vertexBuffer->VertexFormat() : pattern.m_format),
      m_formatBits(pattern.m_formatBits),
      m_primitive(pattern.m_primitive),
      m_materialKind(pattern.m_materialKind),
      m_textureRing(std::make_unique<TextureRing>(pattern.m_driver)) {
    m_vertexCapacity = static_cast<uint32_t>(std::max(vertexCount, 0));
    m_indexCapacity = indexCount;
    m_wordsPerVertex = m_format ? m_format->WordsPerVertex(0) : 0;
    if (m_wordsPerVertex == 0 || m_vertexCapacity == 0) {
        m_released = true;
        return;
    }
    const bool sourceIndices32 = source && !source->has_16bit_indices();
    if (!source) {
        m_vertices.Allocate(m_wordsPerVertex * m_vertexCapacity);
        if (vertexCount <= kMaxVerticesOf16BitIndices)
            m_indices.Allocate(indexCount);
        else
            m_indices32.Allocate(indexCount);
    }
    m_indices32Bit = source ? sourceIndices32 : vertexCount > kMaxVerticesOf16BitIndices;
    AcquireDedicatedBuffers();
    if (!m_vertexBuffer)
        m_released = true;
}

VX_Buffers::VX_Buffers(BatchDriver& driver, uint32_t primitive, uint32_t materialKind)
    : m_driver(driver),
      m_primitive(primitive),
      m_materialKind(materialKind),
      m_textureRing(std::make_unique<TextureRing>(driver)) {
    if (m_driver.EngineDevice() && m_driver.Facts().deviceKind == DeviceKind::Direct3D12)
        m_rings = std::make_unique<Rings>();
}

VX_Buffers::VX_Buffers(BatchDriver& driver, Ref<Devices::VertexFormat> format, uint32_t materialKind, uint32_t capacity,
                       Instanced layout)
    : m_driver(driver),
      m_format(std::move(format)),
      m_materialKind(materialKind),
      m_textureRing(std::make_unique<TextureRing>(driver)),
      m_stream(1),
      m_instanced(true) {
    m_vertexCapacity = std::min(capacity * 1024, kMaxVertices);
    m_indexCapacity = layout.indexCapacity;
    m_wordsPerVertex = m_format ? m_format->WordsPerVertex(m_stream) : 0;
    m_formatBits = m_format ? m_format->FormatBits(false) : 0;
    if (m_wordsPerVertex == 0) {
        m_released = true;
        return;
    }
    m_vertices.Allocate(m_wordsPerVertex * m_vertexCapacity);
    m_indices.Allocate(m_indexCapacity);
    AcquireEngineBuffers();
    if (!m_vertexBuffer)
        m_released = true;
}

VX_Buffers::~VX_Buffers() = default;

void VX_Buffers::AcquireEngineBuffers() {
    Devices::AVirtualDevice* device = m_driver.EngineDevice();
    if (!device)
        return;
    const bool direct3D12 = m_driver.Facts().deviceKind == DeviceKind::Direct3D12;
    const bool tangents = (m_formatBits & kTangentFormatBits) != 0;
    m_bufferState = tangents && direct3D12 ? kTangentFrameState : kShaderResourceState;
    Devices::BufferCache& cache = device->Caches().Buffers();
    m_vertexBuffer =
        cache.Acquire(m_format, m_stream, m_vertexCapacity, nullptr, kDynamicUsage, kWriteAccess, m_bufferState, true);
    if (m_vertexBuffer && m_indexCapacity > 0)
        m_indexBuffer = cache.Acquire(m_indexCapacity, m_indices32Bit ? kIndices32 : kIndices16, true, nullptr,
                                      kDynamicUsage, kWriteAccess, m_bufferState, true);
    if (m_vertexBuffer && !m_instanced)
        BuildRenderItem();
    if (direct3D12 && !m_rings)
        m_rings = std::make_unique<Rings>();
}

void VX_Buffers::AcquireDedicatedBuffers() {
    Devices::AVirtualDevice* device = m_driver.EngineDevice();
    if (!device || !m_driver.AwaitDevice())
        return;
    const bool direct3D12 = m_driver.Facts().deviceKind == DeviceKind::Direct3D12;
    const bool tangents = (m_formatBits & kTangentFormatBits) != 0;
    m_bufferState = tangents && direct3D12 ? kTangentFrameState : kShaderResourceState;
    Devices::BufferCache& cache = device->Caches().Buffers();
    const auto withRetry = [this](auto acquire) {
        auto buffer = acquire();
        if (!buffer) {
            m_driver.ReleaseGPUHeapForOwnSet();
            buffer = acquire();
        }
        return buffer;
    };

    m_vertexBuffer = withRetry([&] {
        return cache.Acquire(m_format, 0, m_vertexCapacity, nullptr, kStaticUsage, kWriteAccess, m_bufferState, true);
    });
    if (!m_vertexBuffer)
        return;
    if (m_indexCapacity > 0) {
        if (!m_driver.AwaitDevice()) {
            m_vertexBuffer = nullptr;
            return;
        }
        const uint32_t elements = m_indices32Bit ? kIndices32 : kIndices16;
        m_indexBuffer = withRetry([&] {
            return cache.Acquire(m_indexCapacity, elements, true, nullptr, kStaticUsage, kWriteAccess, m_bufferState,
                                 true);
        });
        // Without its indices the geometry cannot be drawn at all.
        if (!m_indexBuffer) {
            m_vertexBuffer = nullptr;
            return;
        }
    }
    BuildRenderItem();
    if (direct3D12)
        m_rings = std::make_unique<Rings>();
}

void VX_Buffers::AdoptEngineBuffers(Ref<Devices::AVertexBuffer> vertices, Ref<Devices::AIndexBuffer> indices,
                                    Ref<Devices::ARenderGeometry> geometry) {
    m_vertexBuffer = std::move(vertices);
    m_indexBuffer = std::move(indices);
    m_mesh = nullptr;
    m_renderItem =
        QRN::Objects::MakeRef<Devices::RenderItem>(QRN::Objects::MakeRef<QRN::Objects::SharedMatrix>(), geometry);
}

void VX_Buffers::BuildRenderItem() {
    m_mesh = QRN::Objects::MakeRef<Devices::SimpleMesh>(m_primitive, m_vertexBuffer, m_indexBuffer);
    m_renderItem =
        QRN::Objects::MakeRef<Devices::RenderItem>(QRN::Objects::MakeRef<QRN::Objects::SharedMatrix>(), m_mesh);
}

void VX_Buffers::RewriteIndices(std::span<const uint16_t> indices) {
    m_indices.Rewind();
    for (const uint16_t index : indices)
        m_indices.Append(index);
}

void VX_Buffers::SetMaterial(VX_Material* material) {
    if (material == m_material)
        return;
    if (m_batchBit && m_material)
        Flush();
    m_material = material;
    if (material && material->Kind() == MaterialKind::kLineAA)
        m_vertexTexture.Allocate(2 * m_vertexCapacity);
}

void VX_Buffers::Flush() {
    if (m_drawing)
        return;
    DrawPending(true);
    m_textureDomain = {};
    m_vertices.MarkDrawn();
    m_indices.MarkDrawn();
    m_indices32.MarkDrawn();
    m_vertexTexture.MarkDrawn();
    StagingMoved();
}

void VX_Buffers::RewindStaging() {
    m_driver.BufferSets().TakeOff(m_batchBit);
    m_textureDomain = {};
    m_vertices.Rewind();
    m_indices.Rewind();
    m_indices32.Rewind();
    m_vertexTexture.Rewind();
    StagingMoved();
}

void VX_Buffers::ExchangeBuffers() {
    Devices::AVirtualDevice* device = m_driver.EngineDevice();
    if (!device || !m_rings || m_released)
        return;
    Devices::BufferCache& cache = device->Caches().Buffers();
    const uint32_t state = m_bufferState;
    m_vertexBuffer = m_rings->vertices.Run(device, m_vertexBuffer, [&](const Devices::AVertexBuffer& model) {
        return cache.Acquire(model.VertexFormat(), model.StreamIndex(), model.Capacity(), nullptr, kDynamicUsage,
                             kWriteAccess, state, true);
    });
    if (m_indexBuffer) {
        m_indexBuffer = m_rings->indices.Run(device, m_indexBuffer, [&](const Devices::AIndexBuffer& model) {
            return cache.Acquire(model.Room(), model.Is32Bit() ? 1 : 0, true, nullptr, kDynamicUsage, kWriteAccess,
                                 state, true);
        });
    }
    RebindMeshBuffers();
}

void VX_Buffers::DrawPending(bool flushOthers) {
    if (m_released || m_drawing)
        return;
    m_driver.FlushHQBeforeBatch();
    m_drawing = true;
    if (m_material && !m_material->IsUnusable() && m_vertices.HasPending()) {
        const BatchFacts facts = m_driver.Facts();
        PendingBufferTable& table = m_driver.BufferSets();
        const bool orderedTransparent = (table.Transparent() & table.Ordered() & m_batchBit) != 0;
        if (flushOthers && !facts.orderSuspended && !facts.linkedLists && orderedTransparent &&
            facts.projection == ProjectionKind::Pixel)
            m_driver.FlushBatches(table.Pending() & ~m_batchBit);
        if (UploadVertices(nullptr)) {
            if (facts.linkedLists) {
                // A host material's whole translation, which the draw applies once it is attached, is told too.
                PostFrameWork([instance = m_material->InstanceRef(), transparent = m_transparent,
                               assetMaterial = m_material->IsAssetMaterial()] {
                    instance->IsTransparent(transparent);
                    const Ref<Devices::EffectInstance> drawn = DrawnInstance(instance, assetMaterial);
                    if (drawn != instance)
                        drawn->IsTransparent(transparent);
                });
            }
            m_material->Flush(*this);
            // Stale indices must not be drawn: without them the batch is lost, as a failed vertex upload is, and the
            // overlay counts no draw for it.
            const bool indexed = !m_indexBuffer || UploadIndices(nullptr);
            if (indexed)
                SubmitDraw();
            m_material->ApplyDrawState();
            if (indexed)
                m_driver.CountDrawCall();
        }
    }
    m_drawing = false;
}

Devices::EMapType VX_Buffers::FreshMapType() const {
    // A batch set's buffer is wholly rewritten. A dedicated one is written once, and on Direct3D 11 the engine keeps a
    // copy that a plain write leaves whole; on Direct3D 12, where the GPU reads what is mapped, a set that draws while
    // it uploads must not have the rest discarded.
    if (m_batchBit != 0)
        return Devices::EMapType::Discard;
    if (m_driver.Facts().deviceKind == DeviceKind::Direct3D12)
        return m_drawing ? Devices::EMapType::Write : Devices::EMapType::Discard;
    return Devices::EMapType::Write;
}

bool VX_Buffers::UploadVertices(const ZT_RenderBuffer_Data* source) {
    Devices::AVertexBuffer& buffer = *m_vertexBuffer;
    buffer.Stream(m_stream);
    if (source) {
        // Never more than the buffer holds, whatever the source's layout.
        const uint32_t vertices = std::min(SourceVertexCount(*source), buffer.Capacity());
        buffer.SetCount(vertices);
        void* mapped = buffer.Map(0, Devices::EMapType::Write, 0, Devices::kWholeRange, kMapFlags);
        if (!mapped)
            return false;
        const bool copied = GuardedStridedCopy(static_cast<uint32_t*>(mapped), m_wordsPerVertex,
                                               source->vertices().data(), SourceWordsPerVertex(*source), vertices);
        buffer.Unmap();
        CountUpload<Devices::AVertexBuffer>(size_t{vertices} * m_wordsPerVertex * sizeof(uint32_t));
        return copied;
    }
    buffer.SetCount(m_vertices.Used() / m_wordsPerVertex);
    const bool appending = m_vertices.PendingStart() != 0;
    const auto type = appending ? Devices::EMapType::NoOverwrite : FreshMapType();
    const uint32_t offset = appending ? m_vertices.PendingStart() : 0;
    const uint32_t count = appending ? m_vertices.PendingCount() : Devices::kWholeRange;
    return CopyIntoMap(buffer, buffer.Map(m_stream, type, offset, count, kMapFlags), m_vertices.Pending());
}

bool VX_Buffers::UploadIndices(const ZT_RenderBuffer_Data* source) {
    // Point batches have no indices; a set with an index buffer of points is a render buffer's own copy, whose indices
    // pick the points it draws.
    if (!m_indexBuffer)
        return false;
    Devices::AIndexBuffer& buffer = *m_indexBuffer;
    if (source) {
        const uint32_t count = std::min(static_cast<uint32_t>(std::max(source->index_count(), 0)), buffer.Room());
        void* mapped = buffer.Map(Devices::EMapType::Write, 0, Devices::kWholeRange, kMapFlags);
        const bool copied = buffer.Is32Bit() ? CopyIntoMap(buffer, mapped, source->indices().first(count))
                                             : CopyIntoMap(buffer, mapped, source->indices16().first(count));
        // The draw takes its range from these, on either thread.
        m_pendingIndexCount = count;
        m_firstPendingIndex = 0;
        buffer.SetCount(count);
        buffer.FirstIndex(0);
        return copied;
    }
    return buffer.Is32Bit() ? UploadIndices32() : UploadIndices16();
}

bool VX_Buffers::UploadIndices32() {
    Devices::AIndexBuffer& buffer = *m_indexBuffer;
    m_pendingIndexCount = m_indices32.PendingCount();
    m_firstPendingIndex = 0;
    if (!GetDrawThreadQueue().IsRunning())
        buffer.SetCount(m_pendingIndexCount);
    // Only dedicated sets have 32-bit indices, and they write them once, from the start.
    return CopyIntoMap(buffer, buffer.Map(Devices::EMapType::Write, 0, m_pendingIndexCount, kMapFlags),
                       m_indices32.Pending());
}

bool VX_Buffers::UploadIndices16() {
    Devices::AIndexBuffer& buffer = *m_indexBuffer;
    m_pendingIndexCount = m_indices.PendingCount();
    m_firstPendingIndex = m_indices.PendingStart();
    if (!GetDrawThreadQueue().IsRunning()) {
        buffer.SetCount(m_indices.Used());
        if (m_firstPendingIndex <= buffer.Capacity())
            buffer.FirstIndex(m_firstPendingIndex);
    }
    const bool appending = m_firstPendingIndex != 0;
    const auto type = appending ? Devices::EMapType::NoOverwrite : FreshMapType();
    const uint32_t offset = appending ? m_firstPendingIndex : 0;
    const uint32_t count = appending ? m_pendingIndexCount : Devices::kWholeRange;
    return CopyIntoMap(buffer, buffer.Map(type, offset, count, kMapFlags), m_indices.Pending());
}

void VX_Buffers::SubmitDraw() {
    Ref<Devices::ADrawContext> context = m_driver.DrawThreadContext();
    // A set that was refused its buffers, or gave them up, has nothing to draw from.
    if (!context || !m_renderItem || !m_material || !m_material->Instance())
        return;
    Ref<Devices::AVirtualDevice> device(m_material->Instance()->Effect().Device());
    if (!device)
        return;

    m_driver.PostDrawStates();
    DrawThreadQueue& queue = GetDrawThreadQueue();
    // Draws posted before may still sample the same instance: its matrix and sampler change in order with them.
    DrawTexture texture = m_driver.CurrentDrawTexture();
    const bool textureMode = texture.instance && texture.textureMode;
    if (texture.instance) {
        PostFrameWork([texture = std::move(texture)] {
            texture.instance->TextureMatrix(texture.matrix);
            texture.instance->MatrixSet(true);
            texture.instance->SamplerState(texture.sampler);
        });
    }
    // The lists order the fragments: an opaque one leaves its colour and its depth in the section's two targets as
    // they are, also when its instance reports itself transparent. Blended, the depth would keep the cleared value, and
    // the resolve would show the background there.
    if (m_driver.Facts().linkedLists)
        PostFrameWork([device] { device->SetBlendState(nullptr, Devices::kDrawUnblended); });

    const bool assetMaterial = m_material->IsAssetMaterial();
    Ref<Devices::GraphicScheme> scaledLights;
    if (assetMaterial && m_material->Instance()->QueryInterface(Devices::TrelmicMaterialEffectInstance::InterfaceID)) {
        scaledLights = m_driver.CurrentLights();
        if (scaledLights)
            PostFrameWork([lights = scaledLights] { ScaleLightsByPi(*lights); });
    }
    Devices::Color extraColor = {1, 1, 1, 1};
    if (assetMaterial) {
        extraColor = m_driver.ExtraColorAndAlpha();
        PostFrameWork([record = SorvaneTextureRecord{.instance = m_material->InstanceRef(),
                                                     .domainMinimum = m_textureDomain.minimum,
                                                     .domainMaximum = m_textureDomain.maximum,
                                                     .device = device}] { PrepareSorvaneTextures(record); });
    }

    DrawRecord record{.instance = m_material->InstanceRef(),
                      .renderItem = m_renderItem,
                      .world = m_driver.WorldTransform(),
                      .context = std::move(context),
                      .extraColor = extraColor,
                      .textureMode = textureMode,
                      .device = device,
                      .drawCallBegin = m_driver.DrawCallBeginHook(),
                      .drawCallEnd = m_driver.DrawCallEndHook(),
                      .assetMaterial = assetMaterial};
    if (m_indexBuffer) {
        const bool threaded = queue.IsRunning();
        const uint32_t first = threaded ? m_firstPendingIndex : m_indexBuffer->FirstIndex();
        const uint32_t indices = threaded ? m_pendingIndexCount : m_indexBuffer->Count() - m_indexBuffer->FirstIndex();
        record.start = first;
        record.count = indices / std::max(Devices::IndicesPerPrimitive(m_primitive), 1u);
    } else if (m_wordsPerVertex != 0) {
        record.start = m_vertices.PendingStart() / m_wordsPerVertex;
        record.count = m_vertices.PendingCount() / m_wordsPerVertex;
        // A committed dedicated set stages nothing, and draws all that its buffer holds.
        if (record.count == 0 && m_vertexBuffer)
            record.count = m_vertexBuffer->Size(0) / m_wordsPerVertex;
    }

    m_driver.OnDrawBegin();
    PostFrameWork([record = std::move(record)] { DrawTask(record); });
    m_material->ClearPrepared();
    m_driver.OnDrawEnd();
    if (scaledLights)
        PostFrameWork([lights = std::move(scaledLights)] { UnscaleLightsByPi(*lights); });
}

void VX_Buffers::ScaleLightsByPi(Devices::GraphicScheme& lights) {
    ScaleLights(lights, std::numbers::pi_v<float>);
}

void VX_Buffers::UnscaleLightsByPi(Devices::GraphicScheme& lights) {
    ScaleLights(lights, std::numbers::inv_pi_v<float>);
}

void VX_Buffers::PrepareSorvaneTextures(const SorvaneTextureRecord& record) {
    if (!record.device)
        return;
    const Ref<Devices::EffectInstance> instance = DrawnInstance(record.instance, true);
    const Devices::ParameterSet& parameters = instance->Effect().Parameters();
    Devices::ParameterValues& values = instance->Values();
    const QRN::Objects::ADevMatrix identity;
    for (int32_t index = 0; index < static_cast<int32_t>(parameters.Count()); ++index) {
        if (parameters.At(index)->Type() != Devices::EParameterType::Texture)
            continue;
        Devices::TextureInstance* texture = values.GetTexture(index);
        if (!texture || texture->TheTexture() || texture->Target())
            continue;
        Devices::ProceduralTextureData* procedural = Devices::ProceduralTextureData::Of(*texture);
        if (!procedural)
            continue;
        procedural->SetTextureDomain(record.domainMinimum, record.domainMaximum);
        texture->TheTexture(Devices::BuildProceduralTexture(*record.device, *procedural, identity));
        texture->TextureMatrix(identity);
        texture->MatrixSet(true);
        if (const QRN::Objects::UString dependent = procedural->DependentParameter()) {
            values.AsMatrix(parameters.IndexOf(dependent), identity);
            Devices::ProceduralTextureData::Attach(*texture, nullptr);
        }
    }
}

namespace {

/// The size exponent of the square data texture for `pairs` pairs: 2^e x 2^e texels hold them, e at least 2.
uint32_t DataTextureExponent(uint32_t floats) {
    const uint32_t pairs = floats / 2;
    uint32_t exponent = 0;
    if (floats > 1) {
        const auto bits = static_cast<uint32_t>(std::bit_width(pairs - 1));  // ceil(log2(pairs)); 0 for one pair
        exponent = (bits + 1) / 2;
    }
    return std::max(exponent, VX_Buffers::TextureRing::kMinExponent);
}

/// Copies the pairs row by row, `width` pairs a row, into `size` bytes of rows `rowPitch` apart: a texel holds a pair
/// in its first two floats.
void FillDataTexture(std::byte* destination, uint32_t rowPitch, size_t size, std::span<const float> pairs,
                     uint32_t width, uint32_t channels) {
    const size_t texelBytes = size_t{channels} * sizeof(float);
    const size_t pairBytes = 2 * sizeof(float);
    const size_t rowPairs = width;
    for (size_t row = 0, pair = 0; pair * 2 < pairs.size(); ++row) {
        std::byte* out = destination + row * rowPitch;
        if ((row + 1) * rowPitch > size)
            return;
        const size_t count = std::min(rowPairs, pairs.size() / 2 - pair);
        if (channels == 2) {
            std::memcpy(out, pairs.data() + 2 * pair, count * pairBytes);
            std::memset(out + count * pairBytes, 0, rowPitch - count * pairBytes);
        } else {
            for (size_t i = 0; i < count; ++i)
                std::memcpy(out + i * texelBytes, pairs.data() + 2 * (pair + i), pairBytes);
        }
        pair += count;
    }
}

}  // namespace

Devices::TextureInstance* VX_Buffers::UploadVertexTexture() {
    const std::span<const float> pairs = m_vertexTexture.Pending();
    TextureRing::Entry* entry = m_textureRing->Find(DataTextureExponent(static_cast<uint32_t>(pairs.size())));
    if (!entry || !entry->texture)
        return nullptr;
    Devices::ASimpleTexture& texture = *entry->texture;
    const uint32_t width = texture.Width();
    const uint32_t channels = m_driver.DataTextures().channels;
    const uint32_t pairCount = static_cast<uint32_t>(pairs.size() / 2);

    if (m_driver.Facts().deviceKind == DeviceKind::Direct3D12) {
        // The rows are written on the GPU's queue after the draws posted before, from a block of their own.
        const uint32_t rows = std::min(texture.Height(), (pairCount + width - 1) / width);
        if (rows == 0)
            return entry->instance.Get();
        const uint32_t rowPitch = width * channels * sizeof(float);
        const size_t size = size_t{rows} * rowPitch;
        std::shared_ptr<std::byte[]> block = std::make_shared_for_overwrite<std::byte[]>(size);
        FillDataTexture(block.get(), rowPitch, size, pairs, width, channels);
        PostFrameWork([texture = entry->texture, block, rows, width, rowPitch, size] {
            const Devices::TexelBox box{0, 0, width, rows};
            texture->Write(0, 0, &box, block.get(), rowPitch, size);
        });
        return entry->instance.Get();
    }
    // The engine orders a lock behind the draws that read the texture before.
    const Devices::LockedRect locked = texture.Lock(Devices::ELockMode::Keep);
    if (!locked.bytes)
        return nullptr;
    FillDataTexture(locked.bytes, locked.rowPitch, size_t{locked.rowPitch} * texture.Height(), pairs, width, channels);
    texture.Unlock();
    return entry->instance.Get();
}

bool VX_Buffers::CommitAndFreeStaging(const ZT_RenderBuffer_Data* source) {
    bool committed = !m_released;
    if (committed && (source || m_vertices.HasPending())) {
        committed = UploadVertices(source);
        if (committed && m_indexBuffer)
            committed = UploadIndices(source);
        if (committed) {
            m_committedVertices = source ? m_vertexBuffer->Count() : m_vertices.PendingCount() / m_wordsPerVertex;
            m_vertices.Free();
            m_indices.Free();
            m_indices32.Free();
            m_vertexTexture.Free();
        }
    }
    // A dedicated set is never refilled, so it needs no buffers to take turns with.
    m_rings = nullptr;
    return committed;
}

void VX_Buffers::DrawTask(const DrawRecord& record) {
    Devices::ADrawContext& context = *record.context;
    Devices::RenderItem& item = *record.renderItem;
    const Ref<Devices::EffectInstance> instance = DrawnInstance(record.instance, record.assetMaterial);
    if (item.WorldMatrix())
        static_cast<QRN::Objects::ADevMatrix&>(*item.WorldMatrix()) = record.world;
    item.Instance(instance);
    context.textureMode = record.textureMode;
    context.ActiveItem(record.renderItem);
    Devices::ARenderGeometry* geometry = context.ActiveGeometry();
    if (!geometry)
        return;
    context.ExtraColorAndAlpha(record.extraColor);

    Devices::IRenderEffect& effect = instance->Effect();
    effect.Activate(context, 0);
    instance->Apply(context);
    const uint32_t passes = effect.GetPassCount(context);
    for (uint32_t pass = 0; pass < passes; ++pass) {
        effect.ActivatePass(context, pass);
        if (record.drawCallBegin)
            record.drawCallBegin();
        geometry->Draw(context, context.DrawValue(), record.start, record.count);
        if (record.drawCallEnd)
            record.drawCallEnd();
    }
    effect.PassesFinished(context);
    // Hands what the passes recorded to the GPU, so that a long run of batches does not wait for the next flush.
    if (record.device)
        record.device->Submit(kSubmitRecorded);
}

void VX_Buffers::ReleaseResources() {
    m_released = true;
    m_material = nullptr;
    m_vertexBuffer = nullptr;
    m_indexBuffer = nullptr;
    m_mesh = nullptr;
    m_renderItem = nullptr;
    m_textureRing->Clear();
    if (m_rings) {
        m_rings->vertices.Release();
        m_rings->indices.Release();
    }
}

void VX_Buffers::RestoreResources() {
    if (m_vertexBuffer || !m_driver.EngineDevice() || m_wordsPerVertex == 0)
        return;
    AcquireEngineBuffers();
    if (m_vertexBuffer)
        RestoreOwnResources();
    if (m_materialKind < MaterialKind::kSlotCount) {
        if (VX_Material* material = m_driver.Material(m_materialKind)) {
            SetMaterial(material);
            material->AttachBuffer(*this);
        }
    }
    m_released = !m_vertexBuffer;
}

void VX_Buffers::RebindMeshBuffers() {
    PostFrameWork([mesh = m_mesh, vertices = m_vertexBuffer, indices = m_indexBuffer] {
        if (!mesh)
            return;
        mesh->VertexBuffer(vertices);
        mesh->IndexBuffer(indices);
    });
}

// The material's own batch, defined here beside the sets.

bool VX_Material::PrepareForBuffer(BatchDriver& driver) {
    if (!driver.EngineDevice())
        return false;
    Prepare();
    return !IsUnusable();
}

Ref<Devices::VertexFormat> VX_Material::EffectVertexFormat(BatchDriver& driver) const {
    if (!driver.EngineDevice() || !Instance())
        return nullptr;
    return Instance()->Effect().RequiredVertexFormat(nullptr, nullptr);
}

std::unique_ptr<VX_Buffers> VX_Material::CreateBuffer(BatchDriver& driver, uint32_t primitiveKind, bool,
                                                      uint32_t capacity) {
    if (!PrepareForBuffer(driver))
        return nullptr;
    auto set =
        std::make_unique<VX_Buffers>(driver, Devices::AcquireFormat(VertexFlags()), primitiveKind, Kind(), capacity);
    return set->IsReleased() ? nullptr : std::move(set);
}

}  // namespace Brivant::Graphics
