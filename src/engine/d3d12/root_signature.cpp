/*
 * Makes native root signatures from version 1.1 parameters and notes the shape of their descriptor
 * tables. Create wraps the parameters in a 1.1 description, SerializeRootSignature1_0 rewrites
 * that in the older layout, and the device builds the native object from the resulting blob. A
 * second pass over the same parameters then fills the table masks and sizes. The converted
 * structures hold plain pointers into local vectors, so conversion and serialization must finish
 * within one call.
 */
#include "engine/d3d12/root_signature.h"

#include <vector>

#include "base/hresult.h"

namespace Brivant::Graphics::Engine {
namespace {

std::span<const D3D12_DESCRIPTOR_RANGE1> RangesOf(const D3D12_ROOT_PARAMETER1& parameter) {
    if (parameter.ParameterType != D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE)
        return {};
    return {parameter.DescriptorTable.pDescriptorRanges, parameter.DescriptorTable.NumDescriptorRanges};
}

/// The parameter without its flags. A table's ranges are put into `ranges`, which the result points at.
D3D12_ROOT_PARAMETER ToVersion1_0(const D3D12_ROOT_PARAMETER1& parameter, std::vector<D3D12_DESCRIPTOR_RANGE>& ranges) {
    D3D12_ROOT_PARAMETER converted = {.ParameterType = parameter.ParameterType,
                                      .ShaderVisibility = parameter.ShaderVisibility};
    switch (parameter.ParameterType) {
        case D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE:
            // All ranges go in before data() is taken, because a growing vector may move its
            // elements. The 1.1 range flags are dropped; the offset is copied as it is, an append
            // marker included.
            for (const D3D12_DESCRIPTOR_RANGE1& range : RangesOf(parameter)) {
                ranges.push_back({range.RangeType, range.NumDescriptors, range.BaseShaderRegister, range.RegisterSpace,
                                  range.OffsetInDescriptorsFromTableStart});
            }
            converted.DescriptorTable = {static_cast<UINT>(ranges.size()), ranges.data()};
            break;
        case D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS: converted.Constants = parameter.Constants; break;
        case D3D12_ROOT_PARAMETER_TYPE_CBV:
        case D3D12_ROOT_PARAMETER_TYPE_SRV:
        case D3D12_ROOT_PARAMETER_TYPE_UAV:
            converted.Descriptor = {parameter.Descriptor.ShaderRegister, parameter.Descriptor.RegisterSpace};
            break;
    }
    return converted;
}

HRESULT Serialize(const D3D12_ROOT_SIGNATURE_DESC& desc, ID3DBlob** signature, ID3DBlob** errors) {
    // Looked up once, on the first call; a failed lookup is remembered too and gives E_NOTIMPL
    // each time.
    static const auto serialize =
        FindD3D12Function<decltype(&D3D12SerializeRootSignature)>("D3D12SerializeRootSignature");
    return serialize ? serialize(&desc, D3D_ROOT_SIGNATURE_VERSION_1_0, signature, errors) : E_NOTIMPL;
}

}  // namespace

HRESULT SerializeRootSignature1_0(const D3D12_VERSIONED_ROOT_SIGNATURE_DESC& desc, ID3DBlob** signature,
                                  ID3DBlob** errors) {
    // Cleared first, since the paths that return before the serializer runs would otherwise leave
    // the caller's pointer unset.
    if (errors)
        *errors = nullptr;
    if (desc.Version == D3D_ROOT_SIGNATURE_VERSION_1_0)
        return Serialize(desc.Desc_1_0, signature, errors);
    if (desc.Version != D3D_ROOT_SIGNATURE_VERSION_1_1)
        return E_INVALIDARG;

    const D3D12_ROOT_SIGNATURE_DESC1& source = desc.Desc_1_1;
    try {
        // One list for each parameter, alive until Serialize returns, because the converted tables
        // point into them.
        std::vector<std::vector<D3D12_DESCRIPTOR_RANGE>> ranges(source.NumParameters);
        std::vector<D3D12_ROOT_PARAMETER> parameters;
        for (UINT i = 0; i < source.NumParameters; ++i)
            parameters.push_back(ToVersion1_0(source.pParameters[i], ranges[i]));
        return Serialize(
            {source.NumParameters, parameters.data(), source.NumStaticSamplers, source.pStaticSamplers, source.Flags},
            signature, errors);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

GIAutoPtrT<GIRootSignatureD3D12> GIRootSignatureD3D12::Create(ID3D12Device& device,
                                                              std::span<const D3D12_ROOT_PARAMETER1> parameters) {
    // Each mask has 32 bits and m_tableSizes has 32 entries, so root index 31 is the last that
    // fits.
    if (parameters.size() > kMaxParameters)
        return nullptr;

    D3D12_VERSIONED_ROOT_SIGNATURE_DESC desc = {D3D_ROOT_SIGNATURE_VERSION_1_1};
    desc.Desc_1_1 = {
        .NumParameters = static_cast<UINT>(parameters.size()),
        .pParameters = parameters.data(),
        .Flags = D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT,
    };
    GIAutoPtrT<GIRootSignatureD3D12> signature = new GIRootSignatureD3D12;
    ComPtr<ID3DBlob> blob;
    if (Failed(SerializeRootSignature1_0(desc, &blob, nullptr)) ||
        Failed(device.CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(),
                                          IID_PPV_ARGS(&signature->m_native))))
        return nullptr;

    for (uint32_t rootIndex = 0; rootIndex < parameters.size(); ++rootIndex) {
        const std::span ranges = RangesOf(parameters[rootIndex]);
        // Root views, constants and tables without ranges stop here, which keeps front() valid and
        // their size at 0.
        if (ranges.empty())
            continue;
        // D3D12 lets no table mix samplers with other ranges, so the first range decides for the
        // whole table. A table at root index 3 with SRV ranges of 4 and 2 descriptors sets bit 3
        // (value 8) in the view mask and gets size 6.
        const bool holdsSamplers = ranges.front().RangeType == D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER;
        signature->m_tableMasks[holdsSamplers ? D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER
                                              : D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV] |= 1u << rootIndex;
        for (const D3D12_DESCRIPTOR_RANGE1& range : ranges)
            signature->m_tableSizes[rootIndex] += range.NumDescriptors;
    }
    return signature;
}

}  // namespace Brivant::Graphics::Engine
