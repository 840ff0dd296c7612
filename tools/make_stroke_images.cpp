// Writes the resources STROKEDEFAULT and STROKEWIDTH: the brush strokes that the textured-edge preview line lays along
// its lines, as 8-bit RGBA PNG files. Both are grey on white; a texel's darkness d (0 white, 1 black) gives the grey
// level round(255 (1 - d)), alpha 255.
//
// Thin stroke, 800 x 10: a dark line that wavers within rows 4 to 6. Its centre lies at c(x) = 5.5 + 0.75 sin(2 pi x /
// 200) texel rows, and row r has the darkness clamp(1.25 - |r + 0.5 - c(x)|, 0, 1): row 5 at least half dark, rows 4
// and 6 taking turns, every other row white.
//
// Wide stroke, 1058 x 42: a brush's grey track, darkest along row 21 and fading to white at rows 5 and 37, streaked
// along its length and tapered at both ends, with white margins: d = 0.9 p(y) s(x, y) t(x), where
// p(y) = max(0, 1 - ((y + 0.5 - 21.5) / 16)^2), s(x, y) = 0.8 + 0.2 sin(2 pi (x / 97 + 0.618 y)) the bristles' streaks,
// and t(x) rising from 0 to 1 over the 24 columns after a 4-column margin at each end (a smooth step).
//
// The deflate stream is stored, not compressed: the images are small, and the writer stays a few lines long.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;

    void Set(uint32_t x, uint32_t y, double darkness) {
        const auto grey = static_cast<uint8_t>(std::lround(255 * (1 - std::clamp(darkness, 0.0, 1.0))));
        uint8_t* texel = &rgba[(size_t{y} * width + x) * 4];
        texel[0] = texel[1] = texel[2] = grey;
        texel[3] = 255;
    }
};

Image ThinStroke() {
    Image image{800, 10, std::vector<uint8_t>(800 * 10 * 4)};
    for (uint32_t x = 0; x < image.width; ++x) {
        const double centre = 5.5 + 0.75 * std::sin(2 * std::numbers::pi * x / 200);
        for (uint32_t y = 0; y < image.height; ++y)
            image.Set(x, y, 1.25 - std::abs(y + 0.5 - centre));
    }
    return image;
}

double SmoothStep(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

Image WideStroke() {
    constexpr double kMargin = 4;
    constexpr double kTaper = 24;
    Image image{1058, 42, std::vector<uint8_t>(1058 * 42 * 4)};
    for (uint32_t y = 0; y < image.height; ++y) {
        const double across = (y + 0.5 - 21.5) / 16;
        const double profile = std::max(0.0, 1 - across * across);
        for (uint32_t x = 0; x < image.width; ++x) {
            const double fromEnd = std::min(x + 0.5, image.width - x - 0.5) - kMargin;
            const double taper = SmoothStep(fromEnd / kTaper);
            const double streaks = 0.8 + 0.2 * std::sin(2 * std::numbers::pi * (x / 97.0 + 0.618 * y));
            image.Set(x, y, 0.9 * profile * streaks * taper);
        }
    }
    return image;
}

// PNG

uint32_t Crc(const uint8_t* bytes, size_t size, uint32_t crc = 0xFFFFFFFFu) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> entries{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char (&type)[5], const std::vector<uint8_t>& data) {
    PutBigEndian(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBigEndian(out, Crc(&out[start], out.size() - start) ^ 0xFFFFFFFFu);
}

/// A zlib stream of stored deflate blocks.
std::vector<uint8_t> Stored(const std::vector<uint8_t>& raw) {
    constexpr size_t kBlock = 65535;
    std::vector<uint8_t> out = {0x78, 0x01};
    size_t at = 0;
    do {
        const size_t size = std::min(kBlock, raw.size() - at);
        const bool last = at + size == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<uint8_t>(size));
        out.push_back(static_cast<uint8_t>(size >> 8));
        out.push_back(static_cast<uint8_t>(~size));
        out.push_back(static_cast<uint8_t>(~size >> 8));
        out.insert(out.end(), raw.begin() + static_cast<ptrdiff_t>(at),
                   raw.begin() + static_cast<ptrdiff_t>(at + size));
        at += size;
    } while (at < raw.size());
    uint32_t a = 1;
    uint32_t b = 0;
    for (const uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBigEndian(out, b << 16 | a);
    return out;
}

std::vector<uint8_t> Png(const Image& image) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBigEndian(header, image.width);
    PutBigEndian(header, image.height);
    // 8 bits a sample, colour type 6 (RGBA), deflate, adaptive filtering, no interlace.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    PutChunk(png, "IHDR", header);
    // Each row starts with its filter byte: 0, none.
    std::vector<uint8_t> raw;
    const size_t row = size_t{image.width} * 4;
    for (uint32_t y = 0; y < image.height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), image.rgba.begin() + static_cast<ptrdiff_t>(y * row),
                   image.rgba.begin() + static_cast<ptrdiff_t>((y + 1) * row));
    }
    PutChunk(png, "IDAT", Stored(raw));
    PutChunk(png, "IEND", {});
    return png;
}

bool Write(const std::string& path, const Image& image) {
    const std::vector<uint8_t> bytes = Png(image);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bool(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_stroke_images THIN.png WIDE.png\n");
        return 2;
    }
    return Write(argv[1], ThinStroke()) && Write(argv[2], WideStroke()) ? 0 : 1;
}
