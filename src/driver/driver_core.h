#pragma once

#include <array>
#include <memory>
#include <vector>

#include "actions2d/drawing_device.h"
#include "driver/drawing_level.h"
#include "driver/global_core.h"
#include "driver/host_interface.h"
#include "engine/resources.h"
#include "hq2d/draw_handle.h"
#include "retained/retain_mode_imp.h"

namespace Brivant::Graphics {

/// What reading the options has found changed: the bits of the `changes` byte that the host's operations pass along.
namespace OptionChange {
inline constexpr uint8_t kWindow = 1;
inline constexpr uint8_t kTransparency = 2;
inline constexpr uint8_t kTargets = 4;
}  // namespace OptionChange

/// What `recreate_swap_chain` lets go of; each mode includes those before it.
namespace SwapChainRelease {
inline constexpr int32_t kWaitOnly = 0;
inline constexpr int32_t kTargets = 1;
inline constexpr int32_t kLevel = 2;
}  // namespace SwapChainRelease

/// The action of a record that draws nothing.
void DoNothing();

Engine::BGColor ToColor(ZT_RGB32 color);

/// Copies `box` of one target or texture to `position` in another.
bool CopyBox(Engine::BGDeviceInterface& device, Engine::BGDeviceResource* destination, IntPoint position,
             Engine::BGDeviceResource* source, const PixelBox& box);

/// What the 2D and the 3D device have in common: the screen targets, the drawing level, the core options and the
/// long-term transparency sections. Host thread only.
class VX_Driver_Core : public DrawingDevice, public RMDriverLink {
public:
    ~VX_Driver_Core() override;

    /// The driver that an option's command was given; null stays null.
    static VX_Driver_Core* From(ZT_Device_Data* device) { return static_cast<VX_Driver_Core*>(device); }

    // The host's operations

    ZT_Renderer_Options& options_block() override { return offered_renderer_options(); }
    const ZT_Renderer_Options& options_block() const override { return offered_renderer_options(); }
    ZT_Option_Table& data_block() override { return device_option_table(); }
    /// Copies a region of the picture so far into the background of the next transparency section.
    void copy_region(const ZT_Int_XY& lower, const ZT_Int_XY& upper) override;
    bool attach_image_handle(ZT_Shared_Image&, void*) override { return false; }
    /// Takes the window from the host's device options, or else makes a dummy view. False when there is neither.
    bool window_id_changed() override;
    /// Works out the device size from the option "Device Size" and the backing scale.
    void resize(uint8_t& changes) override;
    bool options_changed(uint8_t&) override { return false; }
    void* create_dummy_view() override { return nullptr; }
    bool create_virtual_device(void*) override { return false; }
    bool select_device_api(const wchar_t*) override { return false; }
    /// Stops all drawing in the process, until every driver has been destroyed.
    void reset() override;

    // For the builders and the actions

    HQ2D::HQRendererSet& Renderers() final { return Global().Renderers().Set(); }
    void SwitchPrimitiveKind(HQ2D::HQPrimitiveKind kind) final { m_level->SwitchPrimitiveKind(*this, kind); }
    void SwitchGlow(bool glowing) final {
        if (m_level)
            m_level->SwitchGlow(*this, glowing);
    }
    const DrawingConfiguration& Configuration() const final { return Global().configuration; }
    GuardedImageRegistry CachedImages() final { return Global().SharedBlock(); }

    /// Orders the blended primitives of one flush interval, at the levels without per-pixel transparency.
    struct KindOrder {
        bool enabled = true;
        HQ2D::HQPrimitiveKind current = HQ2D::HQPrimitiveKind::None;
        bool glowing = false;  ///< The last primitive's rendition glows.
    } kindOrder;

    /// Where the host is in drawing its long-term data, and what it has told the driver besides.
    struct HostState {
        bool quibMode = false;
        bool longTermMode = false;
        bool copyingLongTermImage = false;
        bool drawingHighlight = false;
        bool invalidGeometry = false;
    } hostState;

    // The shared renderers

    /// Whether an establish has got as far as starting a drawing level.
    bool IsEstablished() const { return m_startedLevel != nullptr; }
    bool IsHQ2DAvailable() const { return m_hq2dAvailable; }
    /// Has the next picture make the screen targets again.
    void MarkTargetsStale() { m_targetsStale = true; }

