// The host's lights as engine light passes, the pool that recycles their instances, and the surface values of a
// rendition.
#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "base/draw_thread_queue.h"
#include "base/module_instance.h"
#include "device3d/device_3d_fixture.h"
#include "device3d/driver_3d.h"
#include "device3d/light_pool.h"
#include "device3d/lights.h"
#include "host/loaded_module.h"
#include "host/window.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using Devices::BasicLightValues;
using Devices::GraphicScheme;
using Devices::LightInstance;
using Devices::Vector3;
using testing::ElementsAre;
using testing::FloatEq;
using testing::FloatNear;
using Pool = VX_Driver::LightInstancePool;
namespace LightKind = Devices::LightKind;

// The pool is one instance shared by the whole process, so its counters carry over from earlier
// work. The tests read MadeCount first and compare against that baseline.
Pool& ThePool() {
    return Pool::Instance();
}

// Each component may be off by 1e-6, which leaves room for single precision rounding, as in the
// average of 0.2f and 0.4f.
testing::Matcher<const Vector3&> IsVector(float x, float y, float z) {
    return ElementsAre(FloatNear(x, 1e-6f), FloatNear(y, 1e-6f), FloatNear(z, 1e-6f));
}

// Gathers into a fresh vector, so the result holds the records of this list alone.
std::vector<BasicLightValues> RecordsOf(const ZT_Light_List& list) {
    std::vector<BasicLightValues> records;
    GatherLightRecords(list, records);
    return records;
}

// The pointers own nothing: the scheme keeps its lights. The pool tests compare them as addresses
// to see whether the same instances come back.
std::vector<const LightInstance*> LightsOf(const GraphicScheme& scheme) {
    std::vector<const LightInstance*> lights;
    for (uint32_t index = 0; index < scheme.LightCount(); ++index)
        lights.push_back(scheme.Light(index));
    return lights;
}

// All lights are equal and shine along -z, so their engine direction is (0, 0, 1). Tests that use
// them look at counts, stamps and reuse, not at which light is which.
ZT_Light_List DistantLights(int count) {
    std::vector<ZT_Light> lights;
    for (int index = 0; index < count; ++index)
        lights.push_back(ZT_Light::distant({1, 1, 1}, {0, 0, -1}));
    return ZT_Light_List(std::move(lights));
}

/// Runs the draw thread for as long as it lives.
struct DrawThread {
    // The queue member is bound by its initialiser before this body runs, so it can be used here.
    DrawThread() {
        queue.SetAllowed(true);
        queue.SetDrawThreadEnabled(true);
    }
    // Shuts the queue down at the end of the scope, also when a failed ASSERT leaves the test
    // early.
    ~DrawThread() { queue.ShutDown(); }

    DrawThreadQueue& queue = GetDrawThreadQueue();
};

