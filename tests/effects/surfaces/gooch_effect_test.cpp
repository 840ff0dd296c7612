// The Gooch material and the legacy effect family under it: tones from the vertex colours between a cool and a warm
// table, lit by the direction the driver holds, and values copied into the nested effect only when they change.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/draw_thread_queue.h"
#include "device3d/global.h"
#include "effects/gooch_effect.h"
#include "effects/surface_materials.h"
#include "effects/surfaces/surface_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using Rgb = std::array<double, 3>;

/// The tones at the corners of the colour cube that the colours red and blue pick.
struct Corner {
    uint32_t argb;
    Rgb color, warm, cool;
};
constexpr Corner kRed{0xFFFF0000, {1, 0, 0}, {0.45, 0.45, 0.25}, {0.00, 0.00, 0.70}};
constexpr Corner kBlue{0xFF0000FF, {0, 0, 1}, {0.35, 0.40, 0.10}, {0.10, 0.50, 0.15}};

/// The tone of a face of that corner's colour, facing the viewer, in the light that `LightFromAbove` sets.
/// L . n = 0.8, so the warm tone weighs (0.8 + 1) / 2 = 0.9. R = reflect(-L, n) = (0, -0.6, -0.8) and V = (0, 0, 1):
/// -(R . V) = 0.8, and the highlight 0.25 x 0.8^2 = 0.16.
Rgb Shade(const Corner& corner) {
    Rgb rgb{};
    for (size_t c = 0; c < 3; ++c) {
        const double cool = std::min(corner.cool[c] + 0.2 * corner.color[c], 1.0);
        const double warm = std::min(corner.warm[c] + 0.6 * corner.color[c], 1.0);
        rgb[c] = 255 * std::min(cool + (warm - cool) * 0.9 + 0.16, 1.0);
    }
    return rgb;
}

class GoochMaterials : public SurfaceTest {
protected:
    static GoochEffect& EffectOf(const VX_Material& material) {
        return dynamic_cast<GoochEffect&>(material.Instance()->Effect());
    }

    /// A light at (0, 0.6, -0.8) on faces that look at the viewer, with a highlight of 0.25 at power 2.
    void LightFromAbove() {
        Driver().Gooch() = {
            .lightDirection = {0.0f, 0.6f, -0.8f}, .viewDirection = 1, .diffuseWarm = 0.6f, .diffuseCool = 0.2f};
        Driver().Surface().specular = {0.25f, 0.25f, 0.25f};
        Driver().Surface().glossiness = 2;
        normal = {0.0f, 0.0f, -1.0f};
    }

    /// Driver status command 6 with `folder`, and what it posts done.
    static void NameShaderFolder(const std::wstring& folder) {
        VX_StatusRequest request{.pointer = const_cast<wchar_t*>(folder.c_str())};
        const auto command = static_cast<int32_t>(VX_Status::SetShaderFolder);
        ASSERT_EQ(VX_Global::HandleStatusCommand(&request, &command), 1);
        GetDrawThreadQueue().FlushDrawThread();
    }
};
INSTANTIATE_ON_EVERY_SETUP(GoochMaterials);

TEST_P(GoochMaterials, TonesRunFromCoolToWarmByTheLightWithTheHighlightOnTop) {
    LightFromAbove();
    Begin();
    DrawRectangle(MaterialKind::kGooch, 10, 49, 10, 39, ZT_RGB32::from_argb(kRed.argb));
    DrawRectangle(MaterialKind::kGooch, 60, 99, 10, 39, ZT_RGB32::from_argb(kBlue.argb));
    const Picture picture = EndAndRead();
    KeepPicture(picture, "gooch");
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());

    for (const auto& [x, corner] : {std::pair{30, kRed}, std::pair{80, kBlue}}) {
        const Rgb expected = Shade(corner);
        EXPECT_TRUE(Near(At(picture, x, 25), expected[0], expected[1], expected[2])) << x;
    }
    EXPECT_EQ(Driver().Material(MaterialKind::kGooch)->VertexFlags(), 131u);
}

// A shader folder beginning with "-" asks for the normal display: each surface in the colour of its normal, each
// component adding its size to its own channel when positive and to the two others when negative, so (0, 0, -1) shows
// yellow. Naming the module's effects again brings the tones back.
TEST_P(GoochMaterials, TheNormalDisplayComesAndGoesWithTheShaderFolder) {
    normal = {0.0f, 0.0f, -1.0f};
    const auto draw = [this] {
        Begin();
        DrawRectangle(MaterialKind::kGooch, 10, 49, 10, 39, ZT_RGB32::from_argb(kRed.argb));
        return EndAndRead();
    };
    const uint32_t tones = At(draw(), 30, 25);
    ASSERT_NE(tones, 0xFFFFFF00);

    NameShaderFolder(L"-normal");
    const Picture normals = draw();
    KeepPicture(normals, "gooch_normals");
    EXPECT_EQ(At(normals, 30, 25), 0xFFFFFF00);
    NameShaderFolder(L"");
    EXPECT_EQ(At(draw(), 30, 25), tones);
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
}

