// The 3D device. It draws each picture into a colour and a depth target of the engine's, and shows it by copying that
// into a swap chain: the engine's, or on Direct3D 12 the device layer's.
//
//   driver_3d.cpp           construction, destruction, reset
//   driver_3d_options.cpp   the options and their commands
//   driver_3d_establish.cpp choosing the API, the window and the drawing level; reading the options
//   driver_3d_targets.cpp   device set-up; making, binding and releasing targets
//   driver_3d_frame.cpp     begin picture, end picture, update
//   driver_3d_state.cpp     flushes, render state and the choice between the drawing paths
//   driver_3d_clears.cpp    the window and background actions
//   driver_3d_reports.cpp   the statistics overlay, the frame-rate event and the benchmark log
#pragma once

#include <pal/views.h>
#include <qrn/matrix.h>
#include <zarvo/geometry3d.h>
#include <zarvo/texture.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "actions2d/logical_host_lines.h"
#include "base/guard_band.h"
#include "base/inline_buffer.h"
#include "base/restore_on_exit.h"
#include "base/standard_draw_table.h"
#include "batches/batch_driver.h"
#include "batches/fenced_ring.h"
#include "batches/pending_buffers.h"
#include "device3d/cached_geometry.h"
#include "device3d/consolidation.h"
#include "device3d/cutting_planes.h"
#include "device3d/driver_stats.h"
#include "device3d/engine_device.h"
#include "device3d/global.h"
#include "device3d/lights.h"
#include "device3d/ordered_views.h"
#include "device3d/unit_codes.h"
#include "driver/driver_core.h"
#include "effects/material.h"

class ZT_Point_Cloud;

namespace QRN::Devices {
class APointCloudRenderer;
}

namespace Brivant::Graphics {

namespace HQ2D {
struct HQImageSize;
}

class FontResource;
class VX_IncrementalTargets;
struct VX_PointCloudState;
struct VX_FontEngineHolder;
class VX_CachedData;
struct GlowPiece;
struct WindowArc;

/// Host thread only.
class VX_Driver final : public VX_Driver_Core, public BatchDriver {
public:
    /// With `test`, the driver that makes the process-wide state also takes a reference on the engine's globals.
    explicit VX_Driver(bool test);
    ~VX_Driver() override;

    // Establishing

    int32_t establish() override;
    bool window_id_changed() override;
    void resize(uint8_t& changes) override;
    bool options_changed(uint8_t& changes) override;
    void* create_dummy_view() override;
    bool select_device_api(const wchar_t* apiName) override;
    void reset() override;

    // The frame

    /// Takes the process's frame mutex, whatever else happens...
    void begin_picture() override;
    /// ...and gives it back.
    void end_picture() override;
    void SuspendPicture() override;
    void ResumePicture() override;
    void update(const ZT_Int_Rectangle& area) override;
    void after_update() override {}

    // The device and the targets

    bool setup_device(bool createDevice) override;
    bool create_screen_targets() override;
    /// The next picture makes the screen targets anew; the picture under way goes on into those it bound.
    void RemakeTargetsAtNextPicture() { m_targetsStale = true; }
    /// Mode 0 gives up the swap chain alone, on Direct3D 12, and the next update makes it again.
    void recreate_swap_chain(int32_t mode) override;
    bool create_offscreen_target(int32_t width, int32_t height) override;
    void release_offscreen_target() override;
    Engine::BGTexture* offscreen_depth() override { return m_offscreen.texture; }
    Engine::BGTarget* offscreen_target() override { return m_offscreen.wrapped; }
    Engine::BGTarget* OutsideSectionClipMask() override;
    void copy_region(const ZT_Int_XY& lower, const ZT_Int_XY& upper) override;
    void OrderDeviceLayerWork() override;
    void PrepareSectionForRetainedDrawing() override { ResumeSectionAfterCameraDrawing(); }
    /// Opens the texture that the NT handle shares and makes it the image's: the image's HQ draws then take it. False,
    /// with the image as it was, for a null handle and one that does not open.
    bool attach_image_handle(ZT_Shared_Image& image, void* handle) override;

    // Screen copies (screen_copies.cpp)

    /// Record 114: keeps the whole picture drawn so far, and hands out a one-pixel placeholder of format
    /// "StaticDepth" that brings it back when drawn. The output is released when the copy cannot be made.
    void CreateImageTarget(ZT_Shared_Image& image);
    /// Record 112: the pixels of the host rectangle with corners `a` and `b` into a new image of format "RGB32", or,
    /// for "DynamicColor" and "Any", into a target of this driver's that a one-pixel placeholder carries. Any other
    /// format, an empty rectangle, one too large for an image, and a copy that cannot be made release the output.
    void ReadColorImage(const ZT_DCI_Point& a, const ZT_DCI_Point& b, ZT_Raster_Format format, ZT_Shared_Image& image);
    /// The placeholders of read-backs that this driver made and the host still holds. Under the cache mutex.
    const std::set<ZT_Image_Data*>& ReadBackImages() const { return m_readBackImages; }

    /// Binds targets; unless `keepContents`, the depth and the stencil are cleared.
    void DrawToTarget(std::span<const Ref<Devices::ATarget>> colorTargets, const Ref<Devices::ATarget>& depthTarget,
                      bool keepContents);
    /// Binds the incremental layer while the host draws incrementally, made first when it has to be; otherwise, or
    /// when it cannot be made, the screen targets. Nothing when they are bound already.
    void RedrawIncremental();

    // The incremental layer (incremental_targets.h, actions/incremental_merge.cpp)

    /// Switches drawing into the incremental layer on or off; on binds the layer at once.
    void SetDrawingIncrementally(bool on);
    /// Clears the window rectangle (y up) of the layer to the rendition's colour and the far depth.
    void ClearIncrementalRegion(const ZT_Rendition& rendition, const ZT_Int_Rectangle& rectangle);
    /// Merges the layer into the screen targets inside the window rectangle (y up), at the incremental opacity and
    /// blend colour. Nothing while the layer holds nothing to merge.
    void DrawIncrementalData(const ZT_Int_Rectangle& window);
    /// One screen quad of the depth-merge material over `box` (device pixels, y down) of the bound target, which
    /// samples `color`, `depth` and `depthAfterClear` at each pixel; `pass` is one of `DepthMergePass`, which of the
    /// layer's pixels in `box` the quad merges.
    void EnqueueDepthMergeQuad(Devices::TextureInstance* color, Devices::TextureInstance* depth,
                               Devices::TextureInstance* depthAfterClear, const PixelBox& box, float pass);
    /// Draws the layer's depth values since its first depth clear over `box` into its first slot, sample by sample:
    /// the copy that the engine makes of part of a target only while it has one sample a pixel. Binds the layer's
    /// draw targets again.
    void CopyLayerDepthValuesBySamples(const PixelBox& box);
    /// Null until incremental drawing or a clear of the layer first needs it.
    const VX_IncrementalTargets* IncrementalTargets() const { return m_incremental.get(); }
    /// The layer has been bound since it was last emptied: it may hold something to merge.
    bool HoldsIncrementalLayer() const { return m_incrementalBound; }

    // Targets from the engine's cache; null when it refuses. Each goes back through `ReleaseTarget`.

    /// With the screen targets' sample count.
    Ref<Devices::ATarget> AcquirePresentTarget(IntSize size, Devices::EFormat format);
    /// In the screen format. After a refusal these two free GPU memory and ask once more.
    Ref<Devices::ATarget> ReleaseGPUHeapWithRetry(IntSize size);
    /// Of the model's format and sample count, at `size`.
    Ref<Devices::ATarget> AcquireTargetLike(const Devices::ATarget& model, IntSize size);
    /// Of `format`, and the model's sample count, at `size`.
    Ref<Devices::ATarget> AcquireTargetLike(const Devices::ATarget& model, IntSize size, Devices::EFormat format);
    static void ReleaseTarget(Ref<Devices::ATarget> target);
    /// Frees the GPU copies of host geometry (on Direct3D 12 only those of other drivers), takes the targets from the
    /// half of the other drivers that drew least recently, and trims the engine's heap.
    void ReleaseGPUHeap();
    void ReleaseGPUHeapForOwnSet() override { ReleaseGPUHeapKeeping(this); }
    /// `ReleaseGPUHeap`, with the copies of `keeper` kept, or none.
    void ReleaseGPUHeapKeeping(const VX_Driver* keeper);

    // Drawing state

    void flush(bool submit) override;
    void finish() override;
    void apply_dirty_state(uint32_t groups) override;
    void get_device_viewport(const ZT_Int_Rectangle& logical, const ZT_Int_Rectangle& mapped) override;
    void sync_rendition(const ZT_Rendition& rendition) override;
    /// Prepares the engine's state for a 2D primitive. False when the engine cannot draw with this rendition.
    bool sync_clip_planes(const ZT_Rendition& rendition, ZT_RGB32* color, uint32_t* flags, bool smoothShading) override;
    void call_stored_function(const ZT_Rendition& rendition, const void*, uint32_t groups) override;
    void dispatch_draw(const ZT_Rendition& rendition, int count, const ZT_DCI_Point* points,
                       const StandardDrawTable<ZT_DCI_Point>& table) override;
    void write_benchmark_log() override;
    /// The engine's viewport and scissor rectangle.
    void save_context_state() override;
    void restore_context_state() override;
    void draw_depth_pass() override;

    /// Draws the pending buffer sets among `sets`.
    void ApplyStateChanges(PendingBufferTable::Mask sets);
    void SetGlobalToggle(bool smoothShading);
    void SetGlobalStateWord(Devices::ECullMode cullMode);
    void SetAlphaTest(bool on, int32_t comparison, float reference);
    void SetDepthCompareMode(int32_t comparison);

    /// True when the host's mode keeps primitives off the 2D pipeline: outside Quib mode or without its draw-order
    /// byte, in long-term data that the per-pixel lists cannot take, or in a long-term section while no long-term
    /// data is drawn. Asked for every primitive.
    bool KeepsOffHQPath() const {
        if (!hostState.quibMode || !*m_hostFlags.drawOrder)
            return true;
        return m_drawingLongTermData ? !m_transparencyAllowed : hostState.longTermMode;
    }
    bool ArcNeedsHost(const ZT_Rendition& rendition, double radiusA, double radiusB, bool circular) const;
    static bool HasTranslucentColors(std::span<const ZT_RGB32> colors);

    /// A window rectangle, and the whole window, in device pixels.
    Rect4f GetViewportRect(const ZT_Int_Rectangle& rectangle) const;
    Rect4f GetViewportRectF() const { return m_window.Viewport(); }

    // The view: what the engine's draw context shows

    /// The logical-coordinate matrix and centre, as the programs of logical coordinates take them.
    struct LogicalProjection {
        std::array<float, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        IntPoint center;
    };

