#pragma once

#include <memory>

#include "engine/ref_counted.h"
#include "hq2d/render_mode.h"

namespace Brivant::Graphics {

namespace Engine {
class BGDeviceInterface;
class BGEffectGenerator;
}  // namespace Engine

namespace HQ2D {
class HQDrawHandle;
class HQRendererSet;
}  // namespace HQ2D

class VX_BGDrawContext;

/// The renderers of the running drawing level, with their device and draw context. The process has one, and every
/// driver draws through it.
class RMRendererSet {
public:
    RMRendererSet();
    ~RMRendererSet();

    /// Builds the level's renderers on `device`. A program or resource that cannot be made is left out.
    void Start(HQ2D::HQLevel level, Engine::BGDeviceInterface& device,
               std::unique_ptr<Engine::BGEffectGenerator> generator);
    /// Waits for the device and lets go of everything.
    void Reset();

    bool IsStarted() const { return m_set != nullptr; }
    /// Whether every renderer that the actions of `level` use is there.
    bool Serves(HQ2D::HQLevel level) const;

    // Only while started.
    HQ2D::HQRendererSet& Set() const { return *m_set; }
    Engine::BGDeviceInterface& Device() const { return *m_device; }
    VX_BGDrawContext& Context() const { return *m_context; }

    /// The handle of the driver that the renderers draw for; null for none.
    const HQ2D::HQDrawHandle* DrawHandle() const { return m_drawHandle; }
    void SetDrawHandle(HQ2D::HQDrawHandle* handle);

private:
    Engine::GIAutoPtrT<Engine::BGDeviceInterface> m_device;
    Engine::GIAutoPtrT<VX_BGDrawContext> m_context;
    std::unique_ptr<HQ2D::HQRendererSet> m_set;
    HQ2D::HQDrawHandle* m_drawHandle = nullptr;
};

}  // namespace Brivant::Graphics
