// A sheet of every line kind of the 3D device's engine path, each row beside the same primitives through the 2D device
// where the 2D device draws that kind, enlarged to look at. Each row is checked against its geometry: ink along every
// stroke, nothing beyond its reach, the colour that its coverage gives, and no pixel blended twice.
#include <zarvo/material.h>

#include <algorithm>
#include <cmath>
#include <format>
#include <functional>
#include <string>
#include <vector>

#include "device3d/device_3d_fixture.h"
#include "device3d/host_interface_3d.h"
#include "host/view.h"
#include "support/colors.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

constexpr int kCellWidth = 200;
constexpr int kCellHeight = 40;
/// The sheet's enlargement, so that single pixels can be told apart.
constexpr int kEnlargement = 3;

/// The centre of pixel (x, y), in the sheet's own coordinates. Each device is handed its points moved by its own
/// placement: the 2D device puts host point (x, y) on that centre, the 3D device with the host's draw order (x + 0.5,
/// y + 0.5).
ZT_Point Centre(int x, int y) {
    return {static_cast<float>(x), static_cast<float>(y), 0};
}

ZT_Point Moved(const ZT_Point& point, const ZT_Point& placement) {
    return {point.x + placement.x, point.y + placement.y, point.z};
}

/// How a row's primitives are drawn on the 3D device, beyond its pen.
enum class Mode { Plain, TexturedSmooth, Wiggle, TexturedEdge, LongTerm };

/// A drawn polyline, in pixel centres, for the checks.
struct Stroke {
    std::vector<ZT_Point> points;
    /// No ink farther than this from the centre line, in pixels.
    double reach = 2;
    /// The centre pixels of its axis-aligned segments, away from their ends: this colour within 2, or any ink when 0.
    uint32_t centre = 0;
    /// No pixel darker in green than this (a pixel blended twice would be), or -1.
    int lightest = -1;
    /// Segments that each cover the point that they share, so that on both devices its pixel is blended twice: it is
    /// not held to `lightest`.
    bool sharedPoints = false;
    /// Dashed: ink is looked for over the whole stroke, not at every step.
    bool dashed = false;
    /// How many pixels to either side of the centre line each sample may find its ink, where the stroke is not drawn
    /// on it; a diagonal's steps lie within 1.
    int search = 1;
};

struct Row {
    std::string name;
    Mode mode = Mode::Plain;
    /// The 2D device draws this kind too.
    bool on2D = true;
    /// Integer device points, which no device moves: on the 3D device they land a placement away from pixel centres.
    bool integer = false;
    std::function<void(Host::View&, const ZT_Point& placement)> draw;
    std::vector<Stroke> strokes;
    /// Where the 3D device's routing draws the kind otherwise, what it must show instead.
    std::vector<Stroke> strokes3D;
};

double DistanceToSegment(double x, double y, const ZT_Point& a, const ZT_Point& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    const double t = length2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
}

double DistanceToStroke(double x, double y, const Stroke& stroke) {
    double nearest = DistanceToSegment(x, y, stroke.points.front(), stroke.points.front());
    for (size_t i = 1; i < stroke.points.size(); ++i)
        nearest = std::min(nearest, DistanceToSegment(x, y, stroke.points[i - 1], stroke.points[i]));
    return nearest;
}

/// Whether pixel centre (x, y) is the pixel of a point that two segments share: an inner one, or the first of a
/// closed line.
bool AtSharedPoint(double x, double y, const Stroke& stroke) {
    const std::vector<ZT_Point>& points = stroke.points;
    const bool closed = points.size() > 2 && points.front().x == points.back().x && points.front().y == points.back().y;
    for (size_t i = closed ? 0 : 1; i + 1 < points.size(); ++i) {
        if (std::abs(x - points[i].x) < 0.5 && std::abs(y - points[i].y) < 0.5)
            return true;
    }
    return false;
}

/// What a row's picture shows that its geometry rules out; empty when nothing.
struct Faults {
    int stray = 0, twice = 0, missing = 0, offColour = 0, dashes = 0;
    std::string first;

