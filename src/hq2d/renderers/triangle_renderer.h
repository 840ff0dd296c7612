// Filled triangles: flat, Gouraud and textured, each as single triangles and as strips.
//
// The vertices of a kind share one stream; an index stream for each pass picks out the opaque, the transparent and the
// highlighted ones. A list pass draws one instance for each index entry. A strip pass draws all its strips as one,
// joined by degenerate triangles. The records are laid out in records.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hq2d/family_renderer.h"
#include "hq2d/renderer_set.h"

namespace Brivant::Graphics::HQ2D {

/// In the order the passes run.
enum class HQTrianglePassKind : uint32_t {
    OpaqueList,
    OpaqueStrip,
    OpaqueGouraudList,
    OpaqueGouraudStrip,
    TransparentList,   ///< Also the glow list.
    TransparentStrip,  ///< Also the glow strip.
    TransparentGouraudList,
    TransparentGouraudStrip,
    TexturedList,
    TexturedStrip,
};

class HQTriangleRenderer final : public HQFamilyRenderer {
public:
    static constexpr HQFamily kFamily = HQFamily::Triangle;
    /// What a batch holds of each kind: triangles of a list, vertices of strips, entries of an index stream.
    static constexpr uint32_t kBatchSize = 16384;

    HQTriangleRenderer(Engine::BGDeviceInterface* device, HQContext* context);

    RecordStream<HQTriangleStripVertex>& stripVertices;
    RecordStream<HQFlatTriangleRecord>& triangles;
    RecordStream<HQTrianglePrimRecord>& stripPrimitives;

    RecordStream<HQGouraudTriangleRecord>& gouraudTriangles;
    RecordStream<HQGouraudStripVertex>& gouraudStripVertices;
    RecordStream<HQGouraudPrimRecord>& gouraudStripPrimitives;

    RecordStream<HQTexturedTriangleRecord>& texturedTriangles;
    RecordStream<HQTexturedStripVertex>& texturedStripVertices;
};

/// Appends first, first, first + 1, ..., last, last. The doubled ends make degenerate triangles with the neighbouring
/// strips.
void WriteStripIndices(IndexStream& stream, uint32_t first, size_t count);

}  // namespace Brivant::Graphics::HQ2D
