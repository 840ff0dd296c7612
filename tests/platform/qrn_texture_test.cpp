// The engine stand-in's sampled textures: made by the texture cache, written by locks and region updates, bound through
// texture instances, and sampled or loaded by the programs of either stage, read back pixel for pixel.
#include <cmath>
#include <cstring>

#include "qrn_draw_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

/// One texel of an eight-bit texture as it lies in memory: red, green, blue, alpha.
using Rgba = std::array<uint8_t, 4>;

constexpr Rgba kRed = {255, 0, 0, 255};
constexpr Rgba kGreen = {0, 255, 0, 255};
constexpr Rgba kBlue = {0, 0, 255, 255};
constexpr Rgba kGrey = {128, 128, 128, 255};

// The texel's alpha is not passed on. A test that expects another alpha puts it into the result
// itself, as the BC2 test does.
uint32_t ArgbOf(const Rgba& texel) {
    return Argb(texel[0], texel[1], texel[2]);
}

/// Texel 1 of the word texture, which the vertex program compares bit for bit: integer words, a denormal, NaN
/// patterns and a negative zero, as a texture of four floats holds them.
constexpr uint32_t kWords[4] = {0x00000001, 0x7FC00001, 0xFF800123, 0x80000000};
// Texel 0 differs from kWords in each of its four words, so a load from the wrong texel fails
// every comparison of the vertex program.
constexpr uint32_t kOtherWords[4] = {0xDEADBEEF, 12345, 0x7F800001, 0x3F800000};

// The pixel program samples "Image" with the sampler at its register; the vertex program loads texel 1 of "Words"
// and compares its bits: a quad whose words arrived changed is drawn red.
constexpr std::string_view kSampledSource = R"(
Texture2D<float4> Image : register(t0);
SamplerState ImageSampler : register(s0);
Texture2D<float4> Words : register(t0);

cbuffer QRN_GroupItem_GlobalParams : register(b0) {
    float4x4 WorldViewProjection : WorldViewProjection;
};

struct Input {
    float3 position : POSITION;
    float2 uv : TEXCOORD0;
};

struct Output {
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
    nointerpolation uint same : WORDS;
};

Output SampledVS(Input input) {
    Output output;
    output.position = mul(float4(input.position, 1.0), WorldViewProjection);
    output.uv = input.uv;
    const uint4 words = asuint(Words.Load(int3(1, 0, 0)));
    const uint4 expected = uint4(0x00000001, 0x7FC00001, 0xFF800123, 0x80000000);
    output.same = (words.x == expected.x ? 1 : 0) + (words.y == expected.y ? 2 : 0) + (words.z == expected.z ? 4 : 0) +
                  (words.w == expected.w ? 8 : 0);
    return output;
}

float4 SampledPS(Output input) : SV_Target {
    return input.same == 15 ? Image.Sample(ImageSampler, input.uv) : float4(1, 0, 1, 1);
}

cbuffer Level_Params : register(b1) {
    float Level;
};

float4 LevelPS(Output input) : SV_Target {
    return input.same == 15 ? Image.SampleLevel(ImageSampler, input.uv, Level) : float4(1, 0, 1, 1);
}
)";

// Samples a cube in the direction that each vertex carries.
constexpr std::string_view kCubeSource = R"(
TextureCube<float4> Cube : register(t0);
SamplerState CubeSampler : register(s0);

cbuffer QRN_GroupItem_GlobalParams : register(b0) {
    float4x4 WorldViewProjection : WorldViewProjection;
};

struct Input {
    float3 position : POSITION;
    float3 direction : TEXCOORD0;
};

struct Output {
    float4 position : SV_Position;
    float3 direction : TEXCOORD0;
};

Output CubeVS(Input input) {
    Output output;
    output.position = mul(float4(input.position, 1.0), WorldViewProjection);
    output.direction = input.direction;
    return output;
}

float4 CubePS(Output input) : SV_Target {
    return Cube.Sample(CubeSampler, input.direction);
}
)";

// Adds the steps that the texture tests share. A test acquires a texture, wraps it in a
// TextureInstance that brings the sampler, binds that by parameter name to an EffectInstance,
// draws a quad and compares the whole picture with a function of x and y. Quads of one test lie
// side by side, so one picture judges them all.
class QrnTexture : public QrnDraw {
protected:
    // Builds one effect from a single text given twice, once for each stage with that stage's
    // entry point. A failure is recorded but does not end the test: the result is then null, which
    // the callers have to check.
    Ref<IRenderEffect> Effect(std::string_view source, const char* vertexEntry, const char* pixelEntry) {
        const ShaderSource sources[] = {
            {source.data(),
             uint32_t(source.size()),
             {InternA(vertexEntry)},
             InternA("Textured"),
             ShaderSourceKind::kStage,
             ShaderStage::kVertex},
            {source.data(),
             uint32_t(source.size()),
             {InternA(pixelEntry)},
             InternA("Textured"),
             ShaderSourceKind::kStage,
             ShaderStage::kPixel},
        };
        Ref<IRenderEffect> effect = m_device->Caches().Effects().Acquire(sources, 2, nullptr, 0, 0);
        EXPECT_TRUE(effect);
        return effect;
    }

    /// A quad over the pixels [left, right) x [top, bottom) whose texture coordinates run from `first` to `last`
    /// across and from 0 to 1 down.
    void DrawTexturedQuad(const Ref<EffectInstance>& instance, float left, float top, float right, float bottom,
                          float first = 0, float last = 1) {
        struct Vertex {
            float x, y, z, u, v;
        };
        // Field offsets count 32-bit words and not bytes: the coordinates follow three position
        // floats, hence 3. The format has to change together with the struct above.
        const auto format = MakeRef<VertexFormat>(std::vector<VertexField>{
            {FieldType::kWord3, FieldUsage::kPosition, 0, 0},
            {FieldType::kWord2, FieldUsage::kTexCoord, 3, 0},
        });
        const Ref<AVertexBuffer> vertices = Vertices<Vertex>(format, 0,
                                                             {{left, top, 0, first, 0},
                                                              {right, top, 0, last, 0},
                                                              {right, bottom, 0, last, 1},
                                                              {left, bottom, 0, first, 1}});
        const auto item = MakeRef<RenderItem>(
            nullptr, MakeRef<SimpleMesh>(PrimitiveKind::kTriangleList, vertices, Indices({0, 1, 2, 0, 2, 3})));
        item->Instance(instance);
        Draw(item, 0, 2);
    }

    // Point filtering gives each pixel exactly one texel, and clamping keeps the edges from
    // reaching round to the other side, so pictures can be compared for equality. Each call makes
    // a new instance, even for the same texture.
    Ref<TextureInstance> Instance(const Ref<ASimpleTexture>& texture) {
        auto instance = MakeRef<TextureInstance>(texture);
        instance->SamplerState(m_device->Caches().SamplerStates().Acquire(EFilter::Point, EAddressMode::Clamp));
        return instance;
    }

