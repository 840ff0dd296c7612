// The solid effect's keys and transparency, and the material base's vertex flags and parameter protocol.
#include <gmock/gmock.h>
#include <qrn/draw_context.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>

#include "base/draw_thread_queue.h"
#include "batches/batch_acquisition.h"
#include "batches/engine_path_fixture.h"
#include "batches/polyline_batch.h"
#include "effects/vertex_color_materials.h"
#include "effects/vxsolid_effect.h"

namespace Brivant::Graphics::Testing {
namespace {

using QRN::Objects::MakeRef;

// Checks how the solid effect turns its parameters and the draw context into a specialization key
// and a transparency answer, and how materials write those parameters through the draw thread
// queue. The first tests set values on an effect instance directly and compute from them. The
// later ones go through the driver's materials, whose writes may wait in the queue, so they flush
// it before reading values back where a draw thread may be running. Stopping the queue drops
// writes until it is rearmed.
class SolidEffect : public EnginePathTest {
protected:
    SolidEffect() : m_effect(MakeRef<VXSolidEffect>(*Driver().EngineDevice(), std::string())) {}

    Ref<VXSolidEffectInstance> NewInstance() {
        // The downcast relies on this effect making instances of its own class.
        return Ref<VXSolidEffectInstance>(static_cast<VXSolidEffectInstance*>(m_effect->NewInstance().Get()));
    }
    /// A context of the driver's device, with `planes` planes enabled by `mask`, or none.
    Ref<Devices::ADrawContext> Context(size_t planes = 0, uint16_t mask = 0) {
        auto context = MakeRef<Devices::ADrawContext>(Ref<Devices::AVirtualDevice>(Driver().EngineDevice()));
        if (planes > 0) {
            auto set = MakeRef<QRN::Objects::APlaneSetBase>();
            // The planes are all alike, since only their count and the mask matter to the key.
            set->planes.resize(planes, {1, 0, 0, 0});
            set->enabledMask = mask;
            context->ClippingPlanes(set);
        }
        return context;
    }

