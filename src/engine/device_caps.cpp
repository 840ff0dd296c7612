/*
 * Answers what a Direct3D device can do and packs the answers into words. Format questions become
 * D3D11 support bits, checked against the back end's two queries, while the size limits and
 * feature words are constants. The BGGraphicsLevel constructor asks for these once and stores them
 * as single bits and guarded fields. Packed words compare between devices only while the order and
 * the widths of the fields stay the same.
 */
#include "engine/device_caps.h"

#include <d3d11.h>

#include <iterator>
#include <utility>

#include "engine/device_interface.h"

namespace Brivant::Graphics::Engine {
namespace {

// Needed because the two enums number their bits differently: Texture2D is 16 here and 0x20 in
// Direct3D 11. IsFormatSupported demands nothing for a flag without a row, so a new flag needs
// one.
constexpr std::pair<BGFormatUsage, uint32_t> kNativeSupportBits[] = {
    {BGFormatUsage::RenderTarget, D3D11_FORMAT_SUPPORT_RENDER_TARGET},
    {BGFormatUsage::Display, D3D11_FORMAT_SUPPORT_DISPLAY},
    {BGFormatUsage::DepthStencil, D3D11_FORMAT_SUPPORT_DEPTH_STENCIL},
    {BGFormatUsage::Texture1D, D3D11_FORMAT_SUPPORT_TEXTURE1D},
    {BGFormatUsage::Texture2D, D3D11_FORMAT_SUPPORT_TEXTURE2D},
    {BGFormatUsage::Texture3D, D3D11_FORMAT_SUPPORT_TEXTURE3D},
    {BGFormatUsage::TextureCube, D3D11_FORMAT_SUPPORT_TEXTURECUBE},
    {BGFormatUsage::Buffer, D3D11_FORMAT_SUPPORT_BUFFER},
    {BGFormatUsage::VertexBuffer, D3D11_FORMAT_SUPPORT_IA_VERTEX_BUFFER},
    {BGFormatUsage::IndexBuffer, D3D11_FORMAT_SUPPORT_IA_INDEX_BUFFER},
    {BGFormatUsage::MultisampleRenderTarget, D3D11_FORMAT_SUPPORT_MULTISAMPLE_RENDERTARGET},
};

constexpr uint32_t kFeatureWords[] = {0x1FF, 0, 1, 0};

struct TextureLimits {
    uint32_t extent = 0;
    uint32_t depth = 0;
    uint32_t arraySize = 0;
};

// A kind that the switch doesn't name gets zeros, which the getters pass on. One extent serves as
// both width and height.
TextureLimits LimitsOf(BGTextureKind kind) {
    switch (kind) {
        case BGTextureKind::Texture1D:
        case BGTextureKind::Texture2D: return {BGDeviceCaps::kMaxTextureExtent, 2048, 1};
        case BGTextureKind::Texture1DArray:
        case BGTextureKind::Texture2DArray: return {BGDeviceCaps::kMaxTextureExtent, 2048, 2048};
        case BGTextureKind::Cube: return {BGDeviceCaps::kMaxTextureExtent, 1, 1};
        case BGTextureKind::Texture3D: return {2048, 2048, 1};
    }
    return {};
}

uint32_t FeatureBitsOf(const BGDeviceCaps& caps) {
    using enum BGPixelFormat;
    uint32_t bits = 0;
    uint32_t position = 0;
    // Each call takes the next bit, so the order of calls is the layout. Format f and usage u,
    // counted from 0, land on bit 1 + 4f + u: R16Float as a 3D texture is 1 + 12 + 2 = 15.
    const auto append = [&](bool value) { bits |= uint32_t{value} << position++; };

    append(caps.HasFeatureBits(128, 0));
    for (const BGPixelFormat format :
         {R32Float, R32G32Float, R32G32B32A32Float, R16Float, R16G16Float, R16G16B16A16Float}) {
        for (const BGFormatUsage usage : {BGFormatUsage::Texture2D, BGFormatUsage::TextureCube,
                                          BGFormatUsage::Texture3D, BGFormatUsage::RenderTarget})
            append(caps.IsFormatSupported(format, usage, 1, 1));
    }
    append(caps.HasFeatureBits(1, 0));
    return bits;
}

struct LimitField {
    uint32_t value;
    uint32_t width;
};

uint64_t PackLimits(std::initializer_list<LimitField> fields) {
    uint64_t word = 0;
    uint32_t position = 0;
    for (const auto [value, width] : fields) {
        // Sets bit width + 1 and leaves bit width clear. Value 5 in width 3 gives 16 | 5 = 21, and
        // the next field starts 5 bits up. A value too large for its width would spill into the
        // guards.
        const uint64_t upperGuard = uint64_t{2} << width;
        word |= (upperGuard | value) << position;
        position += width + 2;
    }
    return word;
}

}  // namespace

bool BGDeviceCaps::IsFormatSupported(BGPixelFormat format, Flags<BGFormatUsage> usage, uint32_t minQualityLevels,
                                     uint32_t sampleCount) const {
    uint32_t required = 0;
    for (const auto& [flag, nativeBit] : kNativeSupportBits) {
        if (usage.Has(flag))
            required |= nativeBit;
    }
    const DXGI_FORMAT native = ToDXGIFormat(format);
    // Without usage flags, required is 0 and this passes even when the query fails with 0; the
    // quality levels then decide alone.
    if ((QueryFormatSupport(native) & required) != required)
        return false;

    const std::optional<uint32_t> levels = QueryQualityLevels(native, sampleCount);
    return levels && minQualityLevels <= *levels;
}

uint32_t BGDeviceCaps::GetMaxTextureWidth(BGTextureKind kind) const {
    return LimitsOf(kind).extent;
}

uint32_t BGDeviceCaps::GetMaxTextureHeight(BGTextureKind kind) const {
    return LimitsOf(kind).extent;
}

uint32_t BGDeviceCaps::GetMaxTextureDepth(BGTextureKind kind) const {
    return LimitsOf(kind).depth;
}

uint32_t BGDeviceCaps::GetMaxTextureArraySize(BGTextureKind kind) const {
    return LimitsOf(kind).arraySize;
}

bool BGDeviceCaps::HasFeatureBits(uint32_t mask, uint32_t wordIndex) const {
    // An index past the last word reads as 0, so only an empty mask is met there.
    const uint32_t word = wordIndex < std::size(kFeatureWords) ? kFeatureWords[wordIndex] : 0;
    return (word & mask) == mask;
}

BGGraphicsLevel::BGGraphicsLevel(const BGDeviceInterface& device) {
    using enum BGTextureKind;
    // The device must have its caps by now; SetCaps stores them before it builds this object.
    const BGDeviceCaps& caps = *device.GetDeviceCaps();
    const LimitField textureFeature = {caps.HasFeatureBits(32, 0), 1};

    featureBits = FeatureBitsOf(caps);
    // Each word holds at most 64 bits, counting two guards a field. The fourth uses 50 + 14 = 64,
    // so it has no room for another field.
    packedLimits = {
        PackLimits({{caps.GetLargeLimitB(), 26}, {caps.GetMaxSignedCount(), 31}}),
        PackLimits({{caps.GetMaxVertexInputSlots(), 6},
                    {32, 6},
                    {0, 4},
                    {caps.GetMaxTextureWidth(Texture2D), 15},
                    {caps.GetMaxTextureHeight(Texture2D), 15}}),
        PackLimits({{caps.GetMaxTextureDepth(Texture2D), 12},
                    textureFeature,
                    {caps.GetMaxTextureWidth(Cube), 15},
                    {caps.GetMaxTextureHeight(Cube), 15},
                    {caps.GetMaxTextureDepth(Cube), 1},
                    textureFeature}),
        PackLimits({{caps.GetMaxTextureWidth(Texture3D), 12},
                    {caps.GetMaxTextureHeight(Texture3D), 12},
                    {caps.GetMaxTextureDepth(Texture3D), 12},
                    textureFeature,
                    {caps.GetMaxRenderTargets(), 4},
                    {8, 4},
                    {caps.GetMaxSamplerSlots(), 5}}),
        PackLimits({{16384, 15}}),
    };
}

}  // namespace Brivant::Graphics::Engine
