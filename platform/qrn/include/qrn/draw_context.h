#pragma once

#include <qrn/states.h>
#include <qrn/virtual_device.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace QRN::Objects {

/// Clipping planes (a, b, c, d) that keep the side on which ax + by + cz + d is positive.
struct APlaneSetBase : ARefCounted {
    std::vector<std::array<float, 4>> planes;
    uint16_t enabledMask = 0;  ///< Bit k switches plane k on.
};

}  // namespace QRN::Objects

namespace QRN::Devices {

/// What a draw is made with, beyond the device's own states. Not locked: each thread works on a copy of its own.
class ADrawContext final : public Objects::ARefCounted {
public:
    explicit ADrawContext(Ref<AVirtualDevice> device) : m_device(std::move(device)) {}

    const Ref<AVirtualDevice>& VirtualDevice() const { return m_device; }
    const Ref<Objects::APlaneSetBase>& ClippingPlanes() const { return m_clippingPlanes; }
    void ClippingPlanes(Ref<Objects::APlaneSetBase> planes) { m_clippingPlanes = std::move(planes); }

    bool alphaTest = false;
    ECompare alphaComparison = ECompare::Always;
    float alphaReference = 0.0f;

private:
    Ref<AVirtualDevice> m_device;
    Ref<Objects::APlaneSetBase> m_clippingPlanes;
};

}  // namespace QRN::Devices
