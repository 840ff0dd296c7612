// What every back end must draw.
#include <cstring>
#include <functional>

#include "device_fixture.h"
#include "engine/draw_stage.h"
#include "engine/streamed_resource.h"
#include "engine/texture_target.h"
#include "host/loaded_module.h"
#include "shaders/common/shared_constants.h"

namespace Brivant::Graphics::Testing {
namespace {

using DeviceDrawing = DeviceTest;
// Draws boxes through the engine's device interface, reads the pixels back and compares them with
// pictures worked out by hand, once for each parameter that the fixture supplies. Most tests build
// a Scene, an 8 x 8 target that starts out blue, change its bindings or varying states, draw, and
// read once at the end. A binding stays in force until it is replaced, so the order of Use, Bind
// and DrawBox calls is part of what a test says. Colours are 0xAARRGGBB, and rectangles are left,
// top, right, bottom in pixels. The last test does without Scene and wires the resource table,
// pass and stage itself.
INSTANTIATE_ON_EVERY_API_AND_THREAD(DeviceDrawing);

// Both faces get the same operations, so the result does not depend on the box's winding.
BGDepthStateFields Stencilled(BGStencilFace face) {
    return {.stencilEnable = true, .frontFace = face, .backFace = face};
}

TEST_P(DeviceDrawing, TexturedBlendedAndStencilledOnAnOwnAndAWrappedDevice) {
    // The second round runs on a device wrapped around this native one, the first on a device that
    // the engine made itself.
    const ComPtr<IUnknown> native = CreateNativeDevice(GetParam());
    for (const auto& device : {m_device, SelectDevice(native.Get(), GetParam().kind)}) {
        Scene scene(device);
        scene.Varying().stencilReference = 5;
        scene.Use<BGDepthStateDesc>(BGSlot::DepthState(), Stencilled({.pass = BGStencilOp::Replace}));
        // With no channel written, the first box leaves just its stencil mark of 5, which the read
        // below confirms by finding the picture still blue.
        scene.Use<BGBlendStateDesc>(BGSlot::BlendState(), BGBlendStateFields::Uniform({.writeMask = kWriteNoChannels}));
        scene.DrawBox({1, 2, 7, 5}, kWhite);
        EXPECT_EQ(scene.Read(), BluePictureWith({}));

        // Added to the blue, and only where the first box marked the stencil.
        scene.Use<BGDepthStateDesc>(BGSlot::DepthState(), Stencilled({.function = BGComparison::Equal}));
        // The source is still scaled by its alpha, so the image's fourth texel, with alpha 0, adds
        // nothing and the corner {4, 4, 7, 5} stays blue.
        scene.Use<BGBlendStateDesc>(BGSlot::BlendState(),
                                    BGBlendStateFields::Uniform({.destination = BGBlendFactor::One}));
        // Stretched over 8 pixels, the 2 x 2 image changes texel at x = 4 and y = 4. The marked
        // box therefore splits there, and its upper left part becomes red plus blue, 0xFFFF00FF.
        scene.UseParameter(BGResourceSlotKind::Texture, "gImage"_name,
                           scene.MakeImage(2, {kRed, kGreen, 0xFF404000, 0x00FFFFFF}));
        scene.DrawBox(Scene::kWhole, kWhite);
        EXPECT_EQ(
            scene.Read(),
            BluePictureWith({{{1, 2, 4, 4}, 0xFFFF00FF}, {{4, 2, 7, 4}, 0xFF00FFFF}, {{1, 4, 4, 5}, 0xFF4040FF}}));
    }
}

// Red at alpha 0.5 over opaque blue gives 0.5 red and 0.5 blue, and an alpha of 0.5 * 0.5 + 1 *
// 0.5 = 0.75, or 0xBF. Half of 255 is no whole number, hence the tolerance of one.
TEST_P(DeviceDrawing, TheDefaultBlendStateBlendsColourAndAlphaBySourceAlpha) {
    Scene scene(m_device);
    scene.DrawBox(Scene::kWhole, BGColor{1, 0, 0, 0.5f});
    EXPECT_THAT(scene.Read().At(3, 3), IsWithinOneOf(0xBF800080));
}

TEST_P(DeviceDrawing, TheViewportPlacesAndTheScissorCutsAtWholePixels) {
    Scene scene(m_device);
    // The whole 8 x 8 scene shrinks into these 4 x 4 pixels, so the box {0, 4, 4, 8} is halved and
    // moved right by 4, to {4, 2, 6, 4}.
    scene.Varying().viewport = {4, 0, 8, 4};
    scene.DrawBox({0, 4, 4, 8}, kRed);
    scene.Varying().viewport = Scene::kWhole;
    // The edges are cut down to whole pixels, 0, 5, 2, 7, and not rounded: 2.99 would otherwise
    // let in column 2.
    scene.Varying().scissorRect = {0.9f, 5.5f, 2.99f, 7.2f};
    scene.DrawBox(Scene::kWhole, kGreen);
    // An empty scissor rectangle lets nothing through; it must not be taken to mean no scissor, or
    // white would cover the picture.
    scene.Varying().scissorRect = {3, 3, 3, 3};
    scene.DrawBox(Scene::kWhole, kWhite);
    EXPECT_EQ(scene.Read(), BluePictureWith({{{4, 2, 6, 4}, kRed}, {{0, 5, 2, 7}, kGreen}}));
}

/// One fixed-function state, set up on a scene, and the colour that the box drawn after it leaves at pixel (3, 3).
struct StateCase {
    const char* name;
    // Runs on a fresh scene before the case's own box and may draw boxes of its own.
    std::function<void(Scene&)> setUp;
    BGColor color;
    // Compared with a tolerance of one, because blending and filtering may round either way.
    uint32_t expected;
};

// Gives colour and alpha the same factors and operation, so one equation holds for all four
// channels of an expected value.
BGBlendStateFields Blend(BGBlendFactor source, BGBlendFactor destination, BGBlendOp operation = BGBlendOp::Add) {
    return BGBlendStateFields::Uniform({source, destination, operation, source, destination, operation});
}

/// The box at depth 0.5, drawn first in white where the case's box will lie, so that depth tests and biases have
/// something to meet.
void DrawWhiteFirst(Scene& scene) {
    // Draws with whatever is bound at the time of the call. Depth cases bind the state under test
    // after it, while the stencil cases bind the marking state before it.
    scene.DrawBox({2, 1, 6, 7}, kWhite);
}

/// A case that blends by `fields`.
std::function<void(Scene&)> Blending(BGBlendStateFields fields) {
    // The fields are captured by value, since the returned function runs long after this call has
    // ended.
    return [fields](Scene& scene) { scene.Use<BGBlendStateDesc>(BGSlot::BlendState(), fields); };
}

/// A case whose box meets the white one at its depth under `function`.
std::function<void(Scene&)> OverWhiteBy(BGComparison function) {
    return [function](Scene& scene) {
        // White must go first, under the scene's own depth state: with Equal already bound, its
        // 0.5 would fail against the cleared 1.0 and leave nothing to meet.
        DrawWhiteFirst(scene);
        scene.Use<BGDepthStateDesc>(BGSlot::DepthState(), {.depthFunction = function});
    };
}

/// A case that culls by `mode`, with the front faces winding counter-clockwise or not.
std::function<void(Scene&)> Culling(BGCullMode mode, bool frontCounterClockwise) {
    return [mode, frontCounterClockwise](Scene& scene) {
        scene.Use<BGRasterStateDesc>(
            BGSlot::RasterState(),
            {.cullMode = mode, .frontCounterClockwise = frontCounterClockwise, .scissorEnable = true});
    };
}

// Each state reaches the GPU as its description says, recorded commands (blend factor, stencil reference) included.
// The box goes over the scene's opaque blue (0, 0, 1, 1); each expected colour is worked out from the blend equation,
// the depth and stencil tests, the winding or the filter.
TEST_P(DeviceDrawing, EachFixedFunctionStateDrawsWhatItsDescriptionSays) {
    using enum BGBlendFactor;
    // Chosen so that each operation gives another result against blue. The minimum, for example,
    // is (0, 0, 0.75, 0.5), or 0x800000BF, and the maximum (0.5, 0.25, 1, 1), or 0xFF8040FF.
    const BGColor half = {0.5f, 0.25f, 0.75f, 0.5f};
    const StateCase cases[] = {
        // (0.5, 0.25, 0.75, 0.5) + (0, 0, 1, 1), each channel clamped.
        {"one plus one", Blending(Blend(One, One)), half, 0xFF8040FF},
        // Source times the factor (0.5, 0.25, 0.5, 0.5) plus blue times its inverse.
        {"blend factor",
         [](Scene& scene) {
             scene.Use<BGBlendStateDesc>(BGSlot::BlendState(), Blend(BlendFactor, InverseBlendFactor));
             // The factor is a varying state and not part of the blend description, so it has to
             // reach the GPU as a command of its own. The source gives (0.5, 0.25, 0, 0.5) and the
             // blue (0, 0, 0.5, 0.5), together 0xFF804080.
             scene.Varying().blendFactor = {0.5f, 0.25f, 0.5f, 0.5f};
         },
         {1, 1, 0, 1},
         0xFF804080},
        // Blue less the source: (0, 0, 0.25, 0.5).
        {"reverse subtract", Blending(Blend(One, One, BGBlendOp::ReverseSubtract)), half, 0x80000040},
        // The source less blue: (0.5, 0.25, 0, 0).
        {"subtract", Blending(Blend(One, One, BGBlendOp::Subtract)), half, 0x00804000},
        {"minimum", Blending(Blend(One, One, BGBlendOp::Minimum)), half, 0x800000BF},
        {"maximum", Blending(Blend(One, One, BGBlendOp::Maximum)), half, 0xFF8040FF},
        // Red and alpha written, green and blue kept.
        {"write mask",
         Blending(BGBlendStateFields::Uniform({.blendEnable = false, .writeMask = 0x9})),
         {1, 1, 0, 0.5f},
         0x80FF00FF},
        // Depth 0.5 is not greater than the cleared 1.0.
        {"depth greater",
         [](Scene& scene) {
             scene.Use<BGDepthStateDesc>(BGSlot::DepthState(), {.depthFunction = BGComparison::Greater});
         },
         {1, 0, 0, 1},
         kBlue},
        // Over the white box at the same depth: equal passes, less does not, unless biased toward the eye.
        {"depth equal", OverWhiteBy(BGComparison::Equal), {1, 0, 0, 1}, kRed},
        {"depth less", OverWhiteBy(BGComparison::Less), {1, 0, 0, 1}, kWhite},
        {"bias toward the eye",
         [](Scene& scene) {
             DrawWhiteFirst(scene);
             scene.Use<BGDepthStateDesc>(BGSlot::DepthState(), {.depthFunction = BGComparison::Less});
             // The negative bias brings the box's depth below the white one's 0.5, so that Less
             // passes. Bound before the white box, it would move both alike and the test would
             // fail.
             scene.Use<BGRasterStateDesc>(BGSlot::RasterState(), {.depthBias = -1000.7, .scissorEnable = true});
         },
         {1, 0, 0, 1},
         kRed},
        {"bias away",
         [](Scene& scene) {
             DrawWhiteFirst(scene);
             // LessEqual would pass at equal depths, so white survives just because the bias
             // pushes the red box behind it.
             scene.Use<BGDepthStateDesc>(BGSlot::DepthState(), {.depthFunction = BGComparison::LessEqual});
             scene.Use<BGRasterStateDesc>(BGSlot::RasterState(), {.depthBias = 1000.7, .scissorEnable = true});
         },
         {1, 0, 0, 1},
         kWhite},
        // The stencil, marked 6 by an invisible first box, passes where not equal to 5 and fails where equal to 5.
        {"stencil not equal",
         [](Scene& scene) {
             scene.Varying().stencilReference = 6;
             scene.Use<BGDepthStateDesc>(BGSlot::DepthState(), Stencilled({.pass = BGStencilOp::Replace}));
             scene.Use<BGBlendStateDesc>(BGSlot::BlendState(), BGBlendStateFields::Uniform({.writeMask = 0}));
             DrawWhiteFirst(scene);
             // Colour writes must come back on before the case's box, or a passing stencil test
             // would show nothing.
             scene.Use<BGBlendStateDesc>(BGSlot::BlendState(), {});
             // The reference serves both as the value that Replace writes and as the value that
             // later tests compare with, so it changes after the marking box.
             scene.Varying().stencilReference = 5;
             scene.Use<BGDepthStateDesc>(BGSlot::DepthState(), Stencilled({.function = BGComparison::NotEqual}));
         },
         {1, 0, 0, 1},
         kRed},
        {"stencil increment then equal",
         [](Scene& scene) {
             scene.Varying().stencilReference = 6;
             scene.Use<BGDepthStateDesc>(BGSlot::DepthState(), Stencilled({.pass = BGStencilOp::Replace}));
             scene.Use<BGBlendStateDesc>(BGSlot::BlendState(), BGBlendStateFields::Uniform({.writeMask = 0}));
             DrawWhiteFirst(scene);
             // A second invisible box over the same pixels raises the mark from 6 to 7, the value
             // that Equal then asks for. Without the increment the test would meet 6 and leave the
             // box blue.
             scene.Use<BGDepthStateDesc>(BGSlot::DepthState(), Stencilled({.pass = BGStencilOp::IncrementClamp}));
             scene.DrawBox({2, 1, 6, 7}, kWhite);
             scene.Use<BGBlendStateDesc>(BGSlot::BlendState(), {});
             scene.Varying().stencilReference = 7;
             scene.Use<BGDepthStateDesc>(BGSlot::DepthState(), Stencilled({.function = BGComparison::Equal}));
         },
         {1, 0, 0, 1},
         kRed},
        // The box's corners run clockwise on the screen.
        {"cull front of clockwise", Culling(BGCullMode::Front, false), {1, 0, 0, 1}, kBlue},
        {"cull back of clockwise", Culling(BGCullMode::Back, false), {1, 0, 0, 1}, kRed},
        {"cull back of counter-clockwise", Culling(BGCullMode::Back, true), {1, 0, 0, 1}, kBlue},
        // Red and green texels over the box's four columns: column 3 lies a quarter of the way from the red texel's
        // centre to the green one's, so that a linear filter gives (0.75, 0.25, 0) and a point filter red.
        {"point filter",
         [](Scene& scene) {
             scene.UseParameter(BGResourceSlotKind::Texture, "gImage"_name, scene.MakeImage(2, {kRed, kGreen}));
         },
         {1, 1, 1, 1},
         kRed},
        {"linear filter",
         [](Scene& scene) {
             // Pixel 3 has its centre 1.5 pixels into a box 4 wide, at u = 0.375, a quarter of the
             // way between the texel centres 0.25 and 0.75. The result is 0.75 red and 0.25 green,
             // 0xFFBF4000.
             scene.UseParameter(BGResourceSlotKind::Texture, "gImage"_name, scene.MakeImage(2, {kRed, kGreen}));
             scene.UseParameter(BGResourceSlotKind::Sampler, "gSampler"_name,
                                scene.MakeSampler({.minFilter = BGFilter::Linear, .magFilter = BGFilter::Linear}));
         },
         {1, 1, 1, 1},
         0xFFBF4000},
    };
    for (const StateCase& state : cases) {
        SCOPED_TRACE(state.name);
        // A new scene for each case keeps its states, depth and stencil from reaching the next.
        Scene scene(m_device);
        state.setUp(scene);
        scene.DrawBox({2, 1, 6, 7}, state.color);
        const Picture picture = scene.Read();
        EXPECT_THAT(picture.At(3, 3), IsWithinOneOf(state.expected));
        // This pixel lies just left of the box, which starts at x = 2, so a state that let drawing
        // spill over would show here.
        EXPECT_EQ(picture.At(1, 3), kBlue);
    }
}

TEST_P(DeviceDrawing, ADepthClearLeavesTheStencilAndACopyCarriesBoth) {
    Scene scene(m_device);
    auto* depth = scene.table.Get<BGZBuffer>("Depth"_name);
    // Depth 0.25 lies in front of the boxes' 0.5, and the stencil value 9 is what has to survive
    // until the end.
    m_device->ClearZBuffer(depth, 0.25f, 9, BGClearFlag::Depth | BGClearFlag::Stencil);
    scene.DrawBox(Scene::kWhole, kRed);  // At depth 0.5: hidden.
    // The flags name depth alone, so the 1 passed for the stencil must be ignored.
    m_device->ClearZBuffer(depth, 0.75f, 1, BGClearFlag::Depth);

    GIAutoPtrT<BGZBuffer> copy;
    ASSERT_TRUE(m_device->CreateZBuffer(depth->Desc(), copy));
    // Both parts start from values with which the last box would fail, depth 0 and stencil 0, so
    // that green can appear just where the copy brought 0.75 and 9.
    m_device->ClearZBuffer(copy, 0.0f, 0, BGClearFlag::Depth | BGClearFlag::Stencil);
    EXPECT_TRUE(m_device->CopyTexture(copy, kWholeResource, depth, kWholeResource));
    scene.Use(BGSlot::ZBuffer(), copy);
    scene.Use<BGDepthStateDesc>(BGSlot::DepthState(), Stencilled({.function = BGComparison::Equal}));
    scene.Varying().stencilReference = 9;
    scene.DrawBox({0, 0, 2, 2}, kGreen);
    EXPECT_EQ(scene.Read(), BluePictureWith({{{0, 0, 2, 2}, kGreen}}));
}

TEST_P(DeviceDrawing, ADepthBufferWithoutAColourTargetIsBoundAndWritten) {
    Scene scene(m_device);
    scene.pass.Bind(BGSlot::Target(0), nullptr);
    scene.DrawBox({0, 0, 4, 8}, kRed);  // Depth 0.5 on the left half, and no colour anywhere.
    scene.pass.Bind(BGSlot::Target(0), "Target"_name);
    // Less rejects the green box where the earlier one stored the same depth 0.5, and passes on
    // the right half, where the depth is still 1.0.
    scene.Use<BGDepthStateDesc>(BGSlot::DepthState(), {.depthFunction = BGComparison::Less});
    scene.DrawBox(Scene::kWhole, kGreen);
    EXPECT_EQ(scene.Read(), BluePictureWith({{{4, 0, 8, 8}, kGreen}}));
}

TEST_P(DeviceDrawing, IndexedAndInstancedDrawsStartWhereTheyAreTold) {
    // The shift is in pixels and is added before the conversion, which maps pixel 0 to -1 and
    // pixel 8 to 1 and turns y over.
    constexpr std::string_view kShiftedBoxes = R"(
        float4 gBox, gColor;
        float4 VertexMain(float2 corner : POSITION, float shift : TEXCOORD3) : SV_Position {
            float2 pixel = lerp(gBox.xy, gBox.zw, corner) + float2(shift, 0);
            return float4(pixel * float2(0.25, -0.25) + float2(-1, 1), 0.5, 1);
        }
        float4 PixelMain() : SV_Target { return gColor; }
    )";
    constexpr float kShifts[] = {0, 3, 6};
    // The first two entries are there to be skipped. If the start index were ignored, the strip
    // would be 0, 0, 0, 1, whose triangles have no area, and nothing would be drawn.
    constexpr uint16_t kShortIndices[] = {0, 0, 0, 1, 2, 3};
    constexpr uint32_t kLongIndices[] = {0, 0, 0, 1, 2, 3};

