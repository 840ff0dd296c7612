#include <zarvo/geometry.h>

#include <algorithm>

ZT_Polygon_Rank ZD_Rank_Polygon(int count, const ZT_Point* points) {
    const auto edge = [&](int i) { return ZD_Widen(points[(i + 1) % count]) - ZD_Widen(points[i]); };
    const auto has_length = [](const ZT_Vector_D& v) { return v.x != 0 || v.y != 0; };
    const auto heads_up = [](const ZT_Vector_D& v) { return v.y != 0 ? v.y > 0 : v.x > 0; };

    ZT_Vector_D before;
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
    const bool convex = turns_left != turns_right && !doubles_back && heading_changes == 2;
    return {convex ? ZT_Polygon_Kind::Convex : ZT_Polygon_Kind::Concave};
}

int ZD_Clip(const ZT_Int_Rectangle& rectangle, int count, const ZT_Point* points, uint8_t* outcodes) {
    uint8_t beyond_any = 0;
    uint8_t beyond_all = 0xFF;
    for (int i = 0; i < count; ++i) {
        const ZT_Point_D p = ZD_Widen(points[i]);
        outcodes[i] = (p.x < rectangle.left ? ZT_Outcode::Left : 0) | (p.x > rectangle.right ? ZT_Outcode::Right : 0) |
                      (p.y < rectangle.bottom ? ZT_Outcode::Below : 0) | (p.y > rectangle.top ? ZT_Outcode::Above : 0);
        beyond_any |= outcodes[i];
        beyond_all &= outcodes[i];
    }
    if (beyond_all != 0)
        return 0;
    return beyond_any == 0 ? count : -1;
}

void ZD_Generate_Elliptical_Points(const ZT_Point_D& center, const ZT_Point_D& radii, double start, double end,
                                   double rotation, int count, ZT_Point_D* points) {
    const double cosine = std::cos(rotation);
    const double sine = std::sin(rotation);
    for (int i = 0; i < count; ++i) {
        const double angle = std::lerp(start, end, static_cast<double>(i) / std::max(count - 1, 1));
        const double along = radii.x * std::cos(angle);
        const double across = radii.y * std::sin(angle);
        points[i] = {center.x + along * cosine - across * sine, center.y + along * sine + across * cosine, center.z};
    }
}
