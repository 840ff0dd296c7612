#pragma once

#include <cstdint>
#include <string_view>

#include "hq2d/family_renderer.h"
#include "hq2d/renderers/line_records.h"

namespace Brivant::Graphics::HQ2D {

/// Consecutive pieces of a polyline share a point, so that no segment is lost at a cut.
constexpr HQPieceRule LinePieces(size_t maxPoints) {
    return {.maxPoints = maxPoints, .sharedPoints = 1};
}

/// What the renderers of polylines and of hatch lines have in common, immediate and retained.
class HQBaseLineRenderer : public HQFamilyRenderer {
public:
    /// The points in one batch. Records name points and segments in 16 bits.
    static constexpr uint32_t kBatchPoints = 16384;

    void SetVertexShaderName(RenderMode mode, HQPassKind kind, bool glow, Name name) {
        Programs().At(mode, kind, glow).vertex = name;
    }
    void SetPixelShaderName(RenderMode mode, HQPassKind kind, bool glow, Name name) {
        Programs().At(mode, kind, glow).pixel = name;
    }

protected:
    using HQFamilyRenderer::HQFamilyRenderer;

    /// Adds the streams `stem` + "VertexTex", "PrimTex", "SegTex" and "_PatternPropTex".
    LineStreams AddLineStreams(std::wstring_view stem);
};

}  // namespace Brivant::Graphics::HQ2D
