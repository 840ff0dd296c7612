// Raster images on their way to the textured passes.
#include <bit>
#include <cstring>

#include "hq2d/renderer.h"

namespace Brivant::Graphics::HQ2D {

using namespace Engine;

namespace {

constexpr size_t kBytesPerPixel = 4;

// The height is widened to 64 bits before the shift, because shifting a 32-bit value by 32 is
// undefined. A 512 x 256 texture gets the key 256 * 2^32 + 512, so it cannot collide with a 256 x
// 512 one.
constexpr uint64_t CacheKey(HQImageSize size) {
    return uint64_t{size.height} << 32 | size.width;
}

}  // namespace

bool HQRenderer::UploadImage(const void* pixels, uint32_t width, uint32_t height, ptrdiff_t rowPitch,
                             HQImageSize& textureSize, BGTexture* external, Table& table) {
    // With an external texture the host's pixels and row pitch are not looked at; the image size
    // only stands in when the texture has no descriptor.
    if (external) {
        const BGTextureDesc* desc = external->Desc();
        textureSize = desc ? HQImageSize{desc->width, desc->height} : HQImageSize{width, height};
        m_currentImage = nullptr;
        return SupplyResource("DynamicColorTexture"_name, external, table);
    }

    if (!FitsImageTexture(width, height) || !AreHostRowsReadable(pixels, width, rowPitch))
        return false;
    // A 300 x 200 image gets a 512 x 256 texture, so the caller scales by 300/512 and 200/256.
    // Rounding cannot pass kMaxImageSide, itself a power of two.
    textureSize = {std::bit_ceil(width), std::bit_ceil(height)};

    m_currentImage = m_imageTextures.Find(CacheKey(textureSize));
    if (!m_currentImage) {
        if (!AcquireImageTexture(textureSize))
            return false;
        // Reached only after creation succeeded, so a failed size is not cached and is tried again
        // next time.
        m_imageTextures.Insert(CacheKey(textureSize), m_currentImage);
    }
    WriteImageRows(pixels, textureSize, {width, height}, rowPitch);

    // Even when this renderer's texture is the same as last time: the entry is shared with another renderer.
    return SupplyResource("DynamicColorTexture"_name, m_currentImage->Resource(), table);
}

bool HQRenderer::IsBoundImage(const BGTexture* texture, Table& table) {
    Table::ResourceEntry* entry = table.Find("DynamicColorTexture"_name);
    return texture && entry && entry->GetResource() == texture;
}

bool HQRenderer::AcquireImageTexture(HQImageSize size) {
    m_currentImage = nullptr;
    const BGTextureDesc desc(StreamedTextureFields(BGPixelFormat::R8G8B8A8Unorm, size.width, size.height));
    GIAutoPtrT<BGTexture> texture;
    if (!m_device->CreateTexture(&desc, texture))
        return false;
    m_currentImage = MakeRef<BGTransientTexture>(texture);
    return true;
}

void HQRenderer::WriteImageRows(const void* pixels, HQImageSize textureSize, HQImageSize imageSize,
                                ptrdiff_t rowPitch) {
    BGTransientTexture& texture = *m_currentImage;
    texture.Reset();
    if (!texture.Map())
        return;

    // The padding is sent too, as transparent black: an upload discards what the texture held, and samples at the
    // image's edge may touch it.
    const size_t imageRowBytes = imageSize.width * kBytesPerPixel;
    // Rows are appended in order, top first. For 300 x 200 in 512 x 256, rows 0 to 199 copy 1200
    // bytes and clear 848; rows 200 to 255 clear all 2048 and read nothing from the host.
    for (uint32_t y = 0; y < textureSize.height; ++y) {
        const std::span row = texture.Append<std::byte>(textureSize.width * kBytesPerPixel);
        const size_t copied = y < imageSize.height ? imageRowBytes : 0;
        if (copied != 0)
            std::memcpy(row.data(), HostRow(static_cast<const std::byte*>(pixels), y, rowPitch), copied);
        std::ranges::fill(row.subspan(copied), std::byte{0});
    }

    if (texture.Unmap() && texture.UploadRange())
        texture.MarkUploaded();
}

// The current image holds a reference of its own, so clearing the map alone would keep that
// texture alive.
void HQRenderer::ReleaseTransientTextures() {
    m_currentImage = nullptr;
    m_imageTextures.Clear();
}

}  // namespace Brivant::Graphics::HQ2D
