/*
 * Checks how the Direct3D 12 back end hands out descriptors, upload memory and pooled textures,
 * and how it handles root signature tables and partial texture writes. A descriptor run is owned
 * by its handle, and setting the handle to null gives the run back to its page. Upload memory is
 * reused by submission instead, so those tests finish the device's work between allocations and
 * compare pages or the total of allocated bytes. The totals are exact, so the tests rely on a
 * device that has allocated no upload memory before.
 */
#include "host/allocation_counter.h"

#include "d3d12_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using Allocators = D3D12Test;

constexpr uint64_t kPage = GIUploadAllocatorD3D12::kPageSize;
constexpr D3D12_SAMPLER_DESC kSampler = {.Filter = D3D12_FILTER_MIN_MAG_MIP_POINT,
                                         .AddressU = D3D12_TEXTURE_ADDRESS_MODE_CLAMP,
                                         .AddressV = D3D12_TEXTURE_ADDRESS_MODE_CLAMP,
                                         .AddressW = D3D12_TEXTURE_ADDRESS_MODE_CLAMP,
                                         .MaxLOD = D3D12_FLOAT32_MAX};

TEST_F(Allocators, DescriptorsComeFromTheFirstPageWithRoom) {
    GIDescriptorAllocatorD3D12 allocator(Backend().Native(), D3D12_DESCRIPTOR_HEAP_TYPE_RTV);
    const GIDescriptorsD3D12 first = allocator.Allocate(255);
    const GIDescriptorsD3D12 large = allocator.Allocate(300);
    ASSERT_TRUE(first && large);
    const GIDescriptorsD3D12 last = allocator.Allocate();
    // The first page holds 256 descriptors, and 255 are taken. The run of 300 needed a page of its
    // own, but a single one still fits at index 255 of the first page, just past the end of the
    // first run.
    EXPECT_EQ(FirstOf(last).ptr, (*first)[255].ptr);
    EXPECT_EQ(allocator.PageCount(), 2u);

    const GIDescriptorsD3D12 one = allocator.Allocate();
    // With both pages full, the single descriptor opens a third page, and 299 more must fit behind
    // it. A page of 256 would have forced a fourth.
    const GIDescriptorsD3D12 rest = allocator.Allocate(299);
    EXPECT_EQ(allocator.PageCount(), 3u) << "later pages hold 300 too";
}

TEST_F(Allocators, DescriptorsGivenBackAreTakenAgainJoinedToTheirNeighbours) {
    // Five runs of one at the start of a page; some are let go, then two are asked for. Where the freed runs touch,
    // the two come from the first of them; otherwise from the page's tail, after the five.
    struct Case {
        const char* name;
        std::vector<int> freed;
        int expectedStart;
    };
    const Case cases[] = {
        {"none", {}, 5},
        {"one alone", {1}, 5},
        {"two apart", {1, 3}, 5},
        {"two side by side", {1, 2}, 1},
        {"the later first", {2, 1}, 1},
        {"both sides of a middle one, then it", {1, 3, 2}, 1},
        {"the first two", {0, 1}, 0},
    };
    for (const Case& c : cases) {
        GIDescriptorAllocatorD3D12 allocator(Backend().Native(), D3D12_DESCRIPTOR_HEAP_TYPE_RTV);
        std::vector<GIDescriptorsD3D12> runs;
        for (int i = 0; i < 5; ++i)
            runs.push_back(allocator.Allocate());
        // This describes the whole page from the first run's address, so that expected addresses
        // can be computed by index. The distance between descriptors depends on the device and has
        // to be asked for.
        const GIDescriptorAllocation page = {
            FirstOf(runs[0]), 256, Backend().Native().GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_RTV)};
        // The order of release matters: with 1, 3, 2 the last one has to join the free runs on
        // both sides, giving one run from 1 to 3.
        for (const int index : c.freed)
            runs[index] = nullptr;
        const GIDescriptorsD3D12 two = allocator.Allocate(2);
        EXPECT_EQ(FirstOf(two).ptr, page[c.expectedStart].ptr) << c.name;
        EXPECT_EQ(allocator.PageCount(), 1u) << c.name;
    }
}

