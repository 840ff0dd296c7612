#pragma once

#include "hq2d/renderer_set.h"
#include "hq2d/renderers/base_line_renderer.h"

namespace Brivant::Graphics::HQ2D {

/// In the order of `HatchShaderBaseNames`.
enum class HatchKind : uint32_t { Thin, Wide, Caps };

/// Draws the pattern lines of hatched areas. They are line-typed polylines with streams and a pattern table of their
/// own, so that a drawing with more hatch patterns than rows can draw its hatches and start the table afresh without
/// disturbing any other line. Wide hatch lines have no joins, and their caps are a pass of their own.
class HQHatchLineRenderer : public HQBaseLineRenderer {
public:
    static constexpr HQFamily kFamily = HQFamily::HatchLine;

    /// `patterns` is borrowed, and may be null.
    HQHatchLineRenderer(Engine::BGDeviceInterface* device, HQContext* context, LineTypeManager* patterns);

    /// The shaders and effects of the three kinds, and nothing else.
    void RegisterEffects(Table& table) const;

    /// New patterns first.
    void UploadStreams() override;

    const LineStreams lines;

private:
    LineTypeManager* m_patterns;
};

}  // namespace Brivant::Graphics::HQ2D
