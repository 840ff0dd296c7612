// Host images whose pixels live in a texture that the application shares with the driver through an NT handle.
#include "actions2d/image_cache.h"
#include "device3d/driver_3d.h"
#include "engine/resources.h"

namespace Brivant::Graphics {

bool VX_Driver::attach_image_handle(ZT_Shared_Image& image, void* handle) {
    // The HQ renderers draw such images, so the texture is opened on their device.
    if (!handle || !image || !Global().Renderers().IsStarted())
        return false;
    Engine::BGDeviceInterface& device = Global().Renderers().Device();
    Engine::GIAutoPtrT<Engine::GITexture> opened;
    if (!device.OpenSharedTexture(nullptr, handle, /*isResource=*/false, opened) || !opened)
        return false;
    HQImageDataCache_2D::AttachShared(*image, Engine::MakeRef<Engine::BGTexture>(&device, nullptr, opened.Get()));
    return true;
}

}  // namespace Brivant::Graphics
