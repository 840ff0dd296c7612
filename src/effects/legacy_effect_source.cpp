#include "effects/legacy_effect_source.h"

#include "effects/effect_source.h"
#include "effects/shader_macros.h"

namespace Brivant::Graphics {
namespace {

using QRN::Objects::Intern;
using QRN::Objects::InternA;

/// The technique names of the effect texts are their resource names; they hold only ASCII.
std::string Narrow(std::wstring_view text) {
    std::string narrow;
    narrow.reserve(text.size());
    for (const wchar_t c : text)
        narrow += c < 0x80 ? static_cast<char>(c) : '?';
    return narrow;
}

void AppendMacros(std::vector<QRN::Devices::ShaderMacro>& macros, ShaderPreProcessor::Macros run) {
    macros.insert(macros.end(), run.begin(), run.end());
}

}  // namespace

LegacyEffectRequest PlanLegacyEffect(DeviceKind kind, std::wstring_view shaderFolder, const EffectSourceDesc& desc) {
    const ShaderFolderUse folder = ClassifyShaderFolder(shaderFolder);
    LegacyEffectRequest request;
    request.resourceName = desc.resourceName;
    if (!desc.effectKey.empty()) {
        request.key = Intern(desc.effectKey);
    } else if (request.resourceName.starts_with(L'*')) {
        request.resourceName.erase(0, 1);
        request.key = Intern(request.resourceName);
    } else if (folder == ShaderFolderUse::NormalVariants) {
        request.key = Intern(request.resourceName + L"Normal");
    } else {
        request.key = Intern(request.resourceName);
    }

    // An entry point that the effect lacks stays empty: a stage named "_Normal" would be looked for and not found.
    const bool normal = desc.hasNormalVariant && folder == ShaderFolderUse::NormalVariants;
    for (size_t stage = 0; stage < desc.entryPoints.size(); ++stage) {
        const std::string& entry = desc.entryPoints[stage];
        request.entryPoints[stage] = InternA(normal && !entry.empty() ? entry + "_Normal" : entry);
    }

    if (desc.macros) {
        AppendMacros(request.macros, desc.macros->GeneralMacros());
        if (kind == DeviceKind::Direct3D10 || kind == DeviceKind::Direct3D11)
            AppendMacros(request.macros, desc.macros->Dx10Macros());
        if (kind == DeviceKind::Direct3D11)
            AppendMacros(request.macros, desc.macros->Dx11Macros());
        if (kind == DeviceKind::Direct3D12)
            AppendMacros(request.macros, desc.macros->Dx12Macros());
    }

    request.technique = InternA(Narrow(request.resourceName));
    if (folder == ShaderFolderUse::Folder)
        request.filePath = std::wstring(shaderFolder) + L"/" + request.resourceName + L".fx";
    return request;
}

}  // namespace Brivant::Graphics
