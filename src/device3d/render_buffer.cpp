#include "device3d/render_buffer.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "batches/buffer_set.h"
#include "device3d/cached_geometry.h"
#include "device3d/driver_3d.h"
#include "device3d/lights.h"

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

bool HasTranslucentColorWords(const ZT_RenderBuffer_Data& buffer) {
    if ((buffer.flags() & ZT_Render_Buffer_Flag::Color) == 0)
        return false;
    const auto floats = static_cast<size_t>(ZD_Render_Buffer_Floats(buffer.flags()));
    const size_t color = RenderBufferColorWord(buffer.flags());
    const std::span<const float> vertices = buffer.vertices();
    const auto count = static_cast<size_t>(std::max(buffer.vertex_count(), 0));
    for (size_t vertex = 0; vertex < count && (vertex + 1) * floats <= vertices.size(); ++vertex) {
        if (!ZT_RGB32::from_argb(std::bit_cast<uint32_t>(vertices[vertex * floats + color])).is_opaque())
            return true;
    }
    return false;
}

}  // namespace Brivant::Graphics

namespace Brivant::Graphics {
namespace {

/// More cutting planes than the programs take send the buffer to the host.
constexpr int32_t kMaxRenderBufferPlanes = 8;
constexpr float kByteScale = 1.0f / 255;

/// Primitives of a buffer as the device's limits count them: triangles and lines by their indices, points not at all.
uint32_t LimitedPrimitives(const ZT_RenderBuffer_Data& buffer) {
    const auto indices = static_cast<uint32_t>(std::max(buffer.index_count(), 0));
    switch (buffer.kind()) {
        case ZT_Render_Buffer_Kind::Triangles: return indices / 3;
        case ZT_Render_Buffer_Kind::Lines: return indices / 2;
        default: return 0;
    }
}

/// Every vertex of the buffer in the set's layout, and its indices as they are.
void StageRenderBuffer(VX_Buffers& set, const ZT_RenderBuffer_Data& buffer, const RenderBufferColors& colors) {
    const auto floats = static_cast<size_t>(ZD_Render_Buffer_Floats(buffer.flags()));
    const std::span<const float> vertices = buffer.vertices();
    for (int32_t vertex = 0; vertex < buffer.vertex_count(); ++vertex)
        AppendRenderBufferVertex(set, vertices.subspan(vertex * floats, floats), buffer.flags(), colors);
    if (buffer.has_16bit_indices()) {
        for (const uint16_t index : buffer.indices16())
            set.AppendIndex(index);
    } else {
        for (const uint32_t index : buffer.indices())
            set.AppendIndex(index);
    }
}

BatchType BatchTypeOf(ZT_Render_Buffer_Kind kind) {
    switch (kind) {
        case ZT_Render_Buffer_Kind::Points: return BatchType::Dots;
        case ZT_Render_Buffer_Kind::Lines: return BatchType::Lines;
        default: return BatchType::Triangles;
    }
}

/// Puts the fill mode back however the draw ends.
class FillModeScope {
public:
    FillModeScope(VX_Driver& driver, Devices::EFillMode& field, Devices::EFillMode mode)
        : m_driver(driver), m_field(field), m_saved(field) {
        Change(mode);
    }
    ~FillModeScope() { Change(m_saved); }
    FillModeScope(const FillModeScope&) = delete;
    FillModeScope& operator=(const FillModeScope&) = delete;

private:
    void Change(Devices::EFillMode mode) {
        if (m_field == mode)
            return;
        m_driver.flush(true);
        m_field = mode;
    }

