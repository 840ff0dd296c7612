/*
 * Turns a DrawCall into commands on the open list of a CommandStream. CreateProgram lays out a
 * root signature with constant buffers first and descriptor tables after them, and Draw and
 * BindTables number their root arguments by that same order. Draw finds or builds the pipeline,
 * uploads the constants, has targets and textures put into the right state, then sets the state,
 * binds the tables and records the draw. Constants and descriptors live in pages stamped with the
 * fence of their last use, and a page is refilled only after that fence has completed. A step that
 * fails drops the draw, with no error passed to the caller.
 */
#include "draw_d3d12.h"

#include <algorithm>
#include <cstring>

#include "../blend_factors.h"
#include "../native_sampler.h"

namespace QRN::Devices {
namespace {

using Microsoft::WRL::ComPtr;

/// Constant-buffer views start at multiples of this.
constexpr uint64_t kConstantAlignment = D3D12_CONSTANT_BUFFER_DATA_PLACEMENT_ALIGNMENT;
// The largest single upload as well, since a buffer is never split over pages. With starts 256
// bytes apart, a page takes at most 1024 constant buffers.
constexpr uint64_t kUploadPageBytes = 256 * 1024;
constexpr uint32_t kViewsPerPage = 4096;
// Direct3D 12 allows no more than 2048 samplers in a heap that shaders see, so this cannot grow as
// freely as the number of views.
constexpr uint32_t kSamplersPerPage = 1024;
/// Without scissoring the rasteriser still clips to a box: one that covers any target.
constexpr D3D12_RECT kNoScissor = {0, 0, D3D12_REQ_TEXTURE2D_U_OR_V_DIMENSION, D3D12_REQ_TEXTURE2D_U_OR_V_DIMENSION};

// What CreateProgram leaves for later draws. The bytecode is kept because pipelines are built only
// when a draw first needs them; `rootBuffers` and `tables` together describe the root parameters
// in order. If buffer 0 is read by the vertex and pixel stages and buffer 1 by the pixel stage,
// `rootBuffers` is {0, 0, 1} and the first table is root parameter 3.
struct ProgramD3D12 final : NativeProgram {
    std::vector<std::byte> vertex;
    std::vector<std::byte> geometry;
    std::vector<std::byte> pixel;
    ComPtr<ID3D12RootSignature> rootSignature;
    std::vector<std::size_t> rootBuffers;  ///< For each root parameter, the constant buffer it shows, by index.
    /// The descriptor tables, whose root parameters follow the buffers'.
    struct Table {
        uint32_t stage = 0;
        bool samplers = false;
        uint32_t count = 0;  ///< Registers from 0.
    };
    std::vector<Table> tables;
    uint32_t colorTargets = kEveryColorTarget;  ///< Those that the pixel stage writes.
};

/// The registers from 0 that a stage reads of textures or samplers; 0 when it reads none.
uint32_t RegistersIn(const std::vector<ResourceBinding>& bindings, uint32_t stage) {
    // A negative slot means that the stage does not read the binding, so starting at -1 gives 0
    // when none is read. Slots 0 and 3 give 4: the gap at 1 and 2 belongs to the table too, and
    // BindTables fills it with defaults.
    int32_t highest = -1;
    for (const ResourceBinding& binding : bindings)
        highest = std::max(highest, binding.slots[stage]);
    return static_cast<uint32_t>(highest + 1);
}

PFN_D3D12_SERIALIZE_ROOT_SIGNATURE SerializeEntryPoint() {
    // Loaded from the system directory at the first call and held for the life of the process. A
    // failed load is remembered as well: later calls return null without trying again, and
    // CreateProgram then fails.
    static const HMODULE runtime = LoadLibraryExW(L"d3d12.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    void* entryPoint =
        runtime ? reinterpret_cast<void*>(GetProcAddress(runtime, "D3D12SerializeRootSignature")) : nullptr;
    return reinterpret_cast<PFN_D3D12_SERIALIZE_ROOT_SIGNATURE>(entryPoint);
}

/// `colorTargets` are those that the program writes; the others are kept as they are.
D3D12_BLEND_DESC ToNative(const BlendDesc& desc, uint32_t colorTargets) {
    const AlphaFactors alpha = AlphaFactorsOf(desc);
    D3D12_BLEND_DESC native{};
    // The casts need the source enums to share Direct3D 12's numbering. While
    // IndependentBlendEnable stays FALSE, this first entry governs the other targets too.
    native.RenderTarget[0] = {desc.enabled,
                              FALSE,
                              static_cast<D3D12_BLEND>(desc.source),
                              static_cast<D3D12_BLEND>(desc.destination),
                              D3D12_BLEND_OP_ADD,
                              static_cast<D3D12_BLEND>(alpha.source),
                              static_cast<D3D12_BLEND>(alpha.destination),
                              D3D12_BLEND_OP_ADD,
                              D3D12_LOGIC_OP_NOOP,
                              D3D12_COLOR_WRITE_ENABLE_ALL};
    if (desc.firstTargetOnly)
        colorTargets &= 1u;
    if (colorTargets == kEveryColorTarget)
        return native;
    // Without a mask of its own the Vulkan path below writes undefined values (zeros, on the software rasteriser)
    // into a bound target that the program has no output for, where Direct3D 11 keeps what it held.
    native.IndependentBlendEnable = TRUE;
    // The blend state of target 0 is copied to each of the eight entries, as none is inherited
    // once blending is independent. With `colorTargets` at binary 101, targets 0 and 2 keep the
    // full write mask and the other six get 0.
    for (uint32_t index = 0; index < std::size(native.RenderTarget); ++index) {
        native.RenderTarget[index] = native.RenderTarget[0];
        if (!(colorTargets & (1u << index)))
            native.RenderTarget[index].RenderTargetWriteMask = 0;
    }
    return native;
}

// Direct3D 12 has no scissor switch in this state, so the scissor flag of `desc` is not passed on
// here; Draw honours it by its choice of rectangle. The 0.0f is the depth bias clamp, which leaves
// the bias unclamped.
D3D12_RASTERIZER_DESC ToNative(const RasterizerDesc& desc) {
    return {static_cast<D3D12_FILL_MODE>(desc.fillMode),
            static_cast<D3D12_CULL_MODE>(desc.cullMode),
            desc.frontCounterClockwise,
            desc.depthBias,
            0.0f,
            desc.slopeScaledDepthBias,
            desc.depthClip,
            desc.multisample,
            FALSE,
            0,
            D3D12_CONSERVATIVE_RASTERIZATION_MODE_OFF};
}

D3D12_DEPTH_STENCILOP_DESC ToNative(const StencilFace& face) {
    return {static_cast<D3D12_STENCIL_OP>(face.fail), static_cast<D3D12_STENCIL_OP>(face.depthFail),
            static_cast<D3D12_STENCIL_OP>(face.pass), static_cast<D3D12_COMPARISON_FUNC>(face.comparison)};
}

// Without a depth target both tests are turned off whatever `desc` asks for. Turning off the depth
// test also stops depth writes, so the write mask needs no such check.
D3D12_DEPTH_STENCIL_DESC ToNative(const DepthStencilDesc& desc, bool hasDepth) {
    return {hasDepth && desc.depthTest,
            desc.depthWrite ? D3D12_DEPTH_WRITE_MASK_ALL : D3D12_DEPTH_WRITE_MASK_ZERO,
            static_cast<D3D12_COMPARISON_FUNC>(desc.depthComparison),
            hasDepth && desc.stencil,
            D3D12_DEFAULT_STENCIL_READ_MASK,
            D3D12_DEFAULT_STENCIL_WRITE_MASK,
            ToNative(desc.front),
            ToNative(desc.back)};
}

// A pipeline fixes just the kind of primitive, while the exact topology is set on the list by
// Draw. A triangle list and a triangle strip therefore give the same key in PipelineFor and can
// share a pipeline.
D3D12_PRIMITIVE_TOPOLOGY_TYPE TopologyType(D3D_PRIMITIVE_TOPOLOGY topology) {
    switch (topology) {
        case D3D_PRIMITIVE_TOPOLOGY_POINTLIST: return D3D12_PRIMITIVE_TOPOLOGY_TYPE_POINT;
        case D3D_PRIMITIVE_TOPOLOGY_LINELIST:
        case D3D_PRIMITIVE_TOPOLOGY_LINELIST_ADJ: return D3D12_PRIMITIVE_TOPOLOGY_TYPE_LINE;
        default: return D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
    }
}

// Borrows the bytes without copying them, so `code` must outlive the pipeline's creation. Null
// with length 0 tells Direct3D that the stage is absent, as for a program without a geometry
// shader.
D3D12_SHADER_BYTECODE Bytecode(const std::vector<std::byte>& code) {
    return {code.empty() ? nullptr : code.data(), code.size()};
}

}  // namespace

DrawerD3D12::DrawerD3D12(Backend& backend, ID3D12Device& device, CommandStream& commands, PrepareTarget prepare)
    : m_backend(backend), m_device(&device), m_commands(commands), m_prepare(std::move(prepare)) {}

DrawerD3D12::~DrawerD3D12() {
    // Pages stay mapped from their creation in Upload until here.
    for (UploadPage& page : m_pages)
        page.buffer->Unmap(0, nullptr);
}

// Builds the root signature and keeps the bytecode; returns null if serialising or creating the
// signature fails. The order in which parameters are pushed is a contract: Draw sets the buffers
// from index 0 by `rootBuffers`, and BindTables carries on from `rootBuffers.size()` through
// `tables`.
std::unique_ptr<NativeProgram> DrawerD3D12::CreateProgram(const ProgramCode& code) {
    auto program = std::make_unique<ProgramD3D12>();
    std::vector<D3D12_ROOT_PARAMETER> parameters;
    // Each stage numbers its registers, so a buffer gets a parameter for each stage that reads it.
    constexpr D3D12_SHADER_VISIBILITY kVisibility[kProgramStages] = {
        D3D12_SHADER_VISIBILITY_VERTEX, D3D12_SHADER_VISIBILITY_GEOMETRY, D3D12_SHADER_VISIBILITY_PIXEL};
    for (std::size_t index = 0; index < code.layout.constantBuffers.size(); ++index) {
        const ConstantBufferLayout& buffer = code.layout.constantBuffers[index];
        for (uint32_t stage = 0; stage < kProgramStages; ++stage) {
            if (buffer.slots[stage] < 0)
                continue;
            D3D12_ROOT_PARAMETER parameter{};
            parameter.ParameterType = D3D12_ROOT_PARAMETER_TYPE_CBV;
            parameter.Descriptor = {static_cast<UINT>(buffer.slots[stage]), 0};
            parameter.ShaderVisibility = kVisibility[stage];
            parameters.push_back(parameter);
            // Pushed in step with the parameter, so that position n here describes root parameter
            // n. A buffer read by two stages appears twice, and both parameters later get the same
            // uploaded address.
            program->rootBuffers.push_back(index);
        }
    }
    std::vector<D3D12_DESCRIPTOR_RANGE> ranges;
    for (uint32_t stage = 0; stage < kProgramStages; ++stage) {
        // Views and samplers live in heaps of different types and cannot share a table, so a stage
        // gets up to two. A stage that reads nothing gets none, as an empty range would not be
        // valid.
        for (const bool samplers : {false, true}) {
            const uint32_t count = RegistersIn(samplers ? code.layout.samplers : code.layout.textures, stage);
            if (count)
                program->tables.push_back({stage, samplers, count});
        }
    }
    // The parameters point into `ranges`, so it must not reallocate while it fills: without this
    // reserve, growth would leave the earlier pointers dangling. It must also live until the
    // signature has been serialised.
    ranges.reserve(program->tables.size());
    for (const ProgramD3D12::Table& table : program->tables) {
        ranges.push_back({table.samplers ? D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER : D3D12_DESCRIPTOR_RANGE_TYPE_SRV,
                          table.count, 0, 0, 0});
        D3D12_ROOT_PARAMETER parameter{};
        parameter.ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
        parameter.DescriptorTable = {1, &ranges.back()};
        parameter.ShaderVisibility = kVisibility[table.stage];
        parameters.push_back(parameter);
    }
    // The flag is needed for pipelines that take vertices through an input layout, as those of
    // PipelineFor do.
    const D3D12_ROOT_SIGNATURE_DESC desc{static_cast<UINT>(parameters.size()), parameters.data(), 0, nullptr,
                                         D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT};
    const PFN_D3D12_SERIALIZE_ROOT_SIGNATURE serialize = SerializeEntryPoint();
    ComPtr<ID3DBlob> blob;
    if (!serialize || FAILED(serialize(&desc, D3D_ROOT_SIGNATURE_VERSION_1, &blob, nullptr)) ||
        FAILED(m_device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(),
                                             IID_PPV_ARGS(&program->rootSignature))))
        return nullptr;
    program->vertex = code.vertex;
    program->geometry = code.geometry;
    program->pixel = code.pixel;
    program->colorTargets = code.layout.colorTargets;
    return program;
}

// Looks up the pipeline for the program, input layout, output state and kind of topology, and
// builds it on a miss. Anything that changes the description below has to be told apart by the
// key, or a draw would get a pipeline made for another state. Null means that creation failed.
ID3D12PipelineState* DrawerD3D12::PipelineFor(const DrawCall& call) {
    const OutputState& output = *call.output;
    PipelineKey key{call.programId,     call.inputLayout,    output.blend,
                    output.rasterizer,  output.depthStencil, output.colorFormats,
                    output.depthFormat, output.sampleCount,  TopologyType(call.topology)};
    // The lookup adds an empty entry when there is none; the failure path below erases it again,
    // so a later draw makes a fresh attempt.
    Pipeline& pipeline = m_pipelines[key];
    if (pipeline.state)
        return pipeline.state.Get();

    const auto& program = static_cast<const ProgramD3D12&>(*call.program);
    std::vector<D3D12_INPUT_ELEMENT_DESC> elements;
    // The semantic names are borrowed from the call's strings, which must stay in place until the
    // pipeline exists. The step rate has to be 0 for per-vertex data; for per-instance data 1
    // moves on with each instance.
    for (const InputElement& element : call.inputLayout)
        elements.push_back({element.semantic.c_str(), element.semanticIndex, element.format, element.stream,
                            element.byteOffset,
                            element.perInstance ? D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA
                                                : D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA,
                            element.perInstance ? 1u : 0u});
    D3D12_GRAPHICS_PIPELINE_STATE_DESC desc{};
    desc.pRootSignature = program.rootSignature.Get();
    desc.VS = Bytecode(program.vertex);
    desc.GS = Bytecode(program.geometry);
    desc.PS = Bytecode(program.pixel);
    desc.BlendState = ToNative(output.blend, program.colorTargets);
    // The description starts zeroed, and a sample mask of 0 would discard every sample.
    desc.SampleMask = UINT_MAX;
    desc.RasterizerState = ToNative(output.rasterizer);
    desc.DepthStencilState = ToNative(output.depthStencil, output.depthTarget != nullptr);
    desc.InputLayout = {elements.data(), static_cast<UINT>(elements.size())};
    desc.PrimitiveTopologyType = key.topologyType;
    // RTVFormats has eight entries, so the count is capped before the loop copies the formats.
    desc.NumRenderTargets = static_cast<UINT>(std::min<std::size_t>(output.colorFormats.size(), 8));
    for (UINT index = 0; index < desc.NumRenderTargets; ++index)
        desc.RTVFormats[index] = output.colorFormats[index];
    desc.DSVFormat = output.depthFormat;
    desc.SampleDesc = {output.sampleCount, 0};
    if (FAILED(m_device->CreateGraphicsPipelineState(&desc, IID_PPV_ARGS(&pipeline.state)))) {
        m_pipelines.erase(key);
        return nullptr;
    }
    // The cache entry holds its own reference, as it can outlast the program that the signature
    // came from.
    pipeline.rootSignature = program.rootSignature;
    return pipeline.state.Get();
}

// Copies `bytes` into upload memory and returns their GPU address, or 0 when they exceed a page or
// no page can be made. Draw takes 0 as failure and drops the draw.
D3D12_GPU_VIRTUAL_ADDRESS DrawerD3D12::Upload(const std::vector<std::byte>& bytes) {
    // Rounds up to the alignment and gives empty data a place of its own: 0 bytes take 256, 256
    // take 256, and 257 take 512. As each size is a multiple of 256, `used` is too, and so each
    // address meets the alignment rule.
    const uint64_t size =
        (std::max<uint64_t>(bytes.size(), 1) + kConstantAlignment - 1) / kConstantAlignment * kConstantAlignment;
    if (size > kUploadPageBytes)
        return 0;
    const uint64_t fence = m_backend.CurrentFence();
    // An exact fit is allowed: with 261888 of 262144 bytes used, 256 more still go in, while 512
    // call for another page.
    if (m_currentPage >= m_pages.size() || m_pages[m_currentPage].used + size > kUploadPageBytes) {
        // A page that the GPU has finished with is filled again from its start.
        m_currentPage = SIZE_MAX;
        for (std::size_t index = 0; index < m_pages.size(); ++index) {
            // Both tests matter. A page stamped with the current fence holds constants for draws
            // recorded under it, so it is passed over even if it were reported complete; resetting
            // it would overwrite data that those draws have yet to read.
            if (m_backend.IsComplete(m_pages[index].lastUse) && m_pages[index].lastUse < fence) {
                m_pages[index].used = 0;
                m_currentPage = index;
                break;
            }
        }
        if (m_currentPage == SIZE_MAX) {
            UploadPage page;
            D3D12_HEAP_PROPERTIES heap{};
            heap.Type = D3D12_HEAP_TYPE_UPLOAD;
            const D3D12_RESOURCE_DESC desc{D3D12_RESOURCE_DIMENSION_BUFFER,
                                           0,
                                           kUploadPageBytes,
                                           1,
                                           1,
                                           1,
                                           DXGI_FORMAT_UNKNOWN,
                                           {1, 0},
                                           D3D12_TEXTURE_LAYOUT_ROW_MAJOR,
                                           D3D12_RESOURCE_FLAG_NONE};
            void* mapped = nullptr;
            // An empty read range says that the CPU will not read the buffer. The page is then
            // written through this one mapping for as long as it lives; upload heaps have to be
            // created in the generic-read state and stay in it.
            const D3D12_RANGE nothingRead{};
            if (FAILED(m_device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc,
                                                         D3D12_RESOURCE_STATE_GENERIC_READ, nullptr,
                                                         IID_PPV_ARGS(&page.buffer))) ||
                FAILED(page.buffer->Map(0, &nothingRead, &mapped)))
                return 0;
            page.bytes = static_cast<std::byte*>(mapped);
            m_pages.push_back(std::move(page));
            m_currentPage = m_pages.size() - 1;
        }
    }
    UploadPage& page = m_pages[m_currentPage];
    std::memcpy(page.bytes + page.used, bytes.data(), bytes.size());
    const D3D12_GPU_VIRTUAL_ADDRESS address = page.buffer->GetGPUVirtualAddress() + page.used;
    page.used += size;
    // Stamped at each upload, not just at the first, so that the page is held back until the
    // latest draw that reads from it has finished.
    page.lastUse = fence;
    return address;
}

