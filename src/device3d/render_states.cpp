#include "device3d/render_states.h"

namespace Brivant::Graphics {
namespace {

using namespace Devices;
using QRN::Objects::MakeRef;

/// The low `width` bits of a value, moved to bit `position` of a key.
template <class T>
constexpr uint16_t Field(T value, int position, int width = 1) {
    return static_cast<uint16_t>((static_cast<uint32_t>(value) & ((1u << width) - 1)) << position);
}

template <class Enum>
constexpr uint32_t FromZero(Enum countedFromOne) {
    return static_cast<uint32_t>(countedFromOne) - 1;
}

/// Passes where the stencil has the reference value, which is inside the clip region.
constexpr StencilFace kTestClip{.comparison = ECompare::Equal};
/// Marks what is drawn as inside.
constexpr StencilFace kWriteClip{.pass = EStencilOperation::Zero, .comparison = ECompare::Always};

constexpr float kSlopeBiasPerLevel = 0.25f;

/// How far the pieces of a strip's edges are drawn toward the viewer, in the depth target's least steps (2^-24 of
/// the depth range). The host's transform and the camera's projection of the same face round apart by a step or two.
constexpr int32_t kEdgeDepthLead = 4;
/// And in the depth that the face under a piece gains across one pixel: the host's window positions of its points and
/// the camera's differ by a fraction of a pixel, which on a steep face is worth many steps. A piece lies on the plane
/// of its face, so its own slope is the face's.
constexpr float kEdgeSlopeLead = 1.0f;

}  // namespace

ECompare MapCompareMode(int32_t mode) {
    switch (mode) {
        case 0: return ECompare::Never;
        case 1: return ECompare::Less;
        case 3: return ECompare::Equal;
        case 4: return ECompare::GreaterEqual;
        case 5: return ECompare::Greater;
        case 6: return ECompare::NotEqual;
        case 7: return ECompare::Always;
        default: return ECompare::LessEqual;
    }
}

uint16_t RenderStateBlock::BlendKey() const {
    return Field(blend, 0) | Field(sourceBlend, 1, 4) | Field(destinationBlend, 5, 4) | Field(blendFirstTargetOnly, 9) |
           Field(blendCoverageAlpha, 10);
}

uint16_t RenderStateBlock::RasterizerKey() const {
    return Field(fadingLevel, 0, 8) | Field(cullMode, 8, 2) | Field(scissor, 10) | Field(smoothShading, 11) |
           Field(m_sampleCount > 1, 12) | Field(fillMode, 13) | Field(edgeLead, 14);
}

uint16_t RenderStateBlock::DepthStencilKey() const {
    const DepthStencilDesc applied = DepthStencilDescription();
    return Field(clipStencil, 0) | Field(applied.depthTest, 1) | Field(applied.depthWrite, 2) |
           Field(FromZero(applied.depthComparison), 3, 3);
}

DepthStencilDesc RenderStateBlock::DepthStencilDescription() const {
    return DepthStencilDesc{.depthTest = depthTest,
                            .depthWrite = depthWrite,
                            .depthComparison = depthComparison,
                            .stencil = clipStencil,
                            .front = kTestClip,
                            .back = kTestClip};
}

uint16_t RenderStateBlock::SamplerKey() const {
    return Field(FromZero(addressU), 0, 2) | Field(FromZero(addressV), 2, 2) | Field(FromZero(addressW), 4, 2) |
           Field(filter == EFilter::Bilinear, 6) | Field(filter == EFilter::Trilinear, 7);
}

template <class Desc>
Ref<AState<Desc>> RenderStateBlock::Canonical(const Desc& desc) const {
    return m_device->Caches().RenderStates().Acquire(*MakeRef<AState<Desc>>(desc));
}

Ref<ASamplerState> RenderStateBlock::NewSampler(EFilter samplerFilter) const {
    if (m_device)
        return m_device->Caches().SamplerStates().Acquire(samplerFilter, EAddressMode::Unspecified);
    return MakeRef<ASamplerState>(SamplerDesc{.filter = samplerFilter});
}

ABlendState* RenderStateBlock::AcquireBlendState() {
    if (stencilWrite)
        return CreateFixedRenderStates().fixedBlend.Get();
    return m_objects.blend.Acquire(BlendKey(), [this] {
        return Canonical(BlendDesc{.enabled = blend,
                                   .source = sourceBlend,
                                   .destination = destinationBlend,
                                   .firstTargetOnly = blendFirstTargetOnly,
                                   .coverageAlpha = blendCoverageAlpha});
    });
}

ARasterizerState* RenderStateBlock::AcquireRasterizerState() {
    if (stencilWrite && !stencilOverMask)
        return CreateFixedRenderStates().fixedRasterizer.Get();
    return m_objects.rasterizer.Acquire(RasterizerKey(), [this] {
        return Canonical(RasterizerDesc{
            .fillMode = fillMode,
            .cullMode = cullMode,
            .smoothShading = smoothShading,
            // The packers wind a face anticlockwise about the normal it shows, and the camera's projection keeps
            // that winding on the target: anticlockwise faces are the ones seen from the front.
            .frontCounterClockwise = true,
            // A fading level pushes what is drawn back; the edge pieces of a face drawn at that level are pushed
            // back with it, and stay in front of it.
            .depthBias = fadingLevel - (edgeLead ? kEdgeDepthLead : 0),
            .slopeScaledDepthBias = fadingLevel * kSlopeBiasPerLevel - (edgeLead ? kEdgeSlopeLead : 0),
            .scissor = scissor,
            .multisample = m_sampleCount > 1,
        });
    });
}

ADepthStencilState* RenderStateBlock::AcquireDepthStencilState() {
    if (stencilWrite)
        return CreateFixedRenderStates().fixedDepthStencil.Get();
    return m_objects.depthStencil.Acquire(DepthStencilKey(), [this] { return Canonical(DepthStencilDescription()); });
}

ASamplerState* RenderStateBlock::AcquireSamplerState() {
    return m_objects.sampler.Acquire(SamplerKey(), [this] {
        const Ref<ASamplerState> sampler = NewSampler(filter);
        sampler->addressU = addressU;
        sampler->addressV = addressV;
        sampler->addressW = addressW;
        return sampler;
    });
}

ASamplerState* RenderStateBlock::AcquireCachedSamplerState() {
    Ref<ASamplerState>& sampler = m_objects.defaultSampler;
    if (!sampler) {
        sampler = NewSampler(EFilter::Point);
        sampler->addressU = sampler->addressV = EAddressMode::Border;
        sampler->addressW = EAddressMode::Wrap;
        sampler->borderColor = {1, 1, 1, 1};
    }
    return sampler.Get();
}

const RenderStateBlock::StateObjects& RenderStateBlock::CreateFixedRenderStates() {
    if (!m_objects.fixedBlend) {
        m_objects.fixedDepthStencil = Canonical(DepthStencilDesc{
            .depthTest = false, .depthWrite = false, .stencil = true, .front = kWriteClip, .back = kWriteClip});
        m_objects.fixedRasterizer = Canonical(RasterizerDesc{.cullMode = ECullMode::None, .depthClip = false});
        // Leaves the colour as it is.
        m_objects.fixedBlend = Canonical(BlendDesc{true, EBlend::Zero, EBlend::One});
    }
    return m_objects;
}

void RenderStateBlock::ReleaseRenderStates() {
    m_device.Post([](AVirtualDevice& device) {
        device.SetBlendState(nullptr);
        device.SetRasterizerState(nullptr);
        device.SetDepthStencilState(nullptr);
    });
    m_objects = {};
}

}  // namespace Brivant::Graphics
