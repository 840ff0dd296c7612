/*
 * Records a scene's draws as per-pixel transparency fragments and resolves them into a picture.
 * The constructor creates the buffers and targets and binds them to the scene's context; Begin,
 * the draws and End then work on them in that order, all under the one key kScreen.
 */
#include "support/transparency_sections.h"

#include <stdexcept>

namespace Brivant::Graphics::Testing {

using namespace Engine;
using namespace HQ2D;

TransparencySections::TransparencySections(HQScene& scene, uint32_t fragmentCapacity)
    : m_scene(scene), m_manager(*scene.Renderers().TransparencyManager()) {
    const uint32_t width = scene.Width();
    const uint32_t height = scene.Height();
    _ScreenTargets& screen = Screen();
    screen.windowTarget = MakeRef<BGTextureTarget>(&scene.Device());
    // The || chain stops at the first failure, so the bindings below are reached only once every
    // resource exists.
    if (!m_manager.CreateFragmentBuffers(fragmentCapacity) || !m_manager.CreateHeaderBuffer(width * height) ||
        !m_manager.PrepareScreenTargets(kScreen, width, height, BGPixelFormat::R8G8B8A8Unorm,
                                        BGPixelFormat::D24UnormS8Uint) ||
        !screen.windowTarget->Create(width, height, BGPixelFormat::R8Snorm))
        throw std::runtime_error("no resources for per-pixel transparency");
    screen.SetScreenSize(width, height);
    screen.clearColor = {1, 1, 1, 1};

    // Flushed first, so that earlier draws don't go out with the bindings set below.
    scene.Flush();
    HQContext& context = scene.Context();
    context.tracked.oitColorTarget.Set(screen.colorTarget->Target()->Backend());
    context.tracked.oitDepthTarget.Set(screen.depthTarget->Target()->Backend());
    context.tracked.oitZBuffer.Set(screen.zBuffer->Backend());
    context.tracked.headerBuffer.Set(m_manager.HeaderBuffer()->Backend());
    context.tracked.fragmentBuffer.Set(m_manager.FragmentBuffer()->Backend());
    context.tracked.fragmentCount.Set(m_manager.FragmentCounter()->Backend());
    context.SetClipTexture(screen.windowTarget->Texture());
    context.CommitChanges();
}

void TransparencySections::Begin(RenderMode mode) {
    m_scene.Clear(kWhite);
    // The box names the last pixel, not the size: 64 x 48 gives {0, 0, 63, 47}.
    Screen().dirtyBox = {0, 0, float(m_scene.Width() - 1), float(m_scene.Height() - 1)};
    m_manager.ClearSection(kScreen);
    m_manager.OpenSection(kScreen);
    m_scene.SetMode(RenderMode(mode.Value() | RenderMode::kPerPixelTransparency));
}

void TransparencySections::SetClipRegion(std::span<const ZT_Point> corners) {
    // Draws still pending go out before the clip texture changes under them.
    m_scene.Flush();
    m_manager.ClearScreenTarget(kScreen);
    m_scene.Renderers().SetStencilTarget(Screen().windowTarget->Target());
    m_scene.SetClipRegion(corners);
    m_scene.Renderers().SetStencilTarget(nullptr);
}

// The flush must precede the resolve, or the last draws' fragments would be missing from the
// picture.
Picture TransparencySections::End() {
    m_scene.Flush();
    m_manager.ResolveScreen(kScreen, m_scene.Target(), m_scene.ZBuffer());
    m_scene.SetMode({});
    return m_scene.Read();
}

}  // namespace Brivant::Graphics::Testing
