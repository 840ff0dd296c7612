// The base of the 3D device's materials. A material owns one instance of an engine effect and keeps its parameters in
// step with the driver's state; batches and cached geometry draw through it.
//
// Parameter writes. The values are read on the host's thread when the material is asked; the writes are posted to the
// draw thread in the device frame's scope, each task holding a reference on the instance, and are made at once while
// the thread is off. Once the queue has stopped they are dropped. So the engine, which reads the instance on the draw
// thread, sees each draw's values in the order of posting, and an instance lives until its last task has run.
#pragma once

#include <qrn/effects.h>
#include <qrn/strings.h>
#include <qrn/vertex_format.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "base/draw_thread_queue.h"
#include "effects/engine_work.h"
#include "effects/material_driver.h"

namespace Brivant::Graphics {

class BatchDriver;
class VX_Buffers;

using QRN::Objects::Ref;

/// The components of a vertex, as the engine's format bits name them.
namespace VertexFlag {
inline constexpr uint32_t kPosition = 1u << 0;
inline constexpr uint32_t kNormal = 1u << 1;
inline constexpr uint32_t kTangent = 1u << 3;
inline constexpr uint32_t kBitangent = 1u << 4;
inline constexpr uint32_t kColor = 1u << 7;
inline constexpr uint32_t kSecondColor = 1u << 8;  ///< Another form of colour; recorded as `kColor`.
inline constexpr uint32_t kTexCoord0 = 1u << 16;
inline constexpr uint32_t kTexCoord1 = 1u << 17;
}  // namespace VertexFlag

/// Kinds of material, numbered as the driver's material slots.
namespace MaterialKind {
inline constexpr uint32_t kVertex = 0;
inline constexpr uint32_t kVertexTexture = 1;
inline constexpr uint32_t kVertexOneColor = 2;
inline constexpr uint32_t kBasic = 3;
inline constexpr uint32_t kBasicTexture = 4;
/// Lit at every pixel: plain, textured, with colours, with colours and textured.
inline constexpr uint32_t kPhong = 5;
inline constexpr uint32_t kPhongTexture = 6;
inline constexpr uint32_t kPhongColor = 7;
inline constexpr uint32_t kPhongColorTexture = 8;
inline constexpr uint32_t kGooch = 9;
inline constexpr uint32_t kZebra = 10;
/// Depths into a shadow map, and surfaces shaded with shadow maps.
inline constexpr uint32_t kShadowMapDepth = 11;
inline constexpr uint32_t kShadowMapped = 12;
/// The glow around highlighted lines and fills, and glowing points.
inline constexpr uint32_t kLineGlow = 13;
inline constexpr uint32_t kPointGlow = 14;
/// Its vertices carry a second stream, of pairs of floats, that its programs read from a data texture.
inline constexpr uint32_t kLineAA = 15;
inline constexpr uint32_t kLineInstanceAA = 16;
inline constexpr uint32_t kLineWeight = 17;
/// Flat, vertex-coloured strips laid over the picture: glow points without instancing, marker squares.
inline constexpr uint32_t kFaceOverlay = 18;
/// A layer drawn earlier, merged into the picture with its depths.
inline constexpr uint32_t kDepthMerge = 19;
/// The wiggle preview line, on Direct3D 11.
inline constexpr uint32_t kLineFWiggle = 20;
/// The textured-edge preview line, on Direct3D 11.
inline constexpr uint32_t kTexturedEdge = 21;
inline constexpr uint32_t kVertexColor = 22;
inline constexpr uint32_t kVertexColorTexture = 23;
inline constexpr uint32_t kVertexColorLogical = 24;
/// Distance-field glyphs, sampling a font-map page.
inline constexpr uint32_t kTextDT = 25;
inline constexpr uint32_t kSimple = 26;
inline constexpr uint32_t kSimplePVC = 27;
inline constexpr uint32_t kSlotCount = 28;
/// Made only by the material cache, from a host material.
inline constexpr uint32_t kAsset = 28;
/// A material made for one of the engine's stock effects, before its class names its kind.
inline constexpr uint32_t kByName = 29;
}  // namespace MaterialKind

/// The per-pixel transparency settings of an effect instance, which a material brings into step before each batch.
class FragmentOperator {
public:
    virtual void SetLinkedListOIT(bool on) = 0;
    virtual void SetClipTexture(Devices::TextureInstance* texture) = 0;
    virtual void SetFragmentBufferSize(uint32_t fragments) = 0;
    virtual void SetFrameFlag(uint32_t stamp) = 0;
    virtual void SetListRowWidth(uint32_t headers) = 0;
    virtual void SetDrawClipRegion(bool on) = 0;
    virtual void SetUseClipRegion(bool on) = 0;

protected:
    ~FragmentOperator() = default;
};

/// The shared blend flag of a material whose batch blends over what lies below (or, for `kWeighted`, the flag that
/// weights its colour by its alpha): switched on when the batch is about to draw and put back after it. Switched on
/// twice before the put-back, it keeps the first value it saved.
class BatchBlending {
public:
    enum class Flag { kBlend, kWeighted };

