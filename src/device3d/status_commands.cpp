#include <qrn/effect_cache.h>
#include <qrn/object_model.h>

#include <algorithm>
#include <array>
#include <bit>
#include <string_view>
#include <vector>

#include "device3d/driver_3d.h"
#include "device3d/global.h"
#include "device3d/host_interface_3d.h"
#include "device3d/video_memory.h"
#include "driver/load_settings.h"
#include "effects/effect_source.h"
#include "effects/text_dt_effect.h"

namespace Brivant::Graphics {
namespace {

/// The share of the video memory in use above which a query also frees some.
constexpr double kHighMemoryUse = 0.85;
/// Where "." points: relative, so that it is the checkout's folder when the application runs from there.
constexpr std::wstring_view kDefaultShaderRoot = L"resources";

bool QueryMemory(VX_Global& global, VX_StatusRequest& request, uint32_t selector) {
    bool answered = true;
    if (global.device.IsDirect3D12()) {
        const QRN::Objects::AMemoryMonitor& monitor = QRN::Objects::ObjModel::MemoryMonitor();
        request.total = monitor.DeviceMemoryLimit();
        request.used = monitor.GetUsedDeviceMemory();
    } else {
        VideoMemoryFigures figures;
        request.value = 0;
        answered = QueryVideoMemory(figures, selector);
        if (answered) {
            request.localUsed = figures.localUsed;
            request.localTotal = figures.localTotal;
            request.nonLocalUsed = figures.nonLocalUsed;
            request.nonLocalTotal = figures.nonLocalTotal;
            request.used = figures.used;
            request.total = figures.total;
        }
    }

    if (global.device.currentDriver && double(request.used) > kHighMemoryUse * double(request.total))
        global.device.currentDriver->ReleaseGPUHeap();
    return answered;
}

void ToggleWindowColorOverride(uint32_t bits) {
    uint32_t& mask = g_debugSwitches.windowColorOverride;
    mask = bits == 0 || bits == ~0u ? bits : mask ^ bits;
}

/// The effects that a new shader folder makes again, by their index in `VX_Global::effectNames`, in reload order;
/// DepthMerge and TextDT are not among them.
constexpr std::array<size_t, 19> kReloadedEffects = {0, 1, 2, 3, 4, 5, 9, 10, 11, 6, 7, 8, 14, 15, 16, 18, 19, 12, 13};

/// The text effect, by its index in `VX_Global::effectNames`.
constexpr size_t kTextEffect = 20;

/// The reloaded effects whose source a folder of effects can hold, a file of their own that they look for there before
/// the module's resource: Gooch, Depth, ShadowMap, LineGlow and PointGlow, by their index in `VX_Global::effectNames`.
constexpr std::array<size_t, 5> kFolderSourcedEffects = {0, 5, 6, 7, 8};

/// The text effect comes from a folder of effects alone, and is not among those made again: made while no folder held
/// its source, it has nothing to draw with, and every view's text material none either. Once the host names a folder
/// of effects, that effect leaves the cache and the views let go of those materials, so that the next glyph looks for
/// the effect in the folder. A text effect that found its source stays as it is.
void ForgetTextEffectWithoutSource(VX_Global& global) {
    Devices::AVirtualDevice* engine = global.device.engine.Get();
    if (!engine || ClassifyShaderFolder(global.shaderFolder) != ShaderFolderUse::Folder)
        return;
    QRN::Devices::EffectCache& effects = engine->Caches().Effects();
    const QRN::Objects::UString name = global.effectNames[kTextEffect];
    const QRN::Objects::Ref<Devices::IRenderEffect> cached = effects.Acquire(name, engine);
    const auto* text = dynamic_cast<const TextDTEffect*>(cached.Get());
    if (!text || text->Nested())
        return;
    effects.Add({.name = name}, nullptr);
    for (VX_Driver_Core* driver : global.LiveDrivers())
        if (auto* view = dynamic_cast<VX_Driver*>(driver))
            view->ForgetUnusableMaterial(MaterialKind::kTextDT);
}

/// Points the effects at a new folder, lets go of every view's materials, and has the engine make the named
/// effects again from their new sources; an effect whose new source fails keeps its old form.
///
/// The module's own effects (the specialization and legacy effects that its materials add to the engine's cache) are
/// the module's to make again: the engine keeps an added effect as it is. Where the new folder lets them come from the
/// module's sources, they leave the cache, and the next material of each makes its effect anew, from those sources.
/// A folder of effect files gives the effects of lines, strips and surfaces no new source, so they stay as they are;
/// the legacy effects leave the cache there too, so that each is made anew from its file in the folder when it holds
/// one, as it would be had the folder been named before it was first made.
void SetShaderFolder(VX_Global& global, const wchar_t* folder) {
    global.shaderFolder = folder ? folder : L"";
    if (global.shaderFolder == L".")
        global.shaderFolder = std::wstring(kDefaultShaderRoot) + L"\\shaders\\" + global.device.KindName();
    // Every view lets go of its materials, the current one first: each material holds an instance of the effect it was
    // made with, so a view that kept its materials would go on drawing the effects of the folder before.
    std::vector<VX_Driver*> views;
    if (global.device.currentDriver)
        views.push_back(global.device.currentDriver);
    for (VX_Driver_Core* driver : global.LiveDrivers())
        if (auto* view = dynamic_cast<VX_Driver*>(driver); view && view != global.device.currentDriver)
            views.push_back(view);
    for (VX_Driver* driver : views) {
        // What is pending is drawn with the materials it was staged for, before they go.
        if (const PendingBufferTable::Mask pending = driver->BufferSets().Pending())
            driver->FlushBatches(pending);
        driver->ReleaseDriverStateCaches(/*drawPending=*/true);
    }
    std::array<QRN::Objects::UString, kReloadedEffects.size()> names{};
    std::ranges::transform(kReloadedEffects, names.begin(), [&](size_t index) { return global.effectNames[index]; });
    if (global.device.engine) {
        QRN::Devices::EffectCache& effects = global.device.engine->Caches().Effects();
        if (ClassifyShaderFolder(global.shaderFolder) != ShaderFolderUse::Folder) {
            for (const QRN::Objects::UString name : names)
                effects.Add({.name = name}, nullptr);
        } else {
            for (const size_t index : kFolderSourcedEffects)
                effects.Add({.name = global.effectNames[index]}, nullptr);
        }
    }
    ForgetTextEffectWithoutSource(global);
    global.device.engine.Post([names](Devices::AVirtualDevice& device) {
        for (const QRN::Objects::UString name : names)
            device.Caches().Effects().Reload(name);
    });
}

bool SetSampleCount(VX_Global& global, uint32_t sampleCount) {
    if (sampleCount == global.sampleCount)
        return true;
    global.caches.InvalidateImageData();
    global.sampleCount = sampleCount;
    for (VX_Driver_Core* driver : global.LiveDrivers()) {
        // A driver that was never established has no window to make targets for.
        if (!driver->IsEstablished())
            continue;
        // A picture under way goes on into the targets that it bound, which hold what it drew so far: its next
        // picture makes them at the new count, as after a resize within a picture.
        if (auto* view = dynamic_cast<VX_Driver*>(driver); view && view->HasOpenPicture()) {
            view->RemakeTargetsAtNextPicture();
            continue;
        }
        driver->recreate_swap_chain(SwapChainRelease::kTargets);
        if (!driver->create_screen_targets())
            return false;
    }
    return true;
}

std::string TextOrEmpty(const void* text) {
    return text ? static_cast<const char*>(text) : "";
}

bool Execute(VX_Global& global, VX_Status command, VX_StatusRequest& request) {
    VX_Driver* const driver = global.device.currentDriver;
    switch (command) {
        case VX_Status::QueryMemory:
        case VX_Status::QueryMemoryAlias: return QueryMemory(global, request, static_cast<uint32_t>(command));
        case VX_Status::SetDebugView: g_debugSwitches.debugView = request.value; return true;
        case VX_Status::SetOverlayLevel: g_loadSettings.hudLevel = static_cast<int32_t>(request.value); return true;
        case VX_Status::ToggleWindowColorOverride: ToggleWindowColorOverride(request.value); return true;
        case VX_Status::SetShaderFolder:
            SetShaderFolder(global, static_cast<const wchar_t*>(request.pointer));
            return true;
        case VX_Status::IsEnabled: request.value = !global.configuration.disabled; return true;
        case VX_Status::HasCachedData:
            request.value =
                request.pointer && global.caches.Holds(*static_cast<const ZT_Shared_Image*>(request.pointer));
            return true;
        case VX_Status::Lock:
            global.frameMutex.lock();
            ++global.externalLocks;
            request.value = 1;
            return true;
        case VX_Status::Unlock:
            if (global.externalLocks > 0) {
                --global.externalLocks;
                global.frameMutex.unlock();
            }
            request.value = 1;
            return true;
        case VX_Status::SetMaterialFloat: global.materialFloat = std::bit_cast<float>(request.value); return true;
        case VX_Status::SetSampleCount: return SetSampleCount(global, request.value);
        case VX_Status::Ping: return true;
        case VX_Status::ExchangeDrawOrderFlag:
            if (driver) {
                request.pointer = driver->ExchangeDrawOrderFlag(static_cast<const bool*>(request.pointer));
                driver->ClearDepthAfterDrawOrderExchange();
                request.value = 1;
            }
            return true;
        case VX_Status::SetNotes:
            if (driver) {
                driver->Stats().notes = {TextOrEmpty(request.pointer), TextOrEmpty(request.secondPointer)};
                request.value = 1;
            }
            return true;
    }
    return false;
}

}  // namespace

int64_t VX_Global::HandleStatusCommand(void* request, const int32_t* command) {
    VX_Global* global = Current();
    if (!global || !request || !command)
        return 0;
    const std::lock_guard lock(global->frameMutex);
    return Execute(*global, VX_Status{*command}, *static_cast<VX_StatusRequest*>(request));
}

}  // namespace Brivant::Graphics
