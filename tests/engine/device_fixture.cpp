/*
 * Gives the engine's tests real devices, a small scene to draw on them and ways to read results
 * back. Scene registers descriptors by name in its table, binds those names to the pass and has
 * the table realise them; DrawBox resolves the names and runs the pass, and ReadPixels copies the
 * outcome to memory. Setup failures throw through Require, while a draw that goes wrong is only
 * recorded as a test failure. The draw thread helpers all work through GetDrawThreadQueue, so a
 * test has to set the thread up before the work that should run on it.
 */
#include "device_fixture.h"

#include <d3d12.h>

#include <stdexcept>

#include "base/draw_thread_queue.h"
#include "base/hresult.h"

namespace Brivant::Graphics::Testing {
namespace {

/// For the fixture's own steps, after whose failure a test could only crash.
void Require(bool done, const char* what) {
    // A fatal gtest assertion only returns from the function it stands in, so the caller would go
    // on. An exception also leaves constructors and functions that return a value.
    if (!done)
        throw std::runtime_error(std::string("could not ") + what);
}

// Corners as x, y pairs in strip order: triangles 0-1-2 and 1-2-3 make the square. The vertex
// shader uses each both to interpolate between the box's edges and as the texture coordinate.
constexpr float kStripCorners[] = {0, 0, 1, 0, 0, 1, 1, 1};

}  // namespace

// Alpha moves from the top byte to the last float: 0x80FF0000 becomes {1, 0, 0, 0.502}.
BGColor ToColor(uint32_t argb) {
    return {Host::Red(argb) / 255.0f, Host::Green(argb) / 255.0f, Host::Blue(argb) / 255.0f,
            Host::Alpha(argb) / 255.0f};
}

ComPtr<IUnknown> CreateNativeDevice(Api api) {
    if (IsD3D12(api.kind)) {
        ComPtr<ID3D12Device2> device;
        Require(Succeeded(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&device))), "make a device");
        return device;
    }
    // A null adapter means the default one, and Direct3D 11 then needs a driver type other than
    // unknown. The context is not asked for here; D3D11Test fetches it from the device.
    ComPtr<ID3D11Device> device;
    Require(Succeeded(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                                        &device, nullptr, nullptr)),
            "make a device");
    return device;
}

// The source cannot be mapped itself, so its pixels go through a texture of the same size that the
// CPU may read. Finish has to stand between the copy and the map, or the map could come before the
// copy was carried out. Rows are read with the mapped pitch, which may be wider than the 4 * width
// asked for.
Picture ReadPixels(BGDeviceResource* source, uint32_t width, uint32_t height, uint32_t subresource) {
    BGDeviceInterface& device = *source->Device();
    const BGTextureDesc desc({.width = width,
                              .height = height,
                              .depth = 1,
                              .rowPitch = 4 * width,
                              .usage = BGUsage::Readback,
                              .cpuAccess = BGCpuAccess::Read});
    GIAutoPtrT<BGTexture> staging;
    Require(device.CreateTexture(&desc, staging), "make a staging texture");
    Require(device.CopyTexture(staging, 0, source, subresource, {}, {width, height, 1}), "copy to the staging texture");
    device.Finish();
    const BGMappedResource mapped = device.MapResource(staging, 0, BGMapKind::Read);
    Require(bool(mapped), "map the staging texture");
    Picture picture = Picture::FromRgba(mapped.data, width, height, mapped.rowPitch);
    device.UnmapResource(staging, 0);
    return picture;
}

// Right and bottom are exclusive: {5, 6, 6, 7} colours the single pixel (5, 6). Boxes are not
// clipped, so they must lie within the 8 x 8 picture.
Picture BluePictureWith(std::initializer_list<std::pair<PixelBox, uint32_t>> boxes) {
    Picture picture(Scene::kSize, Scene::kSize, kBlue);
    for (const auto& [box, color] : boxes) {
        for (int row = box.top; row < box.bottom; ++row) {
            for (int column = box.left; column < box.right; ++column)
                picture.At(column, row) = color;
        }
    }
    return picture;
}

