/*
 * Finds or compiles render effects for a device and keeps them, so that a repeated request can get
 * the effect already made. A lookup by name tries added, compiled and stock effects, then the
 * effect loaders, whose text comes back in through the overload for data. The overloads for
 * sources, data and files lead to Compiled, which keys an effect by name and macros and compares a
 * digest of its texts. Reload compiles a name's entries again from a loader's text. Effects also
 * register here by raw pointer, so that Clear can detach them from the device before the maps let
 * them go.
 */
#include <qrn/effect_cache.h>
#include <qrn/stock_effects.h>
#include <qrn/virtual_device.h>

#include <qrn/effect_loader.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "shader_effect.h"
#include "stock_effects.h"

namespace QRN::Devices {
namespace {

using StockMaker = Ref<IRenderEffect> (*)(AVirtualDevice&);

// Each character is converted to char by itself, with no encoding step; a null name becomes an
// empty string.
std::string Narrow(Objects::UString text) {
    return text ? std::string(text->begin(), text->end()) : std::string();
}

/// Up to a NUL, which callers may put after the text.
std::size_t TextLength(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    // Without a NUL the search ends at size, so the whole buffer counts as text.
    return static_cast<std::size_t>(std::find(bytes, bytes + size, '\0') - bytes);
}

/// Effect text has no NUL but one that may end it; a compiled effect block has them in its first words.
bool IsText(const void* data, std::size_t size) {
    const std::size_t length = TextLength(data, size);
    // "abc" and a NUL, of size 4 and length 3, pass; "ab" and two NULs, of size 4 and length 2, do
    // not, since 3 is less than 4.
    return length > 0 && length + 1 >= size;
}

/// The technique, then each stage's entry points: one source holds other programs under other entry points, such as
/// an effect's Normal variants.
std::string StagesName(std::span<const ShaderSource> sources) {
    // Reads the first source unasked, so the span must not be empty; Acquire turns a count of 0
    // away before it calls this.
    std::string name = sources.front().technique ? *sources.front().technique : std::string();
    // Technique T with the entries V and P gives T/V/P. A null entry still adds its slash, which
    // keeps T//P and T/P/ apart.
    for (const ShaderSource& source : sources)
        for (const Objects::UStringA entry : source.entryPoints)
            (name += '/') += entry ? *entry : std::string();
    return name;
}

std::optional<std::string> ReadFile(const Objects::KString& path) {
    // Binary mode keeps the bytes as they are, which a compiled effect block needs. An empty file
    // gives an empty string, not nullopt.
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    if (!file)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(file), {});
}

/// FNV-1a over the texts of the sources, each ended by a zero byte.
uint64_t TextsDigest(const std::vector<ShaderSource>& sources) {
    uint64_t hash = 0xCBF29CE484222325ull;
    const auto add = [&hash](unsigned char byte) { hash = (hash ^ byte) * 0x100000001B3ull; };
    for (const ShaderSource& source : sources) {
        for (const char c : std::string_view(source.text ? source.text : "", source.text ? source.length : 0))
            add(static_cast<unsigned char>(c));
        // Marks where a text ends: without it "ab", "c" and "a", "bc" would hash the same bytes.
        add(0);
    }
    return hash;
}

StockMaker StockMakerOf(Objects::UString name) {
    if (name == Objects::Intern(kStockSolid))
        return &MakeStockSolid;
    if (name == Objects::Intern(kStockBasicMaterial))
        return &MakeStockBasicMaterial;
    if (name == Objects::Intern(kStockZebra))
        return &MakeStockZebra;
    return nullptr;
}

}  // namespace

// The lock stays held while the loaders are asked, and they can call back into this cache on the
// same thread, so the mutex must be one that its owner can lock again.
Ref<IRenderEffect> EffectCache::Acquire(Objects::UString name, AVirtualDevice* /*device*/) {
    const std::lock_guard lock(m_mutex);
    if (const auto added = m_added.find({name}); added != m_added.end())
        return added->second;
    if (name) {
        const std::string narrow(name->begin(), name->end());
        // This is the entry compiled without macros, where an effect that a loader supplied by
        // name is kept after its first request. A kept failure answers here too, with null, and
        // ends the search.
        if (const auto compiled = m_compiled.find({narrow, {}}); compiled != m_compiled.end())
            return compiled->second;
    }
    // An unknown name gets an empty entry to be filled in place. The erase below takes it out
    // again when no stock effect was made, so the map keeps no nulls.
    Ref<IRenderEffect>& stock = m_stock[name];
    if (!stock && m_device)
        if (const StockMaker make = StockMakerOf(name))
            stock = make(*m_device);
    if (stock)
        return stock;
    m_stock.erase(name);
    return m_device ? BGEffectLoader::AcquireThroughLoaders(*m_device, name) : nullptr;
}

