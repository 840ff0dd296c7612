#pragma once

#include <memory>

#include "engine/ref_counted.h"
#include "hq2d/render_mode.h"
#include "retained/retained_types.h"

namespace Brivant::Graphics {

namespace Engine {
class BGDeviceInterface;
class BGEffectGenerator;
}  // namespace Engine

namespace HQ2D {
class HQDrawHandle;
class HQRendererSet;
class HQRMRenderer;
class HQRMPolylineRenderer;
class HQRMHatchLineRenderer;
class HQRMPointRenderer;
class HQRMEllipticalArcRenderer;
class HQRMTriangleRenderer;
}  // namespace HQ2D

class VX_BGDrawContext;

/// The renderers of the running drawing level, with their device and draw context, and the renderers of retained
/// content. The process has one, and every driver draws through it.
class RMRendererSet {
public:
    RMRendererSet();
    ~RMRendererSet();

    /// Builds the level's renderers on `device`. A program or resource that cannot be made is left out. Medium has the
    /// retained renderers of polylines, dots and triangles, Advanced all five, and Basic none.
    void Start(HQ2D::HQLevel level, Engine::BGDeviceInterface& device,
               std::unique_ptr<Engine::BGEffectGenerator> generator);
    /// Waits for the device and lets go of everything.
    void Reset();
    /// The samples a pixel of the targets that the renderers draw into, for their pipeline states: those of a running
    /// set are made again when it changes, and a set started later makes them for it.
    void SetTargetSampleCount(uint32_t sampleCount);

    bool IsStarted() const { return m_set != nullptr; }
    /// Whether every renderer that the actions of `level` use is there. Asked for every primitive, so it reads the
    /// level kept at the start rather than the set's.
    bool Serves(HQ2D::HQLevel level) const { return m_set && Rank(m_level) >= Rank(level); }

    // Only while started.
    HQ2D::HQRendererSet& Set() const { return *m_set; }
    Engine::BGDeviceInterface& Device() const { return *m_device; }
    VX_BGDrawContext& Context() const { return *m_context; }

    // The retained renderers; null where the level has none.
    HQ2D::HQRMPolylineRenderer* RetainedPolylines() const { return m_polylines.get(); }
    HQ2D::HQRMHatchLineRenderer* RetainedHatchLines() const { return m_hatchLines.get(); }
    HQ2D::HQRMPointRenderer* RetainedPoints() const { return m_points.get(); }
    HQ2D::HQRMEllipticalArcRenderer* RetainedArcs() const { return m_arcs.get(); }
    HQ2D::HQRMTriangleRenderer* RetainedTriangles() const { return m_triangles.get(); }

    /// The renderer of a bucket kind; null where the level has none.
    HQ2D::HQRMRenderer* Retained(RMBucketKind kind) const;

    /// Hands the committed state of the context to the resource table, as before every batch.
    void PrepareFrame() const;

    /// The handle of the driver that the renderers draw for; null for none.
    const HQ2D::HQDrawHandle* DrawHandle() const { return m_drawHandle; }
    void SetDrawHandle(HQ2D::HQDrawHandle* handle);

private:
    /// Each level has the renderers of those below it, and Fallback has those of Advanced.
    static constexpr HQ2D::HQLevel Rank(HQ2D::HQLevel of) {
        return of == HQ2D::HQLevel::Fallback ? HQ2D::HQLevel::Advanced : of;
    }

    /// The retained renderers of Advanced and Fallback: all five.
    void SetUpRetainedModeRenderers();
    /// Those of Medium: polylines, dots and triangles.
    void SetUpMediumRetainedModeRenderers();
    void CreateRetainedModeRenderers();
    void CreateAllRetainedModeRenderers();
    /// Names the programs of the renderers made, and gives them their resources, stages and lists.
    void FinishRetainedModeRenderers();

    Engine::GIAutoPtrT<Engine::BGDeviceInterface> m_device;
    Engine::GIAutoPtrT<VX_BGDrawContext> m_context;
    std::unique_ptr<HQ2D::HQRendererSet> m_set;
    std::unique_ptr<HQ2D::HQRMPolylineRenderer> m_polylines;
    std::unique_ptr<HQ2D::HQRMHatchLineRenderer> m_hatchLines;
    std::unique_ptr<HQ2D::HQRMPointRenderer> m_points;
    std::unique_ptr<HQ2D::HQRMEllipticalArcRenderer> m_arcs;
    std::unique_ptr<HQ2D::HQRMTriangleRenderer> m_triangles;
    HQ2D::HQDrawHandle* m_drawHandle = nullptr;
    HQ2D::HQLevel m_level = HQ2D::HQLevel::Basic;  ///< The level of `m_set`, while there is one.
    uint32_t m_targetSampleCount = 1;
};

}  // namespace Brivant::Graphics
