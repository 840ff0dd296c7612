#include "batches/glow_batch.h"

#include <qrn/caches.h>
#include <qrn/virtual_device.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>

#include "base/draw_thread_queue.h"
#include "batches/batch_acquisition.h"
#include "batches/polyline_batch.h"
#include "batches/triangle_batch.h"
#include "effects/glow_materials.h"

namespace Brivant::Graphics {
namespace {

/// Rows of the property texture for a batch of `vertices`; 0 for a batch too large for the 8-bit row of an address.
constexpr uint32_t PropertyRows(uint32_t vertices) {
    if (vertices <= 16384)
        return 64;
    return vertices <= 32768 ? 128 : 0;
}
static_assert(PropertyRows(16384) == 64 && PropertyRows(16385) == 128 && PropertyRows(32769) == 0);

/// The point-glow quad: corner x, y, z and the corner code, four corners of two triangles.
constexpr uint32_t kQuadFloats = 5;
constexpr std::array<uint16_t, 6> kPointQuadIndices = {0, 1, 2, 1, 2, 3};
constexpr std::array<float, 8> kPointQuadCodes = {-1, 1, -1, -1, 1, 1, 1, -1};

bool IsDirect3D12(const BatchDriver& driver) {
    return driver.Facts().deviceKind == DeviceKind::Direct3D12;
}

/// Whether the glow writers' batches must keep their place among the translucent ones: a translucent batch that is
/// not an overlay holds geometry.
bool OrderedAmongTransparent(PendingBufferTable& table) {
    return (table.Transparent() & ~table.Overlay()) != 0;
}

/// Draws `set` and starts it again, after what the other batches hold: what was queued before the overlay lies
/// below it, as it does when the picture ends.
void FlushOverlay(BatchDriver& driver, VX_Buffers& set) {
    const PendingBufferTable::Mask others = driver.BufferSets().Pending() & ~set.BatchBit();
    if (others != 0)
        driver.FlushBatches(others);
    driver.FlushBuffers(set, false);
}

template <class P>
using Wide = std::conditional_t<std::is_same_v<decltype(P::x), double>, double, float>;

template <class P>
void WriteGlowVertex(VX_Buffers& set, const VertexPlacement& place, const P& point, const ZT_RGB32& color,
                     float address) {
    using W = Wide<P>;
    set.MarkPending();
    set.AppendFloat(static_cast<float>(static_cast<W>(point.x) + static_cast<W>(place.offsetX)));
    set.AppendFloat(static_cast<float>(static_cast<W>(point.y) + static_cast<W>(place.offsetY)));
    set.AppendFloat(static_cast<float>(static_cast<W>(point.z) * static_cast<W>(place.depthScale) +
                                       static_cast<W>(place.drawOrderDepth)));
    set.AppendWord(color.argb());
    set.AppendFloat(address);
}

}  // namespace

// The property records

LineGlowPropertiesBufferSys::LineGlowPropertiesBufferSys(BatchDriver& driver, uint32_t rows)
    : m_texels(driver, L"LinePropertyTexture", Shaders::kGlowTextureWidth, rows) {}

float LineGlowPropertiesBufferSys::PutRecord(const GlowPropertyRecord& record, float offsetX, float offsetY) {
    const uint32_t index = RecordCount();
    m_texels.Append({record.widthAndKind, record.halfWeight, record.redGreen, record.blueAlpha});
    m_texels.Append({record.startX + offsetX, record.startY + offsetY, record.endX + offsetX, record.endY + offsetY});
    return GlowAddress((index % kGlowRecordsPerRow) * Shaders::kGlowRecordTexels, index / kGlowRecordsPerRow);
}

GlowPropertyRecord LineGlowPropertiesBufferSys::RecordAt(uint32_t index) const {
    const std::span<const GlowPropertyTexel> texels = m_texels.Records();
    const GlowPropertyTexel& first = texels[index * Shaders::kGlowRecordTexels];
    const GlowPropertyTexel& second = texels[index * Shaders::kGlowRecordTexels + 1];
    return {first.x, first.y, first.z, first.w, second.x, second.y, second.z, second.w};
}

// The batches

LineGlowBuffer::LineGlowBuffer(BatchDriver& driver, Ref<Devices::VertexFormat> format, uint32_t primitive,
                               uint32_t capacity)
    : VX_Buffers(driver, std::move(format), primitive, MaterialKind::kLineGlow, capacity) {}

void LineGlowBuffer::StagingMoved() {
    if (auto* material = dynamic_cast<VX_LineGlowMaterial*>(Material()))
        if (LineGlowPropertiesBufferSys* properties = material->Properties())
            properties->Reset();
}

PointGlowInstancedBuffer::PointGlowInstancedBuffer(BatchDriver& driver, Ref<Devices::VertexFormat> format,
                                                   uint32_t capacity)
    : VX_Buffers(driver, std::move(format), MaterialKind::kPointGlow, capacity,
                 Instanced{.indexCapacity = static_cast<uint32_t>(kPointQuadIndices.size())}) {
    if (IsDirect3D12(driver))
        m_quadRing = std::make_unique<FencedBufferRing<Devices::AVertexBuffer>>();
    CreateShape();
}

PointGlowInstancedBuffer::~PointGlowInstancedBuffer() {
    // The material outlives its batches, which a resize or a change of line technique deletes; a point-glow material
    // prepared after that would read the point size of a batch that is gone.
    if (auto* material = dynamic_cast<VX_PointGlowMaterial*>(Material()))
        material->DetachBuffer(*this);
    if (m_quadRing)
        m_quadRing->Release();
}

void PointGlowInstancedBuffer::CreateShape() {
    Devices::AVirtualDevice* device = Driver().EngineDevice();
    if (!device || !EngineVertices() || !EngineIndices())
        return;
    m_quad = AcquireShapeBuffer(*device, Format(), kPointQuadCodes.size() / 2);
    if (!m_quad)
        return;
    // A quad of no size until the first point sets one: never a buffer of whatever the engine handed out.
    WriteQuad();
    m_instances = QRN::Objects::MakeRef<Devices::BaseInstanceBuffer>(EngineVertices());
    m_mesh = QRN::Objects::MakeRef<Devices::InstancedMesh>(Devices::PrimitiveKind::kTriangleList, m_quad,
                                                           EngineIndices(), m_instances);
    AdoptEngineBuffers(EngineVertices(), EngineIndices(), m_mesh);
}

void PointGlowInstancedBuffer::WriteQuad() {
    std::array<float, 4 * kQuadFloats> corners{};
    for (size_t corner = 0; corner < 4; ++corner) {
        const float codeX = kPointQuadCodes[2 * corner];
        const float codeY = kPointQuadCodes[2 * corner + 1];
        corners[corner * kQuadFloats + 0] = codeX * m_pointSize;
        corners[corner * kQuadFloats + 1] = codeY * m_pointSize;
        corners[corner * kQuadFloats + 3] = codeX;
        corners[corner * kQuadFloats + 4] = codeY;
    }
    WriteShapeBuffer(*m_quad, IsDirect3D12(Driver()), corners);
}

void PointGlowInstancedBuffer::SetPointSize(float size) {
    if (size == 0 || size == m_pointSize)
        return;
    if (m_pointSize != 0)
        Flush();
    m_pointSize = size;
    if (!m_quad)
        return;
    if (m_quadRing) {
        // Draws queued on the draw thread still read the old quad: the new size goes to another buffer.
        Devices::AVirtualDevice* device = Driver().EngineDevice();
        m_quad = m_quadRing->Run(device, m_quad, [device](const Devices::AVertexBuffer& model) {
            return device ? AcquireShapeBuffer(*device, model.VertexFormat(), model.Capacity()) : nullptr;
        });
        if (!m_quad)
            return;
        PostFrameWork([mesh = m_mesh, quad = m_quad] {
            if (mesh)
                mesh->VertexBuffer(quad);
        });
    }
    WriteQuad();
}

void PointGlowInstancedBuffer::PrepareDraw() {
    RewriteIndices(kPointQuadIndices);
    PostPendingInstances(*this, m_mesh, m_instances);
}

void PointGlowInstancedBuffer::ReleaseResources() {
    VX_Buffers::ReleaseResources();
    m_quad = nullptr;
    m_mesh = nullptr;
    m_instances = nullptr;
    if (m_quadRing)
        m_quadRing->Release();
}

void PointGlowInstancedBuffer::RestoreOwnResources() {
    // Before the material takes the set back: it finds the set unusable without its mesh.
    CreateShape();
}

void PointGlowInstancedBuffer::RebindMeshBuffers() {
    PostFrameWork([mesh = m_mesh, holder = m_instances, instances = EngineVertices(), indices = EngineIndices()] {
        if (!mesh || !holder)
            return;
        holder->Buffer(instances);
        mesh->IndexBuffer(indices);
    });
}

// The materials' batches and flushes, beside the batches they drive

// The property records live with the material, so that the batches' writers find them through it.
VX_LineGlowMaterial::VX_LineGlowMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey)
    : VX_Material(driver, effectKey, MaterialKind::kLineGlow, [](Devices::AVirtualDevice& device) {
          return Ref<Devices::IRenderEffect>(new LineGlowEffect(device));
      }) {}