TEST_F(Allocators, DescriptorsOutliveTheirAllocatorAndComeBackAfterIt) {
    ID3D12Device& native = Backend().Native();
    // Direct3D offers no way to read a reference count, but Release returns the new one, so a
    // matching AddRef and Release reveal it without changing it.
    const auto references = [&native] {
        native.AddRef();
        return native.Release();
    };
    const ULONG before = references();
    GIDescriptorsD3D12 kept;
    {
        GIDescriptorAllocatorD3D12 allocator(native, D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER);
        kept = allocator.Allocate();
        ASSERT_TRUE(kept);
        EXPECT_EQ(references(), before + 1) << "a page holds the device";
    }
    // The page stays while a run in it is held, so that the run can still be written.
    EXPECT_EQ(references(), before + 1);
    native.CreateSampler(&kSampler, kept->First());
    kept = nullptr;
    EXPECT_EQ(references(), before) << "the last run back lets the page go";
}

TEST(ReusableQueues, KeepTheRoomTheyReservedHoweverTheirItemsStreamThrough) {
    // Kept full, and drained in bursts of every length, the items spread furthest over the queue's room.
    for (const size_t most : {1u, 2u, 7u, 32u}) {
        GIFifo<size_t> fifo;
        fifo.reserve(most);
        size_t pushed = 0, popped = 0, outOfOrder = 0;
        const Host::AllocationCounter allocations;
        for (size_t burst = 1; burst <= most; ++burst) {
            for (int round = 0; round < 3; ++round) {
                // The queue is refilled to its limit before each burst, so it never holds more
                // than was reserved and a burst never finds it empty. The counters double as the
                // items, which makes the expected front simply the number popped so far.
                while (pushed - popped < most)
                    fifo.push_back(pushed++);
                for (size_t i = 0; i < burst; ++i, fifo.pop_front())
                    outOfOrder += fifo.front() != popped++;
            }
        }
        EXPECT_EQ(allocations.Count(), 0u) << most << " items";
        EXPECT_EQ(outOfOrder, 0u);
    }
}

TEST_F(Allocators, AnUploadPageIsReusedOnlyAfterItsSubmissionAndNeverWhileHeld) {
    GIUploadAllocatorD3D12& uploads = Backend().Uploads();
    const auto submit = [&] {
        m_device->SetDepthState(nullptr, 0);
        m_device->Finish();
    };
    const GIUploadAllocation first = uploads.Allocate(300, 256);
    // The first 300 bytes end between two multiples of 256, so the next aligned offset is 512.
    EXPECT_EQ(uploads.Allocate(1, 256).offset, 512u);

    GIHeldUpload held;
    held.Hold(first);
    // The first page is partly used, so a full page cannot fit in it. These two requests each open
    // a page, which makes three.
    const GIUploadAllocation second = uploads.Allocate(kPage, 512);
    const GIUploadAllocation third = uploads.Allocate(kPage, 512);
    EXPECT_EQ(m_device->GetAllocatedBytes(), 3 * kPage);

    submit();
    // After the submission the second page is free again. The first was submitted too, but it is
    // still held and has to be passed over.
    EXPECT_EQ(uploads.Allocate(kPage, 512).page, second.page);
    held.Take();
    submit();
    EXPECT_EQ(uploads.Allocate(kPage, 512).page, first.page);
    EXPECT_EQ(uploads.Allocate(kPage, 512).page, third.page);

    const uint64_t standardPages = m_device->GetAllocatedBytes();
    // One byte more than a page gets memory of its own, rounded up to kPage + 512. The hold keeps
    // it through two submissions. Once let go it is freed and not kept for reuse, so the total
    // returns to that of the standard pages.
    held.Hold(uploads.Allocate(kPage + 1, 512));
    submit();
    submit();
    EXPECT_EQ(m_device->GetAllocatedBytes(), standardPages + kPage + 512);
    held.Take();
    submit();
    submit();
    EXPECT_EQ(m_device->GetAllocatedBytes(), standardPages);
}

TEST_F(Allocators, TheTexturePoolReusesBlocksAndCommitsWhatIsTooLarge) {
    constexpr uint64_t kBlock = GIUploadTexturePoolD3D12::kBlockSize;
    const D3D12_RESOURCE_DESC desc = BackendAs(MakeTexture({.width = 16, .height = 16}))->GetResource()->GetDesc();
    ComPtr<ID3D12Resource> texture;
    // The size is passed separately from the description, so a small texture can stand for a large
    // one. One byte above the block size bypasses the pool, and the total stays at 0.
    EXPECT_EQ(Backend().UploadTextures().CreateTexture(kBlock + 1, desc, texture), S_OK);
    EXPECT_EQ(m_device->GetAllocatedBytes(), 0u);

    // Two textures of just over half a block cannot share one, so each frame needs a whole block.
    // Five frames leave only two blocks allocated, which shows that earlier ones were used again.
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_EQ(Backend().UploadTextures().CreateTexture(kBlock / 2 + 1, desc, texture), S_OK);
        m_device->SetDepthState(nullptr, 0);
        m_device->Finish();
    }
    EXPECT_EQ(m_device->GetAllocatedBytes(), 2 * kBlock);
}

