// The 144 vertex writers: the layout each table entry writes, the choice of entry, and every entry word for word
// against a plain writer that decides the layout at run time.
#include <gmock/gmock.h>
#include <qrn/vertex_format.h>

#include <bit>
#include <random>
#include <vector>

#include "device3d/geometry3d/fake_pack_target.h"

namespace Brivant::Graphics::Testing {
namespace {

namespace Bit = QRN::Devices::FormatBit;
using testing::ElementsAre;
using testing::ElementsAreArray;

// Expected words compare bit for bit, so no tolerance applies and 0 differs from -0.
uint32_t Word(float value) {
    return std::bit_cast<uint32_t>(value);
}

// Takes the words per vertex from the format description in the library, so a test's expected word
// list is checked against a layout that the writers did not compute themselves.
FakePackTarget TargetFor(uint32_t formatBits, uint32_t capacity = 64) {
    return FakePackTarget(formatBits, QRN::Devices::AcquireFormat(formatBits)->WordsPerVertex(0), capacity,
                          2 * capacity);
}

TEST(VertexWriters, WriteADoublePointWithItsFlippedFaceNormalTheConstantColourAndAMissingTextureSet) {
    const uint32_t format =
        Bit::kPosition | Bit::kNormal | Bit::kTangent | Bit::kColor | Bit::kTexCoord0 | (Bit::kTexCoord0 << 1);
    FakePackTarget target = TargetFor(format);
    // Position, normal and tangent take 3 words each, the colour 1 and the two texture sets 2
    // each: 3 + 3 + 3 + 1 + 2 + 2 = 14.
    ASSERT_EQ(target.wordsPerVertex, 14u);

    const ZT_Point_D point{0.1, -2.5, 3};
    const ZT_Vector faceNormal{0.48f, 0.6f, 0.64f};
    const ZT_Parameter parameter{0.25f, 0.25f, 0};
    FakePackState state;
    InitVertexPackState(state, false, &target);
    state.attributes = FakePackState::kPositions | FakePackState::kNormals;
    state.floatSource = false;
    state.doublePoints = &point;
    state.faceNormals = &faceNormal;
    state.currentFace = 0;
    state.flip = true;
    // Only set 0 gets parameters. Set 1 is in the format without a source, so the writer has to
    // put out the default pair for it.
    state.textures[0] = {.parameters = &parameter, .width = 1};

    // 61 is 0b111101. Bit 0 picks double points, bits 1-2 hold 2 for the face normal, bits 3-4
    // hold 3 for the constant colour, and bit 5 says that texture sets are written.
    ASSERT_EQ(StripWriterIndex(state), 61);
    // The mask has a bit for both sets in the format, including set 0, which does have parameters.
    // A writer looks at a bit only when that set has no usable source.
    EXPECT_EQ(state.missingTextures, 0b011);
    state.writer = kStripWriters<FakePackTarget>[61];
    state.writer(state, 0);

    const uint32_t untouched = FakePackTarget::kUntouched;
    // In order: the point narrowed to float, the negated normal, three tangent words that are
    // skipped and keep their fill value, and the opaque black default colour. Set 0 follows with v
    // turned over, 1 - 0.25 = 0.75, and then set 1 with the default 0, 1.
    EXPECT_THAT(target.words,
                ElementsAre(0x3DCCCCCDu, 0xC0200000u, 0x40400000u, Word(-0.48f), Word(-0.6f), Word(-0.64f), untouched,
                            untouched, untouched, 0xFF000000u, Word(0.25f), Word(0.75f), Word(0), Word(1)));
    EXPECT_EQ(target.pendingMarks, 1);
}

// Checks the choice only and calls no writer. The single normal, colour and list entry serve just
// as non-null addresses, and the target sizes need not match the format.
TEST(VertexWriters, AreChosenByFormatAndByTheSourcesGiven) {
    const ZT_Vector normal;
    const ZT_RGB32 color;
    const int32_t list[] = {0};
    struct Case {
        const char* name;
        uint32_t format;
        bool vertexNormals, faceNormals, vertexColors, faceColors, withIndexLists, doublePoints;
        int32_t strip, indexed, segment;
    };
    const uint32_t lit = Bit::kPosition | Bit::kNormal | Bit::kColor;
    // Strip and indexed entries add up as double + 2 * normal + 8 * colour + 32 * textured, where
    // the kinds are 0 none, 1 per vertex, 2 per face and 3 constant. Face sources with double
    // points give 1 + 4 + 16 = 21. Segment entries have one normal bit and add up as double + 2 *
    // normal + 4 * colour, so the same row gives 1 + 2 + 8 = 11.
    const Case cases[] = {
        {"positions alone", Bit::kPosition, true, true, true, true, true, false, 0, 0, 0},
        {"vertex normals and colours", lit, true, true, true, true, true, false, 10, 10, 6},
        {"face sources", lit, false, true, false, true, true, true, 21, 21, 11},
        {"constants", lit, false, false, false, false, false, false, 30, 30, 14},
        // Without their index lists the indexed writers fall back to the next source.
        {"no index lists", lit, true, true, true, true, false, false, 10, 30, 6},
        {"textured, no normal", Bit::kPosition | (Bit::kTexCoord0 << 2), false, false, false, false, false, false, 32,
         32, 0},
        {"no positions", Bit::kNormal | Bit::kColor, true, true, true, true, true, false, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePackTarget target(c.format, 8, 8, 8);
        FakePackState state;
        InitVertexPackState(state, false, &target);
        // Positions are the only attribute announced here, yet rows still expect normals and
        // colours: those follow from the format and the pointers, not from this mask.
        state.attributes = FakePackState::kPositions;
        state.floatSource = !c.doublePoints;
        state.vertexNormals = c.vertexNormals ? &normal : nullptr;
        state.faceNormals = c.faceNormals ? &normal : nullptr;
        state.vertexColors = c.vertexColors ? &color : nullptr;
        state.faceColors = c.faceColors ? &color : nullptr;
        state.segmentColors = c.faceColors ? &color : nullptr;
        if (c.withIndexLists)
            state.normalIndices = state.faceNormalIndices = state.colorIndices = state.faceColorIndices = list;
        EXPECT_EQ(StripWriterIndex(state), c.strip);
        EXPECT_EQ(IndexedWriterIndex(state), c.indexed);
        EXPECT_EQ(SegmentWriterIndex(state), c.segment);
        // The & binds tighter than the ?:, so this asks whether the format has the third texture
        // set. It is the only set that the rows use.
        EXPECT_EQ(state.missingTextures, c.format & (Bit::kTexCoord0 << 2) ? 0b100 : 0);
        EXPECT_EQ(SelectVertexWriter(state) == nullptr, c.strip < 0);
    }

    // The caller must say that it gives positions.
    FakePackTarget target(lit, 7, 8, 8);
    FakePackState state;
    InitVertexPackState(state, false, &target);
    EXPECT_EQ(SelectVertexWriter(state), nullptr);
    EXPECT_EQ(SelectSegmentVertexWriter(state), nullptr);
}

// A fresh domain runs from 0 to 1 on each axis. Widen takes u and v, and the third component stays
// as it was.
TEST(VertexWriters, WidenTheTextureDomainOnOneSideAtATime) {
    TextureDomain domain;
    domain.Widen(-0.5f, 0.5f);
    EXPECT_EQ(domain, (TextureDomain{{-0.5f, 0, 0}, {1, 1, 1}}));
    domain.Widen(1.5f, 2);
    EXPECT_EQ(domain, (TextureDomain{{-0.5f, 0, 0}, {1.5f, 2, 1}}));
    // Below the minimum is never also compared with the maximum, whose stale value stays.
    domain = {{0, 0, 0}, {-1, -1, 1}};
    domain.Widen(-0.25f, 0.5f);
    EXPECT_EQ(domain, (TextureDomain{{-0.25f, 0, 0}, {-1, 0.5f, 1}}));
}

// The plain writer: it reads the layout from the index bits on every vertex.

struct ReferenceOutput {
    std::vector<uint32_t> words;
    TextureDomain domain;
};

void ReferencePush(ReferenceOutput& out, float value) {
    out.words.push_back(std::bit_cast<uint32_t>(value));
}

// Appends the words expected for one vertex. The entry number is decoded with the same bit layout
// that the tables are ordered by, so a change to that order must be made here too.
void ReferenceWrite(VertexWalk walk, uint32_t entry, const FakePackState& s, uint32_t i, ReferenceOutput& out) {
    const bool indexed = walk == VertexWalk::Indexed;
    const bool segment = walk == VertexWalk::Segment;
    // A segment has no vertex or face normal to choose from: its single bit means the constant
    // normal, mapped to kind 3 so that the code below can be shared.
    const uint32_t normalKind = segment ? ((entry & 2) ? 3 : 0) : (entry >> 1) & 3;
    const uint32_t colorKind = segment ? (entry >> 2) & 3 : (entry >> 3) & 3;
    const bool textured = !segment && (entry & 32) != 0;
    // Only the point goes through the connectivity. Normals, colours and texture parameters use
    // their own lists, looked up by the corner i and not by the point found here.
    const uint32_t point = indexed ? static_cast<uint32_t>(s.connectivity[i]) : i;

    if (entry & 1) {
        for (double c : {s.doublePoints[point].x, s.doublePoints[point].y, s.doublePoints[point].z})
            ReferencePush(out, static_cast<float>(c));
    } else {
        for (float c : {s.floatPoints[point].x, s.floatPoints[point].y, s.floatPoints[point].z})
            ReferencePush(out, c);
    }
    // The flip applies to vertex and face normals. A constant normal is written as given, whatever
    // the flag says.
    if (normalKind != 0) {
        ZT_Vector n = s.constantNormal;
        if (normalKind == 1)
            n = s.vertexNormals[indexed ? s.normalIndices[i] : i];
        if (normalKind == 2)
            n = s.faceNormals[indexed ? s.faceNormalIndices[s.currentFace] : s.currentFace];
        if (normalKind != 3 && s.flip)
            n = {-n.x, -n.y, -n.z};
        ReferencePush(out, n.x);
        ReferencePush(out, n.y);
        ReferencePush(out, n.z);
    }
    // The gap comes after the normal and before the colour, and is there even when no normal is
    // written. Segment writers ignore extraFloats, though Fill sets it for them as well.
    if (!segment)
        out.words.insert(out.words.end(), s.extraFloats, FakePackTarget::kUntouched);
    if (colorKind != 0) {
        ZT_RGB32 c = s.constantColor;
        if (colorKind == 1)
            c = s.vertexColors[indexed ? s.colorIndices[i] : i];
        if (colorKind == 2 && segment)
            c = s.segmentColors[s.currentSegment];
        else if (colorKind == 2)
            c = s.faceColors[indexed ? s.faceColorIndices[s.currentFace] : s.currentFace];
        out.words.push_back(c.argb());
    }
    if (!textured)
        return;
    // Each set has three outcomes: a usable source writes its parameter, a missing source with its
    // bit set writes 0, 1, and a missing source without the bit writes nothing and leaves the
    // domain alone. An indexed walk counts a set without an index list as missing.
    for (int set = 0; set < 3; ++set) {
        const TextureSource& source = s.textures[set];
        const int32_t* list = s.textureIndices[set];
        float u = 0;
        float v = 1;
        if (source.parameters && (!indexed || list)) {
            const ZT_Parameter& p = source.parameters[(indexed ? list[i] : i) * source.width];
            u = p.u;
            v = 1 - p.v;
        } else if (!(s.missingTextures & (1 << set))) {
            continue;
        }
        ReferencePush(out, u);
        ReferencePush(out, v);
        out.domain.Widen(u, v);
    }
}

/// Random sources for every kind of writer: 8 points, 5 faces, 8 corners.
struct RandomSources {
    // The order of the draws is part of the test data: adding or moving one changes every value
    // after it. The standard fixes the generator's output but not that of the distributions, so a
    // seed may give other values with another standard library.
    explicit RandomSources(uint32_t seed) : random(seed) {
        for (int i = 0; i < 8; ++i) {
            floatPoints.push_back({Real(), Real(), Real()});
            doublePoints.push_back({Real(), Real(), Real()});
            normals.push_back({Real(), Real(), Real()});
            colors.push_back(ZT_RGB32::from_argb(static_cast<uint32_t>(random())));
            corners.push_back(Index(8));
            cornerNormals.push_back(Index(8));
            cornerColors.push_back(Index(8));
            // Eight entries, one per corner, but each names one of only five faces.
            cornerFaces.push_back(Index(5));
            cornerTextures.push_back(Index(8));
        }
        for (int i = 0; i < 5; ++i) {
            faceNormals.push_back({Real(), Real(), Real()});
            faceColors.push_back(ZT_RGB32::from_argb(static_cast<uint32_t>(random())));
        }
        // The furthest read starts at set 2 with width 3 and index 7: 2 + 7 * 3 = 23, the last of
        // the 24 entries.
        for (int i = 0; i < 8 * 3; ++i)
            parameters.push_back({Real(), Real(), Real()});
    }

    float Real() { return std::uniform_real_distribution<float>(-4, 4)(random); }
    int32_t Index(int32_t count) { return std::uniform_int_distribution<int32_t>(0, count - 1)(random); }
    bool Coin() { return (random() & 1) != 0; }

    /// Fills every source, and leaves out a texture array or an index list now and then.
    void Fill(FakePackState& state) {
        state.floatPoints = floatPoints.data();
        state.doublePoints = doublePoints.data();
        state.vertexNormals = normals.data();
        state.vertexColors = colors.data();
        state.faceNormals = faceNormals.data();
        state.faceColors = faceColors.data();
        state.segmentColors = faceColors.data();
        state.connectivity = corners.data();
        state.normalIndices = cornerNormals.data();
        state.colorIndices = cornerColors.data();
        state.faceNormalIndices = cornerFaces.data();
        state.faceColorIndices = cornerFaces.data();
        state.constantColor = ZT_RGB32::from_argb(static_cast<uint32_t>(random()));
        state.constantNormal = {Real(), Real(), Real()};
        state.flip = Coin();
        // Gives a gap of 0, 3 or 6 words.
        state.extraFloats = 3 * Index(3);
        // Drawn independently of the sources, so a set without parameters occurs both with and
        // without its bit.
        state.missingTextures = static_cast<uint8_t>(Index(8));
        for (int set = 0; set < 3; ++set) {
            state.textures[set] = {.parameters = Coin() ? parameters.data() + set : nullptr, .width = 1 + Index(3)};
            state.textureIndices[set] = Coin() ? cornerTextures.data() : nullptr;
        }
    }

    std::mt19937 random;
    std::vector<ZT_Point> floatPoints;
    std::vector<ZT_Point_D> doublePoints;
    std::vector<ZT_Vector> normals, faceNormals;
    std::vector<ZT_RGB32> colors, faceColors;
    std::vector<int32_t> corners, cornerNormals, cornerColors, cornerFaces, cornerTextures;
    std::vector<ZT_Parameter> parameters;
};

// A failed ASSERT returns from this function only, so the test still goes on to the next table.
template <size_t N>
void CompareTable(VertexWalk walk, const std::array<VertexWriter<FakePackTarget>, N>& table, RandomSources& sources) {
    for (uint32_t entry = 0; entry < N; ++entry) {
        for (int trial = 0; trial < 4; ++trial) {
            SCOPED_TRACE(testing::Message() << "entry " << entry << ", trial " << trial);
            FakePackTarget target(0, 1, 0, 0);
            FakePackState state;
            // The state is filled by hand without InitVertexPackState, because the entry comes
            // from the loop and not from a format.
            state.target = &target;
            sources.Fill(state);
            // The writers read per-face sources of the current face (segment) and the indexed ones at corners.
            state.currentFace = sources.Index(walk == VertexWalk::Indexed ? 8 : 5);
            state.currentSegment = sources.Index(5);
            ReferenceOutput expected;
            // The first and the last vertex test the ends of the arrays. Writing three in a row
            // into one target also shows that each call continues where the previous one stopped.
            for (uint32_t vertex : {0u, 7u, static_cast<uint32_t>(sources.Index(8))}) {
                table[entry](state, vertex);
                ReferenceWrite(walk, entry, state, vertex, expected);
            }
            ASSERT_THAT(target.words, ElementsAreArray(expected.words));
            ASSERT_EQ(target.domain, expected.domain);
            // One mark for each vertex written.
            ASSERT_EQ(target.pendingMarks, 3);
        }
    }
}

TEST(VertexWriters, EveryEntryOfTheThreeTablesWritesWhatThePlainWriterWrites) {
    // One generator serves all three tables, so the data for a table depends on the draws made for
    // those before it.
    RandomSources sources(20261229);
    CompareTable(VertexWalk::Strip, kStripWriters<FakePackTarget>, sources);
    CompareTable(VertexWalk::Indexed, kIndexedWriters<FakePackTarget>, sources);
    CompareTable(VertexWalk::Segment, kSegmentWriters<FakePackTarget>, sources);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
