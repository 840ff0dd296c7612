// The retained-mode interface of one driver: the conditions under which the host may keep content on the GPU, the
// logical transform that decides which arcs are circles, and the driver's bucket manager behind them.
#pragma once

#include <array>
#include <memory>

#include "retained/bucket_manager.h"
#include "retained/retain_mode_interface.h"

namespace Brivant::Graphics {

class VXRetainModeImp final : public RetainModeInterface {
public:
    /// Turns the mode on when the process allows it for `driver`.
    explicit VXRetainModeImp(RMDriverLink& driver);
    ~VXRetainModeImp() override;
    VXRetainModeImp(const VXRetainModeImp&) = delete;
    VXRetainModeImp& operator=(const VXRetainModeImp&) = delete;

    bool UpdateLogicalCoordinates(const RMLogicalRect& from, const RMLogicalRect& to) override;

    RMHandle AddDots(const ZT_Rendition& rendition, uint32_t count, const RMPoint* points) override;
    RMHandle AddSegments(const ZT_Rendition& rendition, int32_t pointCount, const RMPoint* points) override;
    RMHandle AddPolyline(const ZT_Rendition& rendition, uint32_t pointCount, const RMPoint* points) override;
    RMHandle AddPolylines(const ZT_Rendition& rendition, int32_t count, const int32_t* pointCounts,
                          const RMPoint* points) override;
    RMHandle AddEllipticalArc(const ZT_Rendition& rendition, const RMPoint* center, const RMPoint* radii,
                              float startAngle, float endAngle, float rotation) override;
    RMHandle AddTriangleStrip(const ZT_Rendition& rendition, int32_t vertexCount, const RMPoint* points,
                              const ZT_RGB32* colors) override;
    RMHandle AddTriangleStrips(const ZT_Rendition& rendition, int32_t count, const int32_t* vertexCounts,
                               const RMPoint* points, const ZT_RGB32* colors) override;

    bool DrawHandle(const RMHandle& handle, const ZT_Rendition& rendition) override;
    bool DrawHandles(int32_t count, const RMHandle* handles, const ZT_Rendition& rendition) override;
    void ReleaseHandle(const RMHandle& handle) override;
    void ClearAll() override;
    void QueryStatistics(uint64_t& reserved, uint64_t& bufferBytes, uint64_t& handleCount) override;

    /// Switches the mode for this driver. Off keeps the manager, empty.
    void Enable(bool on);
    bool IsEnabled() const { return m_enabled; }
    /// Null until the mode was first allowed.
    RMBucketManager* Manager() const { return m_manager.get(); }

    /// The logical transform of the last `UpdateLogicalCoordinates`: scale in elements 0 and 5, offset in 12 and 13.
    const std::shared_ptr<const std::array<float, 16>>& Matrix() const { return m_matrix; }
    double ScaleRatio() const { return m_scaleRatio; }

private:
    bool IsDisabled() const;
    /// Neither the mode nor long-term drawing is on.
    bool IsOff() const { return !m_manager || !m_enabled; }
    bool IsOutsideLongTermData() const { return !m_driver.IsDrawingLongTermData(); }
    bool AllowedForDriver() const;
    int32_t Level() const { return m_driver.Process()->DrawingLevelNumber(); }
    bool IsBasicOrMedium() const { return Level() == int32_t(RMLevel::Basic) || Level() == int32_t(RMLevel::Medium); }
    /// The refusals that every line add shares.
    bool RefusesLine(const ZT_Rendition& rendition) const;
    bool IsCircle(IntPoint radii) const;
    bool PassesMediumTransparency(const ZT_Rendition& rendition, const ZT_RGB32* colors, uint32_t vertices) const;

    RMDriverLink& m_driver;
    std::unique_ptr<RMBucketManager> m_manager;
    bool m_enabled = false;
    std::shared_ptr<const std::array<float, 16>> m_matrix;
    double m_scaleX = 0;
    double m_scaleY = 0;
    double m_offsetX = 0;
    double m_offsetY = 0;
    double m_scaleRatio = 0;
};

}  // namespace Brivant::Graphics
