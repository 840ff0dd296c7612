#include "batches/batch_acquisition.h"

#include <algorithm>
#include <memory>

#include "effects/material.h"

namespace Brivant::Graphics {
namespace {

/// Makes the batch of `key` and enters it in the table and the map. Null, and nothing entered, when the material
/// gives no set or the table is full.
VX_Buffers* CreateBatch(BatchDriver& driver, BatchKey key, BatchType type, VX_Material& material) {
    const auto rule = BatchRuleFor(type, material.VertexFlags());
    if (!rule)
        return nullptr;
    std::unique_ptr<VX_Buffers> made = material.CreateBuffer(driver, rule->primitive, rule->flag, rule->capacity);
    if (!made)
        return nullptr;
    VX_Buffers* set = made.get();
    PendingBufferTable& table = driver.BufferSets();
    const PendingBufferTable::Mask bit = table.RegisterPendingBuffers(std::move(made));
    if (bit == 0)
        return nullptr;
    set->SetBatchBit(bit);
    table.AddBatch(key, *set);
    return set;
}

/// Whether a batch of `material` holds geometry not yet drawn, which the material's present setup serves.
bool HoldsPendingGeometry(const PendingBufferTable& table, const VX_Material& material) {
    return std::ranges::any_of(table.Batches(), [&table, &material](const auto& entry) {
        const auto* set = static_cast<const VX_Buffers*>(entry.second);
        return (table.Pending() & set->BatchBit()) != 0 && set->Material() == &material;
    });
}

VX_Buffers* FindOrCreateBatch(BatchDriver& driver, BatchType type, VX_Material& material, bool transparent) {
    // The key needs the vertex layout, so the material is prepared before its batch is known to exist.
    material.Prepare();
    if (material.IsUnusable())
        return nullptr;
    const BatchKey key = MakeBatchKey(material.Kind(), transparent, material.VertexFlags(), type);
    auto* set = static_cast<VX_Buffers*>(driver.BufferSets().FindBatch(key));
    if (!set) {
        set = CreateBatch(driver, key, type, material);
        if (!set) {
            // Only a draw clears the mark. With nothing of the material waiting to be drawn, the setup (its texture,
            // its parameters) would stand until the next batch of it is made, after the host may have changed them.
            if (!HoldsPendingGeometry(driver.BufferSets(), material))
                material.ClearPrepared();
            return nullptr;
        }
        if (transparent)
            set->SetTransparency(true);
        material.AttachBuffer(*set);
    } else if (set->Material() != &material) {
        // A batch that outlived its material, which the host's asking for the effects again let go of, meets the one
        // made anew here: that one keeps its own state on the batch (the glows' records and quad) from the attachment.
        material.AttachBuffer(*set);
    }
    set->SetMaterial(&material);
    return set;
}

}  // namespace

VX_Buffers* AcquireBatch(BatchDriver& driver, BufferSet*& cache, BatchType type, VX_Material* material,
                         bool transparent, bool ordered) {
    auto* set = static_cast<VX_Buffers*>(cache);
    const BatchFacts facts = driver.Facts();
    // In the per-pixel lists a set's transparency chooses how its fragments are written. A call site's set taken
    // outside them, where a translucent primitive and an opaque one share it, may be of the other kind: an opaque
    // primitive drawn in a section through a set made for a translucent one was lost.
    if (set && facts.linkedLists && set->IsTransparent() != transparent) {
        material = set->Material();
        set = nullptr;
    }
    if (!set) {
        if (!material)
            return nullptr;
        set = FindOrCreateBatch(driver, type, *material, transparent);
        if (!set)
            return nullptr;
        cache = set;
    }

    PendingBufferTable& table = driver.BufferSets();
    const PendingBufferTable::Mask bit = set->BatchBit();
    const PendingBufferTable::Mask others = table.Ordered() & table.Pending();
    if (facts.linkedLists) {
        // The lists sort translucent fragments by depth, but an opaque fragment overwrites the section's targets,
        // without a depth test outside draw order: there the batches' own order is the picture's, and an opaque
        // primitive drawn over another of another batch was drawn beneath it. A translucent set writes its opaque
        // fragments there too, as a glow's fill in its opaque highlight colour does, and the translucent sets are
        // drawn after the opaque ones. So an opaque primitive draws every set pending before it first, and a
        // translucent one the translucent sets, as outside the lists; an opaque set pending before a translucent one
        // is drawn first anyway. The primitive's own set is drawn with them when it holds what came before them: an
        // opaque strip, a glow over it and another opaque strip of the first one's set drew the glow alone first,
        // and then both strips over it.
        const PendingBufferTable::Mask earlier = (transparent ? others & table.Transparent() : others) & ~bit;
        if (!facts.drawOrder && !facts.orderSuspended && ordered && earlier != 0 &&
            facts.projection == ProjectionKind::Pixel)
            driver.FlushBatches(earlier | (others & bit));
        if (transparent)
            table.MarkTransparent(bit);
        return set;
    }

    if (!facts.orderSuspended && ordered && (others & ~bit) != 0 && facts.projection == ProjectionKind::Pixel) {
        if (facts.drawOrder) {
            if (!transparent)
                return set;
            if ((others & ~bit & table.Transparent()) == 0) {
                table.MarkTransparent(bit);
                return set;
            }
        }
        driver.FlushBatches(others);
    }
    if (transparent)
        table.MarkTransparent(bit);
    return set;
}

VX_Buffers* AcquireSlotBatch(BatchDriver& driver, BufferSet*& cache, BatchType type, uint32_t kind, bool transparent,
                             bool ordered) {
    return AcquireBatch(driver, cache, type, cache ? nullptr : driver.Material(kind), transparent, ordered);
}

}  // namespace Brivant::Graphics