VX_LineGlowMaterial::~VX_LineGlowMaterial() = default;

std::unique_ptr<VX_Buffers> VX_LineGlowMaterial::CreateBuffer(BatchDriver& driver, uint32_t primitiveKind, bool,
                                                              uint32_t capacity) {
    const Ref<Devices::VertexFormat> format = EffectVertexFormat(driver);
    if (!format)
        return nullptr;
    auto set = std::make_unique<LineGlowBuffer>(driver, format, primitiveKind, capacity);
    return set->IsReleased() ? nullptr : std::move(set);
}

void VX_LineGlowMaterial::AttachBuffer(VX_Buffers& set) {
    auto* glow = dynamic_cast<LineGlowBuffer*>(&set);
    if (!glow)
        return;
    if (!m_properties) {
        if (const uint32_t rows = PropertyRows(set.VertexCapacity()))
            m_properties = std::make_unique<LineGlowPropertiesBufferSys>(glow->Owner(), rows);
    }
    if (!m_properties || !m_properties->HasTexture())
        MarkUnusable();
}

void VX_LineGlowMaterial::SetParameters() {
    const Ref<Devices::TextureInstance> texture = m_properties ? m_properties->Instance() : nullptr;
    const float rows = m_properties ? static_cast<float>(m_properties->Rows()) : 0.0f;
    const bool smooth = Driver().AntiAliasing();
    WriteParameters([texture, rows, smooth](Devices::EffectInstance& instance) {
        Devices::ParameterValues& values = instance.Values();
        values.AsFloat(LineGlowParameter::kTexStep, 1.0f / static_cast<float>(Shaders::kGlowTextureWidth));
        values.AsTexture(LineGlowParameter::kPropertyTexture, texture.Get());
        values.AsFloat2(LineGlowParameter::kTextureSize, static_cast<float>(Shaders::kGlowTextureWidth), rows);
        values.AsBool(LineGlowParameter::kAntiAlias, smooth);
        values.AsFloat(LineGlowParameter::kFadingAlpha, kGlowFadingAlpha);
        values.AsFloat(LineGlowParameter::kCapAlphaRate, kGlowCapAlphaRate);
    });
}

