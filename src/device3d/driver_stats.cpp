/*
 * Turns a driver's counters and timings into the text of an on-screen overlay, with the corner
 * points of the panels drawn behind and below it. Lines of text go through one block, which tracks
 * the widest line and the number of lines as it grows. The panels are laid out last, because their
 * right and bottom edges follow from those two totals. The memory bar also needs the percentage
 * that the memory lines answer, so that is stored in the overlay before the layout.
 */
#include "device3d/driver_stats.h"

#include <algorithm>
#include <cstdio>

namespace Brivant::Graphics {
namespace {

constexpr double kBytesPerMegabyte = 1048576.0;
/// The moving average is shown once the frames of start-up have left it.
constexpr uint32_t kFramesBeforeAverage = 21;
constexpr int32_t kCharacterWidth = 6;
/// Digits are wider than the average character; a line of memory figures gets this many characters' room extra.
constexpr size_t kFigureAllowance = 2;

/// The overlay's text, and the size of the block that it fills.
struct TextBlock {
    template <class... Values>
    void AddLine(size_t extraWidth, const char* format, Values... values) {
        // Longer lines are cut at 255 characters. The length is measured after the cut, so the
        // width matches what is shown.
        std::array<char, 256> line{};
        std::snprintf(line.data(), line.size(), format, values...);
        Add(line.data(), std::char_traits<char>::length(line.data()) + extraWidth);
    }

    // A call adds one line to the height, so `line` should hold exactly one newline.
    void Add(const std::string& line, size_t lineWidth) {
        text += line;
        width = std::max(width, static_cast<int32_t>(lineWidth));
        ++lineCount;
    }

    std::string text;
    int32_t width = 0;  ///< In characters.
    int32_t lineCount = 0;
};

void AddPrimitiveLine(TextBlock& block, const DriverStats::FrameCounts& c) {
    const auto average = [](const DriverStats::PrimitiveCount& kind) {
        // Whole-number division: 10 points in 4 strips give 2, and a kind that was not drawn gives
        // 0.
        return kind.count ? kind.points / kind.count : 0;
    };
    block.AddLine(0, "\n   Prims/avg pts: TS %d/%d - LS %d/%d - PL %d/%d - SHL %d/%d - RB %d/%d - PT %d/%d - PM %d/%d",
                  c.triangleStrips.count, average(c.triangleStrips), c.lineStrips.count, average(c.lineStrips),
                  c.polylines.count, average(c.polylines), c.shells.count, average(c.shells), c.renderBuffers.count,
                  average(c.renderBuffers), c.polytriangles.count, average(c.polytriangles), c.polymarkers.count,
                  average(c.polymarkers));
}

/// Answers the percentage in use.
double AddUsageLine(TextBlock& block, const char* format, double usedBytes, double totalBytes) {
    const double used = usedBytes / kBytesPerMegabyte;
    const double total = totalBytes / kBytesPerMegabyte;
    const double percentage = total > 0 ? used * 100 / total : 0;
    // Formats must take the percentage first, then the megabytes used and in total: 512 of 2048
    // read 25.0% (512.000/2048.000MB).
    block.AddLine(kFigureAllowance, format, percentage, used, total);
    return percentage;
}

/// Answers the percentage for the memory bar.
int32_t AddMemoryLines(TextBlock& block, const DriverStats& stats, const VideoMemoryQuery& queryVideoMemory) {
    // Only the video memory line sets this. When the query fails, that line is left out and the
    // bar's percentage stays 0.
    double percentage = 0;
    if (VideoMemoryFigures video; queryVideoMemory(video))
        percentage = AddUsageLine(block, "\n   Video mem: %.1lf%% (%.3lf/%.3lfMB)", video.localUsed, video.localTotal);
    if (stats.retainedMemoryUsed >= 0 && stats.retainedMemoryTotal > 0) {
        AddUsageLine(block, "\n   Video mem 2D RM: %.1lf%% (%.3lf/%.3lfMB)", stats.retainedMemoryUsed,
                     stats.retainedMemoryTotal);
    }
    if (stats.engineMemory > 0 && stats.deviceLayerMemory > 0) {
        block.AddLine(kFigureAllowance, "\n   Allocated video mem: (QRN %.3lfMB / 2DGI %.3lfMB)",
                      stats.engineMemory / kBytesPerMegabyte, stats.deviceLayerMemory / kBytesPerMegabyte);
    }
    // The fraction is cut off, not rounded: 42.9 becomes 42.
    return static_cast<int32_t>(percentage);
}

void LayOutPanels(StatsOverlay& overlay, const TextBlock& block, int32_t windowHeight) {
    constexpr int32_t left = 4;
    const int32_t right = kCharacterWidth * block.width + 10;
    const int32_t top = windowHeight - 4;
    // A block 40 characters wide and 2 lines high, in a window 600 high, gives right 250, top 596
    // and bottom 554.
    const int32_t bottom = windowHeight - kOverlayLineHeight * block.lineCount - 10;
    overlay.backgroundPanel = {{{left, top}, {left, bottom}, {right, top}, {right, bottom}}};

    const int32_t half = right / 2;
    // For a right edge of 250 the columns stand at 4, 125, 187 and 250.
    const int32_t stops[] = {left, half, half + half / 2, right};
    for (size_t i = 0; i < std::size(stops); ++i) {
        overlay.graphPanel[2 * i] = {stops[i], bottom};
        overlay.graphPanel[2 * i + 1] = {stops[i], bottom - 2};
    }

    // Four pixels for each percent, whatever the width of the text: 50% ends at 200.
    const int32_t barEnd = 4 * overlay.memoryPercentage;
    overlay.memoryBar = {{{left, bottom - 4}, {left, bottom - 12}, {barEnd, bottom - 4}, {barEnd, bottom - 12}}};
}

}  // namespace

void DriverStats::BeginWindow() {
    counts = {};
    timer.MarkPresented();
    ++windowCount;
}

StatsOverlay FormatStatsOverlay(const DriverStats& stats, const std::string& driverName, int32_t level,
                                int32_t windowHeight, const VideoMemoryQuery& queryVideoMemory) {
    StatsOverlay overlay;
    TextBlock block;
    const double average = stats.timer.FrameCount() >= kFramesBeforeAverage ? stats.timer.SumOfLast15() / 15.0 : 0.0;
    block.AddLine(0, "\n   FPS:  %4.1lf - %4.1lf", stats.timer.LastRate(), average);
    block.AddLine(0, "\n   Driver:  %s", driverName.c_str());

    // The primitives stand above the memory lines in the text, though they need the higher level.
    if (level >= OverlayLevel::kPrimitives)
        AddPrimitiveLine(block, stats.counts);
    // From this level up `queryVideoMemory` must hold a callable, as calling an empty
    // `std::function` throws.
    if (level >= OverlayLevel::kMemory)
        overlay.memoryPercentage = AddMemoryLines(block, stats, queryVideoMemory);
    if (level >= OverlayLevel::kDrawCalls)
        block.AddLine(0, "\n   Draw calls: %3d shared - %3d cached", stats.counts.sharedDraws,
                      stats.counts.cachedDraws);
    for (const std::string& note : stats.notes) {
        if (!note.empty())
            block.Add("\n   " + note, note.size() + 1);
    }

    LayOutPanels(overlay, block, windowHeight);
    overlay.text = std::move(block.text);
    return overlay;
}

}  // namespace Brivant::Graphics
