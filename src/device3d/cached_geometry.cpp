/*
 * Turns a draw's options into a layout code and a material slot, and manages the packed copy that
 * a host geometry holds between draws. Validate reuses the hook's copy when its stamp, codes and
 * owner fit the draw, and otherwise puts a new one in its place. A copy can be reached from the
 * process-wide list and from its owner's set, so it must leave both before it dies. The bulk
 * releases hold the list's mutex while Release takes it again, so the same thread must be able to
 * lock it twice.
 */
#include "device3d/cached_geometry.h"

#include <mutex>
#include <vector>

#include "device3d/driver_3d.h"
#include "device3d/global.h"

namespace Brivant::Graphics {

// In each group the first source wins, so vertex normals hide face normals. Vertex normals, vertex
// colours and two coordinates give 0x2 + 0x100 + 0x10 + 0x1000 = 0x1112; a shadow pass with no
// normals or colours gives 0x402, without a colour bit.
uint16_t ComputeVertexLayoutCode(const VertexOptions& options, int32_t coordinateCount) {
    using namespace LayoutCode;
    uint16_t code = kBase;
    if (options.vertexNormals)
        code |= kVertexNormals;
    else if (options.faceNormals)
        code |= kFaceNormals;
    else if (options.ShadowPass() || options.gooch || options.zebra || options.perPixelLighting)
        code |= kConstantNormal;
    if (options.bothSides)
        code |= kBothSides;
    if (options.vertexColors)
        code |= kVertexColors;
    else if (options.faceColors)
        code |= kFaceColors;
    else if (!options.ShadowPass())
        code |= kConstantColor;
    if (options.textureCoordinates && coordinateCount == 2)
        code |= kTextured2;
    else if (options.textureCoordinates && coordinateCount == 3)
        code |= kTextured3;
    return code;
}

// The order of the tests is the precedence: a gooch draw into a shadow map gets the gooch slot.
// Only per-pixel lighting looks at `colored`.
uint32_t SelectMaterialSlot(const VertexOptions& options, bool textured, bool colored) {
    if (options.renditionMaterial && options.rendition) {
        const bool special = options.vertexNormals || options.faceNormals || options.gooch || options.zebra ||
                             options.perPixelLighting || options.ShadowPass();
        if (special)
            return MaterialKind::kAsset;
        return textured ? MaterialKind::kVertexTexture : MaterialKind::kVertex;
    }
    if (options.gooch)
        return MaterialKind::kGooch;
    if (options.zebra)
        return MaterialKind::kZebra;
    if (options.intoShadowMap)
        return MaterialKind::kShadowMapDepth;
    if (options.withShadowMap)
        return MaterialKind::kShadowMapped;
    if (options.perPixelLighting) {
        if (colored)
            return textured ? MaterialKind::kPhongColorTexture : MaterialKind::kPhongColor;
        return textured ? MaterialKind::kPhongTexture : MaterialKind::kPhong;
    }
    if (!options.vertexNormals && !options.faceNormals)
        return textured ? MaterialKind::kVertexTexture : MaterialKind::kVertex;
    return textured ? MaterialKind::kBasicTexture : MaterialKind::kBasic;
}

VX_CachedData::VX_CachedData(VX_GlobalCaches& caches, uint32_t hostStamp, uint16_t layoutCode, uint64_t cacheKey,
                             std::optional<uint32_t> extraKey)
    : ZT_Cached_Data(&VX_Global::kCachedDataTag),
      m_caches(caches),
      m_hostStamp(hostStamp),
      m_extraKey(extraKey),
      m_cacheKey(cacheKey),
      m_layoutCode(layoutCode) {
    const std::lock_guard lock(m_caches.mutex);
    m_caches.cachedGeometry.insert(this);
    m_registered = true;
}

VX_CachedData::~VX_CachedData() {
    // Leaving the list first keeps a bulk release from finding a copy whose buffers are going.
    Unlist();
    packed.buffers.reset();
    SetOwner(nullptr);
}

void VX_CachedData::Unlist() {
    if (!m_registered)
        return;
    const std::lock_guard lock(m_caches.mutex);
    m_caches.cachedGeometry.erase(this);
    m_registered = false;
}

VX_CachedData& VX_CachedData::Validate(const ZT_Cached_Data_Hook& hook, VX_GlobalCaches& caches,
                                       const VX_Driver& driver, uint32_t hostStamp, uint16_t layoutCode,
                                       uint64_t cacheKey, std::optional<uint32_t> extraKey) {
    ZT_Cached_Data* data = hook.cached_data();
    // The hook may hold another kind of cached data, so the tag is compared before the cast.
    auto* copy = data && data->type_tag() == &VX_Global::kCachedDataTag ? static_cast<VX_CachedData*>(data) : nullptr;
    if (!copy || !copy->Matches(driver, hostStamp, layoutCode, cacheKey, extraKey)) {
        hook.invalidate_cached_data();
        auto made = std::make_unique<VX_CachedData>(caches, hostStamp, layoutCode, cacheKey, extraKey);
        copy = made.get();
        hook.set_cached_data(std::move(made));
    }
    if (copy->packed.useCount < kMaxUseCount)
        ++copy->packed.useCount;
    return *copy;
}

bool VX_CachedData::Matches(const VX_Driver& driver, uint32_t hostStamp, uint16_t layoutCode, uint64_t cacheKey,
                            std::optional<uint32_t> extraKey) const {
    // A copy without an owner suits any driver. The extra key counts only when the draw brings
    // one: a draw without it accepts a copy built with any.
    return m_cacheKey == cacheKey && (!m_owner || m_owner == &driver) && m_hostStamp == hostStamp &&
           m_layoutCode == layoutCode && (!extraKey || m_extraKey == extraKey);
}

void VX_CachedData::DropDedicatedBuffers() {
    packed.dedicated = false;
    packed.buffers.reset();
    SetOwner(nullptr);
}

void VX_CachedData::SetOwner(VX_Driver* owner) {
    if (owner == m_owner)
        return;
    if (m_owner)
        m_owner->OwnedCopies().erase(this);
    m_owner = owner;
    if (m_owner)
        m_owner->OwnedCopies().insert(this);
}

void VX_CachedData::Release() {
    // Computed layout codes contain kBase, so a code of zero matches none of them.
    m_hostStamp = 0;
    m_layoutCode = 0;
    DropDedicatedBuffers();
    Unlist();
}

void VX_GlobalCaches::ReleaseCachedGeometry() {
    const std::lock_guard lock(mutex);
    // Release erases the copy from this set, which ends the loop and rules out holding an iterator
    // across it.
    while (!cachedGeometry.empty())
        (*cachedGeometry.begin())->Release();
}

void VX_GlobalCaches::ReleaseGpuCopies(const VX_Driver* keeper) {
    const std::lock_guard lock(mutex);
    if (!keeper)
        return ReleaseCachedGeometry();
    // Each release takes the copy off the list.
    std::vector<VX_CachedData*> released;
    for (VX_CachedData* copy : cachedGeometry) {
        // Copies without an owner stay listed and valid, as do the keeper's.
        if (copy->Owner() && copy->Owner() != keeper)
            released.push_back(copy);
    }
    for (VX_CachedData* copy : released)
        copy->Release();
}

}  // namespace Brivant::Graphics