    // Texel 0 takes the decoy words, texel 1 the expected ones, four words further on. The words
    // stay integers up to the upload, because passing a signalling NaN through a float variable
    // may change its bits.
    Ref<ASimpleTexture> WordTexture() {
        uint32_t words[8];
        std::memcpy(words, kOtherWords, sizeof(kOtherWords));
        std::memcpy(words + 4, kWords, sizeof(kWords));
        return m_device->Caches().Textures().Acquire({.width = 2, .height = 1, .format = EFormat::R32G32B32A32Float},
                                                     words);
    }

    /// The sampled effect's instance, with its image and its words bound.
    Ref<EffectInstance> SampledInstance(const Ref<TextureInstance>& image, const Ref<TextureInstance>& words,
                                        const char* pixelEntry = "SampledPS") {
        // Both textures are declared at register t0, one in each stage, so they are told apart by
        // name and not by slot.
        const Ref<IRenderEffect> effect = Effect(kSampledSource, "SampledVS", pixelEntry);
        if (!effect)
            return nullptr;
        Ref<EffectInstance> instance = effect->NewInstance();
        instance->Values().AsTexture(effect->Parameters().IndexOf(Intern(L"Image")), image.Get());
        instance->Values().AsTexture(effect->Parameters().IndexOf(Intern(L"Words")), words.Get());
        return instance;
    }

    /// Each texel of a 2 x 2 image over a 4 x 4 block of the quad at (0, 0) to (8, 8).
    static testing::AssertionResult ShowsQuadrants(const Host::Picture& picture, const std::array<Rgba, 4>& texels) {
        // Pixel (5, 2) belongs to texel (2 / 4) * 2 + 5 / 4 = 1, pixel (3, 6) to texel 2. Pixels
        // outside the quad must still be black, so a quad that spills over fails too.
        return Shows(picture,
                     [&](int x, int y) { return x < 8 && y < 8 ? ArgbOf(texels[(y / 4) * 2 + x / 4]) : kBlack; });
    }
};

TEST_P(QrnTexture, ProgramsSampleAnImageAndLoadFloatWordsBitForBitInTheVertexStage) {
    const std::array<Rgba, 4> texels = {kRed, kGreen, kBlue, kGrey};
    const Ref<ASimpleTexture> image =
        m_device->Caches().Textures().Acquire({.width = 2, .height = 2, .format = EFormat::R8G8B8A8}, texels.data());
    const Ref<ASimpleTexture> words = WordTexture();
    ASSERT_TRUE(image && words);
    EXPECT_EQ(image->Levels(), 1u);
    EXPECT_EQ(Instance(image)->Size(), std::pair(2u, 2u));

    // The words are checked along with the image: if one arrives changed, `same` is not 15 and the
    // quad takes a colour that none of the expected pictures holds.
    DrawTexturedQuad(SampledInstance(Instance(image), Instance(words)), 0, 0, 8, 8);
    EXPECT_TRUE(ShowsQuadrants(Picture(), texels));

    // One float a texel samples as red, with green and blue 0 and alpha 1: 0.2 of 255 is 51.
    const float reds[4] = {1.0f, 0.0f, 0.2f, 1.0f};
    const Ref<ASimpleTexture> scalars =
        m_device->Caches().Textures().Acquire({.width = 4, .height = 1, .format = EFormat::R32Float}, reds);
    ASSERT_TRUE(scalars);
    DrawTexturedQuad(SampledInstance(Instance(scalars), Instance(words)), 8, 0, 16, 8);
    constexpr uint8_t kReds[4] = {255, 0, 51, 255};
    // Four texels over eight pixels make two pixels each: x = 12 gives (12 - 8) / 2 = 2, the texel
    // of 0.2.
    const Host::Picture picture = Picture();
    for (int x = 8; x < 16; ++x)
        EXPECT_EQ(picture.At(x, 4), Argb(kReds[(x - 8) / 2], 0, 0)) << x;
}

/// A 4 x 4 image of one colour, rows without padding.
std::vector<Rgba> Filled(const Rgba& texel, std::size_t count = 16) {
    // Callers pass data() of this temporary straight on, and it dies at the end of their
    // statement. Acquire and Write therefore have to read the texels before they return.
    return std::vector<Rgba>(count, texel);
}

TEST_P(QrnTexture, ALockThatKeepsShowsWhatTheTextureHeldAndARegionUpdateLandsWhereAsked) {
    // A dynamic texture, as the ones written often are, which must keep its texels all the same.
    const Ref<ASimpleTexture> image = m_device->Caches().Textures().Acquire(
        {.width = 4, .height = 4, .format = EFormat::R8G8B8A8, .usage = EUsage::Dynamic}, Filled(kGrey).data());
    ASSERT_TRUE(image);

    // Two by two red texels at (1, 2), from rows of three texels' pitch of which two are read, on the draw thread.
    const std::array<Rgba, 6> region = {kRed, kRed, kBlue, kRed, kRed, kBlue};
    // The right and bottom edges are exclusive: columns 1 and 2, rows 2 and 3. The blue texels pad
    // the source rows; if the pitch of 12 bytes were ignored, the first of them would land at (1,
    // 3).
    const TexelBox box{1, 2, 3, 4};
    OnDrawThread([&] { EXPECT_TRUE(image->Write(0, 0, &box, region.data(), 3 * 4, sizeof(region))); });
    // The right edge of 5 passes the width of 4. Such a box is refused as a whole, not clipped.
    const TexelBox outside{3, 3, 5, 4};
    EXPECT_FALSE(image->Write(0, 0, &outside, region.data(), 3 * 4, sizeof(region)));
    // The second row starts at byte 12 and takes 8 bytes, so it ends at byte 20, while only 12 are
    // given.
    EXPECT_FALSE(image->Write(0, 0, &box, region.data(), 3 * 4, 3 * 4)) << "too few bytes for the second row";

    // The pitch may be larger than the 16 bytes of a row, so texels are reached through rowPitch
    // and never through the width.
    const LockedRect kept = image->Lock(ELockMode::Keep);
    ASSERT_TRUE(kept.bytes);
    EXPECT_GE(kept.rowPitch, 4u * 4);
    // The refused second lock must not disturb the first, whose pointer is used for the rest of
    // the block.
    EXPECT_FALSE(image->Lock(ELockMode::Keep).bytes) << "one lock at a time";
    // Reads through the locked pointer, so it may be called only before Unlock.
    const auto texel = [&](uint32_t x, uint32_t y) {
        Rgba value;
        std::memcpy(value.data(), kept.bytes + y * kept.rowPitch + x * 4, 4);
        return value;
    };
    EXPECT_EQ(texel(0, 0), kGrey);
    // Two opposite corners of the updated box, then the first texel to the right of it.
    EXPECT_EQ(texel(1, 2), kRed);
    EXPECT_EQ(texel(2, 3), kRed);
    EXPECT_EQ(texel(3, 2), kGrey);
    // Changes texel (0, 0) alone, through the lock. The draw below must show it together with the
    // region update and the untouched grey.
    std::memcpy(kept.bytes, kGreen.data(), 4);
    image->Unlock();

    // Each texel is two by two pixels of the quad.
    DrawTexturedQuad(SampledInstance(Instance(image), Instance(WordTexture())), 0, 0, 8, 8);
    EXPECT_TRUE(Shows(Picture(), [&](int x, int y) {
        if (x >= 8 || y >= 8)
            return kBlack;
        // Pixel (5, 4) is texel (2, 2), inside the updated columns 1 and 2 and the rows from 2 on,
        // so it is red.
        const int u = x / 2;
        const int v = y / 2;
        if (u == 0 && v == 0)
            return ArgbOf(kGreen);
        return u >= 1 && u < 3 && v >= 2 ? ArgbOf(kRed) : ArgbOf(kGrey);
    }));

    const LockedRect discarded = image->Lock(ELockMode::Discard);
    ASSERT_TRUE(discarded.bytes);
    EXPECT_EQ(discarded.bytes[0], std::byte{0}) << "a discarding lock hands out no old texels";
    image->Unlock();
}

