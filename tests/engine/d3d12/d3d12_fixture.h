/*
 * Gives each test a Direct3D 12 device of its own, with helpers that create resources through the
 * public interface and accessors that reach the implementation behind it. A failed creation is
 * reported as a test failure.
 */
#pragma once

#include "../device_fixture.h"
#include "engine/d3d12/device.h"

namespace Brivant::Graphics::Testing {

/// A Direct3D 12 device, seen from inside.
class D3D12Test : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_device); }

    // The cast to a reference throws if the device is of another implementation.
    BGDeviceImpl_D3D12& Impl() const { return dynamic_cast<BGDeviceImpl_D3D12&>(*m_device); }
    GIDeviceD3D12& Backend() const { return *Impl().GetBackendDevice(); }

    GIAutoPtrT<BGTexture> MakeTexture(const BGTextureFields& fields, std::span<const void* const> data = {}) const {
        const BGTextureDesc desc(fields);
        GIAutoPtrT<BGTexture> texture;
        // EXPECT, because ASSERT returns without a value and cannot stand in a function that
        // returns one.
        EXPECT_TRUE(m_device->CreateTexture(&desc, texture, nullptr, nullptr, data));
        return texture;
    }
    GIAutoPtrT<BGTarget> MakeTarget(const BGTargetFields& fields) const {
        const BGTargetDesc desc(fields);
        GIAutoPtrT<BGTarget> target;
        EXPECT_TRUE(m_device->CreateTarget(&desc, target));
        return target;
    }
    GIAutoPtrT<BGRWBuffer> MakeRWBuffer(uint32_t byteWidth) const {
        const BGRWBufferDesc desc({.byteWidth = byteWidth, .stride = 4});
        GIAutoPtrT<BGRWBuffer> buffer;
        EXPECT_TRUE(m_device->CreateRWBuffer(&desc, buffer));
        return buffer;
    }

    // Made before SetUp runs; a null device fails there, and the test body is skipped.
    GIAutoPtrT<BGDeviceInterface> m_device = SelectDevice(nullptr, DeviceApiKind::D3D12);
};

}  // namespace Brivant::Graphics::Testing
