// Per-pixel transparency. Within a section, opaque fragments go to a pair of screen-sized targets and translucent ones
// to a linked list for each pixel (resources/shaders/common/oit_base.h has the format); the resolve sorts and
// composites them. A section runs
//
//     GetScreenTargets(key).dirtyBox = box;
//     ClearSection(key);                    // unless earlier content was just copied into the targets
//     OpenSection(key);
//     ...                                   // draw and flush in a render mode with per-pixel transparency
//     ResolveScreen(key, target, zBuffer);
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>

#include "base/rect.h"
#include "engine/resources.h"
#include "engine/texture_target.h"

namespace Brivant::Graphics::Engine {
class BGResourceTable;
}

namespace Brivant::Graphics::HQ2D {

class HQContext;
class HQLinkedListOITRenderer;

/// A driver's serial number.
using ScreenKey = uint64_t;

/// What one screen's sections draw into. All screens share the first three targets and the depth texture, but a record
/// keeps those it was last prepared with.
struct _ScreenTargets {                                       // NOLINT(bugprone-reserved-identifier)
    Engine::GIAutoPtrT<Engine::BGTextureTarget> colorTarget;  ///< The colour of the section's opaque fragments.
    Engine::GIAutoPtrT<Engine::BGTextureTarget> depthTarget;  ///< Their window depth; 1 where there are none.
    Engine::GIAutoPtrT<Engine::BGZBuffer> zBuffer;
    /// The driver's own mask, into which clip regions are drawn during a section.
    Engine::GIAutoPtrT<Engine::BGTextureTarget> windowTarget;
    /// All -1. Copied into the depth target along with an image, it puts that image behind everything drawn.
    Engine::GIAutoPtrT<Engine::BGTexture> depthTexture;

    std::array<float, 2> screenSize{};
    std::array<float, 2> invScreenSize{};
    /// The pixels that the resolve may change, both edges included, with y upward.
    Rect4f dirtyBox;
    Engine::BGColor clearColor{};

    void SetScreenSize(uint32_t width, uint32_t height);
    /// Drops the five references until the screen is prepared again.
    void ReleaseTargets();
};

/// Null for a pair that is missing.
inline Engine::BGTarget* TargetOf(const Engine::BGTextureTarget* pair) {
    return pair ? pair->Target() : nullptr;
}
inline Engine::BGTexture* TextureOf(const Engine::BGTextureTarget* pair) {
    return pair ? pair->Texture() : nullptr;
}

/// Thins out piles of translucent lines: behind the nearest fragment, alpha is scaled by power ^ (fragments / level).
struct HQLineFading {
    static constexpr int32_t kOff = -1;

    int32_t level = kOff;
    int32_t functionType = 1;  ///< Reaches the resolve, which knows only the one function.
    float power = 0.5f;
};

/// Owns what outlives a pass: the lists' buffers, the screens' targets and the frame stamp. One serves every driver of
/// the process, on the thread that drives the device.
class HQLinkedListOITManager final : public Engine::GIRefCounted {
public:
    /// The six-bit stamp at which the headers are cleared, and with which a newly prepared screen starts.
    static constexpr uint32_t kClearingFrameStamp = 63;
    /// Appends are refused once the counter has passed the capacity less this.
    static constexpr uint32_t kFragmentReserve = 1024;

    /// The renderer and the table are borrowed.
    HQLinkedListOITManager(Engine::BGDeviceInterface* device, HQContext* context, HQLinkedListOITRenderer* renderer,
                           Engine::BGResourceTable* table);
    ~HQLinkedListOITManager() override;

    // The lists

    /// Makes the fragment buffer, the counter and its read-back copy anew. True when all three exist.
    bool CreateFragmentBuffers(uint32_t fragmentCount);
    bool CreateHeaderBuffer(uint32_t pixelCount);
    /// Leaves the header buffer.
    void ReleaseFragmentBuffers();
    void ReleaseHeaderBuffer() { m_headerBuffer = nullptr; }

    Engine::BGRWBuffer* HeaderBuffer() const { return m_headerBuffer; }
    Engine::BGRWBuffer* FragmentBuffer() const { return m_fragmentBuffer; }
    Engine::BGRWBuffer* FragmentCounter() const { return m_fragmentCounter; }

    /// In fragments; 0 without a buffer.
    uint32_t FragmentCapacity() const;
    /// Appends attempted since the counter was cleared, refused ones included; 0 when it cannot be read. Waits for the
    /// GPU.
    uint32_t ReadFragmentCount();

    uint32_t FrameStamp() const { return m_frameStamp; }
    /// Has the next section start from cleared headers.
    void ResetFrameStamp();

