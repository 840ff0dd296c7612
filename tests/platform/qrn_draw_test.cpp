// The engine stand-in draws: meshes through render items, effects and the draw context, read back pixel for pixel.
#include <qrn/effect_block.h>
#include <qrn/effect_loader.h>

#include <array>
#include <cmath>

#include "qrn_draw_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

/// A format of the second texture set alone feeds TEXCOORD1, as its bits say; fields written by hand are numbered by
/// their order.
TEST(VertexFormats, KeepTheNumberOfATextureSetOfTheirOwn) {
    // The bit of the second texture set lies one place above that of the first, so this mask asks
    // for set 1 without set 0. A format that counted its texture fields would turn it into set 0,
    // and the bits read back below would differ.
    constexpr uint32_t kSecondSet = FormatBit::kTexCoord0 << 1;
    const Ref<VertexFormat> second = AcquireFormat(FormatBit::kPosition | FormatBit::kColor | kSecondSet);
    EXPECT_EQ(second->FormatBits(false), FormatBit::kPosition | FormatBit::kColor | kSecondSet);
    // A field is its type, its usage, its offset in words and its stream. The position fills words
    // 0 to 2, so the texture fields start at words 3 and 5. They carry no number of their own: the
    // first becomes set 0 and the second set 1.
    const auto byHand =
        MakeRef<VertexFormat>(std::vector<VertexField>{{FieldType::kWord3, FieldUsage::kPosition, 0, 0},
                                                       {FieldType::kWord2, FieldUsage::kTexCoord, 3, 0},
                                                       {FieldType::kWord2, FieldUsage::kTexCoord, 5, 0}});
    EXPECT_EQ(byHand->FormatBits(false), FormatBit::kPosition | FormatBit::kTexCoord0 | kSecondSet);
}

// Builds the draw by hand instead of through DrawRectangle, because it needs a world matrix and an
// index that stays undrawn. The result is judged twice: by the logged draw call and by the colour
// of each pixel of the target.
TEST_P(QrnDraw, SolidTriangleListIsPlacedByWorldThenViewThenProjection) {
    // The world moves by (1, 1) and the view then doubles: the quad's model corners (1, 1) and (5, 4) land on the
    // pixel corners (4, 4) and (12, 10). The other order would give (3, 3) and (11, 9).
    const Ref<VertexFormat> format = AcquireFormat(FormatBit::kPosition);
    // Three floats make three words. Vertices checks the same thing in bytes, comparing the
    // buffer's stride with the 12 of Position.
    EXPECT_EQ(format->WordsPerVertex(0), 3u);
    struct Position {
        float x, y, z;
    };
    // The corners run clockwise from the top left as seen on the screen, since pixel y points
    // down. The indices split the quad along the diagonal from corner 0 to corner 2.
    const Ref<AVertexBuffer> vertices = Vertices<Position>(format, 0, {{1, 1, 0}, {5, 1, 0}, {5, 4, 0}, {1, 4, 0}});
    // Two triangles, and one more in the buffer that the draw's count leaves out.
    const Ref<AIndexBuffer> indices = Indices({0, 1, 2, 0, 2, 3, 0, 1, 3});
    // A new matrix is taken to be the identity, so just the entries that differ are written.
    // Vertices multiply from the left, which puts a translation in row 3.
    ADevMatrix world;
    world.m[3][0] = world.m[3][1] = 1;
    ADevMatrix view;
    view.m[0][0] = view.m[1][1] = 2;
    // The fixture's projection takes pixels to clip space, so whatever the view yields is read as
    // a pixel position.
    m_context->ViewMatrix(MakeRef<SharedMatrix>(view));

    const Ref<SolidEffectInstance> instance = SolidInstance();
    ASSERT_TRUE(instance);
    // With the material as the source the colour comes from the instance. The effect then asks for
    // no colour in the vertices, and position alone is expected as its required format below.
    instance->ColorSource(ColorSource::kMaterial);
    instance->Color({0.2f, 0.4f, 0.6f, 1.0f});
    EXPECT_FALSE(instance->IsTransparent());
    const auto mesh = MakeRef<SimpleMesh>(PrimitiveKind::kTriangleList, vertices, indices);
    // The first argument is the item's world matrix. Most other draws pass null there and give
    // their vertices in the space that the view takes.
    const auto item = MakeRef<RenderItem>(MakeRef<SharedMatrix>(world), mesh);
    item->Instance(instance);
    EXPECT_EQ(instance->Effect().RequiredVertexFormat(instance.Get())->FormatBits(false), FormatBit::kPosition);

    // Logging is on since SetUp, and filling the vertex buffer has gone through a logged map by
    // now. Turning it on again starts the log afresh, so that the draw is its one record.
    Diagnostics::LogDraws(true);
    // Start is an index position and count a number of primitives: two triangles become the six
    // indices of the logged call, and the last three indices of the buffer stay out.
    Draw(item, 0, 2);
    const std::vector<Diagnostics::LogRecord> log = Diagnostics::DrawLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(Diagnostics::Describe(log[0]), "draw triangles indexed start 0 count 6");

    // 0.2, 0.4 and 0.6 of 255 are 51, 102 and 153. Three different channels make a swapped pair
    // visible.
    const uint32_t color = Argb(51, 102, 153);
    EXPECT_TRUE(Shows(Picture(), [&](int x, int y) { return x >= 4 && x < 12 && y >= 4 && y < 10 ? color : kBlack; }));
}

// Draws two of three lines and compares the whole picture, so the line left out would show as
// coloured pixels in row 14, where black is expected.
TEST_P(QrnDraw, SolidLineListTakesFourByteVertexColours) {
    const Ref<VertexFormat> format = AcquireFormat(FormatBit::kPosition | FormatBit::kColor);
    // Three words of position and one word that packs the four colour bytes.
    EXPECT_EQ(format->WordsPerVertex(0), 4u);
    // The names are loose: both values are greys with a different byte in each channel, so a wrong
    // byte order changes the pixel. They are in the 0xAARRGGBB form that a picture's pixels have
    // too.
    const uint32_t red = 0xFF102030;
    const uint32_t blue = 0xFF405060;
    // The ends lie on pixel centres, so a line at y = 2.5 runs through the middle of row 2 and no
    // rounding can move it to a neighbouring row.
    const Ref<AVertexBuffer> vertices = Vertices<ColoredVertex>(format, 0,
                                                                {{1.5f, 2.5f, 0, red},
                                                                 {12.5f, 2.5f, 0, red},
                                                                 {20.5f, 1.5f, 0, blue},
                                                                 {20.5f, 12.5f, 0, blue},
                                                                 {1.5f, 14.5f, 0, red},
                                                                 {12.5f, 14.5f, 0, red}});
    // The third line is in the buffer but not in the draw.
    const Ref<AIndexBuffer> indices = Indices({0, 1, 2, 3, 4, 5});
    const Ref<SolidEffectInstance> instance = SolidInstance();
    ASSERT_TRUE(instance);
    instance->ColorSource(ColorSource::kVertex);
    instance->VertexColorAlphaFlag(true);
    const auto item = MakeRef<RenderItem>(nullptr, MakeRef<SimpleMesh>(PrimitiveKind::kLineList, vertices, indices));
    item->Instance(instance);
    EXPECT_EQ(instance->Effect().RequiredVertexFormat(instance.Get())->FormatBits(false),
              FormatBit::kPosition | FormatBit::kColor);

    // Two primitives of a line list are four indices, which stops the draw before the pair 4, 5.
    Draw(item, 0, 2);
    // Rasterisers differ on the pixels where a line starts and ends; they are not judged.
    const std::set<std::pair<int, int>> ends = {{1, 2}, {12, 2}, {20, 1}, {20, 12}};
    // An end pixel may hold the line's colour or black. Any other value there fails, and so does a
    // gap between the ends.
    EXPECT_TRUE(Shows(
        Picture(),
        [&](int x, int y) {
            if (y == 2 && x >= 1 && x <= 12)
                return red;
            if (x == 20 && y >= 1 && y <= 12)
                return blue;
            return kBlack;
        },
        ends));
}

// One text holds both stages, told apart by entry point. The colour word 0xAARRGGBB lies in memory
// as blue, green, red, alpha, so a read byte by byte gives blue first; the zyxw swizzle puts red
// back in front.
constexpr std::string_view kInstancedSource = R"(
cbuffer QRN_GroupItem_GlobalParams : register(b0) {
    float4x4 WorldViewProjection : WorldViewProjection;
};
struct Input {
    float3 corner : POSITION;
    float2 offset : TEXCOORD0;
    float4 color : COLOR;
};
struct Output {
    float4 position : SV_Position;
    float4 color : COLOR;
};
Output InstanceVS(Input input) {
    Output output;
    output.position = mul(float4(input.corner.xy + input.offset, 0, 1), WorldViewProjection);
    output.color = input.color.zyxw;
    return output;
}
float4 InstancePS(Output input) : SV_Target {
    return input.color;
}
)";

// Four placements are stored and two are drawn, beginning with the second. The quads of placements
// 0 and 3 would appear at columns 1 and 13, so a wrong first instance or a wrong count shows in
// the picture.
TEST_P(QrnDraw, InstancedQuadsReadTheirSecondStreamFromItsFirstInstance) {
    // A source gives the text, its length, the entry point, a name, the kind and the stage. Both
    // entries share the text and the name and differ in entry point and stage.
    const ShaderSource sources[] = {
        {kInstancedSource.data(),
         uint32_t(kInstancedSource.size()),
         {InternA("InstanceVS")},
         InternA("Instances"),
         ShaderSourceKind::kStage,
         ShaderStage::kVertex},
        {kInstancedSource.data(),
         uint32_t(kInstancedSource.size()),
         {InternA("InstancePS")},
         InternA("Instances"),
         ShaderSourceKind::kStage,
         ShaderStage::kPixel},
    };
    const Ref<IRenderEffect> effect = m_device->Caches().Effects().Acquire(sources, 2, nullptr, 0, 0);
    ASSERT_TRUE(effect);

    // Stream 0: a 3 x 3 square. Stream 1, once per instance: where it goes and its colour.
    const auto format = MakeRef<VertexFormat>(std::vector<VertexField>{
        {FieldType::kWord3, FieldUsage::kPosition, 0, 0},
        {FieldType::kWord2, FieldUsage::kTexCoord, 0, 1},
        {FieldType::kPackedBytes, FieldUsage::kColor, 2, 1},
    });
    // Matches stream 0 of the format, three words for a corner. Vertices compares this size with
    // the stride of the stream it fills.
    struct Corner {
        float x, y, z;
    };
    // Matches stream 1: the offset takes words 0 and 1, and the packed colour is word 2. Field
    // offsets count from the start of their own stream, so the position in stream 0 does not shift
    // them.
    struct Placement {
        float x, y;
        uint32_t color;
    };
    const Ref<AVertexBuffer> square = Vertices<Corner>(format, 0, {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}});
    const uint32_t colors[] = {0xFF800000, 0xFF008000, 0xFF000080, 0xFF808080};
    const Ref<AVertexBuffer> placements =
        Vertices<Placement>(format, 1, {{1, 1, colors[0]}, {5, 1, colors[1]}, {9, 1, colors[2]}, {13, 1, colors[3]}});
    EXPECT_EQ(placements->StreamIndex(), 1u);
    const auto instances = MakeRef<BaseInstanceBuffer>(placements);
    // Together with the count of 2 set below, this selects placements 1 and 2, at columns 5 and 9.
    instances->FirstInstance(1);
    const auto mesh =
        MakeRef<InstancedMesh>(PrimitiveKind::kTriangleList, square, Indices({0, 1, 2, 0, 2, 3}), instances);
    mesh->InstanceCount(2);
    const auto item = MakeRef<RenderItem>(nullptr, mesh);
    item->Instance(effect->NewInstance());

    Diagnostics::LogDraws(true);
    // The count of 0 does not mean an empty draw for this mesh: the log below shows its six
    // indices, for two instances.
    Draw(item, 0, 0);
    // A placement at (5, 1) moves the 3 x 3 square to columns 5 to 7 and rows 1 to 3. Column 8
    // between the two squares must stay black.
    EXPECT_TRUE(Shows(Picture(), [&](int x, int y) {
        if (y < 1 || y >= 4)
            return kBlack;
        return x >= 5 && x < 8 ? colors[1] : x >= 9 && x < 12 ? colors[2] : kBlack;
    }));
    ASSERT_EQ(Diagnostics::DrawLog().size(), 1u);
    EXPECT_EQ(Diagnostics::Describe(Diagnostics::DrawLog()[0]), "draw triangles indexed start 0 count 6 instances 2");
}

// An effect file whose techniques and macros choose the colour it draws.
constexpr std::string_view kEffectFile = R"(
cbuffer QRN_GroupItem_GlobalParams { float4x4 WorldViewProjection : WorldViewProjection; };
float4 Tint : TintColor = float4(1, 1, 1, 1);
float4 MainVS(float3 position : POSITION) : SV_Position { return mul(float4(position, 1), WorldViewProjection); }
float4 MainPS() : SV_Target {
#ifdef HALF
    return Tint * float4(0.5, 0.5, 0.5, 1);
#else
    return Tint;
#endif
}
float4 ShadowPS() : SV_Target { return float4(0, 0, 1, 1); }
technique11 Main { pass P0 { SetVertexShader(CompileShader(vs_5_0, MainVS())); SetPixelShader(CompileShader(ps_5_0, MainPS())); } }
technique11 Shadow { pass P0 { SetVertexShader(CompileShader(vs_5_0, MainVS())); SetPixelShader(CompileShader(ps_5_0, ShadowPS())); } }
)";

// Makes three effects from one text, told apart by key and macros, then draws them side by side in
// bands of eight columns. One picture at the end shows which pixel program each of them got.
TEST_P(QrnDraw, EffectFilesDrawTheTechniqueOfTheirKeyAndEachMacroSetIsAnEffectOfItsOwn) {
    EffectCache& cache = m_device->Caches().Effects();
    // Defining HALF selects the branch of MainPS that multiplies the tint by 0.5.
    const ShaderMacro half[] = {{InternA("HALF"), InternA("1")}};
    // No technique is called Tinted, and the file's first one, Main, is what the expected colours
    // show for this key. The key Shadow matches a technique of that name and gets it.
    const Ref<IRenderEffect> plain =
        cache.Acquire(kEffectFile.data(), kEffectFile.size(), Intern(L"Tinted"), nullptr, 0);
    const Ref<IRenderEffect> halved = cache.Acquire(kEffectFile.data(), kEffectFile.size(), Intern(L"Tinted"), half, 1);
    const Ref<IRenderEffect> shadow = cache.Acquire(kEffectFile.data(), kEffectFile.size(), Intern(L"Shadow"), half, 1);
    ASSERT_TRUE(plain && halved && shadow);
    // The macros are part of what identifies an effect: the same text under the same key gives a
    // second object once HALF is defined.
    EXPECT_NE(plain, halved);
    // The same key and macros again give the same object, and the count checked next stays at
    // three.
    EXPECT_EQ(cache.Acquire(kEffectFile.data(), kEffectFile.size(), Intern(L"Tinted"), half, 1), halved);
    EXPECT_EQ(cache.CompiledCount(), 3u);
    EXPECT_EQ(cache.Acquire(Intern(L"Tinted")), plain) << "by name: the one made without macros";

    // The variable is found by its semantic as well as its name, and feeds the program.
    const int32_t tint = plain->Parameters().IndexOfSemantic(Intern(L"TintColor"));
    // A negative index means that the variable was not found, so the draws below would have no
    // parameter to set.
    ASSERT_GE(tint, 0);
    EXPECT_EQ(plain->Parameters().IndexOf(Intern(L"Tint")), tint);
    // The tint is 102, 204, 50 of 255. Plain draws it as it is, halved gives 51, 102, 25, and the
    // shadow program ignores it and returns blue.
    const struct {
        Ref<IRenderEffect> effect;
        uint32_t expected;
    } cases[] = {{plain, Argb(102, 204, 50)}, {halved, Argb(51, 102, 25)}, {shadow, Argb(0, 0, 255)}};
    float left = 0;
    for (const auto& [effect, expected] : cases) {
        const Ref<EffectInstance> instance = effect->NewInstance();
        // The tint is written as bytes over 255 so that the target's 8-bit channels give back
        // exactly those bytes.
        instance->Values().AsFloat4(effect->Parameters().IndexOf(Intern(L"Tint")), 102.0f / 255, 204.0f / 255,
                                    50.0f / 255, 1.0f);
        DrawRectangle(instance, left, 0, left + 8, kHeight);
        left += 8;
    }
    // The pixels are sampled at columns 4, 12 and 20 of row 8, in the middle of the bands and away
    // from their edges.
    const Host::Picture picture = Picture();
    for (int band = 0; band < 3; ++band)
        EXPECT_EQ(picture.At(band * 8 + 4, 8), cases[band].expected) << band;
}

