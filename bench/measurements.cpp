/*
 * Times a graphics driver module and counts its work, one named figure at a time. The constructor
 * sets up a view for the API and path that the worker's name asks for and times the first frame;
 * Take then turns a figure's name into a call of the method that measures it. The usual path hands
 * a drawing callback to Frame, which opens a picture, draws, ends it, reads it back and throws if
 * nothing but background came out. Counts are differences of running counters read before and
 * after the work. Segments, shells, strips, handles and reference renderers are made at first use
 * and kept, so a later figure starts from the state that earlier ones left.
 */
#include "measurements.h"

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <stdexcept>
#include <string>

#include <qrn/diagnostics.h>
#include <verascan/point_cloud.h>

#include "device3d/host_interface_3d.h"
#include "scenes/scenes.h"
#include "worker.h"

namespace Brivant::Bench {
namespace {

namespace Options = Graphics::Options;

// The first 100'000 segments serve as lines; the strips of the mixed figures start right after
// them, at index kLines.
constexpr size_t kLines = 100'000;
constexpr size_t kManyLines = 1'000'000;
constexpr size_t kPolylines = 10'000;
// An odd number of points, so a retained zigzag has 100 pieces; the flat copy of the points uses
// this number as its stride.
constexpr size_t kPolylinePoints = 101;
constexpr size_t kStrips = 10'000;
// The figures named "for_1000" draw this many primitives, so the names hold only while this stays
// 1'000.
constexpr size_t kOrderedLines = 1'000;
constexpr size_t kSteadyLines = 10'000;
// Shells take their boxes from the front of the segments, so this and the other counts here must
// not exceed kManyLines, the number of segments that Take makes sure of.
constexpr size_t kShells = 10'000;
/// 30 by 10 quads, 600 triangles: more than a shell may have and still be packed into the shared batch at every draw.
constexpr int kLargeShellColumns = 31;
constexpr int kLargeShellRows = 11;
constexpr size_t kLargeShells = 1'000;
/// Eight lights a pass: nine make two.
constexpr int kManyLights = 9;
// Divides the draws in dedicated_submits_per_pass, so it has to follow kManyLights: 17 lights at
// eight a pass would make it 3.
constexpr int kManyLightPasses = 2;
/// A shell takes buffers of its own at its fourth draw.
constexpr int kDrawsBeforeDedicated = 4;
// The light figure indexes m_shells up to this count, so it must stay at or below kShells.
constexpr size_t kLightShells = 1'000;
constexpr size_t kConsolidatedStrips = 1'000;
constexpr size_t kConsolidatedLineStrips = 10'000;
constexpr int kLineStripPoints = 8;
constexpr size_t kPatternStrips = 10'000;
constexpr size_t kRenderBuffers = 1'000;
constexpr size_t kPointClouds = 200;
/// The point-cloud colour mode that colours each point by its intensity through the cloud's gradient.
constexpr int32_t kGradientColorMode = 6;
// Cloud c takes the starts of segments c * 100 to c * 100 + 99; the last of 200 clouds therefore
// reads up to segment 19'999.
constexpr int kCloudPoints = 100;
constexpr std::string_view k3DSuffix = ":3d";
constexpr std::string_view kEngineSuffix = ":engine";

/// What a worker's name asks for: "Dx11" or "Dx12", then ":3d", ":text" or ":engine" for a 3D device, then "/serial"
/// for the draw thread off.
struct Variant {
    // A view into the name given to VariantOf, valid no longer than that name; the constructor
    // copies it into m_api.
    std::string_view api;
    bool device3D = false;
    // Set only together with device3D, since the engine path is one of the 3D device's variants.
    bool enginePath = false;
};

// Splits the name from its end: the serial suffix goes first because it stands last, and one
// device suffix at most is taken after it. "Dx12:engine/serial" gives api "Dx12" with both flags
// set, and "Dx11:text" gives "Dx11" with device3D alone.
Variant VariantOf(std::string_view name) {
    if (name.ends_with(kSerialSuffix))
        name.remove_suffix(kSerialSuffix.size());
    for (const std::string_view suffix : {k3DSuffix, kTextSuffix, kEngineSuffix}) {
        if (name.ends_with(suffix))
            return {name.substr(0, name.size() - suffix.size()), true, suffix == kEngineSuffix};
    }
    // No device suffix was found: the rest is the API, and both flags keep their default of false.
    return {name};
}

/// Counts the engine's draws through the application's "Draw Begin" function.
uint64_t g_engineDraws = 0;
// Installed by the constructor on the 3D device alone, so on a 2D view g_engineDraws stays at
// zero. The counter runs for the whole process; readers take the difference of two readings.
void CountEngineDraw(const ZT_Option_Table*) {
    ++g_engineDraws;
}

/// The engine's frame scope closed and opened again, counted through the engine's diagnostics listener.
std::atomic<uint64_t> g_scopeCloses = 0;
std::atomic<uint64_t> g_scopeOpens = 0;
// Events of other kinds pass uncounted. The counters are atomic, so a reading is whole even if an
// event arrives on another thread.
void CountFrameScope(const QRN::Diagnostics::Event& event) {
    if (event.kind == QRN::Diagnostics::EventKind::BeforeFrameClose)
        ++g_scopeCloses;
    else if (event.kind == QRN::Diagnostics::EventKind::AfterFrameOpen)
        ++g_scopeOpens;
}

/// The light instances that the module has made since it loaded, through its export `VX_LightInstancesMade`.
uint64_t LightInstancesMade(HMODULE module) {
    using Function = uint64_t (*)();
    // Looked up by name at each call, so a module without the export fails with a clear message
    // and not through a null call.
    void* address = reinterpret_cast<void*>(GetProcAddress(module, "VX_LightInstancesMade"));
    if (!address)
        throw std::runtime_error("the module does not count its light instances");
    // The cast is unchecked: the export must take no arguments and return a 64-bit count, as
    // Function says.
    return reinterpret_cast<Function>(address)();
}

/// The draws that the 2D pipeline's passes have issued since the module loaded, through its export
/// `VX_PipelineDrawsIssued`.
uint64_t PipelineDrawsIssued(HMODULE module) {
    using Function = uint64_t (*)();
    // The count runs from the module's load, so a caller reads it twice and subtracts.
    void* address = reinterpret_cast<void*>(GetProcAddress(module, "VX_PipelineDrawsIssued"));
    if (!address)
        throw std::runtime_error("the module does not count the 2D pipeline's draws");
    return reinterpret_cast<Function>(address)();
}

/// The maps and writes of engine buffers in the engine's draw log.
size_t BufferMaps(const std::vector<QRN::Diagnostics::LogRecord>& log) {
    // Any record that is not a draw counts, so a new kind of log record would raise this figure
    // too.
    return static_cast<size_t>(std::ranges::count_if(
        log, [](const QRN::Diagnostics::LogRecord& record) { return record.kind != QRN::Diagnostics::LogKind::Draw; }));
}

/// A pen that fills with the host's stipple in two colours: its own where the pattern's bits are clear, and a second.
ZT_Rendition StipplePen(Host::View& view, uint32_t color, uint32_t second) {
    // Starts from the view's plain pen and changes just the second colour and the fill, so a
    // stippled strip and a plain one differ in nothing else.
    ZT_Rendition pen = view.Pen(color);
    pen.set_color(ZT_RGB32::from_argb(second), /*contrast=*/true);
    pen.set_face_mode(ZT_Face_Mode::Stipple);
    pen.set_pattern_mode(ZT_Pattern_Mode::Contrast);
    return pen;
}

}  // namespace

// Makes one shell for each box: a flat grid of columns by rows points at the z of the box's first
// end, with normals that lean outwards from its middle. Both counts must be at least 2, because
// the grid steps divide by columns - 1 and rows - 1. With 31 by 11 a shell has 341 points and 300
// quads.
std::vector<ZT_Shell> Domes(std::span<const Segment> boxes, int columns, int rows) {
    std::vector<int32_t> sizes;
    std::vector<int32_t> corners;
    // The faces depend on the grid's size alone, so they are built once and used for each shell.
    for (int row = 0; row + 1 < rows; ++row) {
        for (int column = 0; column + 1 < columns; ++column) {
            // Points lie row by row. In a grid 31 wide, row 1 and column 2 give corner 33, and the
            // run is 33, 34, 64, 65.
            const int32_t corner = row * columns + column;
            sizes.push_back(4);
            // A run of corners is a triangle strip: two triangles of the quad.
            corners.insert(corners.end(), {corner, corner + 1, corner + columns, corner + 1 + columns});
        }
    }
    std::vector<ZT_Shell> shells;
    std::vector<ZT_Point> points;
    std::vector<ZT_Vector> normals;
    for (const Segment& at : boxes) {
        // The two buffers are cleared, not remade, so their memory serves again for the next box.
        points.clear();
        normals.clear();
        const ZT_Point from = at.ends[0], to = at.ends[1];
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                // Both run from 0 at the first column or row to 1 at the last, so the grid's edges
                // lie on the box's edges.
                const float u = float(column) / float(columns - 1), v = float(row) / float(rows - 1);
                points.push_back({from.x + u * (to.x - from.x), from.y + v * (to.y - from.y), from.z});
                // A dome's normals, so that the light shades each shell across its width.
                normals.push_back({u - 0.5f, v - 0.5f, 1});
            }
        }
        ZT_Shell& shell = shells.emplace_back(points);
        // The points go in first, through the constructor, since the faces refer to them by index.
        shell.Detach().set_polygons(sizes, corners);
        shell.Detach().set_vertex_normals(normals);
        // The normals use the same index list as the faces, because normal i was made for point i.
        shell.Detach().set_corner_list(ZT_Corner_List::Normal, corners);
    }
    return shells;
}

