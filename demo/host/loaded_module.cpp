/*
 * Ties the loading and unloading of the driver module to the life of one object, and gives views
 * of its resources without copying them.
 */
#include "host/loaded_module.h"

#include <format>
#include <stdexcept>
#include <system_error>

namespace Brivant::Host {

LoadedModule::LoadedModule() : m_handle(LoadLibraryW(L"BrivVX16.zvd")) {
    if (!m_handle) {
        // Read at once, before the formatting below can make a system call that changes the
        // thread's last error.
        const DWORD error = GetLastError();
        throw std::runtime_error(std::format("cannot load BrivVX16.zvd: {} (Windows error {})",
                                             std::system_category().message(error), error));
    }
}

LoadedModule::~LoadedModule() {
    FreeLibrary(m_handle);
}

std::span<const std::byte> LoadedModule::Resource(const wchar_t* name, const wchar_t* type) const {
    const HRSRC resource = FindResourceW(m_handle, name, type);
    if (!resource)
        return {};
    // The bytes lie in the module's own image: nothing has to be freed, and the span is valid only
    // while the module stays loaded.
    const void* bytes = LockResource(::LoadResource(m_handle, resource));
    return {static_cast<const std::byte*>(bytes), SizeofResource(m_handle, resource)};
}

}  // namespace Brivant::Host
