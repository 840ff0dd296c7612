// What the materials of the engine's stock effects copy from the driver into their instances, and what that draws.
#include <gmock/gmock.h>
#include <qrn/effect_cache.h>
#include <qrn/stock_effects.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/draw_thread_queue.h"
#include "batches/batch_acquisition.h"
#include "batches/engine_path_fixture.h"
#include "effects/stock_materials.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using Host::Blue;
using Host::Green;
using Host::Red;
using QRN::Objects::Intern;
using QRN::Objects::MakeRef;

/// The value of an instance's parameter, by name, once the posted writes have been made.
template <class Read>
auto ParameterOf(const VX_Material& material, const wchar_t* name, Read read) {
    GetDrawThreadQueue().FlushDrawThread();
    Devices::EffectInstance& instance = *material.Instance();
    const int32_t index = instance.Effect().Parameters().IndexOf(Intern(name));
    EXPECT_GE(index, 0) << "no parameter " << testing::PrintToString(std::wstring(name));
    return read(instance.Values(), index);
}

float FloatOf(const VX_Material& material, const wchar_t* name) {
    return ParameterOf(material, name, [](const Devices::ParameterValues& v, int32_t i) { return v.GetFloat(i); });
}
int32_t IntOf(const VX_Material& material, const wchar_t* name) {
    return ParameterOf(material, name, [](const Devices::ParameterValues& v, int32_t i) { return v.GetInt(i); });
}
bool BoolOf(const VX_Material& material, const wchar_t* name) {
    return ParameterOf(material, name, [](const Devices::ParameterValues& v, int32_t i) { return v.GetBool(i); });
}
std::array<float, 4> Float4Of(const VX_Material& material, const wchar_t* name) {
    return ParameterOf(material, name, [](const Devices::ParameterValues& v, int32_t i) { return v.GetFloat4(i); });
}
Devices::TextureInstance* TextureOf(const VX_Material& material, const wchar_t* name) {
    return ParameterOf(material, name, [](const Devices::ParameterValues& v, int32_t i) { return v.GetTexture(i); });
}

class StockMaterials : public EnginePathTest {
protected:
    /// Host pixels x0..x1 of rows y0..y1 as two triangles in the batch of the material kind. Each vertex carries what
    /// the batch's format asks for: the position, a normal towards the viewer, the colour and texture coordinates
    /// (0, 0).
    void DrawRectangle(uint32_t kind, int x0, int x1, int y0, int y1, ZT_RGB32 color = ZT_RGB32::from_argb(kBlack)) {
        BufferSet* cache = nullptr;
        VX_Buffers* set = AcquireSlotBatch(Driver(), cache, BatchType::Triangles, kind, false, false);
        ASSERT_NE(set, nullptr);
        const uint32_t bits = set->FormatBits();
        const uint32_t base = set->NextVertexIndex();
        for (const ZT_Point& corner : Rectangle(x0, x1, y0, y1)) {
            for (const float value : {corner.x, corner.y, 0.0f})
                set->AppendFloat(value);
            if (bits & VertexFlag::kNormal)
                for (const float value : {0.0f, 0.0f, 1.0f})
                    set->AppendFloat(value);
            if (bits & VertexFlag::kColor)
                set->AppendWord(color.argb());
            for (const uint32_t texture : {VertexFlag::kTexCoord0, VertexFlag::kTexCoord1})
                if (bits & texture)
                    for (const float value : {0.0f, 1.0f})
                        set->AppendFloat(value);
        }
        for (const uint32_t index : {0u, 1u, 2u, 1u, 2u, 3u})
            set->AppendIndex(base + index);
        set->MarkPending();
    }

