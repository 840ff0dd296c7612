#include "glyph_raster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <ranges>
#include <utility>
#include <vector>

namespace Vornhelm::Brivant::PAL {
namespace {

/// A square of samples, row by row. Sample (x, y) lies at the point (x, y).
class Grid {
public:
    Grid(int size, float value) : m_size(size), m_samples(static_cast<size_t>(size) * size, value) {}

    int size() const { return m_size; }
    float& at(int x, int y) { return m_samples[static_cast<size_t>(y) * m_size + x]; }
    float at(int x, int y) const { return m_samples[static_cast<size_t>(y) * m_size + x]; }
    std::span<const float> samples() const { return m_samples; }

    /// The sample numbers from `low` to `high` along either axis.
    auto between(float low, float high) const {
        const int first = std::clamp(static_cast<int>(std::ceil(low)), 0, m_size);
        return std::views::iota(first, std::clamp(static_cast<int>(std::floor(high)) + 1, first, m_size));
    }

    /// Each sample the mean of two by two.
    Grid halved() const {
        Grid half(m_size / 2, 0);
        for (int y = 0; y < m_size; ++y) {
            for (int x = 0; x < m_size; ++x)
                half.at(x / 2, y / 2) += at(x, y) / 4;
        }
        return half;
    }

private:
    int m_size;
    std::vector<float> m_samples;
};

/// Maps the cell to the square whose corner (u, v) = (0, 0) is `origin` and whose far corner is `origin + extent`.
std::vector<OutlineEdge> mapToGrid(std::span<const OutlineEdge> edges, GlyphCell cell, OutlinePoint origin,
                                   OutlinePoint extent) {
    const auto map = [&](OutlinePoint point) {
        return OutlinePoint{origin.x + extent.x * (point.x - cell.left) / cell.side,
                            origin.y + extent.y * (point.y - cell.bottom) / cell.side};
    };
    std::vector<OutlineEdge> mapped;
    for (const OutlineEdge& edge : edges)
        mapped.push_back({map(edge.from), map(edge.to)});
    return mapped;
}

/// 1 where the winding number is not zero, and 0 elsewhere.
Grid sampleInk(std::span<const OutlineEdge> edges, int size) {
    Grid ink(size, 0);
    std::vector<std::pair<float, int>> crossings;  // Where an edge meets the row, and which way it runs.
    for (int y = 0; y < size; ++y) {
        crossings.clear();
        for (const auto& [from, to] : edges) {
            if ((from.y <= y) != (to.y <= y))
                crossings.emplace_back(std::lerp(from.x, to.x, (y - from.y) / (to.y - from.y)), to.y > from.y ? 1 : -1);
        }
        std::ranges::sort(crossings);

        int winding = 0;
        for (size_t i = 0; i + 1 < crossings.size(); ++i) {
            winding += crossings[i].second;
            if (winding != 0) {
                for (const int x : ink.between(crossings[i].first, crossings[i + 1].first))
                    ink.at(x, y) = 1;
            }
        }
    }
    return ink;
}

float distanceTo(const OutlineEdge& edge, float x, float y) {
    const OutlinePoint along{edge.to.x - edge.from.x, edge.to.y - edge.from.y};
    const OutlinePoint offset{x - edge.from.x, y - edge.from.y};
    const float lengthSquared = along.x * along.x + along.y * along.y;
    const float t =
        lengthSquared > 0 ? std::clamp((offset.x * along.x + offset.y * along.y) / lengthSquared, 0.0f, 1.0f) : 0;
    return std::hypot(offset.x - t * along.x, offset.y - t * along.y);
}

/// The distance to the nearest edge, up to `reach`. Each edge visits only the samples that it can matter to.
Grid sampleDistances(std::span<const OutlineEdge> edges, int size, float reach) {
    Grid distances(size, reach);
    for (const OutlineEdge& edge : edges) {
        const auto [left, right] = std::minmax(edge.from.x, edge.to.x);
        const auto [low, high] = std::minmax(edge.from.y, edge.to.y);
        for (const int y : distances.between(low - reach, high + reach)) {
            for (const int x : distances.between(left - reach, right + reach))
                distances.at(x, y) = std::min(distances.at(x, y), distanceTo(edge, x, y));
        }
    }
    return distances;
}

}  // namespace

GlyphData rasterizeDistanceField(std::span<const OutlineEdge> edges, GlyphCell cell, float edgeWidth) {
    constexpr int kSize = kDistanceFieldSize;
    const std::vector<OutlineEdge> mapped = mapToGrid(edges, cell, {0, kSize}, {kSize, -kSize});
    const float edgeTexels = edgeWidth * kSize / cell.side;

    // A reader interpolates, so the field stays true for a texel's diagonal beyond the edge, even where that takes it
    // outside 0..1.
    const Grid distances = sampleDistances(mapped, kSize, edgeTexels / 2 + 1.5f);
    const Grid ink = sampleInk(mapped, kSize);

    GlyphData data;
    data.reserve(distances.samples().size() * kDistanceFieldChannels);
    for (size_t i = 0; i < distances.samples().size(); ++i) {
        const float inward = ink.samples()[i] != 0 ? distances.samples()[i] : -distances.samples()[i];
        data.insert(data.end(), kDistanceFieldChannels, std::bit_cast<uint32_t>(0.5f + 0.5f * inward / edgeTexels));
    }
    return data;
}

GlyphData rasterizeCoverage(std::span<const OutlineEdge> edges, GlyphCell cell) {
    constexpr int kSamples = 8 * kCoverageSize;
    // Samples stand for the squares around them, so the cell begins half a sample early.
    Grid level = sampleInk(mapToGrid(edges, cell, {-0.5f, -0.5f}, {kSamples, kSamples}), kSamples);

    GlyphData data;
    while (level.size() > 1) {
        level = level.halved();
        if (std::cmp_less_equal(level.size(), kCoverageSize)) {
            for (const float covered : level.samples())
                data.push_back(std::bit_cast<uint32_t>(covered));
        }
    }
    return data;
}

}  // namespace Vornhelm::Brivant::PAL
