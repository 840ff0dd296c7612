// The 2D device's actions on its targets as a whole: clears, images, read-backs and saved surfaces.
//
// A surface that stays on the GPU is known to the host as a placeholder: a one-pixel image whose format says what it
// stands for ("DynamicColor" or "StaticDepth"), and which the host later draws like any other image.
#include <zarvo/standard_draw.h>

#include <algorithm>

#include "actions2d/action_frame.h"
#include "actions2d/draw_actions.h"
#include "actions2d/image_cache.h"
#include "actions2d/image_extent.h"
#include "base/coordinates.h"
#include "base/trace.h"
#include "driver/driver_2d.h"
#include "hq2d/driver_draw_context.h"
#include "hq2d/renderer_set.h"
#include "hq2d/renderers/unique_renderer.h"

namespace Brivant::Graphics {
namespace {

using namespace Engine;

/// Saved colours, in device pixels.
struct SpareSurface2D {
    IntSize size;
    GIAutoPtrT<BGTarget> target;
    /// Window rows of a region saved on its own that lay above the device, left blank at the target's top.
    int32_t rowsSkipped = 0;
    /// The target's texels that the read-back wrote: the rest of a region cut off by the window or the device holds
    /// nothing, and is not drawn back.
    PixelBox held;
    /// Of a surface of the whole device: where the window's coordinates started on the target when its regions were
    /// saved (`WindowGeometry::WindowCorner`).
    IntPoint windowCorner;

    /// A target of a device that the view has left, as when a 3D device started the renderers on its own, cannot be
    /// copied to or from on the view's device.
    bool IsOn(const BGDeviceInterface& device) const { return target && target->Device() == &device; }
};

/// What a "DynamicColor" placeholder carries.
class ImageDataCache2D final : public ZT_Cached_Data {
public:
    explicit ImageDataCache2D(std::shared_ptr<SpareSurface2D> surface)
        : ZT_Cached_Data(&kTypeTag), m_surface(std::move(surface)) {}

    /// Null for an image that carries anything else.
    static std::shared_ptr<SpareSurface2D> SurfaceOf(const ZT_Image_Data* image) {
        const ZT_Cached_Data* data = image ? image->cached_data() : nullptr;
        return data && data->type_tag() == &kTypeTag ? static_cast<const ImageDataCache2D*>(data)->m_surface : nullptr;
    }

private:
    static inline char kTypeTag;

