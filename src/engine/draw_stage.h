#pragma once

#include <span>
#include <vector>

#include "engine/draw_pass.h"

namespace Brivant::Graphics::Engine {

/// A named run of passes. Each pass is also in one of two lists, so that a caller can submit in two phases.
class BGDrawStage : public GIRefCounted {
public:
    using PassList = std::span<const GIAutoPtrT<BGDrawPass>>;

    explicit BGDrawStage(GIName name) : m_name(name) {}

    GIName Name() const { return m_name; }
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }

    /// Ignores null.
    void AddPass(BGDrawPass* pass, bool inFirstList);
    BGDrawPass* FindPass(GIName name) const;
    PassList Passes() const { return m_passes; }
    PassList FirstList() const { return m_firstList; }
    PassList SecondList() const { return m_secondList; }

    /// These run passes in the order they were added, if the stage is enabled.
    void DrawAll(BGDrawContext* context) const { Run(m_passes, context); }
    void DrawFirstList(BGDrawContext* context) const { Run(m_firstList, context); }
    void DrawSecondList(BGDrawContext* context) const { Run(m_secondList, context); }

    /// Resolves every pass's bound names in `table`. Needed before drawing, and again when the table is replaced.
    void ResetPasses(const BGResourceTable& table);

private:
    void Run(PassList passes, BGDrawContext* context) const;

    GIName m_name;
    bool m_enabled = true;
    std::vector<GIAutoPtrT<BGDrawPass>> m_passes;
    std::vector<GIAutoPtrT<BGDrawPass>> m_firstList;
    std::vector<GIAutoPtrT<BGDrawPass>> m_secondList;
};

}  // namespace Brivant::Graphics::Engine
