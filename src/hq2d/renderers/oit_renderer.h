#pragma once

#include "hq2d/renderer.h"
#include "hq2d/renderer_set.h"

namespace Brivant::Graphics::HQ2D {

struct _ScreenTargets;  // NOLINT(bugprone-reserved-identifier)

/// The two full-screen passes of per-pixel transparency: the clear that opens a section and the blend that resolves it.
/// It has no streams and takes no geometry.
class HQLinkedListOITRenderer final : public HQRenderer {
public:
    static constexpr HQFamily kFamily = HQFamily::Transparency;

    using HQRenderer::HQRenderer;

    void CreateResources(Table& table) override;
    void CreateStages() override;

    /// Fills the screen's colour target with `color` and its depth target with 1.
    void ClearScreen(const Engine::BGColor& color, const _ScreenTargets& screen, Table& table);
    /// Runs the blend pass with the constants and resources that `HQLinkedListOITManager` has put in the table.
    void BlendScreen(const _ScreenTargets& screen, Table& table);

private:
    void RunPass(Name name, const _ScreenTargets& screen, Table& table) const;
};

}  // namespace Brivant::Graphics::HQ2D
