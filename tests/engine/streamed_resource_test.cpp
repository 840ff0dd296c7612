/*
 * Checks which device calls streamed buffers and textures make and which bytes those calls leave
 * behind, using a fake device that logs calls as text. Data goes in through Append, UploadRange
 * sends what lies between the upload start and the count, and MarkUploaded ends that range so that
 * the next upload begins after it. Transient streams write through maps, while the uploads of
 * persistent textures show up as box copies.
 */
#include "engine/streamed_resource.h"

#include <gmock/gmock.h>

#include <numeric>

#include "fake_device.h"

namespace Brivant::Graphics::Testing {
namespace {

using testing::ElementsAre;

/// What the fake device's memory holds where nothing was written.
constexpr uint8_t kUnwritten = 0xEE;

struct Streams : testing::Test {
    GIAutoPtrT<BGTexture> ByteTexture(uint32_t width, uint32_t height) {
        // One byte a texel, so texel counts and byte counts agree in the texture tests.
        const BGTextureDesc desc(
            {.format = BGPixelFormat::R8Uint, .width = width, .height = height, .depth = 1, .arraySize = 0});
        return MakeRef<BGTexture>(device, &desc);
    }

    /// Appends bytes that count on from the stream's position.
    static void Append(BGStreamedResource& stream, size_t count) {
        // Read before Append moves the count. Bytes thus run on across calls: after 4 bytes the
        // next call starts at 4.
        const auto first = static_cast<uint8_t>(stream.Count() * stream.ElementSize());
        const std::span bytes = stream.Append<uint8_t>(count);
        std::iota(bytes.begin(), bytes.end(), first);
    }

    // Takes the first resource in the fake's memory, so a test must have written to one before
    // asking.
    std::span<const uint8_t> GpuBytes(size_t count) const {
        return {reinterpret_cast<const uint8_t*>(device->memory.begin()->second.data()), count};
    }

    GIAutoPtrT<FakeDevice> device = MakeRef<FakeDevice>();
};

TEST_F(Streams, ABufferIsDiscardedOnceAndThenAppendedTo) {
    // Nine bytes hold four elements of two bytes; the odd byte adds no capacity.
    const BGVertexBufferDesc desc({.byteWidth = 9, .stride = 2});
    BGTransientVertexBuffer stream(MakeRef<BGVertexBuffer>(device, &desc));
    EXPECT_EQ(stream.Capacity(), 4u);
    for (const size_t bytes : {4, 2}) {
        Append(stream, bytes);
        EXPECT_TRUE(stream.UploadRange());
        stream.MarkUploaded();
    }
    // Nothing was appended since the last mark, so this succeeds without a device call.
    EXPECT_TRUE(stream.UploadRange());
    EXPECT_THAT(device->calls, ElementsAre("map 4 0 4", "unmap", "map 5 4 2", "unmap"));
    EXPECT_THAT(GpuBytes(7), ElementsAre(0, 1, 2, 3, 4, 5, kUnwritten));

    // Three of four elements are taken; a request for two gets an empty span and leaves the count
    // alone.
    EXPECT_TRUE(stream.Append<uint16_t>(2).empty());
    EXPECT_EQ(stream.Remaining(), 1u);
    stream.ReleaseCpuData();
    EXPECT_FALSE(stream.Map());
}

TEST_F(Streams, ASecondTextureUploadKeepsTheEarlierTexelsAndHonoursThePitch) {
    device->mappedRowPitch = 4;
    BGTransientTexture stream(ByteTexture(3, 3));
    EXPECT_EQ(stream.Capacity(), 9u);
    // The second upload starts inside the first row: texel 2 goes to byte 2, and texels 3 and 4 go
    // past the padding to bytes 4 and 5.
    for (const size_t texels : {2, 3}) {
        Append(stream, texels);
        stream.UploadRange();
        stream.MarkUploaded();
    }
    EXPECT_THAT(GpuBytes(7), ElementsAre(0, 1, 2, kUnwritten, 3, 4, kUnwritten));
}

TEST_F(Streams, AFailedMapIsTriedOnceMoreAfterTheDeviceHasFinished) {
    BGTransientTexture stream(ByteTexture(3, 3));
    Append(stream, 1);
    device->mapsToRefuse = 3;
    EXPECT_FALSE(stream.UploadRange());
    EXPECT_THAT(device->calls, ElementsAre("map 4 0 1", "retry", "finish", "map 4 0 1"));
    // No MarkUploaded came between, so the same texel is still waiting.
    EXPECT_TRUE(stream.UploadRange());
}

TEST_F(Streams, APersistentTextureCopiesOnlyTheNewRange) {
    // A range of texels splits into the rest of its first row, whole rows, and the start of its
    // last. From 2 to 15 at width 4, that is texels 2 and 3, rows 1 and 2, then texels 12 to 14.
    // Right and bottom ends are exclusive.
    const struct {
        uint32_t start, count;
        std::vector<std::string> copies;
    } cases[] = {
        {1, 3, {"copy 1,0-3,1 to 1,0"}},
        {4, 12, {"copy 0,1-4,3 to 0,1"}},
        {3, 5, {"copy 3,0-4,1 to 3,0", "copy 0,1-1,2 to 0,1"}},
        {2, 15, {"copy 2,0-4,1 to 2,0", "copy 0,1-4,3 to 0,1", "copy 0,3-3,4 to 0,3"}},
        {7, 7, {}},
    };
    BGPersistTexture stream(ByteTexture(4, 4));
    for (const auto& [start, count, copies] : cases) {
        device->calls.clear();
        stream.SetUploadStart(start);
        stream.SetCount(count);
        stream.UploadRange();
        EXPECT_EQ(device->calls, copies);
    }
}

TEST_F(Streams, APersistentTextureHidesRowPaddingAndUnmapsWhenDestroyed) {
    device->mappedRowPitch = 4;
    {
        BGPersistTexture stream(ByteTexture(3, 2));
        EXPECT_FALSE(stream.Unmap());
        ASSERT_TRUE(stream.Map());
        // Six bytes written as one run still land with the padding byte of the first row
        // untouched.
        Append(stream, 6);
    }
    EXPECT_THAT(device->calls, ElementsAre("map 2 0 0", "unmap"));
    EXPECT_THAT(GpuBytes(7), ElementsAre(0, 1, 2, kUnwritten, 3, 4, 5));

    device->refusedTypes = {BGResourceType::Texture};
    EXPECT_FALSE(BGPersistTexture(ByteTexture(3, 2)).Map());
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
