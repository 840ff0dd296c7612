// The GPU objects of the device layer. Each keeps its device alive, holds a copy of its descriptor and, for most kinds,
// wraps one back-end object.
#pragma once

#include <array>
#include <cstdint>

#include "base/rect.h"
#include "engine/backend_objects.h"
#include "engine/descriptors.h"
#include "engine/device_interface.h"

namespace Brivant::Graphics::Engine {

class BGDeviceResource : public GIRefCounted {
public:
    BGDeviceResource(const BGDeviceResource&) = delete;
    BGDeviceResource& operator=(const BGDeviceResource&) = delete;

    virtual BGResourceType GetResourceType() const = 0;
    /// The wrapped back-end object, whatever its class; null for the kinds that have none.
    virtual GIRefCounted* BackendObject() const { return nullptr; }

    void SetUserData(uint64_t userData) { m_userData = userData; }
    uint64_t GetUserData() const { return m_userData; }

    BGDeviceInterface* Device() const { return m_device; }

    /// Null for a resource that was put around an existing back-end object, unless its maker gave the object's shape.
    const BGResourceDesc* Descriptor() const { return m_descriptor; }
    /// Keeps a clone of `descriptor`.
    void SetDescriptor(const BGResourceDesc* descriptor) { m_descriptor = descriptor ? descriptor->Clone() : nullptr; }

protected:
    BGDeviceResource(BGDeviceInterface* device, const BGResourceDesc* descriptor) : m_device(device) {
        SetDescriptor(descriptor);
    }

    /// Called by each concrete class's destructor, so that the device sees the resource whole.
    void NotifyDestroyed() {
        if (m_device)
            m_device->OnResourceDestroyed(this);
    }

private:
    uint64_t m_userData = 0;
    GIAutoPtrT<BGDeviceInterface> m_device;
    GIAutoPtrT<BGResourceDesc> m_descriptor;
};

/// `resource` as a `T` when it has that resource type, else null.
template <typename T>
T* ResourceCast(BGDeviceResource* resource) {
    return resource && resource->GetResourceType() == T::kType ? static_cast<T*>(resource) : nullptr;
}

template <typename T>
class BGResourceWrapper : public BGDeviceResource {
public:
    T* Backend() const { return m_backend; }
    void SetBackend(T* backend) { m_backend = backend; }
    GIRefCounted* BackendObject() const final { return m_backend.Get(); }

protected:
    BGResourceWrapper(BGDeviceInterface* device, const BGResourceDesc* descriptor, T* backend)
        : BGDeviceResource(device, descriptor), m_backend(backend) {}

private:
    GIAutoPtrT<T> m_backend;
};

/// The resource class of one type: see the aliases (`BGTexture`, `BGTarget`, ...) in resource_types.h.
template <BGResourceType Type, typename BackendT, typename DescT>
class BGResourceOf : public BGResourceWrapper<BackendT> {
public:
    static constexpr BGResourceType kType = Type;

    explicit BGResourceOf(BGDeviceInterface* device, const DescT* descriptor = nullptr, BackendT* backend = nullptr)
        : BGResourceWrapper<BackendT>(device, descriptor, backend) {}
    ~BGResourceOf() override { this->NotifyDestroyed(); }

    BGResourceType GetResourceType() const override { return Type; }
    /// Null where `Descriptor` is.
    const DescT* Desc() const { return dynamic_cast<const DescT*>(this->Descriptor()); }
};

// Classes, not aliases, so that the host and the driver can name them without this layer's headers.

class BGTarget final : public BGResourceOf<BGResourceType::Target, GITarget, BGTargetDesc> {
public:
    using BGResourceOf::BGResourceOf;
};

class BGZBuffer final : public BGResourceOf<BGResourceType::ZBuffer, GITarget, BGZBufferDesc> {
public:
    using BGResourceOf::BGResourceOf;
};

class BGTexture final : public BGResourceOf<BGResourceType::Texture, GITexture, BGTextureDesc> {
public:
    using BGResourceOf::BGResourceOf;
};

/// What one draw draws. It is instanced when `instanceCount` is not 0 and indexed when `indexCount` is not 0.
class BGPrimInfo final : public BGDeviceResource {
public:
    static constexpr BGResourceType kType = BGResourceType::PrimInfo;

    BGPrimInfo(BGDeviceInterface* device, const BGPrimInfoDesc& descriptor)
        : BGDeviceResource(device, &descriptor), topology(descriptor.topology) {}
    ~BGPrimInfo() override { NotifyDestroyed(); }

    BGResourceType GetResourceType() const override { return kType; }

    BGTopology topology;
    uint32_t vertexCount = 0;  ///< For each instance. A pass draws nothing while this is 0, even with indices.
    uint32_t indexCount = 0;
    uint32_t instanceCount = 0;
    uint32_t startVertex = 0;
    uint32_t startIndex = 0;
    uint32_t startInstance = 0;
};

class BGComputeShaderInfo final : public BGDeviceResource {
public:
    static constexpr BGResourceType kType = BGResourceType::ComputeShaderInfo;

    BGComputeShaderInfo(BGDeviceInterface* device, const BGResourceDesc& descriptor)
        : BGDeviceResource(device, &descriptor) {}
    ~BGComputeShaderInfo() override { NotifyDestroyed(); }

    BGResourceType GetResourceType() const override { return kType; }

    /// For an indirect dispatch the first is the byte offset into the argument buffer.
    std::array<uint32_t, 3> groupCounts = {};
};

/// The pipeline values that change from draw to draw.
class BGVaringStates final : public BGDeviceResource {
public:
    static constexpr BGResourceType kType = BGResourceType::VaringStates;

    BGVaringStates(BGDeviceInterface* device, const BGVaringStatesDesc& descriptor)
        : BGDeviceResource(device, &descriptor) {}
    ~BGVaringStates() override { NotifyDestroyed(); }

    BGResourceType GetResourceType() const override { return kType; }

    Rect4f viewport;
    Rect4f scissorRect;
    BGColor blendFactor = {};
    uint32_t sampleMask = kAllSamples;
    uint32_t stencilReference = 0;
};

/// Named constants on the CPU. A pass copies them into the parameters of the same name and type of its effect.
class BGConstantBuffer final : public BGDeviceResource {
public:
    static constexpr BGResourceType kType = BGResourceType::ConstantBuffer;

    BGConstantBuffer(BGDeviceInterface* device, const BGConstBufferDesc& descriptor);
    ~BGConstantBuffer() override;

    BGResourceType GetResourceType() const override { return kType; }

    GIParameterSet& Parameters() const { return *m_parameters; }
    /// Null when there is no such constant; otherwise valid while the buffer lives.
    GIParameter* FindParameter(GIName name) const { return m_parameters->Find(name); }

    /// Writes a constant. False when the buffer has none of that name.
    template <typename T>
    bool Set(GIName name, const T& value) {
        GIParameter* parameter = FindParameter(name);
        if (parameter)
            parameter->Set(value);
        return parameter != nullptr;
    }

private:
    GIAutoPtrT<GIParameterSet> m_parameters = MakeRef<GIParameterSet>();
};

}  // namespace Brivant::Graphics::Engine