// Reads the module's running totals of engine work. The export fills an array, and the entries go
// into EngineWork by position, so the order of the struct's fields must match the export's order.
// A caller that wants the work of one frame subtracts two readings.
EngineWork ReadEngineWork(HMODULE module) {
    using Function = void (*)(uint64_t*);
    void* address = reinterpret_cast<void*>(GetProcAddress(module, "VX_EngineWorkCounts"));
    if (!address)
        throw std::runtime_error("the module does not count the engine path's work");
    // The export gets no length, so the array must have room for as many counts as it writes.
    uint64_t counts[9] = {};
    reinterpret_cast<Function>(address)(counts);
    return {counts[0], counts[1], counts[2], counts[3], counts[4], counts[5], counts[6], counts[7], counts[8]};
}

namespace {

// The working set of the whole process, not of the module alone. A reading of zero counts as a
// failure, which also keeps the division in MemoryGrowth sound.
double ResidentBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)) || counters.WorkingSetSize == 0)
        throw std::runtime_error("the process's memory cannot be read");
    return static_cast<double>(counters.WorkingSetSize);
}

}  // namespace

// Members are initialised in the order in which the class declares them, whatever the order here,
// so m_module, m_api and the two flags must be declared before m_view, which reads them. On the 3D
// device the options follow in the body, before anything is drawn.
Measurements::Measurements(std::string_view api)
    : m_api(VariantOf(api).api.begin(), VariantOf(api).api.end()),
      m_device3D(VariantOf(api).device3D),
      m_enginePath(VariantOf(api).enginePath),
      m_view(m_module, {.width = kTargetSize,
                        .height = kTargetSize,
                        .level = m_enginePath ? Host::Level::Fallback : Host::Level::Advanced,
                        .virtualDevice = m_api,
                        .device3D = m_device3D}) {
    if (m_device3D) {
        // Quib mode and the draw-order byte open the 3D device's way to the 2D pipeline; "AAType" smooths its lines.
        // At Fallback without Quib mode every primitive takes the engine path, measured with the draw order off.
        m_drawOrder = !m_enginePath;
        // The option gets the address of m_drawOrder, not its value. A member is used, not a
        // local, so the address outlives the constructor.
        m_view.Device().set_option("Use Draw Order Z Address", static_cast<const void*>(&m_drawOrder));
        m_view.Device().set_option("AAType", 1);
        // Without this hook g_engineDraws would not move, and the figures that count engine draws
        // would read zero.
        m_view.Device().set_option("Draw Begin", reinterpret_cast<const void*>(&CountEngineDraw));
        // Any pointer asks for the status commands, through which the text effect's folder is named.
        m_view.Device().set_option(Options::Status.name, static_cast<const void*>(this));
        // Follows the same flag as the draw order: on for the 2D pipeline's way, off for the
        // engine path.
        m_view.Get(Options::SetQuibMode)(!m_enginePath, &m_view.Device());
        m_view.Establish();
    }
    // One segment is enough for the first frame and keeps the making of a million out of its time.
    // Take replaces the list later.
    m_segments = ScatteredSegments(1);
    Frame([&] { DrawSegments(1); });
    // Includes the option set-up above and, through Frame, the reading back of the picture.
    m_firstFrame = m_sinceLoad.Milliseconds();
}

