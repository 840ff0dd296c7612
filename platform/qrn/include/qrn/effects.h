// Effects: what a draw is shaded with, and the instances that hold one draw's values.
//
// A draw runs, on the thread that draws: `Activate`, the instance's `Apply` (which has the effect `Update` itself for
// that instance), then for each of `GetPassCount` passes `ActivatePass` and the geometry's `Draw`, then
// `PassesFinished`. The effects that the engine compiles bind their programs in `ActivatePass`; effects that wrap
// others forward these calls.
#pragma once

#include <qrn/attachable.h>
#include <qrn/export.h>
#include <qrn/mutex.h>
#include <qrn/parameters.h>
#include <qrn/resources.h>
#include <qrn/shader_macro.h>
#include <qrn/states.h>
#include <qrn/strings.h>
#include <qrn/vertex_format.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

namespace QRN::Devices {

class ADrawContext;
class AVirtualDevice;
class EffectInstance;

namespace ShaderSourceKind {
inline constexpr uint32_t kEffectFile = 1;  ///< A whole effect file: techniques and passes name the programs.
inline constexpr uint32_t kStage = 2;       ///< Plain HLSL for one stage, with its entry point.
}  // namespace ShaderSourceKind

namespace ShaderStage {
inline constexpr uint32_t kWholeEffect = 0;
inline constexpr uint32_t kVertex = 1;
inline constexpr uint32_t kGeometry = 2;
inline constexpr uint32_t kPixel = 3;
/// Stages 4 and 5 are accepted; an entry point given for them is not compiled.
}  // namespace ShaderStage

/// Where the program of one stage, or a whole effect, comes from. The text is not copied: it must outlive the
/// acquisition that reads it. A stage record without an entry point (or with an empty one) is skipped.
struct ShaderSource {
    const char* text = nullptr;
    uint32_t length = 0;
    std::vector<Objects::UStringA> entryPoints;
    Objects::UStringA technique = nullptr;
    uint32_t kind = ShaderSourceKind::kEffectFile;
    uint32_t stage = ShaderStage::kWholeEffect;
};

/// As `ShaderSource`, with the text in a file.
struct ShaderSourceFile {
    Objects::KString path;
    std::vector<Objects::UStringA> entryPoints;
    Objects::UStringA technique = nullptr;
    uint32_t kind = ShaderSourceKind::kEffectFile;
    uint32_t stage = ShaderStage::kWholeEffect;
};

class QRN_API IRenderEffect : public IDeviceResource {
public:
    /// Null when the effect has no device, or the device has gone.
    virtual AVirtualDevice* Device() const = 0;
    /// The format that a draw with this instance (the default instance when null) needs; null when there is none.
    /// `stages` is accepted for callers that pass it.
    virtual Ref<VertexFormat> RequiredVertexFormat(const EffectInstance* instance = nullptr,
                                                   const void* stages = nullptr) = 0;
    virtual Ref<EffectInstance> NewInstance() = 0;
    /// Makes this the device's active effect, terminating the one that was.
    virtual void Activate(ADrawContext& context, uint32_t flags) = 0;
    /// Ends the activation; the device then has no active effect, when it had this one.
    virtual void Terminate() = 0;
    /// Brings the effect up to date for a draw with `instance`.
    virtual void Update(ADrawContext& context, EffectInstance& instance) = 0;
    virtual uint32_t GetPassCount(ADrawContext& context) = 0;
    virtual void ActivatePass(ADrawContext& context, uint32_t pass) = 0;
    virtual void PassesFinished(ADrawContext& context) = 0;
    /// A new effect of the same kind for another device; null when the effect cannot be made again.
    virtual Ref<IRenderEffect> Clone(AVirtualDevice& device) = 0;

    virtual ParameterSet& Parameters() = 0;
    /// Made on first use; the effect owns it.
    virtual EffectInstance& DefaultInstance() = 0;
};

/// The base of the engine's effects and of its users'. It draws nothing by itself: one pass that binds no programs.
class QRN_API ARenderEffect : public IRenderEffect {
public:
    explicit ARenderEffect(AVirtualDevice& device);
    ~ARenderEffect() override;

