// Calls into the engine library's virtual device. While the draw thread runs they must be made there, in order with
// everything posted before, so each is wrapped as a task that holds its own references and copies.
#pragma once

#include <qrn/draw_context.h>
#include <qrn/virtual_device.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <utility>

#include "base/draw_thread_queue.h"
#include "base/flags.h"
#include "base/rect.h"

namespace Brivant::Graphics {

namespace Devices = QRN::Devices;
using QRN::Objects::Ref;

template <>
inline constexpr bool kIsFlagEnum<Devices::EClear> = true;
using ClearFlags = Flags<Devices::EClear>;

/// The process's one engine device. Without one, every operation does nothing. Host thread only.
class VX_EngineDeviceHolder {
public:
    Devices::AVirtualDevice* Get() const { return m_device.Get(); }
    Devices::AVirtualDevice* operator->() const { return m_device.Get(); }
    explicit operator bool() const { return bool(m_device); }
    /// Answers the previous device.
    Ref<Devices::AVirtualDevice> Exchange(Ref<Devices::AVirtualDevice> device);

    /// Has `call` made with the device.
    template <class Call>
    void Post(Call call) const {
        if (m_device)
            PostFrameWork([device = m_device, call = std::move(call)] { call(*device); });
    }

    // The device's frame, which all drivers share

    void BeginDeviceFrame() const;
    void EndDeviceFrame() const;
    void PostAfterFrameOpen() const;
    /// Also closes the frame scope in mid-frame.
    void PostBeforeFrameClose() const;
    void PostDrawCall(Devices::EFlush mode) const;
    /// Returns when the GPU has run all that has been posted.
    void Finish() const;
    /// Ends a frame, and has the thread that drives the device wait for the frame `maxFrames` earlier.
    void PostFramesInFlightLimit(uint32_t maxFrames) const;

    // Bindings

    /// The engine binds the first eight colour targets.
    void PostTargetSetup(std::span<const Ref<Devices::ATarget>> colorTargets, Ref<Devices::ATarget> depthTarget) const;
    void PostRasterizerState(Ref<Devices::ARasterizerState> state) const;
    /// Sets the viewport.
    void PostDrawTask(const Rect4f& viewport);
    /// Sets the scissor rectangle.
    void PostDrawTaskWithRect(const Rect4f& scissor) const;
    /// The viewport, without waiting for the draw thread: while that runs, the last one given to `PostDrawTask`.
    Rect4f CurrentViewport() const;

    // Commands. Depth is cleared to 1.

    void PostClearTask(ClearFlags flags, const Devices::Color& color, uint8_t stencil = 0) const;
    void PostClearTask(ClearFlags flags, const Devices::Color& color, const PixelBox& region) const;
    void PostCopyToPresentable(Ref<Devices::ATarget> source, Ref<Devices::APresentableTarget> destination) const;
    /// A lost device stops the draw thread.
    void PostPresent(Ref<Devices::APresentableTarget> target) const;

    /// Asks the engine to free that percentage of the memory it keeps for reuse.
    void ReleaseHeap(int32_t percent) const;

private:
    Ref<Devices::AVirtualDevice> m_device;
    Rect4f m_postedViewport;
    /// The fences of the device's latest frames, oldest first. Only posted tasks touch them.
    std::shared_ptr<std::deque<uint64_t>> m_frameFences;
};

/// An engine draw context, and its copy for the draw thread. A change is made to the first at once and to the second in
/// the order of posting, so that each thread sees the values that belong to the work it has reached.
class DrawContextPair {
public:
    DrawContextPair() = default;
    explicit DrawContextPair(Ref<Devices::ADrawContext> context);

    explicit operator bool() const { return bool(m_host); }
    const Devices::ADrawContext* operator->() const { return m_host.Get(); }
    /// For posted tasks only.
    const Ref<Devices::ADrawContext>& DrawThreadContext() const { return m_drawThread; }

    template <class Change>
    void Update(Change change) {
        change(*m_host);
        if (m_drawThread != m_host)
            PostFrameWork([context = m_drawThread, change = std::move(change)] { change(*context); });
    }

    void PostClippingPlanes(Ref<QRN::Objects::APlaneSetBase> planes);

private:
    Ref<Devices::ADrawContext> m_host;
    Ref<Devices::ADrawContext> m_drawThread;
};

}  // namespace Brivant::Graphics
