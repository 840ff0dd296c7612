// Dynamic buffers and textures written again and again: each copy out of one takes what it held when the copy was
// asked for, though the writes before it are still queued.
#include <cstring>
#include <format>
#include <string>
#include <vector>

#include "device_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using RewrittenResources = DeviceTest;
INSTANTIATE_ON_EVERY_API_AND_THREAD(RewrittenResources);

/// Many rounds of writes in one frame, past forced submissions: a discard written twice keeps the second, an append
/// lands over it, and the copy between rounds sees that round alone.
TEST_P(RewrittenResources, EachCopyOfADynamicBufferTakesTheContentsOfItsTime) {
    constexpr uint32_t kWords = 16384;  // 64 KiB: 80 rounds fill several pages of upload memory.
    constexpr uint32_t kRounds = 80;
    const BGVertexBufferDesc dynamicDesc(
        {.byteWidth = 4 * kWords, .stride = 16, .usage = BGUsage::Dynamic, .cpuAccess = BGCpuAccess::Write});
    GIAutoPtrT<BGVertexBuffer> dynamic;
    ASSERT_TRUE(m_device->CreateVertexBuffer(&dynamicDesc, dynamic));
    // One slot of 65536 bytes for each round, 5 MiB in all, so no copy overwrites an earlier one
    // and a single check after the loop can judge every round.
    const BGVertexBufferDesc stagingDesc(
        {.byteWidth = 4 * kWords * kRounds, .usage = BGUsage::Readback, .cpuAccess = BGCpuAccess::Read});
    GIAutoPtrT<BGVertexBuffer> staging;
    ASSERT_TRUE(m_device->CreateVertexBuffer(&stagingDesc, staging));

    // Counts are in words and become bytes for the map. The answered pointer already stands at the
    // first word asked for, so the loop indexes from zero even when firstWord is 8192.
    const auto write = [&](BGMapKind kind, uint32_t firstWord, uint32_t count, uint32_t value) {
        const BGMappedResource mapped = m_device->MapResource(dynamic, 0, kind, 4 * firstWord, 4 * count);
        ASSERT_TRUE(mapped);
        for (uint32_t word = 0; word < count; ++word)
            reinterpret_cast<uint32_t*>(mapped.data)[word] = value + word;
        m_device->UnmapResource(dynamic, 0);
    };
    for (uint32_t round = 0; round < kRounds; ++round) {
        // Written twice before a copy: the second wins.
        write(BGMapKind::WriteDiscard, 0, kWords, 0xDEAD0000);
        // Round numbers reach only 79 (0x4F), so a leftover of the 0xDEAD write cannot pass for
        // the contents of a round.
        write(BGMapKind::WriteDiscard, 0, kWords, round << 16);
        // And its second half once more, appended.
        write(BGMapKind::WriteNoOverwrite, kWords / 2, kWords / 2, (round << 16) + 0x8000);
        // Asked for right after the writes, with no wait, so the next round's discard must not
        // reach into this copy. Round 3 lands at byte 196608 of the staging buffer.
        ASSERT_TRUE(m_device->CopyResource(staging, 0, dynamic, 0, 4 * kWords * round, 0, 4 * kWords));
        // True after rounds 16, 33, 50 and 67, so rounds fall before, between and after forced
        // submissions.
        if (round % 17 == 16)
            m_device->FlushCommands(true);
    }
    // The copies must have run before the staging buffer is mapped for reading.
    m_device->Finish();

    const BGMappedResource mapped = m_device->MapResource(staging, 0, BGMapKind::Read);
    ASSERT_TRUE(mapped);
    const auto* words = reinterpret_cast<const uint32_t*>(mapped.data);
    std::vector<std::string> wrong;
    for (uint32_t round = 0; round < kRounds; ++round) {
        for (uint32_t word = 0; word < kWords; ++word) {
            // In round 2, word 5 must hold 0x20005 from the discard, and word 10000 must hold
            // 0x28710, which is 0x20000 + 0x8000 + 1808 from the append.
            const uint32_t expected =
                word < kWords / 2 ? (round << 16) + word : (round << 16) + 0x8000 + word - kWords / 2;
            if (words[round * kWords + word] != expected) {
                wrong.push_back(std::format("round {} word {}: {:#x}", round, word, words[round * kWords + word]));
                // One entry a round is enough; a wholly wrong round would otherwise add 16384
                // lines.
                break;
            }
        }
    }
    m_device->UnmapResource(staging, 0);
    EXPECT_THAT(wrong, ::testing::IsEmpty());
}

