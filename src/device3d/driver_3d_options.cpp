// The 3D device's own options, and the commands behind them.
#include <d3d9.h>
#include <qrn/object_model.h>

#include "device3d/driver_3d.h"
#include "device3d/host_interface_3d.h"
#include "device3d/screen_copies.h"
#include "driver/option_table.h"

namespace Brivant::Graphics {

/// A command given a null driver does nothing.
struct VX_Driver::Commands {
    // The cast gives null both for a null device and for one that is not a VX_Driver, so a command
    // that tests this one result covers both cases.
    static VX_Driver* Of(ZT_Device_Data* device) { return dynamic_cast<VX_Driver*>(device); }

    /// Any driver's report: it needs only the driver core.
    static void Dump2DRetainModeCallback(ZT_Device_Data* device, FILE* stream) {
        if (!device || !stream)
            return;
        // A driver core without a bucket manager has nothing to report, and the stream is then
        // left untouched.
        if (RMBucketManager* manager = VX_Driver_Core::From(device)->RetainMode().Manager())
            manager->Dump(stream);
    }

    /// The host's glyph blit: the glyph's covered pixels as dots, in a copy of the host's colour.
    static void FreeTypeBlitGlyphFuncCallback(ZT_Renderer_Data& renderer, const ZT_Rendition& rendition,
                                              const ZT_Int_XY& position, const ZT_RGB32* color, int width, int height,
                                              int pitch, const uint8_t* coverage) {
        // There is no default ink here: without a colour the glyph is not drawn, whereas the
        // distance-field command below goes on without one.
        if (!color)
            return;
        const ZT_RGB32 ink = *color;
        // This cast is not checked, unlike the one in Of: the renderer must be a VX_Driver. The
        // colour is passed as the address of a local, good only until this call returns.
        static_cast<VX_Driver&>(renderer).BlitGlyphDots(rendition, position, &ink, width, height, pitch, coverage);
    }

    /// The host's distance-field glyph, in a copy of the host's colour; without a colour, in white.
    static void FreeTypeDistanceTransformFuncCallback(ZT_Renderer_Data& renderer, const ZT_Rendition& rendition,
                                                      const ZT_DCI_Point* corners, const ZT_RGB32* color, int width,
                                                      int height, int stride, uint32_t code, const uint8_t* bitmap) {
        // The default value only fills the local. When the host gives no colour, the driver is
        // handed null and not this address, so it can still tell that no colour was given.
        const ZT_RGB32 ink = color ? *color : ZT_RGB32{};
        static_cast<VX_Driver&>(renderer).DrawDistanceFieldGlyphs(rendition, corners, color ? &ink : nullptr, width,
                                                                  height, stride, code, bitmap);
    }

    // No lock is taken here, because the driver's SetViewport takes the frame mutex itself.
    static void SetViewportCallback(ZT_Device_Data* device, const VX_Viewport& viewport) {
        if (VX_Driver* driver = Of(device))
            driver->SetViewport(viewport);
    }

    static void SetDrawingIncrementallyCallback(ZT_Device_Data* device, bool on) {
        if (VX_Driver* driver = Of(device))
            driver->SetDrawingIncrementally(on);
    }

    static void ClearIncrementalRenderingCallback(ZT_Device_Data* device, const ZT_Rendition& rendition,
                                                  const ZT_Int_Rectangle& rectangle) {
        if (VX_Driver* driver = Of(device))
            driver->ClearIncrementalRegion(rendition, rectangle);
    }

    static void DrawIncrementalDataCallback(ZT_Device_Data* device, const ZT_Rendition& view) {
        if (VX_Driver* driver = Of(device)) {
            // The frame mutex is held for the whole draw, as the queues and render state it works
            // with are otherwise changed under the same mutex.
            const std::lock_guard lock(Global().frameMutex);
            driver->DrawIncrementalData(view.window_rectangle());
        }
    }

    // The opacity is stored as given, with no check of its range, and nothing is flushed or drawn
    // by the call.
    static void SetIncrementalOpacityCallback(ZT_Device_Data* device, float opacity) {
        if (VX_Driver* driver = Of(device))
            driver->m_incrementalOpacity = opacity;
    }

    static void SetIncrementalBlendColorCallback(ZT_Device_Data* device, const float (&color)[4]) {
        // The parameter's type admits only an array of exactly four floats, and to_array copies
        // them, so the host may reuse its own array at once.
        if (VX_Driver* driver = Of(device))
            driver->m_incrementalBlendColor = std::to_array(color);
    }

