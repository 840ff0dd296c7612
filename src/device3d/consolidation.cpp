#include "device3d/consolidation.h"

#include <qrn/matrix.h>
#include <zarvo/standard_draw.h>

#include <algorithm>
#include <type_traits>
#include <utility>

#include "base/restore_on_exit.h"
#include "device3d/driver_3d.h"
#include "device3d/lights.h"
#include "device3d/mesh_lists.h"
#include "device3d/rendition_compare.h"
#include "device3d/view_bridge.h"

namespace Brivant::Graphics {
namespace {

namespace Attribute = StripAttribute;

/// Fewer points make no primitive of the kind.
int32_t MinimumPoints(StripKind kind) {
    return kind == StripKind::Triangles ? 3 : 2;
}

/// What one array of a strip holds, in the units of its batch array.
struct StripCounts {
    int32_t points = 0;
    int32_t connectivity = 0;
    int32_t faceNormals = 0;
    int32_t faces = 0;
};

/// A strip's list as a batch takes it: up to its end, without whatever the host handed after that.
std::span<const int32_t> OwnList(const ZT_Segment_Set_Data& data, StripKind kind) {
    return StripListEntries(data, kind == StripKind::Triangles ? StripList::Triangles : StripList::Polylines);
}

/// The faces that a strip's own list names: its largest face + 1. Values a face beyond them belong to no face of the
/// strip, and the batch takes these alone, so that the next strip's faces, raised by this count, meet their values.
int32_t FacesNamed(std::span<const int32_t> list, StripKind kind) {
    const size_t leading = kind == StripKind::Triangles ? 2 : 1;
    int32_t largestFace = -1;
    size_t at = 0;
    while (at < list.size()) {
        at += leading;
        while (at + 1 < list.size()) {
            const int32_t point = list[at];
            const int32_t face = list[at + 1];
            largestFace = std::max(largestFace, face < 0 ? ~face : face);
            at += 2;
            if (point < 0)
                break;
        }
    }
    return largestFace + 1;
}

StripCounts CountsOf(const ZT_Segment_Set_Data& data, StripKind kind) {
    const std::span<const int32_t> list = OwnList(data, kind);
    const int32_t faces = FacesNamed(list, kind);
    return {.points = data.point_count(),
            .connectivity = static_cast<int32_t>(list.size()),
            .faceNormals = faces,
            .faces = faces};
}

/// A normal carried by the inverse transpose of the point transform, through its upper 3 x 3 block alone: a normal has
/// no position, and no w to divide by. The point transform is built with the first matrix's adjoint, its inverse
/// times its determinant d; points shed d when they divide by w, so normals are scaled back by d here. Without that a
/// scaled first matrix would shrink them and a mirroring one turn them round.
struct NormalTransform {
    NormalTransform(const ZT_Matrix& points, const ZT_Matrix& first) : m(MakeDevMatrix(points.elements())) {
        m.Invert();
        m.Transpose();
        const auto d = static_cast<float>(Determinant(MakeDevMatrix(first.elements())));
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column)
                m.m[row][column] *= d;
        }
    }
    ZT_Vector operator()(const ZT_Vector& v) const {
        return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
                v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
                v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
    }

    QRN::Objects::ADevMatrix m;
};

}  // namespace

bool HasTranslucentOwnColors(const ZT_Segment_Set_Data& data) {
    const auto translucent = [](const auto& colors) {
        return std::ranges::any_of(colors, [](const auto& color) {
            if constexpr (std::is_same_v<std::decay_t<decltype(color)>, ZT_RGBA>)
                return !color.rgb32().is_opaque();
            else
                return !color.is_opaque();
        });
    };
    return translucent(data.vertex_colors()) || translucent(data.vertex_rgba()) || translucent(data.segment_colors()) ||
           translucent(data.segment_rgba());
}

// The wrapper

template <class Strip>
StripKind StripWrapper<Strip>::Kind() const {
    return std::is_same_v<Strip, ZT_Tristrip> ? StripKind::Triangles : StripKind::Lines;
}