    /// Before each 2D primitive of the engine path: pixel drawing of the rendition's view.
    void UpdateViewMatrices(const ZT_Rendition& view);
    /// With `force`, for the stencil pass alone, which leaves the view stamp as it is.
    void SetPixelProjection(const ZT_Rendition& view, bool force);
    /// Before each 3D primitive: camera drawing of the rendition's view.
    void UpdateCameraView(const ZT_Rendition& view);
    /// Tells the engine that the view changed under it: the device closes its frame scope and opens it again, which
    /// submits what it has recorded and binds its targets, viewport and scissor anew.
    void PostViewChangeToEngine() const;
    /// In long-term data with per-pixel lists, the section's targets and lists in place of those the engine bound.
    /// After a camera's surfaces were drawn into the window, the section goes on over them. On Direct3D 12 the engine
    /// path's own primitives go into the window as those surfaces do, so there it leaves the section as it is.
    void BindSectionTargetsAfterViewChange();
    /// The section's targets and lists bound again, over what was drawn straight into the window since it last took
    /// the window in.
    void ResumeSectionOverWindowDrawing();
    /// Before a 2D primitive of the engine path in long-term data on Direct3D 12, where it draws straight into the
    /// window: what the section has drawn into its targets and lists since it was last composited goes into the
    /// window first, so that the primitive lies over it as the host drew them. A run of such primitives composites
    /// once, and none at all while the section has drawn nothing since.
    void CompositeSectionBeforeEngineDrawing();
    /// Before the first of a run of such primitives: the picture's depth is kept, while the window's is kept for a
    /// merge.
    void KeepPictureDepthForSectionRun();
    /// Puts the picture's depth back after such a run, once what the run queued is drawn; nothing outside a run.
    void EndSectionRunInWindowDepth();
    /// Before anything but a distance-field glyph draws into the section or reads it: a run of glyphs that set the
    /// section aside is drawn, and the section goes on over it. The scissor test that a run of glyphs switched off
    /// comes back too, once the run's queued glyphs are drawn without it.
    void ResumeSectionAfterGlyphs() {
        if (m_glyphsPastSection && !m_drawingGlyph)
            ResumeSectionPastGlyphs();
        if (m_scissorAfterGlyphs && !m_inGlyph)
            RestoreScissorAfterGlyphs();
    }
    /// Sets the scissor test back to what it was before a run of glyphs, drawing the run's queued glyphs first.
    void RestoreScissorAfterGlyphs();
    /// Takes up a section that a run of glyphs set aside, from within a glyph too.
    void ResumeSectionPastGlyphs();
    /// Within the drawing of one primitive whose effect writes nothing into the per-pixel lists (a distance-field
    /// glyph, a glow line or glow point): its own flushes keep a run past the section going, and what they draw of
    /// the run is drawn as outside the lists.
    struct PastSectionScope {
        VX_Driver& driver;
        const bool outer = std::exchange(driver.m_drawingGlyph, true);
        const bool outerPast = std::exchange(driver.m_glyphPastSection, driver.m_glyphsPastSection);
        ~PastSectionScope() {
            driver.m_drawingGlyph = outer;
            driver.m_glyphPastSection = outerPast;
        }
    };
    /// In a Direct3D 11 section, sets the section aside for a run straight into the window unless one has: its first
    /// primitive composites the section so far and has the engine bind the window. Answers whether what is drawn now
    /// goes past the section, its batches taken and drawn as outside the lists.
    bool BeginRunPastSection();
    /// Draws a glow line's or glow point's pieces (`draw`). In long-term data, where the glow effects write nothing
    /// into the per-pixel lists, they go straight into the window between what the section drew before and after
    /// them: on Direct3D 11 as a run past the section, as glyphs go; on Direct3D 12, where the engine path draws into
    /// the window, once what the section has drawn so far is composited.
    template <class Draw>
    void DrawGlowPastSection(Draw draw) {
        if (!IsDrawingLongTermData()) {
            draw();
            return;
        }
        PastSectionScope scope{*this};
        if (!SectionWritesFragmentLists())
            CompositeSectionBeforeEngineDrawing();
        BeginRunPastSection();
        draw();
    }
    /// Runs `draw`, a primitive's state sync and its drawing, where the primitive `glows` past a long-term section
    /// (`DrawGlowPastSection`): the sync too then belongs to the run past the section. A glow that the host hands over
    /// in many pieces (the segments of a line strip, dots one by one, an image's glowing dots) so keeps one run past
    /// the section going, composited once, where each piece's sync would take the section up again, to be set aside
    /// and composited again by the piece itself. What is drawn plain into the section syncs as anything else does.
    template <class Draw>
    void DrawGlowRun(bool glows, Draw draw) {
        if (!glows) {
            draw();
            return;
        }
        const PastSectionScope scope{*this};
        draw();
    }
    /// Whether a glow dot of `rendition` is drawn with its glow, which goes past a long-term section, rather than as a
    /// plain dot in the glow colour.
    bool GlowDotGlows(const ZT_Rendition& rendition);
    /// The glow effects can be drawn in long-term data: everywhere but where the section draws into the per-pixel
    /// lists and its targets are not the ones bound (the engine's clip pass, a bound long-term target).
    bool CanDrawGlowHere() const { return !SectionWritesFragmentLists() || CompositesAroundSurfaces(); }
    /// In long-term data with per-pixel lists, neither the engine's clip pass nor a long-term target holds the
    /// device's targets: a camera's surfaces, drawn into the window, find what the section has drawn so far composited
    /// beneath them, and the section goes on over them. On Direct3D 12 only the 2D pipeline draws into the lists.
    bool CompositesAroundSurfaces() const {
        return Configuration().UsesLinkedListTransparency() && IsDrawingLongTermData() && !m_engineClipPass &&
               !m_longTermTargetBound && m_colorTarget;
    }
    /// The section's targets and lists are what the engine path draws into, and it may bind them again.
    bool BindsSectionTargets() const { return WritesFragmentLists() && CompositesAroundSurfaces(); }
    /// The window's target, bound beside a section's targets, which have one sample a pixel; none when it has more,
    /// since Direct3D 11 binds no target at all beside targets of another count. Nothing draws into it there.
    Engine::BGTarget* WindowTargetBesideSection() const {
        return m_engineColor && m_engineColor->Description().sampleCount > 1 ? nullptr : m_colorTarget.Get();
    }
    /// Before a 2D primitive of the 2D pipeline or the retained mode: after a camera's surfaces drawn into the
    /// window, the section's targets and lists are bound again over them, and the next camera view is applied anew;
    /// after the engine path's primitives drawn into the window on Direct3D 12, the section goes on over them.
    void ResumeSectionAfterCameraDrawing() {
        ResumeSectionAfterGlyphs();
        if (m_sectionTargetsDisplaced) {
            ResumeSectionOverWindowDrawing();
            Record().viewStamp = 0;
        } else if (m_windowAheadOfSection) {
            ResumeSectionOverWindowDrawing();
        }
        m_sectionAheadOfWindow = true;
    }
    void ApplyViewport(const ZT_Rendition& view);
    /// Brings the scissor, the clip region and the depth steps to the view; `flushFirst` draws what is pending first.
    /// In draw order a used-up range of depths restarts with the background, unless `keepDepths`.
    void SyncViewClip(const ZT_Rendition& view, bool flushFirst, bool keepDepths = false);
    /// Once for each new clip of a pen: scissors the engine's draws to it (`ApplyClipScissor`). The 2D pipeline takes
    /// the same clip into its context through its own synchronisation.
    void SyncClipState(const ZT_Rendition& rendition) {
        if (rendition.clip_serial() != m_scissorClipSerial)
            ApplyClipScissor(rendition);
    }
    /// An offscreen picture holds the view's window sub-rectangle from the target's corner: the 2D pipeline is moved
    /// there as the engine path's world is, and a new place draws what was queued at the old one first.
    void PlacePipelineInTile(const ZT_Rendition& rendition);
    /// The window as the viewport of a pixel view takes it: on a logical-coordinate target, of the sub-rectangle's
    /// size.
    WindowGeometry ViewportWindow(const ZT_Rendition& view) const;
    LogicalProjection BuildPixelProjection() const;
    const LogicalProjection& LogicalCoordinateProjection() const { return m_logicalProjection; }
    /// Draws the view's clip region into the stencil for the engine's draws; null for no view, and no region.
    void ApplyComplexClip(const ZT_Rendition* view);
    /// While a region is drawn into the stencil the draws write it; otherwise they test it.
    void SetClipStencilWrite(bool write);
    /// Gives the draw context the rendition's cutting planes, or takes its planes away when it has none.
    void ApplyCuttingPlanes(const ZT_Rendition& rendition);
    /// A clip region applies to the current rendition.
    bool IsClipActive() const { return m_clipActive; }
    /// What the engine draws with for this driver; empty until the device is set up.
    const DrawContextPair& DrawContext() const { return m_drawContext; }
    DrawContextPair& DrawContext() { return m_drawContext; }
    /// The world matrix of the items drawn under the current view.
    const Ref<QRN::Objects::SharedMatrix>& WorldMatrix() const { return m_worldMatrix; }

    // Clears

    void DrawWindow(const ZT_Rendition& view);
    void DrawBackground(const ZT_Rendition& view);
    /// Before a clear of the window's colour or depth: the strips that consolidation holds are drawn first.
    void DrawHeldStripsBeforeClear();
    /// The whole of the bound targets; depth to 1, stencil to `stencil`.
    void ClearTargets(ClearFlags flags, const Devices::Color& color, uint8_t stencil = 0);
    void ClearWindowRect(const ZT_Rendition& view, ClearFlags flags, const Devices::Color& color);
    /// `box` is in target coordinates. One pixel short of the device on the right and at the bottom clears all of it.
    void ClearRect(const ZT_Rendition& view, ClearFlags flags, const PixelBox& box, const Devices::Color& color);

    // For the status commands

    /// Null stands for a flag that is always false. Answers the previous address.
    const bool* ExchangeDrawOrderFlag(const bool* flag);
    /// The depth clear that follows an exchange of the draw-order flag, when the engine device exists: after what was
    /// drawn before it, and a clear of the incremental layer's depth while that is bound.
    void ClearDepthAfterDrawOrderExchange();
    DriverStats& Stats() { return m_stats; }
    /// A host polymarker of `count` markers, counted as its action meets it, whichever way it is then drawn.
    void CountPolymarker(int count) {
        if (m_stats.timer.IsPresented()) {
            m_stats.counts.polymarkers.count += 1;
            m_stats.counts.polymarkers.points += std::max(count, 0);
        }
    }

    // Materials (driver_3d_materials.cpp)

    using SurfaceValues = Graphics::SurfaceValues;

    /// What the rendition's colour and surface material make of the surface values.
    static SurfaceValues MaterialValuesOf(const ZT_Rendition& rendition);
    /// Stores the rendition's surface values, drawing what is pending first when they differ from those stored.
    void SetMaterialValues(const ZT_Rendition& rendition) { StoreSurfaceValues(MaterialValuesOf(rendition)); }
    void StoreSurfaceValues(const SurfaceValues& values);

    // Lights (lights.cpp)

    /// The process's light instances kept for reuse (light_pool.h).
    class LightInstancePool;
    /// Makes the rendition's light list the driver's light passes of `groupSize` lights (`kLightsPerPass`, or
    /// `kLightsPerPixelPass` for lighting at every pixel). Nothing without a light list or an engine device, or when
    /// the passes are of that list and size already.
    void UpdateLights(const ZT_Rendition& rendition, uint32_t groupSize);
    /// Gives the lights of every pass back, and leaves no pass.
    void ReleaseLightInstances() { m_lightPasses.Release(); }
    const VX_LightPasses& LightPasses() const { return m_lightPasses; }

    // Host textures (host_textures.cpp)

    /// Makes the rendition's texture current for the textured draws that follow, when the GPU path can sample it.
    /// Otherwise no record stays current, the textured batches drawn first, and the answer is false.
    bool BindTextureForDraw(const ZT_Rendition& rendition, bool hasNormals);
    /// Whether the GPU path can draw the rendition's texture at all.
    bool TryBindRenditionTexture(const ZT_Rendition& rendition, bool hasNormals) const;
    /// Makes the rendition's texture the current record, making its engine texture when needed. True without a
    /// texture; false when its engine texture could not be made, the record being current all the same.
    bool BindHostTexture(const ZT_Rendition& rendition);
    /// Adopts the record's sampling and texture matrix and makes it current, drawing the textured batches first
    /// whenever what they sample changes. Null leaves no record current.
    void SetTextureTransform(VX_CachedTexture* record);
    /// A texture from the engine's cache at a size the device takes; null when even the smaller sizes are refused.
    Ref<Devices::ASimpleTexture> AcquireTexture(Devices::ETextureKind kind, uint32_t width, uint32_t height,
                                                Devices::EFormat format, bool mipmaps, Devices::EUsage usage,
                                                Devices::EAccess access);
    VX_CachedTexture* CurrentTextureRecord() const { return m_currentTexture; }
    /// Leaves no record current, the textured batches drawn first: what the next textured draw samples is bound anew.
    void DropTextureRecord();
    /// As a record lets go of its texture: when it is current, the batches are drawn and none stays current.
    void ForgetTextureRecord(const VX_CachedTexture& record);
    /// Before the host's thread writes the texels of a texture that earlier draws sampled: the draws queued with it
    /// are drawn, and on Direct3D 12, where the GPU reads the texture's own memory as it runs them, they are finished.
    void FinishSampling(const VX_CachedTexture& record);
    /// The driver's texture matrix, as the textured draws take it.
    const QRN::Objects::ADevMatrix& TextureMatrix() const { return m_textureMatrix; }
    /// For tests: the render texture's instances that queued draws may still sample.
    const FencedResourceRing& RenderTextureRing() const { return m_renderTextureRing; }
    /// For tests: the Direct3D 12 upload textures, by their size key (width << 32 | height).
    const auto& UploadTextureEntries() const { return m_uploadTextures; }

    // Point clouds (point_cloud.cpp)

    /// Draws the cloud through the engine's point-cloud module, with the caller's flags word (`PointCloudFlag`).
    /// False, for the host to draw it, under more cutting planes than the engine clips with.
    bool DrawPointCloud(const ZT_Point_Cloud& cloud, const ZT_Rendition& rendition, uint32_t flags);
    /// The draw itself, once the state is the cloud's.
    bool RenderPointCloud(const ZT_Point_Cloud& cloud, const ZT_Rendition& rendition, uint32_t flags);
    /// Null before the first point-cloud draw since the device was set up.
    const Devices::APointCloudRenderer* PointCloudRenderer() const;

