// Packing one host mesh into a buffer set: line segments as a line list, triangle strips and polygon runs as triangle
// lists. Each packer decides whether the geometry gets a set of its own or joins the shared batch, chooses one writer
// for the whole call, writes the vertices and appends the indices.
//
// Connectivity lists are flat arrays of signed 32-bit numbers, strip after strip. A complemented value (~i) marks the
// point that ends a strip, and the face or segment index that ends the whole list:
//
//   segment list   first point; then each further point followed by the segment that ends at it
//                  0, 1, 0, ~2, ~1          one polyline 0-1-2, segments 0 and 1
//   strip list     first two points; then each further point followed by the triangle that ends at it
//                  0, 1, 2, 0, ~3, ~1       one strip 0-1-2-3, triangles 0 and 1
//   polygon list   the point of every corner; runs of corners follow one another, their sizes in a list of their own
//
// Strip triangles are oriented against a reference normal: the face's, the second point's, or one computed from the
// triangle. A strip alternates its winding, so once one triangle of it is not degenerate the rest follow without
// arithmetic. Both sides packs everything twice: the first pass faces the other way, with negated normals, and the
// second indexes a second copy of the vertices.
#pragma once

#include <qrn/vertex_format.h>

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "device3d/vertex_writers.h"

namespace Brivant::Graphics {

/// What a packer asks of a buffer set beyond its writers' needs.
///
/// `VertexCapacity` and `IndexCapacity` are the vertices and 16-bit indices of the empty set, `VertexRoom` and
/// `IndexRoom` what is left of them; its driver's `FlushBuffers` draws what is staged and empties the staging. The set
/// of a geometry of its own is made like the shared one, for exactly its indices and vertices, and stays without engine
/// buffers when the engine refuses them; `CommitAndFreeStaging` then uploads it once, false when nothing reached the
/// GPU.
template <class T>
concept PackTarget = VertexSink<T> && std::constructible_from<T, const T&, uint32_t, int32_t, std::nullptr_t> &&
                     requires(T& target, const T& constTarget) {
                         { constTarget.VertexCapacity() } -> std::convertible_to<uint32_t>;
                         { constTarget.IndexCapacity() } -> std::convertible_to<uint32_t>;
                         { constTarget.VertexRoom() } -> std::convertible_to<int32_t>;
                         { constTarget.IndexRoom() } -> std::convertible_to<uint32_t>;
                         { constTarget.HasEngineBuffers() } -> std::same_as<bool>;
                         target.Driver().FlushBuffers(target, true);
                         { target.CommitAndFreeStaging(nullptr) } -> std::same_as<bool>;
                     };

/// What a packer keeps on the cached copy of the geometry: how often it was drawn, and its own set when it has one.
template <class Target>
struct PackedCopy {
    uint32_t useCount = 0;
    bool dedicated = false;
    std::unique_ptr<Target> buffers;
};

/// A copy drawn more often than this, with more primitives than the second figure, is worth buffers of its own. Below
/// them geometry is cheaper repacked into the shared batch beside its neighbours than drawn on its own.
inline constexpr uint32_t kDedicatedAfterUses = 3;
inline constexpr uint32_t kDedicatedAbovePrimitives = 512;

/// Squared normal length at or below which a strip triangle says nothing about the strip's orientation.
inline constexpr float kDegenerateNormalSquared = 2e-6f;

/// A triangle packing into `target`; the caller then sets sources and flags.
template <class Target>
void InitVertexPackState(VertexPackState<Target>& state, bool bothSides, Target* target) {
    namespace Bit = QRN::Devices::FormatBit;
    state = {};
    state.bothSides = bothSides;
    state.target = target;
    const uint32_t format = target ? target->FormatBits() : 0;
    state.extraFloats = ((format & Bit::kTangent) ? 3 : 0) + ((format & Bit::kBitangent) ? 3 : 0);
}

namespace VertexPacking {

struct Vec3 {
    float x = 0;
    float y = 0;
    float z = 0;
};

inline Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 Negated(const Vec3& v) {
    return {-v.x, -v.y, -v.z};
}
inline Vec3 FromVector(const ZT_Vector& v) {
    return {v.x, v.y, v.z};
}

/// b - a, from double points computed in double and then narrowed.
template <class Target>
Vec3 Difference(const VertexPackState<Target>& state, uint32_t a, uint32_t b) {
    if (state.floatSource) {
        const ZT_Point& p = state.floatPoints[a];
        const ZT_Point& q = state.floatPoints[b];
        return {q.x - p.x, q.y - p.y, q.z - p.z};
    }
    const ZT_Point_D& p = state.doublePoints[a];
    const ZT_Point_D& q = state.doublePoints[b];
    return {static_cast<float>(q.x - p.x), static_cast<float>(q.y - p.y), static_cast<float>(q.z - p.z)};
}

/// (q - p) x (r - q): the normal that the orientation tests take of the triangle p, q, r. It runs for every triangle,
/// so float points are read here directly and the normal is kept inline in the test: returned from a call, it goes
/// through the stack. Double points go through `Difference`.
template <class Target>
[[gnu::always_inline]] inline Vec3 TriangleNormal(const VertexPackState<Target>& state, uint32_t p, uint32_t q,
                                                  uint32_t r) {
    if (state.floatSource) {
        const ZT_Point& a = state.floatPoints[p];
        const ZT_Point& b = state.floatPoints[q];
        const ZT_Point& c = state.floatPoints[r];
        return Cross({b.x - a.x, b.y - a.y, b.z - a.z}, {c.x - b.x, c.y - b.y, c.z - b.z});
    }
    return Cross(Difference(state, p, q), Difference(state, q, r));
}

inline uint32_t Uncomplemented(int32_t value) {
    return static_cast<uint32_t>(value < 0 ? ~value : value);
}

/// Calls `visit(p, q, r, face, firstOfStrip)` for every triangle of a strip list, in list order.
template <class Visit>
void ForEachStripTriangle(const int32_t* list, Visit&& visit) {
    for (size_t at = 0;;) {
        uint32_t p = Uncomplemented(list[at++]);
        uint32_t q = Uncomplemented(list[at++]);
        for (bool first = true;; first = false) {
            const int32_t point = list[at++];
            const int32_t face = list[at++];
            const uint32_t r = Uncomplemented(point);
            visit(p, q, r, Uncomplemented(face), first);
            if (face < 0)
                return;
            if (point < 0)
                break;
            p = q;
            q = r;
        }
    }
}

/// Calls `visit(start, end, segment)` for every segment of a segment list, in list order.
template <class Visit>
void ForEachListSegment(const int32_t* list, Visit&& visit) {
    for (size_t at = 0;;) {
        uint32_t start = Uncomplemented(list[at++]);
        for (;;) {
            const int32_t point = list[at++];
            const int32_t segment = list[at++];
            const uint32_t end = Uncomplemented(point);
            visit(start, end, Uncomplemented(segment));
            if (segment < 0)
                return;
            if (point < 0)
                break;
            start = end;
        }
    }
}

}  // namespace VertexPacking

/// Triangles of a strip list: two fewer than its points, strip by strip.
inline uint32_t CountStripTriangles(const int32_t* list) {
    uint32_t count = 0;
    VertexPacking::ForEachStripTriangle(list, [&](uint32_t, uint32_t, uint32_t, uint32_t, bool) { ++count; });
    return count;
}

inline uint32_t CountListSegments(const int32_t* list) {
    uint32_t count = 0;
    VertexPacking::ForEachListSegment(list, [&](uint32_t, uint32_t, uint32_t) { ++count; });
    return count;
}

/// Triangles of polygon runs; a run of fewer than four corners counts one.
inline uint32_t CountPolygonTriangles(int32_t polygonCount, const int32_t* sizes) {
    uint32_t count = 0;
    for (int32_t run = 0; run < polygonCount; ++run)
        count += sizes[run] < 4 ? 1u : static_cast<uint32_t>(sizes[run] - 2);
    return count;
}

namespace VertexPacking {

/// Whether a triangle of normal `n` winds against `reference`, which a flipped pass turns round. A flipped pass winds
/// every triangle the other way from the unflipped one, also where the reference lies in the triangle's plane (or is
/// not a number) and so says nothing: both copies of a face drawn from both sides would otherwise wind alike, and
/// culling would take both.
template <class Target>
[[gnu::always_inline]] inline bool WindsAgainst(const VertexPackState<Target>& state, const Vec3& reference,
                                                const Vec3& n) {
    const bool against = Dot(reference, n) < 0;
    return state.flip ? !against : against;
}

/// Whether a strip triangle's vertices carry a normal computed from the triangle, there being none to read.
template <class Target>
bool ComputesStripNormal(const VertexPackState<Target>& state) {
    return state.computeNormals && !state.faceNormals && !state.vertexNormals;
}

/// The same for a polygon triangle, whose sources count only with their index lists.
template <class Target>
bool ComputesPolygonNormal(const VertexPackState<Target>& state) {
    return state.computeNormals && !(state.faceNormals && state.faceNormalIndices) &&
           !(state.vertexNormals && state.normalIndices);
}

/// Gives the vertices written next the unit normal of the triangle whose points in order wind about `n`, facing as
/// the triangle is emitted: turned round when it is emitted the other way. Every face is then lit by its own plane,
/// and the copy of it that culling keeps faces the viewer. Of unit length, since the shadow pass pushes each point
/// off its surface by the normal as it stands; a degenerate triangle, which covers no pixel, keeps its zero.
template <class Target>
void CarryComputedNormal(VertexPackState<Target>& state, const Vec3& n, bool reversed) {
    const float length = std::sqrt(Dot(n, n));
    const float scale = (reversed ? -1.0f : 1.0f) / (length > 0 ? length : 1.0f);
    state.constantNormal = {n.x * scale, n.y * scale, n.z * scale};
}

}  // namespace VertexPacking

/// Whether the strip triangle of points p, q, r (handed over as r, p, q) winds against its reference normal.
template <class Target>
bool IsTriangleReversed(VertexPackState<Target>& state, uint32_t r, uint32_t p, uint32_t q) {
    using namespace VertexPacking;
    const Vec3 n = TriangleNormal(state, p, q, r);
    if (!state.keepTesting)
        state.orientationKnown = Dot(n, n) > kDegenerateNormalSquared;
    Vec3 reference;
    if (state.faceNormals) {
        reference = FromVector(state.faceNormals[state.currentFace]);
    } else if (state.vertexNormals) {
        reference = FromVector(state.vertexNormals[q]);
    } else if (state.computeNormals) {
        // The writer then carries the triangle's own normal, facing as the pass does.
        reference = state.flip ? Negated(n) : n;
        const bool reversed = Dot(reference, n) < 0;
        VertexPacking::CarryComputedNormal(state, n, state.flip);
        return reversed;
    } else {
        return !state.flip;
    }
    return WindsAgainst(state, reference, n);
}

/// Whether the polygon triangle of corners b, c, a (the last one leading) winds against its reference normal. The
/// face sources are read at the leading corner, and an attribute counts as given only with its index list. Inlined
/// into the walk over the triangles, which calls it for every one.
template <class Target>
[[gnu::always_inline]] inline bool IsIndexedTriangleReversed(const VertexPackState<Target>& state, uint32_t b,
                                                             uint32_t c, uint32_t a) {
    using namespace VertexPacking;
    const uint32_t pa = static_cast<uint32_t>(state.connectivity[a]);
    const uint32_t pb = static_cast<uint32_t>(state.connectivity[b]);
    const uint32_t pc = static_cast<uint32_t>(state.connectivity[c]);
    const Vec3 n = TriangleNormal(state, pc, pa, pb);
    Vec3 reference;
    if (state.faceNormals && state.faceNormalIndices)
        reference = FromVector(state.faceNormals[state.faceNormalIndices[a]]);
    else if (state.vertexNormals && state.normalIndices)
        reference = FromVector(state.vertexNormals[state.normalIndices[a]]);
    else if (state.computeNormals)
        reference = {0, 0, 1};
    else
        return state.flip;
    return WindsAgainst(state, reference, n);
}

namespace VertexPacking {

/// Runs `emit(first, second, third)` for every strip triangle in its orientation, once or, with both sides, twice.
///
/// Triangle (p, q, r) goes out as (p, q, r), or as (p, r, q) when it winds against its reference: it always leads
/// with p. The rasteriser interpolates from a triangle's leading vertex and flat shading takes that vertex's values,
/// so two packings of one strip that orient it differently (unlit, with no reference, and lit, against its normals)
/// give every pixel the same depth and every flat face the same point: a strip drawn again over itself covers its
/// first draw wholly, and triangle k of a strip is flat-shaded from its point k.
template <class Target, class Emit>
void WalkStrips(VertexPackState<Target>& state, bool offsetSecondPass, Emit&& emit) {
    state.flip = state.bothSides;
    const int passes = state.bothSides ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        bool previous = false;
        ForEachStripTriangle(state.connectivity, [&](uint32_t p, uint32_t q, uint32_t r, uint32_t face, bool first) {
            if (first)
                state.orientationKnown = false;
            state.currentFace = static_cast<int32_t>(face);
            const bool known = state.orientationKnown;
            const bool reversed = known ? !previous : IsTriangleReversed(state, r, p, q);
            // The strip's orientation follows from the triangle before, but a face's own normal does not: a bent
            // strip would otherwise light every later face by the plane of the last one tested.
            if (known && ComputesStripNormal(state))
                CarryComputedNormal(state, TriangleNormal(state, p, q, r), reversed);
            previous = reversed;
            if (reversed)
                emit(p, r, q);
            else
                emit(p, q, r);
        });
        if (pass == 0 && state.bothSides) {
            state.flip = false;
            if (offsetSecondPass)
                state.passOffset = static_cast<uint32_t>(state.pointCount);
        }
    }
}

template <class Target>
void AppendIndex(VertexPackState<Target>& state, uint32_t index) {
    state.target->AppendIndex(state.baseVertex + state.passOffset + index);
}

/// base, base + 1, ..., base + count - 1: the indices of vertices written one triangle or segment at a time.
template <class Target>
void AppendSequentialIndices(VertexPackState<Target>& state, uint32_t count) {
    for (uint32_t index = 0; index < count; ++index)
        state.target->AppendIndex(state.baseVertex + index);
}

}  // namespace VertexPacking