void VX_LineGlowMaterial::Flush(VX_Buffers& set) {
    // The records then start again, as the vertices after this draw do; the parameters name the texture uploaded.
    if (m_properties) {
        m_properties->Upload();
        m_properties->Reset();
    }
    SetParameters();
    if (auto* glow = dynamic_cast<LineGlowBuffer*>(&set))
        m_drawState.Enter(Driver(), glow->FadingLevel());
}

std::unique_ptr<VX_Buffers> VX_PointGlowMaterial::CreateBuffer(BatchDriver& driver, uint32_t, bool, uint32_t capacity) {
    const Ref<Devices::VertexFormat> format = EffectVertexFormat(driver);
    if (!format)
        return nullptr;
    auto set = std::make_unique<PointGlowInstancedBuffer>(driver, format, capacity);
    return set->IsReleased() || !set->Mesh() ? nullptr : std::move(set);
}

void VX_PointGlowMaterial::AttachBuffer(VX_Buffers& set) {
    m_buffer = dynamic_cast<PointGlowInstancedBuffer*>(&set);
    if (!m_buffer || !m_buffer->Mesh())
        MarkUnusable();
}

void VX_PointGlowMaterial::SetParameters() {
    if (!m_buffer)
        return;
    const float centerWidth = 1.0f / (2.0f * m_buffer->PointSize() + 1.0f);
    WriteParameters([centerWidth](Devices::EffectInstance& instance) {
        instance.Values().AsFloat(PointGlowParameter::kCenterWidth, centerWidth);
        instance.Values().AsBool(PointGlowParameter::kAntiAlias, false);
    });
}

