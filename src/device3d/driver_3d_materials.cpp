// The 3D device's materials by kind, and what lets go of them together.
#include <algorithm>
#include <array>
#include <mutex>

#include "device3d/driver_3d.h"
#include "device3d/material_cache.h"
#include "effects/glow_materials.h"
#include "effects/line_materials.h"
#include "effects/simple_effect.h"
#include "effects/special_materials.h"
#include "effects/stock_materials.h"
#include "effects/surface_materials.h"
#include "effects/textured_edge_effect.h"
#include "effects/vertex_color_materials.h"
#include "effects/wiggle_effect.h"

namespace Brivant::Graphics {
namespace {

/// The index in `VX_Global::effectNames` of each kind's effect.
constexpr size_t kGoochEffectName = 0;
// These are positions in the name table, not material kinds. CreateMaterial pairs the two by hand,
// so moving an entry in the table means changing its constant here, or a material is built with
// another effect's name.
constexpr size_t kPhongEffectName = 1;
constexpr size_t kPhongTextureEffectName = 2;
constexpr size_t kPhongPVCEffectName = 3;
constexpr size_t kPhongTexturePVCEffectName = 4;
constexpr size_t kDepthEffectName = 5;
constexpr size_t kShadowMapEffectName = 6;
constexpr size_t kLineGlowEffectName = 7;
constexpr size_t kPointGlowEffectName = 8;
constexpr size_t kLineAAEffectName = 9;
constexpr size_t kLineInstanceAAEffectName = 10;
constexpr size_t kLineWeightEffectName = 11;
constexpr size_t kLineFWiggleEffectName = 12;
constexpr size_t kTexturedEdgeEffectName = 13;
// Two kinds share this entry: both the face overlay and the untextured vertex colour material are
// built with names[14], so a change to that name reaches both.
constexpr size_t kSolidEffectName = 14;
constexpr size_t kSolidTextureEffectName = 15;
constexpr size_t kSolidLogicalEffectName = 16;
constexpr size_t kDepthMergeEffectName = 17;
constexpr size_t kSimpleEffectName = 18;
constexpr size_t kSimplePVCEffectName = 19;
constexpr size_t kTextDTEffectName = 20;

}  // namespace

// Builds a new material on every call and hands its ownership to the caller; nothing is stored in
// m_materials here. A kind without a case gives null, so a caller that passes an arbitrary kind
// has to test the result.
std::unique_ptr<VX_Material> VX_Driver::CreateMaterial(uint32_t kind) {
    const auto& names = Global().effectNames;
    switch (kind) {
        case MaterialKind::kVertex: return std::make_unique<VX_VertexMaterial>(*this, 0);
        case MaterialKind::kVertexTexture: return std::make_unique<VX_VertexTextureMaterial>(*this);
        // The same class as for kVertex, told apart only by the second argument: 1 here, 0 there.
        case MaterialKind::kVertexOneColor: return std::make_unique<VX_VertexMaterial>(*this, 1);
        case MaterialKind::kBasic: return std::make_unique<VX_BasicMaterial>(*this);
        case MaterialKind::kBasicTexture: return std::make_unique<VX_BasicTextureMaterial>(*this);
        case MaterialKind::kPhong: return std::make_unique<VX_PhongMaterial>(*this, names[kPhongEffectName]);
        case MaterialKind::kPhongTexture:
            return std::make_unique<VX_PhongTextureMaterial>(*this, names[kPhongTextureEffectName]);
        case MaterialKind::kPhongColor: return std::make_unique<VX_PhongMaterialPVC>(*this, names[kPhongPVCEffectName]);
        case MaterialKind::kPhongColorTexture:
            return std::make_unique<VX_PhongTextureMaterialPVC>(*this, names[kPhongTexturePVCEffectName]);
        case MaterialKind::kGooch: return std::make_unique<VX_GoochMaterial>(*this, names[kGoochEffectName]);
        case MaterialKind::kZebra: return std::make_unique<VX_ZebraMaterial>(*this);
        case MaterialKind::kShadowMapDepth: return std::make_unique<VX_DepthMaterial>(*this, names[kDepthEffectName]);
        // The pixel shader capability is read from the device record at the moment of making, so
        // this kind depends on the device as well as on an effect name.
        case MaterialKind::kShadowMapped:
            return std::make_unique<VX_ShadowMaterial>(*this, names[kShadowMapEffectName],
                                                       Record().Capabilities().pixelShader3);
        case MaterialKind::kLineGlow: return std::make_unique<VX_LineGlowMaterial>(*this, names[kLineGlowEffectName]);
        case MaterialKind::kPointGlow:
            return std::make_unique<VX_PointGlowMaterial>(*this, names[kPointGlowEffectName]);
        case MaterialKind::kFaceOverlay: return std::make_unique<VX_FaceOverlay>(*this, names[kSolidEffectName]);
        case MaterialKind::kLineAA: return std::make_unique<VX_LineAAMaterial>(*this, names[kLineAAEffectName]);
        case MaterialKind::kLineInstanceAA:
            return std::make_unique<VX_LineInstanceAAMaterial>(*this, names[kLineInstanceAAEffectName]);
        case MaterialKind::kLineWeight: return std::make_unique<VX_LWLineMaterial>(*this, names[kLineWeightEffectName]);
        case MaterialKind::kDepthMerge:
            return std::make_unique<VX_DepthMergeMaterial>(*this, names[kDepthMergeEffectName]);
        case MaterialKind::kLineFWiggle:
            return std::make_unique<VX_LineFWiggleMaterial>(*this, names[kLineFWiggleEffectName]);
        // The one kind with a second step: its stroke textures are loaded before the material is
        // handed out, so callers need not ask for them.
        case MaterialKind::kTexturedEdge: {
            auto material = std::make_unique<VX_TexturedEdgeMaterial>(*this, names[kTexturedEdgeEffectName]);
            material->LoadStrokeTextures();
            return material;
        }
        case MaterialKind::kVertexColor: return std::make_unique<VX_VertexColorVX>(*this, names[kSolidEffectName]);
        case MaterialKind::kVertexColorTexture:
            return std::make_unique<VX_VertexColorTextureVX>(*this, names[kSolidTextureEffectName]);
        case MaterialKind::kVertexColorLogical:
            return std::make_unique<VX_VertexColorLogicalVX>(*this, names[kSolidLogicalEffectName]);
        case MaterialKind::kSimple: return std::make_unique<VX_SimpleMaterial>(*this, names[kSimpleEffectName]);
        case MaterialKind::kSimplePVC:
            return std::make_unique<VX_SimplePVCMaterial>(*this, names[kSimplePVCEffectName]);
        case MaterialKind::kTextDT: return std::make_unique<VX_TextDTMaterial>(*this, names[kTextDTEffectName]);
        default: return nullptr;
    }
}

// Switches whether shells bring colours of their own. Setting the present value again costs
// nothing, and a real change flushes only if one of the dependent materials was already prepared.
void VX_Driver::SetPerVertexColors(bool on) {
    if (on == m_perVertexColors)
        return;
    // Slots not yet filled give null here, hence the tests below. The fallback is listed because
    // it is a kBasic material too, held outside the table.
    const std::array dependent = {m_materials[MaterialKind::kBasic].get(),
                                  m_materials[MaterialKind::kBasicTexture].get(), m_fallbackMaterial.get()};
    // A shell without colours readied them without colours in their vertices and with the rendition's diffuse colour:
    // a shell with colours batched with it would be drawn in that colour.
    if (std::ranges::any_of(dependent,
                            [](const VX_Material* material) { return material && material->IsPrepared(); })) {
        // Drawn before the preparation is cleared and before the flag changes, so that what was
        // gathered under the old setting is still drawn with it.
        flush(true);
        for (VX_Material* material : dependent)
            if (material)
                material->ClearPrepared();
    }
    m_perVertexColors = on;
}

// Empties the slot of a material that reports itself unusable. A kind beyond the table, an empty
// slot and a usable material are all left alone.
void VX_Driver::ForgetUnusableMaterial(uint32_t kind) {
    if (kind >= m_materials.size() || !m_materials[kind] || !m_materials[kind]->IsUnusable())
        return;
    // Batches hold plain pointers to their material, so they must let go before the reset below
    // destroys it. Nothing pending is drawn, since it would be drawn with the unusable material.
    LetGoOfMaterial(*m_materials[kind], /*drawPending=*/false);
    m_materials[kind].reset();
}

// Made on first use and kept apart from the kBasic slot, so emptying that slot leaves it intact.
// The reference holds until ReleaseDriverStateCaches resets it. CreateMaterial has a case for
// kBasic, so the pointer is not null here.
VX_Material& VX_Driver::FallbackMaterial() {
    if (!m_fallbackMaterial)
        m_fallbackMaterial = CreateMaterial(MaterialKind::kBasic);
    return *m_fallbackMaterial;
}

// Finds the batches by the material's address, so the material must still be alive when this is
// called. Only this driver's batches are searched.
void VX_Driver::LetGoOfMaterial(const VX_Material& material, bool drawPending) {
    for (const auto& [key, set] : m_bufferSets.Batches()) {
        auto& batch = *static_cast<VX_Buffers*>(set);
        if (batch.Material() != &material)
            continue;
        // Has to come before ForgetMaterial, while the batch still knows what to draw with.
        if (drawPending)
            batch.Flush();
        batch.ForgetMaterial();
    }
}

void VX_Driver::ReleaseDriverStateCaches(bool drawPending) {
    // The batches point at their materials, and the table's cached choices at the batches: both forget them, so that
    // the next acquisition gives each batch the material made anew.
    for (const auto& [key, set] : m_bufferSets.Batches())
        static_cast<VX_Buffers*>(set)->ForgetMaterial();
    m_bufferSets.ClearCaches();
    // Destroyed only now that no batch and no cached choice refers to them; the other way round
    // would leave dangling pointers.
    m_materials = {};
    m_fallbackMaterial.reset();

    VX_GlobalCaches& caches = Global().caches;
    // Held to the end of the function, so the walk over the shared list and its clearing are one
    // step for other threads that take this mutex.
    const std::lock_guard lock(caches.mutex);
    for (VX_MaterialCache* cache : caches.materialCaches) {
        // Those of other drivers too, and every view's batches let go of them.
        cache->DeleteMaterials(drawPending);
        cache->Unlist();
    }
    // Emptied once after the loop rather than entry by entry, so that the loop does not erase from
    // the list it is walking.
    caches.materialCaches.clear();
}

}  // namespace Brivant::Graphics