// Finds the measurement by name, testing from top to bottom. Families of figures are matched by
// prefix, and the method called reads the rest of the name. A name that nothing matches throws.
double Measurements::Take(std::string_view name) {
    if (name == "first_frame")
        return m_firstFrame;
    // Both memory figures return before the million segments are made, so that list does not swell
    // the working set when they are taken first.
    if (name == "memory_growth")
        return MemoryGrowth([&] { Frame([&] { Demo::DrawFlange(m_view); }); });
    if (name == "model_memory_growth") {
        if (!m_device3D)
            throw std::runtime_error("only the 3D device draws the model");
        return ModelMemoryGrowth();
    }

    // Runs at most once, as the list then has its full size. The methods below index the segments
    // without a check and rely on this; the highest index in the mixed figures is 109'999.
    if (m_segments.size() < kManyLines)
        m_segments = ScatteredSegments(kManyLines);
    if (name == "floor")
        return FloorFrame();
    if (name == "lines" || name == "many_lines")
        return LinesFrame(name == "lines" ? kLines : kManyLines);
    if (name == "smooth_lines")
        return SmoothLinesFrame();
    if (name == "allocations_per_line")
        return AllocationsPerLine();
    if (name == "polylines_immediate" || name == "polylines_by_handle")
        return PolylinesHostTime(name == "polylines_by_handle");
    if (name == "ns_per_line_or_strip")
        return LinesAndStripsNanoseconds();
    if (name == "allocations_per_line_or_strip")
        return AllocationsPerLineOrStrip();
    if (name == "draws_for_1000_lines" || name == "draws_for_1000_screen_lines")
        return DrawsPerFrame(name == "draws_for_1000_screen_lines");
    // Two independent choices are read from the name: its end picks screen coordinates, its start
    // picks which of the two counters to return.
    if (name.starts_with("scope_opens_for_1000") || name.starts_with("scope_closes_for_1000"))
        return FrameScopeChanges(name.ends_with("_screen_lines"), name.starts_with("scope_opens"));
    if (name == "shells")
        return ShellsFrame();
    if (name == "shells_floor")
        return ShellsFloorFrame();
    if (name == "shells_redraw_upload_bytes")
        return ShellsRedrawUploadBytes();
    if (name == "allocations_per_shell")
        return ShellAllocations();
    if (name == "allocations_per_3d_strip" || name == "allocations_per_render_buffer" ||
        name == "allocations_per_point_cloud")
        return Allocations3D(name);
    // Names that start with "ns_per_pattern_strip" may carry a further ending; the plain strip
    // must match exactly.
    if (name.starts_with("ns_per_pattern_strip") || name == "ns_per_plain_strip")
        return StripNanoseconds(name != "ns_per_plain_strip");
    if (name == "allocations_per_pattern_strip")
        return PatternStripAllocations();
    if (name == "draws_for_1000_pattern_strips")
        return PatternStripDraws();
    if (name.starts_with("dedicated_"))
        return DedicatedRedraw(name);
    if (name == "light_instances_after_first_frame")
        return LightInstancesAfterFirstFrame();
    // "consolidated_strips_draws" becomes Strips(true, true), and "strips" alone Strips(false,
    // false). The line strips' names do not begin with either prefix tested here, so the order of
    // the two tests is free.
    if (name.starts_with("strips") || name.starts_with("consolidated_strips"))
        return Strips(name.starts_with("consolidated"), name.ends_with("_draws"));
    if (name.starts_with("line_strips") || name.starts_with("consolidated_line_strips"))
        return LineStrips(name.starts_with("consolidated"), name.ends_with("_draws"));
    if (name.starts_with("steady_"))
        return SteadyFrame(name);
    if (name.starts_with("engine_line_"))
        return EngineLineWork(name);
    if (name == "ns_per_stored_distance_glyph")
        return StoredDistanceGlyphNanoseconds();
    if (name == "allocations_per_stored_distance_glyph")
        return AllocationsPerStoredDistanceGlyph();
    if (name == "ns_per_hq_glyph")
        return HQGlyphNanoseconds();
    if (name == "image_frame")
        return ImageFrame();
    if (name == "image_upload_textures")
        return ImageUploadTextures();
    if (name == "allocations_per_image")
        return AllocationsPerImage();
    if (name == "lit_scene" || name == "shadowed_scene")
        return ShadowSceneFrame(name == "shadowed_scene");

    ZT_Rendition pen = m_view.Pen(kLineColor);
    // One pen serves the line, arc and triangle figures; only the line figures set a weight, 1 or
    // 5.
    if (name == "ns_per_line" || name == "ns_per_wide_line") {
        pen.set_line_weight(name == "ns_per_line" ? 1 : 5);
        return NanosecondsPerPrimitive(
            [&](const Segment& at) { m_view.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, at.ends); });
    }
    if (name == "ns_per_arc") {
        return NanosecondsPerPrimitive([&](const Segment& at) {
            m_view.Draw(ZT_Actions::EllipticalArcDC, pen, at.ends[0], {10, 10}, 0.5, 2.5, 0.0, nullptr);
        });
    }
    if (name == "ns_per_triangle") {
        return NanosecondsPerPrimitive([&](const Segment& at) {
            // Half of the segment's box: its start, the corner at the end's x and the start's y,
            // and its end.
            const ZT_Point corners[] = {at.ends[0], {at.ends[1].x, at.ends[0].y}, at.ends[1]};
            m_view.Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 3, corners);
        });
    }
    throw std::runtime_error("nothing is measured as " + std::string(name));
}

// Draws one whole picture and gives back its pixels. The two devices are read at different
// moments: the 2D one before the picture ends, the 3D one after. Callers that time a call to Frame
// therefore time the read-back as well.
Host::Picture Measurements::Frame(const std::function<void()>& draw) {
    m_view.BeginPicture(kBackground);
    draw();
    Host::Picture picture;
    if (m_device3D) {
        // The 3D device is read from its colour target once the picture has ended.
        m_view.Device().end_picture_all();
        const QRN::Devices::FrameData* frame = m_view.Get(Options::GetCurrentFrameData)(&m_view.Device());
        if (!frame)
            throw std::runtime_error("the driver gave no frame");
        // The rows are taken as packed, four bytes to a pixel with no padding between them.
        picture = Host::Picture::FromRgba(frame->bytes.data(), frame->width, frame->height, frame->width * 4);
    } else {
        picture = m_view.ReadPicture();
        m_view.Device().end_picture_all();
    }
    // Keeps a driver that draws nothing from earning a good time. The search stops at the first
    // pixel that differs; a picture without pixels also counts as empty and throws.
    if (std::ranges::all_of(picture.Pixels(), [](uint32_t pixel) { return pixel == kBackground; }))
        throw std::runtime_error("the driver drew nothing");
    return picture;
}

// The count must not exceed the number of segments, since first() does not check it.
void Measurements::DrawSegments(size_t count) {
    const ZT_Rendition pen = m_view.Pen(kLineColor);
    for (const Segment& segment : std::span(m_segments).first(count))
        m_view.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, segment.ends);
}

// Times the whole frame on the host: opening the picture, submitting, ending it and reading it
// back.
double Measurements::LinesFrame(size_t count) {
    const Stopwatch stopwatch;
    Frame([&] { DrawSegments(count); });
    return stopwatch.Milliseconds();
}