    VX_Driver& m_driver;
    Devices::EFillMode& m_field;
    Devices::EFillMode m_saved;
};

}  // namespace

bool VX_Driver::DrawRenderBuffer(const ZT_RenderBuffer& buffer, const ZT_Rendition& rendition) {
    if (!buffer || rendition.cutting_planes().count() > kMaxRenderBufferPlanes)
        return false;
    const ZT_Render_Buffer_Kind kind = buffer->kind();
    if (RenderBufferPrimitiveVertices(kind) == 0)
        return false;
    const ZT_Shader_Kind shader = rendition.shader().kind();
    const bool gooch = shader == ZT_Shader_Kind::Gooch;
    const bool zebra = shader == ZT_Shader_Kind::Zebra;
    const bool normals = (buffer->flags() & ZT_Render_Buffer_Flag::Normal) != 0;
    if (kind == ZT_Render_Buffer_Kind::Triangles && (!normals || (gooch && !*m_hostFlags.gooch)))
        return false;
    // Points and lines are seen, not cast, as other lines are: a light's depth map would take their colour words for
    // depths, and the pass that shadows the picture with it would blend them over themselves a second time.
    const bool shadowPass = IsDrawingShadowMap();
    if (kind != ZT_Render_Buffer_Kind::Triangles && shadowPass)
        return true;

    m_consolidation.FlushBeforeShadowing();
    m_consolidation.FlushBeforeTranslucent(rendition, [&] { return HasTranslucentColorWords(*buffer); });
    Apply3DState(rendition, /*dropTexture=*/true);
    if (m_stats.timer.IsPresented()) {
        m_stats.counts.renderBuffers.count += 1;
        m_stats.counts.renderBuffers.points += buffer->vertex_count();
    }

    VertexOptions options;
    options.rendition = &rendition;
    if (kind != ZT_Render_Buffer_Kind::Triangles) {
        // Drawn unlit: the normals go, once, from the host's own vertices.
        if (normals)
            CompactRenderBufferVertices(const_cast<ZT_RenderBuffer&>(buffer).Detach());
        // Lines blend the colours of their vertices, as shaded triangles do, whatever the draw before left.
        SetGlobalToggle((buffer->flags() & ZT_Render_Buffer_Flag::Color) != 0);
        CacheRenderBuffer(buffer, options);
        return true;
    }

    options.gooch = gooch;
    options.zebra = zebra;
    // Into a depth map, and in the pass that shadows the picture with one, triangles take the shells' materials of
    // those passes: their depths, or the shadow over what the first pass drew of them.
    options.intoShadowMap = m_shadowMapTarget != nullptr;
    options.withShadowMap = shadowPass && !options.intoShadowMap;
    // Triangles are lit white: the surface's own colours come from its vertices or its shading, and a highlight is
    // white. Gooch shading takes the specular colour for its highlight alone, which white at the power of a surface
    // without a highlight would spread over the whole face, washing its tones out to white: there it has none.
    SurfaceValues values = MaterialValuesOf(rendition);
    values.diffuse = {1, 1, 1};
    if (!gooch || values.glossiness > 1)
        values.specular = {1, 1, 1};
    StoreSurfaceValues(values);

    const bool lit = !rendition.light_list().lights().empty();
    if (!buffer->no_culling() && (lit || gooch || zebra || shadowPass))
        CullByHandedness(rendition);
    else
        SetGlobalStateWord(Devices::ECullMode::None);
    const FillModeScope fill(*this, Record().renderState.fillMode,
                             buffer->wireframe() ? Devices::EFillMode::Wireframe : Devices::EFillMode::Solid);

    const bool colored = (buffer->flags() & ZT_Render_Buffer_Flag::Color) != 0;
    options.bothSides = !(rendition.single_sided() && !IsRenditionTransparent(rendition));
    // Normals serve the lit, Gooch and zebra shadings only. Without lights the buffer shows its own colours, as an
    // unlit shell does: a lit material would find no light of this rendition, only those of an earlier draw or none.
    options.vertexNormals = lit || gooch || zebra || shadowPass;
    options.vertexColors = colored && !shadowPass;
    options.perPixelLighting = rendition.shading_mode() == ZT_Shading_Mode::PerPixel && *m_hostFlags.phong && lit;
    SetGlobalToggle((lit && rendition.shading_mode() != ZT_Shading_Mode::Flat) || options.vertexColors);
    UpdateLights(rendition, LightsPerPass(options));
    if (lit)
        SelectLightPass(0);

    // A depth map takes depths alone, which one pass gives.
    const size_t passes = lit && !shadowPass ? m_lightPasses.Passes().size() : 0;
    if (gooch || zebra || passes <= 1) {
        CacheRenderBuffer(buffer, options);
        // The shadowing pass's batches are drawn before the host moves on to the set's next map.
        if (options.withShadowMap)
            ApplyStateChanges(PendingBufferTable::kAll);
        return true;
    }
    ApplyStateChanges(PendingBufferTable::kAll);
    VX_CachedData* copy = nullptr;
    VX_Buffers* batch = CacheRenderBuffer(buffer, options, &copy, passes);
    if (copy)
        DrawExtraLightPasses(batch, *copy, passes);
    return true;
}

VX_Buffers* VX_Driver::CacheRenderBuffer(const ZT_RenderBuffer& buffer, const VertexOptions& options,
                                         VX_CachedData** built, size_t lightPasses) {
    const ZT_RenderBuffer_Data& data = *buffer;
    const ZT_Rendition& rendition = *options.rendition;
    SetPerVertexColors(options.vertexColors || options.faceColors);

    uint16_t layout = 0;
    uint32_t slot = 0;
    RenderBufferColors colors{rendition.color().argb()};
    std::optional<uint32_t> extraKey;
    if (data.kind() == ZT_Render_Buffer_Kind::Triangles) {
        // A translucent material weakens the colours of a surface, the vertices' and the rendition's alike; a copy
        // of another opacity is stale.
        colors.opacity = IsDrawingShadowMap() ? ZT_RGB32::kOpaque : SurfaceOpacity(rendition);
        layout = ComputeVertexLayoutCode(options, 0);
        const bool textured = (layout & LayoutCode::kTextured2) != 0;
        const bool colored = options.vertexColors || options.faceColors;
        // The shading flag asks for the lit family, which has nothing to light an unlit buffer by.
        slot = data.shading() && options.vertexNormals && !options.ShadowPass()
                   ? (colored ? MaterialKind::kPhongColor : MaterialKind::kPhong) + (textured ? 1 : 0)
                   : SelectMaterialSlot(options, textured, colored);
    } else {
        const bool points = data.kind() == ZT_Render_Buffer_Kind::Points;
        layout = points ? LayoutCode::kConstantColor : LayoutCode::kLineConstantColor;
        if (data.has_constant_color()) {
            // The one-colour materials take their colour from the surface values. The buffer's colour gives red,
            // green and blue alone: the pen's alpha blends it, as it blends a buffer that takes the pen's colour.
            const ZT_RGB32 color = data.color();
            SurfaceValues values = m_surface;
            values.diffuse = {color.r * kByteScale, color.g * kByteScale, color.b * kByteScale};
            values.opacity = rendition.color().a * kByteScale;
            StoreSurfaceValues(values);
            colors.fallback = color.argb();
            slot = data.shading() ? MaterialKind::kSimple : MaterialKind::kVertexOneColor;
        } else {
            slot = data.shading() ? MaterialKind::kSimplePVC : MaterialKind::kVertex;
        }
    }
    VX_Material* material = Material(slot);
    if (!material)
        return nullptr;
    material->Prepare();
    if (material->IsUnusable())
        return nullptr;

    const BatchType type = BatchTypeOf(data.kind());
    const uint64_t key = MakeCacheKey(material->Kind(), material->VertexFlags(), type);
    if ((layout & LayoutCode::kConstantColor) != 0)
        extraKey = WithOpacity(rendition.color(), colors.opacity).argb();
    else if (options.vertexColors || options.faceColors)
        extraKey = colors.opacity;
    VX_CachedData& copy = VX_CachedData::Validate(data, Global().caches, *this, data.serial(), layout, key, extraKey);
    if (built)
        *built = &copy;
    if (copy.IsDedicated()) {
        SetMaterialForBuffers(copy, *material);
        return nullptr;
    }
    VX_Buffers* batch = SharedBatch(*material, type);
    if (!batch)
        return nullptr;

    // A buffer within the device's limits whose vertices the set takes as they are gets a set of its own.
    const DeviceCapabilities& limits = Record().Capabilities();
    const bool fits = static_cast<uint32_t>(std::max(data.vertex_count(), 0)) <= limits.maxVertexCount &&
                      LimitedPrimitives(data) <= limits.maxPrimitiveCount;
    if (fits && !IsDrawingShadowMap()) {
        // Vertices the set takes as they are go straight from the host's arrays; others are converted into it.
        // 16-bit indices that can name the largest 16-bit index are staged as 32-bit ones: copied as they are, they
        // would lose the triangles that name it on Direct3D 11 under Wine.
        const bool reachesStripCut =
            data.has_16bit_indices() && data.vertex_count() > VX_Buffers::kMaxVerticesOf16BitIndices;
        const bool raw = RenderBufferLayoutMatches(batch->FormatBits(), data.flags()) && !reachesStripCut &&
                         (colors.opacity == ZT_RGB32::kOpaque || (data.flags() & ZT_Render_Buffer_Flag::Color) == 0);
        const ZT_RenderBuffer_Data* source = raw ? &data : nullptr;
        auto set = std::make_unique<VX_Buffers>(*batch, static_cast<uint32_t>(std::max(data.index_count(), 0)),
                                                data.vertex_count(), source);
        if (!raw && set->HasEngineBuffers())
            StageRenderBuffer(*set, data, colors);
        if (set->HasEngineBuffers() && set->CommitAndFreeStaging(source)) {
            copy.packed.buffers = std::move(set);
            copy.packed.dedicated = true;
            SetMaterialForBuffers(copy, *material);
            return nullptr;
        }
    }
    // A chunk drawn to make room is drawn in every light pass, as the last one is after the copy.
    AppendRenderBufferVertices(*batch, data, colors, [&](VX_Buffers& set) {
        if (lightPasses > 1)
            DrawExtraLightPasses(&set, copy, lightPasses);
        else
            FlushBuffers(set, true);
    });
    return batch;
}

}  // namespace Brivant::Graphics
