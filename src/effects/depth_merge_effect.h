// The depth merge: one screen quad that puts a layer drawn earlier, a colour buffer and a buffer of depths, back into
// the bound target. Each pixel takes the layer's depth and its colour moved towards a blend colour, at an opacity; the
// quad's vertices carry both values. The effect has no variants: its key is always 0.
//
// Vertex, 24 bytes, one format for the process:
//   x, y, z  floats: the corner, already in clip space
//   colour   the blend colour as bytes blue, green, red, alpha
//   opacity, pass  floats: the pass says which pixels the quad takes (DepthMergePass)
#pragma once

#include <qrn/effects.h>

#include <cstdint>
#include <string>

#include "effects/keyed_effect.h"

namespace Brivant::Graphics {

/// The parameters of the depth merge, by their index in its parameter list.
namespace DepthMergeParameter {
inline constexpr int32_t kColorBuffer = 0;
inline constexpr int32_t kDepthBuffer = 1;
inline constexpr int32_t kBlendColor = 2;  ///< Four floats.
inline constexpr int32_t kOpacity = 3;
/// The depths of what was drawn into the layer after a clear of its depth, 2.0 where nothing was.
inline constexpr int32_t kDepthAfterClearBuffer = 4;
}  // namespace DepthMergeParameter

/// Which of the layer's pixels a quad merges, as its vertices carry it. A part of the layer whose depth was cleared is
/// merged in two quads: what was drawn there before the clear by depth, and what was drawn after it over the picture.
namespace DepthMergePass {
/// Every pixel, by the depth of what coloured it last; the one pass outside the part cleared.
inline constexpr float kByDepth = 1.0f;
/// The pixels that hold nothing drawn after the clear, by their depth.
inline constexpr float kBeforeClear = 2.0f;
/// The pixels drawn after the clear, whatever the picture's depth there, and with their own depth.
inline constexpr float kAfterClear = 3.0f;
/// No merge: the depth values after the clear, as they are, drawn into the first buffer of depths where the engine
/// cannot copy them (a target of several samples a pixel is copied only whole).
inline constexpr float kCopyDepthValues = 4.0f;
}  // namespace DepthMergePass

/// Always transparent: the merged layer is blended at its opacity.
class DepthMergeEffectInstance final : public Devices::ASpecializationEffectInstance {
public:
    using ASpecializationEffectInstance::ASpecializationEffectInstance;
    DepthMergeEffectInstance(const DepthMergeEffectInstance&) = default;

    bool IsTransparent(const Devices::ADrawContext* = nullptr, const Devices::Color* = nullptr) const override {
        return true;
    }
    using EffectInstance::IsTransparent;
    Ref<Devices::EffectInstance> Clone() const override;
};

class DepthMergeEffect final : public KeyedSpecializationEffect<DepthMergeEffectInstance> {
public:
    /// `source` is the module's "depthmerge" text for the device's API; empty when there is none, and then the variant
    /// does not compile.
    DepthMergeEffect(Devices::AVirtualDevice& device, std::string source);

    /// Bit 0 when the layer has several samples a pixel: the quad then reads each sample of its own.
    uint64_t ComputeSpecializationKey(DepthMergeEffectInstance& instance) const override;
    /// The one format of the quad's vertices, whatever the instance.
    Ref<Devices::VertexFormat> RequiredVertexFormat(const Devices::EffectInstance* instance,
                                                    const void* reserved) override;
    Ref<Devices::EffectInstance> NewInstance() override;
    Ref<Devices::IRenderEffect> Clone(Devices::AVirtualDevice& device) override;
    void BindSpecializedParameters(void* reserved, Devices::ASpecializationEffectInstance& source,
                                   Devices::EffectInstance& variant, bool force) override;
};

/// Makes the effect from the module's source of the device's API.
Ref<Devices::IRenderEffect> MakeDepthMergeEffect(Devices::AVirtualDevice& device);

}  // namespace Brivant::Graphics
