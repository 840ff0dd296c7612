// Draws on Direct3D 12: a root signature for each program (a root constant-buffer view for each of its constant
// buffers, and in each stage that reads textures or samplers a descriptor table of each from register 0), pipeline
// states cached by everything they are made from, and constants and descriptors in pages (upload memory, and
// shader-visible heaps) that are reused once the GPU has passed the fence of their last use.
#pragma once

#include <d3d12.h>
#include <wrl/client.h>

#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "../backend.h"
#include "command_stream.h"

namespace QRN::Devices {

class DrawerD3D12 {
public:
    /// Moves a target into a state on the open list and answers that list; null when no list can be had.
    using PrepareTarget = std::function<ID3D12GraphicsCommandList*(NativeTarget&, D3D12_RESOURCE_STATES)>;

    DrawerD3D12(Backend& backend, ID3D12Device& device, CommandStream& commands, PrepareTarget prepare);
    ~DrawerD3D12();

    std::unique_ptr<NativeProgram> CreateProgram(const ProgramCode& code);
    void Draw(const DrawCall& call);

private:
    struct PipelineKey {
        uint64_t programId = 0;
        std::vector<InputElement> inputLayout;
        BlendDesc blend;
        RasterizerDesc rasterizer;
        DepthStencilDesc depthStencil;
        std::vector<DXGI_FORMAT> colorFormats;
        DXGI_FORMAT depthFormat = DXGI_FORMAT_UNKNOWN;
        uint32_t sampleCount = 1;
        D3D12_PRIMITIVE_TOPOLOGY_TYPE topologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;

        auto operator<=>(const PipelineKey&) const = default;
    };
    struct Pipeline {
        Microsoft::WRL::ComPtr<ID3D12PipelineState> state;
        Microsoft::WRL::ComPtr<ID3D12RootSignature> rootSignature;  ///< Kept while lists may use it.
    };
    struct UploadPage {
        Microsoft::WRL::ComPtr<ID3D12Resource> buffer;
        std::byte* bytes = nullptr;
        uint64_t used = 0;
        uint64_t lastUse = 0;  ///< The fence of the last commands that read it.
    };

    /// Shader-visible heaps of views and samplers, filled from the start for each use.
    struct DescriptorPage {
        Microsoft::WRL::ComPtr<ID3D12DescriptorHeap> views;
        Microsoft::WRL::ComPtr<ID3D12DescriptorHeap> samplers;
        uint32_t viewsUsed = 0;
        uint32_t samplersUsed = 0;
        uint64_t lastUse = 0;
        uint64_t generation = 0;  ///< Counts the refills from the start.
    };
    /// The tables of the last draw, which a draw of the same program and bindings binds again without writing them.
    struct BoundTables {
        /// The program and the layout of its tables, so that another program made where it lay is not taken for it.
        const void* program = nullptr;
        std::vector<std::tuple<uint32_t, bool, uint32_t>> layout;
        std::size_t page = SIZE_MAX;
        uint64_t generation = 0;
        std::vector<SamplerDesc> samplers;
        /// Each view with its resource, which the record holds, so that no other texture takes its address meanwhile.
        std::vector<std::pair<SIZE_T, ID3D12Resource*>> views;
        std::vector<Microsoft::WRL::ComPtr<ID3D12Resource>> held;
        std::vector<D3D12_GPU_DESCRIPTOR_HANDLE> handles;
    };

    ID3D12PipelineState* PipelineFor(const DrawCall& call);
    /// A page with room for that many views and samplers after what it holds; null when no heap can be had.
    DescriptorPage* DescriptorRoom(uint32_t views, uint32_t samplers);
    /// Fills the program's tables from the call's textures and samplers and binds them; false on failure.
    bool BindTables(ID3D12GraphicsCommandList& list, const DrawCall& call);
    /// Where `bytes` now lie for the GPU; 0 when no memory can be had.
    D3D12_GPU_VIRTUAL_ADDRESS Upload(const std::vector<std::byte>& bytes);

    Backend& m_backend;
    Microsoft::WRL::ComPtr<ID3D12Device> m_device;
    CommandStream& m_commands;
    PrepareTarget m_prepare;
    std::map<PipelineKey, Pipeline> m_pipelines;
    std::vector<UploadPage> m_pages;
    std::size_t m_currentPage = SIZE_MAX;
    std::vector<DescriptorPage> m_descriptorPages;
    std::size_t m_currentDescriptorPage = SIZE_MAX;
    BoundTables m_boundTables;
};

}  // namespace QRN::Devices
