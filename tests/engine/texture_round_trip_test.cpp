// What a texture is given at creation comes back unchanged, in every kind, format and level.
#include <algorithm>
#include <cstring>
#include <format>
#include <string>
#include <vector>

#include "device_fixture.h"
#include "engine/device_caps.h"
#include "engine/pixel_format.h"

namespace Brivant::Graphics::Testing {
namespace {

using TextureRoundTrip = DeviceTest;
INSTANTIATE_ON_EVERY_API_AND_THREAD(TextureRoundTrip);

struct Extent {
    uint32_t width, height, depth;
};

/// The size of a level: each halves, down to 1.
Extent LevelExtent(const BGTextureFields& fields, uint32_t level) {
    const auto halve = [&](uint32_t size) { return std::max(size >> level, 1u); };
    const bool is1D = fields.kind == BGTextureKind::Texture1D || fields.kind == BGTextureKind::Texture1DArray;
    return {halve(fields.width), is1D ? 1 : halve(fields.height),
            fields.kind == BGTextureKind::Texture3D ? halve(fields.depth) : 1};
}

uint32_t SliceCount(const BGTextureFields& fields) {
    switch (fields.kind) {
        case BGTextureKind::Cube: return 6;
        case BGTextureKind::Texture3D: return 1;
        default: return fields.arraySize;
    }
}

/// Makes a texture of `fields` with bytes of their own in every level of every slice, each level laid out with the
/// first level's pitches halved once a level, copies each level into a read-back texture, and answers the rows that
/// came back different, by name. `comparedBytes` of each texel are compared.
std::vector<std::string> RowsChangedOnTheWay(BGDeviceInterface& device, BGTextureFields fields,
                                             uint32_t comparedBytes) {
    const uint32_t texelBytes = BytesPerPixel(fields.format);
    fields.rowPitch = texelBytes * fields.width;
    fields.slicePitch = fields.rowPitch * std::max(fields.height, 1u);
    const uint32_t slices = SliceCount(fields);

    std::vector<std::vector<std::byte>> contents;
    std::vector<const void*> data;
    for (uint32_t slice = 0; slice < slices; ++slice) {
        for (uint32_t level = 0; level < fields.mipLevels; ++level) {
            const uint32_t depth = LevelExtent(fields, level).depth;
            contents.emplace_back(size_t{std::max(fields.slicePitch >> level, 1u)} * depth);
            for (size_t index = 0; index < contents.back().size(); ++index)
                contents.back()[index] = std::byte((index * 7 + slice * 29 + level * 91) % 251);
            data.push_back(contents.back().data());
        }
    }
    const BGTextureDesc desc(fields);
    GIAutoPtrT<BGTexture> texture;
    if (!device.CreateTexture(&desc, texture, nullptr, nullptr, data))
        return {"the texture was not made"};

    // A read-back cube is an array of six slices.
    BGTextureFields readbackFields = fields;
    if (fields.kind == BGTextureKind::Cube) {
        readbackFields.kind = BGTextureKind::Texture2DArray;
        readbackFields.arraySize = 6;
    }
    readbackFields.usage = BGUsage::Readback;
    readbackFields.cpuAccess = BGCpuAccess::Read;
    const BGTextureDesc readbackDesc(readbackFields);
    GIAutoPtrT<BGTexture> readback;
    if (!device.CreateTexture(&readbackDesc, readback))
        return {"the read-back texture was not made"};

    std::vector<std::string> changed;
    for (uint32_t slice = 0; slice < slices; ++slice) {
        for (uint32_t level = 0; level < fields.mipLevels; ++level) {
            const Extent extent = LevelExtent(fields, level);
            const uint32_t subresource = slice * fields.mipLevels + level;
            if (!device.CopyTexture(readback, subresource, texture, subresource, {},
                                    {extent.width, extent.height, extent.depth}))
                return {std::format("sub-resource {} was not copied", subresource)};
            device.Finish();
            const BGMappedResource mapped = device.MapResource(readback, int32_t(subresource), BGMapKind::Read);
            if (!mapped)
                return {std::format("sub-resource {} was not mapped", subresource)};

            const std::vector<std::byte>& given = contents[subresource];
            const size_t rowPitch = std::max(fields.rowPitch >> level, 1u);
            const size_t slicePitch = std::max(fields.slicePitch >> level, 1u);
            for (uint32_t z = 0; z < extent.depth; ++z) {
                for (uint32_t row = 0; row < extent.height; ++row) {
                    const std::byte* back = mapped.data + z * mapped.depthPitch + row * mapped.rowPitch;
                    const std::byte* sent = &given[z * slicePitch + row * rowPitch];
                    for (uint32_t texel = 0; texel < extent.width; ++texel) {
                        if (std::memcmp(back + texel * texelBytes, sent + texel * texelBytes, comparedBytes) != 0) {
                            changed.push_back(std::format("slice {} level {} z {} row {}", slice, level, z, row));
                            break;
                        }
                    }
                }
            }
            device.UnmapResource(readback, int32_t(subresource));
        }
    }
    return changed;
}

TEST_P(TextureRoundTrip, EveryKindWithItsLevels) {
    using enum BGTextureKind;
    const BGTextureFields cases[] = {
        {.kind = Texture1D, .width = 5, .height = 1, .depth = 1, .mipLevels = 3},
        {.kind = Texture1DArray, .width = 5, .height = 1, .depth = 1, .arraySize = 2, .mipLevels = 2},
        {.kind = Texture2DArray, .width = 5, .height = 3, .depth = 1, .arraySize = 3, .mipLevels = 2},
        {.kind = Cube, .width = 4, .height = 4, .depth = 1, .mipLevels = 3},
        {.kind = Texture3D, .width = 4, .height = 4, .depth = 4, .mipLevels = 3},
        // Its levels take more than one page of upload memory.
        {.kind = Texture2D, .width = 1024, .height = 1024, .depth = 1, .mipLevels = 11},
    };
    for (const BGTextureFields& fields : cases)
        EXPECT_THAT(RowsChangedOnTheWay(*m_device, fields, 4), ::testing::IsEmpty()) << int(fields.kind);
}

TEST_P(TextureRoundTrip, EveryColourFormatThatTexturesTake) {
    int formats = 0;
    // Past the depth formats, which no texture is made in with contents.
    for (uint32_t code = uint32_t(BGPixelFormat::BC1Unorm); code < uint32_t(BGPixelFormat::D16Unorm); ++code) {
        const auto format = static_cast<BGPixelFormat>(code);
        const uint32_t texelBytes = BytesPerPixel(format);
        if (texelBytes == 0 || ToDXGIFormat(format) == DXGI_FORMAT_UNKNOWN ||
            !m_device->GetDeviceCaps()->IsFormatSupported(format, BGFormatUsage::Texture2D, 1, 1))
            continue;
        ++formats;
        // Direct3D 12 under Wine copies rows of 12-byte texels between buffers and textures only when a row's bytes
        // are a whole number of texels and of 256 bytes; 64 texels make 768.
        const uint32_t width = texelBytes == 12 ? 64 : 5;
        // What the unused byte of an X8 format holds is the device's to choose.
        const uint32_t comparedBytes = format == BGPixelFormat::B8G8R8X8Unorm ? 3 : texelBytes;
        EXPECT_THAT(
            RowsChangedOnTheWay(*m_device, {.format = format, .width = width, .height = 3, .depth = 1, .mipLevels = 2},
                                comparedBytes),
            ::testing::IsEmpty())
            << "format " << code;
    }
    EXPECT_GT(formats, 40);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