// The cache keeps two lists, one of effects handed to it and one of those it compiled. The same
// name goes into both, and the way of asking decides which one answers.
TEST_P(QrnDraw, AddedEffectsAreKeptApartFromCompiledOnesOfTheSameName) {
    EffectCache& cache = m_device->Caches().Effects();
    const Ref<IRenderEffect> added = MakeRef<ARenderEffect>(*m_device);
    // Taken as a baseline, since the checks are about the one reference that the cache adds, not
    // about how many a new effect starts with.
    const uint32_t references = added->RefCount();
    cache.Add({Intern(L"LineGlowEffect")}, added.Get());
    EXPECT_EQ(added->RefCount(), references + 1);
    const Ref<IRenderEffect> compiled =
        cache.Acquire(kEffectFile.data(), kEffectFile.size(), Intern(L"LineGlowEffect"), nullptr, 0);
    ASSERT_TRUE(compiled);
    EXPECT_NE(compiled, added);
    // Asked by name without a text, the cache answers with the added effect although a compiled
    // one has the name too.
    EXPECT_EQ(cache.Acquire(Intern(L"LineGlowEffect")), added);
    EXPECT_EQ(cache.AddedCount(), 1u);
    EXPECT_EQ(cache.CompiledCount(), 1u);

    // Text without a technique gives no effect, and is not tried again.
    constexpr std::string_view kNoTechnique = "float4 MainPS() : SV_Target { return 1; }";
    // The failed attempt is remembered: two requests raise the compiled count by one, from 1 to 2,
    // so that count includes entries that hold no effect.
    EXPECT_FALSE(cache.Acquire(kNoTechnique.data(), kNoTechnique.size(), Intern(L"Broken"), nullptr, 0));
    EXPECT_FALSE(cache.Acquire(kNoTechnique.data(), kNoTechnique.size(), Intern(L"Broken"), nullptr, 0));
    EXPECT_EQ(cache.CompiledCount(), 2u);
    // Nor do bytes that are neither text nor a whole compiled effect block.
    constexpr unsigned char kBlock[] = {0x01, 0x20, 0xFF, 0xFE, 0x00, 0x00, 0x00, 0x00};
    // The bytes are eight long and must be refused by their content; the length is passed with
    // them, so nothing depends on a terminator.
    EXPECT_FALSE(cache.Acquire(kBlock, sizeof(kBlock), Intern(L"lineglowbin"), nullptr, 0));
}

/// Loads one effect by name, as the module's loader does.
class TextLoader final : public BGEffectLoader {
public:
    // Holds a reference to the device for as long as the loader lives, which is the one extra
    // device reference that the test counts.
    explicit TextLoader(Ref<AVirtualDevice> device) : m_device(std::move(device)) {}

    // Counts the request before looking at the name, so refused names are counted as well. False
    // tells the caller that there is no such text.
    bool LoadEffectText(QRN::Objects::UString name, QRN::Objects::KStringA& text) override {
        ++loads;
        if (name != Intern(L"FromLoader"))
            return false;
        text = kEffectFile;
        return true;
    }
    // Declines every name, which leaves the text form as this loader's one source.
    bool LoadEffectData(QRN::Objects::UString, char*&, std::size_t&) override { return false; }

    int loads = 0;

private:
    // Hands out a plain pointer; the reference in m_device is what keeps it valid while the loader
    // exists.
    AVirtualDevice* LoaderDevice() const override { return m_device.Get(); }
    Ref<AVirtualDevice> m_device;
};

// Creating the loader is enough for the cache to find it, with no call that registers it. The
// reference counts show who holds whom: the loader holds the device and nobody but the test holds
// the loader.
TEST_P(QrnDraw, NamesTheCacheLacksAreAskedOfTheDevicesLoaderWhichTheDeviceDoesNotHold) {
    const uint32_t deviceReferences = m_device->RefCount();
    Ref<TextLoader> loader = MakeRef<TextLoader>(m_device);
    EXPECT_EQ(loader->RefCount(), 1u);
    // The loader's own reference. If the device held the loader in return, neither could go while
    // the other lived.
    EXPECT_EQ(m_device->RefCount(), deviceReferences + 1);
    EffectCache& cache = m_device->Caches().Effects();
    // Nothing has this name yet, so the cache turns to the loader and compiles the text that it
    // gives.
    const Ref<IRenderEffect> loaded = cache.Acquire(Intern(L"FromLoader"));
    EXPECT_TRUE(loaded);
    EXPECT_EQ(cache.Acquire(Intern(L"FromLoader")), loaded);
    EXPECT_FALSE(cache.Acquire(Intern(L"Absent")));
    // FromLoader was asked for once, as its second request was answered from the cache, and Absent
    // was asked for once and refused. That makes two.
    EXPECT_EQ(loader->loads, 2) << "once for each name; the loaded one is kept";
    EXPECT_EQ(loader->RefCount(), 1u);
    // Drops the last reference. The count of live loaders then has to be zero.
    loader = nullptr;
    EXPECT_EQ(BGEffectLoader::LiveCount(), 0u);
    // The lookup has to notice that the loader is gone. It must end in a null effect and not in a
    // call to the destroyed object.
    EXPECT_FALSE(cache.Acquire(Intern(L"Absent")));
}

// An effect file whose passes set their own states and call their entry points with values for uniform parameters,
// and whose vertex program takes the draw context's depth priority.
constexpr std::string_view kPassFile = R"(
cbuffer QRN_GroupItem_GlobalParams {
    float4x4 WorldViewProjection : WorldViewProjection;
    float Priority : DepthPriority;
};
float4 Tint : TintColor = float4(1, 1, 1, 1);
float4 PassVS(float3 position : POSITION) : SV_Position {
    float4 clip = mul(float4(position, 1), WorldViewProjection);
    clip.z -= clip.w * Priority;
    return clip;
}
float4 PassPS(float4 position : SV_Position, uniform bool halved, uniform float blue) : SV_Target {
    return halved ? float4(Tint.rg * 0.5, blue, 1) : Tint;
}
BlendState Add { BlendEnable[0] = TRUE; SrcBlend[0] = ONE; DestBlend[0] = ONE; };
RasterizerState CullFront { CullMode = FRONT; };
DepthStencilState NoDepth { DepthEnable = FALSE; };
technique11 Additive { pass P0 {
    SetBlendState(Add, float4(0, 0, 0, 0), 0xFFFFFFFF);
    SetDepthStencilState(NoDepth, 3);
    SetVertexShader(CompileShader(vs_5_0, PassVS()));
    SetPixelShader(CompileShader(ps_5_0, PassPS(false, 0))); } }
technique11 Culled { pass P0 {
    SetRasterizerState(CullFront);
    SetVertexShader(CompileShader(vs_5_0, PassVS()));
    SetPixelShader(CompileShader(ps_5_0, PassPS(false, 0))); } }
technique11 Halved { pass P0 {
    SetVertexShader(CompileShader(vs_5_0, PassVS()));
    SetPixelShader(CompileShader(ps_5_0, PassPS(true, 1.0))); } }
technique11 TooManyValues { pass P0 {
    SetVertexShader(CompileShader(vs_5_0, PassVS()));
    SetPixelShader(CompileShader(ps_5_0, PassPS(true, 1.0, 2))); } }
technique11 UnknownState { pass P0 {
    SetBlendState(Missing, float4(0, 0, 0, 0), 0xFFFFFFFF);
    SetVertexShader(CompileShader(vs_5_0, PassVS()));
    SetPixelShader(CompileShader(ps_5_0, PassPS(false, 0))); } }
)";

// The additive pass sets blending, depth and stencil, and the culled pass sets the rasterizer.
// After their draws the device must report the very objects it had before, since later draws rely
// on them.
TEST_P(QrnDraw, APassBindsItsOwnStatesForItsDrawsAndPutsTheDevicesBackAfter) {
    EffectCache& cache = m_device->Caches().Effects();
    const Ref<IRenderEffect> additive =
        cache.Acquire(kPassFile.data(), kPassFile.size(), Intern(L"Additive"), nullptr, 0);
    const Ref<IRenderEffect> culled = cache.Acquire(kPassFile.data(), kPassFile.size(), Intern(L"Culled"), nullptr, 0);
    ASSERT_TRUE(additive && culled);
    // The technique names a blend state that the file does not define. That refuses the effect as
    // a whole; the pass is not drawn without its state.
    EXPECT_FALSE(cache.Acquire(kPassFile.data(), kPassFile.size(), Intern(L"UnknownState"), nullptr, 0));
    // The three states are kept as references so that the comparison below is one of identity: an
    // equal state in another object would fail it.
    const Ref<ARasterizerState> rasterizer = m_device->RasterizerState();
    const Ref<ABlendState> blend = m_device->BlendState();
    const Ref<ADepthStencilState> depthStencil = m_device->DepthStencilState();

    // (0.2, 0.4, 0.6) added twice over black: 102, 204, and 306 held to 255. The rectangle is clockwise on the
    // screen, its front face: the culled pass draws none of it.
    const auto tinted = [](const Ref<IRenderEffect>& effect) {
        // Makes a fresh instance on each call, so the draws share the effect but no values.
        const Ref<EffectInstance> instance = effect->NewInstance();
        instance->Values().AsFloat4(effect->Parameters().IndexOf(Intern(L"Tint")), 0.2f, 0.4f, 0.6f, 1.0f);
        return instance;
    };
    // Two draws over the same band separate adding from replacing: a pass without its blend state
    // would leave 51, 102, 153.
    DrawRectangle(tinted(additive), 0, 0, 8, kHeight);
    DrawRectangle(tinted(additive), 0, 0, 8, kHeight);
    // The fixture turns culling off on the device, so this band can stay black only through the
    // pass's own rasterizer state.
    DrawRectangle(tinted(culled), 8, 0, 16, kHeight);
    EXPECT_EQ(m_device->RasterizerState(), rasterizer);
    EXPECT_EQ(m_device->BlendState(), blend);
    EXPECT_EQ(m_device->DepthStencilState(), depthStencil);
    // The additive pass sets its depth state with the reference 3. The reference has to go back
    // along with the state.
    EXPECT_EQ(m_device->StencilReference(), 0u);

    // The device's own states again: a plain draw replaces what is there.
    const Ref<IRenderEffect> plain = cache.Acquire(kPassFile.data(), kPassFile.size(), Intern(L"Halved"), nullptr, 0);
    ASSERT_TRUE(plain);
    const Ref<EffectInstance> halved = plain->NewInstance();
    halved->Values().AsFloat4(plain->Parameters().IndexOf(Intern(L"Tint")), 0.4f, 0.8f, 0.0f, 1.0f);
    // 0.4 and 0.8 are halved to 0.2 and 0.4, or 51 and 102. The blue of 255 comes from the value
    // 1.0 that the pass gives the entry point, not from the tint, whose blue is 0.
    DrawRectangle(halved, 16, 0, 24, kHeight);
    const Host::Picture picture = Picture();
    EXPECT_EQ(picture.At(4, 8), Argb(102, 204, 255));
    EXPECT_EQ(picture.At(12, 8), kBlack);
    EXPECT_EQ(picture.At(20, 8), Argb(51, 102, 255));
}

// Both techniques compile the same pixel function and differ in the values written into the pass.
// The two halves of the picture therefore differ only if those values reach the program.
TEST_P(QrnDraw, EntryPointsTakeTheValuesThatThePassGivesTheirUniformParameters) {
    // Halved: (0.2, 0.4) x 0.5 and blue 1; the same function with other values draws the tint as it is.
    EffectCache& cache = m_device->Caches().Effects();
    const Ref<IRenderEffect> halved = cache.Acquire(kPassFile.data(), kPassFile.size(), Intern(L"Halved"), nullptr, 0);
    // Additive passes false, which returns the tint unhalved. Its blending changes nothing in the
    // result, because adding to black leaves the colour as it is.
    const Ref<IRenderEffect> whole = cache.Acquire(kPassFile.data(), kPassFile.size(), Intern(L"Additive"), nullptr, 0);
    ASSERT_TRUE(halved && whole);
    // The pass gives three values to a function with two uniform parameters, and the effect is
    // refused.
    EXPECT_FALSE(cache.Acquire(kPassFile.data(), kPassFile.size(), Intern(L"TooManyValues"), nullptr, 0));
    float left = 0;
    for (const Ref<IRenderEffect>& effect : {halved, whole}) {
        const Ref<EffectInstance> instance = effect->NewInstance();
        instance->Values().AsFloat4(effect->Parameters().IndexOf(Intern(L"Tint")), 0.4f, 0.8f, 0.0f, 1.0f);
        DrawRectangle(instance, left, 0, left + 12, kHeight);
        left += 12;
    }
    const Host::Picture picture = Picture();
    // 0.4 and 0.8 halved are 51 and 102, with full blue from the pass; the other half shows 102,
    // 204 and the tint's own blue of 0.
    EXPECT_EQ(picture.At(6, 8), Argb(51, 102, 255));
    EXPECT_EQ(picture.At(18, 8), Argb(102, 204, 0));
}

// The priority reaches the vertex program through its semantic, DepthPriority, and is taken off
// the clip depth in proportion to w. It is set between two otherwise alike draws, so the
// difference in depth must come from it.
TEST_P(QrnDraw, TheDrawContextsDepthPriorityBringsADrawNearer) {
    // Both rectangles lie at depth 0.5, and the second passes the depth test (less) only when drawn 0.25 nearer.
    const Ref<ATarget> depth = m_device->Caches().Targets().AcquireTarget({kWidth, kHeight, EFormat::D24S8});
    ASSERT_TRUE(depth);
    // SetUp binds no depth target, so one has to be bound and cleared before a depth test can
    // decide anything.
    m_device->SetTargets({&m_target, 1}, depth);
    m_device->Clear({.flags = 7, .color = {0, 0, 0, 1}, .depth = 1, .stencil = 0});
    ADevMatrix view;
    // The rectangles have z = 0 and the pixel projection leaves z alone, so this translation alone
    // puts them at depth 0.5.
    view.m[3][2] = 0.5f;
    m_context->ViewMatrix(MakeRef<SharedMatrix>(view));
    EffectCache& cache = m_device->Caches().Effects();
    const Ref<IRenderEffect> plain = cache.Acquire(kPassFile.data(), kPassFile.size(), Intern(L"Halved"), nullptr, 0);
    ASSERT_TRUE(plain);
    const auto colored = [&](float red, float green) {
        const Ref<EffectInstance> instance = plain->NewInstance();
        instance->Values().AsFloat4(plain->Parameters().IndexOf(Intern(L"Tint")), red, green, 0.0f, 1.0f);
        return instance;
    };
    // Halved: 0.4 x 0.5 = 0.2, which is 51 of 255.
    DrawRectangle(colored(0.4f, 0), 0, 0, kWidth, kHeight);
    // Has the first rectangle's depth, and 0.5 is not less than 0.5: the left half keeps the first
    // colour.
    DrawRectangle(colored(0, 0.4f), 0, 0, kWidth / 2, kHeight);
    // With w = 1 the clip depth becomes 0.5 - 0.25 = 0.25, which is less than the stored 0.5. The
    // priority is read from the context at the draw, so the two draws above are not affected.
    m_context->DepthPriority(0.25f);
    DrawRectangle(colored(0, 0.4f), kWidth / 2, 0, kWidth, kHeight);
    const Host::Picture picture = Picture();
    EXPECT_EQ(picture.At(4, 8), Argb(51, 0, 255)) << "the first rectangle, not the equal second";
    EXPECT_EQ(picture.At(20, 8), Argb(0, 51, 255)) << "the nearer third";
}