double Measurements::SmoothLinesFrame() {
    // The pen is ready before the stopwatch starts, so that its set-up is not part of the time.
    ZT_Rendition pen = m_view.Pen(kLineColor);
    pen.set_anti_aliasing(true);
    const Stopwatch stopwatch;
    Frame([&] {
        for (const Segment& segment : std::span(m_segments).first(kLines))
            m_view.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, segment.ends);
    });
    return stopwatch.Milliseconds();
}

// Times the reference renderer on the same lines that LinesFrame draws, as a lower bound to
// compare with. The first call also draws both pictures and throws if more than kTargetSize pixels
// differ beyond the tolerance of 8, so a floor that drew something else is not reported.
double Measurements::FloorFrame() {
    if (!m_floor) {
        m_floor.emplace(std::span(m_segments).first(kLines));
        // Rounding may differ, and with it a few pixels at the very edge of a quad.
        if (Host::CountDifferences(m_floor->Frame(), Frame([&] { DrawSegments(kLines); }), 8) > kTargetSize)
            throw std::runtime_error("the floor and the driver draw different pictures");
    }
    // Starts after the check above, so the first call and later ones time the same work.
    const Stopwatch stopwatch;
    m_floor->Frame();
    return stopwatch.Milliseconds();
}

// Counts over a whole frame, so allocations made once a frame are shared out over the lines: 50 of
// them add 0.0005 to the figure.
double Measurements::AllocationsPerLine() {
    // One counter is shared by the allocation figures and made by whichever comes first. It has to
    // exist before the first reading.
    if (!m_allocations)
        m_allocations.emplace(m_module.Library().Handle());
    const uint64_t before = m_allocations->Count();
    LinesFrame(kLines);
    return static_cast<double>(m_allocations->Count() - before) / kLines;
}

double Measurements::MemoryGrowth(const std::function<void()>& frame) {
    const auto residentAfter = [&](int frames) {
        for (int i = 0; i < frames; ++i)
            frame();
        return ResidentBytes();
    };
    // Held in a variable of its own so that the 100 frames surely run before the 900; within one
    // division the order of the two calls would be open.
    const double atFrame100 = residentAfter(100);
    return residentAfter(900) / atFrame100;
}

double Measurements::ModelMemoryGrowth() {
    // The scene's own size, so that the camera fits the part under its marks, and its own preparation: the key light's
    // shadow map rendered and handed, and the draw-order byte that the scene sets for its sheet alone.
    Host::View view(m_module, {.width = Demo::kSceneWidth,
                               .height = Demo::kSceneHeight,
                               .level = Host::Level::Advanced,
                               .virtualDevice = m_api,
                               .device3D = true});
    // The scene's name must exist, as the result is used without a test for null.
    const Demo::Scene& model = *Demo::FindScene("model");
    // Done once, before the frames, so that its cost falls outside the growth.
    model.prepare(view);
    return MemoryGrowth([&] {
        // Draws on the local view and so does not pass through Frame: nothing is read back here or
        // checked for being empty.
        Demo::BeginAndDraw(model, view);
        view.EndPicture();
    });
}

// Gives the host's time to submit one primitive, in nanoseconds. Only what HostTime reports inside
// the frame counts, not the opening, ending or reading of the picture. The submit callback gets
// the first 20'000 segments in turn.
template <class Submit>
double Measurements::NanosecondsPerPrimitive(Submit submit) {
    constexpr size_t kCount = 20'000;
    constexpr size_t kBatch = 4000;
    double milliseconds = 0;
    Frame([&] { milliseconds = HostTime(kCount, kBatch, [&](size_t i) { submit(m_segments[i]); }); });
    // Milliseconds to nanoseconds, then shared out: 10 ms for 20'000 primitives is 500 ns for one.
    return milliseconds * 1e6 / kCount;
}

// Stores the zigzags with the driver and keeps the same points in m_polylines for direct drawing.
// The modes set here stay on for m_view, so figures taken afterwards run under them.
void Measurements::RetainPolylines() {
    m_view.Get(Options::SetOITEnabled)(false);
    m_view.Establish();
    m_view.Get(Options::Enable2DRetainMode)(true);
    Graphics::RetainModeInterface& retained = m_view.Get(Options::RetainMode);
    // Both rectangles are equal, so logical and window coordinates agree and the retained lines
    // fall where the direct ones do.
    retained.UpdateLogicalCoordinates({0, kTargetSize, 0, kTargetSize}, {0, kTargetSize, 0, kTargetSize});

    ZT_Rendition pen = m_view.Pen(kLineColor);
    pen.set_integer_coordinates(true);
    Frame([&] {
        m_view.BeginLongTermData();
        for (const Segment& at : std::span(m_segments).first(kPolylines)) {
            std::vector<Graphics::RMPoint> zigzag;
            for (int i = 0; i < static_cast<int>(kPolylinePoints); ++i) {
                // Point i lies 2 * i to the right of the segment's start, and odd points are 3
                // further in y: point 5 is at (x + 10, y + 3). The casts drop the start's
                // fraction, as the retained points are integers.
                zigzag.push_back({static_cast<int>(at.ends[0].x) + 2 * i, static_cast<int>(at.ends[0].y) + i % 2 * 3});
                // Copied from the integer point, not from the segment, so both ways of drawing use
                // identical coordinates.
                m_polylines.push_back({zigzag.back().x, zigzag.back().y});
            }
            // Handle i belongs to the points from i * kPolylinePoints on. A list of handles that
            // is not empty also marks the set-up as done.
            m_handles.push_back(retained.AddPolyline(pen, kPolylinePoints, zigzag.data()));
        }
        m_view.EndLongTermData();
    });
}

// Returns the host's time in milliseconds to submit all 10'000 polylines, either by handle or
// point by point. The set-up runs for both ways, so they are compared under the same modes.
double Measurements::PolylinesHostTime(bool byHandle) {
    constexpr size_t kBatch = 100;
    if (m_handles.empty())
        RetainPolylines();

    Graphics::RetainModeInterface& retained = m_view.Get(Options::RetainMode);
    ZT_Rendition pen = m_view.Pen(kLineColor);
    pen.set_integer_coordinates(true);
    const auto queue = [&](size_t i) {
        // A refused handle throws, since a polyline that is skipped would make the way by handle
        // look faster.
        if (!retained.DrawHandle(m_handles[i], pen))
            throw std::runtime_error("a polyline was not retained");
    };
    const auto submit = [&](size_t i) {
        m_view.Draw(ZT_Actions::Polyline<ZT_Space::k2DI>, pen, kPolylinePoints, &m_polylines[i * kPolylinePoints]);
    };

    double milliseconds = 0;
    Frame([&] {
        m_view.BeginLongTermData();
        milliseconds = byHandle ? HostTime(kPolylines, kBatch, queue) : HostTime(kPolylines, kBatch, submit);
        m_view.EndLongTermData();
    });
    return milliseconds;
}