    Scene scene(m_device);
    scene.UseProgram(kShiftedBoxes);
    // The shift comes from vertex buffer slot 2 and advances per instance, unlike the corners,
    // which advance per vertex.
    scene.Use<BGVertexFormatDesc>(BGSlot::VertexFormat(), {{{"POSITION"_name, 0, BGPixelFormat::R32G32Float},
                                                            {"TEXCOORD"_name, 3, BGPixelFormat::R32Float, 2, 0, 1}}});
    scene.Use<BGVertexBufferDesc>(BGSlot::VertexBuffer(2), {sizeof(kShifts), 4}).SetData(kShifts, sizeof(kShifts));
    // A reference, so the changes below apply to the draws that follow them and the fields not
    // touched keep their values.
    BGPrimInfo& draw = scene.PrimInfo();

    draw.instanceCount = 2;
    // Starting at instance 1 skips the shift 0, so the two boxes land at x = 3 and x = 6.
    draw.startInstance = 1;
    scene.DrawBox({0, 0, 1, 1}, kRed);

    draw.indexCount = 4;
    draw.startIndex = 2;
    scene.Use<BGIndexBufferDesc>(BGSlot::IndexBuffer(), {sizeof(kShortIndices), 2})
        .SetData(kShortIndices, sizeof(kShortIndices));
    scene.DrawBox({0, 2, 1, 3}, kGreen);