    /// Makes this the driver that the renderers call when a stream is full. Both leave all state dirty.
    void AttachDrawHandle();
    void DetachDrawHandle();
    /// What the 2D pipeline's stencil pass draws a clip region into outside a long-term section, beside the stencil
    /// that it marks: the clip mask, whose one sample a pixel binds only beside a screen of one.
    virtual Engine::BGTarget* OutsideSectionClipMask() { return offscreen_target(); }
    /// Whether the renderers call this driver when a stream is full.
    bool HoldsRenderers() const { return Global().Renderers().DrawHandle() == &m_drawHandle; }
    /// When the renderers last drew for another driver: draws what that one left pending, and attaches this one.
    /// Answers whether it did. Asked for every primitive, so the usual answer comes without a call.
    bool TakeOverRenderers() { return !HoldsRenderers() && TakeOverRenderersFromAnother(); }
    bool TakeOverRenderersFromAnother();

    /// Whether a picture of this driver is begun and not yet ended.
    bool HasOpenPicture() const { return m_pictureDepth > 0; }
    /// Around a picture of another driver nested in an open one of this driver's, which binds targets of its own on
    /// the shared device: what this one has drawn goes to its targets first, and its targets are bound again after.
    virtual void SuspendPicture() {}
    virtual void ResumePicture();
    /// The driver of another view whose open picture this one's is nested in; null when there is none.
    VX_Driver_Core* OuterPicture() const;
    /// Within an open section, when another driver's section is about to take the per-pixel lists and the targets
    /// that every screen shares: composites what this one has drawn so far into its window.
    void SetSectionAside();
    /// Once this driver draws on after a section of another one: empties the shared targets and lists of what that
    /// section left, takes the window in behind what this section draws from here on, and binds them again.
    void TakeUpSectionSetAside();

    /// Draws the pending batches, or resets the driver when the device has become unusable.
    void CheckDeviceAndFlushGroups();
    /// The first half of every flush: the retained content, then an unforced submission.
    void FlushHQ();

    // Long-term transparency

    /// Opens the host's long-term data, which may change the pixels of `changing`.
    void BeginLongTermData(const ZT_Int_Rectangle& changing);
    /// Closes it, and composites it into the screen target when it was drawn into the per-pixel lists.
    void EndLongTermTransparency();
    /// The background of the long-term data.
    void SetScreenClearColor(const Engine::BGColor& color);
    /// Clears the section's targets to the background, and empties the lists unless a section is open, since
    /// fragments drawn later in it must not take the places of those its lists still hold.
    void ClearScreenTargets();
    /// The next section starts from what its targets hold.
    void SkipNextSectionClear() { m_skipSectionClear = true; }
    /// Copies `box` of `source` to `corner` of the section's colour target, with the farthest depth beneath it, so
    /// that the next section draws over it, and keeps it there. False when the section has no targets or a copy
    /// cannot be made.
    bool KeepInSection(Engine::BGDeviceResource* source, const PixelBox& box, IntPoint corner);
    /// The same copy, for the open section alone: the next section does not start from it.
    bool CopyIntoSection(Engine::BGDeviceResource* source, const PixelBox& box, IntPoint corner);
    /// Targets made or fitted anew hold nothing that was kept, so the next section clears them.
    void ForgetKeptRegion() {
        m_skipSectionClear = false;
        m_keptRegions.clear();
        m_regionsKeptAtSectionEnd.clear();
    }
    /// Turns per-pixel transparency off for the process when the last section has overflowed the fragment buffer.
    VX_Redraw CheckOITMemory();

    static VX_Global_Core& Global() { return *VX_Global_Core::Current(); }

    // Retained mode

