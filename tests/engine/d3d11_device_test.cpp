// What only the Direct3D 11 back end does.

#include <d3d11shader.h>
#include <d3dcompiler.h>

#include "device_fixture.h"
#include "engine/d3d/translation.h"
#include "engine/d3d11/buffers.h"
#include "engine/d3d11/input_layout.h"
#include "engine/d3d11/targets.h"
#include "engine/d3d11/textures.h"
#include "host/allocation_counter.h"

namespace Brivant::Graphics::Testing {
namespace {

using ::testing::ElementsAre;
using D3D11Device = D3D11Test;

// Callers name only the description type, and the object's type follows from the argument. The two
// have to match, because GetDesc writes exactly one kind of structure.
template <typename Desc, typename Native>
Desc DescOf(Native* native) {
    Desc desc{};
    native->GetDesc(&desc);
    return desc;
}

// A skipped upload leaves no trace, so the test makes one: it overwrites the constant buffer
// through the native context and then draws the same red again. Green shows that the bytes were
// left alone, whereas red would show an upload.
TEST_F(D3D11Device, UnchangedConstantsAreNotUploadedAgain) {
    Scene scene(m_device);
    scene.DrawBox(Scene::kWhole, kRed);

    // Behind the effect's back: any upload would put the red back.
    ComPtr<ID3D11Buffer> pixelConstants;
    m_context->PSGetConstantBuffers(0, 1, &pixelConstants);
    // With a null box, UpdateSubresource copies as many bytes as the buffer holds, so the source
    // must not be shorter than the buffer. Two colours provide 32 bytes.
    const BGColor forged[] = {ToColor(kGreen), ToColor(kGreen)};
    m_context->UpdateSubresource(pixelConstants.Get(), 0, nullptr, forged, 0, 0);
    scene.DrawBox(Scene::kWhole, kRed);
    EXPECT_EQ(scene.Read().At(0, 0), kGreen);

    scene.UseProgram(kBoxProgram);
    scene.DrawBox(Scene::kWhole, kRed);
    EXPECT_EQ(scene.Read().At(0, 0), kGreen) << "an effect of the same layout shares the buffer";

    // A changed value has to get through. Without this step, a device that uploaded nothing after
    // its first draw would pass the checks above.
    scene.DrawBox(Scene::kWhole, kWhite);
    EXPECT_EQ(scene.Read().At(0, 0), kWhite);
}

// The first draw stays outside the count because it may set up what later runs reuse. After it,
// the pass runs with a new colour each time, so the constants change in each round and still
// nothing may be allocated. The readback comes after the counter's scope, where it is free to
// allocate.
TEST_F(D3D11Device, APassAllocatesNothingAfterItsFirstDraw) {
    Scene scene(m_device);
    scene.DrawBox(Scene::kWhole, kRed);
    GIParameter* color = scene.table.Get<BGConstantBuffer>("Constants"_name)->FindParameter("gColor"_name);
    {
        const Host::AllocationCounter allocations;
        for (const uint32_t argb : {kWhite, kBlue, kGreen}) {
            color->Set(ToColor(argb));
            scene.pass.Run(nullptr);
        }
        EXPECT_EQ(allocations.Count(), 0u);
    }
    EXPECT_EQ(scene.Read().At(0, 0), kGreen);
}

TEST_F(D3D11Device, APassLeavesTheContextAsItFoundIt) {
    Scene scene(m_device);
    GIAutoPtrT<BGBlendState> blend;
    ASSERT_TRUE(
        m_device->CreateBlendState(MakeRef<BGBlendStateDesc>(BGBlendStateFields::Uniform({.writeMask = 1})), blend));
    const BGColor factor = {0.25f, 0.5f, 0.75f, 1.0f};
    const Rect4f viewport = {10, 20, 110, 220};
    const Rect4f scissor = {1, 2, 3, 4};
    // The four factors differ from one another, and the mask differs from the 0 set after the
    // push, so a part that the pop failed to bring back would show.
    m_device->SetBlendState(blend, factor, 0xF);
    m_device->SetDepthState(nullptr, 77);
    m_device->SetViewport(&viewport);
    m_device->SetScissorRect(&scissor);

    m_device->PushBlendState();
    m_device->SetBlendState(nullptr, {}, 0);
    scene.DrawBox(Scene::kWhole, kRed);
    m_device->PopBlendState();
    m_device->PopBlendState();  // Unpaired.
    // For both setters an empty rectangle and a null pointer change nothing: the viewport and
    // scissor set before the draw must still be there at the end. The empty one is declared in the
    // loop header so that its address stays valid for the whole loop.
    for (const Rect4f empty; const Rect4f* unset : {&empty, static_cast<const Rect4f*>(nullptr)}) {
        m_device->SetViewport(unset);
        m_device->SetScissorRect(unset);
    }

    ComPtr<ID3D11BlendState> boundBlend;
    BGColor boundFactor;
    UINT mask = 0;
    m_context->OMGetBlendState(&boundBlend, boundFactor.data(), &mask);
    EXPECT_EQ(boundBlend.Get(), BackendAs<GIBlendStateD3D11>(blend)->Native());
    EXPECT_EQ(boundFactor, factor);
    EXPECT_EQ(mask, 0xFu);

    ComPtr<ID3D11DepthStencilState> boundDepth;
    ComPtr<ID3D11RasterizerState> boundRaster;
    ComPtr<ID3D11ShaderResourceView> boundImage;
    UINT reference = 0;
    m_context->OMGetDepthStencilState(&boundDepth, &reference);
    m_context->RSGetState(&boundRaster);
    m_context->PSGetShaderResources(0, 1, &boundImage);
    // Image slot 0 must be empty once the pass is over, because Direct3D 11 does not let a texture
    // be read and written as a target at the same time.
    EXPECT_FALSE(boundDepth || boundRaster || boundImage);
    EXPECT_EQ(reference, 1u) << "a null depth state has reference 1";
    EXPECT_EQ(m_device->GetViewport(), viewport);
    EXPECT_EQ(m_device->GetScissorRect(), scissor);
}

// Render targets and read-write buffers share one row of output slots in Direct3D 11. With two
// targets, the first of them null, the buffer lands in slot 2, which is why both queries start at
// 2.
TEST_F(D3D11Device, BuffersFollowTheTargetsAndBothAreSavedAndRestored) {
    Scene scene(m_device);
    GIAutoPtrT<BGRWBuffer> buffer;
    const BGRWBufferDesc desc({.byteWidth = 16, .stride = 4, .flags = BGResourceFlag::Structured});
    ASSERT_TRUE(m_device->CreateRWBuffer(&desc, buffer));
    BGTarget* const targets[] = {nullptr, scene.table.Get<BGTarget>("Target"_name)};
    BGRWBuffer* const buffers[] = {buffer};
    auto* depth = scene.table.Get<BGZBuffer>("Depth"_name);

    // These are raw pointers because the query fills a plain array. It adds a reference to each
    // view it returns, so the one entry that is not null is released by hand further down.
    ID3D11RenderTargetView* renderViews[2] = {};
    ComPtr<ID3D11DepthStencilView> depthView;
    ComPtr<ID3D11UnorderedAccessView> accessView;
    m_device->SetTargets(targets, depth, buffers);
    m_device->SaveTargets();
    // Everything is unbound and checked between the save and the restore, so the later checks
    // cannot pass on bindings that were simply never removed.
    m_device->SetTargets({}, nullptr);
    m_context->OMGetRenderTargetsAndUnorderedAccessViews(0, nullptr, &depthView, 2, 1, &accessView);
    EXPECT_FALSE(depthView || accessView);

    m_device->RestoreTargets();
    m_context->OMGetRenderTargetsAndUnorderedAccessViews(2, renderViews, &depthView, 2, 1, &accessView);
    // The null first target has to come back as null. If the gap were closed, the target would
    // move to slot 0 and no longer match the shader's output.
    ASSERT_THAT(renderViews, ElementsAre(nullptr, BackendAs<GIFragmentTargetD3D11>(targets[1])->RenderView()));
    renderViews[1]->Release();
    EXPECT_EQ(depthView.Get(), BackendAs<GIDepthTargetD3D11>(depth)->DepthView());
    EXPECT_EQ(accessView.Get(), BackendAs<GIRWBufferD3D11>(buffer)->UnorderedAccessView());
}

TEST_F(D3D11Device, ARawBufferWrittenByOnePassIsReadByTheNext) {
    // Boxes are given in pixels of the 8 by 8 picture. A corner at x = 1 becomes 1 * 0.25 - 1 =
    // -0.75, and y is negated because clip space points up while picture rows count down.
    const std::string vertexShader = R"(
        float4 gBox;
        float4 VertexMain(float2 corner : POSITION) : SV_Position {
            return float4(lerp(gBox.xy, gBox.zw, corner) * float2(0.25, -0.25) + float2(-1, 1), 0.5, 1);
        })";
    const BGRWBufferDesc desc(
        {.byteWidth = 64 * 4, .stride = 4, .flags = BGResourceFlag::RawViews, .format = BGPixelFormat::R32Uint});
    GIAutoPtrT<BGRWBuffer> buffer;
    ASSERT_TRUE(m_device->CreateRWBuffer(&desc, buffer));
    m_device->ClearRWBuffer(buffer, {51, 51, 51, 51}, BGClearFlag::IntegerValues);

