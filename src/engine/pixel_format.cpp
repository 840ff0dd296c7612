#include "engine/pixel_format.h"

#include <algorithm>
#include <iterator>

namespace Brivant::Graphics::Engine {
namespace {

struct FormatRow {
    BGPixelFormat format;
    DXGI_FORMAT native;
    uint32_t bytesPerPixel;
};

using enum BGPixelFormat;

constexpr FormatRow kFormats[] = {
    {Unknown, DXGI_FORMAT_UNKNOWN, 0},
    {D24UnormS8Uint, DXGI_FORMAT_D24_UNORM_S8_UINT, 4},
    {D24UnormX8, DXGI_FORMAT_D24_UNORM_S8_UINT, 4},
    {D32Float, DXGI_FORMAT_D32_FLOAT, 4},
    {R24G8Typeless, DXGI_FORMAT_R24G8_TYPELESS, 4},
    {R24UnormX8Typeless, DXGI_FORMAT_R24_UNORM_X8_TYPELESS, 4},
    {BC1Unorm, DXGI_FORMAT_BC1_UNORM, 0},
    {BC1UnormSrgb, DXGI_FORMAT_BC1_UNORM_SRGB, 0},
    {BC2Unorm, DXGI_FORMAT_BC2_UNORM, 0},
    {BC2UnormSrgb, DXGI_FORMAT_BC2_UNORM_SRGB, 0},
    {BGPixelFormat{10}, DXGI_FORMAT_UNKNOWN, 0},
    {BC3Unorm, DXGI_FORMAT_BC3_UNORM, 0},
    {BC3UnormSrgb, DXGI_FORMAT_BC3_UNORM_SRGB, 0},
    {BGPixelFormat{13}, DXGI_FORMAT_UNKNOWN, 0},
    {BC4Unorm, DXGI_FORMAT_BC4_UNORM, 0},
    {BC4Snorm, DXGI_FORMAT_BC4_SNORM, 0},
    {BC5Unorm, DXGI_FORMAT_BC5_UNORM, 0},
    {BC5Snorm, DXGI_FORMAT_BC5_SNORM, 0},
    {R9G9B9E5SharedExp, DXGI_FORMAT_R9G9B9E5_SHAREDEXP, 4},
    {R1Unorm, DXGI_FORMAT_R1_UNORM, 0},
    {A8Unorm, DXGI_FORMAT_A8_UNORM, 1},
    {R8Unorm, DXGI_FORMAT_R8_UNORM, 1},
    {R8Snorm, DXGI_FORMAT_R8_SNORM, 1},
    {R8Uint, DXGI_FORMAT_R8_UINT, 1},
    {R8Sint, DXGI_FORMAT_R8_SINT, 1},
    {L8Unorm, DXGI_FORMAT_R8_UNORM, 1},
    {R16Float, DXGI_FORMAT_R16_FLOAT, 2},
    {R16Unorm, DXGI_FORMAT_R16_UNORM, 2},
    {R16Snorm, DXGI_FORMAT_R16_SNORM, 2},
    {R16Uint, DXGI_FORMAT_R16_UINT, 2},
    {R16Sint, DXGI_FORMAT_R16_SINT, 2},
    {L16Unorm, DXGI_FORMAT_R16_UNORM, 2},
    {R8G8Unorm, DXGI_FORMAT_R8G8_UNORM, 2},
    {R8G8Snorm, DXGI_FORMAT_R8G8_SNORM, 2},
    {R8G8Uint, DXGI_FORMAT_R8G8_UINT, 2},
    {R8G8Sint, DXGI_FORMAT_R8G8_SINT, 2},
    {B5G5R5A1Unorm, DXGI_FORMAT_B5G5R5A1_UNORM, 2},
    {B5G6R5Unorm, DXGI_FORMAT_B5G6R5_UNORM, 2},
    {R32Float, DXGI_FORMAT_R32_FLOAT, 4},
    {R32Uint, DXGI_FORMAT_R32_UINT, 4},
    {R32Sint, DXGI_FORMAT_R32_SINT, 4},
    {R16G16Float, DXGI_FORMAT_R16G16_FLOAT, 4},
    {R16G16Unorm, DXGI_FORMAT_R16G16_UNORM, 4},
    {R16G16Snorm, DXGI_FORMAT_R16G16_SNORM, 4},
    {R16G16Uint, DXGI_FORMAT_R16G16_UINT, 4},
    {R16G16Sint, DXGI_FORMAT_R16G16_SINT, 4},
    {R8G8B8A8Unorm, DXGI_FORMAT_R8G8B8A8_UNORM, 4},
    {R8G8B8A8Snorm, DXGI_FORMAT_R8G8B8A8_SNORM, 4},
    {R8G8B8A8Uint, DXGI_FORMAT_R8G8B8A8_UINT, 4},
    {R8G8B8A8Sint, DXGI_FORMAT_R8G8B8A8_SINT, 4},
    {R10G10B10A2Unorm, DXGI_FORMAT_R10G10B10A2_UNORM, 4},
    {R10G10B10A2Uint, DXGI_FORMAT_R10G10B10A2_UINT, 4},
    {B8G8R8A8Unorm, DXGI_FORMAT_B8G8R8A8_UNORM, 4},
    {B8G8R8X8Unorm, DXGI_FORMAT_B8G8R8X8_UNORM, 4},
    {BGPixelFormat{54}, DXGI_FORMAT_UNKNOWN, 4},
    {R32G32Float, DXGI_FORMAT_R32G32_FLOAT, 8},
    {R32G32Uint, DXGI_FORMAT_R32G32_UINT, 8},
    {R32G32Sint, DXGI_FORMAT_R32G32_SINT, 8},
    {R16G16B16A16Float, DXGI_FORMAT_R16G16B16A16_FLOAT, 8},
    {R16G16B16A16Unorm, DXGI_FORMAT_R16G16B16A16_UNORM, 8},
    {R16G16B16A16Snorm, DXGI_FORMAT_R16G16B16A16_SNORM, 8},
    {R16G16B16A16Uint, DXGI_FORMAT_R16G16B16A16_UINT, 8},
    {R16G16B16A16Sint, DXGI_FORMAT_R16G16B16A16_SINT, 8},
    {R32G32B32Float, DXGI_FORMAT_R32G32B32_FLOAT, 12},
    {R32G32B32Uint, DXGI_FORMAT_R32G32B32_UINT, 12},
    {R32G32B32Sint, DXGI_FORMAT_R32G32B32_SINT, 12},
    {R32G32B32A32Float, DXGI_FORMAT_R32G32B32A32_FLOAT, 16},
    {R32G32B32A32Uint, DXGI_FORMAT_R32G32B32A32_UINT, 16},
    {R32G32B32A32Sint, DXGI_FORMAT_R32G32B32A32_SINT, 16},
    {BGPixelFormat{69}, DXGI_FORMAT_UNKNOWN, 0},
    {BGPixelFormat{70}, DXGI_FORMAT_UNKNOWN, 0},
    {D16Unorm, DXGI_FORMAT_D16_UNORM, 2},
    {DepthStencil, DXGI_FORMAT_D24_UNORM_S8_UINT, 4},
};
static_assert(std::ranges::all_of(kFormats, [](const FormatRow& row) { return &row == kFormats + size_t(row.format); }),
              "The table is indexed by format number");

const FormatRow& RowOf(BGPixelFormat format) {
    const auto index = static_cast<size_t>(format);
    return kFormats[index < std::size(kFormats) ? index : 0];
}

}  // namespace

DXGI_FORMAT ToDXGIFormat(BGPixelFormat format) {
    return RowOf(format).native;
}

BGPixelFormat FromDXGIFormat(DXGI_FORMAT format) {
    const auto* row = std::ranges::find(kFormats, format, &FormatRow::native);
    return row != std::end(kFormats) ? row->format : Unknown;
}

uint32_t BytesPerPixel(BGPixelFormat format) {
    return RowOf(format).bytesPerPixel;
}

}  // namespace Brivant::Graphics::Engine
