#pragma once

#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "engine/resources.h"

namespace Brivant::Graphics::Engine {

class BGEffectGenerator;

/// What resources are made with. The effect generator is borrowed and outlives the table.
struct BGResourceCreationContext {
    GIAutoPtrT<BGDeviceInterface> device;
    BGEffectGenerator* effectGenerator = nullptr;
};

/// The named resources of a renderer set. Renderers register descriptors, `UpdateAll` makes the resources, dependencies
/// first, and passes bind them by name. Used by one thread at a time.
class BGResourceTable {
public:
    class ResourceEntry {
    public:
        /// An entry may also be made outside the table, whose device and names it then uses.
        ResourceEntry(BGResourceDesc* descriptor, BGResourceTable& table);
        ResourceEntry(const ResourceEntry&) = delete;
        ResourceEntry& operator=(const ResourceEntry&) = delete;

        BGResourceDesc* Descriptor() const { return m_descriptor; }

        /// Initial data: one block for a buffer, one for each sub-resource of a texture. The blocks stay the caller's,
        /// who keeps them valid until the entry is realised and calls `ClearData` before freeing them.
        void SetData(const void* data, size_t byteSize);
        void AddData(const void* data, size_t byteSize);
        void ReserveData(uint32_t count);
        void ClearData();
        uint32_t DataCount() const { return static_cast<uint32_t>(m_data.size()); }

        /// Makes the resource unless it is external, made or being made. After a failure a later call tries again.
        bool Realize();

        /// Null until realised. Waits for a resource that the worker pool is still making.
        BGDeviceResource* GetResource() { return m_pending.valid() ? AdoptPending() : m_resource.Get(); }
        /// Also null when the resource is no `T`.
        template <typename T>
        T* Get() {
            return ResourceCast<T>(GetResource());
        }

        /// Supplies, or with null withdraws, an external resource. False for an entry that is not external and for a
        /// resource of another type.
        bool SetResource(BGDeviceResource* resource);
        void DropResource() { m_resource = nullptr; }

    private:
        friend class BGResourceTable;

        BGDeviceResource* AdoptPending();

        BGResourceTable& m_table;
        GIAutoPtrT<BGResourceDesc> m_descriptor;
        GIAutoPtrT<BGDeviceResource> m_resource;
        BGPendingResource m_pending;
        std::vector<BGBytes> m_data;
        bool m_realizing = false;
    };

    /// Resources by the keys of a descriptor's dependencies.
    using Dependencies = GIHashMap<BGDeviceResource*, uint32_t>;

    /// Starts the worker pool.
    explicit BGResourceTable(BGResourceCreationContext context);
    BGResourceTable(const BGResourceTable&) = delete;
    BGResourceTable& operator=(const BGResourceTable&) = delete;
    ~BGResourceTable();

    BGDeviceInterface* Device() const { return m_context.device; }

    /// Creates nothing yet. False when the name is taken: the first descriptor stays.
    bool Register(GIName name, GIAutoPtrT<BGResourceDesc> descriptor);
    /// `Register<BGDepthStateDesc>(name, {.depthWrite = false})`.
    template <typename Desc>
    bool Register(GIName name, typename Desc::Fields fields) {
        return Register(name, MakeRef<Desc>(std::move(fields)));
    }
    /// Registers a name whose resource is supplied through `ResourceEntry::SetResource`.
    template <typename Desc>
    bool RegisterExternal(GIName name) {
        auto descriptor = MakeRef<Desc>();
        descriptor->external = true;
        return Register(name, descriptor);
    }

    /// Null for an unknown name; otherwise valid until `Shutdown`.
    ResourceEntry* Find(GIName name) const { return m_entries.Find(name); }
    /// The resource of that name; null when there is none yet or it is no `T`.
    template <typename T>
    T* Get(GIName name) const {
        ResourceEntry* entry = Find(name);
        return entry ? entry->Get<T>() : nullptr;
    }

    /// Replaces a registered name's resource, without the checks of `ResourceEntry::SetResource`.
    bool AssignResource(GIName name, GIAutoPtrT<BGDeviceResource> resource);

    /// Realises every entry, carrying on past failures. True when none failed.
    bool UpdateAll();

    /// The pipeline states that take the table's sample count draw into targets of `sampleCount` samples a pixel from
    /// now on (1 at first): those made for another count are made again at once, and those registered later are made
    /// for it.
    void SetPipelineSampleCount(uint32_t sampleCount);

    /// Leaves the worker pool, destroys the entries and lets the device release what it kept for them.
    void Shutdown();

    /// Calls the creating operation for the descriptor's type. A pipeline state arrives in `pending`, not in `out`.
    static bool CreateByType(const BGResourceCreationContext& context, const BGResourceDesc& descriptor,
                             const Dependencies& dependencies, BGPendingResource& pending,
                             std::span<const BGBytes> initialData, GIAutoPtrT<BGDeviceResource>& out);

private:
    BGResourceCreationContext m_context;
    GIHashMap<std::unique_ptr<ResourceEntry>> m_entries;
    uint32_t m_pipelineSampleCount = 1;
    bool m_usesWorkerPool = true;
};

}  // namespace Brivant::Graphics::Engine
