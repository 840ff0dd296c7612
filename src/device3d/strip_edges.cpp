#include "device3d/strip_edges.h"

#include <zarvo/geometry.h>
#include <zarvo/standard_draw.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <type_traits>

#include "device3d/vertex_pack.h"

namespace Brivant::Graphics {
namespace {

/// With edges, the face flag that otherwise reverses culling asks for the outlines of what faces the viewer alone.
constexpr uint32_t kCulledEdges = ZT_Face_Flag::ReverseCulling;

/// How many pieces the begin callback is told that a group can make.
namespace PieceHint {
constexpr int kTriangle = 12;  ///< Three quads, three corners of up to two triangles each.
constexpr int kStripEnd = 10;
constexpr int kStripStart = 6;
constexpr int kSingleEdge = 6;
constexpr int kStripSide = 4;
}  // namespace PieceHint

/// An edge quad's offset from its edge, in window pixels; z is always 0.
using Offset = ZT_Point;

/// One triangle of a strip list, and where it lies in its strip.
struct StripTriangle {
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t c = 0;  ///< The point that the triangle adds to its strip.
    uint32_t face = 0;
    bool first = false;
    bool last = false;
};

/// Calls `visit(triangle)` for every triangle of a strip list, in list order.
template <class Visit>
void ForEachEdgeTriangle(std::span<const int32_t> list, Visit&& visit) {
    // The shortest strip list is two points and one {point, face} pair.
    if (list.size() < 4)
        return;
    std::optional<StripTriangle> held;
    VertexPacking::ForEachStripTriangle(list.data(),
                                        [&](uint32_t a, uint32_t b, uint32_t c, uint32_t face, bool first) {
                                            // A triangle is the last of its strip when the next one starts a strip.
                                            if (held) {
                                                held->last = first;
                                                visit(*held);
                                            }
                                            held = StripTriangle{a, b, c, face, first, false};
                                        });
    if (held) {
        held->last = true;
        visit(*held);
    }
}

/// Whether every point, and with `faces` every face, that the list names exists.
bool IndicesFit(std::span<const int32_t> list, size_t points, std::optional<size_t> faces) {
    bool fit = true;
    ForEachEdgeTriangle(list, [&](const StripTriangle& triangle) {
        fit = fit && triangle.a < points && triangle.b < points && triangle.c < points &&
              (!faces || triangle.face < *faces);
    });
    return fit;
}

template <class T>
ZT_Point_D Widened(const ZT_Basic_Point<T>& point) {
    return {point.x, point.y, point.z};
}

/// Which faces look at the viewer, through the adjoint of the rendition's object-to-projected matrix, held for the
/// walk.
class ViewFacing {
public:
    explicit ViewFacing(const ZT_Rendition& rendition) : m_adjoint(AdjointOf(rendition)) {
        // The adjoint carries the matrix's determinant, whose sign a mirroring modelling matrix or a mirrored view
        // turns over: the value then reads the other way, as the faces' own culling reads their turn the other way.
        if (rendition.modelling_matrix().is_mirroring() != (rendition.handedness() == 1))
            m_sign = -1;
    }

    /// Whether the face of `normal` at `point` looks at the viewer: its value is above `kFacingViewer`.
    template <class T>
    bool FacesViewer(const ZT_Vector& normal, const T& point) const {
        return m_sign * Value(normal, point) > kFacingViewer;
    }

private:
    static ZT_Matrix AdjointOf(const ZT_Rendition& rendition) {
        ZT_Matrix matrix = GetObjectToProjected(rendition);
        matrix.allocate(ZT_Precision::Double);
        return matrix.adjoint();
    }

    template <class T>
    float Value(const ZT_Vector& normal, const T& point) const {
        if (const ZT_Matrix_Single_Data* single = m_adjoint.single_data()) {
            const ZT_Point at{static_cast<float>(point.x), static_cast<float>(point.y), static_cast<float>(point.z)};
            return single->transform(normal, at);
        }
        if (const ZT_Matrix_Double_Data* wide = m_adjoint.double_data())
            return static_cast<float>(wide->transform(ZT_Vector_D{normal.x, normal.y, normal.z}, Widened(point)));
        return 0;
    }

