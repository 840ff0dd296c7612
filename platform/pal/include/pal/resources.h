#pragma once

#include <pal/export.h>

#include <windows.h>

#include <cstddef>
#include <string_view>

namespace Vornhelm::Brivant::PAL {

/// Finds the resource called `name` followed by `suffix`, in any case. The bytes stay valid while the module is loaded.
/// Answers null, and a size of 0, when there is no such resource.
PAL_API const void* LoadResource(std::wstring_view name, std::wstring_view type, std::wstring_view suffix,
                                 std::size_t& size, HMODULE module);

}  // namespace Vornhelm::Brivant::PAL
