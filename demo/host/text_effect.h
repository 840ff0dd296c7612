// The driver's distance-field text effect, which it does not carry: a host that draws distance-field text through the
// 3D device puts it into a folder and names that folder as the driver's shader folder.
#pragma once

#include <string>
#include <string_view>

namespace Brivant::Host {

/// The effect's text, "TextDT.fx".
std::string_view TextEffectSource();

/// Writes the effect into a folder of this process's own under the temporary folder, and answers the folder, to be
/// handed to the driver's status callback as its shader folder; empty when it cannot be written.
std::wstring InstallTextEffect();

}  // namespace Brivant::Host
