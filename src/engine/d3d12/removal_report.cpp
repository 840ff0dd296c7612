/*
 * Turns the runtime's removal data into text and writes it to a file. ReportDeviceRemoval calls
 * DescribeDeviceRemoval, which first checks that the device can offer the data, then joins a
 * breadcrumb section and a page-fault section, both built by walking linked lists that the runtime
 * hands out. A failed query puts an explanation into the text in place of data, so the caller
 * still gets a report. ForceRemovalDataCollection has to run before a device is created if that
 * device's report is to profit from it.
 */
#include "engine/d3d12/removal_report.h"

#include <pal/file_io.h>

#include <cstdio>
#include <format>
#include <memory>

#include "base/hresult.h"

namespace Brivant::Graphics::Engine {
namespace {

std::string AllocationTypeName(D3D12_DRED_ALLOCATION_TYPE type) {
// Builds the case label and its text from one suffix, so the two cannot drift apart: HEAP gives
// the label D3D12_DRED_ALLOCATION_TYPE_HEAP and the same words as a string.
#define VX_NAME_OF(suffix) \
    case D3D12_DRED_ALLOCATION_TYPE_##suffix: return "D3D12_DRED_ALLOCATION_TYPE_" #suffix
    switch (type) {
        VX_NAME_OF(COMMAND_QUEUE);
        VX_NAME_OF(COMMAND_ALLOCATOR);
        VX_NAME_OF(PIPELINE_STATE);
        VX_NAME_OF(COMMAND_LIST);
        VX_NAME_OF(FENCE);
        VX_NAME_OF(DESCRIPTOR_HEAP);
        VX_NAME_OF(HEAP);
        VX_NAME_OF(QUERY_HEAP);
        VX_NAME_OF(COMMAND_SIGNATURE);
        VX_NAME_OF(PIPELINE_LIBRARY);
        VX_NAME_OF(VIDEO_DECODER);
        VX_NAME_OF(VIDEO_PROCESSOR);
        VX_NAME_OF(RESOURCE);
        VX_NAME_OF(PASS);
        VX_NAME_OF(CRYPTOSESSION);
        VX_NAME_OF(CRYPTOSESSIONPOLICY);
        VX_NAME_OF(PROTECTEDRESOURCESESSION);
        VX_NAME_OF(VIDEO_DECODER_HEAP);
        VX_NAME_OF(COMMAND_POOL);
        VX_NAME_OF(COMMAND_RECORDER);
        VX_NAME_OF(STATE_OBJECT);
        VX_NAME_OF(METACOMMAND);
        VX_NAME_OF(SCHEDULINGGROUP);
        VX_NAME_OF(VIDEO_MOTION_ESTIMATOR);
        VX_NAME_OF(VIDEO_MOTION_VECTOR_HEAP);
        VX_NAME_OF(VIDEO_EXTENSION_COMMAND);
        VX_NAME_OF(INVALID);
        // A type that is not in the list still shows up, as its decimal number.
        default: return std::to_string(static_cast<uint32_t>(type));
    }
#undef VX_NAME_OF
}

std::string PointerText(uint64_t address) {
    // Pads to 16 hex digits, so that all addresses have the same width: 0x1000 becomes
    // 0x0000000000001000.
    return std::format("0x{:016X}", address);
}

std::string PointerText(const void* pointer) {
    return PointerText(reinterpret_cast<uintptr_t>(pointer));
}

// Objects that were never given a debug name have a null one, which `std::format` must not be
// handed as a C string.
const char* OrEmpty(const char* name) {
    return name ? name : "";
}

std::string DescribeAllocations(const D3D12_DRED_ALLOCATION_NODE* node) {
    std::string text;
    for (; node; node = node->pNext)
        text += std::format("Name: {}({}) \n", OrEmpty(node->ObjectNameA), AllocationTypeName(node->AllocationType));
    return text;
}

std::string DescribeBreadcrumbs(ID3D12DeviceRemovedExtendedData& data) {
    D3D12_DRED_AUTO_BREADCRUMBS_OUTPUT output = {};
    const HRESULT result = data.GetAutoBreadcrumbsOutput(&output);
    // Tested before `Failed`, because this code is a failure value too. It means that there is
    // nothing to tell, so the section is left out without an error text.
    if (result == DXGI_ERROR_NOT_CURRENTLY_AVAILABLE)
        return {};
    if (Failed(result))
        return "We cannot provide further device removed information until upgrade to Win10 1901 and latest GPU "
               "driver. (FAILED to GetAutoBreadcrumbsOutput) \n";

    std::string text = "Breadcrumbs:\n";
    for (const D3D12_AUTO_BREADCRUMB_NODE* node = output.pHeadAutoBreadcrumbNode; node; node = node->pNext) {
        text += std::format("  CommandListDebugName: {}({}) \n", OrEmpty(node->pCommandListDebugNameA),
                            PointerText(node->pCommandList));
        text += std::format("  CommandQueueDebugName: {}({}) \n", OrEmpty(node->pCommandQueueDebugNameA),
                            PointerText(node->pCommandQueue));
    }
    return text;
}

std::string DescribePageFault(ID3D12DeviceRemovedExtendedData& data) {
    D3D12_DRED_PAGE_FAULT_OUTPUT output = {};
    const HRESULT result = data.GetPageFaultAllocationOutput(&output);
    if (result == DXGI_ERROR_NOT_CURRENTLY_AVAILABLE)
        return {};
    if (Failed(result))
        return "We cannot provide further device removed information until upgrade to Win10 1903 (or later) and latest "
               "GPU driver. (FAILED to GetPageFaultAllocationOutput) \n";

    std::string text = "PageFaultAllocation:\n";
    text += "  PageFaultVirtualAddress: " + PointerText(output.PageFaultVA) + "\n";
    text += "  ExsitingAllocationNodes: \n" + DescribeAllocations(output.pHeadExistingAllocationNode);
    // Names here hint that the GPU touched memory after its release, whereas the existing nodes
    // hint at a live object near the address.
    text += "  RecentFreedAllocationNodes: \n" + DescribeAllocations(output.pHeadRecentFreedAllocationNode);
    return text;
}

}  // namespace

void ForceRemovalDataCollection() {
    using GetDebugInterface = decltype(&D3D12GetDebugInterface);
    const auto getDebugInterface = FindD3D12Function<GetDebugInterface>("D3D12GetDebugInterface");
    ComPtr<ID3D12DeviceRemovedExtendedDataSettings> settings;
    if (!getDebugInterface || Failed(getDebugInterface(IID_PPV_ARGS(&settings))))
        return;
    settings->SetAutoBreadcrumbsEnablement(D3D12_DRED_ENABLEMENT_FORCED_ON);
    settings->SetPageFaultEnablement(D3D12_DRED_ENABLEMENT_FORCED_ON);
}

bool ReportDeviceRemoval(ID3D12Device& device, std::wstring_view destination) {
    if (destination == kBreakIntoDebugger) {
        // Without a debugger the break would end the host's process.
        if (IsDebuggerPresent())
            DebugBreak();
        return false;
    }

    // Finished before the file is opened, because mode w empties the file.
    const std::string report = DescribeDeviceRemoval(device);
    // A string view need not end in a null character, which the C-style path needs, hence the
    // copy.
    const std::wstring path(destination);
    const std::unique_ptr<std::FILE, decltype(&std::fclose)> file(
        Vornhelm::Brivant::PAL::FileIO::openFILE(path.c_str(), L"w"), &std::fclose);
    // The text goes through %s because a debug name may hold percent signs. An empty report prints
    // 0 characters, which still counts as written.
    return file && std::fprintf(file.get(), "%s", report.c_str()) >= 0;
}

std::string DescribeDeviceRemoval(ID3D12Device& device) {
    // The feature came with the same release as the extended data, and can still be asked for on a removed device.
    D3D12_FEATURE_DATA_EXISTING_HEAPS existingHeaps = {};
    if (Failed(device.CheckFeatureSupport(D3D12_FEATURE_EXISTING_HEAPS, &existingHeaps, sizeof existingHeaps)) ||
        !existingHeaps.Supported)
        return "D3D12_FEATURE_EXISTING_HEAPS is not supported. We cannot provide further device removed information "
               "until upgrade to Win10 1903 (or later) and latest GPU driver. \n";

    ComPtr<ID3D12DeviceRemovedExtendedData> data;
    if (Failed(device.QueryInterface(IID_PPV_ARGS(&data))))
        return "Query DRED failed. We cannot provide further device removed information until upgrade to Win10 1903 "
               "(or later) and latest GPU driver. \n";
    return DescribeDeviceRemoval(*data.Get());
}

std::string DescribeDeviceRemoval(ID3D12DeviceRemovedExtendedData& data) {
    // A named local fixes the order of the two queries, as the operands of + may be evaluated in
    // either order. Either part may be empty.
    const std::string breadcrumbs = DescribeBreadcrumbs(data);
    return breadcrumbs + DescribePageFault(data);
}

}  // namespace Brivant::Graphics::Engine
