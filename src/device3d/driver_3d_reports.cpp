// What the 3D device tells about itself: the statistics overlay, the frame-rate event and the benchmark log.
#include <windows.h>

#include <pal/perf_log.h>
#include <psapi.h>
#include <qrn/os.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <optional>

#include "base/standard_draw_table.h"
#include "device3d/driver_3d.h"
#include "device3d/overlay_font.h"
#include "driver/load_settings.h"
#include "hq2d/oit_manager.h"

namespace Brivant::Graphics {
namespace {

namespace PAL = Vornhelm::Brivant::PAL;

constexpr uint32_t kTextColor = 0xAAFFFF00;
constexpr uint32_t kTextShadowColor = 0xAA000000;

constexpr ZT_RGB32 kPanelTop = ZT_RGB32::from_argb(0xAA404040);
constexpr ZT_RGB32 kPanelBottom = ZT_RGB32::from_argb(0xAA101010);
// The scale of the memory bar turns from green to red towards its end.
constexpr ZT_RGB32 kPlenty = ZT_RGB32::from_argb(0xAA00FF00);
constexpr ZT_RGB32 kTight = ZT_RGB32::from_argb(0xAAFFFF00);
constexpr ZT_RGB32 kFull = ZT_RGB32::from_argb(0xAAFF0000);
constexpr ZT_RGB32 kBar = ZT_RGB32::from_argb(0xAAFFFFFF);

/// The frame rate is reported once the frames of start-up have left its average.
constexpr uint32_t kFramesBeforeRateEvent = 11;
/// With its terminator, a part of the benchmark log's path must fit in this many characters.
constexpr size_t kBenchmarkSettingCapacity = 1024;

template <size_t N>
void DrawPanel(ZT_Renderer_Data& driver, const ZT_Rendition& rendition, const std::array<ZT_DCI_Point, N>& strip,
               const std::array<ZT_RGB32, N>& colors) {
    kStandardDrawDCI.Gouraud_Polytriangle(driver, rendition, N, strip.data(), colors.data());
}

/// In MiB.
std::optional<double> PageFileUsage() {
    const HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, GetCurrentProcessId());
    if (!process)
        return std::nullopt;
    PROCESS_MEMORY_COUNTERS counters{};
    const bool answered = K32GetProcessMemoryInfo(process, &counters, sizeof(counters));
    CloseHandle(process);
    return answered ? std::optional(double(counters.PagefileUsage) / 1024 / 1024) : std::nullopt;
}

/// Nothing when a part of it is too long.
std::optional<std::wstring> BenchmarkLogPath() {
    constexpr std::pair<const wchar_t*, const wchar_t*> kParts[] = {
        {L"BenchmarkResultDir", L"\\"}, {L"BenchmarkDrawing", L"_"}, {L"BenchmarkCase", L".log"}};

    std::wstring path;
    for (const auto& [variable, separator] : kParts) {
        const wchar_t* value = _wgetenv(variable);
        if (value && std::wcslen(value) >= kBenchmarkSettingCapacity)
            return std::nullopt;
        path.append(value ? value : L"").append(separator);
    }
    return path;
}

}  // namespace

