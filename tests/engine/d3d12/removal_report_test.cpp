/*
 * Checks the text that describes a removed device, first from fake removal data with known nodes,
 * then for a real device whose report goes to a file. The fake hands its lists to
 * DescribeDeviceRemoval, and ReportDeviceRemoval writes such a description to the path it is given
 * and answers whether it did. The expected text is exact, down to trailing spaces and odd
 * spelling, so a change of wording in the report has to be made here too.
 */
#include "engine/d3d12/removal_report.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/d3d12/backend_device.h"
#include "engine/device_factory.h"
#include "fake_com.h"

namespace Brivant::Graphics::Testing {
namespace {

using Engine::DescribeDeviceRemoval;
using Engine::ReportDeviceRemoval;

// Copies just the heads of the lists, so a test must keep its nodes alive while the report is
// made. The output is filled in even when the result is a failure.
struct FakeRemovalData final : FakeUnknown<ID3D12DeviceRemovedExtendedData> {
    HRESULT STDMETHODCALLTYPE GetAutoBreadcrumbsOutput(D3D12_DRED_AUTO_BREADCRUMBS_OUTPUT* output) override {
        *output = breadcrumbs;
        return breadcrumbsResult;
    }
    HRESULT STDMETHODCALLTYPE GetPageFaultAllocationOutput(D3D12_DRED_PAGE_FAULT_OUTPUT* output) override {
        *output = pageFault;
        return pageFaultResult;
    }

    D3D12_DRED_AUTO_BREADCRUMBS_OUTPUT breadcrumbs = {};
    D3D12_DRED_PAGE_FAULT_OUTPUT pageFault = {};
    HRESULT breadcrumbsResult = S_OK;
    HRESULT pageFaultResult = S_OK;
};

TEST(RemovalReport, ListsEveryNode) {
    // The nodes are declared from last to first, as each one points to the next. This one has null
    // names and pointers, which must come out as empty text and zeros.
    const D3D12_AUTO_BREADCRUMB_NODE unnamed = {};
    // The addresses are made up and can only be printed, not followed; they come out padded to
    // sixteen digits.
    const D3D12_AUTO_BREADCRUMB_NODE named = {.pCommandListDebugNameA = "List",
                                              .pCommandQueueDebugNameA = "Queue",
                                              .pCommandList = reinterpret_cast<ID3D12GraphicsCommandList*>(0xABC0),
                                              .pCommandQueue = reinterpret_cast<ID3D12CommandQueue*>(0xDEF0),
                                              .pNext = &unnamed};
    const D3D12_DRED_ALLOCATION_NODE invalid = {.AllocationType = D3D12_DRED_ALLOCATION_TYPE_INVALID};
    const D3D12_DRED_ALLOCATION_NODE page = {
        .ObjectNameA = "Page", .AllocationType = D3D12_DRED_ALLOCATION_TYPE_RESOURCE, .pNext = &invalid};
    FakeRemovalData data;
    data.breadcrumbs = {&named};
    // The list of existing allocations is null and the freed one starts at "Page", so both nodes
    // are expected under the second heading.
    data.pageFault = {0x1234567890, nullptr, &page};

    EXPECT_EQ(DescribeDeviceRemoval(data),
              "Breadcrumbs:\n"
              "  CommandListDebugName: List(0x000000000000ABC0) \n"
              "  CommandQueueDebugName: Queue(0x000000000000DEF0) \n"
              "  CommandListDebugName: (0x0000000000000000) \n"
              "  CommandQueueDebugName: (0x0000000000000000) \n"
              "PageFaultAllocation:\n"
              "  PageFaultVirtualAddress: 0x0000001234567890\n"
              "  ExsitingAllocationNodes: \n"
              "  RecentFreedAllocationNodes: \n"
              "Name: Page(D3D12_DRED_ALLOCATION_TYPE_RESOURCE) \n"
              "Name: (D3D12_DRED_ALLOCATION_TYPE_INVALID) \n");
}

TEST(RemovalReport, SkipsWhatIsUnavailableAndSaysWhatFailed) {
    FakeRemovalData data;
    // Data that is not available is no failure: its section is left out without a word.
    data.pageFaultResult = DXGI_ERROR_NOT_CURRENTLY_AVAILABLE;
    EXPECT_EQ(DescribeDeviceRemoval(data), "Breadcrumbs:\n");
    data.breadcrumbsResult = E_FAIL;
    EXPECT_THAT(DescribeDeviceRemoval(data), testing::EndsWith("(FAILED to GetAutoBreadcrumbsOutput) \n"));
    // Now the page fault query fails and the breadcrumbs are merely unavailable, so their heading
    // is gone and the text starts with the failure.
    std::swap(data.breadcrumbsResult, data.pageFaultResult);
    EXPECT_THAT(DescribeDeviceRemoval(data),
                testing::AllOf(testing::StartsWith("We cannot"),
                               testing::EndsWith("(FAILED to GetPageFaultAllocationOutput) \n")));
}

/// As text: the report is written as text too, with the platform's line ends.
std::string ReadTextFile(const std::filesystem::path& path) {
    std::ostringstream text;
    // The temporary stream lives until the end of this statement, long enough to be read. A file
    // that cannot be opened gives an empty string.
    text << std::ifstream(path).rdbuf();
    return text.str();
}

TEST(RemovalReport, IsWrittenOverTheNamedFileOrBreaksIntoADebuggerInstead) {
    // The runtime here keeps no removal data, so the collection is asked for in vain and devices are made as before.
    Engine::ForceRemovalDataCollection();
    const auto device = Engine::SelectDevice(nullptr, Engine::DeviceApiKind::D3D12);
    ASSERT_TRUE(device);
    // The unchecked cast holds because a D3D12 device was asked for above.
    auto& native = static_cast<Engine::GIDeviceD3D12*>(device->GetBackendDevice())->Native();

    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "removal_report_test";
    // Clears what an interrupted earlier run may have left behind.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "report.txt";
    // The stream closes at the end of the statement, so the file is free again when the report
    // opens it.
    std::ofstream(file) << "an older, longer report that must not show through";

    ASSERT_TRUE(ReportDeviceRemoval(native, file.wstring()));
    const std::string report = ReadTextFile(file);
    EXPECT_FALSE(report.empty());
    EXPECT_EQ(report, DescribeDeviceRemoval(native));

    // No debugger is attached: nothing happens, and no file of that name is made.
    const std::filesystem::path before = std::filesystem::current_path();
    // A file made from a bare name would land in the current directory, so that is moved to a
    // folder where it can be looked for. It applies to the whole process and is put back, also
    // because Windows does not remove a directory that is in use as the current one.
    std::filesystem::current_path(folder);
    EXPECT_FALSE(ReportDeviceRemoval(native, Engine::kBreakIntoDebugger));
    EXPECT_FALSE(std::filesystem::exists(folder / "DEBUG_BREAK"));
    std::filesystem::current_path(before);

    // Missing folders are not created for the report; the call answers false.
    EXPECT_FALSE(ReportDeviceRemoval(native, (folder / "missing" / "report.txt").wstring()));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