    // The first read-write register follows the one target.
    Scene scene(m_device);
    // The store address is in bytes: pixel (1, 1) is word 1 * 8 + 1 = 9 and goes to byte 36. The
    // returned colour does not matter, since the second draw covers the whole target.
    scene.UseProgram(vertexShader + R"(
        RWByteAddressBuffer gWritten : register(u1);
        float4 PixelMain(float4 position : SV_Position) : SV_Target {
            gWritten.Store(4 * (uint(position.y) * 8 + uint(position.x)), 255u);
            return 0;
        })");
    scene.Use(BGSlot::RWBuffer(0), buffer);
    scene.UseParameter(BGResourceSlotKind::WriteBuffer, "gWritten"_name, buffer);
    // The box covers pixels (1, 1) and (2, 1), so words 9 and 10 become 255 and the others keep
    // the 51 from the clear.
    scene.DrawBox({1, 1, 3, 2}, kWhite);

    scene.UseProgram(vertexShader + R"(
        Buffer<uint> gRead;
        float4 PixelMain(float4 position : SV_Position) : SV_Target {
            return float4(float(gRead.Load(uint(position.y) * 8 + uint(position.x))) / 255, 0, 0, 1);
        })");
    // Direct3D 11 binds null in place of a shader view whose resource is still bound for writing,
    // and the shader would then read zeros. The write slot is therefore emptied before the buffer
    // becomes an input.
    scene.pass.Bind(BGSlot::RWBuffer(0), nullptr);
    scene.UseParameter(BGResourceSlotKind::Buffer, "gRead"_name, buffer);
    scene.DrawBox(Scene::kWhole, kWhite);
    // The clear value gives 51 / 255 = 0.2, which is 0x33 in the red channel, and 255 / 255 gives
    // full red. The small box is listed last because it lies on top of the large one.
    EXPECT_EQ(scene.Read(), BluePictureWith({{{0, 0, 8, 8}, 0xFF330000}, {{1, 1, 3, 2}, kRed}}));
}

TEST_F(D3D11Device, ARefusedResizeKeepsTheOldBuffersAndDescriptor) {
    const TestWindow window;
    BGTargetDesc desc({.window = window.Handle(), .width = 8, .height = 8});
    GIAutoPtrT<BGTarget> swapChain;
    ASSERT_TRUE(m_device->CreateTarget(&desc, swapChain));

    ComPtr<ID3D11Resource> heldBuffer = NativeTextureOf(swapChain);  // DXGI refuses while this lives.
    desc.width = 16;
    EXPECT_FALSE(m_device->ResizeSwapChain(&desc, swapChain));
    // The caller's description already says 16 here, so the swap chain must keep a width of its
    // own and change it only when the resize succeeds.
    EXPECT_EQ(swapChain->Desc()->width, 8u);
    // Clearing and reading go through the old buffer's views, so those must still work, or have
    // been made again, after the refusal.
    m_device->ClearTarget(swapChain, ToColor(kBlue));
    EXPECT_EQ(ReadPixels(swapChain, 8, 8), BluePictureWith({}));

    heldBuffer.Reset();
    EXPECT_TRUE(m_device->ResizeSwapChain(&desc, swapChain));
    GIAutoPtrT<BGTarget> wrapped;
    // No description is passed along with the native chain, so window, width and format have to be
    // read from the chain itself. The width of 16 also confirms that the native buffers were
    // resized and not just the descriptor.
    ASSERT_TRUE(m_device->CreateSwapChain(&BackendAs<GISwapChainD3D11>(swapChain)->Native(), wrapped));
    EXPECT_EQ(wrapped->Desc()->window, window.Handle());
    EXPECT_EQ(wrapped->Desc()->width, 16u);
    EXPECT_EQ(wrapped->Desc()->format, desc.format);
}

TEST_F(D3D11Device, ViewsMadeElsewhereAreDrawnWithLikeItsOwn) {
    Scene scene(m_device);
    const auto image = scene.MakeImage(1, {kGreen});
    GIAutoPtrT<GITarget> color, depth;
    GIAutoPtrT<GITexture> texture;
    ASSERT_TRUE(m_device->CreateRenderTarget(
        BackendAs<GIFragmentTargetD3D11>(scene.table.Get<BGTarget>("Target"_name))->RenderView(), nullptr, nullptr,
        color));
    ASSERT_TRUE(m_device->CreateDepthTarget(
        BackendAs<GIDepthTargetD3D11>(scene.table.Get<BGZBuffer>("Depth"_name))->DepthView(), nullptr, depth));
    ASSERT_TRUE(m_device->OpenSharedTexture(BackendAs<GITextureD3D11>(image)->ShaderView(), nullptr, false, texture));
    EXPECT_EQ(color->GetTargetType(), GITargetType::RenderTarget);
    EXPECT_EQ(depth->GetTargetType(), GITargetType::DepthTarget);

    const auto target = MakeRef<BGTarget>(m_device, nullptr, color);
    // The wrapped views take the places of the scene's own in the pass. They lead to the same
    // memory, so reading the wrapper shows what was drawn.
    scene.Use(BGSlot::Target(0), target);
    scene.Use(BGSlot::ZBuffer(), MakeRef<BGZBuffer>(m_device, nullptr, depth));
    scene.UseParameter(BGResourceSlotKind::Texture, "gImage"_name, MakeRef<BGTexture>(m_device, nullptr, texture));
    scene.DrawBox({0, 0, 2, 2}, kWhite);
    EXPECT_EQ(ReadPixels(target, 8, 8), BluePictureWith({{{0, 0, 2, 2}, kGreen}}));

    GIAutoPtrT<BGTexture> cube;
    const BGTextureDesc cubeDesc({.kind = BGTextureKind::Cube, .width = 4, .height = 4});
    ASSERT_TRUE(m_device->CreateTexture(&cubeDesc, cube));
    // A cube's view is valid for Direct3D, yet it is refused here, while the view of the flat
    // image above was accepted with the same remaining arguments.
    EXPECT_FALSE(m_device->OpenSharedTexture(BackendAs<GITextureD3D11>(cube)->ShaderView(), nullptr, false, texture));
}

TEST_F(D3D11Device, TexturesOfEachKindHaveAViewUnlessTheyAreStaging) {
    using enum BGTextureKind;
    const std::pair<BGTextureKind, D3D11_SRV_DIMENSION> kinds[] = {{Texture1D, D3D11_SRV_DIMENSION_TEXTURE1D},
                                                                   {Texture2D, D3D11_SRV_DIMENSION_TEXTURE2D},
                                                                   {Cube, D3D11_SRV_DIMENSION_TEXTURECUBE},
                                                                   {Texture3D, D3D11_SRV_DIMENSION_TEXTURE3D}};
    for (const auto& [kind, dimension] : kinds) {
        BGTextureDesc desc(
            {.kind = kind, .width = 4, .height = 4, .depth = 4, .mipLevels = 0, .flags = BGResourceFlag::GenerateMips});
        GIAutoPtrT<BGTexture> texture;
        ASSERT_TRUE(m_device->CreateTexture(&desc, texture)) << dimension;
        // The dimension is checked on the native view because a cube is stored as a 2D texture
        // with six faces, and it is the view that makes shaders see a cube.
        const auto view = DescOf<D3D11_SHADER_RESOURCE_VIEW_DESC>(BackendAs<GITextureD3D11>(texture)->ShaderView());
        EXPECT_EQ(view.ViewDimension, dimension);
        EXPECT_FALSE(m_device->MapResource(texture, 0, BGMapKind::Read)) << "no CPU access";

        // Direct3D 11 cannot bind a staging texture to the pipeline, so no shader view can exist.
        // The description still asks for GenerateMips, which Direct3D does not accept on staging
        // textures, and creation has to succeed all the same.
        desc.usage = BGUsage::Staging;
        desc.cpuAccess = BGCpuAccess::Read;
        ASSERT_TRUE(m_device->CreateTexture(&desc, texture)) << dimension;
        EXPECT_FALSE(BackendAs<GITextureD3D11>(texture)->ShaderView());
    }
}

// Both cases hold 83 records of 12 bytes. The structured view counts records, 996 / 12 = 83. The
// raw buffer has 1000 bytes, which leaves 4 bytes over, and its view counts 4-byte words of whole
// records: 83 * 12 / 4 = 249, not the 250 that would fit.
TEST_F(D3D11Device, BufferViewsCoverWholeRecordsOnly) {
    struct Case {
        BGResourceFlag flag;
        UINT bindFlags, elements;
    };
    for (const Case& expected :
         {Case{BGResourceFlag::Structured, 0x88, 83}, Case{BGResourceFlag::RawViews, 0xAB, 249}}) {
        // A structured buffer's size must be a multiple of its stride.
        const uint32_t byteWidth = expected.flag == BGResourceFlag::Structured ? 996 : 1000;
        BGRWBufferDesc desc(
            {.byteWidth = byteWidth, .stride = 12, .flags = expected.flag, .format = BGPixelFormat::R32Uint});
        GIAutoPtrT<BGRWBuffer> buffer;
        ASSERT_TRUE(m_device->CreateRWBuffer(&desc, buffer));
        const auto* backend = BackendAs<GIRWBufferD3D11>(buffer);
        EXPECT_EQ(DescOf<D3D11_BUFFER_DESC>(backend->DeviceBuffer()->Native()).BindFlags, expected.bindFlags);
        EXPECT_EQ(DescOf<D3D11_SHADER_RESOURCE_VIEW_DESC>(backend->ShaderView()).Buffer.NumElements, expected.elements);
        EXPECT_EQ(DescOf<D3D11_UNORDERED_ACCESS_VIEW_DESC>(backend->UnorderedAccessView()).Buffer.NumElements,
                  expected.elements);

        // Staging memory is out of reach for shaders, so there is no unordered access view.
        // Mapping this buffer is refused as well, even though the description grants read access.
        desc.usage = BGUsage::Staging;
        desc.cpuAccess = BGCpuAccess::Read;
        ASSERT_TRUE(m_device->CreateRWBuffer(&desc, buffer));
        EXPECT_FALSE(BackendAs<GIRWBufferD3D11>(buffer)->UnorderedAccessView());
        EXPECT_FALSE(m_device->MapResource(buffer, 0, BGMapKind::Read));
    }
}

TEST_F(D3D11Device, AVertexFormatMayBeEmptyOrMixTypes) {
    GIAutoPtrT<BGVertexFormat> format;
    EXPECT_TRUE(m_device->CreateVertexFormat(MakeRef<BGVertexFormatDesc>(), format));
    BGVertexFormatDesc desc({{{"POSITION"_name, 0, BGPixelFormat::R32G32B32Float},
                              {"COLOR"_name, 3, BGPixelFormat::R8G8B8A8Unorm, 0, 12},
                              {"TEXCOORD"_name, 1, BGPixelFormat::R32G32Uint, 1, 0, 2}}});
    EXPECT_TRUE(m_device->CreateVertexFormat(&desc, format));
    // One element left at its defaults is enough to have the whole format refused, although the
    // three before it were accepted just now.
    desc.elements.emplace_back();
    EXPECT_FALSE(m_device->CreateVertexFormat(&desc, format)) << "an element without a semantic";
}

/// The vertex shader behind an input layout reads none of its inputs; a compiler that dropped them from the signature
/// would leave the layout without the elements that the real programs read.
TEST_F(D3D11Device, TheInputSignatureKeepsEveryElementThatNoCodeReads) {
    // The second texture coordinate starts at byte 8 of slot 1, behind the two 4-byte integers of
    // the first. Float, unsigned and signed types are mixed so that a wrong type in the generated
    // signature shows up.
    const BGVertexFormatFields format{{{"POSITION"_name, 0, BGPixelFormat::R32G32B32Float},
                                       {"COLOR"_name, 3, BGPixelFormat::R8G8B8A8Unorm, 0, 12},
                                       {"TEXCOORD"_name, 1, BGPixelFormat::R32G32Uint, 1, 0, 2},
                                       {"TEXCOORD"_name, 2, BGPixelFormat::R32Sint, 1, 8, 2}}};
    const auto elements = ToD3DInputElements<D3D11_INPUT_ELEMENT_DESC>(format);
    const ComPtr<ID3DBlob> code = CompileInputSignature(elements);
    ASSERT_TRUE(code);
    ComPtr<ID3D11ShaderReflection> reflection;
    ASSERT_HRESULT_SUCCEEDED(
        D3DReflect(code->GetBufferPointer(), code->GetBufferSize(), IID_ID3D11ShaderReflection, &reflection));
    D3D11_SHADER_DESC shader{};
    ASSERT_HRESULT_SUCCEEDED(reflection->GetDesc(&shader));

    // Semantic names are copied into strings because the reflection object owns the characters it
    // points to. The defaulted comparison lets ElementsAre compare whole entries.
    struct Input {
        std::string semantic;
        UINT index;
        D3D_REGISTER_COMPONENT_TYPE type;
        bool operator==(const Input&) const = default;
    };
    std::vector<Input> inputs;
    for (UINT i = 0; i < shader.InputParameters; ++i) {
        D3D11_SIGNATURE_PARAMETER_DESC parameter{};
        ASSERT_HRESULT_SUCCEEDED(reflection->GetInputParameterDesc(i, &parameter));
        inputs.push_back({parameter.SemanticName, parameter.SemanticIndex, parameter.ComponentType});
    }
    // These are the types that a shader sees, not the stored ones: a Unorm colour is converted to
    // float when it is fetched, while integer formats stay integers and keep their signedness.
    EXPECT_THAT(inputs, ElementsAre(Input{"POSITION", 0, D3D_REGISTER_COMPONENT_FLOAT32},
                                    Input{"COLOR", 3, D3D_REGISTER_COMPONENT_FLOAT32},
                                    Input{"TEXCOORD", 1, D3D_REGISTER_COMPONENT_UINT32},
                                    Input{"TEXCOORD", 2, D3D_REGISTER_COMPONENT_SINT32}));
}

// Each group runs one thread and writes one word, so the number of changed words tells how many
// groups ran. Words that no group reached still show the 5 from the clear.
TEST_F(D3D11Device, AComputeShaderIsDispatchedDirectlyAndFromABuffer) {
    constexpr std::string_view kSource = R"(
        Buffer<uint> gInput;
        RWByteAddressBuffer gOutput;
        [numthreads(1, 1, 1)] void Main(uint3 id : SV_DispatchThreadID) { gOutput.Store(4 * id.x, 10 * gInput.Load(id.x)); }
    )";
    constexpr uint32_t kWords[] = {7, 3, 1, 1};
    BGComputeShaderDesc shaderDesc;
    shaderDesc.entryPoint = "Main"_name;
    const BGTexBufferDesc inputDesc(
        {.byteWidth = 16, .stride = 4, .flags = BGResourceFlag::IndirectArguments, .format = BGPixelFormat::R32Uint});
    const BGRWBufferDesc outputDesc(
        {.byteWidth = 16, .stride = 4, .flags = BGResourceFlag::RawViews, .format = BGPixelFormat::R32Uint});

