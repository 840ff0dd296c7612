// The square float textures into which a buffer set writes its vertex-texture stream before a draw: one a size, from
// 4 x 4 to 256 x 256 texels, the 65,536 pairs of the longest stream.
//
// On Direct3D 12 each use of a size takes another texture instance from a ring of four, so that a refill never
// writes what a queued draw still reads; elsewhere the engine orders a refill behind the draws before it.
#pragma once

#include <qrn/resources.h>
#include <qrn/states.h>

#include <cstdint>
#include <vector>

#include "batches/batch_driver.h"
#include "batches/buffer_set.h"
#include "batches/fenced_ring.h"

namespace Brivant::Graphics {

/// Host thread only.
class VX_Buffers::TextureRing {
public:
    static constexpr uint32_t kMinExponent = 2;
    static constexpr uint32_t kMaxExponent = 8;

    struct Entry {
        uint32_t exponent = 0;  ///< The texture is 2^exponent texels square.
        Ref<Devices::TextureInstance> instance;
        Ref<Devices::ASimpleTexture> texture;
        FencedResourceRing ring;
    };

    explicit TextureRing(BatchDriver& driver);
    ~TextureRing();
    TextureRing(const TextureRing&) = delete;
    TextureRing& operator=(const TextureRing&) = delete;

    /// The entry of that size, made on first use; exchanged through its ring first on Direct3D 12. Null when the
    /// engine refuses the texture or makes it smaller.
    Entry* Find(uint32_t exponent);
    /// Hands the entry's instance to its ring and takes the next.
    void Exchange(Entry& entry);
    /// Lets go of every entry, as when the device releases its resources; the ring makes them again on demand.
    void Clear();
    size_t EntryCount() const { return m_entries.size(); }

private:
    BatchDriver& m_driver;
    /// Point sampling, clamped: a vertex program loads its texels.
    Ref<Devices::ASamplerState> m_sampler;
    /// Never more than the seven sizes, so entries never move while tasks refer to their rings.
    std::vector<Entry> m_entries;
};

}  // namespace Brivant::Graphics