Ref<IRenderEffect> EffectCache::Compiled(std::vector<ShaderSource> sources, const std::string& name,
                                         const ShaderMacro* macros, uint32_t macroCount, const EffectBlock* block) {
    if (sources.empty() || !m_device)
        return nullptr;
    EffectRecipe recipe{std::move(sources), {}, block};
    // Stops at macroCount or at the first macro without a name, whichever comes first.
    for (uint32_t index = 0; index < macroCount && macros && macros[index].name; ++index)
        recipe.macros.emplace_back(*macros[index].name,
                                   macros[index].definition ? *macros[index].definition : std::string());
    // The order of the macros is part of the key: the same ones in another order make another
    // entry.
    const CompiledKey key{name, recipe.macros};

    // An effect, or a failure, is kept against the texts it came from: the same key may come again with other texts,
    // as an effect comes from a folder's file in place of its maker's own source, or from its maker's source again
    // after a folder's file. Those are compiled, and take the key's place when they compile; a failure leaves what
    // the key held. What a reload made answers the key whatever texts come.
    const uint64_t texts = TextsDigest(recipe.sources);
    const std::lock_guard lock(m_mutex);
    const auto [entry, isNew] = m_compiled.try_emplace(key);
    // A key new to m_texts gets an empty optional here, the same state in which Reload leaves a
    // key, so isNew has to tell the two apart.
    if (const std::optional<uint64_t>& from = m_texts[key]; !isNew && (!from || *from == texts))
        return entry->second;
    Ref<IRenderEffect> effect = ShaderEffect::Compile(*m_device, recipe);
    // A null entry has had no successful compile yet, so a failure is recorded with its digest,
    // and the same texts then return null without compiling again. When a failure meets a held
    // effect, neither map changes, and those texts are compiled again on their next request.
    if (effect || !entry->second) {
        entry->second = effect;
        m_texts[key] = texts;
    }
    return effect;
}

Ref<IRenderEffect> EffectCache::Acquire(const ShaderSource* sources, uint32_t count, const ShaderMacro* macros,
                                        uint32_t macroCount, uint64_t /*reserved*/, AVirtualDevice* /*device*/) {
    if (!sources || count == 0)
        return nullptr;
    return Compiled({sources, sources + count}, StagesName(std::span(sources, count)), macros, macroCount);
}

Ref<IRenderEffect> EffectCache::Acquire(const void* data, std::size_t size, Objects::UString key,
                                        const ShaderMacro* macros, uint32_t macroCount, AVirtualDevice* /*device*/) {
    if (!data || size == 0)
        return nullptr;
    // Texts that come without a key share the empty name, and their digests tell them apart.
    const std::string name = Narrow(key);
    const auto whole = [&](const char* text, std::size_t length) {
        return ShaderSource{text,
                            static_cast<uint32_t>(length),
                            {},
                            key ? Objects::InternA(name) : nullptr,
                            ShaderSourceKind::kEffectFile,
                            ShaderStage::kWholeEffect};
    };
    // The ending NUL is left out of the length, so a text has the same digest with or without it.
    if (IsText(data, size))
        return Compiled({whole(static_cast<const char*>(data), TextLength(data, size))}, name, macros, macroCount);
    const std::optional<EffectBlock> block = ReadEffectBlock(data, size);
    if (!block)
        return nullptr;
    // The recipe points at the block and its text, which live here until Compiled returns.
    return Compiled({whole(block->text.data(), block->text.size())}, name, macros, macroCount, &*block);
}

Ref<IRenderEffect> EffectCache::Acquire(Objects::UString /*pathName*/, const Objects::KString& path,
                                        Objects::UString key, const ShaderMacro* macros, uint32_t macroCount,
                                        AVirtualDevice* device) {
    const std::optional<std::string> text = ReadFile(path);
    return text ? Acquire(text->data(), text->size(), key, macros, macroCount, device) : nullptr;
}

