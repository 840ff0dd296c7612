/*
 * Passes calls on an engine device to the draw thread's queue, as tasks that own what they need.
 * Most go through `Post`, which drops the call when there is no device and otherwise holds the
 * device that was current at the time of posting. The viewport is also noted on the calling side,
 * so that it can be read back without waiting. A draw context pair does something similar for
 * context settings, with a second copy for the draw thread.
 */
#include "device3d/engine_device.h"

#include <algorithm>
#include <array>

namespace Brivant::Graphics {
namespace {

using Devices::AVirtualDevice;

Devices::Box ToEngine(const Rect4f& rectangle) {
    return {rectangle.minX, rectangle.minY, rectangle.maxX, rectangle.maxY};
}

}  // namespace

// The new device gets a fence queue of its own. Tasks already posted hold the old device together
// with the old queue, so fences of one device are not waited for on the other.
Ref<AVirtualDevice> VX_EngineDeviceHolder::Exchange(Ref<AVirtualDevice> device) {
    m_postedViewport = {};
    m_frameFences = std::make_shared<std::deque<uint64_t>>();
    return std::exchange(m_device, std::move(device));
}

void VX_EngineDeviceHolder::BeginDeviceFrame() const {
    Post([](AVirtualDevice& device) { device.BeginFrame(); });
    PostAfterFrameOpen();
}

// Runs its two steps in the mirror order of `BeginDeviceFrame`, so that `BeforeFrameClose` still
// falls inside the device's frame.
void VX_EngineDeviceHolder::EndDeviceFrame() const {
    PostBeforeFrameClose();
    Post([](AVirtualDevice& device) { device.EndFrame(); });
}

void VX_EngineDeviceHolder::PostAfterFrameOpen() const {
    Post([](AVirtualDevice& device) { device.AfterFrameOpen(); });
}

void VX_EngineDeviceHolder::PostBeforeFrameClose() const {
    Post([](AVirtualDevice& device) { device.BeforeFrameClose(); });
}

void VX_EngineDeviceHolder::PostDrawCall(Devices::EFlush mode) const {
    Post([mode](AVirtualDevice& device) { device.Flush(mode); });
}

void VX_EngineDeviceHolder::Finish() const {
    // Posted before the queue is flushed, so that this task comes after all earlier ones and is
    // itself covered by the flush.
    PostDrawCall(Devices::EFlush::Finish);
    GetDrawThreadQueue().FlushDrawThread();
}

void VX_EngineDeviceHolder::PostFramesInFlightLimit(uint32_t maxFrames) const {
    Post([fences = m_frameFences, maxFrames](AVirtualDevice& device) {
        // With a limit of 2 and fences 5 and 6 in the queue, this frame adds 7, waits for 5 and
        // leaves 6 and 7. A limit of 0 waits for the frame just ended.
        fences->push_back(device.InsertFence());
        for (; fences->size() > maxFrames; fences->pop_front())
            device.WaitForFence(fences->front());
    });
}

void VX_EngineDeviceHolder::PostTargetSetup(std::span<const Ref<Devices::ATarget>> colorTargets,
                                            Ref<Devices::ATarget> depthTarget) const {
    // The span does not own its targets, so the task takes references of its own. Targets beyond
    // `kMaxColorTargets` are dropped without notice.
    std::array<Ref<Devices::ATarget>, AVirtualDevice::kMaxColorTargets> held;
    const size_t count = std::min(colorTargets.size(), held.size());
    std::copy_n(colorTargets.begin(), count, held.begin());
    Post([held = std::move(held), count, depthTarget = std::move(depthTarget)](AVirtualDevice& device) {
        device.SetTargets(std::span(held).first(count), depthTarget);
    });
}

void VX_EngineDeviceHolder::PostRasterizerState(Ref<Devices::ARasterizerState> state) const {
    Post([state = std::move(state)](AVirtualDevice& device) { device.SetRasterizerState(state); });
}

void VX_EngineDeviceHolder::PostDrawTask(const Rect4f& viewport) {
    if (GetDrawThreadQueue().IsRunning()) {
        // The device's own viewport lags behind the posted one until the task has run, so
        // `CurrentViewport` reads this copy meanwhile.
        m_postedViewport = viewport;
        Post([box = ToEngine(viewport)](AVirtualDevice& device) { device.Viewport(box); });
    } else if (m_device) {
        m_device->Viewport(ToEngine(viewport));
    }
}

void VX_EngineDeviceHolder::PostDrawTaskWithRect(const Rect4f& scissor) const {
    Post([box = ToEngine(scissor)](AVirtualDevice& device) { device.ScissorRect(box); });
}

Rect4f VX_EngineDeviceHolder::CurrentViewport() const {
    if (GetDrawThreadQueue().IsRunning() || !m_device)
        return m_postedViewport;
    // The device may have no viewport to tell, which is answered as a default `Rect4f`.
    const std::optional<Devices::Box> box = m_device->Viewport();
    return box ? Rect4f{box->left, box->top, box->right, box->bottom} : Rect4f{};
}

void VX_EngineDeviceHolder::PostClearTask(ClearFlags flags, const Devices::Color& color, uint8_t stencil) const {
    Post([values = Devices::ClearValues{flags.Value(), color, 1.0f, stencil}](AVirtualDevice& device) {
        device.Clear(values);
    });
    GetDrawThreadQueue().MarkPending(DrawThreadScope::Frame);
}

// This overload takes no stencil value: depth and stencil keep the defaults of `ClearValues`.
void VX_EngineDeviceHolder::PostClearTask(ClearFlags flags, const Devices::Color& color, const PixelBox& region) const {
    Post([values = Devices::ClearValues{flags.Value(), color}, region](AVirtualDevice& device) {
        device.Clear({region.left, region.top}, {region.right, region.bottom}, values);
    });
    GetDrawThreadQueue().MarkPending(DrawThreadScope::Frame);
}

// The task dereferences both targets, so neither may be null.
void VX_EngineDeviceHolder::PostCopyToPresentable(Ref<Devices::ATarget> source,
                                                  Ref<Devices::APresentableTarget> destination) const {
    // A copy that is refused leaves the window as it was, and the present that follows reports a lost device.
    Post([source = std::move(source), destination = std::move(destination)](AVirtualDevice& device) {
        device.CopyToPresentable(*source, *destination);
    });
}

// Goes straight to the queue, since the task needs the target and not the device. The result is
// known only when the task runs, so a lost device is signalled from there and not answered to the
// caller.
void VX_EngineDeviceHolder::PostPresent(Ref<Devices::APresentableTarget> target) const {
    PostFrameWork([target = std::move(target)] {
        if (target->Present() == Devices::EPresentResult::DeviceLost)
            GetDrawThreadQueue().SignalThreadStop();
    });
    GetDrawThreadQueue().MarkPending(DrawThreadScope::Frame);
}

void VX_EngineDeviceHolder::ReleaseHeap(int32_t percent) const {
    if (!m_device)
        return;
    Devices::ACreationParameters parameters;
    parameters.SetAttachment(QRN::Objects::Intern(Devices::kReleaseGPUHeap), percent);
    m_device->Configure(parameters);
}

// Both members start as the same context, which relies on `m_host` being declared first. Only a
// running draw thread gets a copy; otherwise the two stay equal, and `Update` changes the context
// once and posts nothing.
DrawContextPair::DrawContextPair(Ref<Devices::ADrawContext> context)
    : m_host(std::move(context)), m_drawThread(m_host) {
    if (m_host && GetDrawThreadQueue().IsRunning())
        m_drawThread = QRN::Objects::MakeRef<Devices::ADrawContext>(*m_host);
}

// The pair must hold a context. `Update` may call the change twice, once for each context, so the
// lambda must not move `planes` out.
void DrawContextPair::PostClippingPlanes(Ref<QRN::Objects::APlaneSetBase> planes) {
    Update([planes = std::move(planes)](Devices::ADrawContext& context) { context.ClippingPlanes(planes); });
}

}  // namespace Brivant::Graphics