TEST_P(QrnTexture, ARegionUpdateIsOrderedWithTheDrawsAroundIt) {
    // The draw before the update samples the old texels, the draw after it the new ones, though both read the
    // texture through one instance and neither has been waited for.
    const Ref<ASimpleTexture> image = m_device->Caches().Textures().Acquire(
        {.width = 4, .height = 4, .format = EFormat::R8G8B8A8}, Filled(kGrey).data());
    ASSERT_TRUE(image);
    // One instance serves all three draws. Its binding never changes, so a difference between the
    // quads can come only from the contents of the texture at each draw.
    const Ref<EffectInstance> instance = SampledInstance(Instance(image), Instance(WordTexture()));
    DrawTexturedQuad(instance, 0, 0, 8, 8);
    // A null box means the whole level: four rows of 16 bytes, 64 in all.
    OnDrawThread([&] { EXPECT_TRUE(image->Write(0, 0, nullptr, Filled(kRed).data(), 16, 64)); });
    DrawTexturedQuad(instance, 8, 0, 16, 8);
    const TexelBox corner{0, 0, 1, 1};
    OnDrawThread([&] { EXPECT_TRUE(image->Write(0, 0, &corner, kBlue.data(), 4, 4)); });
    DrawTexturedQuad(instance, 16, 0, 24, 8);
    // The picture is read after both updates, yet the first quad must still be grey. In the third,
    // the one blue texel covers two by two pixels at (16, 0) and the rest keeps the red of the
    // first update.
    EXPECT_TRUE(Shows(Picture(), [&](int x, int y) {
        if (y >= 8)
            return kBlack;
        if (x < 8)
            return ArgbOf(kGrey);
        return x >= 16 && x < 18 && y < 2 ? ArgbOf(kBlue) : ArgbOf(kRed);
    }));
}

TEST_P(QrnTexture, BgraBgrxAndTwoFloatTexturesSampleInTheirOwnChannelOrder) {
    // Texels as they lie in memory; each quad samples one texture of one texel.
    constexpr Rgba kBgra = {0x40, 0x80, 0xC0, 0xFF};
    // Differs from kBgra in the last byte alone. Were that byte read as alpha, the two quads would
    // not match.
    constexpr Rgba kBgrx = {0x40, 0x80, 0xC0, 0x00};
    const float kRedGreen[2] = {0.2f, 0.6f};
    TextureCache& textures = m_device->Caches().Textures();
    const Ref<ASimpleTexture> bgra = textures.Acquire({.width = 1, .height = 1, .format = EFormat::B8G8R8A8}, &kBgra);
    const Ref<ASimpleTexture> bgrx = textures.Acquire({.width = 1, .height = 1, .format = EFormat::B8G8R8X8}, &kBgrx);
    const Ref<ASimpleTexture> rg =
        textures.Acquire({.width = 1, .height = 1, .format = EFormat::R32G32Float}, kRedGreen);
    ASSERT_TRUE(bgra && bgrx && rg);
    // One instance of the words serves all three effect instances; they only read it.
    const Ref<TextureInstance> words = Instance(WordTexture());
    DrawTexturedQuad(SampledInstance(Instance(bgra), words), 0, 0, 8, 8);
    DrawTexturedQuad(SampledInstance(Instance(bgrx), words), 8, 0, 16, 8);
    DrawTexturedQuad(SampledInstance(Instance(rg), words), 16, 0, 24, 8);
    // Blue first in memory; the unused byte reads as an opaque alpha; a missing blue is 0 and alpha 1. 0.2 and 0.6 of
    // 255 are 51 and 153.
    EXPECT_TRUE(Shows(Picture(), [](int x, int y) {
        if (y >= 8)
            return kBlack;
        return x < 16 ? Argb(0xC0, 0x80, 0x40) : Argb(51, 153, 0);
    }));
}

TEST_P(QrnTexture, LocksOfTexturesThatDrawsInFlightSampleAreReportedOnDirect3D12AndRegionUpdatesNever) {
    // With completion held back, the draw counts as in flight until its fence is waited for,
    // however fast the GPU is. Otherwise the report would depend on timing.
    Diagnostics::SetFaults({.holdFenceCompletion = true});
    const Ref<ASimpleTexture> image = m_device->Caches().Textures().Acquire(
        {.width = 4, .height = 4, .format = EFormat::R8G8B8A8}, Filled(kGrey).data());
    ASSERT_TRUE(image);
    DrawTexturedQuad(SampledInstance(Instance(image), Instance(WordTexture())), 0, 0, 8, 8);
    const uint64_t fence = m_device->InsertFence();

    // The update takes its place in the order of the commands and so can't change what the earlier
    // draw reads. That is why it is no hazard even while the draw is in flight.
    OnDrawThread([&] { EXPECT_TRUE(image->Write(0, 0, nullptr, Filled(kRed).data(), 16, 64)); });
    EXPECT_TRUE(m_hazards.empty()) << "an ordered copy";
    ASSERT_TRUE(image->Lock(ELockMode::Keep).bytes);
    image->Unlock();
    // Direct3D 11 gives the lock other memory while the GPU still reads the old, so the same lock
    // is a hazard on Direct3D 12 alone.
    const bool renames = std::wstring_view(GetParam().device) == kVirtualDeviceDx11;
    ASSERT_EQ(m_hazards.size(), renames ? 0u : 1u);
    if (!renames) {
        EXPECT_NE(m_hazards[0].find("lock of level 0 of face 0"), std::string::npos) << m_hazards[0];
    }

    // Releases the draw; the list is then emptied, so that only the lock below can fill it again.
    m_device->WaitForFence(fence);
    m_hazards.clear();
    ASSERT_TRUE(image->Lock(ELockMode::Discard).bytes);
    image->Unlock();
    EXPECT_TRUE(m_hazards.empty()) << "the lock waited for the draw";
}

