#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Brivant::Host {

/// Pixels read back from a target, top row first, each 0xAARRGGBB (in memory: B, G, R, A).
class Picture {
public:
    Picture() = default;
    Picture(int width, int height, uint32_t color = 0);

    /// Copies rows that lie `pitch` bytes apart and whose bytes are B, G, R, A, or R, G, B, A.
    static Picture FromBgra(const void* rows, int width, int height, size_t pitch);
    static Picture FromRgba(const void* rows, int width, int height, size_t pitch);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    std::span<uint32_t> Pixels() { return m_pixels; }
    std::span<const uint32_t> Pixels() const { return m_pixels; }

    /// The pixel in a column and a row counted from the top. Throws std::out_of_range outside the picture.
    uint32_t& At(int column, int row) { return m_pixels[Index(column, row)]; }
    uint32_t At(int column, int row) const { return m_pixels[Index(column, row)]; }

    /// The pixel at the host's device coordinates, in which y runs upward.
    uint32_t AtDevice(int x, int y) const { return At(x, m_height - 1 - y); }

    /// The number of pixels of exactly this colour.
    int Count(uint32_t color) const;

    /// Each pixel as a square of factor x factor, for looking at coverage.
    Picture Enlarged(int factor) const;

    /// Writes the colours, without alpha. False when the file cannot be written.
    bool WritePng(const std::string& path) const;

    bool operator==(const Picture&) const = default;

private:
    size_t Index(int column, int row) const;

    int m_width = 0;
    int m_height = 0;
    std::vector<uint32_t> m_pixels;
};

constexpr int Alpha(uint32_t color) {
    return color >> 24;
}
constexpr int Red(uint32_t color) {
    return (color >> 16) & 0xFF;
}
constexpr int Green(uint32_t color) {
    return (color >> 8) & 0xFF;
}
constexpr int Blue(uint32_t color) {
    return color & 0xFF;
}

/// The largest difference between two colours in red, green or blue.
int ColorDistance(uint32_t a, uint32_t b);

/// The number of pixels whose colours are more than `tolerance` apart. Throws std::invalid_argument when the sizes
/// differ.
int CountDifferences(const Picture& a, const Picture& b, int tolerance = 0);

}  // namespace Brivant::Host
