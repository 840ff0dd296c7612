// The translation, reflection and constant-buffer logic that the two Direct3D back ends share.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

#include "engine/d3d/effect_constants.h"
#include "engine/d3d/shader_compiler.h"
#include "engine/d3d/translation.h"
#include "host/loaded_module.h"

namespace Brivant::Graphics::Testing {
namespace {

using namespace Engine;
using ::testing::ElementsAre;

// Feeds raw numbers, small HLSL sources and parameter values through shared Direct3D helpers and
// compares the results with constants worked out by hand, without creating a device. Translate
// turns a row of integer codes into native values so that one line can check a whole mapping, its
// edges included. Reflect compiles a source and returns what the reflection found, and the
// constant-buffer tests build their stages from it. Those tests depend on order: stages are added
// first, which creates the parameters, then values are set, and Commit carries them into the
// buffers that FloatAt reads.
template <typename Code, typename Native>
std::vector<int> Translate(Native (*translate)(Code), std::initializer_list<int> codes) {
    std::vector<int> natives;
    for (const int code : codes)
        natives.push_back(static_cast<int>(translate(static_cast<Code>(code))));
    return natives;
}

TEST(D3DTranslation, CodesOutsideTheirRangeTakeTheDefaults) {
    // These equal D3D11_CPU_ACCESS_READ and D3D11_CPU_ACCESS_WRITE, written as int because
    // Translate returns int.
    constexpr int kRead = 0x20000, kWrite = 0x10000;
    // The engine numbers usages in another order than D3D11_USAGE, so its code 3 becomes 1,
    // immutable. Codes 5 and -1 fall back to 0, the default usage.
    EXPECT_THAT(Translate(ToD3DUsage, {0, 1, 2, 3, 4, 5, -1}), ElementsAre(0, 2, 3, 1, 3, 0, 0));
    EXPECT_THAT(Translate(ToD3DCPUAccess, {0, 1, 2, 3, 4, 5, 6}),
                ElementsAre(0, kRead, kWrite, kRead, kWrite, kWrite, 0));
    // The fallback is 4, write-discard, and code 0 takes it too.
    EXPECT_THAT(Translate(ToD3DMap, {-1, 0, 1, 3, 4, 5, 6}), ElementsAre(4, 4, 1, 3, 4, 5, 4));
    EXPECT_THAT(Translate(ToD3DComparisonFunc, {0, 1, 8, 9}), ElementsAre(2, 1, 8, 2));
    EXPECT_THAT(Translate(ToD3DStencilOp, {0, 2, 8, 9}), ElementsAre(1, 2, 8, 1));
    // Codes 12 and 13 lie inside the range but name no blend factor in Direct3D, so they take the
    // default 1 (zero) just as 0 and 20 do.
    EXPECT_THAT(Translate(ToD3DBlend, {0, 2, 11, 12, 13, 14, 19, 20}), ElementsAre(1, 2, 11, 1, 1, 14, 19, 1));
    EXPECT_THAT(Translate(ToD3DBlendOp, {0, 5, 6}), ElementsAre(1, 5, 1));
    EXPECT_THAT(Translate(ToD3DCullMode, {0, 2, 3, 4}), ElementsAre(1, 2, 3, 1));
    // Engine codes start at 0 and native ones at 1, hence the shift by one; a code past the end
    // clamps.
    EXPECT_THAT(Translate(ToD3DAddressMode, {0, 1, 2, 3, 4}), ElementsAre(1, 2, 3, 4, 3));
    // Three runs with gaps between them: 1 to 5 pass unchanged, 8 to 11 gain 2 for the adjacency
    // topologies, and 12 to 43 gain 21 for patch lists of 1 to 32 control points.
    EXPECT_THAT(Translate(ToD3DTopology, {0, 1, 5, 6, 7, 8, 11, 12, 43, 44}),
                ElementsAre(0, 1, 5, 0, 0, 10, 13, 33, 64, 0));
    EXPECT_THAT(Translate(ToD3DMiscFlags, {1, 2, 4, 8, 16, 32}), ElementsAre(0x1, 0x4, 0x20, 0x40, 0x10, 0));
    // E_FAIL is a failure but none of the listed DXGI errors, and it maps to 0 just as S_OK does.
    EXPECT_THAT(
        Translate(ToDeviceStatus, {S_OK, DXGI_ERROR_DEVICE_HUNG, DXGI_ERROR_DEVICE_REMOVED, DXGI_ERROR_DEVICE_RESET,
                                   DXGI_ERROR_DRIVER_INTERNAL_ERROR, DXGI_ERROR_INVALID_CALL, E_FAIL}),
        ElementsAre(0, 1, 2, 3, 4, 5, 0));
}

// The native value is a sum of bits: 0x10 for linear minification, 0x4 for magnification, 0x1 for
// mips, 0x40 for anisotropy, and 0x80, 0x100 or 0x180 for the mode. Linear magnification alone
// thus gives 0x4 + 0x1 = 0x05, and {1, 2, 1} gives 0x80 + 0x55 = 0xD5. Mode 4 is out of range and
// yields 0.
TEST(D3DTranslation, TheMagnificationFilterAlsoFiltersMips) {
    struct Case {
        uint32_t mode, minify, magnify;
        int native;
    };
    for (const Case& c : {Case{0, 0, 0, 0x00},
                          {0, 1, 0, 0x10},
                          {0, 0, 1, 0x05},
                          {1, 1, 1, 0x95},
                          {1, 2, 1, 0xD5},
                          {2, 0, 2, 0x155},
                          {3, 1, 0, 0x190},
                          {4, 2, 2, 0}})
        EXPECT_EQ(ToD3DFilter({BGFilterMode{c.mode}, BGFilter{c.minify}, BGFilter{c.magnify}}), c.native);
}

// The engine's face lists fail, pass, depth fail, while Direct3D puts depth fail second, so 2, 3,
// 4 must come out as 2, 4, 3 in native order. A field-by-field copy in order would swap the last
// two.
TEST(D3DTranslation, DescriptionsReorderStencilOperationsAndTruncate) {
    const auto depth = ToD3DDepthStencilDesc<D3D11_DEPTH_STENCIL_DESC>(
        {.frontFace = {BGStencilOp{2}, BGStencilOp{3}, BGStencilOp{4}}});
    EXPECT_EQ(depth.FrontFace.StencilFailOp, 2);
    EXPECT_EQ(depth.FrontFace.StencilDepthFailOp, 4);
    EXPECT_EQ(depth.FrontFace.StencilPassOp, 3);

    const auto raster = ToD3DRasterDesc<D3D11_RASTERIZER_DESC>({.fillMode = BGFillMode{1}, .depthBias = -2.7});
    EXPECT_EQ(raster.FillMode, D3D11_FILL_SOLID);
    EXPECT_EQ(raster.DepthBias, -2);

    // Converting NaN or an out-of-range float to an integer is undefined in C++, so the helper has
    // to saturate and turn NaN into 0 itself; 10.99 drops its fraction.
    const RECT rect = ToD3DRect({-4e30f, NAN, 4e30f, 10.99f});
    EXPECT_THAT((std::array{rect.left, rect.top, rect.right, rect.bottom}), ElementsAre(INT32_MIN, 0, INT32_MAX, 10));
}

// The vertex description serves for pixel shaders too, since it is here just to carry the entry
// point, so a source must name its function Main. Where no reflection results, value() throws and
// the test fails.
GIShaderReflection Reflect(GIShaderStage stage, std::string_view source) {
    BGVertexShaderDesc desc;
    desc.entryPoint = "Main"_name;
    const ComPtr<ID3DBlob> code = CompileShaderSource(stage, desc, std::as_bytes(std::span(source)));
    return GIShaderReflection::Reflect(code ? BytesOf(*code.Get()) : BGBytes(), stage).value();
}

TEST(ShaderReflection, SortsInputsByKindAndListsOnlyUsedVariables) {
    const GIShaderReflection shader = Reflect(GIShaderStage::Pixel, R"(
        cbuffer Frame : register(b3) { float gUnused; bool gFlag; row_major float4x3 gRows; float4x3 gColumns; int4 gList[2]; }
        Texture2D gImage : register(t5);
        SamplerState gSampler;
        RWByteAddressBuffer gWritten : register(u2);
        float4 Main() : SV_Target {
            gWritten.Store(0, 1u);
            return gFlag ? gImage.Sample(gSampler, gRows[0].xy) : gColumns[0].x + gList[1];
        })");
    // The buffer's name gains a suffix for its stage, while the texture and the view keep theirs.
    EXPECT_EQ(shader.constantBuffers.Find("Frame_PS"_name)->bindPoint, 3u);
    EXPECT_EQ(shader.textures.Find("gImage"_name)->bindPoint, 5u);
    EXPECT_EQ(shader.unorderedAccessViews.Find("gWritten"_name)->bindPoint, 2u);
    EXPECT_TRUE(shader.samplers.Contains("gSampler"_name));

    ASSERT_EQ(shader.variables.Size(), 4u);
    // gUnused is left out of the list but still takes the first 4 bytes, so gFlag keeps offset 4.
    EXPECT_EQ(shader.variables.Find("gFlag"_name)->startOffset, 4u);
    EXPECT_EQ(shader.variables.Find("gFlag"_name)->type.bits, 0x00000000u);
    // Both matrices are float4x3 and differ just in their packing, which the code must tell apart:
    // the digits 3 and 4 change places.
    EXPECT_EQ(shader.variables.Find("gRows"_name)->type.bits, 0x02300340u);
    EXPECT_EQ(shader.variables.Find("gColumns"_name)->type.bits, 0x02300430u);
    EXPECT_EQ(shader.variables.Find("gList"_name)->type.bits, 0x01202040u);
    EXPECT_EQ(ToTypeCode({D3D_SVC_SCALAR, D3D_SVT_MIN16FLOAT}), GIType::kUnrepresentable);
    EXPECT_FALSE(GIShaderReflection::Reflect(std::as_bytes(std::span("not code")), GIShaderStage::Pixel));
}

TEST(ShaderReflection, TellsStructuredBuffersThatAreReadFromThoseThatAreWritten) {
    const Host::LoadedModule module;
    const auto reflect = [&](const wchar_t* name) {
        return GIShaderReflection::Reflect(module.Resource(name, L"VX_SHADER"), GIShaderStage::Pixel).value();
    };
    const GIShaderReflection appending = reflect(L"SINGLEDOT6PSDX11");
    const GIShaderReflection resolving = reflect(L"OIT_BLENDPSDX11");
    // A structured buffer that the shader writes must be listed with the unordered access views
    // and not here, or it would be bound as an input.
    EXPECT_TRUE(appending.structuredBuffers.Empty());
    EXPECT_FALSE(appending.unorderedAccessViews.Empty());
    EXPECT_FALSE(resolving.structuredBuffers.Empty());
}

class EffectConstants : public ::testing::Test {
protected:
    /// Adds a stage whose one buffer declares `members`, of which it uses `used`.
    void AddStage(GIShaderStage stage, const std::string& members, const std::string& used) {
        // A shader compiles just with an output semantic that its stage allows.
        const char* output = stage == GIShaderStage::Vertex ? "SV_Position" : "SV_Target";
        const std::string source =
            "cbuffer C {" + members + "} float4 Main() : " + output + " { return " + used + "; }";
        // Reflection drops variables that the code does not read, so `used` decides which
        // parameters come into being.
        m_constants.AddStage(stage, Reflect(stage, source), m_registry, m_parameters);
    }