    // Render buffers (render_buffer.cpp)

    /// Draws the host's render buffer from its GPU copy. False, for the host to draw it, under more cutting planes
    /// than the engine clips with, for a kind other than points, lines and triangles, for triangles without normals
    /// and for Gooch shading that the application does not allow.
    bool DrawRenderBuffer(const ZT_RenderBuffer& buffer, const ZT_Rendition& rendition);
    /// Draws the buffer's valid copy of its own, or makes one within the device's limits and draws it; otherwise
    /// copies the buffer into the shared batch of its material and answers that batch. `built` receives the copy.
    /// With more than one light pass, each chunk of a shared copy that the batch cannot hold whole is drawn in every
    /// pass as the batch fills; the caller draws the last chunk's further passes from the batch answered.
    VX_Buffers* CacheRenderBuffer(const ZT_RenderBuffer& buffer, const VertexOptions& options,
                                  VX_CachedData** built = nullptr, size_t lightPasses = 1);

    /// A new material of the kind, owned by the caller; null for a kind above 27 or one without a class here.
    std::unique_ptr<VX_Material> CreateMaterial(uint32_t kind);
    /// Deletes the slot materials and the fallback material, then the materials of every listed material cache, and
    /// empties the list. Other views take the cached materials too: where the device stays, `drawPending` has what
    /// their batches hold with them drawn first.
    void ReleaseDriverStateCaches(bool drawPending);
    /// Lets go of a material that is about to be deleted, such as one that a host material's cache made: each shared
    /// batch that draws with it forgets it, so that none is left pointing at it, after drawing what it holds where
    /// `drawPending` says so.
    void LetGoOfMaterial(const VX_Material& material, bool drawPending);
    /// Deletes the slot material of `kind` when it found no effect to draw with, so that its next use makes it, and
    /// looks for its effect, again. Such a material makes no batch, so nothing waits to be drawn with it.
    void ForgetUnusableMaterial(uint32_t kind);
    /// The basic material for host materials that cannot be translated: one for the driver, made on first use.
    VX_Material& FallbackMaterial();
    SurfaceValues& Surface() { return m_surface; }
    const SurfaceValues& SurfaceAttributes() const override { return m_surface; }
    ZebraValues& Zebra() { return m_zebra; }
    const ZebraValues& Zebra() const override { return m_zebra; }
    GoochValues& Gooch() { return m_gooch; }
    const GoochValues& Gooch() const override { return m_gooch; }
    /// While the driver draws into its incremental layer, the Simple materials write each pixel's depth into the
    /// layer's second target, and the Phong materials while the depth-write flag is set.
    bool DrawsIncrementally() const override { return m_drawsIncrementally; }
    void SetDrawsIncrementally(bool on) { m_drawsIncrementally = on; }
    /// While the incremental layer is bound the lit surfaces also write each pixel's depth into its second target, as
    /// every program drawing there does, for the layer's merge. Read as each batch is drawn, which may be after the
    /// host has set drawing incrementally off.
    bool DepthWriteFlag() const override { return m_depthWriteFlag || IsLayerBound(); }
    void SetDepthWriteFlag(bool on) { m_depthWriteFlag = on; }
    /// Text drawn with a face pattern other than solid is highlighted.
    bool TextHighlight() const override { return m_textHighlight; }
    bool PerVertexColors() const override { return m_perVertexColors; }
    /// The lit surfaces' materials take their vertex layout and the source of their diffuse colour from the flag as
    /// they are readied: on a change, what they hold readied under the other value is drawn first, and they are
    /// readied again for the next batch.
    void SetPerVertexColors(bool on);
    /// The application's bytes, read as bytes: any value but 0 is set.
    bool PremultipliedUV() const { return *m_hostFlags.premultipliedUV != 0; }
    bool PixelShader3Enabled() const { return *m_hostFlags.pixelShader3 != 0; }
    uint32_t UnitCode() const { return m_unitCode; }

    static VX_Global& Global() { return *VX_Global::Current(); }

    // What the batches and materials of the engine path see of the driver (driver_3d_batches.cpp)

    Devices::AVirtualDevice* EngineDevice() const override { return GetDeviceState().Get(); }
    Devices::TextureInstance* CurrentTexture() const override;
    bool CurrentTextureIsDecal() const override;
    /// The record's coordinate count: 3 for a texture looked up by direction, as a cube map is.
    uint32_t CurrentTextureCoordinateSource() const override;
    bool BlendEnabled() const override;
    bool ExchangeBlend(bool on) override;
    bool ExchangeWeightedBlend(bool on) override;
    uint8_t ExchangeFadingLevel(uint8_t level) override;
    bool ExchangeEdgeLead(bool lead) override;
    bool DrawsInDrawOrder() const override { return m_drawOrder.enabled; }
    bool AntiAliasing() const override { return antiAliasing; }
    FragmentFacts Fragments() const override;
    LogicalMapping2D LogicalCoordinates() const override;
    PendingBufferTable& BufferSets() override { return m_bufferSets; }
    VX_Material* Material(uint32_t kind) override;
    BatchFacts Facts() const override;
    VertexPlacement Placement() const override;
    void FlushBatches(PendingBufferTable::Mask sets) override { ApplyStateChanges(sets); }
    void FlushBuffers(VX_Buffers& set, bool flushOthers) override;
    void FlushHQBeforeBatch() override;
    IntSize DeviceSize() const override { return Window().deviceSize; }
    float LineThickness() const override { return current_renderer_options().line_thickness(); }
    float LowerDrawOrderDepth(float step) override { return m_drawOrder.depth -= step; }
    void StepPrimitiveDepth() override;
    bool SkipDashSteps(int32_t& count, const ZT_Vector_D& step, ZT_Point_D& position, double width, double height,
                       bool& on, bool& clipped) const override {
        return SkipDashStepsOutsideWindow(count, step, position, width, height, on, clipped);
    }
    Ref<Devices::ADrawContext> DrawThreadContext() const override;
    QRN::Objects::ADevMatrix WorldTransform() const override;
    void PostDrawStates() override;
    DrawTexture CurrentDrawTexture() override;
    Ref<Devices::GraphicScheme> CurrentLights() const override { return m_lightPasses.Current(); }
    Devices::Color ExtraColorAndAlpha() const override {
        return {m_extraColor[0], m_extraColor[1], m_extraColor[2], m_extraAlpha};
    }
    void OnDrawBegin() override;
    void OnDrawEnd() override;
    DrawCallHook DrawCallBeginHook() const override;
    DrawCallHook DrawCallEndHook() const override;
    /// Counted, as every figure of the overlay, only in pictures that are shown.
    void CountDrawCall() override {
        if (m_stats.timer.IsPresented())
            m_stats.counts.sharedDraws += 1;
    }
    bool AwaitDevice() override { return Global().AwaitDevice(); }
    DataTextureFormat DataTextures() const override {
        return {Record().Capabilities().dataTextureFormat, Record().Capabilities().dataTextureChannels};
    }

    // The engine path's bodies (device3d/actions/): 2D primitives drawn into the engine's batches, or handed to the
    // host's routine of their space when no writer takes them. Each returns at once while a shadow map is drawn.

    /// From this weight in pixels a line is wide.
    static constexpr int32_t kWideLineWeight = 2;

    /// How a body brings the shared render state to its primitive before it writes.
    enum class BlendRule : uint8_t {
        OneColor,   ///< Transparency switches blending on; otherwise blending stays as it was.
        ColorList,  ///< Blending is on exactly when the colours may be translucent.
        Keep,       ///< Glow geometry leaves blending alone.
    };
    struct PrimitiveSyncForm {
        BlendRule blend = BlendRule::OneColor;
        bool smoothShading = false;
        bool setsShading = true;  ///< False: the Gouraud-shading flag stays as it was.
        /// The primitive's colour list, which blends by its own alpha whatever the rendition says.
        std::span<const ZT_RGB32> ownColors{};
    };
    /// The render state, targets, draw order and view for one engine-path primitive.
    void SyncPrimitiveState(const ZT_Rendition& rendition, PrimitiveSyncForm form);
    /// One colour as the engine path draws it: opaque unless the rendition's transparency is on.
    static ZT_RGB32 OneColor(const ZT_Rendition& rendition, ZT_RGB32 color) { return rendition.effective(color); }

    /// The line-glow material can draw.
    bool AcquireLineGlowBatch();
    /// The point-glow material can draw.
    bool AcquirePointGlowBatch();
    /// One glow point of half size `halfSize`: a core in `color` within the glow colour, an instance of the point-glow
    /// batch, or a face-overlay square in the glow colour while instancing is off. With `plain`, a dot in the glow
    /// colour.
    void DrawTinyEllipse(const ZT_DCI_Point& point, const ZT_RGB32& color, const ZT_RGB32& glow, int32_t glowSize,
                         bool plain);
    /// A dot of a glow-kind rendition: a glow point of its glow width around a core in `color`, or a plain dot in its
    /// glow colour when it asks for no glow points or the point-glow material cannot draw.
    void DrawGlowDot(const ZT_Rendition& rendition, const ZT_DCI_Point& point, const ZT_RGB32& color);
    /// Record 79: a filled ellipse or sector. One of the glow kind is filled on the GPU, outside the long-term mode;
    /// every other is the host's.
    void DrawEllipse(const ZT_Rendition& rendition, const ZT_DCI_Point& center, const ZT_DCI_Point& radii, double start,
                     double end, double rotation, const ZT_RGB32* color);
    /// Whether the glow fill of an ellipse of `radii` is drawn as glow, which goes past a long-term section, rather
    /// than as a plain dot in the glow colour (a tiny one whose glow point cannot be drawn). A fill drawn through the
    /// host's and the driver's own actions goes past the section too: they take it up for themselves.
    bool EllipseFillGlows(const ZT_Glow& glow, const ZT_DCI_Point& radii);
    /// The glow fill of an ellipse grown by the glow width: a glow point when tiny, else its outline (with the centre
    /// for a sector) through `FillContour`.
    void DrawEllipticalArcFill(const ZT_Rendition& rendition, const ZT_DCI_Point& center, const ZT_DCI_Point& radii,
                               double start, double end, double rotation, const ZT_RGB32* color);
    /// The same with the centre and the radii in whole pixels held in doubles, as the view maps an ellipse in logical
    /// coordinates, which may lie beyond the integers.
    void DrawEllipticalArcFill(const ZT_Rendition& rendition, const ZT_Point_D& center, const ZT_Point_D& radii,
                               double start, double end, double rotation, const ZT_RGB32* color);
    /// Fills an ellipse grown to `grown` about `center` whose outline `arc`, from `start` to `end`, reaches far beyond
    /// the window: in `color` alone, as an outline of more than 64 points is, by its pieces in the band about the
    /// window, cut in double precision from an outline whose pieces near the window are made finer.
    void FillFarEllipse(const ZT_Rendition& rendition, const ZT_Point_D& center, const ZT_Point_D& grown, double start,
                        double end, double rotation, std::span<const ZT_Point_D> arc, bool full, const ZT_RGB32& color);
    /// Fills the convex outline `outline` by its pieces in the band about the window, in `color` alone.
    void FillFarContour(const ZT_Rendition& rendition, std::span<const ZT_Point_D> outline, const ZT_RGB32& color);
    /// Fills a convex outline around `center` as glow triangles of glow width `g` and half weight `h`; through the
    /// host's contour operations when a complex clip applies or the outline has more than 64 points.
    void FillContour(const ZT_Rendition& rendition, const ZT_DCI_Point& center, float g, float h, int count,
                     const ZT_DCI_Point* points, const ZT_RGB32& color, const GlowPiece& colorPair);
    /// The host's contour callbacks.
    static void DrawContourPolygon(int count, const ZT_Point* points, void* context);
    static void DrawContourTriangle(const ZT_Point& a, const ZT_Point& b, const ZT_Point& c, void* context);
    /// A strip of the glow kind, laid over the picture in the glow's fill colour.
    template <class P>
    void DrawFaceOverlay(int count, const P* points, const ZT_Rendition& rendition);
    /// The fading level of the glow batches' next geometry: the current rendition's, as the state sync stored it.
    int32_t GlowFadingLevel() const { return Record().renderState.fadingLevel; }
    /// Glow-kind dots and markers in pixels, after their state sync: glow points of the rendition's glow width around
    /// cores in `color`, or plain dots in its glow colour when it asks for no glow points or the point-glow material
    /// cannot draw.
    template <class P>
    void EnqueueGlowDots(const ZT_Rendition& rendition, int count, const P* points, const ZT_RGB32& color);
    /// Glow-kind dots and markers in logical coordinates, which the glow writers take for pixels: placed where the view
    /// maps them, as the glow lines are, and drawn there as dots in pixels are, under the blend rule of `form`.
    template <class P>
    void DrawLogicalGlowDots(const ZT_Rendition& rendition, PrimitiveSyncForm form, int count, const P* points,
                             const ZT_RGB32& color);
    /// A solid glow-kind line cut into glow pieces, in the first colour of `colors`: clipped against the device
    /// rectangle when `clipped`. From 32 points on, unless the load settings switch it off, it is simplified first;
    /// a colour list never is, so that no colour moves to another segment.
    template <class P>
    void DrawGlowPolyline(const ZT_Rendition& rendition, int count, const P* points, const ZT_RGB32* colors,
                          bool single, bool clipped);
    /// A one-colour glow line after its state sync: its glow pieces, or its dashes while the glow cannot draw.
    template <class P>
    void DrawGlowLine(const ZT_Rendition& rendition, int count, const P* points);

