// The solid effect's body drawn through the engine: compiled from the module's resource with the variant's macros and
// the clip-plane and alpha-test code, on both APIs, into a small target read back pixel for pixel.
#include <gtest/gtest.h>
#include <qrn/diagnostics.h>
#include <qrn/draw_context.h>
#include <qrn/effect_cache.h>
#include <qrn/sys.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <format>
#include <string>
#include <vector>

#include "base/module_instance.h"
#include "device3d/driver_3d.h"
#include "effects/effect_source.h"
#include "effects/legacy_effect_source.h"
#include "effects/shader_macros.h"
#include "host/loaded_module.h"
#include "program_misses.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using namespace QRN::Devices;
using QRN::Objects::ADevMatrix;
using QRN::Objects::Intern;
using QRN::Objects::MakeRef;
using QRN::Objects::SharedMatrix;

constexpr uint32_t kWidth = 64;
// The target is only as large as the checks need: 64 columns for positions along x, and a few rows
// so that the middle one lies clear of the top and bottom edges.
constexpr uint32_t kHeight = 8;

/// The basic set, with the variant's macros as general ones.
class VariantMacros final : public BasicShaderMacros {
public:
    // The names are copied in full before the loop takes their addresses. m_names must not change
    // afterwards, since growing it could move the strings that m_macros points to.
    explicit VariantMacros(const std::vector<std::string>& names) : m_names(names.begin(), names.end()) {
        for (const std::string& name : m_names)
            m_macros.push_back({&name, &kDefined});
    }
    Macros GeneralMacros() const override { return m_macros; }

private:
    // One string serves every macro of every object, so its address stays valid whatever becomes
    // of the object.
    static inline const std::string kDefined = "1";
    std::vector<std::string> m_names;
    std::vector<ShaderMacro> m_macros;
};

// Copied byte for byte into the vertex buffer, so its 16 bytes must match the vertex format that
// the effect asks for. DrawCorners checks the size.
struct ColoredVertex {
    float x, y, z;
    uint32_t color;  ///< 0xAARRGGBB, which lies in memory as blue, green, red, alpha.
};

// Draws one quad through the engine on a device of its own and reads the target back. DrawQuad
// acquires the solid or line effect for a variant and DrawCorners does the drawing, which the
// tests steer through the state they set on m_context beforehand.
class EffectSourcesDraw : public ::testing::TestWithParam<DeviceKind> {
protected:
    EffectSourcesDraw() {
        // The members are already constructed here. Creating m_anchor set the process-wide handle
        // to the test program's own, so the module's has to be set after it.
        SetModuleInstance(m_module.Handle());
        // The API name belongs to the process-wide state and the device is created separately
        // below. Both follow the test's parameter, so that the sources chosen are for the API that
        // compiles them.
        VX_Global::Current()->device.SetApiName(GetParam() == DeviceKind::Direct3D12 ? L"Dx12" : L"Dx11");
        ACreationParameters parameters;
        parameters.deviceName = Intern(GetParam() == DeviceKind::Direct3D12 ? kVirtualDeviceDx12 : kVirtualDeviceDx11);
        m_device = Sys::CreateVirtualDevice(parameters);
        m_target = m_device->Caches().Targets().AcquireTarget({kWidth, kHeight, EFormat::R8G8B8A8});
        m_device->SetTargets({&m_target, 1}, nullptr);
        // The corners run clockwise on a picture whose y points down. Without culling, their
        // winding cannot make the quad vanish.
        m_device->SetRasterizerState(MakeRef<ARasterizerState>(RasterizerDesc{.cullMode = ECullMode::None}));
        m_context = MakeRef<ADrawContext>(m_device);
        ADevMatrix projection;  // Pixels, y down, to clip space.
        // With these factors and the offsets below, x = 0 goes to -1 and x = 64 to 1, while y = 0
        // goes to 1 and y = 8 to -1. One unit is thus one pixel, and pixel centres lie at halves.
        projection.m[0][0] = 2.0f / kWidth;
        projection.m[1][1] = -2.0f / kHeight;
        projection.m[3][0] = -1.0f;
        projection.m[3][1] = 1.0f;
        m_context->ProjMatrix(MakeRef<SharedMatrix>(projection));
    }
    ~EffectSourcesDraw() override {
        // The references go before Sys::Reset, the context and the target ahead of the device they
        // came from. The module's handle is cleared last, while m_module still exists.
        m_context = nullptr;
        m_target = nullptr;
        m_device = nullptr;
        Sys::Reset();
        SetModuleInstance(nullptr);
    }

