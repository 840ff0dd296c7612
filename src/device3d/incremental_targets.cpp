#include "device3d/incremental_targets.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "base/trace.h"
#include "device3d/driver_3d.h"

namespace Brivant::Graphics {

using Devices::ATarget;

namespace {

/// The slots of the screen's targets take their whole description, size and all.
IntSize SizeOf(const ATarget& target) {
    return {static_cast<int32_t>(target.Description().width), static_cast<int32_t>(target.Description().height)};
}

}  // namespace

template <size_t N>
VX_TargetContainer<N>::~VX_TargetContainer() {
    for (Ref<Devices::TextureInstance>& instance : m_instances)
        instance = nullptr;
    for (Ref<Devices::ATarget>& target : m_targets)
        if (target)
            VX_Driver::ReleaseTarget(std::move(target));
}

template <size_t N>
bool VX_TargetContainer<N>::EnsureAll() {
    for (size_t slot = 0; slot < N; ++slot) {
        if (!m_targets[slot] && !CreateTarget(slot))
            return false;
        if (!m_instances[slot] && !CreateTextureInstance(slot))
            return false;
    }
    return true;
}

template class VX_TargetContainer<IncrementalSlot::kCount>;

VX_IncrementalTargets::VX_IncrementalTargets(VX_Driver& owner) : VX_TargetContainer(owner) {
    constexpr auto kFilter = Devices::EFilter::Point;
    constexpr auto kAddress = Devices::EAddressMode::Clamp;
    if (Devices::AVirtualDevice* engine = owner.EngineDevice()) {
        m_sampler = engine->Caches().SamplerStates().Acquire(kFilter, kAddress);
    } else {
        m_sampler = QRN::Objects::MakeRef<Devices::ASamplerState>();
        m_sampler->filter = kFilter;
        m_sampler->addressU = m_sampler->addressV = m_sampler->addressW = kAddress;
    }
}

bool VX_IncrementalTargets::EnsureAll() {
    std::array<bool, IncrementalSlot::kCount> made{};
    for (size_t slot = 0; slot < made.size(); ++slot)
        made[slot] = !m_targets[slot];
    const bool complete = VX_TargetContainer::EnsureAll();
    // A new target is cleared bound alone for a moment, and the targets bound before come back without the per-pixel
    // lists bound beside them on Direct3D 11: what the driver queued for those is drawn first, into the lists.
    for (size_t slot = 0; slot < made.size(); ++slot)
        made[slot] = made[slot] && m_targets[slot];
    if (std::ranges::find(made, true) != made.end())
        Owner().flush(true);
    for (size_t slot = 0; slot < made.size(); ++slot)
        if (made[slot])
            ClearNewTarget(slot);
    return complete;
}

bool VX_IncrementalTargets::CreateTarget(size_t slot) {
    if (!VX_Global::IsEnabled() || VX_Driver::Global().device.resourcesReleased || !Owner().EngineDevice())
        return false;
    VX_Driver& owner = Owner();
    Ref<Devices::ATarget> target;
    switch (slot) {
        case IncrementalSlot::kColor:
            if (owner.m_engineColor)
                target = owner.AcquireTargetLike(*owner.m_engineColor, SizeOf(*owner.m_engineColor));
            break;
        case IncrementalSlot::kDepth:
            if (owner.m_engineDepth)
                target = owner.AcquireTargetLike(*owner.m_engineDepth, SizeOf(*owner.m_engineDepth));
            break;
        default:
            // Bound beside the colour slot, it takes the samples of the owner's screen: the establish of a view that
            // asks for another count since the owner's own changes the process's count, not the owner's targets.
            if (owner.m_engineColor)
                target = owner.AcquireTargetLike(*owner.m_engineColor, owner.DeviceSize(), Devices::EFormat::R32Float);
            break;
    }
    if (m_targets[slot])
        VX_Driver::ReleaseTarget(std::move(m_targets[slot]));
    m_targets[slot] = std::move(target);
    return bool(m_targets[slot]);
}

bool VX_IncrementalTargets::CreateTextureInstance(size_t slot) {
    if (!m_targets[slot])
        return false;
    if (slot == IncrementalSlot::kDepth)
        return true;
    m_instances[slot] = QRN::Objects::MakeRef<Devices::TextureInstance>(m_targets[slot]);
    m_instances[slot]->SamplerState(m_sampler);
    return true;
}

namespace {

/// Clears one target on its own, from `topLeft` up to `bottomRight` (outside), and binds again what was bound: the
/// caller binds what it needs.
void ClearAlone(Ref<Devices::ATarget> target, const Devices::ClearValues& values, Devices::Pixel topLeft = {},
                Devices::Pixel bottomRight = {INT32_MAX, INT32_MAX}) {
    const bool depth = values.Has(Devices::EClear::Depth);
    VX_Driver::Global().device.engine.Post([=](Devices::AVirtualDevice& engine) {
        std::vector<Ref<Devices::ATarget>> colors;
        for (size_t i = 0; i < engine.ColorTargetCount(); ++i)
            colors.push_back(engine.ColorTarget(i));
        const Ref<Devices::ATarget> bound = engine.DepthTarget();
        const auto viewport = engine.Viewport();
        const auto scissor = engine.ScissorRect();
        if (depth)
            engine.SetTargets({}, target);
        else
            engine.SetTargets({&target, 1}, nullptr);
        engine.Clear(topLeft, bottomRight, values);
        engine.SetTargets(colors, bound);
        engine.Viewport(viewport);
        engine.ScissorRect(scissor);
    });
}

/// Each pixel's depth where nothing was drawn.
constexpr float kFarDepthValue = 1.0f;
/// Where nothing was drawn after a depth clear: beyond every depth, so that the merge tells it from one
/// (depthmerge.fx).
constexpr float kNoDepthValueAfterClear = 2.0f;

Devices::ClearValues ColorClear(float level) {
    return {.flags = static_cast<uint32_t>(Devices::EClear::Color), .color = {level, level, level, level}};
}

/// Copies `pixels` of one target into the same pixels of another of its size and format; the part beyond them is
/// left out, and an empty box copies them whole.
void CopyAlone(Ref<Devices::ATarget> source, Ref<Devices::ATarget> destination, const PixelBox& pixels) {
    const auto width = static_cast<int32_t>(source->Description().width);
    const auto height = static_cast<int32_t>(source->Description().height);
    const PixelBox whole{0, 0, width, height};
    const PixelBox box = pixels.IsEmpty() ? whole : Intersection(pixels, whole);
    if (box.IsEmpty())
        return;
    VX_Driver::Global().device.engine.Post([=](Devices::AVirtualDevice& engine) {
        engine.CopyRasterRegion(*source, 0, {box.left, box.top, 0}, {box.right, box.bottom, 1}, *destination, 0,
                                {box.left, box.top, 0});
    });
}

}  // namespace

BoxSplit Split(const PixelBox& box, std::span<const PixelBox> boxes) {
    if (box.IsEmpty())
        return {};
    // Every edge of a box inside `box` cuts it into a grid of cells, each wholly inside the boxes or outside them;
    // runs of cells alike along a row make one box.
    std::vector<int32_t> xs = {box.left, box.right};
    std::vector<int32_t> ys = {box.top, box.bottom};
    for (const PixelBox& other : boxes) {
        if (Intersection(box, other).IsEmpty())
            continue;
        for (const int32_t x : {other.left, other.right})
            if (x > box.left && x < box.right)
                xs.push_back(x);
        for (const int32_t y : {other.top, other.bottom})
            if (y > box.top && y < box.bottom)
                ys.push_back(y);
    }
    std::ranges::sort(xs);
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::ranges::sort(ys);
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    const auto inside = [&](int32_t x, int32_t y) {
        return std::ranges::any_of(boxes, [&](const PixelBox& other) {
            return x >= other.left && x < other.right && y >= other.top && y < other.bottom;
        });
    };
    BoxSplit split;
    for (size_t row = 0; row + 1 < ys.size(); ++row) {
        size_t start = 0;
        for (size_t column = 1; column < xs.size(); ++column) {
            const bool in = inside(xs[start], ys[row]);
            if (column + 1 < xs.size() && inside(xs[column], ys[row]) == in)
                continue;
            (in ? split.inside : split.outside).push_back({xs[start], ys[row], xs[column], ys[row + 1]});
            start = column;
        }
    }
    return split;
}

void VX_IncrementalTargets::ClearNewTarget(size_t slot) const {
    using Devices::EClear;
    Devices::ClearValues values;
    if (slot == IncrementalSlot::kDepth) {
        values.flags = static_cast<uint32_t>(EClear::Depth) | static_cast<uint32_t>(EClear::Stencil);
    } else {
        const float level = slot == IncrementalSlot::kDepthValues             ? kFarDepthValue
                            : slot == IncrementalSlot::kDepthValuesAfterClear ? kNoDepthValueAfterClear
                                                                              : 0.0f;
        values = ColorClear(level);
    }
    ClearAlone(m_targets[slot], values);
}

void VX_IncrementalTargets::ClearDepthValues(Devices::Pixel topLeft, Devices::Pixel bottomRight) const {
    if (const Ref<Devices::ATarget>& target = m_targets[IncrementalSlot::kDepthValues])
        ClearAlone(target, ColorClear(kFarDepthValue), topLeft, bottomRight);
    if (const Ref<Devices::ATarget>& target = m_targets[IncrementalSlot::kDepthValuesAfterClear])
        ClearAlone(target, ColorClear(kNoDepthValueAfterClear), topLeft, bottomRight);
}

void VX_IncrementalTargets::ClearColorAndDepth(Devices::Pixel topLeft, Devices::Pixel bottomRight,
                                               const Devices::Color& color) const {
    if (const Ref<Devices::ATarget>& target = m_targets[IncrementalSlot::kColor])
        ClearAlone(target, {.flags = static_cast<uint32_t>(Devices::EClear::Color), .color = color}, topLeft,
                   bottomRight);
    if (const Ref<Devices::ATarget>& target = m_targets[IncrementalSlot::kDepth])
        ClearAlone(target, {.flags = static_cast<uint32_t>(Devices::EClear::Depth)}, topLeft, bottomRight);
}

void VX_IncrementalTargets::CopyDepthValues(size_t from, size_t to, const PixelBox& pixels) const {
    if (m_targets[from] && m_targets[to])
        CopyAlone(m_targets[from], m_targets[to], pixels);
}

std::array<Ref<ATarget>, 2> VX_IncrementalTargets::DrawTargets() const {
    const size_t depthValues =
        m_depthCleared.empty() ? IncrementalSlot::kDepthValues : IncrementalSlot::kDepthValuesAfterClear;
    return {m_targets[IncrementalSlot::kColor], m_targets[depthValues]};
}

namespace {

/// The smallest box that holds both.
PixelBox Union(const PixelBox& a, const PixelBox& b) {
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

bool Contains(const PixelBox& outer, const PixelBox& inner) {
    return !outer.IsEmpty() && Intersection(outer, inner) == inner;
}

}  // namespace

bool VX_IncrementalTargets::NoteDepthClear(const PixelBox& pixels) {
    using IncrementalSlot::kDepthValues;
    using IncrementalSlot::kDepthValuesAfterClear;
    if (pixels.IsEmpty() || Contains(m_emptied, pixels))
        return false;
    const bool first = m_depthCleared.empty();
    // From now on the layer's draws write their depth values into the second slot, which starts as the first.
    if (first)
        CopyDepthValues(kDepthValues, kDepthValuesAfterClear);
    PixelBox cleared = pixels;
    if (m_depthCleared.size() >= kMostDepthClears)
        for (const PixelBox& box : m_depthCleared)
            cleared = Union(cleared, box);
    // What the pixels newly covered hold was drawn before any clear of theirs, some of it since the first clear: it
    // goes back to the first slot, and comes back by its depth; only what is drawn over them from now on comes back
    // in front of the picture.
    for (const PixelBox& part : Split(cleared, m_depthCleared).outside) {
        if (!first && m_targets[kDepthValues]->Description().sampleCount > 1)
            Owner().CopyLayerDepthValuesBySamples(part);
        else if (!first)
            CopyDepthValues(kDepthValuesAfterClear, kDepthValues, part);
        ClearAlone(m_targets[kDepthValuesAfterClear], ColorClear(kNoDepthValueAfterClear), {part.left, part.top},
                   {part.right, part.bottom});
    }
    if (cleared != pixels) {
        m_depthCleared = {cleared};
    } else if (!std::ranges::any_of(m_depthCleared, [&](const PixelBox& box) { return Contains(box, pixels); })) {
        std::erase_if(m_depthCleared, [&](const PixelBox& box) { return Contains(pixels, box); });
        m_depthCleared.push_back(pixels);
    }
    return first;
}

bool VX_IncrementalTargets::NoteColorClear(const PixelBox& pixels) {
    m_emptied = Union(m_emptied, pixels);
    if (m_depthCleared.empty() ||
        !std::ranges::all_of(m_depthCleared, [&](const PixelBox& box) { return Contains(pixels, box); }))
        return false;
    m_depthCleared.clear();
    // Outside what the clears covered, the second slot holds the depth values of the latest draws.
    CopyDepthValues(IncrementalSlot::kDepthValuesAfterClear, IncrementalSlot::kDepthValues);
    ClearAlone(m_targets[IncrementalSlot::kDepthValuesAfterClear], ColorClear(kNoDepthValueAfterClear));
    return true;
}

// The driver's side

void VX_Driver::SetDrawingIncrementally(bool on) {
    TraceHook(this, "setDrawingIncrementally - %s", on ? "True" : "False");
    if (on == m_drawsIncrementally)
        return;
    const std::lock_guard lock(Global().frameMutex);
    // Strips gathered by an open consolidation belong to the target they were drawn for: drawn later, those gathered
    // for the layer would land in the picture and be lost from the layer, and those of the picture in the layer.
    m_consolidation.Flush();
    m_drawsIncrementally = on;
    if (!on)
        return;
    if (!m_incremental)
        m_incremental = std::make_unique<VX_IncrementalTargets>(*this);
    if (!m_incremental->EnsureAll())
        return;
    VX_DeviceRecord& record = Record();
    const Ref<ATarget>& color = m_incremental->Target(IncrementalSlot::kColor);
    if (record.currentTarget != color.Get())
        BindLayerDrawTargets();
    m_incrementalBound = true;
    ChangeRenderState(record.renderState.depthTest, true);
    record.renderState.cullMode = Devices::ECullMode::None;
}

void VX_Driver::ClearIncrementalRegion(const ZT_Rendition& rendition, const ZT_Int_Rectangle& rectangle) {
    const std::lock_guard lock(Global().frameMutex);
    // Strips gathered for the layer before the clear are cleared with it, not drawn over it afterwards.
    m_consolidation.Flush();
    if (!m_incremental)
        m_incremental = std::make_unique<VX_IncrementalTargets>(*this);
    if (!m_incremental->EnsureAll())
        return;

    // As a window clear converts its rectangle: from the window's origin, at the backing scale.
    const PixelBox pixels = m_window.ClampRect(m_window.ScaleIntRect(m_window.ToTarget(rectangle)));
    const ZT_RGB32 color = rendition.color();
    constexpr float kByte = 1.0f / 255;
    const Devices::Color layerColor{color.r * kByte, color.g * kByte, color.b * kByte, color.a * kByte};
    const VX_DeviceRecord& record = Record();
    const bool pictureBound = !m_drawsIncrementally && m_engineColor && record.currentDriver == this &&
                              record.currentTarget == m_engineColor.Get();
    // Binding draws what was queued for the targets bound before.
    BindLayerDrawTargets();
    if (!pixels.IsEmpty()) {
        m_incremental->ClearColorAndDepth({pixels.left, pixels.top}, {pixels.right, pixels.bottom}, layerColor);
        m_incremental->ClearDepthValues({pixels.left, pixels.top}, {pixels.right, pixels.bottom});
        if (m_incremental->NoteColorClear(pixels))
            BindLayerDrawTargets();
    }
    // Between the picture's own primitives its targets are bound again with what they hold: the next primitive's
    // return from the layer would clear the picture's depth, and its surfaces would cover nearer ones drawn before.
    if (pictureBound) {
        DrawToTarget({&m_engineColor, 1}, m_engineDepth, /*keepContents=*/true);
        RestoreScissorBox();
    }
}

}  // namespace Brivant::Graphics
