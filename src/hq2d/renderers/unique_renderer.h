#pragma once

// The two one-off passes that draw no primitive of the host: the stencil mask of a clip region, and the clearing of
// part of a target. Both ignore the scissor rectangle. No flush of the families selects this renderer.

#include <cstdint>
#include <span>

#include "base/flags.h"
#include "base/rect.h"
#include "hq2d/renderer.h"
#include "hq2d/renderer_set.h"

namespace Brivant::Graphics::HQ2D {

enum class HQClearBit : uint32_t { Depth = 1, Stencil = 2, Color = 8 };
using HQClearMask = Flags<HQClearBit>;

class HQUniqueRenderer final : public HQRenderer {
public:
    static constexpr HQFamily kFamily = HQFamily::Unique;
    static constexpr uint32_t kStreamCapacity = 16384;

    using HQRenderer::HQRenderer;

    /// Three for each triangle.
    RecordStream<HQStencilVertex>& stencilCorners =
        AddVertexBuffer<HQStencilVertex>(L"DrawStencilBuffer", kStreamCapacity);

    void CreateResources(Table& table) override;
    void CreateStages() override;
    void SetDrawCounts(Table& table) override;
    void Submit(Table& table) override;

    /// Sets the stencil to 0 under the queued triangles and empties the queue; the caller has cleared it to 1 and
    /// prepared the context. With a `target`, the same pixels of that get 1 in their first channel.
    void DrawStencilMask(Table& table, Engine::BGTarget* target);

    /// Writes what `mask` names (the stencil as 0) into rectangles given in device pixels, y upwards, as the corners
    /// of a triangle would be. Without rectangles, clears whichever of the two targets is given, whole. More rectangles
    /// than a stream holds clear nothing.
    void ClearRegion(Engine::BGTarget* target, Engine::BGZBuffer* zBuffer, HQClearMask mask,
                     const Engine::BGColor& color, float depth, std::span<const Rect4f> rectangles, Table& table);

private:
    void RegisterStencilResources(Table& table) const;
    void RegisterClearResources(Table& table) const;
    void SetStencilCounts(const Table& table) const;
    void SetClearCounts(const Table& table) const;
    void RunUnscissored(Pass& pass, uint32_t uniquePassFlag) const;

    RecordStream<Rect4f>& m_clearRectangles = AddVertexBuffer<Rect4f>(L"ClearRegionBuffer", kStreamCapacity);
};

}  // namespace Brivant::Graphics::HQ2D

template <>
inline constexpr bool Brivant::Graphics::kIsFlagEnum<Brivant::Graphics::HQ2D::HQClearBit> = true;
