#include "effects/legacy_effect_source.h"

#include <pal/file_io.h>
#include <qrn/effect_cache.h>

#include <cstdio>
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

/// The file's bytes; none when it cannot be read.
std::optional<std::string> ReadEffectFile(const std::wstring& path) {
    std::FILE* file = Vornhelm::Brivant::PAL::FileIO::openFILE(path.c_str(), L"rb");
    if (!file)
        return std::nullopt;
    std::string text;
    char block[4096];
    for (size_t read; (read = std::fread(block, 1, sizeof(block), file)) > 0;)
        text.append(block, read);
    std::fclose(file);
    return text;
}

/// The five stage programs of a Direct3D 12 effect over one text, vertex first and pixel second.
Ref<IRenderEffect> AcquireStages(QRN::Devices::EffectCache& cache, const LegacyEffectRequest& request,
                                 std::string_view text) {
    constexpr size_t kOrder[] = {0, 4, 1, 2, 3};
    std::array<QRN::Devices::ShaderSource, 5> sources;
    for (size_t record = 0; record < sources.size(); ++record) {
        const size_t entry = kOrder[record];
        sources[record] = {text.data(),       static_cast<uint32_t>(text.size()),     {request.entryPoints[entry]},
                           request.technique, QRN::Devices::ShaderSourceKind::kStage, kEntryPointStages[entry]};
    }
    return cache.Acquire(sources.data(), static_cast<uint32_t>(sources.size()), request.macros.data(),
                         static_cast<uint32_t>(request.macros.size()), 0, nullptr);
}

/// A whole effect file, whose technique is the key.
Ref<IRenderEffect> AcquireEffectFile(QRN::Devices::EffectCache& cache, const LegacyEffectRequest& request,
                                     std::string_view text) {
    const QRN::Devices::ShaderSource source{text.data(),
                                            static_cast<uint32_t>(text.size()),
                                            {},
                                            InternA(Narrow(*request.key)),
                                            QRN::Devices::ShaderSourceKind::kEffectFile,
                                            QRN::Devices::ShaderStage::kWholeEffect};
    return cache.Acquire(&source, 1, request.macros.data(), static_cast<uint32_t>(request.macros.size()), 0, nullptr);
}

Ref<IRenderEffect> AcquireFrom(QRN::Devices::EffectCache& cache, DeviceKind kind, const LegacyEffectRequest& request,
                               std::string_view text) {
    if (text.size() > UINT32_MAX)
        return nullptr;
    if (kind == DeviceKind::Direct3D12)
        return AcquireStages(cache, request, text);
    if (kind == DeviceKind::Direct3D10 || kind == DeviceKind::Direct3D11)
        return AcquireEffectFile(cache, request, text);
    return nullptr;
}

}  // namespace

Ref<IRenderEffect> AcquireLegacyEffect(QRN::Devices::AVirtualDevice& device, const EffectSourceDesc& desc) {
    const VX_Global_Core* global = VX_Global_Core::Current();
    if (!global)
        return nullptr;
    const DeviceKind kind = global->GetDeviceKind();
    const LegacyEffectRequest request = PlanLegacyEffect(kind, global->shaderFolder, desc);
    QRN::Devices::EffectCache& cache = device.Caches().Effects();

    // A development folder comes first; what it lacks comes from the resources.
    if (!request.filePath.empty())
        if (const std::optional<std::string> text = ReadEffectFile(request.filePath))
            if (Ref<IRenderEffect> effect = AcquireFrom(cache, kind, request, *text))
                return effect;

    const std::optional<std::string_view> resource = FindShaderResource(request.resourceName, DeviceSuffix(kind));
    return resource ? AcquireFrom(cache, kind, request, *resource) : nullptr;
}

}  // namespace Brivant::Graphics
