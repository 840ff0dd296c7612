#pragma once

#include <qrn/graphic_scheme.h>
#include <qrn/matrix.h>
#include <qrn/meshes.h>
#include <qrn/states.h>
#include <qrn/virtual_device.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace QRN::Objects {

/// Clipping planes (a, b, c, d) that keep the side on which ax + by + cz + d is positive.
struct APlaneSetBase : ARefCounted {
    std::vector<std::array<float, 4>> planes;
    uint16_t enabledMask = 0;  ///< Bit k switches plane k on.
};

/// A set of eight planes, as callers fill it: the coefficients in type T, kept as floats.
template <class T>
struct XPlaneSet : APlaneSetBase {
    static constexpr std::size_t kCapacity = 8;

    XPlaneSet() { planes.resize(kCapacity, {0, 0, 0, 0}); }

    void SetPlane(std::size_t index, T a, T b, T c, T d) {
        if (index < kCapacity)
            planes[index] = {float(a), float(b), float(c), float(d)};
    }

    uint32_t count = 0;  ///< The planes in use, from the first; the enable mask says which of them apply.
};

}  // namespace QRN::Objects

namespace QRN::Devices {

class ShaderPass;

/// What a draw is made with, beyond the device's own states. Not locked: each thread works on a copy of its own.
class ADrawContext final : public Objects::ARefCounted {
public:
    explicit ADrawContext(Ref<AVirtualDevice> device) : m_device(std::move(device)) {}

    const Ref<AVirtualDevice>& VirtualDevice() const { return m_device; }
    const Ref<Objects::APlaneSetBase>& ClippingPlanes() const { return m_clippingPlanes; }
    void ClippingPlanes(Ref<Objects::APlaneSetBase> planes) { m_clippingPlanes = std::move(planes); }

    /// Row-vector matrices from world to view space and from view to clip space; null stands for the identity.
    const Ref<Objects::SharedMatrix>& ViewMatrix() const { return m_view; }
    void ViewMatrix(Ref<Objects::SharedMatrix> matrix) { m_view = std::move(matrix); }
    const Ref<Objects::SharedMatrix>& ProjMatrix() const { return m_projection; }
    void ProjMatrix(Ref<Objects::SharedMatrix> matrix) { m_projection = std::move(matrix); }

    /// The item being drawn: its world matrix feeds the programs.
    const Ref<RenderItem>& ActiveItem() const { return m_item; }
    void ActiveItem(Ref<RenderItem> item) { m_item = std::move(item); }
    /// The active item's geometry; null without one.
    ARenderGeometry* ActiveGeometry() const { return m_item ? m_item->Geometry().Get() : nullptr; }

    const Ref<GraphicScheme>& ActiveGraphicScheme() const { return m_scheme; }
    void GlobalGraphicScheme(Ref<GraphicScheme> scheme) { m_scheme = std::move(scheme); }

    /// Multiplies the colour of whatever the engine's programs draw.
    const Color& ExtraColorAndAlpha() const { return m_extraColor; }
    void ExtraColorAndAlpha(const Color& color) { m_extraColor = color; }

    /// In depth units of clip space over w: the engine's programs draw their geometry that much nearer, so that of two
    /// draws at one depth the one with the higher priority wins. Fed to the programs as "DepthPriority".
    float DepthPriority() const { return m_depthPriority; }
    void DepthPriority(float priority) { m_depthPriority = priority; }

    /// A counter that advances with every draw through this context, for the geometry's `Draw`.
    uint32_t DrawValue() const { return m_drawValue; }
    void AdvanceDrawValue() { ++m_drawValue; }

    // For the engine's effects: the programs of the pass that `ActivatePass` made current, and the values they read.
    // Null when no pass is active.

    /// The instance that was last applied: one that reports itself transparent is drawn blended.
    const EffectInstance* AppliedInstance() const { return m_applied; }
    void AppliedInstance(const EffectInstance* instance) { m_applied = instance; }

    void BindPass(const ShaderPass* pass, const ParameterValues* values) {
        m_pass = pass;
        m_passValues = values;
    }
    const ShaderPass* ActivePass() const { return m_pass; }
    const ParameterValues* ActivePassValues() const { return m_passValues; }

    bool alphaTest = false;
    ECompare alphaComparison = ECompare::Always;
    float alphaReference = 0.0f;
    /// Set for draws with a texture of a kind that the effects sample in their own way.
    bool textureMode = false;

private:
    Ref<AVirtualDevice> m_device;
    Ref<Objects::APlaneSetBase> m_clippingPlanes;
    Ref<Objects::SharedMatrix> m_view;
    Ref<Objects::SharedMatrix> m_projection;
    Ref<RenderItem> m_item;
    Ref<GraphicScheme> m_scheme;
    Color m_extraColor = {1, 1, 1, 1};
    float m_depthPriority = 0;
    uint32_t m_drawValue = 0;
    const EffectInstance* m_applied = nullptr;
    const ShaderPass* m_pass = nullptr;
    const ParameterValues* m_passValues = nullptr;
};

}  // namespace QRN::Devices