    void Note(int& count, const std::string& what) {
        if (count++ == 0 && first.size() < 400)
            first += what + "; ";
    }
    bool None() const { return stray + twice + missing + offColour + dashes == 0; }
};

std::string At(int x, int y, uint32_t pixel) {
    return std::format("{:08X} at {}, {}", pixel, x, y);
}

Faults FaultsOf(const Picture& picture, const Row& row, const ZT_Point& placement) {
    // Where the device put the strokes, in pixels.
    std::vector<Stroke> strokes = row.strokes3D.empty() || placement.x == 0 ? row.strokes : row.strokes3D;
    if (row.integer) {
        for (Stroke& stroke : strokes)
            for (ZT_Point& point : stroke.points)
                point = Moved(point, {-placement.x, -placement.y, 0});
    }
    Faults faults;
    for (int y = 0; y < kCellHeight; ++y) {
        for (int x = 0; x < kCellWidth; ++x) {
            const double cx = x, cy = y;
            const uint32_t pixel = picture.AtDevice(x, y);
            bool reached = false;
            for (const Stroke& stroke : strokes) {
                const double distance = DistanceToStroke(cx, cy, stroke);
                reached = reached || distance <= stroke.reach;
                if (stroke.lightest >= 0 && distance <= stroke.reach && Host::Green(pixel) < stroke.lightest - 2 &&
                    !(stroke.sharedPoints && AtSharedPoint(cx, cy, stroke)))
                    faults.Note(faults.twice, "blended twice: " + At(x, y, pixel));
            }
            if (!reached && pixel != kWhite)
                faults.Note(faults.stray, "stray: " + At(x, y, pixel));
        }
    }
    for (const Stroke& stroke : strokes) {
        int inked = 0, samples = 0;
        for (size_t i = 1; i < stroke.points.size(); ++i) {
            const ZT_Point& a = stroke.points[i - 1];
            const ZT_Point& b = stroke.points[i];
            const double length = std::hypot(b.x - a.x, b.y - a.y);
            const bool axisAligned = a.x == b.x || a.y == b.y;
            for (double along = 3; along <= length - 3; along += 1) {
                const double x = a.x + (b.x - a.x) * along / length, y = a.y + (b.y - a.y) * along / length;
                const int px = static_cast<int>(std::lround(x)), py = static_cast<int>(std::lround(y));
                const uint32_t pixel = picture.AtDevice(px, py);
                ++samples;
                inked += pixel != kWhite;
                if (stroke.dashed)
                    continue;
                const int search = axisAligned && stroke.search <= 1 ? 0 : stroke.search;
                bool found = false;
                for (int dy = -search; dy <= search; ++dy)
                    for (int dx = -search; dx <= search; ++dx)
                        found = found || picture.AtDevice(px + dx, py + dy) != kWhite;
                if (!found)
                    faults.Note(faults.missing, "missing: " + At(px, py, pixel));
                else if (axisAligned && stroke.centre != 0 && Host::ColorDistance(pixel, stroke.centre) > 2)
                    faults.Note(faults.offColour, std::format("not {:08X}: ", stroke.centre) + At(px, py, pixel));
            }
        }
        // Dashes and gaps alike: a quarter to three quarters of the centre line inked.
        if (stroke.dashed && (inked * 4 <= samples || inked * 4 >= samples * 3))
            faults.Note(faults.dashes, std::format("{} of {} inked", inked, samples));
    }
    return faults;
}

/// The pixels across a row's first stroke, at the middle of its first segment, for the failure message.
std::string Profile(const Picture& picture, const Row& row) {
    const ZT_Point& a = row.strokes.front().points.front();
    const ZT_Point& b = row.strokes.front().points.back();
    const int x = static_cast<int>(std::lround((a.x + b.x) / 2)), y = static_cast<int>(std::lround((a.y + b.y) / 2));
    std::string text;
    for (int dy = -4; dy <= 4; ++dy)
        text += std::format("{} ", Host::Green(picture.AtDevice(x, y + dy)));
    return text;
}