    std::shared_ptr<SpareSurface2D> m_surface;
};

}  // namespace

const char* RasterFormatName(ZT_Raster_Format format) {
    constexpr const char* kNames[] = {"Bitonal", "Index8",  "RGB32", "Depth16",      "Depth32", "Gray8",
                                      "CMYK32",  "unknown", "Any",   "DynamicColor", "DS1",     "StaticDepth",
                                      "DS3",     "DS4",     "DS5",   "DS6",          "DS7",     "DS8"};
    const auto code = static_cast<uint32_t>(format);
    return code < std::size(kNames) ? kNames[code] : "unknown";
}

void VX_Driver_2D::InstallTargetActions() {
    actions().bind(ZT_Actions::Image2DI, *this, draw_2di_image);
    actions().bind(ZT_Actions::ImageDCI, *this, draw_dci_image);
    actions().bind(ZT_Actions::ReadColorImageDCI, *this, read_dci_color_image);
    actions().bind(ZT_Actions::CreateImageTarget, *this, create_image_target);
    actions().bind(ZT_Actions::Window, *this, draw_window);
    actions().bind(ZT_Actions::Background, *this, draw_background);
}

/// Without renderers the targets can still be cleared and read, but no primitive can be drawn.
void VX_Driver_2D::InstallNoOpPrimitives() {
    InstallNoOpActions();
    InstallTargetActions();
    offered_options().set(Options::BlitGlyph.name, &DoNothing);
}

void VX_Driver_2D::draw_window(ZT_Renderer_Data& renderer, const ZT_Rendition& view) {
    Of(renderer).DrawWindow(view);
}

void VX_Driver_2D::draw_background(ZT_Renderer_Data& renderer, const ZT_Rendition&) {
    Of(renderer).DrawBackground();
}

void VX_Driver_2D::draw_2di_image(ZT_Renderer_Data& renderer, const ZT_Rendition& rendition,
                                  const ZT_DCI_Point& position, const ZT_Shared_Image& image) {
    if (!image)
        return;
    TraceHook(&renderer, "draw2diImage(%s) to (%d %d)", RasterFormatName(image->format()), position.x, position.y);
    Of(renderer).Draw2DIImage(rendition, position, image);
}

void VX_Driver_2D::draw_dci_image(ZT_Renderer_Data& renderer, const ZT_Rendition& rendition,
                                  const ZT_DCI_Point& position, const ZT_Shared_Image& image) {
    if (!image)
        return;
    TraceHook(&renderer, "drawDciImage(%s) to (%d %d)", RasterFormatName(image->format()), position.x, position.y);
    Of(renderer).DrawDCIImage(rendition, position, image);
}

void VX_Driver_2D::read_dci_color_image(ZT_Renderer_Data& renderer, const ZT_Rendition&, const ZT_DCI_Point& a,
                                        const ZT_DCI_Point& b, const ZT_Raster_Format& format, ZT_Shared_Image& image) {
    TraceHook(&renderer, "readDciColorImage(%s) from (%d %d) to (%d %d)", RasterFormatName(format), a.x, b.y, b.x, a.y);
    Of(renderer).ReadDCIColorImage(a, b, format, image);
}

void VX_Driver_2D::create_image_target(ZT_Renderer_Data& renderer, ZT_Shared_Image& image) {
    Of(renderer).CreateImageTarget(image);
}

// Clears

void VX_Driver_2D::DrawWindow(const ZT_Rendition& view) {
    if (!m_colorTarget)
        return;

    const RMRendererSet& renderers = Global().Renderers();
    const BGColor color = ToColor(view.window_color());
    if (renderers.IsStarted())
        renderers.Context().backgroundColor.Set(color);

    // No clear can follow a clip region: the window is painted, as a strip that the region clips.
    if (view.complex_clip() && renderers.IsStarted()) {
        WithDrawingLevel(Configuration().level, [&]<class Level>(Level) {
            PaintWindowThroughPipeline(PaintOfWindow(view), &DrawPolytriangle<SharedLevel<Level>, ZT_Point>);
        });
        return;
    }

    const ZT_Int_Rectangle& window = view.window_rectangle();
    const IntSize& device = m_window.deviceSize;
    const PixelBox box = m_window.ToTarget(window);
    const bool sameSize = window.left == 0 && window.bottom == 0 && m_window.ScaleSize(SizeOf(window)) == device;
    // One pixel short on the right or at the bottom still counts as the whole.
    const bool covers =
        box.left <= 0 && box.top <= 0 && box.right >= device.width - 1 && box.bottom >= device.height - 1;

    if (sameSize || covers) {
        // The clear goes to the target at once: what the renderers hold of the picture so far is drawn before it, not
        // over it.
        if (renderers.IsStarted())
            FlushGroups(HQ2D::kAllRenderers);
        m_device->ClearTarget(m_colorTarget, color);
    } else if (renderers.IsStarted()) {
        ClearWindowRegion(box, color);
    }
}

void VX_Driver_2D::ClearWindowRegion(const PixelBox& box, const BGColor& color) {
    // The clear is placed on the whole target, whichever viewport the last primitive left in the context, if any.
    FlushGroups(HQ2D::kAllRenderers);
    VX_BGDrawContext& context = Global().Renderers().Context();
    context.SetViewport({0, 0, float(m_targetSize.width), float(m_targetSize.height)}, m_window.scale,
                        m_window.inverseScale);
    context.CommitChanges();
    m_dirty.Set(Dirty::Viewport);

    // The clear program puts a whole coordinate on a pixel's centre, so the region's corners lie half a unit short of
    // the window's edges, y upwards: corners on the centres of the pixels beside the window would take in the column
    // on its left and the row above it, whose centres lie on the quad's left and upper edges.
    constexpr float kHalf = 0.5f;
    const float height = float(m_window.deviceSize.height) * m_window.inverseScale;
    const Rect4f region{float(box.left) - kHalf, height - float(box.top) - kHalf, float(box.right) - kHalf,
                        height - float(box.bottom) - kHalf};
    Renderers().Find<HQ2D::HQUniqueRenderer>()->ClearRegion(m_colorTarget, m_depthTarget, HQ2D::HQClearBit::Color,
                                                            color, 1, {&region, 1}, Renderers().Table());
}

void VX_Driver_2D::DrawBackground() {
    if (!m_depthTarget)
        return;
    m_device->ClearZBuffer(m_depthTarget, 1, 0, BGClearFlag::Depth | BGClearFlag::Stencil);
    ForgetStencilClip();
}

// Drawing images

void VX_Driver_2D::Draw2DIImage(const ZT_Rendition& rendition, ZT_DCI_Point position, const ZT_Shared_Image& image) {
    if (IsPlaceholder(image->format())) {
        const std::shared_ptr<SpareSurface2D> surface = ImageDataCache2D::SurfaceOf(image.get());
        DrawDCIImage(rendition, m_window.PlaceholderPosition(position, surface ? surface->rowsSkipped : 0), image);
    } else if (HQImageDataCache_2D::Acquire(*this, image, /*create=*/false) ||
               Contains(rendition.clip_rectangle(), Extent(position, *image))) {
        DrawDCIImage(rendition, position, image);
    } else {
        ZD_Standard_Draw_2DI_Image(*this, rendition, position, image);
    }
}

void VX_Driver_2D::DrawDCIImage(const ZT_Rendition& rendition, const ZT_DCI_Point& position,
                                const ZT_Shared_Image& image) {
    if (image->format() == ZT_Raster_Format::StaticDepth)
        return RestoreDepth();
    if (image->format() == ZT_Raster_Format::DynamicColor)
        return RestoreSurface(rendition, position, *image);

    const ConfigurationLevel level = Configuration().level;
    const bool onGpu = image->has(ZT_Image_Flag::Cacheable) && image->format() == ZT_Raster_Format::RGB32 &&
                       level >= ConfigurationLevel::Basic && level <= ConfigurationLevel::Advanced &&
                       Global().Renderers().IsStarted();
    if (!onGpu)
        return ZD_Standard_Draw_DCI_Image(*this, rendition, position, image);
    // At the integer limits the saturated extent of an empty image would be one pixel wide, read from no pixels.
    if (image->width() <= 0 || image->height() <= 0)
        return;

    const ZT_Int_Rectangle extent = Extent(position, *image);
    WithDrawingLevel(level, [&]<class Level>(Level) {
        DrawImage<Level>(*this, rendition, position, {extent.right, extent.bottom, position.z}, image->row_bytes(),
                         image->pixels(), &image);
    });
}

void VX_Driver_2D::RestoreDepth() {
    flush(true);
    if (!m_savedDepth || m_savedDepthSize != m_window.deviceSize || !m_depthTarget)
        return;
    m_device->CopyTexture(m_depthTarget, kWholeResource, m_savedDepth, kWholeResource);
    // The stencil came back with the depths.
    ForgetStencilClip();
}

void VX_Driver_2D::RestoreSurface(const ZT_Rendition& rendition, const ZT_DCI_Point& position,
                                  ZT_Image_Data& placeholder) {
    flush(true);
    const std::shared_ptr<SpareSurface2D> surface = ImageDataCache2D::SurfaceOf(&placeholder);
    if (!m_depthTarget || !surface || !surface->target)
        return;

    const RegionCopy copy = HeldPart(
        m_window.RestoreRegion(position, surface->size, rendition.clip_rectangle(),
                               placeholder.has(ZT_Image_Flag::WholeDevice), surface->windowCorner, m_targetSize),
        surface->held);
    // Within a section of the per-pixel lists, what it drew so far is composited first, so that the region lies over
    // it; the section goes on over the window.
    CompositeSectionSoFar();
    // The host supplies an image again once its cached data is gone.
    if (!surface->IsOn(*m_device) || !CopyBox(*m_device, m_colorTarget, copy.destination, surface->target, copy.source))
        placeholder.invalidate_cached_data();
    ResumeSectionOverWindow();
}

// Reading images

void VX_Driver_2D::ReadDCIColorImage(const ZT_DCI_Point& a, const ZT_DCI_Point& b, ZT_Raster_Format format,
                                     ZT_Shared_Image& image) {
    const bool toMemory = format == ZT_Raster_Format::RGB32;
    const bool toSurface = format == ZT_Raster_Format::Any || format == ZT_Raster_Format::DynamicColor;
    if (!(toMemory || toSurface) || m_screenFormat == BGPixelFormat::Unknown) {
        image = {};
        return;
    }

    flush(true);
    if (!m_colorTarget) {
        image = ZT_Shared_Image(1, 1, ZT_Raster_Format::RGB32);
        return;
    }

    const auto [lowY, highY] = std::minmax(a.y, b.y);
    // Every device pixel of the region: at a backing scale that is not whole, its edges times the scale can hold one
    // more than its size times the scale.
    const ZT_Int_Rectangle region{a.x, b.x, lowY, highY};
    const PixelBox rowsFromTop = m_window.RowsFromTopToTarget(a.x, b.x, lowY, highY);
    const IntSize size =
        toMemory ? m_window.RowsFromTopDeviceExtent(a.x, b.x, lowY, highY) : m_window.DeviceExtent(region);
    if (!FitsHostImage(size)) {
        image = {};
        return;
    }
    // Within a section of the per-pixel lists, what it drew so far is composited first, so that the copy holds it;
    // the section goes on over the window.
    CompositeSectionSoFar();
    if (toMemory) {
        const PixelBox device = m_window.ScaleIntRect(rowsFromTop);
        ReadPixels({device.left, device.top}, size, image);
    } else {
        // A failed copy drops the placeholder's surface, so the second attempt is made with a new one.
        if (!SaveSurface(region, size, image) && !SaveSurface(region, size, image))
            image = {};
    }
    ResumeSectionOverWindow();
}

bool VX_Driver_2D::SaveSurface(const ZT_Int_Rectangle& region, IntSize regionSize, ZT_Shared_Image& placeholder) {
    const bool wholeDevice = placeholder && placeholder->has(ZT_Image_Flag::WholeDevice);
    std::shared_ptr<SpareSurface2D> surface = ImageDataCache2D::SurfaceOf(placeholder.get());
    const bool isNew = !surface;
    if (isNew)
        surface = std::make_shared<SpareSurface2D>();

    const IntSize size = wholeDevice ? m_window.deviceSize : regionSize;
    if (!surface->IsOn(*m_device) || surface->size != size) {
        const BGTargetDesc desc({.width = static_cast<uint32_t>(size.width),
                                 .height = static_cast<uint32_t>(size.height),
                                 .format = m_screenFormat});
        *surface = {size, nullptr};
        m_device->CreateTarget(&desc, surface->target);
    }

    const RegionCopy copy = m_window.SaveRegion(region, wholeDevice, m_targetSize, size);
    surface->rowsSkipped = wholeDevice ? 0 : m_window.RowsAboveDevice(region);
    // A surface of the whole device may hold regions of earlier read-backs too; the host chooses what it brings back.
    // Those taken while the window lay elsewhere on the target are left out: their window pixels lie elsewhere.
    const IntPoint windowCorner = m_window.WindowCorner();
    surface->held = HeldAfterSave(copy, surface->held, wholeDevice && surface->windowCorner == windowCorner);
    surface->windowCorner = windowCorner;
    if (!surface->target || !CopyBox(*m_device, surface->target, copy.destination, m_colorTarget, copy.source)) {
        if (placeholder)
            placeholder->invalidate_cached_data();
        return false;
    }

    if (isNew) {
        placeholder = ZT_Shared_Image(1, 1, ZT_Raster_Format::DynamicColor);
        placeholder->set_flag(ZT_Image_Flag::WholeDevice, wholeDevice);
        placeholder->set_cached_data(std::make_unique<ImageDataCache2D>(std::move(surface)));
    }
    return true;
}

/// What lies outside the target reads as zero. A failed map leaves `image` as it was.
void VX_Driver_2D::ReadPixels(IntPoint corner, IntSize size, ZT_Shared_Image& image) {
    if (!m_readBackTexture || BytesPerPixel(m_screenFormat) != sizeof(ZT_RGB32))
        return;

    ZT_Shared_Image result(size.width, size.height, ZT_Raster_Format::RGB32);
    m_device->CopyTexture(m_readBackTexture, kWholeResource, m_colorTarget, kWholeResource);
    const BGMappedResource mapped = m_device->MapResource(m_readBackTexture, 0, BGMapKind::Read);
    if (!mapped)
        return;

    const bool blueFirst =
        m_screenFormat == BGPixelFormat::B8G8R8X8Unorm || m_screenFormat == BGPixelFormat::B8G8R8A8Unorm;
    CopyTargetPixels({mapped.data, mapped.rowPitch, m_targetSize, blueFirst}, corner, *result);
    m_device->UnmapResource(m_readBackTexture, 0);
    image = std::move(result);
}

void VX_Driver_2D::CreateImageTarget(ZT_Shared_Image& image) {
    if (m_screenFormat == BGPixelFormat::Unknown) {
        image = {};
        return;
    }

    flush(true);
    if (!m_savedDepth || m_savedDepthSize != m_window.deviceSize) {
        const BGTargetFields size = DeviceSizedTarget();
        const BGZBufferDesc desc(size.width, size.height);
        m_savedDepth = nullptr;
        m_device->CreateZBuffer(&desc, m_savedDepth);
        m_savedDepthSize = m_window.deviceSize;
    }
    if (m_savedDepth && m_depthTarget)
        m_device->CopyTexture(m_savedDepth, kWholeResource, m_depthTarget, kWholeResource);
    image = ZT_Shared_Image(1, 1, ZT_Raster_Format::StaticDepth);
}

}  // namespace Brivant::Graphics