// A pixel program that shows the viewport's size in pixels and the scheme's transparency technique as its colour.
constexpr std::string_view kViewportFile = R"(
cbuffer QRN_GroupItem_GlobalParams {
    float4x4 WorldViewProjection : WorldViewProjection;
    float2 Pixels : ViewportPixelSize;
    int Composition : TransparencyTechnique;
};
float4 ShowVS(float3 position : POSITION) : SV_Position { return mul(float4(position, 1), WorldViewProjection); }
float4 ShowPS(float4 position : SV_Position) : SV_Target { return float4(Pixels / 255, Composition / 255.0, 1); }
technique11 Show { pass P0 {
    SetVertexShader(CompileShader(vs_5_0, ShowVS()));
    SetPixelShader(CompileShader(ps_5_0, ShowPS())); } }
)";

// The program writes the values it receives as a colour, dividing by 255 so that each comes back
// as the same number in a byte of the pixel.
TEST_P(QrnDraw, ProgramsSeeTheViewportsPixelSizeAndTheSchemesTransparencyTechnique) {
    const Ref<IRenderEffect> show =
        m_device->Caches().Effects().Acquire(kViewportFile.data(), kViewportFile.size(), Intern(L"Show"), nullptr, 0);
    ASSERT_TRUE(show);
    // The whole target is the viewport, and without a scheme the technique is plain blending.
    DrawRectangle(show->NewInstance(), 0, 0, kWidth, kHeight);
    // A target of 24 x 16 gives red 24 and green 16.
    EXPECT_EQ(Picture().At(2, 2), Argb(kWidth, kHeight, 0));

    // The technique travels from the scheme through the context to the program. The value is
    // compared as a number in the blue channel.
    const auto scheme = MakeRef<GraphicScheme>();
    scheme->TransparencyTechnique(TransparencyTechnique::kDepthPeelingPeel);
    m_context->GlobalGraphicScheme(scheme);
    // The projection still maps 24 x 16 units to the whole of clip space, so the rectangle now
    // fills the smaller viewport, and pixel (2, 2) lies inside it.
    m_device->Viewport(Box{0, 0, 20, 10});
    DrawRectangle(show->NewInstance(), 0, 0, kWidth, kHeight);
    EXPECT_EQ(Picture().At(2, 2), Argb(20, 10, TransparencyTechnique::kDepthPeelingPeel));
    m_context->GlobalGraphicScheme(nullptr);
}

// Uses three columns of eight pixels: one slightly in front of the depth range, one where two
// draws tie, and one where a bias breaks the tie.
TEST_P(QrnDraw, DepthJustBelowZeroIsClampedNotClippedAndDepthBiasBringsADrawNearer) {
    const Ref<ATarget> depth = m_device->Caches().Targets().AcquireTarget({kWidth, kHeight, EFormat::D24S8});
    ASSERT_TRUE(depth);
    m_device->SetTargets({&m_target, 1}, depth);
    // Clearing to the far depth 1 lets the first draw in each column pass the test.
    m_device->Clear({.flags = 7, .color = {0, 0, 0, 1}, .depth = 1, .stencil = 0});
    const auto colored = [&](float red, float green, float blue) {
        const Ref<SolidEffectInstance> instance = SolidInstance();
        instance->Color({red, green, blue, 1});
        return instance;
    };

    // The 2D device's depth keys start a step below zero: such a rectangle is drawn, at depth 0.
    ADevMatrix below;
    // About -1 / 2^24, outside the range from 0 to w that Direct3D clips to. With depth clipping
    // the whole rectangle would vanish and the column would be black.
    below.m[3][2] = -5.96e-8f;
    m_context->ViewMatrix(MakeRef<SharedMatrix>(below));
    DrawRectangle(colored(1, 0, 0), 0, 0, 8, kHeight);

    // At depth 0.5, a second rectangle over the first passes the test, less, only with a bias towards the viewer.
    ADevMatrix half;
    half.m[3][2] = 0.5f;
    m_context->ViewMatrix(MakeRef<SharedMatrix>(half));
    // Covers both remaining columns at depth 0.5. The blue draws that follow compete with this one
    // depth.
    DrawRectangle(colored(0, 1, 0), 8, 0, kWidth, kHeight);
    DrawRectangle(colored(0, 0, 1), 8, 0, 16, kHeight);
    // A new description replaces the whole state, so the culling that the fixture switched off has
    // to be switched off again.
    RasterizerDesc biased;
    biased.cullMode = ECullMode::None;
    // For a 24-bit depth target the bias counts in steps of 1 / 2^24. A thousand of them are about
    // 0.00006, enough to fall below the stored 0.5 and far too little to reorder anything else.
    biased.depthBias = -1000;
    m_device->SetRasterizerState(MakeRef<ARasterizerState>(biased));
    DrawRectangle(colored(0, 0, 1), 16, 0, kWidth, kHeight);
    const Host::Picture picture = Picture();
    EXPECT_EQ(picture.At(4, 8), Argb(255, 0, 0)) << "clamped, not clipped";
    EXPECT_EQ(picture.At(12, 8), Argb(0, 255, 0)) << "equal depth fails the test";
    EXPECT_EQ(picture.At(20, 8), Argb(0, 0, 255)) << "the bias brings it nearer";
}

// Follows an effect through its compiled form: compiled to a block, written to bytes, read back,
// then given to the cache where a text would go. The drawn colours are those that the text form
// gives under the same macro.
TEST_P(QrnDraw, ACompiledEffectBlockDrawsAsItsTextWithoutCompilingAnything) {
    const ShaderMacro half[] = {{InternA("HALF"), InternA("1")}};
    // The macro is applied at this point. The requests to the cache further down pass no macros,
    // and still the tint comes out halved.
    const std::optional<EffectBlock> block = CompileEffectBlock(kEffectFile, half, 1);
    ASSERT_TRUE(block);
    // The first pass of both techniques: the vertex program they share, and two pixel programs.
    ASSERT_EQ(block->programs.size(), 3u);
    const std::vector<std::byte> bytes = WriteEffectBlock(*block);
    // Writing and reading must lose nothing, so the whole block is compared by value.
    EXPECT_EQ(ReadEffectBlock(bytes.data(), bytes.size()), block);
    // A block cut short, or with bytes after it, is no block; a NUL after it is allowed.
    EXPECT_FALSE(ReadEffectBlock(bytes.data(), bytes.size() - 1));
    std::vector<std::byte> longer = bytes;
    // Appends zero bytes one at a time to find the limit: a single one is accepted, the second
    // makes the data invalid.
    longer.push_back(std::byte{0});
    EXPECT_TRUE(ReadEffectBlock(longer.data(), longer.size()));
    longer.push_back(std::byte{0});
    EXPECT_FALSE(ReadEffectBlock(longer.data(), longer.size()));

    EffectCache& cache = m_device->Caches().Effects();
    // The cache recognises the form from the bytes themselves, as the call is the one used for
    // text. The key picks the technique in the same way: Tinted falls to Main, Shadow to its
    // namesake.
    const Ref<IRenderEffect> tinted = cache.Acquire(bytes.data(), bytes.size(), Intern(L"Tinted"), nullptr, 0);
    const Ref<IRenderEffect> shadow = cache.Acquire(bytes.data(), bytes.size(), Intern(L"Shadow"), nullptr, 0);
    ASSERT_TRUE(tinted && shadow);
    // The key is a new one, so the refusal comes from the data and not from an entry made earlier.
    EXPECT_FALSE(cache.Acquire(bytes.data(), bytes.size() - 1, Intern(L"Cut"), nullptr, 0));
    // The semantic has to survive in the block, since there is no source text left to find it in.
    ASSERT_GE(tinted->Parameters().IndexOfSemantic(Intern(L"TintColor")), 0);
    const Ref<EffectInstance> instance = tinted->NewInstance();
    // 102, 204 and 50 of 255, which the HALF branch turns into 51, 102 and 25.
    instance->Values().AsFloat4(tinted->Parameters().IndexOf(Intern(L"Tint")), 102.0f / 255, 204.0f / 255, 50.0f / 255,
                                1.0f);
    DrawRectangle(instance, 0, 0, 12, kHeight);
    DrawRectangle(shadow->NewInstance(), 12, 0, kWidth, kHeight);
    // Compiled with HALF: the tint halved, as the text form draws it.
    const Host::Picture picture = Picture();
    EXPECT_EQ(picture.At(6, 8), Argb(51, 102, 25));
    EXPECT_EQ(picture.At(18, 8), Argb(0, 0, 255));
}

/// Gives the text it is set to for one name.
class ReloadingLoader final : public BGEffectLoader {
public:
    // Takes a reference to the device, which the loader's plain pointer accessor relies on.
    explicit ReloadingLoader(Ref<AVirtualDevice> device) : m_device(std::move(device)) {}

    // An unset source counts as no text for the name, which is how the test lets a source
    // disappear between two reloads.
    bool LoadEffectText(QRN::Objects::UString name, QRN::Objects::KStringA& text) override {
        if (name != Intern(L"Reloaded") || !source)
            return false;
        text = *source;
        return true;
    }
    bool LoadEffectData(QRN::Objects::UString, char*&, std::size_t&) override { return false; }

    // A view, not a copy: the text it points to has to outlive its use. The test gives it
    // constants and a string literal, which last for the whole program.
    std::optional<std::string_view> source;

private:
    AVirtualDevice* LoaderDevice() const override { return m_device.Get(); }
    Ref<AVirtualDevice> m_device;
};

// Two compiled effects share one name, one without macros and one with HALF. A reload goes through
// both, and its result is the number of effects that were made anew.
TEST_P(QrnDraw, AReloadByNameKeepsTheOldEffectUnlessTheNewSourceCompiles) {
    const Ref<ReloadingLoader> loader = MakeRef<ReloadingLoader>(m_device);
    loader->source = kEffectFile;
    EffectCache& cache = m_device->Caches().Effects();
    const ShaderMacro half[] = {{InternA("HALF"), InternA("1")}};
    // Comes through the loader, as no text is passed. The one below gets its text directly but
    // under the same name, so a reload by name has to find it as well.
    const Ref<IRenderEffect> first = cache.Acquire(Intern(L"Reloaded"));
    const Ref<IRenderEffect> halved =
        cache.Acquire(kEffectFile.data(), kEffectFile.size(), Intern(L"Reloaded"), half, 1);
    ASSERT_TRUE(first && halved);

    // No source now, then one that does not compile: both stay.
    loader->source = std::nullopt;
    // With no text to be had nothing is remade, and the count is 0. The old effects must survive
    // that.
    EXPECT_EQ(cache.Reload(Intern(L"Reloaded")), 0u);
    loader->source = "float4 MainPS() : SV_Target { return 1; }";
    // This text has no technique, so it gives no effect. An attempt that fails must not empty the
    // entries it was meant to replace.
    EXPECT_EQ(cache.Reload(Intern(L"Reloaded")), 0u);
    EXPECT_EQ(cache.Acquire(Intern(L"Reloaded")), first);
    EXPECT_EQ(cache.Acquire(kEffectFile.data(), kEffectFile.size(), Intern(L"Reloaded"), half, 1), halved);

    // A new source makes both again, each under its own macros; an added effect of the name stays.
    const Ref<IRenderEffect> added = MakeRef<ARenderEffect>(*m_device);
    // From now on a request by name alone gets this effect. That is why the reloaded ones are
    // looked at through a request with text and macros.
    cache.Add({Intern(L"Reloaded")}, added.Get());
    loader->source = kPassFile;
    // Two were remade, the one without macros and the one with HALF. The added effect has no
    // source and is not counted.
    EXPECT_EQ(cache.Reload(Intern(L"Reloaded")), 2u);
    EXPECT_EQ(cache.Acquire(Intern(L"Reloaded")), added);
    // Asks with the text that the entry was first made from and still gets the effect of the
    // reload, as the semantic check shows. The old text is not compiled again in its place.
    const Ref<IRenderEffect> again =
        cache.Acquire(kEffectFile.data(), kEffectFile.size(), Intern(L"Reloaded"), half, 1);
    ASSERT_TRUE(again);
    EXPECT_NE(again, halved);
    // Only kPassFile declares a variable with this semantic; kEffectFile has none, so a found
    // index tells the two texts apart.
    EXPECT_GE(again->Parameters().IndexOfSemantic(Intern(L"DepthPriority")), 0) << "made of the new text";
    // Replaced in place: the two entries from before the reload are still two.
    EXPECT_EQ(cache.CompiledCount(), 2u);
}

// An effect comes under its key from another text when its maker's source moves, to a folder's file say, and back:
// each text that compiles takes the key's place, the same text again is answered from the cache, and a text that does
// not compile leaves what the key held.
TEST_P(QrnDraw, AnotherTextUnderAKeyTakesItsPlaceWhenItCompiles) {
    // Key and macros stay the same through the whole test, so the text is the one thing that
    // varies between the requests.
    EffectCache& cache = m_device->Caches().Effects();
    const auto acquire = [&](std::string_view text) {
        return cache.Acquire(text.data(), text.size(), Intern(L"Sourced"), nullptr, 0);
    };
    const auto madeOfPassFile = [](const Ref<IRenderEffect>& effect) {
        // Tells which text an effect was made from by a semantic that kPassFile has and
        // kEffectFile lacks. Comparing pointers would show just that the effect changed.
        return effect->Parameters().IndexOfSemantic(Intern(L"DepthPriority")) >= 0;
    };
    const Ref<IRenderEffect> first = acquire(kEffectFile);
    ASSERT_TRUE(first);
    EXPECT_FALSE(madeOfPassFile(first));
    EXPECT_EQ(acquire(kEffectFile), first);

    const Ref<IRenderEffect> moved = acquire(kPassFile);
    ASSERT_TRUE(moved);
    EXPECT_TRUE(madeOfPassFile(moved));
    // The request itself returns null, but the entry keeps what it held: the next line gets the
    // same object as before.
    EXPECT_FALSE(acquire("float4 MainPS() : SV_Target { return 1; }"));
    EXPECT_EQ(acquire(kPassFile), moved);

    // Checked by its content and not against the first effect, because the entry for that one was
    // replaced when the text moved.
    const Ref<IRenderEffect> back = acquire(kEffectFile);
    ASSERT_TRUE(back);
    EXPECT_FALSE(madeOfPassFile(back));
    // Three effects have been made under the key in turn, and one entry remains, so the changes of
    // source do not pile up.
    EXPECT_EQ(cache.CompiledCount(), 1u);
}

// RED chooses the colour in the pixel program. WITH_COLOR adds an input that the vertex program
// does not use for its position; it is there to change the vertex format that the variant asks
// for.
constexpr std::string_view kTintSource = R"(
cbuffer QRN_GroupItem_GlobalParams : register(b0) { float4x4 WorldViewProjection : WorldViewProjection; };
cbuffer Tint_Params : register(b3) { float Strength : TintStrength; };
struct Input {
    float3 position : POSITION;
#ifdef WITH_COLOR
    float4 color : COLOR;
#endif
};
float4 TintVS(Input input) : SV_Position { return mul(float4(input.position, 1), WorldViewProjection); }
float4 TintPS() : SV_Target {
#ifdef RED
    float4 color = float4(1, 0, 0, 1);
#else
    float4 color = float4(0, 1, 0, 1);
#endif
    return float4(color.rgb * Strength, 1);
}
)";