    AVirtualDevice* Device() const override { return m_device; }
    Ref<VertexFormat> RequiredVertexFormat(const EffectInstance* instance, const void* stages) override;
    Ref<EffectInstance> NewInstance() override;
    void Activate(ADrawContext& context, uint32_t flags) override;
    void Terminate() override;
    void Update(ADrawContext& context, EffectInstance& instance) override;
    uint32_t GetPassCount(ADrawContext& context) override;
    void ActivatePass(ADrawContext& context, uint32_t pass) override;
    void PassesFinished(ADrawContext& context) override;
    Ref<IRenderEffect> Clone(AVirtualDevice& device) override;
    ParameterSet& Parameters() override { return m_parameters; }
    EffectInstance& DefaultInstance() override;
    uint64_t MemorySize() const override { return 0; }

    /// Numbers the instances of this effect from 1.
    uint32_t NextInstanceId() { return m_nextInstanceId++; }

protected:
    /// The instance of the last `Update`, until `PassesFinished`.
    EffectInstance* CurrentInstance() const { return m_current; }

private:
    friend class EffectCache;

    AVirtualDevice* m_device = nullptr;  ///< Null once the device has gone.
    ParameterSet m_parameters;
    Ref<EffectInstance> m_default;
    EffectInstance* m_current = nullptr;
    std::atomic<uint32_t> m_nextInstanceId{1};
};

/// What an instance of an effect that wraps another keeps of it: the nested effect, and the nested instance that
/// receives its values.
class QRN_API NestedEffectData {
public:
    IRenderEffect* Effect() const { return m_effect; }
    /// The slot of the nested instance, exchanged atomically by whoever replaces it.
    std::atomic<EffectInstance*>& LocalInstance() { return m_localInstance; }
    /// Marks the nested instance as needing every value again.
    void SetDirty() { m_dirty = true; }
    bool IsDirty() const { return m_dirty; }
    void ClearDirty() { m_dirty = false; }

private:
    friend class EffectInstance;

    IRenderEffect* m_effect = nullptr;
    std::atomic<EffectInstance*> m_localInstance{nullptr};
    bool m_dirty = false;
};

/// Names an interface that an effect instance may implement beside its class's own; `QueryInterface` answers it.
using InterfaceId = uint32_t;

/// The values of one user of an effect. Attachments let callers hang their own objects on it.
class QRN_API EffectInstance : public Objects::ARefCounted, public Objects::AAttachable {
public:
    static constexpr InterfaceId InterfaceID = 1;

    /// `holdsEffect` false is for the effect's own default instance, which must not keep the effect alive.
    EffectInstance(IRenderEffect& effect, uint32_t id, bool holdsEffect = true);
    /// A copy with the same values and marks, holding the effect.
    EffectInstance(const EffectInstance& other);
    ~EffectInstance() override;

    /// This instance as the interface that `id` names, or null when it does not implement it. Every instance is an
    /// `EffectInstance`.
    virtual void* QueryInterface(InterfaceId id);

    IRenderEffect& Effect() const { return *m_effect; }
    uint32_t Id() const { return m_id; }
    /// Unique in the process, also among copies.
    uint64_t Serial() const { return m_serial; }
    ParameterValues& Values() { return m_values; }
    const ParameterValues& Values() const { return m_values; }

    /// Has the effect `Update` itself for this instance on the context.
    virtual void Apply(ADrawContext& context);
    /// Whether draws with this instance are blended. The draw context and colour are for effects that decide by
    /// them; the base answers the flag below.
    virtual bool IsTransparent(const ADrawContext* context = nullptr, const Color* color = nullptr) const;
    /// Sets the flag; a change marks the instance modified, so that keys made from it are made again.
    void IsTransparent(bool transparent);

    /// The key that a specialization effect last made from this instance.
    uint64_t CachedKey() const { return m_cachedKey; }
    void CachedKey(uint64_t key) { m_cachedKey = key; }

    /// Held by whoever reads or clears the marks from another thread than the one that draws.
    Objects::Threads::Mutex& SyncRoot() { return m_syncRoot; }

    /// Binds the nested-effect data to `effect`; the nested instance is dropped when the effect differs.
    NestedEffectData& InitNestedEffectData(IRenderEffect& effect);
    NestedEffectData& NestedData() { return m_nested; }

