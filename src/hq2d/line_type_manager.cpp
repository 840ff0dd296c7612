/*
 * Rasterises line-type patterns into rows of a two-channel float texture and remembers which row
 * each key got. A new key's pattern is built in a local array, appended to the mapped rows and
 * only then recorded; a known key returns its row at once. Added rows stay pending until the
 * upload step, which unmaps and copies them.
 */
#include "hq2d/line_type_manager.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/device_interface.h"

namespace Brivant::Graphics::HQ2D {

using namespace Engine;
using Shaders::kPatternRowTexels;

LineTypeManager::LineTypeManager(BGDeviceInterface& device, uint32_t capacity) {
    CreatePatternTexture(device, capacity);
}

LineTypeManager::~LineTypeManager() = default;

void LineTypeManager::CreatePatternTexture(BGDeviceInterface& device, uint32_t capacity) {
    constexpr BGPixelFormat kFormat = BGPixelFormat::R32G32Float;
    const uint32_t rowPitch = kPatternRowTexels * device.BytesPerPixel(kFormat);
    const BGTextureDesc desc({.format = kFormat,
                              .width = kPatternRowTexels,
                              .height = capacity,
                              .depth = 1,
                              .rowPitch = rowPitch,
                              .slicePitch = capacity * rowPitch});

    GIAutoPtrT<BGTexture> texture;
    if (device.CreateTexture(&desc, texture) && texture)
        m_rows = MakeRef<BGPersistTexture>(texture);
}

uint32_t LineTypeManager::FindOrAddPattern(uint32_t key, std::span<const double> elements, double length) {
    if (const uint32_t* known = m_rowOfKey.Find(key))
        return *known;
    // Failure here records no key, so a later request for the same pattern tries again.
    if (!m_rows || m_rows->Remaining() < kPatternRowTexels || !(m_rows->IsWriting() || m_rows->Map()))
        return kTableFull;

    // Gaps read back what earlier elements wrote, which mapped memory is too slow for.
    std::array<PatternTexel, kPatternRowTexels> texels{};
    RasterizePattern(elements, length, texels);

    // Taken before the append: rows are added whole, so the count divides evenly into the index of
    // the row about to be written.
    const uint32_t row = m_rows->Count() / kPatternRowTexels;
    std::ranges::copy(texels, m_rows->Append<PatternTexel>(kPatternRowTexels).begin());
    m_rowOfKey.Insert(key, row);
    return row;
}

// Dashes write nothing and only advance the position, so their texels keep the zeros the caller
// filled in.
void LineTypeManager::RasterizePattern(std::span<const double> elements, double length, PatternRow row) const {
    const double texelsPerUnit = kPatternRowTexels / length;
    // Written as a negated test so that a NaN length is caught along with zero and negative ones.
    if (!(texelsPerUnit > 0 && std::isfinite(texelsPerUnit)))
        return;  // A pattern without a period stays solid.

    const size_t count = elements.size();
    double position = 0;
    for (size_t i = 0; i < count; ++i) {
        const double size = std::abs(elements[i]) * texelsPerUnit;
        if (elements[i] == 0) {
            WriteDot(position, row);
        } else if (elements[i] < 0) {
            // Neighbours wrap round the period and keep their sign. For {6, -2, 0, -2} with length
            // 10, the last gap starts at 0.8 of the row, with 0 (the dot) before it and the first
            // dash, 0.6 of the row, after it.
            WritePatternTexels({.start = position,
                                .end = position + size,
                                .length = size,
                                .before = elements[(i + count - 1) % count] * texelsPerUnit,
                                .after = elements[(i + 1) % count] * texelsPerUnit},
                               row);
        }
        position += size;
    }
}

void LineTypeManager::WritePatternTexels(const PatternGap& gap, PatternRow row) const {
    WriteLineGap(gap, row);
}

// Only gaps differ for hatch lines; dots go through the same `WriteDot`.
void HQ1DHatchLineTypeManager::WritePatternTexels(const PatternGap& gap, PatternRow row) const {
    WriteHatchGap(gap, row);
}

void LineTypeManager::UploadPendingPatterns() {
    if (!m_rows || m_rows->Count() <= m_rows->UploadStart())
        return;

    // The rows are mapped again only for the next new pattern: mapping now would wait for this copy.
    if (m_rows->IsWriting() && !m_rows->Unmap())
        return;
    // Rows are marked only after a successful upload, so after a failure they stay pending for the
    // next call.
    if (m_rows->UploadRange())
        m_rows->MarkUploaded();
}

// Keys and rows go together: a key left behind would return a row that a later pattern overwrites.
void LineTypeManager::Clear() {
    m_rowOfKey.Clear();
    if (m_rows)
        m_rows->Reset();
}

}  // namespace Brivant::Graphics::HQ2D
