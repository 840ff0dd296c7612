// The materials that a 3D device made of a host material, kept on the host material itself: one for each slot group,
// per-vertex-colour flag and premultiplied-UV flag of the driver that asked, so eight at most.
//
// A cache belongs to the process-wide state that listed it. The state's list lets a device release, or the end of a
// driver, delete every cached material at once; the emptied caches stay on their host materials and fill again, and
// list themselves again, at the next acquisition.
#pragma once

#include <zarvo/counted.h>
#include <zarvo/rendition.h>

#include <array>
#include <cstdint>
#include <memory>

#include "effects/material.h"

namespace Brivant::Graphics {

class VX_Driver;
struct VX_GlobalCaches;

/// Host thread only, apart from the list, which is guarded by the caches' mutex.
class VX_MaterialCache final : public ZT_Cached_Data {
public:
    static constexpr size_t kSlotCount = 8;

    /// Listed with `owner` from the start.
    VX_MaterialCache(VX_GlobalCaches& owner, uint32_t unitCode);
    /// Takes itself off its owner's list, and deletes its materials, once the batches that draw with them have drawn
    /// what they hold: the host lets go of its material whenever it likes, also within a picture.
    ~VX_MaterialCache() override;

    /// The material of the host material that the rendition's material attributes carry. A translated material stays
    /// the cache's. When the host material cannot be translated, the driver's basic fallback material, with the
    /// fallback colours set on the driver; nothing is cached then, so the next acquisition translates again. Null
    /// without a host material.
    static VX_Material* Acquire(VX_Driver& driver, const ZT_Rendition& rendition);

    /// The slot of a driver's state: group 1 for the advanced materials, then the per-vertex-colour flag, then the
    /// premultiplied-UV flag.
    static size_t SlotOf(bool advancedGroup, bool perVertexColors, bool premultipliedUV) {
        return 4 * size_t(advancedGroup) + 2 * size_t(perVertexColors) + size_t(premultipliedUV);
    }

    /// Deletes the materials. The batches of every 3D device that draw with one let go of it first
    /// (`VX_Driver::LetGoOfMaterial`), drawing what they hold with it where `drawPending` says so.
    void DeleteMaterials(bool drawPending);
    /// Off the list, without taking the mutex: for the holder of the mutex that empties the list.
    void Unlist() { m_registered = false; }

    const VX_GlobalCaches* Owner() const { return m_owner; }
    uint32_t UnitCode() const { return m_unitCode; }
    bool IsRegistered() const { return m_registered; }
    VX_Material* Slot(size_t slot) const { return m_materials[slot].get(); }

    /// The cache of `host`, when it is one of this module's; null otherwise.
    static VX_MaterialCache* Of(const ZT_Cached_Data_Hook& host);

private:
    /// Lists the cache again, when something emptied the list.
    void Register();

    VX_GlobalCaches* m_owner = nullptr;
    std::array<std::unique_ptr<VX_Material>, kSlotCount> m_materials;
    uint32_t m_unitCode = 0;
    bool m_registered = false;
};

}  // namespace Brivant::Graphics