    ZT_Matrix m_adjoint;
    float m_sign = 1;
};

/// +1 when the triangle turns clockwise on the screen, so that the offsets point away from it.
float ScreenSide(const ZT_Point& a, const ZT_Point& b, const ZT_Point& c) {
    const float turn = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    return turn < 0 ? 1.0f : -1.0f;
}

/// A point of a strip taken to the window.
struct DevicePoint {
    ZT_Point at;
    uint16_t outcode = 0;
};

/// The depth of a face of the strip across the window, for the pieces that lie on it. The host's window depth is
/// affine across a flat face in either projection, so it is the face's plane through its three window points.
class FaceDepth {
public:
    /// None for a face that the window sees edge on.
    static std::optional<FaceDepth> Of(const ZT_Point& p, const ZT_Point& q, const ZT_Point& r) {
        const float ux = q.x - p.x;
        const float uy = q.y - p.y;
        const float uz = q.z - p.z;
        const float vx = r.x - p.x;
        const float vy = r.y - p.y;
        const float vz = r.z - p.z;
        const double area = static_cast<double>(ux) * vy - static_cast<double>(uy) * vx;
        if (std::abs(area) <= kDegenerateEdge)
            return std::nullopt;
        FaceDepth face;
        face.m_perX = static_cast<float>((static_cast<double>(uz) * vy - static_cast<double>(vz) * uy) / area);
        face.m_perY = static_cast<float>((static_cast<double>(vz) * ux - static_cast<double>(uz) * vx) / area);
        face.m_low = std::min({p.z, q.z, r.z});
        face.m_high = std::max({p.z, q.z, r.z});
        return face;
    }

    /// The face's depth at `point` of it moved by `offset`. A piece reaching past a narrow face takes no depth
    /// beyond the face's own, so that it does not come before what lies nearer.
    float At(const ZT_Point& point, const ZT_Point& offset) const {
        return std::clamp(point.z + m_perX * offset.x + m_perY * offset.y, m_low, m_high);
    }

private:
    float m_perX = 0;  ///< Depth units a pixel, along x.
    float m_perY = 0;
    float m_low = 0;
    float m_high = 0;
};

/// The screen pieces of one strip list: edge quads, corners, and the walk along each strip.
template <class T>
class ScreenEdges {
public:
    ScreenEdges(const StripEdgeParams& params, std::span<const T> points) : m_params(params), m_points(points) {}

    void Begin(int hint) const {
        if (m_params.begin)
            m_params.begin(m_params.object, hint);
    }

    /// The quad on side `side` of the edge from `from` to `to`; answers its offset, zero for a degenerate edge. With
    /// `under`, the face that the quad lies on, its far side takes that face's depth; otherwise the edge's.
    Offset Edge(const DevicePoint& from, const DevicePoint& to, float side, const FaceDepth* under = nullptr) const {
        const float dx = to.at.x - from.at.x;
        const float dy = to.at.y - from.at.y;
        const float squared = dx * dx + dy * dy;
        if (squared <= kDegenerateEdge)
            return {};
        const float scale = side * m_params.halfWidth / std::sqrt(squared);
        const Offset offset{-dy * scale, dx * scale, 0};
        const std::array<ZT_Point, 4> quad = {from.at, to.at, Moved(from.at, offset, under),
                                              Moved(to.at, offset, under)};
        Emit(quad);
        return offset;
    }

    /// Fills the gap between two edge quads that meet at `vertex`, on the face `under` as `Edge` does.
    void Corner(const DevicePoint& vertex, const Offset& first, const Offset& second,
                const FaceDepth* under = nullptr) const {
        if (vertex.outcode != 0)
            return;
        const auto pixel = [](float value) { return static_cast<int32_t>(value + 0.5f); };
        if (pixel(first.x) == pixel(second.x) && pixel(first.y) == pixel(second.y))
            return;
        const ZT_Point& v = vertex.at;
        const float dot = first.x * second.x + first.y * second.y + first.z * second.z;
        if (dot > m_params.cornerThreshold) {
            Emit(std::array<ZT_Point, 3>{v, Moved(v, first, under), Moved(v, second, under)});
            return;
        }
        const Offset sum{first.x + second.x, first.y + second.y, first.z + second.z};
        const float squared = sum.x * sum.x + sum.y * sum.y;
        if (squared <= kDegenerateEdge)
            return;
        const float reach = m_params.halfWidth / std::sqrt(squared);
        const Offset bisector{sum.x * reach, sum.y * reach, sum.z * reach};
        Emit(std::array<ZT_Point, 4>{v, Moved(v, first, under), Moved(v, second, under), Moved(v, bisector, under)});
    }

