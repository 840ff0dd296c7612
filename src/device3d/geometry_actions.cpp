// The 3D device's 3D primitives. Shells and triangle strips are drawn from the GPU copy kept on the host's geometry:
// a valid copy with buffers of its own is drawn as it stands, any other is packed again into the shared batch of its
// material. Line strips take the same way through line batches; 3D polylines and triangles go through the batch
// writers. Whatever the GPU path refuses is drawn by the host's routine of the primitive.
#include <zarvo/standard_draw.h>

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "base/inline_buffer.h"
#include "batches/batch_acquisition.h"
#include "batches/polyline_batch.h"
#include "batches/triangle_batch.h"
#include "device3d/actions/host_data.h"
#include "device3d/driver_3d.h"
#include "device3d/host_textures.h"
#include "device3d/lights.h"
#include "device3d/material_cache.h"
#include "device3d/mesh_lists.h"
#include "device3d/rendition_compare.h"
#include "device3d/strip_edges.h"

namespace Brivant::Graphics {
namespace {

/// More cutting planes than the programs take send the primitive to the host.
constexpr int32_t kMaxCuttingPlanes = 8;

/// The weight of the thinnest strip edges: a band of one pixel.
constexpr int32_t kThinnestEdgeWeight = 2;

/// By the line weight in whole pixels, up to 25: the dot product of two edge offsets above which their corner is one
/// triangle. Wider lines need the fourth point sooner.
constexpr std::array<float, 26> kEdgeCornerThresholds = {
    0,        0.216506f, 0.992157f, 2.07289f, 3.38886f, 4.90376f, 6.59427f, 8.44375f, 10.4396f,
    12.5717f, 14.8319f,  17.2133f,  19.71f,   22.317f,  25.0297f, 27.8442f, 30.7569f, 33.7646f,
    36.8644f, 40.0537f,  43.3299f,  46.691f,  50.1347f, 53.6591f, 57.2624f, 60.943f};

/// Takes one piece of a strip's edges to the colour triangle batch. The pieces are laid out in the host's device
/// coordinates, which name pixel centres by whole units, while a vertex of the pixel projection lands where its
/// logical offsets put it (half a pixel left of the centre and half a pixel above it without draw order). Each piece
/// is moved by the difference, so that it borders the faces that the camera draws rather than lying a pixel off
/// them on two sides.
void EnqueueEdgePiece(ZT_Renderer_Data* object, int count, const ZT_Point* points, const ZT_RGB32* color) {
    auto& driver = static_cast<VX_Driver&>(*object);
    const VertexPlacement place = driver.Placement();
    InlineBuffer<ZT_Point, 4> moved(static_cast<size_t>(std::max(count, 0)));
    const std::span<ZT_Point> piece = moved.Span();
    for (size_t i = 0; i < piece.size(); ++i)
        piece[i] = place.ToHostPixelCentres(points[i]);
    EnqueueColorPolytriangle(driver, static_cast<uint32_t>(piece.size()), piece.data(), color, false, 0);
}

/// The host hands its geometry by a reference to its own handle; write access through it replaces the host's set by
/// a clone when it is shared, as copy-on-write intends, so that the cached copy stays with the host's geometry.
template <class Handle>
Handle& Writable(const Handle& handle) {
    return const_cast<Handle&>(handle);
}

template <class Data>
bool HasNormals(const Data& data) {
    return !data.vertex_normals().empty() || !data.segment_normals().empty();
}

template <class T>
const T* OrNull(std::span<const T> values) {
    return values.empty() ? nullptr : values.data();
}

/// The corner list of a shell's per-point values: its own, or, without one, the corners' points themselves, since
/// values given one a point belong to the point that each corner names. None when the values are too few for that.
const int32_t* CornerIndices(const ZT_Complex_Segment_Set_Data& data, ZT_Corner_List list, size_t values) {
    const std::span<const int32_t> own = data.corner_list(list);
    if (!own.empty())
        return own.data();
    const std::span<const int32_t> corners = data.connectivity();
    return !corners.empty() && values >= static_cast<size_t>(std::max(data.point_count(), 0)) ? corners.data()
                                                                                              : nullptr;
}

/// Whether values given one a face reach every face of a shell: by its own list by corner, or, without one, one value
/// for each face (run) in turn.
bool FaceValuesReach(const ZT_Complex_Segment_Set_Data& data, ZT_Corner_List list, size_t values) {
    return !data.corner_list(list).empty() ||
           (!data.connectivity().empty() && values >= static_cast<size_t>(std::max(data.polygon_count(), 0)));
}

/// The run (the face) of every corner of a shell, into `runs`.
const int32_t* CornerRuns(const ZT_Complex_Segment_Set_Data& data, std::vector<int32_t>& runs) {
    runs.clear();
    int32_t run = 0;
    for (const int32_t size : data.polygon_sizes()) {
        runs.insert(runs.end(), static_cast<size_t>(std::max(size, 0)), run);
        ++run;
    }
    return runs.size() >= data.connectivity().size() ? runs.data() : nullptr;
}

/// The sources of a point set common to every packer: points in their precision.
template <class Data>
void SetPointSources(VertexPackState<VX_Buffers>& state, const Data& data) {
    state.attributes |= VertexPackState<VX_Buffers>::kPositions;
    state.pointCount = data.point_count();
    state.floatSource = !data.is_double();
    state.floatPoints = OrNull(data.points());
    state.doublePoints = OrNull(data.points_d());
}

/// The coordinates that the current texture record samples by: 2 or 3, or 0 without a record.
int32_t CoordinateCount(const VX_CachedTexture* record) {
    return record ? static_cast<int32_t>(record->coordinateCount) : 0;
}

void CountPrimitive(const DriverStats& stats, DriverStats::PrimitiveCount& count, int32_t points) {
    if (!stats.timer.IsPresented())
        return;
    count.count += 1;
    count.points += points;
}

}  // namespace

// The state every 3D draw brings up to date

void VX_Driver::Apply3DState(const ZT_Rendition& rendition, bool dropTexture) {
    SetProjectionKind(Projection::Camera, rendition.view_serial() != 0);
    Apply3DToggles(rendition);
    UpdateCameraView(rendition);
    if (dropTexture)
        DropTextureRecord();
    ApplyCuttingPlanes(rendition);
}

void VX_Driver::Apply3DToggles(const ZT_Rendition& rendition, bool edgeLead) {
    // A camera's surfaces meet the picture's depth, in a section too.
    EndSectionRunInWindowDepth();
    RedrawIncremental();
    NoteLayerDrawn();
    RenderStateBlock& state = Record().renderState;
    const bool shadowMapSet = m_shadowMapSet && m_shadowMapSet->index != VX_ShadowMapSet::kIdle;
    const bool blend =
        (rendition.face_flags() & ZT_Face_Flag::Blend) != 0 || shadowMapSet || (antiAliasing && *m_hostFlags.drawOrder);
    ChangeRenderState(state.blend, blend);
    SyncDrawOrderFlag();
    ChangeRenderState(state.depthTest, m_drawOrder.enabled || rendition.depth_test());
    // In draw order the depth is the order itself, one step a primitive: a lead there would put the edges before
    // the primitives drawn just after them.
    ChangeDepthBias(std::clamp(rendition.fading(), 0, 255), edgeLead && !m_drawOrder.enabled);
}

void VX_Driver::CullByHandedness(const ZT_Rendition& rendition) {
    double determinant = m_worldMatrix ? Determinant(*m_worldMatrix) : 1;
    if (rendition.handedness() == 1)
        determinant = -determinant;
    const bool reversed = (rendition.face_flags() & ZT_Face_Flag::ReverseCulling) != 0;
    const bool front = reversed ? determinant > 0 : determinant < 0;
    SetGlobalStateWord(front ? Devices::ECullMode::Front : Devices::ECullMode::Back);
}

// Shells and triangle strips

uint32_t LightsPerPass(const VertexOptions& options) {
    if (!options.perPixelLighting)
        return kLightsPerPass;
    const bool translucent =
        (options.rendition && IsRenditionTransparent(*options.rendition)) || options.vertexColors || options.faceColors;
    return translucent ? kLightsPerPass : kLightsPerPixelPass;
}

VX_Buffers* VX_Driver::SharedBatch(VX_Material& material, BatchType type) {
    BufferSet* cache = nullptr;
    return AcquireBatch(*this, cache, type, &material, false, false);
}

void VX_Driver::SetMaterialForBuffers(VX_CachedData& copy, VX_Material& material) {
    VX_Buffers& set = *copy.packed.buffers;
    // The copy's own buffers are drawn at once, while the shared batches draw what they hold when they are flushed:
    // what the host drew before the copy is drawn first, or it would cover the copy wherever no depth test orders the
    // two, and a translucent copy would be blended under it.
    ApplyStateChanges(PendingBufferTable::kAll);
    set.SetMaterial(&material);
    material.Prepare();
    // Readied for each draw as a shared batch is: what the material takes from the driver as the batch draws (the
    // depth that the lit surfaces write into the incremental layer, a buffer's one colour, the shadow's blend) may
    // have changed since the copy was last drawn.
    material.Flush(set);
    set.SubmitDraw();
    material.ApplyDrawState();
    if (m_stats.timer.IsPresented())
        m_stats.counts.cachedDraws += 1;
    if (IsDrawingShadowMap())
        copy.DropDedicatedBuffers();
    else
        copy.SetOwner(this);
}

VX_Material* VX_Driver::SurfaceMaterial(const VertexOptions& options) {
    SetPerVertexColors(options.vertexColors || options.faceColors);
    const bool textured =
        (ComputeVertexLayoutCode(options, CoordinateCount(m_currentTexture)) & LayoutCode::kTextured2) != 0;
    const uint32_t slot = SelectMaterialSlot(options, textured, options.vertexColors || options.faceColors);
    VX_Material* material =
        slot == MaterialKind::kAsset ? VX_MaterialCache::Acquire(*this, *options.rendition) : Material(slot);
    if (!material)
        return nullptr;
    material->Prepare();
    return material->IsUnusable() ? nullptr : material;
}

template <class Set>
VX_Buffers* VX_Driver::BuildCachedSurface(const Set& set, const VertexOptions& options, bool polygons,
                                          VX_CachedData** built) {
    VX_Material* material = SurfaceMaterial(options);
    if (!material)
        return nullptr;
    const uint16_t layout = ComputeVertexLayoutCode(options, CoordinateCount(m_currentTexture));

    const bool constantColor = (layout & LayoutCode::kConstantColor) != 0;
    const ZT_Rendition& rendition = *options.rendition;
    // A translucent material weakens the colours packed, the pen's and the vertices' alike; a copy of other colours,
    // or of another opacity, is stale.
    const uint8_t opacity = options.ShadowPass() ? ZT_RGB32::kOpaque : SurfaceOpacity(rendition);
    const uint64_t key = MakeCacheKey(material->Kind(), material->VertexFlags(), BatchType::Triangles);

    // A list made natural renews the stamp, so it is made before the copy is tested.
    if (set->connectivity().empty())
        Writable(set).Detach().set_natural_connectivity(ZT_Connectivity_Kind::Tristrip);
    const auto& data = *set;
    // A shell's colours too few for its corners leave them the pen's colour, which the copy then holds as well.
    bool penColored = constantColor;
    if constexpr (std::is_same_v<Set, ZT_Shell>) {
        penColored =
            penColored ||
            (options.vertexColors && !CornerIndices(data, ZT_Corner_List::Color, data.vertex_colors().size())) ||
            (options.faceColors && !FaceValuesReach(data, ZT_Corner_List::FaceColor, data.segment_colors().size()));
    }
    std::optional<uint32_t> extraKey;
    if (penColored)
        extraKey = WithOpacity(rendition.color(), opacity).argb();
    else if (options.vertexColors || options.faceColors)
        extraKey = opacity;
    VX_CachedData& copy = VX_CachedData::Validate(data, Global().caches, *this, data.serial(), layout, key, extraKey);
    if (built)
        *built = &copy;
    if (copy.IsDedicated()) {
        SetMaterialForBuffers(copy, *material);
        return nullptr;
    }

    VX_Buffers* batch = SharedBatch(*material, BatchType::Triangles);
    if (!batch)
        return nullptr;
    VertexPackState<VX_Buffers> state;
    InitVertexPackState(state, options.bothSides, batch);
    SetPointSources(state, data);
    state.connectivity = data.connectivity().data();
    if constexpr (std::is_same_v<Set, ZT_Tristrip>)
        state.keepTesting = (data.flags() & ZT_Vertex_Set_Flag::ConsistentlyWound) == 0;

    const bool lightingWithoutNormals =
        options.ShadowPass() || options.gooch || options.zebra || options.perPixelLighting;
    if (options.vertexNormals) {
        state.vertexNormals = OrNull(data.vertex_normals());
        state.attributes |= VertexPackState<VX_Buffers>::kNormals;
    } else if (options.faceNormals) {
        state.faceNormals = OrNull(data.segment_normals());
        state.attributes |= VertexPackState<VX_Buffers>::kNormals;
        ++state.perFaceAttributes;
    } else if (lightingWithoutNormals) {
        state.computeNormals = true;
        ++state.perFaceAttributes;
    }
    // The rendition's colour is also what a corner takes whose colours are too few for it to be given one.
    if (!options.ShadowPass())
        state.constantColor = rendition.color();
    state.opacity = opacity;
    if (options.vertexColors) {
        state.vertexColors = OrNull(data.vertex_colors());
        state.attributes |= VertexPackState<VX_Buffers>::kColors;
    } else if (options.faceColors) {
        state.faceColors = OrNull(data.segment_colors());
        state.attributes |= VertexPackState<VX_Buffers>::kColors;
        ++state.perFaceAttributes;
    }
    if (options.textureCoordinates && (layout & LayoutCode::kTextured3) != 0) {
        // A cube map is looked up by direction: the points themselves are its coordinates.
        m_pointCoordinates.resize(static_cast<size_t>(data.point_count()));
        for (size_t point = 0; point < m_pointCoordinates.size(); ++point) {
            if (data.is_double()) {
                const ZT_Point_D& p = data.points_d()[point];
                m_pointCoordinates[point] = {float(p.x), float(p.y), float(p.z)};
            } else {
                const ZT_Point& p = data.points()[point];
                m_pointCoordinates[point] = {p.x, p.y, p.z};
            }
        }
        state.textures[0] = {.parameters = m_pointCoordinates.data(), .kind = 3, .width = 1};
        if constexpr (std::is_same_v<Set, ZT_Shell>)
            state.textureIndices[0] = data.connectivity().data();
    } else if (options.textureCoordinates && !options.gooch && !options.zebra) {
        state.textures[0] = {.parameters = OrNull(data.vertex_parameters()),
                             .kind = static_cast<uint32_t>(std::max(CoordinateCount(m_currentTexture), 2)),
                             .width = std::max(data.parameter_width(), 1)};
        if constexpr (std::is_same_v<Set, ZT_Shell>) {
            const size_t perPoint = static_cast<size_t>(std::max(data.parameter_width(), 1));
            state.textureIndices[0] =
                CornerIndices(data, ZT_Corner_List::Texture0, data.vertex_parameters().size() / perPoint);
        }
    }
    if constexpr (std::is_same_v<Set, ZT_Shell>) {
        state.polygonCount = data.polygon_count();
        state.polygonSizes = data.polygon_sizes().data();
        state.normalIndices = CornerIndices(data, ZT_Corner_List::Normal, data.vertex_normals().size());
        // Values given one a face, without a list by corner, belong to the face (the run) of each corner.
        std::optional<const int32_t*> runs;
        const auto faceIndices = [&](ZT_Corner_List list, size_t values) -> const int32_t* {
            const std::span<const int32_t> own = data.corner_list(list);
            if (!own.empty())
                return own.data();
            if (!FaceValuesReach(data, list, values))
                return nullptr;
            if (!runs)
                runs = CornerRuns(data, m_cornerFaces);
            return *runs;
        };
        state.faceNormalIndices = faceIndices(ZT_Corner_List::FaceNormal, data.segment_normals().size());
        state.colorIndices = CornerIndices(data, ZT_Corner_List::Color, data.vertex_colors().size());
        state.faceColorIndices = faceIndices(ZT_Corner_List::FaceColor, data.segment_colors().size());
        state.pointCount = static_cast<int32_t>(data.connectivity().size());
    }

    const bool forceShared = options.ShadowPass();
    if (polygons) {
        if constexpr (std::is_same_v<Set, ZT_Shell>)
            PackPolygonListVertices(state, copy.packed, forceShared);
    } else {
        PackStripListVertices(state, copy.packed, forceShared);
    }
    if (copy.IsDedicated()) {
        SetMaterialForBuffers(copy, *material);
        batch = nullptr;
    } else if (state.target != batch || state.vertexCount == 0) {
        // Nothing reached the shared batch: its own set failed, or there was nothing to write.
        batch = nullptr;
    }
    if (options.withShadowMap)
        ApplyStateChanges(PendingBufferTable::kAll);
    return batch;
}

void VX_Driver::SelectLightPass(size_t pass) {
    m_lightPasses.SetCurrent(pass);
    if (!m_drawContext)
        return;
    m_drawContext.Update([scheme = Ref<Devices::GraphicScheme>(m_lightPasses.Current())](
                             Devices::ADrawContext& context) { context.GlobalGraphicScheme(scheme); });
}

void VX_Driver::DrawExtraLightPasses(VX_Buffers* batch, VX_CachedData& copy, size_t passes) {
    VX_Buffers* set = batch ? batch : (copy.IsDedicated() ? copy.packed.buffers.get() : nullptr);
    if (!set)
        return;
    // The dedicated copy was drawn for the first pass when it was built; the shared batch draws it now.
    if (batch)
        batch->Flush();
    RenderStateBlock& state = Record().renderState;
    state.blend = true;
    state.sourceBlend = Devices::EBlend::SourceAlpha;
    state.destinationBlend = Devices::EBlend::One;
    // The passes add light to the colour only: the depth that the first pass left in a second target stays.
    state.blendFirstTargetOnly = true;
    for (size_t pass = 1; pass < passes; ++pass) {
        SelectLightPass(pass);
        set->SubmitDraw();
    }
    state.sourceBlend = Devices::EBlend::SourceAlpha;
    state.destinationBlend = Devices::EBlend::InverseSourceAlpha;
    state.blendFirstTargetOnly = false;
    SelectLightPass(0);
    // What the passes posted reads the staging's engine buffers: the next fill takes others.
    if (batch)
        FlushBuffers(*batch, false);
}

VX_Buffers* VX_Driver::BuildCachedPolygonList(const ZT_Shell& shell, const VertexOptions& options) {
    return BuildCachedSurface(shell, options, true);
}

VX_Buffers* VX_Driver::BuildCachedStripList(const ZT_Tristrip& strip, const VertexOptions& options) {
    return BuildCachedSurface(strip, options, false);
}

template <class Set>
bool VX_Driver::DrawCachedSurface(const Set& set, const ZT_Rendition& rendition) {
    if (!set || set->point_count() < 3)
        return true;
    const auto& data = *set;
    const bool normals = HasNormals(data);
    const ZT_Shader_Kind kind = rendition.shader().kind();
    const bool gooch = kind == ZT_Shader_Kind::Gooch;
    const bool zebra = kind == ZT_Shader_Kind::Zebra;
    const bool renditionMaterial = kind == ZT_Shader_Kind::Textured && HasTexturedMaterial(rendition) && normals;
    // Textured: the surface has coordinates and its material a texture, the host's or the rendition's own. The
    // rendition's own material samples its texture itself; a host texture is bound when the engine can sample it
    // as the host means it. Any other draw leaves no texture record current.
    const bool textured =
        !data.vertex_parameters().empty() && (SurfaceTexture(rendition) != nullptr || HasTexturedMaterial(rendition));
    const bool bindable = textured && !renditionMaterial && BindTextureForDraw(rendition, normals);
    if (!bindable)
        SetTextureTransform(nullptr);
    if (rendition.face_mode() != ZT_Face_Mode::Solid || rendition.cutting_planes().count() > kMaxCuttingPlanes ||
        (textured && !bindable && !renditionMaterial) || (gooch && !*m_hostFlags.gooch) ||
        kind == ZT_Shader_Kind::Programmable)
        return false;

    Apply3DState(rendition);
    const bool shadowPass = IsDrawingShadowMap();
    // A texture that cannot be made leaves the surface to the host.
    if (bindable && !shadowPass && !BindHostTexture(rendition)) {
        SetTextureTransform(nullptr);
        return false;
    }
    const bool lit = !rendition.light_list().lights().empty();
    bool vertexColors = false;
    bool faceColors = false;
    if (!shadowPass) {
        ValidateVertexColors(Writable(set));
        const bool vertexColorsIgnored = (rendition.face_flags() & ZT_Face_Flag::IgnoreVertexColors) != 0;
        // The faces' colours count where the vertices have none, or the rendition ignores theirs.
        if (set->vertex_colors().empty() || vertexColorsIgnored)
            ValidateSegmentColors(Writable(set));
        vertexColors = !set->vertex_colors().empty() && !vertexColorsIgnored;
        faceColors = !set->segment_colors().empty() && (rendition.face_flags() & ZT_Face_Flag::IgnoreFaceColors) == 0;
        if (normals || gooch || zebra)
            SetMaterialValues(rendition);
    }
    const bool culled = (lit && normals) || gooch || zebra || shadowPass;
    if (culled)
        CullByHandedness(rendition);
    else
        SetGlobalStateWord(Devices::ECullMode::None);

    VertexOptions options{.gooch = gooch, .zebra = zebra, .renditionMaterial = renditionMaterial};
    options.rendition = &rendition;
    options.intoShadowMap = m_shadowMapTarget != nullptr;
    options.withShadowMap = shadowPass && !options.intoShadowMap;
    // Each face goes twice, the first time turned away, only where culling keeps one copy of it: unculled, the one
    // copy shows from either side, and a second would blend a translucent face twice over itself.
    const bool bothSides = culled && !(rendition.single_sided() && normals && !IsRenditionTransparent(rendition));
    // Flat shading lights a face by its own normal when the set gives one. A set with normals at its vertices alone
    // keeps them: they orient its faces and light them, the programs holding the leading vertex's normal across each
    // face while smooth shading is off.
    const bool flat = rendition.shading_mode() == ZT_Shading_Mode::Flat;
    const bool vertexNormals = !set->vertex_normals().empty() && (!flat || set->segment_normals().empty());
    const bool faceNormals = !vertexNormals && !set->segment_normals().empty();
    const auto setNormalOption = [&] {
        options.vertexNormals = options.vertexNormals || vertexNormals;
        options.faceNormals = !options.vertexNormals && faceNormals;
    };
    if (options.ShadowPass()) {
        options.bothSides = bothSides;
        setNormalOption();
        m_shadowNormals = normals;
    } else {
        if (renditionMaterial) {
            options.textureCoordinates = !set->vertex_parameters().empty();
        } else if (bindable && m_currentTexture) {
            options.textureCoordinates = true;
            // A cube map's coordinates are the points, lit by the vertex normals' layout.
            options.vertexNormals = m_currentTexture->coordinateCount == 3;
        }
        if (lit || gooch || zebra) {
            options.bothSides = bothSides;
            setNormalOption();
        }
        options.vertexColors = vertexColors;
        options.faceColors = !vertexColors && faceColors;
    }
    options.perPixelLighting = rendition.shading_mode() == ZT_Shading_Mode::PerPixel && *m_hostFlags.phong && normals &&
                               lit && !renditionMaterial;

    // Without a material for the draw the host draws it, as it does whatever this path refuses; a shadow map goes
    // without it.
    if (!SurfaceMaterial(options))
        return shadowPass;
    SetGlobalToggle((lit && rendition.shading_mode() != ZT_Shading_Mode::Flat) || options.vertexColors);
    if (normals)
        UpdateLights(rendition, LightsPerPass(options));
    // A surface without lights leaves the light passes as they are.
    if (normals && lit)
        SelectLightPass(0);
    // Surfaces without lights are drawn once, whatever passes the last lit one left.
    // A shadow map takes depths alone, which one pass gives.
    const size_t passes = normals && lit && !shadowPass ? m_lightPasses.Passes().size() : 0;
    if (passes > 1 && !gooch && !zebra) {
        ApplyStateChanges(PendingBufferTable::kAll);
        VX_CachedData* copy = nullptr;
        VX_Buffers* batch = BuildCachedSurface(set, options, std::is_same_v<Set, ZT_Shell>, &copy);
        if (copy)
            DrawExtraLightPasses(batch, *copy, passes);
    } else {
        BuildCachedSurface(set, options, std::is_same_v<Set, ZT_Shell>);
    }
    return true;
}

bool VX_Driver::DrawCachedShell(const ZT_Shell& shell, const ZT_Rendition& rendition) {
    return DrawCachedSurface(shell, rendition);
}

bool VX_Driver::DrawCachedTristrip(const ZT_Tristrip& strip, const ZT_Rendition& rendition) {
    return DrawCachedSurface(strip, rendition);
}

// Line strips

void VX_Driver::DrawCachedLineStrip(const ZT_Linestrip& strip, const VertexOptions& options) {
    VX_Material* material = Material(MaterialKind::kVertex);
    if (!material)
        return;
    material->Prepare();
    if (material->IsUnusable())
        return;
    const ZT_Rendition& rendition = *options.rendition;
    const uint16_t layout = options.vertexColors    ? LayoutCode::kLineVertexColors
                            : options.segmentColors ? LayoutCode::kLineSegmentColors
                                                    : LayoutCode::kLineConstantColor;
    const std::optional<uint32_t> extraKey =
        layout == LayoutCode::kLineConstantColor ? std::optional(rendition.color().argb()) : std::optional<uint32_t>();
    const uint64_t key = MakeCacheKey(material->Kind(), material->VertexFlags(), BatchType::Lines);

    // Lists that arrive without connectivity are joined as one polyline.
    if (strip->connectivity().empty())
        Writable(strip).Detach().set_natural_connectivity(ZT_Connectivity_Kind::Polyline);
    const ZT_Segment_Set_Data& data = *strip;
    if (data.connectivity().empty())
        return;
    VX_CachedData& copy = VX_CachedData::Validate(data, Global().caches, *this, data.serial(), layout, key, extraKey);
    if (copy.IsDedicated()) {
        SetMaterialForBuffers(copy, *material);
        return;
    }
    VX_Buffers* batch = SharedBatch(*material, BatchType::Lines);
    if (!batch)
        return;
    VertexPackState<VX_Buffers> state;
    state.target = batch;
    SetPointSources(state, data);
    state.connectivity = data.connectivity().data();
    state.constantColor = rendition.color();
    if (options.vertexColors) {
        state.vertexColors = OrNull(data.vertex_colors());
        state.attributes |= VertexPackState<VX_Buffers>::kColors;
    } else if (options.segmentColors) {
        state.segmentColors = OrNull(data.segment_colors());
        state.perSegmentColors = 1;
        state.attributes |= VertexPackState<VX_Buffers>::kColors;
    }
    PackFaceListVertices(state, copy.packed, options.ShadowPass());
    if (copy.IsDedicated())
        SetMaterialForBuffers(copy, *material);
}

// The host's records

void VX_Driver::draw_3d_shell(const ZT_Rendition& rendition, const ZT_Shell& shell) {
    CountPrimitive(m_stats, m_stats.counts.shells, shell ? shell->point_count() : 0);
    if (!VX_Global::IsEnabled() || Record().resourcesReleased || (shell && !ShellListsStayWithin(*shell)))
        return;
    m_consolidation.FlushBeforeShadowing();
    m_consolidation.FlushBeforeTranslucent(rendition, [&] { return shell && HasTranslucentOwnColors(*shell); });
    if (DrawCachedShell(shell, rendition))
        return;
    if (rendition.shading_mode() != ZT_Shading_Mode::PerPixel) {
        ZD_Standard_Draw_3D_Shell(*this, rendition, shell);
        return;
    }
    // The host lights nothing at every pixel; it shades smoothly instead.
    ZT_Rendition smooth = rendition;
    smooth.set_shading_mode(ZT_Shading_Mode::Smooth);
    ZD_Standard_Draw_3D_Shell(*this, smooth, shell);
}

void VX_Driver::draw_3d_tristrip(const ZT_Rendition& rendition, const ZT_Tristrip& strip) {
    if (!VX_Global::IsEnabled() || Record().resourcesReleased)
        return;
    CountPrimitive(m_stats, m_stats.counts.triangleStrips, strip ? strip->point_count() : 0);
    if (strip && (!StripListStaysWithin(*strip, StripList::Triangles) || !PointValuesStayWithin(*strip)))
        return;
    if ((rendition.face_flags() & ZT_Face_Flag::Edges) != 0) {
        DrawEdgesOfStrip(rendition, strip);
        return;
    }
    StripWrapper<ZT_Tristrip> wrapper(strip);
    m_consolidation.Add(rendition, wrapper);
}

void VX_Driver::DrawEdgesOfStrip(const ZT_Rendition& rendition, const ZT_Tristrip& strip) {
    // Edges are seen, not cast: a shadow map takes none.
    if (IsDrawingShadowMap() || !strip)
        return;
    // Translucent edges blend over the strips that consolidation holds, as over those drawn before them.
    m_consolidation.FlushBeforeTranslucent(rendition);
    // Each edge is a band on the outer side of its triangle, half the weight wide: one narrower than two pixels
    // would fall between the pixels' centres and come and go along the edge, so edges are never drawn thinner.
    const int32_t weight = std::max(rendition.line_weight(), kThinnestEdgeWeight);
    const StripEdgeParams params{
        .object = this,
        .rendition = &rendition,
        .color = rendition.color(),
        .halfWidth = static_cast<float>(weight) / 2,
        .cornerThreshold = kEdgeCornerThresholds[std::min<size_t>(weight, kEdgeCornerThresholds.size() - 1)],
        .begin = [](ZT_Renderer_Data*, int) {},
        .polygon = &EnqueueEdgePiece,
    };
    // Edge pieces are laid out in window pixels.
    SetProjectionKind(Projection::Pixel, rendition.view_serial() >= 1);
    Apply3DToggles(rendition, /*edgeLead=*/true);
    UpdateViewMatrices(rendition);
    // The view may have been applied already, by a pen of it with another clip rectangle.
    SyncClipState(rendition);
    if (m_drawOrder.enabled && (m_drawOrder.depth -= DrawOrder::kStep) < 0)
        flush(true);
    SetGlobalStateWord(Devices::ECullMode::None);
    ClearClippingPlanes();
    DrawStripEdges(params, Writable(strip));
}

void VX_Driver::draw_3d_linestrip(const ZT_Rendition& rendition, const ZT_Linestrip& strip) {
    if (IsDrawingShadowMap() || !VX_Global::IsEnabled() || Record().resourcesReleased || !strip ||
        strip->point_count() < 2)
        return;
    CountPrimitive(m_stats, m_stats.counts.lineStrips, strip->point_count());
    if (!StripListStaysWithin(*strip, StripList::Polylines) || !PointValuesStayWithin(*strip))
        return;
    const bool takes = rendition.line_pattern() < 1 && rendition.line_weight() < 2 &&
                       rendition.cutting_planes().count() <= kMaxCuttingPlanes &&
                       rendition.shader().kind() != ZT_Shader_Kind::Programmable && strip->vertex_normals().empty() &&
                       strip->vertex_parameters().empty() && strip->segment_normals().empty();
    if (!takes) {
        ZD_Standard_Draw_3D_Linestrip(*this, rendition, strip);
        return;
    }
    ValidateVertexColors(Writable(strip));
    if (strip->vertex_colors().empty())
        ValidateSegmentColors(Writable(strip));
    StripWrapper<ZT_Linestrip> wrapper(strip);
    m_consolidation.Add(rendition, wrapper);
}

namespace {

/// Whether the engine path takes a 3D polyline or polytriangle of this rendition.
bool TakesThinSolid(const ZT_Rendition& rendition) {
    return rendition.line_pattern() < 1 && rendition.line_weight() < 2 &&
           rendition.cutting_planes().count() <= kMaxCuttingPlanes &&
           rendition.shader().kind() != ZT_Shader_Kind::Programmable;
}

}  // namespace

void VX_Driver::draw_3d_polyline(const ZT_Rendition& rendition, const ZT_Point_Set& points) {
    if (IsDrawingShadowMap() || !VX_Global::IsEnabled() || Record().resourcesReleased || !points ||
        points->point_count() < 2)
        return;
    CountPrimitive(m_stats, m_stats.counts.polylines, points->point_count());
    m_consolidation.FlushBeforeTranslucent(rendition);
    if (!TakesThinSolid(rendition)) {
        ZD_Standard_Draw_3D_Polyline(*this, rendition, points);
        return;
    }
    Apply3DState(rendition);
    SetGlobalToggle(false);
    const ZT_RGB32 color = rendition.color();
    const auto count = static_cast<uint32_t>(points->point_count());
    if (points->is_double())
        EnqueuePolyline(*this, count, points->points_d().data(), &color, 0);
    else
        EnqueuePolyline(*this, count, points->points().data(), &color, 0);
}

void VX_Driver::draw_3d_polytriangle(const ZT_Rendition& rendition, const ZT_Point_Set& points) {
    if (IsDrawingShadowMap() || !VX_Global::IsEnabled() || Record().resourcesReleased || !points)
        return;
    CountPrimitive(m_stats, m_stats.counts.polytriangles, points->point_count());
    if (points->point_count() < 3)
        return;
    m_consolidation.FlushBeforeTranslucent(rendition);
    if (rendition.face_mode() != ZT_Face_Mode::Solid || rendition.cutting_planes().count() > kMaxCuttingPlanes) {
        ZD_Standard_Draw_3D_Polytriangle(*this, rendition, points);
        return;
    }
    Apply3DState(rendition);
    SetGlobalStateWord(Devices::ECullMode::None);
    const ZT_RGB32 color = rendition.color();
    const auto count = static_cast<uint32_t>(points->point_count());
    if (points->is_double())
        EnqueueColorPolytriangle(*this, count, points->points_d().data(), &color, false, 0);
    else
        EnqueueColorPolytriangle(*this, count, points->points().data(), &color, false, 0);
}

}  // namespace Brivant::Graphics
