#pragma once

#include <windows.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <zarvo/geometry3d.h>
#include <zarvo/shadow_map.h>

#include "floor.h"
#include "host/allocation_counter.h"
#include "host/view.h"
#include "workload.h"

namespace Brivant::Bench {

/// What the module's export `VX_EngineWorkCounts` gives: keys made, preparations that waited, parameter writes, bytes
/// uploaded into engine buffers; copies into vertex and into index buffers, and the index bytes among those uploaded;
/// record textures written, and their bytes.
struct EngineWork {
    uint64_t keyComputations = 0;
    uint64_t prepareWaits = 0;
    uint64_t parameterTasks = 0;
    uint64_t uploadedBytes = 0;
    uint64_t vertexUploads = 0;
    uint64_t indexUploads = 0;
    uint64_t indexBytes = 0;
    uint64_t textureUploads = 0;
    uint64_t textureBytes = 0;
};

EngineWork ReadEngineWork(HMODULE module);

/// A shell's grid of points: 10 by 5 quads, 100 triangles.
inline constexpr int kShellColumns = 11;
inline constexpr int kShellRows = 6;

/// A lit dome over each segment's box, flat at the height of its first end: a grid of `columns` by `rows` points, two
/// triangles a quad, with a normal at each point that the normal corner list names.
std::vector<ZT_Shell> Domes(std::span<const Segment> boxes, int columns, int rows);

/// The driver on one API at the Advanced level, and what can be measured of it. Every frame ends in a read-back, so the
/// GPU has finished, and none is presented.
class Measurements {
public:
    /// `api` is "Dx11" or "Dx12" for the 2D device; with ":3d" after it, a 3D device drawing through the 2D pipeline,
    /// and with ":engine", one at the Fallback level drawing through the engine path. "/serial" at the end switches
    /// the draw thread off.
    explicit Measurements(std::string_view api);

    /// One sample; times are in milliseconds unless the name says otherwise. Throws std::runtime_error for an unknown
    /// name, or when the driver did not draw what was to be measured.
    double Take(std::string_view name);

private:
    Host::Picture Frame(const std::function<void()>& draw);
    void DrawSegments(size_t count);

    double LinesFrame(size_t count);
    /// A frame of 100,000 short smooth lines.
    double SmoothLinesFrame();
    double FloorFrame();
    double AllocationsPerLine();
    /// The working set after 1,000 calls of `frame` over that after 100.
    static double MemoryGrowth(const std::function<void()>& frame);
    /// The growth over the `model` scene as the demo draws it: in a view of the scene's size, prepared once.
    double ModelMemoryGrowth();

    /// The calling thread's time in `submit(i)` for every i below `count`, without the flushes: those are made between
    /// the timed runs of `batch` calls, each too short to fill a stream.
    template <class Submit>
    double HostTime(size_t count, size_t batch, Submit submit);
    template <class Submit>
    double NanosecondsPerPrimitive(Submit submit);

    void RetainPolylines();
    double PolylinesHostTime(bool byHandle);

    /// The quad that the segment spans, as a strip.
    void DrawQuad(const Segment& at, const ZT_Rendition& pen);
    /// Thin lines, then small strips, each as its own primitive.
    void DrawLineOrStrip(size_t i, const ZT_Rendition& pen);
    /// The calling thread's time for a small strip filled with the host's stipple, or a plain one.
    double StripNanoseconds(bool stippled);
    /// The module's heap allocations a stippled strip in a steady frame of 10,000 in two patterns by turns.
    double PatternStripAllocations();
    /// The draws for 1,000 stippled strips of one pattern: the engine's on the engine path, the 2D pipeline's through
    /// it.
    double PatternStripDraws();
    double LinesAndStripsNanoseconds();
    double AllocationsPerLineOrStrip();
    /// The engine's draws for 1,000 thin lines with one rendition in a frame, after the window's fill; in screen mode,
    /// with the rendition's integer coordinates on.
    double DrawsPerFrame(bool screenMode);
    /// How often the engine's frame scope opened, or closed, in a frame of the same lines, the frame's own opening and
    /// closing included.
    double FrameScopeChanges(bool screenMode, bool opens);
    /// A frame of 10,000 short thin lines through the solid effect, once the materials are made: the work that the
    /// engine path repeated, as the figure names it.
    double SteadyFrame(std::string_view figure);
    /// A steady frame of short smooth, wide or glowing lines on the engine path (line_measurements.cpp): the uploads
    /// of each flush, the bytes a point or a segment, or the module's heap allocations a line, as the figure names.
    double EngineLineWork(std::string_view figure);

