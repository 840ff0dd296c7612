/*
 * Gives a material its effect instance, works out which vertex components that effect needs, and
 * sends driver state to the instance. The constructors end with an instance or an unusable
 * material; Prepare then sets parameters and texture before it settles the vertex flags. Instance
 * writes go through WriteParameters, while the format query reads the instance directly and so
 * first waits for a running draw thread. BatchBlending stands apart and changes only the driver's
 * shared flags.
 */
#include "effects/material.h"

#include <qrn/effect_cache.h>

namespace Brivant::Graphics {

// Without a device the body does nothing, and the member defaults leave the material unusable.
VX_Material::VX_Material(MaterialDriver& driver, QRN::Objects::UString stockName) : m_driver(&driver) {
    if (Devices::AVirtualDevice* device = driver.EngineDevice())
        TakeInstance(FindEffect(*device, stockName));
}

// The test reads the member, not the argument, which is empty after the move; it relies on
// m_instance being declared before m_unusable.
VX_Material::VX_Material(MaterialDriver& driver, Ref<Devices::EffectInstance> instance, uint32_t kind)
    : m_driver(&driver), m_instance(std::move(instance)), m_kind(kind), m_unusable(!m_instance) {}

VX_Material::~VX_Material() = default;

void VX_Material::TakeInstance(Ref<Devices::IRenderEffect> effect) {
    if (effect)
        m_instance = effect->NewInstance();
    // Covers both a null effect and an effect that gave no instance.
    m_unusable = !m_instance;
}

Ref<Devices::IRenderEffect> VX_Material::FindEffect(Devices::AVirtualDevice& device, QRN::Objects::UString key) {
    return device.Caches().Effects().Acquire(key, &device);
}

void VX_Material::RegisterEffect(Devices::AVirtualDevice& device, QRN::Objects::UString key,
                                 Devices::IRenderEffect& effect) {
    effect.Name(key);
    device.Caches().Effects().Add({.name = key}, &effect);
}

uint32_t VX_Material::CorrectedVertexFlags(uint32_t formatBits) {
    uint32_t flags = formatBits;
    if (flags & VertexFlag::kSecondColor)
        flags = (flags & ~VertexFlag::kSecondColor) | VertexFlag::kColor;
    // Tangent frames bring texture coordinates with them: position, tangent and second colour,
    // 0x109, become 0x89 above and 0x10089 here.
    if (flags & (VertexFlag::kTangent | VertexFlag::kBitangent))
        flags |= VertexFlag::kTexCoord0;
    return flags;
}

void VX_Material::QueryVertexFlags(const Devices::VertexFormat& format) {
    m_vertexFlags = CorrectedVertexFlags(format.FormatBits(false));
}

void VX_Material::Prepare() {
    if (m_prepared || !m_instance)
        return;
    // Set before the outcome is known, so a failed query is not repeated until ClearPrepared.
    m_prepared = true;
    SetParameters();
    SetTexture(m_driver->CurrentTexture());

    DrawThreadQueue& queue = GetDrawThreadQueue();
    if (queue.IsRunning()) {
        // The effect is the draw thread's while it runs: a material that knows its layout does not stop it, and
        // neither does one whose effect has answered once. A draw marks the material for preparing again, and text
        // comes in runs between other drawing: asking at each run would make the host's thread wait at each.
        const uint32_t known = RequiredVertexFlags();
        if (const uint32_t flags = known ? known : m_effectVertexFlags) {
            m_vertexFlags = flags;
            return;
        }
        EngineWork().prepareWaits.fetch_add(1, std::memory_order_relaxed);
        // The parameter tasks posted above must finish before this thread reads the instance.
        queue.FlushDrawThread();
    }
    const Ref<Devices::VertexFormat> format = m_instance->Effect().RequiredVertexFormat(m_instance.Get(), nullptr);
    if (!format) {
        // A source that does not compile gives no layout; a batch without one would have no stride.
        m_unusable = true;
        m_vertexFlags = 0;
        return;
    }
    QueryVertexFlags(*format);
    m_effectVertexFlags = m_vertexFlags;
}

void VX_Material::ApplyFragmentState(FragmentOperator& op) const {
    const FragmentFacts facts = m_driver->Fragments();
    // The facts hold a bare pointer; this reference keeps the texture alive until the posted task
    // has run.
    const Ref<Devices::TextureInstance> clipTexture = facts.clipTexture;
    WriteParameters([&op, facts, clipTexture](Devices::EffectInstance&) {
        if (!facts.linkedLists) {
            op.SetLinkedListOIT(false);
            op.SetDrawClipRegion(false);
            op.SetUseClipRegion(false);
            return;
        }
        op.SetLinkedListOIT(true);
        // Drops the mask of an earlier draw; only the branch that applies a clip region sets one
        // again.
        op.SetClipTexture(nullptr);
        op.SetFragmentBufferSize(facts.fragmentCapacity);
        op.SetFrameFlag(facts.frameStamp);
        op.SetListRowWidth(facts.listRowWidth);
        // Drawing the mask wins when both facts are true, so the mask is not read while it is
        // being drawn.
        if (facts.drawsClipRegion) {
            op.SetDrawClipRegion(true);
            op.SetUseClipRegion(false);
        } else if (facts.clipRegionApplies) {
            op.SetDrawClipRegion(false);
            op.SetUseClipRegion(true);
            op.SetClipTexture(clipTexture.Get());
        } else {
            op.SetDrawClipRegion(false);
            op.SetUseClipRegion(false);
        }
    });
}

bool BatchBlending::Exchange(MaterialDriver& driver, bool on) const {
    return m_flag == Flag::kWeighted ? driver.ExchangeWeightedBlend(on) : driver.ExchangeBlend(on);
}

void BatchBlending::Enter(MaterialDriver& driver) {
    const bool saved = Exchange(driver, true);
    // With the flag off at first, Enter saves false; a second Enter gets true back and discards
    // it, so Leave restores false.
    if (!m_saved)
        m_saved = saved;
}

void BatchBlending::Leave(MaterialDriver& driver) {
    // Emptying the saved value makes a second Leave, or one without Enter, do nothing.
    if (m_saved)
        Exchange(driver, *std::exchange(m_saved, std::nullopt));
}

}  // namespace Brivant::Graphics