void VX_Driver::DrawStatsOverlay(ZT_Int_XY topLeft) {
    VX_DeviceRecord& record = Record();
    if (!record.engine)
        return;
    if (!m_overlayFont) {
        const std::wstring_view api = record.KindName();
        m_overlayFont =
            new FontResourceGDI(*record.engine.Get(), *this, std::string(api.begin(), api.end()), m_fontEngine);
    }

    m_stats.engineMemory = static_cast<int64_t>(record.EngineMemory());
    m_stats.deviceLayerMemory = static_cast<int64_t>(record.DeviceLayerMemory());
    if (RetainMode().Manager()) {
        m_stats.retainedMemoryUsed = static_cast<int64_t>(SumRetainedMemoryOfAllDrivers(Global()));
        m_stats.retainedMemoryTotal = static_cast<int64_t>(Global().Budget().deviceBudget);
    }
    const int32_t level = g_loadSettings.hudLevel;
    const StatsOverlay overlay =
        FormatStatsOverlay(m_stats, m_overlayFont->Path(), level, m_window.size.height,
                           [](VideoMemoryFigures& figures) { return QueryVideoMemory(figures); });

    // The overlay lies over the picture, whatever order the host draws in.
    const bool* const hostDrawOrder = ExchangeDrawOrderFlag(nullptr);
    ZT_Rendition rendition(*this);
    rendition.set_transparency(true);
    DrawPanel(*this, rendition, overlay.backgroundPanel, {kPanelTop, kPanelBottom, kPanelTop, kPanelBottom});
    if (level >= OverlayLevel::kMemory) {
        DrawPanel(*this, rendition, overlay.graphPanel,
                  {kPlenty, kPlenty, kPlenty, kPlenty, kTight, kTight, kFull, kFull});
        DrawPanel(*this, rendition, overlay.memoryBar, {kBar, kBar, kBar, kBar});
    }
    // The shadow maps' thumbnails lie over the panels, and the text over both.
    if (g_debugSwitches.debugView != 0)
        DrawShadowMapOverlay();

    std::wstring text;
    for (const unsigned char character : overlay.text)
        text += character;
    // The font engine takes window coordinates, y upwards, as the panels do, and draws a line from its baseline's left
    // end, each line lower than the last. The text begins with an empty line, so that the first line shown hangs in
    // the panel under the window's top edge. The shadow lies a row higher and a column further on than the text,
    // which starts two pixels right of the corner and two rows below it.
    m_overlayFont->DrawText(text, {topLeft.x + 3, topLeft.y - 1}, kTextShadowColor);
    m_overlayFont->DrawText(text, {topLeft.x + 2, topLeft.y - 2}, kTextColor);
    flush(true);
    ExchangeDrawOrderFlag(hostDrawOrder);
}

void VX_Driver::WriteFrameRateEvent() const {
    if (!PAL::PerfLog_IsVXDriverFPSEventEnabled() || m_stats.timer.FrameCount() < kFramesBeforeRateEvent)
        return;
    const double rate = m_stats.timer.SumOfLast5() / 5.0;
    const std::optional<double> pageFile = rate != 0 ? PageFileUsage() : std::nullopt;
    if (!pageFile)
        return;

    std::array<wchar_t, 128> rateText{};
    std::array<wchar_t, 128> pageFileText{};
    std::swprintf(rateText.data(), rateText.size(), L"%7.3lf", rate);
    std::swprintf(pageFileText.data(), pageFileText.size(), L"%lf", *pageFile);
    PAL::PerfLog_WriteVXDriverFPSEvent(rateText.data(), pageFileText.data());
}

/// Leaves a log only when the last transparency section has filled the fragment buffer.
void VX_Driver::write_benchmark_log() {
    HQ2D::HQLinkedListOITManager* lists = Global().TransparencyManager();
    const std::optional<std::wstring> path = BenchmarkLogPath();
    if (!lists || !path)
        return;

    const uint32_t count = lists->ReadFragmentCount();
    const uint32_t limit = lists->FragmentCapacity();
    std::FILE* file = nullptr;
    if (count < limit || QRN::OS::wfopen(file, path->c_str(), L"w+") != 0)
        return;

    SYSTEMTIME now{};
    GetLocalTime(&now);
    std::fprintf(file, "[%4.4d-%2.2d-%2.2d %2.2d:%2.2d:%2.2d] count = %d, limits = %d.\n", now.wYear, now.wMonth,
                 now.wDay, now.wHour, now.wMinute, now.wSecond, static_cast<int32_t>(count),
                 static_cast<int32_t>(limit));
    std::fclose(file);
}

}  // namespace Brivant::Graphics
