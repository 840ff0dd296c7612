#include "effects/effect_source.h"

#include <pal/resources.h>

#include "base/module_instance.h"
#include "effects/shader_macros.h"

namespace Brivant::Graphics {
namespace {

constexpr std::wstring_view kShaderType = L"VX_SHADER";

/// The pieces of the per-pixel fragment lists, which a Direct3D 11 source reaches under LINKED_LIST_OIT_ENABLE. The
/// header macro tells them that they stand in one text, and so must not include each other.
void AppendTransparencyPieces(std::wstring_view suffix, std::string& text) {
    text += "#define OIT_HEADER_STRING 1 \r\n";
    AppendShaderResource(suffix, QRN::Objects::Intern(L"oit_screen"), text);
    text += "#ifdef  LINKED_LIST_OIT_ENABLE \r\n";
    // The program store's compiler lacks the keyword; within a pass, fragments meet only through atomics.
    text += "#define OIT_COHERENT \r\n";
    // The lists hold a row of headers for each row of the screen, and a viewport can be narrower than the screen: the
    // driver supplies the screen's width. An effect that has not been given it yet finds its headers as before.
    text += "int gListRowWidth; \r\n";
    text += "#define OIT_ROW_WIDTH (gListRowWidth > 0 ? uint(gListRowWidth) : uint(gScreenSize.x)) \r\n";
    for (const wchar_t* piece : {L"oit_color", L"oit_common", L"oit_frag"})
        AppendShaderResource(suffix, QRN::Objects::Intern(piece), text);
    text += "#endif \r\n";
}

}  // namespace

ShaderFolderUse ClassifyShaderFolder(std::wstring_view folder) {
    if (folder.empty())
        return ShaderFolderUse::Resources;
    return folder.front() == L'-' ? ShaderFolderUse::NormalVariants : ShaderFolderUse::Folder;
}

std::wstring_view DeviceSuffix(DeviceKind kind) {
    switch (kind) {
        case DeviceKind::Direct3D10: return L"Dx10";
        case DeviceKind::Direct3D11: return L"Dx11";
        case DeviceKind::Direct3D12: return L"Dx12";
        case DeviceKind::Unknown: break;
    }
    return {};
}

std::optional<std::string_view> FindShaderResource(std::wstring_view name, std::wstring_view suffix) {
    size_t size = 0;
    const void* bytes = Vornhelm::Brivant::PAL::LoadResource(name, kShaderType, suffix, size, ModuleInstance());
    if (!bytes)
        return std::nullopt;
    return std::string_view(static_cast<const char*>(bytes), size);
}

void AppendShaderResource(std::wstring_view suffix, QRN::Objects::UString name, std::string& text) {
    if (const std::optional<std::string_view> bytes = FindShaderResource(*name, suffix))
        text += *bytes;
}

bool BuildEffectSourceText(std::wstring_view suffix, DeviceKind kind, QRN::Objects::UString name, bool transparency,
                           std::string& text) {
    const std::optional<std::string_view> body = FindShaderResource(*name, suffix);
    if (!body)
        return false;

    std::string source;
    if (transparency && kind == DeviceKind::Direct3D11)
        AppendTransparencyPieces(suffix, source);
    const BasicShaderMacros fixedFunction;
    if (kind == DeviceKind::Direct3D10 || kind == DeviceKind::Direct3D11)
        fixedFunction.WriteDx10Code(source);
    else if (kind == DeviceKind::Direct3D12)
        fixedFunction.WriteDx12Code(source);
    source += *body;
    source += '\0';
    text = std::move(source);
    return true;
}

bool LoadSpecializationSource(std::wstring_view name, bool transparency, std::string& text) {
    const VX_Global_Core* global = VX_Global_Core::Current();
    if (!global)
        return false;
    const DeviceKind kind = global->GetDeviceKind();
    return BuildEffectSourceText(DeviceSuffix(kind), kind, QRN::Objects::Intern(name), transparency, text);
}

std::string LoadDepthMergeSource() {
    const VX_Global_Core* global = VX_Global_Core::Current();
    const std::wstring_view suffix = global ? DeviceSuffix(global->GetDeviceKind()) : std::wstring_view();
    return std::string(FindShaderResource(L"depthmerge", suffix).value_or(std::string_view()));
}

}  // namespace Brivant::Graphics
