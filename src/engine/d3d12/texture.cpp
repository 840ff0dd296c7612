/*
 * Makes Direct3D 12 textures, wraps existing ones and moves texels between them and the CPU.
 * Creation turns the fields into a resource description, makes the resource, gives it a shader
 * view unless it is for readback, and records copies of the initial data. A write map keeps an
 * upload allocation in `m_write` until the unmap records its copy; a read map records the opposite
 * copy into one readback buffer and waits for it. Recorded commands may run after the caller has
 * returned, so they capture their layout by value and hold a counted reference to the texture.
 * Sub-resource numbers and layouts all follow from `m_desc`.
 */
#include "engine/d3d12/texture.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/hresult.h"
#include "engine/d3d12/backend_device.h"

namespace Brivant::Graphics::Engine {
namespace {

constexpr uint32_t kCubeFaces = 6;

// Gives nothing for an unknown kind or format, a sample count of 0, or too many slices or levels.
// A level count of 0 passes through, and Direct3D then makes the full chain.
std::optional<D3D12_RESOURCE_DESC> ResourceDescOf(const BGTextureFields& texture) {
    D3D12_RESOURCE_DESC desc = {
        .Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D,
        .Width = texture.width,
        .Height = texture.height,
        .Format = ToDXGIFormat(texture.format),
        .SampleDesc = {texture.sampleCount, texture.sampleQuality},
    };
    uint32_t depthOrArraySize = texture.arraySize;
    switch (texture.kind) {
        case BGTextureKind::Texture1D:
        case BGTextureKind::Texture1DArray:
            desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE1D;
            desc.Height = 1;
            break;
        case BGTextureKind::Texture2D:
        case BGTextureKind::Texture2DArray: break;
        // A cube gets its six faces whatever `arraySize` says.
        case BGTextureKind::Cube: depthOrArraySize = kCubeFaces; break;
        case BGTextureKind::Texture3D:
            desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE3D;
            depthOrArraySize = texture.depth;
            break;
        default: return std::nullopt;
    }
    // Checked on the 32-bit values, before the casts below could cut off high bits: a depth of
    // 65537 would otherwise turn into 1. The depth of a 3D texture shares the limit on array
    // slices.
    if (desc.Format == DXGI_FORMAT_UNKNOWN || texture.sampleCount == 0 ||
        depthOrArraySize > D3D12_REQ_TEXTURE2D_ARRAY_AXIS_DIMENSION || texture.mipLevels > D3D12_REQ_MIP_LEVELS)
        return std::nullopt;
    desc.DepthOrArraySize = static_cast<UINT16>(depthOrArraySize);
    desc.MipLevels = static_cast<UINT16>(texture.mipLevels);
    return desc;
}

// The depth of a 3D texture shares a field with the array size but adds no sub-resources. A volume
// 32 deep counts as one slice, a 2D array of 32 as 32.
uint32_t SliceCountOf(const D3D12_RESOURCE_DESC& desc) {
    return desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE3D ? 1 : desc.DepthOrArraySize;
}

/// A view of all levels and slices.
D3D12_SHADER_RESOURCE_VIEW_DESC ViewDescOf(const BGTextureFields& texture, const D3D12_RESOURCE_DESC& resource) {
    D3D12_SHADER_RESOURCE_VIEW_DESC view = {.Format = resource.Format,
                                            .Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING};
    const UINT levels = resource.MipLevels;
    switch (texture.kind) {
        case BGTextureKind::Texture1D:
            view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE1D;
            view.Texture1D = {.MipLevels = levels};
            break;
        case BGTextureKind::Texture1DArray:
            view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE1DARRAY;
            view.Texture1DArray = {.MipLevels = levels, .ArraySize = resource.DepthOrArraySize};
            break;
        case BGTextureKind::Texture2D:
            // A multisampled view has no levels to choose, so Direct3D ignores the `Texture2D`
            // record filled in below.
            view.ViewDimension =
                texture.sampleCount > 1 ? D3D12_SRV_DIMENSION_TEXTURE2DMS : D3D12_SRV_DIMENSION_TEXTURE2D;
            view.Texture2D = {.MipLevels = levels};
            break;
        case BGTextureKind::Texture2DArray:
            view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2DARRAY;
            view.Texture2DArray = {.MipLevels = levels, .ArraySize = resource.DepthOrArraySize};
            break;
        case BGTextureKind::Cube:
            view.ViewDimension =
                texture.arraySize > 1 ? D3D12_SRV_DIMENSION_TEXTURECUBEARRAY : D3D12_SRV_DIMENSION_TEXTURECUBE;
            // The cube and cube array records share a union and both begin with the first level
            // and the level count. The zero first face lies where a single cube has its minimum
            // LOD clamp, so that reads as 0 too.
            view.TextureCubeArray = {.MipLevels = levels, .NumCubes = 1};
            break;
        case BGTextureKind::Texture3D:
            view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE3D;
            view.Texture3D = {.MipLevels = levels};
            break;
    }
    return view;
}

// Decides whether a map needs the texels back from the GPU. For a dynamic texture ReadWrite counts
// as a write, and is served from the contents kept on the CPU without waiting.
bool IsRead(BGMapKind kind, GIUsageD3D12 usage) {
    return kind == BGMapKind::Read || (kind == BGMapKind::ReadWrite && usage != GIUsageD3D12::Dynamic);
}

}  // namespace

// State tracking starts at common, so the resource has to be in that state when it is handed in.
// Reading the description back from the resource gives the real level count where 0 was asked for:
// 9 for a 256 x 256 texture.
GITextureD3D12::GITextureD3D12(GIDeviceD3D12& device, ID3D12Resource& resource, GIUsageD3D12 usage)
    : GIResourceD3D12(&resource, D3D12_RESOURCE_STATE_COMMON),
      m_device(device),
      m_usage(usage),
      m_desc(resource.GetDesc()) {}

GITextureD3D12::GITextureD3D12(GIDeviceD3D12& device, GIResourceD3D12& shared)
    : GIResourceD3D12(shared.Holder()),
      m_device(device),
      m_shaderView(shared.ShaderView()),
      m_shaderViewDescriptors(shared.ShaderViewDescriptors()) {
    // A swap chain changes its resource on the recording thread.
    GetDrawThreadQueue().FlushDrawThread();
    // Without a resource the description stays zero. `Map` then finds every sub-resource out of
    // range and returns an empty map.
    if (GetResource())
        m_desc = GetResource()->GetDesc();
}

GIAutoPtrT<GITextureD3D12> GITextureD3D12::Create(GIDeviceD3D12& device, const BGTextureFields& desc,
                                                  std::span<const void* const> data) {
    const std::optional<D3D12_RESOURCE_DESC> resourceDesc = ResourceDescOf(desc);
    // Initial data needs at least one pointer for each slice, though the pointers themselves may
    // be null. An empty span is accepted and leaves the texture without an upload.
    if (!resourceDesc || (!data.empty() && data.size() < SliceCountOf(*resourceDesc)))
        return nullptr;
    const auto resource = CreateCommittedResource(device.Native(), D3D12_HEAP_TYPE_DEFAULT, *resourceDesc,
                                                  D3D12_RESOURCE_STATE_COMMON, L"GITextureD3D12");
    if (!resource)
        return nullptr;

    const GIAutoPtrT<GITextureD3D12> texture = new GITextureD3D12(device, *resource.Get(), ToUsageD3D12(desc.usage));
    // The account goes by the copyable size of one array slice.
    uint64_t sliceBytes = 0;
    device.Native().GetCopyableFootprints(&texture->m_desc, 0, texture->m_desc.MipLevels, 0, nullptr, nullptr, nullptr,
                                          &sliceBytes);
    texture->Holder().bytes.Add(device.ResourceBytes(), sliceBytes);

    // A readback texture gets no shader view, so its handle stays null without that being a
    // failure.
    if (texture->m_usage != GIUsageD3D12::Readback) {
        const D3D12_SHADER_RESOURCE_VIEW_DESC view = ViewDescOf(desc, texture->m_desc);
        texture->m_shaderViewDescriptors = device.CreateShaderView(resource.Get(), &view);
        texture->m_shaderView = FirstOf(texture->m_shaderViewDescriptors);
        if (!texture->m_shaderView.ptr)
            return nullptr;
    }
    return texture->UploadInitialData(desc, data) ? texture : nullptr;
}

GIAutoPtrT<GITextureD3D12> GITextureD3D12::Wrap(GIDeviceD3D12& device, ID3D12Resource& resource) {
    const D3D12_RESOURCE_DESC desc = resource.GetDesc();
    const bool is1D = desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE1D;
    if (!is1D && desc.Dimension != D3D12_RESOURCE_DIMENSION_TEXTURE2D)
        return nullptr;

    const GIAutoPtrT<GITextureD3D12> texture = new GITextureD3D12(device, resource, GIUsageD3D12::Default);
    // The other fields can keep their defaults, because for these two kinds the view takes its
    // format and level count from the resource.
    const D3D12_SHADER_RESOURCE_VIEW_DESC view = ViewDescOf(
        {.kind = is1D ? BGTextureKind::Texture1D : BGTextureKind::Texture2D, .sampleCount = desc.SampleDesc.Count},
        desc);
    texture->m_shaderViewDescriptors = device.CreateShaderView(&resource, &view);
    texture->m_shaderView = FirstOf(texture->m_shaderViewDescriptors);
    return texture->m_shaderView.ptr ? texture : nullptr;
}

// Direct3D works out the footprint from a base offset of 0, so whoever copies adds the offset of
// the buffer memory. Row pitches are multiples of 256: 100 pixels of four bytes give `rowBytes`
// 400 and a `RowPitch` of 512.
GITextureD3D12::Layout GITextureD3D12::LayoutOf(uint32_t subresource) const {
    Layout layout;
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT placed = {};
    m_device.Native().GetCopyableFootprints(&m_desc, subresource, 1, 0, &placed, &layout.rowCount, &layout.rowBytes,
                                            nullptr);
    layout.footprint = placed.Footprint;
    return layout;
}

// The pointers come slice by slice, each with all its given levels. With 12 pointers for a cube,
// `givenLevels` is 2, and level 1 of slice 3 is `data[7]`. Returns false as soon as upload memory
// runs out; uploads recorded before that stay recorded.
bool GITextureD3D12::UploadInitialData(const BGTextureFields& desc, std::span<const void* const> data) {
    const uint32_t slices = SliceCountOf(m_desc);
    const auto givenLevels = static_cast<uint32_t>(data.size() / slices);

    for (uint32_t slice = 0; slice < slices; ++slice) {
        for (uint32_t level = 0; level < std::min<uint32_t>(givenLevels, m_desc.MipLevels); ++level) {
            const auto* source = static_cast<const std::byte*>(data[slice * givenLevels + level]);
            // A null pointer leaves that one sub-resource without initial data.
            if (!source)
                continue;
            // Numbered by the levels that the texture has, not by those given. In a cube with four
            // levels, level 1 of slice 3 is sub-resource 13, even if only two levels were given.
            const uint32_t subresource = slice * m_desc.MipLevels + level;
            const Layout layout = LayoutOf(subresource);
            const GIUploadAllocation upload =
                m_device.Uploads().Allocate(layout.ByteSize(), D3D12_TEXTURE_DATA_PLACEMENT_ALIGNMENT);
            if (!upload)
                return false;

            const size_t rowPitch = std::max(desc.rowPitch >> level, 1u);
            const size_t slicePitch = std::max(desc.slicePitch >> level, 1u);
            for (size_t z = 0; z < layout.footprint.Depth; ++z) {
                // Copied row by row, since source and upload memory may have different row
                // pitches. Only `rowBytes` are read from each row, so a source without padding is
                // not read past its end.
                for (size_t y = 0; y < layout.rowCount; ++y)
                    std::memcpy(&upload.memory[z * layout.SlicePitch() + y * layout.footprint.RowPitch],
                                source + z * slicePitch + y * rowPitch, layout.rowBytes);
            }
            RecordUpload(upload, subresource, layout);
        }
    }
    return true;
}

// The caller must have filled the upload memory, or be done with it, as the copy can run any time
// after this. It has to be recorded before the next flush, for which the allocation is good.
void GITextureD3D12::RecordUpload(const GIUploadAllocation& upload, uint32_t subresource, const Layout& layout) {
    m_device.Record([texture = GIAutoPtrT(this), subresource,
                     source = CopyLocation(upload.buffer, upload.offset, layout.footprint)](GICommandListD3D12& list) {
        list.TransitionResource(*texture, D3D12_RESOURCE_STATE_COPY_DEST);
        list.FlushBarriers();
        // Looked up when the command runs, not when it is recorded, because a shared swap chain
        // may change its resource in between.
        const D3D12_TEXTURE_COPY_LOCATION destination = CopyLocation(texture->GetResource(), subresource);
        list->CopyTextureRegion(&destination, 0, 0, 0, &source, nullptr);
    });
}

// Returns an empty map for a sub-resource out of range and for multisampled textures, whose texels
// cannot be copied to or from a buffer.
BGMappedResource GITextureD3D12::Map(uint32_t subresource, BGMapKind kind, uint32_t, uint32_t byteCount) {
    if (subresource >= m_desc.MipLevels * SliceCountOf(m_desc) || m_desc.SampleDesc.Count > 1)
        return {};
    if (IsRead(kind, m_usage))
        return MapForReading(subresource);
    return MapForWriting(subresource, kind == BGMapKind::Write || kind == BGMapKind::ReadWrite, byteCount);
}

// Only one write map is open at a time: a second one before the unmap takes the place of the first
// in `m_write`, whose copy is then never recorded.
BGMappedResource GITextureD3D12::MapForWriting(uint32_t subresource, bool keepContents, uint32_t byteCount) {
    Layout layout = LayoutOf(subresource);
    const uint64_t wholeSize = layout.ByteSize();
    // A byte count trims the map to the rows it touches, rounded up. With 256 pixels of four bytes
    // a row has 1024 bytes, so 1500 bytes give (1500 + 1023) / 1024 = 2 rows. The copy then leaves
    // the rows below alone. A count of 0 maps everything, and volumes are never trimmed.
    if (byteCount != 0) {
        const uint64_t rowBytes = uint64_t{BytesPerPixel(FromDXGIFormat(m_desc.Format))} * layout.footprint.Width;
        if (rowBytes == 0)
            return {};
        if (const uint64_t rows = (byteCount + rowBytes - 1) / rowBytes;
            rows < layout.rowCount && layout.footprint.Depth == 1)
            layout.footprint.Height = layout.rowCount = static_cast<uint32_t>(rows);
    }

    const GIUploadAllocation upload =
        m_device.Uploads().Allocate(layout.ByteSize(), D3D12_TEXTURE_DATA_PLACEMENT_ALIGNMENT);
    if (!upload)
        return {};
    std::span<std::byte> memory = upload.memory;
    // Cleared for maps that do not keep contents, or the unmap would copy an earlier map's bytes
    // over the new ones.
    m_write.keptContents = {};
    if (keepContents) {
        // Sized for the whole sub-resource even when this map is trimmed, because a later map may
        // ask for more rows. The row pitch is the same in both cases, so each row keeps its place.
        if (!m_writtenContents.Contains(subresource))
            m_writtenContents.Insert(subresource, std::vector<std::byte>(wholeSize));
        m_write.keptContents = memory = std::span(*m_writtenContents.Find(subresource)).first(memory.size());
    }
    m_write.upload.Hold(upload);
    m_write.subresource = subresource;
    m_write.layout = layout;
    return {memory.data(), layout.footprint.RowPitch, layout.SlicePitch()};
}

BGMappedResource GITextureD3D12::MapForReading(uint32_t subresource) {
    if (!m_readbackBuffer) {
        // Level 0 of the first slice is the largest sub-resource, so one buffer serves them all.
        const uint64_t size = LayoutOf(0).ByteSize();
        m_readbackBuffer =
            CreateCommittedResource(m_device.Native(), D3D12_HEAP_TYPE_READBACK, BufferResourceDesc(size),
                                    D3D12_RESOURCE_STATE_COPY_DEST, L"Readback GITextureD3D12");
        if (!m_readbackBuffer)
            return {};
        m_readbackBytes.Add(m_device.ResourceBytes(), size);
    }

    const Layout layout = LayoutOf(subresource);
    // The destination points to the readback buffer without counting it; the captured texture owns
    // the buffer and keeps it alive until the copy has run.
    m_device.Record(
        [texture = GIAutoPtrT(this), subresource,
         destination = CopyLocation(m_readbackBuffer.Get(), 0, layout.footprint)](GICommandListD3D12& list) {
            list.TransitionResource(*texture, D3D12_RESOURCE_STATE_COPY_SOURCE);
            list.FlushBarriers();
            const D3D12_TEXTURE_COPY_LOCATION source = CopyLocation(texture->GetResource(), subresource);
            list->CopyTextureRegion(&destination, 0, 0, 0, &source, nullptr);
        });
    // The buffer may only be mapped once the GPU has written it, so a read map stalls the caller.
    m_device.Finish();

    // After a stop the copy was dropped, and the buffer holds some older picture.
    void* memory = nullptr;
    if (GetDrawThreadQueue().IsStopped() || Failed(m_readbackBuffer->Map(0, nullptr, &memory)))
        return {};
    m_reading = true;
    return {static_cast<std::byte*>(memory), layout.footprint.RowPitch, layout.SlicePitch()};
}

void GITextureD3D12::Unmap(uint32_t) {
    // Tells a read map from a write map. Without the flag, a buffer left from an earlier read
    // would be unmapped after each write.
    if (std::exchange(m_reading, false))
        m_readbackBuffer->Unmap(0, nullptr);
    if (const GIUploadAllocation upload = m_write.upload.Take()) {
        // Has to come before the copy is recorded. Maps that keep nothing have an empty span here,
        // as the caller wrote to the upload memory directly.
        std::ranges::copy(m_write.keptContents, upload.memory.begin());
        RecordUpload(upload, m_write.subresource, m_write.layout);
    }
}

}  // namespace Brivant::Graphics::Engine
