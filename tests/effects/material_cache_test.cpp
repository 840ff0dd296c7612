// The driver's materials by kind, the materials it keeps on host materials, and what a device release leaves of them.
#include <gmock/gmock.h>
#include <qrn/asset_translation.h>
#include <qrn/effect_cache.h>
#include <qrn/effects.h>
#include <qrn/ref_counted.h>
#include <qrn/stock_effects.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <string_view>
#include <thread>
#include <typeinfo>

#include "base/draw_thread_queue.h"
#include "batches/engine_path_fixture.h"
#include "device3d/global.h"
#include "device3d/host_interface_3d.h"
#include "device3d/material_cache.h"
#include "effects/engine_work.h"
#include "effects/material.h"

namespace Brivant::Graphics::Testing {
namespace {

using QRN::Sorvane::ExchangeAssetTranslator;

/// An engine object that says when it is freed; attached to an effect instance, it goes when the instance does.
class FreeWitness final : public QRN::Objects::ARefCounted {
public:
    explicit FreeWitness(std::atomic<bool>& freed) : m_freed(freed) {}
    ~FreeWitness() override { m_freed = true; }

private:
    std::atomic<bool>& m_freed;
};

void Watch(Devices::EffectInstance& instance, std::atomic<bool>& freed) {
    instance.SetAttachmentRefCountedData(QRN::Objects::Intern(L"FreeWitness"), new FreeWitness(freed));
}

/// Whether the material's instance is one of the effect that the engine's cache holds under `name`.
bool DrawsWith(const VX_Material& material, const wchar_t* name) {
    Devices::AVirtualDevice* device = material.Driver().EngineDevice();
    if (!material.Instance() || !device)
        return false;
    const Ref<Devices::IRenderEffect> effect = device->Caches().Effects().Acquire(QRN::Objects::Intern(name), device);
    return effect.Get() == &material.Instance()->Effect();
}

class MaterialCache : public EnginePathTest {
protected:
    MaterialCache() {
        ZT_Rendition rendition(Driver());
        rendition.set_shader(ZT_Shader(ZT_Shader_Kind::Textured, m_hostMaterial));
        m_rendition = rendition;
    }
    ~MaterialCache() override { ExchangeAssetTranslator::RefuseTranslations(false); }

    VX_Material* Acquire() { return VX_MaterialCache::Acquire(Driver(), *m_rendition); }
    VX_MaterialCache* Cache() const { return VX_MaterialCache::Of(*m_hostMaterial); }
    static VX_GlobalCaches& Caches() { return VX_Global::Current()->caches; }
    /// What the engine does when it loses its device, and after it has made it again.
    void RaiseDeviceRelease() { Driver().EngineDevice()->ReleaseResources(); }
    void RestoreDevice() { Driver().EngineDevice()->RestoreResources(); }
    size_t Slot() {
        return VX_MaterialCache::SlotOf(VX_Global::Current()->device.UsesAdvancedMaterials(),
                                        Driver().PerVertexColors(), Driver().PremultipliedUV());
    }

    ZT_Extended_Material m_hostMaterial{ZT_Texture()};
    std::optional<ZT_Rendition> m_rendition;
};
INSTANTIATE_TEST_SUITE_P(, MaterialCache,
                         ::testing::Values(ApiSetup{kDx11, false}, ApiSetup{kDx12, false}, ApiSetup{kDx12, true}),
                         ::testing::PrintToStringParamName());

TEST_P(MaterialCache, KindsOfTheStockEffectsAndWhatTheirVerticesCarry) {
    struct Case {
        uint32_t kind;
        const wchar_t* effect;
        uint32_t flags;
        uint32_t flagsWithVertexColors;
    };
    const Case cases[] = {
        {0, L"Stock_Solid", 0x81, 0x81},
        {1, L"Stock_Solid", 0x10081, 0x10081},
        {2, L"Stock_Solid", 0x1, 0x1},
        {3, L"Stock_BasicMaterial", 0x3, 0x83},
        {4, L"Stock_BasicMaterial", 0x10003, 0x10083},
        {10, L"Stock_Zebra", 0x3, 0x3},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.kind);
        const std::unique_ptr<VX_Material> material = Driver().CreateMaterial(test.kind);
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->Kind(), test.kind);
        EXPECT_TRUE(DrawsWith(*material, test.effect));
        EXPECT_FALSE(material->IsUnusable());
        Driver().SetPerVertexColors(false);
        EXPECT_EQ(material->RequiredVertexFlags(), test.flags);
        Driver().SetPerVertexColors(true);
        EXPECT_EQ(material->RequiredVertexFlags(), test.flagsWithVertexColors);
    }
    Driver().SetPerVertexColors(false);
    EXPECT_EQ(Driver().CreateMaterial(28), nullptr);

