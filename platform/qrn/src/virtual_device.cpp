/*
 * Keeps the output state of a virtual device and passes changes to its backend under the backend's
 * lock. The kept copy lets AfterFrameOpen bind the targets again and lets DeviceAccess::Output
 * hand over the whole state at once. Clears and copies first resolve targets to their native
 * counterparts and leave out or refuse what does not fit. Several methods call others while they
 * hold the lock, so it must allow the same thread to take it again. Resources are released in the
 * order of unbinding, waiting for the fence and then clearing the caches.
 */
#include <qrn/virtual_device.h>

#include <qrn/object_model.h>

#include <algorithm>
#include <array>
#include <optional>

#include "device_access.h"
#include "device_resources.h"
#include "fault_injection.h"

namespace QRN::Devices {
namespace {

using Diagnostics::EventKind;

/// The part of a rectangle that lies on a surface; nothing when they do not meet.
std::optional<RECT> Intersect(Pixel topLeft, Pixel bottomRight, const SurfaceDesc& surface) {
    // Right and bottom are exclusive. Corners (-10, -10) and (50, 50) on a 100 by 40 surface give
    // {0, 0, 50, 40}.
    const RECT region{std::max(topLeft.x, 0), std::max(topLeft.y, 0),
                      std::min(bottomRight.x, static_cast<int32_t>(surface.width)),
                      std::min(bottomRight.y, static_cast<int32_t>(surface.height))};
    // The strict comparison also rejects empty and inverted rectangles.
    return region.left < region.right && region.top < region.bottom ? std::optional(region) : std::nullopt;
}

// Compares sizes only, which is enough for a region that Intersect has already clipped: one of
// full size can only start at 0, 0.
bool Covers(const RECT& region, const SurfaceDesc& surface) {
    return region.right - region.left == static_cast<LONG>(surface.width) &&
           region.bottom - region.top == static_cast<LONG>(surface.height);
}

/// A copy between two rasters that can be done.
struct RasterCopy {
    // Both pointers are set and differ in a finished plan. The plan does not own them, so the
    // targets must outlive it.
    NativeTarget* from = nullptr;
    NativeTarget* to = nullptr;
    // In source coordinates, with right and bottom exclusive.
    RECT region{};
    bool whole = false;  ///< The whole source into the whole destination.
};

// Only checks and describes the copy, without giving the backend any work. An empty result means
// that the copy must be refused.
std::optional<RasterCopy> PlanRasterCopy(const Backend& backend, const ATarget& source, uint32_t sourceSubresource,
                                         RasterPoint minimum, RasterPoint maximum, const ATarget& destination,
                                         uint32_t destinationSubresource, RasterPoint origin) {
    NativeTarget* from = NativeOf(&source, backend);
    NativeTarget* to = NativeOf(&destination, backend);
    const SurfaceDesc& in = source.Description();
    const SurfaceDesc& out = destination.Description();
    // The copy neither converts formats nor resolves samples, so both must match. A target cannot
    // be copied onto itself, and only subresource 0 is accepted.
    if (!from || !to || from == to || backend.IsLost() || sourceSubresource != 0 || destinationSubresource != 0 ||
        in.format != out.format || in.sampleCount != out.sampleCount)
        return std::nullopt;

    // A maximum depth of 0 is accepted as well as the exclusive bound 1; both stand for the single
    // layer.
    const bool oneLayer = minimum.z == 0 && origin.z == 0 && (maximum.z == 0 || maximum.z == 1);
    // Widened before subtracting, so that extreme corners cannot overflow; the sums with the
    // origin below are 64 bits wide for the same reason. A region from x = 10 to 74 is 64 wide,
    // and at origin 200 it would end at 264, too far for a destination 256 wide.
    const int64_t width = int64_t{maximum.x} - minimum.x;
    const int64_t height = int64_t{maximum.y} - minimum.y;
    const bool inside = minimum.x >= 0 && minimum.y >= 0 && width > 0 && height > 0 && maximum.x <= int64_t{in.width} &&
                        maximum.y <= int64_t{in.height} && origin.x >= 0 && origin.y >= 0 &&
                        origin.x + width <= int64_t{out.width} && origin.y + height <= int64_t{out.height};
    if (!oneLayer || !inside)
        return std::nullopt;
    // The APIs copy depth and multisampled surfaces only whole.
    const bool whole = width == in.width && height == in.height && in == out && origin.x == 0 && origin.y == 0;
    // A whole 64 by 64 depth surface is therefore refused for a 128 by 128 destination, although
    // it would fit, because the two descriptions differ.
    if (!whole && (IsDepthFormat(in.format) || in.sampleCount > 1))
        return std::nullopt;
    return RasterCopy{from, to, {minimum.x, minimum.y, maximum.x, maximum.y}, whole};
}

}  // namespace

void _DelegateSet::Add(void* context, Function function) {
    // Removing the pair first keeps it from being called twice. Adding it again moves it to the
    // end of the order.
    Remove(context, function);
    m_delegates.emplace_back(context, function);
}

void _DelegateSet::Remove(void* context, Function function) {
    std::erase(m_delegates, std::pair(context, function));
}

// Delegates run in the order they were added. One that is removed during the round is still called
// in it, so its context must live until the round ends; one that is added waits for the next
// round.
void _DelegateSet::Invoke(AVirtualDevice& device) const {
    // A delegate may change the set.
    for (const auto& [context, function] : std::vector(m_delegates))
        function(context, device);
}

// The capabilities and caches are built from m_backend, not from the parameter, which has been
// moved from by then. This needs m_backend to be declared before both of them.
AVirtualDevice::AVirtualDevice(Objects::UString name, std::shared_ptr<Backend> backend)
    : m_name(name), m_backend(std::move(backend)), m_caps(m_backend), m_caches(m_backend) {
    m_caches.Effects().Bind(this);
}

AVirtualDevice::~AVirtualDevice() = default;

// Null once the backend is withdrawn, even if diagnostics offer a substitute.
void* AVirtualDevice::NativeDevice() const {
    if (m_backend->IsWithdrawn())
        return nullptr;
    void* substitute = Diagnostics::SubstituteNativeDevice();
    return substitute ? substitute : m_backend->NativeDevice();
}

void* VirtualDeviceNextGen::DirectCommandQueue() const {
    return Implementation().NativeQueue();
}

uint32_t AVirtualDevice::FeatureLevel() const {
    return D3D_FEATURE_LEVEL_11_0;
}

// The driver text is the adapter description behind a fixed prefix, so "Card" gives
// "dxgi.dll:Card". A non-empty replacement from the diagnostics takes its place entirely.
AdapterInformation AVirtualDevice::Adapter() const {
    const Objects::KString description = m_backend->AdapterDescription().Description;
    const Objects::KString replacement = Diagnostics::PendingFaults().adapterDriver;
    return {description, replacement.empty() ? L"dxgi.dll:" + description : replacement};
}

void AVirtualDevice::BeginFrame() {
    Diagnostics::Report({EventKind::BeginFrame});
}

void AVirtualDevice::AfterFrameOpen() {
    Diagnostics::Report({EventKind::AfterFrameOpen});
    const auto lock = m_backend->Lock();
    // Binds the recorded targets, viewport and scissor again; the blend, rasterizer and
    // depth-stencil states are not part of this.
    BindTargets();
}

void AVirtualDevice::BeforeFrameClose() {
    Diagnostics::Report({EventKind::BeforeFrameClose});
    const auto lock = m_backend->Lock();
    m_backend->SubmitPending();
}

void AVirtualDevice::EndFrame() {
    Diagnostics::Report({EventKind::EndFrame});
    const auto lock = m_backend->Lock();
    // A second submission after the one in BeforeFrameClose, for work that was recorded between
    // the two calls.
    m_backend->SubmitPending();
}

// Each mode submits, but only Finish and WaitForRead block until the new fence is reached. The
// lock is held during that wait, so other threads that need it wait too.
void AVirtualDevice::Flush(EFlush mode) {
    Diagnostics::Report({EventKind::Flush, static_cast<uint64_t>(mode)});
    const auto lock = m_backend->Lock();
    const uint64_t fence = m_backend->Submit();
    if (mode == EFlush::Finish || mode == EFlush::WaitForRead)
        m_backend->Wait(fence);
}

// Takes the mode as a plain number. Values from EFlush::Submit to EFlush::WaitForRead go through
// Flush, which relies on the enumerators between them being contiguous. Zero submits only pending
// work and reports no flush, and other numbers do nothing.
void AVirtualDevice::Submit(uint32_t mode) {
    if (mode >= static_cast<uint32_t>(EFlush::Submit) && mode <= static_cast<uint32_t>(EFlush::WaitForRead)) {
        Flush(static_cast<EFlush>(mode));
        return;
    }
    if (mode == 0) {
        const auto lock = m_backend->Lock();
        m_backend->SubmitPending();
    }
}

uint64_t AVirtualDevice::CurrentFence() const {
    const auto lock = m_backend->Lock();
    return m_backend->CurrentFence();
}

uint64_t AVirtualDevice::InsertFence() {
    const auto lock = m_backend->Lock();
    // The event carries the fence that is current before the submission, while the caller gets the
    // one that Submit returns. Both are read under one lock, so no other submission that takes it
    // can come between.
    Diagnostics::Report({EventKind::InsertFence, m_backend->CurrentFence()});
    return m_backend->Submit();
}

bool AVirtualDevice::IsFenceComplete(uint64_t fence) const {
    const auto lock = m_backend->Lock();
    return m_backend->IsCompleteAsSeen(fence);
}

void AVirtualDevice::WaitForFence(uint64_t fence) {
    Diagnostics::Report({EventKind::WaitForFence, fence});
    const auto lock = m_backend->Lock();
    m_backend->Wait(fence);
}

// Replaces all targets at once and resets the viewport and scissor to fit them, so a caller's own
// viewport has to be set afterwards.
void AVirtualDevice::SetTargets(std::span<const Ref<ATarget>> colorTargets, const Ref<ATarget>& depthTarget) {
    const auto isDepth = [](const Ref<ATarget>& target) { return IsDepthFormat(target->Description().format); };
    const auto lock = m_backend->Lock();
    // Extra targets are dropped without an error. BindTargets relies on this limit, since it fills
    // an array of fixed size.
    colorTargets = colorTargets.first(std::min(colorTargets.size(), kMaxColorTargets));
    m_colorTargets.clear();
    // An unsuitable target leaves an empty slot, so that later ones keep their index: colour,
    // depth, colour becomes colour, null, colour.
    for (const Ref<ATarget>& target : colorTargets)
        m_colorTargets.push_back(target && !isDepth(target) ? target : nullptr);
    m_depthTarget = depthTarget && isDepth(depthTarget) ? depthTarget : nullptr;
    ResetTargets();
}

std::size_t AVirtualDevice::ColorTargetCount() const {
    const auto lock = m_backend->Lock();
    return m_colorTargets.size();
}

Ref<ATarget> AVirtualDevice::ColorTarget(std::size_t index) const {
    const auto lock = m_backend->Lock();
    // Null stands both for an empty slot and for an index past the end.
    return index < m_colorTargets.size() ? m_colorTargets[index] : nullptr;
}

Ref<ATarget> AVirtualDevice::DepthTarget() const {
    const auto lock = m_backend->Lock();
    return m_depthTarget;
}

void AVirtualDevice::ResetTargets() {
    const auto lock = m_backend->Lock();
    // Only colour slot 0 is considered before the depth target. If slot 0 is empty, the size comes
    // from the depth target even when slot 1 is filled.
    const ATarget* first = !m_colorTargets.empty() && m_colorTargets[0] ? m_colorTargets[0].Get() : m_depthTarget.Get();
    // With neither target, the viewport and the scissor both stay unset.
    m_viewport.reset();
    if (first) {
        const SurfaceDesc& desc = first->Description();
        m_viewport = Box{0, 0, static_cast<float>(desc.width), static_cast<float>(desc.height)};
    }
    m_scissor = m_viewport;
    BindTargets();
}

// Takes no lock itself; the callers here already hold it.
void AVirtualDevice::BindTargets() {
    std::array<NativeTarget*, kMaxColorTargets> natives{};
    std::ranges::transform(m_colorTargets, natives.begin(),
                           [this](const Ref<ATarget>& target) { return NativeOf(target.Get(), *m_backend); });
    m_backend->BindTargets(std::span(natives).first(m_colorTargets.size()), NativeOf(m_depthTarget.Get(), *m_backend));
    m_backend->BindViewport(m_viewport);
    m_backend->BindScissor(m_scissor);
}

void AVirtualDevice::SetBlendState(const Ref<ABlendState>& state, uint32_t argument) {
    const auto lock = m_backend->Lock();
    m_blendState = state;
    // Kept only for DeviceAccess::Output, which reads it when no blend state is set; the backend
    // does not receive it here.
    m_blendArgument = argument;
    m_backend->BindBlendState(state.Get());
}

void AVirtualDevice::SetRasterizerState(const Ref<ARasterizerState>& state, uint32_t /*argument*/) {
    const auto lock = m_backend->Lock();
    m_rasterizerState = state;
    m_backend->BindRasterizerState(state.Get());
}

void AVirtualDevice::SetDepthStencilState(const Ref<ADepthStencilState>& state, uint32_t stencilReference) {
    const auto lock = m_backend->Lock();
    m_depthStencilState = state;
    // Only the low 8 bits are kept, so 256 becomes 0 and 511 becomes 255. The backend gets the
    // same reduced value.
    m_stencilReference = static_cast<uint8_t>(stencilReference);
    m_backend->BindDepthStencilState(state.Get(), m_stencilReference);
}

Ref<ABlendState> AVirtualDevice::BlendState() const {
    const auto lock = m_backend->Lock();
    return m_blendState;
}

Ref<ARasterizerState> AVirtualDevice::RasterizerState() const {
    const auto lock = m_backend->Lock();
    return m_rasterizerState;
}

Ref<ADepthStencilState> AVirtualDevice::DepthStencilState() const {
    const auto lock = m_backend->Lock();
    return m_depthStencilState;
}

bool AVirtualDevice::InterpolatesColors() const {
    const auto lock = m_backend->Lock();
    // Without a rasterizer state, colours are interpolated.
    return !m_rasterizerState || m_rasterizerState->smoothShading;
}

Ref<IRenderEffect> AVirtualDevice::ActiveEffect() const {
    const auto lock = m_backend->Lock();
    return m_activeEffect;
}

void AVirtualDevice::ActiveEffect(Ref<IRenderEffect> effect) {
    const auto lock = m_backend->Lock();
    m_activeEffect = std::move(effect);
}

// Gathers the recorded state for a draw. It takes no lock, although the setters change these
// members under one, so the caller should hold it. The native pointers are not owned and depend on
// the targets staying alive.
OutputState DeviceAccess::Output(const AVirtualDevice& device) {
    OutputState output;
    for (const Ref<ATarget>& target : device.m_colorTargets) {
        NativeTarget* native = NativeOf(target.Get(), *device.m_backend);
        // Empty slots are passed on as null with an unknown format, so that positions in both
        // lists match the slot numbers.
        output.colorTargets.push_back(native);
        output.colorFormats.push_back(native ? InfoOf(target->Description().format).native : DXGI_FORMAT_UNKNOWN);
        // The last target that has a native counterpart sets the sample count, and the depth
        // target below overrides the colour targets.
        if (native)
            output.sampleCount = target->Description().sampleCount;
    }
    output.depthTarget = NativeOf(device.m_depthTarget.Get(), *device.m_backend);
    if (output.depthTarget) {
        output.depthFormat = InfoOf(device.m_depthTarget->Description().format).native;
        output.sampleCount = device.m_depthTarget->Description().sampleCount;
    }
    output.viewport = device.m_viewport;
    output.scissor = device.m_scissor;
    // A state that is not set leaves the defaults of OutputState in place, here and for the two
    // states below.
    if (device.m_blendState)
        output.blend = *device.m_blendState;
    // The argument counts only without a blend state; a state that is set takes precedence over
    // it.
    output.unblended = !device.m_blendState && device.m_blendArgument == kDrawUnblended;
    if (device.m_rasterizerState)
        output.rasterizer = *device.m_rasterizerState;
    if (device.m_depthStencilState)
        output.depthStencil = *device.m_depthStencilState;
    output.stencilReference = device.m_stencilReference;
    return output;
}

std::optional<Box> AVirtualDevice::Viewport() const {
    const auto lock = m_backend->Lock();
    return m_viewport;
}

void AVirtualDevice::Viewport(const std::optional<Box>& box) {
    const auto lock = m_backend->Lock();
    m_viewport = box;
    m_backend->BindViewport(box);
}

std::optional<Box> AVirtualDevice::ScissorRect() const {
    const auto lock = m_backend->Lock();
    return m_scissor;
}

void AVirtualDevice::ScissorRect(const std::optional<Box>& box) {
    const auto lock = m_backend->Lock();
    m_scissor = box;
    m_backend->BindScissor(box);
}

void AVirtualDevice::Clear(const ClearValues& values) {
    // The oversized corner is clipped to each target's own size, so targets of different sizes are
    // all cleared completely.
    Clear({0, 0}, {INT32_MAX, INT32_MAX}, values);
}

void AVirtualDevice::Clear(Pixel topLeft, Pixel bottomRight, const ClearValues& values) {
    const auto lock = m_backend->Lock();
    if (m_backend->IsLost())
        return;

    // Clears one target, or does nothing when it has no native counterpart or the rectangle misses
    // it.
    const auto clear = [&](const Ref<ATarget>& target) {
        NativeTarget* native = NativeOf(target.Get(), *m_backend);
        const std::optional<RECT> region =
            native ? Intersect(topLeft, bottomRight, target->Description()) : std::nullopt;
        if (!region)
            return;
        // A null part stands for the whole surface. Otherwise the pointer refers to the local
        // region and is valid only during the call.
        const RECT* part = Covers(*region, target->Description()) ? nullptr : &*region;
        m_backend->Use(*native);
        if (IsDepthFormat(target->Description().format))
            m_backend->ClearDepthStencil(*native, part, values);
        else
            m_backend->ClearColor(*native, part, values.color);
    };
    if (values.Has(EClear::Color))
        std::ranges::for_each(m_colorTargets, clear);
    // One call serves depth and stencil together; the values tell the backend which of them to
    // clear.
    if (values.Has(EClear::Depth) || values.Has(EClear::Stencil))
        clear(m_depthTarget);
}

bool AVirtualDevice::CopyToPresentable(ATarget& source, APresentableTarget& destination) {
    const auto lock = m_backend->Lock();
    NativeTarget* from = NativeOf(&source, *m_backend);
    NativeTarget* to = NativeOf(&destination, *m_backend);
    // The source is compared through SingleSampled, so its sample count may differ from the
    // destination's, but the rest of the description must match.
    if (!from || !to || from == to || m_backend->IsLost() ||
        SingleSampled(source.Description()) != destination.Description())
        return false;
    m_backend->Use(*from);
    m_backend->Use(*to);
    m_backend->CopyTarget(*from, *to, source.Description());
    return true;
}

bool AVirtualDevice::CopyToTexture(ATarget& source, ATexture& destination) {
    // Only the Texture class can take the copy; another implementation of ATexture gives false.
    auto* texture = dynamic_cast<Texture*>(&destination);
    return texture && texture->CopyFrom(source);
}

// Answers whether the copy could be done and records nothing. The DirectX 11 and next-generation
// devices override it with CopyRasterRegionNow, which makes the same checks and then copies.
bool AVirtualDevice::CopyRasterRegion(ATarget& source, uint32_t sourceSubresource, RasterPoint minimum,
                                      RasterPoint maximum, ATarget& destination, uint32_t destinationSubresource,
                                      RasterPoint origin) {
    const auto lock = m_backend->Lock();
    if (Diagnostics::TakeRefusal(&Diagnostics::Faults::refusedRasterCopies))
        return false;
    return PlanRasterCopy(*m_backend, source, sourceSubresource, minimum, maximum, destination, destinationSubresource,
                          origin)
        .has_value();
}

bool AVirtualDevice::CopyRasterRegionNow(ATarget& source, uint32_t sourceSubresource, RasterPoint minimum,
                                         RasterPoint maximum, ATarget& destination, uint32_t destinationSubresource,
                                         RasterPoint origin) {
    const auto lock = m_backend->Lock();
    // The refusal is taken before the arguments are checked, so a call that would fail anyway uses
    // it up too.
    if (Diagnostics::TakeRefusal(&Diagnostics::Faults::refusedRasterCopies))
        return false;
    const std::optional<RasterCopy> copy = PlanRasterCopy(*m_backend, source, sourceSubresource, minimum, maximum,
                                                          destination, destinationSubresource, origin);
    if (!copy)
        return false;
    m_backend->Use(*copy->from);
    m_backend->Use(*copy->to);
    // A null region requests a whole copy, the only form that the plan allows for depth and
    // multisampled surfaces.
    m_backend->CopyRegion(*copy->from, copy->whole ? nullptr : &copy->region, *copy->to, {origin.x, origin.y});
    return true;
}

bool VirtualDeviceDx11::CopyRasterRegion(ATarget& source, uint32_t sourceSubresource, RasterPoint minimum,
                                         RasterPoint maximum, ATarget& destination, uint32_t destinationSubresource,
                                         RasterPoint origin) {
    return CopyRasterRegionNow(source, sourceSubresource, minimum, maximum, destination, destinationSubresource,
                               origin);
}

bool VirtualDeviceNextGen::CopyRasterRegion(ATarget& source, uint32_t sourceSubresource, RasterPoint minimum,
                                            RasterPoint maximum, ATarget& destination, uint32_t destinationSubresource,
                                            RasterPoint origin) {
    return CopyRasterRegionNow(source, sourceSubresource, minimum, maximum, destination, destinationSubresource,
                               origin);
}

void AVirtualDevice::BeginEvent(const Objects::KString& text) {
    const auto lock = m_backend->Lock();
    m_backend->BeginEvent(text);
}

void AVirtualDevice::EndEvent() {
    const auto lock = m_backend->Lock();
    m_backend->EndEvent();
}

void AVirtualDevice::SetMarker(const Objects::KString& text) {
    const auto lock = m_backend->Lock();
    m_backend->SetMarker(text);
}

void AVirtualDevice::Configure(const ACreationParameters& parameters) {
    const std::optional<int64_t> percent = parameters.GetAttachment(Objects::Intern(kReleaseGPUHeap));
    // Without the attachment nothing is released or reported, which differs from an explicit 0.
    if (!percent)
        return;
    // Clamped while still signed: -5 becomes 0 instead of wrapping to a huge unsigned number, and
    // 250 becomes 100.
    const auto bounded = static_cast<uint32_t>(std::clamp<int64_t>(*percent, 0, 100));
    Diagnostics::Report({EventKind::ReleaseHeap, bounded});
    const auto lock = m_backend->Lock();
    // Idle swap chains are released before the trim, so that it runs with them already gone.
    m_caches.Targets().ReleaseIdleSwapChains();
    m_backend->Trim(bounded);
}

void AVirtualDevice::ReleaseResources() {
    Objects::ObjModel::CountRelease();
    // The delegates run first, while the caches still count as valid and the targets are still
    // bound, so that they can let go of their own resources.
    m_releasingDelegates.Invoke(*this);
    m_caches.SetResourcesValid(false);
    Close();
}

void AVirtualDevice::RestoreResources() {
    // The reverse order of ReleaseResources: the caches must be valid again before the delegates
    // ask them for new resources.
    m_caches.SetResourcesValid(true);
    m_restoredDelegates.Invoke(*this);
}

// Drops the recorded targets and states, so the device no longer keeps them alive, and then waits
// for the current fence. The active effect stays until Shutdown.
void AVirtualDevice::Close() {
    const auto lock = m_backend->Lock();
    SetTargets({}, nullptr);
    SetBlendState(nullptr);
    SetRasterizerState(nullptr);
    SetDepthStencilState(nullptr);
    m_backend->Wait(m_backend->CurrentFence());
}

// Close comes first because its wait lets submitted work finish before the buffers and caches are
// emptied. The backend is marked last, after everything that may still need it.
void AVirtualDevice::Shutdown() {
    Close();
    ActiveEffect(nullptr);
    m_dynamicBuffers.clear();
    m_caches.Clear();
    m_backend->MarkShutDown();
}

}  // namespace QRN::Devices