// Draws the segment's box as a strip of two triangles. The corners go across and then down; with
// the last two swapped the triangles would overlap and leave part of the box empty.
void Measurements::DrawQuad(const Segment& at, const ZT_Rendition& pen) {
    const ZT_Point corners[] = {at.ends[0], {at.ends[1].x, at.ends[0].y}, {at.ends[0].x, at.ends[1].y}, at.ends[1]};
    m_view.Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, corners);
}

/// The first `kLines` of the segments as lines, the next `kStrips` as the quads that they span.
void Measurements::DrawLineOrStrip(size_t i, const ZT_Rendition& pen) {
    const Segment& at = m_segments[i];
    // The index decides the kind, so one counter from 0 to kLines + kStrips - 1 walks through the
    // lines and then the strips.
    if (i < kLines) {
        m_view.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, at.ends);
        return;
    }
    DrawQuad(at, pen);
}

// Both cases draw the same quads with the same code, so their difference is the cost of the
// stipple.
double Measurements::StripNanoseconds(bool stippled) {
    const ZT_Rendition pen = stippled ? StipplePen(m_view, kLineColor, kShellColor) : m_view.Pen(kLineColor);
    return NanosecondsPerPrimitive([&](const Segment& at) { DrawQuad(at, pen); });
}

double Measurements::PatternStripAllocations() {
    if (!m_allocations)
        m_allocations.emplace(m_module.Library().Handle());
    // Two patterns by turns, each kept from the first frame on.
    const ZT_Rendition pens[] = {StipplePen(m_view, kLineColor, kShellColor), StipplePen(m_view, kShellColor, 0)};
    const auto frame = [&] {
        Frame([&] {
            for (size_t i = 0; i < kPatternStrips; ++i)
                DrawQuad(m_segments[i], pens[i % 2]);
        });
    };
    // This frame is not counted: it lets the driver make what it keeps for the two patterns, so
    // the second shows the cost of a repeat.
    frame();
    const uint64_t before = m_allocations->Count();
    frame();
    return static_cast<double>(m_allocations->Count() - before) / double(kPatternStrips);
}

// Counts the draws that 1'000 stippled quads take. The counter must suit the path in use, since
// the engine's hook and the module's export count different draws.
double Measurements::PatternStripDraws() {
    if (!m_device3D)
        throw std::runtime_error("only the 3D device draws the host's stipple as a pattern texture");
    // The engine path's draws reach the application's "Draw Begin"; the 2D pipeline's are counted by the module.
    const auto draws = [&] { return m_enginePath ? g_engineDraws : PipelineDrawsIssued(m_module.Library().Handle()); };
    const ZT_Rendition pen = StipplePen(m_view, kLineColor, kShellColor);
    uint64_t before = 0;
    uint64_t after = 0;
    Frame([&] {
        // Sends out what is already pending, the window's fill among it, before the first reading.
        m_view.Device().flush(false);
        before = draws();
        for (const Segment& segment : std::span(m_segments).first(kOrderedLines))
            DrawQuad(segment, pen);
        // Sends out the strips that are still batched; without it their draws could come after the
        // second reading and be missed.
        m_view.Device().flush(false);
        after = draws();
    });
    return static_cast<double>(after - before);
}

// An average over 100'000 lines followed by 10'000 strips in one frame, so ten of eleven
// primitives are lines.
double Measurements::LinesAndStripsNanoseconds() {
    constexpr size_t kBatch = 4000;
    const ZT_Rendition pen = m_view.Pen(kLineColor);
    double milliseconds = 0;
    Frame([&] { milliseconds = HostTime(kLines + kStrips, kBatch, [&](size_t i) { DrawLineOrStrip(i, pen); }); });
    return milliseconds * 1e6 / double(kLines + kStrips);
}

// No frame goes ahead of the counted one, so allocations that the driver makes at a first use are
// part of the figure.
double Measurements::AllocationsPerLineOrStrip() {
    if (!m_allocations)
        m_allocations.emplace(m_module.Library().Handle());
    const uint64_t before = m_allocations->Count();
    const ZT_Rendition pen = m_view.Pen(kLineColor);
    Frame([&] {
        for (size_t i = 0; i < kLines + kStrips; ++i)
            DrawLineOrStrip(i, pen);
    });
    return static_cast<double>(m_allocations->Count() - before) / double(kLines + kStrips);
}

// Counts engine draws for 1'000 lines, in screen or device coordinates. The second reading comes
// after Frame has ended the picture, so lines still batched when the callback returns are counted
// too.
double Measurements::DrawsPerFrame(bool screenMode) {
    if (!m_device3D)
        throw std::runtime_error("only the 3D device draws through the engine");
    ZT_Rendition pen = m_view.Pen(kLineColor);
    pen.set_integer_coordinates(screenMode);
    uint64_t before = 0;
    Frame([&] {
        // The window's fill is drawn first, so that only the lines' draws are counted.
        m_view.Device().flush(false);
        before = g_engineDraws;
        for (const Segment& segment : std::span(m_segments).first(kOrderedLines))
            m_view.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, segment.ends);
    });
    return static_cast<double>(g_engineDraws - before);
}

double Measurements::FrameScopeChanges(bool screenMode, bool opens) {
    if (!m_device3D)
        throw std::runtime_error("only the 3D device draws through the engine");
    ZT_Rendition pen = m_view.Pen(kLineColor);
    pen.set_integer_coordinates(screenMode);
    // A reference, not a copy, so the reading after the frame sees the counter's new value.
    std::atomic<uint64_t>& count = opens ? g_scopeOpens : g_scopeCloses;
    // The listener is installed for this one frame and removed after it. The counts cover the
    // whole frame, including its opening and end.
    QRN::Diagnostics::SetListener(CountFrameScope);
    const uint64_t before = count;
    Frame([&] {
        for (const Segment& segment : std::span(m_segments).first(kOrderedLines))
            m_view.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, segment.ends);
    });
    QRN::Diagnostics::SetListener({});
    return static_cast<double>(count - before);
}

// Makes the rendition, camera and shells that the 3D figures share. It can be called again at no
// cost, and must run before anything that reads m_model or m_shells.
void Measurements::MakeShells() {
    if (!m_device3D)
        throw std::runtime_error("only the 3D device draws shells");
    if (!m_shells.empty())
        return;
    ZT_Rendition& model = m_model.emplace(m_view.Device());
    model.set_window_rectangle(m_view.Bounds());
    model.set_view_rectangle(m_view.Bounds());
    model.set_window_sub_rectangle(m_view.Bounds());
    // World units are pixels: the camera looks straight down on the target's square.
    constexpr double kCentre = kTargetSize / 2.0;
    model.set_camera(ZT_Camera({.position = {kCentre, kCentre, 500},
                                .target = {kCentre, kCentre, 0},
                                .field_width = kTargetSize,
                                .field_height = kTargetSize,
                                .projection = 1},
                               ZT_Precision::Single));
    // A single light here; the figures that need more or none change a copy and leave m_model as
    // it is.
    model.set_light_list(ZT_Light_List({ZT_Light::distant({1, 1, 1}, {-1, 1, -1})}));
    model.set_color(ZT_RGB32::from_argb(kShellColor));

    m_shells = Domes(std::span(m_segments).first(kShells), kShellColumns, kShellRows);
}

