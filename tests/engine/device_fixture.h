// A real device, a small scene on it, and the scene's pixels.
#pragma once

#include <d3d11.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wrl/client.h>

#include <string_view>

#include "engine/device_factory.h"
#include "engine/draw_pass.h"
#include "engine/effect_generator.h"
#include "host/picture.h"
#include "support/api.h"
#include "support/colors.h"

namespace Brivant::Graphics::Testing {

using namespace Engine;
using Host::Picture;
using Microsoft::WRL::ComPtr;

/// 0xAARRGGBB as four floats.
BGColor ToColor(uint32_t argb);

MATCHER_P(IsWithinOneOf, argb, "") {
    return Host::ColorDistance(arg, argb) <= 1 && std::abs(Host::Alpha(arg) - Host::Alpha(argb)) <= 1;
}

template <typename T>
BGBytes BytesOfValue(const T& value) {
    return AsBytes(&value, sizeof(value));
}

/// A native device made without the device layer, as a host would hand one over.
ComPtr<IUnknown> CreateNativeDevice(Api api);

/// The pixels of an RGBA8 target or texture, read through a staging texture.
Picture ReadPixels(BGDeviceResource* source, uint32_t width, uint32_t height, uint32_t subresource = 0);

/// Fills a box with `gColor` times the texture `gImage`, which is white until a test binds another.
inline constexpr std::string_view kBoxProgram = R"(
    float4 gBox;  // Pixels: left, top, right, bottom.
    float4 gColor;
    Texture2D gImage;
    SamplerState gSampler;
    struct Varyings { float4 position : SV_Position; float2 uv : TEXCOORD0; };
    Varyings VertexMain(float2 corner : POSITION) {
        Varyings output;
        output.position = float4(lerp(gBox.xy, gBox.zw, corner) * float2(0.25, -0.25) + float2(-1, 1), 0.5, 1);
        output.uv = corner;
        return output;
    }
    float4 PixelMain(Varyings input) : SV_Target { return gColor * gImage.Sample(gSampler, input.uv); }
)";

/// A table with a blue 8 x 8 target, a depth buffer and default states, and one pass that draws boxes into them.
class Scene {
public:
    static constexpr uint32_t kSize = 8;
    static constexpr Rect4f kWhole = {0, 0, kSize, kSize};

    explicit Scene(GIAutoPtrT<BGDeviceInterface> sceneDevice);

    /// Registers a resource and binds it to a fixed slot of the pass.
    template <typename Desc>
    BGResourceTable::ResourceEntry& Use(GIName slot, typename Desc::Fields fields) {
        const GIName name = NewName();
        table.Register<Desc>(name, std::move(fields));
        pass.Bind(slot, name);
        return *table.Find(name);
    }
    /// Binds a resource that was made outside the table.
    void Use(GIName slot, BGDeviceResource* resource) { pass.Bind(slot, Adopt(resource)); }
    void UseParameter(BGResourceSlotKind kind, GIName parameter, BGDeviceResource* resource) {
        pass.BindParameter(kind, parameter, Adopt(resource));
    }
    /// Compiles `VertexMain` and `PixelMain`, the latter from `pixelSource` when one is given, and draws with them from
    /// now on.
    GIAutoPtrT<BGEffect> UseProgram(std::string_view source, std::string_view pixelSource = {});
    /// An immutable texture of 0xAARRGGBB texels.
    GIAutoPtrT<BGTexture> MakeImage(uint32_t width, std::vector<uint32_t> texels);
    GIAutoPtrT<BGSamplerState> MakeSampler(const BGSamplerStateFields& fields);

    void DrawBox(Rect4f box, BGColor color);
    void DrawBox(Rect4f box, uint32_t argb) { DrawBox(box, ToColor(argb)); }
    Picture Read() const { return ReadPixels(table.Get<BGTarget>("Target"_name), kSize, kSize); }

    BGVaringStates& Varying() const { return *table.Get<BGVaringStates>("Varying"_name); }
    BGPrimInfo& PrimInfo() const { return *table.Get<BGPrimInfo>("PrimInfo"_name); }

    GIAutoPtrT<BGDeviceInterface> device;
    BGEffectGenerator generator;
    BGResourceTable table;
    BGGraphicsDrawPass pass;

private:
    GIName NewName() { return InternWString(L"Resource" + std::to_wstring(m_nameCount++)); }
    GIName Adopt(BGDeviceResource* resource);

    int m_nameCount = 0;
};

/// The scene's blue picture with boxes of other colours, each over those before.
Picture BluePictureWith(std::initializer_list<std::pair<PixelBox, uint32_t>> boxes);

/// Runs the draw thread, or leaves it off, as long as it lives.
class ScopedDrawThread {
public:
    explicit ScopedDrawThread(bool on);
    ~ScopedDrawThread();
};

/// Keeps the draw thread, when it runs, from recording until it is let go, so that the host's thread posts all its work
/// and changes what that work was posted with before any of it is recorded. Meanwhile nothing may wait for the draw
/// thread: a read-back, or a texture made over a target, would wait for ever.
class HeldDrawThread {
public:
    HeldDrawThread();
    ~HeldDrawThread();
    HeldDrawThread(const HeldDrawThread&) = delete;
    HeldDrawThread& operator=(const HeldDrawThread&) = delete;

    void LetGo() { SetEvent(m_go); }

private:
    HANDLE m_go;
};

/// Direct3D 12 as the drivers run it: recording on the draw thread.
inline constexpr Api kDx12OnDrawThread = {DeviceApiKind::D3D12, "Dx12OnDrawThread"};

#define INSTANTIATE_ON_EVERY_API_AND_THREAD(Fixture)                                        \
    INSTANTIATE_TEST_SUITE_P(, Fixture, ::testing::Values(kDx11, kDx12, kDx12OnDrawThread), \
                             ::testing::PrintToStringParamName())

class DeviceTest : public ::testing::TestWithParam<Api> {
protected:
    void SetUp() override { ASSERT_TRUE(m_device); }

    ScopedDrawThread m_drawThread{std::string_view(GetParam().name) == kDx12OnDrawThread.name};
    GIAutoPtrT<BGDeviceInterface> m_device = SelectDevice(nullptr, GetParam().kind);
};

/// For what only Direct3D 11 does, seen through its native context.
class D3D11Test : public ::testing::Test {
protected:
    D3D11Test();

    /// The contents of a buffer of `count` words.
    std::vector<uint32_t> ReadWords(BGDeviceResource* buffer, uint32_t count) const;

    ComPtr<ID3D11Device> m_native;
    ComPtr<ID3D11DeviceContext> m_context;
    GIAutoPtrT<BGDeviceInterface> m_device;
};

class TestWindow {
public:
    TestWindow();
    ~TestWindow() { DestroyWindow(m_handle); }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND Handle() const { return m_handle; }

private:
    HWND m_handle;
};

}  // namespace Brivant::Graphics::Testing