template <class Strip>
uint64_t StripWrapper<Strip>::AttributeMask() {
    if (m_mask != 0)
        return m_mask;
    const ZT_Segment_Set_Data& data = *m_strip;
    const bool parameters = !data.vertex_parameters().empty();
    if (parameters && (data.parameter_width() < 1 || data.parameter_width() > Attribute::kMaxParameterWidth))
        return 0;
    const auto bit = [](bool present, uint64_t value) { return present ? value : 0; };
    m_mask = bit(!data.points().empty(), Attribute::kFloatPoints) |
             bit(!data.points_d().empty(), Attribute::kDoublePoints) |
             bit(!data.vertex_colors().empty(), Attribute::kColors) |
             bit(!data.vertex_rgba().empty(), Attribute::kRgbaColors) |
             bit(!data.vertex_normals().empty(), Attribute::kNormals) |
             bit(!data.connectivity().empty(), Attribute::kConnectivity) |
             bit(!data.segment_normals().empty(), Attribute::kFaceNormals) |
             bit(!data.segment_colors().empty(), Attribute::kFaceColors) |
             bit(!data.segment_rgba().empty(), Attribute::kFaceRgbaColors) | bit(parameters, Attribute::kParameters);
    if (parameters)
        m_mask |= static_cast<uint64_t>(data.parameter_width()) << Attribute::kParameterWidthShift;
    if ((data.flags() & ZT_Vertex_Set_Flag::ConsistentlyWound) != 0)
        m_mask |= Attribute::kConsistentlyWound;
    return m_mask;
}

template <class Strip>
bool StripWrapper<Strip>::IsConsolidatable(GeometryConsolidationManager&) {
    // An empty handle is a strip of no points and no list, which is drawn at once as one: as nothing.
    if (!m_strip)
        return false;
    const ZT_Segment_Set_Data& data = *m_strip;
    // A strip too short for one primitive would leave a batch without points to draw.
    const int32_t points = data.point_count();
    if (points > kMaxConsolidatedPoints || points < MinimumPoints(Kind()) || OwnList(data, Kind()).empty())
        return false;
    return AttributeMask() != 0;
}

template <class Strip>
bool StripWrapper<Strip>::Draw(GeometryConsolidationManager& manager, const ZT_Rendition& rendition) {
    if constexpr (std::is_same_v<Strip, ZT_Tristrip>)
        return manager.DrawTristrip(rendition, m_strip);
    else
        return manager.DrawLinestrip(rendition, m_strip);
}

template class StripWrapper<ZT_Tristrip>;
template class StripWrapper<ZT_Linestrip>;

// The batch

template <class Strip>
StripKind ConsolidatedStrip<Strip>::Kind() const {
    return std::is_same_v<Strip, ZT_Tristrip> ? StripKind::Triangles : StripKind::Lines;
}

template <class Strip>
int32_t ConsolidatedStrip<Strip>::UsedPoints() const {
    if (m_points.Exists())
        return m_points.used;
    return m_pointsD.Exists() ? m_pointsD.used : 0;
}

template <class Strip>
int32_t ConsolidatedStrip<Strip>::ParameterWidth() const {
    return static_cast<int32_t>((m_mask >> Attribute::kParameterWidthShift) & 0xF);
}

template <class Strip>
bool ConsolidatedStrip<Strip>::Accepts(const ZT_Rendition* rendition, GeometryWrapper& strip) {
    if (strip.Kind() != Kind())
        return false;
    if (rendition && m_renditionCurrent && !AreRenditionsConsolidatable(*rendition, *m_rendition))
        return false;
    return m_mask == 0 || strip.AttributeMask() == m_mask;
}

template <class Strip>
void ConsolidatedStrip<Strip>::InitLayout(uint64_t mask) {
    const auto allocate = [mask](auto& column, uint64_t bit, size_t capacity) {
        if (mask & bit)
            column.Allocate(capacity);
    };
    allocate(m_points, Attribute::kFloatPoints, kBatchPoints);
    allocate(m_pointsD, Attribute::kDoublePoints, kBatchPoints);
    allocate(m_colors, Attribute::kColors, kBatchPoints);
    allocate(m_rgba, Attribute::kRgbaColors, kBatchPoints);
    allocate(m_normals, Attribute::kNormals, kBatchPoints);
    allocate(m_connectivity, Attribute::kConnectivity, kBatchConnectivity);
    allocate(m_faceNormals, Attribute::kFaceNormals, kBatchFaces);
    allocate(m_faceColors, Attribute::kFaceColors, kBatchFaces);
    allocate(m_faceRgba, Attribute::kFaceRgbaColors, kBatchFaces);
    allocate(m_parameters, Attribute::kParameters, size_t{kBatchPoints} * static_cast<size_t>(ParameterWidth()));
}

