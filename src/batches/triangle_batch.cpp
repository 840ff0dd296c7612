/*
 * Turns host triangle strips and glyph quads into indexed triangles in batches shared by material.
 * Each writer picks a material kind from the driver's facts, looks up the cached batch slot for
 * that kind, acquires the batch and appends vertices through WriteStripRun, which flushes when
 * room runs out. The two strip writers first drop a strip that leaves nothing near the window and
 * cut one that reaches far beyond it. The slot and the material kind must agree, so both come from
 * the same `kind` value.
 */
#include "batches/triangle_batch.h"

#include <array>
#include <span>

#include "base/guard_band.h"

#include "batches/textured_line_batch.h"
#include "batches/usage_waypoint.h"
#include "effects/material.h"

namespace Brivant::Graphics {
namespace {

/// The engine's plain vertex materials stand in on a device kind that has no solid effect.
constexpr uint32_t kVertexMaterialDeviceKind = 5;

constexpr ZT_RGB32 kOpaqueWhite = ZT_RGB32::from_argb(0xFFFFFFFF);

// The vertex-colour materials are taken only in pixel projection on the other device kinds;
// everything else needs the engine's own vertex material.
bool UsesVertexMaterials(const BatchFacts& facts) {
    return static_cast<uint32_t>(facts.deviceKind) == kVertexMaterialDeviceKind ||
           facts.projection != ProjectionKind::Pixel;
}

/// Each material kind keeps its translucent strips apart under per-pixel transparency, so that integer and float
/// strips never share a batch.
BatchCacheEntry ColorTriangleEntry(uint32_t kind, bool separateTransparent) {
    switch (kind) {
        case MaterialKind::kVertex:
            return separateTransparent ? BatchCacheEntry::TransparentVertexTriangles : BatchCacheEntry::VertexTriangles;
        case MaterialKind::kVertexColorLogical:
            return separateTransparent ? BatchCacheEntry::TransparentLogicalTriangles
                                       : BatchCacheEntry::LogicalTriangles;
        // Takes kVertexColor, the one remaining kind that the coloured writer passes.
        default:
            return separateTransparent ? BatchCacheEntry::TransparentVertexColorTriangles
                                       : BatchCacheEntry::VertexColorTriangles;
    }
}

BatchCacheEntry TexturedTriangleEntry(uint32_t kind, bool transparent) {
    if (kind == TriangleMaterial::kVertexTexture)
        return transparent ? BatchCacheEntry::TransparentVertexTexturedTriangles
                           : BatchCacheEntry::VertexTexturedTriangles;
    return transparent ? BatchCacheEntry::TransparentVertexColorTexturedTriangles
                       : BatchCacheEntry::VertexColorTexturedTriangles;
}

/// A textured strip: the point's vertex with the colour and the point's u and v.
template <class P>
void WriteTexturedStrip(VX_Buffers& set, const VertexPlacement& place, uint32_t count, const P* points,
                        const float* texCoords, const ZT_RGB32& color) {
    // Three floats belong to each point and the third is skipped: point 2 reads entries 6 and 7.
    // The index counts from the pointers passed in, so a caller that starts mid-strip must advance
    // points and coordinates together.
    WriteStripRun(set, count, [&](uint32_t i) {
        WriteTexturedVertex(set, place, points[i], color, texCoords[3 * i], texCoords[3 * i + 1]);
    });
}

}  // namespace

namespace {

// Kept outside the templates, so that the three point types share one flag; a static inside a
// template would report once for each type.
UsageWaypoint g_colorPolytriangleUsage{L"Attribute.EnqueueColorPolytriangle"};
UsageWaypoint g_polytriangleUsage{L"Attribute.EnqueuePolytriangle"};

}  // namespace

// Sorts the strip by translucency, projection and coordinate type, then writes it whole or in cut
// parts through one `writeRun`, which either shares vertices between triangles or gives each
// triangle its own depth.
template <class P>
void EnqueueColorPolytriangle(BatchDriver& driver, uint32_t count, const P* points, const ZT_RGB32* colors,
                              bool integerCoordinates, int32_t colorStride) {
    if (count < 3)
        return;
    const BatchFacts facts = driver.Facts();
    // With a stride of 0 the host need supply only one colour, so every span over `colors` below
    // is one entry long and `colorOf` stays at index 0.
    const bool perPoint = colorStride != 0;
    const bool translucent = IsTranslucent({colors, perPoint ? count : 1}, perPoint, facts.PerPointAlphaCounts());
    // While smooth lines are textured, a translucent strip goes with them, in their order. Their writer places device
    // pixels alone: a strip in logical coordinates is the logical material's, which maps them.
    if (translucent && facts.projection == ProjectionKind::Pixel && facts.texturedLineKind && driver.AntiAliasing() &&
        !integerCoordinates) {
        EnqueueTexAAPolytriangle(driver, count, points, colors, colorStride);
        return;
    }

    const bool vertexMaterial = UsesVertexMaterials(facts);
    const uint32_t kind = vertexMaterial       ? MaterialKind::kVertex
                          : integerCoordinates ? MaterialKind::kVertexColorLogical
                                               : MaterialKind::kVertexColor;
    const std::optional<StripBands> bands = BandsToCut(driver, facts, integerCoordinates, std::span(points, count));
    if (bands && LeavesNothingInBand(*bands, std::span(points, count)))
        return;
    // Opaque and translucent strips have separate slots only under the per-pixel lists; otherwise
    // both use the same slot, and translucency reaches the batch through the acquisition below.
    BufferSet*& cache = driver.BufferSets().Cached(ColorTriangleEntry(kind, translucent && facts.linkedLists));
    VX_Buffers* set = AcquireSlotBatch(driver, cache, BatchType::Triangles, kind, translucent, /*ordered=*/true);
    if (!set)
        return;

    const VertexPlacement place = driver.Placement();
    // The engine's vertex material reads float positions only.
    const bool integers = integerCoordinates && !vertexMaterial;
    const auto colorOf = [&](size_t i) -> const ZT_RGB32& { return colors[perPoint ? i : 0]; };
    const bool triangleDepths = TrianglesTakeDepths(facts, {colors, perPoint ? count : 1}, perPoint);
    // Lives outside `writeRun` because a cut strip calls that several times: the depth has to go
    // on stepping from one part to the next, and only the very first triangle keeps the
    // primitive's own depth.
    TriangleDepths depths(driver);
    // Points `first` to `first + n - 1` of `pointAt`, each vertex in `colorAt`.
    const auto writeRun = [&](size_t first, size_t n, const auto& pointAt, const auto& colorAt, bool integral) {
        // Neighbouring triangles can share vertices here: 5 points give 5 vertices and 9 indices.
        // With separate depths below, the same strip takes 9 vertices, since a shared vertex could
        // hold only one depth.
        if (!triangleDepths) {
            WriteStripRun(*set, static_cast<uint32_t>(n), [&](uint32_t i) {
                WritePointVertex(*set, place, pointAt(first + i), colorAt(first + i), integral);
            });
            return;
        }
        // With first = 4 and n = 5, t runs over 4, 5 and 6, the last triangle being points 6, 7
        // and 8. The sum on both sides avoids an unsigned n - 2 that would wrap for a short run.
        for (size_t t = first; t + 2 < first + n; ++t) {
            // Called exactly once a triangle, since each call after the first steps the driver's
            // primitive depth; all three corners then use the same placement.
            const VertexPlacement& own = depths.Next();
            WriteStripRun(*set, 3,
                          [&](uint32_t c) { WritePointVertex(*set, own, pointAt(t + c), colorAt(t + c), integral); });
        }
    };
    const auto pointOf = [&](size_t i) -> const P& { return points[i]; };
    if (!bands) {
        writeRun(0, count, pointOf, colorOf, integers);
    } else {
        // Bands exist only for strips without integer coordinates, so the integral flag is false
        // for both kinds of part.
        const auto run = [&](size_t first, size_t n) { writeRun(first, n, pointOf, colorOf, false); };
        const auto triangle = [&](const std::array<ZT_Point_D, 3>& at, const std::array<ZT_RGB32, 3>& atColors) {
            writeRun(
                0, 3, [&](size_t c) -> const ZT_Point_D& { return at[c]; },
                [&](size_t c) -> const ZT_RGB32& { return atColors[c]; }, false);
        };
        // Colours are blended towards the cuts only when points differ in colour and shading is
        // smooth; otherwise each piece keeps the colour of its triangle's first point.
        ForEachCutColoredStripPart(*bands, std::span(points, count), colorOf, perPoint && facts.smoothShading, run,
                                   triangle);
    }
    // Reached only once the strip has been written here, so a strip dropped or handed on above
    // leaves the report for a later one.
    ReportUsageOnce(g_colorPolytriangleUsage, facts);
}

// Works like the coloured writer but with one colour for the whole strip and one shared depth; cut
// pieces get their texture coordinates from the weights of the cut corners.
template <class P>
void EnqueuePolytriangle(BatchDriver& driver, uint32_t count, const P* points, const float* texCoords,
                         const ZT_RGB32* colors) {
    if (count < 3)
        return;
    const BatchFacts facts = driver.Facts();
    // Outside the lists a strip drawn with blending may be translucent by its texels or its pen: in draw order its set
    // is then drawn after the opaque sets queued before it, which it blends over and which would fail the depth test
    // behind it.
    bool transparent = facts.linkedLists ? driver.CurrentTexture() != nullptr : facts.blend;
    if constexpr (std::is_same_v<P, ZT_DCI_Point>) {
        // Looks at `count` colours, so the host must supply one for each point even though only
        // the first tints the strip.
        if (colors && IsTranslucent({colors, count}, /*perPoint=*/true, facts.blend))
            transparent = true;
    }
    // The same choice as UsesVertexMaterials, the other way round; the two tests have to change
    // together.
    const uint32_t kind = static_cast<uint32_t>(facts.deviceKind) != kVertexMaterialDeviceKind &&
                                  facts.projection == ProjectionKind::Pixel
                              ? MaterialKind::kVertexColorTexture
                              : TriangleMaterial::kVertexTexture;
    // Passes false whatever the point type, so integer points in pixel projection are cut as well.
    const std::optional<StripBands> bands = BandsToCut(driver, facts, false, std::span(points, count));
    if (bands && LeavesNothingInBand(*bands, std::span(points, count)))
        return;
    BufferSet*& cache = driver.BufferSets().Cached(TexturedTriangleEntry(kind, transparent));
    VX_Buffers* set = AcquireSlotBatch(driver, cache, BatchType::Triangles, kind, transparent, /*ordered=*/true);
    if (!set)
        return;
    if (VX_Material* material = set->Material())
        material->Prepare();

    // Integer points take their first colour for the whole strip.
    const ZT_RGB32 color = std::is_same_v<P, ZT_DCI_Point> && colors ? colors[0] : kOpaqueWhite;
    const VertexPlacement place = driver.Placement();
    if (bands) {
        // `first` counts points, so the coordinates move three times as far: a run from point 4
        // starts at float 12.
        const auto run = [&](size_t first, size_t n) {
            WriteTexturedStrip(*set, place, static_cast<uint32_t>(n), points + first, texCoords + 3 * first, color);
        };
        const auto piece = [&](const std::array<size_t, 3>& corners, const BandPolygon& polygon) {
            std::array<ZT_Parameter, 3> parameters{};
            for (size_t c = 0; c < 3; ++c) {
                const float* at = texCoords + 3 * corners[c];
                parameters[c] = {at[0], at[1], at[2]};
            }
            // Cutting a triangle can leave more than three corners, so the polygon is written as a
            // fan, each triangle a strip of three with vertices of its own.
            ForEachFanTriangle(polygon, [&](const std::array<const BandCorner*, 3>& fan) {
                WriteStripRun(*set, 3, [&](uint32_t c) {
                    const ZT_Parameter at = ParameterAt(parameters, fan[c]->weights);
                    WriteTexturedVertex(*set, place, fan[c]->point, color, at.u, at.v);
                });
            });
        };
        ForEachStripPieceInBand(*bands, std::span(points, count), run, piece);
    } else {
        WriteTexturedStrip(*set, place, count, points, texCoords, color);
    }
    ReportUsageOnce(g_polytriangleUsage, facts);
}

// Writes the quad as triangles 0, 1, 2 and 1, 2, 3, from four vertices and six indices. The batch
// is always taken as transparent, even for an opaque colour, and the corners are never cut to the
// window.
void EnqueueTextDTGlyphs(BatchDriver& driver, const ZT_DCI_Point* corners, const ZT_RGB32* color,
                         const float* texCoords) {
    BufferSet*& cache = driver.BufferSets().Cached(BatchCacheEntry::DistanceFieldGlyphs);
    VX_Buffers* set =
        AcquireSlotBatch(driver, cache, BatchType::Triangles, TriangleMaterial::kTextDT, /*transparent=*/true,
                         /*ordered=*/true);
    if (!set)
        return;
    if (VX_Material* material = set->Material())
        material->Prepare();
    WriteTexturedStrip(*set, driver.Placement(), 4, corners, texCoords, color ? *color : kOpaqueWhite);
}

// The template bodies are in this source file, so other sources can link only against the point
// types instantiated below; a new point type needs a line of its own.
#define VX_INSTANTIATE_TRIANGLE_BATCH(P)                                                                         \
    template void EnqueueColorPolytriangle<P>(BatchDriver&, uint32_t, const P*, const ZT_RGB32*, bool, int32_t); \
    template void EnqueuePolytriangle<P>(BatchDriver&, uint32_t, const P*, const float*, const ZT_RGB32*);
VX_INSTANTIATE_TRIANGLE_BATCH(ZT_DCI_Point)
VX_INSTANTIATE_TRIANGLE_BATCH(ZT_Point)
VX_INSTANTIATE_TRIANGLE_BATCH(ZT_Point_D)
#undef VX_INSTANTIATE_TRIANGLE_BATCH

}  // namespace Brivant::Graphics
