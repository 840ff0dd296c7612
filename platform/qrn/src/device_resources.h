// The resources that the caches hand out: the public interfaces over a back end's native objects.
#pragma once

#include <qrn/object_model.h>
#include <qrn/resources.h>

#include <memory>
#include <utility>

#include "backend.h"
#include "formats.h"

namespace QRN::Devices {

/// What all of them have: their back end, kept alive, and an entry in the memory monitor.
template <class Interface>
class DeviceResource : public Interface {
public:
    // Falls to 0 once ReleaseMemory has run.
    uint64_t MemorySize() const final { return m_byteSize; }

protected:
    // The size is added to the memory monitor here and taken off by ReleaseMemory, so the two must
    // use the same number.
    template <class... Args>
    DeviceResource(std::shared_ptr<Backend> backend, uint64_t byteSize, Args&&... interfaceArguments)
        : Interface(std::forward<Args>(interfaceArguments)...),
          m_backend(std::move(backend)),
          m_byteSize(static_cast<int64_t>(byteSize)) {
        Objects::ObjModel::MemoryMonitor().AddDeviceMemory(m_byteSize);
    }
    // Harmless after an earlier release by a derived class: ReleaseMemory leaves 0 behind, so the
    // second call adds 0.
    ~DeviceResource() override { ReleaseMemory(); }

    /// For a resource whose native memory goes before the resource itself.
    void ReleaseMemory() { Objects::ObjModel::MemoryMonitor().AddDeviceMemory(-std::exchange(m_byteSize, 0)); }

    // As a member of the base, it is destroyed after the members of derived classes, so the back
    // end outlives the native objects they own.
    const std::shared_ptr<Backend> m_backend;

private:
    // Signed, because the release reports it as a negative amount.
    int64_t m_byteSize;
};

/// The way from an `ATarget` of either kind to its native side.
class NativeTargetOwner {
public:
    // Const, yet it gives a reference that can be changed, so that a target passed as const can
    // still have its state tracked.
    virtual NativeTarget& Native() const = 0;
    virtual bool BelongsTo(const Backend& backend) const = 0;

protected:
    // Protected and not virtual: nobody can delete a target through this interface, which lends
    // access and owns nothing.
    ~NativeTargetOwner() = default;
};

/// Null for a null target, and for one that another device made.
NativeTarget* NativeOf(const ATarget* target, const Backend& backend);

// Carries what both kinds of target share. It reaches the native side through Native() at each
// call and stores no reference, because a presentable target answers with its swap chain's current
// back buffer.
template <class Interface>
class TargetBase : public DeviceResource<Interface>, public NativeTargetOwner {
public:
    const SurfaceDesc& Description() const final { return m_desc; }
    void* TargetView() const final { return Native().targetView; }
    void* ShaderView() const final { return Native().shaderView; }
    void* NativeResource() const final { return Native().resource; }
    int32_t ResourceState() const final;
    void ResourceState(int32_t state) final;
    void FinishPendingUse() final;
    const FrameData* GetFrameData() final;
    bool BelongsTo(const Backend& backend) const final { return this->m_backend.get() == &backend; }

protected:
    // The reported memory is that of one image times the buffer count, so a presentable target
    // counts double.
    TargetBase(std::shared_ptr<Backend> backend, const SurfaceDesc& desc, uint32_t bufferCount)
        : DeviceResource<Interface>(std::move(backend), ByteSize(desc) * bufferCount), m_desc(desc) {}

private:
    SurfaceDesc m_desc;
    // Storage behind the pointer that GetFrameData returns.
    FrameData m_frameData;
};

class Target final : public TargetBase<ATarget> {
public:
    Target(std::shared_ptr<Backend> backend, const SurfaceDesc& desc, std::unique_ptr<NativeTarget> native);
    NativeTarget& Native() const override { return *m_native; }

private:
    std::unique_ptr<NativeTarget> m_native;
};

class PresentableTarget final : public TargetBase<APresentableTarget> {
public:
    static constexpr uint32_t kBufferCount = 2;

    PresentableTarget(std::shared_ptr<Backend> backend, const SurfaceDesc& desc,
                      std::unique_ptr<NativeSwapChain> swapChain, void* window);
    ~PresentableTarget() override;

    // Asked of the swap chain each time, so a reference should not be kept across a present.
    NativeTarget& Native() const override { return m_swapChain->BackBuffer(); }
    EPresentResult Present() override;
    void* Window() const { return m_window; }
    /// See `NativeSwapChain::Touch`.
    void Touch() { m_swapChain->Touch(); }

private:
    std::unique_ptr<NativeSwapChain> m_swapChain;
    // Only stored and handed back; the target does not own the window.
    void* m_window = nullptr;
};

// A copy of a target that the CPU can read. CopyFrom must succeed before Read has a picture to
// deliver, and a later copy replaces the earlier one.
class Texture final : public DeviceResource<ATexture> {
public:
    Texture(std::shared_ptr<Backend> backend, const SurfaceDesc& desc, std::unique_ptr<NativeReadback> native);

    const SurfaceDesc& Description() const override { return m_desc; }
    bool Read(FrameData& data) override;
    bool CopyFrom(const ATarget& source);

private:
    // Must have a sample count of 1, or no source will ever match it in CopyFrom.
    SurfaceDesc m_desc;
    std::unique_ptr<NativeReadback> m_native;
    std::unique_ptr<NativeTarget> m_resolved;  ///< The way station of a multisampled source.
    // The fence that Read waits for; 0 until the first copy.
    uint64_t m_lastCopy = 0;
};

class Buffer final : public DeviceResource<ABuffer> {
public:
    Buffer(std::shared_ptr<Backend> backend, const BufferDesc& desc, std::unique_ptr<NativeBuffer> native);

    const BufferDesc& Description() const override { return m_desc; }
    std::span<std::byte> Map(EMapType type) override;
    void Unmap() override;

private:
    BufferDesc m_desc;
    std::unique_ptr<NativeBuffer> m_native;
};

// Works on its own copy, so the caller's description keeps its sample count.
constexpr SurfaceDesc SingleSampled(SurfaceDesc desc) {
    desc.sampleCount = 1;
    return desc;
}

}  // namespace QRN::Devices
