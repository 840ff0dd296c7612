// Lit 3D geometry: the host's lights as the engine's light passes, and what the surface materials take of a rendition.
//
// A light list becomes engine light instances from the pool (light_pool.h), ordered the averaged ambient light first,
// then the distant, point and spot lights each in host order, and split into graphic schemes of a fixed group size:
// one pass of the geometry for each scheme. A driver keeps its passes until the next light change, and applies a list
// again only when its stamp or the group size differs from what it applied last.
#pragma once

#include <qrn/graphic_scheme.h>
#include <zarvo/lighting.h>
#include <zarvo/rendition.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Brivant::Graphics {

namespace Devices = QRN::Devices;

/// Lights to a pass: all at once for lighting at the vertices, one for lighting at every pixel.
inline constexpr uint32_t kLightsPerPass = 8;
inline constexpr uint32_t kLightsPerPixelPass = 1;

/// What a point or spot light without a range of its own reaches: as good as everywhere.
inline constexpr float kUnlimitedLightRange = 1e19f;

/// Appends to `records` the engine lights of a host light list, in pass order.
void GatherLightRecords(const ZT_Light_List& list, std::vector<Devices::BasicLightValues>& records);

/// One driver's light passes. Host thread only; the schemes are emptied on the draw thread while it runs.
class VX_LightPasses {
public:
    VX_LightPasses() = default;
    VX_LightPasses(const VX_LightPasses&) = delete;
    VX_LightPasses& operator=(const VX_LightPasses&) = delete;
    ~VX_LightPasses() { Release(); }

    /// Whether the list of this stamp was the last applied in groups of this size, with nothing released since.
    bool Holds(uint32_t stamp, uint32_t groupSize) const {
        return m_applied && m_applied->stamp == stamp && m_applied->groupSize == groupSize;
    }
    /// Takes a light from the pool for each record, stamped changed as of `generation`, and puts them into new schemes
    /// of `groupSize` lights. The first becomes current. Call `Release` first.
    void Build(std::span<const Devices::BasicLightValues> records, uint32_t groupSize, uint32_t generation,
               uint32_t stamp);
    /// Gives every light back, on the draw thread while it runs, and forgets the passes and what they were made of.
    void Release();

    std::span<const QRN::Objects::Ref<Devices::GraphicScheme>> Passes() const { return m_passes; }
    /// Makes pass `index` the one drawn next; past the last there is none.
    void SetCurrent(size_t index) { m_current = index; }
    /// Null when there are no passes.
    Devices::GraphicScheme* Current() const {
        return m_current < m_passes.size() ? m_passes[m_current].Get() : nullptr;
    }
    /// Kept between light changes, so that gathering the records reuses its room.
    std::vector<Devices::BasicLightValues>& Records() { return m_records; }

private:
    struct Applied {
        uint32_t stamp = 0;
        uint32_t groupSize = 0;
    };

    std::vector<QRN::Objects::Ref<Devices::GraphicScheme>> m_passes;
    size_t m_current = 0;
    std::optional<Applied> m_applied;
    std::vector<Devices::BasicLightValues> m_records;
};

/// Whether a rendition's surfaces are to be drawn translucent, by its surface material, or by its colour's alpha when
/// it has none. A NaN differs from every value.
bool IsRenditionTransparent(const ZT_Rendition& rendition);

/// The alpha, 0 to 255, by which a rendition's surface material weakens the colours of its vertices and its pen: its
/// opacity where the material gives one, else 255, which leaves them as they are. A texture's own alpha governs a
/// textured material. An opacity below 0 counts as 0; a NaN as 1.
uint8_t SurfaceOpacity(const ZT_Rendition& rendition);

}  // namespace Brivant::Graphics
