#include "effects/legacy_effect_source.h"

#include <qrn/effect_cache.h>

#include <optional>

#include "effects/effect_source.h"
#include "effects/shader_macros.h"

namespace Brivant::Graphics {
namespace {

using QRN::Devices::IRenderEffect;
using QRN::Objects::Intern;
using QRN::Objects::InternA;
using QRN::Objects::Ref;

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

namespace {

/// The order in which the stages go to the cache: vertex, pixel, then the other three; as positions in the
/// description's order.
constexpr size_t kStageOrder[] = {0, 4, 1, 2, 3};

/// Kinds 2 and 3 take the whole effect file, kind 4 its five stage programs.
bool TakesWholeEffect(DeviceKind kind) {
    return kind == DeviceKind::Direct3D10 || kind == DeviceKind::Direct3D11;
}

uint32_t MacroCount(const LegacyEffectRequest& request) {
    return static_cast<uint32_t>(request.macros.size());
}

/// The development folder's file; null when it cannot be read or does not compile.
Ref<IRenderEffect> AcquireFile(QRN::Devices::EffectCache& cache, DeviceKind kind, const LegacyEffectRequest& request) {
    if (TakesWholeEffect(kind))
        return cache.Acquire(Intern(request.filePath), request.filePath, request.key, request.macros.data(),
                             MacroCount(request), nullptr);
    if (kind != DeviceKind::Direct3D12)
        return nullptr;
    std::array<QRN::Devices::ShaderSourceFile, 5> files;
    for (size_t record = 0; record < files.size(); ++record) {
        const size_t entry = kStageOrder[record];
        files[record] = {request.filePath,
                         {request.entryPoints[entry]},
                         request.technique,
                         QRN::Devices::ShaderSourceKind::kStage,
                         kEntryPointStages[entry]};
    }
    return cache.Acquire(files.data(), static_cast<uint32_t>(files.size()), request.macros.data(), MacroCount(request),
                         0, nullptr);
}

/// The module's resource; null when it does not compile.
Ref<IRenderEffect> AcquireResource(QRN::Devices::EffectCache& cache, DeviceKind kind,
                                   const LegacyEffectRequest& request, std::string_view bytes) {
    if (TakesWholeEffect(kind))
        return cache.Acquire(bytes.data(), bytes.size(), request.key, request.macros.data(), MacroCount(request),
                             nullptr);
    if (kind != DeviceKind::Direct3D12 || bytes.size() > UINT32_MAX)
        return nullptr;
    std::array<QRN::Devices::ShaderSource, 5> sources;
    for (size_t record = 0; record < sources.size(); ++record) {
        const size_t entry = kStageOrder[record];
        sources[record] = {bytes.data(),      static_cast<uint32_t>(bytes.size()),    {request.entryPoints[entry]},
                           request.technique, QRN::Devices::ShaderSourceKind::kStage, kEntryPointStages[entry]};
    }
    return cache.Acquire(sources.data(), static_cast<uint32_t>(sources.size()), request.macros.data(),
                         MacroCount(request), 0, nullptr);
}

}  // namespace

Ref<IRenderEffect> AcquireLegacyEffect(QRN::Devices::AVirtualDevice& device, const EffectSourceDesc& desc) {
    const VX_Global_Core* global = VX_Global_Core::Current();
    if (!global)
        return nullptr;
    const DeviceKind kind = global->GetDeviceKind();
    const LegacyEffectRequest request = PlanLegacyEffect(kind, global->shaderFolder, desc);
    QRN::Devices::EffectCache& cache = device.Caches().Effects();

    // A development folder comes first; what it lacks comes from the resources. Both give the caller a reference.
    if (!request.filePath.empty())
        if (Ref<IRenderEffect> effect = AcquireFile(cache, kind, request))
            return effect;

    const std::optional<std::string_view> resource = FindShaderResource(request.resourceName, DeviceSuffix(kind));
    return resource ? AcquireResource(cache, kind, request, *resource) : nullptr;
}

}  // namespace Brivant::Graphics
