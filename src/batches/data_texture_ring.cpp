/*
 * Keeps one data texture for each size asked for, with one sampler behind them all. Find returns
 * the entry of a size or makes it, and on Direct3D 12 passes a found one through Exchange first,
 * so the instance must be read again after each Find. Clear drops everything, and later calls to
 * Find build the entries anew.
 */
#include "batches/data_texture_ring.h"

#include <qrn/caches.h>
#include <qrn/virtual_device.h>

namespace Brivant::Graphics {
namespace {

constexpr size_t kReservedEntries = 8;

}  // namespace

VX_Buffers::TextureRing::TextureRing(BatchDriver& driver) : m_driver(driver) {
    if (Devices::AVirtualDevice* device = m_driver.EngineDevice())
        m_sampler = device->Caches().SamplerStates().Acquire(Devices::EFilter::Point, Devices::EAddressMode::Clamp);
    else
        m_sampler = QRN::Objects::MakeRef<Devices::ASamplerState>(Devices::SamplerDesc{});
    m_sampler->addressU = m_sampler->addressV = m_sampler->addressW = Devices::EAddressMode::Clamp;
    // Exponents 2 to 8 make at most seven entries, so emplace_back never reallocates and a pointer
    // from an earlier Find stays valid until Clear.
    m_entries.reserve(kReservedEntries);
}

VX_Buffers::TextureRing::~TextureRing() {
    Clear();
}

VX_Buffers::TextureRing::Entry* VX_Buffers::TextureRing::Find(uint32_t exponent) {
    const bool direct3D12 = m_driver.Facts().deviceKind == DeviceKind::Direct3D12;
    for (Entry& entry : m_entries) {
        if (entry.exponent == exponent) {
            if (direct3D12)
                Exchange(entry);
            // An exchange may have left the entry without an instance; it still matches its size,
            // and gives null until Clear drops it.
            return entry.instance ? &entry : nullptr;
        }
    }
    Devices::AVirtualDevice* device = m_driver.EngineDevice();
    if (!device || exponent < kMinExponent || exponent > kMaxExponent)
        return nullptr;

    // Exponent 5, for example, gives 1 << 5 = 32 texels a side, room for 1,024 pairs.
    const uint32_t side = 1u << exponent;
    const DataTextureFormat data = m_driver.DataTextures();
    Devices::TextureAttributes attributes{.width = side, .height = side, .format = data.format};
    attributes.usage = Devices::EUsage::Dynamic;
    Ref<Devices::ASimpleTexture> texture = device->Caches().Textures().Acquire(attributes);
    // A texture clamped to the device's largest size would cut the stream short.
    if (!texture || texture->Width() < side || texture->Height() < side)
        return nullptr;
    auto instance = QRN::Objects::MakeRef<Devices::TextureInstance>(texture);
    instance->SamplerState(m_sampler);
    // Added only once the texture exists, so a refusal leaves no entry behind and the next Find
    // tries again.
    Entry& entry = m_entries.emplace_back();
    entry.exponent = exponent;
    entry.instance = std::move(instance);
    entry.texture = std::move(texture);
    return &entry;
}

void VX_Buffers::TextureRing::Exchange(Entry& entry) {
    Devices::AVirtualDevice* device = m_driver.EngineDevice();
    if (!device || !entry.instance)
        return;
    Ref<Devices::TextureInstance> next = entry.ring.Run(
        device, entry.instance,
        [device](const Devices::TextureInstance& model) { return CloneTextureInstance(*device, model); });
    // Before the ring has been filled, an engine that makes nothing leaves the set without a texture of this size.
    entry.instance = std::move(next);
    // Has to follow the instance, or it would still name the texture just handed to the ring.
    entry.texture = entry.instance ? entry.instance->TheTexture() : nullptr;
}

void VX_Buffers::TextureRing::Clear() {
    for (Entry& entry : m_entries)
        entry.ring.Release();
    // The vector keeps its capacity, so the constructor's reservation also covers entries made
    // later.
    m_entries.clear();
}

}  // namespace Brivant::Graphics