    Ref<VXSolidEffect> m_effect;
};
INSTANTIATE_ON_SETUP(SolidEffect, kDx11, false);

TEST_P(SolidEffect, KeysFollowTheColourSourceTheFlagsAndThePlanes) {
    const Ref<VXSolidEffectInstance> instance = NewInstance();
    // The defaults: colours per vertex, whose alpha counts.
    EXPECT_EQ(VXSolidEffect::ComputeSpecializationKey(*instance, nullptr), 0xAu);
    EXPECT_TRUE(instance->IsTransparent());

    Devices::ParameterValues& values = instance->Values();
    values.AsInt(SolidParameter::kColorSource, 1);
    values.AsBool(SolidParameter::kUseDrawOrderZ, true);
    values.AsBool(SolidParameter::kLogicalXForm, true);
    // Colour source 1 replaces the default's 0x8 and 0x2 with 0x10; the two flags add 0x400 and
    // 0x800 between them.
    EXPECT_EQ(VXSolidEffect::ComputeSpecializationKey(*instance, nullptr), 0x10u | 0x400u | 0x800u);

    values.AsInt(SolidParameter::kColorSource, 0);
    values.AsBool(SolidParameter::kUseDrawOrderZ, false);
    values.AsBool(SolidParameter::kLogicalXForm, false);
    // Only the first `count` planes' bits count.
    EXPECT_EQ(VXSolidEffect::ComputeSpecializationKey(*instance, Context(3, 0x8).Get()) & SolidKey::kClipping, 0u);
    EXPECT_EQ(VXSolidEffect::ComputeSpecializationKey(*instance, Context(3, 0x4).Get()) & SolidKey::kClipping,
              SolidKey::kClipping);

    instance->SetLinkedListOIT(true);
    instance->SetUseClipRegion(true);
    instance->SetDrawClipRegion(true);
    const uint64_t key = VXSolidEffect::ComputeSpecializationKey(*instance, nullptr);
    // Drawing the clip region wins over using it: both are set, but only the draw bit reaches the
    // key.
    EXPECT_EQ(key & (SolidKey::kLinkedListOit | SolidKey::kDrawClipRegion | SolidKey::kUseClipRegion),
              SolidKey::kLinkedListOit | SolidKey::kDrawClipRegion);
}

TEST_P(SolidEffect, IsTransparentByOpacityExtraColourOrTheEnginesFlag) {
    const Ref<VXSolidEffectInstance> instance = NewInstance();
    Devices::ParameterValues& values = instance->Values();
    values.AsInt(SolidParameter::kColorSource, 0);
    EXPECT_FALSE(instance->IsTransparent());
    values.AsFloat(SolidParameter::kOpacity, 0.99f);
    EXPECT_TRUE(instance->IsTransparent());

    values.AsFloat(SolidParameter::kOpacity, 1.0f);
    values.AsInt(SolidParameter::kColorSource, 1);
    const Devices::Color half = {1, 1, 1, 0.5f};
    // The extra colour counts whether it is passed directly or set on the context; its alpha of
    // 0.5 is what makes the instance transparent.
    EXPECT_TRUE(instance->IsTransparent(nullptr, &half));
    const Ref<Devices::ADrawContext> context = Context();
    EXPECT_FALSE(instance->IsTransparent(context.Get(), nullptr));
    context->ExtraColorAndAlpha(half);
    EXPECT_TRUE(instance->IsTransparent(context.Get(), nullptr));

    // With the per-pixel lists the engine's flag alone decides.
    instance->SetLinkedListOIT(true);
    // The context still holds the half-transparent colour, which no longer counts.
    EXPECT_FALSE(instance->IsTransparent(context.Get(), nullptr));
    // This overload sets the engine's flag; the call without arguments below reads the answer.
    instance->IsTransparent(true);
    EXPECT_TRUE(instance->IsTransparent());
}

TEST_P(SolidEffect, ReusesItsKeyUntilAValueOrTheContextChanges) {
    const Ref<VXSolidEffectInstance> instance = NewInstance();
    const Ref<Devices::ADrawContext> context = Context();
    const uint64_t key = VXSolidEffect::ComputeSpecializationKey(*instance, context.Get());
    instance->Values().ClearDirty();
    // A key that the values would not give, so that getting it back proves the cache was used. The
    // values must be marked unchanged first, and the context must be the one last computed with.
    instance->CachedKey(0x12345);
    EXPECT_EQ(VXSolidEffect::ComputeSpecializationKey(*instance, context.Get()), 0x12345u);
    // An equal value leaves the key alone; the same fragment settings too.
    instance->Values().AsBool(SolidParameter::kVertexColorAlphaFlag, true);
    instance->SetFragmentBufferSize(0);
    EXPECT_EQ(VXSolidEffect::ComputeSpecializationKey(*instance, context.Get()), 0x12345u);
    // The new size forces a fresh computation but has no part in the key, so the first key comes
    // back.
    instance->SetFragmentBufferSize(64);
    EXPECT_EQ(VXSolidEffect::ComputeSpecializationKey(*instance, context.Get()), key);
}

TEST(VertexFlags, ReadASecondColourAsColourAndGiveTangentFramesTextureCoordinates) {
    // 0x100 becomes 0x80 and 0x10000 is added: 0x109 turns into 0x10089. In the last case 0x13
    // only gains 0x10000.
    EXPECT_EQ(VX_Material::CorrectedVertexFlags(0x109), 0x10089u);
    EXPECT_EQ(VX_Material::CorrectedVertexFlags(0x81), 0x81u);
    EXPECT_EQ(VX_Material::CorrectedVertexFlags(0x13), 0x10013u);
}

using Materials = EnginePathTest;
INSTANTIATE_ON_EVERY_SETUP(Materials);

TEST_P(Materials, ExistForTheSolidKindsAlone) {
    // The slot count is the first number past the valid kinds, so it gives null just as 99 does.
    EXPECT_EQ(Driver().Material(MaterialKind::kSlotCount), nullptr);
    EXPECT_EQ(Driver().Material(99), nullptr);
    for (const uint32_t kind :
         {MaterialKind::kVertexColor, MaterialKind::kVertexColorTexture, MaterialKind::kVertexColorLogical}) {
        VX_Material* material = Driver().Material(kind);
        ASSERT_NE(material, nullptr) << kind;
        EXPECT_EQ(material->Kind(), kind);
        // Asking again gives the same object, so a material is made once per kind and kept.
        EXPECT_EQ(Driver().Material(kind), material);
        EXPECT_FALSE(material->IsUnusable());
    }
    // Each kind has an effect of its own.
    EXPECT_NE(&Driver().Material(22)->Instance()->Effect(), &Driver().Material(24)->Instance()->Effect());
}

TEST_P(Materials, LeaveTheEngineWithNoActiveEffectOnceTheirBatchesAreDrawn) {
    // Whatever draws next, the engine's own effects or another module's, finds no effect of ours still bound.
    Begin();
    const ZT_Point line[] = {{10, 20, 0}, {60, 20, 0}};
    const ZT_RGB32 black = Rgb(kBlack);
    EnqueuePolyline(Driver(), 2, line, &black, 0);
    Driver().ApplyStateChanges(PendingBufferTable::kAll);
    GetDrawThreadQueue().FlushDrawThread();
    // Checked before the frame is ended, so that what the ending does to the device cannot hide an
    // effect left bound by the batch.
    EXPECT_FALSE(Driver().EngineDevice()->ActiveEffect());
    EndAndRead();
}

TEST_P(Materials, WriteTheirParametersInOrderAndKeepTheInstanceForQueuedWrites) {
    VX_Material& material = *Driver().Material(MaterialKind::kVertexColorLogical);
    material.Prepare();
    EXPECT_EQ(material.VertexFlags(), 0x81u);
    EXPECT_TRUE(material.IsPrepared());
    Devices::EffectInstance& instance = *material.Instance();
    // Lets the writes queued by Prepare finish first; they would otherwise mark values as changed
    // after the clearing below.
    GetDrawThreadQueue().FlushDrawThread();
    instance.Values().ClearDirty();

    // The centre is written once, and then only when the driver's changes.
    BufferSet* cache = nullptr;
    VX_Buffers* set =
        AcquireSlotBatch(Driver(), cache, BatchType::Dots, MaterialKind::kVertexColorLogical, false, true);
    ASSERT_NE(set, nullptr);
    const auto center = [&instance] {
        int32_t xy[2] = {};
        std::memcpy(xy, instance.Values().Bytes(SolidParameter::kLogicalCenter).data(), sizeof(xy));
        return std::pair{xy[0], xy[1]};
    };
    const auto flush = [&] {
        // Puts a marker of 9, 9 over the centre, behind the material's back. If it survives the
        // flush, the material wrote no centre; if not, the driver's centre has replaced it.
        instance.Values().AsInt2(SolidParameter::kLogicalCenter, 9, 9);
        material.Flush(*set);
        GetDrawThreadQueue().FlushDrawThread();
    };
    const LogicalMapping2D mapping = Driver().LogicalCoordinates();
    flush();
    EXPECT_TRUE(instance.Values().GetBool(SolidParameter::kLogicalXForm));
    EXPECT_EQ(center(), std::pair(mapping.centerX, mapping.centerY));
    flush();
    // The mapping has not changed since the first flush, so the material skips the write and the
    // marker stays.
    EXPECT_EQ(center(), std::pair(9, 9));
}

using MaterialWrites = EnginePathTest;
INSTANTIATE_ON_SETUP(MaterialWrites, kDx11, false);

TEST_P(MaterialWrites, AreDroppedOnceTheQueueHasStopped) {
    VX_Material& material = *Driver().Material(MaterialKind::kVertexColor);
    material.Prepare();
    Devices::ParameterValues& values = material.Instance()->Values();
    // A value other than the one the material writes, so that a dropped write can be told from one
    // that ran.
    values.AsInt(SolidParameter::kColorSource, 0);
    DrawThreadQueue& queue = GetDrawThreadQueue();
    queue.SignalThreadStop();
    material.SetParameters();
    EXPECT_EQ(values.GetInt(SolidParameter::kColorSource), 0);
    queue.Rearm();
    material.SetParameters();
    // Read without a flush: in this setup the write has taken effect by the time the call returns.
    EXPECT_EQ(values.GetInt(SolidParameter::kColorSource), static_cast<int32_t>(SolidColorSource::VertexColors));
}

using QueuedWrites = EnginePathTest;
INSTANTIATE_ON_SETUP(QueuedWrites, kDx12, true);

TEST_P(QueuedWrites, HoldTheirInstanceUntilTheyHaveRun) {
    VX_Material& material = *Driver().Material(MaterialKind::kVertexColor);
    material.Prepare();
    DrawThreadQueue& queue = GetDrawThreadQueue();
    // References held by tasks from Prepare must be gone before the count is taken as the
    // baseline.
    queue.FlushDrawThread();
    // A plain reference, which does not add to the count being measured.
    const Devices::EffectInstance& instance = *material.Instance();
    const uint32_t held = instance.RefCount();

    // The draw thread waits until released, so that what is posted behind it stays queued.
    auto released = std::make_shared<std::atomic<bool>>(false);
    queue.PostToDrawThread([released] {
        while (!*released)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    material.SetParameters();
    // The colour source and the fragment settings are one task each.
    EXPECT_EQ(instance.RefCount(), held + 2);
    *released = true;
    // The flag has to be set before this flush, which would otherwise wait forever for the
    // sleeping task.
    queue.FlushDrawThread();
    EXPECT_EQ(instance.RefCount(), held);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