    template <class P>
    void DrawPolyline(const ZT_Rendition& rendition, int count, const P* points, const StandardDrawTable<P>& table);
    /// With `single`, `colors` holds one colour for the whole line; otherwise one for each point.
    template <class P>
    void DrawColorizedPolyline(const ZT_Rendition& rendition, int count, const P* points, const ZT_RGB32* colors,
                               bool single, const StandardDrawTable<P>& table);
    /// `table` is null for the 2DD space.
    template <class P>
    void DrawGouraudPolyline(const ZT_Rendition& rendition, int count, const P* points, const ZT_RGB32* colors,
                             const StandardDrawTable<P>* table);

    template <class P>
    void DrawPolytriangle(const ZT_Rendition& rendition, int count, const P* points, const StandardDrawTable<P>& table);
    template <class P>
    void DrawColorizedPolytriangle(const ZT_Rendition& rendition, int count, const P* points, const ZT_RGB32* colors,
                                   bool single, const StandardDrawTable<P>& table);
    /// `table` is null for the 2DD space.
    template <class P>
    void DrawGouraudPolytriangle(const ZT_Rendition& rendition, int count, const P* points, const ZT_RGB32* colors,
                                 const StandardDrawTable<P>* table);
    template <class P>
    void DrawTexturedPolytriangle(const ZT_Rendition& rendition, int count, const P* points, const ZT_RGB32* colors,
                                  const ZT_Parameter* parameters, int parameterWidth, const float* weights,
                                  const ZT_Vector* normals, const StandardDrawTable<P>& table);
    /// The textured body once the carrier's texture is bound for the draw and the state synced: the strip of `points`
    /// in the carrier's texture, or untextured when the engine cannot take it; `host` (normals) where the texture
    /// cannot be made current.
    template <class P, class Host>
    void DrawBoundTexturedStrip(const ZT_Rendition& carrier, int count, const P* points, const ZT_RGB32* colors,
                                const ZT_Parameter* parameters, const Host& host);

    /// A strip filled with the host's stipple in its colour and the rendition's second colour: drawn by the textured
    /// body with the stipple as a repeating texture, whose 8 texels repeat every 8 units. The first of `colors`, or
    /// the rendition's colour without any, is the pattern's colour, unless the host is drawing a 3D strip through
    /// this device (`currentStripColors`); the vertices take it with `single`, else their own.
    template <class P>
    void DrawTexturedTriangles(const ZT_Rendition& rendition, int count, const P* points, const ZT_RGB32* colors,
                               bool single, const StandardDrawTable<P>& table);
    /// The pattern texture of a stippled strip whose first colour is `color`: made current unless the current one was
    /// made of the same colours, mode and transparency. Its colour is that of the 3D strip that the host is drawing
    /// through this device, while it does (`currentStripColors`).
    const ZT_Texture& MakeFacePatternCurrent(const ZT_Rendition& rendition, ZT_RGB32 color);
    /// A stippled strip's rendition as the textured strip that draws it: solid faces, `texture` as its material and,
    /// in the pattern modes that leave the primitive's colour out, transparency on. The last one is kept for the next
    /// strip of the same rendition and texture, so that a run of strips copies the host's rendition once.
    const ZT_Rendition& PatternCarrier(const ZT_Rendition& rendition, const ZT_Texture& texture);
    /// Pattern modes 0 and 2 draw the pattern translucent, whatever the rendition says.
    static constexpr bool IsTranslucentPatternMode(int32_t mode) { return mode == 0 || mode == 2; }
    /// Makes the stipple in `color` and the rendition's second colour the current pattern texture. `color` leaves with
    /// the alpha it is drawn with: without transparency the second colour is opaque, and `color` is opaque in pattern
    /// mode 1 and clear in mode 0, so that only the second colour shows.
    void BindFaceTexture(const ZT_Rendition& rendition, ZT_RGB32& color);
    /// The pattern textures made so far, by their two colours (as drawn) in one word.
    using ImageTextureCache = std::map<uint64_t, ZT_Texture>;
    /// At most this many pattern textures are kept; the next one empties the cache first.
    static constexpr size_t kImageTextureLimit = 1024;
    /// The cached pattern texture of the two colours, made when there is none.
    static ZT_Texture GetImageTexture(ImageTextureCache& cache, ZT_RGB32 color, ZT_RGB32 second);
    /// The host's stipple as an 8 x 8 repeating texture: the second colour where a bit of the pattern is set.
    static ZT_Texture CreateSharedImage(ZT_RGB32 color, ZT_RGB32 second);
    static void ClearImageTextures(ImageTextureCache& cache) { cache.clear(); }
    const ImageTextureCache& ImageTextures() const { return m_imageTextures; }
    const ZT_Texture& CurrentPatternTexture() const { return m_patternTexture; }

    /// Whose colour a dot is drawn in: the pen's one colour, opaque unless the rendition's transparency is on, or one
    /// of a list of colours for each point, which keeps its own alpha whatever the rendition says.
    enum class DotColor { OfThePen, OfAList };
    /// One dot, in `color` or, when it is null, the rendition's; a plain one fills the pixel of `grid`.
    template <class P>
    void DrawDots(const ZT_Rendition& rendition, const P& point, const ZT_RGB32* color, DotGrid grid = DotGrid::Window,
                  DotColor kind = DotColor::OfThePen);
    /// Whether a pixel of a host image drawn as dots is a dot on each device pixel of its window pixel: where a window
    /// pixel is several, for an image in pixels. A glowing dot, whose glow covers them, and a logical one stay one.
    bool DotsEveryDevicePixel(const ZT_Rendition& rendition) const;
    /// Markers without a symbol, in the rendition's colour or in colours given.
    void DrawPolymarker(const ZT_Rendition& rendition, int count, const ZT_DCI_Point* points);
    void DrawColorizedPolymarker(const ZT_Rendition& rendition, int count, const ZT_DCI_Point* points,
                                 const ZT_RGB32* colors, bool single);
    /// The pixels of a bitmap glyph whose coverage passes the threshold, as dots from `position` (its top left pixel)
    /// one device pixel apart: `coverage` holds `height` rows of `width` bytes, `stride` bytes apart.
    void BlitGlyphDots(const ZT_Rendition& rendition, ZT_Int_XY position, const ZT_RGB32* color, int width, int height,
                       int stride, const uint8_t* coverage);
    /// One glyph of distance-field text: the bitmap of `code` (`height` rows of `width` bytes, `stride` bytes apart)
    /// is stored on the driver's font-map pages unless it is there, and its quad is queued on the text material with
    /// the page's part that holds it. `corners` are in strip order, the first at the bitmap's first row. A glyph that
    /// cannot be stored is not drawn.
    void DrawDistanceFieldGlyphs(const ZT_Rendition& rendition, const ZT_DCI_Point* corners, const ZT_RGB32* color,
                                 int width, int height, int stride, uint32_t code, const uint8_t* bitmap);

    /// What the glow-line simplification works on: it keeps the first and the last point, and every point at which
    /// the line bends from the last kept point by more than `threshold`, an area (the cross product of the two steps).
    template <class P>
    struct GlowSimplification {
        using Threshold = std::conditional_t<std::is_same_v<P, ZT_DCI_Point>, int32_t, decltype(P::x)>;
        P* output = nullptr;  ///< Room for `count` points.
        const P* input = nullptr;
        int32_t count = 0;  ///< 2 or more; left at count - 1.
        uint32_t kept = 0;
        Threshold threshold = 0;
    };
    /// Answers the points kept, as `kept` does.
    template <class P>
    static uint32_t SimplifyGlowPolyline(GlowSimplification<P>& line);
    /// The bend threshold of a glow line of `weight` pixels, for points of type P.
    template <class P>
    static typename GlowSimplification<P>::Threshold GlowThreshold(int32_t weight);

    /// Raised while a strip body has the host draw its primitive.
    bool IsHostFallbackRunning() const { return m_hostFallbackRunning; }

    // 3D geometry (geometry_actions.cpp): shells and strips drawn from GPU copies kept on the host's geometry, and
    // polylines and triangles through the batches. What the GPU path refuses goes to the host's routine.

    void draw_3d_shell(const ZT_Rendition& rendition, const ZT_Shell& shell);
    void draw_3d_tristrip(const ZT_Rendition& rendition, const ZT_Tristrip& strip);
    void draw_3d_linestrip(const ZT_Rendition& rendition, const ZT_Linestrip& strip);
    void draw_3d_polyline(const ZT_Rendition& rendition, const ZT_Point_Set& points);
    void draw_3d_polytriangle(const ZT_Rendition& rendition, const ZT_Point_Set& points);
    /// True when the GPU path took the primitive.
    bool DrawCachedShell(const ZT_Shell& shell, const ZT_Rendition& rendition);
    bool DrawCachedTristrip(const ZT_Tristrip& strip, const ZT_Rendition& rendition);
    void DrawCachedLineStrip(const ZT_Linestrip& strip, const VertexOptions& options);
    /// Validate or rebuild the copy, pack and draw it; the shared batch that took the geometry, or null when a copy of
    /// its own was drawn or nothing was packed.
    VX_Buffers* BuildCachedPolygonList(const ZT_Shell& shell, const VertexOptions& options);
    VX_Buffers* BuildCachedStripList(const ZT_Tristrip& strip, const VertexOptions& options);
    /// The copies whose buffers of their own this driver drew last.
    std::set<VX_CachedData*>& OwnedCopies() { return m_ownedCopies; }
    GeometryConsolidationManager& Consolidation() { return m_consolidation; }
    /// The colours of the strip that the host draws for a consolidated batch, while it does; null otherwise. The
    /// triangle actions that the host calls back then take their colour from the first.
    const ZT_RGB32* currentStripColors = nullptr;

    // Draw actions

    /// Told the name of each engine-path body and Fallback dispatcher that an action enters, with the point type and
    /// the address of the host routines' table that it is handed (null for those that take none). Those bodies and
    /// dispatchers draw nothing yet. For tests.
    using EngineBodyProbe = std::function<void(std::string_view body, std::string_view point, const void* table)>;
    EngineBodyProbe engineBodyProbe;

private:
    /// The actions of the Basic, Medium and Advanced sets, and of the Fallback set (device3d/actions/).
    template <class Level>
    friend class VX_ActionSet;
    friend class GeometryConsolidationManager;
    friend class VX_IncrementalTargets;
    friend class VX_FallbackActions;
    /// The functions that the options point to.
    struct Commands;
    class ScissorGuard;

    /// How the engine's projection was last set up.
    enum class Projection : uint32_t { Pixel = 0, Camera = 1, None = 2 };
    /// Numbered as the materials that draw them.
    enum class PreviewEffect : uint32_t { Wiggle = 20, TexturedEdge = 21, None = 29 };
    enum class LineAntiAliasing : uint32_t { Textured = 1, Instanced = 2 };

    static constexpr bool kTrue = true;
    static constexpr bool kFalse = false;
    static constexpr uint8_t kByteSet = 1;

    static VX_DeviceRecord& Record() { return Global().device; }
    /// The engine's device holder; an empty one while there is no process-wide state.
    static VX_EngineDeviceHolder& GetDeviceState();

    // driver_3d.cpp
    void ProbeCardCapabilities();
    static void OnDeviceReleasing(void* driver, Devices::AVirtualDevice&);
    static void OnDeviceRestored(void* driver, Devices::AVirtualDevice&);

    // driver_3d_options.cpp
    void RegisterDriverCapabilities(ZT_Option_Table& table);
    static void DeclareOptionNames(ZT_Option_Table& table);
    void SetViewport(const VX_Viewport& viewport);