TEST_F(Allocators, ARootSignatureKnowsItsTables) {
    const D3D12_DESCRIPTOR_RANGE1 views[] = {
        {D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 3},
        {.RangeType = D3D12_DESCRIPTOR_RANGE_TYPE_UAV, .NumDescriptors = 4, .OffsetInDescriptorsFromTableStart = 3}};
    const D3D12_DESCRIPTOR_RANGE1 sampler = {D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER, 1};
    // Only the first parameter gets a type. The other two are zeroed, and zero is the value of the
    // descriptor table type. A root constant buffer is no table, so its size is 0 and the masks
    // have bits for parameters 1 and 2 only.
    D3D12_ROOT_PARAMETER1 parameters[3] = {{D3D12_ROOT_PARAMETER_TYPE_CBV}};
    parameters[1].DescriptorTable = {2, views};
    parameters[2].DescriptorTable = {1, &sampler};

    const auto signature = GIRootSignatureD3D12::Create(Backend().Native(), parameters);
    ASSERT_TRUE(signature);
    EXPECT_EQ(signature->TableMask(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV), 0b010u);
    EXPECT_EQ(signature->TableMask(D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER), 0b100u);
    EXPECT_EQ(signature->TableSize(0), 0u);
    // Three views, then four that start at offset 3, give 7 descriptors.
    EXPECT_EQ(signature->TableSize(1), 7u);

    ComPtr<ID3DBlob> blob;
    EXPECT_EQ(SerializeRootSignature1_0({D3D_ROOT_SIGNATURE_VERSION(3)}, &blob, nullptr), E_INVALIDARG);
}

TEST_F(Allocators, AWriteMapUploadsOnlyTheRowsPromisedAndAPlainOneKeepsTheRest) {
    const auto texture = MakeTexture({.width = 100, .height = 4, .usage = BGUsage::Dynamic});
    const auto fill = [&](BGMapKind kind, uint32_t byteCount, uint32_t firstRow, uint32_t rows, int byte) {
        const BGMappedResource mapped = m_device->MapResource(texture, 0, kind, 0, byteCount);
        ASSERT_EQ(mapped.rowPitch, 512u);
        std::memset(mapped.data + firstRow * mapped.rowPitch, byte, rows * mapped.rowPitch);
        m_device->UnmapResource(texture, 0);
        // The second unmap has no map to match and must do nothing.
        m_device->UnmapResource(texture, 0);
    };
    const auto lastColumn = [&] {
        const Picture picture = ReadPixels(texture, 100, 4);
        return std::array{picture.At(99, 0), picture.At(99, 1), picture.At(99, 2), picture.At(99, 3)};
    };
    fill(BGMapKind::Write, 0, 0, 2, 0x11);
    fill(BGMapKind::Write, 0, 2, 2, 0x22);
    EXPECT_THAT(lastColumn(), testing::ElementsAre(0x11111111, 0x11111111, 0x22222222, 0x22222222));
    // A tight row has 100 * 4 = 400 bytes, so 1000 bytes are two and a half rows and three get
    // uploaded. Divided by the pitch of 512 they would make only two, and row 2 would keep 0x22.
    // Row 3 was not promised and keeps its contents despite the discard.
    fill(BGMapKind::WriteDiscard, 1000, 0, 3, 0x33);
    EXPECT_THAT(lastColumn(), testing::ElementsAre(0x33333333, 0x33333333, 0x33333333, 0x22222222));

    // Eight bytes is exactly one BC1 block, so the size is not what makes this map fail.
    const auto compressed = MakeTexture({.format = BGPixelFormat::BC1Unorm, .width = 4, .height = 4});
    EXPECT_FALSE(m_device->MapResource(compressed, 0, BGMapKind::WriteDiscard, 0, 8));
    EXPECT_FALSE(m_device->MapResource(texture, 1, BGMapKind::WriteDiscard));
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
