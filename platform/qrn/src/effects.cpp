/*
 * Gives effects and their instances their shared base behaviour: which effect is active on a
 * device, which instance is current, and who holds whom. Activate makes an effect the device's
 * active one and terminates the one before. An instance's Apply records itself in the draw context
 * and hands itself to the effect's Update, and PassesFinished clears both notes. Instances
 * normally keep their effect alive by a reference, while an effect's own default instance does
 * not.
 */
#include <qrn/draw_context.h>
#include <qrn/effects.h>
#include <qrn/virtual_device.h>

namespace QRN::Devices {
namespace {

// The copy constructor draws a serial too, so a clone shares its original's id but not its serial.
std::atomic<uint64_t> g_nextInstanceSerial{1};

}  // namespace

ARenderEffect::ARenderEffect(AVirtualDevice& device) : m_device(&device) {
    device.Caches().Effects().Register(this);
}

ARenderEffect::~ARenderEffect() {
    // Null once the cache has been cleared, and then there is no list left to leave.
    if (AVirtualDevice* device = m_device)
        device->Caches().Effects().Unregister(this);
}

Ref<VertexFormat> ARenderEffect::RequiredVertexFormat(const EffectInstance* /*instance*/, const void* /*stages*/) {
    return nullptr;
}

Ref<EffectInstance> ARenderEffect::NewInstance() {
    return Objects::MakeRef<EffectInstance>(*this, NextInstanceId());
}

void ARenderEffect::Activate(ADrawContext& context, uint32_t /*flags*/) {
    AVirtualDevice& device = *context.VirtualDevice();
    // Held by reference, so that the previous effect outlives its Terminate, which drops the
    // device's hold on it. Terminate must come before the new effect is set, because it clears the
    // active effect only while that is still itself.
    const Ref<IRenderEffect> previous = device.ActiveEffect();
    if (previous && previous.Get() != this)
        previous->Terminate();
    device.ActiveEffect(this);
}

void ARenderEffect::Terminate() {
    // The check keeps a late Terminate from clearing another effect that has become active since.
    if (m_device && m_device->ActiveEffect().Get() == this)
        m_device->ActiveEffect(nullptr);
}

void ARenderEffect::Update(ADrawContext& /*context*/, EffectInstance& instance) {
    // Not held: the instance must live until PassesFinished resets the pointer.
    m_current = &instance;
}

uint32_t ARenderEffect::GetPassCount(ADrawContext& /*context*/) {
    return 1;
}

void ARenderEffect::ActivatePass(ADrawContext& /*context*/, uint32_t /*pass*/) {}

void ARenderEffect::PassesFinished(ADrawContext& context) {
    m_current = nullptr;
    context.AppliedInstance(nullptr);
}

Ref<IRenderEffect> ARenderEffect::Clone(AVirtualDevice& /*device*/) {
    return nullptr;
}

EffectInstance& ARenderEffect::DefaultInstance() {
    // Made on first use, with id 0 and without a reference to the effect. The effect holds this
    // instance, so a reference back would form a cycle and neither would be destroyed.
    if (!m_default)
        m_default = Objects::MakeRef<EffectInstance>(*this, 0, false);
    return *m_default;
}

EffectInstance::EffectInstance(IRenderEffect& effect, uint32_t id, bool holdsEffect)
    : m_effect(&effect),
      m_holdsEffect(holdsEffect),
      m_id(id),
      m_serial(g_nextInstanceSerial++),
      m_values(effect.Parameters()) {
    if (m_holdsEffect)
        m_effect->AddRef();
}

EffectInstance::EffectInstance(const EffectInstance& other)
    : ARefCounted(other),
      AAttachable(other),
      m_effect(other.m_effect),
      m_id(other.m_id),
      m_serial(g_nextInstanceSerial++),
      m_values(other.m_values),
      m_transparent(other.m_transparent),
      m_cachedKey(other.m_cachedKey) {
    // Taken even when the original holds none, as with a default instance. The nested effect data
    // is not copied; a clone starts without it.
    m_effect->AddRef();
}

EffectInstance::~EffectInstance() {
    if (EffectInstance* nested = m_nested.m_localInstance.exchange(nullptr))
        nested->Release();
    if (m_holdsEffect)
        m_effect->Release();
}

void* EffectInstance::QueryInterface(InterfaceId id) {
    return id == InterfaceID ? this : nullptr;
}

void EffectInstance::Apply(ADrawContext& context) {
    context.AppliedInstance(this);
    m_effect->Update(context, *this);
}

bool EffectInstance::IsTransparent(const ADrawContext* /*context*/, const Color* /*color*/) const {
    return m_transparent;
}

void EffectInstance::IsTransparent(bool transparent) {
    if (transparent == m_transparent)
        return;
    m_transparent = transparent;
    // A change of transparency counts as a change of the values; setting the same value again
    // returns above and does not.
    m_values.SetModified();
}

NestedEffectData& EffectInstance::InitNestedEffectData(IRenderEffect& effect) {
    // The same effect keeps its local instance. Another effect drops it, since it was made for the
    // former one, and marks the data dirty.
    if (m_nested.m_effect != &effect) {
        m_nested.m_effect = &effect;
        if (EffectInstance* nested = m_nested.m_localInstance.exchange(nullptr))
            nested->Release();
        m_nested.m_dirty = true;
    }
    return m_nested;
}

Ref<EffectInstance> EffectInstance::Clone() const {
    return Objects::MakeRef<EffectInstance>(*this);
}

Ref<EffectInstance> ASpecializationEffectInstance::Clone() const {
    // Overridden so that the copy keeps its derived type; the base version would make a plain
    // EffectInstance.
    return Objects::MakeRef<ASpecializationEffectInstance>(*this);
}

void RenderItem::Instance(Ref<EffectInstance> instance) {
    m_instance = std::move(instance);
}

}  // namespace QRN::Devices