/// Pixels of `from` into `to` with its lower-left corner at device pixel (x, y).
void Place(Picture& to, const Picture& from, int x, int y) {
    for (int row = 0; row < from.Height(); ++row)
        for (int column = 0; column < from.Width(); ++column)
            to.At(x + column, to.Height() - 1 - (y + row)) = from.AtDevice(column, row);
}

ZT_Rendition PenOf(Host::View& view, uint32_t color, bool smooth = false, int32_t weight = 1) {
    ZT_Rendition pen = view.Pen(color);
    pen.set_anti_aliasing(smooth);
    pen.set_line_weight(weight);
    return pen;
}

void Line(Host::View& view, const ZT_Rendition& pen, const std::vector<ZT_Point>& points, const ZT_Point& placement) {
    std::vector<ZT_Point> moved;
    for (const ZT_Point& point : points)
        moved.push_back(Moved(point, placement));
    view.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, static_cast<int>(moved.size()), moved.data());
}

/// A horizontal, a diagonal, a right-angled corner and a closed square: every row but the caps and joins draws them.
const std::vector<std::vector<ZT_Point>> kShapes = {
    {Centre(8, 20), Centre(58, 20)},
    {Centre(70, 6), Centre(100, 34)},
    {Centre(112, 6), Centre(142, 6), Centre(142, 34)},
    {Centre(158, 8), Centre(190, 8), Centre(190, 32), Centre(158, 32), Centre(158, 8)},
};

std::vector<Stroke> StrokesOf(const std::vector<std::vector<ZT_Point>>& shapes, Stroke style) {
    std::vector<Stroke> strokes;
    for (const auto& shape : shapes) {
        style.points = shape;
        strokes.push_back(style);
    }
    return strokes;
}

/// Each shape with one pen.
Row ShapesRow(std::string name, std::function<ZT_Rendition(Host::View&)> pen, Stroke style, Mode mode = Mode::Plain,
              bool on2D = true) {
    return {.name = std::move(name),
            .mode = mode,
            .on2D = on2D,
            .draw =
                [pen](Host::View& view, const ZT_Point& placement) {
                    for (const auto& shape : kShapes)
                        Line(view, pen(view), shape, placement);
                },
            .strokes = StrokesOf(kShapes, style)};
}

/// 255 x (1 - alpha x coverage) of black over white.
int BlackOver(double alpha, double coverage) {
    return static_cast<int>(std::lround(255 * (1 - alpha * coverage)));
}

/// Half-way between a thin smooth translucent line's core blended once, 142, and twice, 80: where two segments meet
/// at a corner, a pixel takes a little of both edges on either device.
int ThinSmoothBlendedOnce() {
    const double once = 1 - 128 / 255.0 * 0.88;
    return static_cast<int>(std::lround(255 * (once + once * once) / 2));
}

uint32_t Gray(int value) {
    return 0xFF000000u | static_cast<uint32_t>(value) * 0x010101u;
}