template <class Strip>
void ConsolidatedStrip<Strip>::Reset(bool release) {
    m_renditionCurrent = false;
    m_faceOffset = 0;
    const auto reset = [release](auto& column) {
        if (release)
            column.Free();
        column.used = 0;
    };
    reset(m_points);
    reset(m_pointsD);
    reset(m_colors);
    reset(m_rgba);
    reset(m_normals);
    reset(m_connectivity);
    reset(m_faceNormals);
    reset(m_faceColors);
    reset(m_faceRgba);
    reset(m_parameters);
}

template <class Strip>
bool ConsolidatedStrip<Strip>::CanAccept(GeometryWrapper& strip) {
    if (strip.Kind() != Kind() || m_mask == 0)
        return false;
    if (!m_points.Exists() && !m_pointsD.Exists())
        InitLayout(m_mask);
    const StripCounts counts = CountsOf(strip.Data(), Kind());
    const auto fits = [&](const auto& column, uint64_t bit, int32_t count) {
        return (m_mask & bit) == 0 || count <= column.Remaining();
    };
    const int32_t parameterRoom = kBatchPoints - m_parameters.used;
    return fits(m_points, Attribute::kFloatPoints, counts.points) &&
           fits(m_pointsD, Attribute::kDoublePoints, counts.points) &&
           fits(m_colors, Attribute::kColors, counts.points) && fits(m_rgba, Attribute::kRgbaColors, counts.points) &&
           fits(m_normals, Attribute::kNormals, counts.points) &&
           ((m_mask & Attribute::kParameters) == 0 || counts.points <= parameterRoom) &&
           fits(m_connectivity, Attribute::kConnectivity, counts.connectivity) &&
           fits(m_faceNormals, Attribute::kFaceNormals, counts.faceNormals) &&
           fits(m_faceColors, Attribute::kFaceColors, counts.faces) &&
           fits(m_faceRgba, Attribute::kFaceRgbaColors, counts.faces);
}

template <class Strip>
bool ConsolidatedStrip<Strip>::Append(const ZT_Rendition& rendition, GeometryWrapper& strip) {
    const uint64_t mask = strip.AttributeMask();
    if (m_mask != 0 && m_mask != mask) {
        Draw(true);
        strip.Draw(m_manager, rendition);
        return false;
    }
    m_mask = mask;
    if (!CanAccept(strip)) {
        if (m_rendition) {
            Draw(false);
            if (CanAccept(strip))
                return Append(rendition, strip);
        }
        strip.Draw(m_manager, rendition);
        return false;
    }
    if (!m_renditionCurrent) {
        m_rendition = rendition;
        m_renditionCurrent = true;
    }
    if (!m_points.Exists() && !m_pointsD.Exists())
        InitLayout(m_mask);
    CopyArrays(rendition, strip.Data());
    return true;
}

