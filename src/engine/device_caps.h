#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "engine/enums.h"
#include "engine/pixel_format.h"
#include "engine/ref_counted.h"
#include "engine/states.h"

namespace Brivant::Graphics::Engine {

class BGDeviceInterface;

enum class BGFormatUsage : uint32_t {
    RenderTarget = 1,
    Display = 2,
    DepthStencil = 4,
    Texture1D = 8,
    Texture2D = 16,
    Texture3D = 32,
    TextureCube = 64,
    Buffer = 128,
    VertexBuffer = 256,
    IndexBuffer = 512,
    MultisampleRenderTarget = 1024,
};

/// What a device can do. The limits are those of feature level 11_0, which every device has; only the adapter and the
/// formats are asked of the API.
class BGDeviceCaps : public virtual GIRefCounted {
public:
    static constexpr uint32_t kNoAdapter = 0xFFFFFFFF;
    /// Texels a side of a 1D, 2D or cube texture, and so of a target or a swap chain's buffers.
    static constexpr uint32_t kMaxTextureExtent = 16384;

    /// The adapter's place among those of its DXGI factory, or `kNoAdapter`.
    virtual uint32_t GetAdapterIndex() const = 0;
    bool IsFormatSupported(BGPixelFormat format, Flags<BGFormatUsage> usage, uint32_t minQualityLevels,
                           uint32_t sampleCount) const;

    uint32_t GetLargeLimitA() const { return 1u << 25; }
    uint32_t GetLargeLimitB() const { return 1u << 25; }
    uint32_t GetMaxSignedCount() const { return INT32_MAX; }
    uint32_t GetMaxVertexInputSlots() const { return kMaxVertexBuffers; }
    /// These four answer 0 for an unknown kind.
    uint32_t GetMaxTextureWidth(BGTextureKind kind) const;
    uint32_t GetMaxTextureHeight(BGTextureKind kind) const;
    uint32_t GetMaxTextureDepth(BGTextureKind kind) const;
    uint32_t GetMaxTextureArraySize(BGTextureKind kind) const;
    uint32_t GetMaxSamplerSlots() const { return 16; }
    uint32_t GetMaxSamplerSlotsB() const { return 16; }
    uint32_t GetMaxRenderTargets() const { return kMaxRenderTargets; }
    uint32_t GetMaxRenderTargetsB() const { return kMaxRenderTargets; }
    float GetShaderModel() const { return 5.0f; }
    uint32_t GetShaderModelMajor() const { return 5; }
    uint32_t GetMaxConstantBufferSlots() const { return 14; }
    uint32_t GetMaxConstantBufferElements() const { return 4096; }
    uint32_t GetMaxShaderResourceSlots() const { return 128; }
    /// Whether all of `mask` is set in that one of the four feature words.
    bool HasFeatureBits(uint32_t mask, uint32_t wordIndex) const;
    uint32_t GetReservedCap() const { return 0; }

protected:
    /// The format's `D3D11_FORMAT_SUPPORT` bits, which Direct3D 12 numbers alike; 0 when the query fails.
    virtual uint32_t QueryFormatSupport(DXGI_FORMAT format) const = 0;
    /// The number of multisample quality levels; nothing when the query fails.
    virtual std::optional<uint32_t> QueryQualityLevels(DXGI_FORMAT format, uint32_t sampleCount) const = 0;
};

/// A device's capabilities, packed so that two devices compare with a few word operations.
class BGGraphicsLevel final : public GIRefCounted {
public:
    explicit BGGraphicsLevel(const BGDeviceInterface& device);

    /// Bits 1 to 24 tell, for six float formats, whether each serves as a 2D, cube and 3D texture and as a target.
    uint32_t featureBits = 0;
    /// 21 limits of fixed widths, each followed by a clear and a set guard bit that catch the borrow of a subtraction.
    std::array<uint64_t, 5> packedLimits = {};
};

}  // namespace Brivant::Graphics::Engine

namespace Brivant::Graphics {

template <>
inline constexpr bool kIsFlagEnum<Engine::BGFormatUsage> = true;

}  // namespace Brivant::Graphics
