// The source text that the effects are compiled from, and the keys and entry points under which the legacy effects are
// acquired. None of it needs a device: the texts come from the module's resources.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "base/module_instance.h"
#include "device3d/driver_3d.h"
#include "effects/effect_source.h"
#include "effects/legacy_effect_source.h"
#include "effects/shader_macros.h"
#include "host/loaded_module.h"

namespace Brivant::Graphics::Testing {
namespace {

using QRN::Objects::Intern;
using QRN::Objects::InternA;

// Each test loads the module afresh and makes its handle the process-wide one, so the text that
// the loader builds and the raw bytes that Resource reads come from the same module. Expected
// texts are put together piece by piece, so a changed order of the pieces fails as well as a
// changed piece.
class EffectSource : public ::testing::Test {
protected:
    EffectSource() { SetModuleInstance(m_module.Handle()); }
    // The body runs before m_module is destroyed, so the process-wide handle is cleared while the
    // module object still exists.
    ~EffectSource() override { SetModuleInstance(nullptr); }

    /// The resource's bytes, read past the loader.
    std::string Resource(const wchar_t* name) const {
        const std::span<const std::byte> bytes = m_module.Resource(name, L"VX_SHADER");
        EXPECT_FALSE(bytes.empty()) << "no resource";
        // The size is given explicitly, so the copy does not rely on a terminating zero. A
        // resource that is not found fails the check above and yields an empty string.
        return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
    }

    static std::string Definition(FixedFunctionCode code) { return FixedFunctionMacro(code).definition; }

    // Returns the text built for one API, or an empty string when the builder reports failure.
    static std::string Build(DeviceKind kind, bool transparency, const wchar_t* name = L"vxsolid") {
        std::string text = "untouched";
        const bool built = BuildEffectSourceText(DeviceSuffix(kind), kind, Intern(name), transparency, text);
        // The marker ties the result to the text: success must have replaced it, and failure must
        // have left it as it was.
        EXPECT_EQ(built, text != "untouched");
        return built ? text : std::string();
    }

