// The render state that the 3D device's draw routines share, and its translation into the engine's state objects.
//
// Each kind of state packs its fields into a 16-bit key. An unchanged key costs one comparison, a key seen before one
// look-up, and only a new one a call into the engine.
#pragma once

#include <qrn/states.h>

#include <cstdint>
#include <map>

#include "device3d/engine_device.h"

namespace Brivant::Graphics {

/// The engine's comparison for the host's number of one.
Devices::ECompare MapCompareMode(int32_t mode);

/// Whoever changes a field first draws what is pending under the old value. Used by one thread at a time.
class RenderStateBlock {
public:
    /// Both are borrowed. The sample count is that of the screen targets.
    RenderStateBlock(const VX_EngineDeviceHolder& device, const uint32_t& sampleCount)
        : m_device(device), m_sampleCount(sampleCount) {}

    /// A clip region is being drawn into the stencil: three fixed states stand in for the fields below.
    bool stencilWrite = false;
    /// While `stencilWrite` is set, the region is drawn again after its section's mask: the rasterizer stays the one
    /// the fields give, as the mask's was, so that the triangles take the programs of the mask's pass.
    bool stencilOverMask = false;

    bool depthTest = true;
    bool depthWrite = true;
    Devices::ECompare depthComparison = Devices::ECompare::LessEqual;
    bool clipStencil = true;  ///< The stencil holds a clip region.

    Devices::ECullMode cullMode = Devices::ECullMode::None;
    Devices::EFillMode fillMode = Devices::EFillMode::Solid;
    bool scissor = true;
    bool smoothShading = false;
    uint8_t fadingLevel = 0;  ///< Applied as a depth bias.
    /// The pieces of a strip's edges are being drawn: a depth bias toward the viewer keeps them in front of the faces
    /// they lie on, by a few depth units and by the slope of the face under them.
    bool edgeLead = false;

    Devices::EAddressMode addressU = Devices::EAddressMode::Border;
    Devices::EAddressMode addressV = Devices::EAddressMode::Border;
    Devices::EAddressMode addressW = Devices::EAddressMode::Border;
    Devices::EFilter filter = Devices::EFilter::Point;

    bool blend = false;
    Devices::EBlend sourceBlend = Devices::EBlend::SourceAlpha;
    Devices::EBlend destinationBlend = Devices::EBlend::InverseSourceAlpha;
    /// Only the first colour target is written: a second one (the incremental layer's depths) keeps what it holds.
    bool blendFirstTargetOnly = false;
    /// The bound colour target is the incremental layer, which is merged later as premultiplied colour: its alpha
    /// keeps how much of each pixel the draws cover, not their alpha blended by their own factors.
    bool blendCoverageAlpha = false;

    // Each result is held by the block until `ReleaseRenderStates`. The first three need the engine device.

    Devices::ABlendState* AcquireBlendState();
    Devices::ARasterizerState* AcquireRasterizerState();
    Devices::ADepthStencilState* AcquireDepthStencilState();
    Devices::ASamplerState* AcquireSamplerState();
    /// For sampler parameters without one of their own: point-sampled, and white outside the texture.
    Devices::ASamplerState* AcquireCachedSamplerState();

    /// Unbinds and forgets every state object. The fields keep their values.
    void ReleaseRenderStates();

    uint16_t BlendKey() const;
    uint16_t RasterizerKey() const;
    uint16_t DepthStencilKey() const;
    /// The depth and stencil fields as the engine applies them.
    Devices::DepthStencilDesc DepthStencilDescription() const;
    uint16_t SamplerKey() const;

private:
    template <class State>
    class KeyedStates {
    public:
        template <class Make>
        State* Acquire(uint16_t key, Make make) {
            if (key != m_lastKey) {
                Ref<State>& state = m_states[key];
                if (!state)
                    state = make();
                m_lastKey = key;
                m_last = state.Get();
            }
            return m_last;
        }

    private:
        static constexpr uint16_t kNoKey = 0xFFFF;

        std::map<uint16_t, Ref<State>> m_states;
        uint16_t m_lastKey = kNoKey;
        State* m_last = nullptr;
    };

    struct StateObjects {
        KeyedStates<Devices::ABlendState> blend;
        KeyedStates<Devices::ARasterizerState> rasterizer;
        KeyedStates<Devices::ADepthStencilState> depthStencil;
        KeyedStates<Devices::ASamplerState> sampler;
        Ref<Devices::ABlendState> fixedBlend;
        Ref<Devices::ARasterizerState> fixedRasterizer;
        Ref<Devices::ADepthStencilState> fixedDepthStencil;
        Ref<Devices::ASamplerState> defaultSampler;
    };

    /// Makes the three fixed states unless they exist.
    const StateObjects& CreateFixedRenderStates();
    template <class Desc>
    Ref<Devices::AState<Desc>> Canonical(const Desc& desc) const;
    Ref<Devices::ASamplerState> NewSampler(Devices::EFilter samplerFilter) const;

    const VX_EngineDeviceHolder& m_device;
    const uint32_t& m_sampleCount;
    StateObjects m_objects;
};

}  // namespace Brivant::Graphics
