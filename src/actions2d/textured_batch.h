/// Binding a host image as the texture of the next strip, and drawing that strip; both devices' textured paths.
#pragma once

#include <array>
#include <optional>

#include "actions2d/action_frame.h"
#include "actions2d/far_logical_strips.h"
#include "actions2d/image_extent.h"
#include "hq2d/basic_builders.h"
#include "hq2d/builders.h"
#include "hq2d/renderer.h"
#include "hq2d/renderer_set.h"

namespace Brivant::Graphics {

/// Four-byte pixels, top row first, rows `rowStride` bytes apart either way (`HQ2D::HostRow`).
struct Raster {
    const void* pixels;
    uint32_t width;
    uint32_t height;
    int32_t rowStride;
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

/// Moves the samples of a strip textured by an image of `width` x `height` texels a 64th of a texel right and down
/// (`ImageSampleOffset`). A whole coordinate is a pixel's centre, so a strip from whole corners that magnifies its
/// image by a whole factor has rows and columns of pixel centres on the edges between texels, where the coordinates
/// that each triangle interpolates round either way: the two triangles of a quad would show a staircase of the texels
/// beside their shared diagonal. Moved so, such a centre shows the texel right of or below the edge in every triangle,
/// as the rasteriser gives a pixel centred on an edge to the triangle right of or below it.
inline void OffsetStripSamples(HQ2D::HQTexturedProps& texture, uint32_t width, uint32_t height) {
    const std::array<float, 2> offset = ImageSampleOffset(texture.uvScale, width, height);
    texture.uvOffset[0] += offset[0];
    texture.uvOffset[1] += offset[1];
}

/// How far inside an image of `width` x `height` texels, in texels, the samples on its first column and row lie. Where
/// a corner of the quad lies on a pixel's centre, as logical corners can, that pixel samples on the image's edge, and
/// rounding takes the sample past it as often as not, into texels that are not the image's (on Direct3D 12 a
/// transparent one, so that the pixel is not drawn). The share of a texel is far above that rounding and far below any
/// sample's distance from a texel's edge that matters.
inline constexpr float kImageSampleInset = 1.0f / 64;

/// Moves the samples of an image quad bound as `texture` into the image by `kImageSampleInset` at its left and top
/// edges, and by less and less towards its right and bottom ones: texel position s along a side of n texels samples
/// s + inset (1 - s / (n - 1/2)). A pixel whose centre lies on the edge between two texels' cells, as one does where
/// the view puts two units or more on a pixel, so shows the texel to the right of or below that edge, as the
/// rasteriser gives a pixel centred on an edge shared by two quads to the one right of or below it: the sample lies
/// past every such edge, by at least inset / (2n - 1) at the last. And the samples stay inside the image, by the same
/// share at its right and bottom edges, where the last centres of cells of many pixels can lie close, and by the whole
/// inset at its left and top ones, which own a pixel centred on them. (Moving both edges in alike would give the texel
/// before at every such edge in the image's far half.)
inline void InsetImageSamples(HQ2D::HQTexturedProps& texture, uint32_t width, uint32_t height) {
    const auto inset = [](float& scale, float& offset, uint32_t texels) {
        offset += scale * kImageSampleInset / float(texels);
        scale *= 1 - kImageSampleInset / (float(texels) - 0.5f);
    };
    inset(texture.uvScale[0], texture.uvOffset[0], width);
    inset(texture.uvScale[1], texture.uvOffset[1], height);
}

/// Writes a strip with the image that has just been bound, and leaves it pending. True when a strip in logical
/// coordinates was written in pixels, as one that the view maps far beyond the window is (`BuildNearOrInPixels`).
template <class Level, class Point>
bool BuildTexturedBatch(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points,
                        const ZT_RGB32* tint, const ZT_Parameter* parameters, const HQ2D::HQTexturedProps& texture) {
    const float depth = BeginPrimitive<Level>(device, rendition);
    return BuildNearOrInPixels(device, rendition, count, points, [&](const ZT_Rendition& drawn, const auto* at) {
        if constexpr (kIsBasic<Level>)
            HQ2D::HQBasicTexturedPolytriangle(device, drawn, count, at, tint, parameters, depth, &texture);
        else
            HQ2D::HQBuildTexturedPolytriangle(device, drawn, count, at, tint, parameters, depth, texture);
    });
}

/// Draws a strip with the image that has just been bound. What was pending has been flushed.
template <class Level, class Point>
void DrawTexturedBatch(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points,
                       const ZT_RGB32* tint, const ZT_Parameter* parameters, const HQ2D::HQTexturedProps& texture) {
    BuildTexturedBatch<Level>(device, rendition, count, points, tint, parameters, texture);
    device.flush(false);
}

}  // namespace Brivant::Graphics