template <class Strip>
void ConsolidatedStrip<Strip>::CopyArrays(const ZT_Rendition& rendition, const ZT_Segment_Set_Data& data) {
    const int32_t pointOffset = UsedPoints();
    const ZT_Matrix& first = m_rendition->modelling_matrix();
    const bool carried = pointOffset > 0 && !IsSameMatrix(rendition.modelling_matrix(), first);
    const ZT_Matrix carry = carried ? MatrixProduct(rendition.modelling_matrix(), MatrixAdjoint(first)) : ZT_Matrix();
    const std::optional<NormalTransform> normals =
        carried ? std::optional(NormalTransform(carry, first)) : std::nullopt;

    if (m_points.Exists()) {
        const int32_t start = m_points.used;
        m_points.Push(data.points());
        if (carried) {
            for (int32_t i = start; i < m_points.used; ++i)
                m_points.values[i] = carry.transform(m_points.values[i]);
        }
    }
    if (m_pointsD.Exists()) {
        const int32_t start = m_pointsD.used;
        m_pointsD.Push(data.points_d());
        if (carried) {
            // Carried double points pass through single precision on their way back.
            for (int32_t i = start; i < m_pointsD.used; ++i) {
                const ZT_Point_D p = carry.transform(m_pointsD.values[i]);
                m_pointsD.values[i] = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
            }
        }
    }
    // Values a point are taken for the strip's points alone: the room was measured by them, and a set may hand
    // more, which would push the next strip's values off its points.
    const auto points = static_cast<size_t>(std::max(data.point_count(), 0));
    if (m_colors.Exists())
        m_colors.Push(data.vertex_colors().first(points));
    if (m_rgba.Exists())
        m_rgba.Push(data.vertex_rgba().first(points));
    if (m_normals.Exists()) {
        const int32_t start = m_normals.used;
        m_normals.Push(data.vertex_normals().first(points));
        if (normals) {
            for (int32_t i = start; i < m_normals.used; ++i)
                m_normals.values[i] = (*normals)(m_normals.values[i]);
        }
    }
    if (m_parameters.Exists()) {
        const auto width = static_cast<size_t>(ParameterWidth());
        std::ranges::copy(data.vertex_parameters().first(width * points),
                          m_parameters.values.begin() + static_cast<ptrdiff_t>(width * m_parameters.used));
        m_parameters.used += data.point_count();
    }
    // The list stays within the values a face that the strip gives, so each holds at least the faces it names.
    const std::span<const int32_t> list = OwnList(data, Kind());
    const auto faces = static_cast<size_t>(FacesNamed(list, Kind()));
    if (m_faceNormals.Exists()) {
        const int32_t start = m_faceNormals.used;
        m_faceNormals.Push(data.segment_normals().first(faces));
        if (normals) {
            for (int32_t i = start; i < m_faceNormals.used; ++i)
                m_faceNormals.values[i] = (*normals)(m_faceNormals.values[i]);
        }
    }
    if (m_faceColors.Exists())
        m_faceColors.Push(data.segment_colors().first(faces));
    if (m_faceRgba.Exists())
        m_faceRgba.Push(data.segment_rgba().first(faces));
    if (m_connectivity.Exists() && !list.empty())
        CopyConnectivity(list, pointOffset, static_cast<int32_t>(faces));
}

template <class Strip>
void ConsolidatedStrip<Strip>::CopyConnectivity(std::span<const int32_t> list, int32_t pointOffset, int32_t faces) {
    // `list` is the strip's own list, which stays within its points and faces and ends with a pair.
    std::vector<int32_t>& to = m_connectivity.values;
    const int32_t start = m_connectivity.used;
    // The batch's list ended with the last face complemented; the new strip now ends it. A host may end a list with
    // the face alone, its last point uncomplemented: that point now ends its strip, so that the new strip's points
    // start a strip of their own instead of continuing it.
    if (start > 0) {
        to[start - 1] = ~to[start - 1];
        if (to[start - 2] >= 0)
            to[start - 2] = ~to[start - 2];
    }
    const auto raise = [](int32_t value, int32_t offset) { return value < 0 ? ~(~value + offset) : value + offset; };
    const size_t leading = std::is_same_v<Strip, ZT_Tristrip> ? 2 : 1;
    size_t at = 0;
    while (at < list.size()) {
        for (size_t i = 0; i < leading && at < list.size(); ++i, ++at)
            to[start + at] = raise(list[at], pointOffset);
        while (at + 1 < list.size()) {
            const int32_t point = list[at];
            const int32_t face = list[at + 1];
            to[start + at] = raise(point, pointOffset);
            to[start + at + 1] = raise(face, m_faceOffset);
            at += 2;
            if (point < 0)
                break;
        }
    }
    m_faceOffset += faces;
    m_connectivity.used += static_cast<int32_t>(list.size());
}

