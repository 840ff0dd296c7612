/*
 * Turns effect names, texts, data and files into effects by passing them to the effect cache of
 * the loader's device. The constructor and destructor keep a global list of live loaders under a
 * mutex. Through that list the cache finds loaders by device when it lacks a name or reloads one.
 * LoadEffectText and LoadEffectData supply the contents, and the cache does the compiling and
 * keeping.
 */
#include <qrn/effect_loader.h>
#include <qrn/virtual_device.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace QRN::Devices {
namespace {

std::atomic<std::size_t> g_liveLoaders{0};

/// The live loaders, which the effect cache asks for names it lacks; not held.
std::mutex g_loadersMutex;
std::vector<BGEffectLoader*> g_loaders;

Objects::UString LoaderName() {
    static const Objects::UString name = Objects::Intern(L"BGEffectLoader");
    return name;
}

/// The live loaders, held while they are asked.
std::vector<Ref<BGEffectLoader>> LiveLoaders() {
    // References are collected under the mutex and used after it is released. A loader's
    // constructor and destructor take the same mutex, so loaders must not be asked, or let go for
    // the last time, while it is held.
    std::vector<Ref<BGEffectLoader>> loaders;
    const std::lock_guard lock(g_loadersMutex);
    for (BGEffectLoader* loader : g_loaders)
        if (loader->RefCount() > 0)  // One that is being destroyed has none left.
            loaders.emplace_back(loader);
    return loaders;
}

}  // namespace

BGEffectLoader::BGEffectLoader() {
    ++g_liveLoaders;
    const std::lock_guard lock(g_loadersMutex);
    g_loaders.push_back(this);
}

BGEffectLoader::~BGEffectLoader() {
    --g_liveLoaders;
    const std::lock_guard lock(g_loadersMutex);
    std::erase(g_loaders, this);
}

Ref<IRenderEffect> BGEffectLoader::AcquireFromText(const Objects::KStringA& text, const ShaderMacro* macros,
                                                   uint32_t macroCount, Objects::UString key) {
    return AcquireFromData(text.data(), text.size(), macros, macroCount, key);
}

Ref<IRenderEffect> BGEffectLoader::AcquireFromData(const void* data, std::size_t size, const ShaderMacro* macros,
                                                   uint32_t macroCount, Objects::UString key) {
    // A loader without a device yields null instead of an effect.
    AVirtualDevice* device = LoaderDevice();
    return device ? device->Caches().Effects().Acquire(data, size, key, macros, macroCount, device) : nullptr;
}

Ref<IRenderEffect> BGEffectLoader::AcquireByName(Objects::UString name, Objects::UString key, const ShaderMacro* macros,
                                                 uint32_t macroCount) {
    Objects::KStringA text;
    return LoadEffectText(name, text) ? AcquireFromText(text, macros, macroCount, key) : nullptr;
}

Ref<IRenderEffect> BGEffectLoader::AcquireDataByName(Objects::UString name, Objects::UString key,
                                                     const ShaderMacro* macros, uint32_t macroCount) {
    char* data = nullptr;
    std::size_t size = 0;
    if (!LoadEffectData(name, data, size))
        return nullptr;
    // On success the array belongs to this method and must come from new char[], as it is freed
    // with delete[]. On failure nothing is freed here, so LoadEffectData must not leave an array
    // behind.
    const std::unique_ptr<char[]> owned(data);
    return AcquireFromData(data, size, macros, macroCount, key);
}

Ref<IRenderEffect> BGEffectLoader::AcquireFromFile(Objects::UString key, const Objects::KString& path,
                                                   Objects::UString /*secondName*/, const ShaderMacro* macros,
                                                   uint32_t macroCount) {
    AVirtualDevice* device = LoaderDevice();
    // The cache's overload uses neither the path name nor the device, so null stands for both.
    return device ? device->Caches().Effects().Acquire(nullptr, path, key, macros, macroCount, nullptr) : nullptr;
}

// Asks the device's loaders in the order they were constructed; one whose text is missing or fails
// to compile passes the turn to the next. The name also serves as the key, so the cache's next
// lookup by name finds the compiled entry.
Ref<IRenderEffect> BGEffectLoader::AcquireThroughLoaders(AVirtualDevice& device, Objects::UString name) {
    for (const Ref<BGEffectLoader>& loader : LiveLoaders())
        if (loader->LoaderDevice() == &device)
            if (Ref<IRenderEffect> effect = loader->AcquireByName(name, name, nullptr, 0))
                return effect;
    return nullptr;
}

// Unlike AcquireThroughLoaders, this stops at the first loader that has the text, whether or not
// it will compile.
bool BGEffectLoader::LoadThroughLoaders(AVirtualDevice& device, Objects::UString name, Objects::KStringA& text) {
    for (const Ref<BGEffectLoader>& loader : LiveLoaders())
        if (loader->LoaderDevice() == &device && loader->LoadEffectText(name, text))
            return true;
    return false;
}

std::size_t BGEffectLoader::LiveCount() {
    return g_liveLoaders;
}

void* BGEffectLoader::GetInterface(Objects::UString name) {
    // Adds no reference; the caller gets a plain pointer.
    return name == LoaderName() ? this : nullptr;
}

Objects::UString BGEffectLoader::ClassName() const {
    return LoaderName();
}

}  // namespace QRN::Devices