// Finds a page with room for both counts, without claiming it: BindTables advances the used counts
// as it writes. Views and samplers are paired in a page because a list can have only one heap of
// each type set at a time. The pointer is good until another page is added, which may move them;
// null means that a heap could not be created.
DrawerD3D12::DescriptorPage* DrawerD3D12::DescriptorRoom(uint32_t views, uint32_t samplers) {
    const uint64_t fence = m_backend.CurrentFence();
    const auto fits = [&](const DescriptorPage& page) {
        // Both heaps must have room. With 4090 views used, a request for 8 moves on to another
        // page even if the samplers would fit.
        return page.viewsUsed + views <= kViewsPerPage && page.samplersUsed + samplers <= kSamplersPerPage;
    };
    if (m_currentDescriptorPage < m_descriptorPages.size() && fits(m_descriptorPages[m_currentDescriptorPage]))
        return &m_descriptorPages[m_currentDescriptorPage];
    // A page that the GPU has finished with is filled again from its start.
    for (std::size_t index = 0; index < m_descriptorPages.size(); ++index) {
        DescriptorPage& page = m_descriptorPages[index];
        if (m_backend.IsComplete(page.lastUse) && page.lastUse < fence) {
            page.viewsUsed = page.samplersUsed = 0;
            // Handles remembered from before now point at descriptors about to be overwritten. The
            // new number makes BindTables reject them.
            ++page.generation;
            m_currentDescriptorPage = index;
            return &page;
        }
    }
    DescriptorPage page;
    const D3D12_DESCRIPTOR_HEAP_DESC viewsDesc{D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, kViewsPerPage,
                                               D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0};
    const D3D12_DESCRIPTOR_HEAP_DESC samplersDesc{D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER, kSamplersPerPage,
                                                  D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0};
    if (FAILED(m_device->CreateDescriptorHeap(&viewsDesc, IID_PPV_ARGS(&page.views))) ||
        FAILED(m_device->CreateDescriptorHeap(&samplersDesc, IID_PPV_ARGS(&page.samplers))))
        return nullptr;
    m_descriptorPages.push_back(std::move(page));
    m_currentDescriptorPage = m_descriptorPages.size() - 1;
    return &m_descriptorPages.back();
}