// The host list runs spot, point, distant, ambient, ambient, nearly the reverse of the expected
// records, so a gather that merely kept the host's order would fail.
TEST(LightRecords, TakeTheAmbientAverageFirstThenDistantPointAndSpotLightsInHostOrder) {
    ZT_Light spot = ZT_Light::spot({0.5f, 0.5f, 0.5f}, {1, 2, 3}, {0, 1, 0}, 0.25, 0.4);
    spot.Detach().has_range = true;
    spot.Detach().range = 50;
    const ZT_Light_List list({spot, ZT_Light::point({1, 0, 0}, {4, 5, 6}, ZT_Light_Falloff::Inverse),
                              ZT_Light::distant({0, 1, 0}, {0, 0, -1}), ZT_Light::ambient({0.2f, 0.1f, 0}),
                              ZT_Light::ambient({0.4f, 0.3f, 0.2f})});
    const std::vector<BasicLightValues> records = RecordsOf(list);
    // Five host lights give four records, as the two ambient ones merge. This must be an ASSERT,
    // because the lines below index up to records[3].
    ASSERT_EQ(records.size(), 4u);

    // The ambient term travels as a distant light with no colour and no direction, so it adds
    // nothing but its ambient colour. Per channel the average is (0.2 + 0.4) / 2 = 0.3, (0.1 +
    // 0.3) / 2 = 0.2 and (0 + 0.2) / 2 = 0.1.
    const BasicLightValues& ambient = records[0];
    EXPECT_EQ(ambient.kind, LightKind::kDistant);
    EXPECT_THAT(ambient.ambientColor, IsVector(0.3f, 0.2f, 0.1f));
    EXPECT_THAT(ambient.color, IsVector(0, 0, 0));
    EXPECT_THAT(ambient.specularColor, IsVector(0, 0, 0));
    EXPECT_THAT(ambient.direction, IsVector(0, 0, 0));

    const BasicLightValues& distant = records[1];
    EXPECT_EQ(distant.kind, LightKind::kDistant);
    // A distant light's direction is negated: the host's (0, 0, -1) is the way the light travels,
    // the record's (0, 0, 1) points back towards it.
    EXPECT_THAT(distant.direction, IsVector(0, 0, 1));
    EXPECT_THAT(distant.color, IsVector(0, 1, 0));
    EXPECT_THAT(distant.specularColor, IsVector(0, 1, 0));
    EXPECT_THAT(distant.ambientColor, IsVector(0, 0, 0));

    const BasicLightValues& point = records[2];
    EXPECT_EQ(point.kind, LightKind::kPoint);
    EXPECT_THAT(point.position, IsVector(4, 5, 6));
    // The three numbers weigh the constant, linear and squared distance terms, so the Inverse
    // falloff sets the middle one alone.
    EXPECT_THAT(point.attenuation, IsVector(0, 1, 0));
    // A light without has_range still needs a number here, and gets 1e19 in place of a limit.
    EXPECT_EQ(point.range, 1e19f);

    const BasicLightValues& spotRecord = records[3];
    EXPECT_EQ(spotRecord.kind, LightKind::kSpot);
    EXPECT_THAT(spotRecord.position, IsVector(1, 2, 3));
    // Unlike a distant light's, a spot light's direction is passed on with its sign unchanged.
    EXPECT_THAT(spotRecord.direction, IsVector(0, 1, 0));
    // The host gives half angles and the record holds full ones: 0.25 becomes 0.5, and 0.4 becomes
    // 0.8.
    EXPECT_FLOAT_EQ(spotRecord.innerAngle, 0.5f);
    EXPECT_FLOAT_EQ(spotRecord.outerAngle, 0.8f);
    EXPECT_EQ(spotRecord.range, 50.0f);
    EXPECT_THAT(spotRecord.attenuation, IsVector(1, 0, 0));

    // The engine light holds the cone as the cosines of the half angles.
    VX_LightPasses passes;
    // Arguments are the records, the most lights a pass may hold, the generation to stamp on them
    // and the serial of the list they came from.
    passes.Build(records, kLightsPerPass, 7, list.Serial());
    ASSERT_EQ(passes.Passes().size(), 1u);
    const LightInstance& spotLight = *passes.Current()->Light(3);
    // The full angles are halved again on the way: cos(0.5 / 2) = 0.9689 for the inner cone and
    // cos(0.8 / 2) = 0.9211 for the outer.
    EXPECT_THAT(spotLight.Cone(), ElementsAre(FloatEq(0.9689124f), FloatEq(0.9210610f)));
    EXPECT_EQ(spotLight.Range(), 50.0f);
}

// A black ambient light yields no record, so three host lights give two records and the point
// lights start at index 0.
TEST(LightRecords, FalloffsGiveTheirAttenuationAndAListWithoutColouredAmbientLightsGivesNoAmbientLight) {
    const ZT_Light_List list({ZT_Light::ambient({0, 0, 0}), ZT_Light::point({1, 1, 1}, {}, ZT_Light_Falloff::None),
                              ZT_Light::point({1, 1, 1}, {}, ZT_Light_Falloff::InverseSquare)});
    const std::vector<BasicLightValues> records = RecordsOf(list);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_THAT(records[0].attenuation, IsVector(1, 0, 0));
    EXPECT_THAT(records[1].attenuation, IsVector(0, 0, 1));
    // An empty list gives no records at all, not even one for an ambient term of zero.
    EXPECT_TRUE(RecordsOf(ZT_Light_List()).empty());
}

