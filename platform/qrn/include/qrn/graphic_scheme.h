// The scene-wide settings that a draw context draws under.
#pragma once

#include <qrn/ref_counted.h>

#include <cstdint>

namespace QRN::Devices {

/// How translucent geometry is composed; the effects choose their variants by it.
namespace TransparencyTechnique {
inline constexpr uint32_t kBlended = 0;
inline constexpr uint32_t kWeightedAverage = 1;
inline constexpr uint32_t kDepthPeelingInit = 2;
inline constexpr uint32_t kDepthPeelingPeel = 4;
}  // namespace TransparencyTechnique

class GraphicScheme : public Objects::ARefCounted {
public:
    uint32_t TransparencyTechnique() const { return m_transparencyTechnique; }
    void TransparencyTechnique(uint32_t technique) { m_transparencyTechnique = technique; }

private:
    uint32_t m_transparencyTechnique = TransparencyTechnique::kBlended;
};

}  // namespace QRN::Devices
