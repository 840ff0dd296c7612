#pragma once

#include <zarvo/material.h>
#include <zarvo/options.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "device3d/engine_device.h"
#include "device3d/render_states.h"
#include "driver/global_core.h"
#include "effects/effect_loader.h"
#include "effects/material_translators.h"
#include "engine/device_interface.h"

namespace Brivant::Graphics {

class VX_Driver;

/// What the engine's device can do, as far as the driver asks.
struct DeviceCapabilities {
    /// Of the textures made from host images.
    Devices::EFormat imageFormat = Devices::EFormat::B8G8R8A8;
    /// Unknown when shadow maps cannot be drawn.
    Devices::EFormat shadowMapFormat = Devices::EFormat::Unknown;
    /// Of the textures that carry vertex data, and the floats in one of their texels.
    Devices::EFormat dataTextureFormat = Devices::EFormat::Unknown;
    uint32_t dataTextureChannels = 0;

    float maxAnisotropy = 0;
    uint32_t maxTextureWidth = 0;
    uint32_t maxTextureHeight = 0;
    uint32_t maxTextureDepth = 0;
    uint32_t maxVertexCount = 0;
    uint32_t maxPrimitiveCount = 0;
    uint32_t maxRenderTargets = 0;
    uint32_t vertexSamplers = 0;
    uint32_t simultaneousShadowMaps = 0;

    bool noTiling = false;
    bool fourSamples = true;
    bool screenFormatSupported = true;
    bool pixelShader3 = true;
    bool vertexShader3 = true;
};

/// The application's functions to call around each draw of the engine; any may be null.
struct VX_DrawHooks {
    VX_DrawHooks() : materialType(options.add({"Material Type", L"Unknown"})) {}
    VX_DrawHooks(const VX_DrawHooks&) = delete;

    void Set(void* onDrawBegin, void* onDrawEnd, void* onDrawCallBegin, void* onDrawCallEnd);

    void* drawBegin = nullptr;
    void* drawEnd = nullptr;
    void* drawCallBegin = nullptr;
    void* drawCallEnd = nullptr;
    /// What "Draw Begin" is told about the draw.
    ZT_Option_Table options;
    ZT_Option* materialType;
};

/// Everything that belongs to the process's one engine device rather than to a driver. Host thread only.
class VX_DeviceRecord {
public:
    static constexpr Devices::EFormat kScreenFormat = Devices::EFormat::R8G8B8A8;

    /// `sampleCount` is borrowed.
    VX_DeviceRecord(VX_Global_Core& global, const uint32_t& sampleCount);
    ~VX_DeviceRecord();
    VX_DeviceRecord(const VX_DeviceRecord&) = delete;
    VX_DeviceRecord& operator=(const VX_DeviceRecord&) = delete;

    /// Chooses the API from "Dx10", "Dx11" or "Dx12", each optionally after "sw" for the software rasteriser, the
    /// letters in any case. False when that is the API already; any other name keeps the API and answers false too.
    bool SetApiName(const std::wstring& name);
    const std::wstring& ApiName() const { return m_apiName; }
    DeviceKind Kind() const { return m_kind; }
    bool IsDirect3D12() const { return m_kind == DeviceKind::Direct3D12; }
    bool IsSoftware() const { return m_software; }
    const wchar_t* KindName() const;

    /// Replaces the engine's device by one of the named API, and wraps it for the 2D pipeline. After a failure there is
    /// no device.
    bool CreateVirtualDevice(const std::wstring& apiName, void* window);
    /// Null until there is an engine device.
    Engine::BGDeviceInterface* DeviceLayer() const { return m_deviceLayer; }
    const DeviceCapabilities& Capabilities() const { return m_capabilities; }

    /// The device layer borrows the text, so it is kept here.
    void SetPipelineLibraryDirectory(const std::wstring& directory);

    /// Adds what the device layer has allocated to the engine's account of device memory.
    void ReportDeviceLayerMemory();
    void WithdrawDeviceLayerMemory();
    /// In bytes, as of the last report.
    uint64_t DeviceLayerMemory() const { return m_deviceLayerMemory; }
    uint64_t EngineMemory() const { return m_engineMemory; }

    VX_EngineDeviceHolder engine;
    RenderStateBlock renderState;

    /// The 3D driver that drew last, and the colour target that it bound.
    VX_Driver* currentDriver = nullptr;
    const Devices::ATarget* currentTarget = nullptr;
    /// The scissor rectangle last given to the engine, in device pixels.
    Rect4f scissorBox;
    /// The clip serial of the view last applied; 0 has the next one applied whatever it is.
    uint32_t viewStamp = 0;
    /// The serial of the clip region that the current driver's stencil holds for the engine's draws; 0 for none, and
    /// whenever the stencil may have lost it: a depth target bound, a stencil cleared, another driver current.
    uint32_t clipStamp = 0;
    /// Whether that region was drawn into the long-term section's mask, by which the per-pixel lists clip, rather than
    /// into the stencil.
    bool clipInMask = false;
    /// A 3D driver has reset, or the engine has released its resources: nothing is drawn or shown.
    bool resourcesReleased = false;

    // Both come with the engine device.
    std::optional<void*> etwEvent;
    std::optional<VX_DrawHooks> drawHooks;
    /// Made for each engine device, and holding it.
    Ref<VX_EffectLoader> effectLoader;

    // Host materials (material_translations.cpp)

    /// Host materials take the advanced materials' slots: the card runs pixel shader 3 and, when a driver is current,
    /// its application allows them.
    bool UsesAdvancedMaterials() const;
    /// The material library's translation of a host material, for geometry with or without colours per vertex. The
    /// translation is kept by the host material and the current driver's state until the next device, and made again
    /// at every call. Null without an engine device, or when the library gives nothing.
    Ref<Devices::EffectInstance> TranslateMaterial(const ZT_Extended_Material& material, bool perVertexColors);
    /// Empties the kept translations; unless `keepTranslators`, the translators go too.
    void ClearTranslations(bool keepTranslators);

private:
    bool CreateEngineDevice(void* window);
    bool CreateDeviceLayer();
    void ReleaseDeviceLayer();
    void InstallScopeClosing();
    void ReadCapabilities();

    VX_Global_Core& m_global;
    std::wstring m_apiName = L"Dx11";
    DeviceKind m_kind = DeviceKind::Direct3D11;
    bool m_software = false;
    /// Bit k: a hardware device of kind k could not be created.
    uint32_t m_failedKinds = 0;

    std::wstring m_pipelineLibraryDirectory;
    Engine::GIAutoPtrT<Engine::BGDeviceInterface> m_deviceLayer;
    DeviceCapabilities m_capabilities;
    uint64_t m_deviceLayerMemory = 0;
    uint64_t m_engineMemory = 0;

    static constexpr size_t kTranslationSlots = 8;
    std::unique_ptr<VX_MaterialTranslators> m_translators;
    /// By the host material's serial.
    std::map<uint64_t, std::array<Ref<Devices::EffectInstance>, kTranslationSlots>> m_translations;
};

/// Tells the engine's users that the device is going, shuts it down, and takes it off the engine's list.
void DisposeEngineDevice(Devices::AVirtualDevice& device);

/// Whether `text` and `name` hold the same letters, whatever their case, as names of APIs and drivers are read:
/// "SWDx12" and "swdx12" both name Direct3D 12 on the software rasteriser.
bool SameLetters(std::wstring_view text, std::wstring_view name);

}  // namespace Brivant::Graphics
