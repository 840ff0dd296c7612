#include "batches/polyline_batch.h"

#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <type_traits>

#include "base/guard_band.h"
#include "base/straight_run.h"
#include "batches/instanced_line_batch.h"
#include "batches/textured_line_batch.h"
#include "batches/triangle_batch.h"
#include "batches/usage_waypoint.h"
#include "effects/material.h"

namespace Brivant::Graphics {
namespace {

/// The engine's plain vertex material stands in on a device kind that has no solid effect.
constexpr uint32_t kVertexMaterialDeviceKind = 5;

uint32_t LineMaterialKind(const BatchFacts& facts) {
    return static_cast<uint32_t>(facts.deviceKind) == kVertexMaterialDeviceKind ? MaterialKind::kVertex
                                                                                : MaterialKind::kVertexColor;
}

BatchCacheEntry LineEntry(uint32_t kind, bool separateTransparent) {
    if (kind == MaterialKind::kVertex)
        return separateTransparent ? BatchCacheEntry::TransparentVertexLines : BatchCacheEntry::VertexLines;
    if (kind == MaterialKind::kVertexColorLogical)
        return separateTransparent ? BatchCacheEntry::TransparentLogicalLines : BatchCacheEntry::LogicalLines;
    return separateTransparent ? BatchCacheEntry::TransparentVertexColorLines : BatchCacheEntry::VertexColorLines;
}

BatchCacheEntry PointEntry(uint32_t kind, bool separateTransparent) {
    switch (kind) {
        case MaterialKind::kVertex:
            return separateTransparent ? BatchCacheEntry::TransparentVertexPoints : BatchCacheEntry::VertexPoints;
        case MaterialKind::kVertexColorLogical:
            return separateTransparent ? BatchCacheEntry::TransparentLogicalPoints : BatchCacheEntry::LogicalPoints;
        default:
            return separateTransparent ? BatchCacheEntry::TransparentVertexColorPoints
                                       : BatchCacheEntry::VertexColorPoints;
    }
}

/// The line batch of the solid material, or of its twin for integer logical coordinates, which the view maps.
/// `ordered` false takes it without drawing the other ordered batches first.
VX_Buffers* AcquireLineBatch(BatchDriver& driver, const BatchFacts& facts, bool translucent, bool logical = false,
                             bool ordered = true) {
    const uint32_t kind = logical ? MaterialKind::kVertexColorLogical : LineMaterialKind(facts);
    BufferSet*& cache = driver.BufferSets().Cached(LineEntry(kind, translucent && facts.linkedLists));
    return AcquireSlotBatch(driver, cache, BatchType::Lines, kind, translucent, ordered);
}

UsageWaypoint g_dotUsage{L"Attribute.EnqueueDot"};
UsageWaypoint g_polylineUsage{L"Attribute.EnqueuePolyline"};

/// The far end of a dot's one-pixel segment. At the largest integer coordinate the segment ends where it starts: such
/// a dot lies far outside any window, and one step more would overflow.
template <class P>
P OnePixelRight(P point) {
    using Coordinate = decltype(point.x);
    if constexpr (std::is_integral_v<Coordinate>) {
        if (point.x == std::numeric_limits<Coordinate>::max())
            return point;
    }
    point.x += 1;
    return point;
}

/// Device pixels by which a vertex of a line in pixels that lies on a device pixel's centre is moved back along the
/// segments that meet at it. Rasterisers take a line's pixels by one of two rules: where it leaves the diamond around
/// a pixel's centre, or, drawing it as a rectangle one pixel wide, the pixels whose centres lie inside by the fill rule
/// of triangles. The second takes the end of a segment through pixel centres that lies at its top or left, whichever
/// way it runs, so a line running up or to the left would lose its first pixel and take the one at its end, which its
/// last pixel takes again. Moved back, a segment starts inside its first pixel and stops short of the centre of the
/// pixel at its end under both rules: far more than the rasterisers' grid of 1/256 pixel, far less than the half pixel
/// to a diamond's edge. A vertex where the line turns moves back along the bisector, by less the sharper the turn; one
/// where it turns straight back stays.
constexpr double kLineEndsBack = 1.0 / 8.0;

/// How near a device pixel's centre, in device pixels along each axis, a vertex must lie to be moved back: points
/// meant for a centre and carried there in floats. Only those are moved. Elsewhere the two rules already part at a
/// line's ends as they do along its body, and a move would only shift which pixels the diamond rule takes: a dash of
/// about a pixel, ending just past a diamond, would end inside it and lose that pixel.
constexpr double kOnPixelCentre = 1.0 / 32.0;

/// One device pixel in host units.
double PixelStep(const VertexPlacement& place) {
    return place.pixelStep > 0 ? double(place.pixelStep) : 1.0;
}

/// Whether `point`, once the placement's offsets have moved it, lies on the centre of a device pixel.
template <class P>
bool OnAPixelCentre(const P& point, const VertexPlacement& place) {
    const double step = PixelStep(place);
    const auto nearCentre = [step](double coordinate, double offset) {
        const double pixels = (coordinate + offset) / step;
        return std::abs(pixels - std::floor(pixels) - 0.5) <= kOnPixelCentre;
    };
    return nearCentre(double(point.x), double(place.offsetX)) && nearCentre(double(point.y), double(place.offsetY));
}

/// `point` moved back an eighth of a device pixel against the unit vector `along` (x and y; z is kept) when it lies
/// on a pixel's centre, else `point` itself.
template <class P>
ZT_Point_D MovedBack(const P& point, const Plane::Vec& along, const VertexPlacement& place) {
    const double distance = OnAPixelCentre(point, place) ? kLineEndsBack * PixelStep(place) : 0.0;
    return {double(point.x) - along.x * distance, double(point.y) - along.y * distance, double(point.z)};
}

/// A dot as a one-pixel line to x + 1 in the line batch `set`, or one device pixel on the device grid. Filling the
/// batch empties the others too when `flushOthers`.
template <class P>
void WriteDotAsLine(BatchDriver& driver, VX_Buffers& set, const P& point, const ZT_RGB32& color, bool flushOthers,
                    DotGrid grid) {
    const VertexPlacement place = driver.Placement();
    if (set.VertexRoom() < 2 || set.IndexRoom() < 2)
        driver.FlushBuffers(set, flushOthers);
    const uint32_t base = set.NextVertexIndex();
    if (grid == DotGrid::Device) {
        // From the device pixel's centre to the next one's: the line fills its first pixel only.
        const ZT_Point_D centre = OnDevicePixelCentre(point, place);
        WritePointVertex(set, place, centre, color, false);
        WritePointVertex(set, place, ZT_Point_D{centre.x + double(place.pixelStep), centre.y, centre.z}, color, false);
    } else {
        WritePointVertex(set, place, point, color, false);
        WritePointVertex(set, place, OnePixelRight(point), color, false);
    }
    set.AppendIndex(static_cast<uint16_t>(base));
    set.AppendIndex(static_cast<uint16_t>(base + 1));
}

}  // namespace

bool IsTranslucent(std::span<const ZT_RGB32> colors, bool perPoint, bool perPointAlphaCounts) {
    if (colors.empty())
        return false;
    if (!perPoint)
        return !colors.front().is_opaque();
    return perPointAlphaCounts && std::ranges::any_of(colors, [](const ZT_RGB32& color) { return !color.is_opaque(); });
}

template <class P>
void EnqueueDot(BatchDriver& driver, const P& point, const ZT_RGB32& color, bool integerCoordinates,
                bool allowTranslucent, DotGrid grid) {
    const BatchFacts facts = driver.Facts();
    const VertexPlacement place = driver.Placement();
    const bool translucent = !color.is_opaque();
    const bool mapsLogical = static_cast<uint32_t>(facts.deviceKind) != kVertexMaterialDeviceKind &&
                             facts.projection == ProjectionKind::Pixel;
    // A double point never takes the vertex material: the glyph pixels it serves are device pixels.
    const bool vertexMaterial = !std::is_same_v<P, ZT_Point_D> && !mapsLogical;
    // The one-pixel lines and the smooth dots take device pixels only. A dot in logical coordinates is therefore
    // always a point of the logical material, which maps it where the view puts it; written as a line or a smooth
    // dot, its logical numbers would be taken for pixels, and it would land far outside the window.
    const bool logical = integerCoordinates && mapsLogical;
    // A translucent smooth dot is a short smooth segment, blended once over what lies below.
    if (translucent && !logical && driver.AntiAliasing() && facts.projection == ProjectionKind::Pixel &&
        facts.texturedSmoothLines) {
        EnqueueTexAADot(driver, point, color);
        ReportUsageOnce(g_dotUsage, facts);
        return;
    }
    if (facts.drawOrder || logical) {
        const bool transparent = translucent && allowTranslucent;
        const uint32_t kind = vertexMaterial ? MaterialKind::kVertex
                              : logical      ? MaterialKind::kVertexColorLogical
                                             : MaterialKind::kVertexColor;
        BufferSet*& cache = driver.BufferSets().Cached(PointEntry(kind, transparent && facts.linkedLists));
        VX_Buffers* set = AcquireSlotBatch(driver, cache, BatchType::Dots, kind, transparent, true);
        if (!set)
            return;
        if (set->VertexRoom() < 1)
            driver.FlushBuffers(*set, true);
        // A point fills one device pixel on either grid: the first of those that the dot would fill as a line.
        if (kind == MaterialKind::kVertexColor && facts.projection == ProjectionKind::Pixel)
            WritePointVertex(*set, place, OnDevicePixelCentre(point, place), color, false);
        else
            WritePointVertex(*set, place, point, color, logical);
        ReportUsageOnce(g_dotUsage, facts);
        return;
    }
    // Without draw order the dot is a one-pixel line, keyed like the lines by its colour alone; whether it may be
    // translucent only decides whether filling its batch empties the others too.
    VX_Buffers* set = AcquireLineBatch(driver, facts, translucent);
    if (!set)
        return;
    WriteDotAsLine(driver, *set, point, color, allowTranslucent, grid);
    ReportUsageOnce(g_dotUsage, facts);
}

namespace {

/// An open polyline's last pixel, which a line list leaves out: a dot when opaque; when translucent one more one-pixel
/// segment, since a dot would blend twice over the line's last pixel.
template <class P>
void WriteOpenEnd(BatchDriver& driver, VX_Buffers& set, const P& last, const ZT_RGB32& color, bool translucent) {
    if (!translucent) {
        // Where a window unit is several device pixels, a window-grid dot would reach past the line's end.
        EnqueueDot(driver, last, color, false, true,
                   driver.Placement().pixelStep < 1 ? DotGrid::Device : DotGrid::Window);
        return;
    }
    // Its own start, since the line's last vertex may have moved back along the line, and one device pixel along x.
    const VertexPlacement place = driver.Placement();
    if (set.VertexRoom() < 2 || set.IndexRoom() < 2)
        driver.FlushBuffers(set, true);
    const uint32_t start = set.NextVertexIndex();
    WritePointVertex(set, place, last, color, false);
    WritePointVertex(set, place, ZT_Point_D{double(last.x) + PixelStep(place), double(last.y), double(last.z)}, color,
                     false);
    set.AppendIndex(static_cast<uint16_t>(start));
    set.AppendIndex(static_cast<uint16_t>(start + 1));
}

}  // namespace

// A logical line's last pixel goes to the logical point batch, so a host's dashes of a logical line would take turns
// between the two batches, each drawing the other first: two draws a dash, and on Direct3D 12 two waits for a buffer
// of the rings, which made a long dashed line take minutes. A smooth line of the textured kind without draw order
// ends in a one-pixel line of the solid material, and its dashes took turns alike. Opaque pixels of one colour look
// alike in whatever order they are drawn, and so does a smooth line's fringe of that colour over them, so a run of
// opaque lines of one colour keeps its lines and last pixels pending side by side, as long as nothing else is written
// into either batch.

std::optional<uint32_t> OneOpaqueColor(const ZT_RGB32* colors, uint32_t count, bool perPoint) {
    if (!colors[0].is_opaque())
        return std::nullopt;
    for (uint32_t i = 1; perPoint && i < count; ++i) {
        if (colors[i].argb() != colors[0].argb())
            return std::nullopt;
    }
    return colors[0].argb();
}

RunBatches RunBatchesOf(RunEnds ends, const BatchFacts& facts) {
    if (ends == RunEnds::LogicalPoints)
        return {LineEntry(MaterialKind::kVertexColorLogical, false),
                PointEntry(MaterialKind::kVertexColorLogical, false)};
    return {BatchCacheEntry::TexturedSmoothLines, LineEntry(LineMaterialKind(facts), false)};
}

bool ContinuesRun(PendingBufferTable& table, uint32_t color, const RunBatches& batches) {
    const PendingBufferTable::ColorRun& run = table.LineRun();
    const auto* lines = static_cast<const VX_Buffers*>(table.At(run.lines));
    const auto* dots = static_cast<const VX_Buffers*>(table.At(run.dots));
    const PendingBufferTable::Mask pending = table.Pending();
    return lines && dots && run.color == color && (pending & run.lines) != 0 && (pending & run.dots) != 0 &&
           (pending & table.Ordered() & ~(run.lines | run.dots)) == 0 && table.Cached(batches.lines) == lines &&
           table.Cached(batches.ends) == dots && lines->NextVertexIndex() == run.lineVertices &&
           dots->NextVertexIndex() == run.dotVertices;
}

template <class P>
void EnqueueRunEnd(BatchDriver& driver, VX_Buffers& lines, const P& last, const ZT_RGB32& color, bool continues,
                   RunEnds ends) {
    PendingBufferTable& table = driver.BufferSets();
    PendingBufferTable::ColorRun& run = table.LineRun();
    const bool logical = ends == RunEnds::LogicalPoints;
    const bool starts = (table.Pending() & table.Ordered() & ~lines.BatchBit()) == 0;
    if (!continues && !starts) {
        run = {};
        EnqueueDot(driver, last, color, logical, true);
        return;
    }
    const BatchFacts facts = driver.Facts();
    VX_Buffers* dots = nullptr;
    if (logical) {
        BufferSet*& cache = table.Cached(PointEntry(MaterialKind::kVertexColorLogical, false));
        dots = AcquireSlotBatch(driver, cache, BatchType::Dots, MaterialKind::kVertexColorLogical,
                                /*transparent=*/false, /*ordered=*/false);
    } else {
        dots = AcquireLineBatch(driver, facts, /*translucent=*/false, /*logical=*/false, /*ordered=*/false);
    }
    if (!dots) {
        run = {};
        return;
    }
    if (logical) {
        if (dots->VertexRoom() < 1)
            driver.FlushBuffers(*dots, true);
        WritePointVertex(*dots, driver.Placement(), last, color, true);
    } else {
        WriteDotAsLine(driver, *dots, last, color, true, DotGrid::Window);
    }
    ReportUsageOnce(g_dotUsage, facts);
    run = {.lines = lines.BatchBit(),
           .dots = dots->BatchBit(),
           .color = color.argb(),
           .lineVertices = lines.NextVertexIndex(),
           .dotVertices = dots->NextVertexIndex()};
}

template <class P>
void EnqueuePolyline(BatchDriver& driver, uint32_t count, const P* points, const ZT_RGB32* colors, int32_t colorStride,
                     bool integerCoordinates) {
    if (count == 0)
        return;
    const BatchFacts facts = driver.Facts();
    const bool perPoint = colorStride != 0;
    const bool translucent = IsTranslucent({colors, perPoint ? count : 1}, perPoint, facts.PerPointAlphaCounts());
    // Points in logical coordinates take the logical material, which maps them where the view puts them, on the
    // terms of a logical dot; in float mode their logical numbers would be taken for pixels.
    const bool logical = integerCoordinates && static_cast<uint32_t>(facts.deviceKind) != kVertexMaterialDeviceKind &&
                         facts.projection == ProjectionKind::Pixel;
    const std::optional<uint32_t> runColor = logical ? OneOpaqueColor(colors, count, perPoint) : std::nullopt;
    const bool continuesRun =
        runColor && ContinuesRun(driver.BufferSets(), *runColor, RunBatchesOf(RunEnds::LogicalPoints, facts));
    VX_Buffers* set = AcquireLineBatch(driver, facts, translucent, logical, /*ordered=*/!continuesRun);
    if (!set)
        return;
    // A run starts only in a line batch that holds nothing of other lines.
    const bool joinsRun = continuesRun || (runColor && (driver.BufferSets().Pending() & set->BatchBit()) == 0);

    const VertexPlacement place = driver.Placement();
    const auto colorOf = [&](uint32_t i) -> const ZT_RGB32& { return colors[perPoint ? i : 0]; };
    const std::span<const P> line(points, count);
    const IntSize device = driver.DeviceSize();
    const GuardBand band = GuardBand::AroundWindow(device.width, device.height);
    // Lines in device pixels are cut to the band around the window; logical coordinates are the view's to map.
    const bool cut = facts.projection == ProjectionKind::Pixel && !logical && !band.HoldsAll(line);
    // In the per-pixel lists a line whose points differ in alpha lies at a depth a segment, each below the one before,
    // as a strip of such colours does a triangle: at one depth an opaque segment would hide a translucent one after it.
    const bool segmentDepths = TrianglesTakeDepths(facts, {colors, perPoint ? count : 1}, perPoint);
    std::optional<TriangleDepths> depths;
    if (segmentDepths)
        depths.emplace(driver);
    // Each drawn segment as a run of its own, a depth step below the one before.
    const auto writeAtSegmentDepths = [&](const auto& drawn, const auto& write) {
        for (uint32_t i = 0; i + 1 < count; ++i) {
            if (!drawn(i))
                continue;
            const VertexPlacement& own = depths->Next();
            WriteLineRun(*set, 2, [&](uint32_t k) { write(own, i + k); }, [](uint32_t) { return true; });
        }
    };
    bool lastPointWritten = true;
    if (cut) {
        lastPointWritten = false;
        ForEachSegmentInBand(band, line, [&](size_t i, const BandCut& piece) {
            const Plane::Vec along = Plane::UnitAlong(piece.start, piece.end);
            const ZT_Point_D ends[] = {MovedBack(piece.start, along, place), MovedBack(piece.end, along, place)};
            const std::array<ZT_RGB32, 2> endColors = ColorsAtEnds(piece, colorOf(i), colorOf(i + 1));
            const VertexPlacement& own = segmentDepths ? depths->Next() : place;
            WriteLineRun(
                *set, 2, [&](uint32_t k) { WritePointVertex(*set, own, ends[k], endColors[k], false); },
                [](uint32_t) { return true; });
            lastPointWritten = EndsTheLine(piece, i, count);
        });
    } else if (facts.projection == ProjectionKind::Pixel && !logical) {
        const auto placedAt = [&](uint32_t i) { return MovedBack(line[i], Plane::BackAlongLine(line, i), place); };
        if (segmentDepths) {
            writeAtSegmentDepths([&](uint32_t i) { return !Plane::SameSpot(line[i], line[i + 1]); },
                                 [&](const VertexPlacement& own, uint32_t i) {
                                     WritePointVertex(*set, own, placedAt(i), colorOf(i), false);
                                 });
        } else {
            // A segment of no length in the view, whose ends move back along the segments on either side, would be a
            // short slanted line across its point's pixel, which the segment after it takes already.
            WriteLineRun(
                *set, count, [&](uint32_t i) { WritePointVertex(*set, place, placedAt(i), colorOf(i), false); },
                [&](uint32_t i) { return !Plane::SameSpot(line[i], line[i + 1]); });
        }
    } else if (segmentDepths) {
        writeAtSegmentDepths([](uint32_t) { return true; },
                             [&](const VertexPlacement& own, uint32_t i) {
                                 WritePointVertex(*set, own, points[i], colorOf(i), logical);
                             });
    } else {
        WriteLineRun(
            *set, count, [&](uint32_t i) { WritePointVertex(*set, place, points[i], colorOf(i), logical); },
            [](uint32_t) { return true; });
    }

    // A last point beyond the band has its last pixel outside the window.
    const bool open =
        facts.projection == ProjectionKind::Pixel && !Plane::ClosesOnItsFirstPoint(line) && lastPointWritten;
    // A logical line's last pixel is its last point as a logical dot: one logical unit to the right is a small part
    // of a pixel, and a segment that short would paint nothing. The line list leaves that pixel out, so the dot
    // blends over it once.
    // A translucent end lies over the last segment as each segment lies over the one before.
    if (open && depths && translucent)
        depths->Next();
    const ZT_RGB32& endColor = LastPixelColor(colors, count, colorStride, facts.smoothShading);
    if (open && logical && joinsRun)
        EnqueueRunEnd(driver, *set, points[count - 1], endColor, continuesRun, RunEnds::LogicalPoints);
    else if (open && logical)
        EnqueueDot(driver, points[count - 1], endColor, true, true);
    else if (open)
        WriteOpenEnd(driver, *set, points[count - 1], endColor, translucent);
    else if (continuesRun)
        // A closed line of the run's colour has no last pixel and stays in the run.
        driver.BufferSets().LineRun().lineVertices = set->NextVertexIndex();
    ReportUsageOnce(g_polylineUsage, facts);
}

namespace {

/// Bits of the sides of a device of width w and height h that a point lies beyond.
uint32_t Outcode(const ZT_Point_D& point, double right, double top) {
    return (point.x < 0 ? 1u : 0u) | (point.x > right ? 2u : 0u) | (point.y < 0 ? 4u : 0u) | (point.y > top ? 8u : 0u);
}

/// The point has passed the edge of the window that the step leads toward.
bool HasLeft(const ZT_Point_D& point, const ZT_Vector_D& step, double right, double top) {
    return (step.x > 0 && point.x > right) || (step.x < 0 && point.x < 0) || (step.y > 0 && point.y > top) ||
           (step.y < 0 && point.y < 0);
}

/// Window pixels by which a dash run may pass the window's edges and still be drawn: a smooth dash's quad reaches a
/// pixel and a half past its line.
constexpr double kDashReach = 2;

/// The frame in which a dash run is tested against the window: its origin at the window's lower left corner less the
/// reach, in the points' units. The placement moves a point in pixels onto the device's pixels (a point on the bottom
/// row's centres lies below 0 without draw order), and a window unit is `pixelStep` of the device's pixels.
struct DashFrame {
    ZT_Vector_D shift{};  ///< From a point to the frame.
    double right = 0;
    double top = 0;

