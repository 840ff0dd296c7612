#pragma once

#include "hq2d/primitive_kind.h"
#include "hq2d/records.h"
#include "hq2d/render_mode.h"

namespace Brivant::Graphics::HQ2D {

class HQRendererSet;

/// A driver as the builders see it: the state its draw actions have worked out for the current rendition, the style
/// words that each primitive rewrites in place, and the few things a builder has to ask of it.
class HQBuildContext {
public:
    RenderMode renderMode{RenderMode::kPerPixelTransparency};
    bool highlighting = false;  ///< The rendition is drawn with a glow.
    bool antiAliasing = false;
    bool insideHostArc = false;  ///< The host is tessellating an arc for this driver.

    HQDrawKey segmentKey;
    HQLineStyle lineStyle;
    HQGradLineStyle gradLineStyle;
    HQPointStyle pointStyle;
    HQTriangleStyle triangleStyle;
    HQTriangleStyle textStyle;
    HQBasicStyle basicStyle;

    /// The renderers of the drawing level. A builder is called only while they exist.
    virtual HQRendererSet& Renderers() = 0;

    /// Tells the drawing level what comes next; it may draw everything pending first.
    virtual void SwitchPrimitiveKind(HQPrimitiveKind kind) = 0;

    /// Draws at least the pending text, before the text renderer turns to another glyph page.
    virtual void FlushForGlyphPage() = 0;

    /// The host's factor on line weights.
    virtual float LineThickness() const = 0;

protected:
    ~HQBuildContext() = default;
};

}  // namespace Brivant::Graphics::HQ2D
