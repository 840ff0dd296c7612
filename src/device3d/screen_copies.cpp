// The 3D device's copies of what it has drawn: the read-back of a rectangle into a host image or into a target that a
// placeholder carries (record 112), the image target that keeps the whole picture (record 114), and the draws that put
// either back (record 91 with the placeholder).
//
// The copies are the engine's region copies between targets, recorded on the draw thread in order with the draws
// around them; with the draw thread on, the copy is checked at once, so that a copy that cannot be made is known
// before anything is attached. Under the 2D pipeline's own targets on Direct3D 12 the device layer copies instead, as
// it does when a region drawn back while the host copies its long-term image goes into the transparency section's
// targets.
//
// Every action holds the process's frame mutex from its first flush, so that no other thread begins a picture while
// the targets are copied.
#include "device3d/screen_copies.h"

#include <zarvo/rendition.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "actions2d/image_cache.h"
#include "actions2d/image_extent.h"
#include "base/draw_thread_queue.h"
#include "device3d/driver_3d.h"
#include "device3d/global.h"
#include "device3d/shared_targets.h"
#include "hq2d/renderer_set.h"

namespace Brivant::Graphics {
namespace {

using Devices::ATarget;
using Devices::RasterPoint;

/// The target and depth bindings of the engine device, kept while a copy rebinds them.
struct RecordedTargets {
    std::vector<Ref<ATarget>> colors;
    Ref<ATarget> depth;
};

/// Holds a region's target until the device layer has recorded what it copies from it or into it.
void HoldForDeviceLayer(const Ref<ATarget>& region) {
    DrawThreadQueue& queue = GetDrawThreadQueue();
    queue.Submit(DrawThreadScope::Transfer, [region] {});
    queue.MarkPending(DrawThreadScope::Transfer);
}

/// The device layer's copy between the 2D pipeline's wrapper of the screen target and a region's target, into the
/// region with `toRegion`.
bool CopyOnDeviceLayer(Engine::BGDeviceInterface& device, Engine::BGTarget* screen, const Ref<ATarget>& region,
                       const RegionCopy& copy, bool toRegion) {
    const Engine::GIAutoPtrT<Engine::BGTarget> wrapped = WrapColorTarget(device, region);
    if (!wrapped || !screen)
        return false;
    Engine::BGTarget* const from = toRegion ? screen : wrapped.Get();
    Engine::BGTarget* const to = toRegion ? wrapped.Get() : screen;
    if (!CopyBox(device, to, copy.destination, from, copy.source))
        return false;
    HoldForDeviceLayer(region);
    return true;
}

}  // namespace

// The placeholder's cache

ImageDataCache::ImageDataCache(VX_Driver& maker, std::unique_ptr<Region> region, ZT_Image_Data& image)
    : ZT_Cached_Data(&VX_Global::kCachedDataTag), m_maker(maker), m_region(std::move(region)), m_image(image) {
    VX_GlobalCaches& caches = VX_Driver::Global().caches;
    const std::lock_guard lock(caches.mutex);
    caches.images.insert(&m_image);
    m_maker.m_readBackImages.insert(&m_image);
}

ImageDataCache::~ImageDataCache() {
    VX_GlobalCaches& caches = VX_Driver::Global().caches;
    {
        const std::lock_guard lock(caches.mutex);
        caches.images.erase(&m_image);
        m_maker.m_readBackImages.erase(&m_image);
    }
    VX_Driver::ReleaseTarget(std::exchange(m_region->target, nullptr));
}

ImageDataCache* ImageDataCache::Of(const ZT_Cached_Data* data) {
    if (!data || data->type_tag() != &VX_Global::kCachedDataTag)
        return nullptr;
    return dynamic_cast<ImageDataCache*>(const_cast<ZT_Cached_Data*>(data));
}

ATarget* GetTargetFromImage(const ZT_Image_Data* image) {
    ImageDataCache* cache = image ? ImageDataCache::Of(image->cached_data()) : nullptr;
    return cache ? cache->GetRegion().target.Get() : nullptr;
}

void VX_Driver::InvalidateReadBackImages() {
    const std::lock_guard lock(Global().caches.mutex);
    while (!m_readBackImages.empty())
        (*m_readBackImages.begin())->invalidate_cached_data();
}

// Copies

Ref<ATarget> VX_Driver::CurrentEngineTarget() const {
    const VX_DeviceRecord& record = Record();
    if (record.currentDriver != this || !record.currentTarget)
        return m_engineColor;
    // The record names the bound target; it is one of this driver's, held while it is bound.
    return Ref<ATarget>(const_cast<ATarget*>(record.currentTarget));
}

bool VX_Driver::CopyRasterTask(Devices::AVirtualDevice& device, const Ref<ATarget>& source, const PixelBox& box,
                               const Ref<ATarget>& destination, IntPoint origin) {
    if (!source || !destination)
        return false;
    // Nothing of the region lies on either target.
    if (box.IsEmpty())
        return true;
    const RasterPoint minimum{box.left, box.top, 0};
    const RasterPoint maximum{box.right, box.bottom, 1};
    const RasterPoint at{origin.x, origin.y, 0};
    if (!GetDrawThreadQueue().IsRunning())
        return device.CopyRasterRegion(*source, 0, minimum, maximum, *destination, 0, at);
    if (!device.AVirtualDevice::CopyRasterRegion(*source, 0, minimum, maximum, *destination, 0, at))
        return false;
    PostFrameWork([device = Ref(&device), source, destination, minimum, maximum, at] {
        device->CopyRasterRegion(*source, 0, minimum, maximum, *destination, 0, at);
    });
    return true;
}

bool VX_Driver::PostTargetCopy(const Ref<ATarget>& source, const Ref<ATarget>& destination) {
    Devices::AVirtualDevice* device = GetDeviceState().Get();
    if (!device || !source || !destination)
        return false;
    const IntSize size = SizeOf(*source);
    return CopyRasterTask(*device, source, {0, 0, size.width, size.height}, destination, {});
}

template <class Copy>
auto VX_Driver::OutsideDeviceFrame(Copy copy) -> decltype(copy()) {
    const bool wasOpen = Global().CloseDeviceFrame();
    auto result = copy();
    if (wasOpen) {
        Global().OpenDeviceFrame();
        // Else the section's primitives drawn next would go straight into the window, where its resolve paints over
        // them wherever a translucent fragment of it lies.
        BindSectionTargetsAfterViewChange();
    }
    return result;
}

// The image target

void VX_Driver::CreateImageTarget(ZT_Shared_Image& image) {
    if (!EngineDevice())
        return;
    // The copy holds the strips that an open consolidation gathered so far, and what is drawn until it comes back
    // is drawn before it does, so that the picture brought back takes that away.
    m_consolidation.Flush();
    flush(true);
    const std::lock_guard lock(Global().frameMutex);
    const Ref<ATarget> current = CurrentEngineTarget();
    if (!current) {
        image = {};
        return;
    }
    // Like the target that it comes back into, so that the copies take it whole, at any backing scale.
    if (!m_savedScreen.target || m_savedScreen.size != m_window.deviceSize ||
        m_savedScreen.target->Description() != current->Description()) {
        ReleaseTarget(std::exchange(m_savedScreen.target, nullptr));
        m_savedScreen.target = AcquireTargetLike(*current, SizeOf(*current));
        m_savedScreen.size = m_window.deviceSize;
    }
    // Within a section of the per-pixel lists, what it drew so far is composited first, so that the copy holds it;
    // the section goes on over the window.
    const bool composited = CompositeSectionInPlace();
    const bool copied = m_savedScreen.target && OutsideDeviceFrame([&] {
                            const bool done = PostTargetCopy(current, m_savedScreen.target);
                            SyncDrawThread();
                            return done;
                        });
    if (composited)
        ResumeSectionAfterComposite();
    // A placeholder of a picture that was not kept would bring back whatever the target held before.
    if (copied)
        image = ZT_Shared_Image(1, 1, ZT_Raster_Format::StaticDepth);
    else
        image = {};
}

void VX_Driver::RestoreSavedScreen() {
    const Ref<ATarget> current = CurrentEngineTarget();
    const Ref<ATarget> saved = m_savedScreen.target;
    if (!saved || m_savedScreen.size != m_window.deviceSize || !current || SizeOf(*saved) != SizeOf(*current))
        return;
    const ScissorGuard scissor(*this);
    // Within a section of the per-pixel lists, what it drew so far is composited first, so that the picture brought
    // back lies over it; the section goes on over the window.
    const bool composited = CompositeSectionInPlace();
    OutsideDeviceFrame([&] {
        if (!Record().IsDirect3D12())
            return PostTargetCopy(saved, current);

        // The targets are bound again after the copy as they were before it; meanwhile the saved target is offered
        // in the depth target's place, which binds no depth target.
        auto recorded = std::make_shared<RecordedTargets>();
        Record().engine.Post([recorded, saved](Devices::AVirtualDevice& engine) {
            for (size_t slot = 0; slot < engine.ColorTargetCount() && slot < Devices::AVirtualDevice::kMaxColorTargets;
                 ++slot)
                recorded->colors.push_back(engine.ColorTarget(slot));
            recorded->depth = engine.DepthTarget();
            engine.SetTargets(recorded->colors, saved);
        });
        const bool copied = PostTargetCopy(saved, current);
        Record().engine.Post([recorded](Devices::AVirtualDevice& engine) {
            engine.SetTargets(recorded->colors, recorded->depth);
            *recorded = {};
        });
        SyncDrawThread();
        return copied;
    });
    // Binding targets anew resets the engine's viewport and scissor box; the next primitive sets its own, which it
    // would take for applied already were the record to keep the old box.
    Record().viewStamp = 0;
    ForgetScissorBox();
    m_viewDirty = true;
    if (composited)
        ResumeSectionAfterComposite();
}

// Read-backs

void VX_Driver::ReadColorImage(const ZT_DCI_Point& a, const ZT_DCI_Point& b, ZT_Raster_Format format,
                               ZT_Shared_Image& image) {
    const bool toMemory = format == ZT_Raster_Format::RGB32;
    const bool toTarget = format == ZT_Raster_Format::DynamicColor || format == ZT_Raster_Format::Any;
    if (!toMemory && !toTarget) {
        image = {};
        return;
    }
    if (!CurrentEngineTarget() || Record().resourcesReleased || !EngineDevice() || !VX_Global::IsEnabled()) {
        image = ZT_Shared_Image(1, 1, ZT_Raster_Format::RGB32);
        return;
    }

    // The copy holds the strips that an open consolidation gathered so far.
    m_consolidation.Flush();
    flush(true);
    const std::lock_guard lock(Global().frameMutex);
    const Ref<ATarget> current = CurrentEngineTarget();
    const auto [lowY, highY] = std::minmax(a.y, b.y);
    const ZT_Int_Rectangle region{a.x, b.x, lowY, highY};
    // The rows of a region read into memory count from the top, as the host's pixel images do. Either way it takes
    // every device pixel of the region: at a backing scale that is not whole, its edges times the scale can hold one
    // more than its size times the scale.
    const PixelBox rowsFromTop = m_window.RowsFromTopToTarget(a.x, b.x, lowY, highY);
    const IntSize size =
        toMemory ? m_window.RowsFromTopDeviceExtent(a.x, b.x, lowY, highY) : m_window.DeviceExtent(region);
    // Reversed corners, and a region whose bytes the host could not count, give no image at all.
    if (!current || !FitsHostImage(size)) {
        image = {};
        return;
    }

    const ScissorGuard scissor(*this);
    // Within a section of the per-pixel lists, what it drew so far is composited first, so that the copy holds it;
    // the section goes on over the window.
    const bool composited = CompositeSectionInPlace();
    if (toMemory) {
        const PixelBox device = m_window.ScaleIntRect(rowsFromTop);
        ReadTargetPixels(*current, {device.left, device.top}, size, image);
    } else {
        // A failed copy into a placeholder's own target drops its cache, so that a second try starts with a new one.
        const bool reused = image && ImageDataCache::Of(image->cached_data());
        if (!SaveReadBackRegion(region, size, image) && !(reused && SaveReadBackRegion(region, size, image)))
            image = {};
    }
    if (composited)
        ResumeSectionAfterComposite();
}

bool VX_Driver::SaveReadBackRegion(const ZT_Int_Rectangle& region, IntSize size, ZT_Shared_Image& image) {
    const Ref<ATarget> current = CurrentEngineTarget();
    const bool wholeDevice = image && image->has(ZT_Image_Flag::WholeDevice);
    ImageDataCache* cache = image ? ImageDataCache::Of(image->cached_data()) : nullptr;
    std::unique_ptr<ImageDataCache::Region> made = cache ? nullptr : std::make_unique<ImageDataCache::Region>();
    ImageDataCache::Region& kept = cache ? cache->GetRegion() : *made;

    const IntSize targetSize = SizeOf(*current);
    const IntSize wanted = wholeDevice ? targetSize : size;
    if (!kept.target || kept.size != wanted) {
        ReleaseTarget(std::exchange(kept.target, nullptr));
        kept.size = wanted;
        kept.held = {};
        kept.target = AcquireTargetLike(*current, wanted);
    }

    const RegionCopy copy = m_window.SaveRegion(region, wholeDevice, targetSize, kept.size);
    kept.rowsSkipped = wholeDevice ? 0 : m_window.RowsAboveDevice(region);
    // A surface of the whole device may hold regions of earlier read-backs too; the host chooses what it brings back.
    // Those taken while the window lay elsewhere on the target are left out: their window pixels lie elsewhere.
    const IntPoint windowCorner = m_window.WindowCorner();
    kept.held = HeldAfterSave(copy, kept.held, wholeDevice && kept.windowCorner == windowCorner);
    kept.windowCorner = windowCorner;
    bool copied = false;
    if (!kept.target) {
        copied = false;
    } else if (!UsesEngineTargets()) {
        copied = CopyRasterTask(*EngineDevice(), current, copy.source, kept.target, copy.destination);
        SyncDrawThread();
    } else {
        // What the 2D pipeline has drawn is in its wrapper of the screen target, on the device layer's lists.
        copied = CopyOnDeviceLayer(*Record().DeviceLayer(), m_colorTarget, kept.target, copy, /*toRegion=*/true);
    }

    if (!copied) {
        // The host deletes the cache, and with it the target; a new region's target goes back here.
        if (cache)
            image->invalidate_cached_data();
        else
            ReleaseTarget(std::exchange(made->target, nullptr));
        return false;
    }
    if (made) {
        image = ZT_Shared_Image(1, 1, ZT_Raster_Format::DynamicColor);
        image->set_flag(ZT_Image_Flag::WholeDevice, wholeDevice);
        image->set_cached_data(std::make_unique<ImageDataCache>(*this, std::move(made), *image));
    }
    return true;
}

void VX_Driver::ReadTargetPixels(const ATarget& target, IntPoint corner, IntSize size, ZT_Shared_Image& image) {
    // The copy waits for everything drawn, the 2D pipeline's work and the draw thread's included.
    FinishAllWork();
    const Devices::FrameData* frame = const_cast<ATarget&>(target).GetFrameData();
    if (!frame || frame->bytes.size() < size_t{frame->width} * frame->height * sizeof(ZT_RGB32)) {
        image = {};
        return;
    }
    const bool blueFirst = frame->format == Devices::EFormat::B8G8R8A8 || frame->format == Devices::EFormat::B8G8R8X8;
    ZT_Shared_Image result(size.width, size.height, ZT_Raster_Format::RGB32);
    CopyTargetPixels({frame->bytes.data(),
                      frame->width * uint32_t(sizeof(ZT_RGB32)),
                      {int32_t(frame->width), int32_t(frame->height)},
                      blueFirst},
                     corner, *result);
    image = std::move(result);
}

// Putting regions back

void VX_Driver::RestoreReadBackRegion(const ZT_Rendition& rendition, const ZT_DCI_Point& position,
                                      ZT_Image_Data& image) {
    ImageDataCache* cache = ImageDataCache::Of(image.cached_data());
    const Ref<ATarget> current = CurrentEngineTarget();
    if (!current || !cache || !cache->GetRegion().target)
        return;
    const ImageDataCache::Region& region = cache->GetRegion();
    const RegionCopy copy =
        HeldPart(m_window.RestoreRegion(position, region.size, rendition.clip_rectangle(),
                                        image.has(ZT_Image_Flag::WholeDevice), region.windowCorner, SizeOf(*current)),
                 region.held);

    const ScissorGuard scissor(*this);
    const bool intoSection = IsCopyingLongTermImage();
    // Else the region goes into the window: within a section of the per-pixel lists, what the section drew so far is
    // composited first, so that the region lies over it, and the section goes on over the window.
    const bool composited = !intoSection && CompositeSectionInPlace();
    bool copied = false;
    if (intoSection) {
        copied = RestoreIntoSectionTargets(region.target, copy);
    } else if (!UsesEngineTargets()) {
        copied = CopyRasterTask(*EngineDevice(), region.target, copy.source, current, copy.destination);
        SyncDrawThread();
    } else {
        copied = CopyOnDeviceLayer(*Record().DeviceLayer(), m_colorTarget, region.target, copy, /*toRegion=*/false);
    }
    if (composited)
        ResumeSectionAfterComposite();
    // The host supplies the region again once its cached data is gone.
    if (!copied)
        image.invalidate_cached_data();
}

bool VX_Driver::IsCopyingLongTermImage() const {
    return hostState.copyingLongTermImage && Configuration().UsesLinkedListTransparency();
}

bool VX_Driver::RestoreIntoSectionTargets(const Ref<ATarget>& region, const RegionCopy& copy) {
    const Engine::GIAutoPtrT<Engine::BGTarget> wrapped = WrapColorTarget(Global().Renderers().Device(), region);
    if (!wrapped || !KeepInSection(wrapped.Get(), copy.source, copy.destination))
        return false;
    HoldForDeviceLayer(region);
    // The wrapper shares the region target's resource state, so the engine finds it as the copy left it.
    OrderDeviceLayerWork();
    return true;
}

}  // namespace Brivant::Graphics