/// Appends the indices of every strip triangle, over vertices written once a point (twice with both sides).
template <class Target>
void WriteStripTriangleIndices(VertexPackState<Target>& state) {
    VertexPacking::WalkStrips(state, true, [&](uint32_t a, uint32_t b, uint32_t c) {
        VertexPacking::AppendIndex(state, a);
        VertexPacking::AppendIndex(state, b);
        VertexPacking::AppendIndex(state, c);
    });
}

/// Writes three vertices for every strip triangle, so that each carries its face's attributes.
template <class Target>
void WriteStripTriangleVertices(VertexPackState<Target>& state) {
    VertexPacking::WalkStrips(state, false, [&](uint32_t a, uint32_t b, uint32_t c) {
        state.writer(state, a);
        state.writer(state, b);
        state.writer(state, c);
    });
}

/// Hands every triangle of the polygon runs to `emit(leading, first, second)`: a run of corners is cut as a strip of
/// its corners in order, not as a fan.
template <class Target, class Emit>
void ForEachPolygonTriangle(VertexPackState<Target>& state, Emit&& emit) {
    state.flip = state.bothSides;
    const int passes = state.bothSides ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        uint32_t start = 0;
        for (int32_t run = 0; run < state.polygonCount; ++run) {
            const int32_t corners = state.polygonSizes[run];
            for (int32_t i = 0; i + 2 < corners; ++i)
                emit(state, start + i + 2, start + i, start + i + 1);
            start += static_cast<uint32_t>(corners);
        }
        if (pass == 0 && state.bothSides) {
            state.passOffset = static_cast<uint32_t>(state.pointCount);
            state.flip = false;
        }
    }
}

