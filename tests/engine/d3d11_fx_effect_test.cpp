// Effects of the effects runtime, through the device layer.
#include "device_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using ::testing::ElementsAre;

// The text holds traps for whatever scans it: the word technique11 inside a comment, and a closing
// brace inside an annotation string. TINT is defined nowhere in it and has to arrive as a macro.
// The uv range of 0 to 2 together with the Wrap address mode repeats the image twice across a box.
constexpr std::string_view kEffect = R"(
    float4 gBox : ScreenBox;
    cbuffer Material { float4 gColor; float4 gTint : Tint = float4(1, TINT, 1, 1); }
    Texture2D gImage : register(t2);
    SamplerState gSampler { Filter = MIN_MAG_MIP_POINT; AddressU = Wrap; };  // technique11 in a comment

    BlendState Additive { BlendEnable[0] = TRUE; SrcBlend = ONE; DestBlend = ONE; };
    DepthStencilState NoDepth { DepthEnable = FALSE; };
    RasterizerState BothSides { CullMode = NONE; };

    struct Varyings { float4 position : SV_Position; float2 uv : TEXCOORD0; };
    Varyings VS(float2 corner : POSITION) {
        Varyings output;
        output.position = float4(lerp(gBox.xy, gBox.zw, corner) * float2(0.25, -0.25) + float2(-1, 1), 0.5, 1);
        output.uv = 2 * corner;
        return output;
    }
    float4 Textured(Varyings input) : SV_Target { return gColor * gTint * gImage.Sample(gSampler, input.uv); }
    float4 Plain() : SV_Target { return gColor; }

    VertexShader SharedVS = CompileShader(vs_5_0, VS());
    technique11 Other { pass { SetVertexShader(SharedVS); SetPixelShader(CompileShader(ps_5_0, Plain())); } }
    technique11 Tiled < string note = "}"; > {
        pass First {
            SetBlendState(Additive, float4(0, 0, 0, 0), 0xFFFFFFFF);
            SetDepthStencilState(NoDepth, 0);
            SetRasterizerState(BothSides);
            SetVertexShader(SharedVS);
            SetGeometryShader(NULL);
            SetPixelShader(CompileShader(ps_5_0, Textured()));
        }
        pass Second { SetPixelShader(CompileShader(ps_5_0, Plain())); }
    }
)";

class D3D11FXEffect : public D3D11Test {
protected:
    // Returns null when the source is refused, so callers test the pointer. It also checks that
    // the returned flag and the output pointer agree. TINT is passed with each source, and those
    // that do not use it are unaffected.
    GIAutoPtrT<BGEffect> Make(std::string_view source, GIName technique) const {
        BGGeneralEffectDesc desc;
        desc.technique = technique;
        desc.macros = {{L"TINT", L"0.2"}};
        GIAutoPtrT<BGEffect> effect;
        const bool made = m_device->CreateFXEffectFromSource(source, &desc, effect);
        EXPECT_EQ(made, effect != nullptr);
        return effect;
    }
};

// The box is four pixels wide and the image two texels, so the pixels sample red, green, red,
// green. Tinting turns green into 0.2, or 0x33, and the additive blend keeps the blue underneath:
// 0xFF0033FF. Were the second pass drawn as well, its plain white would show.
TEST_F(D3D11FXEffect, DrawsWithTheFirstPassOfItsTechniqueAndItsOwnStates) {
    Scene scene(m_device);
    const auto effect = Make(kEffect, "Tiled"_name);
    ASSERT_TRUE(effect);
    scene.Use(BGSlot::Effect(), effect);
    scene.UseParameter(BGResourceSlotKind::Texture, "gImage"_name, scene.MakeImage(2, {kRed, kGreen}));
    scene.DrawBox({0, 0, 4, 1}, kWhite);

    // The image twice across, its green dimmed by the tint's initial value, added to the blue.
    EXPECT_EQ(scene.Read(),
              BluePictureWith({{{0, 0, 4, 1}, 0xFFFF00FF}, {{1, 0, 2, 1}, 0xFF0033FF}, {{3, 0, 4, 1}, 0xFF0033FF}}));
    // Slot 2 is the register that the source gives to gImage. Nothing may stay bound there after
    // the pass, or the texture could not be written as a target later.
    ComPtr<ID3D11ShaderResourceView> stillBound;
    m_context->PSGetShaderResources(2, 1, &stillBound);
    EXPECT_FALSE(stillBound);
}

TEST_F(D3D11FXEffect, AppliesUnchangedConstantsWithoutUploadingThemAgain) {
    Scene scene(m_device);
    scene.Use(BGSlot::Effect(), Make(kEffect, "Other"_name));
    scene.DrawBox(Scene::kWhole, kRed);
    EXPECT_EQ(scene.Read().At(0, 0), kRed);

    // Behind the effect's back: any upload would put the red back.
    ComPtr<ID3D11Buffer> material;
    m_context->PSGetConstantBuffers(0, 1, &material);
    ASSERT_TRUE(material);
    // Two colours cover the whole of the Material buffer, gColor and gTint, which the update needs
    // because it copies the buffer's full size.
    const BGColor forged[] = {ToColor(kGreen), ToColor(kGreen)};
    m_context->UpdateSubresource(material.Get(), 0, nullptr, forged, 0, 0);
    scene.DrawBox(Scene::kWhole, kRed);
    EXPECT_EQ(scene.Read().At(0, 0), kGreen);

    // New values must still be uploaded, otherwise the green above would prove only that the
    // buffer is never written again.
    scene.DrawBox(Scene::kWhole, kWhite);
    EXPECT_EQ(scene.Read().At(0, 0), kWhite);
}

