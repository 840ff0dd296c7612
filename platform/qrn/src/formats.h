#pragma once

#include <qrn/resources.h>

#include <dxgiformat.h>

namespace QRN::Devices {

struct FormatInfo {
    DXGI_FORMAT native = DXGI_FORMAT_UNKNOWN;
    uint32_t bytesPerTexel = 0;  ///< 0 for a compressed format, which has blocks.
};

constexpr FormatInfo InfoOf(EFormat format) {
    switch (format) {
        case EFormat::D24S8: return {DXGI_FORMAT_D24_UNORM_S8_UINT, 4};
        case EFormat::BC2: return {DXGI_FORMAT_BC2_UNORM, 0};
        case EFormat::R8Signed: return {DXGI_FORMAT_R8_SNORM, 1};
        case EFormat::R32Float: return {DXGI_FORMAT_R32_FLOAT, 4};
        case EFormat::R8G8B8A8: return {DXGI_FORMAT_R8G8B8A8_UNORM, 4};
        case EFormat::B8G8R8A8: return {DXGI_FORMAT_B8G8R8A8_UNORM, 4};
        case EFormat::B8G8R8X8: return {DXGI_FORMAT_B8G8R8X8_UNORM, 4};
        case EFormat::R32G32Float: return {DXGI_FORMAT_R32G32_FLOAT, 8};
        case EFormat::R32G32B32Float: return {DXGI_FORMAT_R32G32B32_FLOAT, 12};
        case EFormat::R32G32B32A32Float: return {DXGI_FORMAT_R32G32B32A32_FLOAT, 16};
        default: return {};
    }
}

constexpr bool IsDepthFormat(EFormat format) {
    return format == EFormat::D24S8;
}

/// Texels a side of a compressed format's block, and bytes a block.
inline constexpr uint32_t kBlockSide = 4;
inline constexpr uint32_t kBlockBytes = 16;

constexpr bool IsCompressed(EFormat format) {
    return format == EFormat::BC2;
}

/// Bytes of a row of `width` texels; of a row of blocks for a compressed format.
constexpr uint32_t RowBytes(EFormat format, uint32_t width) {
    return IsCompressed(format) ? (width + kBlockSide - 1) / kBlockSide * kBlockBytes
                                : width * InfoOf(format).bytesPerTexel;
}

/// Rows of `height` texels: of blocks for a compressed format.
constexpr uint32_t RowCount(EFormat format, uint32_t height) {
    return IsCompressed(format) ? (height + kBlockSide - 1) / kBlockSide : height;
}

/// A depth target that programs can also sample is made in its format's typeless form, and viewed in two ways.
struct DepthFormats {
    DXGI_FORMAT resource = DXGI_FORMAT_UNKNOWN;
    DXGI_FORMAT depthView = DXGI_FORMAT_UNKNOWN;
    DXGI_FORMAT shaderView = DXGI_FORMAT_UNKNOWN;  ///< Reads the depth, in [0, 1], into the first channel.
};

constexpr DepthFormats DepthFormatsOf(EFormat format) {
    switch (format) {
        case EFormat::D24S8:
            return {DXGI_FORMAT_R24G8_TYPELESS, DXGI_FORMAT_D24_UNORM_S8_UINT, DXGI_FORMAT_R24_UNORM_X8_TYPELESS};
        default: return {};
    }
}

constexpr uint64_t ByteSize(const SurfaceDesc& desc) {
    return uint64_t{desc.width} * desc.height * desc.sampleCount * InfoOf(desc.format).bytesPerTexel;
}

}  // namespace QRN::Devices
