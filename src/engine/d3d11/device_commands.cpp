/*
 * Turns the engine's draw-time requests into calls on one Direct3D 11 context: clears, states,
 * inputs, outputs, draws, maps and copies. Small helpers look up the native object behind an
 * engine wrapper, and a null one either skips the call or is passed on to unbind. Bindings live in
 * the context and carry over from call to call, so a draw uses whatever the setters left there.
 * The saved views are state kept on this side: SaveTargets fills them, RestoreTargets binds them
 * and lets them go, so the two belong in pairs.
 */
#include <algorithm>
#include <array>
#include <bit>
#include <optional>

#include "base/hresult.h"
#include "engine/d3d/translation.h"
#include "engine/d3d11/buffers.h"
#include "engine/d3d11/device.h"
#include "engine/d3d11/targets.h"
#include "engine/d3d11/textures.h"

namespace Brivant::Graphics::Engine {
namespace {

/// Render targets and unordered-access views share these.
constexpr UINT kOutputSlots = D3D11_PS_CS_UAV_REGISTER_COUNT;

// `Holder` names the backend class, and the return type follows from its Native. A null resource
// gives null, with which the setters select a default or unbind.
template <typename Holder>
auto* NativeOf(const BGDeviceResource* resource) {
    return GetOrNull(BackendAs<Holder>(resource), &Holder::Native);
}

ID3D11RenderTargetView* RenderViewOf(const BGTarget* target) {
    return GetOrNull(BackendAs<GIFragmentTargetD3D11>(target), &GIFragmentTargetD3D11::RenderView);
}

ID3D11DepthStencilView* DepthViewOf(const BGZBuffer* zBuffer) {
    return GetOrNull(BackendAs<GIDepthTargetD3D11>(zBuffer), &GIDepthTargetD3D11::DepthView);
}

ID3D11UnorderedAccessView* AccessViewOf(const BGRWBuffer* buffer) {
    return GetOrNull(BackendAs<GIRWBufferD3D11>(buffer), &GIRWBufferD3D11::UnorderedAccessView);
}

/// Null for the kinds of resource that cannot be mapped.
ID3D11Resource* MappableOf(const BGDeviceResource* resource) {
    if (!resource)
        return nullptr;
    switch (resource->GetResourceType()) {
        case BGResourceType::VertexBuffer:
        case BGResourceType::IndexBuffer:
        case BGResourceType::TexBuffer: return GetOrNull(DeviceBufferOf(resource), &GIDeviceBufferD3D11::Native);
        case BGResourceType::Texture: return NativeTextureOf(resource);
        default: return nullptr;
    }
}

// The comparison is made in size_t, before the narrowing. On a 64-bit build a count of 2^32 + 1
// with a limit of 8 gives 8; a cast made first would have given 1.
UINT ClampedCount(size_t count, UINT limit) {
    return static_cast<UINT>(std::min<size_t>(count, limit));
}

/// The description of `resource` as a `Texture`; false when it is none.
template <typename Texture, typename Desc>
bool Describe(ID3D11Resource& resource, Desc& desc) {
    ComPtr<Texture> texture;
    if (Failed(resource.QueryInterface(IID_PPV_ARGS(&texture))))
        return false;
    texture->GetDesc(&desc);
    return true;
}

/// Width, height, depth or slice count, and level count; none for a resource that is not a texture.
std::optional<std::array<UINT, 4>> ExtentOf(ID3D11Resource& resource) {
    D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    resource.GetType(&dimension);
    // The dimension is compared first, so Describe queries only for the kind that is there. Height
    // is fixed at 1 here: a single 256-texel texture with 9 levels gives {256, 1, 1, 9}.
    if (D3D11_TEXTURE1D_DESC desc{};
        dimension == D3D11_RESOURCE_DIMENSION_TEXTURE1D && Describe<ID3D11Texture1D>(resource, desc))
        return std::array{desc.Width, UINT{1}, desc.ArraySize, desc.MipLevels};
    if (D3D11_TEXTURE2D_DESC desc{};
        dimension == D3D11_RESOURCE_DIMENSION_TEXTURE2D && Describe<ID3D11Texture2D>(resource, desc))
        return std::array{desc.Width, desc.Height, desc.ArraySize, desc.MipLevels};
    if (D3D11_TEXTURE3D_DESC desc{};
        dimension == D3D11_RESOURCE_DIMENSION_TEXTURE3D && Describe<ID3D11Texture3D>(resource, desc))
        return std::array{desc.Width, desc.Height, desc.Depth, desc.MipLevels};
    return std::nullopt;
}

}  // namespace

// Clears

void BGDeviceImpl_D3D11::ClearTarget(BGTarget* target, const BGColor& color) {
    if (ID3D11RenderTargetView* view = RenderViewOf(target))
        Context().ClearRenderTargetView(view, color.data());
}

void BGDeviceImpl_D3D11::ClearZBuffer(BGZBuffer* zBuffer, float depth, uint8_t stencil, BGClearFlags flags) {
    const UINT planes = (flags.Has(BGClearFlag::Depth) ? D3D11_CLEAR_DEPTH : 0) |
                        (flags.Has(BGClearFlag::Stencil) ? D3D11_CLEAR_STENCIL : 0);
    if (ID3D11DepthStencilView* view = DepthViewOf(zBuffer))
        Context().ClearDepthStencilView(view, planes, depth, stencil);
}

void BGDeviceImpl_D3D11::ClearRWBuffer(BGRWBuffer* buffer, const std::array<uint32_t, 4>& values, BGClearFlags flags) {
    ID3D11UnorderedAccessView* view = AccessViewOf(buffer);
    if (!view)
        return;
    // The four words are raw bits. With IntegerValues they are taken as integers; otherwise the
    // same bits are read as floats without conversion, so 0x3F800000 clears to 1.0.
    if (flags.Has(BGClearFlag::IntegerValues))
        Context().ClearUnorderedAccessViewUint(view, values.data());
    else
        Context().ClearUnorderedAccessViewFloat(view, std::bit_cast<std::array<float, 4>>(values).data());
}

// States and inputs

void BGDeviceImpl_D3D11::SetBlendState(BGBlendState* state, const BGColor& blendFactor, uint32_t sampleMask) {
    // A null state resets all three settings: the caller's factor and mask are ignored in favour
    // of the defaults.
    if (state)
        Context().OMSetBlendState(NativeOf<GIBlendStateD3D11>(state), blendFactor.data(), sampleMask);
    else
        Context().OMSetBlendState(nullptr, kDefaultBlendFactor.data(), kAllSamples);
}

void BGDeviceImpl_D3D11::SetDepthState(BGDepthState* state, uint32_t stencilReference) {
    // Null selects the runtime's default state, and the reference then becomes 1 whatever the
    // caller passed.
    Context().OMSetDepthStencilState(NativeOf<GIDepthStateD3D11>(state), state ? stencilReference : 1);
}

void BGDeviceImpl_D3D11::SetRasterState(BGRasterState* state) {
    Context().RSSetState(NativeOf<GIRasterStateD3D11>(state));
}

void BGDeviceImpl_D3D11::SetVertexFormat(BGVertexFormat* format) {
    Context().IASetInputLayout(NativeOf<GIVertexFormatD3D11>(format));
}

void BGDeviceImpl_D3D11::SetIndexBuffer(BGIndexBuffer* buffer) {
    if (const GIDeviceBufferD3D11* indices = DeviceBufferOf(buffer)) {
        // The element size decides the format: a stride of 2 means 16-bit indices, and every other
        // stride is taken as 32-bit.
        const DXGI_FORMAT format = indices->Stride() == sizeof(uint16_t) ? DXGI_FORMAT_R16_UINT : DXGI_FORMAT_R32_UINT;
        Context().IASetIndexBuffer(indices->Native(), format, 0);
    } else {
        Context().IASetIndexBuffer(nullptr, DXGI_FORMAT_UNKNOWN, 0);
    }
}

void BGDeviceImpl_D3D11::SetVertexBuffers(std::span<BGVertexBuffer* const> buffers) {
    static constexpr std::array<UINT, kMaxVertexBuffers> kOffsets = {};
    std::array<ID3D11Buffer*, kMaxVertexBuffers> natives = {};
    std::array<UINT, kMaxVertexBuffers> strides = {};
    const UINT count = ClampedCount(buffers.size(), kMaxVertexBuffers);
    for (UINT slot = 0; slot < count; ++slot) {
        // A null entry leaves a null buffer with stride 0, which empties its slot and keeps the
        // others in place: {A, null, B} fills slots 0 and 2.
        if (const GIDeviceBufferD3D11* buffer = DeviceBufferOf(buffers[slot])) {
            natives[slot] = buffer->Native();
            strides[slot] = buffer->Stride();
        }
    }
    // Slots from `count` on are not touched and keep the buffers of earlier calls.
    Context().IASetVertexBuffers(0, count, natives.data(), strides.data(), kOffsets.data());
}

void BGDeviceImpl_D3D11::SetViewport(const Rect4f* viewport) {
    // A refused rectangle leaves the viewport in force as it was.
    if (!IsSettable(viewport))
        return;
    const auto native = ToD3DViewport<D3D11_VIEWPORT>(*viewport);
    Context().RSSetViewports(1, &native);
}

Rect4f BGDeviceImpl_D3D11::GetViewport() const {
    D3D11_VIEWPORT native{};
    // The count tells the runtime how much room there is, so just the first viewport is read. With
    // none set, the result is an empty rectangle at the origin.
    UINT count = 1;
    Context().RSGetViewports(&count, &native);
    // The runtime stores a corner and a size, the engine four edges: a left of 10 and a width of
    // 100 give a right edge of 110.
    return {native.TopLeftX, native.TopLeftY, native.TopLeftX + native.Width, native.TopLeftY + native.Height};
}

void BGDeviceImpl_D3D11::SetScissorRect(const Rect4f* rectangle) {
    if (!IsSettable(rectangle))
        return;
    const RECT native = ToD3DRect(*rectangle);
    Context().RSSetScissorRects(1, &native);
}

Rect4f BGDeviceImpl_D3D11::GetScissorRect() const {
    RECT native{};
    UINT count = 1;
    Context().RSGetScissorRects(&count, &native);
    return PixelBox{native.left, native.top, native.right, native.bottom}.ToRect4f();
}

// Targets

void BGDeviceImpl_D3D11::SetTargets(std::span<BGTarget* const> targets, BGZBuffer* zBuffer,
                                    std::span<BGRWBuffer* const> rwBuffers) {
    // Targets and access views share one row of slots, and targets are served first. Of 8 slots, 3
    // targets leave room for 5 buffers, bound from slot 3 on; what exceeds the room is dropped.
    const UINT targetCount = ClampedCount(targets.size(), kOutputSlots);
    const UINT bufferCount = ClampedCount(rwBuffers.size(), kOutputSlots - targetCount);
    std::array<ID3D11RenderTargetView*, kOutputSlots> renderViews = {};
    std::array<ID3D11UnorderedAccessView*, kOutputSlots> accessViews = {};
    std::ranges::transform(targets.first(targetCount), renderViews.begin(), RenderViewOf);
    std::ranges::transform(rwBuffers.first(bufferCount), accessViews.begin(), AccessViewOf);

    // Also without buffers: this form is certain to unbind those of an earlier pass, which this one may want to read.
    Context().OMSetRenderTargetsAndUnorderedAccessViews(targetCount, renderViews.data(), DepthViewOf(zBuffer),
                                                        targetCount, bufferCount, accessViews.data(), nullptr);
}

void BGDeviceImpl_D3D11::SaveTargets() {
    // The runtime adds a reference to each view it hands out, so the saved ones outlive a change
    // of targets. Access views are asked for from slot 0, so that an index among them is also a
    // slot number.
    Context().OMGetRenderTargetsAndUnorderedAccessViews(kOutputSlots, m_savedRenderViews.Receive(),
                                                        m_savedDepthView.ReleaseAndGetAddressOf(), 0, kOutputSlots,
                                                        m_savedAccessViews.Receive());
}

void BGDeviceImpl_D3D11::RestoreTargets() {
    const UINT targetCount = m_savedRenderViews.EndSlot();
    // The max keeps the unsigned subtraction from wrapping when the access views end before the
    // targets do. With two targets, an end of 0 gives no buffers, and an end of 5 gives three, in
    // slots 2 to 4.
    const UINT bufferCount = std::max(m_savedAccessViews.EndSlot(), targetCount) - targetCount;
    Context().OMSetRenderTargetsAndUnorderedAccessViews(targetCount, m_savedRenderViews.From(0), m_savedDepthView.Get(),
                                                        targetCount, bufferCount, m_savedAccessViews.From(targetCount),
                                                        nullptr);
    // Let go only after the call above, which still reads the saved pointers; by then the context
    // holds references of its own.
    m_savedRenderViews.Clear();
    m_savedAccessViews.Clear();
    m_savedDepthView.Reset();
}

// Draws

BGDrawResult BGDeviceImpl_D3D11::Draw(BGDrawContext*, BGEffect*, const BGPrimInfo* primInfo) {
    // The draw context and the effect are ignored here, so shaders, buffers and targets must be
    // bound before this call.
    if (!primInfo)
        return BGDrawResult::NothingToDraw;
    const BGPrimInfo& draw = *primInfo;
    ID3D11DeviceContext& context = Context();
    context.IASetPrimitiveTopology(ToD3DTopology(draw.topology));
    // A count that is not zero picks the call: 36 indices with 0 instances go to DrawIndexed, with
    // 10 instances to DrawIndexedInstanced. The indexed calls get a base vertex of 0, so
    // startVertex matters only to the other two.
    if (draw.instanceCount != 0 && draw.indexCount != 0)
        context.DrawIndexedInstanced(draw.indexCount, draw.instanceCount, draw.startIndex, 0, draw.startInstance);
    else if (draw.instanceCount != 0)
        context.DrawInstanced(draw.vertexCount, draw.instanceCount, draw.startVertex, draw.startInstance);
    else if (draw.indexCount != 0)
        context.DrawIndexed(draw.indexCount, draw.startIndex, 0);
    else
        context.Draw(draw.vertexCount, draw.startVertex);
    return BGDrawResult::Drawn;
}

bool BGDeviceImpl_D3D11::Dispatch(const BGComputeShaderInfo* info, BGDeviceResource* arguments) {
    if (!info)
        return false;
    const auto [x, y, z] = info->groupCounts;
    if (!arguments) {
        Context().Dispatch(x, y, z);
        return true;
    }
    const BGResourceType type = arguments->GetResourceType();
    const GIDeviceBufferD3D11* buffer = DeviceBufferOf(arguments);
    if (!buffer || (type != BGResourceType::RWBuffer && type != BGResourceType::TexBuffer))
        return false;
    // With an argument buffer, x is no group count but the byte offset at which the three counts
    // are stored; y and z are ignored.
    Context().DispatchIndirect(buffer->Native(), x);
    return true;
}

// Maps and copies

BGMappedResource BGDeviceImpl_D3D11::MapResource(BGDeviceResource* resource, int32_t subresource, BGMapKind kind,
                                                 uint32_t byteOffset, uint32_t byteCount) {
    ID3D11Resource* native = MappableOf(resource);
    const GIDeviceBufferD3D11* buffer = DeviceBufferOf(resource);
    // `buffer` is null for a texture, which switches off both the range check here and the offset
    // below.
    if (!native || (buffer && !buffer->Contains(byteOffset, byteCount)))
        return {};
    D3D11_MAPPED_SUBRESOURCE mapped{};
    // A negative subresource stands for the first: -1 becomes 0. With flags of 0 the call may wait
    // for the GPU to finish with the resource.
    if (Failed(Context().Map(native, std::max(subresource, 0), ToD3DMap(kind), 0, &mapped)))
        return {};
    // Map gives the start of the whole resource, so a buffer's offset is added afterwards: 256
    // yields pData + 256.
    return {static_cast<std::byte*>(mapped.pData) + (buffer ? byteOffset : 0), mapped.RowPitch, mapped.DepthPitch};
}

void BGDeviceImpl_D3D11::UnmapResource(BGDeviceResource* resource, int32_t subresource) {
    // The clamp must match the one in MapResource, or the pair would name different subresources.
    if (ID3D11Resource* native = MappableOf(resource))
        Context().Unmap(native, std::max(subresource, 0));
}

bool BGDeviceImpl_D3D11::CopyResource(BGDeviceResource* destination, uint32_t destinationSubresource,
                                      BGDeviceResource* source, uint32_t sourceSubresource, uint32_t destinationOffset,
                                      uint32_t sourceOffset, uint32_t byteCount) {
    const GIDeviceBufferD3D11* to = DeviceBufferOf(destination);
    const GIDeviceBufferD3D11* from = DeviceBufferOf(source);
    return to && from &&
           CopyBufferRange(Context(), *to, destinationSubresource, *from, sourceSubresource, destinationOffset,
                           sourceOffset, byteCount);
}

bool BGDeviceImpl_D3D11::CopyTexture(BGDeviceResource* destination, uint32_t destinationSubresource,
                                     BGDeviceResource* source, uint32_t sourceSubresource, BGTexelPosition sourceMin,
                                     BGTexelPosition sourceMax, BGTexelPosition destinationPosition) {
    if (destination && destination == source)
        return true;
    ID3D11Resource* to = NativeTextureOf(destination);
    ID3D11Resource* from = NativeTextureOf(source);
    if (!to || !from)
        return false;

    if (destinationSubresource == kWholeResource && sourceSubresource == kWholeResource) {
        // The runtime drops a whole copy between resources of different extents without a word.
        const std::optional<std::array<UINT, 4>> extent = ExtentOf(*to);
        // Two empty optionals compare equal, so the test for a value has to stay. Level counts
        // take part: 256 by 256 with 9 levels does not match the same size with 1.
        if (!extent || extent != ExtentOf(*from))
            return false;
        Context().CopyResource(to, from);
    } else {
        // The far corner is exclusive: (0, 0, 0) to (64, 64, 1) takes 64 by 64 texels. The depth
        // range must be 1 even for a flat texture, as an empty box copies nothing.
        const D3D11_BOX box{sourceMin.x, sourceMin.y, sourceMin.z, sourceMax.x, sourceMax.y, sourceMax.z};
        const auto [x, y, z] = destinationPosition;
        Context().CopySubresourceRegion(to, destinationSubresource, x, y, z, from, sourceSubresource, &box);
    }
    return true;
}

}  // namespace Brivant::Graphics::Engine
