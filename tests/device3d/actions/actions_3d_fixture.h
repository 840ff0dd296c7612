// The 3D device's draw actions through the loaded module, with a record of the host routines and of the engine-path
// bodies that they reach.
#pragma once

#include <zarvo/standard_draw.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "../device_3d_fixture.h"
#include "device3d/driver_3d.h"

namespace Brivant::Graphics::Testing {

/// A hundred logical units to a pixel: logical (100 x + 50, 100 y + 50) is the centre of device pixel (x, y).
constexpr ZT_Int_Rectangle kLogicalWindow{0, 6300, 0, 4700};
constexpr ZT_Int_Rectangle kMappedWindow{0, 63, 0, 47};

/// The white on which the pictures of these tests are drawn.
inline constexpr uint32_t kPaper = 0xFFFFFFFF;

/// A pen of the line tests' tables: its name, colour, weight and whether it glows.
struct LinePen {
    const char* name;
    uint32_t color;
    int weight;
    bool glow;
};

/// The view's pen in the colour, weight and glow of `pen`.
inline ZT_Rendition RenditionOf(Host::View& view, const LinePen& pen) {
    ZT_Rendition rendition = view.Pen(pen.color);
    rendition.set_line_weight(pen.weight);
    if (pen.glow)
        rendition.set_material(ZT_Glow_Material({Rgb(0xB04DA3FF), Rgb(kBlue), 3}));
    return rendition;
}

/// One entry of an engine-path body or a Fallback dispatcher.
struct EngineEntry {
    std::string body;
    std::string point;
    std::string space;  ///< Of the table it was handed: "2D", "DC", "2DI", "DCI", "2DD", or empty for none.

    friend bool operator==(const EngineEntry&, const EngineEntry&) = default;
    friend std::ostream& operator<<(std::ostream& stream, const EngineEntry& entry) {
        return stream << entry.body << '<' << entry.point << ">(" << entry.space << ')';
    }
};

/// The host's stipple pattern as one column in eight (0x01 in every row) for as long as it lives; the host's own
/// pattern comes back however the test ends.
class ColumnStipple {
public:
    ColumnStipple() : m_saved(Pattern()) { Pattern() = {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01}; }
    ~ColumnStipple() { Pattern() = m_saved; }
    ColumnStipple(const ColumnStipple&) = delete;
    ColumnStipple& operator=(const ColumnStipple&) = delete;

private:
    static Zarvo_Global::Face_Pattern& Pattern() { return ZARVO.face_patterns[size_t(ZT_Face_Mode::Stipple)]; }
    Zarvo_Global::Face_Pattern m_saved;
};

class Actions3DTest : public Device3DTest {
protected:
    /// A 64 x 48 view at `level`, in Quib mode (unless `quibMode` is false) with the draw-order byte set: the gate
    /// open. Its engine bodies are recorded. Its device pixels are `scale` times as many each way.
    View3D& OpenAt(Level level, bool quibMode = true, float scale = 1);
    /// Takes effect at the next establish.
    void SetGeometryFlags(View3D& view, int32_t flags);
    void Reestablish(View3D& view) { ASSERT_TRUE(view.Establish()); }
    /// Turns the per-pixel lists of long-term sections on: they take effect at an establish, so the view is
    /// established again.
    void TurnOnLists(View3D& view) {
        view.Get(Options::SetOITEnabled)(true);
        Reestablish(view);
    }

    static VX_Driver& DriverOf(View3D& view) { return static_cast<VX_Driver&>(view.Device()); }
    static ZT_Rendition Pen(View3D& view, uint32_t color);
    /// A pen of `color` and `weight` whose coordinates are the host's logical integers.
    static ZT_Rendition LogicalPen(View3D& view, uint32_t color, int weight = 0) {
        ZT_Rendition pen = Pen(view, color);
        pen.set_integer_coordinates(true);
        if (weight != 0)
            pen.set_line_weight(weight);
        return pen;
    }
    /// A view at `level` with Quib mode off, which keeps the logical window: the driver keeps it only while the
    /// retained mode is on.
    View3D& OpenMapped(Level level) {
        View3D& view = OpenAt(level, /*quibMode=*/false);
        view.Get(Options::Enable2DRetainMode)(true);
        return view;
    }

    /// Calls one record between a begin and an end picture, forgetting what was entered before, and answers the
    /// picture.
    template <class... Arguments>
    Picture Drawn(View3D& view, ZT_Action<void(ZT_Renderer_Data&, Arguments...)> action,
                  std::type_identity_t<Arguments>... arguments) {
        view.Begin();
        m_routines.clear();
        m_entries.clear();
        view->draw(action, arguments...);
        view.EndAndShow();
        return view.Read();
    }

    /// Draws what `draw` draws between a begin and an end picture in the logical window `logical` shown on `mapped`,
    /// forgetting what was entered before, and answers the picture.
    template <class Draw>
    Picture DrawnInLogicalWindow(View3D& view, const ZT_Int_Rectangle& logical, const ZT_Int_Rectangle& mapped,
                                 const Draw& draw) {
        view.Begin();
        view.Get(Options::SetLogicalBound)(&view.Device(), logical, mapped);
        ForgetEntries();
        draw();
        view.EndAndShow();
        return view.Read();
    }

    /// Host routines entered since the last `Drawn`, in order.
    const std::vector<std::string>& Routines() const { return m_routines; }
    /// Engine bodies and Fallback dispatchers entered since the last `Drawn`, in order.
    const std::vector<EngineEntry>& Entries() const { return m_entries; }
    void ForgetEntries() {
        m_routines.clear();
        m_entries.clear();
    }

