// The pipeline's fixed-function states. The enumerations are numbered as Direct3D 11 and 12 number theirs.
#pragma once

#include <qrn/ref_counted.h>

#include <array>
#include <compare>
#include <cstdint>

namespace QRN::Devices {

enum class EBlend : uint32_t { Zero = 1, One, SourceColor, InverseSourceColor, SourceAlpha, InverseSourceAlpha };
enum class ECompare : uint32_t { Never = 1, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class EStencilOperation : uint32_t { Keep = 1, Zero, Replace };
enum class ECullMode : uint32_t { None = 1, Front, Back };
enum class EFillMode : uint32_t { Wireframe = 2, Solid };
enum class EAddressMode : uint32_t { Wrap = 1, Mirror, Clamp, Border, Unspecified = 0x7FFFFFFF };
enum class EFilter : uint32_t { Point = 0, Bilinear = 20, Trilinear = 21 };

/// Red, green, blue, alpha.
using Color = std::array<float, 4>;

struct BlendDesc {
    bool enabled = false;
    EBlend source = EBlend::One;
    EBlend destination = EBlend::Zero;
    /// Only the first colour target takes what the draw writes; the others keep what they hold.
    bool firstTargetOnly = false;
    /// The alpha channel keeps how much of each pixel is covered, as a layer that is later put over a picture as
    /// premultiplied colour must: a draw covers by its alpha what was not covered yet, and one that adds to the
    /// colour covers nothing more. Otherwise the alpha channel blends by the colour's factors.
    bool coverageAlpha = false;

    auto operator<=>(const BlendDesc&) const = default;
};

struct RasterizerDesc {
    EFillMode fillMode = EFillMode::Solid;
    ECullMode cullMode = ECullMode::Back;
    bool smoothShading = true;  ///< Read by the programs, not by the rasteriser.
    bool frontCounterClockwise = false;
    int32_t depthBias = 0;
    float slopeScaledDepthBias = 0.0f;
    bool scissor = false;
    bool multisample = false;
    /// Off: depth outside [0, 1] is clamped to it, so that the 2D depth keys a step below zero still draw.
    bool depthClip = false;

    auto operator<=>(const RasterizerDesc&) const = default;
};

struct StencilFace {
    EStencilOperation fail = EStencilOperation::Keep;
    EStencilOperation depthFail = EStencilOperation::Keep;
    EStencilOperation pass = EStencilOperation::Keep;
    ECompare comparison = ECompare::Always;

    auto operator<=>(const StencilFace&) const = default;
};

struct DepthStencilDesc {
    bool depthTest = true;
    bool depthWrite = true;
    ECompare depthComparison = ECompare::Less;
    bool stencil = false;
    StencilFace front = {};
    StencilFace back = {};

    auto operator<=>(const DepthStencilDesc&) const = default;
};

struct SamplerDesc {
    EFilter filter = EFilter::Point;
    EAddressMode addressU = EAddressMode::Clamp;
    EAddressMode addressV = EAddressMode::Clamp;
    EAddressMode addressW = EAddressMode::Clamp;
    Color borderColor = {};

    auto operator<=>(const SamplerDesc&) const = default;
};

/// A counted state. Its maker fills it in and trades it at the state cache for the canonical equal object, which must
/// not be changed.
template <class Desc>
class AState final : public Objects::ARefCounted, public Desc {
public:
    explicit AState(const Desc& desc = {}) : Desc(desc) {}
};

using ABlendState = AState<BlendDesc>;
using ARasterizerState = AState<RasterizerDesc>;
using ADepthStencilState = AState<DepthStencilDesc>;
using ASamplerState = AState<SamplerDesc>;

}  // namespace QRN::Devices
