// The key by which the 3D device gathers primitives into one batch: a material, a transparency class, the material's
// vertex components and the kind of primitive.
//
//   bits 48..   material kind
//   bits 40..47 1 for a transparent primitive
//   bits 28..36 the batch type, one bit
//   low bits    the vertex format's component bits
#pragma once

#include <qrn/meshes.h>

#include <cstdint>
#include <optional>

namespace Brivant::Graphics {

namespace Devices = QRN::Devices;

using BatchKey = uint64_t;

/// One bit of the key for each kind of batch.
enum class BatchType : uint64_t {
    Dots = 0x10000000,
    Lines = 0x20000000,
    Triangles = 0x40000000,  ///< Also glow quads, face overlays, the depth-merge quad and glyphs.
    TexturedAALines = 0x100000000,
    InstancedAALines = 0x200000000,
    LineWeightSegments = 0x400000000,  ///< Two-point lines of a weight.
    LineWeightPolylines = 0x800000000,
    TexturedEdges = 0x1000000000,
};

/// How a batch of one type is made.
struct BatchRule {
    uint32_t primitive = Devices::PrimitiveKind::kTriangleList;  ///< Of the engine's meshes.
    uint32_t capacity = 0;                                       ///< In units of 1,024 vertices.
    bool flag = false;                                           ///< Passed on to the material's buffer creation.
};

inline constexpr uint32_t kTangentFormatBits = 0x18;

/// Empty for a type without a batch.
constexpr std::optional<BatchRule> BatchRuleFor(BatchType type, uint32_t formatBits) {
    switch (type) {
        case BatchType::Dots: return BatchRule{Devices::PrimitiveKind::kPointList, 16, false};
        case BatchType::Lines: return BatchRule{Devices::PrimitiveKind::kLineList, 32, false};
        // Tangent frames make a vertex long, and such triangles are few.
        case BatchType::Triangles:
            return BatchRule{Devices::PrimitiveKind::kTriangleList, (formatBits & kTangentFormatBits) ? 1u : 16u,
                             false};
        case BatchType::TexturedAALines: return BatchRule{Devices::PrimitiveKind::kTriangleList, 64, true};
        case BatchType::InstancedAALines: return BatchRule{Devices::PrimitiveKind::kTriangleList, 64, true};
        case BatchType::LineWeightSegments: return BatchRule{Devices::PrimitiveKind::kTriangleList, 64, false};
        case BatchType::LineWeightPolylines: return BatchRule{Devices::PrimitiveKind::kTriangleList, 64, false};
        case BatchType::TexturedEdges: return BatchRule{Devices::PrimitiveKind::kLineListAdjacency, 32, false};
    }
    return std::nullopt;
}

constexpr BatchKey MakeBatchKey(uint32_t materialKind, bool transparent, uint32_t formatBits, BatchType type) {
    return BatchKey{materialKind} << 48 | BatchKey{transparent} << 40 | formatBits | static_cast<BatchKey>(type);
}

}  // namespace Brivant::Graphics