/// A specialization effect whose key is one of its parameters, and which notes every bind.
class TintEffect final : public ASpecializationEffect {
public:
    // These are positions in the parameter list and have to match the order in which the
    // constructor adds the two parameters.
    static constexpr int32_t kStrength = 0;
    static constexpr int32_t kKey = 1;

    // Hands over the sources, the macros and the specialized names first, then adds the parameters
    // that instances hold values for. The names list has TintStrength alone, so Key picks a
    // variant and is not itself given to the programs.
    explicit TintEffect(AVirtualDevice& device) : ASpecializationEffect(device) {
        // Bit n of a key switches on macro n: key 1 defines RED, key 2 GREEN and key 4 WITH_COLOR.
        // The text does not test GREEN, so key 2 ends in the branch without RED, which is green.
        static const char* const kMacros[] = {"RED", "GREEN", "WITH_COLOR"};
        const QRN::Objects::UString names[] = {Intern(L"TintStrength")};
        const ShaderSource sources[] = {
            {kTintSource.data(),
             uint32_t(kTintSource.size()),
             {InternA("TintVS")},
             InternA("Tint"),
             ShaderSourceKind::kStage,
             ShaderStage::kVertex},
            {kTintSource.data(),
             uint32_t(kTintSource.size()),
             {InternA("TintPS")},
             InternA("Tint"),
             ShaderSourceKind::kStage,
             ShaderStage::kPixel},
        };
        InitializeSpecializationTable(sources, 2, kMacros, 3, names, 1);
        // Added first to get index 0, and the key after it to get index 1, as kStrength and kKey
        // say.
        Parameters().Add(MakeRef<AParameter>(Intern(L"TintStrength"), EParameterType::Float));
        Parameters().Add(MakeRef<AParameter>(Intern(L"Key"), EParameterType::Int));
        InitializeTextureIndexMap();
    }

    // Runs the base update, then looks up the variant for the key held in the instance. If there
    // is one, its own effect is updated with the variant's instance, which the binding has filled
    // from the outer one.
    void Update(ADrawContext& context, EffectInstance& instance) override {
        ARenderEffect::Update(context, instance);
        Ref<EffectInstance> variant;
        if (UpdateSpecialization(variant, &context, static_cast<ASpecializationEffectInstance&>(instance),
                                 instance.Values().GetInt(kKey), 0, nullptr))
            CurrentVariant()->Effect()->Update(context, *variant);
    }

    // Records whether the call was a full bind before passing it on unchanged, so the effect
    // behaves as it would without the recording.
    void BindSpecializedParameters(void* reserved, ASpecializationEffectInstance& source, EffectInstance& variant,
                                   bool force) override {
        binds.push_back(force);
        ASpecializationEffect::BindSpecializedParameters(reserved, source, variant, force);
    }

    // One entry for each bind in the order of the draws; true means that all values were bound and
    // not just changed ones.
    std::vector<bool> binds;
};

// Five draws go through the cases in which values must or need not be bound again. The recorded
// flags show the decision and the colours show that the values arrived.
TEST_P(QrnDraw, SpecializationVariantsAreProgramsOfTheirOwnAndBindAllWhenVariantOrSourceChanges) {
    const auto effect = MakeRef<TintEffect>(*m_device);
    // The effect adds a float and an integer, so its list of texture parameters has to be empty.
    EXPECT_TRUE(effect->TextureParameters().empty());
    const Ref<EffectInstance> first = effect->NewInstance();
    const Ref<EffectInstance> second = effect->NewInstance();
    // Both instances start with the same values. When the second is drawn, nothing but the change
    // of instance can call for a full bind.
    for (const Ref<EffectInstance>& instance : {first, second}) {
        instance->Values().AsFloat(TintEffect::kStrength, 1.0f);
        instance->Values().AsInt(TintEffect::kKey, 1);
    }

    DrawRectangle(first, 0, 0, 4, kHeight);  // The red variant, made and bound whole.
    DrawRectangle(first, 4, 0, 8, kHeight);  // Nothing changed.
    // 0.6 of 255 is 153. The second instance keeps its own strength of 1, so its band is back at
    // 255.
    first->Values().AsFloat(TintEffect::kStrength, 0.6f);
    DrawRectangle(first, 8, 0, 12, kHeight);    // Only the strength, which changed.
    DrawRectangle(second, 12, 0, 16, kHeight);  // Another source.
    first->Values().AsInt(TintEffect::kKey, 2);
    DrawRectangle(first, 16, 0, 20, kHeight);  // Another variant.
    // The unchanged second draw binds as well, but without force. Force returns for the other
    // source and for the other key, since the variant's instance then holds values that may belong
    // to someone else.
    EXPECT_EQ(effect->binds, (std::vector<bool>{true, false, false, true, true}));
    // Key 1 served both instances and key 2 the last draw. Variants belong to the effect, not to
    // an instance.
    EXPECT_EQ(effect->VariantCount(), 2u);
    EXPECT_EQ(first->CachedKey(), 2u);

    const Host::Picture picture = Picture();
    // The last band is green at 153: the strength of 0.6 set for the third draw has to be carried
    // over to the variant that is bound for the first time.
    const uint32_t expected[] = {Argb(255, 0, 0), Argb(255, 0, 0), Argb(153, 0, 0), Argb(255, 0, 0), Argb(0, 153, 0)};
    for (int band = 0; band < 5; ++band)
        EXPECT_EQ(picture.At(band * 4 + 2, 8), expected[band]) << band;

    // The format of a variant comes from its vertex program's inputs.
    EXPECT_EQ(effect->RequiredVertexFormatForKey(1, 0, nullptr)->FormatBits(false), FormatBit::kPosition);
    // Key 5 is RED with WITH_COLOR, whose extra input brings the colour bit into the format.
    EXPECT_EQ(effect->RequiredVertexFormatForKey(4 | 1, 0, nullptr)->FormatBits(false),
              FormatBit::kPosition | FormatBit::kColor);
    // Asking for the format is enough to make the variant, although key 5 has not been drawn.
    EXPECT_EQ(effect->VariantCount(), 3u);
}

// Writes three quads with three kinds of map and draws after each. The last draw covers all of
// them, so a map that lost earlier contents shows as a missing quad, and the log pins the order of
// the calls.
TEST_P(QrnDraw, RangeMapsAppendBehindWhatWasDrawnAndWriteMapsKeepTheRest) {
    const Ref<VertexFormat> format = AcquireFormat(FormatBit::kPosition | FormatBit::kColor);
    BufferCache& buffers = m_device->Caches().Buffers();
    // Room for three quads: 12 vertices, and 18 indices in the buffer made next. The draws start
    // on a buffer that holds nothing yet.
    const Ref<AVertexBuffer> vertices = buffers.Acquire(format, 0, 12, nullptr, 1, 2);
    const Ref<AIndexBuffer> indices = buffers.Acquire(18, 1, true, nullptr, 1, 2);
    ASSERT_TRUE(vertices && indices);
    // The indices are 32 bits wide, as the writes below through a uint32_t pointer need.
    EXPECT_TRUE(indices->Is32Bit());
    EXPECT_EQ(indices->Capacity(), 18u);
    const Ref<SolidEffectInstance> instance = SolidInstance();
    instance->ColorSource(ColorSource::kVertex);
    const auto item =
        MakeRef<RenderItem>(nullptr, MakeRef<SimpleMesh>(PrimitiveKind::kTriangleList, vertices, indices));
    item->Instance(instance);

    // Quad q covers columns [6q + 1, 6q + 5) of rows [2, 6).
    const auto write = [&](EMapType type, uint32_t quad, uint32_t color) {
        // Quads 0, 1 and 2 start at columns 1, 7 and 13.
        const float left = 6.0f * quad + 1;
        const ColoredVertex corners[] = {
            {left, 2, 0, color}, {left + 4, 2, 0, color}, {left + 4, 6, 0, color}, {left, 6, 0, color}};
        // Offset and length of a vertex map count in words: four vertices of four words are 16, so
        // quad 2 starts at word 32.
        void* bytes = vertices->Map(0, type, quad * 16, 16, 0);
        ASSERT_TRUE(bytes);
        std::memcpy(bytes, corners, sizeof(corners));
        vertices->Unmap();
        const uint32_t first = quad * 4;
        const uint32_t quadIndices[] = {first, first + 1, first + 2, first, first + 2, first + 3};
        // An index map counts in indices, six to a quad, and a 32-bit index is one word. Quad 2
        // starts at index 12.
        auto* target = static_cast<uint32_t*>(indices->Map(type, quad * 6, 6, 0));
        ASSERT_TRUE(target);
        std::memcpy(target, quadIndices, sizeof(quadIndices));
        indices->Unmap();
    };
    const uint32_t colors[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    // Starts an empty log, so that its first record is the vertex map of the first write.
    Diagnostics::LogDraws(true);
    // Discard may drop what the buffer held, which is fine for the first quad as there is nothing
    // to keep.
    write(EMapType::Discard, 0, colors[0]);
    Draw(item, 0, 2);
    // NoOverwrite promises to leave alone what earlier draws read. The range lies behind the first
    // quad, so the promise holds.
    write(EMapType::NoOverwrite, 1, colors[1]);
    // Starts at index 6, the first of quad 1, and draws its two triangles.
    Draw(item, 6, 2);
    write(EMapType::Write, 2, colors[2]);
    // Wipes the quads already on the target. The last draw has to bring them back from the buffer,
    // which proves that their vertices are still there.
    m_device->Clear({.flags = 1, .color = {0, 0, 0, 1}});
    Draw(item, 0, 6);  // All three: the write map kept the first two.

    EXPECT_TRUE(Shows(Picture(), [&](int x, int y) {
        if (y < 2 || y >= 6)
            return kBlack;
        // Division rounds towards zero, so column 0 would count as quad 0; the check for x >= 1
        // keeps it out. Column 19 gives quad 3, and the test for quad < 3 is made before the
        // colour is looked up.
        const int quad = (x - 1) / 6;
        return x >= 1 && (x - 1) % 6 < 4 && quad < 3 ? colors[quad] : kBlack;
    }));
    std::vector<std::string> log;
    for (const Diagnostics::LogRecord& record : Diagnostics::DrawLog())
        log.push_back(Diagnostics::Describe(record));
    // The numbers of the buffers are not known beforehand. The first record is the vertex map and
    // the second the index map, as the write does them in that order.
    const std::string v = std::to_string(Diagnostics::DrawLog().at(0).buffer);
    const std::string i = std::to_string(Diagnostics::DrawLog().at(1).buffer);
    // The log has to show discard, append and write as types 4, 5 and 2, with vertex offsets in
    // words and index offsets in indices, and a draw after each pair of maps.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "map buffer " + v + " type 4 offset 0 count 16", "map buffer " + i + " type 4 offset 0 count 6",
                       "draw triangles indexed start 0 count 6", "map buffer " + v + " type 5 offset 16 count 16",
                       "map buffer " + i + " type 5 offset 6 count 6", "draw triangles indexed start 6 count 6",
                       "map buffer " + v + " type 2 offset 32 count 16",
                       "map buffer " + i + " type 2 offset 12 count 6", "draw triangles indexed start 0 count 18"}));
    // If both buffers had the same number, the comparison above could not tell a vertex map from
    // an index map.
    EXPECT_NE(v, i);

    // A range that passes the end is refused, and so is a second map while one is open.
    EXPECT_FALSE(vertices->Map(0, EMapType::Write, 40, 16, 0));
    // Stays open on purpose while the next line asks for another map, then is closed so that the
    // last check fails for its stream alone.
    EXPECT_TRUE(vertices->Map(0, EMapType::Write, 0, kWholeRange, 0));
    EXPECT_FALSE(vertices->Map(0, EMapType::Write, 0, 4, 0));
    vertices->Unmap();
    EXPECT_FALSE(vertices->Map(1, EMapType::Write, 0, 4, 0)) << "a stream the buffer does not hold";
}

// The left part of the target tests the stencil and the right part the depth comparison. The two
// do not share columns, and the depth states that follow have no stencil test.
TEST_P(QrnDraw, StencilTakesTheReferenceGivenWithItsStateAndLessEqualPassesEqualDepth) {
    const Ref<ATarget> depth = m_device->Caches().Targets().AcquireTarget({kWidth, kHeight, EFormat::D24S8});
    ASSERT_TRUE(depth);
    m_device->SetTargets({&m_target, 1}, depth);
    m_device->Clear({.flags = 7, .color = {0, 0, 0, 1}, .depth = 1, .stencil = 0});
    const auto solid = [&](const Color& color) {
        const Ref<SolidEffectInstance> instance = SolidInstance();
        instance->Color(color);
        return instance;
    };
    RenderStateCache& states = m_device->Caches().RenderStates();
    // The cache knows certain rasterizer states by name. An unknown name gives null and no default
    // state.
    const Ref<ARasterizerState> fillNoCull = states.NamedRasterizerState(Intern(kFillNoCull));
    ASSERT_TRUE(fillNoCull);
    EXPECT_EQ(fillNoCull->cullMode, ECullMode::None);
    EXPECT_EQ(fillNoCull->fillMode, EFillMode::Solid);
    EXPECT_FALSE(states.NamedRasterizerState(Intern(L"FillSomething")));
    m_device->SetRasterizerState(fillNoCull, 0);

    const StencilFace replace{.pass = EStencilOperation::Replace};
    // The reference 5 travels with the state, not with the effect. Replace writes it wherever the
    // rectangle covers, which marks [2, 10) x [2, 8).
    m_device->SetDepthStencilState(
        states.Acquire(ADepthStencilState({.depthTest = false, .stencil = true, .front = replace, .back = replace})),
        5);
    DrawRectangle(solid({1, 0, 0, 1}), 2, 2, 10, 8);
    const StencilFace equal{.comparison = ECompare::Equal};
    m_device->SetDepthStencilState(
        states.Acquire(ADepthStencilState({.depthTest = false, .stencil = true, .front = equal, .back = equal})), 5);
    // Covers the whole target but passes only where the stencil holds 5. The cleared 0 stops it
    // elsewhere, and the red rectangle turns green.
    DrawRectangle(solid({0, 1, 0, 1}), 0, 0, kWidth, kHeight);

    m_device->SetDepthStencilState(states.Acquire(ADepthStencilState({.depthComparison = ECompare::Less})));
    // At depth 0 against the cleared 1, the blue rectangle passes and leaves 0 behind for the two
    // draws that follow.
    DrawRectangle(solid({0, 0, 1, 1}), 12, 2, 20, 8);
    DrawRectangle(solid({1, 0, 0, 1}), 12, 2, 20, 8);  // Equal depth: not less.
    m_device->SetDepthStencilState(states.Acquire(ADepthStencilState({.depthComparison = ECompare::LessEqual})));
    // Starts two columns further right than the blue one. Columns 12 and 13 therefore stay blue,
    // and the rest shows that an equal depth now passes.
    DrawRectangle(solid({1, 1, 1, 1}), 14, 2, 20, 8);

    EXPECT_TRUE(Shows(Picture(), [&](int x, int y) {
        if (y < 2 || y >= 8)
            return kBlack;
        if (x >= 2 && x < 10)
            return Argb(0, 255, 0);
        if (x >= 12 && x < 14)
            return Argb(0, 0, 255);
        return x >= 14 && x < 20 ? Argb(255, 255, 255) : kBlack;
    }));
}

// Writes two targets of different formats and its own depth: red and the pixel's row, and a depth of 0.25 left of
// column 12 and 0.75 from there on.
constexpr std::string_view kTwoTargetsSource = R"(
cbuffer QRN_GroupItem_GlobalParams : register(b0) {
    float4x4 WorldViewProjection : WorldViewProjection;
};
float4 TargetsVS(float3 position : POSITION) : SV_Position {
    return mul(float4(position, 1), WorldViewProjection);
}
struct Outputs {
    float4 color : SV_Target0;
    float row : SV_Target1;
    float depth : SV_Depth;
};
Outputs TargetsPS(float4 position : SV_Position) {
    Outputs outputs;
    outputs.color = float4(1, 0, 0, 1);
    outputs.row = position.y;
    outputs.depth = position.x < 12 ? 0.25 : 0.75;
    return outputs;
}
)";