template <class Strip>
ZT_Segment_Set ConsolidatedStrip<Strip>::BuildSegmentSet() const {
    ZT_Segment_Set set;
    if (m_points.Exists() && m_points.used > 0)
        set = ZT_Segment_Set(std::span(m_points.values).first(m_points.used));
    else if (m_pointsD.Exists() && m_pointsD.used > 0)
        set = ZT_Segment_Set(std::span(m_pointsD.values).first(m_pointsD.used));
    else
        return set;
    ZT_Segment_Set_Data& data = set.Detach();
    if ((m_mask & Attribute::kConsistentlyWound) != 0)
        data.set_flags(ZT_Vertex_Set_Flag::ConsistentlyWound);
    const auto used = [](const auto& column) { return std::span(column.values).first(column.used); };
    // A set keeps one form of its colours, the one given last. Strips whose colours of four floats were given their
    // 32-bit form too (as the line-strip action does) hand the batch both: the 32-bit form, which the draws read,
    // goes last.
    if (m_rgba.Exists())
        data.set_vertex_colors(used(m_rgba));
    if (m_colors.Exists())
        data.set_vertex_colors(used(m_colors));
    if (m_normals.Exists())
        data.set_vertex_normals(used(m_normals));
    if (m_connectivity.Exists())
        data.set_connectivity(used(m_connectivity));
    if (m_faceNormals.Exists())
        data.set_segment_normals(used(m_faceNormals));
    if (m_faceRgba.Exists())
        data.set_segment_colors(used(m_faceRgba));
    if (m_faceColors.Exists())
        data.set_segment_colors(used(m_faceColors));
    if (m_parameters.Exists()) {
        const auto width = static_cast<size_t>(ParameterWidth());
        data.set_vertex_parameters(std::span(m_parameters.values).first(width * m_parameters.used), ParameterWidth());
    }
    return set;
}

template <class Strip>
void ConsolidatedStrip<Strip>::Draw(bool release) {
    if (!m_rendition)
        return;
    // An empty batch has no segment set to draw.
    if (!IsEmpty()) {
        // Not const: the draw writes into the set it is handed, as it does into a host's strip.
        Strip set(BuildSegmentSet());
        struct DrawingBatch {
            bool& flag;
            bool outer;
            ~DrawingBatch() { flag = outer; }
        } drawing{m_manager.m_drawingBatch, std::exchange(m_manager.m_drawingBatch, true)};
        if constexpr (std::is_same_v<Strip, ZT_Tristrip>)
            m_manager.DrawTristrip(*m_rendition, set);
        else
            m_manager.DrawLinestrip(*m_rendition, set);
    }
    Reset(release);
}

template class ConsolidatedStrip<ZT_Tristrip>;
template class ConsolidatedStrip<ZT_Linestrip>;

// The manager

std::unique_ptr<ConsolidatedGeometry> GeometryConsolidationManager::NewBatch(StripKind kind) {
    switch (kind) {
        case StripKind::Triangles: return std::make_unique<ConsolidatedStrip<ZT_Tristrip>>(*this);
        case StripKind::Lines: return std::make_unique<ConsolidatedStrip<ZT_Linestrip>>(*this);
    }
    return nullptr;
}

bool GeometryConsolidationManager::Refuse(const ZT_Rendition& rendition, GeometryWrapper& strip) {
    strip.Draw(*this, rendition);
    return false;
}

bool GeometryConsolidationManager::Add(const ZT_Rendition& rendition, GeometryWrapper& strip) {
    FlushBeforeShadowing();
    // A translucent strip blends over what the host drew before it, so whatever is batched is drawn first, also for a
    // strip that could not have been batched: drawn later, the batch would cover the strip or hide behind its depths.
    // Not in a shadow map's pass: the batches hold the picture's own strips, which drawn there would be drawn as their
    // shadows alone and lost. A strip whose own colours are translucent blends so too, under any rendition; batched,
    // it would be drawn before the batches that took the strips drawn before it. Its colours are read only where a
    // batch could take it or is held.
    if (IsRenditionTransparent(rendition) || ((IsBatching() || !m_batches.empty()) && strip.HasTranslucentColors())) {
        FlushBeforeBlending();
        return Refuse(rendition, strip);
    }
    if (!IsBatching() || !strip.IsConsolidatable(*this))
        return Refuse(rendition, strip);
    if (m_driver.IsDrawingShadowMap())
        return Refuse(rendition, strip);

    for (auto batch = m_batches.begin(); batch != m_batches.end(); ++batch) {
        if (!(*batch)->Accepts(&rendition, strip))
            continue;
        m_batches.splice(m_batches.begin(), m_batches, batch);
        if (m_batches.front()->Append(rendition, strip))
            return true;
        m_batches.pop_front();
        return false;
    }

    std::unique_ptr<ConsolidatedGeometry> taker;
    if (m_batches.size() >= kMaxOpenBatches) {
        // The least recently used of the same kind and arrays draws what it holds and takes the strip; without one
        // the least recently used of all gives way.
        const auto alike = std::find_if(m_batches.rbegin(), m_batches.rend(),
                                        [&](const auto& batch) { return batch->Accepts(nullptr, strip); });
        if (alike != m_batches.rend()) {
            (*alike)->Draw(false);
            taker = std::move(*alike);
            m_batches.erase(std::next(alike).base());
        } else {
            m_batches.back()->Draw(true);
            m_batches.pop_back();
        }
    }
    if (!taker)
        taker = NewBatch(strip.Kind());
    if (!taker)
        return Refuse(rendition, strip);
    if (!taker->Append(rendition, strip))
        return false;
    m_batches.push_front(std::move(taker));
    return true;
}

