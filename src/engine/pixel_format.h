#pragma once

#include <dxgiformat.h>

#include <cstdint>

namespace Brivant::Graphics::Engine {

/// The format of a texel or a vertex element. The numbers left out have no native format; 2, 25, 31 and 72 are second
/// names of 1, 21, 27 and 1.
enum class BGPixelFormat : uint32_t {
    Unknown = 0,
    D24UnormS8Uint = 1,
    D24UnormX8 = 2,
    D32Float = 3,
    R24G8Typeless = 4,
    R24UnormX8Typeless = 5,
    BC1Unorm = 6,
    BC1UnormSrgb = 7,
    BC2Unorm = 8,
    BC2UnormSrgb = 9,
    BC3Unorm = 11,
    BC3UnormSrgb = 12,
    BC4Unorm = 14,
    BC4Snorm = 15,
    BC5Unorm = 16,
    BC5Snorm = 17,
    R9G9B9E5SharedExp = 18,
    R1Unorm = 19,
    A8Unorm = 20,
    R8Unorm = 21,
    R8Snorm = 22,
    R8Uint = 23,
    R8Sint = 24,
    L8Unorm = 25,
    R16Float = 26,
    R16Unorm = 27,
    R16Snorm = 28,
    R16Uint = 29,
    R16Sint = 30,
    L16Unorm = 31,
    R8G8Unorm = 32,
    R8G8Snorm = 33,
    R8G8Uint = 34,
    R8G8Sint = 35,
    B5G5R5A1Unorm = 36,
    B5G6R5Unorm = 37,
    R32Float = 38,
    R32Uint = 39,
    R32Sint = 40,
    R16G16Float = 41,
    R16G16Unorm = 42,
    R16G16Snorm = 43,
    R16G16Uint = 44,
    R16G16Sint = 45,
    R8G8B8A8Unorm = 46,
    R8G8B8A8Snorm = 47,
    R8G8B8A8Uint = 48,
    R8G8B8A8Sint = 49,
    R10G10B10A2Unorm = 50,
    R10G10B10A2Uint = 51,
    B8G8R8A8Unorm = 52,
    B8G8R8X8Unorm = 53,
    R32G32Float = 55,
    R32G32Uint = 56,
    R32G32Sint = 57,
    R16G16B16A16Float = 58,
    R16G16B16A16Unorm = 59,
    R16G16B16A16Snorm = 60,
    R16G16B16A16Uint = 61,
    R16G16B16A16Sint = 62,
    R32G32B32Float = 63,
    R32G32B32Uint = 64,
    R32G32B32Sint = 65,
    R32G32B32A32Float = 66,
    R32G32B32A32Uint = 67,
    R32G32B32A32Sint = 68,
    D16Unorm = 71,
    DepthStencil = 72,
};

/// `DXGI_FORMAT_UNKNOWN` for a number without a native format.
DXGI_FORMAT ToDXGIFormat(BGPixelFormat format);

/// The lowest number that maps to `format`, or `Unknown`.
BGPixelFormat FromDXGIFormat(DXGI_FORMAT format);

/// 0 for block-compressed, one-bit and unknown formats.
uint32_t BytesPerPixel(BGPixelFormat format);

}  // namespace Brivant::Graphics::Engine
