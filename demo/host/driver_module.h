#pragma once

#include <zarvo/device.h>

#include <memory>

#include "host/loaded_module.h"

namespace Brivant::Host {

/// A driver is deleted through its virtual destructor, before the module is unloaded.
using DevicePtr = std::unique_ptr<ZT_Device_Data>;

/// The loaded driver module, ready to make devices. It must outlive them all.
///
/// The state that drivers share is made by the first 3D device of the process and deleted with the last, so one is kept
/// here even by a host that draws only in 2D. It is never established, and costs no GPU device.
class DriverModule {
public:
    DriverModule();

    DevicePtr Create2DDevice() const { return Create("ZD_Tramel_Create_HWA_Device"); }
    DevicePtr Create3DDevice() const { return Create("ZD_Device"); }

    const LoadedModule& Library() const { return m_library; }

private:
    DevicePtr Create(const char* entryPoint) const;

    LoadedModule m_library;
    DevicePtr m_anchor;
};

}  // namespace Brivant::Host