    /// All three edges of a triangle and the corners between them.
    void WholeTriangle(const DevicePoint& a, const DevicePoint& b, const DevicePoint& c, float side) const {
        Begin(PieceHint::kTriangle);
        const Offset ab = Edge(a, b, side);
        const Offset bc = Edge(b, c, side);
        const Offset ca = Edge(c, a, side);
        Corner(b, ab, bc);
        Corner(c, bc, ca);
        Corner(a, ca, ab);
    }

    /// Takes `count` points of the strip, by index, to the window; answers as the host's transform does.
    int Transform(std::span<const uint32_t> indices, std::span<DevicePoint> device) const {
        std::array<T, 3> source;
        std::array<ZT_Point, 3> window;
        std::array<float, 3> w;
        std::array<uint16_t, 3> outcodes;
        const int count = static_cast<int>(indices.size());
        for (int i = 0; i < count; ++i)
            source[i] = m_points[indices[i]];
        const int result =
            ZD_Transform_And_Clip(*m_params.rendition, count, source.data(), window.data(), w.data(), outcodes.data());
        for (int i = 0; i < count; ++i)
            device[i] = {window[i], outcodes[i]};
        return result;
    }

private:
    static ZT_Point Moved(const ZT_Point& point, const Offset& offset, const FaceDepth* under) {
        const float z = under ? under->At(point, offset) : point.z + offset.z + 0.0f;
        return {point.x + offset.x, point.y + offset.y, z};
    }

    template <size_t N>
    void Emit(const std::array<ZT_Point, N>& points) const {
        if (m_params.polygon)
            m_params.polygon(m_params.object, static_cast<int>(N), points.data(), &m_params.color);
    }

    const StripEdgeParams& m_params;
    std::span<const T> m_points;
};

/// The walk along a strip that draws its outline: its start, its two sides and its end, each point transformed once.
/// The triangles are told in order, each with its side `s`; their place in the strip decides which edges are drawn.
template <class T>
class StripOutline {
public:
    explicit StripOutline(const ScreenEdges<T>& edges) : m_edges(edges) {}

    /// Transforms the triangle's new point, or all three at the start of a strip; answers whether anything of the
    /// triangle may be visible.
    bool Advance(const StripTriangle& triangle) {
        if (triangle.first) {
            m_position = 0;
            m_remembered = {};
            const std::array<uint32_t, 3> indices = {triangle.a, triangle.b, triangle.c};
            m_lastTransform = m_edges.Transform(indices, m_vertices);
            return m_lastTransform != 0;
        }
        m_position += 1;
        m_left = m_vertices[0];
        m_vertices[0] = m_vertices[1];
        m_vertices[1] = m_vertices[2];
        const std::array<uint32_t, 1> index = {triangle.c};
        m_lastTransform = m_edges.Transform(index, std::span(m_vertices).last(1));
        const uint16_t shared = m_vertices[0].outcode & m_vertices[1].outcode & m_vertices[2].outcode;
        return !(m_lastTransform == 0 && shared != 0);
    }

    const DevicePoint& A() const { return m_vertices[0]; }
    const DevicePoint& B() const { return m_vertices[1]; }
    const DevicePoint& C() const { return m_vertices[2]; }
    /// What the host's transform of the triangle's new point answered.
    int LastTransform() const { return m_lastTransform; }
    float DeviceSide() const { return ScreenSide(A().at, B().at, C().at); }

