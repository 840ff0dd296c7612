// The engine stand-in's sampled textures: made by the texture cache, written by locks and region updates, bound through
// texture instances, and sampled or loaded by the programs of either stage, read back pixel for pixel.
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

uint32_t ArgbOf(const Rgba& texel) {
    return Argb(texel[0], texel[1], texel[2]);
}

/// Texel 1 of the word texture, which the vertex program compares bit for bit: integer words, a denormal, NaN
/// patterns and a negative zero, as a texture of four floats holds them.
constexpr uint32_t kWords[4] = {0x00000001, 0x7FC00001, 0xFF800123, 0x80000000};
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
)";

class QrnTexture : public QrnDraw {
protected:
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

    /// A quad over the pixels [left, right) x [top, bottom) whose texture coordinates run from 0 to 1.
    void DrawTexturedQuad(const Ref<EffectInstance>& instance, float left, float top, float right, float bottom) {
        struct Vertex {
            float x, y, z, u, v;
        };
        const auto format = MakeRef<VertexFormat>(std::vector<VertexField>{
            {FieldType::kWord3, FieldUsage::kPosition, 0, 0},
            {FieldType::kWord2, FieldUsage::kTexCoord, 3, 0},
        });
        const Ref<AVertexBuffer> vertices = Vertices<Vertex>(
            format, 0,
            {{left, top, 0, 0, 0}, {right, top, 0, 1, 0}, {right, bottom, 0, 1, 1}, {left, bottom, 0, 0, 1}});
        const auto item = MakeRef<RenderItem>(
            nullptr, MakeRef<SimpleMesh>(PrimitiveKind::kTriangleList, vertices, Indices({0, 1, 2, 0, 2, 3})));
        item->Instance(instance);
        Draw(item, 0, 2);
    }

    Ref<TextureInstance> Instance(const Ref<ASimpleTexture>& texture) {
        auto instance = MakeRef<TextureInstance>(texture);
        instance->SamplerState(m_device->Caches().SamplerStates().Acquire(EFilter::Point, EAddressMode::Clamp));
        return instance;
    }

    Ref<ASimpleTexture> WordTexture() {
        uint32_t words[8];
        std::memcpy(words, kOtherWords, sizeof(kOtherWords));
        std::memcpy(words + 4, kWords, sizeof(kWords));
        return m_device->Caches().Textures().Acquire({.width = 2, .height = 1, .format = EFormat::R32G32B32A32Float},
                                                     words);
    }

    /// The sampled effect's instance, with its image and its words bound.
    Ref<EffectInstance> SampledInstance(const Ref<TextureInstance>& image, const Ref<TextureInstance>& words) {
        const Ref<IRenderEffect> effect = Effect(kSampledSource, "SampledVS", "SampledPS");
        if (!effect)
            return nullptr;
        Ref<EffectInstance> instance = effect->NewInstance();
        instance->Values().AsTexture(effect->Parameters().IndexOf(Intern(L"Image")), image.Get());
        instance->Values().AsTexture(effect->Parameters().IndexOf(Intern(L"Words")), words.Get());
        return instance;
    }

    /// Each texel of a 2 x 2 image over a 4 x 4 block of the quad at (0, 0) to (8, 8).
    static testing::AssertionResult ShowsQuadrants(const Host::Picture& picture, const std::array<Rgba, 4>& texels) {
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

    DrawTexturedQuad(SampledInstance(Instance(image), Instance(words)), 0, 0, 8, 8);
    EXPECT_TRUE(ShowsQuadrants(Picture(), texels));
}

INSTANTIATE_TEST_SUITE_P(Apis, QrnTexture,
                         testing::Values(EngineApi{kVirtualDeviceDx11.data(), false},
                                         EngineApi{kVirtualDeviceDx12.data(), false},
                                         EngineApi{kVirtualDeviceDx12.data(), true}),
                         ApiName);

}  // namespace
}  // namespace Brivant::Graphics::Testing