    explicit BatchBlending(Flag flag = Flag::kBlend) : m_flag(flag) {}

    void Enter(MaterialDriver& driver);
    void Leave(MaterialDriver& driver);

private:
    bool Exchange(MaterialDriver& driver, bool on) const;

    Flag m_flag;
    std::optional<bool> m_saved;
};

/// Host thread only, apart from the posted writes.
class VX_Material {
public:
    /// Looks the effect up in the engine's cache by `effectKey`; `makeEffect` builds it when absent, or answers null
    /// for a kind that the cache must already hold.
    template <class MakeEffect>
    VX_Material(MaterialDriver& driver, QRN::Objects::UString effectKey, uint32_t kind, MakeEffect makeEffect);
    /// For the engine's stock effects, which are looked up and never built. The class sets the kind.
    VX_Material(MaterialDriver& driver, QRN::Objects::UString stockName);
    /// For an instance made elsewhere, such as a translated host material; null leaves the material unusable.
    VX_Material(MaterialDriver& driver, Ref<Devices::EffectInstance> instance, uint32_t kind);
    virtual ~VX_Material();
    VX_Material(const VX_Material&) = delete;
    VX_Material& operator=(const VX_Material&) = delete;

    virtual void SetTexture(Devices::TextureInstance* /*texture*/) {}
    virtual void SetParameters() {}
    virtual void SetSecondTexture(Devices::TextureInstance* /*texture*/) {}
    /// True for the material translated from a host material asset.
    virtual bool IsAssetMaterial() const { return false; }
    virtual void AttachBuffer(VX_Buffers& /*set*/) {}
    /// Readies a draw of `set`, once its vertices are uploaded: per-batch parameters and driver-wide draw state.
    virtual void Flush(VX_Buffers& /*set*/) {}
    /// Puts back the driver-wide draw state after the batch.
    virtual void ApplyDrawState() {}
    /// Records the format's components in the vertex flags.
    virtual void QueryVertexFlags(const Devices::VertexFormat& format);
    /// A batch of this material, registered with nothing yet, of the engine's primitive kind. Null without an engine
    /// device or a vertex format. Defined with the buffer sets.
    virtual std::unique_ptr<VX_Buffers> CreateBuffer(BatchDriver& driver, uint32_t primitiveKind, bool flag,
                                                     uint32_t capacity);
    /// The components the material's vertices carry, known without asking the effect; 0 when it must be asked.
    virtual uint32_t RequiredVertexFlags() const { return 0; }

    /// Fixes the vertex layout: sets the parameters and asks the effect for its format (while the draw thread runs,
    /// only the first time). Does nothing once prepared, until a draw clears the mark.
    void Prepare();
    void ClearPrepared() { m_prepared = false; }
    bool IsPrepared() const { return m_prepared; }

