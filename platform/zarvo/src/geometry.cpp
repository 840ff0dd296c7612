/*
 * Plane geometry on point arrays that the caller owns: ranking an outline, classing points against
 * a rectangle, shrinking a polygon in place and sampling an ellipse. No state is kept between
 * calls. Float coordinates are widened before the arithmetic, so that products and differences
 * lose less to rounding. Outlines are closed without repeating the first point: the edge after the
 * last point leads back to point 0.
 */
#include <zarvo/geometry.h>

#include <algorithm>
#include <vector>

ZT_Polygon_Rank ZD_Rank_Polygon(int count, const ZT_Point* points) {
    const auto edge = [&](int i) { return ZD_Widen(points[(i + 1) % count]) - ZD_Widen(points[i]); };
    const auto has_length = [](const ZT_Vector_D& v) { return v.x != 0 || v.y != 0; };
    // A level edge is judged by x, so that each edge with length is either up or down, and
    // opposite edges always differ.
    const auto heads_up = [](const ZT_Vector_D& v) { return v.y != 0 ? v.y > 0 : v.x > 0; };

    ZT_Vector_D before;
    // The first turn needs the edge that arrives at point 0. Repeated points give edges without
    // length, so the search goes back from the closing edge to one that has a direction.
    for (int i = count - 1; i >= 0 && !has_length(before); --i)
        before = edge(i);

    // A convex outline turns one way only, and once round: it changes between heading up and down exactly twice.
    bool turns_left = false;
    bool turns_right = false;
    bool doubles_back = false;
    int heading_changes = 0;
    for (int i = 0; i < count; ++i) {
        const ZT_Vector_D after = edge(i);
        if (!has_length(after))
            continue;
        // Positive for a left turn. The unit square (0,0), (1,0), (1,1), (0,1) starts with before
        // = (0,-1) and after = (1,0), a turn of 1; its headings run down, up, up, down, down,
        // which makes two changes.
        const double turn = before.x * after.y - before.y * after.x;
        if (!std::isfinite(turn))
            return {ZT_Polygon_Kind::Degenerate};
        turns_left |= turn > 0;
        turns_right |= turn < 0;
        doubles_back |= turn == 0 && heads_up(before) != heads_up(after);
        heading_changes += heads_up(before) != heads_up(after);
        before = after;
    }

    if (!turns_left && !turns_right)
        return {ZT_Polygon_Kind::Degenerate};
    // The count of changes rejects outlines that turn one way but go round more than once: a
    // five-pointed star drawn in one stroke turns one way, yet has four.
    const bool convex = turns_left != turns_right && !doubles_back && heading_changes == 2;
    return {convex ? ZT_Polygon_Kind::Convex : ZT_Polygon_Kind::Concave};
}

namespace {

template <class Point>
int clip_points(const ZT_Int_Rectangle& rectangle, int count, const Point* points, uint16_t* outcodes) {
    uint16_t beyond_any = 0;
    // All bits set, so that the first outcode passes the AND unchanged.
    uint16_t beyond_all = 0xFFFF;
    for (int i = 0; i < count; ++i) {
        const ZT_Point_D p = ZD_Widen(points[i]);
        // Written so that a coordinate that is not a number lies beyond both sides.
        outcodes[i] =
            (!(p.x >= rectangle.left) ? ZT_Outcode::Left : 0) | (!(p.x <= rectangle.right) ? ZT_Outcode::Right : 0) |
            (!(p.y >= rectangle.bottom) ? ZT_Outcode::Below : 0) | (!(p.y <= rectangle.top) ? ZT_Outcode::Above : 0);
        beyond_any |= outcodes[i];
        beyond_all &= outcodes[i];
    }
    // A side shared by all points puts the whole figure outside. For a rectangle from 0 to 10,
    // (-5,5) and (-1,20) share Left and give 0, while (-5,5) and (5,5) share none and give -1:
    // undecided, to be settled from the outcodes.
    if (beyond_all != 0)
        return 0;
    return beyond_any == 0 ? count : -1;
}

}  // namespace

