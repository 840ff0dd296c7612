#include "device3d/material_cache.h"

#include <mutex>

#include "device3d/driver_3d.h"
#include "device3d/global.h"
#include "effects/stock_materials.h"

namespace Brivant::Graphics {
namespace {

/// By which a host material's cached data is known as a material cache.
constexpr char kTypeTag = 0;

/// What a host material that cannot be translated is drawn with: magenta, with green highlights.
constexpr std::array<float, 3> kFallbackDiffuse{1, 0, 1};
constexpr std::array<float, 3> kFallbackSpecular{0, 1, 0};
constexpr float kFallbackGlossiness = 4;
constexpr float kFallbackOpacity = 1;

}  // namespace

VX_MaterialCache::VX_MaterialCache(VX_GlobalCaches& owner, uint32_t unitCode)
    : ZT_Cached_Data(&kTypeTag), m_owner(&owner), m_unitCode(unitCode) {
    Register();
}

VX_MaterialCache::~VX_MaterialCache() {
    if (m_registered) {
        const std::lock_guard lock(m_owner->mutex);
        m_owner->materialCaches.erase(this);
        m_registered = false;
    }
    DeleteMaterials(true);
}

VX_MaterialCache* VX_MaterialCache::Of(const ZT_Cached_Data_Hook& host) {
    ZT_Cached_Data* data = host.cached_data();
    return data && data->type_tag() == &kTypeTag ? static_cast<VX_MaterialCache*>(data) : nullptr;
}

void VX_MaterialCache::Register() {
    if (m_registered)
        return;
    const std::lock_guard lock(m_owner->mutex);
    m_owner->materialCaches.insert(this);
    m_registered = true;
}

void VX_MaterialCache::DeleteMaterials(bool drawPending) {
    for (std::unique_ptr<VX_Material>& material : m_materials) {
        // Each was made for the 3D device that asked for it first, which deletes them all before it goes; but every
        // view of the process that draws the host material in the same units takes it from here, so the batches of
        // each may hold it.
        if (material) {
            for (VX_Driver* driver : VX_Driver::Global().recentDrivers)
                driver->LetGoOfMaterial(*material, drawPending);
        }
        material.reset();
    }
}

VX_Material* VX_MaterialCache::Acquire(VX_Driver& driver, const ZT_Rendition& rendition) {
    // Held until the end, so that the host material outlives what is done with it here.
    const ZT_Extended_Material material = rendition.extended_material();
    if (!material)
        return nullptr;
    VX_Global& global = VX_Driver::Global();
    VX_DeviceRecord& record = global.device;
    const bool premultiplied = driver.PremultipliedUV();
    const bool perVertexColors = driver.PerVertexColors();

    VX_MaterialCache* cache = Of(*material);
    const bool usable =
        cache && cache->m_owner == &global.caches && (premultiplied || cache->m_unitCode == driver.UnitCode());
    if (usable) {
        if (VX_Material* cached = cache->Slot(SlotOf(record.UsesAdvancedMaterials(), perVertexColors, premultiplied)))
            return cached;
        // Emptied by a device release or a driver's end, which took it off the list.
        cache->Register();
    } else {
        auto made = std::make_unique<VX_MaterialCache>(global.caches, driver.UnitCode());
        cache = made.get();
        // Deletes the cache that was there before, which takes itself off the list.
        material->set_cached_data(std::move(made));
    }

    auto translated = std::make_unique<VX_SorvaneMaterial>(driver, record.TranslateMaterial(material, perVertexColors));
    if (translated->Instance()) {
        std::unique_ptr<VX_Material>& slot =
            cache->m_materials[SlotOf(record.UsesAdvancedMaterials(), perVertexColors, premultiplied)];
        slot = std::move(translated);
        return slot.get();
    }

    translated.reset();
    driver.flush(true);
    VX_Driver::SurfaceValues& surface = driver.Surface();
    surface.diffuse = kFallbackDiffuse;
    surface.specular = kFallbackSpecular;
    surface.glossiness = kFallbackGlossiness;
    surface.opacity = kFallbackOpacity;
    driver.SetPerVertexColors(false);
    return &driver.FallbackMaterial();
}

}  // namespace Brivant::Graphics
