// From a glyph's outline to its distance field and its coverage map.
#pragma once

#include <pal/fonts.h>

#include <span>

namespace Vornhelm::Brivant::PAL {

struct OutlinePoint {
    float x = 0;
    float y = 0;
};

/// A straight piece of a closed contour. What the contours wind around is ink.
struct OutlineEdge {
    OutlinePoint from;
    OutlinePoint to;
};

/// The edges and `edgeWidth` are in the cell's units.
GlyphData rasterizeDistanceField(std::span<const OutlineEdge> edges, GlyphCell cell, float edgeWidth);
GlyphData rasterizeCoverage(std::span<const OutlineEdge> edges, GlyphCell cell);

}  // namespace Vornhelm::Brivant::PAL
