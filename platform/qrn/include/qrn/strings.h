#pragma once

#include <qrn/export.h>

#include <string>
#include <string_view>

namespace QRN::Objects {

using KString = std::wstring;
using KStringA = std::string;

/// Interned names: equal texts give the same pointer, which stays valid while the library is loaded.
using UString = const KString*;
using UStringA = const KStringA*;

QRN_API UString Intern(std::wstring_view text);
QRN_API UStringA InternA(std::string_view text);

}  // namespace QRN::Objects
