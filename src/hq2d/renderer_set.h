#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "hq2d/context.h"
#include "hq2d/render_mode.h"

namespace Brivant::Graphics::Engine {
class BGEffectGenerator;
}

namespace Brivant::Graphics::HQ2D {

class HQDrawHandle;
class HQLinkedListOITManager;
class HQRenderer;
class LineTypeManager;

/// The places of a set, in the order of its renderer list.
enum class HQFamily { BasicPrim, Polyline, HatchLine, Point, EllipseArc, Triangle, Unique, Text, Transparency };
inline constexpr size_t kFamilyCount = 9;

/// None for the two renderers that no flush selects.
constexpr RendererMask TypeMaskOf(HQFamily family) {
    switch (family) {
        case HQFamily::BasicPrim: return RendererBit::BasicPrim;
        case HQFamily::Polyline: return RendererBit::Polyline;
        case HQFamily::HatchLine: return RendererBit::HatchLine;
        case HQFamily::Point: return RendererBit::Point;
        case HQFamily::EllipseArc: return RendererBit::EllipseArc;
        case HQFamily::Triangle: return RendererBit::Triangle;
        case HQFamily::Text: return RendererBit::Text;
        case HQFamily::Unique:
        case HQFamily::Transparency: break;
    }
    return {};
}

enum class HQSubmitOrder {
    ByFamily,     ///< Each renderer runs all its passes before the next one starts.
    OpaqueFirst,  ///< The opaque passes of all renderers, then the other passes of all.
};

/// The renderers of one drawing level, with the resource table and the pattern tables that they share.
class HQRendererSet {
public:
    /// Builds the renderers of `level` and all their device resources, the pipeline states for targets of
    /// `targetSampleCount` samples a pixel. A program or resource that cannot be made costs only the passes that need
    /// it.
    HQRendererSet(HQLevel level, Engine::BGDeviceInterface& device, HQContext& context,
                  std::unique_ptr<Engine::BGEffectGenerator> effectGenerator, uint32_t targetSampleCount = 1);
    HQRendererSet(const HQRendererSet&) = delete;
    HQRendererSet& operator=(const HQRendererSet&) = delete;
    /// Waits for the GPU.
    ~HQRendererSet();

    HQLevel Level() const { return m_level; }
    Engine::BGDeviceInterface& Device() const { return *m_device; }
    HQContext& Context() const { return *m_context; }
    Engine::BGResourceTable& Table() const { return *m_table; }

    /// Null when the level has no such renderer.
    HQRenderer* Find(HQFamily family) const { return m_renderers[static_cast<size_t>(family)].get(); }
    template <class Renderer>
    Renderer* Find() const {
        return static_cast<Renderer*>(Find(Renderer::kFamily));
    }
    std::span<HQRenderer* const> List() const { return m_list; }

    /// These exist at the Advanced and Fallback levels only, and are null at the others.
    LineTypeManager* LineTypes() const { return m_lineTypes.get(); }
    LineTypeManager* HatchLineTypes() const { return m_hatchLineTypes.get(); }
    LineTypeManager* RetainedHatchLineTypes() const { return m_retainedHatchLineTypes.get(); }
    HQLinkedListOITManager* TransparencyManager() const { return m_transparencyManager; }

    /// Where clip regions are drawn as well as into the stencil, for the passes that read them as a texture; or null.
    Engine::BGTarget* StencilTarget() const { return m_stencilTarget; }
    void SetStencilTarget(Engine::BGTarget* target) { m_stencilTarget = target; }

    /// For every renderer; null detaches it.
    void SetDrawHandle(HQDrawHandle* handle);

    // ---- Writing ----

    /// The families that hold records not yet drawn.
    RendererMask Pending() const { return m_pending; }
    void MarkPending(RendererMask families) { m_pending.Set(families); }
    void ClearPending(RendererMask families) { m_pending.Clear(families); }

    /// Does nothing when the level has no such renderer.
    void SetRenderMode(HQFamily family, RenderMode mode);
    /// For every renderer (`HQRenderer::SetDepthIgnored`).
    void SetDepthIgnored(bool ignored);

    /// Marks the family pending and appends the geometry's records, without a virtual call.
    template <class Geometry>
    void Write(HQFamily family, const Geometry& geometry) {
        MarkPending(TypeMaskOf(family));
        geometry.WriteTo(Find(family), *m_table);
    }

    /// The row of a hatch pattern; 0 at a level without pattern tables. A full immediate table is emptied, once all
    /// that is pending, the lines that use it among it, has been drawn. A full retained table answers
    /// `LineTypeManager::kTableFull`.
    uint32_t AcquireLineTypeIndex(uint32_t key, std::span<const double> elements, double length, bool retained);

    // ---- Drawing ----

    void MapStreams();
    void UnmapStreams();

    /// Draws and empties the pending families among `families`, which stay marked as pending. The context has been
    /// prepared.
    void DrawPending(RendererMask families, HQSubmitOrder order);
    /// Draws the queued clip triangles into the stencil, and into `target` unless that is null. The context has been
    /// prepared.
    void DrawStencilMask(Engine::BGTarget* target);

    // The steps of `DrawPending`, each for the renderers whose type is in `families`.
    void UploadPendingPatterns();
    void UploadStreams(RendererMask families);
    void SetDrawCounts(RendererMask families);
    /// Fills before strokes before text. `selectors` picks pass lists; none runs all passes.
    void Submit(RendererMask families, RendererMask selectors = {});
    void ResetStreams(RendererMask families);

private:
    void CreateLineTypeManagers();
    void CreateRenderers();
    void FinishSetup();

    template <class Action>
    void ForEachOf(RendererMask families, Action action);

    HQLevel m_level;
    Engine::GIAutoPtrT<Engine::BGDeviceInterface> m_device;
    Engine::GIAutoPtrT<HQContext> m_context;
    std::unique_ptr<Engine::BGEffectGenerator> m_effectGenerator;
    std::unique_ptr<Engine::BGResourceTable> m_table;

    std::unique_ptr<LineTypeManager> m_lineTypes;
    std::unique_ptr<LineTypeManager> m_hatchLineTypes;
    std::unique_ptr<LineTypeManager> m_retainedHatchLineTypes;
    Engine::GIAutoPtrT<HQLinkedListOITManager> m_transparencyManager;

    std::unique_ptr<HQRenderer> m_defaultRenderer;
    std::array<std::unique_ptr<HQRenderer>, kFamilyCount> m_renderers;
    std::vector<HQRenderer*> m_list;

    Engine::GIAutoPtrT<Engine::BGTarget> m_stencilTarget;
    RendererMask m_pending;
};

}  // namespace Brivant::Graphics::HQ2D
