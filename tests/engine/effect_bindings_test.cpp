// What an effect binds for each draw: constants, textures, samplers and vertex streams that change between the draws of
// one submission, on every back end, and with the draw thread recording them late.
#include <random>
#include <span>
#include <vector>

#include "device_fixture.h"
#include "engine/texture_target.h"

namespace Brivant::Graphics::Testing {
namespace {

using EffectBindings = DeviceTest;
INSTANTIATE_ON_EVERY_API_AND_THREAD(EffectBindings);

/// A box drawn in one colour by one of several effects.
struct EffectBox {
    // Not owned: the caller's smart pointers have to keep the effect alive while the list is
    // drawn.
    BGEffect* effect;
    // Left, top, right and bottom, in pixels of the picture.
    Rect4f box;
    // Alpha in the highest byte and red in the lowest, so 0xFFFFFF00 has green and blue but no
    // red.
    uint32_t color;
};

/// Draws each box in turn with its own effect, in one submission.
void DrawEachWithItsEffect(Scene& scene, std::span<const EffectBox> draws) {
    for (const EffectBox& draw : draws) {
        scene.Use(BGSlot::Effect(), draw.effect);
        scene.DrawBox(draw.box, draw.color);
    }
}

// The variable gColor lies in a buffer of each stage, at other offsets, each stage beside a second buffer of its own.
constexpr std::string_view kSplitVertex = R"(
    cbuffer Place : register(b1) { float4 gBox; };
    cbuffer Paint : register(b0) { float4 gColor; };
    struct Varyings { float4 position : SV_Position; float2 rg : COLOR0; };
    Varyings VertexMain(float2 corner : POSITION) {
        Varyings output;
        output.position = float4(lerp(gBox.xy, gBox.zw, corner) * float2(0.25, -0.25) + float2(-1, 1), 0.5, 1);
        output.rg = gColor.rg;
        return output;
    }
)";
// Here gColor follows two float4 values and so starts at byte 32, while in the vertex stage's
// Paint it starts at byte 0. One value therefore has to be written at two offsets in two buffers
// for each draw.
constexpr std::string_view kSplitPixel = R"(
    cbuffer Tint : register(b3) { float4 gPad; float4 gTint; float4 gColor; };
    struct Varyings { float4 position : SV_Position; float2 rg : COLOR0; };
    float4 PixelMain(Varyings input) : SV_Target { return float4(input.rg, gColor.b, gColor.a) * gTint + gPad; }
)";

TEST_P(EffectBindings, ConstantsChangedBetweenDrawsReachEachStageOfEachDraw) {
    Scene scene(m_device);
    // Only gPad and gTint come from this table entry. The third variable of the shader's buffer,
    // gColor, follows the colour given to DrawBox, so one shader buffer is filled from two
    // sources.
    scene.table.Register<BGConstBufferDesc>("Tint"_name,
                                            {{{"gPad"_name, GIType::kFloat4}, {"gTint"_name, GIType::kFloat4}}});
    scene.pass.BindConstants("Tint"_name);
    scene.UseProgram(kSplitVertex, kSplitPixel);
    ASSERT_TRUE(scene.table.UpdateAll());
    auto* tint = scene.table.Get<BGConstantBuffer>("Tint"_name);

    // The vertex stage gives red and green, the pixel stage blue and alpha, and the tint multiplies all four.
    const struct {
        Rect4f box;
        uint32_t color;
        // Factors for red, green, blue and alpha, where 1 leaves a channel as it is.
        BGColor tint;
    } draws[] = {
        {{0, 0, 4, 4}, kRed, {1, 1, 1, 1}},
        {{4, 0, 8, 4}, kWhite, {0, 1, 0, 1}},
        {{0, 4, 4, 8}, kWhite, {1, 0, 1, 1}},
        {{4, 4, 8, 8}, 0xFF00FFFF, {1, 1, 1, 1}},
    };
    // No submission is asked for between these draws, so each must keep the constants it was given
    // although the next turn overwrites them. The shader maps x to x * 0.25 - 1 and y to 1 - y *
    // 0.25, so the second box, {4, 0, 8, 4}, covers clip x from 0 to 1 and y from 1 to 0, the top
    // right quarter.
    for (const auto& draw : draws) {
        tint->Set("gPad"_name, BGColor{0, 0, 0, 0});
        tint->Set("gTint"_name, draw.tint);
        scene.DrawBox(draw.box, draw.color);
    }
    // White times {0, 1, 0, 1} is green, and times {1, 0, 1, 1} is 0xFFFF00FF. The last box has no
    // blue: a pixel stage still holding the previous draw's white would turn it white. The four
    // boxes cover the whole picture, so a lost draw would show as blue.
    EXPECT_EQ(
        scene.Read(),
        BluePictureWith(
            {{{0, 0, 4, 4}, kRed}, {{4, 0, 8, 4}, kGreen}, {{0, 4, 4, 8}, 0xFFFF00FF}, {{4, 4, 8, 8}, 0xFF00FFFF}}));
}