template <class Target>
void EmitPolygonTriangleIndices(VertexPackState<Target>& state, uint32_t a, uint32_t b, uint32_t c) {
    VertexPacking::AppendIndex(state, a);
    const bool reversed = IsIndexedTriangleReversed(state, b, c, a);
    VertexPacking::AppendIndex(state, reversed ? c : b);
    VertexPacking::AppendIndex(state, reversed ? b : c);
}

/// Without normals to read, each triangle carries the normal of its own plane, as strip triangles do.
template <class Target>
void EmitPolygonTriangleVertices(VertexPackState<Target>& state, uint32_t a, uint32_t b, uint32_t c) {
    using namespace VertexPacking;
    state.currentFace = static_cast<int32_t>(a);
    const bool reversed = IsIndexedTriangleReversed(state, b, c, a);
    if (ComputesPolygonNormal(state)) {
        // The normal of the corners in order a, b, c, as the orientation test takes it.
        const Vec3 n =
            TriangleNormal(state, static_cast<uint32_t>(state.connectivity[c]),
                           static_cast<uint32_t>(state.connectivity[a]), static_cast<uint32_t>(state.connectivity[b]));
        CarryComputedNormal(state, n, reversed);
    }
    state.writer(state, a);
    state.writer(state, reversed ? c : b);
    state.writer(state, reversed ? b : c);
}

