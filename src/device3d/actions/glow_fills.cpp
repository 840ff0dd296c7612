// Filled ellipses and sectors of the glow kind on the engine path (record 79): the outline of the ellipse grown by the
// glow width, filled as glow triangles measured from the centre, so that the highlight fades out around the shape.
// An ellipse too small to fill is one glow point. A fill that meets a complex clip region is clipped by the host's
// contour operations and drawn through the host's polygon routine; one of more than 64 points is triangulated by the
// host and drawn triangle by triangle through the driver's own coloured-strip action. So is one that reaches far
// beyond the window, which a huge magnification of logical coordinates makes, by its pieces in the band about the
// window, cut in double precision.
#include <zarvo/contour_set.h>
#include <zarvo/geometry.h>
#include <zarvo/standard_draw.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <ranges>
#include <span>
#include <vector>

#include "actions2d/arc_outline.h"
#include "actions2d/arc_routing.h"
#include "base/coordinates.h"
#include "base/guard_band.h"
#include "base/inline_buffer.h"
#include "batches/glow_batch.h"
#include "batches/glow_lines.h"
#include "device3d/driver_3d.h"

namespace Brivant::Graphics {
namespace {

constexpr double kFullTurn = 6.283185307179586;
/// A sweep this close to a full turn is one; the two directions compare with different thresholds, the second being
/// twice the single-precision pi less 0.01.
constexpr double kNearlyFullTurn = 6.2731853071795864;
constexpr double kNearlyFullTurnBackward = 6.273185482025147;
/// Grown radii below this fill no polygon: the ellipse is a glow point.
constexpr int32_t kTinyRadius = 3;
/// A fill of up to this many points is taken as convex and goes straight to the glow batch.
constexpr int kConvexFillPoints = 64;
/// The most pieces of a filled ellipse's outline: far more than a target of 16,384 pixels across needs.
constexpr double kMostFillPieces = 65536;

/// What the host's contour callbacks draw with.
struct ContourFillContext {
    VX_Driver* driver = nullptr;
    const ZT_Rendition* rendition = nullptr;
    const ZT_RGB32* color = nullptr;
};

std::vector<ZT_Point> ToFloatPoints(int count, const ZT_DCI_Point* points) {
    std::vector<ZT_Point> converted(static_cast<size_t>(count));
    std::ranges::transform(std::span(points, static_cast<size_t>(count)), converted.begin(), [](const ZT_DCI_Point& p) {
        return ZT_Point{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
    });
    return converted;
}

}  // namespace

void VX_Driver::DrawEllipse(const ZT_Rendition& rendition, const ZT_DCI_Point& center, const ZT_DCI_Point& radii,
                            double start, double end, double rotation, const ZT_RGB32* color) {
    // A filled ellipse is seen, not cast, as lines and dots are: a light's depth map has no use for it, and the pass
    // that shadows the picture with the map would blend its translucent glow over itself a second time.
    if (IsDrawingShadowMap())
        return;
    // The glow fills have no form that writes into the fragment lists of long-term data either: in a section they go
    // past it, as glow lines do, and the host fills them only where they cannot.
    if (!rendition.IsDrawMode7() || hostState.longTermMode || !CanDrawGlowHere()) {
        ZD_Standard_Draw_DCI_Ellipse(*this, rendition, center, radii, start, end, rotation, color);
        return;
    }
    // The state sync belongs to the run past a long-term section (`DrawGlowRun`), so that glowing ellipses one after
    // another keep one run; the fill's own pieces go past the section, or take it up, as they draw.
    if (!rendition.integer_coordinates()) {
        DrawGlowRun(EllipseFillGlows(rendition.glow(), radii),
                    [&] { SyncPrimitiveState(rendition, {.blend = BlendRule::OneColor}); });
        DrawEllipticalArcFill(rendition, center, radii, start, end, rotation, color);
        return;
    }
    // The fill is cut in device pixels: an ellipse in logical coordinates is filled where the view maps it.
    const std::optional<WindowArc> arc =
        WindowArc::Of(rendition, Mapping(), ZD_Widen(center), ZD_Widen(radii), start, end, rotation);
    if (!arc)
        return;
    ZT_Rendition inPixels = rendition;
    inPixels.set_integer_coordinates(false);
    // In whole pixels, kept in doubles: the view may map the ellipse beyond the integers, where its fill is cut to
    // the window before its points are narrowed.
    const ZT_Point_D placedRadii{std::round(arc->radii.x), std::round(arc->radii.y), static_cast<double>(radii.z)};
    const ZT_DCI_Point heldRadii{SaturateToInt(placedRadii.x), SaturateToInt(placedRadii.y), radii.z};
    DrawGlowRun(EllipseFillGlows(rendition.glow(), heldRadii),
                [&] { SyncPrimitiveState(inPixels, {.blend = BlendRule::OneColor}); });
    // The writers add the pixel projection's offsets, as they do to every point in pixels. The centre is placed in
    // doubles: the arc's own is narrowed to floats, which far out of the window step by many pixels.
    const VertexPlacement place = Placement();
    const ZT_Point_D mappedCenter = (*Mapping().ToWindow())(ZD_Widen(center));
    const ZT_Point_D placedCenter{std::round(mappedCenter.x - place.offsetX),
                                  std::round(mappedCenter.y - place.offsetY), static_cast<double>(center.z)};
    // The angles and the turn of the ellipse that the view maps it to.
    DrawEllipticalArcFill(inPixels, placedCenter, placedRadii, arc->start, arc->end, arc->rotation, color);
}

bool VX_Driver::EllipseFillGlows(const ZT_Glow& glow, const ZT_DCI_Point& radii) {
    const auto width = GlowWidthPixels(glow.width);
    const int64_t grownX = std::abs(int64_t{radii.x}) + width;
    const int64_t grownY = std::abs(int64_t{radii.y}) + width;
    if (grownX != grownY || grownX >= kTinyRadius)
        return true;
    // As `DrawTinyEllipse` decides.
    return (glow.flags & ZT_Glow::kNoGlowPoints) == 0 && (!Global().instancedGlowPoints || AcquirePointGlowBatch());
}

void VX_Driver::DrawEllipticalArcFill(const ZT_Rendition& rendition, const ZT_DCI_Point& center,
                                      const ZT_DCI_Point& radii, double start, double end, double rotation,
                                      const ZT_RGB32* color) {
    DrawEllipticalArcFill(rendition, ZD_Widen(center), ZD_Widen(radii), start, end, rotation, color);
}

void VX_Driver::DrawEllipticalArcFill(const ZT_Rendition& rendition, const ZT_Point_D& center, const ZT_Point_D& radii,
                                      double start, double end, double rotation, const ZT_RGB32* color) {
    if (end >= start) {
        if (end - start > kNearlyFullTurn) {
            start = 0;
            end = kFullTurn;
        }
    } else if (start - end > kNearlyFullTurnBackward) {
        start = 0;
        end = kFullTurn;
    } else {
        start -= kFullTurn;
    }

    const ZT_Glow glow = rendition.glow();
    const auto width = GlowWidthPixels(glow.width);
    // A radius of the other sign is an axis that the view mirrors: the glow grows it away from the centre all the same.
    const double grownX = std::copysign(std::abs(radii.x) + width, radii.x);
    const double grownY = std::copysign(std::abs(radii.y) + width, radii.y);
    const auto largest = static_cast<float>(std::max(std::abs(radii.x), std::abs(radii.y)));
    const float k = 4.0f * std::sqrt(static_cast<float>(width) + largest);
    const double sweep = end - start;
    // A host's angles or radii beyond all measure give no count of pieces; no outline needs more than the most.
    const double pieces = sweep * k / kFullTurn;
    if (!(pieces >= 0))
        return;
    const int n = (2 + static_cast<int>(std::min(pieces, kMostFillPieces))) | 1;

    if (std::abs(grownX) == std::abs(grownY) && std::abs(grownX) < kTinyRadius) {
        // The glow point is the glowing dot of the centre, as opaque as a dot unless the rendition is translucent.
        const ZT_RGB32 dotColor = OneColor(rendition, color ? *color : rendition.color());
        DrawTinyEllipse(Narrow<ZT_DCI_Point>(center), dotColor, glow.glow_color, width,
                        (glow.flags & ZT_Glow::kNoGlowPoints) != 0);
        return;
    }

    std::vector<ZT_Point_D> generated(static_cast<size_t>(n) + 1);
    const ZT_Point_D grown{grownX, grownY, 0};
    ZD_Generate_Elliptical_Points(center, grown, start, end, rotation, n, generated.data());
    const bool full = std::abs(0 - start) < 1e-15 && std::abs(kFullTurn - end) < 1e-15;
    int count = n;
    if (!full)
        generated[static_cast<size_t>(count++)] = center;
    // Beyond the reach within which the rasteriser and the host's triangulation take the outline as it comes, its
    // whole pixels, narrowed to integers, and its pieces, which for a huge ellipse are far apart, would move the edge
    // that the window shows.
    const IntSize device = DeviceSize();
    const GuardBand reach = GuardBand::AroundWindow(device.width, device.height, GuardBand::kTriangleReach);
    if (!reach.HoldsAll(std::span<const ZT_Point_D>(generated).first(static_cast<size_t>(count)))) {
        FillFarEllipse(rendition, center, grown, start, end, rotation,
                       std::span<const ZT_Point_D>(generated).first(static_cast<size_t>(n)), full,
                       glow.highlight_color);
        return;
    }

    // Whole pixels, as the fill takes them.
    InlineBuffer<ZT_DCI_Point> points(static_cast<size_t>(count));
    std::ranges::transform(std::span(generated).first(static_cast<size_t>(count)), points.Data(),
                           [](const ZT_Point_D& p) {
                               return ZT_DCI_Point{SaturateToInt(std::round(p.x)), SaturateToInt(std::round(p.y)),
                                                   SaturateToInt(std::round(p.z))};
                           });
    // The glow reaches as far beyond the core as the outline is grown, and fades out to nothing there, as a line's
    // glow does: measured over the radius as well, it kept most of its alpha up to the outline and ended in a rim.
    const auto g = static_cast<float>(width);
    const ZT_DCI_Point glowCenter = Narrow<ZT_DCI_Point>(center);
    const GlowPiece colorPair = GlowColorPair(glow.glow_color);
    // A sector of more than half a turn is not convex at its centre, and a fill taken as convex would cover some of
    // what its sweep leaves out: it is filled as the two halves of its sweep, each convex, meeting on the middle
    // radius.
    if (!full && sweep > std::numbers::pi) {
        const int middle = (n - 1) / 2;
        const ZT_DCI_Point apex = points.Data()[n];
        InlineBuffer<ZT_DCI_Point> half(static_cast<size_t>(n - middle + 1));
        std::copy_n(points.Data(), middle + 1, half.Data());
        half.Data()[middle + 1] = apex;
        FillContour(rendition, glowCenter, g, largest, middle + 2, half.Data(), glow.highlight_color, colorPair);
        std::copy_n(points.Data() + middle, n - middle, half.Data());
        half.Data()[n - middle] = apex;
        FillContour(rendition, glowCenter, g, largest, n - middle + 1, half.Data(), glow.highlight_color, colorPair);
        return;
    }
    FillContour(rendition, glowCenter, g, largest, count, points.Data(), glow.highlight_color, colorPair);
}

void VX_Driver::FillFarEllipse(const ZT_Rendition& rendition, const ZT_Point_D& center, const ZT_Point_D& grown,
                               double start, double end, double rotation, std::span<const ZT_Point_D> arc, bool full,
                               const ZT_RGB32& color) {
    const IntSize device = DeviceSize();
    const GuardBand band = GuardBand::AroundWindow(device.width, device.height);
    std::vector<size_t> placed;
    const std::vector<ZT_Point_D> outline =
        OutlineFineNearBand(band, center, grown, start, end, rotation, arc, &placed);
    if (full) {
        FillFarContour(rendition, outline, color);
        return;
    }
    // A sector is filled as its convex halves where its sweep is more than half a turn, as near the window.
    const std::span<const ZT_Point_D> whole(outline);
    const size_t middle = end - start > std::numbers::pi ? placed[(arc.size() - 1) / 2] : whole.size() - 1;
    for (const std::span<const ZT_Point_D> part : {whole.first(middle + 1), whole.subspan(middle)}) {
        if (part.size() < 2)
            continue;
        std::vector<ZT_Point_D> sector(part.begin(), part.end());
        sector.push_back(center);
        FillFarContour(rendition, sector, color);
    }
}

void VX_Driver::FillFarContour(const ZT_Rendition& rendition, std::span<const ZT_Point_D> outline,
                               const ZT_RGB32& color) {
    const IntSize device = DeviceSize();
    const GuardBand band = GuardBand::AroundWindow(device.width, device.height);
    const bool clipped = static_cast<bool>(rendition.complex_clip());
    ContourFillContext context{this, &rendition, &color};
    for (size_t k = 1; k + 1 < outline.size(); ++k) {
        const std::array<ZT_Point_D, 3> triangle{outline[0], outline[k], outline[k + 1]};
        if (!MayReach(band, triangle, 0))
            continue;
        const BandPolygon piece = CutTriangle(band, triangle);
        // Its corners in whole pixels, as every outline of the fill is.
        std::array<ZT_DCI_Point, 7> corners{};
        for (size_t c = 0; c < piece.count; ++c) {
            const ZT_Point_D& p = piece.corners[c].point;
            corners[c] = {SaturateToInt(std::round(p.x)), SaturateToInt(std::round(p.y)),
                          SaturateToInt(std::round(p.z))};
        }
        if (clipped) {
            FillContour(rendition, corners[0], 0, 0, static_cast<int>(piece.count), corners.data(), color, {});
            continue;
        }
        const auto point = [&](size_t c) {
            return ZT_Point{static_cast<float>(corners[c].x), static_cast<float>(corners[c].y),
                            static_cast<float>(corners[c].z)};
        };
        for (size_t c = 1; c + 1 < piece.count; ++c)
            DrawContourTriangle(point(0), point(c), point(c + 1), &context);
    }
}

void VX_Driver::FillContour(const ZT_Rendition& rendition, const ZT_DCI_Point& center, float g, float h, int count,
                            const ZT_DCI_Point* points, const ZT_RGB32& color, const GlowPiece& colorPair) {
    if (count < 3)
        return;
    if (const ZT_Contour_Set& clip = rendition.complex_clip()) {
        // The host clips the fill itself, and must not clip it again when it draws the pieces.
        ZT_Rendition unclipped = rendition;
        unclipped.set_complex_clip(ZT_Contour_Set());
        const std::vector<ZT_Point> outline = ToFloatPoints(count, points);
        const ZT_Contour_Set fill(count, outline.data());
        const ZT_Contour_Set visible = clip->process(ZT_Contour_Operation::Intersection, *fill);
        if (!visible || visible->count() == 0)
            return;
        ContourFillContext context{this, &unclipped, &color};
        visible->polygonize(&VX_Driver::DrawContourPolygon, &context);
        return;
    }
    if (count <= kConvexFillPoints) {
        // The larger and clipped fills below are drawn through the host's and the driver's own plain actions, which
        // find the section as they always do; only these glow triangles go past it.
        DrawGlowPastSection([&] {
            EmitContourTriangles(*this, center, g, h, static_cast<uint32_t>(count), points, color, colorPair,
                                 Shaders::kGlowKindJoin, GlowFadingLevel());
        });
        return;
    }
    const std::vector<ZT_Point> outline = ToFloatPoints(count, points);
    ZT_Contour_Set fill(count, outline.data());
    fill.Detach().force_projection({0, 0, 1});
    ContourFillContext context{this, &rendition, &color};
    fill->triangulate(&VX_Driver::DrawContourTriangle, &context);
}

void VX_Driver::DrawContourPolygon(int count, const ZT_Point* points, void* context) {
    const auto& fill = *static_cast<const ContourFillContext*>(context);
    // The host's polygon routine reads a colour for every outline point: hand it the fill's colour at each.
    const std::vector<ZT_RGB32> colors(static_cast<size_t>(std::max(count, 0)), *fill.color);
    ZD_Standard_Draw_2D_Polygon(*fill.driver, *fill.rendition, count, points, colors.data());
}

void VX_Driver::DrawContourTriangle(const ZT_Point& a, const ZT_Point& b, const ZT_Point& c, void* context) {
    const auto& fill = *static_cast<const ContourFillContext*>(context);
    const ZT_Point triangle[] = {a, b, c};
    fill.driver->draw(ZT_Actions::ColorizedPolytriangle<ZT_Space::kDC>, *fill.rendition, 3, triangle, fill.color, true);
}

}  // namespace Brivant::Graphics
