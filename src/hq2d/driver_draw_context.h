#pragma once

#include <zarvo/counted.h>

#include "hq2d/context.h"

namespace Brivant::Graphics {

/// The 2D pipeline's context as the drivers use it: it also tracks the host's clip contour, so that a change of
/// contour alone counts as a change of state.
class VX_BGDrawContext final : public HQ2D::HQContext {
public:
    explicit VX_BGDrawContext(Engine::BGDeviceInterface* device) : HQContext(device) { ResetTrackedObject(); }

    TrackedValue<ZT_CountedHandle> complexClip;
    /// The last window colour. No program reads it.
    TrackedValue<Engine::BGColor> backgroundColor;

    /// Stages a viewport given in device pixels. The programs work in the host's pixels, so they get its size unscaled.
    void SetViewport(const Rect4f& viewport, float scale, float inverseScale) {
        tracked.viewport.Set(viewport);
        values.screenSize = {viewport.Width() * inverseScale, viewport.Height() * inverseScale};
        values.inverseScreenSize = {1 / values.screenSize[0], 1 / values.screenSize[1]};
        values.backingScaleFactor = scale;
    }

    void ResetTrackedObject() { complexClip.Set({}); }

    bool IsDirty() const override { return HQContext::IsDirty() || complexClip.Changed(); }

    void CommitChanges() override {
        HQContext::CommitChanges();
        complexClip.Commit();
        backgroundColor.Commit();
    }
};

}  // namespace Brivant::Graphics