TEST(LightPasses, SplitIntoGroupsAndCarryTheGeneration) {
    const ZT_Light_List list = DistantLights(10);
    const std::vector<BasicLightValues> records = RecordsOf(list);
    // Ten lights in groups of 8 leave a last pass of 2, groups of 1 give ten passes, and a group
    // size of exactly 10 gives one full pass with no empty one after it.
    for (const auto& [groupSize, sizes] :
         {std::pair{8u, std::vector<uint32_t>{8, 2}}, std::pair{1u, std::vector<uint32_t>(10, 1)},
          std::pair{10u, std::vector<uint32_t>{10}}}) {
        VX_LightPasses passes;
        passes.Build(records, groupSize, 42, list.Serial());
        std::vector<uint32_t> counts;
        for (const auto& scheme : passes.Passes()) {
            counts.push_back(scheme->LightCount());
            // The stamp must reach the lights of all passes, not just those of the current one.
            for (const LightInstance* light : LightsOf(*scheme))
                EXPECT_EQ(light->ModifiedStamp(), 42u);
        }
        EXPECT_EQ(counts, sizes) << groupSize;
        // Build leaves the first pass current.
        EXPECT_EQ(passes.Current(), passes.Passes()[0].Get());
        // A list counts as held only when both its serial and its group size match. The same
        // lights split another way need other passes, so either difference must force a new build.
        EXPECT_TRUE(passes.Holds(list.Serial(), groupSize));
        EXPECT_FALSE(passes.Holds(list.Serial(), groupSize + 1));
        EXPECT_FALSE(passes.Holds(list.Serial() + 1, groupSize));

        // Released, nothing is current and the same list is to be applied again.
        passes.Release();
        EXPECT_EQ(passes.Current(), nullptr);
        EXPECT_FALSE(passes.Holds(list.Serial(), groupSize));
    }
}

TEST(LightPool, ReleasedLightsOfAKindComeBackRefilledForTheNextLightsOfThatKind) {
    // The count of lights made so far is the baseline: a rise means that the pool had no free
    // light of the wanted kind.
    const uint64_t made = ThePool().MadeCount();
    VX_LightPasses passes;
    // An ambient light and a distant light: both engine distant lights, the first with an ambient term.
    const ZT_Light_List first({ZT_Light::ambient({0.5f, 0.5f, 0.5f}), ZT_Light::distant({1, 0, 0}, {1, 0, 0})});
    passes.Build(RecordsOf(first), kLightsPerPass, 1, first.Serial());
    const std::vector<const LightInstance*> before = LightsOf(*passes.Current());
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(ThePool().MadeCount(), made + 2);

    passes.Release();
    // With no draw thread running, the lights are back as soon as Release returns. The exact
    // counts need a pool that held no free lights when the test began.
    EXPECT_EQ(ThePool().FreeCount(LightKind::kDistant), 2u);
    EXPECT_EQ(ThePool().FreeCount(LightKind::kPoint), 0u);

    const ZT_Light_List second = DistantLights(2);
    passes.Build(RecordsOf(second), kLightsPerPass, 2, second.Serial());
    const std::vector<const LightInstance*> after = LightsOf(*passes.Current());
    // Compared as sets, since the order in which the pool hands its lights out again does not
    // matter, only that they are the same two.
    EXPECT_EQ(std::set(after.begin(), after.end()), std::set(before.begin(), before.end()));
    EXPECT_EQ(ThePool().MadeCount(), made + 2);
    EXPECT_EQ(ThePool().FreeCount(LightKind::kDistant), 0u);
    for (const LightInstance* light : after) {
        // One of these instances carried an ambient term of 0.5 before. A refill has to overwrite
        // every value, or that term would leak into the new light.
        EXPECT_THAT(light->AmbientColor(), IsVector(0, 0, 0));
        EXPECT_THAT(light->Color(), IsVector(1, 1, 1));
        EXPECT_THAT(light->Direction(), IsVector(0, 0, 1));
        EXPECT_EQ(light->ModifiedStamp(), 2u);
    }

    // A point light is not handed a distant one.
    passes.Release();
    // Two distant lights are free at this point, yet the point light has to be made new, which
    // brings the count to made + 3 and leaves both distant ones in the pool.
    const ZT_Light_List points({ZT_Light::point({1, 1, 1}, {})});
    passes.Build(RecordsOf(points), kLightsPerPass, 3, points.Serial());
    EXPECT_EQ(ThePool().MadeCount(), made + 3);
    EXPECT_EQ(passes.Current()->Light(0)->Kind(), LightKind::kPoint);
    EXPECT_EQ(ThePool().FreeCount(LightKind::kDistant), 2u);
}

