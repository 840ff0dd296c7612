/*
 * Clears, state binding, draws, maps and copies, nearly all done by handing lambdas to the
 * back-end device's Record, which plays them on a command list. What a pipeline is built from
 * (blend, depth, raster, vertex format, programs, target formats, topology) only collects in
 * m_pipelineDesc until Draw turns it into a pipeline; the remaining state goes into commands at
 * once. The lambdas hold counted pointers to their resources, so a caller may release its own
 * after the call. Clears, copies and target binding flush the barriers they ask for, while index
 * and vertex buffer binding leave theirs pending for Draw.
 */
#include "engine/d3d12/device.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>

#include "engine/d3d/translation.h"
#include "engine/d3d12/buffers.h"
#include "engine/d3d12/shader_effect.h"
#include "engine/d3d12/targets.h"
#include "engine/d3d12/texture.h"

namespace Brivant::Graphics::Engine {
namespace {

/// The back-end object of a resource that this device made, held for a recorded command. Null for null.
template <typename Backend, typename Interface>
GIAutoPtrT<Backend> Hold(const BGResourceWrapper<Interface>* resource) {
    // The cast is unchecked, so the caller must name the type that this device really put behind
    // the wrapper; colour targets and z-buffers, for instance, both hold a GITargetD3D12.
    return resource ? static_cast<Backend*>(resource->Backend()) : nullptr;
}

// Gives null for a buffer, so CopyTexture turns buffers away with the same test that catches a
// missing back end.
GIResourceD3D12* TextureOrTarget(const BGDeviceResource* resource) {
    return BackendAs<GIDeviceBufferD3D12>(resource) ? nullptr : BackendAs(resource);
}

// Runs inside a recorded command. Both transitions are requested before the one flush, so they can
// go out together, and the copy must come after it. The two resources must differ, since one
// cannot be copy source and copy destination at once; the callers rule that out beforehand.
void PrepareCopy(GICommandListD3D12& list, GIResourceD3D12& destination, GIResourceD3D12& source) {
    list.TransitionResource(source, D3D12_RESOURCE_STATE_COPY_SOURCE);
    list.TransitionResource(destination, D3D12_RESOURCE_STATE_COPY_DEST);
    list.FlushBarriers();
}

void RecordWholeCopy(GIDeviceD3D12& device, GIAutoPtrT<GIResourceD3D12> destination,
                     GIAutoPtrT<GIResourceD3D12> source) {
    // The pointers are captured by value and keep both objects alive until the command has run.
    // GetResource is called inside because a swap chain's resource is only settled on the
    // recording thread. CopyResource needs matching sizes, which the callers compare first.
    device.Record([destination, source](GICommandListD3D12& list) {
        PrepareCopy(list, *destination, *source);
        list->CopyResource(destination->GetResource(), source->GetResource());
    });
}

/// Width, height, depth or slice count, and level count; none without a resource. A swap chain's resource changes on
/// the recording thread, but all its buffers have the extent that the chain describes.
std::optional<std::array<uint64_t, 4>> ExtentOf(const GIResourceD3D12& resource) {
    if (const auto* chain = dynamic_cast<const GISwapChainD3D12*>(&resource)) {
        const BGTargetFields fields = chain->Describe();
        return std::array<uint64_t, 4>{fields.width, fields.height, 1, 1};
    }
    if (!resource.GetResource())
        return std::nullopt;
    // All four numbers take part in the comparison: a 256 by 256 texture with 9 levels does not
    // match one of the same size with a single level, as a whole copy covers all sub-resources.
    const D3D12_RESOURCE_DESC desc = resource.GetResource()->GetDesc();
    return std::array<uint64_t, 4>{desc.Width, desc.Height, desc.DepthOrArraySize, desc.MipLevels};
}

/// A target knows its own: a swap chain's resource changes on the recording thread.
UINT SampleCountOf(const GIResourceD3D12& resource) {
    if (const auto* target = dynamic_cast<const GITargetD3D12*>(&resource))
        return target->SampleCount();
    // Without a resource the answer is 1, which sends the copy down the single-sampled path, where
    // the extent or box check then refuses it.
    return resource.GetResource() ? resource.GetResource()->GetDesc().SampleDesc.Count : 1;
}

/// A multisampled picture goes into a single-sampled target, such as a swap chain's buffer, as the mean of each
/// pixel's samples: the runtime copies only between equal counts.
void RecordResolve(GIDeviceD3D12& device, GIAutoPtrT<GIResourceD3D12> destination, GIAutoPtrT<GIResourceD3D12> source) {
    device.Record([destination, source](GICommandListD3D12& list) {
        list.TransitionResource(*source, D3D12_RESOURCE_STATE_RESOLVE_SOURCE);
        list.TransitionResource(*destination, D3D12_RESOURCE_STATE_RESOLVE_DEST);
        list.FlushBarriers();
        // The device layer makes its textures and targets, and a swap chain its buffers, in typed formats.
        ID3D12Resource* to = destination->GetResource();
        // Only sub-resource 0 is resolved, into sub-resource 0. A multisampled texture has a
        // single mip level, so this covers the full width and height of its first slice.
        list->ResolveSubresource(to, 0, source->GetResource(), 0, to->GetDesc().Format);
    });
}

/// Whether a box of `size` texels put at `corner` lies within one sub-resource, and never without a resource (a swap
/// chain whose buffers could not be fetched has none). The runtime checks no region copy, and one that reaches past
/// either end reads or writes memory that is not the texture's.
bool LiesWithin(ID3D12Resource* resource, UINT subresource, const BGTexelPosition& corner,
                const BGTexelPosition& size) {
    if (!resource)
        return false;
    const D3D12_RESOURCE_DESC desc = resource->GetDesc();
    // Sub-resources are numbered level first, then slice, so the remainder is the level: with 5
    // levels, sub-resource 7 is level 2 of slice 1, and a width of 256 becomes 64 there. The lower
    // bound of 1 keeps the division defined.
    const UINT level = subresource % std::max<UINT>(desc.MipLevels, 1);
    // Each halving stops at one texel: a width of 4 at level 3 shifts down to 0 but is really 1.
    const uint64_t width = std::max<uint64_t>(desc.Width >> level, 1);
    const uint64_t height = std::max<uint64_t>(desc.Height >> level, 1);
    // Only a 3D texture has depth within a sub-resource, and it shrinks with the level. The slices
    // of an array are sub-resources of their own, so there a box must be exactly one deep at z 0.
    const uint64_t depth = desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE3D
                               ? std::max<uint64_t>(desc.DepthOrArraySize >> level, 1)
                               : 1;
    // The sums are taken in 64 bits so that they cannot wrap: a corner at 4294967295 with a size
    // of 2 gives 4294967297, which fails, where 32 bits would give 1 and pass.
    return uint64_t{corner.x} + size.x <= width && uint64_t{corner.y} + size.y <= height &&
           uint64_t{corner.z} + size.z <= depth;
}

}  // namespace

void BGDeviceImpl_D3D12::ClearTarget(BGTarget* target, const BGColor& color) {
    if (const auto backend = Hold<GITargetD3D12>(target)) {
        m_backend->Record([backend, color](GICommandListD3D12& list) {
            // The clear requires the render-target state, so the barrier has to be flushed before
            // it. Zero rectangles mean that the whole view is cleared.
            list.TransitionResource(*backend, D3D12_RESOURCE_STATE_RENDER_TARGET);
            list.FlushBarriers();
            list->ClearRenderTargetView(backend->View(), color.data(), 0, nullptr);
        });
    }
}

void BGDeviceImpl_D3D12::ClearZBuffer(BGZBuffer* zBuffer, float depth, uint8_t stencil, BGClearFlags flags) {
    // The flag values are cast straight to Direct3D's below, which holds only while the two
    // enumerations agree.
    static_assert(UINT(BGClearFlag::Depth) == D3D12_CLEAR_FLAG_DEPTH &&
                  UINT(BGClearFlag::Stencil) == D3D12_CLEAR_FLAG_STENCIL);
    // Drops flags that mean nothing for a depth buffer, such as IntegerValues. If neither plane
    // remains, no command is recorded.
    const BGClearFlags planes = flags & (BGClearFlag::Depth | BGClearFlag::Stencil);
    if (const auto backend = Hold<GITargetD3D12>(zBuffer); backend && planes.Any()) {
        m_backend->Record([=](GICommandListD3D12& list) {
            list.TransitionResource(*backend, D3D12_RESOURCE_STATE_DEPTH_WRITE);
            list.FlushBarriers();
            list->ClearDepthStencilView(backend->View(), D3D12_CLEAR_FLAGS(planes.Value()), depth, stencil, 0, nullptr);
        });
    }
}

void BGDeviceImpl_D3D12::ClearRWBuffer(BGRWBuffer* buffer, const std::array<uint32_t, 4>& values, BGClearFlags flags) {
    const auto backend = Hold<GIRWBufferD3D12>(buffer);
    if (!backend)
        return;
    // The device is captured as a plain pointer, so the command does not prolong its life; the
    // buffer is held by a counted one.
    m_backend->Record([device = m_backend.Get(), backend, values, flags](GICommandListD3D12& list) {
        list.TransitionResource(*backend, D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
        list.FlushBarriers();
        const D3D12_CPU_DESCRIPTOR_HANDLE view = backend->RawAccessView();
        // Direct3D 12 wants the same view twice for this clear: a CPU handle from a heap that
        // shaders cannot see, and a GPU handle from the visible heap. A zero handle means there is
        // no visible copy, and the clear is skipped.
        const D3D12_GPU_DESCRIPTOR_HANDLE visibleView = device->ViewHeap().CopyDescriptor(list, view);
        if (!visibleView.ptr)
            return;
        // The four values are raw 32-bit patterns. With IntegerValues they are written as
        // integers; otherwise the same bits are read as floats, so 0x3F800000 clears to 1.0.
        if (flags.Has(BGClearFlag::IntegerValues))
            list->ClearUnorderedAccessViewUint(visibleView, view, backend->GetResource(), values.data(), 0, nullptr);
        else
            list->ClearUnorderedAccessViewFloat(visibleView, view, backend->GetResource(),
                                                std::bit_cast<BGColor>(values).data(), 0, nullptr);
    });
}

// Records nothing: Draw hands this pipeline to the cache along with the description. It stays in
// force until the next call, and null removes it.
void BGDeviceImpl_D3D12::SetPipelineState(BGPipelineState* pipeline) {
    m_namedPipeline = Hold<GIPipelineStateD3D12>(pipeline);
}

// The state and sample mask belong to the pipeline, but the blend factor is command-list state and
// is recorded. For a null state the arguments are ignored in favour of all samples and the default
// factor, so nothing of an earlier binding lingers.
void BGDeviceImpl_D3D12::SetBlendState(BGBlendState* state, const BGColor& blendFactor, uint32_t sampleMask) {
    m_pipelineDesc.SetBlendState(Hold<GIBlendStateD3D12>(state), state ? sampleMask : kAllSamples);
    m_backend->Record([factor = state ? blendFactor : kDefaultBlendFactor](GICommandListD3D12& list) {
        list->OMSetBlendFactor(factor.data());
    });
}

// Split like the blend state: the description takes the state, the command list the stencil
// reference. A null state sets the reference to 1, whatever was passed.
void BGDeviceImpl_D3D12::SetDepthState(BGDepthState* state, uint32_t stencilReference) {
    m_pipelineDesc.SetDepthState(Hold<GIDepthStateD3D12>(state));
    m_backend->Record(
        [reference = state ? stencilReference : 1](GICommandListD3D12& list) { list->OMSetStencilRef(reference); });
}

void BGDeviceImpl_D3D12::SetRasterState(BGRasterState* state) {
    m_pipelineDesc.SetRasterState(Hold<GIRasterStateD3D12>(state));
}

void BGDeviceImpl_D3D12::SetVertexFormat(BGVertexFormat* format) {
    m_pipelineDesc.SetVertexFormat(Hold<GIVertexFormatD3D12>(format));
}

// Null unbinds the index buffer. The view is passed by address, which stays valid because the
// lambda holds the buffer while it runs. The transition is only requested here; Draw flushes it.
void BGDeviceImpl_D3D12::SetIndexBuffer(BGIndexBuffer* buffer) {
    m_backend->Record([backend = Hold<GIIndexBufferD3D12>(buffer)](GICommandListD3D12& list) {
        if (backend)
            list.TransitionResource(*backend, D3D12_RESOURCE_STATE_INDEX_BUFFER);
        list->IASetIndexBuffer(backend ? &backend->View() : nullptr);
    });
}

void BGDeviceImpl_D3D12::SetVertexBuffers(std::span<BGVertexBuffer* const> buffers) {
    // A null entry leaves whatever that slot held before, and entries from kMaxVertexBuffers on
    // are ignored. As with the index buffer, the transitions wait for Draw's flush.
    for (UINT slot = 0; slot < std::min<size_t>(buffers.size(), kMaxVertexBuffers); ++slot) {
        if (const auto backend = Hold<GIVertexBufferD3D12>(buffers[slot])) {
            m_backend->Record([backend, slot](GICommandListD3D12& list) {
                list.TransitionResource(*backend, D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER);
                list->IASetVertexBuffers(slot, 1, &backend->View());
            });
        }
    }
}

void BGDeviceImpl_D3D12::SetViewport(const Rect4f* viewport) {
    constexpr float kEmptyBeyond = 1e30f;
    if (!viewport) {
        // Only the remembered rectangle is reset. Nothing is recorded, so the command list keeps
        // the viewport it had.
        m_viewport = {};
    } else if (!(viewport->minX > kEmptyBeyond && viewport->maxX < -kEmptyBeyond)) {
        m_viewport = *viewport;
        m_backend->Record([native = ToD3DViewport<D3D12_VIEWPORT>(*viewport)](GICommandListD3D12& list) {
            list->RSSetViewports(1, &native);
        });
    }
}

void BGDeviceImpl_D3D12::SetScissorRect(const Rect4f* rectangle) {
    // Remembered even if it is not settable, so GetScissorRect returns the last request while the
    // command list may still use an earlier rectangle.
    m_scissorRect = rectangle ? *rectangle : Rect4f{};
    if (IsSettable(rectangle))
        m_backend->Record(
            [native = ToD3DRect(*rectangle)](GICommandListD3D12& list) { list->RSSetScissorRects(1, &native); });
}

void BGDeviceImpl_D3D12::SetTargets(std::span<BGTarget* const> targets, BGZBuffer* zBuffer,
                                    std::span<BGRWBuffer* const>) {
    // With an empty span and no depth buffer the previous targets stay bound. A span of null
    // entries does not stop here: it binds zero colour targets.
    if (targets.empty() && !zBuffer)
        return;

    // Empty slots at the end only make room for Direct3D 11's read-write buffers, and no pipeline lists them.
    std::array<GIAutoPtrT<GITargetD3D12>, kMaxRenderTargets> colors;
    std::array<DXGI_FORMAT, kMaxRenderTargets> formats = {};
    UINT count = 0;
    UINT sampleCount = 0;
    for (UINT slot = 0; slot < std::min<size_t>(targets.size(), kMaxRenderTargets); ++slot) {
        colors[slot] = Hold<GITargetD3D12>(targets[slot]);
        if (colors[slot]) {
            formats[slot] = colors[slot]->Format();
            // Ends up one past the last filled slot: for A, null, B, null it is 3. The trailing
            // null is dropped, while the one between A and B is a gap that needs a null view.
            count = slot + 1;
            // The first colour target with a non-zero count decides; the depth buffer is asked
            // only if none did.
            sampleCount = sampleCount ? sampleCount : colors[slot]->SampleCount();
        }
    }
    const auto depth = Hold<GITargetD3D12>(zBuffer);
    if (depth && !sampleCount)
        sampleCount = depth->SampleCount();
    // Among the first `count` formats, an unknown one marks a gap. A null view is fetched only
    // then, because each handle passed to OMSetRenderTargets must be a valid descriptor.
    const bool hasGap = std::ranges::count(std::span(formats).first(count), DXGI_FORMAT_UNKNOWN) != 0;
    const D3D12_CPU_DESCRIPTOR_HANDLE nullView = hasGap ? m_backend->NullRenderView() : D3D12_CPU_DESCRIPTOR_HANDLE{};
    // The description changes now, on the calling thread, while the binding itself is recorded.
    // Both use the same `count`, so pipeline and bound targets agree for the next draw.
    m_pipelineDesc.SetTargetFormats(std::span(formats).first(count), depth ? depth->Format() : DXGI_FORMAT_UNKNOWN,
                                    sampleCount);

    m_backend->Record([colors = std::move(colors), count, depth, nullView](GICommandListD3D12& list) {
        std::array<D3D12_CPU_DESCRIPTOR_HANDLE, kMaxRenderTargets> views = {};
        for (UINT slot = 0; slot < count; ++slot) {
            views[slot] = colors[slot] ? colors[slot]->View() : nullView;
            if (colors[slot])
                list.TransitionResource(*colors[slot], D3D12_RESOURCE_STATE_RENDER_TARGET);
        }
        D3D12_CPU_DESCRIPTOR_HANDLE depthView = {};
        if (depth) {
            depthView = depth->View();
            list.TransitionResource(*depth, D3D12_RESOURCE_STATE_DEPTH_WRITE);
        }
        list.FlushBarriers();
        // FALSE says that the views are separate handles in an array, not the start of one
        // contiguous descriptor range.
        list->OMSetRenderTargets(count, views.data(), FALSE, depth ? &depthView : nullptr);
    });
}

void BGDeviceImpl_D3D12::BeginEffect(BGDrawContext* context, BGEffect* effect) {
    const auto backend = Hold<GIShaderEffectD3D12>(effect);
    if (backend)
        backend->Begin(context);
    // A null effect sets empty programs, so the next draw cannot pick up those of the previous
    // effect.
    m_pipelineDesc.SetPrograms(backend ? backend->Programs() : GIProgramsD3D12{});
}

BGDrawResult BGDeviceImpl_D3D12::Draw(BGDrawContext*, BGEffect*, const BGPrimInfo* primInfo) {
    if (!primInfo)
        return BGDrawResult::NothingToDraw;

    const D3D_PRIMITIVE_TOPOLOGY topology = ToD3DTopology(primInfo->topology);
    // The topology is needed twice: the pipeline is built for a kind of primitive, and the command
    // list must also be told the exact topology, which the lambda below does.
    m_pipelineDesc.SetTopology(topology);
    // Chosen on the calling thread from the description as it stands now, so binding calls made
    // after this draw cannot alter it. Without a pipeline, no draw is recorded.
    ComPtr<ID3D12PipelineState> pipeline = m_pipelines.Choose(m_pipelineDesc, m_namedPipeline);
    if (!pipeline)
        return BGDrawResult::NothingToDraw;

    // A non-zero index count selects an indexed draw: 36 indices from index 12 with an instance
    // count of 0 become DrawIndexedInstanced(36, 1, 12, 0, startInstance). The base vertex is 0 in
    // that case, so startVertex is not used.
    const bool indexed = primInfo->indexCount != 0;
    const UINT count = indexed ? primInfo->indexCount : primInfo->vertexCount;
    const UINT start = indexed ? primInfo->startIndex : primInfo->startVertex;
    const UINT instances = std::max(primInfo->instanceCount, 1u);
    const UINT startInstance = primInfo->startInstance;
    m_backend->Record([=, pipeline = std::move(pipeline)](GICommandListD3D12& list) {
        // The lambda's own reference ends with the lambda, but the GPU runs the list later and
        // Direct3D 12 does not keep a pipeline alive for it.
        list.KeepAlive(pipeline.Get());
        list->SetPipelineState(pipeline.Get());
        list->IASetPrimitiveTopology(topology);
        // Issues the transitions that SetIndexBuffer and SetVertexBuffers left pending; the draw
        // must not read those buffers before.
        list.FlushBarriers();
        if (indexed)
            list->DrawIndexedInstanced(count, instances, start, 0, startInstance);
        else
            list->DrawInstanced(count, instances, start, startInstance);
    });
    return BGDrawResult::Drawn;
}

BGMappedResource BGDeviceImpl_D3D12::MapResource(BGDeviceResource* resource, int32_t subresource, BGMapKind kind,
                                                 uint32_t byteOffset, uint32_t byteCount) {
    GIResourceD3D12* backend = BackendAs(resource);
    // A negative sub-resource counts as 0, and UnmapResource clamps the same way, so a map and its
    // unmap reach the same one. A resource without a back end yields an empty mapping.
    return backend ? backend->Map(std::max(subresource, 0), kind, byteOffset, byteCount) : BGMappedResource{};
}

void BGDeviceImpl_D3D12::UnmapResource(BGDeviceResource* resource, int32_t subresource) {
    if (GIResourceD3D12* backend = BackendAs(resource))
        backend->Unmap(std::max(subresource, 0));
}

bool BGDeviceImpl_D3D12::CopyResource(BGDeviceResource* destination, uint32_t destinationSubresource,
                                      BGDeviceResource* source, uint32_t sourceSubresource, uint32_t destinationOffset,
                                      uint32_t sourceOffset, uint32_t byteCount) {
    const GIAutoPtrT<GIDeviceBufferD3D12> to = BackendAs<GIDeviceBufferD3D12>(destination);
    const GIAutoPtrT<GIDeviceBufferD3D12> from = BackendAs<GIDeviceBufferD3D12>(source);
    // Widened to 64 bits so that offset plus count cannot wrap past the check. It applies to whole
    // copies too, although those do not otherwise use the offset and count.
    if (!to || !from || uint64_t{destinationOffset} + byteCount > to->ByteSize())
        return false;

    // Here a copy that the runtime refuses costs the whole command list, so these are refused first.
    const bool whole = destinationSubresource == kWholeResource && sourceSubresource == kWholeResource;
    const bool fits =
        whole ? to->ByteSize() == from->ByteSize() : uint64_t{sourceOffset} + byteCount <= from->ByteSize();
    // Two different wrappers can share one holder, so comparing the wrappers would not reveal a
    // copy of a resource onto itself.
    if (!fits || &to->Holder() == &from->Holder() || from->Holder().rule == GIStateRule::Fixed)
        return false;

    if (whole) {
        // A whole copy needs equal byte sizes, checked above. A region of zero bytes records
        // nothing and still counts as success.
        RecordWholeCopy(*m_backend, to, from);
    } else if (byteCount != 0) {
        m_backend->Record([=](GICommandListD3D12& list) {
            PrepareCopy(list, *to, *from);
            list->CopyBufferRegion(to->GetResource(), destinationOffset, from->GetResource(), sourceOffset, byteCount);
        });
    }
    return true;
}

bool BGDeviceImpl_D3D12::CopyTexture(BGDeviceResource* destination, uint32_t destinationSubresource,
                                     BGDeviceResource* source, uint32_t sourceSubresource, BGTexelPosition sourceMin,
                                     BGTexelPosition sourceMax, BGTexelPosition destinationPosition) {
    // Copying a resource onto itself changes nothing and is reported as success, here and for two
    // wrappers with one holder below; CopyResource returns false for a shared holder.
    if (destination == source)
        return true;
    const GIAutoPtrT<GIResourceD3D12> to = TextureOrTarget(destination);
    const GIAutoPtrT<GIResourceD3D12> from = TextureOrTarget(source);
    if (!to || !from)
        return false;
    if (&to->Holder() == &from->Holder())
        return true;

    const bool whole = destinationSubresource == kWholeResource && sourceSubresource == kWholeResource;
    // As the buffer copy does, a whole copy between resources of different extents is refused: Direct3D 12 leaves it
    // undefined (here it copies the overlap), where Direct3D 11's runtime drops it.
    if (whole) {
        const std::optional<std::array<uint64_t, 4>> extent = ExtentOf(*to);
        // The first test is needed because two empty optionals compare equal: without it, two
        // textures that both lack a resource would pass as matching.
        if (!extent || extent != ExtentOf(*from))
            return false;
    }
    // Must hold on all three axes before the box's size is computed, since the unsigned
    // subtraction would wrap for an inverted box. For single-sampled textures an empty box copies
    // nothing and succeeds.
    const bool hasBox = sourceMin.x < sourceMax.x && sourceMin.y < sourceMax.y && sourceMin.z < sourceMax.z;
    const UINT toSamples = SampleCountOf(*to);
    const UINT fromSamples = SampleCountOf(*from);
    GIAutoPtrT<GIResourceD3D12> boxSource = from;
    // Here a copy that the runtime refuses costs the whole command list: a multisampled resource is copied only whole
    // into one of its own count, or resolved into a single-sampled one; a part of it goes through a resolved copy.
    if (toSamples > 1 || fromSamples > 1) {
        // Allows 4 samples to 4, or 4 to 1 by resolving; refuses 1 to 4 and 8 to 4.
        if (toSamples != fromSamples && toSamples != 1)
            return false;
        if (whole) {
            if (toSamples == 1)
                RecordResolve(*m_backend, to, from);
            else
                RecordWholeCopy(*m_backend, to, from);
            return true;
        }
        // RecordResolve handles only sub-resource 0 into a single-sampled texture, so a partial
        // copy is limited to that.
        if (toSamples != 1 || sourceSubresource != 0 || !hasBox)
            return false;
        const D3D12_RESOURCE_DESC sourceDesc = from->GetResource()->GetDesc();
        // The intermediate texture has the full size of the source, so the caller's box keeps its
        // coordinates and can be cut from it unchanged.
        BGTextureFields resolved;
        resolved.format = FromDXGIFormat(sourceDesc.Format);
        resolved.width = static_cast<uint32_t>(sourceDesc.Width);
        resolved.height = sourceDesc.Height;
        resolved.depth = 1;
        boxSource = GITextureD3D12::Create(*m_backend, resolved, {});
        if (!boxSource)
            return false;
        // Recorded before the region copy below, which reads the result.
        RecordResolve(*m_backend, boxSource, from);
    }
    if (whole) {
        RecordWholeCopy(*m_backend, to, from);
    } else if (hasBox) {
        m_backend->Record([=](GICommandListD3D12& list) {
            // As Direct3D 11's runtime does, a box that does not fit copies nothing. A swap chain's resource is only
            // known here, on the recording thread.
            const BGTexelPosition size = {sourceMax.x - sourceMin.x, sourceMax.y - sourceMin.y,
                                          sourceMax.z - sourceMin.z};
            if (!LiesWithin(boxSource->GetResource(), sourceSubresource, sourceMin, size) ||
                !LiesWithin(to->GetResource(), destinationSubresource, destinationPosition, size))
                return;
            // Reached only when both ends fit, so a dropped box causes no transitions either.
            PrepareCopy(list, *to, *boxSource);
            const D3D12_TEXTURE_COPY_LOCATION toLocation = CopyLocation(to->GetResource(), destinationSubresource);
            const D3D12_TEXTURE_COPY_LOCATION fromLocation = CopyLocation(boxSource->GetResource(), sourceSubresource);
            // The far corner is exclusive: from 0 to 64 copies 64 texels, which matches the size
            // computed above.
            const D3D12_BOX box = {sourceMin.x, sourceMin.y, sourceMin.z, sourceMax.x, sourceMax.y, sourceMax.z};
            list->CopyTextureRegion(&toLocation, destinationPosition.x, destinationPosition.y, destinationPosition.z,
                                    &fromLocation, &box);
        });
    }
    // Says that the copy was accepted, not that texels moved: whether a box fits is found out only
    // when the command runs.
    return true;
}

}  // namespace Brivant::Graphics::Engine
