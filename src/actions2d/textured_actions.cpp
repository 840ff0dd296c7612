/// Images and textured strips. The texture, its scale and (above Basic) the tint are constants of a draw, not of a
/// vertex, so each is a batch of its own between two flushes.

#include <array>
#include <cstring>
#include <optional>

#include "actions2d/action_frame.h"
#include "actions2d/draw_actions.h"
#include "actions2d/image_cache.h"
#include "actions2d/image_extent.h"
#include "actions2d/textured_batch.h"
#include "hq2d/basic_builders.h"
#include "hq2d/builders.h"
#include "hq2d/renderer.h"
#include "hq2d/renderer_set.h"

namespace Brivant::Graphics {
namespace {

constexpr ZT_RGB32 kNoTint = ZT_RGB32::from_argb(0xFFFFFFFF);

/// A translucent image keeps its place among the blended primitives around it; an opaque one has its depth for that.
template <class Level, class Point>
void DrawOneColorImage(DrawingDevice& device, const ZT_Rendition& rendition, const std::array<Point, 4>& quad,
                       const ZT_Image_Data& image) {
    ZT_RGB32 color;
    std::memcpy(&color, image.pixels(), sizeof color);

    if (!color.is_opaque())
        device.flush(false);
    DrawColorizedPolytriangle<Level>(device, rendition, int(quad.size()), quad.data(), &color, true);
    if (!color.is_opaque())
        device.flush(false);
}

}  // namespace

template <class Level, class Point>
void DrawTexturedPolytriangle(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points,
                              const ZT_RGB32* colors, const ZT_Parameter* parameters, int parameterWidth,
                              const float* weights, const ZT_Vector* normals, const StandardDrawTable<Point>& table) {
    const ZT_Texture hostTexture = rendition.texture();
    const ZT_Shared_Image image = hostTexture ? hostTexture->image(0, 0) : ZT_Shared_Image();
    if (!image)
        return DrawPolytriangle<SharedLevel<Level>>(device, rendition, count, points);
    if (!rendition.HasImageTexture())
        return;
    // A strip without texture coordinates has nothing to sample its image by.
    if (rendition.face_mode() != ZT_Face_Mode::Solid || normals || !parameters)
        return table.Textured_Polytriangle(device, rendition, count, points, colors, parameters, parameterWidth,
                                           weights, normals);

    device.SyncDrawMode<Level>(rendition);
    Engine::BGTexture* cached = HQImageDataCache_2D::Acquire(device, image, true);
    const Raster raster{image->pixels(), uint32_t(image->width()), uint32_t(image->height()), image->row_bytes()};
    if (auto texture = BindImage<Level>(device, raster, cached)) {
        OffsetStripSamples(*texture, raster.width, raster.height);
        device.flush(/*submit=*/!cached);
        DrawTexturedBatch<Level>(device, rendition, count, points, colors ? colors : &kNoTint, parameters, *texture);
    }
}

namespace {

/// The image of `width` x `height` pixels on `quad`, in its one colour or textured with its pixels.
template <class Level, class Point>
void DrawImageQuad(DrawingDevice& device, const ZT_Rendition& rendition, const std::array<Point, 4>& quad,
                   uint32_t width, uint32_t height, int32_t rowStride, const void* pixels,
                   const ZT_Shared_Image* image) {
    Engine::BGTexture* cached = nullptr;
    if constexpr (!std::is_same_v<Level, HQ2D::HQFallback>) {
        if (image && *image) {
            if ((*image)->has(ZT_Image_Flag::OneColor))
                return DrawOneColorImage<Level>(device, rendition, quad, **image);
            cached = HQImageDataCache_2D::Acquire(device, *image, true);
        }
    }

    if (auto texture = BindImage<Level>(device, {pixels, width, height, rowStride}, cached)) {
        // The quad in whole logical units is the one whose corners the view can put on pixel centres; that in pixels
        // has device pixel centres on its edges at a backing scale between whole numbers.
        if constexpr (std::is_same_v<Point, ZT_DCI_Point>)
            InsetImageSamples(*texture, width, height);
        else
            texture->uvOffset = ImageSampleOffset(texture->uvScale, width, height);
        device.flush(false);
        DrawTexturedBatch<Level>(device, rendition, int(quad.size()), quad.data(), &kNoTint, kImageQuadCorners,
                                 *texture);
    }
}

}  // namespace

template <class Level>
void DrawImage(DrawingDevice& device, const ZT_Rendition& rendition, const ZT_DCI_Point& start, const ZT_DCI_Point& end,
               int32_t rowStride, const void* pixels, const ZT_Shared_Image* image) {
    device.SyncDrawMode<Level>(rendition);
    const int64_t width = int64_t{end.x} - start.x + 1;
    const int64_t height = int64_t{start.y} - end.y + 1;
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        return;
    // In logical units the quad is in whole units: the record writer truncates logical coordinates toward zero, so the
    // half unit of the quad in pixels would move the image a unit left or up by the sign of its corners, and squeeze
    // one that straddles the origin by a unit each way. The corner one unit past the end must stay an integer.
    if (rendition.integer_coordinates()) {
        if (!IntegerImageQuadFits(end))
            return;
        return DrawImageQuad<Level>(device, rendition, IntegerImageQuad(start, end), uint32_t(width), uint32_t(height),
                                    rowStride, pixels, image);
    }
    DrawImageQuad<Level>(device, rendition, ImageQuad(start, end), uint32_t(width), uint32_t(height), rowStride, pixels,
                         image);
}

VX_INSTANTIATE_FOR_LEVELS_AND_POINTS(DrawTexturedPolytriangle)
VX_INSTANTIATE_FOR_POINTS(DrawTexturedPolytriangle, HQFallback)
VX_INSTANTIATE_FOR_LEVELS(DrawImage)
VX_INSTANTIATE(DrawImage<HQ2D::HQFallback>)

}  // namespace Brivant::Graphics