    /// The triangle as the piece of an outline that runs from `firstOfRun` to `lastOfRun`.
    void Draw(bool firstOfRun, bool lastOfRun, float side) {
        const ScreenEdges<T>& edges = m_edges;
        if (firstOfRun && lastOfRun) {
            edges.WholeTriangle(A(), B(), C(), side);
        } else if (firstOfRun) {
            // The start edge and the first side; each offset waits for the corner at the far end of its edge.
            edges.Begin(PieceHint::kStripStart);
            const Offset start = edges.Edge(A(), B(), side);
            const Offset ca = edges.Edge(C(), A(), side);
            edges.Corner(A(), ca, start);
            Remembered(SideOfB()) = start;
            Remembered(SideOfA()) = ca;
        } else if (lastOfRun) {
            edges.Begin(PieceHint::kStripEnd);
            const Offset end = edges.Edge(B(), C(), side);
            const Offset ca = edges.Edge(C(), A(), side);
            edges.Corner(C(), end, ca);
            edges.Corner(A(), Remembered(SideOfA()), ca);
            edges.Corner(B(), Remembered(SideOfB()), end);
        } else {
            edges.Begin(PieceHint::kStripSide);
            const Offset ca = edges.Edge(C(), A(), side);
            edges.Corner(A(), Remembered(SideOfA()), ca);
            Remembered(SideOfA()) = ca;
        }
    }

    /// The edge from A to B, which the triangle shares with the one before it, with its corners against both sides;
    /// with `under`, on that face.
    void DrawSharedEdge(float side, const FaceDepth* under = nullptr) {
        m_edges.Begin(PieceHint::kSingleEdge);
        const Offset offset = m_edges.Edge(A(), B(), side, under);
        m_edges.Corner(A(), Remembered(SideOfA()), offset, under);
        m_edges.Corner(B(), Remembered(SideOfB()), offset, under);
    }

    /// A crease: the edge shared with the triangle before, on the side away from this one, so on that face. The band
    /// takes the face's depths: drawn at the edge's depth alone, it would lie behind a face that rises toward the
    /// viewer from the edge, and be hidden by it.
    void DrawCrease(float side) {
        const std::optional<FaceDepth> before = FaceDepth::Of(m_left.at, A().at, B().at);
        DrawSharedEdge(side, before ? &*before : nullptr);
    }

    /// Forgets the offsets of both sides, as a new outline starts.
    void StartOutline() { m_remembered = {}; }

private:
    // The sides of a strip alternate: points 0, 2, 4, ... on one, 1, 3, 5, ... on the other. A triangle's A is the
    // point of its own place in the strip, and its C lies on the same side.
    size_t SideOfA() const { return m_position % 2; }
    size_t SideOfB() const { return (m_position + 1) % 2; }
    Offset& Remembered(size_t side) { return m_remembered[side]; }

