#pragma once

#include <zarvo/counted.h>

#include <span>
#include <vector>

enum class ZT_Raster_Format : int32_t {
    Bitonal = 0,  ///< One bit a pixel, the leftmost in the top bit; set bits take the drawing colour.
    Index8 = 1,
    RGB32 = 2,  ///< One ZT_RGB32 a pixel.
    Depth16 = 3,
    Depth32 = 4,
    Gray8 = 5,
    CMYK32 = 6,
    Any = 8,  ///< In a request: whatever suits the driver.

    // Placeholders for surfaces that stay with the driver.
    DynamicColor = 9,
    DS1 = 10,
    StaticDepth = 11,
    DS3 = 12,
    DS4 = 13,
    DS5 = 14,
    DS6 = 15,
    DS7 = 16,
    DS8 = 17,
};

enum class ZT_Image_Flag : uint32_t {
    WholeDevice = 1 << 1,  ///< The surface that the placeholder stands for covers the whole device.
    Cacheable = 1 << 3,    ///< The driver may keep a GPU copy as cached data.
    OneColor = 1 << 4,     ///< Every pixel equals the first.
};

/// A raster whose first row is the top one. Whoever changes its pixels invalidates its cached data.
class ZT_Image_Data final : public ZT_Counted, public ZT_Cached_Data_Hook {
public:
    /// See ZT_Shared_Image.
    ZARVO_API ZT_Image_Data(int32_t width, int32_t height, ZT_Raster_Format format, int32_t row_bytes, const void* data,
                            bool copy);
    ~ZT_Image_Data() override { invalidate_cached_data(); }

    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    ZT_Raster_Format format() const { return m_format; }
    int32_t row_bytes() const { return m_row_bytes; }

    /// The address of every row, and of the first (null for an image without rows).
    std::span<const uint8_t* const> rows() const { return m_rows; }
    const uint8_t* pixels() const { return m_rows.empty() ? nullptr : m_rows.front(); }

    /// Row `y` of an image that owns its pixels, for writing.
    ZARVO_API std::span<uint8_t> writable_row(int32_t y);

    bool has(ZT_Image_Flag flag) const { return (m_flags & static_cast<uint32_t>(flag)) != 0; }
    void set_flag(ZT_Image_Flag flag, bool on = true) {
        m_flags = on ? m_flags | static_cast<uint32_t>(flag) : m_flags & ~static_cast<uint32_t>(flag);
    }

private:
    int32_t m_width;
    int32_t m_height;
    ZT_Raster_Format m_format;
    int32_t m_row_bytes;
    uint32_t m_flags = 0;
    std::vector<uint8_t> m_storage;
    std::vector<const uint8_t*> m_rows;
};

class ZT_Shared_Image : public ZT_Handle<ZT_Image_Data> {
public:
    using ZT_Handle::ZT_Handle;

    /// A `row_bytes` of 0 packs the rows. Null `data` gives zeroed pixels of the image's own; otherwise `data` is
    /// copied or, without `copy`, borrowed for the life of the image. Throws std::invalid_argument for a negative
    /// size or rows too short for the width.
    ZT_Shared_Image(int32_t width, int32_t height, ZT_Raster_Format format, int32_t row_bytes = 0,
                    const void* data = nullptr, bool copy = true, bool whole_device = false)
        : ZT_Handle(new ZT_Image_Data(width, height, format, row_bytes, data, copy)) {
        get()->set_flag(ZT_Image_Flag::WholeDevice, whole_device);
    }
};
