// Decodes the module's `VX_IMAGE` resources (the stroke textures, PNG) with the Windows Imaging Component.
//
// The imaging factory needs COM on the calling thread, which the module never initialises: a host or test that loads
// images calls CoInitializeEx itself. Without it no image is loaded, and the next call tries again.
#pragma once

#include <wincodec.h>
#include <wrl/client.h>

#include <cstdint>
#include <memory>
#include <string_view>

namespace Brivant::Graphics {

/// Pixels as the decoder gives them, rows top first, each row padded to four bytes.
struct VX_ResourceImage {
    std::unique_ptr<uint8_t[]> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    /// 4 for blue, green, red, alpha; 3 for blue, green, red; 0 for any other format, which has no pixels.
    uint32_t bytesPerPixel = 0;
    uint32_t size = 0;  ///< rowPitch x height.
    uint32_t rowPitch = 0;
};

class VX_ResourceImageLoader {
public:
    /// The image decoded from the resource `name` (in any case), or null when it is missing or cannot be decoded.
    std::unique_ptr<VX_ResourceImage> Load(std::wstring_view name);

private:
    /// Made on first use; null when COM refuses.
    IWICImagingFactory* Factory();

    Microsoft::WRL::ComPtr<IWICImagingFactory> m_factory;
};

}  // namespace Brivant::Graphics