std::vector<Row> Rows() {
    std::vector<Row> rows;
    // Thin and solid, without smoothing: the pixels that the rasteriser takes, in the pen's colour.
    // The 2D device smooths every thin line at this level; the 3D device's engine path only those that ask for it.
    rows.push_back(ShapesRow("thin", [](Host::View& view) { return PenOf(view, kBlack); },
                             {.reach = 2, .centre = Gray(BlackOver(1, 0.88))}));
    // Aliased, every pixel lies within 0.9 of the line: the last pixel of an open line, which the rasteriser leaves
    // out and the driver adds, too.
    rows.back().strokes3D = StrokesOf(kShapes, {.reach = 0.9, .centre = kBlack});
    // Smooth thin lines: the 2D device's thin-line curve, 0.88 coverage on the line.
    rows.push_back(ShapesRow("smooth", [](Host::View& view) { return PenOf(view, kBlack, true); },
                             {.reach = 2, .centre = Gray(BlackOver(1, 0.88))}));
    rows.push_back(ShapesRow("smooth translucent", [](Host::View& view) { return PenOf(view, 0x80000000, true); },
                             {.reach = 2,
                              .centre = Gray(BlackOver(128 / 255.0, 0.88)),
                              .lightest = ThinSmoothBlendedOnce(),
                              .sharedPoints = true}));
    rows.push_back(ShapesRow(
        "textured smooth", [](Host::View& view) { return PenOf(view, kBlack, true); }, {.reach = 2.5},
        Mode::TexturedSmooth, false));
    {
        // Integer device points, thin and smooth, and wide.
        Row row{.name = "integer points", .integer = true};
        const std::vector<ZT_DCI_Point> thin = {{8, 20, 0}, {58, 20, 0}};
        const std::vector<ZT_DCI_Point> corner = {{70, 6, 0}, {100, 6, 0}, {100, 34, 0}};
        const std::vector<ZT_DCI_Point> wide = {{120, 6, 0}, {150, 6, 0}, {150, 34, 0}, {180, 34, 0}};
        row.draw = [=](Host::View& view, const ZT_Point&) {
            view.Draw(ZT_Actions::Polyline<ZT_Space::kDCI>, PenOf(view, kBlack, true), 2, thin.data());
            view.Draw(ZT_Actions::Polyline<ZT_Space::kDCI>, PenOf(view, kBlack, true), 3, corner.data());
            view.Draw(ZT_Actions::Polyline<ZT_Space::kDCI>, PenOf(view, kBlack, true, 3), 4, wide.data());
        };
        const auto asFloat = [](const std::vector<ZT_DCI_Point>& points) {
            std::vector<ZT_Point> out;
            for (const ZT_DCI_Point& point : points)
                out.push_back(Centre(point.x, point.y));  // moved by the device's placement
            return out;
        };
        row.strokes = {{.points = asFloat(thin), .reach = 2.5},
                       {.points = asFloat(corner), .reach = 2.5},
                       {.points = asFloat(wide), .reach = 4}};
        rows.push_back(row);
    }
    {
        // Weight 3 with each cap at both ends.
        Row row{.name = "wide caps"};
        std::vector<std::vector<ZT_Point>> lines;
        for (int i = 0; i < 4; ++i)
            lines.push_back({Centre(10 + 48 * i, 20), Centre(40 + 48 * i, 20)});
        row.draw = [lines](Host::View& view, const ZT_Point& placement) {
            for (int i = 0; i < 4; ++i) {
                ZT_Rendition pen = PenOf(view, kBlack, true, 3);
                const auto cap = static_cast<ZT_Line_Cap>(i);
                pen.set_line_caps(cap, cap);
                Line(view, pen, lines[i], placement);
            }
        };
        row.strokes = StrokesOf(lines, {.reach = 3.5, .centre = kBlack});
        rows.push_back(row);
    }
    {
        // Weight 3 with each join, at a right angle.
        Row row{.name = "wide joins"};
        std::vector<std::vector<ZT_Point>> corners;
        for (int i = 0; i < 4; ++i)
            corners.push_back({Centre(10 + 48 * i, 8), Centre(40 + 48 * i, 8), Centre(40 + 48 * i, 32)});
        row.draw = [corners](Host::View& view, const ZT_Point& placement) {
            for (int i = 0; i < 4; ++i) {
                ZT_Rendition pen = PenOf(view, kBlack, true, 3);
                pen.set_line_join(static_cast<ZT_Line_Join>(i));
                Line(view, pen, corners[i], placement);
            }
        };
        row.strokes = StrokesOf(corners, {.reach = 3.5, .centre = kBlack});
        rows.push_back(row);
    }
    // A translucent wide line blends once, also where its segments meet. The 3D device's wide-line coverage rises to
    // 1.1 at its edge, where the 2D device's stays 1.
    rows.push_back(ShapesRow("wide translucent", [](Host::View& view) { return PenOf(view, 0x80000000, true, 5); },
                             {.reach = 4.5, .lightest = BlackOver(128 / 255.0, 1.1)}));
    rows.push_back(ShapesRow("glow",
                             [](Host::View& view) {
                                 ZT_Rendition pen = PenOf(view, kBlack);
                                 pen.set_material(ZT_Glow_Material({Rgb(kBlue), Rgb(kRed), 3}));
                                 return pen;
                             },
                             {.reach = 5.5}));
    rows.push_back(ShapesRow("glow wide",
                             [](Host::View& view) {
                                 ZT_Rendition pen = PenOf(view, kBlack, false, 3);
                                 pen.set_material(ZT_Glow_Material({Rgb(kBlue), Rgb(kRed), 3}));
                                 return pen;
                             },
                             {.reach = 7}));
    {
        // Glow points: a core of the pen's colour in a halo of the glow's.
        Row row{.name = "glow points"};
        std::vector<ZT_Point> dots;
        for (int i = 0; i < 8; ++i)
            dots.push_back(Centre(12 + 24 * i, 20));
        row.draw = [dots](Host::View& view, const ZT_Point& placement) {
            ZT_Rendition pen = PenOf(view, kRed);
            pen.set_material(ZT_Glow_Material({Rgb(kBlue), Rgb(kRed), 2}));
            for (const ZT_Point& dot : dots)
                view.Draw(ZT_Actions::Dot<ZT_Space::kDC>, pen, Moved(dot, placement), nullptr);
        };
        for (const ZT_Point& dot : dots)
            row.strokes.push_back({.points = {dot}, .reach = 4});
        rows.push_back(row);
    }
    rows.push_back(ShapesRow("dashed",
                             [](Host::View& view) {
                                 ZT_Rendition pen = PenOf(view, kBlack);
                                 pen.set_line_pattern(ZT_Line_Pattern::Selection);
                                 return pen;
                             },
                             {.reach = 1.5, .dashed = true}));
    rows.push_back(ShapesRow("dashed smooth",
                             [](Host::View& view) {
                                 ZT_Rendition pen = PenOf(view, kBlack, true);
                                 pen.set_line_pattern(ZT_Line_Pattern::Selection);
                                 return pen;
                             },
                             {.reach = 2, .dashed = true}));
    rows.push_back(ShapesRow(
        "wiggle", [](Host::View& view) { return PenOf(view, kBlack, true); }, {.reach = 6, .search = 5}, Mode::Wiggle,
        false));
    rows.push_back(ShapesRow(
        "textured edge", [](Host::View& view) { return PenOf(view, kBlack, true); }, {.reach = 6.5}, Mode::TexturedEdge,
        false));
    {
        // In long-term data: a smooth and a wide translucent line and a glow line.
        Row row{.name = "long-term", .mode = Mode::LongTerm};
        row.draw = [](Host::View& view, const ZT_Point& placement) {
            Line(view, PenOf(view, 0x80000000, true), kShapes[0], placement);
            Line(view, PenOf(view, 0x80000000, true, 5), kShapes[1], placement);
            Line(view, PenOf(view, 0x80000000, true, 5), kShapes[2], placement);
            ZT_Rendition glow = PenOf(view, kBlack);
            glow.set_material(ZT_Glow_Material({Rgb(kBlue), Rgb(kRed), 3}));
            Line(view, glow, kShapes[3], placement);
        };
        const Stroke smooth{.points = kShapes[0], .reach = 2, .centre = Gray(BlackOver(128 / 255.0, 0.88))};
        const int once = BlackOver(128 / 255.0, 1.1);
        // In the fragment lists both devices blend the pixel of a wide line's inner point twice, as thin lines do.
        row.strokes = {smooth,
                       {.points = kShapes[1], .reach = 4.5, .lightest = once},
                       {.points = kShapes[2], .reach = 4.5, .lightest = once, .sharedPoints = true},
                       {.points = kShapes[3], .reach = 5.5}};
        rows.push_back(row);
    }
    return rows;
}

