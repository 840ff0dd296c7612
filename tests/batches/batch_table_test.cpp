// The driver's table of batches: their bits and masks, their order of drawing, and the map from batch key to set.
#include <gmock/gmock.h>

#include <chrono>
#include <thread>
#include <vector>

#include "base/draw_thread_queue.h"
#include "batches/batch_key.h"
#include "batches/pending_buffers.h"

namespace Brivant::Graphics::Testing {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

// Keeps the draw thread on for the scope of one test. The queue is the process-wide one, held by
// reference, so the destructor shuts it down instead of leaving it running for the next test.
struct DrawThread {
    DrawThread() {
        queue.SetAllowed(true);
        queue.SetDrawThreadEnabled(true);
    }
    ~DrawThread() { queue.ShutDown(); }

    DrawThreadQueue& queue = GetDrawThreadQueue();
};

// Stands in for a real set: its draw appends its kind to the log, so the log's order is the order
// in which draws ran.
struct FakeBufferSet final : BufferSet {
    FakeBufferSet(uint32_t kind, uint32_t format, std::vector<uint32_t>& log) : kind(kind), format(format), log(log) {}
    uint32_t MaterialKind() const override { return kind; }
    uint32_t FormatBits() const override { return format; }
    void Flush() override {
        // The posted work reads kind and log through this, so the set must live until the work has
        // run. The sleep keeps draws outstanding long enough for a table that frees its sets too
        // early to be noticed.
        GetDrawThreadQueue().Submit(DrawThreadScope::Frame, [this] {
            std::this_thread::sleep_for(5ms);
            log.push_back(kind);
        });
    }