// Adds the larger shells and a copy of the model under nine lights. MakeShells has to come first,
// because m_model is dereferenced for the copy.
void Measurements::MakeLargeShells() {
    MakeShells();
    if (!m_largeShells.empty())
        return;
    m_largeShells = Domes(std::span(m_segments).first(kLargeShells), kLargeShellColumns, kLargeShellRows);
    std::vector<ZT_Light> lights;
    // The lights' z runs from -1 to -9, so no two share a direction, while their colour is the
    // same.
    for (int i = 0; i < kManyLights; ++i)
        lights.push_back(ZT_Light::distant({0.1, 0.1, 0.1}, {-1, 1, -1.0 - i}));
    m_manyLights.emplace(*m_model).set_light_list(ZT_Light_List(lights));
}

// Relies on MakeShells having run; with no shells it would draw nothing and Frame would throw.
void Measurements::DrawShells(const ZT_Rendition& rendition) {
    for (const ZT_Shell& shell : m_shells)
        m_view.Device().draw(ZT_Actions::Shell3D, rendition, shell);
}

// Kept apart from m_model, so per-pixel shading does not reach the upload and allocation figures,
// which draw with m_model itself.
const ZT_Rendition& Measurements::PerPixelModel() {
    MakeShells();
    if (!m_perPixelModel)
        m_perPixelModel.emplace(*m_model).set_shading_mode(ZT_Shading_Mode::PerPixel);
    return *m_perPixelModel;
}

double Measurements::ShellsFrame() {
    // Fetched before the stopwatch starts, as the first call may have to make 10'000 shells.
    const ZT_Rendition& rendition = PerPixelModel();
    const Stopwatch stopwatch;
    Frame([&] { DrawShells(rendition); });
    return stopwatch.Milliseconds();
}

// The reference for ShellsFrame: the same shells joined into one vertex list and one index list.
// The first call builds it and throws if its picture and the driver's differ in too many pixels.
double Measurements::ShellsFloorFrame() {
    MakeShells();
    if (!m_shellFloor) {
        std::vector<ShellVertex> vertices;
        std::vector<uint32_t> indices;
        for (const ZT_Shell& shell : m_shells) {
            // A shell's corners count from its own first point, so this offset moves them into the
            // joined list.
            const auto first = static_cast<uint32_t>(vertices.size());
            const std::span<const ZT_Point> points = shell->points();
            const std::span<const ZT_Vector> normals = shell->vertex_normals();
            for (size_t i = 0; i < points.size(); ++i)
                vertices.push_back({points[i].x, points[i].y, points[i].z, normals[i].x, normals[i].y, normals[i].z});
            // Every run is a strip of four corners: two triangles.
            const std::span<const int32_t> corners = shell->connectivity();
            // Turns each strip of four into two triangles that wind the same way. With first =
            // 1000 and a run of 0, 1, 5, 6 the indices are 1000, 1001, 1005 and 1005, 1001, 1006.
            for (size_t face = 0; face + 3 < corners.size(); face += 4) {
                for (const size_t corner : {0, 1, 2, 2, 1, 3})
                    indices.push_back(first + static_cast<uint32_t>(corners[face + corner]));
            }
        }
        m_shellFloor.emplace(vertices, indices);
        // The same picture: the shells' rendition has a colour and no surface, so their material has no ambient or
        // specular colour, and lit at every pixel they take the diffuse part alone, as the floor does. Their shades
        // may differ by a level from the order of the arithmetic, and a few pixels along their edges.
        const Host::Picture floor = m_shellFloor->Frame();
        const Host::Picture driver = Frame([&] { DrawShells(PerPixelModel()); });
        if (Host::CountDifferences(floor, driver, 1) > kTargetSize)
            throw std::runtime_error("the floor and the driver draw different pictures");
    }
    const Stopwatch stopwatch;
    m_shellFloor->Frame();
    return stopwatch.Milliseconds();
}

double Measurements::ShellsRedrawUploadBytes() {
    MakeShells();
    const HMODULE module = m_module.Library().Handle();
    // Enough frames for every copy that the driver keeps to have been made.
    for (int frame = 0; frame < 4; ++frame)
        Frame([&] { DrawShells(*m_model); });
    // Read after the repeated frames, so the difference is what a redraw of unchanged shells still
    // uploads, together with the frame's own uploads.
    const uint64_t before = ReadEngineWork(module).uploadedBytes;
    Frame([&] { DrawShells(*m_model); });
    return static_cast<double>(ReadEngineWork(module).uploadedBytes - before);
}

// Counts one frame without any ahead of it, so the result depends on whether the shells were drawn
// before.
double Measurements::ShellAllocations() {
    MakeShells();
    if (!m_allocations)
        m_allocations.emplace(m_module.Library().Handle());
    const uint64_t before = m_allocations->Count();
    Frame([&] { DrawShells(*m_model); });
    return static_cast<double>(m_allocations->Count() - before) / kShells;
}

// Makes both sets together, so testing the buffers alone is enough to tell that the clouds exist
// as well.
void Measurements::MakeRenderBuffersAndClouds() {
    if (!m_renderBuffers.empty())
        return;
    // A quad of two triangles with normals at the start of each segment, as a host hands the driver a mesh of its own.
    for (const Segment& at : std::span(m_segments).first(kRenderBuffers)) {
        const float x = at.ends[0].x, y = at.ends[0].y;
        // Seven floats to a vertex: position, normal and colour. The colour's 32 bits are carried
        // unchanged in a float's place, not converted to a number.
        std::vector<float> floats;
        for (const auto& [dx, dy] : {std::pair{0.f, 0.f}, {6.f, 0.f}, {0.f, 6.f}, {6.f, 6.f}})
            floats.insert(floats.end(), {x + dx, y + dy, 0, 0, 0, 1, std::bit_cast<float>(kLineColor)});
        auto* data = new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Triangles,
                                              ZT_Render_Buffer_Flag::Normal | ZT_Render_Buffer_Flag::Color,
                                              std::move(floats), std::vector<uint32_t>{0, 1, 2, 2, 1, 3});
        // Seen from either side: the quad's corners run clockwise in the window.
        data->set_no_culling(true);
        m_renderBuffers.emplace_back(data);
    }
    // Clouds of a scan each about the segments' starts, coloured by their points, and every other one by a gradient
    // of their intensities, whose texels each draw fills again.
    for (size_t cloud = 0; cloud < kPointClouds; ++cloud) {
        QRN::Devices::IPointCloudModule::Scan scan;
        for (int i = 0; i < kCloudPoints; ++i) {
            const ZT_Point& at = m_segments[cloud * kCloudPoints + size_t(i)].ends[0];
            scan.points.push_back({at.x, at.y, 0, kLineColor});
        }
        ZT_Point_Cloud& made = m_pointClouds.emplace_back();
        ZT_Point_Cloud_Data& data = made.Detach();
        data.scans = {QRN::Devices::Testing::RegisterScan(scan), 0};
        data.settings.point_size = {2, 1, 8};
        // Odd clouds take the gradient, so 100 of the 200 go each way.
        if (cloud % 2 == 1) {
            data.settings.color_mode = kGradientColorMode;
            data.settings.gradient = {{0, 0, 1, 1}, {0, 1, 0, 1}, {1, 0, 0, 1}};
        }
    }
}