TEST_P(QrnTexture, TheCacheTakesTheAttributeRecordNamesEveryTextureApartAndShrinksWhatIsTooLarge) {
    TextureCache& cache = m_device->Caches().Textures();
    // The sixteen words of a 2D texture of one level in format 52, usage 1.
    constexpr uint32_t kRecord[16] = {3, 2, 1, 0, 0, 0, 52, 1, 1, 0, 0, 3, 0, 1, 1, 0};
    TextureAttributes attributes;
    // The words are copied over the struct as they are, so the order and size of its fields are
    // part of the record's format. A field moved or added in between would shift those that
    // follow.
    std::memcpy(&attributes, kRecord, sizeof(kRecord));
    EXPECT_EQ(attributes.format, EFormat::B8G8R8A8);
    EXPECT_EQ(attributes.kind, ETextureKind::Texture2D);
    EXPECT_EQ(attributes.usage, EUsage::Dynamic);
    const Ref<ASimpleTexture> fromRecord = cache.Acquire(attributes);
    ASSERT_TRUE(fromRecord);
    EXPECT_EQ(fromRecord->Attributes(), attributes);

    const Ref<ASimpleTexture> first = cache.Acquire(Intern(L"LineWeightTexture"), attributes, 2);
    const Ref<ASimpleTexture> second = cache.Acquire(Intern(L"LineWeightTexture"), attributes, 2);
    ASSERT_TRUE(first && second);
    // The name is a label and not a key, so a second acquisition under it finds no existing
    // texture.
    EXPECT_NE(first, second) << "two users of one name write textures of their own";
    EXPECT_EQ(first->Name(), Intern(L"LineWeightTexture"));

    // A chain of levels, and what the engine does not make.
    TextureAttributes chain{.width = 8, .height = 2, .levels = 0};
    // Levels of 0 ask for the full chain: 8 x 2, 4 x 1, 2 x 1 and 1 x 1. A side that has reached 1
    // stays there until the other has too.
    EXPECT_EQ(cache.Acquire(chain)->Levels(), 4u);
    chain.levels = 5;
    EXPECT_FALSE(cache.Acquire(chain)) << "more levels than the chain has";
    EXPECT_FALSE(cache.Acquire({.width = 4, .height = 2, .kind = ETextureKind::Cube})) << "a cube's faces are square";
    EXPECT_FALSE(cache.Acquire({.width = 4, .height = 4, .kind = ETextureKind(4)}));
    // A depth format is refused as well, although the render targets know such formats.
    EXPECT_FALSE(cache.Acquire(TextureAttributes{.width = 4, .height = 4, .format = EFormat::D24S8}));

    // Larger than the largest made: refused, or shrunk with each texel the one under its centre.
    std::vector<Rgba> wide(8 * 2);
    // The red byte of each texel holds its own index, row * 8 + x, so a shrunk texel tells which
    // one it was taken from.
    for (uint32_t index = 0; index < wide.size(); ++index)
        wide[index] = {uint8_t(index), 0, 0, 255};
    cache.MaximumSize(4);
    EXPECT_EQ(cache.MaximumSize(), 4u);
    std::vector<std::string> refusals;
    Diagnostics::SetListener([&](const Diagnostics::Event& event) {
        if (event.kind == Diagnostics::EventKind::LimitExceeded)
            refusals.push_back(event.detail);
    });
    // Without the resize argument a texture above the limit is refused, with one event that gives
    // its size.
    EXPECT_FALSE(cache.Acquire({.width = 8, .height = 2}, wide.data()));
    EXPECT_EQ(refusals, std::vector<std::string>{"texture of 8 x 2 texels"});
    // Both sides are divided alike, so 8 x 2 becomes 4 x 1 and keeps its proportions, although the
    // height alone was within the limit.
    const Ref<ASimpleTexture> shrunk = cache.Acquire({.width = 8, .height = 2}, wide.data(), EResize::Shrink);
    ASSERT_TRUE(shrunk);
    EXPECT_EQ(std::pair(shrunk->Width(), shrunk->Height()), std::pair(4u, 1u));
    const LockedRect texels = shrunk->Lock(ELockMode::Keep);
    ASSERT_TRUE(texels.bytes);
    // Texel x of the four lies over x * 2 + 1 of row 1 of the eight: image texels 9, 11, 13 and 15.
    for (uint32_t x = 0; x < 4; ++x)
        EXPECT_EQ(std::to_integer<uint32_t>(texels.bytes[x * 4]), 8 + x * 2 + 1) << x;
    shrunk->Unlock();
    // 0 lifts the lowered limit, and the device's own applies again.
    cache.MaximumSize(0);
    EXPECT_EQ(cache.MaximumSize(), m_device->Caps().MaxTextureWidth());
}

TEST_P(QrnTexture, TheSecondReleaseFreesNothingWhileOthersHoldTheTexture) {
    // Other textures, such as the words, count in this figure too, so it is compared only with
    // itself at another moment.
    const auto used = [] { return QRN::Objects::ObjModel::MemoryMonitor().GetUsedDeviceMemory(); };
    Ref<ASimpleTexture> image = m_device->Caches().Textures().Acquire(
        {.width = 4, .height = 4, .format = EFormat::R8G8B8A8}, Filled(kBlue).data());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->MemorySize(), 4u * 4 * 4);
    // The second holder beside `image`. The effect instance below holds the texture instance in
    // turn, so the texture stays reachable for drawing.
    const Ref<TextureInstance> instance = Instance(image);
    const Ref<EffectInstance> effect = SampledInstance(instance, Instance(WordTexture()));

    const uint64_t held = used();
    // With another holder alive the call leaves everything in place: the memory figure stays, and
    // locking and drawing go on working.
    image->ReleaseResources();
    EXPECT_TRUE(image->IsValid()) << "the texture instance still holds it";
    EXPECT_EQ(used(), held);
    ASSERT_TRUE(image->Lock(ELockMode::Keep).bytes);
    image->Unlock();
    DrawTexturedQuad(effect, 0, 0, 8, 8);
    EXPECT_EQ(Picture().At(3, 3), ArgbOf(kBlue));

    // Takes the texture out of the instance, which leaves `image` as its only holder. The memory
    // is read again because the draw may have changed it since `held`.
    instance->TheTexture(nullptr);
    const uint64_t alone = used();
    // Now the memory goes, the 64 bytes of MemorySize. The object itself lives on without texels,
    // and its locks and writes are refused.
    image->ReleaseResources();
    EXPECT_FALSE(image->IsValid());
    EXPECT_EQ(used(), alone - 64);
    EXPECT_FALSE(image->Lock(ELockMode::Keep).bytes);
    EXPECT_FALSE(image->Write(0, 0, nullptr, Filled(kRed).data(), 16, 64));
    // Dropping the last reference must not count the 64 bytes off a second time.
    image = nullptr;
    EXPECT_EQ(used(), alone - 64);
}

