/// Binding a host image as the texture of the next strip, and drawing that strip; both devices' textured paths.
#pragma once

#include <optional>

#include "actions2d/action_frame.h"
#include "hq2d/basic_builders.h"
#include "hq2d/builders.h"
#include "hq2d/renderer.h"
#include "hq2d/renderer_set.h"

namespace Brivant::Graphics {

/// Four-byte pixels, top row first.
struct Raster {
    const void* pixels;
    uint32_t width;
    uint32_t height;
    uint32_t rowStride;
};

/// Binds `cached` or, without one, a copy of the raster on the level's image renderer. The size of the texture bound,
/// of which the raster takes the top left corner; nothing when there is no texture.
template <class Level>
std::optional<HQ2D::HQImageSize> UploadRaster(DrawingDevice& device, const Raster& raster, Engine::BGTexture* cached) {
    // The strips of an open run sample the image bound now.
    device.CloseTexturedRun();
    HQ2D::HQRendererSet& renderers = device.Renderers();
    HQ2D::HQRenderer* renderer = renderers.Find(kIsBasic<Level> ? HQ2D::HQFamily::BasicPrim : HQ2D::HQFamily::Triangle);
    HQ2D::HQImageSize texture;
    if (!renderer || !renderer->UploadImage(raster.pixels, raster.width, raster.height, raster.rowStride, texture,
                                            cached, renderers.Table()))
        return std::nullopt;
    return texture;
}

/// Binds `cached` or, without one, a copy of the raster, and tells how to sample it. Nothing when there is no texture.
template <class Level>
std::optional<HQ2D::HQTexturedProps> BindImage(DrawingDevice& device, const Raster& raster, Engine::BGTexture* cached) {
    const std::optional<HQ2D::HQImageSize> texture = UploadRaster<Level>(device, raster, cached);
    if (!texture)
        return std::nullopt;

    // The host's bytes go into the RGBA texture blue first, and the programs swap them back.
    return HQ2D::HQTexturedProps{
        .uvScale = {float(raster.width) / float(texture->width), float(raster.height) / float(texture->height)},
        .rgbOrder = false,
        .alphaEnabled = true};
}

/// Writes a strip with the image that has just been bound, and leaves it pending.
template <class Level, class Point>
void BuildTexturedBatch(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points,
                        const ZT_RGB32* tint, const ZT_Parameter* parameters, const HQ2D::HQTexturedProps& texture) {
    const float depth = BeginPrimitive<Level>(device, rendition);
    if constexpr (kIsBasic<Level>)
        HQ2D::HQBasicTexturedPolytriangle(device, rendition, count, points, tint, parameters, depth, &texture);
    else
        HQ2D::HQBuildTexturedPolytriangle(device, rendition, count, points, tint, parameters, depth, texture);
}

/// Draws a strip with the image that has just been bound. What was pending has been flushed.
template <class Level, class Point>
void DrawTexturedBatch(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points,
                       const ZT_RGB32* tint, const ZT_Parameter* parameters, const HQ2D::HQTexturedProps& texture) {
    BuildTexturedBatch<Level>(device, rendition, count, points, tint, parameters, texture);
    device.flush(false);
}

}  // namespace Brivant::Graphics
