#include "driver/driver_core.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <span>
#include <utility>

#include "actions2d/action_frame.h"
#include "actions2d/arc_routing.h"
#include "actions2d/far_logical_strips.h"
#include "base/draw_thread_queue.h"
#include "driver/drawing_level.h"
#include "driver/option_table.h"
#include "engine/device_caps.h"
#include "hq2d/basic_builders.h"
#include "hq2d/builders.h"
#include "hq2d/renderer_set.h"

namespace Brivant::Graphics {
namespace {

/// Pixels a side of the targets of a window with no client area.
constexpr int32_t kSmallestDeviceSide = 1;
/// Pixels a side of the largest targets that a device makes.
constexpr auto kLargestDeviceSide = static_cast<int32_t>(Engine::BGDeviceCaps::kMaxTextureExtent);

/// A run of action records, both ends included.
struct RecordRange {
    int32_t first;
    int32_t last;
};

/// The records that the 2D device fills: triangles, polylines, markers, the polygon, ellipses and arcs, dots, images,
/// text, read-backs, window and background.
constexpr RecordRange k2DRecords[] = {{10, 24}, {30, 49}, {62, 62}, {66, 66}, {72, 72},   {79, 80},  {82, 82},
                                      {84, 87}, {90, 91}, {96, 96}, {98, 98}, {112, 112}, {114, 116}};

ZT_Int_Rectangle ToHost(const RMLogicalRect& rectangle) {
    return {rectangle.minX, rectangle.maxX, rectangle.minY, rectangle.maxY};
}

}  // namespace

void DoNothing() {}

Engine::BGColor ToColor(ZT_RGB32 color) {
    return {color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f};
}

bool CopyBox(Engine::BGDeviceInterface& device, Engine::BGDeviceResource* destination, IntPoint position,
             Engine::BGDeviceResource* source, const PixelBox& box) {
    const auto texel = [](int32_t x, int32_t y, uint32_t z) {
        return Engine::BGTexelPosition{static_cast<uint32_t>(x), static_cast<uint32_t>(y), z};
    };
    return box.IsEmpty() || device.CopyTexture(destination, 0, source, 0, texel(box.left, box.top, 0),
                                               texel(box.right, box.bottom, 1), texel(position.x, position.y, 0));
}

/// The bucket's own rendition, with the families that draw retained content among those brought up to date.
constexpr uint32_t kRetainedRenditionGroups = 4;

bool VX_Driver_Core::PrepareAdd(const ZT_Rendition& rendition, bool perVertexColors) {
    PrepareSectionForRetainedDrawing();
    const bool prepared = sync_clip_planes(rendition, nullptr, nullptr, perVertexColors);
    if (RMBucketManager* manager = m_retainMode.Manager())
        manager->renderMode = renderMode.Value();
    return prepared;
}

void VX_Driver_Core::SyncRendition(const ZT_Rendition& rendition) {
    PrepareSectionForRetainedDrawing();
    sync_rendition(rendition);
    if (RMBucketManager* manager = m_retainMode.Manager())
        manager->renderMode = renderMode.Value();
}

void VX_Driver_Core::ApplyBucketRendition(const ZT_Rendition& rendition) {
    call_stored_function(rendition, nullptr, kRetainedRenditionGroups);
}

void VX_Driver_Core::SetLogicalViewport(const RMLogicalRect& from, const RMLogicalRect& to) {
    get_device_viewport(ToHost(from), ToHost(to));
}

bool VX_Driver_Core::MapsBeyondTriangleReach(const RMLogicalRect& box) {
    if (!Global().IsHQ2DUsable() || !Mapping().ToWindow())
        return false;
    // The pipeline learns the window's size as a primitive begins. Until then the box may reach anywhere, and a draw at
    // once, which brings the state first, looks at each triangle.
    const std::array<float, 2>& size = Renderers().Context().values.screenSize;
    if (!(size[0] > 0 && size[1] > 0))
        return true;
    const ZT_DCI_Point corners[] = {
        {box.minX, box.minY, 0}, {box.minX, box.maxY, 0}, {box.maxX, box.minY, 0}, {box.maxX, box.maxY, 0}};
    std::array<ZT_Point_D, std::size(corners)> placed;
    return PlaceLogicalBeyondTriangleReach(*this, std::span<const ZT_DCI_Point>(corners), placed);
}

void VX_Driver_Core::DrawTrianglesAtOnce(const ZT_Rendition& rendition, const ZT_Rendition& queuing,
                                         std::span<const RMTriangle> triangles, bool perVertexColor, float depth) {
    if (!Global().IsHQ2DUsable())
        return;
    // The kept points are logical whatever the rendition says. A queued datum is drawn under the clip of the call that
    // queued it, which the driver took from that call's rendition: a bucket holds the data of adds under any clip. The
    // buckets draw in the render mode of the last draw by handle, which this one's state leaves as it found it.
    ZT_Rendition logical = rendition;
    logical.Detach().clip = queuing->clip;
    logical.set_integer_coordinates(true);
    RMBucketManager* manager = m_retainMode.Manager();
    const uint32_t bucketMode = manager ? manager->renderMode : 0;
    // The triangles go with the immediate batches, which a flush draws after the buckets: what the buckets hold was
    // queued before them and is drawn first, and they are drawn before anything queued after them. Translucent kept
    // strips blend in their order so, and opaque ones pass the depth test of their order.
    DrawQueuedRetainedContent();
    SyncRendition(logical);
    WithDrawingLevel(Configuration().level, [&]<class Tag>(Tag) {
        using Level = SharedLevel<Tag>;
        SyncDrawMode<Level>(logical);
        SyncDrawState<Level>(logical);
        for (const RMTriangle& triangle : triangles) {
            const ZT_DCI_Point points[] = {{triangle.corners[0].x, triangle.corners[0].y, 0},
                                           {triangle.corners[1].x, triangle.corners[1].y, 0},
                                           {triangle.corners[2].x, triangle.corners[2].y, 0}};
            if (!perVertexColor && logical.color() != triangle.colors[0])
                logical.set_color(triangle.colors[0]);
            BuildNearOrInPixels(*this, logical, 3, points, [&](const ZT_Rendition& drawn, const auto* at) {
                if (perVertexColor) {
                    if constexpr (kIsBasic<Level>)
                        HQ2D::HQBasicGouraudPolytriangle(*this, drawn, 3, at, triangle.colors.data(), depth);
                    else
                        HQ2D::HQBuildGouraudPolytriangle(*this, drawn, 3, at, triangle.colors.data(), depth);
                } else if constexpr (kIsBasic<Level>) {
                    HQ2D::HQBasicPolytriangle(*this, drawn, 3, at, depth);
                } else {
                    HQ2D::HQBuildPolytriangle(*this, drawn, 3, at, depth);
                }
            });
        }
    });
    flush(false);
    if (manager)
        manager->renderMode = bucketMode;
}

VX_Driver_Core::VX_Driver_Core() {
    RegisterDriverOptions(offered_options());
    RegisterDriverOptions(current_options());
}

VX_Driver_Core::~VX_Driver_Core() {
    // The renderers can outlive this driver, and must not call back into it.
    VX_Global_Core* global = VX_Global_Core::Current();
    if (global && global->Renderers().DrawHandle() == &m_drawHandle)
        global->Renderers().SetDrawHandle(nullptr);
}

void VX_Driver_Core::OfferRendererOptions() {
    ZT_Renderer_Options& offered = offered_renderer_options();
    offered.set_backing_store(false);
    offered.set_buffer_depth(24);
    offered.set_color_system(ZT_Color_System::TrueColor);
    offered.set_double_buffering(true);
    offered.set_pixel_aspect(1);
    offered.set_complex_clip_supported(true);
    offered.set_window_origin({m_window.origin.x, m_window.origin.y});
    offered.set_window_size({m_window.size.width, m_window.size.height});
}

void* VX_Driver_Core::LiveWindow(void* window) {
    return window && IsWindow(static_cast<HWND>(window)) ? window : nullptr;
}

bool VX_Driver_Core::WindowIsGone() const {
    return m_windowId && !IsWindow(static_cast<HWND>(m_windowId));
}

bool VX_Driver_Core::window_id_changed() {
    m_windowId = device_options().window_id;
    if (!m_windowId)
        m_windowId = create_dummy_view();
    return m_windowId != nullptr;
}

void VX_Driver_Core::resize(uint8_t&) {
    const ZT_Int_XY requested = OptionValue(current_options(), "Device Size").as_int_pair();
    const bool given = requested.x != 0 && requested.y != 0;
    const IntSize size = m_window.ScaleSize(given ? IntSize{requested.x, requested.y} : m_window.size);
    // A minimised window has no client area, and a wide window at a backing scale of 2 can reach past the largest
    // texture that a device makes. Each side of its targets is held between one pixel and that largest side: no target
    // can be made outside those, and a refused target would reset the device of every view of the process. A window
    // larger than its targets draws the part of its picture that they hold, from its top left corner.
    const auto side = [](int32_t pixels) { return std::clamp(pixels, kSmallestDeviceSide, kLargestDeviceSide); };
    m_window.deviceSize = {side(size.width), side(size.height)};
}

void VX_Driver_Core::reset() {
    GetDrawThreadQueue().StopDrawThread();
    Global().configuration.disabled = true;
    InstallNoOpActions();
    DeclareOptionNames(offered_options());
    DeclareOptionNames(current_options());
}

void VX_Driver_Core::InstallNoOpActions() {
    for (const RecordRange& range : k2DRecords) {
        for (int32_t record = range.first; record <= range.last; ++record)
            actions().bind(record, *this, &DoNothing);
    }
}

bool VX_Driver_Core::CheckDevice() {
    if (!VX_Global_Core::IsEnabled())
        return false;
    if (Global().IsDeviceUsable())
        return true;
    reset();
    return false;
}

void VX_Driver_Core::NoteOptionChanges(uint8_t changes) {
    if (changes & OptionChange::kWindow)
        m_dirty.Set(Dirty::Viewport);
    if (changes & OptionChange::kTransparency)
        m_dirty.Set(Dirty::TransparencyAllowed);
    if (changes & OptionChange::kTargets)
        m_dirty.Set(Dirty::Targets);
}

void VX_Driver_Core::ShutDownChangedLevel() {
    VX_Global_Core& global = Global();
    const RMRendererSet& renderers = global.Renderers();
    const bool changed = std::exchange(global.levelChanged, false);
    if (!changed && !(renderers.IsStarted() && !renderers.Serves(m_level->GetLevel())))
        return;

    // The renderers may have been started by another driver, at a level that this one has never run.
    HQDriver& previous = m_startedLevel ? *m_startedLevel : *m_level;
    // The 2D primitives of an open picture, this driver's or another's, wait in the renderers: that driver draws them,
    // at the level that took them, before the renderers go.
    if (VX_Driver_Core* open = OuterPicture())
        open->flush(true);
    if (HasOpenPicture())
        flush(true);
    global.ReleaseDriverTransparency(*this);
    DetachDrawHandle();
    previous.ReleaseTransparencyBuffers();
    previous.Shutdown();
    m_targetsStale = true;
}

void VX_Driver_Core::StartLevel(Engine::BGDeviceInterface* device) {
    m_level->Start(device);
    m_startedLevel = m_level;
    m_hq2dAvailable = Global().IsHQ2DUsable();
    if (m_hq2dAvailable)
        AttachDrawHandle();
    else
        DetachDrawHandle();
}

void VX_Driver_Core::AttachDrawHandle() {
    RMRendererSet& renderers = Global().Renderers();
    renderers.SetDrawHandle(&m_drawHandle);
    // The stencil pass binds this target beside the driver's depth buffer, so it has to be the driver's own.
    if (renderers.IsStarted())
        renderers.Set().SetStencilTarget(OutsideSectionClipMask());
    m_dirty.Set(kAllDirty);
}

void VX_Driver_Core::DetachDrawHandle() {
    m_dirty.Set(kAllDirty);
    Global().Renderers().SetDrawHandle(nullptr);
}

bool VX_Driver_Core::TakeOverRenderersFromAnother() {
    const RMRendererSet& renderers = Global().Renderers();
    if (!m_hq2dAvailable || !renderers.IsStarted())
        return false;
    // The context still holds the other driver's targets and constants, so its batches go where they belong. The
    // retained content that this driver queued before it lost the renderers would go there too: it waits for this
    // driver's next flush, which binds its own targets first.
    m_takingOverRenderers = true;
    flush(true);
    m_takingOverRenderers = false;
    AttachDrawHandle();
    return true;
}

VX_Driver_Core* VX_Driver_Core::OuterPicture() const {
    for (VX_Driver_Core* driver : Global().LiveDrivers()) {
        if (driver != this && driver->HasOpenPicture() && driver->IsEstablished())
            return driver;
    }
    return nullptr;
}

bool VX_Driver_Core::IsPictureSuspended() const {
    const VX_Driver_Core* bound = Global().TargetsBoundBy();
    return HasOpenPicture() && bound && bound != this && bound->HasOpenPicture();
}

void VX_Driver_Core::ResumePicture() {
    Global().NoteTargetsBoundBy(*this);
    TakeOverRenderers();
    if (m_level)
        m_level->BeginFrame();
    TakeUpSectionSetAside();
}

void VX_Driver_Core::CheckDeviceAndFlushGroups() {
    if (CheckDevice() && m_level)
        m_level->FlushGroups(HQ2D::kAllRenderers);
}

bool VX_Driver_Core::DrawArcAtOnce(const ZT_Rendition& rendition, const ZT_Rendition& queuing, const RMArc& kept) {
    if (!Global().IsHQ2DUsable())
        return false;
    // The kept points are logical whatever the rendition says, and a queued datum is drawn under the clip of the call
    // that queued it, as the triangles are.
    ZT_Rendition logical = rendition;
    logical.Detach().clip = queuing->clip;
    logical.set_integer_coordinates(true);
    const ZT_DCI_Point center{kept.center.x, kept.center.y, 0};
    const ZT_DCI_Point radii{kept.radii.x, kept.radii.y, 0};
    const std::optional<WindowArc> arc = WindowArc::Of(logical, Mapping(), ZD_Widen(center), ZD_Widen(radii),
                                                       kept.startAngle, kept.endAngle, kept.rotation);
    // The programs also cannot follow an ellipse whose axes the view turns, scaling its radii along the view's axes.
    if (!arc || !(arc->turnedByView || ReachesBeyondNarrowing(*this, ForPipelinePieces(logical, *arc))))
        return false;
    // What the buckets hold was queued before the arc and is drawn first; the arc goes with the immediate batches,
    // which are drawn before anything queued after it. The buckets draw in the render mode of the last draw by
    // handle, which the arc's own state leaves as it found it.
    RMBucketManager* manager = m_retainMode.Manager();
    const uint32_t bucketMode = manager ? manager->renderMode : 0;
    DrawQueuedRetainedContent();
    draw(ZT_Actions::EllipticalArcDCI, logical, center, radii, kept.startAngle, kept.endAngle, kept.rotation, nullptr);
    flush(false);
    if (manager)
        manager->renderMode = bucketMode;
    return true;
}

void VX_Driver_Core::DrawQueuedRetainedContent() {
    if (m_takingOverRenderers)
        return;
    if (RMBucketManager* manager = m_retainMode.Manager())
        manager->FlushFrame();
}

void VX_Driver_Core::FlushHQ() {
    DrawQueuedRetainedContent();
    const RMRendererSet& renderers = Global().Renderers();
    if (m_hq2dAvailable && renderers.IsStarted())
        renderers.Device().FlushCommands(false);
}

// The window action under a clip region

VX_Driver_Core::WindowPaint VX_Driver_Core::PaintOfWindow(const ZT_Rendition& view) {
    ZT_Rendition pen(*this);
    pen.set_clip_rectangle(view.clip_rectangle());
    pen.set_complex_clip(view.complex_clip());
    pen.set_clip_offset(view.clip_offset());
    pen.set_color(view.window_color().opaque());

    constexpr float kHalf = 0.5f;
    const ZT_Int_Rectangle& window = view.window_rectangle();
    const float left = float(window.left) - kHalf, right = float(window.right) + kHalf;
    const float bottom = float(window.bottom) - kHalf, top = float(window.top) + kHalf;
    return {std::move(pen), {{{left, bottom}, {right, bottom}, {left, top}, {right, top}}}};
}

void VX_Driver_Core::PaintWindowThroughPipeline(const WindowPaint& paint, StripAction drawStrip) {
    const DrawOrder drawOrder = std::exchange(m_drawOrder, {});
    Renderers().SetDepthIgnored(true);
    drawStrip(*this, paint.pen, static_cast<int>(paint.edges.size()), paint.edges.data());
    flush(true);
    Renderers().SetDepthIgnored(false);
    m_drawOrder = drawOrder;
}

}  // namespace Brivant::Graphics
