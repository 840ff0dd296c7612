// A device, a renderer set and an offscreen target, with no driver: the scene stands in for one.
//
//     HQScene scene(GetParam(), 64, 48);
//     HQBuildPolyline(scene, rendition, count, points, scene.NextDepth());
//     const Picture picture = scene.Read();
#pragma once

#include <zarvo/values.h>

#include <span>
#include <vector>

#include "base/rect.h"
#include "engine/resource_table.h"
#include "host/loaded_module.h"
#include "host/picture.h"
#include "hq2d/build_context.h"
#include "hq2d/renderer_set.h"
#include "support/api.h"

namespace Brivant::Graphics::Testing {

using Host::Picture;

class HQScene final : public HQ2D::HQBuildContext {
public:
    static constexpr uint32_t kBlack = 0xFF000000;

    /// Starts black, unclipped and in mode 0. Throws std::runtime_error when there is no device or target.
    HQScene(Api api, int width, int height, HQ2D::HQLevel level = HQ2D::HQLevel::Advanced);
    ~HQScene();

    HQ2D::HQRendererSet& Renderers() override { return *m_renderers; }
    /// Only notes the kind: the scene never flushes to keep the order of blended primitives.
    void SwitchPrimitiveKind(HQ2D::HQPrimitiveKind kind) override;
    void FlushForGlyphPage() override { Flush(); }
    float LineThickness() const override { return lineThickness; }

    float lineThickness = 1;
    /// The first few thousand kinds announced. Noting one does not allocate.
    std::vector<HQ2D::HQPrimitiveKind> announced;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    Engine::BGDeviceInterface& Device() const { return *m_device; }
    HQ2D::HQContext& Context() const { return *m_context; }
    Engine::BGResourceTable& Table() const { return m_renderers->Table(); }
    Engine::BGTarget* Target() const { return m_target; }
    Engine::BGZBuffer* ZBuffer() const { return m_zBuffer; }

    /// A depth just in front of the one before, as a driver with draw ordering gives them.
    float NextDepth();

    // Each of these first draws what is pending.

    /// Starts a new picture, whose depths start again at the back. A clip region stays.
    void Clear(uint32_t color = kBlack);
    /// For the builders, the context and every renderer; `antiAliasing` follows it.
    void SetMode(HQ2D::RenderMode mode);
    /// Rows count from the top.
    void SetScissor(PixelBox box);
    /// Draws triangles, three corners each, into the stencil. They clip in the modes that are clipped.
    void SetClipRegion(std::span<const ZT_Point> corners);
    /// Integer coordinates in `logical` go to the device pixels of `device`.
    void MapLogical(RMLogicalRect logical, RMLogicalRect device);
    void SetGlowWidth(float pixels);

    /// Draws what is pending, in the level's order.
    void Flush();
    /// Waits for the pipelines that the device compiles on its worker threads, whose allocations would otherwise fall
    /// into whatever a test counts while they run. Nothing on Direct3D 11, which compiles in place.
    void WaitForPipelineCompiles() const;
    /// Flushes and reads the target back.
    Picture Read();
    /// The pixels of another target or texture of the scene's size and format.
    Picture Read(Engine::BGDeviceResource& source);

private:
    void StageWholeTarget();

    int m_width;
    int m_height;
    float m_depth = 0;
    Host::LoadedModule m_module;
    Engine::GIAutoPtrT<Engine::BGDeviceInterface> m_device;
    Engine::GIAutoPtrT<Engine::BGTarget> m_target;
    Engine::GIAutoPtrT<Engine::BGZBuffer> m_zBuffer;
    Engine::GIAutoPtrT<HQ2D::HQContext> m_context;
    std::unique_ptr<HQ2D::HQRendererSet> m_renderers;
};

}  // namespace Brivant::Graphics::Testing
