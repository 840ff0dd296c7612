// Compiled pipelines are kept between runs in one memory-mapped file:
//
//     offset 0   uint32    L, the length of the blob; 0 in a new file
//     offset 4   L bytes   the library as the runtime serialises it
//     then       bytes without meaning: the file has at least 64 bytes and is never shortened
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "engine/d3d12/native.h"
#include "engine/device_interface.h"

namespace Brivant::Graphics::Engine {

class GIPipelineStateLibraryD3D12 {
public:
    /// Makes a native library over a blob, which is empty for a new one.
    using LibraryMaker = std::function<HRESULT(BGBytes blob, ComPtr<ID3D12PipelineLibrary>& out)>;
    using Compiler = std::function<ComPtr<ID3D12PipelineState>()>;

    /// A closed library in a folder of `directory`. Null when that folder cannot be made.
    static std::unique_ptr<GIPipelineStateLibraryD3D12> Create(const std::wstring& directory, LibraryMaker makeLibrary);
    ~GIPipelineStateLibraryD3D12();

    /// Loads the file unless it is loaded. One that is damaged, or comes from another adapter or driver, is replaced.
    /// True when there is a native library.
    bool Open();
    /// Whether it is open, and backed by its file.
    bool IsUsable() const { return m_native && m_file; }

    /// The stored pipeline of that name, or else the result of `compile`, which is then stored. Any number of threads
    /// may call this between `Open` and `StoreAndClose`.
    ComPtr<ID3D12PipelineState> LoadOrAdd(const wchar_t* name, const D3D12_GRAPHICS_PIPELINE_STATE_DESC& desc,
                                          const Compiler& compile);

    /// Writes the file if a pipeline has been added.
    void StoreAndClose();

private:
    class MappedFile;

    GIPipelineStateLibraryD3D12(std::wstring path, LibraryMaker makeLibrary);

    /// False when the file's contents are rejected.
    bool Load();
    void Store();

    std::wstring m_path;
    LibraryMaker m_makeLibrary;
    std::unique_ptr<MappedFile> m_file;
    /// Reads from the file's view for as long as it lives, so it is always released first.
    ComPtr<ID3D12PipelineLibrary> m_native;
    std::atomic<bool> m_changed = false;
};

}  // namespace Brivant::Graphics::Engine
