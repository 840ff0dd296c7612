#pragma once

#include <array>
#include <span>

#include "engine/d3d12/native.h"
#include "engine/ref_counted.h"

namespace Brivant::Graphics::Engine {

/// A native root signature, and the shape of its descriptor tables. Immutable, so any thread may read it.
class GIRootSignatureD3D12 final : public GIRefCounted {
public:
    static constexpr uint32_t kMaxParameters = 32;

    /// Null for more than `kMaxParameters` parameters and when the runtime refuses.
    static GIAutoPtrT<GIRootSignatureD3D12> Create(ID3D12Device& device,
                                                   std::span<const D3D12_ROOT_PARAMETER1> parameters);

    ID3D12RootSignature* Native() const { return m_native.Get(); }

    /// Bit i is set when root parameter i is a table in heaps of that type.
    uint32_t TableMask(D3D12_DESCRIPTOR_HEAP_TYPE type) const { return m_tableMasks[type]; }
    /// Descriptors in the table; 0 for other root parameters.
    uint32_t TableSize(uint32_t rootIndex) const { return m_tableSizes[rootIndex]; }

private:
    GIRootSignatureD3D12() = default;

    ComPtr<ID3D12RootSignature> m_native;
    std::array<uint32_t, D3D12_DESCRIPTOR_HEAP_TYPE_NUM_TYPES> m_tableMasks = {};
    std::array<uint32_t, kMaxParameters> m_tableSizes = {};
};

/// Serialises a version 1.0 or 1.1 description in the 1.0 form, which every runtime takes. `errors` may be null.
HRESULT SerializeRootSignature1_0(const D3D12_VERSIONED_ROOT_SIGNATURE_DESC& desc, ID3DBlob** signature,
                                  ID3DBlob** errors);

}  // namespace Brivant::Graphics::Engine
