// Host images whose pixels live in a texture that the application shares with the driver through an NT handle.
#include "actions2d/image_cache.h"
#include "device3d/driver_3d.h"
#include "engine/resources.h"

namespace Brivant::Graphics {

bool VX_Driver::attach_image_handle(ZT_Shared_Image& image, void* handle) {
    // The HQ renderers draw such images, so the texture is opened on their device.
    if (!image || !Global().Renderers().IsStarted())
        return false;
    return HQImageDataCache_2D::AttachHandle(Global().Renderers().Device(), *image, handle);
}

}  // namespace Brivant::Graphics
