/*
 * Serves effect texts by name from the module's resources, and drops the device's active effect
 * through the draw thread's queue. Both load methods share one lookup, which finds nothing for a
 * null name, without the process-wide state, or while the shader folder names a folder. They then
 * return false and leave their outputs untouched.
 */
#include "effects/effect_loader.h"

#include <algorithm>
#include <memory>

#include "base/draw_thread_queue.h"
#include "effects/effect_source.h"

namespace Brivant::Graphics {
namespace {

/// The resource of that name for the process's device, unless effects come from a folder.
std::optional<std::string_view> FindEffectResource(QRN::Objects::UString name) {
    const VX_Global_Core* global = VX_Global_Core::Current();
    if (!name || !global || ClassifyShaderFolder(global->shaderFolder) == ShaderFolderUse::Folder)
        return std::nullopt;
    return FindShaderResource(*name, DeviceSuffix(global->GetDeviceKind()));
}

}  // namespace

VX_EffectLoader::VX_EffectLoader(QRN::Objects::Ref<QRN::Devices::AVirtualDevice> device)
    : m_device(std::move(device)) {}

bool VX_EffectLoader::LoadEffectText(QRN::Objects::UString name, QRN::Objects::KStringA& text) {
    const std::optional<std::string_view> bytes = FindEffectResource(name);
    if (!bytes)
        return false;
    text = *bytes;
    return true;
}

bool VX_EffectLoader::LoadEffectData(QRN::Objects::UString name, char*& data, std::size_t& size) {
    const std::optional<std::string_view> bytes = FindEffectResource(name);
    if (!bytes)
        return false;
    // One byte more than the resource, for a closing NUL that `size` leaves out: 10 bytes of text
    // give an array of 11 and a size of 10. The caller takes over the array, which came from
    // new[].
    auto copy = std::make_unique<char[]>(bytes->size() + 1);
    std::ranges::copy(*bytes, copy.get());
    copy[bytes->size()] = '\0';
    size = bytes->size();
    data = copy.release();
    return true;
}

void ResetActiveEffect(QRN::Devices::AVirtualDevice* device) {
    if (!device)
        return;
    DrawThreadQueue& queue = GetDrawThreadQueue();
    // The task holds its own reference to the device, so the device lives until the task is done
    // with it.
    queue.Submit(DrawThreadScope::Frame, [&queue, device = QRN::Objects::Ref(device)] {
        if (queue.IsStopped())
            return;
        if (const QRN::Objects::Ref<QRN::Devices::IRenderEffect> active = device->ActiveEffect()) {
            active->Terminate();
            device->ActiveEffect(nullptr);
        }
    });
    queue.MarkPending(DrawThreadScope::Frame);
}

}  // namespace Brivant::Graphics
