#pragma once

#include <cstdint>
#include <span>

#include "engine/hash_map.h"
#include "engine/streamed_resource.h"
#include "hq2d/pattern_rows.h"

namespace Brivant::Graphics::HQ2D {

/// A table of line-type patterns: a texture with one pattern to a row, and the row of each pattern's key. Styles carry
/// the row number, so a pattern is rasterised once however many lines use it.
class LineTypeManager {
public:
    static constexpr uint32_t kTableFull = 0xFFFFFFFF;

    /// When the device refuses the texture, the table has no rows and is always full.
    LineTypeManager(Engine::BGDeviceInterface& device, uint32_t capacity);
    LineTypeManager(const LineTypeManager&) = delete;
    LineTypeManager& operator=(const LineTypeManager&) = delete;
    virtual ~LineTypeManager();

    /// The row of the pattern with this key, or `kTableFull`. A known key is trusted: its elements are not compared.
    /// Elements above 0 are dashes, below 0 gaps, and 0 is a dot; `length` is the period, in the same units.
    uint32_t FindOrAddPattern(uint32_t key, std::span<const double> elements, double length);

    /// Sends the rows added since the last call to the GPU. Must precede a draw that uses them.
    void UploadPendingPatterns();

    /// Forgets every pattern. Whatever uses the old rows must have been drawn.
    void Clear();

    /// Null when the table has no rows.
    Engine::BGTexture* Texture() const { return m_rows ? m_rows->Resource() : nullptr; }

protected:
    virtual void WritePatternTexels(const PatternGap& gap, PatternRow row) const;

private:
    void CreatePatternTexture(Engine::BGDeviceInterface& device, uint32_t capacity);
    void RasterizePattern(std::span<const double> elements, double length, PatternRow row) const;

    Engine::GIHashMap<uint32_t, uint32_t> m_rowOfKey;
    Engine::GIAutoPtrT<Engine::BGPersistTexture> m_rows;
};

/// The patterns of polylines and arcs.
class HQ1DLineTypeManager final : public LineTypeManager {
public:
    using LineTypeManager::LineTypeManager;
};

/// The patterns of hatch lines.
class HQ1DHatchLineTypeManager final : public LineTypeManager {
public:
    using LineTypeManager::LineTypeManager;

private:
    void WritePatternTexels(const PatternGap& gap, PatternRow row) const override;
};

}  // namespace Brivant::Graphics::HQ2D
