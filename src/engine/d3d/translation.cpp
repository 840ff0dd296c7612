/*
 * Maps the device layer's codes to Direct3D's by one of three ways: a switch where the two sets
 * differ, a plain cast where the numbers agree, and a shift where a run starts at another number.
 * The casts are guarded by range checks, so they depend on the order and values of both
 * enumerations; inserting a code in the middle of a run would silently change the result. The
 * functions hold no state and can be called in any order.
 */
#include "engine/d3d/translation.h"

#include <cmath>
#include <limits>
#include <utility>

namespace Brivant::Graphics::Engine {
namespace {

template <typename Code>
constexpr bool IsBetween(Code code, Code first, Code last) {
    return code >= first && code <= last;
}

/// For the runs of codes that are numbered as Direct3D numbers them.
template <typename Native, typename Code>
constexpr Native SameNumberOr(Native fallback, Code code, Code first, Code last) {
    return IsBetween(code, first, last) ? static_cast<Native>(code) : fallback;
}

/// For a run of codes that starts at `nativeFirst` in Direct3D.
template <typename Native, typename Code>
constexpr Native Renumbered(Code code, Code first, Native nativeFirst) {
    // With a native start of 33, the third code of a run gives 33 + 2 = 35. The caller has to
    // check the range first, as nothing is checked here.
    return static_cast<Native>(static_cast<uint32_t>(nativeFirst) + static_cast<uint32_t>(code) -
                               static_cast<uint32_t>(first));
}

}  // namespace

D3D11_USAGE ToD3DUsage(BGUsage usage) {
    switch (usage) {
        case BGUsage::Dynamic: return D3D11_USAGE_DYNAMIC;
        // Direct3D has one usage for both; they are not told apart after this.
        case BGUsage::Staging:
        case BGUsage::Readback: return D3D11_USAGE_STAGING;
        case BGUsage::Immutable: return D3D11_USAGE_IMMUTABLE;
        default: return D3D11_USAGE_DEFAULT;
    }
}

UINT ToD3DCPUAccess(BGCpuAccess access) {
    switch (access) {
        case BGCpuAccess::Read:
        case BGCpuAccess::ReadWrite: return D3D11_CPU_ACCESS_READ;
        case BGCpuAccess::Write:
        case BGCpuAccess::WriteDiscard:
        case BGCpuAccess::WriteNoOverwrite: return D3D11_CPU_ACCESS_WRITE;
        default: return 0;
    }
}

UINT ToD3DMiscFlags(BGResourceFlags flags) {
    // Flags missing from this table add nothing to the result. A cube texture with generated mips
    // gives 0x4 | 0x1 = 0x5.
    constexpr std::pair<BGResourceFlag, UINT> kMiscFlags[] = {
        {BGResourceFlag::GenerateMips, D3D11_RESOURCE_MISC_GENERATE_MIPS},
        {BGResourceFlag::TextureCube, D3D11_RESOURCE_MISC_TEXTURECUBE},
        {BGResourceFlag::RawViews, D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS},
        {BGResourceFlag::Structured, D3D11_RESOURCE_MISC_BUFFER_STRUCTURED},
        {BGResourceFlag::IndirectArguments, D3D11_RESOURCE_MISC_DRAWINDIRECT_ARGS},
    };
    UINT misc = 0;
    for (const auto& [flag, native] : kMiscFlags) {
        if (flags.Has(flag))
            misc |= native;
    }
    return misc;
}

D3D11_MAP ToD3DMap(BGMapKind kind) {
    return SameNumberOr(D3D11_MAP_WRITE_DISCARD, kind, BGMapKind::Read, BGMapKind::WriteNoOverwrite);
}

D3D11_COMPARISON_FUNC ToD3DComparisonFunc(BGComparison comparison) {
    return SameNumberOr(D3D11_COMPARISON_LESS, comparison, BGComparison::Never, BGComparison::Always);
}

D3D11_STENCIL_OP ToD3DStencilOp(BGStencilOp operation) {
    return SameNumberOr(D3D11_STENCIL_OP_KEEP, operation, BGStencilOp::Keep, BGStencilOp::DecrementWrap);
}

D3D11_BLEND ToD3DBlend(BGBlendFactor factor) {
    using enum BGBlendFactor;
    // Direct3D's blend factors have a gap: the first run ends at 11 and the second starts at 14.
    // Checking each run by itself sends 12 and 13 to the fallback instead of casting them to
    // values that Direct3D does not define.
    return factor < BlendFactor ? SameNumberOr(D3D11_BLEND_ZERO, factor, Zero, SourceAlphaSaturated)
                                : SameNumberOr(D3D11_BLEND_ZERO, factor, BlendFactor, InverseSecondSourceAlpha);
}

D3D11_BLEND_OP ToD3DBlendOp(BGBlendOp operation) {
    return SameNumberOr(D3D11_BLEND_OP_ADD, operation, BGBlendOp::Add, BGBlendOp::Maximum);
}

D3D11_CULL_MODE ToD3DCullMode(BGCullMode mode) {
    return SameNumberOr(D3D11_CULL_NONE, mode, BGCullMode::None, BGCullMode::Back);
}

D3D11_FILTER ToD3DFilter(const BGSamplerStateFields& sampler) {
    // A native filter is a bit field: the mode from bit 7, then two bits each for minification, magnification and mips.
    constexpr uint32_t kModeShift = 7;
    // A larger mode would set bits above the mode's field, so it drops the whole filter to point
    // sampling.
    if (sampler.filterMode > BGFilterMode::Maximum)
        return D3D11_FILTER_MIN_MAG_MIP_POINT;

    uint32_t filter = static_cast<uint32_t>(sampler.filterMode) << kModeShift;
    // One anisotropic side is enough. The native value 0x55 already contains the linear bits, so
    // the two tests below cannot change it.
    if (sampler.minFilter == BGFilter::Anisotropic || sampler.magFilter == BGFilter::Anisotropic)
        filter |= D3D11_FILTER_ANISOTROPIC;
    if (sampler.minFilter == BGFilter::Linear)
        filter |= D3D11_FILTER_MIN_LINEAR_MAG_MIP_POINT;
    // The mip filter has no field of its own here and follows magnification. Linear magnification
    // alone gives 0x05; with linear minification it is 0x10 | 0x05 = 0x15, and mode 1 adds 0x80
    // for 0x95.
    if (sampler.magFilter == BGFilter::Linear)
        filter |= D3D11_FILTER_MIN_POINT_MAG_MIP_LINEAR;
    return static_cast<D3D11_FILTER>(filter);
}

D3D11_TEXTURE_ADDRESS_MODE ToD3DAddressMode(BGAddressMode mode) {
    // Wrap moves to 1, and the modes up to Border follow in order. Anything past Border is
    // clamped.
    return mode <= BGAddressMode::Border ? Renumbered(mode, BGAddressMode::Wrap, D3D11_TEXTURE_ADDRESS_WRAP)
                                         : D3D11_TEXTURE_ADDRESS_CLAMP;
}

D3D_PRIMITIVE_TOPOLOGY ToD3DTopology(BGTopology topology) {
    using enum BGTopology;
    // The adjacency and patch runs start at 10 and 33 in Direct3D, so they are shifted; the basic
    // topologies keep their numbers. A code in none of the three runs ends as undefined.
    if (IsBetween(topology, LineListAdjacency, TriangleStripAdjacency))
        return Renumbered(topology, LineListAdjacency, D3D_PRIMITIVE_TOPOLOGY_LINELIST_ADJ);
    if (IsBetween(topology, PatchList1, PatchList32))
        return Renumbered(topology, PatchList1, D3D_PRIMITIVE_TOPOLOGY_1_CONTROL_POINT_PATCHLIST);
    return SameNumberOr(D3D_PRIMITIVE_TOPOLOGY_UNDEFINED, topology, PointList, TriangleStrip);
}

BGDeviceStatus ToDeviceStatus(HRESULT result) {
    switch (result) {
        case DXGI_ERROR_DEVICE_HUNG: return BGDeviceStatus::Hung;
        case DXGI_ERROR_DEVICE_REMOVED: return BGDeviceStatus::Removed;
        case DXGI_ERROR_DEVICE_RESET: return BGDeviceStatus::Reset;
        case DXGI_ERROR_DRIVER_INTERNAL_ERROR: return BGDeviceStatus::DriverInternalError;
        case DXGI_ERROR_INVALID_CALL: return BGDeviceStatus::InvalidCall;
        // Failures that say nothing about the device, such as running out of memory, also end
        // here, so `Ok` does not mean that the call succeeded.
        default: return BGDeviceStatus::Ok;
    }
}

int32_t TruncateToInt(double value) {
    using Limits = std::numeric_limits<int32_t>;
    // NaN is tested first because clamping would let it through to an undefined conversion. The
    // limits are exact in a double, whereas a float would round the upper one up to 2147483648. So
    // 3e9 gives 2147483647, and -1.9 gives -1.
    return std::isnan(value) ? 0 : static_cast<int32_t>(std::clamp<double>(value, Limits::min(), Limits::max()));
}

RECT ToD3DRect(const Rect4f& rectangle) {
    // Each edge is truncated by itself, so -0.5 becomes 0 and 10.9 becomes 10.
    return {TruncateToInt(rectangle.minX), TruncateToInt(rectangle.minY), TruncateToInt(rectangle.maxX),
            TruncateToInt(rectangle.maxY)};
}

}  // namespace Brivant::Graphics::Engine