    static uint32_t At(const Picture& picture, int x, int y) { return picture.At(x, kHeight - 1 - y); }
    static testing::AssertionResult Near(uint32_t pixel, double r, double g, double b) {
        if (std::abs(Red(pixel) - r) <= 1 && std::abs(Green(pixel) - g) <= 1 && std::abs(Blue(pixel) - b) <= 1)
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << std::hex << pixel << std::dec << " is not " << r << ", " << g << ", " << b;
    }
    /// `value` of 255 at `alpha` over white.
    static double OverWhite(double value, double alpha) { return value * alpha + 255 * (1 - alpha); }
};
INSTANTIATE_ON_EVERY_SETUP(StockMaterials);

TEST_P(StockMaterials, VertexMaterialsTakeTheDiffuseColourOrTheVertexColours) {
    Driver().Surface().diffuse = {0.2f, 0.4f, 0.6f};
    Begin();
    DrawRectangle(MaterialKind::kVertexOneColor, 10, 49, 10, 39, ZT_RGB32::from_argb(0xFF00FF00));
    DrawRectangle(MaterialKind::kVertex, 60, 99, 10, 39, ZT_RGB32::from_argb(0xFF336699));
    DrawRectangle(MaterialKind::kVertexTexture, 110, 149, 10, 39, ZT_RGB32::from_argb(0xFF996633));
    const Picture picture = EndAndRead();
    KeepPicture(picture, "vertex");
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
    // Kind 2 draws from positions alone, in the diffuse colour: 0.2, 0.4, 0.6 of 255.
    EXPECT_EQ(Driver().Material(MaterialKind::kVertexOneColor)->VertexFlags(), VertexFlag::kPosition);
    EXPECT_EQ(At(picture, 30, 25), 0xFF336699u);
    EXPECT_EQ(At(picture, 80, 25), 0xFF336699u);
    EXPECT_EQ(At(picture, 130, 25), 0xFF996633u);
    EXPECT_EQ(At(picture, 55, 25), kWhite);

    const VX_Material& one = *Driver().Material(MaterialKind::kVertexOneColor);
    EXPECT_EQ(IntOf(one, L"ColorSource"), Devices::ColorSource::kMaterial);
    EXPECT_THAT(Float4Of(one, L"Color"), testing::ElementsAre(0.2f, 0.4f, 0.6f, 1.0f));
    const VX_Material& perVertex = *Driver().Material(MaterialKind::kVertex);
    EXPECT_EQ(IntOf(perVertex, L"ColorSource"), Devices::ColorSource::kVertex);
    EXPECT_TRUE(BoolOf(perVertex, L"VertexColorAlphaFlag"));
    // The colour stays as the effect made it: only kind 2 writes one.
    EXPECT_THAT(Float4Of(perVertex, L"Color"), testing::ElementsAre(1.0f, 1.0f, 1.0f, 1.0f));
}

