#pragma once

#include <zarvo/values.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "device3d/video_memory.h"
#include "driver/frame_timer.h"

namespace Brivant::Graphics {

/// What each level of the statistics overlay adds to the one before.
namespace OverlayLevel {
inline constexpr int32_t kOff = 0;
inline constexpr int32_t kFrameRate = 1;
inline constexpr int32_t kMemory = 2;
inline constexpr int32_t kPrimitives = 3;
inline constexpr int32_t kDrawCalls = 4;
}  // namespace OverlayLevel

/// The distance between two lines of the overlay's text, in pixels.
inline constexpr int32_t kOverlayLineHeight = 18;

/// What a driver measures of its pictures.
struct DriverStats {
    struct PrimitiveCount {
        int32_t count = 0;
        int32_t points = 0;
    };

    /// Counted only while the timer's presented mark is raised.
    struct FrameCounts {
        PrimitiveCount triangleStrips, lineStrips, polylines, shells, renderBuffers, polytriangles, polymarkers;
        int32_t sharedDraws = 0;
        int32_t cachedDraws = 0;
    };

    static constexpr int64_t kNotGathered = -1;

    FrameTimer timer;
    FrameCounts counts;
    uint32_t windowCount = 0;
    /// Shown below the figures.
    std::array<std::string, 2> notes;

    // In bytes.
    int64_t retainedMemoryUsed = kNotGathered;
    int64_t retainedMemoryTotal = kNotGathered;
    int64_t engineMemory = 0;
    int64_t deviceLayerMemory = 0;

    void BeginFrame() { timer.BeginFrame(); }
    void EndFrame() { timer.EndFrame(); }
    /// A picture that clears its window is one that will be shown: its counting starts here.
    void BeginWindow();
};

/// The overlay, ready to draw. The panels are triangle strips in window coordinates, y upwards.
struct StatsOverlay {
    std::string text;
    int32_t memoryPercentage = 0;
    std::array<ZT_DCI_Point, 4> backgroundPanel;
    std::array<ZT_DCI_Point, 8> graphPanel;
    std::array<ZT_DCI_Point, 4> memoryBar;
};

using VideoMemoryQuery = std::function<bool(VideoMemoryFigures&)>;

/// `queryVideoMemory` is asked only at the levels that show memory.
StatsOverlay FormatStatsOverlay(const DriverStats& stats, const std::string& driverName, int32_t level,
                                int32_t windowHeight, const VideoMemoryQuery& queryVideoMemory);

}  // namespace Brivant::Graphics