/// Decides whether the geometry gets a set of its own (true) or joins the shared batch, which is then emptied first
/// when the geometry does not fit behind what it holds. `extraIndices` is the indices a primitive has, less one.
/// Forcing sharing (as shadow passes do) overrides only the figures of use: geometry with tangent floats, or too large
/// for an empty batch, is dedicated all the same.
template <PackTarget Target>
bool CheckPackCapacity(VertexPackState<Target>& state, PackedCopy<Target>& copy, uint32_t extraIndices,
                       bool forceShared) {
    namespace Bit = QRN::Devices::FormatBit;
    Target& set = *state.target;
    const auto vertices = static_cast<int32_t>(state.vertexCount);
    const auto indices = static_cast<int32_t>((extraIndices + 1) * state.primitiveCount);
    const bool dedicated =
        (set.FormatBits() & (Bit::kTangent | Bit::kBitangent)) != 0 ||
        vertices > static_cast<int32_t>(set.VertexCapacity()) || indices > static_cast<int32_t>(set.IndexCapacity()) ||
        (copy.useCount > kDedicatedAfterUses && !forceShared && state.primitiveCount > kDedicatedAbovePrimitives);
    if (!dedicated && (vertices > set.VertexRoom() || static_cast<uint32_t>(indices) > set.IndexRoom()))
        set.Driver().FlushBuffers(set, true);
    copy.dedicated = dedicated;
    return dedicated;
}