// Sets the descriptor tables of the program on `list`, either by pointing again at those of the
// previous binding or by writing new ones. The program's root signature must already be set. False
// means that no page was to be had, and Draw then records no draw.
bool DrawerD3D12::BindTables(ID3D12GraphicsCommandList& list, const DrawCall& call) {
    const auto& program = static_cast<const ProgramD3D12&>(*call.program);
    if (program.tables.empty())
        return true;
    // What the tables would hold: a draw that binds the same as the one before takes that one's tables again.
    const SamplerDesc defaultSampler;
    BoundTables wanted;
    wanted.program = &program;
    for (const ProgramD3D12::Table& table : program.tables) {
        // The layout is compared along with the program's address, since a later program could be
        // allocated where an earlier one was.
        wanted.layout.emplace_back(table.stage, table.samplers, table.count);
        for (uint32_t slot = 0; slot < table.count; ++slot) {
            if (table.samplers) {
                const auto bound = std::ranges::find(call.samplers, int32_t(slot),
                                                     [&](const SamplerBinding& b) { return b.slots[table.stage]; });
                wanted.samplers.push_back(bound != call.samplers.end() ? bound->desc : defaultSampler);
            } else {
                const auto bound = std::ranges::find(call.textures, int32_t(slot),
                                                     [&](const TextureBinding& b) { return b.slots[table.stage]; });
                const bool viewed = bound != call.textures.end() && bound->texture && bound->texture->shaderView;
                // The resource is noted beside the view's handle because a descriptor slot can be
                // reused for another texture: the handle alone would then look unchanged while the
                // table still held a copy of the old view.
                wanted.views.emplace_back(viewed ? reinterpret_cast<SIZE_T>(bound->texture->shaderView) : 0,
                                          viewed ? static_cast<ID3D12Resource*>(bound->texture->resource) : nullptr);
            }
        }
    }
    // The page index is checked before it is used to read the generation. Equal generations mean
    // that the page has not been refilled since, so the remembered handles still lead to the
    // descriptors written then.
    if (m_boundTables.program == wanted.program && m_boundTables.layout == wanted.layout &&
        m_boundTables.page < m_descriptorPages.size() &&
        m_descriptorPages[m_boundTables.page].generation == m_boundTables.generation &&
        m_boundTables.samplers == wanted.samplers && m_boundTables.views == wanted.views) {
        DescriptorPage& again = m_descriptorPages[m_boundTables.page];
        // The stamp has to move on even though nothing is written, or the page could be refilled
        // while this draw still needs it.
        again.lastUse = m_backend.CurrentFence();
        m_commands.Retain(again.views.Get());
        m_commands.Retain(again.samplers.Get());
        ID3D12DescriptorHeap* heaps[] = {again.views.Get(), again.samplers.Get()};
        // The heaps and tables are set again because a list that was reset meanwhile has lost
        // them. Heaps come first, as a table handle has meaning only within the heaps that are
        // set.
        list.SetDescriptorHeaps(2, heaps);
        auto rootIndex = static_cast<UINT>(program.rootBuffers.size());
        for (const D3D12_GPU_DESCRIPTOR_HANDLE& handle : m_boundTables.handles)
            list.SetGraphicsRootDescriptorTable(rootIndex++, handle);
        return true;
    }
    uint32_t views = 0;
    uint32_t samplers = 0;
    // Adds each count to the total of its kind: a table of 3 textures and one of 1 sampler ask for
    // 3 views and 1 sampler. One request covers all tables, so that they land in the same page.
    for (const ProgramD3D12::Table& table : program.tables)
        (table.samplers ? samplers : views) += table.count;
    DescriptorPage* page = DescriptorRoom(views, samplers);
    if (!page)
        return false;
    // Kept as an index, since the vector may move its pages when it grows.
    wanted.page = static_cast<std::size_t>(page - m_descriptorPages.data());
    wanted.generation = page->generation;
    page->lastUse = m_backend.CurrentFence();
    m_commands.Retain(page->views.Get());
    m_commands.Retain(page->samplers.Get());
    ID3D12DescriptorHeap* heaps[] = {page->views.Get(), page->samplers.Get()};
    list.SetDescriptorHeaps(2, heaps);

    const UINT viewStep = m_device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    const UINT samplerStep = m_device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER);
    // An empty register reads zeros.
    D3D12_SHADER_RESOURCE_VIEW_DESC empty{};
    // There is no resource to take these from when the view is null, so format and dimension must
    // be spelled out.
    empty.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    empty.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
    empty.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    empty.Texture2D.MipLevels = 1;

    auto rootIndex = static_cast<UINT>(program.rootBuffers.size());
    for (const ProgramD3D12::Table& table : program.tables) {
        ID3D12DescriptorHeap& heap = table.samplers ? *page->samplers.Get() : *page->views.Get();
        const UINT step = table.samplers ? samplerStep : viewStep;
        // A reference into the page: adding to it below claims the registers, so the next table of
        // the same kind starts right behind this one.
        uint32_t& used = table.samplers ? page->samplersUsed : page->viewsUsed;
        D3D12_CPU_DESCRIPTOR_HANDLE cpu = heap.GetCPUDescriptorHandleForHeapStart();
        D3D12_GPU_DESCRIPTOR_HANDLE gpu = heap.GetGPUDescriptorHandleForHeapStart();
        cpu.ptr += SIZE_T{used} * step;
        gpu.ptr += UINT64{used} * step;
        for (uint32_t slot = 0; slot < table.count; ++slot) {
            // Registers lie side by side, as the table's single range demands. With 10 descriptors
            // used and a step of 32 bytes, slot 2 is written at (10 + 2) * 32 = 384 bytes from the
            // heap's start.
            const D3D12_CPU_DESCRIPTOR_HANDLE at{cpu.ptr + SIZE_T{slot} * step};
            if (table.samplers) {
                const auto bound = std::ranges::find(call.samplers, int32_t(slot),
                                                     [&](const SamplerBinding& b) { return b.slots[table.stage]; });
                const auto native =
                    NativeSampler<D3D12_SAMPLER_DESC>(bound != call.samplers.end() ? bound->desc : defaultSampler);
                m_device->CreateSampler(&native, at);
            } else {
                const auto bound = std::ranges::find(call.textures, int32_t(slot),
                                                     [&](const TextureBinding& b) { return b.slots[table.stage]; });
                // The same test as for `viewed` above; the two have to agree, or the remembered
                // contents would not match what is written here.
                if (bound != call.textures.end() && bound->texture && bound->texture->shaderView)
                    m_device->CopyDescriptorsSimple(1, at, {reinterpret_cast<SIZE_T>(bound->texture->shaderView)},
                                                    D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
                else
                    m_device->CreateShaderResourceView(nullptr, &empty, at);
            }
        }
        used += table.count;
        list.SetGraphicsRootDescriptorTable(rootIndex++, gpu);
        wanted.handles.push_back(gpu);
    }
    // While these are held, no new resource can take the address of one that is compared by
    // pointer. It also means that the last bound textures live on until other tables replace them.
    for (const auto& [view, resource] : wanted.views)
        if (resource)
            wanted.held.emplace_back(resource);
    // Remembered only after the tables are complete; the earlier failure leaves the previous
    // record as it was.
    m_boundTables = std::move(wanted);
    return true;
}