    static bool DrawRenderBufferCallback(ZT_Device_Data* device, const ZT_Rendition& rendition,
                                         const ZT_RenderBuffer& buffer) {
        VX_Driver* driver = Of(device);
        // The test of the driver comes first and cuts the expression short, so a null driver
        // answers false without a draw. The driver takes the buffer before the rendition, the
        // reverse of the command's own order.
        return driver && driver->DrawRenderBuffer(buffer, rendition);
    }

    static uint32_t DrawPointCloudCallback(ZT_Device_Data* device, const ZT_Rendition& rendition,
                                           const ZT_Point_Cloud& cloud, uint32_t flags) {
        VX_Driver* driver = Of(device);
        // The && binds tighter than the ?:, so the answer is 1 only when there is a driver and it
        // reports the cloud as drawn; a missing driver and a refused cloud both give 0.
        return driver && driver->DrawPointCloud(cloud, rendition, flags) ? 1 : 0;
    }

    static int32_t BeginConsolidationCallback(ZT_Device_Data* device) {
        if (VX_Driver* driver = Of(device))
            driver->m_consolidation.Begin();
        // The result is 0 with or without a driver, so the host cannot learn from it whether
        // consolidation has begun.
        return 0;
    }

    static int32_t EndConsolidationCallback(ZT_Device_Data* device) {
        if (VX_Driver* driver = Of(device))
            driver->m_consolidation.End();
        return 0;
    }

    static void SuspendConsolidationCallback(ZT_Device_Data* device) {
        if (VX_Driver* driver = Of(device))
            driver->m_consolidation.Suspend();
    }

    static void ResumeConsolidationCallback(ZT_Device_Data* device) {
        if (VX_Driver* driver = Of(device))
            driver->m_consolidation.Resume();
    }

    static void FlushConsolidationCallback(ZT_Device_Data* device) {
        if (VX_Driver* driver = Of(device))
            driver->m_consolidation.Flush();
    }

    // Tells the host whether the picture already held can still be relied on. Every condition must
    // hold at the moment of the call; nothing is cached, so a later change of the current driver
    // changes the answer.
    static bool ValidBackingStoreCallback(ZT_Device_Data* device) {
        const VX_Driver* driver = Of(device);
        // Drawing offscreen, drawing into a shadow map or a forced redraw each rule the stored
        // picture out, whatever the state of the device.
        if (!driver || driver->m_renderOffscreen || driver->m_shadowMapTarget || driver->m_forceRedraw)
            return false;
        // The record is shared between drivers, so this driver must be its current one: after
        // another driver has taken over, this one answers false even with a working device.
        return Record().currentDriver == driver && Record().engine && Global().IsDeviceUsable();
    }

    static void ZBufferWriteCallback(ZT_Device_Data* device, bool on) {
        if (VX_Driver* driver = Of(device)) {
            // The mutex is taken here for a change made directly to the record's render state. The
            // alpha test and depth comparison commands below leave the locking to the methods they
            // call.
            const std::lock_guard lock(Global().frameMutex);
            driver->ChangeRenderState(Record().renderState.depthWrite, on);
        }
    }

    static void AlphaTestCallback(ZT_Device_Data* device, bool on, int32_t comparison, float reference) {
        // SetAlphaTest flushes what is queued before it changes the context, and returns early
        // when nothing differs. A reference outside 0 to 1 is not stored: with 1.5, the switch and
        // the comparison are taken over and the earlier reference stays.
        if (VX_Driver* driver = Of(device))
            driver->SetAlphaTest(on, comparison, reference);
    }

    static void ZBufferTestCallback(ZT_Device_Data* device, int32_t comparison) {
        // The host's number is mapped to the engine's comparison first. Only if that differs from
        // the current one are the queued sets drawn, so that they keep the comparison they were
        // queued under.
        if (VX_Driver* driver = Of(device))
            driver->SetDepthCompareMode(comparison);
    }

    static void LineOffsetCallback(ZT_Device_Data* device, int32_t offset) {
        if (VX_Driver* driver = Of(device)) {
            const std::lock_guard lock(Global().frameMutex);
            driver->m_lineOffset = offset;
        }
    }

