#pragma once

#include <qrn/export.h>
#include <qrn/virtual_device.h>

#include <array>
#include <cstdint>
#include <vector>

namespace QRN::Devices {

/// Where the engine looks for files.
struct AFileHandler {
    std::vector<Objects::KString> effectPaths;
    std::vector<Objects::KString> includePaths;
    Objects::KString cacheDirectory;
};

/// Up to four classes of dynamic buffers; a class with a count of 0 is unused.
struct DynamicBufferSetDesc {
    std::array<uint32_t, 4> counts = {1};
    std::array<uint32_t, 4> byteSizes = {262144};
    std::array<uint32_t, 4> alignments = {16};
};

/// The engine's process-wide services.
class QRN_API Sys {
public:
    Sys() = delete;

    /// Makes the device that `parameters.deviceName` names and lists it. Null when there is no such device, or the
    /// system cannot provide it at feature level 11_0.
    static Ref<AVirtualDevice> CreateVirtualDevice(const ACreationParameters& parameters);
    /// The list holds a reference on each device until it is removed.
    static std::vector<Ref<AVirtualDevice>> VirtualDevices();
    static void RemoveVirtualDevice(const AVirtualDevice* device);
    /// Shuts every listed device down and empties the list.
    static void Reset();

    static AFileHandler& FileHandler();

    /// For the devices whose dynamic buffers are made from now on.
    static void DynamicBufferSetDescription(const DynamicBufferSetDesc& desc);
    /// Makes the device's dynamic buffers, unless it has them.
    static void InitDynamicBuffers(AVirtualDevice& device);
    static void RemoveAllDynamicBufferSets(AVirtualDevice& device);

    /// Whether one program serves all library materials, in place of one for each.
    static bool mEnableUberSorvaneMaterial;
};

}  // namespace QRN::Devices
