#include <qrn/effect_loader.h>

#include <atomic>

namespace QRN::Devices {
namespace {

std::atomic<std::size_t> g_liveLoaders{0};

Objects::UString LoaderName() {
    static const Objects::UString name = Objects::Intern(L"BGEffectLoader");
    return name;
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

}  // namespace QRN::Devices
