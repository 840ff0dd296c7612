// A pass is one draw call described by names. Its fixed slots name the effect, inputs, states and targets; its dynamic
// slots name what goes into the effect's parameters:
//
//     pass->Bind(BGSlot::Effect(), "WideLineEffect"_name);
//     pass->BindParameter(BGResourceSlotKind::Texture, "gRecords"_name, "WideLineRecords"_name);
//
// `BGDrawStage::ResetPasses` resolves the names once, so that a draw only follows pointers.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "base/rect.h"
#include "engine/resource_table.h"

namespace Brivant::Graphics::Engine {

class BGDrawContext;

/// The names of the fixed slots.
namespace BGSlot {
GIName Effect();
GIName VertexFormat();
GIName IndexBuffer();
GIName VertexBuffer(uint32_t index);
GIName BlendState();
GIName DepthState();
GIName RasterState();
GIName PipelineState();
GIName Target(uint32_t index);
GIName ZBuffer();
GIName RWBuffer(uint32_t index);
GIName PrimInfo();
GIName ComputeShaderInfo();
GIName VaringStates();
GIName IndirectBuffer();
}  // namespace BGSlot

enum class BGResourceSlotKind : uint32_t {
    Fixed = 1,
    Texture = 2,
    Buffer = 3,       ///< A tex buffer, or a read-write buffer that is only read.
    ReadBuffer = 4,   ///< A read-write buffer that a resolving pass reads.
    WriteBuffer = 5,  ///< A read-write buffer that fragment passes write.
    ConstantBuffer = 6,
    Sampler = 7,
};

/// Process-wide. While either bit below is set, passes scissor to their viewport and not to their scissor rectangle.
inline uint32_t UniquePassFlags = 0;
inline constexpr uint32_t kClearPassRunning = 1;
inline constexpr uint32_t kStencilPassRunning = 2;

class BGDrawPass : public GIRefCounted {
public:
    struct ResourceSlot {
        GIName name = nullptr;
        BGResourceSlotKind kind = BGResourceSlotKind::Fixed;
        GIName parameterName = nullptr;
        GIName boundName = nullptr;
        BGResourceTable::ResourceEntry* boundEntry = nullptr;

        BGDeviceResource* Resource() const { return boundEntry ? boundEntry->GetResource() : nullptr; }
    };

    class ResourceSlotTable {
    public:
        /// Null when there is no such slot; otherwise valid until a slot is added.
        ResourceSlot* Find(GIName slotName);
        std::span<const ResourceSlot> Slots() const { return m_slots; }

        /// Takes effect at the next `Resolve`. False when there is no such slot.
        bool SetBinding(GIName slotName, GIName entryName);
        /// Takes effect at once.
        void BindEntry(GIName slotName, GIName entryName, const BGResourceTable& table);
        /// Looks up every slot's bound name afresh.
        void Resolve(const BGResourceTable& table);

    protected:
        std::vector<ResourceSlot> m_slots;
    };

    /// The 60 fixed slots.
    class StaticResourceSlotTable : public ResourceSlotTable {
    public:
        StaticResourceSlotTable();
    };

    class DynamicResourceSlotTable : public ResourceSlotTable {
    public:
        bool Add(GIName slotName, BGResourceSlotKind kind, GIName parameterName);
    };

    BGDrawPass(GIName name, BGDeviceInterface* device) : m_name(name), m_device(device) {}

    virtual BGDrawResult Run(BGDrawContext* context) { return Draw(context); }
    virtual BGDrawResult Draw(BGDrawContext* context) = 0;

    GIName Name() const { return m_name; }
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    /// The effect found at the last draw.
    BGEffect* CurrentEffect() const { return m_currentEffect; }

    StaticResourceSlotTable& StaticSlots() { return m_staticSlots; }
    DynamicResourceSlotTable& DynamicSlots() { return m_dynamicSlots; }

    /// Adds an unbound dynamic slot; a constant buffer needs no parameter name. False when the name is taken.
    bool AddResourceSlot(GIName slotName, BGResourceSlotKind kind, GIName parameterName) {
        return m_dynamicSlots.Add(slotName, kind, parameterName);
    }

    /// Names the entry for a fixed slot.
    bool Bind(GIName slotName, GIName entryName) { return m_staticSlots.SetBinding(slotName, entryName); }
    /// Names the entry for an effect parameter, in a dynamic slot that is called like the parameter.
    void BindParameter(BGResourceSlotKind kind, GIName parameterName, GIName entryName);
    /// Feeds the effect from the constant buffer `entryName`, in a dynamic slot of that name.
    void BindConstants(GIName entryName);

protected:
    BGDeviceInterface& Device() const { return *m_device; }
    void SetCurrentEffect(BGEffect* effect) { m_currentEffect = effect; }

private:
    GIName m_name;
    bool m_enabled = true;
    GIAutoPtrT<BGDeviceInterface> m_device;
    GIAutoPtrT<BGEffect> m_currentEffect;
    StaticResourceSlotTable m_staticSlots;
    DynamicResourceSlotTable m_dynamicSlots;
};

class BGGraphicsDrawPass : public BGDrawPass {
public:
    using BGDrawPass::BGDrawPass;

    /// Binds, draws once, and puts back the viewport, the scissor rectangle and the three states. A pass that is
    /// disabled, or has no vertices or no effect, leaves the device alone.
    BGDrawResult Draw(BGDrawContext* context) override;

    /// The draws that graphics passes have handed to a device in this process; for the benchmarks, which take the
    /// difference over what they measure.
    static uint64_t DrawsIssued() { return s_drawsIssued.load(std::memory_order_relaxed); }

private:
    static inline std::atomic<uint64_t> s_drawsIssued{0};

    void BindInputs();
    void BindTargets();
    void BindScissorRect(const BGVaringStates* varying);
    void BindStates(const BGVaringStates* varying);
    void BindParameters(BGEffect* effect);
};

}  // namespace Brivant::Graphics::Engine
