// Raster images of the 3D device drawn as one textured quad: through the 2D pipeline, or through the engine path's
// textured triangle batch.
//
// The engine path draws the quad of the pixels from (x0, y0) (top left) to (x1, y1) (bottom right), host rows growing
// upward, in strip order:
//
//     P0 (x0,     y0,     z0)  {0, 1}        P1 (x1 + 1, y0,     z1)  {1, 1}
//     P2 (x0,     y1 - 1, z0)  {0, 0}        P3 (x1 + 1, y1 - 1, z1)  {1, 0}
//
// It reaches one pixel beyond the last column and row, and samples a texture of W x H texels whose top left corner
// holds the w x h image over just the image's share of it, (w / W, h / H). There a whole coordinate is a pixel's edge,
// so window pixel i spans texel i, and each device pixel, at any backing scale, samples the texel of the window pixel
// that holds its centre. An image in logical coordinates, which its textured batch cannot map, takes that quad in
// logical units, each corner moved to where the view maps it; a texel is then its unit's cell, however many pixels that
// covers, and each pixel shows the texel whose cell holds its centre. Either way the samples are kept a 64th of a
// texel inside the image, as the 2D pipeline's are, since a corner can lie on a pixel's centre.
//
// On the 2D pipeline a whole coordinate in pixels is a window pixel's centre, so an image in pixels takes the 2D
// device's quad, which reaches half a pixel beyond the outer centres, with texture coordinates over just the image's
// share of the texture, (w / W, h / H): each device pixel, at any backing scale, samples the texel of the window pixel
// that holds it. (The quad above would lie half a window pixel right of and below the image: unseen where a window
// pixel is one device pixel, a device pixel off with a column and a row past the image where it is two.) Logical
// coordinates the 2D pipeline maps without that half pixel, so an image in them keeps the quad above: a logical point
// is the top left corner of its texel's cell, as on the engine path, whatever the backing scale. Its texels are the
// cells of their units there too, so it samples just the image's share of the texture, moved a small share of a texel
// in at the image's first column and row and less towards its last: where a corner maps onto a pixel's centre, the
// first column and row would sample on the edge, where rounding falls outside it as often as not and the border
// shows, and a centre on the edge between two cells shows the cell that starts there. (A scale of (w + 0.5) / W, or
// samples a quarter of a texel further in, would move the texels of an image that the view magnifies off their cells,
// and its last column and row past the image.)
//
// On Direct3D 12 the engine path writes the pixels into an upload texture of power-of-two sides, at least 64, by a
// region update on the draw thread, ordered with the draws around it; the textures of one size are recycled through a
// fenced ring once the GPU has passed the draws that sample them. Elsewhere each image has a texture of its own size,
// filled through a lock and freed after the draw.
#include <zarvo/image.h>
#include <zarvo/rendition.h>
#include <zarvo/standard_draw.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>
#include <vector>

#include "actions2d/image_cache.h"
#include "actions2d/image_extent.h"
#include "actions2d/textured_batch.h"
#include "base/draw_thread_queue.h"
#include "batches/polyline_batch.h"
#include "batches/triangle_batch.h"
#include "device3d/actions/action_set.h"
#include "device3d/actions/point_names.h"
#include "device3d/host_textures.h"
#include "device3d/screen_copies.h"
#include "device3d/texel_codec.h"

namespace Brivant::Graphics {
namespace {

using namespace QRN::Devices;

constexpr ZT_RGB32 kOpaqueWhite = ZT_RGB32::from_argb(0xFFFFFFFF);
constexpr uint32_t kTexelBytes = 4;
/// The smallest side of a Direct3D 12 upload texture, so that small images of nearby sizes share one.
constexpr uint64_t kSmallestUploadSide = 64;

/// The image's pixels as the host hands them: `height` rows of `width` four-byte pixels, `rowPitch` bytes apart either
/// way (`HQ2D::HostRow`), the first at `rows`.
struct HostPixels {
    const std::byte* rows = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t rowPitch = 0;

