/*
 * Turns an image resource of the module into a block of pixels in memory. Load finds the bytes,
 * gets the imaging factory that is kept between calls, decodes the first frame and copies its rows
 * without converting the format. A failed step gives null, whereas a format that BytesPerPixel
 * does not know gives an image with its dimensions but no pixels.
 */
#include "effects/resource_image_loader.h"

#include <pal/resources.h>

#include "base/hresult.h"
#include "base/module_instance.h"

namespace Brivant::Graphics {
namespace {

using Microsoft::WRL::ComPtr;

uint32_t BytesPerPixel(const WICPixelFormatGUID& format) {
    if (format == GUID_WICPixelFormat32bppBGRA)
        return 4;
    if (format == GUID_WICPixelFormat24bppBGR)
        return 3;
    return 0;
}

}  // namespace

IWICImagingFactory* VX_ResourceImageLoader::Factory() {
    // A failed creation leaves the pointer null, so the next call tries again.
    if (!m_factory &&
        Failed(CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&m_factory))))
        m_factory.Reset();
    return m_factory.Get();
}

std::unique_ptr<VX_ResourceImage> VX_ResourceImageLoader::Load(std::wstring_view name) {
    size_t resourceSize = 0;
    const void* bytes = Vornhelm::Brivant::PAL::LoadResource(name, L"VX_IMAGE", L"", resourceSize, ModuleInstance());
    IWICImagingFactory* factory = bytes ? Factory() : nullptr;
    // The stream takes its length as a 32-bit DWORD, so a longer resource is refused before the
    // cast.
    if (!factory || resourceSize > UINT32_MAX)
        return nullptr;

    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    // The stream only reads the bytes, which stay in place while the module is loaded.
    if (Failed(factory->CreateStream(&stream)) ||
        Failed(stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(bytes)),
                                            static_cast<DWORD>(resourceSize))) ||
        Failed(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnLoad, &decoder)) ||
        Failed(decoder->GetFrame(0, &frame)))
        return nullptr;

    WICPixelFormatGUID format{};
    UINT width = 0;
    UINT height = 0;
    if (Failed(frame->GetPixelFormat(&format)) || Failed(frame->GetSize(&width, &height)))
        return nullptr;

    auto image = std::make_unique<VX_ResourceImage>();
    image->width = width;
    image->height = height;
    image->bytesPerPixel = BytesPerPixel(format);
    // Rounds up to a multiple of four: 5 pixels of 3 bytes are 15, and (15 + 3) / 4 * 4 = 16. The
    // 64-bit arithmetic keeps a large width from wrapping before the size check.
    const uint64_t rowPitch = (uint64_t{width} * image->bytesPerPixel + 3) / 4 * 4;
    const uint64_t size = rowPitch * height;
    if (size > UINT32_MAX)
        return nullptr;
    image->rowPitch = static_cast<uint32_t>(rowPitch);
    image->size = static_cast<uint32_t>(size);
    // An unknown format has 0 bytes per pixel, so its pitch and size are 0 and there is nothing to
    // copy.
    if (image->size == 0)
        return image;
    image->pixels = std::make_unique<uint8_t[]>(image->size);
    if (Failed(frame->CopyPixels(nullptr, image->rowPitch, image->size, image->pixels.get())))
        return nullptr;
    return image;
}

}  // namespace Brivant::Graphics