    HQLineFading& LineFading() { return m_lineFading; }

    // Screens

    /// Made empty on first use; valid until `ReleaseAll`.
    _ScreenTargets& GetScreenTargets(ScreenKey key) { return m_screens[key]; }
    /// The headers per row of the screen's lists: its width, whatever the viewport of a draw; 0 for an unknown screen.
    uint32_t ListRowWidth(ScreenKey key) const {
        const auto screen = m_screens.find(key);
        return screen == m_screens.end() ? 0 : static_cast<uint32_t>(screen->second.screenSize[0]);
    }
    /// Grows the shared targets to hold the screen and hands them to its record. True when all four exist.
    bool PrepareScreenTargets(ScreenKey key, uint32_t width, uint32_t height, Engine::BGPixelFormat colorFormat,
                              Engine::BGPixelFormat zBufferFormat);

    /// Clears the record's window target to zero.
    void ClearScreenTarget(ScreenKey key);
    /// Binds the record's window target alone.
    void BindScreenTarget(ScreenKey key, Engine::BGZBuffer* zBuffer);
    /// Binds the record's two targets and z-buffer, two further targets that may be null, and the lists after them.
    void BindScreenTargetsWithOIT(ScreenKey key, Engine::BGTarget* thirdTarget, Engine::BGTarget* fourthTarget);

    // Sections

    /// Empties the fragment buffer (unless `resetCounter` is false, for a section still open), and clears the record's
    /// targets to its clear colour and the far depth.
    void ClearSection(ScreenKey key, bool resetCounter = true);
    /// Clears the headers when the stamp has come round, binds the targets and lists, and calls `PublishListState`.
    void OpenSection(ScreenKey key);
    /// Gives the appending programs the frame stamp, the fragment capacity and the screen's row width.
    void PublishListState(ScreenKey key);
    /// Composites the section's dirty box into `screenTarget`, leaves nothing bound, and advances the stamp.
    void ResolveScreen(ScreenKey key, Engine::BGTarget* screenTarget, Engine::BGZBuffer* zBuffer);
    /// Draws the images copied into the section's dirty box back into `screenTarget`, and nothing else: for a screen
    /// of another sample count, which takes them only by drawing. Leaves nothing bound.
    void RestoreCopiedImages(ScreenKey key, Engine::BGTarget* screenTarget, Engine::BGZBuffer* zBuffer);

    /// Lets go of everything, the device included.
    void ReleaseAll();

private:
    /// As wide as the widest and as high as the highest screen prepared so far.
    struct SharedTargets {
        uint32_t width = 0;
        uint32_t height = 0;
        Engine::GIAutoPtrT<Engine::BGTextureTarget> color;
        Engine::GIAutoPtrT<Engine::BGTextureTarget> depth;
        Engine::GIAutoPtrT<Engine::BGZBuffer> zBuffer;
        Engine::GIAutoPtrT<Engine::BGTexture> depthTexture;

        bool IsComplete() const;
    };

    bool UsesLists() const;
    Engine::GIAutoPtrT<Engine::BGRWBuffer> CreateRWBuffer(uint32_t elementCount, uint32_t wordsPerElement) const;
    SharedTargets CreateSharedTargets(uint32_t width, uint32_t height, Engine::BGPixelFormat colorFormat,
                                      Engine::BGPixelFormat zBufferFormat) const;
    void DrawBlendPass(ScreenKey key, Engine::BGTarget* screenTarget, Engine::BGZBuffer* zBuffer,
                       bool copiedImagesOnly);
    void UpdateBlendConstants(const _ScreenTargets& screen, bool copiedImagesOnly) const;
    void BindResolveResources(const _ScreenTargets& screen) const;

    Engine::GIAutoPtrT<Engine::BGDeviceInterface> m_device;
    Engine::GIAutoPtrT<HQContext> m_context;
    Engine::BGResourceTable* m_table;
    HQLinkedListOITRenderer* m_renderer;

    SharedTargets m_shared;
    Engine::GIAutoPtrT<Engine::BGRWBuffer> m_fragmentBuffer;
    Engine::GIAutoPtrT<Engine::BGRWBuffer> m_headerBuffer;
    Engine::GIAutoPtrT<Engine::BGRWBuffer> m_fragmentCounter;
    Engine::GIAutoPtrT<Engine::BGVertexBuffer> m_counterReadback;

    std::unordered_map<ScreenKey, _ScreenTargets> m_screens;
    uint32_t m_frameStamp = kClearingFrameStamp;
    bool m_headersOverdue =
        false;  ///< The headers are new, or the clearing stamp has come and no section opened since.
    HQLineFading m_lineFading;
};

}  // namespace Brivant::Graphics::HQ2D
