/*
 * Recycles light instances through three linked free lists, one each for distant, point and spot
 * lights. Acquire picks a list by the numeric kind in the values, pops its head and refills it, or
 * constructs a new light when the list is empty. When a pooled light is deleted, Return finds its
 * list again from the fragment name and pushes it there; if it is refused, the light is destroyed.
 * Popping, pushing, purging and counting hold that list's mutex while the draw thread runs.
 */
#include "device3d/light_pool.h"

#include <cmath>
#include <mutex>
#include <new>

#include "base/draw_thread_queue.h"

namespace Brivant::Graphics {
namespace {

using Devices::BasicLightValues;
using Devices::LightInstance;
namespace LightKind = Devices::LightKind;

/// The names by which a dropped light's kind is known, interned once as the module loads.
struct LightFragmentNames {
    QRN::Objects::UString distant = QRN::Objects::Intern(Devices::kDistantLightFragment);
    QRN::Objects::UString point = QRN::Objects::Intern(Devices::kPointLightFragment);
    QRN::Objects::UString spot = QRN::Objects::Intern(Devices::kSpotLightFragment);
};

const LightFragmentNames& FragmentNames() {
    static const LightFragmentNames names;
    return names;
}

/// Held only while the draw thread runs: with it off, the host's thread is the only one that calls.
std::unique_lock<QRN::Objects::Threads::Mutex> LockWhileDrawThreadRuns(QRN::Objects::Threads::Mutex& mutex) {
    // The lock is made unlocked and may be returned so. Callers keep it in a named local, since
    // the mutex is released when that object goes.
    std::unique_lock lock(mutex, std::defer_lock);
    if (GetDrawThreadQueue().IsRunning())
        lock.lock();
    return lock;
}

// Made with the module's other statics, so that the names are interned and the pool stands before any driver runs.
[[maybe_unused]] const LightFragmentNames& g_fragmentNames = FragmentNames();
[[maybe_unused]] VX_Driver::LightInstancePool& g_pool = VX_Driver::LightInstancePool::Instance();

}  // namespace

void InitPooledLight(LightInstance& light, const BasicLightValues& values) {
    // A recycled light still holds the values of its last use, so a setter left out here would
    // carry an old value into the new light.
    light.Color(values.color);
    light.AmbientColor(values.ambientColor);
    light.SpecularColor(values.specularColor);
    light.Position(values.position);
    light.Direction(values.direction);
    // The angles are full cone angles: an inner angle of 60 degrees and an outer one of 90 give
    // cos 30 = 0.866 and cos 45 = 0.707.
    light.Cone({std::cos(values.innerAngle / 2), std::cos(values.outerAngle / 2)});
    light.Attenuation(values.attenuation);
    light.Range(values.range);
    light.ShadowMap(values.shadowMap);
    light.ShadowMapTransform(values.shadowMapTransform);
}

VX_Driver::LightInstancePool& VX_Driver::LightInstancePool::Instance() {
    static LightInstancePool pool;
    return pool;
}

VX_Driver::LightInstancePool::~LightInstancePool() {
    // At unload, after the draw thread has ended and its queue is gone, so no list is locked.
    Disable();
    for (FreeList& list : m_lists)
        DestroyAll(list);
}

void VX_Driver::LightInstancePool::DestroyAll(FreeList& list) {
    while (PooledLightInstance* light = list.head) {
        // The link lives inside the light, so it is read before the delete. Calling Delete() here
        // instead could push the light back onto the list being emptied.
        list.head = light->m_nextFree;
        delete light;
    }
    list.count = 0;
}

VX_Driver::LightInstancePool::ListIndex VX_Driver::LightInstancePool::ListOfKind(uint32_t kind) {
    switch (kind) {
        case LightKind::kDistant: return ListIndex::Distant;
        case LightKind::kPoint: return ListIndex::Point;
        case LightKind::kSpot: return ListIndex::Spot;
        default: return ListIndex::None;
    }
}

VX_Driver::LightInstancePool::ListIndex VX_Driver::LightInstancePool::ListOfFragment(const LightInstance& light) {
    const LightFragmentNames& names = FragmentNames();
    const QRN::Objects::UString fragment = light.FragmentName();
    if (fragment == names.distant)
        return ListIndex::Distant;
    if (fragment == names.point)
        return ListIndex::Point;
    return fragment == names.spot ? ListIndex::Spot : ListIndex::None;
}

LightInstance* VX_Driver::LightInstancePool::Acquire(const BasicLightValues& values) {
    const ListIndex index = ListOfKind(values.kind);
    if (!m_enabled || index == ListIndex::None) {
        LightInstance* light = new (std::nothrow) LightInstance(values);
        // Adds 1 only when the allocation succeeded; a refilled light is not counted again.
        m_made += light != nullptr;
        return light;
    }
    if (PooledLightInstance* light = PopFree(index)) {
        InitPooledLight(*light, values);
        return light;
    }
    PooledLightInstance* light = new (std::nothrow) PooledLightInstance(values);
    m_made += light != nullptr;
    return light;
}

VX_Driver::LightInstancePool::PooledLightInstance* VX_Driver::LightInstancePool::PopFree(ListIndex index) {
    FreeList& list = List(index);
    const auto lock = LockWhileDrawThreadRuns(list.mutex);
    PooledLightInstance* light = list.head;
    if (light) {
        // Clears the link, so that a light in use no longer points into the list.
        list.head = std::exchange(light->m_nextFree, nullptr);
        list.count -= 1;
    }
    return light;
}

bool VX_Driver::LightInstancePool::Return(PooledLightInstance& light) {
    const ListIndex index = ListOfFragment(light);
    if (!m_enabled || index == ListIndex::None)
        return false;
    FreeList& list = List(index);
    const auto lock = LockWhileDrawThreadRuns(list.mutex);
    // The last light in is the first out: after A and then B are returned, the head is B, linked
    // to A, and the next pop yields B.
    light.m_nextFree = std::exchange(list.head, &light);
    list.count += 1;
    return true;
}

void VX_Driver::LightInstancePool::PooledLightInstance::Delete() {
    // Once Return has accepted the light it belongs to the list, and another thread may already be
    // taking it, so nothing here touches it afterwards.
    if (!Instance().Return(*this))
        delete this;
}

void VX_Driver::LightInstancePool::Purge() {
    for (const ListIndex index : {ListIndex::Distant, ListIndex::Point, ListIndex::Spot}) {
        FreeList& list = List(index);
        // Released at the end of each pass, before the next list's mutex is taken.
        const auto lock = LockWhileDrawThreadRuns(list.mutex);
        DestroyAll(list);
    }
}

size_t VX_Driver::LightInstancePool::FreeCount(uint32_t kind) const {
    const ListIndex index = ListOfKind(kind);
    if (index == ListIndex::None)
        return 0;
    const FreeList& list = List(index);
    const auto lock = LockWhileDrawThreadRuns(list.mutex);
    return list.count;
}

}  // namespace Brivant::Graphics