TEST(LightPool, LightsGoBackOnTheDrawThreadWhileItRuns) {
    // Declared first and so destroyed last: the passes and the held scheme below go while the draw
    // thread is still running.
    const DrawThread thread;
    VX_LightPasses passes;
    const ZT_Light_List list = DistantLights(10);
    passes.Build(RecordsOf(list), 1, 1, list.Serial());
    // This reference keeps the first scheme alive past Release. Its light count can then show that
    // the lights were taken out of it, rather than going with a destroyed scheme.
    const QRN::Objects::Ref<GraphicScheme> held = passes.Passes()[0];
    passes.Release();
    // The lights are handed back by work queued for the draw thread, so the counts can be read
    // only after the queue is flushed.
    thread.queue.FlushDrawThread();
    EXPECT_EQ(held->LightCount(), 0u);
    EXPECT_EQ(ThePool().FreeCount(LightKind::kDistant), 10u);

    // Taken again with the thread running, under the lists' locks.
    passes.Build(RecordsOf(list), 1, 2, list.Serial());
    EXPECT_EQ(ThePool().FreeCount(LightKind::kDistant), 0u);
}

TEST(LightPool, PurgeAndADisabledPoolDestroyWhatComesBack) {
    // Taken before any light of this test exists, to be compared once the passes are gone.
    const size_t live = QRN::Objects::ARefCounted::LiveObjects();
    {
        // No Release is called in this scope: the destructor of the passes has to give the three
        // lights back, one of each kind.
        VX_LightPasses passes;
        const ZT_Light_List list({ZT_Light::distant({1, 1, 1}, {0, 0, 1}), ZT_Light::point({1, 1, 1}, {}),
                                  ZT_Light::spot({1, 1, 1}, {}, {0, 0, -1}, 0.1, 0.2)});
        passes.Build(RecordsOf(list), kLightsPerPass, 1, list.Serial());
    }
    for (const uint32_t kind : {LightKind::kDistant, LightKind::kPoint, LightKind::kSpot})
        EXPECT_EQ(ThePool().FreeCount(kind), 1u) << kind;
    // Three lights sit in the pool now, yet the count is where it began, so free pooled lights do
    // not count as live objects.
    EXPECT_EQ(QRN::Objects::ARefCounted::LiveObjects(), live);
    ThePool().Purge();
    for (const uint32_t kind : {LightKind::kDistant, LightKind::kPoint, LightKind::kSpot})
        EXPECT_EQ(ThePool().FreeCount(kind), 0u) << kind;

    // As at the module's unload: a light made before goes when its scheme drops it, and new ones are plain.
    VX_LightPasses passes;
    const ZT_Light_List list = DistantLights(1);
    passes.Build(RecordsOf(list), kLightsPerPass, 1, list.Serial());
    // Disabled while the passes still hold a light, so the Release below meets a pool that no
    // longer takes lights back.
    ThePool().Disable();
    passes.Release();
    EXPECT_EQ(ThePool().FreeCount(LightKind::kDistant), 0u);
    // A disabled pool still serves Acquire, but with an ordinary light instead of a
    // PooledLightInstance, which the failed cast shows.
    LightInstance* plain = ThePool().Acquire(RecordsOf(list)[0]);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(dynamic_cast<Pool::PooledLightInstance*>(plain), nullptr);
    // No scheme ever took this light, so the test has to delete it itself.
    plain->Delete();
}