// The parameters come from the globals of the source and not from a technique, so an unknown
// technique name still gives a usable effect. The four are gBox, gColor, gTint and gImage; state
// objects and the compiled shader variable are not counted either.
TEST_F(D3D11FXEffect, GlobalsBecomeParametersEvenWithoutTheTechnique) {
    const auto effect = Make(kEffect, "Missing"_name);
    ASSERT_TRUE(effect);
    const GIParameterSet& parameters = effect->Backend()->Parameters();
    ASSERT_EQ(parameters.Count(), 4u) << "a sampler is no parameter";
    EXPECT_EQ(parameters.Find("gImage"_name)->Type(), GIType::kTexture);
    EXPECT_EQ(parameters.Find("gImage"_name)->Semantic(), nullptr);
    EXPECT_EQ(parameters.Find("gBox"_name)->Semantic(), "ScreenBox"_name);
    EXPECT_EQ(parameters.Find("gTint"_name)->Semantic(), "Tint"_name);
    // Set returns false when the value is the one already held. The 0.2 can only have come from
    // the initializer with the macro filled in.
    EXPECT_FALSE(parameters.Find("gTint"_name)->Set(BGColor{1, 0.2f, 1, 1})) << "it starts with that value";

    // With no technique found, beginning and ending the effect must be harmless and bind no vertex
    // shader.
    m_device->BeginEffect(nullptr, effect);
    m_device->EndEffect(nullptr, effect);
    ComPtr<ID3D11VertexShader> applied;
    m_context->VSGetShader(&applied, nullptr, nullptr);
    EXPECT_FALSE(applied);
}

TEST_F(D3D11FXEffect, FaultySourceAndCompiledEffectsAreRefused) {
    using namespace std::string_view_literals;
    // The sv suffix matters because one source contains zero bytes: converted from a plain
    // pointer, it would end at the first of them and lose the technique behind it. Other entries
    // break off inside a brace or a string, where the search for the closing character must stop
    // at the end of the text.
    for (const std::string_view source : {
             ""sv,
             "no effect at all"sv,
             "\x01\x20\xFF\xFE\0\0\0\0 technique11 T { }"sv,
             "technique11 T { pass { "sv,
             "technique11 T < string s = \"unterminated"sv,
             "technique11 T { pass { SetPixelShader(CompileShader(ps_5_0, Missing())); } }"sv,
             "technique11 T { pass { SetRasterizerState(Missing); } }"sv,
             "RasterizerState R { CullMode = SIDEWAYS; }; technique11 T { pass { SetRasterizerState(R); } }"sv,
             "RasterizerState R { Colour = 1; }; technique11 T { pass { SetRasterizerState(R); } }"sv,
         })
        EXPECT_FALSE(Make(source, "T"_name)) << source;
}

// The two passes reach the buffer by different routes. The compute effect gets it as a parameter,
// while the drawing effect is given none and relies on the pass, which binds it right after the
// single target, at the u1 that the shader declares.
TEST_F(D3D11FXEffect, ABufferIsWrittenByAComputePassAndByAPassThatGotItWithTheTargets) {
    constexpr std::string_view kWriters = R"(
        RWByteAddressBuffer gOutput : register(u1);
        [numthreads(1, 1, 1)] void CS() { gOutput.Store(0, 1u); }
        float4 VS(float2 corner : POSITION) : SV_Position { return float4(2 * corner - 1, 0.5, 1); }
        float4 PS() : SV_Target { gOutput.Store(4, 2u); return 0; }
        technique11 Compute { pass { SetComputeShader(CompileShader(cs_5_0, CS())); } }
        technique11 Draw { pass { SetVertexShader(CompileShader(vs_5_0, VS())); SetPixelShader(CompileShader(ps_5_0, PS())); } }
    )";
    const auto compute = Make(kWriters, "Compute"_name);
    const auto draw = Make(kWriters, "Draw"_name);
    const BGRWBufferDesc desc(
        {.byteWidth = 12, .stride = 4, .flags = BGResourceFlag::RawViews, .format = BGPixelFormat::R32Uint});
    GIAutoPtrT<BGRWBuffer> buffer;
    ASSERT_TRUE(compute && draw && m_device->CreateRWBuffer(&desc, buffer));
    m_device->ClearRWBuffer(buffer, {}, BGClearFlag::IntegerValues);

    EXPECT_TRUE(m_device->SetEffectWriteBuffer(buffer, "gOutput"_name, compute));
    m_device->BeginEffect(nullptr, compute);
    // The effect only binds its shader and buffer, so the group is started on the native context
    // between begin and end.
    m_context->Dispatch(1, 1, 1);
    m_device->EndEffect(nullptr, compute);

    Scene scene(m_device);
    scene.Use(BGSlot::Effect(), draw);
    scene.Use(BGSlot::RWBuffer(0), buffer);
    scene.DrawBox(Scene::kWhole, kWhite);
    // Compute wrote word 0 and the draw wrote word 1, each pixel storing the same 2. The third
    // word keeps the zero from the clear, so neither pass wrote beyond its own word.
    EXPECT_THAT(ReadWords(buffer, 3), ElementsAre(1, 2, 0));
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