// Two effects of one layout write their values into one buffer, each draw its own.
TEST_P(EffectBindings, EffectsOfOneLayoutDrawnByTurnsEachDrawTheirOwnValues) {
    Scene scene(m_device);
    const GIAutoPtrT<BGEffect> first = scene.UseProgram(kBoxProgram);
    const GIAutoPtrT<BGEffect> second = scene.UseProgram(kBoxProgram);
    // The effects alternate, and second also draws twice running with a new box but the same
    // colour. The last draw returns to first with a new colour over its own red quarter, which
    // shows that its earlier values are not used again.
    const EffectBox draws[] = {
        {first, {0, 0, 4, 4}, kRed},  {second, {4, 0, 8, 4}, kGreen}, {first, {0, 4, 4, 8}, kWhite},
        {second, {4, 4, 8, 8}, kRed}, {second, {6, 6, 8, 8}, kRed},   {first, {0, 0, 2, 2}, kGreen},
    };
    DrawEachWithItsEffect(scene, draws);
    // The red box at {6, 6, 8, 8} is left out because it falls on a quarter that is already red.
    // The green corner has to stay last, as it covers part of the first box.
    EXPECT_EQ(scene.Read(), BluePictureWith({{{0, 0, 4, 4}, kRed},
                                             {{4, 0, 8, 4}, kGreen},
                                             {{0, 4, 4, 8}, kWhite},
                                             {{4, 4, 8, 8}, kRed},
                                             {{0, 0, 2, 2}, kGreen}}));
}

// An effect of that layout goes while another keeps drawing, and one made after it draws its own values beside it.
TEST_P(EffectBindings, AnEffectThatGoesLeavesTheOthersOfItsLayoutTheirOwnValues) {
    Scene scene(m_device);
    const GIAutoPtrT<BGEffect> second = scene.UseProgram(kBoxProgram);
    // Drawn before the other effect comes and goes, so this quarter also shows that a draw already
    // made keeps its values.
    scene.DrawBox({0, 0, 4, 4}, kRed);
    {
        // The effect is made through the device and not through the scene, which would also put it
        // to use. The braces end its life: the smart pointers declared here let go of the shaders
        // and the effect at the closing one.
        BGVertexShaderDesc vertexDesc;
        vertexDesc.entryPoint = "VertexMain"_name;
        BGPixelShaderDesc pixelDesc;
        pixelDesc.entryPoint = "PixelMain"_name;
        GIAutoPtrT<BGVertexShader> vertexShader;
        GIAutoPtrT<BGPixelShader> pixelShader;
        GIAutoPtrT<BGEffect> gone;
        ASSERT_TRUE(m_device->CreateVertexShaderFromSource(kBoxProgram, &vertexDesc, vertexShader));
        ASSERT_TRUE(m_device->CreatePixelShaderFromSource(kBoxProgram, &pixelDesc, pixelShader));
        ASSERT_TRUE(m_device->CreateShaderEffect(MakeRef<BGLinkedEffectDesc>(), vertexShader, pixelShader, gone));
        // With a single reference, held by gone itself, leaving the scope is certain to destroy
        // the effect. Any other holder would keep it alive and the rest of the test would prove
        // nothing.
        ASSERT_EQ(gone->RefCount(), 1);
    }
    // Made only after the release, so that it can take over whatever place the destroyed effect
    // had among the values of this layout.
    const GIAutoPtrT<BGEffect> third = scene.UseProgram(kBoxProgram);
    // The last two draws each change a corner of a quarter drawn earlier, one for each surviving
    // effect, so values mixed up between the two would show as a wrong colour or a misplaced box.
    const EffectBox draws[] = {
        {third, {0, 4, 4, 8}, kWhite},  {second, {4, 0, 8, 4}, kGreen}, {third, {4, 4, 8, 8}, kRed},
        {second, {6, 6, 8, 8}, kGreen}, {third, {0, 0, 2, 2}, kGreen},
    };
    DrawEachWithItsEffect(scene, draws);
    EXPECT_EQ(scene.Read(), BluePictureWith({{{0, 0, 4, 4}, kRed},
                                             {{4, 0, 8, 4}, kGreen},
                                             {{0, 4, 4, 8}, kWhite},
                                             {{4, 4, 8, 8}, kRed},
                                             {{6, 6, 8, 8}, kGreen},
                                             {{0, 0, 2, 2}, kGreen}}));
}

