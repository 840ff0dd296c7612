// The engine's targets as resources of the device layer, so that the 2D pipeline can draw into them.
//
// On Direct3D 12 both sides transition the same native resource. Each wrapper reads and writes the state that the
// engine's target keeps, and holds that target, and with it its descriptors, for as long as it lives.
#pragma once

#include "base/rect.h"
#include "device3d/engine_device.h"
#include "engine/resources.h"

namespace Brivant::Graphics {

inline IntSize SizeOf(const Devices::ATarget& target) {
    return {static_cast<int32_t>(target.Description().width), static_cast<int32_t>(target.Description().height)};
}

// Each answers null for a null target, and when the device layer refuses.

Engine::GIAutoPtrT<Engine::BGTarget> WrapColorTarget(Engine::BGDeviceInterface& device,
                                                     const Ref<Devices::ATarget>& target);
Engine::GIAutoPtrT<Engine::BGZBuffer> WrapDepthTarget(Engine::BGDeviceInterface& device,
                                                      const Ref<Devices::ATarget>& target);
Engine::GIAutoPtrT<Engine::BGTexture> WrapTexture(Engine::BGDeviceInterface& device,
                                                  const Devices::TextureInstance& instance);

}  // namespace Brivant::Graphics
