// The thinning of glow lines before their geometry is built on the CPU, whose cost grows with every point.
//
// A point is dropped when the line bends there from the last kept point by no more than the threshold. The bend is
// measured as an area, the cross product c of the step from the anchor to the point and the step from the point to
// the next one. That area is small at a turn back too, where the way back runs close beside the way out (a narrow slot
// outline seen from afar), so a point where the line turns back by more than a right angle always stays.
//
// Integer points are logical coordinates that may use all 32 bits: their differences take 33 bits and their products
// 66, so they are formed in 64 and 128 bits, where no sum of them can overflow.
#include <type_traits>

#include "device3d/driver_3d.h"

namespace Brivant::Graphics {
namespace {

/// The threshold is this share of the line weight, and never less than this share of one pixel.
constexpr float kGlowBendShare = 0.625f;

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
void CopyPoint(P& to, const P& from) {
    to.x = from.x;
    to.y = from.y;
    to.z = from.z;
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
    for (int32_t i = 1; i < last; ++i) {
        const P& point = line.input[i];
        const P& next = line.input[i + 1];
        const Difference ax = delta(anchor->x, point.x);
        const Difference ay = delta(anchor->y, point.y);
        const Difference bx = delta(point.x, next.x);
        const Difference by = delta(point.y, next.y);
        const Product bend = product(ax, by) - product(ay, bx);
        const Product area = bend < 0 ? -bend : bend;
        // A turn back is the sharpest bend of all, though its area is as small as the legs are close: dropping it
        // would drop the far end and the whole way back, so it stays whatever its area.
        const bool turnsBack = product(ax, bx) + product(ay, by) < 0;
        const bool stays = turnsBack || area > threshold;
        if (stays) {
            CopyPoint(line.output[line.kept], point);
            line.kept += 1;
            anchor = &point;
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