TEST_P(EffectBindings, TexturesAndSamplersChangedBetweenDrawsAreEachDrawsOwn) {
    Scene scene(m_device);
    // The external entries start without a resource. The parameters are bound to the entry names
    // once, and the loop below then changes what stands behind those names.
    scene.table.RegisterExternal<BGSamplerStateDesc>("Chosen"_name);
    scene.pass.BindParameter(BGResourceSlotKind::Sampler, "gSampler"_name, "Chosen"_name);
    scene.table.RegisterExternal<BGTextureDesc>("Image"_name);
    scene.pass.BindParameter(BGResourceSlotKind::Texture, "gImage"_name, "Image"_name);
    // The two-texel images need this sampler for a sharp edge at x = 4. The pixel centre at 3.5
    // lies at 3.5 / 8 = 0.4375 and takes the first texel whole, where linear filtering would mix
    // in three eighths of the second.
    const GIAutoPtrT<BGSamplerState> nearest = scene.MakeSampler({});
    const GIAutoPtrT<BGSamplerState> filtering =
        scene.MakeSampler({.minFilter = BGFilter::Linear, .magFilter = BGFilter::Linear});
    const GIAutoPtrT<BGTexture> redGreen = scene.MakeImage(2, {kRed, kGreen});
    const GIAutoPtrT<BGTexture> white = scene.MakeImage(1, {kWhite});
    const GIAutoPtrT<BGTexture> greenRed = scene.MakeImage(2, {kGreen, kRed});

    // Where there is a draw thread, it is held back while the loop reassigns both names. A draw
    // that looked them up only when recorded would find the last pair, and the third strip would
    // come out red and green instead of green and red.
    HeldDrawThread held;
    // Filtering a texture of one texel gives that texel.
    const struct {
        BGTexture* texture;
        BGSamplerState* sampler;
        Rect4f box;
    } draws[] = {
        {redGreen, nearest, {0, 0, 8, 2}},
        {white, filtering, {0, 2, 8, 4}},
        {greenRed, nearest, {0, 4, 8, 6}},
        {redGreen, nearest, {0, 6, 8, 8}},
    };
    for (const auto& draw : draws) {
        scene.table.AssignResource("Image"_name, draw.texture);
        scene.table.AssignResource("Chosen"_name, draw.sampler);
        scene.DrawBox(draw.box, kWhite);
    }
    // Has to come before Read, since the picture depends on the draws held back until now.
    held.LetGo();
    EXPECT_EQ(scene.Read(), BluePictureWith({{{0, 0, 4, 2}, kRed},
                                             {{4, 0, 8, 2}, kGreen},
                                             {{0, 2, 8, 4}, kWhite},
                                             {{0, 4, 4, 6}, kGreen},
                                             {{4, 4, 8, 6}, kRed},
                                             {{0, 6, 4, 8}, kRed},
                                             {{4, 6, 8, 8}, kGreen}}));
}