    // The result says whether this device offers preview effects, not whether the effect was
    // changed.
    static bool PreviewEffectCallback(ZT_Device_Data* device, int32_t effect) {
        // The host's number is the index into this array: 0 is None, 1 is TexturedEdge and 2 is
        // Wiggle. Changing the order changes what existing hosts ask for.
        constexpr std::array kEffects{PreviewEffect::None, PreviewEffect::TexturedEdge, PreviewEffect::Wiggle};
        VX_Driver* driver = Of(device);
        // Preview effects are offered on Direct3D 11 alone; on another kind of device the stored
        // effect is left as it is.
        if (!driver || Record().Kind() != DeviceKind::Direct3D11)
            return false;
        // A number outside the array, such as -1 or 3, keeps the current effect and still returns
        // true. Any effect other than None also makes ArcNeedsHost send arcs to the host.
        if (effect >= 0 && effect < std::ssize(kEffects))
            driver->m_previewEffect = kEffects[effect];
        return true;
    }

    // The device is tested first, so without one the answer is false. D3DPERF_GetStatus is nonzero
    // when a profiling tool such as PIX is attached.
    static bool DebuggerAttachedCallback() { return GetDeviceState() && D3DPERF_GetStatus() != 0; }

    static void DebuggerBeginEventCallback(const wchar_t* text) {
        // The text is copied into the posted function, which may run after the host's string is
        // gone. A null text becomes an empty name, since a wstring must not be built from a null
        // pointer.
        GetDeviceState().Post([name = std::wstring(text ? text : L"")](auto& engine) { engine.BeginEvent(name); });
    }

    static void DebuggerEndEventCallback() {
        // Nothing here counts open events, so the host must pair each end with a beginning.
        GetDeviceState().Post([](auto& engine) { engine.EndEvent(); });
    }

    static void DebuggerSetMarkerCallback(const wchar_t* text) {
        // The marker's text is copied for the same reason as an event's name.
        GetDeviceState().Post([name = std::wstring(text ? text : L"")](auto& engine) { engine.SetMarker(name); });
    }

    // The switch belongs to the object model and not to a driver, so no device is asked for.
    static void ErrorDialogEnabledCallback(bool on) { QRN::Objects::ObjModel::ErrorDialogEnabled(on); }

    // The pointer comes back untyped, and its caller has to know which graphics API the device was
    // made for. Without a device it is null.
    static void* GetGPUDeviceCallback() { return GetDeviceState() ? GetDeviceState()->NativeDevice() : nullptr; }

    static void GPUFlushCallback(bool flush) {
        // A false argument is a plain no-op; it does not cancel a flush requested before.
        if (flush)
            GetDeviceState().PostDrawCall(Devices::EFlush::Requested);
    }

    static void DebuggingParametersCallback(const ZT_Option_Table& parameters) {
        // The options are kept in the global object and so are not tied to one driver. Before that
        // object exists, the parameters are dropped.
        if (VX_Global* global = VX_Global::Current())
            global->options.set(parameters);
    }

    static const Devices::FrameData* GetCurrentFrameDataCallback(ZT_Device_Data* device) {
        VX_Driver* driver = Of(device);
        // A driver without an engine colour target has no frame data, and the host must expect
        // null.
        if (!driver || !driver->m_engineColor)
            return nullptr;
        // The work of all drivers is finished before the data is fetched, so that the host does
        // not read it while drawing is still under way. This makes the call a costly one.
        FinishAllWork();
        return driver->m_engineColor->GetFrameData();
    }

