#pragma once

#include <windows.h>

#include <cstddef>
#include <span>

namespace Brivant::Host {

/// BrivVX16.zvd, loaded for the life of this object. It is looked for by name, in the system's order for any DLL, which
/// starts with the program's own folder, where the build puts it.
class LoadedModule {
public:
    /// Throws std::runtime_error when the module cannot be loaded.
    LoadedModule();
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    HMODULE Handle() const { return m_handle; }

    /// An exported function, or null.
    template <class Function>
    Function* Find(const char* name) const {
        return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(m_handle, name)));
    }

    /// The bytes of one of the module's resources; empty when there is none.
    std::span<const std::byte> Resource(const wchar_t* name, const wchar_t* type) const;

private:
    HMODULE m_handle;
};

}  // namespace Brivant::Host
