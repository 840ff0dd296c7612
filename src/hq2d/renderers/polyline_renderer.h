#pragma once

#include "hq2d/renderer_set.h"
#include "hq2d/renderers/base_line_renderer.h"

namespace Brivant::Graphics::HQ2D {

/// In the order of `LineShaderBaseNames`. The basic kinds are the rasteriser's own lines, for when anti-aliasing is
/// off; the others draw a quad for each instance.
enum class LineKind : uint32_t {
    BasicSegment,
    BasicSegmentOpaque,
    Segment,
    BasicLine,
    BasicLineOpaque,
    SimpleLine,
    WideLine,
    LineType,
    WideLineType,
    GradientLine,
};

/// Draws polylines and two-point lines: thin and wide, solid, line-typed or with a colour per point.
///
/// A two-point line is one self-contained record, drawn without any index. Polylines share the line streams and are
/// sorted into passes by their index entries alone.
class HQPolylineRenderer final : public HQBaseLineRenderer {
public:
    static constexpr HQFamily kFamily = HQFamily::Polyline;

    HQPolylineRenderer(Engine::BGDeviceInterface* device, HQContext* context);

    /// The shaders and effects of every line kind, with the programs that `renderer` has been given.
    static void RegisterEffects(const HQBaseLineRenderer& renderer, Table& table);

    /// The index stream, and so the pass, that draws a polyline in the current mode.
    IndexStream& IndicesFor(const HQLineStyle& style, bool patterned) const;

    RecordStream<HQSingleSegmentRecord>& singleSegments;
    /// Drawn ahead of all that blends; no geometry is written here at present.
    RecordStream<HQSingleSegmentRecord>& opaqueSingleSegments;
    const LineStreams lines;
    RecordStream<HQGradLineVertex>& gradientVertices;
    RecordStream<HQGradLineStyle>& gradientStyles;
    RecordStream<HQSegmentRecord>& gradientSegments;
};

}  // namespace Brivant::Graphics::HQ2D