/// A dynamic RGBA8 texture of odd size written in full, and then its first rows only, through the pitch that the map
/// answers, read back after each write.
TEST_P(RewrittenResources, ADynamicTextureOfOddSizeTakesEachWriteWholeOrInPart) {
    struct Size {
        uint32_t width, height;
    };
    // Rows take 4, 12, 260, 1028 and 400 bytes. None is a multiple of 256, so a device that pads
    // its rows to that answers a pitch unlike the tight one.
    for (const Size size : {Size{1, 1}, Size{3, 7}, Size{65, 3}, Size{257, 5}, Size{100, 10}}) {
        SCOPED_TRACE(std::format("{} x {}", size.width, size.height));
        const BGTextureFields fields = {.format = BGPixelFormat::R8G8B8A8Unorm,
                                        .width = size.width,
                                        .height = size.height,
                                        .depth = 1,
                                        .mipLevels = 1,
                                        .usage = BGUsage::Dynamic,
                                        .cpuAccess = BGCpuAccess::Write};
        const BGTextureDesc desc(fields);
        GIAutoPtrT<BGTexture> texture;
        ASSERT_TRUE(m_device->CreateTexture(&desc, texture));
        BGTextureFields readbackFields = fields;
        readbackFields.usage = BGUsage::Readback;
        readbackFields.cpuAccess = BGCpuAccess::Read;
        const BGTextureDesc readbackDesc(readbackFields);
        GIAutoPtrT<BGTexture> readback;
        ASSERT_TRUE(m_device->CreateTexture(&readbackDesc, readback));

        // Pass, row and column sit in bits of their own, as widths and heights stay below 4096:
        // pass 2 at x 3, y 1 gives 0x02001003. A misplaced texel thus tells where it came from.
        const auto texel = [](uint32_t pass, uint32_t x, uint32_t y) { return pass << 24 | y << 12 | x; };
        const auto write = [&](uint32_t pass, uint32_t rows) {
            // The size asked for counts tight texels, while the rows below are placed by the pitch
            // answered. For 3 x 7 with four rows it is 48 bytes.
            const BGMappedResource mapped =
                m_device->MapResource(texture, 0, BGMapKind::WriteDiscard, 0, rows * size.width * 4);
            ASSERT_TRUE(mapped);
            for (uint32_t y = 0; y < rows; ++y) {
                for (uint32_t x = 0; x < size.width; ++x) {
                    const uint32_t value = texel(pass, x, y);
                    std::memcpy(mapped.data + y * mapped.rowPitch + 4 * x, &value, 4);
                }
            }
            m_device->UnmapResource(texture, 0);
        };
        // Failures come back as text because ASSERT macros cannot be used in a lambda that returns
        // a value. Only the given rows are compared, though the whole texture is copied.
        const auto rowsWritten = [&](uint32_t pass, uint32_t rows) {
            std::vector<std::string> wrong;
            if (!m_device->CopyTexture(readback, 0, texture, 0, {}, {size.width, size.height, 1}))
                return std::vector<std::string>{"not copied"};
            m_device->Finish();
            const BGMappedResource mapped = m_device->MapResource(readback, 0, BGMapKind::Read);
            if (!mapped)
                return std::vector<std::string>{"not mapped"};
            for (uint32_t y = 0; y < rows; ++y) {
                for (uint32_t x = 0; x < size.width; ++x) {
                    uint32_t value = 0;
                    std::memcpy(&value, mapped.data + y * mapped.rowPitch + 4 * x, 4);
                    if (value != texel(pass, x, y)) {
                        wrong.push_back(std::format("pass {} texel {}, {}: {:#x}", pass, x, y, value));
                        break;
                    }
                }
            }
            m_device->UnmapResource(readback, 0);
            return wrong;
        };
        write(1, size.height);
        EXPECT_THAT(rowsWritten(1, size.height), ::testing::IsEmpty());
        // Rounded up, so a texture of one row still gets a write: heights 1, 3, 5, 7 and 10 give
        // 1, 2, 3, 4 and 5 rows.
        const uint32_t firstRows = (size.height + 1) / 2;
        // The new pass number changes every texel, so one left over from the first write counts as
        // wrong.
        write(2, firstRows);
        EXPECT_THAT(rowsWritten(2, firstRows), ::testing::IsEmpty());
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
