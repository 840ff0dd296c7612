// What the 3D device does to render buffers before it draws them: the unlit kinds lose their normals, and the shared
// path copies whole primitives, converted to the batch's layout, into what is left of the batch.
#include <gmock/gmock.h>

#include <bit>
#include <vector>

#include "device3d/render_buffer.h"

namespace Brivant::Graphics::Testing {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
namespace FormatBit = QRN::Devices::FormatBit;
namespace Flag = ZT_Render_Buffer_Flag;

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kFallback = 0xFF123456;

float Bits(uint32_t word) {
    return std::bit_cast<float>(word);
}

uint32_t Word(float value) {
    return std::bit_cast<uint32_t>(value);
}

/// A batch in system memory, with the room of a real one.
struct FakeBatch {
    FakeBatch(uint32_t formatBits, uint32_t wordsPerVertex, uint32_t vertexCapacity, uint32_t indexCapacity)
        : formatBits(formatBits),
          wordsPerVertex(wordsPerVertex),
          vertexCapacity(vertexCapacity),
          indexCapacity(indexCapacity) {}

    uint32_t FormatBits() const { return formatBits; }
    void AppendWord(uint32_t word) { words.push_back(word); }
    void SkipWords(uint32_t count) { words.insert(words.end(), count, 0); }
    void AppendIndex(uint32_t index) { indices.push_back(index); }
    uint32_t NextVertexIndex() const { return static_cast<uint32_t>(words.size()) / wordsPerVertex; }
    void MarkPending() { ++pendingMarks; }
    void WidenTextureDomain(float, float) {}
    int32_t VertexRoom() const { return static_cast<int32_t>(vertexCapacity - NextVertexIndex()); }
    uint32_t IndexRoom() const { return indexCapacity - static_cast<uint32_t>(indices.size()); }
    /// A fake set is its own driver: the flush empties it.
    FakeBatch& Driver() { return *this; }
    void FlushBuffers(FakeBatch&, bool) {
        ++flushes;
        words.clear();
        indices.clear();
    }
    float Float(size_t word) const { return std::bit_cast<float>(words.at(word)); }

