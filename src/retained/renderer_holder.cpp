#include "retained/renderer_holder.h"

#include "engine/effect_generator.h"
#include "hq2d/driver_draw_context.h"
#include "hq2d/renderer_set.h"

namespace Brivant::Graphics {

using HQ2D::HQLevel;

RMRendererSet::RMRendererSet() = default;

RMRendererSet::~RMRendererSet() = default;

void RMRendererSet::Start(HQLevel level, Engine::BGDeviceInterface& device,
                          std::unique_ptr<Engine::BGEffectGenerator> generator) {
    Reset();
    m_device = &device;
    m_context = Engine::MakeRef<VX_BGDrawContext>(&device);
    m_set = std::make_unique<HQ2D::HQRendererSet>(level, device, *m_context, std::move(generator));
}

void RMRendererSet::Reset() {
    m_drawHandle = nullptr;
    m_set = nullptr;
    m_context = nullptr;
    m_device = nullptr;
}

bool RMRendererSet::Serves(HQLevel level) const {
    if (!IsStarted())
        return false;
    // Each level has the renderers of those below it, and Fallback has those of Advanced.
    const auto rank = [](HQLevel of) { return of == HQLevel::Fallback ? HQLevel::Advanced : of; };
    return rank(m_set->Level()) >= rank(level);
}

void RMRendererSet::SetDrawHandle(HQ2D::HQDrawHandle* handle) {
    if (!IsStarted())
        return;
    m_drawHandle = handle;
    m_set->SetDrawHandle(handle);
}

}  // namespace Brivant::Graphics