    /// An ellipse in logical coordinates, drawn into a 400 x 300 view opened at `level` whose logical rectangle makes
    /// radii 0.4 and 0.6 of their size: a narrow one goes to the host, a wider one stays with the renderer, and without
    /// the retained mode, which records the rectangle, none has a place.
    void ExpectLogicalArcsScaledBeforeTheirPath(Level level, bool quibMode);

    /// A translucent red regular polygon of `cornerCount` corners over white, drawn by `Polygon2D` after the entries
    /// are forgotten; the picture is kept under `label`. The corners, for a caller's own further draws, come back
    /// through `corners`.
    Picture DrawnTranslucentPolygon(View3D& view, const std::string& label, std::vector<ZT_Point>& corners,
                                    int cornerCount = 7);
    /// Every pixel of the polygon's picture blended once: green, which a second blend would bring to 63, stays at
    /// least 120, and pixels inside by more than a pixel and a half are the half-red blend over white.
    static void ExpectPolygonBlendedOnce(const Picture& picture, int cornerCount = 7);

    /// What `draw` draws on white in a view opened at `level` with the draw-order byte at `order`, once as it comes and
    /// once between the consolidation brackets, which hold the strips it draws: the two pictures, at once then held.
    std::pair<Picture, Picture> DrawnAtOnceAndHeld(Level level, bool order, const std::function<void(View3D&)>& draw);

    /// The draw-order byte that the views point "Use Draw Order Z Address" at.
    bool drawOrder = true;
    /// Whether the views draw with four samples a pixel ("Full-Screen AntiAliasing").
    bool fourSamples = false;

private:
    std::string SpaceOf(View3D& view, std::string_view point, const void* table);

    bool m_resolving = false;
    std::vector<std::string> m_routines;
    std::vector<EngineEntry> m_entries;
    ZT_Routine_Observer m_observer{[this](std::string_view name, const ZT_Rendition&) {
        if (!m_resolving)
            m_routines.emplace_back(name);
    }};
};

/// The draw-order byte that `OpenGatedView` points "Use Draw Order Z Address" at unless told otherwise: set, for as
/// long as the process runs.
inline constexpr bool kDrawOrderSet = true;

/// A view of `width` x `height` host pixels at `level` and `scale`: a 3D device with the gate to the 2D pipeline open
/// (Quib mode, smoothed lines, and the draw-order byte at `drawOrder`, which must outlive the view), or a 2D device.
std::unique_ptr<Host::View> OpenGatedView(const Host::DriverModule& module, const ApiSetup& setup, Level level,
                                          bool device3D, int width, int height, float scale,
                                          const bool& drawOrder = kDrawOrderSet);

/// A way for a 3D device's thin lines to the engine path: Quib mode off, or on with the draw-order byte clear.
struct EngineLineWay {
    const char* name;
    bool quibMode;
    bool drawOrder;  ///< The draw-order byte.
};

/// A 3D device of `width` x `height` pixels at `level` whose thin lines take the engine path by `way`, its smooth
/// lines smoothed, with the geometry bit set `geometry` ("HQGEOM").
std::unique_ptr<Host::View> OpenEngineLineView(const Host::DriverModule& module, const ApiSetup& setup, Level level,
                                               int width, int height, const EngineLineWay& way, int32_t geometry);

/// One way of drawing a picture on both devices to compare them: plain, in a long-term section, on a device of more
/// pixels, or in the host's logical units.
struct PictureVariant {
    const char* name;
    bool longTerm;
    float scale;
    bool logical = false;
};

/// What a picture of `PictureOnEither` is drawn in besides the picture itself.
struct PictureSection {
    bool longTerm = false;  ///< Between a begin and an end of long-term data.
    /// The logical window and the rectangle it is shown on, set at the start of the picture.
    std::optional<std::pair<ZT_Int_Rectangle, ZT_Int_Rectangle>> logicalWindow;
};

/// A picture of what `draw` draws on `view` over `paper`, in `section`: read back from a 2D device, or taken from a 3D
/// device's current frame once the picture ends.
Picture PictureOnEither(Host::View& view, bool device3D, uint32_t paper, const PictureSection& section,
                        const std::function<void()>& draw);

/// Ends the open picture of `view` and answers it, read back from a 2D device or taken from a 3D device's current
/// frame.
Picture EndPictureOnEither(Host::View& view, bool device3D);

/// Counts the pixels of `picture` that differ from `background`.
int InkedPixels(const Picture& picture, uint32_t background = kWindowColor);

/// Checks each pixel of the mapped window (device pixels, rows upward) against `expected(x, y)`: the colour it must
/// be, or none where it may be any. Answers how many pixels must be a colour other than the window's.
int ExpectMappedPixels(const Picture& picture, const std::function<std::optional<uint32_t>(int x, int y)>& expected);

/// Counts the device pixels of `picture` more than two steps in a channel from `expected(x, y)` (rows upward), for
/// the rasterisers' rounding of blends and shading; the first four are reported as failures.
int PixelsApartFrom(const Picture& picture, const std::function<uint32_t(int x, int y)>& expected);

/// Counts the device pixels of `picture` that do not show `expected(x, y)` of the window pixel (x, y) that holds them,
/// in a window whose units are `scale` device pixels each way (rows upward); the first eight are reported as failures.
int MisplacedDevicePixels(const Picture& picture, int scale, const std::function<uint32_t(int x, int y)>& expected);

/// What glow points whose cores lie on the window pixels `cores` must show, for `MisplacedDevicePixels`: each core's
/// pixel in the point's red, the square of pixels up to `reach` from it in the glow's blue, and the window elsewhere.
std::function<uint32_t(int x, int y)> GlowSquares(std::span<const std::pair<int, int>> cores, int reach);

}  // namespace Brivant::Graphics::Testing