// The first list needs two distant lights and a point light, as its ambient term is a distant
// light too. The second needs two distant lights and a spot light. Four instances therefore cover
// both: the first apply makes three, and the second reuses the distant pair and makes the spot
// light.
TEST(LightPool, AlternatingLightListsMakeNoLightsAfterTheirFirstFrames) {
    const ZT_Light_List first({ZT_Light::ambient({0.2f, 0.2f, 0.2f}), ZT_Light::distant({1, 1, 1}, {0, 0, -1}),
                               ZT_Light::point({1, 1, 1}, {1, 2, 3})});
    const ZT_Light_List second({ZT_Light::distant({1, 0, 0}, {1, 0, 0}),
                                ZT_Light::spot({1, 1, 1}, {}, {0, 0, -1}, 0.1, 0.2),
                                ZT_Light::distant({0, 1, 0}, {0, 1, 0})});
    VX_LightPasses passes;
    const auto apply = [&](const ZT_Light_List& list, uint32_t generation) {
        // Releasing comes before building, so that the lights of the last frame are free to serve
        // this one. Built first, the passes would need new lights.
        passes.Release();
        // The passes' own record vector is used again from frame to frame; clearing it drops the
        // last list's records but keeps its storage.
        passes.Records().clear();
        GatherLightRecords(list, passes.Records());
        passes.Build(passes.Records(), kLightsPerPass, generation, list.Serial());
    };
    apply(first, 1);
    apply(second, 2);
    const uint64_t made = ThePool().MadeCount();
    for (uint32_t frame = 3; frame < 40; frame += 2) {
        apply(first, frame);
        apply(second, frame + 1);
    }
    EXPECT_EQ(ThePool().MadeCount(), made);
}

/// The light passes of drivers of the test program's own copy of the module, on Direct3D 11 and 12.
class DriverLights : public testing::TestWithParam<const char*> {
protected:
    // Sets the module instance before any test body can open a driver.
    DriverLights() { SetModuleInstance(m_resources.Handle()); }

    // The reference stays valid when a later call grows m_drivers, because the vector moves the
    // owning pointers and not the drivers.
    VX_Driver& Open() {
        // m_drivers.empty() is evaluated before the new entry is added, so it is true for the
        // first driver only.
        auto& [window, driver] = m_drivers.emplace_back(std::make_unique<Host::Window>(32, 32),
                                                        std::make_unique<VX_Driver>(m_drivers.empty()));
        AimAtWindow(*driver, window->Handle(), GetParam(), /*drawThread=*/false, 32, 32);
        // An EXPECT, since a fatal ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(driver->establish_all(), kEstablished);
        return *driver;
    }

    static uint32_t LightChanges() { return VX_Global::Current()->device.engine->LightChanges(); }
    static bool OnDirect3D12() { return VX_Global::Current()->device.IsDirect3D12(); }

    // Declared before the drivers and so destroyed after them: the module whose handle was set
    // outlives each driver.
    Host::LoadedModule m_resources;
    // In each pair the window comes first, so the driver is destroyed before the window it draws
    // to.
    std::vector<std::pair<std::unique_ptr<Host::Window>, std::unique_ptr<VX_Driver>>> m_drivers;
};