// One draw writes a colour, a float and a depth. The depth is not read directly but tested with a
// second draw at 0.5, which passes on one side of column 12 and fails on the other.
TEST_P(QrnDraw, SeveralTargetsTakeTheirOwnOutputsAndTheProgramsDepthDecidesTheDepthTest) {
    const ShaderSource sources[] = {
        {kTwoTargetsSource.data(),
         uint32_t(kTwoTargetsSource.size()),
         {InternA("TargetsVS")},
         InternA("TwoTargets"),
         ShaderSourceKind::kStage,
         ShaderStage::kVertex},
        {kTwoTargetsSource.data(),
         uint32_t(kTwoTargetsSource.size()),
         {InternA("TargetsPS")},
         InternA("TwoTargets"),
         ShaderSourceKind::kStage,
         ShaderStage::kPixel},
    };
    const Ref<IRenderEffect> effect = m_device->Caches().Effects().Acquire(sources, 2, nullptr, 0, 0);
    ASSERT_TRUE(effect);
    TargetCache& targets = m_device->Caches().Targets();
    // A float format keeps the row values exactly; they go beyond 1 and would not fit an 8-bit
    // colour target.
    const Ref<ATarget> rows = targets.AcquireTarget({kWidth, kHeight, EFormat::R32Float});
    const Ref<ATarget> depth = targets.AcquireTarget({kWidth, kHeight, EFormat::D24S8});
    const Ref<ATarget> depthCopy = targets.AcquireTarget({kWidth, kHeight, EFormat::D24S8});
    ASSERT_TRUE(rows && depth && depthCopy);
    // The depth target offers a view that programs can read, besides being bound for the depth
    // test.
    EXPECT_TRUE(depth->ShaderView());

    // The place in the list is the number of the output: SV_Target0 goes to the fixture's target
    // and SV_Target1 to rows.
    const Ref<ATarget> both[] = {m_target, rows};
    m_device->SetTargets(both, depth);
    m_device->Clear({.flags = 3, .color = {0, 0, 0, 1}, .depth = 1});
    DrawRectangle(effect->NewInstance(), 0, 0, kWidth, kHeight);

    // A green rectangle at depth 0.5 passes the default test, less, only where the program wrote 0.75: first against
    // the depth target itself, then against a copy of it.
    ADevMatrix half;
    // 0.5 is not less than the 0.25 on the left, so red stays there. It is less than 0.75, so the
    // right side turns green.
    half.m[3][2] = 0.5f;
    m_context->ViewMatrix(MakeRef<SharedMatrix>(half));
    const auto green = [&] {
        const Ref<SolidEffectInstance> instance = SolidInstance();
        instance->Color({0, 1, 0, 1});
        return instance;
    };
    // Takes rows out of the binding, so the green draws cannot disturb the values checked at the
    // end.
    m_device->SetTargets({&m_target, 1}, depth);
    // Covers the upper half only. The lower half of the depth target keeps the program's values
    // for the copy.
    DrawRectangle(green(), 0, 0, kWidth, 8);
    bool copied = false;
    // The copy runs on the draw thread where there is one, and the result comes back through a
    // captured variable that is read after the thread has been joined.
    OnDrawThread([&] { copied = m_device->CopyRasterRegion(*depth, 0, {}, {kWidth, kHeight, 1}, *depthCopy, 0, {}); });
    EXPECT_TRUE(copied);
    m_device->SetTargets({&m_target, 1}, depthCopy);
    // Drawn over the lower half against the copy. A copy that had not happened would not leave the
    // same edge at column 12 in both halves.
    DrawRectangle(green(), 0, 8, kWidth, kHeight);

    EXPECT_TRUE(Shows(Picture(), [](int x, int) { return x < 12 ? Argb(255, 0, 0) : Argb(0, 255, 0); }));
    const FrameData* frame = rows->GetFrameData();
    ASSERT_TRUE(frame);
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            float row = 0;
            // Pixels are four bytes and rows follow each other without padding. The float is
            // copied out byte by byte, as the byte array need not be aligned for it.
            std::memcpy(&row, &frame->bytes.at((y * kWidth + x) * 4), 4);
            // A pixel's position is its centre, so row 3 holds 3.5. Halves are exact in a float,
            // which allows a comparison for equality.
            ASSERT_EQ(row, y + 0.5f) << x << ", " << y;
        }
    }
}

// Writes the depth of the depth target at each pixel into a float target.
constexpr std::string_view kDepthReadSource = R"(
Texture2D<float> Depth : register(t0);
cbuffer QRN_GroupItem_GlobalParams : register(b0) {
    float4x4 WorldViewProjection : WorldViewProjection;
};
float4 DepthVS(float3 position : POSITION) : SV_Position {
    return mul(float4(position, 1), WorldViewProjection);
}
float DepthPS(float4 position : SV_Position) : SV_Target {
    return Depth.Load(int3(position.xy, 0));
}
)";

// Writes known depths with one effect, then reads them as a texture with another and stores them
// in a float target. The values checked have passed through the 24-bit format.
TEST_P(QrnDraw, ProgramsSampleADepthTargetAsTheDepthItHolds) {
    // Effects are cached by name: each has its own.
    const auto effectOf = [&](std::string_view source, const char* name, const char* vertex, const char* pixel) {
        // Builds the two stages of one text. The name is a parameter because the requests for the
        // two effects must not find each other's entry.
        const ShaderSource sources[] = {
            {source.data(),
             uint32_t(source.size()),
             {InternA(vertex)},
             InternA(name),
             ShaderSourceKind::kStage,
             ShaderStage::kVertex},
            {source.data(),
             uint32_t(source.size()),
             {InternA(pixel)},
             InternA(name),
             ShaderSourceKind::kStage,
             ShaderStage::kPixel},
        };
        return m_device->Caches().Effects().Acquire(sources, 2, nullptr, 0, 0);
    };
    const Ref<IRenderEffect> write = effectOf(kTwoTargetsSource, "TwoTargets", "TargetsVS", "TargetsPS");
    const Ref<IRenderEffect> read = effectOf(kDepthReadSource, "DepthRead", "DepthVS", "DepthPS");
    ASSERT_TRUE(write && read);
    TargetCache& targets = m_device->Caches().Targets();
    // Serves twice: it takes the second output of the first draw, then receives the depths that
    // are read back.
    const Ref<ATarget> depths = targets.AcquireTarget({kWidth, kHeight, EFormat::R32Float});
    const Ref<ATarget> depth = targets.AcquireTarget({kWidth, kHeight, EFormat::D24S8});
    ASSERT_TRUE(depths && depth);

    // The program's own depth, 0.25 and 0.75, over the top rows; the rest keeps the cleared 1.
    const Ref<ATarget> both[] = {m_target, depths};
    m_device->SetTargets(both, depth);
    m_device->Clear({.flags = 3, .color = {0, 0, 0, 1}, .depth = 1});
    // Stops at row 10, so that the target holds both values written by the program and the cleared
    // depth.
    DrawRectangle(write->NewInstance(), 0, 0, kWidth, 10);

    // Binds no depth target, because Direct3D does not let a program read a resource that is bound
    // for depth writes at the same time.
    m_device->SetTargets({&depths, 1}, nullptr);
    const Ref<EffectInstance> instance = read->NewInstance();
    // The texture is a parameter like the others and is found by its name in the source, Depth.
    instance->Values().AsTexture(read->Parameters().IndexOf(Intern(L"Depth")), MakeRef<TextureInstance>(depth).Get());
    // Covers the whole target, which replaces the row numbers left in it by the first draw.
    DrawRectangle(instance, 0, 0, kWidth, kHeight);

    // 24 bits of depth: d is kept as round(d (2^24 - 1)) / (2^24 - 1).
    const auto stored = [](double d) { return std::round(d * 16777215.0) / 16777215.0; };
    const FrameData* frame = depths->GetFrameData();
    ASSERT_TRUE(frame);
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            float value = 0;
            std::memcpy(&value, &frame->bytes.at((y * kWidth + x) * 4), 4);
            // 0.25 x 16777215 is 4194303.75 and is kept as 4194304, slightly above 0.25. 0.75
            // gives 12582911.25 and is kept as 12582911, slightly below 0.75. The cleared 1 is
            // exact.
            const double expected = y >= 10 ? 1.0 : stored(x < 12 ? 0.25 : 0.75);
            // One step of the 24-bit format is about 6e-8, so the tolerance is less than two
            // steps.
            ASSERT_NEAR(value, expected, 1e-7) << x << ", " << y;
        }
    }
}

// Covers what the device reports for empty slots, for slots past the end and for targets offered
// in the wrong place. A wrong kind of target counts as none and does not fail the call.
TEST_P(QrnDraw, BoundTargetsAreReportedAndAColourTargetOfferedAsDepthUnbindsDepth) {
    TargetCache& targets = m_device->Caches().Targets();
    const Ref<ATarget> second = targets.AcquireTarget({kWidth, kHeight, EFormat::R8G8B8A8});
    const Ref<ATarget> depth = targets.AcquireTarget({kWidth, kHeight, EFormat::D24S8});
    ASSERT_TRUE(second && depth);
    const Ref<ATarget> slots[] = {m_target, nullptr, second};
    m_device->SetTargets(slots, depth);
    // The count runs to the last slot given and includes the empty one in the middle.
    EXPECT_EQ(m_device->ColorTargetCount(), 3u);
    EXPECT_EQ(m_device->ColorTarget(0), m_target);
    EXPECT_EQ(m_device->ColorTarget(1), nullptr);
    EXPECT_EQ(m_device->ColorTarget(2), second);
    // A slot past the count gives null, just as the empty slot does.
    EXPECT_EQ(m_device->ColorTarget(3), nullptr);
    EXPECT_EQ(m_device->DepthTarget(), depth);

    // Depth 0 hides everything from the default test, less; but a colour target in its place binds no depth.
    m_device->SetTargets({&m_target, 1}, depth);
    // No depth is less than 0, so with this target bound the next draw has to leave the picture
    // black.
    m_device->Clear({.flags = 3, .color = {0, 0, 0, 1}, .depth = 0});
    const Ref<SolidEffectInstance> instance = SolidInstance();
    instance->Color({0, 0, 1, 1});
    DrawRectangle(instance, 0, 0, 6, kHeight);
    // Offers a colour target for the depth. The earlier depth target must not stay bound, or the
    // next rectangle would be hidden like the first.
    m_device->SetTargets({&m_target, 1}, second);
    EXPECT_EQ(m_device->DepthTarget(), nullptr);
    EXPECT_EQ(m_device->ColorTargetCount(), 1u);
    DrawRectangle(instance, 6, 0, 12, kHeight);
    EXPECT_TRUE(Shows(Picture(), [](int x, int) { return x >= 6 && x < 12 ? Argb(0, 0, 255) : kBlack; }));

    // A depth target offered as a colour target leaves its slot empty.
    const Ref<ATarget> depthAsColor[] = {depth};
    m_device->SetTargets(depthAsColor, nullptr);
    // The slot still counts although it holds no target.
    EXPECT_EQ(m_device->ColorTargetCount(), 1u);
    EXPECT_EQ(m_device->ColorTarget(0), nullptr);
}

// Starts with copies that must work, goes through the ones that must be refused, and ends with a
// whole multisampled target. The form in AVirtualDevice accepts and refuses in the same way but
// moves no pixels.
TEST_P(QrnDraw, RasterRegionsCopyExactlyWhereAskedAndTheBaseFormOnlyChecks) {
    TargetCache& targets = m_device->Caches().Targets();
    const Ref<ATarget> source = m_target;
    const Ref<ATarget> destination = targets.AcquireTarget({kWidth, kHeight, EFormat::R8G8B8A8});
    ASSERT_TRUE(destination);
    // The source: blue, with red in [4, 8) x [4, 6).
    m_device->Clear({.flags = 1, .color = {0, 0, 1, 1}});
    // The second form of Clear takes two corners and leaves the rest of the target alone.
    m_device->Clear({4, 4}, {8, 6}, {.flags = 1, .color = {1, 0, 0, 1}});
    const auto sourceAt = [](int x, int y) {
        return x >= 4 && x < 8 && y >= 4 && y < 6 ? Argb(255, 0, 0) : Argb(0, 0, 255);
    };
    const uint32_t green = Argb(0, 255, 0);
    // Paints the destination green, a colour that the source does not contain, so copied pixels
    // and untouched ones can be told apart. It also leaves the destination bound as the colour
    // target.
    const auto resetDestination = [&] {
        m_device->SetTargets({&destination, 1}, nullptr);
        m_device->Clear({.flags = 1, .color = {0, 1, 0, 1}});
    };
    const auto destinationShows = [&](const std::function<uint32_t(int, int)>& expected) {
        const FrameData* frame = destination->GetFrameData();
        return Shows(Host::Picture::FromRgba(frame->bytes.data(), kWidth, kHeight, kWidth * 4), expected);
    };
    // Runs the device's own form on the draw thread when there is one. A plain result is returned,
    // since the thread has finished by then.
    const auto copy = [&](const Ref<ATarget>& from, RasterPoint minimum, RasterPoint maximum, const Ref<ATarget>& to,
                          RasterPoint origin, uint32_t subresource = 0) {
        bool done = false;
        OnDrawThread([&] { done = m_device->CopyRasterRegion(*from, subresource, minimum, maximum, *to, 0, origin); });
        return done;
    };

    // [2, 10) x [3, 8) to (5, 4): a source texel (x, y) lands on (x + 3, y + 1).
    resetDestination();
    // The qualified name bypasses the override and calls the base form. It accepts the request,
    // and the green destination shows that it did nothing more.
    EXPECT_TRUE(
        m_device->AVirtualDevice::CopyRasterRegion(*source, 0, {2, 3, 0}, {10, 8, 1}, *destination, 0, {5, 4, 0}));
    EXPECT_TRUE(destinationShows([&](int, int) { return green; })) << "the base form copies nothing";
    EXPECT_TRUE(copy(source, {2, 3, 0}, {10, 8, 1}, destination, {5, 4, 0}));
    // The region of 8 x 5 texels lands on [5, 13) x [4, 9). The red block at [4, 8) x [4, 6) moves
    // with it to [7, 11) x [5, 7).
    EXPECT_TRUE(destinationShows(
        [&](int x, int y) { return x >= 5 && x < 13 && y >= 4 && y < 9 ? sourceAt(x - 3, y - 1) : green; }));
    // The whole, with z 0 in the maximum too.
    EXPECT_TRUE(copy(source, {}, {kWidth, kHeight, 0}, destination, {}));
    EXPECT_TRUE(destinationShows(sourceAt));

    const Ref<ATarget> other = targets.AcquireTarget({kWidth, kHeight, EFormat::B8G8R8A8});
    const Ref<ATarget> depth = targets.AcquireTarget({kWidth, kHeight, EFormat::D24S8});
    const Ref<ATarget> depth2 = targets.AcquireTarget({kWidth, kHeight, EFormat::D24S8});
    // The fourth value is the number of samples, which makes these two differ from the other
    // targets of the same format.
    const Ref<ATarget> sampled = targets.AcquireTarget({kWidth, kHeight, EFormat::R8G8B8A8, 4});
    const Ref<ATarget> sampled2 = targets.AcquireTarget({kWidth, kHeight, EFormat::R8G8B8A8, 4});
    ASSERT_TRUE(other && depth && depth2 && sampled && sampled2);
    // Requests that must be refused, each named for what is wrong with it. The columns stop at 24
    // and the rows at 16: 25 is past the right, and 13 + 4 = 17 past the bottom. A copy into the
    // same target is refused although the two regions do not overlap.
    const struct {
        const char* what;
        Ref<ATarget> from, to;
        RasterPoint minimum, maximum, origin;
        // Zero unless a row says otherwise, and one row does.
        uint32_t subresource = 0;
    } refused[] = {
        {"past the source's right", source, destination, {20, 0}, {25, 4}, {0, 0}},
        {"past the destination's bottom", source, destination, {0, 0}, {4, 4}, {0, 13}},
        {"empty", source, destination, {3, 3}, {3, 8}, {0, 0}},
        {"upside down", source, destination, {3, 8}, {6, 3}, {0, 0}},
        {"before the source", source, destination, {-1, 0}, {4, 4}, {0, 0}},
        {"before the destination", source, destination, {0, 0}, {4, 4}, {0, -1}},
        {"a second layer", source, destination, {0, 0, 1}, {4, 4, 2}, {0, 0}},
        {"a second subresource", source, destination, {0, 0}, {4, 4}, {0, 0}, 1},
        {"another format", source, other, {0, 0}, {4, 4}, {0, 0}},
        {"into itself", source, source, {0, 0}, {4, 4}, {8, 8}},
        {"part of a depth target", depth, depth2, {0, 0}, {4, 4}, {0, 0}},
        {"part of a multisampled target", sampled, sampled2, {0, 0}, {4, 4}, {0, 0}},
        {"a multisampled target into a plain one", sampled, destination, {}, {kWidth, kHeight}, {}},
    };
    resetDestination();
    for (const auto& [what, from, to, minimum, maximum, origin, subresource] : refused) {
        // Both forms have to refuse: first the base form that only checks, then the device's own.
        EXPECT_FALSE(m_device->AVirtualDevice::CopyRasterRegion(*from, subresource, minimum, maximum, *to, 0, origin))
            << what;
        EXPECT_FALSE(copy(from, minimum, maximum, to, origin, subresource)) << what;
    }
    // Looked at once after the whole list, as a single texel written by one of the refused copies
    // would stay visible.
    EXPECT_TRUE(destinationShows([&](int, int) { return green; }));

    // A multisampled target copies whole.
    m_device->SetTargets({&sampled, 1}, nullptr);
    m_device->Clear({.flags = 1, .color = {1, 0, 0, 1}});
    // Source and destination have the same format and sample count and the region is the full
    // size, which is what separates this from the refused cases above.
    EXPECT_TRUE(copy(sampled, {}, {kWidth, kHeight, 1}, sampled2, {}));
    const FrameData* frame = sampled2->GetFrameData();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(Shows(Host::Picture::FromRgba(frame->bytes.data(), kWidth, kHeight, kWidth * 4),
                      [](int, int) { return Argb(255, 0, 0); }));
}