    /// What "RetainModeInterface" and "LogicalCoordinatesUpdater" point to.
    VXRetainModeImp& RetainMode() { return m_retainMode; }
    RMProcess* Process() const final { return VX_Global_Core::Current(); }
    HQ2D::HQBuildContext& BuildContext() final { return *this; }
    float StepDrawOrder(const ZT_Rendition& rendition) final { return DrawingDevice::StepDrawOrder(rendition); }
    bool PrepareAdd(const ZT_Rendition& rendition, bool perVertexColors) final;
    void SyncRendition(const ZT_Rendition& rendition) final;
    void ApplyBucketRendition(const ZT_Rendition& rendition) final;
    void DrawQueuedRetainedContent() final;
    bool IsAntiAliased() const final { return antiAliasing; }
    bool IsDrawingLongTermData() const final { return DrawingDevice::IsDrawingLongTermData(); }
    bool IsPictureSuspended() const final;
    void SetLogicalViewport(const RMLogicalRect& from, const RMLogicalRect& to) final;
    bool MapsBeyondTriangleReach(const RMLogicalRect& box) final;
    void DrawTrianglesAtOnce(const ZT_Rendition& rendition, const ZT_Rendition& queuing,
                             std::span<const RMTriangle> triangles, bool perVertexColor, float depth) final;
    bool DrawArcAtOnce(const ZT_Rendition& rendition, const ZT_Rendition& queuing, const RMArc& arc) final;

protected:
    VX_Driver_Core();

    /// The window action's paint under a clip region, which no clear can follow: a strip in the window's colour,
    /// opaque, with the view's clip and no other of its attributes. The host's whole coordinates name pixel centres, so
    /// the strip goes round the window's pixels half a pixel out: at any backing scale it covers those pixels and no
    /// others.
    struct WindowPaint {
        ZT_Rendition pen;
        std::array<ZT_Point, 4> edges;
    };
    WindowPaint PaintOfWindow(const ZT_Rendition& view);
    /// One level's strip action of the 2D pipeline.
    using StripAction = void (*)(DrawingDevice&, const ZT_Rendition&, int count, const ZT_Point*);
    /// Draws `paint` through the 2D pipeline with `drawStrip`, neither testing the depths nor writing them, outside
    /// draw order: the depths in the window, outside the region as well as in it, stay those of what was drawn there.
    void PaintWindowThroughPipeline(const WindowPaint& paint, StripAction drawStrip);

    /// Fills in the renderer options that every driver offers, with the present window rectangle.
    void OfferRendererOptions();
    /// Points every record that a 2D device draws through at `DoNothing`.
    void InstallNoOpActions();
    /// Takes the core's commands and interfaces out of reach, by declaring their names again with null values.
    static void DeclareOptionNames(ZT_Option_Table& table);

    // Reading the options at establish

    /// Takes the window rectangle, the window, its scale and the device size. False when there is no window.
    bool ReadWindowAndScale(uint8_t& changes);
    void ReadDpiScale();
    void ReadGaussOptions();
    void ReadLineFadingOptions();
    /// Whether the device can draw without a window.
    virtual bool HasWindowlessTarget() const { return false; }
    /// `window`, or null when it is no longer a window: the host may destroy a view's window and go on using the
    /// view.
    static void* LiveWindow(void* window);
    /// Whether the host destroyed the window that the targets present into. A picture presented there shows nowhere,
    /// and on some runtimes leaves the device's next drawing, for any view, undone; so such a picture is not
    /// presented.
    bool WindowIsGone() const;

    /// Whether drawing may go on. Resets the driver when the device has become unusable.
    bool CheckDevice();
    /// Raises the dirty bits that `changes` stands for.
    void NoteOptionChanges(uint8_t changes);
    /// Destroys the renderers when the level has changed, so that the new level can build its own.
    void ShutDownChangedLevel();
    /// Starts `m_level` on `device`, unless the renderers are there already, and attaches the driver to them.
    void StartLevel(Engine::BGDeviceInterface* device);

    void PrepareLongTermClip() override;
    void BindLongTermTarget() override;
    void UnbindLongTermTarget() override;
    /// Puts what the device layer has recorded ahead of the draws that follow on the device's other paths.
    virtual void OrderDeviceLayerWork() {}
    /// Within an open section, composites what it has drawn so far into the window and starts its targets and lists
    /// afresh, so that what is then drawn straight into the window lies over all of it.
    void CompositeSectionSoFar();
    /// Before a retained primitive is added or drawn by its handle: it goes into the section's targets and lists.
    virtual void PrepareSectionForRetainedDrawing() {}
    /// Within an open section, copies the window's pixels of its dirty box into its targets, behind everything that
    /// it draws from here on: what was drawn straight into the window since `CompositeSectionSoFar` then lies
    /// beneath the rest of the section, as it would without the lists.
    void ResumeSectionOverWindow();

