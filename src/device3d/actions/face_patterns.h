// A stippled strip as the textured strip that draws it: the host's stipple made the current pattern texture, a copy of
// the rendition that carries it, and the strip's pattern coordinates and vertex colours.
#pragma once

#include <zarvo/material.h>
#include <zarvo/rendition.h>
#include <zarvo/values.h>

#include <cstddef>
#include <optional>

#include "base/inline_buffer.h"
#include "device3d/driver_3d.h"

namespace Brivant::Graphics {

/// The pattern's texture coordinates a unit: the 8 texels repeat every 8 units.
inline constexpr float kFacePatternScale = 1.0f / 8;

template <class P>
struct FacePatternStrip {
    /// Makes the pattern of the strip's colour current (`VX_Driver::MakeFacePatternCurrent`). The copy has solid
    /// faces, the pattern texture as its material and, in the pattern modes that leave the primitive's colour out,
    /// transparency on (`VX_Driver::PatternCarrier`); the caller's rendition is left as it is. Vertex i has (x, y, 0) /
    /// 8 as its coordinates and, unless `single`, the colour given for it.
    FacePatternStrip(VX_Driver& driver, const ZT_Rendition& rendition, int count, const P* points,
                     const ZT_RGB32* givenColors, bool single)
        : vertexColor(givenColors ? givenColors[0] : rendition.color()),
          // Taken as it is made: a rendition made empty first would be a new one of the host's, with all its parts.
          textured(driver.PatternCarrier(rendition, driver.MakeFacePatternCurrent(rendition, vertexColor))),
          parameters(Size(count)),
          colors(Size(count)) {
        // The pattern repeats in window pixels: points in the host's logical coordinates are placed where the view
        // maps them first, or a pattern of 8 logical units would show as one colour.
        const std::optional<LogicalToWindow> toWindow =
            rendition.integer_coordinates() ? driver.Mapping().ToWindow() : std::nullopt;
        for (size_t i = 0; i < parameters.Size(); ++i) {
            const ZT_Point_D at = toWindow ? (*toWindow)(ZT_Point_D{double(points[i].x), double(points[i].y), 0})
                                           : ZT_Point_D{double(points[i].x), double(points[i].y), 0};
            parameters.Data()[i] = {static_cast<float>(at.x) * kFacePatternScale,
                                    static_cast<float>(at.y) * kFacePatternScale, 0};
            colors.Data()[i] = single || !givenColors ? vertexColor : givenColors[i];
        }
    }

    static size_t Size(int count) { return count > 0 ? static_cast<size_t>(count) : 0; }

    ZT_RGB32 vertexColor;
    ZT_Rendition textured;
    InlineBuffer<ZT_Parameter> parameters;
    InlineBuffer<ZT_RGB32> colors;
};

}  // namespace Brivant::Graphics