    // The basic materials start reflecting fully.
    const std::unique_ptr<VX_Material> basic = Driver().CreateMaterial(3);
    GetDrawThreadQueue().FlushDrawThread();
    auto& effect = basic->Instance()->Effect();
    const int32_t blend = effect.Parameters().IndexOf(QRN::Objects::Intern(L"ReflectionBlend"));
    ASSERT_GE(blend, 0);
    EXPECT_EQ(basic->Instance()->Values().GetFloat(blend), 1.0f);
}

TEST_P(MaterialCache, KindsOfTheModulesEffectsAndWhatTheirVerticesCarry) {
    // The kinds whose effects the module makes, by the name under which the engine's cache keeps each.
    const struct {
        uint32_t kind;
        const wchar_t* effect;
        uint32_t flags;
    } cases[] = {
        {5, L"PhongEffect", 0x3},
        {6, L"PhongTextureEffect", 0x10003},
        {7, L"PhongEffectPVC", 0x83},
        {8, L"PhongTextureEffectPVC", 0x10083},
        {9, L"GoochEffect", 0x83},
        {11, L"DepthEffect", 0x1},
        {12, L"ShadowMapEffect", 0x3},
        {13, L"LineGlowEffect", 0x10081},
        {14, L"PointGlowEffect", 0x30080},
        {15, L"LineAAEffect", 0x81},
        {16, L"LineInstanceAAEffect", 0x1},
        {17, L"LWLineEffect", 0x10001},
        {18, L"VXSolidEffect", 0x81},
        {19, L"DepthMergeEffect", 0x10081},
        {20, L"LineFWiggleEffect", 0x10081},
        {21, L"TexturedEdgeEffect", 0x10081},
        {22, L"VXSolidEffect", 0x81},
        {23, L"VXSolidTextureEffect", 0x20081},
        {24, L"VXSolidLogicalEffect", 0x81},
        {26, L"SimpleEffect", 0x1},
        {27, L"SimplePVCEffect", 0x81},
    };
    for (const auto& [kind, effect, flags] : cases) {
        SCOPED_TRACE(kind);
        const std::unique_ptr<VX_Material> material = Driver().CreateMaterial(kind);
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->Kind(), kind);
        EXPECT_TRUE(DrawsWith(*material, effect));
        EXPECT_EQ(material->RequiredVertexFlags(), flags);
    }

    // The text effect is the host's: the module carries no source for it, so without a folder of effects that holds
    // one the material stands without an instance, and its vertices are left to that effect.
    const std::unique_ptr<VX_Material> text = Driver().CreateMaterial(MaterialKind::kTextDT);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Kind(), MaterialKind::kTextDT);
    EXPECT_EQ(text->Instance(), nullptr);
    EXPECT_EQ(text->RequiredVertexFlags(), 0u);

    // The face overlay is the solid effect's; the per-vertex-colour simple material has an effect of its own, made
    // by the same class as the plain one's.
    VX_Material& overlay = *Driver().Material(MaterialKind::kFaceOverlay);
    VX_Material& solid = *Driver().Material(MaterialKind::kVertexColor);
    EXPECT_EQ(&overlay.Instance()->Effect(), &solid.Instance()->Effect());
    VX_Material& simple = *Driver().Material(MaterialKind::kSimple);
    VX_Material& perVertex = *Driver().Material(MaterialKind::kSimplePVC);
    EXPECT_NE(&simple.Instance()->Effect(), &perVertex.Instance()->Effect());
    EXPECT_EQ(typeid(simple.Instance()->Effect()), typeid(perVertex.Instance()->Effect()));
}