    // driver_3d_establish.cpp
    template <class Level>
    int32_t StartDeviceHQ();
    bool SelectApiAndWaitForDevice();
    void* SelectDrawWindow(void* window);
    /// The dummy view that the driver draws into, while it still has the window's size; null otherwise.
    HWND KeptDummyView() const;
    /// Has the engine free some of the memory that it keeps for reuse, and with it the swap chains that drivers gave
    /// back, which it keeps for their windows' next drivers. A window of this driver's own has none: this comes before
    /// such a window goes, so that no swap chain outlives the window that it presents into.
    void ReleaseHeapKeptForWindows();
    void SetViewBackground(ZT_RGB32 color);
    /// Starts the level on the engine's device, first shutting down the renderers when the level changed or they run
    /// on another device.
    void StartLevelOnEngineDevice();
    /// Starts the renderers again on the engine's device when they run on another one, before this view draws.
    void BringRenderersToEngineDevice();
    void ReadGpuMemoryBudget(uint8_t& changes);
    void ReadAntiAliasingType();
    bool ReadStartupOptions();
    /// Samples a pixel of the screen targets that "Full-Screen AntiAliasing" asks for, where the device can have them.
    uint32_t RequestedSampleCount() const;
    bool EnsureStartupTargets();
    void ReadHostAddresses();
    void WriteCapabilities();

    // driver_3d_targets.cpp
    bool CreateDevice();
    void SetupShaderCache();
    /// Returns when the GPU has run everything that the device layer and the engine have been given.
    static void FinishAllWork();
    bool CreateScreenTargetsWithRetry();
    void RestoreCurrentDriver(VX_Driver* previousDriver);
    /// For targets of `size`, which the swap chain shows.
    bool CreatePresentableTarget(IntSize size);
    void CreateEnginePresentableTarget(IntSize size);
    Engine::GIAutoPtrT<Engine::BGTarget> CreateTargetWithRetry(const Engine::BGTargetDesc& description);
    template <class Acquire>
    auto AcquireWithRetry(Acquire acquire) -> decltype(acquire());
    void WrapScreenTargets();
    void BindDefaultStates();
    void ReleaseSwapChain();
    void ReleaseScreenTargets();
    void ReleaseDrawContext();
    bool HasScreenTargets() const;
    /// Holds each side of the device size to the largest target that the engine's device makes, which may be smaller
    /// than the largest of the device layer: a target it refuses would reset the device of every view. A view larger
    /// than its targets draws the part of its picture that they hold, from its top left corner.
    void HoldDeviceSizeToTheEngine();
    /// The screen targets, unless they are bound; a return from the long-term transparency section keeps their depth.
    void BindScreenTargets();
    bool HasSwapChain() const { return m_enginePresentable || m_presentableTarget; }
    static bool UsesDeviceLayerSwapChain();

    // driver_3d_frame.cpp
    bool RecreateScreenTargets();
    /// On Direct3D 11, makes the view's swap chain the one that the device draws through again before a picture, once
    /// after each time that the device layer's last swap chain on a device went.
    void DrawThroughOwnSwapChain();
    void Present();
    /// Both answer false when the device has been lost; a picture not `shown` is only paced.
    bool PresentThroughDeviceLayer(bool shown);
    bool PresentThroughEngine(bool shown);

    // driver_3d_state.cpp
    /// Draws what is pending before a field of the shared render state changes.
    template <class T>
    void ChangeRenderState(T& field, T value);
    /// The depth bias of what is drawn next: the fading level (taken into 0 to 255; a value outside that range differs
    /// from every stored level, and draws again each time) and whether a strip's edge pieces are drawn. Draws the
    /// batches that the bias concerns first when either changes.
    void ChangeDepthBias(int32_t fadingLevel, bool edgeLead);
    /// What must hold before the 2D pipeline draws for this driver. Asked for every primitive, so the usual answer,
    /// that all of it holds already, comes without a call. True when it had to bring something, which may have drawn.
    bool SyncFrameState() {
        if (HoldsRenderers() && !m_dirty.Has(kFrameDirty) && m_drawOrder.enabled == *m_hostFlags.drawOrder &&
            Record().renderState.depthTest)
            return false;
        BringFrameState();
        return true;
    }
    void BringFrameState();
    /// Draws what the engine path has queued before the 2D pipeline takes a primitive, under draw order: there the
    /// engine's batches are drawn after the pipeline's records, and only the depths keep the host's order, which they
    /// keep for opaque primitives alone. A translucent primitive of the pipeline, or a smooth one's edge, drawn over an
    /// earlier one of the engine path would find nothing beneath it yet, and the engine's fragments drawn after it fail
    /// the depth test there. Outside draw order the change of the depth test draws the queue then anyway. In a
    /// long-term section where the engine path writes into the section's lists and targets as the pipeline does
    /// (Direct3D 11), the lists sort translucent fragments alone, and an opaque one overwrites the targets as it is
    /// drawn: an opaque line of the engine path drawn after the pipeline's records came out over the pipeline's
    /// opaque strip drawn after it. Elsewhere in a section with lists the engine path draws into the window, around
    /// the section. Long-term data without the lists (the Basic and Medium levels) goes into the window on both paths,
    /// as outside it: there an engine primitive queued between two of the pipeline's was drawn after the second, and
    /// lost where that one covered it. True when it drew.
    bool DrawEngineQueueBeforePipeline() {
        if (!m_drawOrder.enabled || m_bufferSets.Pending() == 0 ||
            (Configuration().UsesLinkedListTransparency() && IsDrawingLongTermData() && !WritesFragmentLists()))
            return false;
        flush(false);
        return true;
    }
    /// The changes after which the incremental content is drawn again before the next primitive.
    static constexpr DirtyBits kFrameDirty =
        Dirty::TransparencyAllowed | Dirty::TransparencyTargets | Dirty::Targets | Dirty::LongTerm;
    void SyncDrawOrderFlag();
    void ClearClippingPlanes();
    void SetAntiAliasing(int32_t type);
    bool AntiAliasingReady() const;
    bool IsDrawingShadowMap() const;
    /// The host's "Render Shadow Map Target" object: the map being drawn; null outside a depth pass.
    const ZT_Shadow_Map* ShadowMapTarget() const;
    /// Makes the depth-map targets of the map being drawn and caches them on its image; false when either is refused,
    /// and then nothing is attached.
    bool RenderDepthMap();
    /// Binds the targets of the map being drawn, made first when its image has none, for the picture that begins.
    void UpdateDepthMap();
    /// The statistics overlay's view of every shadow map: thumbnails of the status command's size from the top
    /// right, in columns to the left; a negative size labels each with its light and size.
    void DrawShadowMapOverlay();
    bool ShadowMapIsPerspective() const override;
    bool ShadowMaps(ShadowMapFacts& facts) const override;

    // driver_3d_clears.cpp
    bool CanClear();
    /// Despite the name, true when clears go through the device layer instead of the engine.
    bool UsesEngineTargets() const;
    bool ClearsThroughDeviceLayer() const;
    /// Whether the incremental layer's targets are the ones bound.
    bool IsLayerBound() const;
    /// After the engine's colour clear of the bound layer, from `topLeft` up to `bottomRight` (outside).
    void ClearLayerDepthValues(ClearFlags flags, Devices::Pixel topLeft = {},
                               Devices::Pixel bottomRight = {INT32_MAX, INT32_MAX});
    /// A clear of the bound layer over `pixels`: what is drawn into the layer after a clear of its depth is merged in
    /// front of the picture.
    void NoteLayerClear(ClearFlags flags, const PixelBox& pixels);
    /// A primitive is about to be drawn into the layer, when it is bound.
    void NoteLayerDrawn();
    /// Binds the layer's colour, the depth values in use and its depth.
    void BindLayerDrawTargets();
    bool IsFullTargetRect(const ZT_Int_Rectangle& rectangle) const;
    void ApplyView(const ZT_Rendition& view);
    void ComputeViewport(const ZT_Rendition& view);
    void ApplyScissorRect(const ZT_Int_Rectangle& rectangle);
    /// The scissor of a pen's draws: its clip rectangle within its view's window sub-rectangle. A clip larger than the
    /// sub-rectangle leaves the sub-rectangle's.
    void ApplyClipScissor(const ZT_Rendition& rendition);
    /// The box of the window's target pixels, unscaled, as the scissor: the test is switched on and a new box drawn
    /// under after the pending work. False when the bound target is drawn unscissored.
    bool ApplyScissorBox(const PixelBox& box);
    /// After a bind that reset the engine's scissor: the next scissor is posted, even one of the box held before.
    void ForgetScissorBox();
    static void RestoreScissorBox();
    void BindScissorState(bool scissor);
    void FillWindow(const ZT_Rendition& view);
    void FillWindowOnEnginePath(const WindowPaint& paint);
    void ClearWindowPart(const ZT_Rendition& view, const Devices::Color& color);
    /// The depth of the view's part of the target, or of all of it where the view covers it or it is not the window.
    void ClearViewDepth(const ZT_Rendition& view);
    void ClearBackgroundPart(const ZT_Rendition& view);
    void ClearRegionThroughDeviceLayer(ClearFlags flags, const PixelBox& pixels, const Devices::Color& color);
    static void SyncDrawThread();

    // driver_3d_view.cpp
    void PostProjMatrix(Ref<QRN::Objects::SharedMatrix> matrix);
    void PostViewMatrix(Ref<QRN::Objects::SharedMatrix> matrix);
    /// Becomes `kind` when the stamp applies, and none otherwise; stays as it is when it is `kind` already.
    void SetProjectionKind(Projection kind, bool stampApplies);
    void SetLogicalOffsets();
    bool PixelViewChanged(const ZT_Rendition& view) const;
    /// Whether the view's clip region is not where the engine's draws look for it.
    bool LostViewClip(const ZT_Rendition& view) const;
    /// Has the next view update apply the view and its region again when the region has been lost.
    void ForgetViewWhenClipLost(const ZT_Rendition& view);
    bool TakesHQClipPass() const;
    /// Draws the region into the stencil through the batches, which then pass only inside it.
    void DrawEngineStencilClip(const ZT_Rendition& view, const ZT_Contour_Set& region);
    /// Draws a clip region into the stencil of the incremental layer's depth, which the engine has bound, in a
    /// transparency section whose own targets the device layer binds.
    void DrawRegionIntoLayerStencil(const ZT_Contour_Set& region);
    /// The region's triangulation hands each triangle here.
    static void EnqueueStencilTriangle(const ZT_Point& a, const ZT_Point& b, const ZT_Point& c, void* driver);
    /// Switches the draw context's alpha test, drawing what is pending first.
    void SetAlphaTestEnabled(bool on);

    // driver_3d_reports.cpp
    /// Over the picture of the window whose top left pixel is `topLeft`, in window coordinates.
    void DrawStatsOverlay(ZT_Int_XY topLeft);
    void WriteFrameRateEvent() const;

    // actions/installers.cpp

    /// The level's primitive records, then those that every level shares.
    template <class Level>
    void InstallDrawActions();
    /// The records of the primitives, of the level's own set.
    template <class Level>
    void InstallHQDrawActions();
    /// The shell, strip, polyline and polytriangle records of every level, which an establish writes unless the host
    /// has "Disable 3d" on.
    void Install3DActions();

    // actions/engine_entries.cpp: each engine-path body tells the probe that it was entered. The polyline, strip, dot
    // and marker bodies are declared with the public ones above.

    void EnterEngineBody(std::string_view body, std::string_view point, const void* table) const;

    // image_draw.cpp: raster images as textured quads.

