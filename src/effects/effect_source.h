// Where the effects' source text comes from: the module's `VX_SHADER` resources, named by the effect and the API
// ("vxsolid" on Direct3D 11 is "VXSOLIDDX11"), or during development a folder of effect files.
//
// The shader folder of the process-wide state decides:
//   - empty: the resources;
//   - beginning with "-": the resources, and the legacy effects take their "Normal" variants;
//   - anything else names a folder: the legacy effects look for "<folder>/<name>.fx" first, and the loader that the
//     engine asks by name reports that it has nothing. The effects of lines, strips and surfaces have no file of their
//     own: they come from the resources whatever the folder, since a host names its folder for effects it brings
//     itself and still draws its lines and surfaces.
#pragma once

#include <qrn/strings.h>

#include <optional>
#include <string>
#include <string_view>

#include "driver/global_core.h"

namespace Brivant::Graphics {

enum class ShaderFolderUse { Resources, NormalVariants, Folder };

ShaderFolderUse ClassifyShaderFolder(std::wstring_view folder);

/// "Dx10", "Dx11" or "Dx12"; empty for any other kind.
std::wstring_view DeviceSuffix(DeviceKind kind);

/// The bytes of the `VX_SHADER` resource `name` + `suffix` of the module, in any case; none when there is no such
/// resource. They stay valid while the module is loaded.
std::optional<std::string_view> FindShaderResource(std::wstring_view name, std::wstring_view suffix);

/// Appends the resource's bytes; a missing resource adds nothing.
void AppendShaderResource(std::wstring_view suffix, QRN::Objects::UString name, std::string& text);

/// The text that a specialization effect compiles its variants from: on Direct3D 11, when `transparency` asks for it,
/// the pieces of the per-pixel lists; then the clip-plane and alpha-test code of the API; then the resource, ended by
/// a NUL as the run-time compiler takes it. False, with `text` untouched, for a missing resource.
bool BuildEffectSourceText(std::wstring_view suffix, DeviceKind kind, QRN::Objects::UString name, bool transparency,
                           std::string& text);

/// `BuildEffectSourceText` with the process's device kind; false without the process-wide state.
bool LoadSpecializationSource(std::wstring_view name, bool transparency, std::string& text);

/// The depth-merge effect's resource as it stands, whatever the shader folder; empty when there is none.
std::string LoadDepthMergeSource();

}  // namespace Brivant::Graphics
