// What the engine's draw code reads of a virtual device beyond its public interface.
#pragma once

#include <qrn/virtual_device.h>

#include <memory>

#include "backend.h"

namespace QRN::Devices {

struct DeviceAccess {
    static const std::shared_ptr<Backend>& BackendOf(const AVirtualDevice& device) { return device.m_backend; }
    /// The bound targets, states and boxes. The caller holds the back end's lock.
    static OutputState Output(const AVirtualDevice& device);
};

}  // namespace QRN::Devices
