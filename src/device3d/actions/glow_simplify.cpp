// The thinning of glow lines before their geometry is built on the CPU, whose cost grows with every point.
//
// A point is dropped when the line bends there from the last kept point by no more than the threshold. The bend is
// measured as an area, the cross product c of the step from the anchor to the point and the step from the point to
// the next one; an area of 0, within the rounding of the coordinates, keeps the point only where the line turns back
// on itself. Where it turns back, the dot product of the two steps measures, as an area too, how far the next point
// lies behind this one; beyond the threshold the point stays, whatever its bend.
//
// The bend area of three points is the distance of the middle one from the line of the other two times the length of
// that line, so beside a long step it drops points that lie near their line. But beside a short step it drops points
// far from the line drawn in their place: a curve of many short steps, each bending its line by a tiny area, lost
// every point but a few, and a circle of a few thousand points glowed as a crooked polygon. So a point beside a step
// shorter than a pixel also stays where dropping it would leave it, or a point dropped before it since the anchor,
// farther than a fifth of the threshold, as a distance, from the segment between the anchor and the next point: an
// eighth of a pixel at weight 1, about as near as the area keeps a curve of steps of a few pixels.
//
// Beside longer steps the area is measured from the last kept point as well, and that one may lie a few pixels before
// a sharp corner: the corner then bends the line by an area under the threshold of a wide line, and so does every
// point of the next side, whose line keeps that distance from the anchor, so the whole corner went and the glow of a
// line of weight 8 left points of it up to 6.8 pixels off, outside the line. So any point also stays where dropping it
// would leave it, or a point dropped before it, farther than half the threshold from the segment in its place: within
// 0.3125 of the line's weight, or half a pixel more for integer points, inside the line.
//
// Integer points are logical coordinates that may use all 32 bits: their differences take 33 bits and their products
// 66, so they are formed in 64 and 128 bits, where no sum of them can overflow.
#include <cmath>
#include <limits>
#include <type_traits>

#include "base/straight_run.h"
#include "device3d/driver_3d.h"