    uint32_t kind;
    uint32_t format;
    std::vector<uint32_t>& log;
};

TEST(PendingBuffers, AreDrawnLastFirstWithTheTransparentAfterwardsAndOutliveTheirDraws) {
    // Declared first so that it is destroyed last, after the table and the log that the posted
    // draws use.
    const DrawThread thread;
    std::vector<uint32_t> drawn;
    PendingBufferTable table;
    // Bits follow the order of registration, so the sets get 0b0001, 0b0010, 0b0100 and 0b1000.
    for (const auto& [kind, format] : {std::pair{0u, 0x81u}, {1u, 0x10083u}, {kLineGlowMaterial, 0x10081u}, {3u, 0x3u}})
        table.RegisterPendingBuffers(std::make_unique<FakeBufferSet>(kind, format, drawn));
    EXPECT_EQ(table.Ordered(), 0b0101u);
    // The basic lit material (kind 3) takes the current texture as its environment, with or without coordinates.
    EXPECT_EQ(table.Textured(), 0b1010u);
    // Every set but the line glow one, at bit 2.
    EXPECT_EQ(table.Fading(), 0b1011u);

    table.MarkPending(0b1111);
    table.MarkTransparent(0b0100);
    // Of bits 0 to 2 the opaque sets go first from the highest bit down, kinds 1 and 0, then the
    // transparent line glow. Bit 3 stays pending, so the same mask then finds nothing and kAll
    // draws kind 3.
    EXPECT_TRUE(table.FlushPending(0b0111));
    EXPECT_FALSE(table.FlushPending(0b0111));
    EXPECT_TRUE(table.FlushPending(table.kAll));
    table.DeleteAll();
    EXPECT_THAT(drawn, ElementsAre(1, 0, kLineGlowMaterial, 3));
}

TEST(PendingBuffers, GiveARemovedSetsBitToTheNextAndForgetItsKey) {
    std::vector<uint32_t> drawn;
    PendingBufferTable table;
    const auto add = [&](uint32_t kind) {
        auto set = std::make_unique<FakeBufferSet>(kind, 0x81, drawn);
        // Taken before the move, which leaves the pointer empty; the table owns the set from then
        // on.
        FakeBufferSet& held = *set;
        const auto bit = table.RegisterPendingBuffers(std::move(set));
        table.AddBatch(MakeBatchKey(kind, false, 0x81, BatchType::Lines), held);
        return std::pair{bit, &held};
    };
    const auto [bit0, set0] = add(22);
    const auto [bit1, set1] = add(24);
    const auto [bit2, set2] = add(0);
    EXPECT_EQ(bit0 | bit1 | bit2, 0b111u);
    const BatchKey key24 = MakeBatchKey(24, false, 0x81, BatchType::Lines);
    EXPECT_EQ(table.FindBatch(key24), set1);
    // A second way to the same set, which removal must clear as well as the key, or it would point
    // to a deleted set.
    table.Cached(BatchCacheEntry::VertexColorLines) = set1;

    table.MarkPending(bit1 | bit2);
    table.RemovePendingBuffers(bit1);
    EXPECT_EQ(table.Pending(), bit2);
    EXPECT_EQ(table.Ordered(), bit0 | bit2);
    EXPECT_EQ(table.FindBatch(key24), nullptr);
    EXPECT_EQ(table.Cached(BatchCacheEntry::VertexColorLines), nullptr);

    const auto [again, setAgain] = add(24);
    EXPECT_EQ(again, bit1);
    EXPECT_EQ(table.FindBatch(key24), setAgain);
    EXPECT_EQ(table.At(again), setAgain);

    // A flush of one set takes it off the masks whether it draws or not.
    table.MarkTransparent(bit2);
    // Only bit2 is pending, so only its set draws. The 0 in the log is that set's kind, not the
    // bit number of set0.
    table.FlushBatchSet(bit2);
    table.FlushBatchSet(bit0);
    EXPECT_EQ(table.Pending() | table.Transparent(), 0u);
    EXPECT_THAT(drawn, ElementsAre(0));
}

TEST(PendingBuffers, RefuseASixtyFifthSet) {
    std::vector<uint32_t> drawn;
    PendingBufferTable table;
    // The masks have 64 bits, one a set. With all taken the next set gets 0, a mask that names no
    // set.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(table.RegisterPendingBuffers(std::make_unique<FakeBufferSet>(22, 0x81, drawn)), uint64_t{1} << i);
    EXPECT_EQ(table.RegisterPendingBuffers(std::make_unique<FakeBufferSet>(22, 0x81, drawn)), 0u);
}

TEST(BatchKeys, AreMaterialTransparencyFormatAndType) {
    // The material kind sits from bit 48 up, 22 being 0x16; transparency is bit 40, as the third
    // key shows; the type, 0x20000000 for lines and 0x40000000 for triangles, is combined with the
    // format in the low half.
    EXPECT_EQ(MakeBatchKey(22, false, 0x81, BatchType::Lines), 0x0016000020000081u);
    EXPECT_EQ(MakeBatchKey(23, false, 0x20081, BatchType::Triangles), 0x0017000040020081u);
    EXPECT_EQ(MakeBatchKey(13, true, 0x10081, BatchType::Triangles), 0x000D010040010081u);

    struct Case {
        BatchType type;
        uint32_t format;
        uint32_t primitive;
        uint32_t capacity;
        bool flag;
    };
    // Triangles come twice because the format counts too: 0x81 gives a capacity of 16, 0x8B one of
    // 1.
    const Case cases[] = {
        {BatchType::Dots, 0x81, Devices::PrimitiveKind::kPointList, 16, false},
        {BatchType::Lines, 0x81, Devices::PrimitiveKind::kLineList, 32, false},
        {BatchType::Triangles, 0x81, Devices::PrimitiveKind::kTriangleList, 16, false},
        {BatchType::Triangles, 0x8B, Devices::PrimitiveKind::kTriangleList, 1, false},
        {BatchType::TexturedAALines, 0x81, Devices::PrimitiveKind::kTriangleList, 64, true},
        {BatchType::InstancedAALines, 0x81, Devices::PrimitiveKind::kTriangleList, 64, true},
        {BatchType::LineWeightPolylines, 0x81, Devices::PrimitiveKind::kTriangleList, 64, false},
        {BatchType::TexturedEdges, 0x81, Devices::PrimitiveKind::kLineListAdjacency, 32, false},
    };
    for (const Case& c : cases) {
        const auto rule = BatchRuleFor(c.type, c.format);
        // Ends the test when there is no rule, since the lines below dereference it.
        ASSERT_TRUE(rule) << static_cast<uint64_t>(c.type);
        EXPECT_EQ(rule->primitive, c.primitive);
        EXPECT_EQ(rule->capacity, c.capacity);
        EXPECT_EQ(rule->flag, c.flag);
    }
    // A type without a rule gives an empty result, not a default one.
    EXPECT_FALSE(BatchRuleFor(static_cast<BatchType>(0x2000000000), 0x81));
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