namespace VertexPacking {

/// Makes the copy's own set when it is dedicated and points the state at it. False when the set got no engine buffer:
/// the copy is then shared again and nothing is packed this time.
template <PackTarget Target>
bool TakeDedicatedSet(VertexPackState<Target>& state, PackedCopy<Target>& copy, uint32_t indexCount) {
    if (!copy.dedicated)
        return true;
    auto set = std::make_unique<Target>(*state.target, indexCount, static_cast<int32_t>(state.vertexCount), nullptr);
    if (!set->HasEngineBuffers()) {
        copy.dedicated = false;
        return false;
    }
    copy.buffers = std::move(set);
    state.target = copy.buffers.get();
    return true;
}

/// Writes the vertex of every point (corner, for polygon lists); with both sides twice, the first copy flipped.
template <class Target>
void WriteEveryPoint(VertexPackState<Target>& state) {
    state.flip = state.bothSides;
    const int copies = state.bothSides ? 2 : 1;
    for (int copyIndex = 0; copyIndex < copies; ++copyIndex) {
        for (int32_t point = 0; point < state.pointCount; ++point)
            state.writer(state, static_cast<uint32_t>(point));
        state.flip = false;
    }
}

/// Chooses the call's writer. Without one nothing is packed, and the copy stays shared.
template <class Target>
bool TakeWriter(VertexPackState<Target>& state, PackedCopy<Target>& copy, VertexWriter<Target> writer) {
    state.writer = writer;
    if (!writer)
        copy.dedicated = false;
    return writer != nullptr;
}

/// Uploads a dedicated set once packed; one that could not be uploaded is dropped, so that the next draw packs again.
template <PackTarget Target>
void CommitDedicatedSet(PackedCopy<Target>& copy) {
    if (!copy.dedicated || copy.buffers->CommitAndFreeStaging(nullptr))
        return;
    copy.buffers.reset();
    copy.dedicated = false;
}

/// Sizes a triangle list of `triangles` faces (per-face vertices, or one per point; twice each with both sides), then
/// takes the writer that `select` chooses and the copy's set. False when nothing is packed this time.
template <PackTarget Target>
bool BeginTriangleList(VertexPackState<Target>& state, PackedCopy<Target>& copy, bool forceShared, uint32_t triangles,
                       VertexWriter<Target> (*select)(VertexPackState<Target>&)) {
    uint32_t vertices = state.perFaceAttributes > 0 ? 3 * triangles : static_cast<uint32_t>(state.pointCount);
    if (state.bothSides) {
        triangles *= 2;
        vertices *= 2;
    }
    state.primitiveCount += triangles;
    state.vertexCount = vertices;
    CheckPackCapacity(state, copy, 2, forceShared);
    if (!TakeWriter(state, copy, select(state)) || !TakeDedicatedSet(state, copy, 3 * state.primitiveCount))
        return false;
    state.baseVertex = state.target->NextVertexIndex();
    return true;
}

}  // namespace VertexPacking