    /// The image bound last on the 2D pipeline, whose pixels fill the top left corner of a texture of `texture` texels,
    /// as one quad over the pixels from `start` (top left) to `end` (bottom right). With `forceSwap`, red and blue are
    /// exchanged whatever the device's texture format.
    template <class Level>
    void BlitImage(const ZT_Rendition& rendition, const ZT_DCI_Point& start, const ZT_DCI_Point& end,
                   HQ2D::HQImageSize texture, bool forceSwap);
    /// The host's images (records 90 and 91): the 2DI one goes to the host's routine when it lies partly outside the
    /// clip rectangle and has no texture of its own ready, else as the DCI one does. An image that wants a texture of
    /// its own is drawn by the 2D pipeline when it is open and by the engine path otherwise; any other by the host.
    void Draw2DIImage(const ZT_Rendition& rendition, ZT_DCI_Point position, const ZT_Shared_Image& image);
    void DrawDCIImage(const ZT_Rendition& rendition, const ZT_DCI_Point& position, const ZT_Shared_Image& image);
    /// The image's own texture is made, and the 2D pipeline would draw it.
    bool IsHQImageReady(const ZT_Image_Data& image) const;
    template <class Level>
    void DrawCacheableImage(const ZT_Rendition& rendition, const ZT_DCI_Point& start, const ZT_DCI_Point& end,
                            const ZT_Shared_Image& image);
    /// The engine path's quad of the pixels from `start` (top left) to `end`, rows `rowStride` bytes apart either way
    /// (`HQ2D::HostRow`), through the textured triangle batch. While the host draws a triangle primitive for the driver
    /// it is drawn as dots.
    void DrawImageTexture(const ZT_Rendition& rendition, const ZT_DCI_Point& start, const ZT_DCI_Point& end,
                          int32_t rowStride, const void* pixels);
    /// One row of an image as dots, from `start` to `end.x`, the depth running from `start.z` to `end.z`; a pixel of
    /// alpha 0 is skipped under `skipTransparent`. Without pixels the dots are in the rendition's colour. The dots of a
    /// glow-kind rendition glow.
    void DrawImageDots(const ZT_Rendition& rendition, const ZT_DCI_Point& start, const ZT_DCI_Point& end,
                       const uint32_t* pixels, bool skipTransparent);
    /// On Direct3D 12: a texture of `width` x `height` texels (powers of two, at least 64) that no queued draw still
    /// samples, for the next image of that size. Null when the device makes none.
    Ref<Devices::ASimpleTexture> AcquireUploadTexture(uint32_t width, uint32_t height);
    /// The Direct3D 12 upload textures of one size: the one drawn with last, and those drawn with before.
    struct UploadTextures {
        Ref<Devices::ASimpleTexture> current;
        DeviceSyncCall ring;
    };
    /// FNV-1a over the eight bytes of a size key, least significant first.
    struct UploadKeyHash {
        size_t operator()(uint64_t key) const;
    };
    std::unordered_map<uint64_t, UploadTextures, UploadKeyHash> m_uploadTextures;

    // actions/fill_strips.cpp: filled shapes as strips.

    /// Whether the polygon can be drawn as one strip: convex, of three points or more, its faces solid or stippled.
    static bool IsStripPolygon(const ZT_Rendition& rendition, int count, const ZT_Point* points);
    /// A convex polygon with solid or stippled faces becomes one strip for the Fallback strip dispatchers; the host
    /// draws any other.
    void DrawPolygon(const ZT_Rendition& rendition, int count, const ZT_Point* points, const ZT_RGB32* color);

    // actions/fallback_dispatch.cpp: the Fallback level's choice, per primitive, between the 2D pipeline (while the
    // host's Quib mode and draw order open the gate) and the engine path.

    /// The 2D pipeline ready and the gate open, the draw mode refreshed for this rendition first.
    bool OpensFallbackGate(const ZT_Rendition& rendition);
    /// Before a primitive of the 2D pipeline: the section goes on over a camera's surfaces, and the frame state holds.
    /// `ownColors` are the primitive's colours, which the 2D pipeline blends by their own alpha whatever the pen.
    void EnterFallbackHQPath(const ZT_Rendition& rendition, std::span<const ZT_RGB32> ownColors = {}) {
        // The strips that consolidation holds lie under a translucent primitive, which blends over them: translucent
        // by its pen or by its own colours.
        m_consolidation.FlushBeforeTranslucent(rendition, ownColors);
        ResumeSectionAfterCameraDrawing();
        SyncFrameState();
        PlacePipelineInTile(rendition);
        DrawEngineQueueBeforePipeline();
    }
    template <class P>
    void DispatchPolyline(const ZT_Rendition& rendition, int count, const P* points, const StandardDrawTable<P>& table);
    template <class P>
    void DispatchPolytriangle(const ZT_Rendition& rendition, int count, const P* points,
                              const StandardDrawTable<P>& table);
    template <class P>
    void DispatchColorizedPolytriangle(const ZT_Rendition& rendition, int count, const P* points,
                                       const ZT_RGB32* colors, bool single, const StandardDrawTable<P>& table);
    template <class P>
    void DispatchGouraudPolytriangle(const ZT_Rendition& rendition, int count, const P* points, const ZT_RGB32* colors,
                                     const StandardDrawTable<P>& table);
    /// `count` dots, each in its own colour unless `single`; the rendition's colour when `colors` is null.
    template <class P>
    void DispatchDot(const ZT_Rendition& rendition, const P* points, int count, const ZT_RGB32* colors, bool single);
    /// The host draws the arcs that the configuration keeps off the 2D pipeline, and those it draws badly.
    template <class P>
    void DispatchEllipticalArc(const ZT_Rendition& rendition, const P& center, const P& radii, double start, double end,
                               double rotation, const ZT_RGB32* color, const StandardDrawTable<P>& table);

    // Screen copies (screen_copies.cpp)

    friend class ImageDataCache;
    /// The target that the driver draws into now: a layer's or a map's while it draws one, else the screen's.
    Ref<Devices::ATarget> CurrentEngineTarget() const;
    /// Format "StaticDepth": the picture kept by the image target, while the window keeps its size.
    void RestoreSavedScreen();
    /// Format "DynamicColor": the region that the placeholder carries, at `position`, within the clip's size.
    void RestoreReadBackRegion(const ZT_Rendition& rendition, const ZT_DCI_Point& position, ZT_Image_Data& image);
    /// Between "BeginCopyQuibLongTermImage" and its end, with per-pixel lists: a region drawn back is the background
    /// of the next transparency section rather than a part of the screen.
    bool IsCopyingLongTermImage() const;
    /// The region into the section's colour target, with the farthest depth beneath it. False when the section has
    /// no targets or a copy cannot be made.
    bool RestoreIntoSectionTargets(const Ref<Devices::ATarget>& region, const RegionCopy& copy);
    /// Copies the target pixels of `region` (window coordinates) into the region of the output's placeholder, or of a
    /// new one. False, with nothing attached and the output as it was, when the copy cannot be made.
    bool SaveReadBackRegion(const ZT_Int_Rectangle& region, IntSize size, ZT_Shared_Image& image);
    /// The output becomes an image of `size` pixels from device pixel `corner` on; zeros outside the target.
    void ReadTargetPixels(const Devices::ATarget& target, IntPoint corner, IntSize size, ZT_Shared_Image& image);
    /// The engine's region copy: with the draw thread on, checked at once and posted; otherwise made at once. False
    /// when it cannot be made.
    static bool CopyRasterTask(Devices::AVirtualDevice& device, const Ref<Devices::ATarget>& source,
                               const PixelBox& box, const Ref<Devices::ATarget>& destination, IntPoint origin);
    /// A whole target into another of its size and format.
    static bool PostTargetCopy(const Ref<Devices::ATarget>& source, const Ref<Devices::ATarget>& destination);
    /// Ends the device's frame for a copy and opens it again after, when it was open; within a section of the
    /// per-pixel lists, its targets and lists then go back in place of the window's, which the engine binds as its
    /// frame opens.
    template <class Copy>
    auto OutsideDeviceFrame(Copy copy) -> decltype(copy());
    /// Lets go of the placeholders that the host still holds, as the driver goes.
    void InvalidateReadBackImages();

    struct {
        Ref<Devices::ATarget> target;
        IntSize size;  ///< The device size that it was made for.
    } m_savedScreen;
    /// On Direct3D 12 the engine path draws a long-term section's 2D primitives straight into the window, and orders
    /// them across their batches by the window's depth; their depths belong to the section, which Direct3D 11 keeps in
    /// a depth buffer of its own. While the window's depth is kept for a merge of the incremental layer, the picture's
    /// depth (and stencil) is copied here as such a run begins, and put back as it ends: before whatever meets the
    /// picture's depth (a camera's surfaces, a glyph or a glow, the merge, a depth clear) and at the section's end.
    Ref<Devices::ATarget> m_depthBeforeSectionRun;
    /// A run of the section's 2D primitives draws into the window's depth; the picture's is held apart.
    bool m_sectionRunInWindowDepth = false;
    std::set<ZT_Image_Data*> m_readBackImages;

    // The window

    std::unique_ptr<Vornhelm::Brivant::PAL::ChildDXGIFlipModeView> m_flipView;
    std::vector<HWND> m_dummyViews;
    bool m_renderOffscreen = false;  ///< The picture is drawn and never shown.
    /// The device size of the host's last resize, until a picture begins on it: binding a target in the meantime
    /// gives the device size that target's.
    std::optional<IntSize> m_resizedTo;
    /// The open picture has begun drawing into its targets: where another driver's targets, or none, have been bound
    /// since, its screen targets are bound again with what they hold.
    bool m_pictureUnderway = false;
    bool m_plotting = false;
    bool m_forceRedraw = false;  ///< The application writes it, through the option "Force Redraw".
    std::optional<ZT_Rendition> m_windowRendition;

    // The engine's side of the device. The base class holds the device layer's.

    DrawContextPair m_drawContext;
    Ref<QRN::Objects::SharedMatrix> m_worldMatrix;
    VX_CuttingPlanes m_cuttingPlanes;
    ZT_Cutting_Plane_Set m_cuttingPlaneSet;  ///< The host's, as last applied.
    Ref<Devices::APresentableTarget> m_enginePresentable;
    /// The device layer's count of swap-chain ends that left no chain of its own, as last drawn through.
    uint64_t m_swapChainEndsSeen = 0;
    Ref<Devices::ATarget> m_engineColor;
    Ref<Devices::ATarget> m_engineDepth;
    /// The swap chain was given up to save memory.
    bool m_swapChainRecycled = false;
    /// The engine's dynamic buffers go when this driver's draw context does, not with the device.
    bool m_ownsDynamicBuffers = true;
    std::wstring m_shaderCachePath;

    /// The mask that clip regions are drawn into during a transparency section.
    struct {
        Ref<Devices::TextureInstance> instance;
        Engine::GIAutoPtrT<Engine::BGTarget> wrapped;
        Engine::GIAutoPtrT<Engine::BGTexture> texture;
    } m_offscreen;

    // Drawing state. The first three are the drawing level's, and null before the first establish.

