#include "actions2d/arc_outline.h"

#include <zarvo/geometry.h>

#include <algorithm>
#include <cmath>
#include <ranges>

namespace Brivant::Graphics {
namespace {

/// No coarse piece is cut into more than this: a host's angles or radii beyond all measure give no count of pieces.
constexpr double kMostFinePieces = 65536;

}  // namespace

bool MayReach(const GuardBand& band, std::span<const ZT_Point_D> points, double margin) {
    const auto [left, right] = std::ranges::minmax(points | std::views::transform(&ZT_Point_D::x));
    const auto [bottom, top] = std::ranges::minmax(points | std::views::transform(&ZT_Point_D::y));
    return left - margin <= band.right && right + margin >= band.left && bottom - margin <= band.top &&
           top + margin >= band.bottom;
}

std::vector<ZT_Point_D> OutlineFineNearBand(const GuardBand& band, const ZT_Point_D& center, const ZT_Point_D& radii,
                                            double start, double end, double rotation,
                                            std::span<const ZT_Point_D> coarse, std::vector<size_t>* placed,
                                            std::vector<double>* angles) {
    const auto n = static_cast<int>(coarse.size());
    const auto angleAt = [&](int i) { return std::lerp(start, end, static_cast<double>(i) / std::max(n - 1, 1)); };
    // A piece of the outline of angle a lies within R a^2 / 8 of its chord, R the larger radius: within a quarter of
    // a pixel at the finest angle. The pieces that reach near the band are made that fine.
    // A radius of the other sign is an axis that the view mirrors.
    const double largest = std::max(std::abs(radii.x), std::abs(radii.y));
    const double step = n > 1 ? (end - start) / (n - 1) : 0;
    const double finest = std::sqrt(2 / largest);
    const double sagitta = largest * step * step / 8 + 1;
    std::vector<ZT_Point_D> outline;
    if (placed)
        placed->assign(coarse.size(), 0);
    if (angles)
        angles->clear();
    std::vector<ZT_Point_D> finer;
    for (int i = 0; i < n; ++i) {
        if (placed)
            (*placed)[static_cast<size_t>(i)] = outline.size();
        outline.push_back(coarse[static_cast<size_t>(i)]);
        if (angles)
            angles->push_back(angleAt(i));
        if (i + 1 == n || !MayReach(band, coarse.subspan(static_cast<size_t>(i), 2), sagitta))
            continue;
        const double pieces = std::min(std::ceil(step / finest), kMostFinePieces);
        if (!(pieces >= 2))
            continue;
        finer.resize(static_cast<size_t>(pieces) + 1);
        ZD_Generate_Elliptical_Points(center, radii, angleAt(i), angleAt(i + 1), rotation,
                                      static_cast<int>(finer.size()), finer.data());
        outline.insert(outline.end(), finer.begin() + 1, finer.end() - 1);
        // The angles at which the fine points were made.
        if (angles) {
            for (size_t j = 1; j + 1 < finer.size(); ++j)
                angles->push_back(std::lerp(angleAt(i), angleAt(i + 1), static_cast<double>(j) / (finer.size() - 1)));
        }
    }
    return outline;
}

double ArcLength(const ZT_Point_D& radii, double from, double to) {
    // Five-point Gauss-Legendre nodes and weights on [-1, 1].
    constexpr double kNodes[] = {0, 0.5384693101056831, -0.5384693101056831, 0.9061798459386640, -0.9061798459386640};
    constexpr double kWeights[] = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665, 0.2369268850561891,
                                   0.2369268850561891};
    const double middle = 0.5 * from + 0.5 * to;
    const double half = 0.5 * to - 0.5 * from;
    double length = 0;
    for (size_t k = 0; k < std::size(kNodes); ++k) {
        const double angle = middle + half * kNodes[k];
        length += kWeights[k] * std::hypot(radii.x * std::sin(angle), radii.y * std::cos(angle));
    }
    return length * half;
}

}  // namespace Brivant::Graphics
