#include "hq2d/pattern_rows.h"

#include <algorithm>
#include <cmath>

namespace Brivant::Graphics::HQ2D {
namespace {

constexpr size_t kRowTexels = PatternRow::extent;

/// The texel that holds a position, or `kRowTexels` for any position past the row or that is not a number.
size_t TexelAt(double position) {
    return position < kRowTexels ? static_cast<size_t>(position) : kRowTexels;
}

/// Marks the distance to an edge that has a dash beyond it.
float Marked(float distance, bool dashBeyond) {
    return dashBeyond ? -distance : distance;
}

/// On a marked edge a distance can be exactly 0, which has no sign to test.
PatternTexel WithSignedZeros(PatternTexel texel) {
    constexpr float kMarkedZero = -1e-6f;
    return {texel.x == 0 ? kMarkedZero : texel.x, texel.y == 0 ? kMarkedZero : texel.y};
}

/// The unmarked distances of a gap's first texel.
PatternTexel FirstDistances(const PatternGap& gap) {
    const auto fraction = static_cast<float>(gap.start - std::trunc(gap.start));
    return {1 - fraction, fraction + static_cast<float>(gap.length)};
}

}  // namespace

void WriteLineGap(const PatternGap& gap, PatternRow row) {
    const bool dashBefore = gap.before > 0;
    const bool dashAfter = gap.after > 0;
    const size_t first = TexelAt(gap.start);
    const size_t last = TexelAt(gap.end);
    auto [fromStart, toEnd] = FirstDistances(gap);

    if (first < kRowTexels) {
        if (dashBefore)
            row[first] = WithSignedZeros({-fromStart, Marked(toEnd, dashAfter)});
        else if (row[first] == PatternTexel{})
            row[first] = {fromStart, 1 - fromStart};
    }

    if (last < kRowTexels) {
        const auto fraction = static_cast<float>(gap.end - static_cast<double>(last));
        if (dashAfter)
            row[last] = WithSignedZeros({Marked(static_cast<float>(gap.length) + 1 - fraction, dashBefore), -fraction});
        else if (row[last] == PatternTexel{})
            row[last] = {1 - fraction, fraction};
    }

    for (size_t texel = first + 1; texel < last; ++texel)
        row[texel] = {Marked(++fromStart, dashBefore), Marked(--toEnd, dashAfter)};
}

void WriteHatchGap(const PatternGap& gap, PatternRow row) {
    const bool dashBefore = gap.before > 0;
    const bool dashAfter = gap.after > 0;
    const auto gapBefore = static_cast<float>(std::max(-gap.before, 0.0));
    const auto gapAfter = static_cast<float>(std::max(-gap.after, 0.0));
    const size_t first = TexelAt(gap.start);
    const size_t last = std::min(TexelAt(gap.end), kRowTexels - 1);
    auto [fromStart, toEnd] = FirstDistances(gap);

    for (size_t texel = first; texel <= last; ++texel, ++fromStart, --toEnd) {
        // Rounding can take the last distance a hair below 0, which would flip its mark.
        const PatternTexel value{Marked(gapBefore + fromStart, dashBefore),
                                 Marked(gapAfter + std::max(toEnd, 0.0f), dashAfter)};
        const bool onMarkedEdge = (texel == first && dashBefore) || (texel == last && dashAfter);
        row[texel] = onMarkedEdge ? WithSignedZeros(value) : value;
    }
}

void WriteDot(double position, PatternRow row) {
    if (const size_t texel = TexelAt(position); texel < kRowTexels) {
        const auto fraction = static_cast<float>(position - static_cast<double>(texel));
        row[texel] = {1 - fraction, fraction};
    }
}

}  // namespace Brivant::Graphics::HQ2D
