#pragma once

#include "driver/global_core.h"

namespace Brivant::Graphics {

/// The process-wide device state.
class VX_Global final : public VX_Global_Core {
public:
    VX_Global();
    ~VX_Global() override;

    DeviceKind GetDeviceKind() const override { return DeviceKind::Direct3D11; }
    bool IsSoftwareDevice() const override { return false; }
    bool IsDeviceUsable() override { return !configuration.disabled; }
    ImageRegistry& SharedBlock() override { return m_cachedImages; }

private:
    ImageRegistry m_cachedImages;
};

}  // namespace Brivant::Graphics