    const std::byte* Row(uint32_t row) const { return HQ2D::HostRow(rows, row, rowPitch); }
    /// Whether a texture can take the rows as they lie: top row first, each the next after the one before.
    bool RunsForward() const { return rowPitch > 0; }
    /// The bytes that rows running forward span, the last one without its padding.
    size_t ByteCount() const { return size_t(rowPitch) * (height - 1) + size_t{width} * kTexelBytes; }
};

std::vector<Texel> PackedTexels(const HostPixels& pixels) {
    std::vector<Texel> texels(size_t{pixels.width} * pixels.height);
    for (uint32_t row = 0; row < pixels.height; ++row)
        std::memcpy(texels.data() + size_t{row} * pixels.width, pixels.Row(row), size_t{pixels.width} * kTexelBytes);
    return texels;
}

uint32_t UploadSide(uint32_t side) {
    return static_cast<uint32_t>(std::max(kSmallestUploadSide, std::bit_ceil(uint64_t{side})));
}

/// Whether any of the pixels is less than opaque.
bool HasTranslucentPixels(const HostPixels& pixels) {
    for (uint32_t row = 0; row < pixels.height; ++row) {
        const std::byte* bytes = pixels.Row(row);
        for (uint32_t column = 0; column < pixels.width; ++column) {
            if (bytes[size_t{column} * kTexelBytes + 3] != std::byte{0xFF})
                return true;
        }
    }
    return false;
}

/// What goes into a texture of `textureWidth` x `textureHeight` texels: the host's rows as they are, or packed texels
/// when they must be resampled to fit a texture smaller than the image, exchanged to red first for a device that
/// takes its textures so, copied for the draw thread, made opaque when they are blended under an opaque pen, or put top
/// row first where the host's rows run upward.
struct TextureUpload {
    HostPixels source;
    std::vector<Texel> texels;

    /// The part of the texture that holds the image.
    uint32_t Width() const { return texels.empty() ? source.width : m_width; }
    uint32_t Height() const { return texels.empty() ? source.height : m_height; }
    const void* Bytes() const { return texels.empty() ? static_cast<const void*>(source.rows) : texels.data(); }
    uint32_t RowPitch() const { return texels.empty() ? uint32_t(source.rowPitch) : Width() * kTexelBytes; }
    size_t ByteCount() const {
        return texels.empty() ? source.ByteCount() : size_t{RowPitch()} * (Height() - 1) + Width() * kTexelBytes;
    }