    virtual Ref<EffectInstance> Clone() const;

private:
    IRenderEffect* m_effect = nullptr;
    bool m_holdsEffect = true;
    uint32_t m_id = 0;
    uint64_t m_serial = 0;
    ParameterValues m_values;
    bool m_transparent = false;
    uint64_t m_cachedKey = 0;
    Objects::Threads::Mutex m_syncRoot;
    NestedEffectData m_nested;
};

class ASpecializationEffect;

/// An instance of a specialization effect.
class QRN_API ASpecializationEffectInstance : public EffectInstance {
public:
    using EffectInstance::EffectInstance;
    Ref<EffectInstance> Clone() const override;
};

/// One compiled variant of a specialization effect.
class QRN_API SpecializedEffect : public Objects::ARefCounted {
public:
    uint64_t Key() const { return m_key; }
    /// Null when the variant did not compile.
    const Ref<IRenderEffect>& Effect() const { return m_effect; }
    /// For each name of the specialization parameter list, its index in the variant's parameters, or -1.
    const std::vector<int32_t>& IndexMap() const { return m_indexMap; }
    /// The variant's own instance, into which `BindSpecializedParameters` copies.
    EffectInstance* Instance() const { return m_instance.Get(); }

private:
    friend class ASpecializationEffect;

    uint64_t m_key = 0;
    Ref<IRenderEffect> m_effect;
    std::vector<int32_t> m_indexMap;
    Ref<EffectInstance> m_instance;
};

/// An effect whose one source is compiled into variants: bit k of a key defines macro k as 1. Members fill the
/// parameter list, compute keys from their instances and copy values into the variant in
/// `BindSpecializedParameters`, which the engine calls with `force` whenever the variant or the source instance differs
/// from the last bind.
class QRN_API ASpecializationEffect : public ARenderEffect {
public:
    explicit ASpecializationEffect(AVirtualDevice& device);
    ~ASpecializationEffect() override;

    /// The sources (kept by pointer: their texts must live as long as the effect), the macro of each key bit and the
    /// names, by semantic or else by variable name, that `IndexMap` resolves in each variant.
    void InitializeSpecializationTable(const ShaderSource* sources, uint32_t sourceCount, const char* const* macros,
                                       uint32_t macroCount, const Objects::UString* parameters,
                                       uint32_t parameterCount);
    /// The text form: one effect file and the technique to draw with.
    void InitializeSpecializationTable(const char* text, uint32_t length, const char* const* macros,
                                       uint32_t macroCount, const Objects::UString* parameters, uint32_t parameterCount,
                                       Objects::UStringA technique);
    /// Notes which of the effect's parameters are textures, for `TextureParameters`.
    void InitializeTextureIndexMap();
    const std::vector<int32_t>& TextureParameters() const { return m_textureParameters; }

    /// Makes the variant of `key` current, compiling it on first use, and binds `instance`'s values into it. Answers
    /// the variant's instance in `variantInstance`, or false when the variant did not compile. `extraMacros` (ending
    /// at a null name) are defined beside the key's, and make a variant of their own.
    bool UpdateSpecialization(Ref<EffectInstance>& variantInstance, ADrawContext* context,
                              ASpecializationEffectInstance& instance, uint64_t key, uint32_t flags,
                              const ShaderMacro* extraMacros);
    /// The format that the variant of `key` reads, from its vertex program's inputs; null when it did not compile.
    Ref<VertexFormat> RequiredVertexFormatForKey(uint64_t key, uint32_t flags, const ShaderMacro* extraMacros);
    SpecializedEffect* CurrentVariant() const { return m_current.Get(); }
    /// The variants made so far.
    std::size_t VariantCount() const { return m_variants.size(); }

    /// Copies the values of `source` into the variant's instance: all of them when `force`, else the changed ones.
    virtual void BindSpecializedParameters(void* reserved, ASpecializationEffectInstance& source,
                                           EffectInstance& variant, bool force);

    Ref<EffectInstance> NewInstance() override;
    Ref<VertexFormat> RequiredVertexFormat(const EffectInstance* instance, const void* stages) override;
    void Activate(ADrawContext& context, uint32_t flags) override;
    void Terminate() override;
    uint32_t GetPassCount(ADrawContext& context) override;
    void ActivatePass(ADrawContext& context, uint32_t pass) override;
    void PassesFinished(ADrawContext& context) override;

private:
    struct VariantName {
        uint64_t key = 0;
        std::vector<std::pair<std::string, std::string>> extra;
        auto operator<=>(const VariantName&) const = default;
    };

    Ref<SpecializedEffect> Variant(uint64_t key, const ShaderMacro* extraMacros);

    std::vector<ShaderSource> m_sources;
    std::vector<std::string> m_macros;
    std::vector<Objects::UString> m_parameterNames;
    std::vector<int32_t> m_textureParameters;
    std::map<VariantName, Ref<SpecializedEffect>> m_variants;
    Ref<SpecializedEffect> m_current;
    const SpecializedEffect* m_lastBoundVariant = nullptr;
    uint64_t m_lastBoundSource = 0;  ///< The serial of the instance last bound.
};

}  // namespace QRN::Devices
