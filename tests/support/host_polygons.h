// Polygons that a device hands to the host's polygon routine, with a colour for each outline point.
#pragma once

#include <zarvo/values.h>

#include <span>
#include <utility>
#include <vector>

namespace Brivant::Graphics::Testing {

/// A polygon of the host's, its face mode, and pixels well inside it (device pixels, y upward).
struct HostPolygonCase {
    const char* name;
    ZT_Face_Mode face;
    std::span<const ZT_Point> outline;
    std::vector<std::pair<int, int>> inside;
};

/// An arrow head whose tip points back into it at (30, 20), so that pixel (30, 35) lies in its notch.
inline constexpr ZT_Point kArrowHead[] = {{10, 10}, {50, 10}, {50, 40}, {30, 20}, {10, 40}};
inline constexpr ZT_Point kHatchedSquare[] = {{10, 10}, {50, 10}, {50, 40}, {10, 40}};

/// The concave arrow head drawn solid and the square hatched: neither can be drawn as one strip, so both go to the
/// host's routine.
inline std::vector<HostPolygonCase> PolygonsForTheHost() {
    return {{"concave", ZT_Face_Mode::Solid, kArrowHead, {{15, 15}, {30, 15}, {45, 15}, {12, 35}, {48, 35}}},
            {"hatched", ZT_Face_Mode{3}, kHatchedSquare, {{15, 15}, {30, 25}, {45, 35}}}};
}

}  // namespace Brivant::Graphics::Testing
