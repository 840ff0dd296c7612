#include "round_arcs.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace zarvo {
namespace {

/// Arcs are flattened so that their chords stay within a tenth of a pixel of them: a chord that spans the angle a lies
/// r a^2 / 8 from the arc.
double fine_step(double radius) {
    constexpr double kTolerance = 0.1;
    return std::sqrt(8 * kTolerance / std::max(radius, 1.0));
}

/// The widest turn between two points where no chord can be seen: a quarter turn keeps each chord and its sliver within
/// the quarter's sector, and beyond r cos 45 degrees from the centre.
constexpr double kHiddenStep = std::numbers::pi / 2;

constexpr double kWholeTurn = 2 * std::numbers::pi;

/// The anticlockwise angle from `a` to `b`, in (-pi, pi].
double angle_between(double ax, double ay, double bx, double by) {
    return std::atan2(ax * by - ay * bx, ax * bx + ay * by);
}

/// The turns from an arc's start, in its own sense, between which it must be flattened finely to look right within a
/// box. The arc turns by `sweep`, between 0 and half a turn.
struct Fine_Turns {
    double first = 0;
    double last = 0;
};

Fine_Turns fine_turns(const ZT_Point_D& center, const ZT_Vector_D& from, double sense, double sweep, double radius,
                      const Box& box) {
    // A box turned inside out, as a clip rectangle whose far edge lies before its near one, shows nothing.
    if (!(box.left <= box.right && box.bottom <= box.top))
        return {};
    const double nearest = std::hypot(std::clamp(center.x, box.left, box.right) - center.x,
                                      std::clamp(center.y, box.bottom, box.top) - center.y);
    const double farthest = std::hypot(std::max(center.x - box.left, box.right - center.x),
                                       std::max(center.y - box.bottom, box.top - center.y));
    // A disc that misses the box shows none of its arc, and neither does one that holds the box well inside: the
    // chords a quarter turn apart stay beyond it.
    if (nearest >= radius || farthest <= radius * std::cos(kHiddenStep / 2))
        return {};
    if (nearest == 0)
        return {0, sweep};

    // Seen from a centre outside it, the box fills a wedge of less than half a turn round the direction of its middle.
    const double toward_x = (box.left + box.right) / 2 - center.x;
    const double toward_y = (box.bottom + box.top) / 2 - center.y;
    double low = 0;
    double high = 0;
    for (const auto& [x, y] :
         {std::pair{box.left, box.bottom}, {box.right, box.bottom}, {box.right, box.top}, {box.left, box.top}}) {
        const double corner = angle_between(toward_x, toward_y, x - center.x, y - center.y);
        low = std::min(low, corner);
        high = std::max(high, corner);
    }
    // The wedge in turns from the arc's start, in the arc's sense, its middle within the first whole turn.
    const double middle = std::fmod(sense * angle_between(from.x, from.y, toward_x, toward_y) + kWholeTurn, kWholeTurn);
    const double start = sense > 0 ? middle + low : middle - high;
    const double end = sense > 0 ? middle + high : middle - low;
    // The arc and the wedge each span at most half a turn, so they meet once at most, perhaps a whole turn back.
    for (const double shift : {0.0, -kWholeTurn}) {
        const double first = std::max(start + shift, 0.0);
        const double last = std::min(end + shift, sweep);
        if (first < last)
            return {first, last};
    }
    return {};
}

}  // namespace

void append_round_arc(std::vector<ZT_Point_D>& points, const ZT_Point_D& center, const ZT_Vector_D& from, double angle,
                      double radius, const std::optional<Box>& box) {
    const double sense = angle < 0 ? -1 : 1;
    const double sweep = std::abs(angle);
    const Fine_Turns fine = box ? fine_turns(center, from, sense, sweep, radius, *box) : Fine_Turns{0, sweep};
    const auto point_at = [&](double turn) {
        const double c = std::cos(sense * turn);
        const double s = std::sin(sense * turn);
        return center + ZT_Vector_D{(from.x * c - from.y * s) * radius, (from.x * s + from.y * c) * radius, 0};
    };
    // The points after `first` up to `last`, at most `step` apart.
    const auto append_stretch = [&](double first, double last, double step) {
        if (!(last > first))
            return;
        const int steps = std::max(1, static_cast<int>(std::ceil((last - first) / step)));
        for (int i = 1; i <= steps; ++i)
            points.push_back(point_at(std::lerp(first, last, double(i) / steps)));
    };
    points.push_back(point_at(0));
    append_stretch(0, fine.first, kHiddenStep);
    append_stretch(fine.first, fine.last, fine_step(radius));
    append_stretch(fine.last, sweep, kHiddenStep);
}

}  // namespace zarvo
