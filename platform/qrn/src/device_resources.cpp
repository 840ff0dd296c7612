/*
 * Puts the public targets, textures and buffers on top of a back end's native objects, taking the
 * back end's lock around work on those objects. A read-back runs from a target through
 * Texture::CopyFrom, which records the copy and notes its fence, to Texture::Read, which waits for
 * that fence and copies the rows out. GetFrameData does both while it holds the lock itself, so
 * the lock must allow the same thread to take it again.
 */
#include "device_resources.h"

#include <cstring>

#include "fault_injection.h"

namespace QRN::Devices {

NativeTarget* NativeOf(const ATarget* target, const Backend& backend) {
    // The cast goes sideways from the public interface to the native one, so it also gives null
    // for a target class that does not derive from NativeTargetOwner.
    const auto* owner = dynamic_cast<const NativeTargetOwner*>(target);
    return owner && owner->BelongsTo(backend) ? &owner->Native() : nullptr;
}

template <class Interface>
int32_t TargetBase<Interface>::ResourceState() const {
    const auto lock = this->m_backend->Lock();
    return Native().state;
}

template <class Interface>
void TargetBase<Interface>::ResourceState(int32_t state) {
    const auto lock = this->m_backend->Lock();
    Native().state = state;
}

template <class Interface>
void TargetBase<Interface>::FinishPendingUse() {
    const auto lock = this->m_backend->Lock();
    this->m_backend->Wait(Native().lastUse);
}

template <class Interface>
const FrameData* TargetBase<Interface>::GetFrameData() {
    const auto lock = this->m_backend->Lock();
    if (this->m_backend->IsLost() || IsDepthFormat(m_desc.format))
        return nullptr;
    // CopyFrom accepts only a source whose single-sampled description equals the texture's, so the
    // sample count is dropped before the texture is made.
    const SurfaceDesc desc = SingleSampled(m_desc);
    auto readback = this->m_backend->CreateReadback(desc);
    if (!readback)
        return nullptr;
    const auto texture = Objects::MakeRef<Texture>(this->m_backend, desc, std::move(readback));
    // The pointer leads into this target, so the next successful call overwrites what it shows,
    // and it must not outlive the target.
    return texture->CopyFrom(*this) && texture->Read(m_frameData) ? &m_frameData : nullptr;
}

// The member templates are defined in this file alone, so another interface over TargetBase needs
// its own line here to link.
template class TargetBase<ATarget>;
template class TargetBase<APresentableTarget>;

Target::Target(std::shared_ptr<Backend> backend, const SurfaceDesc& desc, std::unique_ptr<NativeTarget> native)
    : TargetBase(std::move(backend), desc, 1), m_native(std::move(native)) {}

PresentableTarget::PresentableTarget(std::shared_ptr<Backend> backend, const SurfaceDesc& desc,
                                     std::unique_ptr<NativeSwapChain> swapChain, void* window)
    : TargetBase(std::move(backend), desc, kBufferCount), m_swapChain(std::move(swapChain)), m_window(window) {}

PresentableTarget::~PresentableTarget() {
    // A window has room for one swap chain, and one that the GPU still uses is not gone yet.
    const auto lock = m_backend->Lock();
    // The wait comes before the reset, and the reset is written out so that the swap chain goes
    // while the lock is held, not later with the other members.
    m_backend->Wait(m_backend->CurrentFence());
    m_swapChain.reset();
}

EPresentResult PresentableTarget::Present() {
    // The report comes first because it may arm the removal that the next line takes. It is also
    // made before the lock is taken here, so the listener does not run under it on this method's
    // account.
    Diagnostics::Report({.kind = Diagnostics::EventKind::Present, .target = this});
    if (Diagnostics::TakeRemovalAtPresent())
        return EPresentResult::DeviceLost;
    const auto lock = m_backend->Lock();
    if (!m_backend->IsLost() && SUCCEEDED(m_swapChain->Present()))
        return EPresentResult::Presented;
    // Loss is asked about a second time, so that a device lost during the present is told apart
    // from another failure.
    return m_backend->IsLost() ? EPresentResult::DeviceLost : EPresentResult::Failed;
}

Texture::Texture(std::shared_ptr<Backend> backend, const SurfaceDesc& desc, std::unique_ptr<NativeReadback> native)
    : DeviceResource(std::move(backend), ByteSize(desc)), m_desc(desc), m_native(std::move(native)) {}

bool Texture::CopyFrom(const ATarget& source) {
    const auto lock = m_backend->Lock();
    NativeTarget* native = NativeOf(&source, *m_backend);
    // A target with 4 samples fits a texture that has 1 sample and is otherwise described alike.
    // Any other difference, in size or format for example, refuses the copy.
    if (!native || m_backend->IsLost() || SingleSampled(source.Description()) != m_desc)
        return false;

    m_backend->Use(*native);
    if (source.Description().sampleCount > 1) {
        // The intermediate target is made at the first multisampled copy and kept for later ones.
        // Its description is the texture's own, so it always fits.
        if (!m_resolved)
            m_resolved = m_backend->CreateTarget(m_desc);
        if (!m_resolved)
            return false;
        m_backend->CopyTarget(*native, *m_resolved, source.Description());
        native = m_resolved.get();
    }
    m_backend->CopyToReadback(*native, *m_native);
    // The fence is noted after the copy is recorded, and Read relies on it to wait for this copy.
    m_lastCopy = m_backend->CurrentFence();
    return true;
}

bool Texture::Read(FrameData& data) {
    const auto lock = m_backend->Lock();
    m_backend->Wait(m_lastCopy);
    // The result has no padding between rows, but the mapping may. With 100 texels of 4 bytes and
    // a row pitch of 512, row 1 is read at byte 512 and written at byte 400.
    const std::size_t rowBytes = std::size_t{m_desc.width} * InfoOf(m_desc.format).bytesPerTexel;
    std::vector<std::byte> bytes(rowBytes * m_desc.height);

    const NativeReadback::Mapping mapping = m_native->Map();
    // A failed mapping leaves the caller's data as it was, since data is assigned only at the end.
    if (!mapping.rows)
        return false;
    for (std::size_t row = 0; row < m_desc.height; ++row)
        std::memcpy(&bytes[row * rowBytes], mapping.rows + row * mapping.rowPitch, rowBytes);
    m_native->Unmap();

    data = {m_desc.width, m_desc.height, m_desc.format, std::move(bytes)};
    return true;
}

Buffer::Buffer(std::shared_ptr<Backend> backend, const BufferDesc& desc, std::unique_ptr<NativeBuffer> native)
    : DeviceResource(std::move(backend), desc.byteSize), m_desc(desc), m_native(std::move(native)) {}

std::span<std::byte> Buffer::Map(EMapType type) {
    const auto lock = m_backend->Lock();
    // A buffer without write access is not mapped at all, and the caller gets an empty span, as it
    // does when the native mapping fails.
    auto* bytes = m_desc.access == EAccess::Write ? static_cast<std::byte*>(m_native->Map(type)) : nullptr;
    return {bytes, bytes ? m_desc.byteSize : 0};
}

void Buffer::Unmap() {
    const auto lock = m_backend->Lock();
    m_native->Unmap();
}

}  // namespace QRN::Devices
