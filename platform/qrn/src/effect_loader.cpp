#include <qrn/effect_cache.h>
#include <qrn/effect_loader.h>
#include <qrn/virtual_device.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace QRN::Devices {
namespace {

std::atomic<std::size_t> g_liveLoaders{0};

Objects::UString LoaderName() {
    static const Objects::UString name = Objects::Intern(L"BGEffectLoader");
    return name;
}

/// Technique names are ASCII.
Objects::UStringA NarrowName(Objects::UString name) {
    std::string narrow;
    if (name)
        for (const wchar_t c : *name)
            narrow += c < 0x80 ? static_cast<char>(c) : '?';
    return Objects::InternA(narrow);
}

}  // namespace

BGEffectLoader::BGEffectLoader() {
    ++g_liveLoaders;
}

BGEffectLoader::~BGEffectLoader() {
    --g_liveLoaders;
}

std::size_t BGEffectLoader::LiveCount() {
    return g_liveLoaders;
}

void* BGEffectLoader::GetInterface(Objects::UString name) {
    return name == LoaderName() ? this : nullptr;
}

Objects::UString BGEffectLoader::ClassName() const {
    return LoaderName();
}

Ref<IRenderEffect> BGEffectLoader::AcquireFromText(const Objects::KStringA& text, const ShaderMacro* macros,
                                                   uint32_t macroCount, Objects::UString key) {
    return AcquireFromData(text.data(), text.size(), macros, macroCount, key);
}

Ref<IRenderEffect> BGEffectLoader::AcquireFromData(const void* data, std::size_t size, const ShaderMacro* macros,
                                                   uint32_t macroCount, Objects::UString key) {
    AVirtualDevice* device = LoaderDevice();
    if (!device || !data || size > UINT32_MAX)
        return nullptr;
    const ShaderSource source{static_cast<const char*>(data), static_cast<uint32_t>(size), {}, NarrowName(key),
                              ShaderSourceKind::kEffectFile,  ShaderStage::kWholeEffect};
    return device->Caches().Effects().Acquire(&source, 1, macros, macroCount, 0, device);
}

Ref<IRenderEffect> BGEffectLoader::AcquireByName(Objects::UString name, Objects::UString key, const ShaderMacro* macros,
                                                 uint32_t macroCount) {
    Objects::KStringA text;
    if (!LoadEffectText(name, text))
        return nullptr;
    return AcquireFromText(text, macros, macroCount, key);
}

Ref<IRenderEffect> BGEffectLoader::AcquireDataByName(Objects::UString name, Objects::UString key,
                                                     const ShaderMacro* macros, uint32_t macroCount) {
    char* data = nullptr;
    std::size_t size = 0;
    if (!LoadEffectData(name, data, size))
        return nullptr;
    const std::unique_ptr<char[]> copy(data);
    return AcquireFromData(copy.get(), size, macros, macroCount, key);
}

Ref<IRenderEffect> BGEffectLoader::AcquireFromFile(Objects::UString key, const Objects::KString& path,
                                                   Objects::UString /*secondName*/, const ShaderMacro* macros,
                                                   uint32_t macroCount) {
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    if (!file)
        return nullptr;
    const Objects::KStringA text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return AcquireFromText(text, macros, macroCount, key);
}

}  // namespace QRN::Devices
