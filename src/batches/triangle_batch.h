// Triangle strips of the 3D device's engine path: coloured strips, textured strips and distance-field glyph quads,
// appended as triangle lists to the batches of their materials.
//
// Coloured vertex, 16 bytes, as the line batches hold it (polyline_batch.h). Textured vertex, 24 bytes:
//   x, y   float: the point plus the driver's logical offsets
//   depth  float: z x depth scale + draw-order depth
//   colour the host's colour as one word
//   u, 1 - v
// for the engine's textured vertex material and for the vertex-colour textured material alike. The latter reads the
// coordinates as its second texture set and has no first one: its depth, draw order included, is the position's.
// While no texture is current a material's format may end after the colour, at 16 bytes.
// A `ZT_Point` is worked out in single precision, a `ZT_DCI_Point` converted to float first, a `ZT_Point_D` in double.
//
// A host strip of n points is n - 2 triangles, triangle i being points i, i + 1 and i + 2, three 16-bit indices each.
// A strip that does not fit is cut into chunks that share two points: a chunk of k triangles writes k + 2 vertices,
// and the next one starts again from the chunk's last two points in the emptied batch, with
// k = min(points left - 2, vertex room - 2, index room / 3). The winding is not alternated between chunks.
#pragma once

#include <zarvo/values.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

#include "base/guard_band.h"
#include "batches/buffer_set.h"
#include "batches/polyline_batch.h"