void GeometryConsolidationManager::Flush() {
    // The least recently used first, as a full list gives its batches way: where strips of two batches lie at one
    // depth, the one that the host drew later comes out on top, as it does without the brackets.
    while (!m_batches.empty()) {
        std::unique_ptr<ConsolidatedGeometry> batch = std::move(m_batches.back());
        m_batches.pop_back();
        batch->Draw(true);
    }
}

bool GeometryConsolidationManager::MayFlushBeforePrimitive() const {
    return !m_batches.empty() && !m_drawingBatch && !m_driver.IsDrawingShadowMap();
}

bool GeometryConsolidationManager::BlendsByRendition(const ZT_Rendition& rendition) {
    return IsRenditionTransparent(rendition) || rendition.transparency() || rendition.IsDrawMode7();
}

void GeometryConsolidationManager::FlushBeforeShadowing() {
    const VX_ShadowMapSet* set = m_driver.m_shadowMapSet;
    if (m_batches.empty() || m_driver.m_shadowMapTarget || !set || set->index == VX_ShadowMapSet::kIdle)
        return;
    // Drawn as though the pass had not begun, shared batches and all, so that the maps darken them in the pass.
    m_driver.m_shadowMapSet = nullptr;
    Flush();
    m_driver.ApplyStateChanges(PendingBufferTable::kAll);
    m_driver.m_shadowMapSet = set;
}

bool GeometryConsolidationManager::DrawTristrip(const ZT_Rendition& rendition, const ZT_Tristrip& strip) {
    if (m_driver.DrawCachedTristrip(strip, rendition))
        return true;
    // The host lights nothing at every pixel; it shades smoothly instead.
    ZT_Rendition drawn = rendition;
    if (drawn.shading_mode() == ZT_Shading_Mode::PerPixel)
        drawn.set_shading_mode(ZT_Shading_Mode::Smooth);
    // A stipple takes the strip's colour from its vertices only where the host colours its faces by them: one colour
    // a point, and the rendition not told to ignore them. Otherwise the host hands each piece its own colour, or the
    // rendition's, and the pattern takes that.
    const std::span<const ZT_RGB32> colors = strip->vertex_colors();
    const bool byVertex = (drawn.face_flags() & ZT_Face_Flag::IgnoreVertexColors) == 0 &&
                          colors.size() == static_cast<size_t>(strip->point_count());
    // Taken back however the host's routine ends: a stipple drawn after it has colours of its own, and the strip's
    // may be gone by then.
    const RestoreOnExit<const ZT_RGB32*> lent{m_driver.currentStripColors, nullptr};
    m_driver.currentStripColors = byVertex && !colors.empty() ? colors.data() : nullptr;
    ZD_Standard_Draw_3D_Tristrip(m_driver, drawn, strip);
    return true;
}

bool GeometryConsolidationManager::DrawLinestrip(const ZT_Rendition& rendition, const ZT_Linestrip& strip) {
    m_driver.Apply3DState(rendition);
    VertexOptions options{.vertexColors = !strip->vertex_colors().empty()};
    options.segmentColors = !options.vertexColors && !strip->segment_colors().empty();
    options.rendition = &rendition;
    m_driver.SetGlobalToggle(VX_Driver::Global().device.IsDirect3D12() || options.vertexColors);
    m_driver.DrawCachedLineStrip(strip, options);
    return true;
}

}  // namespace Brivant::Graphics