/// Counts the lights that a scheme gives back.
class CountedLight final : public LightInstance {
public:
    // The counter belongs to the test and is held by reference, so it has to outlive the light.
    CountedLight(const BasicLightValues& values, int& deleted) : LightInstance(values), m_deleted(deleted) {}
    // Counts first and then lets the base class do its work. Nothing of the object is touched
    // after that call.
    void Delete() override {
        ++m_deleted;
        LightInstance::Delete();
    }

private:
    int& m_deleted;
};

// One light and one flat quad give a single colour that can be worked out by hand. The test also
// follows the light's life, from the scheme that takes it to the call that gives it back.
TEST_P(QrnDraw, ALitQuadUnderOneDistantLightTakesTheStockShadingsColour) {
    // N . L = 0.8 for the quad, which faces the camera.
    int deleted = 0;
    const auto scheme = MakeRef<GraphicScheme>();
    // The scheme takes over the light made with new, and gives it back through Delete when it is
    // removed. The direction of a distant light points towards the light: the normal (0, 0, -1)
    // times (0, 0.6, -0.8) is 0.8.
    scheme->AddInstance(new CountedLight({.kind = LightKind::kDistant,
                                          .color = {1, 1, 1},
                                          .ambientColor = {0.2f, 0.2f, 0.2f},
                                          .direction = {0, 0.6f, -0.8f}},
                                         deleted));
    ASSERT_EQ(scheme->LightCount(), 1u);
    EXPECT_EQ(scheme->Light(0)->FragmentName(), Intern(kDistantLightFragment));
    // A position past the last light gives null.
    EXPECT_EQ(scheme->Light(1), nullptr);
    m_context->GlobalGraphicScheme(scheme);

    // The material's ambient colour is blue alone, so the light's ambient part can be seen in one
    // channel. A black specular colour keeps highlights out of the sum.
    const Ref<BasicMaterialEffectInstance> material = BasicMaterial({1, 0.5f, 0.25f, 1}, {0, 0, 1, 1}, {0, 0, 0, 1});
    ASSERT_TRUE(material);
    material->Opacity(1);
    EXPECT_FALSE(material->IsTransparent());
    // The lit effect needs normals, which DrawLitRectangle supplies and DrawRectangle does not.
    EXPECT_EQ(material->Effect().RequiredVertexFormat(material.Get())->FormatBits(false),
              FormatBit::kPosition | FormatBit::kNormal);
    DrawLitRectangle(material, 4, 2, 20, 14);
    // 0.8 of the diffuse colour, and the light's ambient 0.2 in blue.
    const uint32_t lit = Argb(204, 102, 102);
    EXPECT_TRUE(Shows(Picture(), [&](int x, int y) { return x >= 4 && x < 20 && y >= 2 && y < 14 ? lit : kBlack; }));

    // The context lets go of the scheme before its lights are removed.
    m_context->GlobalGraphicScheme(nullptr);
    scheme->RemoveAllInstances();
    // Deleted exactly once: neither left behind nor given back twice.
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(scheme->LightCount(), 0u);
}

TEST_P(QrnDraw, AtMostEightLightsShadeAPassAndDirectionalLightsComeFirst) {
    // A bright blue point light added first, then nine distant lights of 0.1 grey straight onto the quad. The
    // programs take the distant lights first and stop at eight: 0.8 grey, no blue. Taken in the order added, the
    // point light would show in blue; without the limit the grey would be 0.9.
    const auto scheme = MakeRef<GraphicScheme>();
    // Stands four units in front of the middle of the quad, with no blue in the other lights, so
    // any share it had would show in the blue channel.
    scheme->AddInstance(new LightInstance({.kind = LightKind::kPoint, .color = {0, 0, 1}, .position = {12, 8, -4}}));
    for (int light = 0; light < 9; ++light)
        scheme->AddInstance(
            new LightInstance({.kind = LightKind::kDistant, .color = {0.1f, 0.1f, 0.1f}, .direction = {0, 0, -1}}));
    // The scheme itself keeps all ten; the limit of eight applies when a pass is shaded.
    ASSERT_EQ(scheme->LightCount(), 10u);
    m_context->GlobalGraphicScheme(scheme);

    // White diffuse with black ambient and specular makes the result the plain sum of the lights.
    const Ref<BasicMaterialEffectInstance> material = BasicMaterial({1, 1, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 1});
    ASSERT_TRUE(material);
    material->Opacity(1);
    DrawLitRectangle(material, 4, 2, 20, 14);
    // 8 x 0.1 = 0.8, or 204 of 255, where nine lights would give about 230.
    const uint32_t lit = Argb(204, 204, 204);
    EXPECT_TRUE(Shows(Picture(), [&](int x, int y) { return x >= 4 && x < 20 && y >= 2 && y < 14 ? lit : kBlack; }));
    m_context->GlobalGraphicScheme(nullptr);
    scheme->RemoveAllInstances();
}

// The direction is zero and has no angle to the normal. The material's diffuse and specular
// colours are white, so a stray share from either would brighten the pixels above the ambient
// values.
TEST_P(QrnDraw, ADistantLightOfNoDirectionGivesItsAmbientPartAlone) {
    // The form in which the ambient light comes: no colour, no direction, only an ambient term.
    const auto scheme = MakeRef<GraphicScheme>();
    scheme->AddInstance(new LightInstance(
        {.kind = LightKind::kDistant, .color = {}, .ambientColor = {0.2f, 0.4f, 0.6f}, .direction = {}}));
    m_context->GlobalGraphicScheme(scheme);

    // The green of the ambient colour is 0.5, which brings the light's 0.4 down to 0.2. A result
    // that left out the material would show 102 there and not 51.
    const Ref<BasicMaterialEffectInstance> material = BasicMaterial({1, 1, 1, 1}, {1, 0.5f, 1, 1}, {1, 1, 1, 1});
    ASSERT_TRUE(material);
    material->Opacity(1);
    DrawLitRectangle(material, 4, 2, 20, 14);
    // The light's ambient term times the material's: 0.2, 0.2 and 0.6 of full.
    const uint32_t ambient = Argb(51, 51, 153);
    EXPECT_TRUE(
        Shows(Picture(), [&](int x, int y) { return x >= 4 && x < 20 && y >= 2 && y < 14 ? ambient : kBlack; }));
    m_context->GlobalGraphicScheme(nullptr);
}

// Computes the expected light of each pixel in doubles and compares it with the picture. The two
// lights have mirrored colours, so a value that reached the wrong light would be out in red and
// blue.
TEST_P(QrnDraw, PointAndSpotLightsWeakenWithDistanceStopAtTheirRangeAndSpotsFadeAcrossTheirCone) {
    // Four units in front of the quad: a point light over (6, 8), weakened by 1 / (1 + 0.02 d^2) and reaching 7,
    // and a spot over (18, 8) shining straight at the quad, full inside a cone of half angle atan(2 / 4) and
    // nothing beyond atan(5 / 4). The spot is added first: the programs take the point light first all the same.
    const auto scheme = MakeRef<GraphicScheme>();
    const Vector3 spotColor = {0.25f, 0.5f, 1};
    const Vector3 pointColor = {1, 0.5f, 0.25f};
    // The angles are those of the full cone, hence twice the arc tangent. On the quad, four units
    // away, the light is full out to radius 2 and gone from radius 5. For a spot the direction
    // points away from the light, towards the quad.
    scheme->AddInstance(new LightInstance({.kind = LightKind::kSpot,
                                           .color = spotColor,
                                           .position = {18, 8, -4},
                                           .direction = {0, 0, 1},
                                           .innerAngle = float(2 * std::atan(0.5)),
                                           .outerAngle = float(2 * std::atan(1.25))}));
    // The attenuation holds the constant, linear and quadratic terms. The range of 7 cuts a circle
    // of radius sqrt(49 - 16), about 5.7, out of the quad.
    scheme->AddInstance(new LightInstance({.kind = LightKind::kPoint,
                                           .color = pointColor,
                                           .position = {6, 8, -4},
                                           .attenuation = {1, 0, 0.02f},
                                           .range = 7}));
    // The scheme reports its lights in the order they were added; putting the point light first is
    // done when they are handed to the programs.
    EXPECT_EQ(scheme->Light(0)->FragmentName(), Intern(kSpotLightFragment));
    EXPECT_EQ(scheme->Light(1)->FragmentName(), Intern(kPointLightFragment));
    m_context->GlobalGraphicScheme(scheme);

    const Ref<BasicMaterialEffectInstance> material = BasicMaterial({1, 1, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 1});
    ASSERT_TRUE(material);
    DrawLitRectangle(material, 0, 0, kWidth, kHeight);
    m_context->GlobalGraphicScheme(nullptr);

    // At a pixel's centre p, N . L = 4 / d for either light at distance d. No pixel centre lies at a range's edge:
    // the squared distances in the plane are all a half away from a whole number.
    const auto lightAt = [&](double x, double y) {
        std::array<double, 3> sum{};
        // 16 is the square of the four units between the lights and the quad.
        const double toPoint = std::sqrt((6 - x) * (6 - x) + (8 - y) * (8 - y) + 16);
        // 4 / d is the cosine between the normal and the way to the light. Straight below it d =
        // 4, and the result is 1 / 1.32, about 0.76.
        const double point = toPoint > 7 ? 0 : 4 / toPoint / (1 + 0.02 * toPoint * toPoint);
        const double toSpot = std::sqrt((18 - x) * (18 - x) + (8 - y) * (8 - y) + 16);
        // The cosines of the cone's half angles: sqrt(4 x 4 + 2 x 2) = sqrt(20) for the inner one
        // and sqrt(4 x 4 + 5 x 5) = sqrt(41) for the outer one.
        const double inner = 4 / std::sqrt(20.0);
        const double outer = 4 / std::sqrt(41.0);
        // The spot shines straight at the quad, so 4 / d is both N . L and the cosine to its axis.
        // The fade runs linearly in that cosine, from 0 at the outer cone to 1 at the inner one.
        const double spot = 4 / toSpot * std::clamp((4 / toSpot - outer) / (inner - outer), 0.0, 1.0);
        for (std::size_t channel = 0; channel < 3; ++channel)
            sum[channel] = point * pointColor[channel] + spot * spotColor[channel];
        return sum;
    };
    const Host::Picture picture = Picture();
    int lit = 0;
    for (int y = 0; y < int(kHeight); ++y) {
        for (int x = 0; x < int(kWidth); ++x) {
            // The program shades at the centre of a pixel, half a unit in from its corner.
            const std::array<double, 3> light = lightAt(x + 0.5, y + 0.5);
            const uint32_t got = picture.At(x, y);
            ASSERT_EQ(got >> 24, 0xFFu);
            for (std::size_t channel = 0; channel < 3; ++channel) {
                // Held to 1 before rounding, since the target cannot store more. One step of
                // difference is allowed for the float arithmetic of the shading.
                const double expected = std::round(std::min(light[channel], 1.0) * 255);
                ASSERT_NEAR(double((got >> (16 - 8 * channel)) & 0xFF), expected, 1.0)
                    << x << ", " << y << " channel " << channel;
            }
            lit += light[0] > 0;
        }
    }
    EXPECT_GT(lit, 60) << "both lights reach a good part of the quad";
    // The centre (0.5, 0.5) is at a squared distance of 30.25 + 56.25 + 16 = 102.5 from the light,
    // well over 49.
    EXPECT_EQ(picture.At(0, 0), kBlack) << "beyond the point light's range";
    // The centre (23.5, 8.5) is sqrt(30.5), about 5.5, from the axis, outside the radius of 5.
    EXPECT_EQ(picture.At(23, 8), kBlack) << "outside the spot's cone";
    scheme->RemoveAllInstances();
}

