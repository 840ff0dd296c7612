// How the six triangle geometries write themselves into the triangle renderer's streams.
#include <numeric>

#include "hq2d/geometry.h"
#include "hq2d/record_writers.h"
#include "hq2d/renderers/triangle_renderer.h"

namespace Brivant::Graphics::HQ2D {

using Engine::BGResourceTable;

namespace {

using Kind = HQTrianglePassKind;

/// The doubled first and last entries of a strip.
constexpr size_t kStripJoinEntries = 2;
constexpr size_t kMinStripPoints = 2;

/// A piece begins with the last two points of the one before, so that no triangle is lost at the cut.
constexpr HQPieceRule kStripPieces{.maxPoints = HQTriangleRenderer::kBatchSize - kStripJoinEntries, .sharedPoints = 2};

/// The passes between which a geometry's opaque flag chooses.
struct PassPair {
    Kind opaque;
    Kind transparent;
};

// Each geometry names its pair of passes once. FlatIndicesFor also takes the transparent member to
// find the highlight stream, so that member matters to flat geometry even when the style is
// opaque.
constexpr PassPair kFlatList{Kind::OpaqueList, Kind::TransparentList};
constexpr PassPair kFlatStrip{Kind::OpaqueStrip, Kind::TransparentStrip};
constexpr PassPair kGouraudList{Kind::OpaqueGouraudList, Kind::TransparentGouraudList};
constexpr PassPair kGouraudStrip{Kind::OpaqueGouraudStrip, Kind::TransparentGouraudStrip};

IndexStream& IndicesFor(const HQTriangleRenderer& renderer, PassPair passes, const HQTriangleStyle& style) {
    return renderer.Indices(style.opaque ? passes.opaque : passes.transparent);
}

/// Only flat geometry can be highlighted.
IndexStream& FlatIndicesFor(const HQTriangleRenderer& renderer, PassPair passes, const HQTriangleStyle& style) {
    return style.highlighted ? renderer.GlowIndices(passes.transparent) : IndicesFor(renderer, passes, style);
}

/// The three corners of a single triangle, each `makeCorner(stored point, corner number)`.
template <class T>
auto Corners(const HostPoint<T>* points, HQDrawKey key, auto makeCorner) {
    // The key decides how all three corners are stored, so a triangle never mixes integer and
    // other coordinates.
    const auto corner = [&](size_t i) { return makeCorner(StorePoint(points[i], key.HasIntegerCoordinates()), i); };
    return std::array{corner(0), corner(1), corner(2)};
}

/// The index stream needs no test: it has room for as many entries as the record stream has for triangles.
template <class Record>
void WriteTriangle(HQRenderer& renderer, BGResourceTable& table, RecordStream<Record>& records, IndexStream& indices,
                   const Record& triangle) {
    // `indices` was chosen by the caller before this flush. It is held by reference, and nothing
    // is written to it until the record has its place, so record and index entry go into the same
    // batch.
    if (!records.HasRoom(1))
        renderer.Render(table);
    // The entry is the record's own number. Triangles of different passes can therefore lie mixed
    // in one record stream while each pass still finds its own.
    indices.Push(records.Push(triangle));
}

/// `beginPiece()` writes what a piece needs in its own batch besides vertices, and returns the function that makes
/// them: (stored point, index in `points`) -> vertex.
template <class Vertex, class T>
void WriteStrip(HQRenderer& renderer, BGResourceTable& table, RecordStream<Vertex>& vertices, IndexStream& indices,
                HostPoints<T> points, HQDrawKey key, auto beginPiece) {
    // An empty strip or a single point ends here, before `beginPiece` can write a primitive record
    // or constants.
    if (points.size() < kMinStripPoints)
        return;

    // Both streams are tested because a strip uses them unequally: a full piece of 16382 points
    // takes 16382 vertices but 16384 index entries, just what a batch holds.
    const auto fits = [&](size_t count) {
        return vertices.HasRoom(count) && indices.HasRoom(count + kStripJoinEntries);
    };
    // For a strip of 20000 points, a full first piece covers points 0 to 16381. The next begins at
    // point 16380 and holds the remaining 3620.
    renderer.WriteInPieces(table, points.size(), kStripPieces, fits, [&](size_t first, size_t count) {
        // This has to run inside the piece, not before WriteInPieces: a primitive number pushed
        // before a flush would point into a batch that is already drawn.
        const auto makeVertex = beginPiece();
        // WritePerPoint counts from 0 within the piece, whereas colours and texture coordinates
        // cover the whole strip. Adding `first` turns the local index into one for the whole
        // strip.
        const uint32_t firstVertex =
            WritePerPoint(vertices, points.subspan(first, count), key.HasIntegerCoordinates(),
                          [&](StoredPoint position, size_t i) { return makeVertex(position, first + i); });
        WriteStripIndices(indices, firstVertex, count);
    });
}

/// These are constants of the whole batch, so they are written only after any flush that the primitive causes.
void SetTexturedConstants(ColorWord color, HQDrawKey key, const HQTexturedProps* props, BGResourceTable& table) {
    // Setting these before the flush would draw the triangles already queued with the colour and
    // texture of the new primitive. Null `props` leaves the texture constants untouched.
    HQRenderer::SetColorConstants(color, key, table);
    if (props)
        HQRenderer::SetTextureConstants(*props, table);
}

// `uvs` is captured by value because the returned function outlives the parameter.
auto TexturedVertexMaker(HostUVs uvs) {
    return [uvs](StoredPoint position, size_t i) { return HQTexturedStripVertex{position, uvs[i].u, uvs[i].v}; };
}

}  // namespace

// With first 10 and count 4 the entries are 10, 10, 11, 12, 13, 13. If the next strip starts at
// 14, the triangles across the joint are (12, 13, 13), (13, 13, 14), (13, 14, 14) and (14, 14,
// 15), each with a repeated corner and so without area.
void WriteStripIndices(IndexStream& stream, uint32_t first, size_t count) {
    const std::span<uint32_t> entries = stream.Append(count + kStripJoinEntries);
    entries.front() = first;
    std::iota(entries.begin() + 1, entries.end() - 1, first);
    entries.back() = entries[count];
}

template <class T>
void HQSingleTriangle<T>::WriteTo(HQRenderer* renderer, BGResourceTable& table) const {
    if (!renderer)
        return;
    // The cast is unchecked, here and in the other WriteTo methods: the caller must pass the
    // renderer of the triangle family.
    auto& target = static_cast<HQTriangleRenderer&>(*renderer);
    const auto corners = Corners(points, style.key, [](StoredPoint position, size_t) { return position; });
    WriteTriangle(target, table, target.triangles, FlatIndicesFor(target, kFlatList, style),
                  {corners, style.key, color});
}

template <class T>
void HQSingleGouraudTriangle<T>::WriteTo(HQRenderer* renderer, BGResourceTable& table) const {
    if (!renderer)
        return;
    auto& target = static_cast<HQTriangleRenderer&>(*renderer);
    // The record has no field of its own for key or colour, so every corner carries the key along
    // with its own colour.
    const auto corners = Corners(points, style.key, [this](StoredPoint position, size_t i) {
        return HQPointRecord{position, style.key, colors[i].argb()};
    });
    WriteTriangle(target, table, target.gouraudTriangles, IndicesFor(target, kGouraudList, style), {corners});
}

template <class T>
void HQSingleTexturedTriangle<T>::WriteTo(HQRenderer* renderer, BGResourceTable& table) const {
    if (!renderer)
        return;
    auto& target = static_cast<HQTriangleRenderer&>(*renderer);
    const HQDrawKey key = style.key;
    // Textured triangles have one list pass, so neither the opaque nor the highlighted flag of the
    // style is consulted.
    WriteTriangle(target, table, target.texturedTriangles, target.Indices(Kind::TexturedList),
                  {Corners(points, key, TexturedVertexMaker({uvs, 3}))});
    SetTexturedConstants(color, key, textureProps, table);
}

template <class T>
void HQPolytriangle<T>::WriteTo(HQRenderer* renderer, BGResourceTable& table) const {
    if (!renderer)
        return;
    auto& target = static_cast<HQTriangleRenderer&>(*renderer);
    const HQDrawKey key = style.key;
    // Key and colour are stored once for each piece, and every vertex carries the number of that
    // record. A strip cut in two therefore pushes the same primitive twice, once into each batch.
    WriteStrip(target, table, target.stripVertices, FlatIndicesFor(target, kFlatStrip, style), points, key, [&] {
        const uint32_t primitive = target.stripPrimitives.Push({key, color});
        return [primitive](StoredPoint position, size_t) { return HQTriangleStripVertex{position, primitive}; };
    });
}

template <class T>
void HQPolyGouraudTriangle<T>::WriteTo(HQRenderer* renderer, BGResourceTable& table) const {
    if (!renderer)
        return;
    auto& target = static_cast<HQTriangleRenderer&>(*renderer);
    const HQDrawKey key = style.key;
    WriteStrip(target, table, target.gouraudStripVertices, IndicesFor(target, kGouraudStrip, style), points, key, [&] {
        const uint32_t primitive = target.gouraudStripPrimitives.Push({key});
        // `i` already counts from the start of the whole strip, so it indexes the colours
        // directly, even in a later piece.
        return [primitive, colors = colors](StoredPoint position, size_t i) {
            return HQGouraudStripVertex{position, colors[i].argb(), primitive};
        };
    });
}

template <class T>
void HQPolyTexturedTriangle<T>::WriteTo(HQRenderer* renderer, BGResourceTable& table) const {
    if (!renderer)
        return;
    auto& target = static_cast<HQTriangleRenderer&>(*renderer);
    const HQDrawKey key = style.key;
    // WriteStrip returns at once for so short a strip and never calls the function below, so the
    // constants are set here to leave the table as a drawn strip would.
    if (points.size() < kMinStripPoints)
        SetTexturedConstants(color, key, textureProps, table);
    WriteStrip(target, table, target.texturedStripVertices, target.Indices(Kind::TexturedStrip), points, key, [&] {
        SetTexturedConstants(color, key, textureProps, table);
        return TexturedVertexMaker(uvs);
    });
}

// The method bodies are visible only in this source file, so other units can link only against the
// coordinate types instantiated below. A further type needs a line of its own.
#define VX_INSTANTIATE_TRIANGLES(T)              \
    template struct HQSingleTriangle<T>;         \
    template struct HQSingleGouraudTriangle<T>;  \
    template struct HQSingleTexturedTriangle<T>; \
    template struct HQPolytriangle<T>;           \
    template struct HQPolyGouraudTriangle<T>;    \
    template struct HQPolyTexturedTriangle<T>

VX_INSTANTIATE_TRIANGLES(int);
VX_INSTANTIATE_TRIANGLES(float);
VX_INSTANTIATE_TRIANGLES(double);

}  // namespace Brivant::Graphics::HQ2D
