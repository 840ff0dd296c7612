// Does for a scene what a driver does around its long-term data:
//
//     TransparencySections sections(scene);
//     sections.Begin();
//     HQBuildPolyline(scene, rendition, count, points, scene.NextDepth());
//     const Picture picture = sections.End();
#pragma once

#include <span>

#include "hq2d/oit_manager.h"
#include "support/hq2d_scene.h"

namespace Brivant::Graphics::Testing {

class TransparencySections {
public:
    static constexpr HQ2D::ScreenKey kScreen = 7;
    static constexpr uint32_t kWhite = 0xFFFFFFFF;

    /// The scene is at the Advanced level. Sections start white. Throws std::runtime_error without the resources.
    explicit TransparencySections(HQScene& scene, uint32_t fragmentCapacity = 1 << 18);

    HQ2D::HQLinkedListOITManager& Manager() const { return m_manager; }
    HQ2D::_ScreenTargets& Screen() const { return m_manager.GetScreenTargets(kScreen); }

    /// Clears the scene to white and opens a section over the whole screen, in `mode` plus per-pixel transparency.
    void Begin(HQ2D::RenderMode mode = {});
    /// Draws triangles, three corners each, into the clip texture. They clip in the modes that are clipped.
    void SetClipRegion(std::span<const ZT_Point> corners);
    /// Resolves, leaves the scene in mode 0 and reads it back.
    Picture End();

private:
    HQScene& m_scene;
    HQ2D::HQLinkedListOITManager& m_manager;
};

}  // namespace Brivant::Graphics::Testing