// A host's folder of effects whose Gooch file gives no effect, one half written say, leaves Gooch to the module.
TEST_P(GoochMaterials, AFolderFileThatDoesNotCompileLeavesTheTonesToTheModule) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("brivvx_gooch_" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Gooch.fx", std::ios::binary) << "\r\n";
    NameShaderFolder(folder.wstring());

    LightFromAbove();
    Begin();
    DrawRectangle(MaterialKind::kGooch, 10, 49, 10, 39, ZT_RGB32::from_argb(kRed.argb));
    const Picture picture = EndAndRead();
    std::filesystem::remove_all(folder);
    const Rgb expected = Shade(kRed);
    EXPECT_TRUE(Near(At(picture, 30, 25), expected[0], expected[1], expected[2]));
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
}

TEST_P(GoochMaterials, AnUpdateCopiesOnlyWhatChangedIntoTheNestedInstance) {
    Begin();
    DrawRectangle(MaterialKind::kGooch, 10, 49, 10, 39, ZT_RGB32::from_argb(kRed.argb));
    EndAndRead();
    VX_Material& material = *Driver().Material(MaterialKind::kGooch);
    GetDrawThreadQueue().FlushDrawThread();
    Devices::EffectInstance& instance = *material.Instance();
    GoochEffect& effect = EffectOf(material);
    Devices::EffectInstance* nested = instance.NestedData().LocalInstance().load();
    ASSERT_NE(nested, nullptr);
    ASSERT_NE(effect.IndicesOf(*effect.Nested()), nullptr) << "mapped by the first update at the latest";
    const int32_t shininess = (*effect.IndicesOf(*effect.Nested()))[GoochParameter::kShininess];
    const int32_t cool = (*effect.IndicesOf(*effect.Nested()))[GoochParameter::kDiffuseCool];
    ASSERT_GE(shininess, 0);
    ASSERT_GE(cool, 0);

    // A value changed behind the copy's back stays changed until the outer instance changes it.
    nested->Values().AsFloat(cool, 0.75f);
    instance.Values().AsFloat(GoochParameter::kShininess, 7.0f);
    Devices::ADrawContext& context = *Driver().DrawThreadContext();
    effect.Update(context, instance);
    EXPECT_EQ(instance.NestedData().LocalInstance().load(), nested) << "the nested instance is kept";
    EXPECT_EQ(nested->Values().GetFloat(shininess), 7.0f);
    EXPECT_EQ(nested->Values().GetFloat(cool), 0.75f) << "an unchanged value is not copied";
    EXPECT_FALSE(instance.Values().IsModified());
    nested->Values().AsFloat(shininess, 3.0f);
    effect.Update(context, instance);
    EXPECT_EQ(nested->Values().GetFloat(shininess), 3.0f) << "nothing changed, so nothing is copied";
}

/// A host's own Gooch effect, which paints every surface magenta: the module's interface, on either API.
constexpr char kMagentaGooch[] = R"(#ifdef DX12_CLIPPING_CODE
cbuffer QRN_GroupItem_GlobalParams : register(b3)
{
    float4x4 WorldView : WorldView;
    float4x4 WorldViewProjection : WorldViewProjection;
    float4x4 World : World;
    bool VertexColorIsDword : VertexColorIsDword;
};
#else
float4x4 WorldViewProjection : WorldViewProjection;
#endif
struct VS_Input
{
    float3 position : POSITION;
    float3 normal : NORMAL;
    float4 color : COLOR0;
};
float4 GoochVS(VS_Input input) : SV_Position
{
    return mul(float4(input.position, 1.0), WorldViewProjection);
}
float4 GoochPS(float4 position : SV_Position) : SV_Target
{
    return float4(1.0, 0.0, 1.0, 1.0);
}
#ifndef DX12_CLIPPING_CODE
technique11 Gooch
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_5_0, GoochVS()));
        SetPixelShader(CompileShader(ps_5_0, GoochPS()));
    }
}
#endif
)";

// A host's folder of effects with a Gooch of its own, named after the module's Gooch has drawn: the surfaces after it
// take the folder's Gooch, as they do when the folder is named first. Naming the module's effects again brings the
// tones back, and naming the folder again its Gooch. The module's Gooch was kept for the process's life once made.
TEST_P(GoochMaterials, ComeFromAFolderOfEffectsThatTheHostNamesAfterTheFirstSurface) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("brivvx_gooch_own_" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Gooch.fx", std::ios::binary) << kMagentaGooch;
    const auto draw = [this](const char* label) {
        LightFromAbove();
        Begin();
        DrawRectangle(MaterialKind::kGooch, 10, 49, 10, 39, ZT_RGB32::from_argb(kRed.argb));
        const Picture picture = EndAndRead();
        KeepPicture(picture, label);
        return At(picture, 30, 25);
    };
    constexpr uint32_t kMagenta = 0xFFFF00FF;
    const Rgb tones = Shade(kRed);
    EXPECT_TRUE(Near(draw("module"), tones[0], tones[1], tones[2]));
    NameShaderFolder(folder.wstring());
    EXPECT_EQ(draw("folder named after"), kMagenta);
    NameShaderFolder(L"");
    EXPECT_TRUE(Near(draw("module again"), tones[0], tones[1], tones[2]));
    NameShaderFolder(folder.wstring());
    EXPECT_EQ(draw("folder again"), kMagenta);
    NameShaderFolder(L"");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