namespace Brivant::Graphics {

/// The material kinds that draw triangles and have no class here yet: the engine's textured vertex material and the
/// distance-field text material.
namespace TriangleMaterial {
inline constexpr uint32_t kVertexTexture = 1;
inline constexpr uint32_t kTextDT = 25;
}  // namespace TriangleMaterial

/// Triangles of a strip chunk: `points` still to write, the batch's room in vertices and in indices. 0 when not even
/// one triangle fits.
constexpr uint32_t ChunkTriangles(uint32_t points, int32_t vertexRoom, uint32_t indexRoom) {
    const int64_t fit = std::min({int64_t{points} - 2, int64_t{vertexRoom} - 2, int64_t{indexRoom / 3}});
    return fit > 0 ? static_cast<uint32_t>(fit) : 0;
}

/// Writes `count` points (at least 3) as a triangle list: `vertex(i)` appends point i's vertex. Flushes the batch
/// whenever the strip cannot go on in it.
/// `flushOthers` as for `BatchDriver::FlushBuffers`.
template <class Vertex>
void WriteStripRun(VX_Buffers& set, uint32_t count, Vertex vertex, bool flushOthers = true) {
    const auto lacksRoom = [&set] { return set.VertexRoom() < 3 || set.IndexRoom() < 3; };
    if (lacksRoom())
        set.Driver().FlushBuffers(set, flushOthers);
    uint32_t first = 0;
    uint32_t remaining = count;
    for (;;) {
        const uint32_t triangles = ChunkTriangles(remaining, set.VertexRoom(), set.IndexRoom());
        if (triangles == 0)
            return;
        const uint32_t base = set.NextVertexIndex();
        for (uint32_t i = 0; i < triangles; ++i) {
            vertex(first + i);
            set.AppendIndex(static_cast<uint16_t>(base + i));
            set.AppendIndex(static_cast<uint16_t>(base + i + 1));
            set.AppendIndex(static_cast<uint16_t>(base + i + 2));
        }
        vertex(first + triangles);
        vertex(first + triangles + 1);
        remaining -= triangles;
        first += triangles;
        if (remaining <= 2)
            return;
        set.Driver().FlushBuffers(set, flushOthers);
        if (lacksRoom())
            set.Driver().FlushBuffers(set, flushOthers);
    }
}

/// Whether a strip's triangles are each to lie at a depth of their own. In the per-pixel lists, whose resolve orders
/// fragments by depth alone, an opaque fragment hides a translucent one at its own depth: a strip whose points differ
/// in alpha can be opaque in one triangle and translucent in a later one over it, which would be lost. There such a
/// strip is written a triangle at a time, each below the one before, as each primitive lies below the one before it.
inline bool TrianglesTakeDepths(const BatchFacts& facts, std::span<const ZT_RGB32> colors, bool perPoint) {
    return facts.linkedLists && perPoint &&
           std::ranges::any_of(colors, [&](const ZT_RGB32& color) { return color.a != colors.front().a; });
}

/// The placements of a strip written a triangle at a time: the first triangle at the primitive's own depth, each after
/// it a step below the one before.
class TriangleDepths {
public:
    explicit TriangleDepths(BatchDriver& driver) : m_driver(driver), m_place(driver.Placement()) {}
    /// The placement of the next triangle.
    const VertexPlacement& Next() {
        if (!std::exchange(m_first, false)) {
            m_driver.StepPrimitiveDepth();
            m_place = m_driver.Placement();
        }
        return m_place;
    }

private:
    BatchDriver& m_driver;
    VertexPlacement m_place;
    bool m_first = true;
};

/// The bands by which a strip in device pixels is cut when a point of it lies far beyond the window, where the
/// rasteriser's own cut is not to be relied on; none for a strip that stays near, and for logical coordinates, which
/// the view maps.
template <class P>
std::optional<StripBands> BandsToCut(BatchDriver& driver, const BatchFacts& facts, bool integerCoordinates,
                                     std::span<const P> points) {
    if (facts.projection != ProjectionKind::Pixel || integerCoordinates)
        return std::nullopt;
    const IntSize device = driver.DeviceSize();
    const StripBands bands = StripBands::AroundWindow(device.width, device.height);
    if (!bands.Cut(points))
        return std::nullopt;
    return bands;
}

/// Whether a strip that `bands` cut keeps nothing in the band, as when all of it lies far beyond one side. Such a strip
/// is left out before a batch is taken for it: a batch taken, and its material prepared, for no vertex would leave
/// the next draw through it with what was current then.
template <class P>
bool LeavesNothingInBand(const StripBands& bands, std::span<const P> points) {
    bool any = false;
    ForEachStripPieceInBand(
        bands, points, [&](size_t, size_t) { any = true; }, [&](const auto&, const auto&) { any = true; });
    return !any;
}

/// Hands on a coloured strip that `bands` cut: `run(first, count)` for each run of its own points that stays near,
/// and `triangle(corners, colors)` for each triangle of the pieces of the others in the band, three `ZT_Point_D`
/// corners with their colours. `colorOf(i)` is the colour of the strip's point i. A `smooth` strip's colours are
/// carried to the cuts by their weights; a flat one shows the colour of each triangle's first point in the strip,
/// which its pieces keep.
template <class P, class ColorOf, class Run, class Triangle>
void ForEachCutColoredStripPart(const StripBands& bands, std::span<const P> points, ColorOf colorOf, bool smooth,
                                Run run, Triangle triangle) {
    const auto piece = [&](const std::array<size_t, 3>& corners, const BandPolygon& polygon) {
        const std::array<ZT_RGB32, 3> cornerColors{colorOf(corners[0]), colorOf(corners[1]), colorOf(corners[2])};
        const ZT_RGB32 flat = colorOf(std::ranges::min(corners));
        ForEachFanTriangle(polygon, [&](const std::array<const BandCorner*, 3>& fan) {
            std::array<ZT_Point_D, 3> at{};
            std::array<ZT_RGB32, 3> colors{};
            for (size_t c = 0; c < 3; ++c) {
                at[c] = fan[c]->point;
                colors[c] = smooth ? ColorAt(cornerColors, fan[c]->weights) : flat;
            }
            triangle(at, colors);
        });
    };
    ForEachStripPieceInBand(bands, points, run, piece);
}

/// Appends one textured vertex; the caller has measured the room. The vertex is as long as the set's format says: a
/// format without texture coordinates, as a material has while no texture is current, takes the fields before them,
/// and a longer one is filled with zeros.
template <class P>
void WriteTexturedVertex(VX_Buffers& set, const VertexPlacement& place, const P& point, const ZT_RGB32& color, float u,
                         float v) {
    using Wide = std::conditional_t<std::is_same_v<decltype(point.x), double>, double, float>;
    const auto depth = static_cast<float>(static_cast<Wide>(point.z) * static_cast<Wide>(place.depthScale) +
                                          static_cast<Wide>(place.drawOrderDepth));
    const float x = static_cast<float>(static_cast<Wide>(point.x) + static_cast<Wide>(place.offsetX));
    const float y = static_cast<float>(static_cast<Wide>(point.y) + static_cast<Wide>(place.offsetY));
    const float fields[] = {x, y, depth, 0.0f, u, 1.0f - v};
    set.MarkPending();
    const uint32_t words = set.WordsPerVertex();
    for (uint32_t word = 0; word < words; ++word) {
        if (word == 3)
            set.AppendWord(color.argb());
        else
            set.AppendFloat(word < std::size(fields) ? fields[word] : 0.0f);
    }
}

/// A coloured strip of `count` points (at least 3), each with the colour at `colors` advanced by `colorStride` (0 or
/// 1) per point. Under `integerCoordinates` the points are integer logical coordinates.
template <class P>
void EnqueueColorPolytriangle(BatchDriver& driver, uint32_t count, const P* points, const ZT_RGB32* colors,
                              bool integerCoordinates, int32_t colorStride);

/// A textured strip with three texture coordinates a point (u, v and an unused w), sampling the driver's current
/// texture. Integer points may come with colours, of which the first tints every vertex; other points are white.
template <class P>
void EnqueuePolytriangle(BatchDriver& driver, uint32_t count, const P* points, const float* texCoords,
                         const ZT_RGB32* colors = nullptr);

/// One glyph quad of distance-field text: four corners in strip order, three texture coordinates each, in `color`
/// or, without one, in white.
void EnqueueTextDTGlyphs(BatchDriver& driver, const ZT_DCI_Point* corners, const ZT_RGB32* color,
                         const float* texCoords);

}  // namespace Brivant::Graphics