    DashFrame(const IntSize& device, const VertexPlacement& place, bool inPixels) {
        if (!inPixels) {
            right = device.width - 1;
            top = device.height - 1;
            return;
        }
        const double unit = place.pixelStep > 0 ? double(place.pixelStep) : 1.0;
        shift = {double(place.offsetX) + kDashReach, double(place.offsetY) + kDashReach, 0};
        right = device.width * unit + 2 * kDashReach;
        top = device.height * unit + 2 * kDashReach;
    }
    ZT_Point_D In(const ZT_Point_D& point) const { return {point.x + shift.x, point.y + shift.y, point.z}; }
    ZT_Point_D Out(const ZT_Point_D& point) const { return {point.x - shift.x, point.y - shift.y, point.z}; }
    uint32_t OutcodeOf(const ZT_Point_D& point) const { return Outcode(In(point), right, top); }
};

}  // namespace

void EnqueueDashes(BatchDriver& driver, uint32_t count, const ZT_Point_D& start, const ZT_Point_D& end,
                   const ZT_Vector_D& step, const ZT_RGB32& color, double phase, bool smooth, bool goesOn,
                   uint32_t startCut, uint32_t endCut) {
    const BatchFacts facts = driver.Facts();
    const VertexPlacement place = driver.Placement();
    const DashFrame frame(driver.DeviceSize(), place, facts.projection == ProjectionKind::Pixel);
    ZT_Point_D position = start + step * phase;
    if ((frame.OutcodeOf(position) & frame.OutcodeOf(end)) != 0)
        return;
    bool on = true;
    bool clipped = false;
    auto steps = static_cast<int32_t>(std::min<uint32_t>(count, std::numeric_limits<int32_t>::max()));
    ZT_Point_D framed = frame.In(position);
    if (!driver.SkipDashSteps(steps, step, framed, frame.right, frame.top, on, clipped))
        return;
    position = frame.Out(framed);
    // Before the phase point the run starts at the piece's own start.
    const ZT_Point_D first = phase < 0 ? start : position;
    const bool startsAtStart = first.x == start.x && first.y == start.y;

    // Where each point of the run lies, walked one step at a time; a clipped run ends at the first step past the
    // window, whose point closes the segment in progress.
    uint32_t points = static_cast<uint32_t>(steps);
    bool endsAtEnd = true;
    if (clipped) {
        ZT_Point_D walk = position;
        for (uint32_t i = 1; i + 1 < points; ++i) {
            walk = walk + step;
            if (HasLeft(frame.In(walk), step, frame.right, frame.top)) {
                points = i + 1;
                endsAtEnd = false;
                break;
            }
        }
    }

    // The chunks ask for each point once, except that the next chunk starts again from the last one.
    uint32_t walked = 0;
    ZT_Point_D at = position;
    const auto pointAt = [&](uint32_t i) -> ZT_Point_D {
        if (i == 0)
            return first;
        if (i + 1 == points && endsAtEnd)
            return end;
        for (; walked < i; ++walked)
            at = at + step;
        return at;
    };
    if (smooth) {
        if (driver.Facts().texturedSmoothLines)
            EnqueueTexAADashes(driver, points, pointAt, color, on);
        else
            EnqueueInstanceAADashes(driver, points, pointAt, color, on,
                                    {.lastGoesOn = goesOn && endsAtEnd,
                                     .firstCut = startsAtStart ? startCut : 0,
                                     .lastCut = endsAtEnd ? endCut : 0});
        return;
    }

    const bool translucent = !color.is_opaque();
    VX_Buffers* set = AcquireLineBatch(driver, facts, translucent);
    if (!set)
        return;
    // The run is straight: its points on pixel centres move back along it alike.
    const Plane::Vec along = facts.projection == ProjectionKind::Pixel
                                 ? Plane::UnitAlong(Plane::Vec{}, Plane::Vec{step.x, step.y})
                                 : Plane::Vec{};
    WriteLineRun(
        *set, points,
        [&](uint32_t i) { WritePointVertex(*set, place, MovedBack(pointAt(i), along, place), color, false); },
        [on](uint32_t i) { return (i % 2 == 0) == on; });
}

#define VX_INSTANTIATE_POLYLINE_BATCH(P)                                                                 \
    template void EnqueueDot<P>(BatchDriver&, const P&, const ZT_RGB32&, bool, bool, DotGrid);           \
    template void EnqueueRunEnd<P>(BatchDriver&, VX_Buffers&, const P&, const ZT_RGB32&, bool, RunEnds); \
    template void EnqueuePolyline<P>(BatchDriver&, uint32_t, const P*, const ZT_RGB32*, int32_t, bool);
VX_INSTANTIATE_POLYLINE_BATCH(ZT_DCI_Point)
VX_INSTANTIATE_POLYLINE_BATCH(ZT_Point)
VX_INSTANTIATE_POLYLINE_BATCH(ZT_Point_D)
#undef VX_INSTANTIATE_POLYLINE_BATCH

}  // namespace Brivant::Graphics