TEST_P(DriverLights, AListIsAppliedOncePerDriverAndGroupSize) {
    VX_Driver& driver = Open();
    ZT_Rendition rendition(driver);
    rendition.set_light_list(DistantLights(10));
    // Both counters are shared by all drivers, so the test reads them after opening its own and
    // checks only how far they move.
    const uint32_t changes = LightChanges();
    const uint32_t generation = VX_Global::Current()->lightGeneration;

    driver.UpdateLights(rendition, kLightsPerPass);
    ASSERT_EQ(driver.LightPasses().Passes().size(), 2u);
    const GraphicScheme* pass = driver.LightPasses().Current();
    EXPECT_EQ(VX_Global::Current()->lightGeneration, generation + 1);
    EXPECT_EQ(pass->Light(0)->ModifiedStamp(), generation + 1);
    // Direct3D 12 has the lights rebound through the frame's close and open; the other counts the change.
    EXPECT_EQ(LightChanges(), OnDirect3D12() ? changes : changes + 1);

    // The same list again changes nothing; another group size, a release or another driver applies it anew.
    driver.UpdateLights(rendition, kLightsPerPass);
    // The same scheme pointer shows that the passes were kept, not rebuilt with equal contents.
    EXPECT_EQ(driver.LightPasses().Current(), pass);
    EXPECT_EQ(VX_Global::Current()->lightGeneration, generation + 1);
    driver.UpdateLights(rendition, kLightsPerPixelPass);
    // Ten lights in ten passes: per-pixel passes hold one light each.
    EXPECT_EQ(driver.LightPasses().Passes().size(), 10u);
    driver.ReleaseLightInstances();
    EXPECT_EQ(driver.LightPasses().Current(), nullptr);
    driver.UpdateLights(rendition, kLightsPerPixelPass);
    EXPECT_EQ(driver.LightPasses().Passes().size(), 10u);
    VX_Driver& other = Open();
    other.UpdateLights(rendition, kLightsPerPass);
    EXPECT_EQ(other.LightPasses().Passes().size(), 2u);
    // Four updates built passes: the first, the one with the new group size, the one after the
    // release and the other driver's. The repeated one did not count.
    EXPECT_EQ(VX_Global::Current()->lightGeneration, generation + 4);

    // A rendition without lights leaves the passes as they are.
    ZT_Rendition unlit(driver);
    driver.UpdateLights(unlit, kLightsPerPass);
    // The group size asked for differs from the held one, yet the ten passes stay: without lights,
    // the update does not get as far as regrouping.
    EXPECT_EQ(driver.LightPasses().Passes().size(), 10u);
}

INSTANTIATE_TEST_SUITE_P(, DriverLights, testing::Values("Dx11", "Dx12"));

