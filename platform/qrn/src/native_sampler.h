// A sampler state as both APIs describe it: their descriptions have the same fields, and the engine numbers its
// filters and address modes as they do.
#pragma once

#include <qrn/states.h>

#include <cfloat>

namespace QRN::Devices {

/// `NativeDesc` is `D3D11_SAMPLER_DESC` or `D3D12_SAMPLER_DESC`.
template <class NativeDesc>
NativeDesc NativeSampler(const SamplerDesc& desc) {
    using Address = decltype(NativeDesc::AddressU);
    const auto address = [](EAddressMode mode) {
        return static_cast<Address>(mode == EAddressMode::Unspecified ? EAddressMode::Clamp : mode);
    };
    NativeDesc native{};
    native.Filter = static_cast<decltype(NativeDesc::Filter)>(desc.filter);
    native.AddressU = address(desc.addressU);
    native.AddressV = address(desc.addressV);
    native.AddressW = address(desc.addressW);
    native.MaxAnisotropy = 1;
    native.ComparisonFunc = static_cast<decltype(NativeDesc::ComparisonFunc)>(ECompare::Never);
    for (int channel = 0; channel < 4; ++channel)
        native.BorderColor[channel] = desc.borderColor[channel];
    native.MaxLOD = FLT_MAX;
    return native;
}

}  // namespace QRN::Devices