/// One block of a BC2 texture: sixteen 4-bit alphas, two 5:6:5 colours and sixteen 2-bit indices, texel (x, y) of the
/// block at position 4y + x of each.
struct Bc2Block {
    uint64_t alpha;
    // Red takes the top five bits, green the middle six and blue the low five, so 0xF800 is pure
    // red and 0x07E0 pure green.
    uint16_t color0;
    uint16_t color1;
    // 0 selects color0 and 1 color1; 2 is two thirds of color0 with one third of color1, 3 the
    // reverse. BC2 reads them so whichever colour is larger, which the block from black to white
    // needs.
    uint32_t indices;
};
// The blocks are handed over as plain memory, so padding would shift everything after the first
// one.
static_assert(sizeof(Bc2Block) == 16);

TEST_P(QrnTexture, ABc2TextureSamplesAsItsBlocksSay) {
    // Left block: red for index 0 and green for 1 by column, one texel of alpha 8 / 15. Right block: black to white
    // by row through the two thirds between.
    Bc2Block blocks[2] = {{~0ull, 0xF800, 0x07E0, 0}, {~0ull, 0x0000, 0xFFFF, 0}};
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            // Columns alternate between index 0 and 1. Texel (3, 1) is at position 4 * 1 + 3 = 7,
            // so its index goes to bit 14.
            blocks[0].indices |= (x % 2) << (2 * (4 * y + x));
            // The index is the row number, so from top to bottom: black, white, one third white,
            // two thirds white.
            blocks[1].indices |= uint32_t{std::array{0u, 1u, 2u, 3u}[y]} << (2 * (4 * y + x));
        }
    }
    // Texel (3, 3) is position 15, so its alpha sits in the top four bits. They are cleared before
    // they are set because every alpha starts at 15. 8 / 15 of 255 is 136, or 0x88.
    blocks[0].alpha &= ~(0xFull << (4 * 15));
    blocks[0].alpha |= 0x8ull << (4 * 15);
    const Ref<ASimpleTexture> image =
        m_device->Caches().Textures().Acquire({.width = 8, .height = 4, .format = EFormat::BC2}, blocks);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->MemorySize(), sizeof(blocks));
    // Levels can't be generated for block-compressed texels.
    EXPECT_FALSE(image->GenerateMipmaps());
    // A box has to start on a multiple of four texels; column 1 would cut the first block.
    const TexelBox inside{1, 0, 4, 4};
    EXPECT_FALSE(image->Write(0, 0, &inside, blocks, 16, 16)) << "a box inside a block";
    // With its chain, whose levels below 4 x 4 texels still take a whole block: 32 + 16 + 16 + 16 bytes.
    const Ref<ASimpleTexture> chained =
        m_device->Caches().Textures().Acquire({.width = 8, .height = 4, .format = EFormat::BC2, .levels = 0}, blocks);
    ASSERT_TRUE(chained);
    EXPECT_EQ(chained->Levels(), 4u);
    EXPECT_EQ(chained->MemorySize(), 80u);

    // The quad is 8 x 4 pixels, one for each texel of level 0, so each texel can be checked by
    // itself.
    DrawTexturedQuad(SampledInstance(Instance(chained), Instance(WordTexture())), 0, 0, 8, 4);
    // The format lets a decoder round the thirds between the colours: those rows may lie one step off.
    constexpr uint32_t kGreys[4] = {0, 255, 85, 170};
    const Host::Picture picture = Picture();
    for (int y = 2; y < 4; ++y) {
        for (int x = 4; x < 8; ++x) {
            const uint32_t got = picture.At(x, y);
            EXPECT_EQ(got >> 24, 0xFFu);
            // Blue, green and red are checked one by one, each within one step of the exact third.
            for (const int shift : {0, 8, 16})
                EXPECT_NEAR(double((got >> shift) & 0xFF), kGreys[y], 1.0) << x << ", " << y;
        }
    }
    EXPECT_TRUE(Shows(picture, [&](int x, int y) -> uint32_t {
        if (x >= 8 || y >= 4)
            return kBlack;
        // Rows 2 and 3 have passed the looser check above, so the pixel is compared with itself
        // there. All other pixels must match exactly.
        if (x >= 4)
            return y >= 2 ? picture.At(x, y) : Argb(kGreys[y], kGreys[y], kGreys[y]);
        const uint32_t alpha = x == 3 && y == 3 ? 0x88000000 : 0xFF000000;
        return ((x % 2 ? Argb(0, 255, 0) : Argb(255, 0, 0)) & 0x00FFFFFF) | alpha;
    }));
}