    /// Clears the target to black, and draws a quad over all of it whose left and right edges have their colours.
    Host::Picture DrawQuad(const std::vector<std::string>& variant, uint32_t left, uint32_t right,
                           bool lineEffect = false) {
        m_device->Clear({.flags = 1, .color = {0, 0, 0, 1}});
        // Has to live until the effect is acquired, since the description holds only its address.
        const VariantMacros macros(variant);
        EffectSourceDesc desc;
        desc.macros = &macros;
        desc.resourceName = lineEffect ? L"lineaa" : L"vxsolid";
        desc.entryPoints = lineEffect ? std::array<std::string, 5>{"VS_VertexColor", "", "", "", "PS_VertexColor"}
                                      : std::array<std::string, 5>{"VS_Solid", "", "", "", "PS_Solid"};
        const Ref<IRenderEffect> effect = AcquireLegacyEffect(*m_device, desc);
        EXPECT_TRUE(effect);
        // A function that returns a value cannot use ASSERT, so the failure is recorded above and
        // an empty picture is returned here.
        if (!effect)
            return {};
        const Ref<EffectInstance> instance = effect->NewInstance();
        instance->Values().AsFloat(effect->Parameters().IndexOf(Intern(L"Opacity")), 1.0f);

        // The corners run from the top left round to the bottom left, so the first and last take
        // the left colour and the middle two the right one.
        const std::array<ColoredVertex, 4> corners = {
            {{0, 0, 0.5f, left}, {kWidth, 0, 0.5f, right}, {kWidth, kHeight, 0.5f, right}, {0, kHeight, 0.5f, left}}};
        // Names the kept picture after the effect and its variant, such as
        // vxsolid.VERTEX_COLORS.CLIPPING.
        std::string label = lineEffect ? "lineaa" : "vxsolid";
        for (const std::string& macro : variant)
            label += "." + macro;
        return DrawCorners(effect, instance, corners, label);
    }

    /// Draws the quad of the four corners, in order round it, with the effect's instance, and reads the target back.
    template <class Vertex>
    Host::Picture DrawCorners(const Ref<IRenderEffect>& effect, const Ref<EffectInstance>& instance,
                              const std::array<Vertex, 4>& corners, const std::string& label) {
        const Ref<VertexFormat> format = effect->RequiredVertexFormat(instance.Get());
        const Ref<AVertexBuffer> vertices = m_device->Caches().Buffers().Acquire(format, 0, 4, nullptr, 1, 2);
        // The copy below writes the vertices as they lie in memory. A different stride would make
        // the device read them at the wrong places.
        EXPECT_EQ(vertices->Stride(), sizeof(Vertex));
        std::memcpy(vertices->Map(0, EMapType::Discard, 0, kWholeRange, 0), corners.data(), sizeof(corners));
        vertices->Unmap();
        vertices->SetCount(4);
        // The two triangles share the diagonal from corner 0 to corner 2 and together cover the
        // rectangle once.
        const uint16_t order[] = {0, 1, 2, 0, 2, 3};
        const Ref<AIndexBuffer> indices = m_device->Caches().Buffers().Acquire(6, 0, true, nullptr, 1, 2);
        EXPECT_TRUE(indices->Write(0, 6, order, true));
        const auto item =
            MakeRef<RenderItem>(nullptr, MakeRef<SimpleMesh>(PrimitiveKind::kTriangleList, vertices, indices));
        item->Instance(instance);

        ADrawContext& context = *m_context;
        context.ActiveItem(item);
        // The effect is made active first, then the instance's values are applied, and only then
        // are the passes drawn. PassesFinished closes the sequence once, after the last pass.
        effect->Activate(context, 0);
        instance->Apply(context);
        for (uint32_t pass = 0; pass < effect->GetPassCount(context); ++pass) {
            effect->ActivatePass(context, pass);
            context.ActiveGeometry()->Draw(context, context.DrawValue(), 0, 2);
        }
        effect->PassesFinished(context);
        // The recorded work is submitted before the target's contents are asked for.
        m_device->Flush(EFlush::Submit);

        const FrameData* frame = m_target->GetFrameData();
        EXPECT_TRUE(frame);
        if (!frame)
            return {};
        // The rows are taken as tightly packed, four bytes to a pixel.
        Host::Picture picture =
            Host::Picture::FromRgba(frame->bytes.data(), int(frame->width), int(frame->height), frame->width * 4);
        KeepPicture(picture, label);
        return picture;
    }