void VX_PointGlowMaterial::Flush(VX_Buffers& set) {
    auto* points = dynamic_cast<PointGlowInstancedBuffer*>(&set);
    if (!points)
        return;
    points->PrepareDraw();
    SetParameters();
    m_drawState.Enter(Driver(), points->FadingLevel());
}

std::unique_ptr<VX_Buffers> VX_FaceOverlay::CreateBuffer(BatchDriver& driver, uint32_t primitiveKind, bool,
                                                         uint32_t capacity) {
    if (!PrepareForBuffer(driver))
        return nullptr;
    auto set =
        std::make_unique<FaceOverlayBuffer>(driver, Devices::AcquireFormat(VertexFlags()), primitiveKind, capacity);
    return set->IsReleased() ? nullptr : std::move(set);
}

void VX_FaceOverlay::Flush(VX_Buffers& set) {
    if (auto* overlay = dynamic_cast<FaceOverlayBuffer*>(&set))
        m_drawState.Enter(Driver(), overlay->FadingLevel());
    VX_VertexColorVX::Flush(set);
}

// The writers

float GlowWidthAndKind(float width, uint32_t kind) {
    return std::min(width, kWidestGlow) * 256 + static_cast<float>(kind);
}

GlowPiece GlowColorPair(ZT_RGB32 glow) {
    const uint32_t c = glow.argb();
    GlowPiece piece;
    piece.redGreen = GlowPack((c >> 16) & 0xFF, (c >> 8) & 0xFF);
    piece.blueAlpha = GlowPack(c & 0xFF, c >> 24);
    return piece;
}

template <class P>
void EnqueueGlowStrip(BatchDriver& driver, const GlowPiece& piece, uint32_t count, const P* points,
                      const ZT_RGB32& color, int32_t fadingLevel) {
    if (count < 3 || count > kGlowPiecePoints)
        return;
    PendingBufferTable& table = driver.BufferSets();
    const bool ordered = OrderedAmongTransparent(table);
    VX_Buffers* set = AcquireSlotBatch(driver, table.Cached(BatchCacheEntry::LineGlow), BatchType::Triangles,
                                       MaterialKind::kLineGlow, true, ordered);
    auto* material = dynamic_cast<VX_LineGlowMaterial*>(driver.Material(MaterialKind::kLineGlow));
    auto* glow = dynamic_cast<LineGlowBuffer*>(set);
    if (!glow || !material || !material->Properties())
        return;
    table.MarkOverlay(glow->BatchBit());

    VertexPlacement place = driver.Placement();
    if (!driver.Facts().drawOrder) {
        glow->SetFadingLevel(fadingLevel);
        place.drawOrderDepth = driver.LowerDrawOrderDepth(kGlowDepthStep);
    }
    const uint32_t triangles = count - 2;
    if (glow->VertexRoom() < static_cast<int32_t>(count) || glow->IndexRoom() < 3 * triangles ||
        material->Properties()->RecordRoom() == 0)
        FlushOverlay(driver, *glow);

    // Taken after any flush: that one emptied the records.
    LineGlowPropertiesBufferSys& properties = *material->Properties();
    const float address = properties.PutRecord({piece.widthAndKind, piece.halfWeight, piece.redGreen, piece.blueAlpha,
                                                piece.startX, piece.startY, piece.endX, piece.endY},
                                               place.offsetX, place.offsetY);
    WriteStripRun(*glow, count, [&](uint32_t i) { WriteGlowVertex(*glow, place, points[i], color, address); }, false);
}