    uint32_t formatBits;
    uint32_t wordsPerVertex;
    uint32_t vertexCapacity;
    uint32_t indexCapacity;
    std::vector<uint32_t> words;
    std::vector<uint32_t> indices;
    int pendingMarks = 0;
    int flushes = 0;
};

static_assert(RenderBufferBatch<FakeBatch>);

/// Colour words read as floats are NaNs: compare bits.
std::vector<uint32_t> WordsOf(std::span<const float> values) {
    std::vector<uint32_t> words;
    for (const float value : values)
        words.push_back(Word(value));
    return words;
}

TEST(RenderBuffers, PointsAndLinesLoseTheirNormalsOnce) {
    // Position, normal, colour word: seven floats; without the colour word six.
    ZT_RenderBuffer_Data colored(ZT_Render_Buffer_Kind::Points, Flag::Color | Flag::Normal,
                                 {1, 2, 3, 0, 0, 1, Bits(kRed), 4, 5, 6, 0, 1, 0, Bits(kGreen)});
    const uint32_t serial = colored.serial();
    EXPECT_TRUE(CompactRenderBufferVertices(colored));
    EXPECT_EQ(colored.flags(), Flag::Color);
    EXPECT_EQ(colored.vertex_bytes(), 2 * 16u);
    EXPECT_THAT(WordsOf(colored.vertices()),
                ElementsAre(Word(1), Word(2), Word(3), kRed, Word(4), Word(5), Word(6), kGreen));
    EXPECT_NE(colored.serial(), serial);
    EXPECT_FALSE(CompactRenderBufferVertices(colored));

    ZT_RenderBuffer_Data plain(ZT_Render_Buffer_Kind::Lines, Flag::Normal, {1, 2, 3, 0, 0, 1, 4, 5, 6, 0, 1, 0});
    EXPECT_TRUE(CompactRenderBufferVertices(plain));
    EXPECT_EQ(plain.flags(), 0u);
    EXPECT_THAT(plain.vertices(), ElementsAre(1, 2, 3, 4, 5, 6));

    // Triangles keep theirs: they are lit.
    ZT_RenderBuffer_Data triangles(ZT_Render_Buffer_Kind::Triangles, Flag::Normal,
                                   {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1});
    EXPECT_FALSE(CompactRenderBufferVertices(triangles));
    EXPECT_EQ(triangles.flags(), Flag::Normal);
}

TEST(RenderBuffers, VerticesTakeTheBatchsLayout) {
    const float vertex[] = {1, 2, 3, 0.5f, 0.25f, 0.125f, Bits(kRed)};
    const float bare[] = {1, 2, 3};
    const struct {
        uint32_t format;
        std::span<const float> source;
        uint32_t flags;
        std::vector<uint32_t> words;
        uint8_t opacity = 255;  ///< Of the material.
    } cases[] = {
        // The same layout: word for word.
        {FormatBit::kPosition | FormatBit::kNormal | FormatBit::kColor,
         vertex,
         Flag::Normal | Flag::Color,
         {Word(1), Word(2), Word(3), Word(0.5f), Word(0.25f), Word(0.125f), kRed}},
        // A batch without normals skips the normal; one without colour the colour word.
        {FormatBit::kPosition | FormatBit::kColor,
         vertex,
         Flag::Normal | Flag::Color,
         {Word(1), Word(2), Word(3), kRed}},
        {FormatBit::kPosition | FormatBit::kNormal,
         vertex,
         Flag::Normal | Flag::Color,
         {Word(1), Word(2), Word(3), Word(0.5f), Word(0.25f), Word(0.125f)}},
        // A vertex without colour takes the fallback; one without a normal a zero normal.
        {FormatBit::kPosition | FormatBit::kNormal | FormatBit::kColor,
         bare,
         0,
         {Word(1), Word(2), Word(3), 0, 0, 0, kFallback}},
        // A translucent material halves the alpha of a vertex's own colour and of the fallback, converted or not.
        {FormatBit::kPosition | FormatBit::kNormal | FormatBit::kColor,
         vertex,
         Flag::Normal | Flag::Color,
         {Word(1), Word(2), Word(3), Word(0.5f), Word(0.25f), Word(0.125f), 0x80FF0000},
         128},
        {FormatBit::kPosition | FormatBit::kColor, bare, 0, {Word(1), Word(2), Word(3), 0x80123456}, 128},
    };
    for (const auto& c : cases) {
        FakeBatch batch(c.format, static_cast<uint32_t>(c.words.size()), 8, 8);
        AppendRenderBufferVertex(batch, c.source, c.flags, {kFallback, c.opacity});
        EXPECT_THAT(batch.words, ElementsAreArray(c.words)) << c.format << " " << c.flags;
    }
}

TEST(RenderBuffers, SharedCopiesAreWholePrimitivesWithinTheBatchsRoom) {
    // Two triangles over four vertices, 16-bit indices; a batch of room for four vertices and five indices takes one
    // triangle a chunk.
    ZT_RenderBuffer_Data triangles(ZT_Render_Buffer_Kind::Triangles, Flag::Normal,
                                   {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1},
                                   std::vector<uint16_t>{0, 1, 2, 2, 1, 3});
    FakeBatch batch(FormatBit::kPosition | FormatBit::kNormal, 6, 4, 5);
    AppendRenderBufferVertices(batch, triangles, {kFallback});
    EXPECT_EQ(batch.flushes, 1);
    // What the second chunk left: the second triangle, de-indexed, with new indices from 0.
    EXPECT_THAT(batch.indices, ElementsAre(0, 1, 2));
    ASSERT_EQ(batch.words.size(), 18u);
    EXPECT_EQ(batch.Float(0), 0);  // vertex 2
    EXPECT_EQ(batch.Float(1), 1);
    EXPECT_EQ(batch.Float(6), 1);   // vertex 1
    EXPECT_EQ(batch.Float(12), 1);  // vertex 3
    EXPECT_EQ(batch.Float(13), 1);
    EXPECT_EQ(batch.pendingMarks, 2);

    // 32-bit indices into a batch with room: one chunk, the indices following what the batch held.
    ZT_RenderBuffer_Data lines(ZT_Render_Buffer_Kind::Lines, Flag::Color, {0, 0, 0, Bits(kRed), 1, 0, 0, Bits(kGreen)},
                               std::vector<uint32_t>{1, 0, 0, 1});
    FakeBatch roomy(FormatBit::kPosition | FormatBit::kColor, 4, 64, 64);
    roomy.AppendIndex(0);
    roomy.words.assign(4, 0);
    AppendRenderBufferVertices(roomy, lines, {kFallback});
    EXPECT_EQ(roomy.flushes, 0);
    EXPECT_THAT(roomy.indices, ElementsAre(0, 1, 2, 3, 4));
    EXPECT_EQ(roomy.words[4 + 3], kGreen);
    EXPECT_EQ(roomy.words[8 + 3], kRed);
}

TEST(RenderBuffers, PointsNeedNoIndexRoomAndATooSmallBatchTakesNothing) {
    // Indexed points reach a point batch, which keeps no indices at all.
    ZT_RenderBuffer_Data points(ZT_Render_Buffer_Kind::Points, 0, {10, 10, 0, 20, 10, 0, 30, 10, 0},
                                std::vector<uint32_t>{2, 0});
    FakeBatch batch(FormatBit::kPosition | FormatBit::kColor, 4, 1, 0);
    AppendRenderBufferVertices(batch, points, {kFallback});
    EXPECT_EQ(batch.flushes, 1);
    EXPECT_TRUE(batch.indices.empty());
    EXPECT_THAT(batch.words, ElementsAre(Word(10), Word(10), Word(0), kFallback));

    // Without indices every vertex is copied in order.
    ZT_RenderBuffer_Data unindexed(ZT_Render_Buffer_Kind::Points, 0, {1, 1, 1, 2, 2, 2});
    FakeBatch open(FormatBit::kPosition, 3, 16, 0);
    AppendRenderBufferVertices(open, unindexed, {kFallback});
    EXPECT_THAT(open.words, ElementsAre(Word(1), Word(1), Word(1), Word(2), Word(2), Word(2)));

    // A batch with no room for one primitive takes nothing, even once drawn.
    ZT_RenderBuffer_Data segment(ZT_Render_Buffer_Kind::Lines, 0, {0, 0, 0, 1, 1, 1}, std::vector<uint32_t>{0, 1});
    FakeBatch tiny(FormatBit::kPosition, 3, 1, 16);
    AppendRenderBufferVertices(tiny, segment, {kFallback});
    EXPECT_TRUE(tiny.words.empty());
    EXPECT_EQ(tiny.flushes, 1);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