// One rendition and one material are changed step by step through this test, so each block starts
// from the values that the last one left.
TEST(SurfaceValues, FollowTheSurfaceMaterialsKind) {
    ZT_Rendition rendition;
    rendition.set_color(ZT_RGB32::from_argb(0x80FF0000));
    // Alpha 0x80 is 128, which scales to about 0.50196. That is far enough from the material's
    // opacity of 0.5 for the float comparison to tell which of the two was used.
    const float half = 128 * 0.003921569f;

    // Without a material: the rendition's colour, lit diffusely, at its alpha.
    VX_Driver::SurfaceValues plain = VX_Driver::MaterialValuesOf(rendition);
    EXPECT_THAT(plain.diffuse, ElementsAre(FloatEq(1), 0, 0));
    EXPECT_THAT(plain.ambient, ElementsAre(0, 0, 0));
    EXPECT_THAT(plain.specular, ElementsAre(0, 0, 0));
    EXPECT_EQ(plain.glossiness, 1.0f);
    EXPECT_FLOAT_EQ(plain.opacity, half);

    ZT_Surface_Values material;
    // The colours differ from each other and from the pen's red, so a value taken from the wrong
    // field shows up.
    material.color = {0.1f, 0.2f, 0.3f, 1};
    material.second_color = {0.4f, 0.5f, 0.6f, 1};
    material.ambient = {0.7f, 0.8f, 0.9f, 1};
    material.diffuse = {0.25f, 0.5f, 0.75f, 1};
    material.specular = {1, 0.5f, 0, 1};
    material.shininess = 10;
    material.opacity = 0.5f;
    material.reflection = 0.25f;
    material.parameters = {1, 2, 3, 4};

    struct Case {
        ZT_Surface_Kind kind;
        std::array<float, 3> ambient, diffuse, specular;
        float glossiness, opacity, reflection;
        std::array<float, 4> parameters;
    };
    // Colored takes its ambient term from the pen and the rest from its colour, while TwoTone uses
    // its second colour for both diffuse and specular. A glossiness of 40 is four times the
    // shininess of 10. An opacity of half marks the kinds that follow the pen's alpha, 0.5 those
    // that follow the material's opacity.
    const Case cases[] = {
        {ZT_Surface_Kind::Colored, {1, 0, 0}, {0.1f, 0.2f, 0.3f}, {0.1f, 0.2f, 0.3f}, 40, half, 0, {}},
        {ZT_Surface_Kind::Standard, {0.7f, 0.8f, 0.9f}, {0.25f, 0.5f, 0.75f}, {1, 0.5f, 0}, 40, 0.5f, 0, {}},
        {ZT_Surface_Kind::TwoTone, {0.7f, 0.8f, 0.9f}, {0.4f, 0.5f, 0.6f}, {0.4f, 0.5f, 0.6f}, 40, half, 0, {}},
        {ZT_Surface_Kind::Textured,
         {0.7f, 0.8f, 0.9f},
         {0.25f, 0.5f, 0.75f},
         {1, 0.5f, 0},
         40,
         0.5f,
         0.25f,
         {1, 2, 3, 4}},
        {ZT_Surface_Kind::Reflective, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, 1, 0.5f, 0, {1, 2, 3, 4}},
        // Never translucent, as it is never counted so: the pen's alpha does not reach it.
        {ZT_Surface_Kind::Procedural, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, 1, 1, 0, {1, 2, 3, 4}},
    };
    for (const Case& expected : cases) {
        material.kind = expected.kind;
        rendition.set_surface(ZT_Surface(material));
        const VX_Driver::SurfaceValues values = VX_Driver::MaterialValuesOf(rendition);
        const auto isNear = [](const std::array<float, 3>& value) {
            return ElementsAre(FloatNear(value[0], 1e-6f), FloatNear(value[1], 1e-6f), FloatNear(value[2], 1e-6f));
        };
        const int kind = static_cast<int>(expected.kind);
        EXPECT_THAT(values.ambient, isNear(expected.ambient)) << kind;
        EXPECT_THAT(values.diffuse, isNear(expected.diffuse)) << kind;
        EXPECT_THAT(values.specular, isNear(expected.specular)) << kind;
        EXPECT_EQ(values.glossiness, expected.glossiness) << kind;
        EXPECT_FLOAT_EQ(values.opacity, expected.opacity) << kind;
        EXPECT_EQ(values.reflection, expected.reflection) << kind;
        EXPECT_EQ(values.parameters, expected.parameters) << kind;
        EXPECT_EQ(values.mirrorSign, 1.0f) << kind;
    }

    // Shininess: four times the power up to 128; at 1 or less no highlight at all.
    material.kind = ZT_Surface_Kind::Standard;
    // A shininess of 40 would give 160 and is capped at 128, and 10 gives 40. At 1 the highlight
    // goes and the power is 1 instead of 4, and 0.5 is raised to 1 as well.
    for (const auto& [shininess, power, highlight] :
         {std::tuple{40.0f, 128.0f, true}, {10.0f, 40.0f, true}, {1.0f, 1.0f, false}, {0.5f, 1.0f, false}}) {
        material.shininess = shininess;
        rendition.set_surface(ZT_Surface(material));
        const VX_Driver::SurfaceValues values = VX_Driver::MaterialValuesOf(rendition);
        EXPECT_EQ(values.glossiness, power) << shininess;
        // The material's specular red is 1, so a 0 here can come only from the highlight being
        // turned off.
        EXPECT_EQ(values.specular[0], highlight ? 1.0f : 0.0f) << shininess;
    }

    // A textured material takes the rendition's colour as its ambient term, with no highlight.
    material.kind = ZT_Surface_Kind::Textured;
    // The texture is what makes the difference: the Textured row of the table above had none, and
    // so kept the material's own ambient colour and opacity.
    material.texture = ZT_Simple_Image_Texture(ZT_Shared_Image());
    rendition.set_surface(ZT_Surface(material));
    const VX_Driver::SurfaceValues textured = VX_Driver::MaterialValuesOf(rendition);
    EXPECT_THAT(textured.ambient, ElementsAre(FloatEq(1), 0, 0));
    EXPECT_EQ(textured.glossiness, 1.0f);
    EXPECT_THAT(textured.specular, ElementsAre(0, 0, 0));
    // With a texture set, the opacity follows the pen's alpha instead of the material's 0.5.
    EXPECT_FLOAT_EQ(textured.opacity, half);

    // A mirrored view turns the sign of the reflective and procedural materials.
    rendition.set_handedness(1);
    // The two kinds share this sign; the table above expects 1 for them while the handedness is at
    // its default.
    for (const ZT_Surface_Kind kind : {ZT_Surface_Kind::Reflective, ZT_Surface_Kind::Procedural}) {
        material.kind = kind;
        rendition.set_surface(ZT_Surface(material));
        EXPECT_EQ(VX_Driver::MaterialValuesOf(rendition).mirrorSign, -1.0f);
    }
}

