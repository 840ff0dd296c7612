// Screen regions that the 3D device keeps on the GPU for the host: a read-back of format "DynamicColor" (or "Any")
// leaves its pixels in an engine target, and the host holds a one-pixel placeholder image that carries it as cached
// data, until it draws the placeholder to put the region back.
//
// A region saved on its own is kept from its target's corner; one whose placeholder says it covers the whole device
// keeps it where it lies. Sizes are in device pixels, the window's pixels times the backing scale.
#pragma once

#include <qrn/resources.h>
#include <zarvo/counted.h>
#include <zarvo/image.h>

#include <memory>

#include "base/rect.h"

namespace Brivant::Graphics {

class VX_Driver;

/// What a read-back placeholder carries. It is listed among the process's cached host images and among its maker's
/// read-back images, both under the cache mutex: each list invalidates it before it goes, so that it never outlives
/// its maker or the process-wide state.
class ImageDataCache final : public ZT_Cached_Data {
public:
    /// The saved pixels.
    struct Region {
        IntSize size;
        QRN::Objects::Ref<QRN::Devices::ATarget> target;
        /// Window rows of a region saved on its own that lay above the device, left blank at the target's top.
        int32_t rowsSkipped = 0;
        /// The target's texels that the read-back wrote, in device pixels: the rest of a region cut off by the
        /// window or the device holds nothing, and is not drawn back.
        PixelBox held;
        /// Of a target of the whole window: where the window's coordinates started on the current target when its
        /// regions were saved (`WindowGeometry::WindowCorner`).
        IntPoint windowCorner;
    };

    /// Lists `image` as carrying the region.
    ImageDataCache(VX_Driver& maker, std::unique_ptr<Region> region, ZT_Image_Data& image);
    /// Takes the image off both lists and gives the target back.
    ~ImageDataCache() override;
    ImageDataCache(const ImageDataCache&) = delete;
    ImageDataCache& operator=(const ImageDataCache&) = delete;

    /// The cache on the hook when it is one, else null: the tag is the 3D device's shared one, so the class is
    /// checked too.
    static ImageDataCache* Of(const ZT_Cached_Data* data);

    Region& GetRegion() { return *m_region; }
    VX_Driver& Maker() const { return m_maker; }

private:
    VX_Driver& m_maker;
    std::unique_ptr<Region> m_region;
    ZT_Image_Data& m_image;
};

/// The engine target that holds a read-back placeholder's pixels; null for any other image, and for none. The
/// callback of the option "Get Target from Image".
QRN::Devices::ATarget* GetTargetFromImage(const ZT_Image_Data* image);

}  // namespace Brivant::Graphics