    // An instance count of 0 means a plain draw, which takes the first shift, 0, while the index
    // count of 4 and the start index of 2 stay in force.
    draw.instanceCount = draw.startInstance = 0;
    scene.Use<BGIndexBufferDesc>(BGSlot::IndexBuffer(), {sizeof(kLongIndices), 4})
        .SetData(kLongIndices, sizeof(kLongIndices));
    scene.DrawBox({0, 4, 2, 6}, kWhite);

    EXPECT_EQ(scene.Read(), BluePictureWith({{{3, 0, 4, 1}, kRed},
                                             {{6, 0, 7, 1}, kRed},
                                             {{3, 2, 4, 3}, kGreen},
                                             {{6, 2, 7, 3}, kGreen},
                                             {{0, 4, 2, 6}, kWhite}}));
    // Given nothing but an effect, the device reports that there is nothing to draw.
    EXPECT_EQ(m_device->Draw(nullptr, scene.pass.CurrentEffect(), nullptr), BGDrawResult::NothingToDraw);
}

TEST_P(DeviceDrawing, ARangeMappedWithoutOverwritingLandsAtItsOffset) {
    constexpr float kLeftHalf[] = {0, 0, 0.5f, 0, 0, 1, 0.5f, 1};
    constexpr float kRightHalf[] = {0.5f, 0, 1, 0, 0.5f, 1, 1, 1};
    Scene scene(m_device);
    // 64 bytes at a stride of 8 hold eight corners: four for the left half and, from byte 32, four
    // for the right.
    const BGVertexBufferDesc desc({64, 8, BGUsage::Dynamic, BGCpuAccess::Write});
    GIAutoPtrT<BGVertexBuffer> written, sharing;
    ASSERT_TRUE(m_device->CreateVertexBuffer(&desc, written));
    // Passing the first buffer makes the second share its storage, so what is written through one
    // is drawn through the other.
    ASSERT_TRUE(m_device->CreateVertexBuffer(&desc, sharing, written));

    const auto write = [&](BGMapKind kind, uint32_t offset, const float* corners) {
        const BGMappedResource mapped = m_device->MapResource(written, -1, kind, offset, 32);
        // A failed ASSERT leaves just this lambda, not the test, but it does keep the copy from
        // writing through a null pointer.
        ASSERT_TRUE(mapped);
        std::memcpy(mapped.data, corners, 32);
        m_device->UnmapResource(written, -1);
    };
    write(BGMapKind::WriteDiscard, 0, kLeftHalf);
    // Unlike a discard, this keeps the left half written before it; the offset puts the new
    // corners at byte 32.
    write(BGMapKind::WriteNoOverwrite, 32, kRightHalf);
    // The storage must live on through the buffer that shares it, although its first owner is gone
    // before any draw.
    written = nullptr;

    scene.Use(BGSlot::VertexBuffer(0), sharing);
    scene.DrawBox({0, 0, 8, 2}, kRed);
    // Vertex 4 is byte 32, the start of the right half's corners.
    scene.PrimInfo().startVertex = 4;
    scene.DrawBox({0, 0, 8, 4}, kGreen);
    EXPECT_EQ(scene.Read(), BluePictureWith({{{0, 0, 4, 2}, kRed}, {{4, 0, 8, 4}, kGreen}}));
}

// Dynamic buffers mapped whole (a count of 0) more than once in one submission: each draw sees the contents of its
// time, for vertices and for indices alike.
TEST_P(DeviceDrawing, VertexAndIndexBuffersMappedWholeGiveEachDrawTheContentsOfItsTime) {
    constexpr float kLeft[] = {0, 0, 0.5f, 0, 0, 1, 0.5f, 1};
    constexpr float kRight[] = {0.5f, 0, 1, 0, 0.5f, 1, 1, 1};
    Scene scene(m_device);
    const BGVertexBufferDesc desc({32, 8, BGUsage::Dynamic, BGCpuAccess::Write});
    GIAutoPtrT<BGVertexBuffer> corners;
    ASSERT_TRUE(m_device->CreateVertexBuffer(&desc, corners));
    const BGIndexBufferDesc indexDesc({8, 2, BGUsage::Dynamic, BGCpuAccess::Write});
    GIAutoPtrT<BGIndexBuffer> indices;
    ASSERT_TRUE(m_device->CreateIndexBuffer(&indexDesc, indices));
    const auto write = [&](BGDeviceResource* buffer, const void* data, size_t size) {
        const BGMappedResource mapped = m_device->MapResource(buffer, -1, BGMapKind::WriteDiscard, 0, 0);
        ASSERT_TRUE(mapped);
        std::memcpy(mapped.data, data, size);
        m_device->UnmapResource(buffer, -1);
    };
    // Both buffers are bound once, so the draws must pick up new contents without being bound
    // again.
    scene.Use(BGSlot::VertexBuffer(0), corners);
    scene.Use(BGSlot::IndexBuffer(), indices);
    scene.PrimInfo().indexCount = 4;
    constexpr uint16_t kForward[] = {0, 1, 2, 3};
    // These indices form triangles without area, so the last draw must leave no white. Were this
    // write to reach the earlier draws too, red and green would vanish as well.
    constexpr uint16_t kTopOnly[] = {0, 1, 0, 1};
    write(corners, kLeft, sizeof kLeft);
    write(indices, kForward, sizeof kForward);
    scene.DrawBox({0, 0, 8, 4}, kRed);
    // Comes after the red draw was issued, which must still use the left corners; green takes the
    // right ones with the indices unchanged.
    write(corners, kRight, sizeof kRight);
    scene.DrawBox({0, 4, 8, 8}, kGreen);
    write(indices, kTopOnly, sizeof kTopOnly);
    scene.DrawBox({0, 0, 8, 8}, kWhite);
    EXPECT_EQ(scene.Read(), BluePictureWith({{{0, 0, 4, 4}, kRed}, {{4, 4, 8, 8}, kGreen}}));
}

// A draw that the draw thread records late still samples as its own sampler says, though the sampler has gone by then
// and a new one of other settings has been made in its place.
TEST_P(DeviceDrawing, ADrawSamplesWithItsSamplerAfterTheSamplerHasGone) {
    Scene scene(m_device);
    scene.UseParameter(BGResourceSlotKind::Texture, "gImage"_name, scene.MakeImage(2, {kRed, kGreen}));
    const auto makeSampler = [&](BGFilter filter) {
        return scene.MakeSampler({.minFilter = filter, .magFilter = filter});
    };
    // Made while nothing is held, so that a sampler other than the first is ready to take its
    // place in the table.
    const GIAutoPtrT<BGSamplerState> later = makeSampler(BGFilter::Point);
    GIAutoPtrT<BGSamplerState> nearest = makeSampler(BGFilter::Point);
    scene.table.RegisterExternal<BGSamplerStateDesc>("Chosen"_name);
    scene.pass.BindParameter(BGResourceSlotKind::Sampler, "gSampler"_name, "Chosen"_name);

    // The draw thread, when it runs, waits until the host's thread has done all of this.
    HeldDrawThread held;
    scene.table.AssignResource("Chosen"_name, nearest);
    scene.DrawBox(Scene::kWhole, kWhite);
    // The table must let go of the first sampler before the test drops its own reference, or the
    // sampler would live on there.
    scene.table.AssignResource("Chosen"_name, later);
    nearest = nullptr;
    // A box without area changes no pixel, but it makes the pass draw with the newly assigned
    // sampler.
    scene.DrawBox({0, 0, 0, 0}, kWhite);
    // A linear filter is what would show a mix-up: the texel centres lie at x = 2 and x = 6, so
    // columns 2 to 5 would blend red with green.
    const GIAutoPtrT<BGSamplerState> filtering = makeSampler(BGFilter::Linear);
    held.LetGo();

    // The nearest texel of two: the left half red, the right half green, nothing in between.
    EXPECT_EQ(scene.Read(), BluePictureWith({{{0, 0, 4, 8}, kRed}, {{4, 0, 8, 8}, kGreen}}));
}

TEST_P(DeviceDrawing, ATargetIsDrawnIntoAndThenSampled) {
    Scene scene(m_device);
    BGTextureTarget layer(m_device);
    // The layer has the scene's own size, so the depth buffer that stays bound fits it.
    ASSERT_TRUE(layer.Create(Scene::kSize, Scene::kSize, BGPixelFormat::R8G8B8A8Unorm));
    m_device->ClearTarget(layer.Target(), ToColor(kGreen));
    scene.Use(BGSlot::Target(0), layer.Target());
    scene.DrawBox({0, 0, 4, 8}, kRed);

    // The scene's target takes the layer's place before the layer is sampled, because Direct3D
    // does not let a texture be output and shader input at once.
    scene.pass.Bind(BGSlot::Target(0), "Target"_name);
    scene.UseParameter(BGResourceSlotKind::Texture, "gImage"_name, layer.Texture());
    // The image spans the box and not the screen, so the layer's halves meet in the box's middle,
    // at x = 4.
    scene.DrawBox({2, 2, 6, 6}, kWhite);
    EXPECT_EQ(scene.Read(), BluePictureWith({{{2, 2, 4, 6}, kRed}, {{4, 2, 6, 6}, kGreen}}));
}

TEST_P(DeviceDrawing, ASwapChainPresentsAndResizes) {
    // Declared first and so destroyed last, after the swap chain that presents to it.
    const TestWindow window;
    Scene scene(m_device);
    // The depth buffer keeps the scene's size and would not match the chain once that is resized.
    scene.pass.Bind(BGSlot::ZBuffer(), nullptr);
    BGTargetDesc desc({.window = window.Handle(), .width = 8, .height = 8, .bufferCount = 2});
    GIAutoPtrT<BGTarget> swapChain;
    ASSERT_TRUE(m_device->CreateTarget(&desc, swapChain));
    EXPECT_EQ(swapChain->Backend()->GetTargetType(), GITargetType::SwapChain);
    scene.Use(BGSlot::Target(0), swapChain);

    // The same size, then larger, then smaller.
    for (const uint32_t size : {8u, 24u, 12u}) {
        desc.width = desc.height = size;
        ASSERT_TRUE(m_device->ResizeSwapChain(&desc, swapChain));
        EXPECT_EQ(swapChain->Desc()->width, size);
        // Three frames on two buffers, so that one buffer comes round again; a new colour each
        // time would expose a stale picture.
        for (const uint32_t color : {kRed, kGreen, kWhite}) {
            m_device->ClearTarget(swapChain, ToColor(kBlue));
            scene.DrawBox({0, 0, 3, 2}, color);
            const Picture picture = ReadPixels(swapChain, size, size);
            // The viewport stays at the scene's 8 x 8 pixels whatever the chain's size, so the box
            // covers 3 * 2 = 6 pixels. At size 24 that leaves 576 - 6 = 570 blue ones.
            EXPECT_EQ(picture.Count(color), 6);
            EXPECT_EQ(picture.Count(kBlue), int(size * size) - 6);
            EXPECT_EQ(m_device->Present(swapChain, 0, 0), BGDeviceStatus::Ok);
        }
    }
    // A target without a window can be presented too and reports success.
    EXPECT_EQ(m_device->Present(scene.table.Get<BGTarget>("Target"_name), 0, 0), BGDeviceStatus::Ok);
    EXPECT_EQ(m_device->GetDeviceStatus(), BGDeviceStatus::Ok);
    m_device->Finish();
}

/// The road of the 2D renderers: everything registered by name, and the module's own highlighted-dot programs, which
/// draw one 3 x 3 quad for each record of a data texture.
TEST_P(DeviceDrawing, AStageDrawsInstancedQuadsFromADataTextureWithTheModulesPrograms) {
    // One record is 24 bytes, which is two texels of the 12-byte format below; the last member
    // fills up the second texel. The colours travel as raw bits in float channels, so the layout
    // must stay as it is.
    struct GlowDot {
        float x, y;
        uint32_t key, color, glowColor, unused;
    };
    static constexpr int32_t kIds[] = {0, 1, 2, 3};
    const Host::LoadedModule module;
    // Declared before the table, which is given its address, so that it is destroyed after it.
    VX_EffectGenerator generator(m_device, module.Handle());
    BGResourceTable table({m_device, &generator});

    // The effect names shaders that are registered just after it, so names need not resolve until
    // UpdateAll.
    table.Register("Effect"_name, MakeRef<BGLinkedEffectDesc>("Effect"_name, "VS"_name, "PS"_name));
    table.Register("VS"_name, MakeRef<BGVertexShaderDesc>("VS"_name, "glowdot0vs"_name));
    table.Register("PS"_name, MakeRef<BGPixelShaderDesc>("PS"_name, "glowdot0ps"_name));
    table.Register<BGVertexFormatDesc>("Format"_name, {{{"TEXCOORD"_name, 0, BGPixelFormat::R32Sint, 0, 0, 0},
                                                        {"TEXCOORD"_name, 1, BGPixelFormat::R32Sint, 1, 0, 1}}});
    table.Register<BGVertexBufferDesc>("Ids"_name, {sizeof(kIds), 4, BGUsage::Immutable});
    // An immutable buffer must have its contents when it is created, so the data is set before
    // UpdateAll.
    table.Find("Ids"_name)->SetData(kIds, sizeof(kIds));
    table.Register<BGTextureDesc>("Records"_name, {.format = BGPixelFormat::R32G32B32Float,
                                                   .width = Shaders::kDataTextureWidth,
                                                   .height = 2,
                                                   .depth = 1,
                                                   .rowPitch = 12 * Shaders::kDataTextureWidth,
                                                   .usage = BGUsage::Dynamic,
                                                   .cpuAccess = BGCpuAccess::Write});
    table.Register<BGConstBufferDesc>("Screen"_name, {{{"gInvScreenSize"_name, GIType::kFloat2}}});
    table.Register<BGTargetDesc>("Target"_name, {.width = 8, .height = 8});
    table.Register<BGRasterStateDesc>("Raster"_name, {});
    // The pass binds no depth buffer, so the depth test is switched off.
    table.Register<BGDepthStateDesc>("NoDepth"_name, {.depthEnable = false});
    table.Register<BGPrimInfoDesc>("Quads"_name, {BGTopology::TriangleStrip});
    table.Register("Varying"_name, MakeRef<BGVaringStatesDesc>());
    ASSERT_TRUE(table.UpdateAll());

    const auto pass = MakeRef<BGGraphicsDrawPass>("Dots"_name, m_device);
    // The same ids are bound twice: slot 0 advances per vertex and numbers a quad's corners, slot
    // 1 advances per instance and numbers the records.
    for (const auto& [slot, entry] : {std::pair{BGSlot::Effect(), "Effect"_name},
                                      {BGSlot::VertexFormat(), "Format"_name},
                                      {BGSlot::VertexBuffer(0), "Ids"_name},
                                      {BGSlot::VertexBuffer(1), "Ids"_name},
                                      {BGSlot::Target(0), "Target"_name},
                                      {BGSlot::RasterState(), "Raster"_name},
                                      {BGSlot::DepthState(), "NoDepth"_name},
                                      {BGSlot::PrimInfo(), "Quads"_name},
                                      {BGSlot::VaringStates(), "Varying"_name}})
        pass->Bind(slot, entry);
    pass->BindParameter(BGResourceSlotKind::Texture, "gGlowDotTex"_name, "Records"_name);
    pass->BindConstants("Screen"_name);
    BGDrawStage stage("Stage"_name);
    stage.AddPass(pass, true);
    stage.ResetPasses(table);

    // Two uploads: the second must not lose the first record.
    BGTransientTexture records(table.Get<BGTexture>("Records"_name));
    for (const GlowDot& dot : {GlowDot{1, 6, 0, kRed, kGreen, 0}, GlowDot{5, 2, 0, kWhite, kRed, 0}}) {
        ASSERT_TRUE(records.Map());
        // The room that Append hands out lies in mapped memory, so the record is written between
        // Map and Unmap.
        records.Append<GlowDot>(1)[0] = dot;
        records.Unmap();
        ASSERT_TRUE(records.UploadRange());
        // Closes the round once its upload has succeeded, so that the second record goes after the
        // first.
        records.MarkUploaded();
    }
    // One over the target's side: 1 / 8 = 0.125.
    table.Get<BGConstantBuffer>("Screen"_name)->Set("gInvScreenSize"_name, std::array{0.125f, 0.125f});
    auto& varying = *table.Get<BGVaringStates>("Varying"_name);
    varying.viewport = varying.scissorRect = Scene::kWhole;
    // Four corners make a strip of two triangles, one quad, and the two instances match the two
    // records uploaded.
    table.Get<BGPrimInfo>("Quads"_name)->vertexCount = 4;
    table.Get<BGPrimInfo>("Quads"_name)->instanceCount = 2;
    auto* target = table.Get<BGTarget>("Target"_name);
    m_device->ClearTarget(target, ToColor(kBlue));
    stage.DrawAll(nullptr);
    // A dot's y counts upward, so (1, 6) lies in row 7 - 6 = 1 from the top. Its 3 x 3 quad covers
    // {0, 0, 3, 3}, with the dot's colour in the middle pixel and the glow colour around it.
    EXPECT_EQ(
        ReadPixels(target, 8, 8),
        BluePictureWith({{{0, 0, 3, 3}, kGreen}, {{1, 1, 2, 2}, kRed}, {{4, 4, 7, 7}, kRed}, {{5, 5, 6, 6}, kWhite}}));
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