TEST_P(QrnTexture, ACubeMapSamplesEachFaceInTheDirectionOfItsAxis) {
    // Faces +x, -x, +y, -y, +z, -z, each written through a lock of its own.
    const std::array<Rgba, 6> faces = {kRed, kGreen, kBlue, kGrey, Rgba{255, 255, 0, 255}, Rgba{0, 255, 255, 255}};
    constexpr TextureAttributes kCube{.width = 2, .height = 2, .format = EFormat::R8G8B8A8, .kind = ETextureKind::Cube};
    const Ref<ASimpleTexture> cube = m_device->Caches().Textures().Acquire(kCube);
    ASSERT_TRUE(cube);
    EXPECT_EQ(cube->Faces(), 6u);
    // Faces run from 0 to 5, so a lock of face 6 gives no pointer.
    EXPECT_FALSE(cube->Lock(ELockMode::Discard, 0, 6).bytes);
    for (uint32_t face = 0; face < 6; ++face) {
        // A texture has one lock at a time, so each face is unlocked before the next is locked.
        const LockedRect texels = cube->Lock(ELockMode::Discard, 0, face);
        ASSERT_TRUE(texels.bytes) << face;
        for (uint32_t y = 0; y < 2; ++y)
            for (uint32_t x = 0; x < 2; ++x)
                std::memcpy(texels.bytes + y * texels.rowPitch + x * 4, faces[face].data(), 4);
        cube->Unlock();
    }
    // The same faces given to the cache, one after the other.
    std::vector<Rgba> given;
    // Four equal texels fill a face of 2 x 2, so the 24 texels follow one another in the order of
    // `faces`.
    for (const Rgba& face : faces)
        given.insert(given.end(), 4, face);
    const Ref<ASimpleTexture> givenCube = m_device->Caches().Textures().Acquire(kCube, given.data());
    ASSERT_TRUE(givenCube);

    const Ref<IRenderEffect> effect = Effect(kCubeSource, "CubeVS", "CubePS");
    ASSERT_TRUE(effect);
    struct Vertex {
        float x, y, z;
        float direction[3];
    };
    // Here the texture coordinate is a direction of three floats, again starting at word 3.
    const auto format = MakeRef<VertexFormat>(std::vector<VertexField>{
        {FieldType::kWord3, FieldUsage::kPosition, 0, 0},
        {FieldType::kWord3, FieldUsage::kTexCoord, 3, 0},
    });
    // In the order of `faces`, so that quad number n has to show colour number n.
    constexpr float kAxes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    std::vector<Vertex> quads;
    std::vector<uint16_t> indices;
    for (uint16_t face = 0; face < 6; ++face) {
        const float left = face * 4.0f;
        const auto& d = kAxes[face];
        // All four corners carry the same direction, so the whole quad looks along one axis and
        // shows one face.
        for (const auto& [x, y] : {std::pair(left, 0.0f), {left + 4, 0.0f}, {left + 4, 4.0f}, {left, 4.0f}})
            quads.push_back({x, y, 0, {d[0], d[1], d[2]}});
        // Each quad has four vertices of its own: face 2 starts at vertex 8 and draws 8, 9, 10 and
        // 8, 10, 11.
        for (const uint16_t corner : {0, 1, 2, 0, 2, 3})
            indices.push_back(uint16_t(face * 4 + corner));
    }
    const auto item = MakeRef<RenderItem>(
        nullptr,
        MakeRef<SimpleMesh>(PrimitiveKind::kTriangleList, Vertices<Vertex>(format, 0, quads), Indices(indices)));
    // Starts as the identity, so the first cube is drawn in rows 0 to 3. After it, the last row of
    // the matrix moves the same mesh down by 4 for the second cube.
    ADevMatrix lower;
    for (const Ref<ASimpleTexture>& drawn : {cube, givenCube}) {
        const Ref<EffectInstance> instance = effect->NewInstance();
        instance->Values().AsTexture(effect->Parameters().IndexOf(Intern(L"Cube")), Instance(drawn).Get());
        item->Instance(instance);
        item->WorldMatrix(MakeRef<SharedMatrix>(lower));
        Draw(item, 0, 12);
        lower.m[3][1] = 4;
    }
    // The row does not enter into the colour: the cube written through locks and the one made from
    // given texels must look alike.
    EXPECT_TRUE(Shows(Picture(), [&](int x, int y) { return y < 8 ? ArgbOf(faces[x / 4]) : kBlack; }));
}

TEST_P(QrnTexture, GeneratedMipmapsAverageTheLevelAboveAndProgramsSampleEachLevel) {
    // Level 0: the left half white, the right half black.
    std::vector<Rgba> halves(16);
    // index % 4 is the column, and columns 0 and 1 are white.
    for (uint32_t index = 0; index < halves.size(); ++index)
        halves[index] = index % 4 < 2 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255};
    // The full chain of 4 x 4 has levels of 4, 2 and 1 texels a side. Only level 0 is given; the
    // other two get their contents from GenerateMipmaps.
    const Ref<ASimpleTexture> image = m_device->Caches().Textures().Acquire(
        {.width = 4, .height = 4, .format = EFormat::R8G8B8A8, .levels = 0}, halves.data());
    ASSERT_TRUE(image);
    ASSERT_EQ(image->Levels(), 3u);
    OnDrawThread([&] { EXPECT_TRUE(image->GenerateMipmaps()); });

    // Level 1 keeps the halves; level 2 is their mean, 127.5 rounded to 128.
    const Ref<TextureInstance> texture = Instance(image);
    const Ref<TextureInstance> words = Instance(WordTexture());
    // The level also places the quad: level 1 fills columns 0 to 7, level 2 columns 8 to 15.
    for (const float level : {1.0f, 2.0f}) {
        const Ref<EffectInstance> instance = SampledInstance(texture, words, "LevelPS");
        ASSERT_TRUE(instance);
        // LevelPS samples exactly the level in this parameter, so the size of the quad has no say
        // in which level is read.
        instance->Values().AsFloat(instance->Effect().Parameters().IndexOf(Intern(L"Level")), level);
        DrawTexturedQuad(instance, (level - 1) * 8, 0, level * 8, 8);
    }
    EXPECT_TRUE(Shows(Picture(), [&](int x, int y) {
        if (x >= 16 || y >= 8)
            return kBlack;
        // Level 1 has two texels across, each averaged from four equal ones, so the edge stays
        // sharp at x = 4.
        return x >= 8 ? Argb(128, 128, 128) : x < 4 ? Argb(255, 255, 255) : Argb(0, 0, 0);
    }));

    // Floats average exactly; a chain of one row halves only across.
    const float row[4] = {1.0f, 3.0f, -2.0f, 0.5f};
    const Ref<ASimpleTexture> floats =
        m_device->Caches().Textures().Acquire({.width = 4, .height = 1, .format = EFormat::R32Float, .levels = 0}, row);
    ASSERT_TRUE(floats && floats->GenerateMipmaps());
    ASSERT_EQ(floats->Levels(), 3u);
    // The value starts as NaN, which equals nothing, so a refused lock fails the comparison
    // instead of reading through a null pointer.
    const auto texel = [&](uint32_t level, uint32_t x) {
        const LockedRect locked = floats->Lock(ELockMode::Keep, level);
        float value = NAN;
        if (locked.bytes)
            std::memcpy(&value, locked.bytes + x * 4, 4);
        floats->Unlock();
        return value;
    };
    // (1 + 3) / 2 = 2 and (-2 + 0.5) / 2 = -0.75, then (2 - 0.75) / 2 = 0.625. Floats hold all of
    // these exactly, so equality can be asked for.
    EXPECT_EQ(texel(1, 0), 2.0f);
    EXPECT_EQ(texel(1, 1), -0.75f);
    EXPECT_EQ(texel(2, 0), 0.625f);
}

TEST_P(QrnTexture, SamplersWrapOrTakeTheirBorderColourOutsideTheTexture) {
    const std::array<Rgba, 2> texels = {kRed, kGreen};
    const Ref<ASimpleTexture> image =
        m_device->Caches().Textures().Acquire({.width = 2, .height = 1, .format = EFormat::R8G8B8A8}, texels.data());
    ASSERT_TRUE(image);
    SamplerStateCache& samplers = m_device->Caches().SamplerStates();
    const Ref<TextureInstance> words = Instance(WordTexture());

    // Wrapping through the texture instance's sampler: u runs from -1 to 3 over 8 pixels, two pixels a texel.
    const Ref<TextureInstance> wrapped = MakeRef<TextureInstance>(image);
    // Made without the helper Instance, whose sampler clamps.
    wrapped->SamplerState(samplers.Acquire(EFilter::Point, EAddressMode::Wrap));
    // The centre of pixel 0 has u = -0.75, which wraps to 0.25, the red texel; pixel 1 has -0.25,
    // which wraps to 0.75, the green one.
    DrawTexturedQuad(SampledInstance(wrapped, words), 0, 0, 8, 4, -1, 3);

    // A white border through the effect's own sampler parameter, which comes before the instance's.
    const Ref<ASamplerState> border = samplers.Acquire(EFilter::Point, EAddressMode::Border);
    border->borderColor = {1, 1, 1, 1};
    const Ref<EffectInstance> bordered = SampledInstance(wrapped, words);
    // The texture instance still carries its wrapping sampler. A white border in the picture shows
    // that the sampler set on the effect instance went first.
    bordered->Values().AsSampler(bordered->Effect().Parameters().IndexOf(Intern(L"ImageSampler")), border);
    DrawTexturedQuad(bordered, 0, 4, 8, 8, -1, 3);

    EXPECT_TRUE(Shows(Picture(), [&](int x, int y) -> uint32_t {
        if (x >= 8 || y >= 8)
            return kBlack;
        const uint32_t texel = ArgbOf(texels[x % 2]);
        // In the lower band only pixels 2 and 3 have u between 0 and 1, at 0.25 and 0.75. The
        // others lie outside the texture and take the border colour.
        return y < 4 || (x >= 2 && x < 4) ? texel : Argb(255, 255, 255);
    }));
}

