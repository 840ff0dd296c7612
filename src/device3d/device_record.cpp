/*
 * Turns the host's API name into a device kind, and makes, replaces and takes down the engine
 * device and the device layer that sits on its native device. CreateVirtualDevice sets the order:
 * the old layer is released, the draw thread queue is rearmed, the engine device and then the
 * layer are made, and only when both exist are the capabilities read and the effect loader
 * created. The kind steers the later branches: Direct3D 10 has no layer, and Direct3D 12 alone
 * turns the draw thread on. The layer's bytes in the memory monitor's total are withdrawn when the
 * layer is released.
 */
#include "device3d/device_record.h"

#include <pal/seh.h>
#include <qrn/globals.h>
#include <qrn/object_model.h>
#include <qrn/sys.h>

#include <algorithm>
#include <cwctype>
#include <stdexcept>
#include <string_view>

#include "device3d/settings_3d.h"
#include "engine/d3d12/removal_report.h"
#include "engine/device_factory.h"

namespace Brivant::Graphics {
namespace {

using Devices::EFormat;
using Devices::ERasterUsage;
using Devices::EShaderStage;
using QRN::Brivant::QRNGlobals;
using QRN::Objects::Intern;
using QRN::Objects::ObjModel;

// `api` is matched against the host's name for the device, while `virtualDevice` is the name the
// engine is asked to create.
struct KindNames {
    DeviceKind kind;
    const wchar_t* api;
    const wchar_t* virtualDevice;
};

constexpr KindNames kKinds[] = {
    {DeviceKind::Direct3D10, L"Dx10", L"VirtualDeviceDx10"},
    {DeviceKind::Direct3D11, L"Dx11", L"VirtualDeviceDx11"},
    {DeviceKind::Direct3D12, L"Dx12", L"VirtualDeviceDx12"},
};
constexpr KindNames kUnknownKind{DeviceKind::Unknown, L"Unknown", L""};
constexpr std::wstring_view kSoftwarePrefix = L"sw";

constexpr uint32_t kMaxShadowMaps = 6;
/// Of a pixel program's samplers, those that the material itself needs.
constexpr uint32_t kMaterialSamplers = 2;
/// What hosts expect of "Simultaneous Shadowmaps" on a card without shader model 3.
constexpr uint32_t kLegacyShadowMaps = 66050;

// Compares `key` with the given member of each table row. A key without a row gives kUnknownKind,
// so callers may read the result unchecked. The references stay valid because they point to
// constants of the file.
template <class Key>
const KindNames& FindKind(const Key& key, auto member) {
    const auto found = std::ranges::find(kKinds, key, member);
    return found != std::end(kKinds) ? *found : kUnknownKind;
}

const KindNames& KindOfApi(std::wstring_view api) {
    const auto found =
        std::ranges::find_if(kKinds, [&](const KindNames& names) { return SameLetters(api, names.api); });
    return found != std::end(kKinds) ? *found : kUnknownKind;
}

constexpr uint32_t BitOf(DeviceKind kind) {
    return 1u << static_cast<uint32_t>(kind);
}

/// Starts the draw thread, or leaves it off, for a device that has posted nothing yet.
void RearmDrawThread(bool on) {
    DrawThreadQueue& queue = GetDrawThreadQueue();
    queue.Rearm();
    queue.SetDrawThreadEnabled(on);
}

// Only the three- and four-channel float formats are told apart; whatever else the device offers
// counts as two channels.
uint32_t ChannelsOf(EFormat dataTextureFormat) {
    switch (dataTextureFormat) {
        case EFormat::R32G32B32Float: return 3;
        case EFormat::R32G32B32A32Float: return 4;
        default: return 2;
    }
}

}  // namespace

// Texts of different length never match, so a prefix has to be cut out before it is compared.
bool SameLetters(std::wstring_view text, std::wstring_view name) {
    return std::ranges::equal(text, name, [](wchar_t a, wchar_t b) { return std::towlower(a) == std::towlower(b); });
}

void VX_DrawHooks::Set(void* onDrawBegin, void* onDrawEnd, void* onDrawCallBegin, void* onDrawCallEnd) {
    drawBegin = onDrawBegin;
    drawEnd = onDrawEnd;
    drawCallBegin = onDrawCallBegin;
    drawCallEnd = onDrawCallEnd;
}

VX_DeviceRecord::VX_DeviceRecord(VX_Global_Core& global, const uint32_t& sampleCount)
    : renderState(engine, sampleCount), m_global(global) {}

VX_DeviceRecord::~VX_DeviceRecord() {
    m_global.configuration.transparencyOverflow = false;
    effectLoader = nullptr;
    ReleaseDeviceLayer();
}

// Returns true only when the device has to be made again. The name "swDx11" splits into software
// and "Dx11"; the record then holds Direct3D11 as its kind, with the software flag set.
bool VX_DeviceRecord::SetApiName(const std::wstring& name) {
    if (SameLetters(name, m_apiName))
        return false;

    const bool software = SameLetters(std::wstring_view(name).substr(0, kSoftwarePrefix.size()), kSoftwarePrefix);
    const std::wstring_view api = std::wstring_view(name).substr(software ? kSoftwarePrefix.size() : 0);
    DeviceKind kind = KindOfApi(api).kind;
    // A name of no API, as the option's empty default, changes nothing: answered as a change, it would make every
    // view's device again and lose what the views hold on it.
    if (kind == DeviceKind::Unknown)
        return false;
    // Once a hardware Direct3D 12 device has failed on this record, "Dx12" selects Direct3D 11
    // here, while "swDx12" still selects Direct3D 12.
    if (!software && kind == DeviceKind::Direct3D12 && (m_failedKinds & BitOf(kind)))
        kind = DeviceKind::Direct3D11;
    // A different name can still lead to the hardware device already in use, for example when
    // Direct3D 12 falls back to a current Direct3D 11. The device and the stored name then stay as
    // they are.
    if (!software && !m_software && kind == m_kind)
        return false;
    m_kind = kind;
    m_apiName = name;
    m_software = software;
    m_global.ReadGpuAdoption();
    return true;
}

// Answers with the kind in use, not the name that was asked for: "swDx11" gives "Dx11", as does a
// "Dx12" that fell back.
const wchar_t* VX_DeviceRecord::KindName() const {
    return FindKind(m_kind, &KindNames::kind).api;
}

bool VX_DeviceRecord::CreateVirtualDevice(const std::wstring& apiName, void* window) {
    SetApiName(apiName);

    // The old device layer finishes its work through the queue as it was set up for it.
    ReleaseDeviceLayer();
    // The loader belongs to the device that is being replaced; a failed creation leaves none.
    effectLoader = nullptr;
    RearmDrawThread(IsDirect3D12());
    ClearTranslations(false);
    currentTarget = nullptr;
    scissorBox = {};

    // The layer is tried only after the engine device, whose native device it needs. On failure
    // the draw thread is switched off again, and an engine device that was made but cannot be used
    // is disposed of.
    if (!CreateEngineDevice(window) || !CreateDeviceLayer()) {
        RearmDrawThread(false);
        if (const Ref<Devices::AVirtualDevice> unusable = engine.Exchange(nullptr))
            DisposeEngineDevice(*unusable);
        // Only hardware failures are remembered, so a failed software device does not rule out the
        // hardware one of the same kind.
        if (!m_software)
            m_failedKinds |= BitOf(m_kind);
        return false;
    }

    Devices::Sys::mEnableUberSorvaneMaterial = IsDirect3D12();
    QRNGlobals::setDeviceName(IsDirect3D12() ? engine->Name()->c_str() : nullptr);
    InstallScopeClosing();
    ReadCapabilities();
    etwEvent.emplace(nullptr);
    drawHooks.emplace();
    effectLoader = QRN::Objects::MakeRef<VX_EffectLoader>(engine.Get());
    return true;
}

bool VX_DeviceRecord::CreateEngineDevice(void* window) {
    Devices::ACreationParameters parameters;
    parameters.window = window;
    parameters.deviceName = Intern(FindKind(m_kind, &KindNames::kind).virtualDevice);
    parameters.format = kScreenFormat;
    if (m_software)
        parameters.deviceType = Devices::EDeviceType::Software;
    if (m_kind != DeviceKind::Direct3D10)
        parameters.flags |= Devices::ACreationParameters::kBgraSupport;

    // Sys is reset only if the record held an engine device, and before the new one is created.
    if (engine.Exchange(nullptr))
        Devices::Sys::Reset();
    // Direct3D 12 collects removal data only for devices created after it is switched on, so this
    // has to come before the creation.
    if (m_kind == DeviceKind::Direct3D12 && Settings3D::DeviceRemovalReport())
        Engine::ForceRemovalDataCollection();

    // Made on the thread that will drive it.
    Ref<Devices::AVirtualDevice> device;
    // The posted work refers to the locals `parameters` and `device`. The flush below makes sure
    // it has run before `device` is read and before either goes out of scope.
    PostFrameWork([&] { device = Devices::Sys::CreateVirtualDevice(parameters); });
    GetDrawThreadQueue().FlushDrawThread();
    engine.Exchange(std::move(device));
    // An engine object without a native device counts as a failure too.
    return engine && engine->NativeDevice();
}

bool VX_DeviceRecord::CreateDeviceLayer() {
    using Engine::DeviceApiKind;
    // Success without a layer: m_deviceLayer stays null, which is why ReleaseDeviceLayer and
    // InstallScopeClosing test it first.
    if (m_kind == DeviceKind::Direct3D10)
        return true;

    try {
        m_deviceLayer =
            SelectDevice(engine->NativeDevice(), IsDirect3D12() ? DeviceApiKind::D3D12 : DeviceApiKind::D3D11);
    } catch (const std::logic_error&) {
        // A setting that the device reads is no number (`VX_TEAR`): no device, and nothing thrown into the host.
        m_deviceLayer = nullptr;
    }
    if (!m_deviceLayer)
        return false;
    // The layer is given the engine's own direct queue, so both submit to the same one.
    if (const auto* nextGen = dynamic_cast<const Devices::VirtualDeviceNextGen*>(engine.Get()))
        m_deviceLayer->CreateCommandQueue(nextGen->DirectCommandQueue(), Engine::BGCommandQueueKind::Direct);
    return true;
}

void VX_DeviceRecord::ReleaseDeviceLayer() {
    if (!m_deviceLayer)
        return;
    m_deviceLayer->Finish();
    // The closing functions reach the layer and the engine through this record. They are replaced
    // by empty ones before the layer is let go, or a scope closed later would call into a null
    // layer.
    for (const DrawThreadScope scope : {DrawThreadScope::Transfer, DrawThreadScope::Frame}) {
        GetDrawThreadQueue().SetScopeClosing(scope, [] {});
        GetDrawThreadQueue().ResetScope(scope);
    }
    WithdrawDeviceLayerMemory();
    m_deviceLayer = nullptr;
}

/// On Direct3D 12 the engine and the device layer record separate lists for one queue. Whichever of them has recorded
/// submits before the other starts, so the GPU sees the commands, and the barriers, in the order of the calls.
void VX_DeviceRecord::InstallScopeClosing() {
    if (!m_deviceLayer)
        return;
    DrawThreadQueue& queue = GetDrawThreadQueue();
    queue.SetScopeClosing(DrawThreadScope::Transfer, [this] { m_deviceLayer->FlushCommands(true); });
    queue.SetScopeClosing(DrawThreadScope::Frame, [this] {
        engine.PostDrawCall(Devices::EFlush::Submit);
        engine.PostBeforeFrameClose();
    });
}

void VX_DeviceRecord::ReadCapabilities() {
    const Devices::ADeviceCaps& caps = engine->Caps();
    DeviceCapabilities& ours = m_capabilities;

    ours.imageFormat = caps.GetCompatibleFormat(EFormat::B8G8R8A8, ERasterUsage::Texture);
    ours.shadowMapFormat = caps.GetCompatibleFormat(EFormat::R32Float, ERasterUsage::Target);
    ours.dataTextureFormat = caps.GetCompatibleFormat(EFormat::R32G32Float, ERasterUsage::VertexTexture);
    // Taken from the format the device settled on, not the one asked for: if R32G32B32A32Float
    // stands in for R32G32Float, each texel has 4 channels instead of 2.
    ours.dataTextureChannels = ChannelsOf(ours.dataTextureFormat);

    ours.maxAnisotropy = caps.MaxAnisotropy();
    ours.maxTextureWidth = caps.MaxTextureWidth();
    ours.maxTextureHeight = caps.MaxTextureHeight();
    ours.maxTextureDepth = caps.MaxTextureDepth();
    // The highest index plus one, as indices start at 0: a limit of 65535 allows 65536 vertices.
    ours.maxVertexCount = caps.MaxVertexIndex() + 1;
    ours.maxPrimitiveCount = caps.MaxPrimitiveCount();
    ours.maxRenderTargets = caps.MaxRenderTargets();
    ours.vertexSamplers = caps.MaxSamplers(EShaderStage::Vertex);

    ours.noTiling = caps.SupportsBorderAddressing();
    ours.fourSamples = caps.SupportsSampleCount(4);
    ours.screenFormatSupported = caps.SupportsFormat(kScreenFormat, ERasterUsage::Target);
    ours.pixelShader3 = caps.ShaderVersion(EShaderStage::Pixel) >= 3.0f;
    ours.vertexShader3 = caps.ShaderVersion(EShaderStage::Vertex) >= 3.0f;

    const uint32_t samplers = caps.MaxSamplers(EShaderStage::Pixel);
    if (!ours.pixelShader3)
        ours.simultaneousShadowMaps = kLegacyShadowMaps;
    else
        ours.simultaneousShadowMaps = samplers >= kMaxShadowMaps + kMaterialSamplers ? kMaxShadowMaps : samplers;
}

void VX_DeviceRecord::SetPipelineLibraryDirectory(const std::wstring& directory) {
    m_pipelineLibraryDirectory = directory;
    m_deviceLayer->SetPipelineLibraryDirectory(m_pipelineLibraryDirectory.c_str());
}

void VX_DeviceRecord::ReportDeviceLayerMemory() {
    QRN::Objects::AMemoryMonitor& monitor = ObjModel::MemoryMonitor();
    const uint64_t allocated = m_deviceLayer->GetAllocatedBytes();
    // The monitor's total still includes the layer's bytes from the last report, so these come off
    // before the new figure goes on. With a total of 150, 50 reported before and 80 now, the
    // engine's share is 100 and the total becomes 180.
    m_engineMemory = monitor.GetUsedDeviceMemory() - m_deviceLayerMemory;
    monitor.SetDeviceMemory(m_engineMemory + allocated);
    m_deviceLayerMemory = allocated;
}

void VX_DeviceRecord::WithdrawDeviceLayerMemory() {
    QRN::Objects::AMemoryMonitor& monitor = ObjModel::MemoryMonitor();
    // Takes off exactly what was last reported and zeroes it, so a second call changes nothing.
    monitor.SetDeviceMemory(monitor.GetUsedDeviceMemory() - m_deviceLayerMemory);
    m_deviceLayerMemory = 0;
    m_engineMemory = 0;
}

void DisposeEngineDevice(Devices::AVirtualDevice& device) {
    device.Close();
    QRNGlobals::notifyQRNDeviceDispose();
    // A fault in the engine must not take the application down while it closes a drawing.
    Vornhelm::Brivant::PAL::SEH::callWithSEH([&] { device.Shutdown(); });
    // Comes last, so the device stays registered with Sys while it closes and shuts down.
    Devices::Sys::RemoveVirtualDevice(&device);
}

}  // namespace Brivant::Graphics