Ref<IRenderEffect> EffectCache::Acquire(const ShaderSourceFile* files, uint32_t count, const ShaderMacro* macros,
                                        uint32_t macroCount, uint64_t reserved, AVirtualDevice* device) {
    if (!files || count == 0)
        return nullptr;
    std::vector<std::string> texts;
    std::vector<ShaderSource> sources;
    texts.reserve(count);
    for (uint32_t index = 0; index < count; ++index) {
        std::optional<std::string> text = ReadFile(files[index].path);
        if (!text)
            return nullptr;
        texts.push_back(std::move(*text));
    }
    // Takes pointers into the texts once the vector has its final contents: a short string may
    // keep its characters inside itself, so moving it would leave an earlier pointer stale.
    for (uint32_t index = 0; index < count; ++index)
        sources.push_back({texts[index].data(), static_cast<uint32_t>(texts[index].size()), files[index].entryPoints,
                           files[index].technique, files[index].kind, files[index].stage});
    // The compiled programs keep nothing of the texts, which go when this returns.
    return Acquire(sources.data(), count, macros, macroCount, reserved, device);
}

void EffectCache::Add(const EffectHashKey& key, IRenderEffect* effect) {
    const std::lock_guard lock(m_mutex);
    // A second Add under the same key replaces the first effect.
    m_added[key] = effect;
}

// Asks the loaders for the text once, then compiles it for each set of macros kept under the name.
// Returns how many entries were replaced: with two sets, of which one fails to compile, that is 1.
std::size_t EffectCache::Reload(Objects::UString name) {
    Objects::KStringA text;
    if (!name || !m_device || !BGEffectLoader::LoadThroughLoaders(*m_device, name, text))
        return 0;
    const std::string narrow = Narrow(name);
    // The keys are copied out so that the compiles below run without the lock.
    std::vector<CompiledKey> keys;
    {
        const std::lock_guard lock(m_mutex);
        for (const auto& [key, effect] : m_compiled)
            if (key.first == narrow)
                keys.push_back(key);
    }
    std::size_t reloaded = 0;
    for (const CompiledKey& key : keys) {
        const ShaderSource whole{text.data(),
                                 static_cast<uint32_t>(TextLength(text.data(), text.size())),
                                 {},
                                 Objects::InternA(narrow),
                                 ShaderSourceKind::kEffectFile,
                                 ShaderStage::kWholeEffect};
        const EffectRecipe recipe{{whole}, key.second};
        Ref<IRenderEffect> effect = ShaderEffect::Compile(*m_device, recipe);
        // A failed compile leaves the old effect and its digest in place.
        if (!effect)
            continue;
        const std::lock_guard lock(m_mutex);
        m_compiled[key] = std::move(effect);
        // No digest means that Compiled returns this effect for the key whatever texts it is
        // given.
        m_texts[key] = std::nullopt;
        ++reloaded;
    }
    return reloaded;
}

std::size_t EffectCache::CompiledCount() const {
    const std::lock_guard lock(m_mutex);
    // Includes the entries that hold a failed compile.
    return m_compiled.size();
}

std::size_t EffectCache::AddedCount() const {
    const std::lock_guard lock(m_mutex);
    return m_added.size();
}

EffectCache::~EffectCache() {
    Clear();
}

void EffectCache::Clear() {
    std::map<EffectHashKey, Ref<IRenderEffect>> added;
    std::map<CompiledKey, Ref<IRenderEffect>> compiled;
    std::map<Objects::UString, Ref<IRenderEffect>> stock;
    {
        const std::lock_guard lock(m_mutex);
        // Clears the device pointer before the effects go, so that their destructors skip
        // Unregister. An effect still held elsewhere lives on without a device.
        for (ARenderEffect* effect : std::exchange(m_members, {}))
            effect->m_device = nullptr;
        added.swap(m_added);
        compiled.swap(m_compiled);
        m_texts.clear();
        stock.swap(m_stock);
    }
    // The effects that go now are destroyed outside the lock.
}

void EffectCache::Register(ARenderEffect* effect) {
    const std::lock_guard lock(m_mutex);
    // The pointer holds no reference; the effect's destructor has to take it out, or Clear would
    // write to a destroyed effect.
    m_members.push_back(effect);
}

void EffectCache::Unregister(ARenderEffect* effect) {
    const std::lock_guard lock(m_mutex);
    std::erase(m_members, effect);
}

}  // namespace QRN::Devices
