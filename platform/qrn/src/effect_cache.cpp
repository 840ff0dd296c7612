#include <qrn/effect_cache.h>
#include <qrn/stock_effects.h>
#include <qrn/virtual_device.h>

#include "shader_effect.h"
#include "stock_effects.h"

namespace QRN::Devices {
namespace {

using StockMaker = Ref<IRenderEffect> (*)(AVirtualDevice&);

StockMaker StockMakerOf(Objects::UString name) {
    if (name == Objects::Intern(kStockSolid))
        return &MakeStockSolid;
    return nullptr;
}

}  // namespace

Ref<IRenderEffect> EffectCache::Acquire(Objects::UString name, AVirtualDevice* /*device*/) {
    const std::lock_guard lock(m_mutex);
    if (const auto added = m_added.find({name}); added != m_added.end())
        return added->second;
    if (name) {
        const std::string narrow(name->begin(), name->end());
        if (const auto compiled = m_compiled.find({narrow, {}}); compiled != m_compiled.end())
            return compiled->second;
    }
    Ref<IRenderEffect>& stock = m_stock[name];
    if (!stock && m_device)
        if (const StockMaker make = StockMakerOf(name))
            stock = make(*m_device);
    return stock;
}

Ref<IRenderEffect> EffectCache::Acquire(const ShaderSource* sources, uint32_t count, const ShaderMacro* macros,
                                        uint32_t macroCount, uint64_t /*reserved*/, AVirtualDevice* /*device*/) {
    if (!sources || count == 0 || !m_device)
        return nullptr;
    EffectRecipe recipe{{sources, sources + count}, {}};
    for (uint32_t index = 0; index < macroCount && macros && macros[index].name; ++index)
        recipe.macros.emplace_back(*macros[index].name,
                                   macros[index].definition ? *macros[index].definition : std::string());
    const CompiledKey key{sources[0].technique ? *sources[0].technique : std::string(), recipe.macros};

    const std::lock_guard lock(m_mutex);
    const auto [entry, isNew] = m_compiled.try_emplace(key);
    if (isNew)
        entry->second = ShaderEffect::Compile(*m_device, recipe);
    return entry->second;
}

void EffectCache::Add(const EffectHashKey& key, IRenderEffect* effect) {
    const std::lock_guard lock(m_mutex);
    m_added[key] = effect;
}

std::size_t EffectCache::CompiledCount() const {
    const std::lock_guard lock(m_mutex);
    return m_compiled.size();
}

std::size_t EffectCache::AddedCount() const {
    const std::lock_guard lock(m_mutex);
    return m_added.size();
}

void EffectCache::Clear() {
    const std::lock_guard lock(m_mutex);
    m_added.clear();
    m_compiled.clear();
    m_stock.clear();
}

}  // namespace QRN::Devices