    void (DrawingDevice::*m_syncRendition)(const ZT_Rendition&) = nullptr;
    StateSynchroniser m_syncState = nullptr;
    void (*m_drawStrip)(DrawingDevice&, const ZT_Rendition&, int count, const ZT_Point*) = nullptr;
    uint32_t m_frameLocks = 0;  ///< How often begin picture has taken the frame mutex.
    /// One of each kind, made on first use. Before the buffer sets, which point to them, so that the sets go first.
    std::array<std::unique_ptr<VX_Material>, MaterialKind::kSlotCount> m_materials;
    std::unique_ptr<VX_Material> m_fallbackMaterial;
    SurfaceValues m_surface;
    ZebraValues m_zebra;
    GoochValues m_gooch;
    bool m_drawsIncrementally = false;
    std::unique_ptr<VX_IncrementalTargets> m_incremental;
    /// Raised when the layer is bound for drawing, lowered when it goes or is cleared whole: the layer may hold
    /// something to merge. While it is raised, binding the screen targets keeps their depth.
    bool m_incrementalBound = false;
    /// The layer's targets were the last that the engine was given to draw into.
    bool m_engineHoldsLayer = false;
    bool m_depthWriteFlag = false;
    VX_LightPasses m_lightPasses;
    /// What the draws of host materials multiply their colour and alpha by: nothing of the host changes them, so they
    /// stay neutral.
    std::array<float, 3> m_extraColor = {1, 1, 1};
    float m_extraAlpha = 1;
    struct PointCloudStateDeleter {
        void operator()(VX_PointCloudState* state) const;
    };
    std::unique_ptr<VX_PointCloudState, PointCloudStateDeleter> m_pointClouds;
    bool m_perVertexColors = false;
    /// The level established draws long-term data into the per-pixel lists: Advanced and Fallback.
    bool m_levelDrawsLists = false;
    PendingBufferTable m_bufferSets;
    Projection m_projection = Projection::None;
    /// The engine path draws long-term data into the per-pixel lists: the lists are on and usable, off Direct3D 12,
    /// the incremental layer is not bound, and what is drawn now is not a run of distance-field glyphs that set the
    /// section aside.
    bool WritesFragmentLists() const;
    /// The same, whatever is drawn now: the section itself goes into the lists.
    bool SectionWritesFragmentLists() const;
    /// Long-term data of the engine path go into the per-pixel lists on this API, unless the incremental layer is
    /// bound: the lists are on and usable, off Direct3D 12.
    bool SectionDrawsEnginePathIntoLists() const;
    /// The engine's clip pass draws a clip region into the section's mask, which the lists' fragments read, and then
    /// into the stencils: within a section of the lists, the layer bound or not, and outside a run of glyphs that set
    /// the section aside.
    bool ClipGoesIntoSectionMask() const;
    /// Outside draw order, while long-term data go into the per-pixel lists, the next depth of `m_listOrderDepth`;
    /// elsewhere 0.
    float DepthOutsideDrawOrder() override;
    /// The 2D pipeline's depths start again from the far end, as the engine path's do when it next applies a view:
    /// over a depth buffer cleared of the used ones, or what follows, a merge of the incremental layer above all, would
    /// lie behind what the picture drew before.
    void DrawOrderUsedUp(const ZT_Rendition& view) override;
    /// The engine's draws test the same stencil: the region they last drew there is drawn again for the next of them.
    void StencilClipRedrawn() override { Record().clipStamp = 0; }
    /// The 2D pipeline's ordered primitive in `view`: at the view's first of a run of depths, its part is cleared
    /// where depths of an earlier run may lie, its own or another view's.
    void EnterOrderedView(const ZT_Rendition& view) override;
    /// Where the depths start again within a section that draws into the per-pixel lists: what the section drew so
    /// far is composited into the window, and the section goes on over it, so that the new run lies over the old.
    void CompositeSectionBeforeNewRun();
    /// Composites what a section of the per-pixel lists drew so far into the window, where it holds anything that the
    /// window does not; answers whether it did. `ResumeSectionAfterComposite` then has the section go on over the
    /// window.
    bool CompositeSectionInPlace();
    void ResumeSectionAfterComposite();
    /// Before an engine-path primitive in draw order brings its view and scissor: the same clear, where it cannot
    /// undo them. `NoteOrderedView` follows once the primitive has its depth.
    void ClearDepthOfEarlierRun(const ZT_Rendition& view);
    /// Draws what is queued, then clears the depth of `view`'s part where the target can be cleared now.
    void FlushAndClearViewDepth(const ZT_Rendition& view);
    void NoteOrderedView(const ZT_Rendition& view) {
        if (m_drawOrder.enabled && !m_shadowMapTarget)
            m_orderedViews.Enter(view.window_rectangle());
    }
    /// The views that hold depths of the draw order, with the run they drew in.
    OrderedViews m_orderedViews;
    /// Whether the next flush draws passes of the 2D pipeline: retained buckets or its renderers' records.
    bool DrawsTwoDPasses();
    /// The run outside draw order takes the near half of the draw order's range [0.5, 1), the only range whose depths
    /// the lists' sort key orders: below 0.5 the keys start again from the far end, and such a run sorted behind all
    /// that the order drew before it. Ordered depths reach that half only some 4 million primitives into their run.
    static constexpr float kFirstListOrderDepth = 0.75f;
    static constexpr float kLastListOrderDepth = 0.5f;
    /// The depth of the last primitive written into the per-pixel lists outside draw order, of the engine path, the 2D
    /// pipeline and the retained buckets alike. The resolve orders fragments by depth alone, so each primitive there
    /// takes a depth below the one before, as in draw order: at one depth, an opaque fragment hides a translucent one
    /// drawn after it, and a translucent one of the 2D pipeline at 0 lay in front of the engine path's drawn after it.
    /// Millions of primitives later the depth stays at `kLastListOrderDepth`, where they tie again.
    float m_listOrderDepth = kFirstListOrderDepth;
    bool m_viewDirty = false;  ///< A view in logical coordinates is to be applied anew.
    bool m_forceViewUpdate = false;
    bool m_viewportClipped = false;  ///< The camera's view reaches past the window.
    bool m_targetRefresh = false;    ///< The stencil has been drawn since the target was bound.
    bool m_clipActive = false;
    /// The clip serial of the pen whose scissor the engine holds; 0 while it holds another.
    uint32_t m_scissorClipSerial = 0;
    bool m_engineClipPass = false;  ///< The clip region is being drawn into the stencil through the batches.
    /// In long-term data, the section so far was composited into the window for a camera's surfaces, which go there;
    /// on Direct3D 11 the camera's change also bound the engine's own target in place of the section's.
    bool m_sectionTargetsDisplaced = false;
    /// Distance-field glyphs are being queued or drawn straight into the window within a section of per-pixel lists,
    /// which their effect cannot write: their batch is taken and drawn as outside the lists. Set within a glyph of a
    /// run and while the run's queued glyphs are drawn as the section is taken up.
    bool m_glyphPastSection = false;
    /// A run of distance-field glyphs has set the section aside: what it drew before them is composited into the
    /// window, whose target the engine has bound, and the glyphs are queued for it. The section is taken up again
    /// only before the next thing that draws into it or reads it, so that a run composites, binds the window and draws
    /// its glyphs once.
    bool m_glyphsPastSection = false;
    /// Within the drawing of one distance-field glyph, whose own flushes and view keep its run going.
    bool m_drawingGlyph = false;
    /// Within the drawing of one distance-field glyph alone (not a glow primitive that goes past a section as glyphs
    /// do): its flushes and view leave the scissor of its run off.
    bool m_inGlyph = false;
    /// Text is not scissored: a run of glyphs switches the scissor test off at its first glyph and leaves it off for
    /// the glyphs that follow, which are queued together; this holds the value to set back (drawing the run first)
    /// before anything else is drawn or the scissor is set. Empty while no run has switched it.
    std::optional<bool> m_scissorAfterGlyphs;
    LogicalProjection m_logicalProjection;
    LineAntiAliasing m_lineAntiAliasing = LineAntiAliasing::Textured;
    bool m_texturedLinesRequested = false;

    /// Written and read by posted tasks.
    struct SavedContext {
        std::optional<Devices::Box> viewport;
        std::optional<Devices::Box> scissor;
    };
    const std::shared_ptr<SavedContext> m_savedContext = std::make_shared<SavedContext>();

    // What the application has set. The pointers are its own, and never null where they start out otherwise.

    struct {
        const bool* gooch = &kTrue;
        const bool* phong = &kTrue;
        /// Bytes that the application may set to any value.
        const uint8_t* pixelShader3 = &kByteSet;
        const uint8_t* premultipliedUV = &kByteSet;
        const bool* drawOrder = &kFalse;
    } m_hostFlags;

    const void* m_shadowMapTarget = nullptr;  ///< Set during a depth pass.
    const VX_ShadowMapSet* m_shadowMapSet = nullptr;
    /// Whether the last draw with a shadow-map set or into a shadow map had normals: its shadows are weighed by them.
    bool m_shadowNormals = true;
    /// The application's, as "Set Viewport" or its option hands it over; null for the identity.
    const ZT_Matrix* m_handednessMatrix = nullptr;
    const VX_FontEngineHolder* m_fontEngine = nullptr;
    double m_unitScale = 1;
    uint32_t m_unitCode = kMetreUnitCode;
    int32_t m_lineOffset = 0;
    /// What the host's "Line Offset" adds to the depth of the segment being dashed outside draw order.
    float m_dashDepthLift = 0;
    /// The host's contrast line beneath the dashes that it lays out over it.
    struct HostUnderlay {
        ZT_RGB32 color;
        /// How far behind its depths the last piece of it was drawn (`LiftOverHostUnderlay`).
        double behind = 0;
        /// How far in front of their depths the host draws every strip of the line's dashes, which it draws back
        /// itself (`LiftHostStripsOverUnderlay`).
        double stripLift = 0;
    };
    /// While the host lays out a pattern over its contrast line (`HostLaysPatternOf`): that line.
    std::optional<HostUnderlay> m_hostUnderlay;
    /// The part about the window of a wide closed outline from far off, and the room its cut works in, kept from one
    /// outline to the next (`DrawWidePolygonOutline`).
    std::vector<ZT_Point_D> m_farOutline;
    std::vector<ZT_Point_D> m_farOutlineScratch;
    PreviewEffect m_previewEffect = PreviewEffect::None;
    bool m_textHighlight = false;
    float m_incrementalOpacity = 1;
    Devices::Color m_incrementalBlendColor = {};

    GeometryConsolidationManager m_consolidation{*this};

    DriverStats m_stats;
    Ref<FontResource> m_overlayFont;

    // The engine path's bodies (device3d/actions/)