// Uses the faults to make timing predictable: with completion held back, the draw counts as in
// flight until the test waits for its fence. Overwriting the vertices in that time must be
// reported where the memory is shared.
TEST_P(QrnDraw, HeldFencesCompleteOnlyWhenWaitedForAndOverwritesInFlightAreReported) {
    // The set also lowers two of the device's limits. The primitive count is not among them and
    // keeps its full value.
    Diagnostics::SetFaults({.holdFenceCompletion = true, .maxVertexIndex = 65535, .maxTextureSize = 512});
    EXPECT_EQ(m_device->Caps().MaxTextureWidth(), 512u);
    EXPECT_EQ(m_device->Caps().MaxVertexIndex(), 65535u);
    EXPECT_EQ(m_device->Caps().MaxPrimitiveCount(), 0x7FFFFFFFu);

    struct Position {
        float x, y, z;
    };
    const Ref<AVertexBuffer> vertices =
        Vertices<Position>(AcquireFormat(FormatBit::kPosition), 0, {{0, 0, 0}, {8, 0, 0}, {8, 8, 0}, {0, 8, 0}});
    const Ref<SolidEffectInstance> instance = SolidInstance();
    const auto item =
        MakeRef<RenderItem>(nullptr, MakeRef<SimpleMesh>(PrimitiveKind::kTriangleList, vertices, nullptr));
    item->Instance(instance);
    Draw(item, 0, 3);
    // Inserted after the draw, so it cannot be complete before the draw is.
    const uint64_t fence = m_device->InsertFence();
    // Gives the device time to finish this small draw. That the fence is still open afterwards is
    // then due to the fault and not to a slow device.
    Sleep(50);
    EXPECT_FALSE(m_device->IsFenceComplete(fence)) << "held until waited for";

    // Direct3D 12 maps the memory that the draw reads: only an append may go on. Direct3D 11 renames.
    const bool renames = std::wstring_view(GetParam().device) == kVirtualDeviceDx11;
    // Words 9 to 11 are the fourth vertex. The promise not to overwrite is taken at its word, and
    // neither API reports a hazard.
    ASSERT_TRUE(vertices->Map(0, EMapType::NoOverwrite, 9, 3, 0));
    vertices->Unmap();
    EXPECT_TRUE(m_hazards.empty());
    // Discard on Direct3D 11 hands out other memory, so the draw keeps its data. On Direct3D 12 it
    // reaches the memory that is still being read, which gives the one report.
    ASSERT_TRUE(vertices->Map(0, EMapType::Discard, 0, 9, 0));
    vertices->Unmap();
    EXPECT_EQ(m_hazards.size(), renames ? 0u : 1u);

    // Waiting is what completes a held fence. The hazards are cleared afterwards so that the next
    // check sees new reports only.
    m_device->WaitForFence(fence);
    EXPECT_TRUE(m_device->IsFenceComplete(fence));
    m_hazards.clear();
    ASSERT_TRUE(vertices->Map(0, EMapType::Write, 0, 9, 0));
    vertices->Unmap();
    EXPECT_TRUE(m_hazards.empty()) << "the exchange waited for the draw";

    // The new set takes the place of the old one. It refuses a single map, so the first attempt
    // fails and the same call works right after.
    Diagnostics::SetFaults({.refusedBufferMaps = 1});
    EXPECT_FALSE(vertices->Map(0, EMapType::Write, 0, 9, 0));
    EXPECT_TRUE(vertices->Map(0, EMapType::Write, 0, 9, 0));
    vertices->Unmap();
}

// Draws the upper and the lower half with two kinds of the effect and otherwise equal settings.
// The kind alone decides whether the stripes follow the position or the normal.
TEST_P(QrnDraw, ZebraStripesRunAlongThePositionOrTheNormalByTheirKind) {
    const Ref<IRenderEffect> effect = m_device->Caches().Effects().Acquire(Intern(kStockZebra));
    ASSERT_TRUE(effect);
    struct Vertex {
        float x, y, z, nx, ny, nz;
    };
    // Two rectangles that meet at row 8, with four vertices each and the same normal throughout.
    const Ref<AVertexBuffer> vertices = Vertices<Vertex>(AcquireFormat(FormatBit::kPosition | FormatBit::kNormal), 0,
                                                         {{0, 0, 0, 0, 0, -1},
                                                          {24, 0, 0, 0, 0, -1},
                                                          {24, 8, 0, 0, 0, -1},
                                                          {0, 8, 0, 0, 0, -1},
                                                          {0, 8, 0, 0, 0, -1},
                                                          {24, 8, 0, 0, 0, -1},
                                                          {24, 16, 0, 0, 0, -1},
                                                          {0, 16, 0, 0, 0, -1}});
    const Ref<AIndexBuffer> indices = Indices({0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7});
    const uint32_t red = Argb(255, 0, 0);
    const uint32_t blue = Argb(0, 0, 255);
    // A new instance is made for each kind, so the second draw inherits nothing from the first.
    for (const int32_t kind : {0, 3}) {
        const Ref<EffectInstance> created = effect->NewInstance();
        // A plain pointer into the instance; created keeps it alive until the draw is done.
        auto* zebra = dynamic_cast<ZebraEffectInstance*>(created.Get());
        ASSERT_TRUE(zebra);
        zebra->ZebraEffectType(kind);
        zebra->StripeColor0({1, 0, 0, 1});
        zebra->StripeColor1({0, 0, 1, 1});
        zebra->StripeDir({1, 0, 0});
        // A quarter of a period for each unit along x makes a period of four pixels, two of each
        // colour.
        zebra->StripeDensity(0.25f);
        const auto item =
            MakeRef<RenderItem>(nullptr, MakeRef<SimpleMesh>(PrimitiveKind::kTriangleList, vertices, indices));
        item->Instance(created);
        // The first six indices are the upper rectangle, and the next six, from index 6, the
        // lower.
        Draw(item, kind == 0 ? 0 : 6, 2);  // The upper half by position, the lower by the normal.
    }
    // Four-pixel stripes across the upper half; the normal is across the stripe direction, so the lower half has
    // one colour.
    EXPECT_TRUE(Shows(Picture(), [&](int x, int y) { return y >= 8 || x % 4 < 2 ? red : blue; }));
}

// The fence number tells whether a submission took place: it goes up by one when recorded work is
// handed over and stays when there is none.
TEST_P(QrnDraw, SubmitModeZeroHandsOverWhatWasDrawnAndNothingWhenNothingWas) {
    const Ref<SolidEffectInstance> instance = SolidInstance();
    // SetUp has recorded a clear. Submitting it first makes sure that the next call finds nothing.
    m_device->Flush(EFlush::Submit);
    const uint64_t before = m_device->CurrentFence();
    m_device->Submit(0);
    EXPECT_EQ(m_device->CurrentFence(), before) << "nothing recorded";
    DrawRectangle(instance, 0, 0, 4, 4);  // Which submits with mode 1.
    EXPECT_EQ(m_device->CurrentFence(), before + 1);
    // Repeats the steps of Draw without the flush at the end, so the commands stay recorded until
    // the test submits them itself. It runs on the calling thread for every API.
    const auto draw = [&] {
        struct Position {
            float x, y, z;
        };
        const Ref<AVertexBuffer> vertices =
            Vertices<Position>(AcquireFormat(FormatBit::kPosition), 0, {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}});
        const auto item =
            MakeRef<RenderItem>(nullptr, MakeRef<SimpleMesh>(PrimitiveKind::kTriangleList, vertices, nullptr));
        item->Instance(instance);
        // The item has to be active first, as the geometry drawn below is taken from the context.
        m_context->ActiveItem(item);
        instance->Effect().Activate(*m_context, 0);
        instance->Apply(*m_context);
        instance->Effect().ActivatePass(*m_context, 0);
        m_context->ActiveGeometry()->Draw(*m_context, m_context->DrawValue(), 0, 3);
        instance->Effect().PassesFinished(*m_context);
    };
    draw();
    // Now there is work, and mode 0 hands it over. The second call has nothing left and must not
    // move the fence.
    m_device->Submit(0);
    EXPECT_EQ(m_device->CurrentFence(), before + 2);
    m_device->Submit(0);
    EXPECT_EQ(m_device->CurrentFence(), before + 2);
}

// References can keep effects alive after the device has shut down. They must then report no
// device, and still allow new instances and an orderly end.
TEST_P(QrnDraw, EffectsThatOutliveTheirDeviceKnowThatItHasGone) {
    const Ref<IRenderEffect> stock = m_device->Caches().Effects().Acquire(Intern(kStockSolid));
    // Made directly and not put into the cache, so it must learn of the shutdown by another way
    // than the cache that holds the stock effect.
    const Ref<IRenderEffect> own = MakeRef<ARenderEffect>(*m_device);
    ASSERT_TRUE(stock);
    EXPECT_EQ(stock->Device(), m_device.Get());
    m_device->Shutdown();
    EXPECT_EQ(stock->Device(), nullptr);
    EXPECT_EQ(own->Device(), nullptr);
    EXPECT_TRUE(stock->NewInstance());
    // Ends the effect after its device has gone, which must work without the device's help.
    own->Terminate();
}

// Asking for a variant's format is enough to make its programs, so no draw is needed. The loop
// goes through each combination of the key's bits.
TEST_P(QrnDraw, EveryVariantOfTheStockSolidEffectComesFromTheProgramStore) {
    // Vertex colour, texture and flat colour in every combination; the fixture fails on a program compiled at run time.
    auto* effect =
        dynamic_cast<ASpecializationEffect*>(m_device->Caches().Effects().Acquire(Intern(kStockSolid)).Get());
    ASSERT_TRUE(effect);
    // Bit 0 is the vertex colour, bit 1 the texture and bit 2 the flat colour, which gives eight
    // keys.
    for (uint64_t key = 0; key < 8; ++key) {
        const Ref<VertexFormat> format = effect->RequiredVertexFormatForKey(key, 0, nullptr);
        if (!format) {
            // Reports the variant and goes on, so that one run names all the missing ones.
            ADD_FAILURE() << "variant " << key;
            continue;
        }
        // Flat colour comes from the instance and adds nothing to the vertices. Key 5, vertex and
        // flat colour, asks for position and colour.
        const uint32_t expected =
            FormatBit::kPosition | (key & 1 ? FormatBit::kColor : 0) | (key & 2 ? FormatBit::kTexCoord0 : 0);
        EXPECT_EQ(format->FormatBits(false), expected) << key;
    }
    EXPECT_EQ(effect->VariantCount(), 8u);

    auto* basic =
        dynamic_cast<ASpecializationEffect*>(m_device->Caches().Effects().Acquire(Intern(kStockBasicMaterial)).Get());
    ASSERT_TRUE(basic);
    // Vertex colour, flat colour, base texture and environment texture.
    for (uint64_t key = 0; key < 16; ++key) {
        const Ref<VertexFormat> format = basic->RequiredVertexFormatForKey(key, 0, nullptr);
        if (!format) {
            ADD_FAILURE() << "variant " << key;
            continue;
        }
        // Every variant needs a normal. The environment texture adds no texture coordinates; only
        // the base texture does.
        const uint32_t expected = FormatBit::kPosition | FormatBit::kNormal | (key & 1 ? FormatBit::kColor : 0) |
                                  (key & 4 ? FormatBit::kTexCoord0 : 0);
        EXPECT_EQ(format->FormatBits(false), expected) << key;
    }
}

// Ten planes are set and eight enabled, with gaps between them. Programs that took the first eight
// of the list would use a disabled plane and draw nothing.
TEST_P(QrnDraw, EightEnabledClipPlanesCutInWorldSpacePackedFromTheFirst) {
    // Each plane cuts the target: four sides and four corners. The disabled ones would cut everything away.
    constexpr std::array<float, 4> kNothing = {0, 0, 0, -1};
    const auto planes = MakeRef<QRN::Objects::APlaneSetBase>();
    // A plane (a, b, c, d) keeps the points where ax + by + cz + d is not negative: (-1, 0, 0, 20)
    // keeps x up to 20. A disabled plane of this list gives -1 everywhere and would keep no point.
    planes->planes = {{1, 0, 0, -2},  kNothing,         {-1, 0, 0, 20},    {0, 1, 0, -1},    kNothing,
                      {0, -1, 0, 14}, {1, 1, 0, -6.5f}, {-1, 1, 0, 15.5f}, {1, -1, 0, 9.5f}, {-1, -1, 0, 30.5f}};
    // Read from the lowest bit, planes 1 and 4 are off, which are the two places that hold
    // kNothing.
    planes->enabledMask = 0b1111101101;
    m_context->ClippingPlanes(planes);
    const Ref<SolidEffectInstance> instance = SolidInstance();
    ASSERT_TRUE(instance);
    instance->Color({0, 1, 0, 1});
    // The model lies 4 pixels up and left of the world, which the planes are in.
    struct Position {
        float x, y, z;
    };
    // With the world's shift of 4 the corners land on (0, 0) and (24, 16), the whole target.
    // Planes applied to the model's own coordinates would cut four pixels off their place.
    const Ref<AVertexBuffer> vertices = Vertices<Position>(AcquireFormat(FormatBit::kPosition), 0,
                                                           {{-4, -4, 0}, {20, -4, 0}, {20, 12, 0}, {-4, 12, 0}});
    ADevMatrix world;
    world.m[3][0] = world.m[3][1] = 4;
    const auto item =
        MakeRef<RenderItem>(MakeRef<SharedMatrix>(world),
                            MakeRef<SimpleMesh>(PrimitiveKind::kTriangleList, vertices, Indices({0, 1, 2, 0, 2, 3})));
    item->Instance(instance);
    Draw(item, 0, 2);

    const uint32_t green = Argb(0, 255, 0);
    EXPECT_TRUE(Shows(Picture(), [&](int column, int row) {
        const float x = column + 0.5f;
        const float y = row + 0.5f;
        // No pixel centre lies on a plane: its coordinates end in a half where the sides are
        // whole, and their sums and differences are whole where the corners end in a half.
        // Rounding cannot change the outcome.
        const bool kept = x >= 2 && x <= 20 && y >= 1 && y <= 14 && x + y >= 6.5f && x - y <= 15.5f && y - x <= 9.5f &&
                          x + y <= 30.5f;
        return kept ? green : kBlack;
    }));
}

// Uses the upper half for four rectangles of the same translucent red under different settings,
// and the lower half for flat shading. All of them are judged in one picture, alpha included.
TEST_P(QrnDraw, TransparentInstancesBlendUnlessDrawnUnblendedTheAlphaTestDiscardsAndFlatShadingKeepsTheFirstColour) {
    const Ref<SolidEffectInstance> translucent = SolidInstance();
    ASSERT_TRUE(translucent);
    // An alpha below 1 is what makes the instance transparent; nothing else is set on it.
    translucent->Color({1, 0, 0, 0.6f});
    EXPECT_TRUE(translucent->IsTransparent());
    DrawRectangle(translucent, 0, 0, 4, 8);  // The test is off.
    m_context->alphaTest = true;
    m_context->alphaComparison = ECompare::Greater;
    // The instance's alpha of 0.6 is greater than 0.4, so this rectangle is drawn and looks like
    // the first. Against 0.8 the next one is discarded and leaves the background.
    m_context->alphaReference = 0.4f;
    DrawRectangle(translucent, 4, 0, 8, 8);
    m_context->alphaReference = 0.8f;
    DrawRectangle(translucent, 8, 0, 12, 8);
    m_context->alphaTest = false;
    // Told to draw unblended, the device writes the instance's colour and alpha as they are.
    m_device->SetBlendState(nullptr, kDrawUnblended);
    DrawRectangle(translucent, 12, 0, 16, 8);
    // Ends the unblended mode for the draws that follow.
    m_device->SetBlendState(nullptr);

    // Without smooth shading every triangle takes its first vertex's colour.
    m_device->SetRasterizerState(
        MakeRef<ARasterizerState>(RasterizerDesc{.cullMode = ECullMode::None, .smoothShading = false}));
    // Vertex 0 is red and the other three are blue. Both triangles start with index 0, so the
    // whole quad has to be red, without any blend towards blue.
    const Ref<AVertexBuffer> vertices = Vertices<ColoredVertex>(
        AcquireFormat(FormatBit::kPosition | FormatBit::kColor), 0,
        {{12, 8, 0, 0xFFFF0000}, {24, 8, 0, 0xFF0000FF}, {24, 16, 0, 0xFF0000FF}, {12, 16, 0, 0xFF0000FF}});
    const Ref<SolidEffectInstance> colored = SolidInstance();
    colored->ColorSource(ColorSource::kVertex);
    const auto item = MakeRef<RenderItem>(
        nullptr, MakeRef<SimpleMesh>(PrimitiveKind::kTriangleList, vertices, Indices({0, 1, 2, 0, 2, 3})));
    item->Instance(colored);
    Draw(item, 0, 2);

    // Blended, being transparent: red 0.6 over black; alpha 0.6 x 0.6 + 1 x 0.4.
    const uint32_t red = 0xC2990000;
    // The blended alpha is 0.36 + 0.4 = 0.76, or C2, and the red 0.6, or 99. Drawn unblended, the
    // pixel keeps full red and the alpha of 0.6, again 99.
    EXPECT_TRUE(Shows(Picture(), [&](int x, int y) {
        if (y < 8)
            return x < 8 ? red : x >= 12 && x < 16 ? 0x99FF0000 : kBlack;
        return x >= 12 ? Argb(255, 0, 0) : kBlack;
    }));
}

