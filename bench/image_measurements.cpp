// Raster images through the 3D device's image record: one 256 x 256 image drawn many times in a frame, each at its own
// place, through the 2D pipeline or through the engine path.
#include <qrn/diagnostics.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "measurements.h"

namespace Brivant::Bench {
namespace {

constexpr size_t kImageDraws = 1'000;
constexpr int kImageSide = 256;

/// A gradient, opaque, so that every pixel that it covers differs from the background.
std::vector<uint32_t> ImagePixels() {
    std::vector<uint32_t> pixels(size_t{kImageSide} * kImageSide);
    for (int y = 0; y < kImageSide; ++y)
        for (int x = 0; x < kImageSide; ++x)
            pixels[size_t(y) * kImageSide + size_t(x)] = 0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8 | 0x40;
    return pixels;
}

/// Its top left pixel: scattered over the target in the same way on every run, the whole image inside.
ZT_DCI_Point ImageCorner(size_t i) {
    constexpr int kRoom = kTargetSize - kImageSide;
    return {int32_t(i * 37 % kRoom), int32_t(kImageSide - 1 + i * 53 % kRoom), 0};
}

}  // namespace

void Measurements::DrawImages() {
    if (!m_device3D)
        throw std::runtime_error("only the 3D device has the image record");
    static const std::vector<uint32_t> pixels = ImagePixels();
    const ZT_Rendition pen = m_view.Pen(kLineColor);
    Frame([&] {
        for (size_t i = 0; i < kImageDraws; ++i) {
            const ZT_DCI_Point corner = ImageCorner(i);
            const ZT_DCI_Point end{corner.x + kImageSide - 1, corner.y - kImageSide + 1, 0};
            m_view.Draw(ZT_Actions::Image, pen, corner, end, uint32_t{kImageSide} * 4, pixels.data(), nullptr);
        }
    });
}

double Measurements::ImageFrame() {
    const Stopwatch stopwatch;
    DrawImages();
    return stopwatch.Milliseconds();
}

double Measurements::ImageUploadTextures() {
    // A first frame makes what a steady stream of images keeps.
    DrawImages();
    const uint64_t before = QRN::Diagnostics::TexturesMade();
    DrawImages();
    return double(QRN::Diagnostics::TexturesMade() - before);
}

double Measurements::AllocationsPerImage() {
    if (!m_allocations)
        m_allocations.emplace(m_module.Library().Handle());
    DrawImages();
    const uint64_t before = m_allocations->Count();
    DrawImages();
    return double(m_allocations->Count() - before) / kImageDraws;
}

}  // namespace Brivant::Bench