TEST_P(MaterialCache, ANewShaderFolderLetsGoOfTheCurrentDriversMaterials) {
    ASSERT_EQ(VX_Global::Current()->device.currentDriver, &Driver());
    ASSERT_NE(Acquire(), nullptr);
    Driver().Material(MaterialKind::kVertexColor);
    ASSERT_GT(VX_Material::LiveCount(), 0u);
    ASSERT_THAT(Caches().materialCaches, ::testing::ElementsAre(Cache()));

    // The folder stays what it was, so that the effects come back from the same sources.
    const std::wstring folder = VX_Global::Current()->shaderFolder;
    VX_StatusRequest request{.pointer = const_cast<wchar_t*>(folder.c_str())};
    const auto command = static_cast<int32_t>(VX_Status::SetShaderFolder);
    EXPECT_EQ(VX_Global::HandleStatusCommand(&request, &command), 1);
    GetDrawThreadQueue().FlushDrawThread();
    EXPECT_EQ(VX_Material::LiveCount(), 0u);
    EXPECT_TRUE(Caches().materialCaches.empty());
    ASSERT_NE(Cache(), nullptr);
    EXPECT_FALSE(Cache()->IsRegistered());

    // Drawing goes on with materials made anew.
    VX_Material* again = Acquire();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(DrawsWith(*again, L"Stock_BasicMaterial"));
    EXPECT_TRUE(Cache()->IsRegistered());
}

TEST_P(MaterialCache, RegistersAgainAfterADeviceReleaseAndLeavesNothingAfterTheDriver) {
    VX_Material* first = Acquire();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Kind(), 28u);
    EXPECT_TRUE(first->IsAssetMaterial());
    EXPECT_TRUE(DrawsWith(*first, L"Stock_BasicMaterial"));
    EXPECT_EQ(Acquire(), first);
    ASSERT_NE(Cache(), nullptr);
    EXPECT_EQ(Cache()->Slot(Slot()), first);
    EXPECT_THAT(Caches().materialCaches, ::testing::ElementsAre(Cache()));

    RaiseDeviceRelease();
    // Emptied and off the list, but still on the host material.
    ASSERT_NE(Cache(), nullptr);
    EXPECT_FALSE(Cache()->IsRegistered());
    EXPECT_EQ(Cache()->Slot(Slot()), nullptr);
    EXPECT_TRUE(Caches().materialCaches.empty());
    RestoreDevice();

    VX_Material* second = Acquire();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Cache()->Slot(Slot()), second);
    EXPECT_TRUE(Cache()->IsRegistered());
    EXPECT_THAT(Caches().materialCaches, ::testing::ElementsAre(Cache()));

    // Another driver keeps the process-wide state, so that its list can be looked at after the first has gone.
    Driver().Material(MaterialKind::kVertexColor);
    auto other = std::make_unique<VX_Driver>(false);
    DestroyDriver();
    EXPECT_EQ(VX_Material::LiveCount(), 0u);
    EXPECT_TRUE(Caches().materialCaches.empty());
    ASSERT_NE(Cache(), nullptr);
    EXPECT_FALSE(Cache()->IsRegistered());
    other.reset();
    // The cache outlives the process-wide state that listed it, and goes with its host material.
    m_rendition.reset();
    m_hostMaterial = ZT_Extended_Material();
}

