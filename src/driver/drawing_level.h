#pragma once

#include <cstdint>

#include "base/drawing_configuration.h"
#include "hq2d/primitive_kind.h"
#include "hq2d/render_mode.h"

namespace Brivant::Graphics {

namespace Engine {
class BGDeviceInterface;
}

class VX_Driver_Core;

/// How one drawing level starts, runs a frame and submits its batches. The objects hold nothing: they work on the
/// process-wide renderers, and do nothing while those are not started.
class HQDriver {
public:
    virtual ~HQDriver() = default;

    /// Maps the renderers' streams for writing...
    virtual void BeginFrame() = 0;
    /// ...and unmaps them. Nothing is drawn.
    virtual void EndFrame() = 0;

    /// Builds the level's renderers on `device`, unless there are renderers already.
    virtual void Start(Engine::BGDeviceInterface* device) = 0;
    /// Destroys the renderers, for every driver of the process.
    virtual void Shutdown() = 0;

    /// Draws and empties the pending batches of `groups`; with `StencilMask`, draws the queued clip triangles instead.
    virtual void FlushGroups(HQ2D::RendererMask groups) = 0;
    /// The same, and the groups are no longer pending afterwards.
    virtual void FlushAndClearGroups(HQ2D::RendererMask groups) = 0;

    /// Allocates the transparency buffers, if the level has any, for a card with that much memory.
    virtual bool AcceptMemoryBudget(uint64_t dedicated, uint64_t shared) = 0;
    virtual void ReleaseTransparencyBuffers() = 0;

    /// Flushes the driver when a blended primitive of `kind` would otherwise be drawn before an earlier one.
    virtual void SwitchPrimitiveKind(VX_Driver_Core& driver, HQ2D::HQPrimitiveKind kind) = 0;
    /// Flushes the driver when the host starts or stops drawing with a glow and something is pending.
    virtual void SwitchGlow(VX_Driver_Core& driver, bool glowing) = 0;

    virtual HQ2D::HQLevel GetLevel() const = 0;
};

template <class Level>
class HQDrawingDriver final : public HQDriver {
public:
    void BeginFrame() override;
    void EndFrame() override;
    void Start(Engine::BGDeviceInterface* device) override;
    void Shutdown() override;
    void FlushGroups(HQ2D::RendererMask groups) override;
    void FlushAndClearGroups(HQ2D::RendererMask groups) override;
    bool AcceptMemoryBudget(uint64_t dedicated, uint64_t shared) override;
    void ReleaseTransparencyBuffers() override;
    void SwitchPrimitiveKind(VX_Driver_Core& driver, HQ2D::HQPrimitiveKind kind) override;
    void SwitchGlow(VX_Driver_Core& driver, bool glowing) override;
    HQ2D::HQLevel GetLevel() const override { return Level::kLevel; }

private:
    /// Whether what `driver` batches has to reach the target in the host's order.
    static bool KeepsOrder(const VX_Driver_Core& driver);

    /// Advanced and Fallback: every renderer, and per-pixel transparency in place of ordering by kind.
    static constexpr bool kComplete =
        Level::kLevel == HQ2D::HQLevel::Advanced || Level::kLevel == HQ2D::HQLevel::Fallback;
};

using HQDrawingFallbackDriver = HQDrawingDriver<HQ2D::HQFallback>;
using HQDrawingBasicDriver = HQDrawingDriver<HQ2D::HQBasic>;
using HQDrawingMediumDriver = HQDrawingDriver<HQ2D::HQMedium>;
using HQDrawingAdvancedDriver = HQDrawingDriver<HQ2D::HQAdvanced>;

/// Calls `function` with the tag of the drawing level that `level` stands for. False when it stands for none.
template <class Function>
bool WithDrawingLevel(ConfigurationLevel level, Function&& function) {
    switch (level) {
        case ConfigurationLevel::Unsupported:
        case ConfigurationLevel::Fallback: function(HQ2D::HQFallback{}); return true;
        case ConfigurationLevel::Basic: function(HQ2D::HQBasic{}); return true;
        case ConfigurationLevel::Medium: function(HQ2D::HQMedium{}); return true;
        case ConfigurationLevel::Advanced:
        case ConfigurationLevel::AdvancedAlias: function(HQ2D::HQAdvanced{}); return true;
    }
    return false;
}

}  // namespace Brivant::Graphics