Scene::Scene(GIAutoPtrT<BGDeviceInterface> sceneDevice)
    : device(sceneDevice), generator(device), table({device, &generator}), pass("Boxes"_name, device) {
    Require(device, "select a device");
    table.Register<BGTargetDesc>("Target"_name, {.width = kSize, .height = kSize});
    table.Register("Depth"_name, MakeRef<BGZBufferDesc>(kSize, kSize));
    table.Register("Varying"_name, MakeRef<BGVaringStatesDesc>());
    table.Register<BGPrimInfoDesc>("PrimInfo"_name, {BGTopology::TriangleStrip});
    table.Register<BGSamplerStateDesc>("Sampler"_name, {});
    table.Register<BGConstBufferDesc>("Constants"_name,
                                      {{{"gBox"_name, GIType::kFloat4}, {"gColor"_name, GIType::kFloat4}}});
    // The pass is given names, not resources. DrawBox looks them up before each draw, which lets a
    // test bind another resource to a slot between draws.
    pass.Bind(BGSlot::Target(0), "Target"_name);
    pass.Bind(BGSlot::ZBuffer(), "Depth"_name);
    pass.Bind(BGSlot::VaringStates(), "Varying"_name);
    pass.Bind(BGSlot::PrimInfo(), "PrimInfo"_name);
    pass.BindParameter(BGResourceSlotKind::Sampler, "gSampler"_name, "Sampler"_name);
    pass.BindConstants("Constants"_name);

    Use<BGBlendStateDesc>(BGSlot::BlendState(), {});
    Use<BGDepthStateDesc>(BGSlot::DepthState(), {});
    Use<BGRasterStateDesc>(BGSlot::RasterState(), {.scissorEnable = true});
    Use<BGVertexFormatDesc>(BGSlot::VertexFormat(),
                            {{{.semantic = "POSITION"_name, .format = BGPixelFormat::R32G32Float}}});
    // Eight floats are 32 bytes; at a stride of 8 that makes the four vertices of the strip.
    Use<BGVertexBufferDesc>(BGSlot::VertexBuffer(0), {.byteWidth = sizeof(kStripCorners), .stride = 2 * sizeof(float)})
        .SetData(kStripCorners, sizeof(kStripCorners));
    UseParameter(BGResourceSlotKind::Texture, "gImage"_name, MakeImage(1, {kWhite}));
    UseProgram(kBoxProgram);
    // Everything above is only described until now. Varying(), PrimInfo() and the clears below
    // need the realised objects, so they have to come after this.
    Require(table.UpdateAll(), "realise the scene");

    // The raster state has scissoring on, so the rectangle must be set for anything to be drawn.
    // Tests narrow either through Varying().
    Varying().viewport = Varying().scissorRect = kWhole;
    PrimInfo().vertexCount = 4;
    // Blue is the background that BluePictureWith assumes. Depth is cleared to 1, behind the 0.5
    // at which the program places its boxes.
    device->ClearTarget(table.Get<BGTarget>("Target"_name), ToColor(kBlue));
    device->ClearZBuffer(table.Get<BGZBuffer>("Depth"_name), 1.0f, 0, BGClearFlag::Depth | BGClearFlag::Stencil);
}

GIName Scene::Adopt(BGDeviceResource* resource) {
    const GIName name = NewName();
    table.RegisterExternal<BGVaringStatesDesc>(name);  // Any descriptor will do: assigning does not look at it.
    table.AssignResource(name, resource);
    return name;
}

// One source can hold both stages, told apart by their entry points. The effect is bound under a
// new name, and the next DrawBox picks it up.
GIAutoPtrT<BGEffect> Scene::UseProgram(std::string_view source, std::string_view pixelSource) {
    BGVertexShaderDesc vertexDesc;
    vertexDesc.entryPoint = "VertexMain"_name;
    BGPixelShaderDesc pixelDesc;
    pixelDesc.entryPoint = "PixelMain"_name;
    const BGLinkedEffectDesc effectDesc;

    GIAutoPtrT<BGVertexShader> vertexShader;
    GIAutoPtrT<BGPixelShader> pixelShader;
    GIAutoPtrT<BGEffect> effect;
    Require(device->CreateVertexShaderFromSource(source, &vertexDesc, vertexShader), "compile the vertex shader");
    Require(device->CreatePixelShaderFromSource(pixelSource.empty() ? source : pixelSource, &pixelDesc, pixelShader),
            "compile the pixel shader");
    Require(device->CreateShaderEffect(&effectDesc, vertexShader, pixelShader, effect), "link the effect");
    Use(BGSlot::Effect(), effect);
    return effect;
}