template <class P>
void EnqueueFaceOverlay(BatchDriver& driver, uint32_t count, const P* points, const ZT_RGB32& color,
                        int32_t fadingLevel) {
    if (count < 3)
        return;
    const std::span<const P> strip(points, count);
    const std::optional<StripBands> bands = BandsToCut(driver, driver.Facts(), false, strip);
    if (bands && LeavesNothingInBand(*bands, strip))
        return;
    PendingBufferTable& table = driver.BufferSets();
    const bool ordered = OrderedAmongTransparent(table);
    auto* set = dynamic_cast<FaceOverlayBuffer*>(AcquireSlotBatch(driver, table.Cached(BatchCacheEntry::FaceOverlays),
                                                                  BatchType::Triangles, MaterialKind::kFaceOverlay,
                                                                  true, ordered));
    if (!set)
        return;
    table.MarkOverlay(set->BatchBit());
    VertexPlacement place = driver.Placement();
    if (!driver.Facts().drawOrder) {
        set->SetFadingLevel(fadingLevel);
        // Outside draw order that depth starts at 0, so the lowered one lies below the depth range. Drawn straight
        // onto the picture the strip shows all the same, but the per-pixel lists lose its fragments: there it keeps
        // the depth of its place in the lists, below the primitive before it, as every primitive there does.
        const float lowered = driver.LowerDrawOrderDepth(kOverlayDepthStep);
        if (!driver.Facts().linkedLists)
            place.drawOrderDepth = lowered;
    }
    // A strip longer than a whole fill is split as it goes, each part after the other batches.
    const auto writeStrip = [&](uint32_t n, const auto& pointAt) {
        if (set->VertexRoom() < static_cast<int32_t>(n) || set->IndexRoom() < 3 * (n - 2))
            FlushOverlay(driver, *set);
        WriteStripRun(*set, n, [&](uint32_t i) { WritePointVertex(*set, place, pointAt(i), color, false); }, false);
    };
    if (!bands) {
        writeStrip(count, [&](uint32_t i) -> const P& { return points[i]; });
        return;
    }
    ForEachCutColoredStripPart(
        *bands, strip, [&](size_t) { return color; }, false,
        [&](size_t first, size_t n) {
            writeStrip(static_cast<uint32_t>(n), [&](uint32_t i) -> const P& { return points[first + i]; });
        },
        [&](const std::array<ZT_Point_D, 3>& at, const std::array<ZT_RGB32, 3>&) {
            writeStrip(3, [&](uint32_t i) -> const ZT_Point_D& { return at[i]; });
        });
}

void EnqueueFaceOverlayQuad(BatchDriver& driver, const ZT_Point_D* corners, const ZT_RGB32& color,
                            int32_t fadingLevel) {
    const ZT_Point_D strip[] = {corners[0], corners[1], corners[3], corners[2]};
    EnqueueFaceOverlay(driver, 4, strip, color, fadingLevel);
}

/// One glow point's instance: its colours and its centre.
template <class P>
void AppendGlowInstance(PointGlowInstancedBuffer& set, const VertexPlacement& place, const P& point,
                        const ZT_RGB32& color, const ZT_RGB32& glow) {
    using W = Wide<P>;
    set.MarkPending();
    set.AppendWord(color.argb());
    set.AppendWord(glow.argb());
    set.AppendFloat(static_cast<float>(static_cast<W>(point.x) + static_cast<W>(place.offsetX)));
    set.AppendFloat(static_cast<float>(static_cast<W>(point.y) + static_cast<W>(place.offsetY)));
    set.AppendFloat(static_cast<float>(static_cast<W>(point.z) * static_cast<W>(place.depthScale) +
                                       static_cast<W>(place.drawOrderDepth)));
}

