// The targets of the 3D device's incremental layer. While the host draws incrementally, the device draws into these
// instead of its screen targets, and they keep their contents from one picture to the next until the host merges
// them into a picture (actions/incremental_merge.cpp).
//
//   slot 0  the layer's colour, described as the screen's colour target. Its alpha keeps how much of each pixel the
//           draws cover (the render states' coverage alpha), so that it holds premultiplied colour for the merge
//   slot 1  its depth, described as the screen's depth target: only the depth test and writes of the draws into the
//           layer, as the host sets them (no texture instance)
//   slot 2  a second colour target of the device's size in which every program drawing into the layer writes each
//           pixel's depth as one float, the far end 1.0 where nothing was drawn; bound as their second output. It holds
//           the depth of whatever coloured a pixel last, tested or not and with depth writes on or off, and the merge
//           takes each pixel's depth from it
//   slot 3  the same, bound in place of slot 2 from the first depth clear while the layer is bound until the layer is
//           emptied. That clear copies slot 2 into it whole; each depth clear then gives what it newly covers back to
//           slot 2 (copied there) and holds 2.0 there until something is drawn. So in the part that the depth clears
//           covered, a pixel that holds a depth here was last coloured after a clear that covered it: it is merged in
//           front of the picture, as a plain draw after the clear would be, and with its own depth, while the rest of
//           the part comes back by the depths of slot 2; outside that part every pixel comes back by its depth here.
//           A clear of the layer's depth cannot clear the picture's, which the layer is merged into later, perhaps more
//           than once
//
// Only the engine path enters the layer: what the host draws through the 2D pipeline goes to the screen targets.
#pragma once

#include <qrn/resources.h>
#include <qrn/states.h>
#include <qrn/virtual_device.h>

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "base/rect.h"

namespace Brivant::Graphics {

namespace Devices = QRN::Devices;
using QRN::Objects::Ref;

class VX_Driver;

/// Engine targets with a texture instance on each, which give their targets back to the engine's cache when they go.
/// Host thread only.
template <size_t N>
class VX_TargetContainer {
public:
    explicit VX_TargetContainer(VX_Driver& owner) : m_owner(owner) {}
    virtual ~VX_TargetContainer();
    VX_TargetContainer(const VX_TargetContainer&) = delete;
    VX_TargetContainer& operator=(const VX_TargetContainer&) = delete;

    /// Makes, slot by slot, each missing target and then its missing texture instance; false at the first that cannot
    /// be made.
    bool EnsureAll();

    const Ref<Devices::ATarget>& Target(size_t slot) const { return m_targets[slot]; }
    Devices::TextureInstance* Instance(size_t slot) const { return m_instances[slot].Get(); }

protected:
    /// Makes the slot's target in place of the one it holds; whether it holds one now.
    virtual bool CreateTarget(size_t slot) = 0;
    /// Makes the slot's texture instance; false without its target.
    virtual bool CreateTextureInstance(size_t slot) = 0;

    VX_Driver& Owner() const { return m_owner; }

    std::array<Ref<Devices::ATarget>, N> m_targets;
    std::array<Ref<Devices::TextureInstance>, N> m_instances;

private:
    VX_Driver& m_owner;
};

namespace IncrementalSlot {
inline constexpr size_t kColor = 0;
inline constexpr size_t kDepth = 1;
inline constexpr size_t kDepthValues = 2;
inline constexpr size_t kDepthValuesAfterClear = 3;
inline constexpr size_t kCount = 4;
}  // namespace IncrementalSlot

/// The pixels of a box inside and outside a set of boxes, each as boxes that do not overlap one another.
struct BoxSplit {
    std::vector<PixelBox> inside;
    std::vector<PixelBox> outside;
};
BoxSplit Split(const PixelBox& box, std::span<const PixelBox> boxes);

class VX_IncrementalTargets final : public VX_TargetContainer<IncrementalSlot::kCount> {
public:
    explicit VX_IncrementalTargets(VX_Driver& owner);

    /// What the layer holds where nothing was drawn: no colour, the far depth, stencil 0, depth values of 1.0 and no
    /// depth values after a clear. `EnsureAll` clears each target it makes so.
    bool EnsureAll();
    /// Puts the depth values of the pixels from `topLeft` up to `bottomRight` (outside), both slots, back to where
    /// nothing was drawn, after a colour clear of the layer, which gives the bound one the clear's colour.
    void ClearDepthValues(Devices::Pixel topLeft, Devices::Pixel bottomRight) const;
    /// Clears the same pixels of the layer's colour to `color` and of its depth to the far end, each target on its
    /// own, whatever the engine has bound: within a long-term section the layer is bound for the per-pixel lists alone,
    /// and a clear of the engine's bound targets would paint the picture instead.
    void ClearColorAndDepth(Devices::Pixel topLeft, Devices::Pixel bottomRight, const Devices::Color& color) const;

    /// The colour targets that the layer's draws write: its colour, and the depth values of the slot in use.
    std::array<Ref<Devices::ATarget>, 2> DrawTargets() const;
    /// The depth values of the slot in use, and of the one kept for what is drawn after a depth clear.
    Devices::TextureInstance* DepthValues() const { return Instance(IncrementalSlot::kDepthValues); }
    Devices::TextureInstance* DepthValuesAfterClear() const {
        return Instance(IncrementalSlot::kDepthValuesAfterClear);
    }

    /// Takes note of a depth clear of the layer over `pixels` (device pixels, y down), handing the depth values of what
    /// it newly covers back to slot 2; true when the layer's draws are to write their depth values to the other slot
    /// from now on, so that the caller binds them again. A depth clear
    /// inside what colour clears have just emptied of the layer, with nothing drawn into it since (the window action
    /// and the background action of a host that leaves drawing incrementally on into its next picture), only begins
    /// the layer afresh over the picture drawn before, by depth.
    bool NoteDepthClear(const PixelBox& pixels);
    /// Takes note of a colour clear of the layer over `pixels`. One that empties all that the depth clears covered
    /// forgets them, the depth values going back to slot 2: what is drawn next comes back by depth; true when the
    /// caller is to bind the draws' targets again.
    bool NoteColorClear(const PixelBox& pixels);
    /// Something is about to be drawn into the layer.
    void NoteDrawn() { m_emptied = {}; }
    /// The boxes of the pixels that the depth clears since the layer was emptied covered; none without one.
    std::span<const PixelBox> DepthClearedBoxes() const { return m_depthCleared; }

    /// So many depth clears of parts of the layer are kept apart; beyond them, the box that holds them all counts as
    /// cleared.
    static constexpr size_t kMostDepthClears = 16;

private:
    bool CreateTarget(size_t slot) override;
    bool CreateTextureInstance(size_t slot) override;
    void ClearNewTarget(size_t slot) const;
    /// Copies the depth values of `from` over `pixels` into `to`, the whole target when `pixels` is empty.
    void CopyDepthValues(size_t from, size_t to, const PixelBox& pixels = {}) const;

    /// Point sampling, clamped at the edges.
    Ref<Devices::ASamplerState> m_sampler;
    std::vector<PixelBox> m_depthCleared;
    /// The box of the colour clears of the layer since something was last drawn into it.
    PixelBox m_emptied;
};

}  // namespace Brivant::Graphics