    /// The columns of the middle row that are not black.
    static std::vector<int> DrawnColumns(const Host::Picture& picture) {
        std::vector<int> columns;
        // Alpha is masked out because the cleared background is opaque: black reads as 0xFF000000.
        // The columns come in ascending order, so front and back give the extent of what was
        // drawn.
        for (int x = 0; x < picture.Width(); ++x)
            if ((picture.At(x, kHeight / 2) & 0xFFFFFF) != 0)
                columns.push_back(x);
        return columns;
    }

    // Declared first, so it is constructed before the module, the driver and the device, and
    // destroyed after them.
    NoProgramMisses m_noMisses;
    Host::LoadedModule m_module;
    VX_Driver m_anchor{false};
    Ref<AVirtualDevice> m_device;
    Ref<ATarget> m_target;
    Ref<ADrawContext> m_context;
};

TEST_P(EffectSourcesDraw, FourByteColoursKeepTheirChannelOrder) {
    // Red, green and blue all differ, so any exchange shows: with red and blue swapped the pixel
    // would read 0xFFCC6633.
    const Host::Picture picture = DrawQuad({"VERTEX_COLORS"}, 0xFF3366CC, 0xFF3366CC);
    EXPECT_EQ(picture.At(kWidth / 2, kHeight / 2), 0xFF3366CCu) << std::format("{:08X}", picture.At(32, 4));
}

TEST_P(EffectSourcesDraw, ColoursAreInterpolatedUnlessTheVariantSaysNot) {
    // Red at x = 0, blue at x = 64: the pixel centre x + 0.5 has red 255 (1 - (x + 0.5) / 64).
    const Host::Picture smooth = DrawQuad({"VERTEX_COLORS"}, 0xFFFF0000, 0xFF0000FF);
    for (int x = 0; x < int(kWidth); ++x) {
        SCOPED_TRACE(x);
        const uint32_t pixel = smooth.At(x, kHeight / 2);
        const int red = (pixel >> 16) & 0xFF;
        EXPECT_EQ((pixel >> 8) & 0xFF, 0u);
        // What red loses blue gains. At x = 0 red is about 253 and blue 2, at x = 63 the other way
        // round; the tolerance of 1 allows for rounding each channel.
        EXPECT_NEAR(red + int(pixel & 0xFF), 255, 1);
        EXPECT_NEAR(red, 255.0 * (1 - (x + 0.5) / kWidth), 1.0);
    }

    // Each triangle now has the colour of one of its corners. Either colour is accepted at each
    // pixel, since the test does not fix which corner decides.
    const Host::Picture flat = DrawQuad({"VERTEX_COLORS", "NO_COLOR_INTERPOLATION"}, 0xFFFF0000, 0xFF0000FF);
    for (int y = 0; y < int(kHeight); ++y)
        for (int x = 0; x < int(kWidth); ++x)
            EXPECT_TRUE(flat.At(x, y) == 0xFFFF0000u || flat.At(x, y) == 0xFF0000FFu) << x << ", " << y;
}