TEST_P(MaterialCache, AMaterialThatCannotBeTranslatedDrawsWithTheOneFallbackOfTheDriver) {
    ExchangeAssetTranslator::RefuseTranslations(true);
    Driver().SetPerVertexColors(true);
    Driver().Surface().ambient = {0.25f, 0.5f, 0.75f};
    VX_Material* fallback = Acquire();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->Kind(), 3u);
    EXPECT_FALSE(fallback->IsAssetMaterial());
    const VX_Driver::SurfaceValues& surface = Driver().Surface();
    EXPECT_THAT(surface.diffuse, ::testing::ElementsAre(1, 0, 1));
    EXPECT_THAT(surface.specular, ::testing::ElementsAre(0, 1, 0));
    EXPECT_THAT(surface.ambient, ::testing::ElementsAre(0.25f, 0.5f, 0.75f));
    EXPECT_EQ(surface.glossiness, 4.0f);
    EXPECT_EQ(surface.opacity, 1.0f);
    EXPECT_FALSE(Driver().PerVertexColors());

    // Nothing is cached for it, and the same fallback serves every later failure.
    ASSERT_NE(Cache(), nullptr);
    for (size_t slot = 0; slot < VX_MaterialCache::kSlotCount; ++slot)
        EXPECT_EQ(Cache()->Slot(slot), nullptr);
    const size_t live = VX_Material::LiveCount();
    EXPECT_EQ(Acquire(), fallback);
    EXPECT_EQ(VX_Material::LiveCount(), live);

    // It goes with the slot materials; the next failure makes it again.
    RaiseDeviceRelease();
    EXPECT_EQ(VX_Material::LiveCount(), live - 1);
    RestoreDevice();
    ASSERT_NE(Acquire(), nullptr);
    EXPECT_EQ(VX_Material::LiveCount(), live);

    // A translation that works again is cached.
    ExchangeAssetTranslator::RefuseTranslations(false);
    VX_Material* translated = Acquire();
    ASSERT_NE(translated, nullptr);
    EXPECT_EQ(translated->Kind(), 28u);
    EXPECT_EQ(Cache()->Slot(Slot()), translated);
}

TEST_P(MaterialCache, TheApplicationsBytesAreReadAsBytes) {
    // Any value but 0 is set: 2 must pick the premultiplied slot, not one past the eight.
    static constexpr uint8_t kPremultiplied = 2;
    static constexpr uint8_t kNoPixelShader3 = 0;
    // The device offers the advanced materials; the current driver's byte alone turns them off below.
    VX_Global::Current()->device.currentDriver = &Driver();
    ASSERT_TRUE(VX_Global::Current()->device.UsesAdvancedMaterials());
    Driver().set_option("Premultiplied UV Data", &kPremultiplied);
    Driver().set_option("PS3 Enabled Address", &kNoPixelShader3);
    ASSERT_EQ(Driver().establish_all(), kEstablished);
    VX_Global::Current()->device.currentDriver = &Driver();
    EXPECT_TRUE(Driver().PremultipliedUV());
    EXPECT_FALSE(VX_Global::Current()->device.UsesAdvancedMaterials());

    VX_Material* material = Acquire();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(Cache()->Slot(VX_MaterialCache::SlotOf(false, false, true)), material);
    // With premultiplied coordinates the unit does not matter: a driver of another unit takes the same cache.
    const VX_MaterialCache* cache = Cache();
    Driver().set_option("Unit Scale", 0.001);
    ASSERT_EQ(Driver().establish_all(), kEstablished);
    EXPECT_EQ(Acquire(), material);
    EXPECT_EQ(Cache(), cache);
}