TEST_P(StockMaterials, BasicMaterialsWriteTheSurfaceOrTakeDiffuseAndOpacityFromTheVertices) {
    // No lights: what shows is the emissive colour, at the opacity.
    VX_Driver::SurfaceValues& surface = Driver().Surface();
    surface.diffuse = {0.9f, 0.8f, 0.7f};
    surface.ambient = {0.1f, 0.2f, 0.3f};
    surface.specular = {0.5f, 0.5f, 0.5f};
    surface.emissive = {0.2f, 0.4f, 0.6f};
    surface.glossiness = 8;
    surface.opacity = 0.25f;
    Begin();
    DrawRectangle(MaterialKind::kBasic, 10, 49, 10, 39);
    DrawRectangle(MaterialKind::kBasicTexture, 60, 99, 10, 39);
    Picture picture = EndAndRead();
    KeepPicture(picture, "basic");
    EXPECT_TRUE(Near(At(picture, 30, 25), OverWhite(51, 0.25), OverWhite(102, 0.25), OverWhite(153, 0.25)));
    EXPECT_TRUE(Near(At(picture, 80, 25), OverWhite(51, 0.25), OverWhite(102, 0.25), OverWhite(153, 0.25)));

    const VX_Material& basic = *Driver().Material(MaterialKind::kBasic);
    EXPECT_EQ(IntOf(basic, L"DiffuseColorSource"), Devices::ColorSource::kMaterial);
    EXPECT_THAT(Float4Of(basic, L"DiffuseColor"), testing::ElementsAre(0.9f, 0.8f, 0.7f, 1.0f));
    EXPECT_THAT(Float4Of(basic, L"AmbientColor"), testing::ElementsAre(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_THAT(Float4Of(basic, L"SpecularColor"), testing::ElementsAre(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(FloatOf(basic, L"Glossiness"), 8.0f);
    EXPECT_EQ(FloatOf(basic, L"Opacity"), 0.25f);
    EXPECT_EQ(FloatOf(basic, L"ReflectionBlend"), 1.0f);

    // With colours per vertex the vertex alpha is the opacity, and the material's own diffuse colour and opacity stay
    // as they were.
    Driver().SetPerVertexColors(true);
    surface.opacity = 1;
    const std::unique_ptr<VX_Material> perVertex = Driver().CreateMaterial(MaterialKind::kBasic);
    perVertex->Prepare();
    EXPECT_EQ(perVertex->VertexFlags(), VertexFlag::kPosition | VertexFlag::kNormal | VertexFlag::kColor);
    EXPECT_EQ(IntOf(*perVertex, L"DiffuseColorSource"), Devices::ColorSource::kVertex);
    EXPECT_THAT(Float4Of(*perVertex, L"EmissiveColor"), testing::ElementsAre(0.2f, 0.4f, 0.6f, 1.0f));
    EXPECT_EQ(FloatOf(*perVertex, L"Opacity"), 1.0f);
    Driver().SetPerVertexColors(false);
}

TEST_P(StockMaterials, ZebraStripesRunByTheNormalOnlyForKindsOneToFive) {
    ZebraValues& zebra = Driver().Zebra();
    zebra.color0 = {1, 0, 0};
    zebra.color1 = {0, 0, 1};
    zebra.direction = {1, 0, 0};
    zebra.density = 0.05f;
    // By the position, pixel x lies in the first colour while frac(0.05 (x + 0.5)) < 0.5: x mod 20 < 10.
    for (const int32_t kind : {0, 7, 1}) {
        SCOPED_TRACE(kind);
        zebra.kind = kind;
        const std::unique_ptr<VX_Material> material = Driver().CreateMaterial(MaterialKind::kZebra);
        material->Prepare();
        EXPECT_EQ(IntOf(*material, L"ZebraEffectType"), kind == 1 ? 1 : 0);
        EXPECT_EQ(FloatOf(*material, L"StripeDensity"), 0.05f);
        EXPECT_THAT(Float4Of(*material, L"StripeColor1"), testing::ElementsAre(0.0f, 0.0f, 1.0f, 1.0f));

        Driver().Material(MaterialKind::kZebra)->ClearPrepared();
        Begin();
        DrawRectangle(MaterialKind::kZebra, 0, 79, 10, 39);
        const Picture picture = EndAndRead();
        KeepPicture(picture, "zebra" + std::to_string(kind));
        for (int x = 0; x < 80; ++x) {
            // By the normal, (0, 0, 1) . (1, 0, 0) = 0 for every pixel: the first colour.
            const bool first = kind == 1 || x % 20 < 10;
            EXPECT_EQ(At(picture, x, 25), first ? 0xFFFF0000u : 0xFF0000FFu) << x;
        }
    }
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
}

/// A driver whose current texture record the test chooses; the rest is the fixture's driver.
class TextureRecordDriver final : public MaterialDriver {
public:
    explicit TextureRecordDriver(VX_Driver& driver) : m_driver(driver) {}

    Devices::AVirtualDevice* EngineDevice() const override { return engine ? m_driver.EngineDevice() : nullptr; }
    Devices::TextureInstance* CurrentTexture() const override { return nullptr; }
    bool CurrentTextureIsDecal() const override { return decal; }
    bool BlendEnabled() const override { return blend; }
    uint32_t CurrentTextureCoordinateSource() const override { return coordinateSource; }
    FragmentFacts Fragments() const override { return m_driver.Fragments(); }
    LogicalMapping2D LogicalCoordinates() const override { return m_driver.LogicalCoordinates(); }

    bool engine = true;
    bool decal = false;
    bool blend = false;
    uint32_t coordinateSource = 0;

private:
    VX_Driver& m_driver;
};

TEST_P(StockMaterials, TexturesTakeTheirAlphaAndBlendingFromTheRecordAndTheBlendFlag) {
    TextureRecordDriver record(Driver());
    const auto texture = MakeRef<Devices::TextureInstance>();
    struct Case {
        bool decal, blend;
        bool vertexAlpha, baseAlpha;
        int32_t blending;
    };
    for (const Case& c : {Case{false, false, false, false, 0}, Case{false, true, true, true, 0},
                          Case{true, true, true, false, 1}, Case{true, false, false, false, 1}}) {
        SCOPED_TRACE(testing::Message() << "decal " << c.decal << ", blend " << c.blend);
        record.decal = c.decal;
        record.blend = c.blend;
        VX_VertexTextureMaterial vertex(record);
        vertex.SetTexture(texture.Get());
        EXPECT_EQ(TextureOf(vertex, L"Texture"), texture.Get());
        EXPECT_EQ(BoolOf(vertex, L"TextureAlphaFlag"), c.vertexAlpha);
        EXPECT_EQ(IntOf(vertex, L"TextureBlendMode"), c.blending);
        VX_BasicTextureMaterial basic(record);
        basic.SetTexture(texture.Get());
        EXPECT_EQ(TextureOf(basic, L"BaseTexture"), texture.Get());
        EXPECT_EQ(BoolOf(basic, L"BaseTextureAlphaFlag"), c.baseAlpha);
        EXPECT_EQ(IntOf(basic, L"BaseTextureBlendMode"), c.blending);
        // No texture takes the previous one away.
        vertex.SetTexture(nullptr);
        basic.SetTexture(nullptr);
        EXPECT_EQ(TextureOf(vertex, L"Texture"), nullptr);
        EXPECT_EQ(TextureOf(basic, L"BaseTexture"), nullptr);
    }

    // The basic material reflects a texture only when its record maps the environment.
    VX_BasicMaterial basic(record);
    for (const uint32_t source : {0u, kEnvironmentMapping, 1u}) {
        record.coordinateSource = source;
        basic.SetTexture(texture.Get());
        EXPECT_EQ(TextureOf(basic, L"EnvironmentTexture"), source == kEnvironmentMapping ? texture.Get() : nullptr)
            << source;
    }
}

TEST_P(StockMaterials, WithoutAnEngineDeviceTheMaterialsHaveNoInstanceAndWriteNothing) {
    TextureRecordDriver record(Driver());
    record.engine = false;
    const auto texture = MakeRef<Devices::TextureInstance>();
    std::unique_ptr<VX_Material> materials[] = {
        std::make_unique<VX_VertexMaterial>(record, 0),    std::make_unique<VX_VertexTextureMaterial>(record),
        std::make_unique<VX_VertexMaterial>(record, 1),    std::make_unique<VX_BasicMaterial>(record),
        std::make_unique<VX_BasicTextureMaterial>(record), std::make_unique<VX_ZebraMaterial>(record),
    };
    for (const std::unique_ptr<VX_Material>& material : materials) {
        SCOPED_TRACE(material->Kind());
        EXPECT_EQ(material->Instance(), nullptr);
        EXPECT_TRUE(material->IsUnusable());
        material->Prepare();
        material->SetParameters();
        material->SetTexture(texture.Get());
    }
    GetDrawThreadQueue().FlushDrawThread();
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