TEST_P(QrnTexture, AColourTargetIsSampledThroughItsTextureInstanceAndItsLikeShowsTheSameTexels) {
    const Ref<ATarget> drawn = m_device->Caches().Targets().AcquireTarget({2, 2, EFormat::R8G8B8A8});
    ASSERT_TRUE(drawn);
    m_device->SetTargets({&drawn, 1}, nullptr);
    m_device->Clear({.flags = 1, .color = {0, 0, 1, 1}});
    // Overwrites the left column alone, so the target holds one yellow and one blue column.
    m_device->Clear({0, 0}, {1, 2}, {.flags = 1, .color = {1, 1, 0, 1}});
    // Takes `drawn` off the device before it is sampled, since a surface can't be read while it is
    // being drawn into; the quads then go to the fixture's target.
    m_device->SetTargets({&m_target, 1}, nullptr);

    const auto instance = MakeRef<TextureInstance>(drawn);
    instance->SamplerState(m_device->Caches().SamplerStates().Acquire(EFilter::Point, EAddressMode::Clamp));
    EXPECT_EQ(instance->Size(), std::pair(2u, 2u));
    // The new instance refers to the same target and the same sampler; no texels are copied.
    const Ref<TextureInstance> like = TextureInstance::Like(*instance);
    EXPECT_EQ(like->Target(), drawn);
    EXPECT_EQ(like->SamplerState(), instance->SamplerState());
    const Ref<TextureInstance> words = Instance(WordTexture());
    DrawTexturedQuad(SampledInstance(instance, words), 0, 0, 8, 8);
    DrawTexturedQuad(SampledInstance(like, words), 8, 0, 16, 8);
    EXPECT_TRUE(Shows(Picture(), [&](int x, int y) {
        if (x >= 16 || y >= 8)
            return kBlack;
        return x % 8 < 4 ? Argb(255, 255, 0) : Argb(0, 0, 255);
    }));

    // A texture in the instance's place replaces the target, and the other way round.
    const Ref<ASimpleTexture> texture = WordTexture();
    // An instance holds either a texture or a target. Setting one clears the other, and the size
    // follows at once, here to the 2 x 1 of the words.
    like->TheTexture(texture);
    EXPECT_FALSE(like->Target());
    EXPECT_EQ(like->Size(), std::pair(2u, 1u));
    EXPECT_EQ(TextureInstance::Like(*like)->TheTexture(), texture);
    like->Target(drawn);
    EXPECT_FALSE(like->TheTexture());
}

TEST_P(QrnTexture, StockSolidModulatesItsColourByTheTextureOrLaysTheTextureOverIt) {
    // The second texel is green with an alpha of 0. It tells the two blend modes apart, while the
    // opaque red one looks the same in both.
    const std::array<Rgba, 2> texels = {kRed, Rgba{0, 255, 0, 0}};
    const Ref<ASimpleTexture> image =
        m_device->Caches().Textures().Acquire({.width = 2, .height = 1, .format = EFormat::R8G8B8A8}, texels.data());
    ASSERT_TRUE(image);
    const Ref<TextureInstance> texture = Instance(image);
    struct {
        int32_t blendMode;
        Color color;
    } cases[] = {{0, {1, 1, 1, 1}}, {1, {0, 0, 1, 1}}};
    float top = 0;
    for (const auto& [blendMode, color] : cases) {
        const Ref<SolidEffectInstance> instance = SolidInstance();
        ASSERT_TRUE(instance);
        instance->Color(color);
        instance->Texture(texture.Get());
        // Mode 0 multiplies the colour by the texel, mode 1 lays the texel over the colour by the
        // texel's alpha.
        instance->TextureBlendMode(blendMode);
        EXPECT_FALSE(instance->IsTransparent(m_context.Get(), nullptr)) << "the texture's alpha is not asked for";
        // Each case gets a band four rows high: the modulated one from row 0, the decal from row
        // 4.
        DrawTexturedQuad(instance, 0, top, 8, top + 4);
        top += 4;
    }
    // Modulated white shows the texels; the decal shows the colour where the texel's alpha is 0.
    EXPECT_TRUE(Shows(Picture(), [&](int x, int y) {
        // In the right half white times green is green, while the decal with an alpha of 0 leaves
        // the blue of the instance.
        if (x >= 8 || y >= 8)
            return kBlack;
        if (x < 4)
            return Argb(255, 0, 0);
        return y < 4 ? Argb(0, 255, 0) : Argb(0, 0, 255);
    }));
}

