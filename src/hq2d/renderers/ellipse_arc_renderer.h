#pragma once

// Circles, ellipses and their arcs. Nothing is tessellated: an arc is one `HQArcRecord`, and its number goes into the
// index stream of a body kind and, when the arc is open and wide, into that of a caps kind. The programs in
// shaders/arcs make a band around the curve and decide each pixel against the curve itself.

#include "hq2d/family_renderer.h"

namespace Brivant::Graphics::HQ2D {

/// In the order of `ArcShaderBaseNames`. Circles and ellipses share their caps.
enum class HQArcKind { EllipseDash, CircleDash, EllipseCaps, CircleLineType, CircleLineTypeCaps, EllipseLineType };

/// A pair of vertices for each corner of the closed 15-gon.
inline constexpr HQPassShape kArcBodyShape{Engine::BGTopology::TriangleStrip, 32};
/// Two quads, and two repeated vertices between them.
inline constexpr HQPassShape kArcCapsShape{Engine::BGTopology::TriangleStrip, 10};

/// What the immediate and the retained renderers of arcs have in common: the programs of the six kinds.
class HQBaseEllipseArcRenderer : public HQFamilyRenderer {
public:
    void SetVertexShaderName(RenderMode mode, HQArcKind kind, bool glow, Name name) {
        Programs().At(mode, kind, glow).vertex = name;
    }
    void SetPixelShaderName(RenderMode mode, HQArcKind kind, bool glow, Name name) {
        Programs().At(mode, kind, glow).pixel = name;
    }

protected:
    using HQFamilyRenderer::HQFamilyRenderer;
};

class HQEllipseArcRenderer final : public HQBaseEllipseArcRenderer {
public:
    /// The arcs of one batch.
    static constexpr uint32_t kCapacity = 16384;

    HQEllipseArcRenderer(Engine::BGDeviceInterface* device, HQContext* context);

    void CreateResources(Table& table) override;

    /// `patternProperties` is null for a solid arc. A full batch is drawn first.
    void Write(const HQArcRecord& arc, bool isCircle, bool hasCaps, const HQLineTypeSegment* patternProperties,
               Table& table);

private:
    RecordStream<HQArcRecord>& m_arcs;
    /// One for each arc, so that both are found by the same number.
    RecordStream<HQLineTypeSegment>& m_patternProperties;
};

}  // namespace Brivant::Graphics::HQ2D
