/*
 * Drives the pipeline library on disk through a fake runtime library whose blob is plain text, so
 * that the cache file can be compared byte for byte. A run opens the library over a file in a
 * temporary folder, asks for pipelines by name, counts those that had to be compiled and stores
 * the result, which the next run then reads. The fakes belong to the test, and their reference
 * counts must be back at zero after each run.
 */
#include "engine/d3d12/pipeline_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/device_common.h"
#include "fake_com.h"

namespace Brivant::Graphics::Testing {
namespace {

using namespace Engine;
using namespace std::string_literals;

struct FakePipeline final : FakeDeviceChild<ID3D12PipelineState> {
    HRESULT STDMETHODCALLTYPE GetCachedBlob(ID3DBlob**) override { return E_NOTIMPL; }
};

/// Its blob lists the names that it holds: "<a><b>".
struct FakeLibrary final : FakeDeviceChild<ID3D12PipelineLibrary> {
    // Appends without looking for the name first, so a pipeline stored twice would show twice in
    // the file.
    HRESULT STDMETHODCALLTYPE StorePipeline(const WCHAR* name, ID3D12PipelineState*) override {
        blob += '<' + ToUtf8(name) + '>';
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE LoadGraphicsPipeline(const WCHAR* name, const D3D12_GRAPHICS_PIPELINE_STATE_DESC*, REFIID,
                                                   void** out) override {
        // A failed read of a mapped file raises this structured exception instead of returning a
        // code; raising it by hand needs no real disk error.
        if (faults)
            RaiseException(EXCEPTION_IN_PAGE_ERROR, 0, 0, nullptr);
        // The brackets make the match exact: "<a>" is not found in "<ab>".
        if (blob.find('<' + ToUtf8(name) + '>') == std::string::npos)
            return E_INVALIDARG;
        // This reference belongs to the caller, who will release it; without it the count would
        // drop below zero.
        pipeline.AddRef();
        *out = &pipeline;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE LoadComputePipeline(const WCHAR*, const D3D12_COMPUTE_PIPELINE_STATE_DESC*, REFIID,
                                                  void**) override {
        return E_NOTIMPL;
    }
    SIZE_T STDMETHODCALLTYPE GetSerializedSize() override { return blob.size(); }
    HRESULT STDMETHODCALLTYPE Serialize(void* data, SIZE_T size) override {
        // The text is written before the result is given, so a failing call has already changed
        // the caller's buffer.
        blob.copy(static_cast<char*>(data), size);
        return serializeResult;
    }

    std::string blob;
    FakePipeline pipeline;
    HRESULT serializeResult = S_OK;
    bool faults = false;
};

class PipelineLibrary : public testing::Test {
protected:
    PipelineLibrary() { std::filesystem::create_directories(m_path.parent_path()); }
    ~PipelineLibrary() override { std::filesystem::remove_all(m_directory); }

    /// One run of the application. Answers how many of the pipelines had to be compiled.
    int Run(std::initializer_list<std::wstring> names) {
        const auto library = GIPipelineStateLibraryD3D12::Create(m_directory, Maker());
        EXPECT_TRUE(library->Open() && library->IsUsable());
        int compiled = 0;
        for (const std::wstring& name : names) {
            // An empty description will do, since the fake looks at the name alone.
            EXPECT_TRUE(library->LoadOrAdd(name.c_str(), {}, [&] {
                ++compiled;
                return ComPtr<ID3D12PipelineState>(&m_native.pipeline);
            }));
        }
        library->StoreAndClose();
        // StoreAndClose must let go of the runtime library even though the wrapper still exists
        // here. The counts are unsigned, so one release too many shows as a huge number.
        EXPECT_EQ(m_native.references + m_native.pipeline.references, 0u);
        return compiled;
    }

    // The blob's first character picks the outcome: an empty blob or '<' gives a library, '!'
    // faults as an unreadable page would, and anything else gets m_rejection. The text is taken
    // over before it is judged, so after a refusal only another call, with an empty blob, starts
    // m_native afresh.
    GIPipelineStateLibraryD3D12::LibraryMaker Maker() {
        return [this](BGBytes blob, ComPtr<ID3D12PipelineLibrary>& out) {
            m_native.blob.assign(reinterpret_cast<const char*>(blob.data()), blob.size());
            if (!blob.empty() && m_native.blob.starts_with('!'))
                RaiseException(EXCEPTION_IN_PAGE_ERROR, 0, 0, nullptr);
            if (!blob.empty() && !m_native.blob.starts_with('<'))
                return m_rejection;
            out = &m_native;
            return S_OK;
        };
    }

    /// A length word and a body, filled up to the smallest size of a file.
    static std::string FileOf(uint32_t length, const std::string& body) {
        // FileOf(3, "<a>") is the length word, the three characters and 57 null bytes, 64 in all.
        std::string file = std::string(reinterpret_cast<const char*>(&length), 4) + body;
        file.resize(std::max<size_t>(file.size(), 64));
        return file;
    }
    std::string File() const { return ReadWholeFile(m_path).value_or("no file"); }
    void SetFile(const std::string& contents) const { std::ofstream(m_path, std::ios::binary) << contents; }

    std::filesystem::path m_directory =
        std::filesystem::temp_directory_path() / ("pipelines" + std::to_string(GetCurrentProcessId()));
    std::filesystem::path m_path = m_directory / "PSOLibrary" / "pipelineLibrary.cache";
    FakeLibrary m_native;
    HRESULT m_rejection = E_INVALIDARG;
};

TEST_F(PipelineLibrary, ALaterRunLoadsWhatAnEarlierOneCompiledAndTheFileGrowsToFit) {
    // Only the inner folder goes, so the first run has to make it again before it can make the
    // file.
    std::filesystem::remove(m_path.parent_path());
    EXPECT_EQ(Run({}), 0);
    EXPECT_EQ(File(), FileOf(0, ""));
    EXPECT_EQ(Run({L"a", L"b"}), 2);
    EXPECT_EQ(File(), FileOf(6, "<a><b>"));
    EXPECT_EQ(Run({L"b", std::wstring(100, L'c')}), 1);
    // 108 is the six bytes already there plus 100 letters and two brackets. With the length word
    // the file takes 112 bytes, past the smallest size.
    EXPECT_EQ(File(), FileOf(108, "<a><b><" + std::string(100, 'c') + '>'));
}

TEST_F(PipelineLibrary, BytesAfterTheBlobAreAcceptedAndKept) {
    const std::string tail(100, '?');
    SetFile(FileOf(3, "<a>???" + tail));
    // The blob grows by the three bytes of "<b>", which land on the three question marks; the
    // hundred after them show that the file was neither cut nor cleared.
    EXPECT_EQ(Run({L"a", L"b"}), 1);
    EXPECT_EQ(File(), FileOf(6, "<a><b>" + tail));
}

TEST_F(PipelineLibrary, ADamagedOrForeignFileIsReplaced) {
    // The first two lengths are more than the file holds: 64 bytes less the length word leave 60,
    // so 61 is one too many. The other blobs fit in their files, and it is the runtime that
    // refuses them or faults.
    const struct {
        std::string file;
        HRESULT rejection;
    } cases[] = {
        {FileOf(61, "<a>"), S_OK},
        {FileOf(0xFFFFFFFF, "<a>"), S_OK},
        {FileOf(200, std::string(200, '?')), E_INVALIDARG},
        {FileOf(3, "?a>"), HRESULT(0x887E0001)},
        {FileOf(3, "?a>"), HRESULT(0x887E0002)},
        // One that faults the runtime as it reads it.
        {FileOf(3, "!a>"), S_OK},
    };
    for (const auto& [file, rejection] : cases) {
        SetFile(file);
        m_rejection = rejection;
        EXPECT_EQ(Run({L"a"}), 1);
        // The third file had 204 bytes and must come back with 64, so a refused file is started
        // anew, unlike an accepted one, whose tail is kept.
        EXPECT_EQ(File(), FileOf(3, "<a>"));
    }
    SetFile(FileOf(60, "<a>"));
    EXPECT_EQ(Run({L"a"}), 0) << "a blob may fill the file";
}

TEST_F(PipelineLibrary, AFailedStoreOrAFaultingLoadLeavesTheFileAlone) {
    Run({L"a"});
    m_native.serializeResult = E_FAIL;
    // The fake writes "<a><b>" before it fails. Had it been given the file's own bytes, the "<b>"
    // would now be in the file.
    EXPECT_EQ(Run({L"b"}), 1);
    m_native.serializeResult = S_OK;
    m_native.faults = true;
    // The fault is raised inside the load, and the library has to contain it and compile instead.
    EXPECT_EQ(Run({L"a"}), 1);
    EXPECT_EQ(File(), FileOf(3, "<a>"));
}

/// Two runs at once with the same folder, as two instances of a host may be: a runtime library reads its pipelines
/// from the mapped file for as long as it lives, so the run that opened the file first keeps it to itself, and the
/// other compiles without it. Neither writes over what the other's library reads, and the first one's pipelines stay.
TEST_F(PipelineLibrary, IsKeptByTheFirstOfTwoRunsAtOnce) {
    // A runtime library of its own keeps the second run's blob out of m_native.
    FakeLibrary secondNative;
    const auto first = GIPipelineStateLibraryD3D12::Create(m_directory, Maker());
    const auto second = GIPipelineStateLibraryD3D12::Create(m_directory, [&](BGBytes blob, auto& out) {
        secondNative.blob.assign(reinterpret_cast<const char*>(blob.data()), blob.size());
        out = &secondNative;
        return S_OK;
    });
    ASSERT_TRUE(first->Open());
    ASSERT_TRUE(second->Open()) << "the other run still has a library in memory";
    EXPECT_TRUE(first->IsUsable());
    EXPECT_FALSE(second->IsUsable());

    const auto compile = [&] { return ComPtr<ID3D12PipelineState>(&m_native.pipeline); };
    EXPECT_TRUE(first->LoadOrAdd(L"a", {}, compile));
    // The first run closes before the second, so if the second stored anything, it would have the
    // last word on the file.
    first->StoreAndClose();
    second->StoreAndClose();
    EXPECT_EQ(File(), FileOf(3, "<a>"));
    EXPECT_EQ(Run({L"a"}), 0);
}

TEST_F(PipelineLibrary, IsNotUsedWithoutItsFolderItsFileOrRuntimeSupport) {
    // A missing folder already gives null from Create, while a runtime without support shows only
    // once Open asks it for a library.
    EXPECT_FALSE(GIPipelineStateLibraryD3D12::Create(m_directory / "missing", Maker()));
    EXPECT_FALSE(GIPipelineStateLibraryD3D12::Create(m_directory, [](BGBytes, auto&) {
                     return DXGI_ERROR_UNSUPPORTED;
                 })->Open());

    // A folder under the file's name keeps the file from being opened. Open still succeeds, with a
    // library in memory alone, and closing it must cope with having no file.
    std::filesystem::remove(m_path);
    std::filesystem::create_directory(m_path);
    const auto library = GIPipelineStateLibraryD3D12::Create(m_directory, Maker());
    EXPECT_TRUE(library->Open());
    EXPECT_FALSE(library->IsUsable());
    library->StoreAndClose();
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