TEST_P(MaterialCache, WithoutPremultipliedCoordinatesADriverOfAnotherUnitReplacesTheCache) {
    static constexpr uint8_t kNotPremultiplied = 0;
    Driver().set_option("Premultiplied UV Data", &kNotPremultiplied);
    ASSERT_EQ(Driver().establish_all(), kEstablished);
    ASSERT_FALSE(Driver().PremultipliedUV());
    VX_Material* metres = Acquire();
    ASSERT_NE(metres, nullptr);
    const VX_MaterialCache* first = Cache();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Acquire(), metres);

    // The cache of the other unit takes the host material's place, and the first one goes with its materials.
    const size_t live = VX_Material::LiveCount();
    Driver().set_option("Unit Scale", 0.001);
    ASSERT_EQ(Driver().establish_all(), kEstablished);
    ASSERT_NE(Driver().UnitCode(), first->UnitCode());
    VX_Material* millimetres = Acquire();
    ASSERT_NE(millimetres, nullptr);
    ASSERT_NE(Cache(), nullptr);
    EXPECT_EQ(Cache()->UnitCode(), Driver().UnitCode());
    EXPECT_EQ(Cache()->Slot(Slot()), millimetres);
    EXPECT_THAT(Caches().materialCaches, ::testing::ElementsAre(Cache()));
    EXPECT_EQ(VX_Material::LiveCount(), live);
}

// A change of "Compress Textures" reaches the translation of the host materials that are met after it, on either API
// and with the draw thread: their textures are translated to the smaller size while it is on.
TEST_P(MaterialCache, HostMaterialsMetAfterAChangeOfCompressTexturesAreTranslatedWithIt) {
    const auto largestTextures = [&](ZT_Extended_Material& material) {
        ExchangeAssetTranslator::TakeTranslations();
        ZT_Rendition rendition(Driver());
        rendition.set_shader(ZT_Shader(ZT_Shader_Kind::Textured, material));
        EXPECT_NE(VX_MaterialCache::Acquire(Driver(), rendition), nullptr);
        GetDrawThreadQueue().FlushDrawThread();
        std::set<uint32_t> sizes;
        for (const QRN::Sorvane::TranslationRecord& record : ExchangeAssetTranslator::TakeTranslations())
            sizes.insert(record.options.maxTextureSize);
        return sizes;
    };
    EXPECT_THAT(largestTextures(m_hostMaterial), ::testing::ElementsAre(1024u));

    ZT_Extended_Material compressed{ZT_Texture()};
    Driver().set_option("Compress Textures", true);
    ASSERT_EQ(Driver().establish_all(), kEstablished);
    EXPECT_THAT(largestTextures(compressed), ::testing::ElementsAre(256u));

    ZT_Extended_Material plain{ZT_Texture()};
    Driver().set_option("Compress Textures", false);
    ASSERT_EQ(Driver().establish_all(), kEstablished);
    EXPECT_THAT(largestTextures(plain), ::testing::ElementsAre(1024u));
}

using QueuedTasks = MaterialCache;
INSTANTIATE_ON_SETUP(QueuedTasks, kDx12, true);