    Host::LoadedModule m_module;
};

TEST_F(EffectSource, Direct3D11PutsTheFragmentListsAndTheFixedFunctionCodeBeforeTheBody) {
    // The lists' row width comes from the driver, since a viewport can be narrower than the screen.
    const std::string rowWidth =
        "int gListRowWidth; \r\n"
        "#define OIT_ROW_WIDTH (gListRowWidth > 0 ? uint(gListRowWidth) : uint(gScreenSize.x)) \r\n";
    // The comparison is exact, down to the space before each line break. The final '\0' is a
    // character of the text and counts in its size.
    const std::string expected = "#define OIT_HEADER_STRING 1 \r\n" + Resource(L"OIT_SCREENDX11") +
                                 "#ifdef  LINKED_LIST_OIT_ENABLE \r\n#define OIT_COHERENT \r\n" + rowWidth +
                                 Resource(L"OIT_COLORDX11") + Resource(L"OIT_COMMONDX11") + Resource(L"OIT_FRAGDX11") +
                                 "#endif \r\n" + Definition(FixedFunctionCode::Dx10Clipping) +
                                 Definition(FixedFunctionCode::Dx10AlphaTest) + Resource(L"VXSOLIDDX11") + '\0';
    EXPECT_EQ(Build(DeviceKind::Direct3D11, true), expected);

    // Not asked, no pieces.
    EXPECT_EQ(Build(DeviceKind::Direct3D11, false), Definition(FixedFunctionCode::Dx10Clipping) +
                                                        Definition(FixedFunctionCode::Dx10AlphaTest) +
                                                        Resource(L"VXSOLIDDX11") + '\0');
}

// Transparency is asked for in both calls and still adds nothing. Direct3D 10 shares its clipping
// and alpha-test definitions with Direct3D 11 and differs in the body alone.
TEST_F(EffectSource, TheOtherApisGetTheirOwnCodeAndNoFragmentLists) {
    EXPECT_EQ(Build(DeviceKind::Direct3D12, true), Definition(FixedFunctionCode::Dx12Clipping) +
                                                       Definition(FixedFunctionCode::Dx12AlphaTest) +
                                                       Resource(L"VXSOLIDDX12") + '\0');
    EXPECT_EQ(Build(DeviceKind::Direct3D10, true), Definition(FixedFunctionCode::Dx10Clipping) +
                                                       Definition(FixedFunctionCode::Dx10AlphaTest) +
                                                       Resource(L"VXSOLIDDX10") + '\0');
}

TEST_F(EffectSource, EachApiHasItsOwnBodyOfEveryEffect) {
    for (const wchar_t* effect : {L"VXSOLID", L"LINEAA"}) {
        for (const char* api : {"10", "11", "12"}) {
            SCOPED_TRACE(::testing::Message() << effect << api);
            // The two digits are widened and appended, so LINEAA with "10" reads the resource
            // LINEAADX10. The first line of that text must name the same number, which shows up
            // bodies stored under each other's names.
            const std::string text = Resource((std::wstring(effect) + L"DX" + std::wstring(api, api + 2)).c_str());
            EXPECT_TRUE(text.starts_with("#define VX_EFFECT_API " + std::string(api) + "\r\n"));
        }
    }
}

TEST_F(EffectSource, AMissingResourceGivesNoText) {
    EXPECT_EQ(Build(DeviceKind::Direct3D11, true, L"nosuchsource"), "");
    EXPECT_EQ(LoadDepthMergeSource(), "");
}

TEST_F(EffectSource, TheSpecializationSourceFollowsTheProcesssFolderAndApi) {
    // The driver comes first because the process-wide state read through VX_Global::Current()
    // below exists with it. It must also outlive the reference to that state.
    VX_Driver anchor{false};
    SetModuleInstance(m_module.Handle());  // The process-wide state took the test program's own.
    VX_Global& global = *VX_Global::Current();
    std::string text;
    ASSERT_TRUE(LoadSpecializationSource(L"lineaa", false, text));
    // No API has been named in this test, and the text is then the Direct3D 11 one, without the
    // fragment lists since transparency is false.
    EXPECT_EQ(text, Build(DeviceKind::Direct3D11, false, L"lineaa"));

    // A folder of effect files holds the host's own effects; the module's come from the module whatever it names.
    for (const wchar_t* folder : {L"C:/effects", L"-C:/effects"}) {
        global.shaderFolder = folder;
        // Emptied so that the comparison cannot pass on the text left over from the round before.
        text.clear();
        ASSERT_TRUE(LoadSpecializationSource(L"lineaa", false, text));
        EXPECT_EQ(text, Build(DeviceKind::Direct3D11, false, L"lineaa"));
    }
    // A failed load must leave the caller's string alone, not empty it.
    text = "untouched";
    EXPECT_FALSE(LoadSpecializationSource(L"nosuchsource", false, text));
    EXPECT_EQ(text, "untouched");
}

TEST(ShaderMacros, TheBasicSetHasTheFixedFunctionCodeOfDirect3D10And12) {
    const BasicShaderMacros macros;
    // Copies the names out of a run of macros, in order, so that a whole run can be compared at
    // once. A macro holds its name by pointer.
    const auto names = [](ShaderPreProcessor::Macros run) {
        std::vector<std::string> list;
        for (const QRN::Devices::ShaderMacro& macro : run)
            list.push_back(*macro.name);
        return list;
    };
    EXPECT_THAT(names(macros.GeneralMacros()), ::testing::IsEmpty());
    EXPECT_THAT(names(macros.Dx10Macros()), ::testing::ElementsAre("DX10_CLIPPING_CODE", "DX10_ALPHA_CODE"));
    EXPECT_THAT(names(macros.Dx11Macros()), ::testing::IsEmpty());
    EXPECT_THAT(names(macros.Dx12Macros()), ::testing::ElementsAre("DX12_CLIPPING_CODE", "DX12_ALPHA_CODE"));
    // Addresses are compared, not texts: the macro must point at the one shared definition and not
    // at a copy of it.
    EXPECT_EQ(macros.Dx12Macros()[1].definition, &FixedFunctionMacro(FixedFunctionCode::Dx12AlphaTest).definition);

    std::string dx11;
    macros.WriteDx11Code(dx11);
    EXPECT_EQ(dx11, "");
}

TEST(ShaderMacros, EveryDefinitionIsOneLogicalLineWithoutComments) {
    for (const FixedFunctionCode code : {FixedFunctionCode::Dx10Clipping, FixedFunctionCode::Dx10AlphaTest,
                                         FixedFunctionCode::Dx12Clipping, FixedFunctionCode::Dx12AlphaTest}) {
        const std::string& text = FixedFunctionMacro(code).definition;
        SCOPED_TRACE(FixedFunctionMacro(code).name);
        // The loop below relies on this. With a final line break, the search ends at the last
        // character, where at + 1 equals the size. Without any, find would give npos, at + 1 would
        // wrap round to 0, and the loop would read outside the text.
        ASSERT_TRUE(text.ends_with("}\n"));
        // Every line break but the last follows a continuation.
        for (size_t at = text.find('\n'); at + 1 < text.size(); at = text.find('\n', at + 1))
            EXPECT_EQ(text[at - 1], '\\') << text.substr(0, at);
        // Continued lines are joined before comments are removed, so a line comment would swallow
        // the rest of the definition.
        EXPECT_EQ(text.find("//"), std::string::npos);
    }
}

/// Gooch's description, as its effect's constructor fills it.
EffectSourceDesc GoochDesc(DeviceKind kind, const ShaderPreProcessor& macros) {
    EffectSourceDesc desc;
    // Only the address is kept, so the macros must outlive the description.
    desc.macros = &macros;
    desc.resourceName = L"Gooch";
    // Direct3D 12 alone gets an explicit key; the empty one leaves the key to be derived from the
    // resource's name.
    desc.effectKey = kind == DeviceKind::Direct3D12 ? L"GoochEffect" : L"";
    desc.entryPoints = {"GoochVS", "", "", "", "GoochPS"};
    desc.hasNormalVariant = true;
    return desc;
}

TEST(LegacyEffectSource, GoochTakesItsNormalVariantUnderADashFolder) {
    const BasicShaderMacros macros;
    const LegacyEffectRequest dx11 =
        PlanLegacyEffect(DeviceKind::Direct3D11, L"-", GoochDesc(DeviceKind::Direct3D11, macros));
    // With no explicit key, the variant shows in the key, Gooch becoming GoochNormal, while the
    // technique keeps the plain name. Nothing follows the dash, so there is no file path either.
    EXPECT_EQ(*dx11.key, L"GoochNormal");
    EXPECT_EQ(*dx11.technique, "Gooch");
    EXPECT_EQ(dx11.filePath, L"");
    ASSERT_EQ(dx11.macros.size(), 2u);
    EXPECT_EQ(*dx11.macros[0].name, "DX10_CLIPPING_CODE");
    EXPECT_EQ(*dx11.macros[1].name, "DX10_ALPHA_CODE");

    const LegacyEffectRequest dx12 =
        PlanLegacyEffect(DeviceKind::Direct3D12, L"-", GoochDesc(DeviceKind::Direct3D12, macros));
    // With an explicit key, the key stays and the variant shows in the entry points. The suffix
    // goes only to those that have a name; the empty ones stay empty.
    EXPECT_EQ(dx12.key, Intern(L"GoochEffect"));
    EXPECT_THAT(dx12.entryPoints, ::testing::ElementsAre(InternA("GoochVS_Normal"), InternA(""), InternA(""),
                                                         InternA(""), InternA("GoochPS_Normal")));
    ASSERT_EQ(dx12.macros.size(), 2u);
    EXPECT_EQ(*dx12.macros[0].name, "DX12_CLIPPING_CODE");

    // Without the dash, the plain entry points under the resource's name.
    const LegacyEffectRequest plain =
        PlanLegacyEffect(DeviceKind::Direct3D11, L"", GoochDesc(DeviceKind::Direct3D11, macros));
    EXPECT_EQ(plain.key, Intern(L"Gooch"));
    EXPECT_EQ(plain.entryPoints[0], InternA("GoochVS"));
}

TEST(LegacyEffectSource, AStarKeepsTheKeyOfTheNameWithoutIt) {
    EffectSourceDesc desc;
    desc.resourceName = L"*Depth";
    desc.entryPoints = {"DepthVS", "", "", "", "DepthPS"};
    desc.hasNormalVariant = true;
    const LegacyEffectRequest depth = PlanLegacyEffect(DeviceKind::Direct3D12, L"-", desc);
    // The star is dropped from key, name and technique alike. On Direct3D 12 the key stays Depth
    // even for the normal variant, whose suffix is on the entry points.
    EXPECT_EQ(depth.key, Intern(L"Depth"));
    EXPECT_EQ(depth.resourceName, L"Depth");
    EXPECT_EQ(depth.technique, InternA("Depth"));
    EXPECT_EQ(depth.entryPoints[4], InternA("DepthPS_Normal"));
    // The description names no macros, which gives an empty run.
    EXPECT_TRUE(depth.macros.empty());

    // An explicit key stands, and the star stays in the name.
    desc.effectKey = L"DepthEffect";
    const LegacyEffectRequest keyed = PlanLegacyEffect(DeviceKind::Direct3D11, L"C:/effects", desc);
    EXPECT_EQ(keyed.key, Intern(L"DepthEffect"));
    EXPECT_EQ(keyed.resourceName, L"*Depth");
    // The path is the folder, a slash, the name with its star and ".fx". The folder does not begin
    // with a dash, so the entry points stay plain although the description has a normal variant.
    EXPECT_EQ(keyed.filePath, L"C:/effects/*Depth.fx");
    EXPECT_EQ(keyed.entryPoints[0], InternA("DepthVS"));
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
