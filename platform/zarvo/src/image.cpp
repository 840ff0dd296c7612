/*
 * Describes a raster through a table of row pointers, which lead either into the caller's pixels
 * or into storage of the image's own. Borrowed pixels must outlive the image. Only the image's own
 * storage can be written to.
 */
#include <zarvo/image.h>

#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

int64_t bits_per_pixel(ZT_Raster_Format format) {
    switch (format) {
        case ZT_Raster_Format::Bitonal: return 1;
        case ZT_Raster_Format::Index8:
        case ZT_Raster_Format::Gray8: return 8;
        case ZT_Raster_Format::Depth16: return 16;
        default: return 32;
    }
}

}  // namespace

ZT_Image_Data::ZT_Image_Data(int32_t width, int32_t height, ZT_Raster_Format format, int32_t row_bytes,
                             const void* data, bool copy)
    : m_width(width), m_height(height), m_format(format), m_row_bytes(row_bytes) {
    // Rounds up to whole bytes: a bitonal row of 10 pixels takes 2. The 64-bit product keeps a
    // large width from overflowing before the range check.
    const int64_t packed = (width * bits_per_pixel(format) + 7) / 8;
    if (width < 0 || height < 0 || packed > std::numeric_limits<int32_t>::max() ||
        (row_bytes != 0 && row_bytes < packed))
        throw std::invalid_argument("ZT_Image_Data: impossible size");
    if (row_bytes == 0)
        m_row_bytes = static_cast<int32_t>(packed);

    const size_t stride = m_row_bytes;
    const auto* first = static_cast<const uint8_t*>(data);
    // Without data the image gets zeroed storage, even if no copy was asked for.
    if (!data || copy) {
        m_storage.resize(stride * height);
        // The caller's last row need not be padded to the stride.
        if (data && !m_storage.empty())
            std::memcpy(m_storage.data(), data, m_storage.size() - stride + packed);
        first = m_storage.data();
    }

    m_rows.reserve(height);
    for (int32_t y = 0; y < height; ++y)
        m_rows.push_back(first + y * stride);
}

std::span<uint8_t> ZT_Image_Data::writable_row(int32_t y) {
    const size_t stride = m_row_bytes;
    // The storage is empty for borrowed pixels, so their rows are refused here along with those
    // past the end.
    if (y < 0 || (y + size_t{1}) * stride > m_storage.size())
        throw std::out_of_range("ZT_Image_Data: no such row of the image's own");
    return std::span(m_storage).subspan(y * stride, stride);
}
