// The GPU copy that the 3D device keeps on a host geometry, and what decides its layout.
//
// A copy is valid for a draw while the geometry is unchanged (its serial), the draw's material and primitive (the
// cache key), its vertex layout (the layout code) and, for constant-coloured geometry, its colour (the extra key) are
// those it was built for, and no other driver owns its buffers. A valid copy with buffers of its own is drawn as it
// stands; any other is packed again into the shared batch, or into buffers of its own once it has proved worth them.
//
// Every copy is listed process-wide, so that a lost device can take all GPU copies back at once.
#pragma once

#include <zarvo/counted.h>

#include <cstdint>
#include <optional>

#include "batches/batch_key.h"
#include "batches/buffer_set.h"
#include "device3d/vertex_pack.h"

namespace Brivant::Graphics {

class VX_Driver;
struct VX_GlobalCaches;

static_assert(PackTarget<VX_Buffers>);

/// What one cached draw asks of the vertices it packs, which decides their layout and their material.
struct VertexOptions {
    bool vertexNormals = false;
    bool faceNormals = false;
    bool vertexColors = false;
    bool faceColors = false;
    bool segmentColors = false;  ///< Of lines.
    bool bothSides = false;      ///< Every face twice, the first time facing the other way.
    bool textureCoordinates = false;
    bool gooch = false;
    bool zebra = false;
    bool perPixelLighting = false;
    bool intoShadowMap = false;  ///< Drawing into the shadow-map target.
    bool withShadowMap = false;  ///< Drawing with a shadow-map set.
    bool renditionMaterial = false;
    const ZT_Rendition* rendition = nullptr;

    bool ShadowPass() const { return intoShadowMap || withShadowMap; }
};

/// Lights to a pass for a surface drawn with `options`: one at every pixel over an opaque surface, as many as the
/// vertices take otherwise. Each further pass adds its light over the first, clamped alone: over an opaque surface
/// that comes to the clamped sum, while a translucent one (by its material or its colours) would show each pass's
/// share clamped apart, too bright where one saturates.
uint32_t LightsPerPass(const VertexOptions& options);

/// Bits of a vertex layout code. The low bits say where normals and colours come from, the high ones that the
/// geometry is packed twice or textured.
namespace LayoutCode {
inline constexpr uint16_t kBase = 0x2;
inline constexpr uint16_t kVertexNormals = 0x100;
inline constexpr uint16_t kFaceNormals = 0x200;
inline constexpr uint16_t kConstantNormal = 0x400;
inline constexpr uint16_t kVertexColors = 0x10;
inline constexpr uint16_t kFaceColors = 0x20;
inline constexpr uint16_t kConstantColor = 0x40;
inline constexpr uint16_t kTextured2 = 0x1000;  ///< Two texture coordinates a vertex.
inline constexpr uint16_t kTextured3 = 0x2000;  ///< Three, taken from the points themselves.
inline constexpr uint16_t kBothSides = 0x4000;
/// Of lines: per-vertex colours, per-segment colours, or the rendition's.
inline constexpr uint16_t kLineVertexColors = 20;
inline constexpr uint16_t kLineSegmentColors = 36;
inline constexpr uint16_t kLineConstantColor = 68;
}  // namespace LayoutCode

/// The layout code of a draw. `coordinateCount` is that of the current texture record, 0 without one.
uint16_t ComputeVertexLayoutCode(const VertexOptions& options, int32_t coordinateCount);
/// The driver's material slot for a draw; `textured` is the layout's texture bit, `colored` that the vertices carry
/// colours of their own or of their faces.
uint32_t SelectMaterialSlot(const VertexOptions& options, bool textured, bool colored);

/// The cache key of a draw: the material, its vertex components and the primitive.
constexpr uint64_t MakeCacheKey(uint32_t materialKind, uint32_t vertexFlags, BatchType primitive) {
    return MakeBatchKey(materialKind, false, vertexFlags, primitive);
}

/// The copy on one host geometry. Host thread only, apart from the process-wide list.
class VX_CachedData final : public ZT_Cached_Data {
public:
    static constexpr uint32_t kMaxUseCount = 1023;

    /// Lists itself in `caches`, whose address is the tag of every copy.
    VX_CachedData(VX_GlobalCaches& caches, uint32_t hostStamp, uint16_t layoutCode, uint64_t cacheKey,
                  std::optional<uint32_t> extraKey);
    ~VX_CachedData() override;

    /// The copy on `hook` when it is one of ours and valid for a draw by `driver`; otherwise a new one for the draw,
    /// which replaces what the hook held. Either way it counts one more use. Only a valid copy can be dedicated.
    static VX_CachedData& Validate(const ZT_Cached_Data_Hook& hook, VX_GlobalCaches& caches, const VX_Driver& driver,
                                   uint32_t hostStamp, uint16_t layoutCode, uint64_t cacheKey,
                                   std::optional<uint32_t> extraKey);

    /// Has buffers of its own, filled and ready to draw.
    bool IsDedicated() const { return packed.dedicated && packed.buffers; }
    /// Gives up the copy's own buffers: the next draw packs it again.
    void DropDedicatedBuffers();
    /// The driver that drew the dedicated buffers last, and so holds them; null for none.
    VX_Driver* Owner() const { return m_owner; }
    void SetOwner(VX_Driver* owner);
    /// As the device goes: no draw finds the copy valid again, and its buffers and listings go.
    void Release();
    uint32_t UseCount() const { return packed.useCount; }

    /// What the packers keep: the use count, whether the copy is dedicated, and its own set.
    PackedCopy<VX_Buffers> packed;

private:
    bool Matches(const VX_Driver& driver, uint32_t hostStamp, uint16_t layoutCode, uint64_t cacheKey,
                 std::optional<uint32_t> extraKey) const;
    void Unlist();

    VX_GlobalCaches& m_caches;
    VX_Driver* m_owner = nullptr;
    uint32_t m_hostStamp = 0;
    std::optional<uint32_t> m_extraKey;
    uint64_t m_cacheKey = 0;
    uint16_t m_layoutCode = 0;
    bool m_registered = false;
};

}  // namespace Brivant::Graphics