int ZD_Clip(const ZT_Int_Rectangle& rectangle, int count, const ZT_DCI_Point* points, uint16_t* outcodes) {
    return clip_points(rectangle, count, points, outcodes);
}

int ZD_Clip(const ZT_Int_Rectangle& rectangle, int count, const ZT_Point* points, uint16_t* outcodes) {
    return clip_points(rectangle, count, points, outcodes);
}

int ZD_Clip(const ZT_Int_Rectangle& rectangle, int count, const ZT_Point_D* points, uint16_t* outcodes) {
    return clip_points(rectangle, count, points, outcodes);
}

float ZD_ACos(float cosine) {
    // Rounding can push a cosine just past 1, where acos would give NaN. NaN needs its own test,
    // since clamp lets it through.
    return std::isnan(cosine) ? 0.0f : std::acos(std::clamp(cosine, -1.0f, 1.0f));
}

void ZD_Shrink_DC_Polygon(int count, ZT_Point* points, int amount) {
    if (count < 3)
        return;
    // The second remainder brings negative indices round as well: with four points, -1 becomes 3.
    const auto at = [&](int i) { return ZD_Widen(points[((i % count) + count) % count]); };

    // Twice the signed area: positive when the outline runs anticlockwise, and so has its inside on the left.
    double area = 0;
    for (int i = 0; i < count; ++i)
        area += at(i).x * at(i + 1).y - at(i + 1).x * at(i).y;
    if (!std::isfinite(area) || area == 0)
        return;
    const double inwards = area > 0 ? 1 : -1;

    // Looks for the nearest neighbour at another position, passing over repeats, because
    // inward_normal divides by the distance between its two points.
    const auto distinct = [&](int i, int step) {
        for (int j = i + step; j != i + step * count; j += step) {
            if (at(j).x != at(i).x || at(j).y != at(i).y)
                return at(j);
        }
        return at(i);
    };
    const auto inward_normal = [&](const ZT_Point_D& from, const ZT_Point_D& to) {
        const double length = std::hypot(to.x - from.x, to.y - from.y);
        return ZT_Vector_D{-(to.y - from.y) / length * inwards, (to.x - from.x) / length * inwards, 0};
    };

    // Results are gathered apart, since each corner is worked out from its neighbours' unmoved
    // positions.
    std::vector<ZT_Point> shrunk(points, points + count);
    for (int i = 0; i < count; ++i) {
        const ZT_Point_D p = at(i);
        const ZT_Vector_D before = inward_normal(distinct(i, -1), p);
        const ZT_Vector_D after = inward_normal(p, distinct(i, 1));
        // Both edges move by `amount`: their crossing lies along the bisector, 1 / cos(half the turn) away.
        const double cosine_sum = 1 + before.x * after.x + before.y * after.y;
        // At corner (0,0) of an anticlockwise square the normals are (1,0) and (0,1), the sum is
        // 1, and an amount of 1 moves the corner to (1,1). Where the outline folds back the sum
        // nears zero and the crossing runs off to infinity, so one edge's normal is used alone.
        const ZT_Vector_D offset = cosine_sum > 1e-6
                                       ? ZT_Vector_D{before.x + after.x, before.y + after.y, 0} * (amount / cosine_sum)
                                       : before * static_cast<double>(amount);
        shrunk[i] = {static_cast<float>(p.x + offset.x), static_cast<float>(p.y + offset.y), points[i].z};
    }
    std::ranges::copy(shrunk, points);
}

void ZD_Generate_Elliptical_Points(const ZT_Point_D& center, const ZT_Point_D& radii, double start, double end,
                                   double rotation, int count, ZT_Point_D* points) {
    const double cosine = std::cos(rotation);
    const double sine = std::sin(rotation);
    for (int i = 0; i < count; ++i) {
        // Both ends are included: five points take four steps. The max() keeps a single point from
        // dividing by zero and puts it at start.
        const double angle = std::lerp(start, end, static_cast<double>(i) / std::max(count - 1, 1));
        const double along = radii.x * std::cos(angle);
        const double across = radii.y * std::sin(angle);
        points[i] = {center.x + along * cosine - across * sine, center.y + along * sine + across * cosine, center.z};
    }
}