// A texture that both stages read: the vertex stage takes the box's colour from its first texel, the pixel stage
// samples it.
constexpr std::string_view kBothStagesProgram = R"(
    float4 gBox;
    float4 gColor;
    Texture2D gImage;
    Texture2D gShade;
    SamplerState gSampler;
    struct Varyings { float4 position : SV_Position; float2 uv : TEXCOORD0; float4 color : COLOR0; };
    Varyings VertexMain(float2 corner : POSITION) {
        Varyings output;
        output.position = float4(lerp(gBox.xy, gBox.zw, corner) * float2(0.25, -0.25) + float2(-1, 1), 0.5, 1);
        output.uv = corner;
        output.color = gShade.Load(int3(0, 0, 0));
        return output;
    }
    float4 PixelMain(Varyings input) : SV_Target {
        return input.color * gColor * gImage.Sample(gSampler, input.uv) * gShade.Sample(gSampler, input.uv);
    }
)";

// A layer drawn into, read by both stages, drawn into again and read again, within one submission and across several.
TEST_P(EffectBindings, ALayerDrawnIntoAndReadByBothStagesByTurnsShowsWhatWasDrawnLast) {
    // Without the flushes the layer changes between target and texture inside one submission; with
    // them each use starts a new one. The scene and the layer are made anew for each case, so
    // nothing carries over.
    for (const bool submitBetween : {false, true}) {
        Scene scene(m_device);
        scene.UseProgram(kBothStagesProgram);
        BGTextureTarget layer(m_device);
        ASSERT_TRUE(layer.Create(Scene::kSize, Scene::kSize, BGPixelFormat::R8G8B8A8Unorm));
        scene.table.RegisterExternal<BGTextureDesc>("Shade"_name);
        scene.pass.BindParameter(BGResourceSlotKind::Texture, "gShade"_name, "Shade"_name);
        // Stands in for the layer while the layer is the target. A texture cannot be read and
        // drawn into by the same draw, and white leaves the colour unchanged in both places where
        // the shader multiplies by gShade.
        const GIAutoPtrT<BGTexture> white = scene.MakeImage(1, {kWhite});
        const struct {
            uint32_t layerColor;
            Rect4f box;
        } rounds[] = {{kRed, {0, 0, 2, 8}}, {kGreen, {2, 0, 4, 8}}, {0xFFFFFF00, {4, 0, 6, 8}}, {kWhite, {6, 0, 8, 8}}};
        for (const auto& round : rounds) {
            scene.Use(BGSlot::Target(0), layer.Target());
            scene.table.AssignResource("Shade"_name, white);
            // Fills the whole layer, so nothing of the previous round's colour is left in it.
            scene.DrawBox(Scene::kWhole, round.layerColor);
            if (submitBetween)
                m_device->FlushCommands(true);

            // Binding the name again undoes the Use above, which had put the layer in the target
            // slot.
            scene.pass.Bind(BGSlot::Target(0), "Target"_name);
            scene.table.AssignResource("Shade"_name, layer.Texture());
            // The layer's colour enters twice, once from each stage, and so is squared. That is
            // why the rounds use only channels of 0 or 255, which squaring leaves alone; 128 would
            // come out near 64.
            scene.DrawBox(round.box, kWhite);
            if (submitBetween)
                m_device->FlushCommands(true);
        }
        EXPECT_EQ(
            scene.Read(),
            BluePictureWith(
                {{{0, 0, 2, 8}, kRed}, {{2, 0, 4, 8}, kGreen}, {{4, 0, 6, 8}, 0xFFFFFF00}, {{6, 0, 8, 8}, kWhite}}))
            << "submitted between: " << submitBetween;
    }
}

// Per-vertex and per-instance elements in two slots, of several formats, at offsets, with semantic indices.
constexpr std::string_view kInstancedProgram = R"(
    float4 gColor;
    struct Varyings { float4 position : SV_Position; float4 color : COLOR0; };
    Varyings VertexMain(float2 corner : POSITION, float4 paint : COLOR1, uint column : TEXCOORD2,
                        int2 rowAndHeight : TEXCOORD3) {
        Varyings output;
        float2 place = float2(column, rowAndHeight.x) + corner * float2(1, rowAndHeight.y);
        output.position = float4(place * float2(0.25, -0.25) + float2(-1, 1), 0.5, 1);
        output.color = paint * gColor;
        return output;
    }
    float4 PixelMain(Varyings input) : SV_Target { return input.color; }
)";