    /// The materials alive in the process, for tests that check what a release leaves.
    static size_t LiveCount() { return s_live.load(std::memory_order_relaxed); }

    uint32_t Kind() const { return m_kind; }
    /// Without an effect instance, or without a vertex format, the material draws nothing.
    bool IsUnusable() const { return m_unusable; }
    uint32_t VertexFlags() const { return m_vertexFlags; }
    /// Null when the material is unusable for want of an effect.
    Devices::EffectInstance* Instance() const { return m_instance.Get(); }
    const Ref<Devices::EffectInstance>& InstanceRef() const { return m_instance; }
    MaterialDriver& Driver() const { return *m_driver; }

    /// The components of a format, with a second colour form read as colour and tangent frames carrying texture
    /// coordinates.
    static uint32_t CorrectedVertexFlags(uint32_t formatBits);

protected:
    void SetKind(uint32_t kind) { m_kind = kind; }
    /// For a material that finds, once its batch is attached, that it cannot draw it.
    void MarkUnusable() { m_unusable = true; }
    /// The vertex flags of the format that the effect gave the last time it was asked; 0 before. The material's
    /// instance, and the effect that it belongs to, are fixed for the material's life, and so is that format.
    uint32_t EffectVertexFlags() const { return m_effectVertexFlags; }

    /// Prepares the material for a batch of its format, and answers whether one may be made: the engine device is
    /// there and the material can draw.
    bool PrepareForBuffer(BatchDriver& driver);
    /// The vertex format that the effect asks for without an instance; null without the engine device or the effect.
    Ref<Devices::VertexFormat> EffectVertexFormat(BatchDriver& driver) const;

    /// Posts `writes(instance)` as one task, or makes them at once while the draw thread is off.
    template <class Writes>
    void WriteParameters(Writes writes) const {
        if (!m_instance)
            return;
        EngineWork().parameterTasks.fetch_add(1, std::memory_order_relaxed);
        PostFrameWork([instance = m_instance, writes = std::move(writes)] { writes(*instance); });
    }

    /// Brings the per-pixel transparency settings of `op`, which belongs to this material's instance, into step with
    /// the driver.
    void ApplyFragmentState(FragmentOperator& op) const;

private:
    void TakeInstance(Ref<Devices::IRenderEffect> effect);
    static Ref<Devices::IRenderEffect> FindEffect(Devices::AVirtualDevice& device, QRN::Objects::UString key);
    static void RegisterEffect(Devices::AVirtualDevice& device, QRN::Objects::UString key,
                               Devices::IRenderEffect& effect);

    inline static std::atomic<size_t> s_live = 0;
    /// Counts the material among the live ones while it exists.
    struct LiveMark {
        LiveMark() { s_live.fetch_add(1, std::memory_order_relaxed); }
        LiveMark(const LiveMark&) = delete;
        ~LiveMark() { s_live.fetch_sub(1, std::memory_order_relaxed); }
    };

    LiveMark m_liveMark;
    MaterialDriver* m_driver = nullptr;
    Ref<Devices::EffectInstance> m_instance;
    uint32_t m_kind = MaterialKind::kByName;
    bool m_unusable = true;
    uint32_t m_vertexFlags = 0;
    uint32_t m_effectVertexFlags = 0;
    bool m_prepared = false;
};

template <class MakeEffect>
VX_Material::VX_Material(MaterialDriver& driver, QRN::Objects::UString effectKey, uint32_t kind, MakeEffect makeEffect)
    : m_driver(&driver), m_kind(kind) {
    Devices::AVirtualDevice* device = driver.EngineDevice();
    if (!device)
        return;
    Ref<Devices::IRenderEffect> effect = FindEffect(*device, effectKey);
    if (!effect) {
        effect = makeEffect(*device);
        if (effect)
            RegisterEffect(*device, effectKey, *effect);
    }
    TakeInstance(std::move(effect));
}

}  // namespace Brivant::Graphics