// The height follows from the number of texels: six at a width of 2 make 3 rows, with a row pitch
// of 8 and a slice pitch of 24 bytes. The number should be a multiple of the width, since the
// division drops a remainder. In little-endian memory 0xAARRGGBB lies as B, G, R, A, which is why
// the format is BGRA.
GIAutoPtrT<BGTexture> Scene::MakeImage(uint32_t width, std::vector<uint32_t> texels) {
    const BGTextureDesc desc({.format = BGPixelFormat::B8G8R8A8Unorm,
                              .width = width,
                              .height = static_cast<uint32_t>(texels.size() / width),
                              .depth = 1,
                              .rowPitch = 4 * width,
                              .slicePitch = static_cast<uint32_t>(4 * texels.size()),
                              .usage = BGUsage::Immutable});
    const void* const data[] = {texels.data()};
    GIAutoPtrT<BGTexture> texture;
    Require(device->CreateTexture(&desc, texture, nullptr, nullptr, data), "make an image");
    return texture;
}

GIAutoPtrT<BGSamplerState> Scene::MakeSampler(const BGSamplerStateFields& fields) {
    const BGSamplerStateDesc desc(fields);
    GIAutoPtrT<BGSamplerState> sampler;
    Require(device->CreateSamplerState(&desc, sampler), "make a sampler");
    return sampler;
}

// Updating the table first realises whatever a test has registered since the last draw; only then
// can the slots resolve to resources. The constants are set before the run that reads them.
void Scene::DrawBox(Rect4f box, BGColor color) {
    Require(table.UpdateAll(), "realise the scene");
    pass.StaticSlots().Resolve(table);
    pass.DynamicSlots().Resolve(table);
    auto* constants = table.Get<BGConstantBuffer>("Constants"_name);
    constants->Set("gBox"_name, box);
    constants->Set("gColor"_name, color);
    EXPECT_EQ(pass.Run(nullptr), BGDrawResult::Drawn);
}

ScopedDrawThread::ScopedDrawThread(bool on) {
    GetDrawThreadQueue().SetAllowed(true);
    GetDrawThreadQueue().SetDrawThreadEnabled(on);
}

// DeviceTest declares this object before its device, so the queue is shut down only after the
// fixture has let go of its own reference to the device.
ScopedDrawThread::~ScopedDrawThread() {
    GetDrawThreadQueue().ShutDown();
}

// The event is manual-reset and starts unsignalled. Once set it stays set, so letting go before
// the draw thread reaches its wait still works, and letting go twice does no harm.
HeldDrawThread::HeldDrawThread() : m_go(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    Require(m_go, "make an event");
    if (GetDrawThreadQueue().IsRunning())
        GetDrawThreadQueue().PostToDrawThread([go = m_go] { WaitForSingleObject(go, INFINITE); });
}

HeldDrawThread::~HeldDrawThread() {
    // This has to come before the flush, which would otherwise wait for a task that itself waits
    // on the event.
    LetGo();
    // The queue's task may still wait on the event: it is closed once the draw thread has passed it.
    GetDrawThreadQueue().FlushDrawThread();
    CloseHandle(m_go);
}

// A Direct3D 11 device has a single immediate context, so m_context shows the state of the very
// device that the layer is given to wrap.
D3D11Test::D3D11Test() {
    Require(Succeeded(CreateNativeDevice(kDx11).As(&m_native)), "make a device");
    m_native->GetImmediateContext(&m_context);
    m_device = SelectDevice(m_native.Get(), DeviceApiKind::D3D11);
}

// Each word is 4 bytes, so a count of 8 copies 32. The words are copied into the vector before the
// unmapping ends access to them.
std::vector<uint32_t> D3D11Test::ReadWords(BGDeviceResource* buffer, uint32_t count) const {
    const BGVertexBufferDesc desc({.byteWidth = 4 * count, .usage = BGUsage::Staging, .cpuAccess = BGCpuAccess::Read});
    GIAutoPtrT<BGVertexBuffer> staging;
    Require(m_device->CreateVertexBuffer(&desc, staging), "make a staging buffer");
    Require(m_device->CopyResource(staging, 0, buffer, 0, 0, 0, desc.byteWidth), "copy to the staging buffer");
    const auto* words = reinterpret_cast<const uint32_t*>(m_device->MapResource(staging, 0, BGMapKind::Read).data);
    Require(words, "map the staging buffer");
    std::vector<uint32_t> contents(words, words + count);
    m_device->UnmapResource(staging, 0);
    return contents;
}

// STATIC is a window class that the system registers itself. A popup has no frame, so the client
// area is the full 32 x 32, and without WS_VISIBLE it stays off the screen.
TestWindow::TestWindow()
    : m_handle(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 32, 32, nullptr, nullptr, nullptr, nullptr)) {
    Require(m_handle, "make a window");
}

}  // namespace Brivant::Graphics::Testing