TEST_P(EffectBindings, PerInstanceElementsOfAVertexFormatFeedEachInstance) {
    // The layout has to agree with the vertex format below: 12 bytes, with paint at 0, column at 4
    // and the two 16-bit values at 8.
    struct Instance {
        uint32_t paint;  ///< Red in the lowest byte.
        uint32_t column;
        // Read together as one two-component element, so row has to come first and height directly
        // after it.
        int16_t row, height;
    };
    static constexpr Instance kInstances[] = {{0xFF0000FF, 1, 0, 2}, {0xFF00FF00, 3, 2, 4}, {0xFFFFFFFF, 6, 5, 3}};
    Scene scene(m_device);
    scene.UseProgram(kInstancedProgram);
    // The corner stays in slot 0 and advances with each vertex, while the other three come from
    // slot 1 and advance once per instance. Semantic and index together must match the shader's
    // inputs, so TEXCOORD with index 2 feeds TEXCOORD2.
    scene.Use<BGVertexFormatDesc>(BGSlot::VertexFormat(),
                                  {{{.semantic = "POSITION"_name, .format = BGPixelFormat::R32G32Float},
                                    {.semantic = "COLOR"_name,
                                     .semanticIndex = 1,
                                     .format = BGPixelFormat::R8G8B8A8Unorm,
                                     .inputSlot = 1,
                                     .instanceStepRate = 1},
                                    {.semantic = "TEXCOORD"_name,
                                     .semanticIndex = 2,
                                     .format = BGPixelFormat::R32Uint,
                                     .inputSlot = 1,
                                     .byteOffset = offsetof(Instance, column),
                                     .instanceStepRate = 1},
                                    {.semantic = "TEXCOORD"_name,
                                     .semanticIndex = 3,
                                     .format = BGPixelFormat::R16G16Sint,
                                     .inputSlot = 1,
                                     .byteOffset = offsetof(Instance, row),
                                     .instanceStepRate = 1}}});
    scene
        .Use<BGVertexBufferDesc>(BGSlot::VertexBuffer(1), {.byteWidth = sizeof(kInstances), .stride = sizeof(Instance)})
        .SetData(kInstances, sizeof(kInstances));
    // Three instances. A lower count would leave the later bars missing from the blue picture.
    scene.PrimInfo().instanceCount = std::size(kInstances);
    // The program has no gBox, so the box given here places nothing; white leaves each instance's
    // paint as it is.
    scene.DrawBox(Scene::kWhole, kWhite);
    // The second instance has column 3, row 2 and height 4, which gives x from 3 to 4 and y from 2
    // to 2 + 4 = 6.
    EXPECT_EQ(scene.Read(), BluePictureWith({{{1, 0, 2, 2}, kRed}, {{3, 2, 4, 6}, kGreen}, {{6, 5, 7, 8}, kWhite}}));
}

