// The host's cutting planes as the engine's clipping planes.
//
// The host keeps the side of a plane (a, b, c, d) where a x + b y + c z + d is at most 0; the engine keeps the side
// where its plane's expression is positive, so each plane is negated. The engine draws with at most eight.
#pragma once

#include <qrn/draw_context.h>
#include <zarvo/rendition.h>

#include <array>
#include <cstdint>
#include <span>

#include "device3d/engine_device.h"

namespace Brivant::Graphics {

/// One driver's clipping planes, and the host's stamp of the plane set they were made from. The stamp stays with the
/// planes: another driver applying the same set makes planes of its own, and a driver that comes back to a set it
/// applied before finds its own planes still those of that set.
class VX_CuttingPlanes {
public:
    static constexpr size_t kMaxPlanes = 8;

    /// Gives `context` the planes of the host's set `stamp`; with none, takes its planes away. `flush(bool)` draws
    /// what is pending under the old planes. On Direct3D 12 the draw thread may be reading a set the context was
    /// given, so a set that is taken away keeps its switches.
    template <class Flush>
    void Apply(DrawContextPair& context, std::span<const ZT_Plane> planes, uint32_t stamp, bool direct3D12,
               Flush flush);
    /// Takes the planes away from `context`, if it has any.
    template <class Flush>
    void Remove(DrawContextPair& context, bool direct3D12, Flush flush);

    /// Null until a set has been applied.
    const QRN::Objects::APlaneSetBase* EngineSet() const { return m_engineSet.Get(); }

private:
    static uint16_t EnabledMask(size_t count) { return uint16_t((1u << count) - 1); }

    Ref<QRN::Objects::APlaneSetBase> m_engineSet;
    uint32_t m_stamp = 0;
};

template <class Flush>
void VX_CuttingPlanes::Apply(DrawContextPair& context, std::span<const ZT_Plane> planes, uint32_t stamp,
                             bool direct3D12, Flush flush) {
    if (!context)
        return;
    if (planes.empty()) {
        Remove(context, direct3D12, flush);
        return;
    }
    if (m_engineSet && m_stamp == stamp) {
        if (!context->ClippingPlanes()) {
            flush(true);
            m_engineSet->enabledMask = EnabledMask(m_engineSet->planes.size());
        }
        // The host expects its planes given again before each primitive, even unchanged.
        context.PostClippingPlanes(m_engineSet);
        return;
    }

    flush(true);
    m_engineSet = QRN::Objects::MakeRef<QRN::Objects::APlaneSetBase>();
    const std::span<const ZT_Plane> loaded = planes.first(std::min(planes.size(), kMaxPlanes));
    for (const ZT_Plane& plane : loaded)
        m_engineSet->planes.push_back({-plane.a, -plane.b, -plane.c, -plane.d});
    m_engineSet->enabledMask = EnabledMask(loaded.size());
    m_stamp = stamp;
    context.PostClippingPlanes(m_engineSet);
}

template <class Flush>
void VX_CuttingPlanes::Remove(DrawContextPair& context, bool direct3D12, Flush flush) {
    if (!context || !context->ClippingPlanes())
        return;
    flush(true);
    context.PostClippingPlanes(nullptr);
    if (m_engineSet && !direct3D12)
        m_engineSet->enabledMask = 0;
}

}  // namespace Brivant::Graphics