namespace Brivant::Graphics {
namespace {

/// The threshold is this share of the line weight, and never less than this share of one pixel.
constexpr float kGlowBendShare = 0.625f;
/// The threshold over this is how far a point beside a short step may lie from the segment drawn in its place.
constexpr double kRunToleranceShare = 5;
/// The threshold over this is how far any point may lie from the segment drawn in its place.
constexpr double kCornerToleranceShare = 2;
/// A step shorter than this, in the points' units, is short.
constexpr double kShortStep = 1;

template <class P>
struct BendArithmetic {
    using Difference = decltype(P::x);
    using Product = decltype(P::x);
};

template <>
struct BendArithmetic<ZT_DCI_Point> {
    using Difference = int64_t;
    using Product = __int128;
};

template <class P>
Plane::Vec InPlane(const P& point) {
    return {static_cast<double>(point.x), static_cast<double>(point.y)};
}

template <class P>
void CopyPoint(P& to, const P& from) {
    to.x = from.x;
    to.y = from.y;
    to.z = from.z;
}

/// Whether three points lie on one line. Integer points are exact, so only an area of 0 is. Floating-point points
/// off the axes rarely are: a line that runs out and back on a slant keeps a bend area of a few rounding errors of its
/// coordinates at its turn, and taking that for a bend under the threshold would drop the turn and the whole way back.
/// So there the area may be as large as the rounding of the largest coordinate over the two steps.
template <class P, class Product, class Difference>
bool OnOneLine(const P& a, const P& p, const P& q, Product area, Difference ax, Difference ay, Difference bx,
               Difference by) {
    if constexpr (std::is_integral_v<Difference>) {
        return area == 0;
    } else {
        using std::abs;
        using std::fmax;
        const Difference largest =
            fmax(fmax(fmax(abs(a.x), abs(a.y)), fmax(abs(p.x), abs(p.y))), fmax(abs(q.x), abs(q.y)));
        const Difference steps = abs(ax) + abs(ay) + abs(bx) + abs(by);
        // A few roundings of each coordinate, the host's own among them, on either step.
        constexpr Difference kRoundings = 8;
        return area <= kRoundings * std::numeric_limits<Difference>::epsilon() * largest * steps;
    }
}

}  // namespace

template <class P>
uint32_t VX_Driver::SimplifyGlowPolyline(GlowSimplification<P>& line) {
    using Difference = typename BendArithmetic<P>::Difference;
    using Product = typename BendArithmetic<P>::Product;
    const auto delta = [](auto a, auto b) { return static_cast<Difference>(a) - static_cast<Difference>(b); };
    const auto product = [](Difference a, Difference b) { return static_cast<Product>(a) * static_cast<Product>(b); };

    CopyPoint(line.output[0], line.input[0]);
    const P* anchor = &line.input[0];
    line.kept = 1;
    line.count -= 1;
    const int32_t last = line.count;
    const auto threshold = static_cast<Product>(line.threshold);
    const double tolerance = static_cast<double>(line.threshold) / kRunToleranceShare;
    const double cornerTolerance = static_cast<double>(line.threshold) / kCornerToleranceShare;
    // The points dropped since the anchor, held to each tolerance.
    StraightRun run(InPlane(*anchor), tolerance);
    StraightRun corner(InPlane(*anchor), cornerTolerance);
    for (int32_t i = 1; i < last; ++i) {
        const P& point = line.input[i];
        const P& next = line.input[i + 1];
        const Difference ax = delta(anchor->x, point.x);
        const Difference ay = delta(anchor->y, point.y);
        const Difference bx = delta(point.x, next.x);
        const Difference by = delta(point.y, next.y);
        const Product bend = product(ax, by) - product(ay, bx);
        const Product area = bend < 0 ? -bend : bend;
        // Where the line turns back, its bend area is as small as the way back runs close beside the way out, as a
        // narrow slot's outline seen from afar does; dropping the turn would leave the anchor behind it, and every
        // point of the way back would then be dropped too. So a turn back also stays when the next point lies behind
        // it by more than the threshold, measured as an area as the bend is.
        const Product along = product(ax, bx) + product(ay, by);
        const bool turnsBack = along < 0;
        const bool bends = area > threshold ||
                           (turnsBack && (OnOneLine(*anchor, point, next, area, ax, ay, bx, by) || -along > threshold));
        StraightRun withPoint = run;
        withPoint.Take(InPlane(point));
        StraightRun cornerWithPoint = corner;
        cornerWithPoint.Take(InPlane(point));
        const bool shortStep = (InPlane(point) - InPlane(line.input[i - 1])).Length() < kShortStep ||
                               (InPlane(next) - InPlane(point)).Length() < kShortStep;
        if (bends || (shortStep && !withPoint.ReachesTo(InPlane(next))) || !cornerWithPoint.ReachesTo(InPlane(next))) {
            CopyPoint(line.output[line.kept], point);
            line.kept += 1;
            anchor = &point;
            run = StraightRun(InPlane(point), tolerance);
            corner = StraightRun(InPlane(point), cornerTolerance);
        } else {
            run = withPoint;
            corner = cornerWithPoint;
        }
    }
    CopyPoint(line.output[line.kept], line.input[last]);
    line.kept += 1;
    return line.kept;
}

template <class P>
typename VX_Driver::GlowSimplification<P>::Threshold VX_Driver::GlowThreshold(int32_t weight) {
    const float threshold = weight >= 1 ? kGlowBendShare * static_cast<float>(weight) : kGlowBendShare;
    if constexpr (std::is_same_v<P, ZT_DCI_Point>)
        return static_cast<int32_t>(threshold) + 1;
    else
        return threshold;
}

#define VX_INSTANTIATE_GLOW_SIMPLIFICATION(P)                                       \
    template uint32_t VX_Driver::SimplifyGlowPolyline(GlowSimplification<P>& line); \
    template VX_Driver::GlowSimplification<P>::Threshold VX_Driver::GlowThreshold<P>(int32_t);
VX_INSTANTIATE_GLOW_SIMPLIFICATION(ZT_DCI_Point)
VX_INSTANTIATE_GLOW_SIMPLIFICATION(ZT_Point)
VX_INSTANTIATE_GLOW_SIMPLIFICATION(ZT_Point_D)
#undef VX_INSTANTIATE_GLOW_SIMPLIFICATION

}  // namespace Brivant::Graphics