    // Reads the raw bytes as floats, `index` counting in steps of 4 bytes from the buffer's start.
    // Both arguments must be in range, as nothing checks them.
    float FloatAt(size_t entry, size_t index) const {
        return reinterpret_cast<const float*>(m_constants.Buffers()[entry].buffer->Bytes().data())[index];
    }

    GIConstantBufferRegistry m_registry;
    GIParameterSet m_parameters;
    GIEffectConstants m_constants;
};

TEST_F(EffectConstants, StagesOfOneLayoutShareABufferThatOnlyAChangeDirties) {
    AddStage(GIShaderStage::Vertex, "float a, b;", "b");
    AddStage(GIShaderStage::Pixel, "float a, b;", "b");
    ASSERT_EQ(m_constants.Buffers().size(), 2u);
    GIConstantBuffer& buffer = *m_constants.Buffers()[0].buffer;
    EXPECT_EQ(m_constants.Buffers()[1].buffer.Get(), &buffer);
    // Variable a is declared but not used, so b is the one parameter, and At(0) below must be it.
    ASSERT_EQ(m_parameters.Count(), 1u);

    // Cleared first, so that the two checks that follow see just what Commit does.
    buffer.ClearDirty();
    m_constants.Commit();
    EXPECT_FALSE(buffer.IsDirty());
    m_parameters.At(0)->Set(2.5f);
    m_constants.Commit();
    EXPECT_TRUE(buffer.IsDirty());
    EXPECT_EQ(FloatAt(0, 1), 2.5f);
}

TEST_F(EffectConstants, OneParameterFeedsEveryStageThatAgreesOnItsType) {
    AddStage(GIShaderStage::Vertex, "float a, b;", "a + b");
    // The pixel stage declares b as an int and puts it first. Its layout therefore differs, a
    // feeds both buffers at different offsets, and the pixel stage's b stays 0.
    AddStage(GIShaderStage::Pixel, "int b; float a;", "a + b");
    m_parameters.Find("a"_name)->Set(1.0f);
    m_parameters.Find("b"_name)->Set(2.0f);
    m_constants.Commit();
    EXPECT_THAT((std::array{FloatAt(0, 0), FloatAt(0, 1), FloatAt(1, 0), FloatAt(1, 1)}), ElementsAre(1, 2, 0, 1));
}

TEST_F(EffectConstants, ABufferThatCannotBeMadeIsSkipped) {
    // The factory returns null for every size. It must be in place before the stage is added,
    // because that is when the buffer is asked for.
    m_registry = GIConstantBufferRegistry([](uint32_t) { return nullptr; });
    AddStage(GIShaderStage::Vertex, "float a;", "a");
    EXPECT_TRUE(m_parameters.Find("a"_name)->Set(1.0f));
    m_constants.Commit();
    EXPECT_TRUE(m_constants.Buffers().empty());
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