    GIAutoPtrT<BGComputeShader> shader;
    GIAutoPtrT<BGEffect> effect;
    GIAutoPtrT<BGTexBuffer> input;
    GIAutoPtrT<BGRWBuffer> output;
    GIAutoPtrT<BGComputeShaderInfo> info;
    ASSERT_TRUE(m_device->CreateComputeShaderFromSource(kSource, &shaderDesc, shader));
    ASSERT_TRUE(m_device->CreateSingleShaderEffect(MakeRef<BGLinkedEffectDesc>(), shader, effect));
    ASSERT_TRUE(m_device->CreateTexBuffer(&inputDesc, input, nullptr, BytesOfValue(kWords)));
    ASSERT_TRUE(m_device->CreateRWBuffer(&outputDesc, output));
    ASSERT_TRUE(m_device->CreateComputeShaderInfo(MakeRef<BGComputeShaderInfoDesc>(), info));

    const auto dispatch = [&](std::array<uint32_t, 3> counts, BGDeviceResource* arguments) {
        info->groupCounts = counts;
        m_device->ClearRWBuffer(output, {5, 5, 5, 5}, BGClearFlag::IntegerValues);
        EXPECT_TRUE(m_device->SetEffectTexBuffer(input, "gInput"_name, effect));
        EXPECT_TRUE(m_device->SetEffectWriteBuffer(output, "gOutput"_name, effect));
        m_device->BeginEffect(nullptr, effect);
        EXPECT_TRUE(m_device->Dispatch(info, arguments));
        m_device->EndEffect(nullptr, effect);
        return ReadWords(output, 4);
    };
    EXPECT_THAT(dispatch({2, 1, 1}, nullptr), ElementsAre(70, 30, 5, 5));
    // With an argument buffer, the first count is a byte offset into it. Offset 4 skips the 7 and
    // finds 3, 1, 1, so groups 0 to 2 write 70, 30 and 10.
    EXPECT_THAT(dispatch({4, 0, 0}, input), ElementsAre(70, 30, 10, 5)) << "three groups, read at byte 4";
    // A shader is a device resource too, so this compiles, but no group counts can be read from it
    // and the call has to fail.
    EXPECT_FALSE(m_device->Dispatch(info, shader));

    // Eight bytes from the start of the input go to byte 8 of the output, so 7 and 3 replace its
    // last two words.
    EXPECT_TRUE(m_device->CopyResource(output, 0, input, 0, 8, 0, 8));
    EXPECT_THAT(ReadWords(output, 4), ElementsAre(70, 30, 7, 3));
    EXPECT_FALSE(m_device->CopyResource(output, 0, input, 0, 0, 12, 8)) << "past the source's end";
}

// This test does without the fixture because it selects its own device, and the software device
// has to give the exact picture that is expected of hardware.
TEST(D3D11Software, DrawsTheSamePixels) {
    Scene scene(SelectDevice(nullptr, DeviceApiKind::SoftwareD3D11));
    scene.DrawBox({1, 1, 3, 2}, kRed);
    EXPECT_EQ(scene.Read(), BluePictureWith({{{1, 1, 3, 2}, kRed}}));
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