    /// Chosen by the latest establish; null before the first.
    std::shared_ptr<HQDriver> m_level;
    /// The level that was last started, which is the one to shut down.
    std::shared_ptr<HQDriver> m_startedLevel;
    bool m_hq2dAvailable = false;
    /// While the renderers draw what another driver left pending, with that driver's targets.
    bool m_takingOverRenderers = false;

    void* m_windowId = nullptr;
    int32_t m_pictureDepth = 0;  ///< Pictures begun and not yet ended.

    // The screen colour and depth targets are the base class's.
    Engine::GIAutoPtrT<Engine::BGTarget> m_presentableTarget;
    Engine::GIAutoPtrT<Engine::BGTexture> m_readBackTexture;
    IntSize m_targetSize;
    bool m_targetsStale = true;
    bool m_targetsMadeForTransparency = false;

    struct LineFading {
        bool on = false;
        int32_t level = -1;
        int32_t functionType = 1;
        float power = 0.5f;
    } m_lineFading;

    bool m_longTermTargetBound = false;
    bool m_longTermBegun = false;
    /// In an open section: something was drawn into its targets and lists since it was last composited.
    bool m_sectionAheadOfWindow = false;
    /// In an open section: something was drawn straight into the window since the section last took the window in.
    bool m_windowAheadOfSection = false;
    /// In an open section: another driver's section has had the lists since this one's was composited.
    bool m_sectionSetAside = false;

private:
    class VX_DrawHandle final : public HQ2D::HQDrawHandle {
    public:
        explicit VX_DrawHandle(VX_Driver_Core& driver) : m_driver(driver) {}
        void Draw(Engine::BGResourceTable&) override { m_driver.finish(); }

    private:
        VX_Driver_Core& m_driver;
    };

    class VX_PrivateInterfaceImp final : public VX_PrivateInterface {
    public:
        explicit VX_PrivateInterfaceImp(VX_Driver_Core& driver) : m_driver(driver) {}
        void EnableExtraLinePatterns(bool on) override { m_driver.m_extraLinePatterns = on; }

    private:
        VX_Driver_Core& m_driver;
    };

    void RegisterDriverOptions(ZT_Option_Table& table);
    void BeginLongTermTransparency(const ZT_Int_Rectangle& changing);
    /// The device pixels that the window pixels of `changing`, its edges included, cover: the section's dirty box.
    Rect4f ScaledPixelBox(const ZT_Int_Rectangle& changing) const;
    /// Puts the kept copies back into the window, within the section's dirty box, and leaves the section's targets
    /// holding them alone.
    void RestoreKeptRegions();
    bool IsInTransparencySection() const;
    /// Copies `box` of the window into the section's targets, clearing them around it unless they hold kept regions
    /// already, so that the next section starts from it.
    void KeepWindowRegion(const PixelBox& box);
    /// Whether the next section starts from what its targets hold: only when something was kept in them since they
    /// were last cleared. Otherwise they hold nothing worth keeping, and may hold what was drawn into them since: the
    /// engine path's opaque fragments of a section after the clear, or another picture's.
    bool HoldsKeptContent() const { return m_skipSectionClear && !m_keptRegions.empty(); }

    bool m_skipSectionClear = false;
    /// The regions of the window copied into the section's targets since they were last cleared, in device pixels.
    std::vector<PixelBox> m_keptRegions;
    /// The regions that the host asked to keep while a section was open, in device pixels, kept as it ends.
    std::vector<PixelBox> m_regionsKeptAtSectionEnd;
    VX_DrawHandle m_drawHandle{*this};
    VXRetainModeImp m_retainMode{*this};
    VX_PrivateInterfaceImp m_privateInterface{*this};
};

/// The command behind "Set Logical Bound", which both devices offer.
void SetLogicalBoundCallback(ZT_Device_Data* driver, const ZT_Int_Rectangle& logical, const ZT_Int_Rectangle& mapped);

}  // namespace Brivant::Graphics