// Follows the alpha channel, which the other drawing tests mostly leave at full. Each band applies
// one blend state or sequence of them, and one pixel from its middle stands for it.
TEST_P(QrnDraw, ABlendThatKeepsCoverageLeavesInTheAlphaWhatTheDrawsCoverOfEachPixel) {
    // Red of alpha 0.5 into a target of no colour and no alpha, in bands of four columns:
    //  0..4   twice, by its alpha over what is there: colour 0.5 + 0.5 x 0.5, alpha likewise 0.75 covered
    //  4..8   the same by the colour's factors alone: alpha 0.5 x 0.5, then 0.5 x 0.5 + 0.25 x 0.5 = 0.375
    //  8..12  once over, then once added: colour 1, and the addition covers nothing more than the 0.5
    // 12..16  once, with the device's blending off: a transparent instance blends over and keeps the coverage, 0.5
    // 16..20  (0.2, 0.4, 0.6) added by a pass's own blend state, under the device's coverage: it covers nothing
    m_device->Clear({.flags = 1, .color = {0, 0, 0, 0}});
    const Ref<SolidEffectInstance> red = SolidInstance();
    ASSERT_TRUE(red);
    red->Color({1, 0, 0, 0.5f});
    const auto blend = [&](bool enabled, EBlend destination, bool coverage) {
        // Source alpha is the source factor in all the states made here. They differ in the
        // destination factor, in being enabled, and in whether the alpha is kept as coverage.
        m_device->SetBlendState(MakeRef<ABlendState>(BlendDesc{
            .enabled = enabled, .source = EBlend::SourceAlpha, .destination = destination, .coverageAlpha = coverage}));
    };
    blend(true, EBlend::InverseSourceAlpha, true);
    DrawRectangle(red, 0, 0, 4, kHeight);
    DrawRectangle(red, 0, 0, 4, kHeight);
    // The first half of the third band. Its second draw comes further down, under the adding
    // state.
    DrawRectangle(red, 8, 0, 12, kHeight);
    blend(true, EBlend::InverseSourceAlpha, false);
    DrawRectangle(red, 4, 0, 8, kHeight);
    DrawRectangle(red, 4, 0, 8, kHeight);
    blend(true, EBlend::One, true);
    DrawRectangle(red, 8, 0, 12, kHeight);
    // Blending is off in this state, yet the instance is transparent and blends by itself. What
    // must survive from the state is its wish to keep the coverage.
    blend(false, EBlend::InverseSourceAlpha, true);
    DrawRectangle(red, 12, 0, 16, kHeight);
    const Ref<IRenderEffect> additive =
        m_device->Caches().Effects().Acquire(kPassFile.data(), kPassFile.size(), Intern(L"Additive"), nullptr, 0);
    ASSERT_TRUE(additive);
    const Ref<EffectInstance> tinted = additive->NewInstance();
    tinted->Values().AsFloat4(additive->Parameters().IndexOf(Intern(L"Tint")), 0.2f, 0.4f, 0.6f, 1.0f);
    DrawRectangle(tinted, 16, 0, 20, kHeight);
    m_device->SetBlendState(nullptr);

    const Host::Picture picture = Picture();
    // The values in bytes: 0.75 is BF, 0.375 is 60, 0.5 is 80, and the added 0.2, 0.4 and 0.6 are
    // 33, 66 and 99 with an alpha of 0.
    const struct {
        int x;
        uint32_t color;  ///< 0xAARRGGBB.
    } bands[] = {{2, 0xBFBF0000}, {6, 0x60BF0000}, {10, 0x80FF0000}, {14, 0x80800000}, {18, 0x00336699}};
    for (const auto& [x, expected] : bands) {
        const uint32_t pixel = picture.At(x, 8);
        // Compares channel by channel with one step to spare, since 0.5 x 255 = 127.5 may round
        // either way.
        for (const int shift : {0, 8, 16, 24})
            EXPECT_NEAR(int(pixel >> shift & 0xFF), int(expected >> shift & 0xFF), 1) << x << " bits " << shift;
    }
}

// Compares the words inside the vertex program and sends only the verdict on as a colour, green or
// red. Passing the words themselves through the pipeline would test more than the vertex input.
constexpr std::string_view kWordsSource = R"(
cbuffer QRN_GroupItem_GlobalParams : register(b0) { float4x4 WorldViewProjection : WorldViewProjection; };
struct Input {
    float3 corner : POSITION;
    uint4 words : TEXCOORD0;
    uint2 instanceWords : TEXCOORD1;
};
struct Output {
    float4 position : SV_Position;
    nointerpolation float4 color : COLOR;
};
Output WordsVS(Input input) {
    Output output;
    output.position = mul(float4(input.corner, 1), WorldViewProjection);
    const bool same = input.words.x == 0x00000001u && input.words.y == 0x7FC00001u && input.words.z == 0xFF800123u &&
                      input.words.w == 0x80000000u && input.instanceWords.x == 0x7F800001u &&
                      input.instanceWords.y == 0xDEADBEEFu;
    output.color = same ? float4(0, 1, 0, 1) : float4(1, 0, 0, 1);
    return output;
}
float4 WordsPS(Output input) : SV_Target { return input.color; }
)";

// Words that are denormals or NaNs when read as floats can change on the way if something treats
// them as numbers. One vertex stream and one instance stream carry such words to integer inputs.
TEST_P(QrnDraw, IntegerInputsReceiveDenormalAndNaNPatternsBitForBitFromBothStreams) {
    const ShaderSource sources[] = {
        {kWordsSource.data(),
         uint32_t(kWordsSource.size()),
         {InternA("WordsVS")},
         InternA("Words"),
         ShaderSourceKind::kStage,
         ShaderStage::kVertex},
        {kWordsSource.data(),
         uint32_t(kWordsSource.size()),
         {InternA("WordsPS")},
         InternA("Words"),
         ShaderSourceKind::kStage,
         ShaderStage::kPixel},
    };
    const Ref<IRenderEffect> effect = m_device->Caches().Effects().Acquire(sources, 2, nullptr, 0, 0);
    ASSERT_TRUE(effect);
    const auto format = MakeRef<VertexFormat>(std::vector<VertexField>{
        {FieldType::kWord3, FieldUsage::kPosition, 0, 0},
        {FieldType::kWord4, FieldUsage::kTexCoord, 3, 0},
        {FieldType::kWord2, FieldUsage::kTexCoord, 0, 1},
    });
    // Seven words: the position, then the four words that the format places at word 3.
    struct Vertex {
        float x, y, z;
        uint32_t words[4];
    };
    constexpr uint32_t kWords[4] = {0x00000001, 0x7FC00001, 0xFF800123, 0x80000000};
    std::vector<Vertex> corners = {{2, 2, 0, {}}, {10, 2, 0, {}}, {10, 6, 0, {}}, {2, 6, 0, {}}};
    // The same words go to each corner, so all parts of the rectangle give the same verdict.
    for (Vertex& corner : corners)
        std::memcpy(corner.words, kWords, sizeof(kWords));
    struct InstanceWords {
        uint32_t words[2];
    };
    // A single instance with two words in stream 1. It is the second texture field of the format,
    // so it feeds TEXCOORD1 although it is the first in its stream.
    const auto instances =
        MakeRef<BaseInstanceBuffer>(Vertices<InstanceWords>(format, 1, {{{0x7F800001, 0xDEADBEEF}}}));
    const auto mesh = MakeRef<InstancedMesh>(PrimitiveKind::kTriangleList, Vertices<Vertex>(format, 0, corners),
                                             Indices({0, 1, 2, 0, 2, 3}), instances);
    mesh->InstanceCount(1);
    const auto item = MakeRef<RenderItem>(nullptr, mesh);
    item->Instance(effect->NewInstance());
    Draw(item, 0, 0);
    // One wrong bit in any of the six words would turn the rectangle red.
    EXPECT_TRUE(
        Shows(Picture(), [&](int x, int y) { return x >= 2 && x < 10 && y >= 2 && y < 6 ? Argb(0, 255, 0) : kBlack; }));
}

// Takes two forms of drawing in which most of the geometry leaves no pixels: neighbours that
// belong to a line without being drawn, and the inside of a wireframe.
TEST_P(QrnDraw, LinesWithAdjacencyDrawTheirMiddleSegmentsAndWireframeDrawsOnlyEdges) {
    struct Position {
        float x, y, z;
    };
    const Ref<SolidEffectInstance> red = SolidInstance();
    ASSERT_TRUE(red);
    red->Color({1, 0, 0, 1});
    // Each primitive is (before, start, end, after); without a geometry program only start to end is drawn.
    const Ref<AVertexBuffer> vertices = Vertices<Position>(AcquireFormat(FormatBit::kPosition), 0,
                                                           {{1.5f, 3.5f, 0},
                                                            {2.5f, 3.5f, 0},
                                                            {12.5f, 3.5f, 0},
                                                            {16.5f, 3.5f, 0},
                                                            {20.5f, 14.5f, 0},
                                                            {2.5f, 8.5f, 0},
                                                            {12.5f, 8.5f, 0},
                                                            {20.5f, 1.5f, 0}});
    // Eight indices are two primitives of four. The outer vertices of the second lie far off at
    // column 20, so a line drawn to them would cross pixels that must be black.
    const auto item = MakeRef<RenderItem>(
        nullptr, MakeRef<SimpleMesh>(PrimitiveKind::kLineListAdjacency, vertices, Indices({0, 1, 2, 3, 4, 5, 6, 7})));
    item->Instance(red);
    Diagnostics::LogDraws(true);
    Draw(item, 0, 2);
    const std::vector<Diagnostics::LogRecord> log = Diagnostics::DrawLog();
    ASSERT_EQ(log.size(), 1u);
    // Two primitives were asked for and eight indices drawn, four for each.
    EXPECT_EQ(Diagnostics::Describe(log[0]), "draw lines-adjacency indexed start 0 count 8");
    const uint32_t color = Argb(255, 0, 0);
    const Host::Picture lines = TargetPicture(*m_target, "adjacency");
    // Direct3D 12 under Wine rasterises an adjacency list without a geometry program as the points of its vertices,
    // so the lines are judged on Direct3D 11 alone; the draw's count above holds on both.
    if (std::wstring_view(GetParam().device) == kVirtualDeviceDx11) {
        // The two middle segments run from column 2 to column 12 in rows 3 and 8. Their four end
        // pixels may be lit or not.
        EXPECT_TRUE(Shows(lines, [&](int x, int y) { return (y == 3 || y == 8) && x >= 2 && x <= 12 ? color : kBlack; },
                          {{2, 3}, {12, 3}, {2, 8}, {12, 8}}));
    }

    // A rectangle drawn as wireframe lights its outline and leaves the inside away from the diagonal dark; culling
    // the front faces (clockwise on the screen) removes it.
    m_device->Clear({.flags = 1, .color = {0, 0, 0, 1}});
    m_device->SetRasterizerState(
        MakeRef<ARasterizerState>(RasterizerDesc{.fillMode = EFillMode::Wireframe, .cullMode = ECullMode::None}));
    // The edges pass through pixel centres, which puts them in rows 2 and 10 and in columns 2 and
    // 12.
    DrawRectangle(red, 2.5f, 2.5f, 12.5f, 10.5f);
    m_device->SetRasterizerState(MakeRef<ARasterizerState>(RasterizerDesc{.cullMode = ECullMode::Front}));
    DrawRectangle(red, 14, 2, 22, 10);
    const Host::Picture wire = Picture();
    // The range leaves out the pixels near the corners, where a line's first and last pixels may
    // differ between rasterisers.
    for (int x = 4; x <= 10; ++x) {
        EXPECT_EQ(wire.At(x, 2), color) << "top edge at " << x;
        EXPECT_EQ(wire.At(x, 10), color) << "bottom edge at " << x;
    }
    for (int y = 4; y <= 8; ++y) {
        EXPECT_EQ(wire.At(2, y), color) << "left edge at " << y;
        EXPECT_EQ(wire.At(12, y), color) << "right edge at " << y;
    }
    // The diagonal from (2.5, 2.5) to (12.5, 10.5) is near row 8 at column 10 and near row 4 at
    // column 4, so these two pixels lie well off it on either side.
    EXPECT_EQ(wire.At(10, 4), kBlack);
    EXPECT_EQ(wire.At(4, 8), kBlack);
    for (int y = 2; y < 10; ++y)
        for (int x = 14; x < 22; ++x)
            ASSERT_EQ(wire.At(x, y), kBlack) << "a culled face at " << x << ", " << y;
}

// First the modified flag of an instance's values, then the slot for a nested instance, checked
// through the reference count of what is put into it.
TEST_P(QrnDraw, InstancesStartModifiedAndKeepTheirNestedInstanceForOneNestedEffectOnly) {
    const Ref<IRenderEffect> solid = m_device->Caches().Effects().Acquire(Intern(kStockSolid));
    const Ref<IRenderEffect> basic = m_device->Caches().Effects().Acquire(Intern(kStockBasicMaterial));
    ASSERT_TRUE(solid && basic);
    const Ref<EffectInstance> outer = solid->NewInstance();
    EXPECT_TRUE(outer->Values().IsModified()) << "a new instance has every value to give";
    // Clears the flag that a new instance starts with. Without this the next two checks could not
    // see what the setter does.
    outer->Values().ClearDirty();
    outer->IsTransparent(false);
    EXPECT_FALSE(outer->Values().IsModified()) << "the flag did not change";
    outer->IsTransparent(true);
    EXPECT_TRUE(outer->Values().IsModified()) << "a key made before the change is stale";
    EXPECT_TRUE(outer->IsTransparent());

    // The nested slot owns one reference; binding the same effect again keeps it, another effect drops it.
    NestedEffectData& data = outer->InitNestedEffectData(*basic);
    EXPECT_EQ(data.Effect(), basic.Get());
    EXPECT_TRUE(data.IsDirty());
    // Cleared so that a later dirty flag can only come from the next binding.
    data.ClearDirty();
    const Ref<EffectInstance> nested = basic->NewInstance();
    // The slot stores a plain pointer and takes over a reference, so one has to be added before
    // the store. Without it the slot would later release the reference that the test holds.
    nested->AddRef();
    data.LocalInstance().store(nested.Get());
    EXPECT_EQ(nested->RefCount(), 2u);
    // The same effect again: the slot stays clean and keeps the instance.
    outer->InitNestedEffectData(*basic);
    EXPECT_FALSE(data.IsDirty());
    EXPECT_EQ(data.LocalInstance().load(), nested.Get());
    data.SetDirty();
    // The reference obtained at the start and NestedData name the same slot, so a change through
    // one is seen through the other.
    EXPECT_TRUE(outer->NestedData().IsDirty());
    data.ClearDirty();
    // Another effect makes the nested instance useless. The slot becomes dirty and empty, and
    // releasing its reference brings the count back to the one held by the test.
    outer->InitNestedEffectData(*solid);
    EXPECT_TRUE(data.IsDirty());
    EXPECT_EQ(data.LocalInstance().load(), nullptr);
    EXPECT_EQ(nested->RefCount(), 1u);

    // An instance that goes takes its nested instance's reference with it.
    {
        // Lives to the end of the block, and its destructor has to release what its slot holds. As
        // before, the reference is added before the pointer is stored.
        const Ref<EffectInstance> holder = solid->NewInstance();
        holder->InitNestedEffectData(*basic);
        nested->AddRef();
        holder->NestedData().LocalInstance().store(nested.Get());
        EXPECT_EQ(nested->RefCount(), 2u);
    }
    EXPECT_EQ(nested->RefCount(), 1u);
}

// Runs each parameterised test three times: on Direct3D 11, on Direct3D 12, and on Direct3D 12
// with a draw thread. ApiName gives the runs the endings Dx11, Dx12 and Dx12DrawThread.
INSTANTIATE_TEST_SUITE_P(Apis, QrnDraw, testing::ValuesIn(EveryEngineApi()), ApiName);

}  // namespace
}  // namespace Brivant::Graphics::Testing
