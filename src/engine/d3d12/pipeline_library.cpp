#include "engine/d3d12/pipeline_library.h"

#include <pal/seh.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "base/hresult.h"

namespace Brivant::Graphics::Engine {
namespace {

using Vornhelm::Brivant::PAL::SEH::callWithSEH;

using BlobLength = uint32_t;
constexpr size_t kMinFileSize = 64;

constexpr auto kAdapterNotFound = static_cast<HRESULT>(0x887E0001);
constexpr auto kDriverVersionMismatch = static_cast<HRESULT>(0x887E0002);

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
struct ViewUnmapper {
    void operator()(void* view) const { UnmapViewOfFile(view); }
};

}  // namespace

class GIPipelineStateLibraryD3D12::MappedFile {
public:
    /// Opens or creates the file, and grows it with zeros to `minSize`. Null when any of that fails, and while
    /// another process has the file open: a runtime library reads its pipelines from the mapping for as long as it
    /// lives, so no other writer may change the file under it.
    static std::unique_ptr<MappedFile> Open(const std::wstring& path, size_t minSize) {
        const HANDLE handle =
            CreateFile2(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return nullptr;
        auto file = std::make_unique<MappedFile>();
        file->m_file.reset(handle);

        LARGE_INTEGER size = {};
        if (!GetFileSizeEx(handle, &size))
            return nullptr;
        file->m_size = std::max<DWORD>(size.LowPart, static_cast<DWORD>(minSize));
        file->m_mapping.reset(CreateFileMappingW(handle, nullptr, PAGE_READWRITE, 0, file->m_size, nullptr));
        if (file->m_mapping)
            file->m_view.reset(MapViewOfFile(file->m_mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, file->m_size));
        return file->m_view ? std::move(file) : nullptr;
    }

    /// The room for the blob.
    std::span<std::byte> Body() const {
        return std::span(static_cast<std::byte*>(m_view.get()), m_size).subspan(sizeof(BlobLength));
    }
    BlobLength& Length() const { return *static_cast<BlobLength*>(m_view.get()); }
    void Flush() const { FlushViewOfFile(m_view.get(), 0); }

private:
    std::unique_ptr<void, HandleCloser> m_file;
    std::unique_ptr<void, HandleCloser> m_mapping;
    std::unique_ptr<void, ViewUnmapper> m_view;
    DWORD m_size = 0;
};

GIPipelineStateLibraryD3D12::GIPipelineStateLibraryD3D12(std::wstring path, LibraryMaker makeLibrary)
    : m_path(std::move(path)), m_makeLibrary(std::move(makeLibrary)) {}

GIPipelineStateLibraryD3D12::~GIPipelineStateLibraryD3D12() = default;

std::unique_ptr<GIPipelineStateLibraryD3D12> GIPipelineStateLibraryD3D12::Create(const std::wstring& directory,
                                                                                 LibraryMaker makeLibrary) {
    const std::wstring folder = directory + L"\\PSOLibrary\\";
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return nullptr;
    return std::unique_ptr<GIPipelineStateLibraryD3D12>(
        new GIPipelineStateLibraryD3D12(folder + L"pipelineLibrary.cache", std::move(makeLibrary)));
}

bool GIPipelineStateLibraryD3D12::Open() {
    if (!m_native && !Load()) {
        m_native = nullptr;
        m_file = nullptr;
        DeleteFileW(m_path.c_str());
        Load();
    }
    return m_native != nullptr;
}

bool GIPipelineStateLibraryD3D12::Load() {
    if (!m_file)
        m_file = MappedFile::Open(m_path, kMinFileSize);

    BGBytes blob;
    if (m_file) {
        // Read once: another process may have the file open too.
        const BlobLength length = m_file->Length();
        if (length > m_file->Body().size())
            return false;
        blob = m_file->Body().first(length);
    }
    // The runtime reads the mapped file here too, and a file that faults it is as damaged as one it rejects.
    HRESULT result = E_FAIL;
    if (!callWithSEH([&] { result = m_makeLibrary(blob, m_native); }))
        result = E_INVALIDARG;
    if (Failed(result))
        m_native = nullptr;
    return result != E_INVALIDARG && result != kAdapterNotFound && result != kDriverVersionMismatch;
}

ComPtr<ID3D12PipelineState> GIPipelineStateLibraryD3D12::LoadOrAdd(const wchar_t* name,
                                                                   const D3D12_GRAPHICS_PIPELINE_STATE_DESC& desc,
                                                                   const Compiler& compile) {
    // The runtime reads the mapped file here, which can fault as memory never does.
    ComPtr<ID3D12PipelineState> pipeline;
    HRESULT loaded = E_FAIL;
    callWithSEH([&] { loaded = m_native->LoadGraphicsPipeline(name, &desc, IID_PPV_ARGS(&pipeline)); });
    if (Succeeded(loaded) && pipeline)
        return pipeline;

    pipeline = compile();
    const bool isUnknownName = loaded == E_INVALIDARG;
    if (pipeline && isUnknownName) {
        callWithSEH([&] {
            if (Succeeded(m_native->StorePipeline(name, pipeline.Get())))
                m_changed = true;
        });
    }
    return pipeline;
}

void GIPipelineStateLibraryD3D12::StoreAndClose() {
    if (m_native && m_changed.exchange(false))
        Store();
    m_native = nullptr;
    m_file = nullptr;
}

void GIPipelineStateLibraryD3D12::Store() {
    size_t length = 0;
    callWithSEH([&] { length = m_native->GetSerializedSize(); });
    if (length == 0 || length > UINT32_MAX - sizeof(BlobLength))
        return;

    // Not straight into the view: the library is still reading its old pipelines from there, and a failure halfway
    // must leave the file as it was.
    std::vector<std::byte> blob(length);
    bool serialized = false;
    callWithSEH([&] { serialized = Succeeded(m_native->Serialize(blob.data(), length)); });
    if (!serialized)
        return;

    m_native = nullptr;
    if (!m_file || m_file->Body().size() < length) {
        if (m_file)
            m_file->Flush();
        m_file = nullptr;
        m_file = MappedFile::Open(m_path, std::max(length + sizeof(BlobLength), kMinFileSize));
    }
    if (m_file) {
        callWithSEH([&] {
            std::memcpy(m_file->Body().data(), blob.data(), length);
            m_file->Length() = static_cast<BlobLength>(length);
        });
    }
}

}  // namespace Brivant::Graphics::Engine