// Picks the objects to draw, warms up with two frames and counts the allocations of a third,
// shared out over the objects. A figure that is neither of the two names tested is taken as point
// clouds, so the caller must pass a known name.
double Measurements::Allocations3D(std::string_view figure) {
    MakeShells();
    MakeRenderBuffersAndClouds();
    if (!m_allocations)
        m_allocations.emplace(m_module.Library().Handle());
    ZT_Device_Data* device = &m_view.Device();
    std::function<void()> drawAll;
    size_t count = 0;
    if (figure == "allocations_per_3d_strip") {
        // The triangle strips and the line strips of the consolidation figures, drawn without the brackets.
        Strips(false, false);
        // Called, like Strips above, to build the lists; the frame that each draws is not measured
        // here.
        LineStrips(false, false);
        // 1'000 triangle strips and 10'000 line strips, so the result is an average over 11'000
        // draws.
        count = m_strips.size() + m_lineStrips.size();
        drawAll = [&] {
            for (size_t i = 0; i < m_strips.size(); ++i)
                device->draw(ZT_Actions::Tristrip3D, m_stripViews[i], m_strips[i]);
            for (size_t i = 0; i < m_lineStrips.size(); ++i)
                device->draw(ZT_Actions::Linestrip3D, m_lineStripViews[i], m_lineStrips[i]);
        };
    } else if (figure == "allocations_per_render_buffer") {
        const auto draw = m_view.Get(Options::DrawRenderBuffer);
        count = m_renderBuffers.size();
        // Unlit: the quads take their vertices' colours.
        ZT_Rendition unlit = *m_model;
        unlit.set_light_list(ZT_Light_List());
        // draw and unlit are captured by value because they belong to this branch and are gone
        // when drawAll runs. The device belongs to the method, so a reference to it is enough.
        drawAll = [&, draw, unlit] {
            for (const ZT_RenderBuffer& buffer : m_renderBuffers) {
                if (!draw(device, unlit, buffer))
                    throw std::runtime_error("the driver left a render buffer to the host");
            }
        };
    } else {
        const auto draw = m_view.Get(Options::DrawPointCloud);
        count = m_pointClouds.size();
        // As above, draw must be copied into the callback, since it ends with this branch.
        drawAll = [&, draw] {
            for (const ZT_Point_Cloud& cloud : m_pointClouds)
                draw(device, *m_model, cloud, 0);
        };
    }
    // The first frames make what every later one reuses.
    for (int frame = 0; frame < 2; ++frame)
        Frame(drawAll);
    const uint64_t before = m_allocations->Count();
    Frame(drawAll);
    return static_cast<double>(m_allocations->Count() - before) / double(count);
}

// Measures redrawing shells that already have buffers of their own. After the frames that bring
// this about, one frame is logged without the shells and one with them, and the figure comes from
// the two.
double Measurements::DedicatedRedraw(std::string_view figure) {
    MakeLargeShells();
    const HMODULE module = m_module.Library().Handle();
    const auto drawShells = [&] {
        for (const ZT_Shell& shell : m_largeShells)
            m_view.Device().draw(ZT_Actions::Shell3D, *m_manyLights, shell);
    };
    for (int frame = 0; frame < kDrawsBeforeDedicated; ++frame)
        Frame(drawShells);

    struct Work {
        size_t maps = 0;
        uint64_t bytes = 0;
        uint64_t submits = 0;
    };
    // One line in each frame, so that neither is empty; what the shells add is the difference of the two.
    const auto logged = [&](bool withShells) {
        // Work done in the frame is gathered here: uploads over the whole frame, draws only
        // between the two flushes.
        Work work;
        const uint64_t bytesBefore = ReadEngineWork(module).uploadedBytes;
        QRN::Diagnostics::LogDraws(true);
        Frame([&] {
            DrawSegments(1);
            // Puts the single line's draw before the reading, so submits holds the shells' draws
            // alone.
            m_view.Device().flush(false);
            const uint64_t drawsBefore = g_engineDraws;
            if (withShells)
                drawShells();
            // Brings out draws that are still pending, so that they fall before the second
            // reading.
            m_view.Device().flush(false);
            work.submits = g_engineDraws - drawsBefore;
        });
        // The log is read while logging is still on, before the call that turns it off.
        work.maps = BufferMaps(QRN::Diagnostics::DrawLog());
        QRN::Diagnostics::LogDraws(false);
        work.bytes = ReadEngineWork(module).uploadedBytes - bytesBefore;
        return work;
    };
    const Work base = logged(false);
    const Work shells = logged(true);
    // Converted before subtracting, so a base larger than the shells' frame gives a negative
    // figure and not a huge unsigned one.
    if (figure == "dedicated_maps")
        return static_cast<double>(shells.maps) - static_cast<double>(base.maps);
    if (figure == "dedicated_upload_bytes")
        return static_cast<double>(shells.bytes) - static_cast<double>(base.bytes);
    // The base is not subtracted, as the flush already keeps the line out. 1'000 shells in two
    // passes make 2'000, so 2'000 submits give 1.0.
    if (figure == "dedicated_submits_per_pass")
        return static_cast<double>(shells.submits) / double(kLargeShells * kManyLightPasses);
    throw std::runtime_error("nothing is measured as " + std::string(figure));
}

// Counts light instances made in the second and third frames. Zero means that the pool served them
// from what the first frame made.
double Measurements::LightInstancesAfterFirstFrame() {
    MakeShells();
    const HMODULE module = m_module.Library().Handle();
    // Two lights in one rendition and three in the other, of differing kinds, so neighbouring
    // shells never share a light list.
    ZT_Rendition lit[2] = {*m_model, *m_model};
    lit[0].set_light_list(ZT_Light_List(
        {ZT_Light::distant({0.6, 0.6, 0.6}, {-1, 1, -1}), ZT_Light::point({0.4, 0.4, 0.4}, {500, 500, 100})}));
    lit[1].set_light_list(
        ZT_Light_List({ZT_Light::distant({0.5, 0.5, 0.5}, {1, 1, -1}), ZT_Light::distant({0.3, 0.3, 0.3}, {0, -1, -1}),
                       ZT_Light::spot({0.2, 0.2, 0.2}, {500, 500, 300}, {0, 0, -1}, 0.3, 0.5)}));
    // Every shell changes the lights: the pool's free lists take back what the previous one had.
    const auto frame = [&] {
        Frame([&] {
            for (size_t i = 0; i < kLightShells; ++i)
                m_view.Device().draw(ZT_Actions::Shell3D, lit[i % 2], m_shells[i]);
        });
    };
    frame();
    const uint64_t before = LightInstancesMade(module);
    frame();
    frame();
    return static_cast<double>(LightInstancesMade(module) - before);
}

