#pragma once

// The rasteriser's own points, lines and triangles, from ordinary buffers. One vertex buffer of `HQBasicVertex` serves
// every kind; each kind has an opaque and a transparent index buffer, each drawn in one indexed draw. Textured vertices
// have their coordinates at the same number in a second vertex buffer.

#include <array>
#include <cstdint>
#include <vector>

#include "hq2d/geometry.h"
#include "hq2d/renderer.h"
#include "hq2d/renderer_set.h"

namespace Brivant::Graphics::HQ2D {

enum class HQBasicKind {
    PointList,
    LineList,
    LineStrip,
    GradientLineList,
    GradientLineStrip,
    TriangleList,
    TriangleStrip,
    GradientTriList,
    GradientTriStrip,
    TexturedTriList,
    TexturedTriStrip,
};

/// Whether each run in the kind's index buffers ends with `kStripCut`.
bool IsStrip(HQBasicKind kind);
/// Whether the kind is drawn as the rasteriser's lines.
bool IsLine(HQBasicKind kind);

class HQBasicPrimRenderer final : public HQRenderer {
public:
    static constexpr HQFamily kFamily = HQFamily::BasicPrim;
    static constexpr size_t kKindCount = 11;
    static constexpr uint32_t kMaxVertices = 32768;

    HQBasicPrimRenderer(Engine::BGDeviceInterface* device, HQContext* context);

    RecordStream<HQBasicVertex>& vertices = AddVertexBuffer<HQBasicVertex>(L"BasicPrimBuffer", kMaxVertices);
    RecordStream<HQBasicUV>& uvs = AddVertexBuffer<HQBasicUV>(L"BasicPrimUVBuffer", kMaxVertices);

    /// With per-pixel transparency there is one buffer for each kind, and the programs tell the fragments apart.
    IndexStream& Indices(HQBasicKind kind, bool opaque) const {
        return *(opaque || Mode().HasPerPixelTransparency() ? m_opaqueIndices : m_transparentIndices)[size_t(kind)];
    }

    void CreateResources(Table& table) override;
    void CreateStages() override;
    void CreateStreams(Table& table) override;
    void ReleaseResources() override;
    /// Goes through the draw handle in every mode.
    void Render(Table& table) override;
    void SetDrawCounts(Table& table) override;
    void Submit(Table& table) override;

private:
    struct PassRecord;

    struct CountedPass {
        Engine::GIAutoPtrT<Engine::BGPrimInfo> primInfo;
        Engine::BGTopology topology = Engine::BGTopology::None;
        const IndexStream* indices = nullptr;
        bool oit = false;
    };

    template <class Visit>
    void ForEachPass(Visit visit) const;
    Engine::GIAutoPtrT<Pass> CreatePass(const PassRecord& record) const;

    std::array<IndexStream*, kKindCount> m_opaqueIndices{};
    std::array<IndexStream*, kKindCount> m_transparentIndices{};
    std::vector<CountedPass> m_countedPasses;
};

/// Appends the geometry's vertices and their numbers to the index buffer of a list kind, drawing the batch whenever it
/// is full. Returns the number of the last vertex, or 0 when there is none.
template <class T>
uint32_t HQBasicPrimAppendList(HQBasicPrimRenderer& renderer, const HQBasicPrim<T>& geometry,
                               Engine::BGResourceTable& table, HQBasicKind kind);

/// The same for a strip kind. A strip longer than the vertex buffer is cut into pieces that overlap.
template <class T>
uint32_t HQBasicPrimAppendStrip(HQBasicPrimRenderer& renderer, const HQBasicPrim<T>& geometry,
                                Engine::BGResourceTable& table, HQBasicKind kind);

}  // namespace Brivant::Graphics::HQ2D
