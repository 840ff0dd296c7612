#include "effects/shader_macros.h"

#include <array>
#include <string_view>

namespace Brivant::Graphics {
namespace {

// The planes and their count. The defaults are those of a fixed-function device: three axis planes, the rest (1, 0, 0,
// 0), and none of them in use. A vector component is never indexed in a loop, since one run-time compiler crashes on
// it: each distance is its own dot product, chosen against the count.
constexpr std::string_view kClipDistances =
    R"(void computeClipDistances(float4 position, out float4 clip0, out float4 clip1)
{
    clip0 = float4(1.0, 1.0, 1.0, 1.0);
    clip1 = float4(1.0, 1.0, 1.0, 1.0);
    if (CLIP_PLANE_COUNT > 0)
    {
        clip0.x = dot(position, CLIP_PLANES[0]);
        clip0.y = CLIP_PLANE_COUNT > 1 ? dot(position, CLIP_PLANES[1]) : 1.0;
        clip0.z = CLIP_PLANE_COUNT > 2 ? dot(position, CLIP_PLANES[2]) : 1.0;
        clip0.w = CLIP_PLANE_COUNT > 3 ? dot(position, CLIP_PLANES[3]) : 1.0;
    }
    if (CLIP_PLANE_COUNT > 4)
    {
        clip1.x = dot(position, CLIP_PLANES[4]);
        clip1.y = CLIP_PLANE_COUNT > 5 ? dot(position, CLIP_PLANES[5]) : 1.0;
        clip1.z = CLIP_PLANE_COUNT > 6 ? dot(position, CLIP_PLANES[6]) : 1.0;
        clip1.w = CLIP_PLANE_COUNT > 7 ? dot(position, CLIP_PLANES[7]) : 1.0;
    }
})";

constexpr std::string_view kDefaultPlanes =
    "{1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.0, 0.0, 0.0, 0.0,\n"
    " 1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0}";

// The comparison codes are those of the API's comparison functions: 1 never, 2 less, 3 equal, 4 less-equal, 5 greater,
// 6 not-equal, 7 greater-equal, 8 always. The test passes a fragment whose alpha compares true with the reference,
// within a tolerance of 1e-5; any code outside 1..7 passes everything.
constexpr std::string_view kAlphaTest = R"(bool alphaTest(float alpha)
{
    const float reference = ALPHA_TEST_REFERENCE;
    const float tolerance = 1e-5;
    const int code = ALPHA_TEST_FUNCTION;
    if (code == 1)
        return true;
    if (code == 2)
        return alpha >= reference - tolerance;
    if (code == 3)
        return abs(alpha - reference) > tolerance;
    if (code == 4)
        return alpha > reference + tolerance;
    if (code == 5)
        return alpha <= reference + tolerance;
    if (code == 6)
        return abs(alpha - reference) < tolerance;
    if (code == 7)
        return alpha < reference - tolerance;
    return false;
})";

std::string Replace(std::string text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

/// Joins the lines with continuations and ends the text with a line break, so that it serves as one macro
/// definition and as text in front of a source alike.
std::string AsDefinition(std::string text) {
    return Replace(std::move(text), "\n", " \\\n") + "\n";
}

std::string Dx10Clipping() {
    std::string text = "float4 gClipPlanes[8] : ClippingPlanes = " + std::string(kDefaultPlanes) + ";\n";
    text += "int gNumClipPlanes : ClippingPlaneCount < int UIMin = 0; int UIMax = 8; int UIStep = 1; > = 0;\n";
    text += Replace(Replace(std::string(kClipDistances), "CLIP_PLANE_COUNT", "gNumClipPlanes"), "CLIP_PLANES",
                    "gClipPlanes");
    return AsDefinition(std::move(text));
}

std::string Dx10AlphaTest() {
    std::string text =
        "int gAlphaTestFunction : AlphaTestFunction < int UIMin = 1; int UIMax = 8; int UIStep = 1; > = 8;\n"
        "float gAlphaTestReference : AlphaTestReference < float UIMin = 0.0; float UIMax = 1.0; float UIStep = 0.1; > "
        "= 1.0;\n";
    text += Replace(Replace(std::string(kAlphaTest), "ALPHA_TEST_REFERENCE", "gAlphaTestReference"),
                    "ALPHA_TEST_FUNCTION", "gAlphaTestFunction");
    return AsDefinition(std::move(text));
}

std::string Dx12Clipping() {
    std::string text = "cbuffer QRN_GroupClipping_Params : register(b1)\n{\n";
    text += "    float4 g_ClippingPlanes[8] : ClippingPlanes = " + std::string(kDefaultPlanes) + ";\n";
    text += "    int g_ClippingPlaneCount : ClippingPlaneCount = 0;\n};\n";
    text += Replace(Replace(std::string(kClipDistances), "CLIP_PLANE_COUNT", "g_ClippingPlaneCount"), "CLIP_PLANES",
                    "g_ClippingPlanes");
    return AsDefinition(std::move(text));
}

std::string Dx12AlphaTest() {
    std::string text =
        "cbuffer QRN_GroupAlphaTest_GlobalParams : register(b2)\n{\n"
        "    int g_AlphaTestFunction : AlphaTestFunction = 8;\n"
        "    float g_AlphaTestReference : AlphaTestReference = 1.0;\n};\n";
    text += Replace(Replace(std::string(kAlphaTest), "ALPHA_TEST_REFERENCE", "g_AlphaTestReference"),
                    "ALPHA_TEST_FUNCTION", "g_AlphaTestFunction");
    return AsDefinition(std::move(text));
}

}  // namespace

const ShaderMacroPair& FixedFunctionMacro(FixedFunctionCode code) {
    static const std::array<ShaderMacroPair, 4> pairs = {{
        {"DX10_CLIPPING_CODE", Dx10Clipping()},
        {"DX10_ALPHA_CODE", Dx10AlphaTest()},
        {"DX12_CLIPPING_CODE", Dx12Clipping()},
        {"DX12_ALPHA_CODE", Dx12AlphaTest()},
    }};
    return pairs[static_cast<size_t>(code)];
}

BasicShaderMacros::BasicShaderMacros() {
    for (const FixedFunctionCode code : {FixedFunctionCode::Dx10Clipping, FixedFunctionCode::Dx10AlphaTest,
                                         FixedFunctionCode::Dx12Clipping, FixedFunctionCode::Dx12AlphaTest}) {
        const ShaderMacroPair& pair = FixedFunctionMacro(code);
        m_macros[static_cast<size_t>(code)] = {&pair.name, &pair.definition};
    }
}

void BasicShaderMacros::WriteDx10Code(std::string& text) const {
    text += FixedFunctionMacro(FixedFunctionCode::Dx10Clipping).definition;
    text += FixedFunctionMacro(FixedFunctionCode::Dx10AlphaTest).definition;
}

void BasicShaderMacros::WriteDx12Code(std::string& text) const {
    text += FixedFunctionMacro(FixedFunctionCode::Dx12Clipping).definition;
    text += FixedFunctionMacro(FixedFunctionCode::Dx12AlphaTest).definition;
}

}  // namespace Brivant::Graphics
