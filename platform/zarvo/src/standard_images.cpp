/*
 * Breaks images down to RGB32 pixels. The 2DI routine cuts the image to the clip rectangle,
 * converts what is left and offers it as a DCI image; the DCI routine takes the image whole,
 * converts it only if it is not RGB32 yet, and hands its bare rows to the Image action. Both place
 * the top left pixel at `position`, with y growing upwards, so rows count down from there.
 */
#include <zarvo/device.h>
#include <zarvo/image.h>
#include <zarvo/rendition.h>
#include <zarvo/standard_draw.h>

#include <algorithm>
#include <cstring>

namespace {

// Turns away null and empty images, and formats that color_of() cannot read. A format added here
// needs its own case there, since the default reads four bytes a pixel.
bool has_colors(const ZT_Shared_Image& image) {
    using enum ZT_Raster_Format;
    if (!image || image->width() == 0 || image->height() == 0)
        return false;
    const ZT_Raster_Format format = image->format();
    return format == RGB32 || format == Gray8 || format == CMYK32 || format == Bitonal;
}

ZT_RGB32 color_of(const ZT_Rendition& rendition, ZT_Raster_Format format, const uint8_t* row, size_t x) {
    switch (format) {
        case ZT_Raster_Format::Bitonal:
            // The highest bit is the leftmost pixel: x = 10 shifts byte 1 left by 2 and tests the
            // top bit. A set bit takes the drawing colour.
            return (row[x / 8] << x % 8) & 0x80 ? rendition.effective(rendition.color()) : ZT_RGB32::from_argb(0);
        case ZT_Raster_Format::Gray8: return {row[x], row[x], row[x]};
        case ZT_Raster_Format::CMYK32: {
            const uint8_t* ink = row + 4 * x;
            // Each ink is darkened by the fourth: ink 55 with 51 of the fourth gives 200 * 204 /
            // 255 = 160.
            const auto light = [ink](int i) { return static_cast<uint8_t>((255 - ink[i]) * (255 - ink[3]) / 255); };
            return {light(2), light(1), light(0)};
        }
        default: return {row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
    }
}

/// The `size` pixels from `corner` on (counted from the top left), as a new RGB32 image.
ZT_Shared_Image convert(const ZT_Rendition& rendition, const ZT_Image_Data& source, ZT_Int_XY corner, ZT_Int_XY size) {
    // Nothing is checked here: `corner` and `size` must lie within the source.
    ZT_Shared_Image result(size.x, size.y, ZT_Raster_Format::RGB32);
    for (int32_t y = 0; y < size.y; ++y) {
        const std::span<uint8_t> row = result->writable_row(y);
        for (size_t x = 0; x < static_cast<size_t>(size.x); ++x) {
            const ZT_RGB32 color = color_of(rendition, source.format(), source.rows()[corner.y + y], corner.x + x);
            std::memcpy(&row[x * sizeof color], &color, sizeof color);
        }
    }
    return result;
}

}  // namespace

void ZD_Standard_Draw_2DI_Image(ZT_Renderer_Data& renderer, const ZT_Rendition& rendition, const ZT_DCI_Point& position,
                                const ZT_Shared_Image& image) {
    ZT_Routine_Observer::notify(__func__, rendition);
    if (!has_colors(image))
        return;

    const ZT_Int_Rectangle& clip = rendition.clip_rectangle();
    const ZT_DCI_Point start{std::max(position.x, clip.left), std::min(position.y, clip.top), position.z};
    // Counted in 64 bits, so that a position near the limits cannot overflow. With x = -5, 20
    // pixels and a clip from 0 to 9, start.x is 0, the last pixel is min(14, 9) = 9 and the width
    // 10; corner.x below is then 5.
    const int64_t width = std::min<int64_t>(int64_t{position.x} + image->width() - 1, clip.right) - start.x + 1;
    const int64_t height = start.y - std::max<int64_t>(int64_t{position.y} - image->height() + 1, clip.bottom) + 1;
    if (width <= 0 || height <= 0)
        return;

    const ZT_Int_XY corner{start.x - position.x, position.y - start.y};
    const ZT_Int_XY size{static_cast<int32_t>(width), static_cast<int32_t>(height)};
    renderer.draw(ZT_Actions::ImageDCI, rendition, start, convert(rendition, *image, corner, size));
}

void ZD_Standard_Draw_DCI_Image(ZT_Renderer_Data& renderer, const ZT_Rendition& rendition, const ZT_DCI_Point& position,
                                const ZT_Shared_Image& image) {
    ZT_Routine_Observer::notify(__func__, rendition);
    if (!has_colors(image))
        return;

    const int64_t right = int64_t{position.x} + image->width() - 1;
    const int64_t bottom = int64_t{position.y} - image->height() + 1;
    // An image whose far corner does not fit 32 bits is dropped whole, since nothing is clipped
    // here.
    if (!std::in_range<int32_t>(right) || !std::in_range<int32_t>(bottom))
        return;

    const ZT_DCI_Point end{static_cast<int32_t>(right), static_cast<int32_t>(bottom), position.z};
    // Held in a local so that converted pixels outlive the draw call, which gets a bare pointer to
    // them.
    const ZT_Shared_Image pixels = image->format() == ZT_Raster_Format::RGB32
                                       ? image
                                       : convert(rendition, *image, {}, {image->width(), image->height()});
    renderer.draw(ZT_Actions::Image, rendition, position, end, pixels->row_bytes(), pixels->pixels(), &pixels);
}