/// Packs a segment list as a line list. Without segment colours the segments share their points' vertices.
template <PackTarget Target>
void PackFaceListVertices(VertexPackState<Target>& state, PackedCopy<Target>& copy, bool forceShared) {
    using namespace VertexPacking;
    state.primitiveCount += CountListSegments(state.connectivity);
    const bool perSegment = state.perSegmentColors >= 1;
    state.vertexCount = perSegment ? 2 * state.primitiveCount : static_cast<uint32_t>(state.pointCount);
    CheckPackCapacity(state, copy, 1, forceShared);
    if (!TakeWriter(state, copy, SelectSegmentVertexWriter(state)) ||
        !TakeDedicatedSet(state, copy, 2 * state.primitiveCount))
        return;
    state.baseVertex = state.target->NextVertexIndex();
    if (perSegment) {
        ForEachListSegment(state.connectivity, [&](uint32_t start, uint32_t end, uint32_t segment) {
            state.currentSegment = static_cast<int32_t>(segment);
            state.writer(state, start);
            state.writer(state, end);
        });
        AppendSequentialIndices(state, 2 * state.primitiveCount);
    } else {
        for (int32_t point = 0; point < state.pointCount; ++point)
            state.writer(state, static_cast<uint32_t>(point));
        ForEachListSegment(state.connectivity, [&](uint32_t start, uint32_t end, uint32_t) {
            AppendIndex(state, start);
            AppendIndex(state, end);
        });
    }
    CommitDedicatedSet(copy);
}

/// Packs a strip list as a triangle list oriented against the reference normals.
template <PackTarget Target>
void PackStripListVertices(VertexPackState<Target>& state, PackedCopy<Target>& copy, bool forceShared) {
    using namespace VertexPacking;
    if (!BeginTriangleList(state, copy, forceShared, CountStripTriangles(state.connectivity),
                           &SelectVertexWriter<Target>))
        return;
    if (state.perFaceAttributes > 0) {
        WriteStripTriangleVertices(state);
        AppendSequentialIndices(state, 3 * state.primitiveCount);
    } else {
        WriteEveryPoint(state);
        WriteStripTriangleIndices(state);
    }
    CommitDedicatedSet(copy);
}

/// Packs polygon runs as a triangle list whose attributes are found through per-corner index lists.
template <PackTarget Target>
void PackPolygonListVertices(VertexPackState<Target>& state, PackedCopy<Target>& copy, bool forceShared) {
    using namespace VertexPacking;
    const uint32_t triangles = CountPolygonTriangles(state.polygonCount, state.polygonSizes);
    if (!BeginTriangleList(state, copy, forceShared, triangles, &SelectIndexedVertexWriter<Target>))
        return;
    // The emitters are handed over as lambdas, not as function pointers, so that they are inlined into the walk.
    if (state.perFaceAttributes > 0) {
        ForEachPolygonTriangle(state, [](VertexPackState<Target>& s, uint32_t a, uint32_t b, uint32_t c) {
            EmitPolygonTriangleVertices(s, a, b, c);
        });
        AppendSequentialIndices(state, 3 * state.primitiveCount);
    } else {
        WriteEveryPoint(state);
        ForEachPolygonTriangle(state, [](VertexPackState<Target>& s, uint32_t a, uint32_t b, uint32_t c) {
            EmitPolygonTriangleIndices(s, a, b, c);
        });
    }
    CommitDedicatedSet(copy);
}

}  // namespace Brivant::Graphics