TEST_P(EffectSourcesDraw, ClipPlanesCutInBothOutputs) {
    // Puts the planes on the context, where they stay until the next call replaces them, and
    // returns the columns that survive in a white quad.
    const auto cut = [&](std::vector<std::array<float, 4>> planes, uint16_t enabled) {
        const auto set = MakeRef<QRN::Objects::APlaneSetBase>();
        set->planes = std::move(planes);
        set->enabledMask = enabled;
        m_context->ClippingPlanes(set);
        return DrawnColumns(DrawQuad({"VERTEX_COLORS", "CLIPPING"}, 0xFFFFFFFF, 0xFFFFFFFF));
    };
    // Keeps x < 30: the pixel centres 0.5 to 29.5.
    const std::vector<int> kept = cut({{-1, 0, 0, 30}}, 0x1);
    // Stops the test here, because front and back of an empty vector are undefined.
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.front(), 0);
    EXPECT_EQ(kept.back(), 29);
    EXPECT_EQ(kept.size(), 30u);

    // The fifth plane comes through the second output.
    const std::array<float, 4> keepAll = {0, 0, 0, 1};
    // The first four planes give 1 everywhere and cut nothing, so the cut can come only from the
    // fifth. Bit 4 of the mask enables it: 0x1F has it, 0x0F does not.
    EXPECT_EQ(cut({keepAll, keepAll, keepAll, keepAll, {-1, 0, 0, 30}}, 0x1F), kept);
    // Disabled, it cuts nothing.
    EXPECT_EQ(cut({keepAll, keepAll, keepAll, keepAll, {-1, 0, 0, 30}}, 0x0F).size(), kWidth);
}

TEST_P(EffectSourcesDraw, TheAlphaTestDiscardsByTheVertexAlpha) {
    m_context->alphaTest = true;
    m_context->alphaComparison = ECompare::Greater;
    m_context->alphaReference = 0.6f;
    const std::vector<std::string> variant = {"VERTEX_COLORS", "VERTEX_COLORS_ALPHA"};
    EXPECT_TRUE(DrawnColumns(DrawQuad(variant, 0x80FF0000, 0x80FF0000)).empty());       // 0.502 is not above 0.6.
    EXPECT_EQ(DrawnColumns(DrawQuad(variant, 0xC8FF0000, 0xC8FF0000)).size(), kWidth);  // 0.784 is.
    // The same alpha that was discarded above is drawn once the test is off, so the empty result
    // came from the alpha test and not from the colour.
    m_context->alphaTest = false;
    EXPECT_EQ(DrawnColumns(DrawQuad(variant, 0x80FF0000, 0x80FF0000)).size(), kWidth);
}

// The variant is empty: this effect's entry points read the vertex colour without the
// VERTEX_COLORS macro that the solid effect is given for it.
TEST_P(EffectSourcesDraw, TheLineEffectsTrianglesTakeTheirVertexColours) {
    // Without anti-aliasing the line effect draws what it is given, as the solid one does.
    const Host::Picture picture = DrawQuad({}, 0xFF3366CC, 0xFF3366CC, true);
    EXPECT_EQ(picture.At(kWidth / 2, kHeight / 2), 0xFF3366CCu) << std::format("{:08X}", picture.At(32, 4));
}

/// The surface effect's technique that shows the normals, which only the effect files of Direct3D 10 and 11 have.
class PhongNormalDraw : public EffectSourcesDraw {};

