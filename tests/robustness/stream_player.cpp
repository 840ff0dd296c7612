#include "stream_player.h"

#include <windows.h>

#include <qrn/diagnostics.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <format>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "driver/host_interface.h"
#include "host/driver_module.h"
#include "host/typeface.h"
#include "mixed_stream.h"
#include "option_calls.h"
#include "support/child_process.h"
#include "support/thread_stacks.h"

namespace Brivant::Graphics::Testing {
namespace {

using Host::Level;
using Host::Picture;

/// How the watcher hands a job to its player: the last argument of its command line.
constexpr wchar_t kJobArgument[] = L"--stream-job=";
/// A player that writes no progress for this long is hung. An ordinary frame takes well under a second, but a hostile
/// one that hands a large strip to the host (past eight cutting planes, or a face pattern) has the host's own
/// rasteriser cut each of its shaded triangles into pieces row by row: frames of 85 to 95 seconds were measured on a
/// loaded machine, and a watcher of 90 seconds took them for hangs.
constexpr auto kHangTime = std::chrono::seconds(180);
constexpr char kStart[] = "start";
constexpr char kDone[] = "done";
/// What a player that stops on an error of its own answers. Never 1: Wine gives that status to a process that a
/// signal killed, so that a 1 always says the player had no say in its end.
constexpr int kPlayerStopped = 2;
/// The status of the crash report, which names the fault on the standard error.
constexpr DWORD kCrashReportStatus = 134;
/// The status of `abort`, as the C runtime below Wine's own libraries answers it too.
constexpr DWORD kAbortStatus = 3;

constexpr Level kLevels[] = {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced};
/// The window colour of the picture in which the host takes what a seed kept for its next section: opaque black.
constexpr uint32_t kSpendingWindowColor = 0xFF000000;

std::string Slurp(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void Append(const std::filesystem::path& path, const std::string& line) {
    std::ofstream(path, std::ios::app) << line << '\n';
}

std::filesystem::path ProgressPath(const PlayerJob& job) {
    return job.folder / "progress.txt";
}
std::filesystem::path FindingsPath(const PlayerJob& job) {
    return job.folder / "findings.txt";
}
std::filesystem::path TotalsPath(const PlayerJob& job) {
    return job.folder / "totals.txt";
}
/// What a player said of its own end, where it had the chance: an error that stopped it, an exception that nothing
/// caught on any of its threads, a call of `exit` before it was done.
std::filesystem::path EndingPath(const PlayerJob& job) {
    return job.folder / "ending.txt";
}

std::string EncodeJob(const PlayerJob& job) {
    return std::format("{} {} {} {} {} {} {} {} {} {} {} {} {}", job.api.name,
                       job.hostility == Hostility::Hostile ? "hostile" : "ordinary",
                       job.mixedDevices ? "mixed"
                       : job.device3D   ? "3d"
                                        : "2d",
                       job.firstSeed, job.lastSeed, job.frames, job.calls.empty() ? "all" : job.calls,
                       job.viewCalls.empty() ? "all" : job.viewCalls, job.shadowsAndLayer ? "shadows" : "plain",
                       job.nullHandles ? "nulls" : "handles", job.staleHandles ? "stale" : "fresh",
                       job.records3D ? "records3d" : "records2d", job.folder.string());
}

PlayerJob DecodeJob(const std::string& text) {
    std::istringstream in(text);
    PlayerJob job;
    std::string api, hostility, device, calls, viewCalls, shadows, nulls, stale, records, folder;
    in >> api >> hostility >> device >> job.firstSeed >> job.lastSeed >> job.frames >> calls >> viewCalls >> shadows >>
        nulls >> stale >> records;
    job.shadowsAndLayer = shadows == "shadows";
    job.nullHandles = nulls == "nulls";
    job.staleHandles = stale == "stale";
    job.records3D = records == "records3d";
    job.calls = calls == "all" ? "" : calls;
    job.viewCalls = viewCalls == "all" ? "" : viewCalls;
    std::getline(in >> std::ws, folder);
    job.api = api == kDx12.name ? kDx12 : kDx11;
    job.hostility = hostility == "hostile" ? Hostility::Hostile : Hostility::Ordinary;
    job.device3D = device == "3d";
    job.mixedDevices = device == "mixed";
    job.folder = folder;
    return job;
}

/// Where a player stands: "seed S frame F", "start" or "done".
struct Progress {
    std::optional<uint64_t> seed;
    int frame = -1;
    bool done = false;
    std::string text;
};

Progress ReadProgress(const PlayerJob& job) {
    Progress progress;
    progress.text = Slurp(ProgressPath(job));
    progress.done = progress.text.starts_with(kDone);
    uint64_t seed = 0;
    int frame = 0;
    if (std::sscanf(progress.text.c_str(), "seed %llu frame %d", &seed, &frame) == 2) {
        progress.seed = seed;
        progress.frame = frame;
    }
    return progress;
}

/// Where a player stood as it ended: at its seed and frame, or at its progress text placed among its seeds. "start"
/// comes before the first seed, and "done" after the last, as the player lets its view and module go; any other text
/// names its own seed.
std::string WhereItStood(const Progress& progress, const PlayerJob& part) {
    if (progress.seed)
        return std::format("seed {} frame {}", *progress.seed, progress.frame);
    if (progress.done)
        return std::format("\"{}\" after seed {}", progress.text, part.lastSeed);
    if (progress.text.empty() || progress.text.starts_with(kStart))
        return std::format("\"{}\" before seed {}", progress.text, part.firstSeed);
    return std::format("\"{}\"", progress.text);
}

std::wstring Widen(const std::string& text) {
    return {text.begin(), text.end()};
}

/// Why a player ended as it did: what it said, or else what its status tells.
std::string EndingOf(DWORD status, const std::string& said) {
    if (!said.empty())
        return std::format(": {}", said.substr(0, said.find_last_not_of('\n') + 1));
    switch (status) {
        case 0: return ", as if it were done, but without saying so";
        case kAbortStatus: return ": an abort that said nothing, as a failed assertion in a library below the player's";
        case kCrashReportStatus: return ": a fault, which its crash report names on the standard error";
        case 1:
            return ", and said nothing: no error, exception, abort or exit that Windows code saw. Wine ends a process "
                   "so when a signal kills it that none of its handlers can take, as a fault on a thread that a "
                   "native library made itself (the software rasteriser's, for one), or a kill from outside";
        default: return "";
    }
}

/// How a player ended: its exit code, or nothing when it hung and was stopped, and then the stacks of its threads as
/// they stood before the stop.
struct PlayerEnd {
    std::optional<DWORD> exitCode;
    std::string stacks;
};

/// Runs one player on `job`, and answers how it ended.
PlayerEnd RunPlayer(const PlayerJob& job) {
    std::filesystem::remove(ProgressPath(job));
    std::filesystem::remove(EndingPath(job));
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring commandLine = std::format(L"\"{}\" \"{}{}\"", program, kJobArgument, Widen(EncodeJob(job)));
    STARTUPINFOW startup{.cb = sizeof(STARTUPINFOW)};
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        throw std::runtime_error(std::format("The player could not be started: error {}", GetLastError()));
    CloseHandle(process.hThread);

    std::string lastProgress;
    auto lastChange = std::chrono::steady_clock::now();
    std::optional<DWORD> exitCode;
    while (WaitForSingleObject(process.hProcess, 1000) == WAIT_TIMEOUT) {
        const std::string now = Slurp(ProgressPath(job));
        if (now != lastProgress) {
            lastProgress = now;
            lastChange = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - lastChange > kHangTime) {
            std::string stacks = ThreadStacks(process.dwProcessId, job.folder);
            TerminateProcess(process.hProcess, 1);
            WaitForSingleObject(process.hProcess, INFINITE);
            CloseHandle(process.hProcess);
            return {std::nullopt, std::move(stacks)};
        }
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    exitCode = code;
    CloseHandle(process.hProcess);
    return {exitCode, {}};
}

void WriteRaw(const std::filesystem::path& path, const Picture& picture, Level level) {
    std::ofstream file(path, std::ios::binary);
    const std::array<int32_t, 3> size{picture.Width(), picture.Height(), static_cast<int32_t>(level)};
    file.write(reinterpret_cast<const char*>(size.data()), sizeof(size));
    file.write(reinterpret_cast<const char*>(picture.Pixels().data()),
               static_cast<std::streamsize>(picture.Pixels().size_bytes()));
}

PlayedPicture ReadRaw(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::array<int32_t, 3> size{};
    if (!file.read(reinterpret_cast<char*>(size.data()), sizeof(size)))
        return {};
    PlayedPicture played{Picture(size[0], size[1]), static_cast<Level>(size[2])};
    file.read(reinterpret_cast<char*>(played.picture.Pixels().data()),
              static_cast<std::streamsize>(played.picture.Pixels().size_bytes()));
    return played;
}

}  // namespace

std::filesystem::path PlayedPicturePath(const std::filesystem::path& folder, uint64_t seed, int frame,
                                        PlayedKind kind) {
    const std::string_view suffix = [kind] {
        switch (kind) {
            case PlayedKind::Picture: return "";
            case PlayedKind::Strokes: return ".strokes";
            case PlayedKind::UnclippedStrokes: return ".unclipped-strokes";
            case PlayedKind::UnclippedStrokesByCall: return ".unclipped-strokes-by-call";
            case PlayedKind::TranslucentStrokes: return ".translucent-strokes";
            case PlayedKind::TranslucentOverContrastStrokes: return ".translucent-over-contrast-strokes";
            case PlayedKind::StrokeColors: return ".stroke-colors";
            case PlayedKind::UnclippedDashes: return ".unclipped-dashes";
            case PlayedKind::UnderLongTermData: return ".under-long-term-data";
            case PlayedKind::LinesUnderLongTermData: return ".lines-under-long-term-data";
            case PlayedKind::ClearedInLongTermData: return ".cleared-in-long-term-data";
            case PlayedKind::ClearedLinesInLongTermData: return ".cleared-lines-in-long-term-data";
            case PlayedKind::ClearedByCallInLongTermData: return ".cleared-by-call-in-long-term-data";
            case PlayedKind::WithoutTexturedStrips: return ".without-textured-strips";
            case PlayedKind::StrokesWithoutTexturedStrips: return ".strokes-without-textured-strips";
            case PlayedKind::UnclippedStrokesWithoutTexturedStrips: return ".unclipped-strokes-without-textured-strips";
            case PlayedKind::CrowdedInLongTermData: return ".crowded-in-long-term-data";
            case PlayedKind::FaintStrokes: return ".faint-strokes";
        }
        throw std::logic_error("an unknown kind of played picture");
    }();
    return folder / std::format("seed-{}.frame-{}{}.raw", seed, frame, suffix);
}

PlayedPicture ReadPlayedPicture(const std::filesystem::path& folder, uint64_t seed, int frame, PlayedKind kind) {
    return ReadRaw(PlayedPicturePath(folder, seed, frame, kind));
}

std::filesystem::path MixedViewsPath(const std::filesystem::path& folder, uint64_t seed) {
    return folder / std::format("seed-{}.views.txt", seed);
}

std::vector<MixedPicture> ReadMixedViews(const std::filesystem::path& folder, uint64_t seed) {
    std::vector<MixedPicture> pictures;
    std::istringstream lines(Slurp(MixedViewsPath(folder, seed)));
    MixedPicture picture;
    // Read as words, since the file is written as text, with the line ends of Windows.
    for (std::string kind; lines >> kind >> picture.view >> picture.picture;) {
        picture.device3D = kind == "3d";
        pictures.push_back(picture);
    }
    return pictures;
}

void MarkWhereEarlierDrawingShows(const Picture& over, const Picture& alone, uint32_t windowColor, int index,
                                  Picture& marked) {
    if (over.Width() != marked.Width() || over.Height() != marked.Height() || alone.Width() != marked.Width() ||
        alone.Height() != marked.Height())
        throw std::logic_error(std::format("a section drawn again is {} x {} and {} x {} in a picture of {} x {}",
                                           over.Width(), over.Height(), alone.Width(), alone.Height(), marked.Width(),
                                           marked.Height()));
    const uint32_t bit = 1u << (index % 32);
    for (size_t i = 0; i < marked.Pixels().size(); ++i) {
        const uint32_t drawn = alone.Pixels()[i];
        if (drawn != windowColor && over.Pixels()[i] != drawn)
            marked.Pixels()[i] |= bit;
    }
}

void MarkWhereTheListsKeepTooFew(const Picture& layers, uint32_t windowColor, Picture& marked, int fragmentsKept) {
    if (layers.Width() != marked.Width() || layers.Height() != marked.Height())
        throw std::logic_error(std::format("a section's layers are {} x {} in a picture of {} x {}", layers.Width(),
                                           layers.Height(), marked.Width(), marked.Height()));
    const uint32_t layer = LayerColorOver(windowColor);
    const auto channel = [](uint32_t color, int shift) { return int((color >> shift) & 0xFF); };
    constexpr int kShifts[] = {0, 8, 16};
    // The channel where the window lies furthest from the layers, which each layer halves.
    int widestShift = 0;
    for (const int shift : kShifts) {
        if (std::abs(channel(windowColor, shift) - channel(layer, shift)) >
            std::abs(channel(windowColor, widestShift) - channel(layer, widestShift)))
            widestShift = shift;
    }
    const int widest = channel(windowColor, widestShift) - channel(layer, widestShift);
    // Between what one layer more and one layer less than the lists keep leave of it, a factor of 2 from each, so
    // that the rounding of each blend tips neither.
    const double threshold = std::abs(widest) / std::pow(2.0, fragmentsKept + 0.5);
    // The rounding of a few blends in a channel.
    constexpr double kBlendRounding = 3;
    for (size_t i = 0; i < marked.Pixels().size(); ++i) {
        const uint32_t pixel = layers.Pixels()[i];
        const int left = channel(pixel, widestShift) - channel(layer, widestShift);
        if (std::abs(left) >= threshold)
            continue;
        // Only a pixel between the window colour and the layers' in every channel: what a call draws in colours of
        // its own, as an image does, tells nothing of its layers.
        const double kept = double(left) / widest;
        const bool betweenThem = std::ranges::all_of(kShifts, [&](int shift) {
            const int span = channel(windowColor, shift) - channel(layer, shift);
            return std::abs(channel(pixel, shift) - channel(layer, shift) - kept * span) <= kBlendRounding;
        });
        if (betweenThem)
            marked.Pixels()[i] = kLine;
    }
}

void MarkWhereClearedDataShows(const Picture& over, const Picture& without, Picture& marked) {
    if (over.Width() != marked.Width() || over.Height() != marked.Height() || without.Width() != marked.Width() ||
        without.Height() != marked.Height())
        throw std::logic_error(std::format("a section drawn again is {} x {} and {} x {} in a picture of {} x {}",
                                           over.Width(), over.Height(), without.Width(), without.Height(),
                                           marked.Width(), marked.Height()));
    for (size_t i = 0; i < marked.Pixels().size(); ++i) {
        if (over.Pixels()[i] != without.Pixels()[i])
            marked.Pixels()[i] = kLine;
    }
}

void MarkWhereCallShows(const Picture& over, const Picture& without, int index, Picture& marked) {
    if (over.Width() != marked.Width() || over.Height() != marked.Height() || without.Width() != marked.Width() ||
        without.Height() != marked.Height())
        throw std::logic_error(std::format("a call left out is drawn {} x {} and {} x {} in a picture of {} x {}",
                                           over.Width(), over.Height(), without.Width(), without.Height(),
                                           marked.Width(), marked.Height()));
    const uint32_t bit = 1u << (index % 32);
    for (size_t i = 0; i < marked.Pixels().size(); ++i) {
        if (over.Pixels()[i] != without.Pixels()[i])
            marked.Pixels()[i] |= bit;
    }
}

Picture OnlyMarkedOnDirect3D12(const Picture& dx12, const Picture& dx11) {
    if (dx12.Width() != dx11.Width() || dx12.Height() != dx11.Height())
        throw std::logic_error(
            std::format("the marks are {} x {} and {} x {}", dx12.Width(), dx12.Height(), dx11.Width(), dx11.Height()));
    Picture only(dx12.Width(), dx12.Height(), kNoLine);
    for (size_t i = 0; i < only.Pixels().size(); ++i) {
        if ((dx12.Pixels()[i] & ~dx11.Pixels()[i]) != 0)
            only.Pixels()[i] = kLine;
    }
    return only;
}

SeedRange SeedsToPlay(SeedRange ordinary) {
    const char* text = std::getenv("BRIVVX_STREAM_SEEDS");
    if (!text)
        return ordinary;

    const std::string_view value(text);
    const auto number = [](std::string_view digits) -> std::optional<uint64_t> {
        uint64_t parsed = 0;
        const char* end = digits.data() + digits.size();
        const auto [stop, error] = std::from_chars(digits.data(), end, parsed);
        return !digits.empty() && error == std::errc() && stop == end ? std::optional(parsed) : std::nullopt;
    };
    const size_t dash = value.find('-');
    const std::optional<uint64_t> first = number(value.substr(0, dash));
    const std::optional<uint64_t> last = dash == value.npos ? first : number(value.substr(dash + 1));
    // A campaign that plays nothing must not pass.
    if (!first || !last || *last < *first)
        throw std::invalid_argument(
            std::format("BRIVVX_STREAM_SEEDS is \"{}\": give a seed, or a first and a last seed joined by -", value));
    return {*first, *last};
}

namespace {

/// Whether a stream setting is on: unless `name` is 0.
bool StreamSettingOn(const char* name) {
    const char* text = std::getenv(name);
    return !text || std::string_view(text) != "0";
}

}  // namespace

bool ShadowsAndLayerInStreams() {
    return StreamSettingOn("BRIVVX_STREAM_SHADOWS_AND_LAYER");
}

bool NullHandlesInStreams() {
    return StreamSettingOn("BRIVVX_STREAM_NULL_HANDLES");
}

bool StaleHandlesInStreams() {
    return StreamSettingOn("BRIVVX_STREAM_STALE_HANDLES");
}

bool Compared3DRecordsInStreams() {
    return StreamSettingOn("BRIVVX_STREAM_COMPARED_3D_RECORDS");
}

PlayerReport Play(const PlayerJob& job) {
    std::filesystem::remove_all(job.folder);
    std::filesystem::create_directories(job.folder);

    PlayerReport report;
    PlayerJob part = job;
    while (part.firstSeed <= part.lastSeed) {
        const PlayerEnd end = RunPlayer(part);
        const std::optional<DWORD>& exitCode = end.exitCode;
        const Progress progress = ReadProgress(part);
        if (exitCode == 0u && progress.done)
            break;

        const uint64_t seed = progress.seed.value_or(part.firstSeed);
        const std::string where = WhereItStood(progress, part);
        report.findings.push_back(exitCode ? std::format("{}: the {} player ended with status {} in {}{}", job.api.name,
                                                         job.api.name, *exitCode, where,
                                                         EndingOf(*exitCode, Slurp(EndingPath(part))))
                                           : std::format("{}: the player hung in {}; its threads' stacks before it was "
                                                         "stopped:\n{}",
                                                         job.api.name, where, end.stacks));
        if (!progress.seed || progress.done)
            break;
        part.firstSeed = seed + 1;
    }

    std::istringstream findings(Slurp(FindingsPath(job)));
    for (std::string line; std::getline(findings, line);)
        report.findings.push_back(line);
    std::istringstream totals(Slurp(TotalsPath(job)));
    for (int64_t frames = 0, calls = 0, drawsByHandle = 0; totals >> frames >> calls >> drawsByHandle;) {
        ++report.seeds;
        report.frames += frames;
        report.calls += calls;
        report.drawsByHandle += drawsByHandle;
    }
    return report;
}

namespace {

/// The other half: a player, started by `RunPlayer`, which reads its job from the environment.
class Player {
public:
    explicit Player(PlayerJob job) : m_job(std::move(job)) {}
    ~Player() { QRN::Diagnostics::SetListener({}); }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    void Run() {
        SetProgress(kStart);
        ReportProgramMisses();
        // The module reads the font-engine setting when it first starts a level.
        if (m_job.api == kDx12)
            Host::SelectTextRenderer();
        if (m_job.mixedDevices) {
            RunMixed();
            return;
        }
        Host::DriverModule module;
        const std::string_view api = m_job.api.name;
        Host::View view(module, {.width = kOrdinaryWidth,
                                 .height = kOrdinaryHeight,
                                 .virtualDevice = std::wstring(api.begin(), api.end()),
                                 .device3D = m_job.device3D});
        // As a host that keeps its content: the streams add and draw by handle.
        SwitchRetainMode(view, true);
        if (IsHostile())
            DrawReferences(view);

        const PatternPool patterns(m_job.hostility);
        for (uint64_t seed = m_job.firstSeed; seed <= m_job.lastSeed; ++seed)
            PlaySeed(view, patterns, seed);
        SetProgress(kDone);
    }

private:
    bool IsHostile() const { return m_job.hostility == Hostility::Hostile; }

    std::wstring VirtualDevice() const {
        const std::string_view api = m_job.api.name;
        return {api.begin(), api.end()};
    }

    /// The mixed stream: references of both kinds of view, then each seed's turns, and after them the ordinary frame
    /// on every view alive, each compared with the reference of its kind.
    void RunMixed() {
        // Loaded afresh after a seed that lost the device, as a host must for the driver to draw again.
        std::optional<Host::DriverModule> module(std::in_place);
        if (IsHostile())
            DrawMixedReferences(*module);
        const PatternPool patterns(m_job.hostility);
        for (uint64_t seed = m_job.firstSeed; seed <= m_job.lastSeed; ++seed)
            PlayMixedSeed(module, patterns, seed);
        SetProgress(kDone);
    }

    /// The references of each kind, drawn on views of their own that go before the seeds begin.
    /// `afterFallback`: the driver has turned to its fallback for long-term transparency.
    void DrawMixedReferences(const Host::DriverModule& module, bool afterFallback = false) {
        for (const bool device3D : {false, true}) {
            Host::View view(module, {.width = kOrdinaryWidth,
                                     .height = kOrdinaryHeight,
                                     .virtualDevice = VirtualDevice(),
                                     .device3D = device3D});
            SwitchRetainMode(view, true);
            if (afterFallback)
                DrawReferencesAfterFallback(view);
            else
                DrawReferences(view);
            m_kindReferences[device3D] = m_references;
        }
    }

    void PlayMixedSeed(std::optional<Host::DriverModule>& module, const PatternPool& patterns, uint64_t seed) {
        m_currentSeed = seed;
        const int turns = m_job.frames;
        int turn = 0;
        std::map<uint64_t, DrawnByView> drawnBy;
        std::map<uint64_t, std::function<bool(int64_t)>> viewCalls;
        std::optional<MixedStream> stream;
        std::string totals;
        try {
            SetProgress(std::format("seed {} frame {}", seed, turn));
            stream.emplace(seed, m_job.hostility, patterns, *module, VirtualDevice(), m_job.nullHandles,
                           m_job.staleHandles, m_job.records3D, m_job.shadowsAndLayer);
            stream->Trace(std::getenv("BRIVVX_STREAM_TRACE") != nullptr);
            // An ordinary stream keeps each picture, in the order drawn, with the view that drew it.
            if (!IsHostile()) {
                std::filesystem::remove(MixedViewsPath(m_job.folder, seed));
                stream->OnPicture([&, picture = 0](const MixedView& view, const Picture& drawn) mutable {
                    const std::optional<NestedLevel>& under = stream->DrawnUnder();
                    WriteRaw(PlayedPicturePath(m_job.folder, seed, picture), drawn,
                             LevelOfLines(view.device3D, view.stream->CurrentLevel(), under));
                    DrawnByView& own = drawnBy[view.number];
                    own.device3D = view.device3D;
                    if (under)
                        own.nestedUnder[static_cast<int>(own.pictures.size())] = *under;
                    if (view.retainedContentLost)
                        own.retainedContentLost.insert(static_cast<int>(own.pictures.size()));
                    if (view.retainModeOff)
                        own.retainModeOff.insert(static_cast<int>(own.pictures.size()));
                    Append(MixedViewsPath(m_job.folder, seed),
                           std::format("{} {} {}", view.device3D ? "3d" : "2d", view.number, own.pictures.size()));
                    own.pictures.push_back(picture++);
                });
            }
            // "VIEW:FIRST-LAST,NUMBER,.../VIEW:...": the calls that each view named makes.
            if (const char* views =
                    m_job.viewCalls.empty() ? std::getenv("BRIVVX_STREAM_VIEW_CALLS") : m_job.viewCalls.c_str()) {
                std::istringstream in(views);
                for (std::string part; std::getline(in, part, '/');) {
                    const size_t colon = part.find(':');
                    if (colon == std::string::npos)
                        continue;
                    const uint64_t view = std::stoull(part.substr(0, colon));
                    viewCalls[view] = KeepingRanges(ParseCalls(part.substr(colon + 1).c_str()));
                    stream->KeepOnlyCallsOf(view, viewCalls[view]);
                }
            }
            for (; turn < turns; ++turn) {
                SetProgress(std::format("seed {} frame {}", seed, turn));
                stream->PlayTurn(KeepsTurn(m_turnsPlayed++));
                if (stream->DeviceLostInTurn()) {
                    std::printf("seed %llu: the device lost in turn %d\n", static_cast<unsigned long long>(seed), turn);
                    break;
                }
            }
            // An ordinary stream's pictures are compared between the APIs by the watcher, with the pictures of their
            // lines, which each view's stream draws again alone once the seed's views are gone.
            if (IsHostile()) {
                CheckMixedSeed(module, stream, turn, totals);
            } else {
                totals = TotalsOf(*stream);
                stream.reset();
                DrawMixedLinesAgain(*module, patterns, seed, drawnBy, viewCalls);
            }
        } catch (const std::exception& error) {
            Finding(std::format("{}: seed {} turn {}, after \"{}\": {}", m_job.api.name, seed, turn,
                                stream ? stream->LastCall() : std::string("the start"), error.what()));
        }
        if (stream)
            totals = TotalsOf(*stream);
        if (!totals.empty())
            Append(TotalsPath(m_job), totals);
    }

    /// After a hostile seed's turns: every view's ordinary frame, or after a lost device, new views' in the module
    /// loaded afresh.
    void CheckMixedSeed(std::optional<Host::DriverModule>& module, std::optional<MixedStream>& stream, int turn,
                        std::string& totals) {
        const int turns = m_job.frames;
        if (turn < turns) {
            // The turns that the lost device left keep their numbers, for narrowing.
            m_turnsPlayed += turns - turn - 1;
            std::vector<std::pair<bool, Level>> kinds;
            for (const MixedView& view : stream->Views())
                kinds.emplace_back(view.device3D, view.stream->CurrentLevel());
            totals = TotalsOf(*stream);
            stream.reset();
            module.reset();
            module.emplace();
            CheckAfreshAfterLoss(*module, kinds, turn);
        } else {
            if (stream->RedrawNeeded()) {
                for (MixedView& view : stream->Views())
                    RestoreSettings(*view.view);
                DrawMixedReferences(*module, true);
            }
            CheckEveryView(*stream);
        }
    }

    /// The pictures that one view of a mixed stream drew, by their numbers among the seed's.
    struct DrawnByView {
        bool device3D = false;
        std::vector<int> pictures;
        /// By the view's own picture number: the level that a view nested within the picture set for the process.
        std::map<int, NestedLevel> nestedUnder;
        /// The view's own numbers of the pictures that began with its retained content gone
        /// (`MixedView::retainedContentLost`).
        std::set<int> retainedContentLost;
        /// The view's own numbers of the pictures that began with the process's retained mode switched off
        /// (`MixedView::retainModeOff`).
        std::set<int> retainModeOff;
    };

    /// Each view's stream of an ordinary mixed seed drawn again alone, on a view of its kind, for the pictures of the
    /// lines of the pictures that it drew (`DrawLinesAgain`): the view's own calls give the same lines beside other
    /// views as alone, and these are written under the numbers of the pictures among the seed's. `viewCalls` are the
    /// calls that views were narrowed to.
    void DrawMixedLinesAgain(const Host::DriverModule& module, const PatternPool& patterns, uint64_t seed,
                             const std::map<uint64_t, DrawnByView>& drawnBy,
                             const std::map<uint64_t, std::function<bool(int64_t)>>& viewCalls) {
        // Made when first needed, and kept for the views after.
        std::map<bool, std::unique_ptr<Host::View>> helpers;
        for (const auto& [number, drawn] : drawnBy) {
            Host::View view(module, {.width = kOrdinaryWidth,
                                     .height = kOrdinaryHeight,
                                     .virtualDevice = VirtualDevice(),
                                     .device3D = drawn.device3D});
            SwitchRetainMode(view, true);
            const auto keep = viewCalls.find(number);
            // Where another view's picture nested within one of this view's, a view of that kind sets the process's
            // level again just before the picture is drawn again, after the view's own, as the seed did. Where the
            // switches that other views set cleared the view's retained content before one of its pictures, the
            // picture drawn again begins with it cleared too, so that the host draws and adds again what it had
            // retained, as in the seed, and not by the handles that the view alone would still hold. And each picture
            // drawn again begins with the process's retained mode switched as the seed's began, by whichever view set
            // it: while it is off the driver refuses adds and takes no logical rectangles, so that logical points land
            // by those of an earlier window.
            const auto beforePicture = [&drawn, &helpers, &module, this](Host::View& alone, int picture) {
                if (drawn.retainedContentLost.contains(picture)) {
                    if (RetainModeInterface* retained = Options::RetainMode.In(alone.Device().offered_options()))
                        retained->ClearAll();
                }
                if (!drawn.retainModeOff.empty())
                    SwitchRetainMode(alone, !drawn.retainModeOff.contains(picture));
                const auto under = drawn.nestedUnder.find(picture);
                if (under == drawn.nestedUnder.end())
                    return;
                std::unique_ptr<Host::View>& helper = helpers[under->second.device3D];
                if (!helper)
                    helper =
                        std::make_unique<Host::View>(module, Host::ViewSettings{.width = kOrdinaryWidth,
                                                                                .height = kOrdinaryHeight,
                                                                                .virtualDevice = VirtualDevice(),
                                                                                .device3D = under->second.device3D});
                helper->SetLevel(under->second.level);
            };
            std::set<int> underBasic;
            for (const auto& [picture, under] : drawn.nestedUnder) {
                if (LevelOfLines(drawn.device3D, Level::Advanced, under) == Level::Basic)
                    underBasic.insert(picture);
            }
            const Replay replay{.streamSeed = MixedViewSeed(seed, number),
                                .pictures = static_cast<int>(drawn.pictures.size()),
                                .device3D = drawn.device3D,
                                .records3D = drawn.device3D && m_job.records3D,
                                .levelAfterChange = true,
                                .keep = keep == viewCalls.end() ? std::function<bool(int64_t)>{} : keep->second,
                                .path =
                                    [&](int picture, PlayedKind kind) {
                                        return PlayedPicturePath(m_job.folder, seed,
                                                                 drawn.pictures.at(static_cast<size_t>(picture)), kind);
                                    },
                                .beforePicture = drawn.nestedUnder.empty() && drawn.retainedContentLost.empty() &&
                                                         drawn.retainModeOff.empty()
                                                     ? std::function<void(Host::View&, int)>{}
                                                     : std::function<void(Host::View&, int)>(beforePicture),
                                .underBasic = std::move(underBasic)};
            // The long-term sections and the sizes of the view's pictures, from its stream played alone.
            CallStream alone = ReplayStream(replay, patterns);
            std::vector<Picture> played;
            alone.Start(view);
            for (int picture = 0; picture < replay.pictures; ++picture) {
                if (picture > 0)
                    alone.ChangeView(view);
                played.push_back(alone.DrawPicture(view));
            }
            SpendWhatWasKept(view, alone);
            DrawLinesAgain(view, patterns, replay, alone, played);
        }
    }

    static std::string TotalsOf(const MixedStream& stream) {
        return std::format("{} {} {}", stream.Pictures(), stream.Calls(), stream.DrawsByHandle());
    }

    /// After the device was lost in `turn`, with the module loaded afresh: a new view of each kind draws the ordinary
    /// frame at every level, as the references were drawn, and then a new view of each kind and level that was alive;
    /// each must equal its kind's reference.
    ///
    /// The module fixes some of its state at the first call that needs it, for as long as it stays loaded: each of its
    /// dash emulators takes its dash length from the DPI scale of the first dashed line that it draws. The references
    /// fixed those lengths at the ordinary scale before any seed, and so must the module loaded afresh, before the next
    /// seed's hostile calls set another scale: else that scale would fix them, and dash every later ordinary frame.
    void CheckAfreshAfterLoss(const Host::DriverModule& module, const std::vector<std::pair<bool, Level>>& views,
                              int turn) {
        int made = 0;
        const auto newView = [&](bool device3D) {
            auto view = std::make_unique<Host::View>(module, Host::ViewSettings{.width = kOrdinaryWidth,
                                                                                .height = kOrdinaryHeight,
                                                                                .virtualDevice = VirtualDevice(),
                                                                                .device3D = device3D});
            SwitchRetainMode(*view, true);
            return view;
        };
        const auto check = [&](Host::View& view, bool device3D, Level level) {
            view.SetLevel(level);
            // The first picture at a new level has been seen to lack primitives, as the references know.
            DrawOrdinaryFrame(view, m_ordinaryPatterns);
            m_references = m_kindReferences.at(device3D);
            CheckOrdinaryFrame(view, level,
                               std::format("a new {} view {} after the device was lost in turn {}",
                                           device3D ? "3D" : "2D", made, turn));
        };
        for (const bool device3D : {false, true}) {
            const std::unique_ptr<Host::View> view = newView(device3D);
            ++made;
            for (const Level level : kLevels)
                check(*view, device3D, level);
        }
        for (const auto& [device3D, level] : views) {
            const std::unique_ptr<Host::View> view = newView(device3D);
            ++made;
            check(*view, device3D, level);
        }
    }
    /// Each view of the mixed stream alive draws the ordinary frame, which must equal the reference of its kind.
    void CheckEveryView(MixedStream& stream) {
        for (MixedView& view : stream.Views()) {
            SpendWhatWasKept(*view.view, *view.stream);
            m_references = m_kindReferences.at(view.device3D);
            CheckOrdinaryFrame(*view.view, view.stream->CurrentLevel(),
                               std::format("{} view {}", view.device3D ? "3D" : "2D", view.number));
        }
    }

    /// The hostile stream through the 3D device plays its 3D records too, and so does the compared one where its job
    /// asks for them.
    bool Plays3DRecords() const { return m_job.device3D && (IsHostile() || m_job.records3D); }
    bool DrawsShadowsAndLayer() const { return m_job.device3D && m_job.shadowsAndLayer; }
    bool HandsNullHandles() const { return Plays3DRecords() && m_job.nullHandles; }
    bool HandsStaleHandles() const { return Plays3DRecords() && m_job.staleHandles; }

    void SetProgress(const std::string& text) const {
        std::ofstream(ProgressPath(m_job), std::ios::trunc) << text;
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
    }

    void Finding(const std::string& text) const {
        const std::scoped_lock lock(m_findingsMutex);
        Append(FindingsPath(m_job), text);
    }

    /// A program that the engine's store lacks is compiled at run time, or refused, and then draws nothing: a picture
    /// that both APIs leave blank alike, or a draw lost on one of them, says less than its name. Each is reported
    /// once, with the seed that first needed it.
    void ReportProgramMisses() {
        QRN::Diagnostics::SetListener([this](const QRN::Diagnostics::Event& event) {
            if (event.kind != QRN::Diagnostics::EventKind::ProgramMiss)
                return;
            {
                const std::scoped_lock lock(m_findingsMutex);
                if (!m_missedPrograms.insert(event.detail).second)
                    return;
            }
            Finding(std::format("{}: seed {}: the engine's program store lacks {}", m_job.api.name,
                                m_currentSeed.load(), event.detail));
        });
    }

    /// The ordinary frame at every level, before any hostile call. It is drawn twice, and the two must agree: a first
    /// picture at a new level has been seen to lack most of its primitives. Nor may it be the window colour alone, as
    /// a view beside another device's once drew on Direct3D 12: every later frame would then be compared with nothing.
    void DrawReferences(Host::View& view) {
        for (const Level level : kLevels) {
            view.SetLevel(level);
            const Picture first = DrawOrdinaryFrame(view, m_ordinaryPatterns);
            m_references[level] = DrawOrdinaryFrame(view, m_ordinaryPatterns);
            const std::span<const uint32_t> pixels = m_references[level].Pixels();
            if (std::ranges::all_of(pixels, [&](uint32_t pixel) { return pixel == pixels.front(); }))
                Finding(std::format("{}: the ordinary frame of a new player at {} shows its window colour alone",
                                    m_job.api.name, NameOf(level)));
            if (first != m_references[level]) {
                const std::string stem = (m_job.folder / std::format("start.{}", NameOf(level))).string();
                first.Enlarged(8).WritePng(stem + ".first.png");
                m_references[level].Enlarged(8).WritePng(stem + ".second.png");
                Finding(std::format(
                    "{}: the first ordinary frame of a new player at {} has {} pixels unlike the second "
                    "(see {}.*.png)",
                    m_job.api.name, NameOf(level), Host::CountDifferences(first, m_references[level]), stem));
            }
        }
    }

    /// The driver's fallback for long-term transparency lasts for the process only until a level without per-pixel
    /// transparency starts and reads the memory budget again, as the first round's Basic does: a reference taken
    /// under the fallback would then be unlike every later frame at its level. So the first round checks the
    /// fallback's own frames, and the references are those of the second.
    void DrawReferencesAfterFallback(Host::View& view) {
        DrawReferences(view);
        DrawReferences(view);
    }

    void PlaySeed(Host::View& view, const PatternPool& patterns, uint64_t seed) {
        m_currentSeed = seed;
        CallStream stream(seed, m_job.hostility, patterns, !IsHostile(), true, Plays3DRecords(), DrawsShadowsAndLayer(),
                          HandsNullHandles(), HandsStaleHandles());
        ApplyNarrowing(stream);
        int frame = 0;
        std::vector<Picture> played;
        try {
            SetProgress(std::format("seed {} frame {}", seed, frame));
            stream.Start(view);
            for (; frame < m_job.frames; ++frame) {
                if (frame > 0)
                    stream.ChangeView(view);
                SetProgress(std::format("seed {} frame {} at {}", seed, frame, NameOf(stream.CurrentLevel())));
                const Picture picture = stream.DrawPicture(view);
                played.push_back(picture);
                const std::filesystem::path path = PlayedPicturePath(m_job.folder, seed, frame);
                if (!IsHostile())
                    WriteRaw(path, picture, stream.CurrentLevel());
                if (std::getenv("BRIVVX_STREAM_TRACE"))
                    picture.Enlarged(8).WritePng(std::filesystem::path(path).replace_extension(".png").string());
            }
            if (IsHostile()) {
                // After the driver has turned to its fallback for long-term transparency, as it says when it asks
                // for the screen again, the ordinary frame is drawn at every level again.
                if (stream.RedrawNeeded()) {
                    RestoreSettings(view);
                    view.Resize(kOrdinaryWidth, kOrdinaryHeight);
                    DrawReferencesAfterFallback(view);
                }
                SpendWhatWasKept(view, stream);
                CheckOrdinaryFrame(view, stream.CurrentLevel());
            } else {
                const Replay replay{.streamSeed = seed,
                                    .pictures = m_job.frames,
                                    .device3D = m_job.device3D,
                                    .records3D = Plays3DRecords(),
                                    .shadowsAndLayer = DrawsShadowsAndLayer(),
                                    .keep = CallsNamed(),
                                    .path = [this, seed](int frame, PlayedKind kind) {
                                        return PlayedPicturePath(m_job.folder, seed, frame, kind);
                                    }};
                SpendWhatWasKept(view, stream);
                DrawLinesAgain(view, patterns, replay, stream, played);
            }
        } catch (const std::exception& error) {
            Finding(std::format("{}: seed {} frame {}, after a call of \"{}\": {}", m_job.api.name, seed, frame,
                                stream.LastCall(), error.what()));
        }
        Append(TotalsPath(m_job), std::format("{} {} {}", frame, stream.Calls(), stream.DrawsByHandle()));
    }

    /// One view's call stream, as its pictures are drawn again for the pictures of their lines: the stream of a
    /// single view, or that of one of a mixed stream's views, which is drawn again alone.
    struct Replay {
        uint64_t streamSeed = 0;
        int pictures = 0;
        bool device3D = false;
        /// Whether the stream has the 3D device's own records.
        bool records3D = false;
        /// Whether the stream has the 3D device draw shadow maps and into its incremental layer.
        bool shadowsAndLayer = false;
        /// Whether the view sets its level again after each change between pictures, as a mixed stream's views do
        /// (`CallStream::SetLevelAfterEachChange`).
        bool levelAfterChange = false;
        /// The calls that the stream was narrowed to; empty where it made them all.
        std::function<bool(int64_t)> keep;
        /// What the calls made within others left to the calls that hold them as the stream was drawn, which the
        /// stream drawn again takes up (`CallStream::TakeUpNumbersAfterCallsWithin`); null for none.
        const CallStream::NumbersAfterCallsWithin* numbersAfterCallsWithin = nullptr;
        /// The retained entries that the calls left as the stream was drawn, which the stream drawn again takes up
        /// after those that it leaves out (`CallStream::TakeUpEntriesAfterLeftOutCalls`); null for none.
        const CallStream::EntriesAfterCalls* entriesAfterCalls = nullptr;
        /// Where the files of the stream's picture `picture` go.
        std::function<std::filesystem::path(int picture, PlayedKind kind)> path;
        /// What the stream drawn again sets up before each picture (`CallStream::BeforeEachPicture`); empty for
        /// nothing.
        std::function<void(Host::View& view, int picture)> beforePicture;
        /// The pictures within which a view nested and set the process's level to Basic (`LevelOfLines`).
        std::set<int> underBasic;
    };

    /// A stream of `replay`'s calls, made again without tracing: only those that it kept, and that `also` passes,
    /// where given.
    CallStream ReplayStream(const Replay& replay, const PatternPool& patterns,
                            std::function<bool(int64_t)> also = {}) const {
        CallStream stream(replay.streamSeed, m_job.hostility, patterns, true, true, replay.records3D,
                          replay.shadowsAndLayer);
        if (replay.device3D)
            stream.CountDotsAsLines();
        if (replay.levelAfterChange)
            stream.SetLevelAfterEachChange();
        if (replay.beforePicture)
            stream.BeforeEachPicture(replay.beforePicture);
        if (replay.numbersAfterCallsWithin)
            stream.TakeUpNumbersAfterCallsWithin(*replay.numbersAfterCallsWithin);
        if (replay.entriesAfterCalls)
            stream.TakeUpEntriesAfterLeftOutCalls(*replay.entriesAfterCalls);
        if (replay.keep || also)
            stream.KeepOnly([keep = replay.keep, also = std::move(also)](int64_t call) {
                return (!keep || keep(call)) && (!also || also(call));
            });
        return stream;
    }

    /// The pictures of where the lines of `replay`'s pictures lie and of their colours, and on the 3D device where
    /// earlier drawing shows through its long-term data and what its pictures show without their textured strips in
    /// it: what the comparison between the APIs passes as the rules of aliased lines and of long-term data allow.
    /// `played` are its pictures as drawn, by `stream`, whose numbers after the calls made within others each stream
    /// drawn again takes up.
    void DrawLinesAgain(Host::View& view, const PatternPool& patterns, const Replay& drawn, const CallStream& stream,
                        const std::vector<Picture>& played) {
        Replay replay = drawn;
        replay.numbersAfterCallsWithin = &stream.NumbersLeftByCallsWithin();
        replay.entriesAfterCalls = &stream.EntriesLeftByCalls();
        for (const PlayedKind strokes :
             {PlayedKind::Strokes, PlayedKind::UnclippedStrokes, PlayedKind::TranslucentStrokes,
              PlayedKind::TranslucentOverContrastStrokes, PlayedKind::UnclippedDashes})
            DrawStrokes(view, patterns, replay, strokes);
        DrawStrokeColors(view, patterns, replay);
        DrawClippedStrokesAlone(view, patterns, replay, stream.ClippedStrokeCalls(), played);
        if (!replay.device3D)
            return;
        DrawUnderLongTermData(view, patterns, replay, stream.LongTermSections(), played);
        const std::set<int>& withStrips = stream.PicturesWithTexturedStrips();
        if (withStrips.empty())
            return;
        DrawWithoutTexturedStrips(view, patterns, replay, withStrips);
        for (const PlayedKind strokes :
             {PlayedKind::StrokesWithoutTexturedStrips, PlayedKind::UnclippedStrokesWithoutTexturedStrips})
            DrawStrokes(view, patterns, replay, strokes, &withStrips);
    }

    /// The stream's pictures again without the strips for the 2D pipeline's textured path that their long-term data
    /// holds, written for the pictures that held any, `pictures`.
    void DrawWithoutTexturedStrips(Host::View& view, const PatternPool& patterns, const Replay& replay,
                                   const std::set<int>& pictures) {
        CallStream without = ReplayStream(replay, patterns);
        without.LeaveOutTexturedStripsInLongTermData();
        without.Start(view);
        for (int frame = 0; frame < replay.pictures; ++frame) {
            if (frame > 0)
                without.ChangeView(view);
            const Picture picture = without.DrawPicture(view);
            if (pictures.contains(frame))
                WriteRaw(replay.path(frame, PlayedKind::WithoutTexturedStrips), picture, without.CurrentLevel());
        }
        SpendWhatWasKept(view, without);
    }

    /// Whether lines may be drawn as the APIs' own aliased lines at `level`: on the 2D device at Basic, on the 3D
    /// device at every level, since its engine path takes the lines that its HQ2D path leaves.
    /// Whether picture `picture` of `replay`, drawn again at `level`, may hold the APIs' own aliased lines: at Basic,
    /// on the 3D device, and after a view nested within it set the process's level to Basic.
    static bool DrawsAliasedLines(const Replay& replay, int picture, Level level) {
        return level == Level::Basic || replay.device3D || replay.underBasic.contains(picture);
    }

    /// The level that a 2D view's picture is compared at: Basic, with the rules of the APIs' own aliased lines, where
    /// a view nested within it set the process's level to Basic, since the picture's calls after that draw them
    /// whatever its own level. A 3D view's pictures are compared with those rules at every level, and keep theirs.
    static Level LevelOfLines(bool device3D, Level own, const std::optional<NestedLevel>& under) {
        return !device3D && under && under->level == Level::Basic ? Level::Basic : own;
    }

    static bool Translucent(const ZT_Rendition& pen) { return pen.transparency(); }
    static bool TranslucentOverContrast(const ZT_Rendition& pen) {
        return pen.transparency() && pen.line_pattern() != 0 && pen.pattern_mode() == ZT_Pattern_Mode::Contrast;
    }

    /// The stream's pictures again with only their lines, for each picture drawn where lines are aliased, or for those
    /// of `only` where given: where the lines lie on this API, as `kLine` and `kNoLine`.
    void DrawStrokes(Host::View& view, const PatternPool& patterns, const Replay& replay, PlayedKind drawn,
                     const std::set<int>* only = nullptr) {
        CallStream strokes = ReplayStream(replay, patterns);
        strokes.KeepOnlyStrokes();
        if (drawn == PlayedKind::UnclippedStrokes || drawn == PlayedKind::UnclippedStrokesWithoutTexturedStrips ||
            drawn == PlayedKind::UnclippedDashes)
            strokes.LeaveOutClipRegions();
        if (drawn == PlayedKind::UnclippedDashes)
            strokes.LeaveOutContrastLines();
        if (drawn == PlayedKind::StrokesWithoutTexturedStrips ||
            drawn == PlayedKind::UnclippedStrokesWithoutTexturedStrips)
            strokes.LeaveOutTexturedStripsInLongTermData();
        if (drawn == PlayedKind::TranslucentStrokes)
            strokes.KeepOnlyStrokesOf(Translucent);
        if (drawn == PlayedKind::TranslucentOverContrastStrokes)
            strokes.KeepOnlyStrokesOf(TranslucentOverContrast);
        strokes.Start(view);
        for (int frame = 0; frame < replay.pictures; ++frame) {
            if (frame > 0)
                strokes.ChangeView(view);
            const Picture picture = strokes.DrawPicture(view);
            if (!DrawsAliasedLines(replay, frame, strokes.CurrentLevel()) || (only && !only->contains(frame)))
                continue;
            Picture lines(picture.Width(), picture.Height());
            Picture faint(picture.Width(), picture.Height());
            for (size_t i = 0; i < picture.Pixels().size(); ++i) {
                const uint32_t pixel = picture.Pixels()[i];
                lines.Pixels()[i] = pixel == strokes.WindowColor() ? kNoLine : kLine;
                faint.Pixels()[i] = pixel != strokes.WindowColor() &&
                                            Host::ColorDistance(pixel, strokes.WindowColor()) <= kFaintLineDistance
                                        ? kLine
                                        : kNoLine;
            }
            WriteRaw(replay.path(frame, drawn), lines, strokes.CurrentLevel());
            if (drawn == PlayedKind::Strokes)
                WriteRaw(replay.path(frame, PlayedKind::FaintStrokes), faint, strokes.CurrentLevel());
        }
        SpendWhatWasKept(view, strokes);
    }

    /// For each call of `clipped`, its lines alone without their clip regions, drawn again in their picture: where
    /// the line that a clip region cuts lies whole on this API, whatever other lines lie there too.
    void DrawClippedStrokesAlone(Host::View& view, const PatternPool& patterns, const Replay& replay,
                                 const std::vector<ClippedStrokeCall>& clipped, const std::vector<Picture>& played) {
        std::vector<Picture> byCall;
        for (const Picture& picture : played)
            byCall.emplace_back(picture.Width(), picture.Height(), 0u);
        std::vector<int> calls(played.size(), 0);
        for (const ClippedStrokeCall& line : clipped) {
            if (replay.keep && !replay.keep(line.call))
                continue;
            CallStream alone = ReplayStream(replay, patterns);
            alone.KeepOnlyStrokes();
            alone.LeaveOutClipRegions();
            alone.KeepOnlyStrokesOfCall(line.call);
            alone.Start(view);
            for (int frame = 0; frame <= line.picture; ++frame) {
                if (frame > 0)
                    alone.ChangeView(view);
                const Picture picture = alone.DrawPicture(view);
                if (frame < line.picture || !DrawsAliasedLines(replay, frame, alone.CurrentLevel()))
                    continue;
                const Picture window(picture.Width(), picture.Height(), alone.WindowColor());
                const size_t index = static_cast<size_t>(line.picture);
                MarkWhereCallShows(picture, window, calls.at(index)++, byCall.at(index));
            }
            SpendWhatWasKept(view, alone);
        }
        for (size_t frame = 0; frame < byCall.size(); ++frame)
            WriteRaw(replay.path(static_cast<int>(frame), PlayedKind::UnclippedStrokesByCall), byCall[frame],
                     Level::Basic);
    }

    /// The stream's pictures again with only their lines, each in one colour, as they are drawn: the colours of the
    /// lines.
    void DrawStrokeColors(Host::View& view, const PatternPool& patterns, const Replay& replay) {
        CallStream strokes = ReplayStream(replay, patterns);
        strokes.KeepOnlyStrokes();
        strokes.LeaveOutVertexColors();
        strokes.Start(view);
        for (int frame = 0; frame < replay.pictures; ++frame) {
            if (frame > 0)
                strokes.ChangeView(view);
            const Picture picture = strokes.DrawPicture(view);
            if (DrawsAliasedLines(replay, frame, strokes.CurrentLevel()))
                WriteRaw(replay.path(frame, PlayedKind::StrokeColors), picture, strokes.CurrentLevel());
        }
        SpendWhatWasKept(view, strokes);
    }

    /// A picture drawn again, and the window colour that it was drawn on.
    struct Redrawn {
        Picture picture;
        uint32_t windowColor = 0;
    };

    /// What the pictures drawn again make of the regions that calls keep.
    enum class KeptRegions : uint8_t {
        /// Each kept for the section painted in the window colour instead, so that what the section gets back from
        /// one is not marked.
        Painted,
        /// Kept as the played picture keeps them, for a picture drawn again to compare with the played one.
        AsPlayed,
    };

    /// The picture of `section` drawn again: every call of the pictures before it, which so leave the driver and the
    /// retained content as they were, and in it the calls up to the section's last, or all with `wholePicture`, but
    /// those from `leftOut.first` to `leftOut.second`; only those that draw lines with `strokesOnly`. Each region that
    /// a call keeps for the section is painted in the window colour instead, unless `kept` says otherwise; and where
    /// `paintBefore` is given, the whole window is painted just before that call.
    Redrawn DrawAgainUpTo(Host::View& view, const PatternPool& patterns, const Replay& replay,
                          const LongTermSection& section, std::optional<int64_t> paintBefore,
                          std::pair<int64_t, int64_t> leftOut = {0, -1}, bool wholePicture = false,
                          bool strokesOnly = false, bool layers = false,
                          KeptRegions kept = KeptRegions::Painted) const {
        CallStream again = ReplayStream(replay, patterns, [&section, leftOut, wholePicture](int64_t call) {
            return (call < section.pictureFirst || call <= section.last || wholePicture) &&
                   (call < leftOut.first || call > leftOut.second);
        });
        if (kept == KeptRegions::Painted)
            again.PaintKeptRegionsOf(section);
        if (strokesOnly)
            again.KeepOnlyStrokes();
        if (layers)
            again.DrawLayersInLongTermData();
        if (paintBefore)
            again.PaintWindowBefore(*paintBefore);
        again.Start(view);
        Redrawn redrawn;
        for (int frame = 0; frame <= section.picture; ++frame) {
            if (frame > 0)
                again.ChangeView(view);
            redrawn.picture = again.DrawPicture(view);
        }
        redrawn.windowColor = again.WindowColor();
        SpendWhatWasKept(view, again);
        return redrawn;
    }

    /// For each long-term section, its picture drawn again twice up to the section's end: once as it is, and once with
    /// the window painted in its colour just before the section (`MarkWhereEarlierDrawingShows`), and the same twice
    /// of its lines alone. Regions kept for the section are painted in all four, so that what the section gets back
    /// from them is not marked. A section that
    /// clears its targets is drawn again whole without its calls before the last clear (`MarkWhereClearedDataShows`),
    /// and without each of them alone (`MarkWhereCallShows`), each with its kept regions as played, since it is
    /// compared with the played picture: painted, a kept region would differ from it there whatever was left out, and
    /// so be marked on both APIs, hiding what shows there on Direct3D 12 alone. Its lines alone are drawn again so too,
    /// whole and without those calls, with the kept regions as played, as the pictures of where the lines lie keep
    /// them: painted in both, a region kept after the section would hide there the lines that the clear wiped on
    /// Direct3D 11 alone. Where the per-pixel lists keep a
    /// translucent call's data over an opaque one's that the clear wiped, the translucent call shows on both APIs, and
    /// the opaque one beneath it only where it was drawn straight onto the picture.
    void DrawUnderLongTermData(Host::View& view, const PatternPool& patterns, const Replay& replay,
                               const std::vector<LongTermSection>& sections, const std::vector<Picture>& played) {
        std::vector<Picture> cleared;
        std::vector<Picture> under;
        for (const Picture& picture : played) {
            cleared.emplace_back(picture.Width(), picture.Height(), kNoLine);
            under.emplace_back(picture.Width(), picture.Height(), 0u);
        }
        std::vector<Picture> linesUnder = under;
        std::vector<int> sectionsDrawnAgain(played.size(), 0);
        std::vector<Picture> clearedLines = cleared;
        std::vector<Picture> clearedByCall = under;
        std::vector<int> callsBeforeClears(played.size(), 0);
        std::vector<Picture> crowded = cleared;
        for (const LongTermSection& section : sections) {
            // Each section's pictures are drawn again from the stream's start: the watcher hears of each.
            SetProgress(std::format("seed {} picture {}, long-term section of call {} drawn again", replay.streamSeed,
                                    section.picture, section.first));
            const Redrawn over = DrawAgainUpTo(view, patterns, replay, section, std::nullopt);
            const Redrawn alone = DrawAgainUpTo(view, patterns, replay, section, section.first);
            const int index = sectionsDrawnAgain.at(static_cast<size_t>(section.picture))++;
            MarkWhereEarlierDrawingShows(over.picture, alone.picture, alone.windowColor, index,
                                         under.at(static_cast<size_t>(section.picture)));
            const Redrawn linesOver =
                DrawAgainUpTo(view, patterns, replay, section, std::nullopt, {0, -1}, false, true);
            const Redrawn linesAlone =
                DrawAgainUpTo(view, patterns, replay, section, section.first, {0, -1}, false, true);
            MarkWhereEarlierDrawingShows(linesOver.picture, linesAlone.picture, linesAlone.windowColor, index,
                                         linesUnder.at(static_cast<size_t>(section.picture)));
            // Direct3D 12 draws the engine path's long-term data straight onto the picture, and so its layers.
            if (m_job.api == kDx12) {
                const Redrawn layers =
                    DrawAgainUpTo(view, patterns, replay, section, section.first, {0, -1}, false, false, true);
                // Fading lines, the resolve fades every fragment of a pixel but the nearest.
                MarkWhereTheListsKeepTooFew(layers.picture, layers.windowColor,
                                            crowded.at(static_cast<size_t>(section.picture)),
                                            section.linesFade ? 1 : kFragmentsKept);
            }
            // What the section drew before the clear can show after its end, as what the incremental layer merges
            // later does: the whole picture is compared, and so are its lines alone, for the rules of lines.
            if (section.lastClear >= 0) {
                const std::pair<int64_t, int64_t> beforeClear{section.first + 1, section.lastClear - 1};
                const size_t picture = static_cast<size_t>(section.picture);
                MarkWhereClearedDataShows(played.at(picture),
                                          DrawAgainUpTo(view, patterns, replay, section, std::nullopt, beforeClear,
                                                        true, false, false, KeptRegions::AsPlayed)
                                              .picture,
                                          cleared.at(picture));
                MarkWhereClearedDataShows(DrawAgainUpTo(view, patterns, replay, section, std::nullopt, {0, -1}, true,
                                                        true, false, KeptRegions::AsPlayed)
                                              .picture,
                                          DrawAgainUpTo(view, patterns, replay, section, std::nullopt, beforeClear,
                                                        true, true, false, KeptRegions::AsPlayed)
                                              .picture,
                                          clearedLines.at(picture));
                for (int64_t call = beforeClear.first; call <= beforeClear.second; ++call) {
                    if (replay.keep && !replay.keep(call))
                        continue;
                    MarkWhereCallShows(played.at(picture),
                                       DrawAgainUpTo(view, patterns, replay, section, std::nullopt, {call, call}, true,
                                                     false, false, KeptRegions::AsPlayed)
                                           .picture,
                                       callsBeforeClears.at(picture)++, clearedByCall.at(picture));
                }
            }
        }
        for (size_t frame = 0; frame < under.size(); ++frame) {
            WriteRaw(replay.path(static_cast<int>(frame), PlayedKind::UnderLongTermData), under[frame], Level::Basic);
            WriteRaw(replay.path(static_cast<int>(frame), PlayedKind::LinesUnderLongTermData), linesUnder[frame],
                     Level::Basic);
            WriteRaw(replay.path(static_cast<int>(frame), PlayedKind::ClearedInLongTermData), cleared[frame],
                     Level::Basic);
            WriteRaw(replay.path(static_cast<int>(frame), PlayedKind::ClearedLinesInLongTermData), clearedLines[frame],
                     Level::Basic);
            WriteRaw(replay.path(static_cast<int>(frame), PlayedKind::ClearedByCallInLongTermData),
                     clearedByCall[frame], Level::Basic);
            WriteRaw(replay.path(static_cast<int>(frame), PlayedKind::CrowdedInLongTermData), crowded[frame],
                     Level::Basic);
        }
    }

    /// What a stream kept for a long-term section that it never began is the host's still: it begins its next section
    /// over it, as the driver is asked to. After a hostile seed the ordinary frame would be that section, and show what
    /// the seed kept; after a compared stream, or one of its pictures drawn again, the first section of the next
    /// stream drawn, whose pictures would then differ from those that it is compared with, and on the two APIs, which
    /// keep what their sections drew apart. So the host takes it first with a picture of one empty section, in the
    /// ordinary settings.
    static void SpendWhatWasKept(Host::View& view, const CallStream& stream) {
        if (!stream.KeepsForNextSection())
            return;
        RestoreSettings(view);
        view.Resize(kOrdinaryWidth, kOrdinaryHeight);
        view.BeginPicture(kSpendingWindowColor);
        view.BeginLongTermData();
        view.EndLongTermData();
        EndAndRead(view);
    }

    /// `which` names the view among several.
    void CheckOrdinaryFrame(Host::View& view, Level level, std::string_view which = {}) {
        RestoreSettings(view);
        view.Resize(kOrdinaryWidth, kOrdinaryHeight);
        view.SetLevel(level);
        const Picture picture = DrawOrdinaryFrame(view, m_ordinaryPatterns);
        const Picture& expected = m_references.at(level);
        if (picture == expected)
            return;
        std::string file = std::format("seed-{}.{}", m_currentSeed.load(), NameOf(level));
        if (!which.empty())
            file += "." + std::string(which);
        std::ranges::replace(file, ' ', '-');
        const std::string stem = (m_job.folder / file).string();
        picture.Enlarged(8).WritePng(stem + ".after.png");
        expected.Enlarged(8).WritePng(stem + ".expected.png");
        Finding(std::format("{}: seed {}: the ordinary frame {}after it has {} pixels wrong at {} (see {}.*.png)",
                            m_job.api.name, m_currentSeed.load(), which.empty() ? "" : std::format("of {} ", which),
                            Host::CountDifferences(picture, expected), NameOf(level), stem));
    }

    /// Of the mixed stream, the turns that the job's calls, or else BRIVVX_STREAM_CALLS, name, numbered from 0 over
    /// all the player's seeds in order: with 12 turns a seed, seed 29's first turn after seed 28 is turn 12.
    bool KeepsTurn(int64_t turn) const {
        const std::function<bool(int64_t)> keep = CallsNamed();
        return !keep || keep(turn);
    }

    /// "FIRST-LAST,NUMBER,...".
    static std::vector<std::pair<int64_t, int64_t>> ParseCalls(const char* text) {
        std::vector<std::pair<int64_t, int64_t>> ranges;
        std::istringstream in(text);
        for (std::string part; std::getline(in, part, ',');) {
            long long first = 0, last = 0;
            const int read = std::sscanf(part.c_str(), "%lld-%lld", &first, &last);
            if (read >= 1)
                ranges.emplace_back(first, read == 2 ? last : first);
        }
        return ranges;
    }

    /// The calls that the job's calls, or else BRIVVX_STREAM_CALLS ("FIRST-LAST,NUMBER,..."), name; empty where
    /// neither does.
    std::function<bool(int64_t)> CallsNamed() const {
        const char* text = m_job.calls.empty() ? std::getenv("BRIVVX_STREAM_CALLS") : m_job.calls.c_str();
        if (!text)
            return {};
        return KeepingRanges(ParseCalls(text));
    }

    static std::function<bool(int64_t)> KeepingRanges(std::vector<std::pair<int64_t, int64_t>> ranges) {
        return [ranges = std::move(ranges)](int64_t call) {
            return std::ranges::any_of(ranges,
                                       [&](const auto& range) { return call >= range.first && call <= range.second; });
        };
    }

    /// The calls named (`CallsNamed`) are the only ones made, and BRIVVX_STREAM_TRACE names them.
    void ApplyNarrowing(CallStream& stream) const {
        stream.Trace(std::getenv("BRIVVX_STREAM_TRACE") != nullptr);
        if (std::function<bool(int64_t)> keep = CallsNamed())
            stream.KeepOnly(std::move(keep));
    }

    PlayerJob m_job;
    PatternPool m_ordinaryPatterns{Hostility::Ordinary};
    std::map<Level, Picture> m_references;
    /// The mixed stream's references, for 2D views and for 3D ones.
    std::map<bool, std::map<Level, Picture>> m_kindReferences;
    /// The mixed stream's turns so far, over all seeds.
    int64_t m_turnsPlayed = 0;
    /// The seed being played, for what the engine reports from the draw thread.
    std::atomic<uint64_t> m_currentSeed = 0;
    mutable std::mutex m_findingsMutex;
    std::set<std::string> m_missedPrograms;
};

/// Where a player notes its own end for the watcher, and whether it got through its job.
struct PlayerEnding {
    std::filesystem::path path;
    DWORD thread = 0;  ///< The player's own.
    std::atomic<bool> returned = false;

    void Note(const std::string& text) const { Append(path, text); }
};
PlayerEnding g_ending;

/// An exception that nothing caught, on the player's thread or on one that the module made (the draw thread's tasks
/// run there), ends the process here: the note says which thread and what, before the crash report's abort.
[[noreturn]] void NoteTermination() {
    std::string reason = "with no exception in flight";
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& error) {
            reason = std::format("on an exception that nothing caught: {}", error.what());
        } catch (...) {
            reason = "on an exception of no standard type that nothing caught";
        }
    }
    const DWORD thread = GetCurrentThreadId();
    g_ending.Note(std::format("std::terminate {}, on {}", reason,
                              thread == g_ending.thread ? std::string("the player's thread")
                                                        : std::format("thread {}, not the player's", thread)));
    std::abort();
}

/// A player's process: it runs no tests, only the job on its command line.
int RunPlayerProcess(std::wstring_view text) {
    std::string message;
    try {
        const PlayerJob job = DecodeJob(std::string(text.begin(), text.end()));
        g_ending.path = EndingPath(job);
        g_ending.thread = GetCurrentThreadId();
        std::set_terminate(NoteTermination);
        std::atexit([] {
            if (!g_ending.returned)
                g_ending.Note("exit was called before the player was done");
        });
        Player(job).Run();
        g_ending.returned = true;
        return 0;
    } catch (const std::exception& error) {
        message = std::format("the player stopped: {}", error.what());
    }
    std::fprintf(stderr, "%s\n", message.c_str());
    if (!g_ending.path.empty())
        g_ending.Note(message);
    g_ending.returned = true;
    return kPlayerStopped;
}

const ChildProcessRegistration kPlayerProcess(kJobArgument, RunPlayerProcess);

}  // namespace
}  // namespace Brivant::Graphics::Testing
