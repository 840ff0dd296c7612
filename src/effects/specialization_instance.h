// What every instance of the module's specialization effects carries beside its parameters: its per-pixel transparency
// state, which the owning material sets through the instance's fragment operator without knowing the effect's class.
#pragma once

#include <qrn/effects.h>

#include <cstdint>

#include "effects/material.h"

namespace Brivant::Graphics {

struct OitState {
    bool enabled = false;
    bool useClipRegion = false;
    bool drawClipRegion = false;
    uint32_t fragmentBufferSize = 0;
    uint32_t frameFlag = 0;
    uint32_t listRowWidth = 0;

    bool operator==(const OitState&) const = default;
};

/// An instance of a specialization effect of the module. Each setter of the operator that changes a value marks the
/// instance modified, so that the next key is made afresh; an equal value changes nothing.
class VX_SpecializationInstance : public Devices::ASpecializationEffectInstance, public FragmentOperator {
public:
    /// `clipTextureIndex` is the effect's parameter that holds the clip region's texture.
    VX_SpecializationInstance(Devices::IRenderEffect& effect, uint32_t id, int32_t clipTextureIndex)
        : ASpecializationEffectInstance(effect, id), m_clipTextureIndex(clipTextureIndex) {}
    VX_SpecializationInstance(const VX_SpecializationInstance& other) = default;

    const OitState& Oit() const { return m_oit; }
    FragmentOperator& Operator() { return *this; }

    void SetLinkedListOIT(bool on) override { Store(m_oit.enabled, on); }
    void SetDrawClipRegion(bool on) override { Store(m_oit.drawClipRegion, on); }
    void SetUseClipRegion(bool on) override { Store(m_oit.useClipRegion, on); }
    void SetClipTexture(Devices::TextureInstance* texture) override { Values().AsTexture(m_clipTextureIndex, texture); }
    void SetFragmentBufferSize(uint32_t fragments) override { Store(m_oit.fragmentBufferSize, fragments); }
    void SetFrameFlag(uint32_t stamp) override { Store(m_oit.frameFlag, stamp); }
    void SetListRowWidth(uint32_t headers) override { Store(m_oit.listRowWidth, headers); }

private:
    template <class T>
    void Store(T& field, T value) {
        if (field == value)
            return;
        Values().SetModified();
        field = value;
    }

    int32_t m_clipTextureIndex = -1;
    OitState m_oit;
};

}  // namespace Brivant::Graphics
