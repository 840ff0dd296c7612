/*
 * Files each pass under the full list and one of two phase lists, resolves the names that passes
 * bind, and runs a given list in order.
 */
#include "engine/draw_stage.h"

#include <algorithm>

namespace Brivant::Graphics::Engine {

void BGDrawStage::AddPass(BGDrawPass* pass, bool inFirstList) {
    if (!pass)
        return;
    m_passes.emplace_back(pass);
    (inFirstList ? m_firstList : m_secondList).emplace_back(pass);
}

// When several passes share a name, the one added first is found.
BGDrawPass* BGDrawStage::FindPass(GIName name) const {
    const auto found = std::ranges::find(m_passes, name, &BGDrawPass::Name);
    return found != m_passes.end() ? found->Get() : nullptr;
}

void BGDrawStage::ResetPasses(const BGResourceTable& table) {
    for (BGDrawPass* pass : m_passes) {
        pass->StaticSlots().Resolve(table);
        pass->DynamicSlots().Resolve(table);
    }
}

void BGDrawStage::Run(PassList passes, BGDrawContext* context) const {
    if (!m_enabled)
        return;
    for (BGDrawPass* pass : passes)
        pass->Run(context);
}

}  // namespace Brivant::Graphics::Engine