TEST_P(PhongNormalDraw, EachComponentOfTheNormalLightsItsOwnChannelOrItsMagnitudeTheOtherTwo) {
    std::string text;
    // Takes the API from the process-wide state that the fixture's constructor has set, and does
    // not ask for the fragment lists.
    ASSERT_TRUE(LoadSpecializationSource(L"Phong", false, text));
    // The cache chooses an effect file's technique by the key.
    const Ref<IRenderEffect> effect =
        m_device->Caches().Effects().Acquire(text.data(), text.size(), Intern(L"PhongNormal"), nullptr, 0);
    ASSERT_TRUE(effect);
    const Ref<EffectInstance> instance = effect->NewInstance();
    instance->Values().AsFloat(effect->Parameters().IndexOf(Intern(L"Opacity")), 1.0f);

    // Six floats, 24 bytes, which DrawCorners checks against the format that this effect requires.
    struct NormalVertex {
        float x, y, z;
        std::array<float, 3> normal;
    };
    struct Case {
        std::array<float, 3> normal;
        double r, g, b;  ///< Of 1, before the target clamps them.
    };
    // A positive component adds to its own channel, a negative one adds its magnitude to the other
    // two. In the third case the length is 0.6, so the normal becomes (-0.6, 0, 0.8): green gets
    // 0.6 and blue 0.8 + 0.6 = 1.4.
    const Case cases[] = {
        {{0.48f, 0.6f, 0.64f}, 0.48, 0.6, 0.64},
        {{0.0f, -0.28f, 0.96f}, 0.28, 0, 1.24},  // -y adds 0.28 to red and blue.
        {{-0.36f, 0.0f, 0.48f}, 0, 0.6, 1.4},    // Made (-0.6, 0, 0.8) first.
        {{0.0f, 0.0f, -1.0f}, 1, 1, 0},
    };
    for (size_t index = 0; index < std::size(cases); ++index) {
        const Case& c = cases[index];
        SCOPED_TRACE(testing::Message() << c.normal[0] << ", " << c.normal[1] << ", " << c.normal[2]);
        m_device->Clear({.flags = 1, .color = {0, 0, 0, 1}});
        // All four corners carry the same normal, so interpolation leaves it unchanged and the
        // middle pixel stands for the whole quad.
        const std::array<NormalVertex, 4> corners = {{{0, 0, 0.5f, c.normal},
                                                      {kWidth, 0, 0.5f, c.normal},
                                                      {kWidth, kHeight, 0.5f, c.normal},
                                                      {0, kHeight, 0.5f, c.normal}}};
        const Host::Picture picture = DrawCorners(effect, instance, corners, "phong_normal" + std::to_string(index));
        const uint32_t pixel = picture.At(kWidth / 2, kHeight / 2);
        // Scales to a byte and clamps as the target does: 0.28 gives 71.4, and 1.24 gives 316.2,
        // held at 255.
        const auto byte = [](double value) { return std::min(255.0, 255 * value); };
        EXPECT_NEAR(double((pixel >> 16) & 0xFF), byte(c.r), 1) << std::format("{:08X}", pixel);
        EXPECT_NEAR(double((pixel >> 8) & 0xFF), byte(c.g), 1) << std::format("{:08X}", pixel);
        EXPECT_NEAR(double(pixel & 0xFF), byte(c.b), 1) << std::format("{:08X}", pixel);
    }
}

// A suite of its own, so that the fixture's tests for both APIs are not tied to a technique that
// Direct3D 12 does not have.
INSTANTIATE_TEST_SUITE_P(, PhongNormalDraw, ::testing::Values(DeviceKind::Direct3D11),
                         [](const auto&) { return "Dx11"; });

INSTANTIATE_TEST_SUITE_P(, EffectSourcesDraw, ::testing::Values(DeviceKind::Direct3D11, DeviceKind::Direct3D12),
                         [](const auto& info) { return info.param == DeviceKind::Direct3D12 ? "Dx12" : "Dx11"; });

}  // namespace
}  // namespace Brivant::Graphics::Testing
