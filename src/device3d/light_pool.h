// The process's light instances, kept for reuse. The 3D device makes a light instance for every light of every light
// list it applies, and drops them all at the next change of lights; with renditions that alternate, that is once a
// primitive. So a dropped light of the three recycled kinds goes back to a free list of its kind, and the next light of
// that kind is the same instance refilled field by field.
//
// A scheme empties itself on the draw thread while that runs, so both threads touch the lists: each list has its own
// mutex, taken only while the draw thread runs (with it off every call comes from the host's thread). No two list
// mutexes are ever held at once.
#pragma once

#include <qrn/graphic_scheme.h>
#include <qrn/mutex.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "device3d/driver_3d.h"

namespace Brivant::Graphics {

/// Writes every value of `values` into the light, through the engine's setters, in the order colour, ambient colour,
/// specular colour, position, direction, spot cone (as the cosines of the half angles), attenuation, range, shadow map
/// and its transform.
void InitPooledLight(Devices::LightInstance& light, const Devices::BasicLightValues& values);

class VX_Driver::LightInstancePool {
public:
    /// A light that its scheme gives back to the pool instead of destroying it.
    class PooledLightInstance final : public Devices::LightInstance {
    public:
        explicit PooledLightInstance(const Devices::BasicLightValues& values) : LightInstance(values) {}
        void Delete() override;

    private:
        friend class LightInstancePool;
        PooledLightInstance* m_nextFree = nullptr;
    };

    /// The module's one pool, made as the module loads and emptied as it unloads.
    static LightInstancePool& Instance();

    LightInstancePool() = default;
    LightInstancePool(const LightInstancePool&) = delete;
    LightInstancePool& operator=(const LightInstancePool&) = delete;
    /// Disables the pool, then destroys what it keeps.
    ~LightInstancePool();

    /// A free light of the record's kind refilled from it, or a new one; a plain engine light for any other kind or
    /// while the pool is disabled. Null when memory runs out.
    Devices::LightInstance* Acquire(const Devices::BasicLightValues& values);
    /// Destroys every light that the lists keep: distant first, then point, then spot.
    void Purge();

    /// From then on a dropped light is destroyed.
    void Disable() { m_enabled = false; }
    bool IsEnabled() const { return m_enabled; }
    /// The lights kept for reuse of one engine light kind; 0 for a kind that is not recycled.
    size_t FreeCount(uint32_t kind) const;
    /// How many lights the pool has made, pooled or plain, since the module loaded.
    uint64_t MadeCount() const { return m_made; }

private:
    struct FreeList {
        mutable QRN::Objects::Threads::Mutex mutex;
        PooledLightInstance* head = nullptr;
        size_t count = 0;
    };
    enum class ListIndex : uint8_t { Distant = 0, Point = 1, Spot = 2, None = 3 };

    static ListIndex ListOfKind(uint32_t kind);
    /// By the interned name of the light's fragment.
    static ListIndex ListOfFragment(const Devices::LightInstance& light);
    FreeList& List(ListIndex index) { return m_lists[static_cast<size_t>(index)]; }
    const FreeList& List(ListIndex index) const { return m_lists[static_cast<size_t>(index)]; }
    /// Pushes the light onto its list; false when the pool does not take it back.
    bool Return(PooledLightInstance& light);
    PooledLightInstance* PopFree(ListIndex index);
    static void DestroyAll(FreeList& list);

    std::array<FreeList, 3> m_lists;
    std::atomic<bool> m_enabled = true;
    std::atomic<uint64_t> m_made = 0;
};

}  // namespace Brivant::Graphics