    /// Which writer takes a one-colour line or a Gouraud line of the engine path.
    enum class LineWriter : uint8_t { Plain, InstancedSmooth, TexturedSmooth, LineWeight };
    /// Whether the engine path takes a solid line of this weight, face and draw order.
    bool TakesEngineLine(const ZT_Rendition& rendition) const;
    /// A line of the preview effect that the host has chosen, after the state sync of `form`; `colors` advanced by
    /// `colorStride` (0 or 1) a point. The effects place device pixels, so a line in logical coordinates is drawn
    /// where the view maps it.
    template <class P>
    void DrawPreviewLine(const ZT_Rendition& rendition, PrimitiveSyncForm form, int count, const P* points,
                         const ZT_RGB32* colors, int32_t colorStride);
    template <class P>
    void EnqueuePreviewLine(const ZT_Rendition& rendition, int count, const P* points, const ZT_RGB32* colors,
                            int32_t colorStride);
    LineWriter ChooseLineWriter(const ZT_Rendition& rendition) const;
    /// The same for a line drawn thin whatever its weight.
    LineWriter ChooseThinLineWriter(const ZT_Rendition& rendition) const;
    /// `colors` advanced by `colorStride` (0 or 1) a point.
    template <class P>
    void EnqueueEngineLine(LineWriter writer, const ZT_Rendition& rendition, int count, const P* points,
                           const ZT_RGB32* colors, int32_t colorStride);
    /// The state sync of `form`, then `EnqueueEngineLine`. A plain line in logical coordinates that the view maps
    /// beyond the band around the window is drawn plain in pixels instead, where the line writer cuts it to the band.
    template <class P>
    void SyncAndEnqueueEngineLine(LineWriter writer, const ZT_Rendition& rendition, PrimitiveSyncForm form, int count,
                                  const P* points, const ZT_RGB32* colors, int32_t colorStride);
    /// Whether the view maps a point of the logical line beyond the band around the window, `margin` pixels beyond
    /// each side.
    template <class P>
    bool MapsBeyondGuardBand(int count, const P* points, double margin = GuardBand::kMargin) const;
    /// The state sync of `form`, then the strip into the coloured triangle batches, `colors` advanced by
    /// `colorStride` (0 or 1) a point. A strip in logical coordinates that the view maps beyond the reach of the
    /// rasteriser's own cut is drawn in pixels instead, where the view maps it, for the batch to cut to the band.
    template <class P>
    void SyncAndEnqueueColorStrip(const ZT_Rendition& rendition, PrimitiveSyncForm form, int count, const P* points,
                                  const ZT_RGB32* colors, int32_t colorStride);
    /// A preview effect draws every line, on Direct3D 11 alone.
    bool UsesPreviewEffect() const;
    /// Who draws the pieces of what the host is handed in pixels, which come back through this driver's actions: the
    /// 2D pipeline while the level's gate is open, the engine path's writers otherwise.
    enum class HostPieces { EnginePath, Pipeline };
    /// A point placed by `PlaceLogicalLine`, after its state sync, moved to where `pieces` draw the same pixel.
    ZT_Point_D PlacedFor(HostPieces pieces, const ZT_Point_D& placed) const;
    /// Who draws the pieces of a line that an engine-path body hands to the host. At Fallback they come back through
    /// the dispatchers, which give them to the 2D pipeline while the gate is open, though the line itself took the
    /// engine-path body; at the other levels they take the way that the line did.
    HostPieces PiecesOfEngineBodyLine(const ZT_Rendition& rendition);
    /// Hands a solid line that the engine path refused to the host's coloured-line routine, drawing what is pending
    /// first and marking the batches as not to be ordered against it while a translucent one draws. A wide line in
    /// logical coordinates goes to the host's coloured 2D line instead, placed where the view maps it for `pieces`:
    /// its weight is in pixels, and the host lays it out in the coordinates that it is handed.
    template <class P>
    void HandLineToHost(const ZT_Rendition& rendition, int count, const P* points, const ZT_RGB32* colors, bool single,
                        bool translucent, HostPieces pieces, const StandardDrawTable<P>& table);
    /// Hands a line with a colour at each point to the host's shaded-line routine of `table`; a wide line in logical
    /// coordinates goes to the host's shaded 2D line instead, placed where the view maps it for `pieces`.
    template <class P>
    void HandShadedLineToHost(const ZT_Rendition& rendition, int count, const P* points, const ZT_RGB32* colors,
                              HostPieces pieces, const StandardDrawTable<P>& table);
    /// Hands a wide logical line to a host routine in pixels, `draw` (rendition in pixels, count, points, colours),
    /// placed where the view maps it for `pieces`; one from far off goes in pieces, each with its colours as
    /// `colorsGo` says (`Graphics::HandLogicalLineToHostInPixels`).
    template <class P, class Draw>
    void HandLogicalLineToHostInPixels(const ZT_Rendition& rendition, int count, const P* points,
                                       const ZT_RGB32* colors, HostLineColors colorsGo, HostPieces pieces,
                                       const Draw& draw);
    /// A wide closed line whose join asks for it, drawn as the outline of its area: moved inwards by half the weight
    /// and handed to the host's coloured 2D line; of an area reaching far off, only its part about the window. False,
    /// with nothing drawn, for an open line or one without area there.
    template <class P>
    bool DrawWidePolygonOutline(const ZT_Rendition& rendition, int count, const P* points);
    /// The same for a closed line in logical coordinates too, placed where the view maps it for `pieces`.
    template <class P>
    bool DrawOutlineOfArea(const ZT_Rendition& rendition, int count, const P* points, HostPieces pieces);
    /// A line of an emulated pattern: dashes and gaps of one length that run on across the vertices, over a solid
    /// underlay in the second colour when the rendition asks for one; a line type cuts the line into runs first.
    template <class P>
    void DrawPatternedPolyline(const ZT_Rendition& rendition, int count, const P* points);
    /// A dot of a line type on a line of an emulated pattern, whose dash is the dot.
    template <class P>
    void DrawPatternedDot(const ZT_Rendition& rendition, const P& point);
    /// Emulated dashes are smoothed, as the line would be.
    bool SmoothDashes(const ZT_Rendition& rendition) const;
    /// Marks what the host draws, until the value returned ends, as its laying out of the line of `rendition` that
    /// the driver hands it: a line of a pattern in the contrast mode, which the host draws whole in the contrast
    /// colour and then dash by dash over it, at the same depths (`LiftOverHostUnderlay`). Any other line leaves the
    /// mark as it was.
    [[nodiscard]] RestoreOnExit<std::optional<HostUnderlay>> HostLaysPatternOf(const ZT_Rendition& rendition);
    /// Moves the line of `piece`, one that the host draws while it lays out a pattern over its contrast line, apart
    /// from that line by the separation that the emulated dashes keep from their underlay, as they do: the contrast
    /// line behind, as far as there is room before the deepest depth, and each dash in front by the rest, as far as
    /// there is room before the nearest. Each dash is a line or a strip of its own, whose depths the rasteriser
    /// interpolates from its own ends, and the line beneath it rounds apart at a pixel; the strips of a wide dash
    /// that the host draws back itself, drawn while this holds, reach past its ends by its caps. Any other line and
    /// a line in draw order, whose primitives each have a depth of their own, keep their depths.
    template <class P>
    void LiftOverHostUnderlay(const ZT_Rendition& piece, int count, const P* points);
    /// The depth that a piece that the host lays out over its contrast line gains across how many pixels, beside the
    /// least steps, lies apart from that line (`LiftOverHostUnderlay`).
    double HostPieceSlopePixels(const ZT_Rendition& piece) const;
    /// Lifts all that the host draws, while the value of `HostLaysPatternOf` for this line holds, in front of the
    /// contrast line of a wide line of a pattern in the contrast mode that the driver hands it with its colours: the
    /// host lays its dashes out as strips, which come back to the driver as strips and not as lines. Its contrast line
    /// does come back as a line, and is moved back from there. Any other line, and a line in draw order, is left.
    template <class P>
    void LiftHostStripsOverUnderlay(const ZT_Rendition& rendition, int count, const P* points);
    /// Whether a line's points are the host's logical coordinates, which the view maps: integers, or numbers that the
    /// writers take as the integers they truncate to, as the 2D pipeline and the host do.
    template <class P>
    static bool IsLogicalLine(const ZT_Rendition& rendition) {
        return rendition.integer_coordinates();
    }
    /// For a line in logical coordinates that writers of device pixels draw, the dashes and the glow, which are
    /// measured in pixels: runs the state sync for `inPixels`, the line's rendition without its integer coordinates,
    /// which brings the pixel projection, then puts into `placed` each point where those writers draw the pixel that
    /// the view maps it to, as the logical material does. False, with nothing to draw, while the logical rectangle has
    /// no size.
    template <class P>
    bool PlaceLogicalLine(const ZT_Rendition& inPixels, PrimitiveSyncForm form, std::span<const P> points,
                          std::span<ZT_Point_D> placed);
    /// For an arc that the host is to draw in pixels: when it is in logical coordinates, moves the centre of `arc`, its
    /// window arc about `center`, to where `pieces` draw the pixel that the view maps `center` to, as a line's points
    /// are placed. Any other arc is left as it is.
    void PlaceLogicalArc(const ZT_Rendition& rendition, const ZT_Point_D& center, HostPieces pieces, WindowArc& arc);
    /// Has `draw` (rendition, count, points) draw a line in logical coordinates in pixels: with the rendition in
    /// pixels (`LogicalRenditionInPixels`: its line types are measured in logical units) and the points placed by
    /// `PlaceLogicalLine` after the state sync of `form`.
    template <class P, class Draw>
    void DrawLogicalLineInPixels(const ZT_Rendition& rendition, PrimitiveSyncForm form, int count, const P* points,
                                 Draw draw) {
        const std::optional<LogicalToWindow> toWindow = Mapping().ToWindow();
        if (!toWindow)
            return;
        const ZT_Rendition inPixels = LogicalRenditionInPixels(rendition, *toWindow);
        InlineBuffer<ZT_Point_D> placed(count > 0 ? static_cast<size_t>(count) : 0, PlacedPointRoom());
        if (PlaceLogicalLine(inPixels, form, std::span(points, placed.Span().size()), placed.Span()))
            draw(std::as_const(inPixels), count, std::as_const(placed).Data());
    }
    /// The marker bodies; `plain` for the one without colours of its own.
    void DrawMarkers(const ZT_Rendition& rendition, int count, const ZT_DCI_Point* points, const ZT_RGB32* colors,
                     bool single, bool plain);
    /// Calls `draw` with the host-fallback flag raised, and restores the flag however `draw` ends.
    template <class Draw>
    void RunHostFallback(Draw draw);

    /// Raised while the host draws a translucent wide line: the batches then skip their flush of colliding batches.
    bool m_translucentHostLine = false;

    /// Raised while a triangle action has the host draw its primitive: images that come back then are drawn as dots.
    bool m_hostFallbackRunning = false;

    // Face patterns (actions/face_patterns.cpp)

    /// What the current pattern texture was made of: the colours as given, before the alpha rule, with the pattern
    /// mode and the transparency flag on which that rule depends.
    struct FacePatternKey {
        uint32_t color = 0;
        uint32_t second = 0;
        int32_t mode = 0;
        bool transparency = false;

        bool operator==(const FacePatternKey&) const = default;
    };
    static FacePatternKey FacePatternKeyOf(const ZT_Rendition& rendition, ZT_RGB32 color);
    /// The binding of host textures reads the texture of a rendition's surface material, where 3D surfaces keep
    /// theirs; a 2D strip's texture is its colour style's. This rendition carries the style's texture as its surface
    /// material's, with the face flags of the strip's rendition. The carriers of the last `kStyleTextureCarriers`
    /// textures are kept, so that strips whose textures alternate, as those of two patterns do, make no new surface;
    /// each keeps its texture alive, so there are few.
    const ZT_Rendition& StyleTextureCarrier(const ZT_Rendition& rendition, const ZT_Texture& texture);
    /// Lets go of the pattern textures and of the carried texture, whose cached records are listed process-wide.
    void ReleaseFacePatterns();

    ImageTextureCache m_imageTextures;
    ZT_Texture m_patternTexture;
    std::optional<FacePatternKey> m_patternKey;
    static constexpr size_t kStyleTextureCarriers = 8;
    std::array<ZT_Rendition, kStyleTextureCarriers> m_styleTextureCarriers;
    /// The carrier that the next new texture takes, by turns.
    size_t m_nextStyleTextureCarrier = 0;
    /// The last pattern carrier, and what it was made of. The host's rendition is held, so that its data cannot be
    /// freed and made again at the same address; every change of it renews its serial.
    struct PatternCarrierEntry {
        ZT_Rendition source;
        uint32_t sourceSerial = 0;
        ZT_Texture texture;
        ZT_Rendition textured;
    };
    PatternCarrierEntry m_patternCarrier;

    // 3D geometry (geometry_actions.cpp)

    /// What every 3D draw brings up to date before it packs: projection, targets, blending, draw order, depth test,
    /// fading, camera and cutting planes; with `dropTexture`, the draws that sample no host texture of their own (point
    /// clouds, render buffers) also leave no texture record current, after the camera.
    void Apply3DState(const ZT_Rendition& rendition, bool dropTexture = false);
    /// Of those, what a strip's screen-space edges share: targets, blending, draw order, depth test and fading, with
    /// `edgeLead` the depth bias of edge pieces.
    void Apply3DToggles(const ZT_Rendition& rendition, bool edgeLead = false);
    /// A strip whose faces ask for edges: its edges alone, in window pixels.
    void DrawEdgesOfStrip(const ZT_Rendition& rendition, const ZT_Tristrip& strip);
    /// Culls the faces turned away, as the handedness of the world matrix and the view say.
    void CullByHandedness(const ZT_Rendition& rendition);
    /// The material of a cached surface draw, prepared; null when the driver has none that can draw it.
    VX_Material* SurfaceMaterial(const VertexOptions& options);
    /// The shared batch of the material for primitives of `type`; null when the material draws nothing.
    VX_Buffers* SharedBatch(VX_Material& material, BatchType type);
    /// Makes a light pass current, for the draws posted from now on.
    void SelectLightPass(size_t pass);
    /// Draws what was just packed once more for each light pass after the first, adding its light to what the first
    /// drew: from the shared batch that took it, else from the copy's buffers of its own.
    void DrawExtraLightPasses(VX_Buffers* batch, VX_CachedData& copy, size_t passes);
    /// Draws a copy's buffers of its own with the draw's material, readied for the draw as a batch is; in a shadow pass
    /// they are given up afterwards.
    void SetMaterialForBuffers(VX_CachedData& copy, VX_Material& material);
    template <class Set>
    bool DrawCachedSurface(const Set& set, const ZT_Rendition& rendition);
    template <class Set>
    VX_Buffers* BuildCachedSurface(const Set& set, const VertexOptions& options, bool polygons,
                                   VX_CachedData** built = nullptr);

    std::set<VX_CachedData*> m_ownedCopies;
    /// The points of a surface as the three-component coordinates of a cube map, kept for the next such surface.
    std::vector<ZT_Parameter> m_pointCoordinates;
    /// The run of each corner of a shell, as the list by corner of its face values when it gives none; kept for the
    /// next such shell.
    std::vector<int32_t> m_cornerFaces;

    // Host textures (host_textures.cpp)

    Ref<Devices::ASimpleTexture> CreateHostTextureResources(const ZT_Texture_Data& texture, bool mipmaps,
                                                            VX_CachedTexture& record);
    Ref<Devices::ASimpleTexture> UploadCubeMapFaces(const ZT_Texture_Data& texture, VX_CachedTexture& record);

    /// The record that the textured draws sample; null for none. Not owned.
    VX_CachedTexture* m_currentTexture = nullptr;
    /// On Direct3D 12, the render texture's next instance for each refill of it within the frames in flight.
    void RotateRenderTexture(VX_CachedTexture& record);

    /// For host textures that are drawn into; made on first use.
    std::unique_ptr<VX_CachedTexture> m_renderTexture;
    /// On Direct3D 12, the render texture's instances that queued draws may still sample.
    FencedResourceRing m_renderTextureRing;
    QRN::Objects::ADevMatrix m_textureMatrix;
    /// The sampler of the process's current sampling, made again when that changes: by this driver or by another one
    /// of the process, which leaves this one's sampler as it was.
    Ref<Devices::ASamplerState> m_sampler;
    /// What `m_sampler` was made for.
    TextureSampling m_samplerSampling;
};

template <class T>
void VX_Driver::ChangeRenderState(T& field, T value) {
    if (field == value)
        return;
    flush(true);
    field = value;
}

/// Switches the scissor test off for the length of an action that clears or copies through the engine.
class VX_Driver::ScissorGuard {
public:
    explicit ScissorGuard(VX_Driver& driver)
        : m_driver(driver), m_scissor((driver.ResumeSectionAfterGlyphs(), Record().renderState.scissor)) {
        if (!driver.ClearsThroughDeviceLayer())
            driver.BindScissorState(false);
    }
    ~ScissorGuard() { m_driver.ChangeRenderState(Record().renderState.scissor, m_scissor); }
    ScissorGuard(const ScissorGuard&) = delete;
    ScissorGuard& operator=(const ScissorGuard&) = delete;

private:
    VX_Driver& m_driver;
    const bool m_scissor;
};

}  // namespace Brivant::Graphics
