/*
 * Creates devices by backend name and keeps those that succeed in a process-wide list guarded by a
 * mutex. Creation runs outside the lock, and a device enters the list only once it has passed the
 * check of its target format. Callers receive a copy of the list, so they can walk it while
 * devices are added or removed. The description of the dynamic buffers is stored here too and must
 * be set before a device's buffers are built from it.
 */
#include <qrn/sys.h>

#include <mutex>
#include <utility>

#include "backend.h"
#include "fault_injection.h"

namespace QRN::Devices {
namespace {

std::mutex g_mutex;
AFileHandler g_fileHandler;
DynamicBufferSetDesc g_dynamicBufferSet;

/// Never destroyed: a device still listed at unload cannot be shut down under the loader lock.
std::vector<Ref<AVirtualDevice>>& DeviceList() {
    static auto& devices = *new std::vector<Ref<AVirtualDevice>>;
    return devices;
}

// Null when the name matches neither backend, when the matching backend cannot be created or when
// a fault is set for it. One backend is not tried in place of the other.
Ref<AVirtualDevice> MakeDevice(const ACreationParameters& parameters) {
    using Diagnostics::Faults;
    const Objects::UString name = parameters.deviceName;
    if (name == Objects::Intern(kVirtualDeviceDx11) && !Diagnostics::IsSet(&Faults::failDx11Creation)) {
        if (auto backend = CreateD3D11Backend(parameters))
            return new VirtualDeviceDx11(name, std::move(backend));
    }
    if (name == Objects::Intern(kVirtualDeviceDx12) && !Diagnostics::IsSet(&Faults::failDx12Creation)) {
        if (auto backend = CreateD3D12Backend(parameters))
            return new VirtualDeviceNextGen(name, std::move(backend));
    }
    return nullptr;
}

}  // namespace

bool Sys::mEnableUberSorvaneMaterial = false;

Ref<AVirtualDevice> Sys::CreateVirtualDevice(const ACreationParameters& parameters) {
    const Ref<AVirtualDevice> device = MakeDevice(parameters);
    if (!device || !device->Caps().SupportsFormat(parameters.format, ERasterUsage::Target))
        return nullptr;
    const std::lock_guard lock(g_mutex);
    DeviceList().push_back(device);
    return device;
}

std::vector<Ref<AVirtualDevice>> Sys::VirtualDevices() {
    const std::lock_guard lock(g_mutex);
    return DeviceList();
}

void Sys::RemoveVirtualDevice(const AVirtualDevice* device) {
    const std::lock_guard lock(g_mutex);
    std::erase(DeviceList(), device);
}

void Sys::Reset() {
    // The loop walks a copy, because RemoveVirtualDevice locks the mutex again and erases from the
    // list itself.
    for (const Ref<AVirtualDevice>& device : VirtualDevices()) {
        device->Shutdown();
        RemoveVirtualDevice(device.Get());
    }
}

AFileHandler& Sys::FileHandler() {
    return g_fileHandler;
}

void Sys::DynamicBufferSetDescription(const DynamicBufferSetDesc& desc) {
    g_dynamicBufferSet = desc;
}

void Sys::InitDynamicBuffers(AVirtualDevice& device) {
    std::vector<Ref<ABuffer>>& buffers = device.DynamicBuffers();
    // Existing buffers are kept, so a new description takes effect only after
    // RemoveAllDynamicBufferSets.
    if (!buffers.empty())
        return;
    for (std::size_t bufferClass = 0; bufferClass < g_dynamicBufferSet.counts.size(); ++bufferClass) {
        for (uint32_t i = 0; i < g_dynamicBufferSet.counts[bufferClass]; ++i) {
            // A buffer that cannot be acquired is skipped. Counts {2, 1} with sizes {64, 256} give
            // 64, 64, 256, or fewer entries on failure.
            if (auto buffer =
                    device.Caches().Buffers().Acquire({.byteSize = g_dynamicBufferSet.byteSizes[bufferClass]}))
                buffers.push_back(std::move(buffer));
        }
    }
}

void Sys::RemoveAllDynamicBufferSets(AVirtualDevice& device) {
    device.DynamicBuffers().clear();
}

}  // namespace QRN::Devices