TEST(SurfaceValues, TransparencyComesFromTheMaterialOrTheColoursAlpha) {
    // NaN fails every ordered comparison, so the row that uses it tells a test for "not at least
    // 1" from one for "less than 1". Only the first counts NaN as transparent.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        // Empty for a rendition that has no material set, where the colour's alpha alone decides.
        std::optional<ZT_Surface_Kind> kind;
        float opacity;
        bool textured;
        uint32_t color;
        bool transparent;
    };
    // Rows pair an opaque source with a translucent one to show which of them decides. Colored
    // ignores its opacity of 0.5 but follows an alpha of 0x10, and Standard does the opposite. A
    // texture makes its material transparent even when opacity and alpha are both full, and
    // Procedural stays opaque with both lowered.
    const Case cases[] = {
        {std::nullopt, 1, false, 0xFEFFFFFF, true},
        {std::nullopt, 1, false, 0xFFFFFFFF, false},
        {ZT_Surface_Kind::Colored, 0.5f, false, 0xFFFFFFFF, false},
        {ZT_Surface_Kind::Colored, 1, false, 0x10FFFFFF, true},
        {ZT_Surface_Kind::Standard, 0.99f, false, 0xFFFFFFFF, true},
        {ZT_Surface_Kind::Standard, 1, false, 0x10FFFFFF, false},
        {ZT_Surface_Kind::Standard, nan, false, 0xFFFFFFFF, true},
        {ZT_Surface_Kind::TwoTone, 0.5f, false, 0xFFFFFFFF, false},
        {ZT_Surface_Kind::Textured, 1, true, 0xFFFFFFFF, true},
        {ZT_Surface_Kind::Textured, 1, false, 0x10FFFFFF, false},
        {ZT_Surface_Kind::Textured, 0.5f, false, 0xFFFFFFFF, true},
        {ZT_Surface_Kind::Reflective, 0.5f, false, 0xFFFFFFFF, true},
        {ZT_Surface_Kind::Procedural, 0.5f, false, 0x10FFFFFF, false},
    };
    for (const Case& item : cases) {
        // A new rendition for each row keeps one row's material from reaching the next, which
        // matters for those without any.
        ZT_Rendition rendition;
        rendition.set_color(ZT_RGB32::from_argb(item.color));
        if (item.kind) {
            ZT_Surface_Values material;
            material.kind = *item.kind;
            material.opacity = item.opacity;
            if (item.textured)
                material.texture = ZT_Simple_Image_Texture(ZT_Shared_Image());
            rendition.set_surface(ZT_Surface(material));
        }
        // The message prints 0 for a row without a material, so the colour printed after it helps
        // to tell which row failed.
        EXPECT_EQ(IsRenditionTransparent(rendition), item.transparent)
            << (item.kind ? static_cast<int>(*item.kind) : 0) << " " << item.opacity << " " << std::hex << item.color;
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
