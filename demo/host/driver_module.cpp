/*
 * Looks up a factory function by its export name in the loaded module and gives the device it
 * makes to an owning pointer.
 */
#include "host/driver_module.h"

#include <stdexcept>
#include <string>

#include "driver/host_interface.h"

namespace Brivant::Host {

// m_library is declared before m_anchor, so the module is already loaded when this first device is
// made.
DriverModule::DriverModule() : m_anchor(Create3DDevice()) {}

DevicePtr DriverModule::Create(const char* entryPoint) const {
    auto* create = m_library.Find<Graphics::VX_CreateDevice>(entryPoint);
    if (!create)
        throw std::runtime_error(std::string("the module does not export ") + entryPoint);
    return DevicePtr(create());
}

}  // namespace Brivant::Host
