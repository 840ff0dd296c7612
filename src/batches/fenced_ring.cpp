/*
 * Helpers that make a resource like a given one and that prepare an old one for reuse, overloaded
 * by resource kind. The makers go through the device's caches and take over the model's
 * description, not its contents. Before reuse, buffers wait for their fence, whereas textures at
 * most cause a flush.
 */
#include "batches/fenced_ring.h"

namespace Brivant::Graphics {

Ref<Devices::ABuffer> AcquireLike(Devices::AVirtualDevice& device, const Devices::ABuffer& model) {
    return device.Caches().Buffers().Acquire(model.Description());
}

Ref<Devices::ASimpleTexture> AcquireLike(Devices::AVirtualDevice& device, const Devices::ASimpleTexture& model) {
    return device.Caches().Textures().Acquire(model.Attributes());
}

Ref<Devices::TextureInstance> CloneTextureInstance(Devices::AVirtualDevice& device,
                                                   const Devices::TextureInstance& model) {
    const Ref<Devices::ASimpleTexture>& texture = model.TheTexture();
    if (!texture)
        return nullptr;
    Ref<Devices::ASimpleTexture> made = device.Caches().Textures().Acquire(texture->Attributes());
    if (!made)
        return nullptr;
    auto instance = QRN::Objects::MakeRef<Devices::TextureInstance>(std::move(made));
    // The new instance starts from the texture alone; without this it would lose the model's
    // filtering and addressing.
    instance->SamplerState(model.SamplerState());
    return instance;
}

// The resource argument only selects the overload; the wait depends on the fence alone.
void AwaitReuse(Devices::AVirtualDevice& device, const Devices::ABuffer&, uint64_t fence) {
    device.WaitForFence(fence);
}

void AwaitReuse(Devices::AVirtualDevice& device, const Devices::AVertexBuffer&, uint64_t fence) {
    device.WaitForFence(fence);
}

void AwaitReuse(Devices::AVirtualDevice& device, const Devices::AIndexBuffer&, uint64_t fence) {
    device.WaitForFence(fence);
}

namespace {

/// The fence is that of the commands being recorded when it was taken: they may not have been submitted yet.
void SubmitThrough(Devices::AVirtualDevice& device, uint64_t fence) {
    // With the current fence at 12, a fence of 12 still belongs to the open recording and forces
    // the flush, while 11 lies behind it and needs nothing.
    if (fence >= device.CurrentFence())
        device.Flush(Devices::EFlush::WaitForRead);
}

}  // namespace

// Unlike the buffer overloads, this one does not call WaitForFence: it only sees that the commands
// up to the fence have been flushed.
void AwaitReuse(Devices::AVirtualDevice& device, const Devices::ASimpleTexture&, uint64_t fence) {
    SubmitThrough(device, fence);
}

void AwaitReuse(Devices::AVirtualDevice& device, const Devices::TextureInstance&, uint64_t fence) {
    SubmitThrough(device, fence);
}

}  // namespace Brivant::Graphics