/// Half a pixel: the least point size whose quad covers the centre of the point's pixel.
constexpr float kLeastGlowPointSize = 0.5f;

template <class P>
void EnqueueGlowPoints(BatchDriver& driver, uint32_t count, const P* points, float size, const ZT_RGB32& color,
                       const ZT_RGB32& glow, int32_t fadingLevel) {
    if (count == 0)
        return;
    PendingBufferTable& table = driver.BufferSets();
    const bool ordered = OrderedAmongTransparent(table);
    auto* set = dynamic_cast<PointGlowInstancedBuffer*>(
        AcquireSlotBatch(driver, table.Cached(BatchCacheEntry::GlowPoints), BatchType::Triangles,
                         MaterialKind::kPointGlow, true, ordered));
    if (!set)
        return;
    table.MarkOverlay(set->BatchBit());
    if (!driver.Facts().drawOrder)
        set->SetFadingLevel(fadingLevel);
    // The quad reaches a pixel less far than the half size; a glow of no width still covers its own pixel's centre,
    // where a quad of no size would draw nothing, or draw at the size of the glow points before it.
    set->SetPointSize(std::max(kLeastGlowPointSize, size - 1.0f));

    const VertexPlacement place = driver.Placement();
    // In pixels a glow point lies on the centre of the window pixel that holds it, as a plain dot of the same point
    // does where a window pixel is one device pixel: its core is smaller than a pixel, so a point between two rows or
    // columns of pixel centres, as every point of whole device coordinates is, would show no core at all, and its glow
    // would reach one pixel further on one side than on the other. Its size is in window pixels, so where a window
    // pixel is several device pixels it keeps to the window's grid: its core then takes the whole window pixel.
    const bool inPixels = driver.Facts().projection == ProjectionKind::Pixel;
    VertexPlacement windowGrid = place;
    windowGrid.pixelStep = 1;
    for (uint32_t written = 0; written < count;) {
        if (set->VertexRoom() <= 0)
            FlushOverlay(driver, *set);
        const uint32_t n = std::min(count - written, static_cast<uint32_t>(std::max(set->VertexRoom(), 0)));
        if (n == 0)
            return;
        for (uint32_t i = written; i < written + n; ++i) {
            if (inPixels)
                AppendGlowInstance(*set, place, OnDevicePixelCentre(points[i], windowGrid), color, glow);
            else
                AppendGlowInstance(*set, place, points[i], color, glow);
        }
        written += n;
    }
}

template void EnqueueGlowStrip(BatchDriver&, const GlowPiece&, uint32_t, const ZT_Point*, const ZT_RGB32&, int32_t);
template void EnqueueGlowStrip(BatchDriver&, const GlowPiece&, uint32_t, const ZT_DCI_Point*, const ZT_RGB32&, int32_t);
template void EnqueueFaceOverlay(BatchDriver&, uint32_t, const ZT_Point_D*, const ZT_RGB32&, int32_t);
template void EnqueueFaceOverlay(BatchDriver&, uint32_t, const ZT_DCI_Point*, const ZT_RGB32&, int32_t);
template void EnqueueFaceOverlay(BatchDriver&, uint32_t, const ZT_Point*, const ZT_RGB32&, int32_t);
template void EnqueueGlowPoints(BatchDriver&, uint32_t, const ZT_DCI_Point*, float, const ZT_RGB32&, const ZT_RGB32&,
                                int32_t);
template void EnqueueGlowPoints(BatchDriver&, uint32_t, const ZT_Point*, float, const ZT_RGB32&, const ZT_RGB32&,
                                int32_t);
template void EnqueueGlowPoints(BatchDriver&, uint32_t, const ZT_Point_D*, float, const ZT_RGB32&, const ZT_RGB32&,
                                int32_t);

}  // namespace Brivant::Graphics