    /// The model: 10,000 shells of 100 triangles, each a small lit dome in its own place, and the rendition that
    /// views them through an orthographic camera under one distant light.
    void MakeShells();
    /// 1,000 shells of 600 triangles, more than a shared batch takes at once once drawn a few times, and a rendition
    /// of nine distant lights: two light passes.
    void MakeLargeShells();
    void DrawShells(const ZT_Rendition& rendition);
    const ZT_Rendition& PerPixelModel();
    /// A frame of the shells lit at every pixel, as the hand-written floor lights them.
    double ShellsFrame();
    /// The same triangles and lighting in one hand-written draw.
    double ShellsFloorFrame();
    /// What a frame of the shells still uploads, in bytes, once every shell has been drawn before.
    double ShellsRedrawUploadBytes();
    double ShellAllocations();
    /// 1,000 render buffers of a lit quad each, and 200 point clouds of 100 points each, about the segments' starts.
    void MakeRenderBuffersAndClouds();
    /// The module's heap allocations a primitive in a steady frame of the strips (triangle and line strips, without
    /// consolidation), of the render buffers or of the point clouds, as the figure names.
    double Allocations3D(std::string_view figure);
    /// What a frame of the large shells costs once each draws from a copy of its own: maps of engine buffers, bytes
    /// uploaded, or submits a shell and light pass.
    double DedicatedRedraw(std::string_view figure);
    /// Light instances made after the first frame of 1,000 shells whose renditions alternate between two light lists.
    double LightInstancesAfterFirstFrame();
    /// 1,000 small triangle strips, each with a rendition of its own that places it by its modelling matrix, with or
    /// without the consolidation brackets around them: the engine's draws, or the frame's time.
    double Strips(bool consolidated, bool draws);
    /// The same for 10,000 small line strips of 8 points.
    double LineStrips(bool consolidated, bool draws);
    /// A rendition of the model's view that places a strip at the start of `at`.
    ZT_Rendition PlacedStripView(const Segment& at) const;
    /// One frame of `drawAll`, with or without the consolidation brackets around it: the engine's draws, or its time.
    template <class DrawAll>
    double StripFrame(bool consolidated, bool draws, const DrawAll& drawAll);

    /// A frame of 1,000 draws of one 256 x 256 image through the image record, each at its own place
    /// (image_measurements.cpp).
    void DrawImages();
    double ImageFrame();
    /// The textures that the engine makes in a frame of those draws, once one such frame has been drawn.
    double ImageUploadTextures();
    double AllocationsPerImage();

    /// Text on the 3D device (text_measurements.cpp). The text effect goes into the driver's shader folder once its
    /// first frame has made the other effects.
    void InstallTextEffect();
    /// Glyph i of a frame: one of 95 character codes, each with the same field, 16 pixels a side at segment i.
    void DrawStoredDistanceGlyph(size_t i, const ZT_Rendition& pen);
    /// The calling thread's time for a glyph whose field the device keeps, flushes between runs not counted.
    double StoredDistanceGlyphNanoseconds();
    /// The module's heap allocations such a glyph in a steady frame of 2,000.
    double AllocationsPerStoredDistanceGlyph();
    /// The calling thread's time for a glyph of a ten-glyph string through the text action, once its glyphs are made.
    double HQGlyphNanoseconds();
    /// The shadowed scene (shadow_measurements.cpp): 1,000 domes of 100 triangles lit at every pixel by six distant
    /// lights over a floor, each light with its shadow map, drawn once the maps have been rendered.
    void MakeShadowScene();
    /// The scene lit; with `shadowed`, drawn again through the set of the six maps, as a host shades with them.
    Host::Picture DrawShadowScene(bool shadowed);
    double ShadowSceneFrame(bool shadowed);

    Stopwatch m_sinceLoad;
    Host::DriverModule m_module;
    std::wstring m_api;
    bool m_device3D = false;
    bool m_enginePath = false;
    bool m_textEffectInstalled = false;
    /// What the 3D device's gate reads: set, so that its primitives take the 2D pipeline; clear on the engine path.
    bool m_drawOrder = true;
    /// Kept from the first count on, so that what the draw thread does after one frame has ended counts in the next.
    std::optional<Host::AllocationCounter> m_allocations;
    Host::View m_view;
    double m_firstFrame = 0;
    std::vector<Segment> m_segments;
    std::optional<Floor> m_floor;
    std::optional<ShellFloor> m_shellFloor;

    std::vector<ZT_Shell> m_shells;
    std::optional<ZT_Rendition> m_model;
    /// The model's rendition lit at every pixel, for the frame compared with the floor alone: the other figures of
    /// the shells keep the model's own shading.
    std::optional<ZT_Rendition> m_perPixelModel;
    std::vector<ZT_Shell> m_largeShells;
    std::optional<ZT_Rendition> m_manyLights;
    std::vector<ZT_Tristrip> m_strips;
    std::vector<ZT_Rendition> m_stripViews;
    std::vector<ZT_Linestrip> m_lineStrips;
    std::vector<ZT_Rendition> m_lineStripViews;
    std::vector<ZT_RenderBuffer> m_renderBuffers;
    std::vector<ZT_Point_Cloud> m_pointClouds;

    std::vector<ZT_Shell> m_phongShells;
    std::optional<ZT_Rendition> m_phongView;
    std::optional<ZT_Shadow_Map_Set> m_shadowMaps;

    std::vector<ZT_DCI_Point> m_polylines;
    std::vector<Graphics::RMHandle> m_handles;
};

template <class Submit>
double Measurements::HostTime(size_t count, size_t batch, Submit submit) {
    double milliseconds = 0;
    for (size_t first = 0; first < count; first += batch) {
        const Stopwatch stopwatch;
        for (size_t i = first; i < std::min(first + batch, count); ++i)
            submit(i);
        milliseconds += stopwatch.Milliseconds();
        m_view.Device().flush(false);
    }
    return milliseconds;
}

}  // namespace Brivant::Bench
