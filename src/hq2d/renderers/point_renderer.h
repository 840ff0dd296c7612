// Dots. Each is one record and one instance: a plain dot is a point primitive, a highlighted one a quad of 3 x 3
// pixels. There are no index streams; a dot goes straight into the stream of the pass that draws it.
#pragma once

#include <cstdint>

#include "hq2d/family_renderer.h"
#include "hq2d/renderer_set.h"

namespace Brivant::Graphics::HQ2D {

enum class HQPointPassKind : uint32_t {
    Opaque,
    Transparent,  ///< Also the glow dot.
};

class HQPointRenderer final : public HQFamilyRenderer {
public:
    static constexpr HQFamily kFamily = HQFamily::Point;
    /// The dots that a batch holds in each stream.
    static constexpr uint32_t kBatchSize = 16384;

    HQPointRenderer(Engine::BGDeviceInterface* device, HQContext* context);

    RecordStream<HQPointRecord>& opaquePoints;
    RecordStream<HQPointRecord>& transparentPoints;
    RecordStream<HQGlowPointRecord>& glowPoints;
};

}  // namespace Brivant::Graphics::HQ2D
