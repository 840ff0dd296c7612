#pragma once

#include <qrn/export.h>
#include <qrn/strings.h>

#include <cstdint>

namespace QRN::Brivant {

/// Facts about the GPU that the application and the driver share. They can be asked for without holding a reference.
class QRN_API QRNGlobals {
public:
    static constexpr uint64_t kDefaultDedicatedGPUMemory = uint64_t{512} << 20;
    static constexpr uint64_t kDefaultSharedSystemMemory = uint64_t{1024} << 20;

    QRNGlobals() = delete;

    /// Takes one reference, to be given back with `delRef`.
    static void instance();
    static void delRef();
    static uint32_t refCount();

    /// In bytes; never 0. The same figures serve every adapter.
    static uint64_t queryDedicatedGPUMemory(uint32_t adapter);
    static uint64_t querySharedSystemMemory(uint32_t adapter);
    /// Replaces the two figures; 0 restores a figure's default.
    static void setGPUMemory(uint64_t dedicated, uint64_t shared);

    /// Names the virtual device that the driver runs on; null stands for the default device.
    static void setDeviceName(const wchar_t* name);
    static Objects::KString deviceName();
    /// The driver is about to shut its virtual device down: the device's name is forgotten.
    static void notifyQRNDeviceDispose();
};

}  // namespace QRN::Brivant
