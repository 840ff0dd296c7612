// The effects of a virtual device, shared by name.
//
// Two kinds of entry are kept apart: effects that callers `Add` under a key, and effects that the cache compiles,
// keyed by name and macro set, so that variants of one name with different macros are different effects. The stock
// effects ("Stock_Solid", ...) are made on their first acquisition by name.
#pragma once

#include <qrn/effect_block.h>
#include <qrn/effects.h>
#include <qrn/export.h>
#include <qrn/strings.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace QRN::Devices {

class AVirtualDevice;
class ARenderEffect;

/// The key of an added effect.
struct EffectHashKey {
    Objects::UString name = nullptr;
    uint32_t kind = 255;  ///< Callers' effects use 255.

    auto operator<=>(const EffectHashKey&) const = default;
};

class QRN_API EffectCache {
public:
    EffectCache() = default;
    /// Tells the effects made for the device that it has gone.
    ~EffectCache();
    EffectCache(const EffectCache&) = delete;
    EffectCache& operator=(const EffectCache&) = delete;

    /// By name: an added effect of that name, else a compiled one made without macros, else a stock effect, else
    /// what a live effect loader of the device loads by that name. Null when there is none. `device` is accepted for
    /// callers that pass it; the cache serves its own device.
    Ref<IRenderEffect> Acquire(Objects::UString name, AVirtualDevice* device = nullptr);
    /// An effect file's text (`size` bytes, a NUL after them allowed) compiled under the macros: the technique named
    /// by the key, else "Main", else the first, and its first pass. Or a compiled effect block (<qrn/effect_block.h>),
    /// whose technique is chosen in the same way and whose programs are drawn as they are. Kept under the key and
    /// macros; null when it does not compile, or the block is not whole.
    Ref<IRenderEffect> Acquire(const void* data, std::size_t size, Objects::UString key, const ShaderMacro* macros,
                               uint32_t macroCount, AVirtualDevice* device = nullptr);
    /// As the text form, with the text read from the file at `path`; null when it cannot be read. `pathName` is
    /// accepted for callers that pass it.
    Ref<IRenderEffect> Acquire(Objects::UString pathName, const Objects::KString& path, Objects::UString key,
                               const ShaderMacro* macros, uint32_t macroCount, AVirtualDevice* device = nullptr);
    /// Compiles the stage sources with the macros (`macroCount` of them) into an effect under the name of the first
    /// record's technique and the records' entry points, or returns the one made before from the same name and macros.
    /// Null when no program of the sources compiles; a failed compilation is not tried again from the same texts.
    Ref<IRenderEffect> Acquire(const ShaderSource* sources, uint32_t count, const ShaderMacro* macros,
                               uint32_t macroCount, uint64_t reserved, AVirtualDevice* device = nullptr);
    /// As the stage-source form, with each text read from its file; null when a file cannot be read.
    Ref<IRenderEffect> Acquire(const ShaderSourceFile* files, uint32_t count, const ShaderMacro* macros,
                               uint32_t macroCount, uint64_t reserved, AVirtualDevice* device = nullptr);
    /// Keeps a reference on the effect under the key, replacing what was there.
    void Add(const EffectHashKey& key, IRenderEffect* effect);
    /// Makes the compiled effects of that name again, under each of their macro sets, from the text that a live
    /// effect loader of the device now gives for the name. When none gives one, or the new text does not compile,
    /// the effects stay as they were. Added effects belong to their makers and stay too. Answers how many were made
    /// again; holders of the old ones keep them.
    std::size_t Reload(Objects::UString name);

    /// Effects compiled, and effects added.
    std::size_t CompiledCount() const;
    std::size_t AddedCount() const;

    /// For the device: whom to make the effects for, and when to let go of them all. Clearing also tells every effect
    /// made for the device, held here or not, that the device has gone.
    void Bind(AVirtualDevice* device) { m_device = device; }
    void Clear();

    /// For the effects: each made for the device is listed from construction to destruction.
    void Register(ARenderEffect* effect);
    void Unregister(ARenderEffect* effect);

private:
    using CompiledKey = std::pair<std::string, std::vector<std::pair<std::string, std::string>>>;

    Ref<IRenderEffect> Compiled(std::vector<ShaderSource> sources, const std::string& name, const ShaderMacro* macros,
                                uint32_t macroCount, const EffectBlock* block = nullptr);

    AVirtualDevice* m_device = nullptr;
    mutable std::recursive_mutex m_mutex;
    std::map<EffectHashKey, Ref<IRenderEffect>> m_added;
    std::map<CompiledKey, Ref<IRenderEffect>> m_compiled;  ///< Null for a failed compilation.
    /// Of each entry, the digest of the texts it came from; none for an effect made again by a reload, which answers
    /// its key whatever texts come with it.
    std::map<CompiledKey, std::optional<uint64_t>> m_texts;
    std::map<Objects::UString, Ref<IRenderEffect>> m_stock;
    std::vector<ARenderEffect*> m_members;  ///< Not held.
};

}  // namespace QRN::Devices
