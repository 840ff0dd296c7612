// The key by which the 3D device gathers primitives into one batch: a material, a transparency class, the material's
// vertex components and the kind of primitive.
//
//   bits 48..   material kind
//   bits 40..47 1 for a transparent primitive
//   bits 28..36 the batch type, one bit
//   low bits    the vertex format's component bits
#pragma once

#include <cstdint>
#include <optional>

namespace Brivant::Graphics {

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

/// The engine's primitive kinds, as the meshes of buffer sets take them.
enum class PrimitiveKind : uint32_t {
    PointList = 1,
    LineList = 2,
    TriangleList = 4,
    LineListAdjacency = 8,  ///< Four indices a primitive.
};

/// How a batch of one type is made.
struct BatchRule {
    PrimitiveKind primitive = PrimitiveKind::TriangleList;
    uint32_t capacity = 0;  ///< In units of 1,024 vertices.
    bool flag = false;      ///< Passed on to the material's buffer creation.
};

inline constexpr uint32_t kTangentFormatBits = 0x18;

/// Empty for a type without a batch.
constexpr std::optional<BatchRule> BatchRuleFor(BatchType type, uint32_t formatBits) {
    switch (type) {
        case BatchType::Dots: return BatchRule{PrimitiveKind::PointList, 16, false};
        case BatchType::Lines: return BatchRule{PrimitiveKind::LineList, 32, false};
        // Tangent frames make a vertex long, and such triangles are few.
        case BatchType::Triangles:
            return BatchRule{PrimitiveKind::TriangleList, (formatBits & kTangentFormatBits) ? 1u : 16u, false};
        case BatchType::TexturedAALines: return BatchRule{PrimitiveKind::TriangleList, 64, true};
        case BatchType::InstancedAALines: return BatchRule{PrimitiveKind::TriangleList, 64, true};
        case BatchType::LineWeightSegments: return BatchRule{PrimitiveKind::TriangleList, 64, false};
        case BatchType::LineWeightPolylines: return BatchRule{PrimitiveKind::TriangleList, 64, false};
        case BatchType::TexturedEdges: return BatchRule{PrimitiveKind::LineListAdjacency, 32, false};
    }
    return std::nullopt;
}

constexpr BatchKey MakeBatchKey(uint32_t materialKind, bool transparent, uint32_t formatBits, BatchType type) {
    return BatchKey{materialKind} << 48 | BatchKey{transparent} << 40 | formatBits | static_cast<BatchKey>(type);
}

}  // namespace Brivant::Graphics
