/*
 * Looks up a Win32 resource and answers a pointer into the module's own data, so the caller frees
 * nothing.
 */
#include <pal/resources.h>

#include <string>

namespace Vornhelm::Brivant::PAL {

const void* LoadResource(std::wstring_view name, std::wstring_view type, std::wstring_view suffix, std::size_t& size,
                         HMODULE module) {
    size = 0;
    // Copied into strings because views need not end in the null that `FindResourceW` expects.
    const std::wstring fullName = std::wstring(name).append(suffix);
    const HRSRC entry = FindResourceW(module, fullName.c_str(), std::wstring(type).c_str());
    const HGLOBAL loaded = entry ? ::LoadResource(module, entry) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (bytes)
        size = SizeofResource(module, entry);
    return bytes;
}

}  // namespace Vornhelm::Brivant::PAL
