// The fixed-function states as plain values, so that a renderer can keep its states in a constexpr table.
#pragma once

#include <array>
#include <cstdint>

namespace Brivant::Graphics::Engine {

inline constexpr uint32_t kMaxRenderTargets = 8;
inline constexpr uint32_t kMaxRWBuffers = 8;
inline constexpr uint32_t kMaxVertexBuffers = 32;

/// Red, green, blue and alpha.
using BGColor = std::array<float, 4>;

inline constexpr BGColor kDefaultBlendFactor = {1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr uint32_t kAllSamples = 0xFFFFFFFF;

/// Any other code is `Zero`.
enum class BGBlendFactor : uint32_t {
    Zero = 1,
    One = 2,
    SourceColor = 3,
    InverseSourceColor = 4,
    SourceAlpha = 5,
    InverseSourceAlpha = 6,
    DestinationAlpha = 7,
    InverseDestinationAlpha = 8,
    DestinationColor = 9,
    InverseDestinationColor = 10,
    SourceAlphaSaturated = 11,
    BlendFactor = 14,
    InverseBlendFactor = 15,
    SecondSourceColor = 16,
    InverseSecondSourceColor = 17,
    SecondSourceAlpha = 18,
    InverseSecondSourceAlpha = 19,
};

/// Any other code is `Add`.
enum class BGBlendOp : uint32_t { Add = 1, Subtract, ReverseSubtract, Minimum, Maximum };

/// Bit 0 red, 1 green, 2 blue, 3 alpha.
inline constexpr uint8_t kWriteAllChannels = 0x0F;
inline constexpr uint8_t kWriteNoChannels = 0;

struct BGRenderTargetBlend {
    BGBlendFactor source = BGBlendFactor::SourceAlpha;
    BGBlendFactor destination = BGBlendFactor::InverseSourceAlpha;
    BGBlendOp operation = BGBlendOp::Add;
    BGBlendFactor sourceAlpha = BGBlendFactor::SourceAlpha;
    BGBlendFactor destinationAlpha = BGBlendFactor::InverseSourceAlpha;
    BGBlendOp alphaOperation = BGBlendOp::Add;
    bool blendEnable = true;
    uint8_t writeMask = kWriteAllChannels;

    constexpr bool operator==(const BGRenderTargetBlend&) const = default;
};

struct BGBlendStateFields {
    std::array<BGRenderTargetBlend, kMaxRenderTargets> targets = {};
    bool independentBlend = true;
    bool alphaToCoverage = false;

    /// The same blend on every target.
    static constexpr BGBlendStateFields Uniform(const BGRenderTargetBlend& blend) {
        BGBlendStateFields fields;
        fields.targets.fill(blend);
        return fields;
    }
};

/// Any other code is `Less`.
enum class BGComparison : uint32_t { Never = 1, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };

/// Any other code is `Keep`.
enum class BGStencilOp : uint32_t {
    Keep = 1,
    Zero,
    Replace,
    IncrementClamp,
    DecrementClamp,
    Invert,
    IncrementWrap,
    DecrementWrap,
};

/// Unlike in the native structures, `pass` comes before `depthFail`.
struct BGStencilFace {
    BGStencilOp fail = BGStencilOp::Keep;
    BGStencilOp pass = BGStencilOp::Keep;
    BGStencilOp depthFail = BGStencilOp::Keep;
    BGComparison function = BGComparison::Always;

    constexpr bool operator==(const BGStencilFace&) const = default;
};

struct BGDepthStateFields {
    bool depthEnable = true;
    bool depthWrite = true;
    BGComparison depthFunction = BGComparison::LessEqual;
    bool stencilEnable = false;
    uint8_t stencilReadMask = 0xFF;
    uint8_t stencilWriteMask = 0xFF;
    BGStencilFace frontFace = {};
    BGStencilFace backFace = {};
};

/// Any other code is `Solid`.
enum class BGFillMode : uint32_t { Wireframe = 2, Solid = 3 };

/// Any other code is `None`.
enum class BGCullMode : uint32_t { None = 1, Front, Back };

struct BGRasterStateFields {
    BGFillMode fillMode = BGFillMode::Solid;
    BGCullMode cullMode = BGCullMode::None;
    bool frontCounterClockwise = true;
    double depthBias = 0.0;  ///< Truncated toward zero.
    float depthBiasClamp = 0.0f;
    float slopeScaledDepthBias = 0.0f;
    bool scissorEnable = false;  ///< On Direct3D 12 the scissor is always on.
    bool depthClipEnable = true;
    bool multisampleEnable = false;
    bool antialiasedLineEnable = false;
};

/// Any other code gives the plain point filter.
enum class BGFilterMode : uint32_t { Plain, Comparison, Minimum, Maximum };

enum class BGFilter : uint32_t { Point, Linear, Anisotropic };

/// Any other code is `Clamp`.
enum class BGAddressMode : uint32_t { Wrap, Mirror, Clamp, Border };

struct BGSamplerStateFields {
    BGFilterMode filterMode = BGFilterMode::Plain;
    BGFilter minFilter = BGFilter::Point;
    BGFilter magFilter = BGFilter::Point;  ///< Also filters between mip levels.
    BGFilter mipFilter = BGFilter::Point;  ///< Carried along; no back end reads it.
    BGAddressMode addressU = BGAddressMode::Clamp;
    BGAddressMode addressV = BGAddressMode::Clamp;
    BGAddressMode addressW = BGAddressMode::Clamp;
    BGComparison comparison = BGComparison::Always;
    BGColor borderColor = {};
    float minLod = 0.0f;
    float maxLod = 0.0f;
    float mipLodBias = 0.0f;
    uint32_t maxAnisotropy = 1;
};

}  // namespace Brivant::Graphics::Engine