// A copy of the model without lights, in the line colour, moved to the segment's start. The
// translation stands in the matrix's last row, so the strips themselves are built from the origin.
// MakeShells must have run.
ZT_Rendition Measurements::PlacedStripView(const Segment& at) const {
    // As a host places the instances of a part: the same values, each under a matrix of its own.
    ZT_Rendition view = *m_model;
    view.set_color(ZT_RGB32::from_argb(kLineColor));
    view.set_light_list(ZT_Light_List());
    view.set_modelling_matrix(ZT_Matrix(
        ZT_Matrix_Elements<double>{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {at.ends[0].x, at.ends[0].y, 0, 1}}},
        ZT_Precision::Single));
    return view;
}

// Draws one frame and returns either its engine draws or its time in milliseconds. Both come from
// the same frame, with or without the consolidation brackets, so the variants compare directly.
template <class DrawAll>
double Measurements::StripFrame(bool consolidated, bool draws, const DrawAll& drawAll) {
    uint64_t drawsBefore = 0;
    const Stopwatch stopwatch;
    Frame([&] {
        // Sends out the window's fill before the count starts and before any bracket opens.
        m_view.Device().flush(false);
        drawsBefore = g_engineDraws;
        if (consolidated)
            m_view.Get(Options::BeginConsolidation)(&m_view.Device());
        drawAll();
        if (consolidated)
            m_view.Get(Options::EndConsolidation)(&m_view.Device());
        // Comes after the bracket has closed, so draws held back until then are counted.
        m_view.Device().flush(false);
    });
    return draws ? static_cast<double>(g_engineDraws - drawsBefore) : stopwatch.Milliseconds();
}

// Builds the strips at the first call and draws them all each time. Strip i and view i belong
// together, so the two lists must grow in step.
double Measurements::Strips(bool consolidated, bool draws) {
    MakeShells();
    if (m_strips.empty()) {
        for (const Segment& at : std::span(m_segments).first(kConsolidatedStrips)) {
            const float width = at.ends[1].x - at.ends[0].x, height = at.ends[1].y - at.ends[0].y;
            ZT_Tristrip& strip = m_strips.emplace_back(
                std::vector<ZT_Point>{{0, 0, 0}, {width, 0, 0}, {0, height, 0}, {width, height, 0}});
            strip.Detach().set_connectivity(std::vector<int32_t>{0, 1, 2, 0, ~3, ~1});
            m_stripViews.push_back(PlacedStripView(at));
        }
    }
    return StripFrame(consolidated, draws, [&] {
        for (size_t i = 0; i < m_strips.size(); ++i)
            m_view.Device().draw(ZT_Actions::Tristrip3D, m_stripViews[i], m_strips[i]);
    });
}

double Measurements::LineStrips(bool consolidated, bool draws) {
    MakeShells();
    if (m_lineStrips.empty()) {
        for (const Segment& at : std::span(m_segments).first(kConsolidatedLineStrips)) {
            // A zigzag across the segment's box.
            const float width = at.ends[1].x - at.ends[0].x, height = at.ends[1].y - at.ends[0].y;
            std::vector<ZT_Point> points;
            // Eight points spread over the width in sevenths, even ones at 0 and odd ones at the
            // full height: point 3 lies at 3/7 of the width and at the height.
            for (int i = 0; i < kLineStripPoints; ++i)
                points.push_back({width * float(i) / float(kLineStripPoints - 1), i % 2 == 0 ? 0 : height, 0});
            m_lineStrips.emplace_back(points);
            m_lineStripViews.push_back(PlacedStripView(at));
        }
    }
    return StripFrame(consolidated, draws, [&] {
        for (size_t i = 0; i < m_lineStrips.size(); ++i)
            m_view.Device().draw(ZT_Actions::Linestrip3D, m_lineStripViews[i], m_lineStrips[i]);
    });
}

// Takes all its readings in one frame of 10'000 lines and then returns the one asked for. It draws
// no frame ahead of its own, so the steadiness comes from frames drawn earlier.
double Measurements::SteadyFrame(std::string_view figure) {
    if (!m_enginePath)
        throw std::runtime_error("only the engine path draws through materials");
    const HMODULE module = m_module.Library().Handle();
    if (!m_allocations)
        m_allocations.emplace(module);
    const EngineWork frameStart = ReadEngineWork(module);
    EngineWork linesStart;
    uint64_t drawsBefore = 0;
    uint64_t allocationsBefore = 0;
    uint64_t allocationsAfter = 0;
    Frame([&] {
        // The window's fill is drawn first, so that only the lines' batches are counted.
        m_view.Device().flush(false);
        // A second starting point, after the fill: the figures per batch count from here, while
        // the prepare waits count from before the picture opened.
        linesStart = ReadEngineWork(module);
        drawsBefore = g_engineDraws;
        allocationsBefore = m_allocations->Count();
        DrawSegments(kSteadyLines);
        m_view.Device().flush(false);
        // Read inside the frame, right after the flush, so allocations made in ending and reading
        // the picture are left out.
        allocationsAfter = m_allocations->Count();
    });
    // Taken after the frame, as is the count of draws below, so engine work done in ending the
    // picture is included.
    const EngineWork end = ReadEngineWork(module);
    const auto batches = static_cast<double>(g_engineDraws - drawsBefore);
    // Protects the divisions below, and reports a path whose lines never reached the "Draw Begin"
    // hook.
    if (batches == 0)
        throw std::runtime_error("the lines were drawn in no batch");
    if (figure == "steady_key_computations_per_batch")
        return static_cast<double>(end.keyComputations - linesStart.keyComputations) / batches;
    if (figure == "steady_parameter_tasks_per_batch")
        return static_cast<double>(end.parameterTasks - linesStart.parameterTasks) / batches;
    if (figure == "steady_prepare_waits_per_frame")
        return static_cast<double>(end.prepareWaits - frameStart.prepareWaits);
    if (figure == "steady_batches")
        return batches;
    if (figure == "steady_allocations_per_line")
        return static_cast<double>(allocationsAfter - allocationsBefore) / kSteadyLines;
    throw std::runtime_error("nothing is measured as " + std::string(figure));
}

}  // namespace Brivant::Bench