// Records one draw, or nothing if something it needs is missing. The pipeline and constants are
// obtained before the list is touched, so a failure there leaves no commands behind. State is set
// anew each time, since a list that has been reset inherits none.
void DrawerD3D12::Draw(const DrawCall& call) {
    const OutputState& output = *call.output;
    const auto& program = static_cast<const ProgramD3D12&>(*call.program);
    ID3D12PipelineState* pipeline = PipelineFor(call);
    if (!pipeline || !output.viewport)
        return;

    // The constants come in the order of the program's buffers.
    std::vector<D3D12_GPU_VIRTUAL_ADDRESS> buffers;
    for (const ConstantData& data : call.constants) {
        buffers.push_back(Upload(data.bytes));
        if (!buffers.back())
            return;
    }
    std::vector<D3D12_GPU_VIRTUAL_ADDRESS> constants;
    for (const std::size_t buffer : program.rootBuffers) {
        // A call with fewer constant buffers than the program reads is dropped, as a root
        // parameter would be left without an address.
        if (buffer >= buffers.size())
            return;
        constants.push_back(buffers[buffer]);
    }

    // The list comes from m_prepare, so a draw with neither targets nor textures has none and ends
    // at the null check below.
    ID3D12GraphicsCommandList* list = nullptr;
    std::vector<D3D12_CPU_DESCRIPTOR_HANDLE> colorHandles;
    for (NativeTarget* target : output.colorTargets) {
        if (!target)
            return;
        list = m_prepare(*target, D3D12_RESOURCE_STATE_RENDER_TARGET);
        colorHandles.push_back({reinterpret_cast<SIZE_T>(target->targetView)});
    }
    // What the programs sample leaves the state of a target or a copy destination first.
    for (const TextureBinding& texture : call.textures)
        if (texture.texture)
            list = m_prepare(*texture.texture, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE |
                                                   D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE);
    D3D12_CPU_DESCRIPTOR_HANDLE depthHandle{};
    if (output.depthTarget) {
        list = m_prepare(*output.depthTarget, D3D12_RESOURCE_STATE_DEPTH_WRITE);
        depthHandle = {reinterpret_cast<SIZE_T>(output.depthTarget->targetView)};
    }
    if (!list)
        return;

    // FALSE says that the colour handles are separate ones, not the start of a contiguous range.
    list->OMSetRenderTargets(static_cast<UINT>(colorHandles.size()), colorHandles.data(), FALSE,
                             output.depthTarget ? &depthHandle : nullptr);
    const Box box = *output.viewport;
    // Direct3D wants a corner and a size where Box has edges: left 100 and right 740 give a width
    // of 640.
    const D3D12_VIEWPORT viewport{box.left, box.top, box.right - box.left, box.bottom - box.top, 0.0f, 1.0f};
    list->RSSetViewports(1, &viewport);
    // The rectangle counts only when scissoring is on and a box is given. One has to be set in
    // either case, because a reset list starts with an empty scissor that would clip everything
    // away.
    const D3D12_RECT scissor = output.rasterizer.scissor && output.scissor
                                   ? D3D12_RECT{LONG(output.scissor->left), LONG(output.scissor->top),
                                                LONG(output.scissor->right), LONG(output.scissor->bottom)}
                                   : kNoScissor;
    list->RSSetScissorRects(1, &scissor);
    list->OMSetStencilRef(output.stencilReference);
    // This goes before the root arguments, as changing the root signature discards those already
    // set.
    list->SetGraphicsRootSignature(program.rootSignature.Get());
    list->SetPipelineState(pipeline);
    for (UINT index = 0; index < constants.size(); ++index)
        list->SetGraphicsRootConstantBufferView(index, constants[index]);
    if (!BindTables(*list, call))
        return;
    list->IASetPrimitiveTopology(call.topology);

    std::vector<D3D12_VERTEX_BUFFER_VIEW> views;
    for (const StreamBinding& stream : call.streams) {
        auto* resource = static_cast<ID3D12Resource*>(stream.buffer->Native());
        // The call does not keep its buffers alive for the GPU, so the open batch takes a
        // reference until its fence has completed. The nth stream becomes input slot n, which is
        // what `element.stream` refers to in PipelineFor.
        m_commands.Retain(resource);
        views.push_back({resource->GetGPUVirtualAddress() + stream.byteOffset, stream.byteSize, stream.stride});
    }
    list->IASetVertexBuffers(0, static_cast<UINT>(views.size()), views.data());
    if (call.indices) {
        auto* resource = static_cast<ID3D12Resource*>(call.indices->Native());
        m_commands.Retain(resource);
        // The view spans the whole buffer, and `call.start` counts indices from its beginning:
        // with 16-bit indices, a start of 6 reads from byte 12.
        const D3D12_INDEX_BUFFER_VIEW view{resource->GetGPUVirtualAddress(),
                                           static_cast<UINT>(resource->GetDesc().Width),
                                           call.indices32 ? DXGI_FORMAT_R32_UINT : DXGI_FORMAT_R16_UINT};
        list->IASetIndexBuffer(&view);
        list->DrawIndexedInstanced(call.count, call.instanceCount, call.start, 0, 0);
    } else {
        // Without indices, `call.start` is the first vertex instead.
        list->DrawInstanced(call.count, call.instanceCount, call.start, 0);
    }
    // Kept for the GPU's sake even if the cache should let go of the pipeline before the list has
    // run.
    m_commands.Retain(pipeline);
}

}  // namespace QRN::Devices
