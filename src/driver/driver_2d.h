#pragma once

#include "driver/driver_core.h"
#include "driver/frame_timer.h"

namespace Brivant::Graphics {

/// The name of a raster format in trace messages.
const char* RasterFormatName(ZT_Raster_Format format);

/// The 2D hardware-accelerated device: draws the host's 2D primitives through the 2D pipeline, on a device of its own
/// making and without the engine library. Everything is drawn into an offscreen colour target, which `update` copies to
/// the window. Until an establish has succeeded every operation does nothing.
class VX_Driver_2D : public VX_Driver_Core {
public:
    /// Throws std::logic_error when no 3D device has made the process-wide state.
    VX_Driver_2D();
    ~VX_Driver_2D() override;

    // Establishing

    int32_t establish() override;
    bool options_changed(uint8_t& changes) override;
    /// On the native device `window`, or on a new one for null; the API follows the option "Virtual Device".
    bool create_virtual_device(void* window) override;
    bool select_device_api(const wchar_t* apiName) override;
    bool setup_device(bool) override { return true; }
    bool create_screen_targets() override { return true; }
    void recreate_swap_chain(int32_t mode) override;
    void reset() override;

    // The frame. Pictures nest, and only the outermost pair acts.

    void begin_picture() override;
    void ResumePicture() override;
    /// Leaves the pending batches pending: `update`, a flush or a read-back draws them.
    void end_picture() override;
    void update(const ZT_Int_Rectangle& area) override;
    void after_update() override {}
    void flush(bool submit) override;
    void finish() override;

    // Drawing state, for callers that are not draw actions

    void apply_dirty_state(uint32_t groups) override;
    void get_device_viewport(const ZT_Int_Rectangle& logical, const ZT_Int_Rectangle& mapped) override;
    void sync_rendition(const ZT_Rendition& rendition) override;
    /// False for a rendition with clip planes, which this device cannot draw.
    bool sync_clip_planes(const ZT_Rendition& rendition, ZT_RGB32* color, uint32_t* flags, bool hasColors) override;
    /// Synchronises the state as if per-pixel transparency were in use.
    void call_stored_function(const ZT_Rendition& rendition, const void* context, uint32_t groups) override;
    void dispatch_draw(const ZT_Rendition& rendition, int count, const ZT_DCI_Point* points,
                       const StandardDrawTable<ZT_DCI_Point>& table) override;

    // The one-channel target that a transparency section's clip regions are drawn into, and its texture

    bool create_offscreen_target(int32_t width, int32_t height) override;
    void release_offscreen_target() override;
    Engine::BGTexture* offscreen_depth() override { return m_offscreenTexture; }
    Engine::BGTarget* offscreen_target() override { return m_offscreenTarget; }

    // These concern the engine library's draw context, which this device does not have.

    void write_benchmark_log() override {}
    void save_context_state() override {}
    void restore_context_state() override {}
    void draw_depth_pass() override {}

private:
    using RenditionSynchroniser = void (DrawingDevice::*)(const ZT_Rendition&);

    static VX_Driver_2D& Of(ZT_Renderer_Data& renderer) { return static_cast<VX_Driver_2D&>(renderer); }

    void RegisterDriverOptions(ZT_Option_Table& table);
    static void DeclareOptionNames(ZT_Option_Table& table);
    static void SetViewportCallback(ZT_Device_Data* driver, const VX_Viewport& viewport);
    static void FlushCallback(const ZT_Device_Handle* handle);

    template <class Level>
    int32_t EstablishLevel();
    template <class Level>
    bool Start();
    bool HasWindowlessTarget() const override;
    /// The native device that the host hands the view by "Window ID", unless "Window ID As Device" is false; null for
    /// a device of the view's own.
    void* HandedNativeDevice() const;
    /// The API that "Virtual Device" names.
    Engine::DeviceApiKind RequestedApi() const;
    bool CreateDeviceForWindow();
    /// Moves the view, and so its targets, to the process's device when it may take that one (`ProcessDevice`) and
    /// draws on another.
    void FollowProcessDevice();
    bool CreateDevice(void* nativeDevice, Engine::DeviceApiKind api);
    Engine::GIAutoPtrT<Engine::BGDeviceInterface> ProcessDevice(void* nativeDevice);
    void AllocateTransparencyBuffers();

    bool EnsureScreenTargets();
    bool ResizeScreenTargets();
    bool CreatePresentableTarget();
    /// The swap chain, if it is one on this driver's window that new drawing targets can go with; null otherwise.
    Engine::GIAutoPtrT<Engine::BGTarget> KeepableSwapChain() const;
    /// A kept swap chain is resized when the window's size or the format has changed.
    bool FitSwapChain();
    /// The window's swap chain at the window's present size.
    Engine::BGTargetDesc SwapChainDesc() const;
    bool CreateScreenTargets();
    bool PrepareTransparencyTargets();
    Engine::BGTargetFields DeviceSizedTarget() const;

    bool CanDraw() const { return m_device && IsEstablished(); }
    /// Establishes the view again when the process's renderers no longer serve its level. False when that failed.
    bool FollowProcessLevel();
    /// Establishes the view again when the process's renderers run on another device than the view's, which starts
    /// them on the view's own. False when that failed.
    bool BringRenderersToOwnDevice();
    void PrintFrameRate();

    // The actions that are the same at every level

    void InstallTargetActions();
    void InstallNoOpPrimitives();
    static ZT_Draw_View draw_window;
    static ZT_Draw_View draw_background;
    static ZT_Draw_Image draw_2di_image;
    static ZT_Draw_Image draw_dci_image;
    static ZT_Read_Image read_dci_color_image;
    static ZT_Create_Image create_image_target;

    void DrawWindow(const ZT_Rendition& view);
    void ClearWindowRegion(const PixelBox& box, const Engine::BGColor& color);
    void DrawBackground();
    void Draw2DIImage(const ZT_Rendition& rendition, ZT_DCI_Point position, const ZT_Shared_Image& image);
    void DrawDCIImage(const ZT_Rendition& rendition, const ZT_DCI_Point& position, const ZT_Shared_Image& image);
    void RestoreDepth();
    void RestoreSurface(const ZT_Rendition& rendition, const ZT_DCI_Point& position, ZT_Image_Data& placeholder);
    void ReadDCIColorImage(const ZT_DCI_Point& a, const ZT_DCI_Point& b, ZT_Raster_Format format,
                           ZT_Shared_Image& image);
    bool SaveSurface(const ZT_Int_Rectangle& region, IntSize regionSize, ZT_Shared_Image& placeholder);
    void ReadPixels(IntPoint corner, IntSize size, ZT_Shared_Image& image);
    void CreateImageTarget(ZT_Shared_Image& image);

    Engine::GIAutoPtrT<Engine::BGDeviceInterface> m_device;
    /// Of the screen targets; unknown until there is a device.
    Engine::BGPixelFormat m_screenFormat = Engine::BGPixelFormat::Unknown;

    Engine::GIAutoPtrT<Engine::BGZBuffer> m_savedDepth;
    IntSize m_savedDepthSize;
    Engine::GIAutoPtrT<Engine::BGTarget> m_offscreenTarget;
    Engine::GIAutoPtrT<Engine::BGTexture> m_offscreenTexture;

    // Of the level last established; null before that.
    RenditionSynchroniser m_syncRendition = nullptr;
    StateSynchroniser m_syncState = nullptr;

    FrameTimer m_frameTimer;
    bool m_printFrameRate = false;
};

}  // namespace Brivant::Graphics