    TextureUpload(const HostPixels& pixels, uint32_t textureWidth, uint32_t textureHeight, EFormat format, bool copy,
                  bool opaque)
        : source(pixels), m_width(pixels.width), m_height(pixels.height) {
        const bool makeOpaque = opaque && HasTranslucentPixels(pixels);
        if (textureWidth < pixels.width || textureHeight < pixels.height) {
            m_width = std::min(pixels.width, textureWidth);
            m_height = std::min(pixels.height, textureHeight);
            texels = ResampleBilinearRGBA(PackedTexels(pixels), pixels.width, pixels.height, pixels.width, m_width,
                                          m_height);
        } else if (copy || makeOpaque || format != EFormat::B8G8R8A8 || !pixels.RunsForward()) {
            texels = PackedTexels(pixels);
        }
        for (Texel& texel : texels) {
            if (format != EFormat::B8G8R8A8)
                std::swap(texel.b, texel.r);
            if (opaque)
                texel.a = 0xFF;
        }
    }

private:
    uint32_t m_width;
    uint32_t m_height;
};

}  // namespace

template <class Level>
void VX_Driver::BlitImage(const ZT_Rendition& rendition, const ZT_DCI_Point& start, const ZT_DCI_Point& end,
                          HQ2D::HQImageSize texture, bool forceSwap) {
    const int64_t width = int64_t{end.x} - start.x + 1;
    const int64_t height = int64_t{start.y} - end.y + 1;
    if (width <= 0 || height <= 0 || texture.width == 0 || texture.height == 0)
        return;

    // The host's bytes arrive blue first; a device whose textures are blue first keeps them as they are.
    const bool swap = forceSwap || Record().Capabilities().imageFormat == Devices::EFormat::B8G8R8A8;
    HQ2D::HQTexturedProps props{.rgbOrder = !swap, .alphaEnabled = rendition.transparency()};
    const bool logical = rendition.integer_coordinates();
    if (logical && !IntegerImageQuadFits(end))
        return;
    props.uvScale = {float(double(width) / texture.width), float(double(height) / texture.height)};
    if (logical)
        InsetImageSamples(props, uint32_t(width), uint32_t(height));
    else
        props.uvOffset = ImageSampleOffset(props.uvScale, width, height);

    // A primitive of the 2D pipeline as any other: a run of glyphs or a camera's surfaces that set the section aside
    // are drawn first, and the section goes on over them before the quad joins it.
    ResumeSectionAfterCameraDrawing();
    // Inside a transparency section the quad joins the per-pixel lists with what is pending; elsewhere it is drawn on
    // its own, in its place among the primitives around it.
    const bool longTerm = IsLongTermTransparency(*this);
    if (!longTerm)
        flush(false);
    if (logical) {
        const std::array quad = IntegerImageQuad(start, end);
        BuildTexturedBatch<Level>(*this, rendition, int(quad.size()), quad.data(), &kOpaqueWhite, kImageQuadCorners,
                                  props);
    } else {
        const std::array quad = ImageQuad(start, end);
        BuildTexturedBatch<Level>(*this, rendition, int(quad.size()), quad.data(), &kOpaqueWhite, kImageQuadCorners,
                                  props);
    }
    if (longTerm)
        apply_dirty_state(static_cast<uint32_t>(HQ2D::RendererBit::Triangle));
    else
        flush(false);
}

void VX_Driver::DrawImageTexture(const ZT_Rendition& rendition, const ZT_DCI_Point& start, const ZT_DCI_Point& end,
                                 int32_t rowStride, const void* pixels) {
    EnterEngineBody("DrawImageTexture", kPointName<ZT_DCI_Point>, nullptr);
    const int64_t width = int64_t{end.x} - start.x + 1;
    const int64_t height = int64_t{start.y} - end.y + 1;
    // The quad reaches a pixel past the image's right and bottom edges, and a row above its top: an image at the
    // integer limit lies outside every target, and its quad outside the integers.
    const bool quadFits = end.x < INT32_MAX && start.y < INT32_MAX && end.y > INT32_MIN;
    if (IsDrawingShadowMap() || width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX ||
        !HQ2D::AreHostRowsReadable(pixels, width, rowStride) || !quadFits)
        return;
    const HostPixels host{static_cast<const std::byte*>(pixels), uint32_t(width), uint32_t(height), rowStride};
    // The textured batch has no material of logical coordinates: an image in them is drawn in pixels, its quad where
    // the view maps it, as a textured strip is. Without a logical rectangle it has no place in the window.
    const bool logical = rendition.integer_coordinates();
    if (logical && !m_hostFallbackRunning && !Mapping().ToWindow())
        return;

    if (m_hostFallbackRunning) {
        uint32_t row = 0;
        for (ZT_DCI_Point position = start; position.y >= end.y; --position.y, ++row)
            DrawImageDots(rendition, position, end, reinterpret_cast<const uint32_t*>(host.Row(row)),
                          rendition.transparency());
        return;
    }

    // The record lends the texture to the textured batch for this one draw; letting it go at the end draws the quad.
    VX_CachedTexture record(Global().caches, this);
    const bool direct3D12 = Record().IsDirect3D12();
    const EFormat format = Record().Capabilities().imageFormat;
    if (direct3D12) {
        // The ring still holds the texture, and the draws queued with it: it is never freed here.
        record.SetRaster(AcquireUploadTexture(UploadSide(host.width), UploadSide(host.height)),
                         TextureRecordState::Borrowed);
    } else {
        record.SetRaster(AcquireTexture(ETextureKind::Texture2D, host.width, host.height, format, false,
                                        EUsage::Dynamic, EAccess::None),
                         TextureRecordState::HostTexture);
    }
    const Ref<ASimpleTexture> texture = record.Raster();
    if (!texture)
        return;

    const bool threaded = GetDrawThreadQueue().IsRunning();
    // An opaque pen draws every pixel in its colour, as the 2D pipeline and the image's dots do; where the quad is
    // blended all the same, for its smoothed neighbours under the host's draw order, its texels are made opaque.
    const bool blendedOpaque = !rendition.transparency() && antiAliasing && *m_hostFlags.drawOrder;
    auto upload = std::make_shared<TextureUpload>(host, texture->Width(), texture->Height(), format,
                                                  direct3D12 && threaded, blendedOpaque);
    // The quad spreads over just the image's share of the texture, so that each device pixel, at any backing scale,
    // samples the texel of the window pixel, or of the logical unit's cell, that holds it. Its samples are kept a small
    // share of a texel inside the image, as the 2D pipeline's are: where an edge of the quad lies on a row or column of
    // pixel centres, those centres would sample on the image's edge, where rounding falls outside it as often as not:
    // the texture beyond it then shows black, or nothing where its alpha of 0 is discarded. An image in pixels moves
    // them right and down, which settles a centre on the edge between two of its pixels as the rasteriser settles one
    // on the edge between two images; a logical image's texels may be cells of many pixels, whose last centres lie
    // within that share of the far edges, so its samples are drawn in from both.
    HQ2D::HQTexturedProps samples;
    samples.uvScale = {float(upload->Width()) / float(texture->Width()),
                       float(upload->Height()) / float(texture->Height())};
    if (logical)
        InsetImageSamples(samples, upload->Width(), upload->Height());
    else
        samples.uvOffset = ImageSampleOffset(samples.uvScale, upload->Width(), upload->Height());
    record.scaleX = samples.uvScale[0];
    record.scaleY = samples.uvScale[1];
    record.offsetX = samples.uvOffset[0];
    record.offsetY = samples.uvOffset[1];

    if (direct3D12) {
        // What the 2D pipeline has recorded goes before the engine's quad.
        if (Global().Renderers().IsStarted())
            Global().Renderers().Device().FlushCommands(true);
    } else {
        const LockedRect locked = texture->Lock(ELockMode::Keep);
        if (!locked.bytes)
            return;
        const auto* bytes = static_cast<const std::byte*>(upload->Bytes());
        for (uint32_t row = 0; row < upload->Height(); ++row)
            std::memcpy(locked.bytes + size_t{row} * locked.rowPitch, bytes + size_t{row} * upload->RowPitch(),
                        size_t{upload->Width()} * kTexelBytes);
        texture->Unlock();
    }

    constexpr PrimitiveSyncForm kForm{.blend = BlendRule::ColorList, .setsShading = false};
    std::array<ZT_Point_D, 4> placed{};
    if (logical) {
        ZT_Rendition inPixels = rendition;
        inPixels.set_integer_coordinates(false);
        const std::array corners = IntegerImageQuad(start, end);
        if (!PlaceLogicalLine(inPixels, kForm, std::span<const ZT_DCI_Point>(corners), std::span(placed)))
            return;
    } else {
        SyncPrimitiveState(rendition, kForm);
    }
    SetTextureTransform(&record);
    if (direct3D12) {
        // With the draw thread off the task runs now, from the host's rows; with it on, from its own copy.
        PostFrameWork([texture, upload] {
            const TexelBox region{0, 0, upload->Width(), upload->Height()};
            texture->Write(0, 0, &region, upload->Bytes(), upload->RowPitch(), upload->ByteCount());
        });
    }
    // The vertices store 1 - v of the corners' texture coordinates.
    if (logical) {
        EnqueuePolytriangle(*this, uint32_t(placed.size()), placed.data(), &kImageQuadCorners[0].u);
    } else {
        // The points of ordered primitives are not moved onto the pixel centres, as those of the others are: an
        // image's rows are pixels all the same, so its quad is moved up by the row that the others are.
        const int32_t up = m_drawOrder.enabled ? 1 : 0;
        const std::array quad{
            ZT_DCI_Point{start.x, start.y + up, start.z}, ZT_DCI_Point{end.x + 1, start.y + up, end.z},
            ZT_DCI_Point{start.x, end.y - 1 + up, start.z}, ZT_DCI_Point{end.x + 1, end.y - 1 + up, end.z}};
        EnqueuePolytriangle(*this, uint32_t(quad.size()), quad.data(), &kImageQuadCorners[0].u);
    }
    // Drawn while its texture is current.
    ApplyStateChanges(m_bufferSets.Textured());
}

void VX_Driver::DrawImageDots(const ZT_Rendition& rendition, const ZT_DCI_Point& start, const ZT_DCI_Point& end,
                              const uint32_t* pixels, bool skipTransparent) {
    const bool translucent = rendition.transparency();
    const auto dot = [&](const ZT_DCI_Point& position, int64_t index) {
        uint32_t pixel = 0;
        if (pixels)
            std::memcpy(&pixel, pixels + index, sizeof pixel);
        if ((pixels && skipTransparent && (pixel >> 24) == 0) || IsDrawingShadowMap())
            return;
        ZT_RGB32 color = pixels ? std::bit_cast<ZT_RGB32>(pixel) : rendition.color();
        if (!translucent)
            color.a = 255;
        // Blending follows the rendition only where it may be translucent.
        const auto sync = [&] {
            SyncPrimitiveState(rendition,
                               {.blend = translucent ? BlendRule::ColorList : BlendRule::Keep, .setsShading = false});
            SetGlobalToggle(false);
        };
        if (rendition.IsDrawMode7()) {
            DrawGlowRun(GlowDotGlows(rendition), [&] {
                sync();
                DrawGlowDot(rendition, position, color);
            });
            return;
        }
        sync();
        if (DotsEveryDevicePixel(rendition))
            ForEachDevicePixel(position.x, position.y, m_window.scale, [&](int64_t column, int64_t row) {
                const ZT_Point_D centre{(double(column) + 0.5) * m_window.inverseScale,
                                        (double(row) + 0.5) * m_window.inverseScale, double(position.z)};
                EnqueueDot(*this, centre, color, false, true, DotGrid::Device);
            });
        else
            EnqueueDot(*this, position, color, rendition.integer_coordinates(), true);
    };

    const int64_t steps = int64_t{end.x} - start.x;
    if (steps <= 0)
        return dot(start, 0);
    // The depth runs from the start's to the end's, each dot's rounded from the pixel's centre.
    const double zStep = double(int64_t{end.z} - start.z) / double(steps);
    for (int64_t i = 0; i <= steps; ++i) {
        const int32_t z = i == 0 ? start.z : int32_t(double(start.z) + 0.5 + double(i) * zStep);
        dot({int32_t(start.x + i), start.y, z}, i);
    }
}

bool VX_Driver::DotsEveryDevicePixel(const ZT_Rendition& rendition) const {
    return m_window.scale > 1 && m_window.scale <= kLargestDottedScale && !rendition.integer_coordinates() &&
           !rendition.IsDrawMode7();
}

Ref<ASimpleTexture> VX_Driver::AcquireUploadTexture(uint32_t width, uint32_t height) {
    const uint64_t key = uint64_t{width} << 32 | height;
    if (const auto found = m_uploadTextures.find(key); found != m_uploadTextures.end()) {
        UploadTextures& entry = found->second;
        Ref<ASimpleTexture> next = entry.ring.Run(EngineDevice(), std::move(entry.current));
        if (!next) {
            m_uploadTextures.erase(found);
            return nullptr;
        }
        entry.current = next;
        return next;
    }
    Ref<ASimpleTexture> texture =
        AcquireTexture(ETextureKind::Texture2D, width, height, Record().Capabilities().imageFormat, false,
                       EUsage::Dynamic, EAccess::None);
    if (texture)
        m_uploadTextures[key].current = texture;
    return texture;
}

size_t VX_Driver::UploadKeyHash::operator()(uint64_t key) const {
    constexpr uint64_t kOffsetBasis = 0xcbf29ce484222325;
    constexpr uint64_t kPrime = 0x100000001b3;
    uint64_t hash = kOffsetBasis;
    for (int byte = 0; byte < 8; ++byte) {
        hash ^= (key >> (8 * byte)) & 0xFF;
        hash *= kPrime;
    }
    return static_cast<size_t>(hash);
}

void VX_Driver::Draw2DIImage(const ZT_Rendition& rendition, ZT_DCI_Point position, const ZT_Shared_Image& image) {
    if (!image)
        return;
    if (IsPlaceholder(image->format())) {
        ImageDataCache* cache = ImageDataCache::Of(image->cached_data());
        return DrawDCIImage(rendition,
                            m_window.PlaceholderPosition(position, cache ? cache->GetRegion().rowsSkipped : 0), image);
    }
    if (IsHQImageReady(*image) || Contains(rendition.clip_rectangle(), Extent(position, *image)))
        return DrawDCIImage(rendition, position, image);
    ZD_Standard_Draw_2DI_Image(*this, rendition, position, image);
}

bool VX_Driver::IsHQImageReady(const ZT_Image_Data& image) const {
    const ConfigurationLevel level = Configuration().level;
    const ZT_Cached_Data* data = image.cached_data();
    return image.has(ZT_Image_Flag::Cacheable) && level >= ConfigurationLevel::Basic &&
           level <= ConfigurationLevel::Advanced && !KeepsOffHQPath() && m_hq2dAvailable && data &&
           HQImageDataCache_2D::TextureOf(*data);
}

void VX_Driver::DrawDCIImage(const ZT_Rendition& rendition, const ZT_DCI_Point& position,
                             const ZT_Shared_Image& image) {
    if (!image || IsDrawingShadowMap() || !EngineDevice())
        return;
    const bool placeholder = IsPlaceholder(image->format());
    // A screen copy comes back over the strips that an open consolidation gathered since it was taken.
    if (image->format() == ZT_Raster_Format::StaticDepth || image->format() == ZT_Raster_Format::DynamicColor)
        m_consolidation.Flush();
    if (!IsLongTermTransparency(*this))
        flush(/*submit=*/placeholder);
    // Screen copies come back through their own routines.
    if (image->format() == ZT_Raster_Format::StaticDepth)
        return RestoreSavedScreen();
    if (image->format() == ZT_Raster_Format::DynamicColor)
        return RestoreReadBackRegion(rendition, position, *image);
    if (placeholder)
        return;
    // Only four-byte pixels go to a texture as they are; the host's routine turns grey, bitonal and ink pixels into
    // those and hands them back through the image record.
    if (!image->has(ZT_Image_Flag::Cacheable) || image->format() != ZT_Raster_Format::RGB32 || image->width() <= 0 ||
        image->height() <= 0)
        return ZD_Standard_Draw_DCI_Image(*this, rendition, position, image);

    const ZT_Int_Rectangle extent = Extent(position, *image);
    const ZT_DCI_Point end{extent.right, extent.bottom, position.z};
    switch (Configuration().level) {
        case ConfigurationLevel::Basic: return DrawCacheableImage<HQ2D::HQBasic>(rendition, position, end, image);
        case ConfigurationLevel::Medium: return DrawCacheableImage<HQ2D::HQMedium>(rendition, position, end, image);
        case ConfigurationLevel::Advanced: return DrawCacheableImage<HQ2D::HQAdvanced>(rendition, position, end, image);
        default: return ZD_Standard_Draw_DCI_Image(*this, rendition, position, image);
    }
}

template <class Level>
void VX_Driver::DrawCacheableImage(const ZT_Rendition& rendition, const ZT_DCI_Point& start, const ZT_DCI_Point& end,
                                   const ZT_Shared_Image& image) {
    using Actions = VX_ActionSet<Level>;
    const int32_t rowBytes = image->row_bytes();
    SyncDrawMode<Level>(rendition);
    if (!Actions::IsGateOpen(*this))
        return DrawImageTexture(rendition, start, end, rowBytes, image->pixels());
    Actions::PrepareFrame(*this, rendition);

    if (m_hostFallbackRunning)
        return Actions::BlitImageRowsDown(*this, rendition, start, end, image->pixels(), rowBytes,
                                          rendition.transparency());

    // In a transparency section an image of one colour is a strip of that colour, on the quad of the textured one. The
    // strip keeps the colour's alpha whatever the pen, as every one colour handed with a strip does, on the 2D device's
    // one-colour images and on textured strips of such an image alike.
    if (IsLongTermTransparency(*this) && image->has(ZT_Image_Flag::OneColor)) {
        ZT_RGB32 color;
        std::memcpy(&color, image->pixels(), sizeof color);
        if (rendition.integer_coordinates()) {
            if (!IntegerImageQuadFits(end))
                return;
            const std::array quad = IntegerImageQuad(start, end);
            return Actions::ColorizedPolytriangle(*this, rendition, int(quad.size()), quad.data(), &color, true,
                                                  kStandardDrawDCI);
        }
        const std::array quad = ImageQuad(start, end);
        return Actions::ColorizedPolytriangle(*this, rendition, int(quad.size()), quad.data(), &color, true,
                                              kStandardDrawDC);
    }

    // The image's own texture, made on first use; a texture opened from a shared handle has no description, and its
    // texels are red first.
    Engine::BGTexture* cached = KeepsOffHQPath() ? nullptr : HQImageDataCache_2D::Acquire(*this, image, true);
    const Raster raster{image->pixels(), uint32_t(image->width()), uint32_t(image->height()), rowBytes};
    std::optional<HQ2D::HQImageSize> texture = cached ? UploadRaster<Level>(*this, raster, cached) : std::nullopt;
    const bool shared = texture && !cached->Desc();
    if (!texture)
        texture = UploadRaster<Level>(*this, raster, nullptr);
    if (texture)
        return BlitImage<Level>(rendition, start, end, *texture, shared);
    DrawImageTexture(rendition, start, end, rowBytes, image->pixels());
}

template void VX_Driver::BlitImage<HQ2D::HQBasic>(const ZT_Rendition&, const ZT_DCI_Point&, const ZT_DCI_Point&,
                                                  HQ2D::HQImageSize, bool);
template void VX_Driver::BlitImage<HQ2D::HQMedium>(const ZT_Rendition&, const ZT_DCI_Point&, const ZT_DCI_Point&,
                                                   HQ2D::HQImageSize, bool);
template void VX_Driver::BlitImage<HQ2D::HQAdvanced>(const ZT_Rendition&, const ZT_DCI_Point&, const ZT_DCI_Point&,
                                                     HQ2D::HQImageSize, bool);

}  // namespace Brivant::Graphics
