/*
 * Presents the engine's targets to the device layer as its own resources. Each wrapping function
 * first has the device make a backend object from the target's native resource and views, and
 * gives up with null if that fails. Share then ties the backend to the target's resource state and
 * makes the resource that is handed out.
 */
#include "device3d/shared_targets.h"

namespace Brivant::Graphics {
namespace {

using namespace Engine;

template <class Resource, class Backend>
GIAutoPtrT<Resource> Share(BGDeviceInterface& device, const GIAutoPtrT<Backend>& backend,
                           const Ref<Devices::ATarget>& target) {
    // Both lambdas capture the Ref by value, so the target lives at least as long as they do.
    device.AddResourceCallbacks(
        backend, [target] { return static_cast<uint32_t>(target->ResourceState()); },
        [target](uint32_t state) { target->ResourceState(static_cast<int32_t>(state)); });
    return MakeRef<Resource>(&device, nullptr, backend);
}

}  // namespace

GIAutoPtrT<BGTarget> WrapColorTarget(BGDeviceInterface& device, const Ref<Devices::ATarget>& target) {
    GIAutoPtrT<GITarget> backend;
    // The null test must stay first, as the arguments after it dereference the target.
    if (!target ||
        !device.CreateRenderTarget(target->TargetView(), target->ShaderView(), target->NativeResource(), backend))
        return nullptr;
    return Share<BGTarget>(device, backend, target);
}

GIAutoPtrT<BGZBuffer> WrapDepthTarget(BGDeviceInterface& device, const Ref<Devices::ATarget>& target) {
    GIAutoPtrT<GITarget> backend;
    if (!target || !device.CreateDepthTarget(target->TargetView(), target->NativeResource(), backend))
        return nullptr;
    // A transparency section asks whether the buffer can serve its targets.
    const Devices::SurfaceDesc& surface = target->Description();
    BGZBufferDesc shape(surface.width, surface.height);
    shape.sampleCount = surface.sampleCount;
    GIAutoPtrT<BGZBuffer> wrapped = Share<BGZBuffer>(device, backend, target);
    // Size and sample count come from the engine's description, so the wrapper reports the shape
    // of the real buffer.
    wrapped->SetDescriptor(&shape);
    return wrapped;
}

GIAutoPtrT<BGTexture> WrapTexture(BGDeviceInterface& device, const Devices::TextureInstance& instance) {
    const Ref<Devices::ATarget>& target = instance.Target();
    GIAutoPtrT<GITexture> backend;
    if (!target ||
        !device.OpenSharedTexture(target->ShaderView(), target->NativeResource(), /*isResource=*/true, backend))
        return nullptr;
    return Share<BGTexture>(device, backend, target);
}

}  // namespace Brivant::Graphics
