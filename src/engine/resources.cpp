#include "engine/resources.h"

namespace Brivant::Graphics::Engine {

BGConstantBuffer::BGConstantBuffer(BGDeviceInterface* device, const BGConstBufferDesc& descriptor)
    : BGDeviceResource(device, &descriptor) {
    for (const BGConstantDesc& constant : descriptor.constants)
        m_parameters->AddIfMissing(MakeRef<GIParameter>(constant.name, constant.type));
}

BGConstantBuffer::~BGConstantBuffer() {
    NotifyDestroyed();
    m_parameters->Clear();
}

}  // namespace Brivant::Graphics::Engine
