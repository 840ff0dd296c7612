#pragma once

#include <array>
#include <cstdint>

#include "base/rect.h"
#include "base/tracked_value.h"
#include "engine/draw_context.h"
#include "engine/resources.h"
#include "hq2d/render_mode.h"

namespace Brivant::Graphics::Engine {
class BGResourceTable;
}

namespace Brivant::Graphics::HQ2D {

/// What every pass draws into and with. A driver stages new values here, draws the batches that were written under the
/// old ones, and commits; `PrepareFrame` hands the committed values to the resource table before each batch.
class HQContext : public Engine::BGDrawContext {
public:
    template <class T>
    using TrackedRef = TrackedValue<Engine::GIAutoPtrT<T>>;

    /// These take effect at `CommitChanges`.
    struct TrackedValues {
        TrackedRef<Engine::GITarget> oitColorTarget;
        TrackedRef<Engine::GITarget> oitDepthTarget;
        /// The depth test of a section: the screen's depth buffer, or the section's own where the screen's cannot
        /// serve the section's targets.
        TrackedRef<Engine::GITarget> oitZBuffer;
        TrackedRef<Engine::GITarget> screenTarget;
        TrackedRef<Engine::GITarget> screenZBuffer;
        TrackedRef<Engine::GIRWBuffer> headerBuffer;
        TrackedRef<Engine::GIRWBuffer> fragmentBuffer;
        TrackedRef<Engine::GIRWBuffer> fragmentCount;
        TrackedRef<Engine::GITexture> clipTexture;
        TrackedRef<Engine::BGTexture> linePatternTexture;
        TrackedRef<Engine::BGTexture> hatchPatternTexture;
        TrackedRef<Engine::BGTexture> retainedHatchPatternTexture;
        TrackedValue<Rect4f> viewport;  ///< Target pixels, y downwards, like the scissor rectangle.
        TrackedValue<Rect4f> scissorRect;
        TrackedValue<bool> perPixelTransparency;
        TrackedValue<RenderMode> renderMode;
    };

    /// These take effect at the next `PrepareFrame`.
    struct PlainValues {
        uint32_t frameStamp = 0;          ///< Of the transparency lists.
        uint32_t fragmentBufferSize = 0;  ///< Fragments.
        std::array<float, 2> screenSize{};
        std::array<float, 2> inverseScreenSize{};
        float backingScaleFactor = 1;
        float glowWidth = 0;  ///< Pixels.
        /// From logical coordinates, less the centre, to clip space; the translation is in elements 3 and 7.
        std::array<float, 16> logicalMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        IntPoint logicalCenter;
        float gaussTheta = 10.0f;
        float gaussSigma = 52.5f;
    };

    explicit HQContext(Engine::BGDeviceInterface* device);

    TrackedValues tracked;
    PlainValues values;

    /// Stages the clip texture, and keeps its owner alive for as long as it is staged or bound. Null is none.
    void SetClipTexture(Engine::BGTexture* texture);
    /// Sets and commits at once: the mode alone never calls for a flush.
    void ApplyRenderMode(RenderMode mode);

    /// Binds the committed targets, buffers and textures to their entries and writes the shared constants, marking only
    /// those that differ. Entries that the table lacks are skipped. Allocates nothing after the first call.
    void PrepareFrame(Engine::BGResourceTable& table) override;

    /// Back to a context without targets. The render mode, the retained hatch pattern texture and the backing scale
    /// factor stay.
    void ResetValues() override;

    /// Whether a commit would change anything but the render mode.
    virtual bool IsDirty() const;
    virtual void CommitChanges();

private:
    /// The table deals in device resources, the drivers in back-end objects.
    struct Wrappers {
        Engine::GIAutoPtrT<Engine::BGTarget> oitColorTarget;
        Engine::GIAutoPtrT<Engine::BGTarget> oitDepthTarget;
        Engine::GIAutoPtrT<Engine::BGZBuffer> oitZBuffer;
        Engine::GIAutoPtrT<Engine::BGTarget> screenTarget;
        Engine::GIAutoPtrT<Engine::BGZBuffer> screenZBuffer;
        Engine::GIAutoPtrT<Engine::BGRWBuffer> headerBuffer;
        Engine::GIAutoPtrT<Engine::BGRWBuffer> fragmentBuffer;
        Engine::GIAutoPtrT<Engine::BGRWBuffer> fragmentCount;
        Engine::GIAutoPtrT<Engine::BGTexture> clipTexture;
    };

    template <class Wrapper, class Backend>
    void BindExternal(Engine::GIName name, Engine::GIAutoPtrT<Wrapper>& wrapper, const TrackedRef<Backend>& object,
                      Engine::BGResourceTable& table);
    void BindResources(Engine::BGResourceTable& table);
    void WriteConstants(Engine::BGResourceTable& table) const;

    Wrappers m_wrappers;
    Engine::GIAutoPtrT<Engine::BGTexture> m_pendingClipOwner;
    Engine::GIAutoPtrT<Engine::BGTexture> m_appliedClipOwner;
};

}  // namespace Brivant::Graphics::HQ2D