    /// A host may name no driver and still wait for the work of every driver to finish.
    static void VXFlushCallback(const ZT_Device_Handle* handle, bool wait) {
        // The flush comes before the wait, so that what this driver still has queued is submitted
        // and the wait covers it. It goes through the device's base class, so the device need not
        // be a VX_Driver.
        if (handle && handle->device)
            handle->device->flush(true);
        // This step does not depend on the handle: a null handle with wait set flushes no driver
        // but still waits, while a valid handle without wait only submits.
        if (wait && VX_Global::Current())
            FinishAllWork();
    }
};

// Fills the host's table with this driver's values and commands. Entries given as &kTrue or
// &kFalse hold the address of a flag, not its value. "Fast Buffer Copy" is settled here once, so a
// profiling tool attached later does not change it. "Driver THIS" is entered as a ZT_Device_Data*,
// the type that the commands receive and Of casts down again.
void VX_Driver::RegisterDriverCapabilities(ZT_Option_Table& table) {
    // A null command is one that this device does not offer; other null pointers are for the application to set.
    const ZT_Option vocabulary[] = {
        {"Driver Supports AntiAliasing", true},
        {"Driver Supports Phong", true},
        {"Driver Supports Compression", true},
        {"Driver Supports Shadows", true},
        {"Driver Supports Advanced Materials", true},
        {"Disable 3d", false},
        {"Fast Buffer Copy", D3DPERF_GetStatus() == 0},
        {"Software Emulation", false},
        {Options::Status.name, nullptr},
        {"Force Full Redraw", true},
        {"Force Redraw", nullptr},
        {"Device DPI", ZT_Int_XY{72, 72}},
        Offer(Options::SetViewport, Commands::SetViewportCallback),
        {"Save Image", nullptr},
        {"Unit Scale", 1.0},
        Offer(Options::DrawRenderBuffer, Commands::DrawRenderBufferCallback),
        Offer(Options::DrawPointCloud, Commands::DrawPointCloudCallback),
        Offer(Options::SetDrawingIncrementally, Commands::SetDrawingIncrementallyCallback),
        Offer(Options::ClearIncrementalRendering, Commands::ClearIncrementalRenderingCallback),
        Offer(Options::DrawIncrementalData, Commands::DrawIncrementalDataCallback),
        Offer(Options::SetIncrementalOpacity, Commands::SetIncrementalOpacityCallback),
        Offer(Options::SetIncrementalBlendColor, Commands::SetIncrementalBlendColorCallback),
        Offer(Options::BeginConsolidation, Commands::BeginConsolidationCallback),
        Offer(Options::EndConsolidation, Commands::EndConsolidationCallback),
        Offer(Options::SuspendConsolidation, Commands::SuspendConsolidationCallback),
        Offer(Options::ResumeConsolidation, Commands::ResumeConsolidationCallback),
        Offer(Options::FlushConsolidation, Commands::FlushConsolidationCallback),
        Offer(Options::BlitGlyph, Commands::FreeTypeBlitGlyphFuncCallback),
        Offer(Options::DistanceTransformGlyph, Commands::FreeTypeDistanceTransformFuncCallback),
        {"Disable Normalize", false},
        {"Local Viewpoint", false},
        {"Stereo Requested", false},
        Offer(Options::ValidBackingStore, Commands::ValidBackingStoreCallback),
        {"Use Texture Lists", true},
        {"Use Vertex Arrays", true},
        Offer(Options::ZBufferWrite, Commands::ZBufferWriteCallback),
        Offer(Options::AlphaTest, Commands::AlphaTestCallback),
        Offer(Options::ZBufferTest, Commands::ZBufferTestCallback),
        Offer(Options::LineOffset, Commands::LineOffsetCallback),
        {"Render Shadow Map Target", nullptr},
        {"Shadow Map Set", nullptr},
        {"Handedness Matrix Address", nullptr},
        {"Simultaneous Shadowmaps", 1},
        {"Clip Shadow Geometry", false},
        {"Render Offscreen", false},
        {"Offscreen Width", 0},
        {"Offscreen Height", 0},
        {"Plotting", false},
        {"Compress Textures", false},
        {"HW Gooch Enabled Address", &kTrue},
        {"HW Phong Enabled Address", &kTrue},
        {"PS3 Enabled Address", &kTrue},
        {"2D LongTerm Data", &kFalse},
        {"Use Draw Order Z Address", &kFalse},
        {"Card Supports No_Tiling", true},
        {"Full-Screen AntiAliasing", false},
        {"Premultiplied UV Data", &kTrue},
        {"Font Engine", nullptr},
        {"Card Supports Advanced Brivant Rendering", true},
        {"Card Supports AntiAliasing", true},
        {"Card Supports Advanced Materials", true},
        {"Card Supports Gooch Shader", true},
        {"Card Supports Phong Shader", true},
        {"Card Supports Shadow Mapping Shader", true},
        {"Card Supports Texture Compression", true},
        {"Shadow Mapping Quality", 2},
        {"Max Active Lights", 8},
        {"AAType", 0},
        Offer(Options::DebuggerAttached, Commands::DebuggerAttachedCallback),
        Offer(Options::DebuggerBeginEvent, Commands::DebuggerBeginEventCallback),
        Offer(Options::DebuggerEndEvent, Commands::DebuggerEndEventCallback),
        Offer(Options::DebuggerSetMarker, Commands::DebuggerSetMarkerCallback),
        {"ETW Event", nullptr},
        {"Driver THIS", static_cast<ZT_Device_Data*>(this)},
        Offer(Options::ErrorDialogEnabled, Commands::ErrorDialogEnabledCallback),
        Offer(Options::GetTargetFromImage, GetTargetFromImage),
        Offer(Options::GetGPUDevice, Commands::GetGPUDeviceCallback),
        Offer(Options::GPUFlush, Commands::GPUFlushCallback),
        {"DrawCall Begin", nullptr},
        {"DrawCall End", nullptr},
        {"Draw Begin", nullptr},
        {"Draw End", nullptr},
        Offer(Options::DebuggingParameters, Commands::DebuggingParametersCallback),
        Offer(Options::PreviewEffect, Commands::PreviewEffectCallback),
        Offer(Options::SetLogicalBound, SetLogicalBoundCallback),
        Offer(Options::Dump2DRetainMode, Commands::Dump2DRetainModeCallback),
        {"VX Shader Cache Path", ZT_String()},
        Offer(Options::GetCurrentFrameData, Commands::GetCurrentFrameDataCallback),
        Offer(Options::FlushAndWait, Commands::VXFlushCallback),
    };
    for (const ZT_Option& option : vocabulary)
        table.add(option);
}

// Enters names with null values only, which need no device. This list and the one in
// RegisterDriverCapabilities are kept by hand, so a command added there does not appear here by
// itself.
void VX_Driver::DeclareOptionNames(ZT_Option_Table& table) {
    // The names taken from Options follow a change made there; those spelled out as literals do
    // not and must be edited here as well.
    constexpr const char* kNames[] = {
        "Draw Render Buffer",
        "Draw Point Cloud",
        Options::SetDrawingIncrementally.name,
        Options::ClearIncrementalRendering.name,
        Options::DrawIncrementalData.name,
        Options::SetIncrementalOpacity.name,
        Options::SetIncrementalBlendColor.name,
        Options::BeginConsolidation.name,
        Options::EndConsolidation.name,
        Options::SuspendConsolidation.name,
        Options::ResumeConsolidation.name,
        "Flush Consolidation",
        Options::BlitGlyph.name,
        Options::DistanceTransformGlyph.name,
        Options::ValidBackingStore.name,
        Options::ZBufferWrite.name,
        Options::AlphaTest.name,
        Options::ZBufferTest.name,
        Options::LineOffset.name,
        Options::DebuggerAttached.name,
        Options::DebuggerBeginEvent.name,
        Options::DebuggerEndEvent.name,
        Options::DebuggerSetMarker.name,
        Options::ErrorDialogEnabled.name,
        Options::GetTargetFromImage.name,
        Options::GetGPUDevice.name,
        Options::GPUFlush.name,
        Options::FlushAndWait.name,
        Options::DebuggingParameters.name,
        Options::PreviewEffect.name,
        Options::SetLogicalBound.name,
        Options::Dump2DRetainMode.name,
    };
    for (const char* name : kNames)
        table.add({name, nullptr});
}

// Takes over the host's viewport in two parts: what must be stored at every call, and what is
// invalidated only when the driver's window rectangle really changes.
void VX_Driver::SetViewport(const VX_Viewport& viewport) {
    const std::lock_guard lock(Global().frameMutex);
    // A shadow map is drawn from its own corner.
    const ZT_Int_XY hostOrigin = m_shadowMapTarget ? ZT_Int_XY{} : viewport.hostOrigin;
    // With a shadow map target the origin stays at zero, so moving the viewport changes nothing in
    // the window rectangle and only a new size counts.
    const IntPoint origin = m_shadowMapTarget ? IntPoint{} : IntPoint{viewport.driverOrigin.x, viewport.driverOrigin.y};
    const IntSize size{viewport.size.x, viewport.size.y};

    // These four are stored before the comparison below, because they can change while the
    // rectangle stays the same. Moved after the early return, a new shadow map set or matrix at an
    // unchanged size would be missed.
    current_renderer_options().set_window_origin(hostOrigin);
    current_renderer_options().set_window_size(viewport.size);
    m_shadowMapSet = viewport.shadowMapSet;
    m_handednessMatrix = viewport.handednessMatrix;
    // Both origin and size must match to stop here. A window of 800 by 600 that moves from (0, 0)
    // to (10, 0) keeps its size but still goes on, since its origin differs.
    if (origin == m_window.origin && size == m_window.size)
        return;

    m_window.origin = origin;
    m_window.size = size;
    m_dirty.Set(Dirty::Viewport);
    // Clearing the stamp and marking the view dirty makes the next primitive apply its view anew,
    // even if its rendition is the one applied last.
    Record().viewStamp = 0;
    m_viewDirty = true;
    // The clip is relative to the window rectangle, and moves with it.
    m_clip.serial = 0;
    // The stencil clip is dropped together with the serial: sync_rendition takes a clip in again
    // when the rendition's serial differs from the stored one, and a stencil kept from before
    // would still describe the old rectangle.
    ForgetStencilClip();
}

}  // namespace Brivant::Graphics