    const ScreenEdges<T>& m_edges;
    std::array<DevicePoint, 3> m_vertices;
    /// The point of the triangle before that this one does not share.
    DevicePoint m_left;
    /// The offset of the last edge drawn on each side of the strip.
    std::array<Offset, 2> m_remembered{};
    size_t m_position = 0;
    int m_lastTransform = 0;
};

float Dot(const ZT_Vector& a, const ZT_Vector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

template <class T>
void DrawOutline(const StripEdgeParams& params, const T& a, const T& b, const T& c) {
    const std::array<T, 4> loop = {a, b, c, a};
    const ZT_Point_Set polyline{std::span<const T>(loop)};
    ZD_Standard_Draw_3D_Polyline(*params.object, *params.rendition, polyline);
}

}  // namespace

const ZT_Matrix& GetObjectToProjected(const ZT_Rendition& rendition) {
    // The host derives the matrix with every change of the view, so there is always one to take.
    return rendition.object_to_projected();
}

bool AnyPointNearCamera(const ZT_Matrix& matrix, const ZT_Segment_Set_Data& strip, float limit) {
    ZT_Matrix held = matrix;
    held.allocate(ZT_Precision::Single);
    const auto anyNear = [limit](const auto& m, const auto& points) {
        for (const auto& p : points) {
            if (static_cast<float>(p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3]) <= limit)
                return true;
        }
        return false;
    };
    if (const ZT_Matrix_Single_Data* single = held.single_data(); single && !strip.is_double())
        return anyNear(single->elements, strip.points());
    const ZT_Matrix_Elements<double> elements = held.elements();
    return strip.is_double() ? anyNear(elements, strip.points_d()) : anyNear(elements, strip.points());
}

template <class T>
void DrawTriangleOutlines(const StripEdgeParams& params, std::span<const int32_t> connectivity,
                          std::span<const T> points) {
    if (!IndicesFit(connectivity, points.size(), std::nullopt))
        return;
    ForEachEdgeTriangle(connectivity, [&](const StripTriangle& triangle) {
        DrawOutline(params, points[triangle.a], points[triangle.b], points[triangle.c]);
    });
}

template <class T>
void DrawTriangleOutlinesCulled(const StripEdgeParams& params, ZT_Tristrip& strip,
                                std::span<const int32_t> connectivity, std::span<const T> points) {
    if (strip->segment_normals().empty() && !strip.Detach().generate_segment_normals(ZT_Connectivity_Kind::Tristrip))
        return;
    // Generating the normals may have given the strip data of its own: read everything from there.
    if constexpr (std::is_same_v<T, ZT_Point>)
        points = strip->points();
    else
        points = strip->points_d();
    connectivity = strip->connectivity();
    const std::span<const ZT_Vector> normals = strip->segment_normals();
    if (!IndicesFit(connectivity, points.size(), normals.size()))
        return;
    const ViewFacing facing(*params.rendition);
    ForEachEdgeTriangle(connectivity, [&](const StripTriangle& triangle) {
        if (facing.FacesViewer(normals[triangle.face], points[triangle.c]))
            DrawOutline(params, points[triangle.a], points[triangle.b], points[triangle.c]);
    });
}

template <class T>
void DrawTriangleScreenEdges(const StripEdgeParams& params, std::span<const int32_t> connectivity,
                             std::span<const T> points) {
    if (!IndicesFit(connectivity, points.size(), std::nullopt))
        return;
    const ScreenEdges<T> edges(params, points);
    ForEachEdgeTriangle(connectivity, [&](const StripTriangle& triangle) {
        std::array<DevicePoint, 3> device;
        const std::array<uint32_t, 3> indices = {triangle.a, triangle.b, triangle.c};
        if (edges.Transform(indices, device) == 0)
            return;
        edges.WholeTriangle(device[0], device[1], device[2], ScreenSide(device[0].at, device[1].at, device[2].at));
    });
}

template <class T>
void DrawStripScreenEdges(const StripEdgeParams& params, std::span<const int32_t> connectivity,
                          std::span<const ZT_Vector> normals, std::span<const T> points) {
    if (!IndicesFit(connectivity, points.size(), normals.size()))
        return;
    const ScreenEdges<T> edges(params, points);
    StripOutline<T> outline(edges);
    std::optional<ZT_Vector> previousFace;
    ForEachEdgeTriangle(connectivity, [&](const StripTriangle& triangle) {
        if (triangle.first)
            previousFace.reset();
        // A hidden triangle leaves the sides' offsets and the face for the crease test as they were.
        if (!outline.Advance(triangle))
            return;
        const float side = outline.DeviceSide();
        const ZT_Vector& face = normals[triangle.face];
        if (previousFace) {
            const float dot = Dot(face, *previousFace);
            if (dot > -kCreaseDot && dot < kCreaseDot)
                outline.DrawCrease(side);
        }
        outline.Draw(triangle.first, triangle.last, side);
        previousFace = face;
    });
}

template <class T>
void DrawStripScreenEdgesCulled(const StripEdgeParams& params, std::span<const int32_t> connectivity,
                                std::span<const ZT_Vector> normals, std::span<const T> points) {
    if (!IndicesFit(connectivity, points.size(), normals.size()))
        return;
    const ViewFacing facing(*params.rendition);
    const ScreenEdges<T> edges(params, points);
    StripOutline<T> outline(edges);
    bool inRun = false;
    bool runStart = false;
    float side = 1;
    ForEachEdgeTriangle(connectivity, [&](const StripTriangle& triangle) {
        if (triangle.first)
            inRun = false;
        const bool visible = outline.Advance(triangle);
        const ZT_Vector& normal = normals[triangle.face];
        if (!facing.FacesViewer(normal, points[triangle.c])) {
            // The run ends at the edge that its last triangle shares with this one.
            const bool shown = outline.LastTransform() != 0 || outline.A().outcode == 0 || outline.B().outcode == 0;
            if (inRun && shown)
                outline.DrawSharedEdge(side);
            inRun = false;
            return;
        }
        if (inRun) {
            side = -side;
            runStart = false;
        } else {
            // The first side of a run is taken from its triangle's window points, as every triangle's is without
            // culling, so that the offsets point away from it; then it alternates. The turn of the host's points
            // about the face's normal cannot see how the view maps them: with the window's y upwards, or through a
            // mirroring transform, it would lay the run's edges over its own faces.
            side = outline.DeviceSide();
            inRun = true;
            runStart = true;
            outline.StartOutline();
        }
        if (visible)
            outline.Draw(runStart, triangle.last, side);
    });
}

void DrawStripEdges(const StripEdgeParams& params, ZT_Tristrip& strip) {
    if (!strip || !params.rendition)
        return;
    const ZT_Rendition& rendition = *params.rendition;

    bool outlines = rendition.cutting_planes().count() > 0;
    if (!outlines) {
        ZT_Camera camera = rendition.camera();
        camera.allocate();
        if (camera.is_perspective())
            outlines = AnyPointNearCamera(rendition.projection_matrix(), *strip,
                                          static_cast<float>(camera.setup().near_factor));
    }
    if (strip->connectivity().empty())
        strip.Detach().set_natural_connectivity(ZT_Connectivity_Kind::Tristrip);
    const bool culled = (rendition.face_flags() & kCulledEdges) != 0;

    if (outlines) {
        if (!params.object)
            return;
        const auto draw = [&]<class T>(std::span<const T> points) {
            if (culled)
                DrawTriangleOutlinesCulled(params, strip, strip->connectivity(), points);
            else
                DrawTriangleOutlines(params, strip->connectivity(), points);
        };
        strip->is_double() ? draw(strip->points_d()) : draw(strip->points());
        return;
    }

    if (strip->segment_normals().empty())
        strip.Detach().generate_segment_normals(ZT_Connectivity_Kind::Tristrip);
    const std::span<const ZT_Vector> normals = strip->segment_normals();
    const auto draw = [&]<class T>(std::span<const T> points) {
        const std::span<const int32_t> connectivity = strip->connectivity();
        if (culled) {
            if (!normals.empty())
                DrawStripScreenEdgesCulled(params, connectivity, normals, points);
        } else if (!normals.empty()) {
            DrawStripScreenEdges(params, connectivity, normals, points);
        } else {
            DrawTriangleScreenEdges(params, connectivity, points);
        }
    };
    strip->is_double() ? draw(strip->points_d()) : draw(strip->points());
}

#define VX_STRIP_EDGE_ROUTINES(T)                                                                                   \
    template void DrawTriangleOutlines<T>(const StripEdgeParams&, std::span<const int32_t>, std::span<const T>);    \
    template void DrawTriangleOutlinesCulled<T>(const StripEdgeParams&, ZT_Tristrip&, std::span<const int32_t>,     \
                                                std::span<const T>);                                                \
    template void DrawTriangleScreenEdges<T>(const StripEdgeParams&, std::span<const int32_t>, std::span<const T>); \
    template void DrawStripScreenEdges<T>(const StripEdgeParams&, std::span<const int32_t>,                         \
                                          std::span<const ZT_Vector>, std::span<const T>);                          \
    template void DrawStripScreenEdgesCulled<T>(const StripEdgeParams&, std::span<const int32_t>,                   \
                                                std::span<const ZT_Vector>, std::span<const T>)

VX_STRIP_EDGE_ROUTINES(ZT_Point);
VX_STRIP_EDGE_ROUTINES(ZT_Point_D);

#undef VX_STRIP_EDGE_ROUTINES

}  // namespace Brivant::Graphics