// With the draw thread held back, parameter writes queue up; a device release then deletes their materials. Each
// instance must live until its tasks have run, and go then.
TEST_P(QueuedTasks, KeepTheirInstanceThroughADeviceRelease) {
    DrawThreadQueue& queue = GetDrawThreadQueue();
    ASSERT_TRUE(queue.IsRunning());
    VX_Material* solid = Driver().Material(MaterialKind::kVertexColor);
    VX_Material* basic = Driver().Material(MaterialKind::kBasic);
    VX_Material* translated = Acquire();
    ASSERT_TRUE(solid && basic && translated);
    ASSERT_TRUE(solid->Instance() && basic->Instance() && translated->Instance());
    solid->Prepare();
    queue.FlushDrawThread();

    std::atomic<bool> solidFreed = false;
    std::atomic<bool> basicFreed = false;
    Watch(*solid->Instance(), solidFreed);
    Watch(*basic->Instance(), basicFreed);

    std::promise<void> release;
    std::atomic<bool> held = false;
    queue.Submit(DrawThreadScope::Frame, [&held, gate = release.get_future().share()] {
        held = true;
        // Bounded, so that a host thread waiting for the queue fails the test instead of hanging it.
        gate.wait_for(std::chrono::seconds(10));
    });
    solid->SetParameters();
    // The basic material's one write is made when it is: make another behind the gate.
    VX_Material* queuedBasic = Driver().CreateMaterial(MaterialKind::kBasic).release();
    std::atomic<bool> queuedBasicFreed = false;
    Watch(*queuedBasic->Instance(), queuedBasicFreed);
    std::unique_ptr<VX_Material>(queuedBasic).reset();

    const size_t liveBefore = QRN::Objects::ARefCounted::LiveObjects();
    RaiseDeviceRelease();
    EXPECT_EQ(Cache()->Slot(Slot()), nullptr);
    EXPECT_FALSE(solidFreed);
    EXPECT_FALSE(queuedBasicFreed);
    // The basic material's own write ran before the gate: nothing of it was queued.
    EXPECT_TRUE(basicFreed);

    release.set_value();
    queue.FlushDrawThread();
    EXPECT_TRUE(held);
    EXPECT_TRUE(solidFreed);
    EXPECT_TRUE(queuedBasicFreed);
    EXPECT_LE(QRN::Objects::ARefCounted::LiveObjects() + 2, liveBefore);
    RestoreDevice();
}

// A host material's vertices are what its effect requires, and asking makes the effect's variants, among which the
// draw thread's draws choose at the same time: the first preparation waits for the thread, and later ones, after draws,
// keep the answer. The thread is held by a task until the host's thread either waits for it or makes a variant beside
// it.
TEST_P(QueuedTasks, AHostMaterialAsksItsEffectForItsVerticesOnlyWithTheDrawThreadIdle) {
    DrawThreadQueue& queue = GetDrawThreadQueue();
    ASSERT_TRUE(queue.IsRunning());
    VX_Material* translated = Acquire();
    ASSERT_NE(translated, nullptr);
    ASSERT_TRUE(translated->IsAssetMaterial());
    auto* effect = dynamic_cast<Devices::ASpecializationEffect*>(&translated->Instance()->Effect());
    ASSERT_NE(effect, nullptr);
    queue.FlushDrawThread();

    // What the held task saw first.
    static constexpr std::string_view kWaited = "the host's thread waited for the draw thread";
    static constexpr std::string_view kVariantMade = "a variant was made beside the draw thread";
    static constexpr std::string_view kPrepared = "the preparation ended beside the draw thread";
    const auto prepareHeld = [&] {
        std::atomic<bool> held = false;
        std::atomic<bool> prepared = false;
        std::atomic<const std::string_view*> seen = nullptr;
        const uint64_t waits = EngineWork().prepareWaits.load();
        const size_t variants = effect->VariantCount();
        queue.Submit(DrawThreadScope::Frame, [&] {
            held = true;
            for (;;) {
                if (EngineWork().prepareWaits.load() != waits)
                    return seen.store(&kWaited);
                if (effect->VariantCount() != variants)
                    return seen.store(&kVariantMade);
                if (prepared)
                    return seen.store(&kPrepared);
                std::this_thread::yield();
            }
        });
        while (!held)
            std::this_thread::yield();
        translated->Prepare();
        prepared = true;
        queue.FlushDrawThread();
        return seen.load() ? *seen.load() : std::string_view("nothing");
    };

    EXPECT_EQ(prepareHeld(), kWaited);
    EXPECT_FALSE(translated->IsUnusable());
    // The translated instance has neither a texture nor colours in its vertices: a position and a normal.
    EXPECT_EQ(translated->VertexFlags(), VertexFlag::kPosition | VertexFlag::kNormal);

    // A draw clears the mark; the next preparation neither waits nor asks.
    translated->ClearPrepared();
    EXPECT_EQ(prepareHeld(), kPrepared);
    EXPECT_EQ(translated->VertexFlags(), VertexFlag::kPosition | VertexFlag::kNormal);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