/// A seeded run of draws on `device`, each with its own box, colour, effect, two textures and sampler, some textures
/// let go of and made anew between draws; the picture it leaves.
Picture PlayRandomDraws(GIAutoPtrT<BGDeviceInterface> device, uint32_t seed) {
    // All choices come from this one generator, so two devices given the same seed play the same
    // run. A pick that depended on the device would shift all later ones and make the pictures
    // incomparable.
    std::mt19937 random(seed);
    // Gives 0 to count - 1. The count must be at least 1, as 0 - 1 would wrap round to the largest
    // value.
    const auto pick = [&](uint32_t count) { return std::uniform_int_distribution<uint32_t>(0, count - 1)(random); };
    Scene scene(device);
    scene.table.RegisterExternal<BGSamplerStateDesc>("Chosen"_name);
    scene.pass.BindParameter(BGResourceSlotKind::Sampler, "gSampler"_name, "Chosen"_name);
    scene.table.RegisterExternal<BGTextureDesc>("Image"_name);
    scene.pass.BindParameter(BGResourceSlotKind::Texture, "gImage"_name, "Image"_name);
    scene.table.RegisterExternal<BGTextureDesc>("Shade"_name);
    scene.pass.BindParameter(BGResourceSlotKind::Texture, "gShade"_name, "Shade"_name);
    // The first and last are separate effects of one program, so a run mixes effects that share a
    // layout with one that does not.
    const GIAutoPtrT<BGEffect> effects[] = {scene.UseProgram(kBoxProgram), scene.UseProgram(kBothStagesProgram),
                                            scene.UseProgram(kBoxProgram)};

    // The last three colours have an alpha below 255. Where they blend, a pixel depends on what
    // lies beneath, so draws in the wrong order can show as well.
    const uint32_t palette[] = {kRed, kGreen, kWhite, 0xFFFFFF00, 0xFF00FFFF, 0x80FF00FF, 0x40FFFFFF, 0xC0808080};
    const auto makeImage = [&] {
        const uint32_t width = 1 + pick(2);
        // One or two rows of the chosen width, so the number of texels is always a multiple of the
        // width handed to MakeImage.
        std::vector<uint32_t> texels(width * (1 + pick(2)));
        for (uint32_t& texel : texels)
            texel = palette[pick(std::size(palette))];
        return scene.MakeImage(width, texels);
    };
    std::vector<GIAutoPtrT<BGTexture>> images(4);
    for (auto& image : images)
        image = makeImage();
    // These differ only in how they treat coordinates outside the image.
    const GIAutoPtrT<BGSamplerState> samplers[] = {
        scene.MakeSampler({}), scene.MakeSampler({.addressU = BGAddressMode::Wrap, .addressV = BGAddressMode::Wrap})};

    HeldDrawThread held;
    // About one draw in four is followed by a new image, some 75 in a run. The replaced image
    // leaves the vector at once, so queued draws cannot count on the vector to keep it alive.
    for (int draw = 0; draw < 300; ++draw) {
        const uint32_t left = pick(Scene::kSize), top = pick(Scene::kSize);
        // The far edges are at least one pixel further on and never outside the picture. With a
        // size of 8 and left at 7, pick(1) gives 0 and the right edge is 8; with left at 2 it lies
        // between 3 and 8.
        const Rect4f box = {float(left), float(top), float(left + 1 + pick(Scene::kSize - left)),
                            float(top + 1 + pick(Scene::kSize - top))};
        scene.Use(BGSlot::Effect(), effects[pick(std::size(effects))]);
        // Both names may receive the same image, so one texture can be bound to two parameters in
        // a single draw.
        scene.table.AssignResource("Image"_name, images[pick(4)]);
        scene.table.AssignResource("Shade"_name, images[pick(4)]);
        scene.table.AssignResource("Chosen"_name, samplers[pick(2)]);
        scene.DrawBox(box, palette[pick(std::size(palette))]);
        // A texture let go of while draws that read it are still queued, and another made after it.
        if (pick(4) == 0)
            images[pick(4)] = makeImage();
    }
    held.LetGo();
    return scene.Read();
}

/// Direct3D 12 against the reference that Direct3D 11 draws.
using SeededEffectBindings = DeviceTest;
// Direct3D 11 is not among the values because each test draws its own reference with it.
INSTANTIATE_TEST_SUITE_P(, SeededEffectBindings, ::testing::Values(kDx12, kDx12OnDrawThread),
                         ::testing::PrintToStringParamName());

TEST_P(SeededEffectBindings, RunsOfDrawsLeaveThePictureThatDirect3D11Leaves) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        // Drawn afresh for each seed by the same function, so the device is the only difference
        // between the two pictures.
        const Picture reference = PlayRandomDraws(SelectDevice(nullptr, DeviceApiKind::D3D11), seed);
        // Blended colours may round differently on the two rasterisers.
        EXPECT_EQ(Host::CountDifferences(reference, PlayRandomDraws(m_device, seed), 2), 0) << "seed " << seed;
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