TEST_P(QrnTexture, StockBasicMaterialTakesItsBaseTextureAndItsEnvironmentIntoTheDiffuseColour) {
    // One light straight at the quad, N . L = 1, nothing ambient or specular: each pixel is its diffuse colour.
    const auto scheme = MakeRef<GraphicScheme>();
    scheme->AddInstance(new LightInstance({.kind = LightKind::kDistant, .color = {1, 1, 1}, .direction = {0, 0, -1}}));
    m_context->GlobalGraphicScheme(scheme);
    const Ref<IRenderEffect> effect = m_device->Caches().Effects().Acquire(Intern(kStockBasicMaterial));
    ASSERT_TRUE(effect);

    const std::array<Rgba, 2> base = {kRed, Rgba{0, 255, 0, 0}};
    // The middle texel of the sphere map is the one that a surface facing the camera reflects.
    std::vector<Rgba> sphere = Filled(kRed, 9);
    // Entry 4 is (1, 1), the centre of the 3 x 3 map. The red texels around it would show any
    // lookup that misses the centre.
    sphere[4] = kGreen;
    TextureCache& textures = m_device->Caches().Textures();
    const Ref<TextureInstance> baseTexture =
        Instance(textures.Acquire({.width = 2, .height = 1, .format = EFormat::R8G8B8A8}, base.data()));
    const Ref<TextureInstance> environment =
        Instance(textures.Acquire({.width = 3, .height = 3, .format = EFormat::R8G8B8A8}, sphere.data()));
    ASSERT_TRUE(baseTexture->TheTexture() && environment->TheTexture());

    struct Vertex {
        float x, y, z, nx, ny, nz, u, v;
    };
    // Offsets in words again: three floats of position, three of normal from word 3, two of
    // texture coordinates from word 6.
    const auto format = MakeRef<VertexFormat>(std::vector<VertexField>{
        {FieldType::kWord3, FieldUsage::kPosition, 0, 0},
        {FieldType::kWord3, FieldUsage::kNormal, 3, 0},
        {FieldType::kWord2, FieldUsage::kTexCoord, 6, 0},
    });
    const struct {
        const char* what;
        Color diffuse;
        int32_t blendMode;
        bool environmentMapped;
    } cases[] = {
        {"modulated", {1, 1, 1, 1}, 0, false}, {"decal", {0, 0, 1, 1}, 1, false}, {"reflected", {1, 1, 1, 1}, 0, true}};
    float top = 0;
    for (const auto& [what, diffuse, blendMode, environmentMapped] : cases) {
        const Ref<EffectInstance> created = effect->NewInstance();
        // The effect hands out the general type; the cast reaches the material's own setters.
        // `created` keeps the instance alive, `material` only points to it.
        auto* material = dynamic_cast<BasicMaterialEffectInstance*>(created.Get());
        ASSERT_TRUE(material);
        material->DiffuseColor(diffuse);
        // With ambient and specular black, nothing is added to the diffuse term, so the texels
        // come through unchanged.
        material->AmbientColor({0, 0, 0, 1});
        material->SpecularColor({0, 0, 0, 1});
        // Set in all three cases. Without an environment texture it has no effect, as the first
        // two bands show.
        material->ReflectionBlend(1);
        if (environmentMapped) {
            material->EnvironmentTexture(environment.Get());
        } else {
            material->BaseTexture(baseTexture.Get());
            material->BaseTextureBlendMode(blendMode);
        }
        // Holds even with a base texture that has a texel of alpha 0: the texture's alpha does not
        // make the material transparent.
        EXPECT_FALSE(material->IsTransparent()) << what;
        const float bottom = top + 4;
        // All four normals point the same way, so light and reflection are constant over the quad,
        // and the reflected case looks up one texel of the sphere map throughout.
        const Ref<AVertexBuffer> vertices = Vertices<Vertex>(format, 0,
                                                             {{0, top, 0, 0, 0, -1, 0, 0},
                                                              {8, top, 0, 0, 0, -1, 1, 0},
                                                              {8, bottom, 0, 0, 0, -1, 1, 1},
                                                              {0, bottom, 0, 0, 0, -1, 0, 1}});
        const auto item = MakeRef<RenderItem>(
            nullptr, MakeRef<SimpleMesh>(PrimitiveKind::kTriangleList, vertices, Indices({0, 1, 2, 0, 2, 3})));
        item->Instance(created);
        Draw(item, 0, 2);
        top = bottom;
    }
    EXPECT_TRUE(Shows(Picture(), [&](int x, int y) {
        if (x >= 8 || y >= 12)
            return kBlack;
        // The reflected band is green all over, from the centre texel. The two bands above it
        // follow the modulated and decal rules, with red in the left half.
        if (y >= 8)
            return Argb(0, 255, 0);
        if (x < 4)
            return Argb(255, 0, 0);
        return y < 4 ? Argb(0, 255, 0) : Argb(0, 0, 255);
    }));
    // The context belongs to the fixture and outlives this body, so the scheme is taken off it
    // before its lights are removed.
    m_context->GlobalGraphicScheme(nullptr);
    scheme->RemoveAllInstances();
}

TEST_P(QrnTexture, EveryDrawFindsItsOwnTexturesWhenTheDescriptorsOfAFrameFillPageAfterPage) {
    // Each draw takes one sampler and two views on Direct3D 12: a page of 1024 samplers fills at the 1025th draw, which
    // goes on in the next page, a new one or one whose draws have completed.
    const Ref<ASimpleTexture> red =
        m_device->Caches().Textures().Acquire({.width = 1, .height = 1, .format = EFormat::R8G8B8A8}, kRed.data());
    const Ref<ASimpleTexture> green =
        m_device->Caches().Textures().Acquire({.width = 1, .height = 1, .format = EFormat::R8G8B8A8}, kGreen.data());
    ASSERT_TRUE(red && green);
    // Neighbouring draws use different colours, so a draw that picks up the descriptors of the one
    // before it shows the wrong one.
    const std::array<Ref<TextureInstance>, 2> images = {Instance(red), Instance(green)};
    const Ref<EffectInstance> instance = SampledInstance(images[0], Instance(WordTexture()));
    ASSERT_TRUE(instance);
    const int32_t image = instance->Effect().Parameters().IndexOf(Intern(L"Image"));
    struct Vertex {
        float x, y, z, u, v;
    };
    const auto format = MakeRef<VertexFormat>(std::vector<VertexField>{
        {FieldType::kWord3, FieldUsage::kPosition, 0, 0},
        {FieldType::kWord2, FieldUsage::kTexCoord, 3, 0},
    });
    const auto item = MakeRef<RenderItem>(
        nullptr,
        MakeRef<SimpleMesh>(PrimitiveKind::kTriangleList,
                            Vertices<Vertex>(format, 0, {{0, 0, 0, 0, 0}, {4, 0, 0, 1, 0}, {4, 4, 0, 1, 1}}), nullptr));
    item->Instance(instance);

    // Draws, then reads the picture back at once. Pixel (3, 1) lies inside the triangle, whose
    // pixels have x larger than y. Even draws must be red, odd ones green.
    const auto drawShows = [&](int draw) {
        instance->Values().AsTexture(image, images[draw % 2].Get());
        Draw(item, 0, 3);
        return Picture().At(3, 1) == ArgbOf(draw % 2 ? kGreen : kRed);
    };
    // These draws only use up descriptors and are not read back, so nothing here makes the CPU
    // wait for each of them. The image changes between draws, so each needs descriptors that later
    // ones don't overwrite.
    for (int draw = 0; draw < 1020; ++draw) {
        instance->Values().AsTexture(image, images[draw % 2].Get());
        Draw(item, 0, 3);
    }
    // Checks the draws on both sides of the page's end: draw 1024, counted from 0, is the 1025th
    // and the first to need another page.
    for (int draw = 1020; draw < 1030; ++draw)
        EXPECT_TRUE(drawShows(draw)) << "draw " << draw;
}

INSTANTIATE_TEST_SUITE_P(Apis, QrnTexture, testing::ValuesIn(EveryEngineApi()), ApiName);

}  // namespace
}  // namespace Brivant::Graphics::Testing