/// Where each device puts a pixel's centre, in host coordinates less the pixel's numbers.
constexpr ZT_Point k2DPlacement{0, 0, 0};
constexpr ZT_Point k3DPlacement{0.5f, 0.5f, 0};

using LineSheet = Device3DTest;
INSTANTIATE_ON_EVERY_SETUP(LineSheet);

std::wstring ApiName(const ApiSetup& setup) {
    const std::string name = setup.api.name;
    return {name.begin(), name.end()};
}

Picture DrawRow(Host::View& view, const Row& row, const ZT_Point& placement) {
    view.BeginPicture(kWhite);
    if (row.mode == Mode::LongTerm)
        view.BeginLongTermData();
    row.draw(view, placement);
    if (row.mode == Mode::LongTerm)
        view.EndLongTermData();
    Picture picture = view.ReadPicture();
    view.EndPicture();
    return picture;
}

TEST_P(LineSheet, DrawsEveryLineKindWhereItsGeometryLiesBesideThe2DDevice) {
    // The textured edges' stroke images are decoded on the host's thread, which has COM, as a host's window thread
    // does.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_TRUE(SUCCEEDED(com));
    struct ComEnd {
        ~ComEnd() { CoUninitialize(); }
    } comEnd;
    const std::vector<Row> rows = Rows();
    const Host::ViewSettings settings{
        .width = kCellWidth, .height = kCellHeight, .level = Level::Advanced, .virtualDevice = ApiName(GetParam())};

    std::vector<Picture> drawn2D;
    {
        Host::View view(Module(), settings);
        for (const Row& row : rows)
            drawn2D.push_back(row.on2D ? DrawRow(view, row, k2DPlacement) : Picture(kCellWidth, kCellHeight, kWhite));
    }

    Host::ViewSettings settings3D = settings;
    settings3D.device3D = true;
    Host::View view(Module(), settings3D);
    // The engine path takes wide lines while the host orders its primitives; smoothing as the host asks for it.
    const bool drawOrder = true;
    view.Device().set_option("Use Draw Order Z Address", static_cast<const void*>(&drawOrder));
    view.Device().set_option("AAType", 1);
    view.Establish();

    Picture sheet((2 * kCellWidth + 4) * 1, static_cast<int>(rows.size()) * (kCellHeight + 2), 0xFF808080);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        const bool preview = row.mode == Mode::Wiggle || row.mode == Mode::TexturedEdge;
        if (preview && !view.Get(Options::PreviewEffect)(&view.Device(), row.mode == Mode::Wiggle ? 2 : 1)) {
            // Direct3D 12 has no preview effects: the host draws these lines itself.
            EXPECT_TRUE(GetParam().IsDirect3D12());
            continue;
        }
        if (row.mode == Mode::TexturedSmooth) {
            ZT_Option_Table parameters;
            parameters.add({"HQGEOM", 8});
            view.Get(Options::DebuggingParameters)(parameters);
            view.Establish();
        }
        const Picture picture = DrawRow(view, row, k3DPlacement);
        if (preview)
            view.Get(Options::PreviewEffect)(&view.Device(), 0);
        if (row.mode == Mode::TexturedSmooth) {
            ZT_Option_Table parameters;
            parameters.add({"HQGEOM", 0});
            view.Get(Options::DebuggingParameters)(parameters);
            view.Establish();
        }
        const int top = static_cast<int>(rows.size() - 1 - i) * (kCellHeight + 2);
        Place(sheet, picture, 0, top);
        Place(sheet, drawn2D[i], kCellWidth + 4, top);
        const Faults faults3D = FaultsOf(picture, row, k3DPlacement);
        EXPECT_TRUE(faults3D.None()) << "3D device: " << faults3D.first << "across: " << Profile(picture, row);
        if (row.on2D) {
            const Faults faults2D = FaultsOf(drawn2D[i], row, k2DPlacement);
            EXPECT_TRUE(faults2D.None()) << "2D device: " << faults2D.first << "across: " << Profile(drawn2D[i], row);
        }
    }
    KeepPicture(sheet.Enlarged(kEnlargement), "sheet");
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
