// Turned ellipses in the host's logical coordinates, in a view whose two axes have different units a pixel: the view
// stretches such an ellipse along other directions than its own axes, so that its window ellipse has axes of other
// lengths and turn, and its points other angles along it; and in a view that mirrors one axis, which turns the ellipse
// the other way. Each arc is checked against the logical curve mapped point by point, on both devices at every level,
// thin and wide, with the 2D pipeline's gate open and closed; and the 3D device's glowing filled ellipse against the
// mapped area.
#include <zarvo/material.h>

#include <algorithm>
#include <cmath>
#include <format>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using TurnedLogicalArcs3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(TurnedLogicalArcs3D);

// Ten units a pixel along x, twenty along y, over a 160 x 120 view.
constexpr ZT_Int_Rectangle kUnequalLogical{0, 1600, 0, 2400};
constexpr ZT_Int_Rectangle kUnequalMapped{0, 160, 0, 120};
constexpr ZT_DCI_Point kCenter{800, 1200, 0};
constexpr ZT_DCI_Point kRadii{500, 600, 0};
constexpr double kTurn = 2 * std::numbers::pi;

/// A logical rectangle and the window rectangle that a view shows it on.
struct ViewMapping {
    ZT_Int_Rectangle logical;
    ZT_Int_Rectangle mapped;
};

constexpr ViewMapping kUnequalView{kUnequalLogical, kUnequalMapped};

/// The logical ellipse of `kCenter` and `kRadii` turned by `rotation`, from `start` to `end`, mapped into the window
/// point by point.
std::vector<std::pair<double, double>> MappedCurve(double rotation, double start, double end,
                                                   const ViewMapping& view = kUnequalView) {
    const auto onto = [](double value, int fromLow, int fromHigh, int toLow, int toHigh) {
        return toLow + (value - fromLow) * (toHigh - toLow) / (fromHigh - fromLow);
    };
    std::vector<std::pair<double, double>> curve;
    constexpr int kSamples = 4000;
    for (int i = 0; i <= kSamples; ++i) {
        const double t = start + (end - start) * i / kSamples;
        const double x = kRadii.x * std::cos(t);
        const double y = kRadii.y * std::sin(t);
        const double logicalX = kCenter.x + x * std::cos(rotation) - y * std::sin(rotation);
        const double logicalY = kCenter.y + x * std::sin(rotation) + y * std::cos(rotation);
        curve.emplace_back(onto(logicalX, view.logical.left, view.logical.right, view.mapped.left, view.mapped.right),
                           onto(logicalY, view.logical.bottom, view.logical.top, view.mapped.bottom, view.mapped.top));
    }
    return curve;
}

double DistanceTo(const std::vector<std::pair<double, double>>& curve, double x, double y) {
    double nearest = 1e9;
    for (const auto& [cx, cy] : curve)
        nearest = std::min(nearest, std::hypot(cx - x, cy - y));
    return nearest;
}

std::unique_ptr<Host::View> OpenUnequalView(const Host::DriverModule& module, const ApiSetup& setup, Level level,
                                            bool device3D, bool gateOpen) {
    auto view = OpenGatedView(module, setup, level, device3D, 160, 120, 1);
    // The driver keeps the logical window only while the retained mode is on.
    view->Get(Options::Enable2DRetainMode)(true);
    if (device3D && !gateOpen)
        view->Get(Options::SetQuibMode)(false, &view->Device());
    return view;
}

/// Runs `test` in a view of each level on each device, the 3D device's with the 2D pipeline's gate open and closed;
/// `name` says which.
void ForEachArcView(const Host::DriverModule& module, const ApiSetup& setup,
                    const std::function<void(Host::View& view, bool device3D, const std::string& name)>& test) {
    for (const Level level : {Level::Basic, Level::Medium, Level::Advanced, Level::Fallback}) {
        for (const bool device3D : {true, false}) {
            for (const bool gateOpen : {true, false}) {
                if (!device3D && !gateOpen)
                    continue;
                const std::unique_ptr<Host::View> view = OpenUnequalView(module, setup, level, device3D, gateOpen);
                test(*view, device3D,
                     std::format("{}, {} device, gate {}", NameOf(level), device3D ? "3D" : "2D",
                                 gateOpen ? "open" : "closed"));
            }
        }
    }
}

Picture DrawnInUnequalView(Host::View& view, bool device3D, const std::function<void()>& draw,
                           const ViewMapping& mapping = kUnequalView) {
    PictureSection section;
    section.logicalWindow.emplace(mapping.logical, mapping.mapped);
    return PictureOnEither(view, device3D, kPaper, section, draw);
}

/// The arc from `start` to `end` of the ellipse at `center` with `radii`, turned by `rotation`, in black at `weight`
/// and in logical units, drawn in a view of `mapping`.
Picture ArcInUnequalView(Host::View& view, bool device3D, int weight, const ZT_DCI_Point& center,
                         const ZT_DCI_Point& radii, double start, double end, double rotation,
                         const ViewMapping& mapping = kUnequalView) {
    return DrawnInUnequalView(
        view, device3D,
        [&] {
            ZT_Rendition pen = view.Pen(kBlack);
            pen.set_integer_coordinates(true);
            pen.set_line_weight(weight);
            view.Draw(ZT_Actions::EllipticalArcDCI, pen, center, radii, start, end, rotation, nullptr);
        },
        mapping);
}

/// Every inked pixel lies on `curve`, within half of `weight` and the smoothing, and the curve is inked along its whole
/// length.
void ExpectFollows(const Picture& picture, const std::vector<std::pair<double, double>>& curve, int weight,
                   const std::string& label) {
    const auto inked = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < picture.Width() && y < picture.Height() &&
               Host::ColorDistance(picture.AtDevice(x, y), kPaper) > 60;
    };
    const double reach = 2 + weight / 2.0;
    int stray = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            stray += inked(x, y) && DistanceTo(curve, x + 0.5, y + 0.5) > reach;
    int gaps = 0;
    for (size_t i = 0; i < curve.size(); i += 40) {
        const int cx = int(std::floor(curve[i].first));
        const int cy = int(std::floor(curve[i].second));
        bool covered = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                covered = covered || inked(cx + dx, cy + dy);
        gaps += !covered;
    }
    EXPECT_EQ(stray, 0) << KeepPicture(picture.Enlarged(2), label);
    EXPECT_EQ(gaps, 0) << KeepPicture(picture.Enlarged(2), label);
}

/// Every inked pixel lies on the mapped curve, within half the weight and the smoothing, and the curve is inked along
/// its whole length. Drawn with the ellipse's own radii and turn scaled along the view's axes, the arc of the thin
/// whole ellipse turned by 0.7 left 390 pixels off the curve.
TEST_P(TurnedLogicalArcs3D, FollowTheirMappedCurve) {
    struct Sweep {
        const char* name;
        double start, end;
    };
    const Sweep sweeps[] = {{"whole", 0, kTurn}, {"open", 0.4, 3.9}};
    ForEachArcView(Module(), GetParam(), [&](Host::View& view, bool device3D, const std::string& name) {
        for (const double rotation : {0.7, std::numbers::pi / 2, 2.5}) {
            for (const int weight : {1, 4}) {
                for (const Sweep& sweep : sweeps) {
                    const std::string label =
                        std::format("{}, turned {:.2f}, weight {}, {}", name, rotation, weight, sweep.name);
                    SCOPED_TRACE(label);
                    const Picture picture =
                        ArcInUnequalView(view, device3D, weight, kCenter, kRadii, sweep.start, sweep.end, rotation);
                    ExpectFollows(picture, MappedCurve(rotation, sweep.start, sweep.end), weight, label);
                }
            }
        }
    });
}

/// A view that mirrors one axis turns a turned ellipse the other way: drawn with its own turn, an arc turned by 0.7 in
/// a view mirrored along y lay over the other side of the window (some 200 pixels off the curve). A view that mirrors
/// both gives both radii the other sign, which made a glowing arc a glowing dot.
TEST_P(TurnedLogicalArcs3D, FollowTheirMappedCurveInAMirroredView) {
    const ViewMapping mirrored[] = {
        {{0, 1600, 0, 2400}, {0, 160, 120, 0}},    // along y, 20 units a pixel that way and 10 the other
        {{0, 1600, 600, 1800}, {160, 0, 0, 120}},  // along x, 10 units a pixel both ways
        {{0, 1600, 600, 1800}, {0, 160, 120, 0}},  // along y, 10 units a pixel both ways
        {{0, 1600, 0, 2400}, {160, 0, 120, 0}},    // along both, which only turns the view
    };
    // A glowing line of weight 1 is drawn 9 pixels wide: a core and a halo of 3 and 1 to either side.
    struct Stroke {
        int weight;
        bool glowing;
        int drawnWidth;
    };
    constexpr Stroke kStrokes[] = {{1, false, 1}, {4, false, 4}, {1, true, 9}};
    const ZT_Glow_Material glow({Rgb(kRed), Rgb(kBlue), 3});
    ForEachArcView(Module(), GetParam(), [&](Host::View& view, bool device3D, const std::string& name) {
        for (const ViewMapping& mapping : mirrored) {
            for (const Stroke& stroke : kStrokes) {
                const std::string label = std::format(
                    "{}, mapped onto {} {} {} {}, weight {}{}", name, mapping.mapped.left, mapping.mapped.right,
                    mapping.mapped.bottom, mapping.mapped.top, stroke.weight, stroke.glowing ? ", glowing" : "");
                SCOPED_TRACE(label);
                const Picture picture = DrawnInUnequalView(
                    view, device3D,
                    [&] {
                        ZT_Rendition pen = view.Pen(kBlack);
                        pen.set_integer_coordinates(true);
                        pen.set_line_weight(stroke.weight);
                        if (stroke.glowing)
                            pen.set_material(glow);
                        view.Draw(ZT_Actions::EllipticalArcDCI, pen, kCenter, kRadii, 0.4, 3.9, 0.7, nullptr);
                    },
                    mapping);
                ExpectFollows(picture, MappedCurve(0.7, 0.4, 3.9, mapping), stroke.drawnWidth, label);
            }
        }
    });
}

/// An open arc so large that it reaches a million pixels beyond the window, which is drawn as its pieces near the
/// window, in a view that mirrors one axis: the same picture as the arc mirrored by hand in the view that mirrors
/// nothing. Drawn with its radii's sizes, the quarter whose middle crossed the window left it blank (the arc lay
/// reflected across its major axis, millions of pixels away), and the one whose end crossed it ran the other way from
/// that end.
TEST_P(TurnedLogicalArcs3D, FarOpenArcsInAMirroredViewAreTheArcMirroredByHand) {
    // One logical unit a pixel over the 160 x 120 view.
    constexpr ZT_Int_Rectangle kLogical{0, 160, 0, 120};
    constexpr ViewMapping kPlain{kLogical, {0, 160, 0, 120}};
    constexpr ZT_DCI_Point kFarRadii{3'000'000, 2'000'000, 0};
    constexpr double kQuarter = std::numbers::pi / 2;
    /// An arc of `kFarRadii`.
    struct FarArc {
        ZT_DCI_Point center;
        double start, end, rotation;
    };
    // The arc from `start` to `end`, turned by `rotation`, whose point of angle `angle` lies at the middle of the
    // window.
    const auto through = [&](double angle, double start, double end, double rotation) {
        const double x = kFarRadii.x * std::cos(angle);
        const double y = kFarRadii.y * std::sin(angle);
        const auto centre = [](double offset) { return static_cast<int>(std::lround(offset)); };
        return FarArc{{centre(80 - (x * std::cos(rotation) - y * std::sin(rotation))),
                       centre(60 - (x * std::sin(rotation) + y * std::cos(rotation))), 0},
                      start,
                      end,
                      rotation};
    };
    struct Mirror {
        const char* name;
        ViewMapping view;
        /// The arc that the view that mirrors nothing shows where this view shows `arc`.
        FarArc (*byHand)(const FarArc& arc);
    };
    const Mirror mirrors[] = {
        {"along y",
         {kLogical, {0, 160, 120, 0}},
         [](const FarArc& arc) {
             return FarArc{{arc.center.x, 120 - arc.center.y, 0}, -arc.end, -arc.start, -arc.rotation};
         }},
        {"along x",
         {kLogical, {160, 0, 0, 120}},
         [](const FarArc& arc) {
             return FarArc{{160 - arc.center.x, arc.center.y, 0},
                           std::numbers::pi - arc.end,
                           std::numbers::pi - arc.start,
                           -arc.rotation};
         }},
    };
    struct Case {
        const char* name;
        FarArc arc;
    };
    const Case cases[] = {
        {"its start in the window", through(0, 0, kQuarter, 0)},
        {"its middle in the window", through(kQuarter / 2, 0, kQuarter, 0)},
        {"turned, its middle in the window", through(kQuarter / 2, 0, kQuarter, 0.3)},
    };
    ForEachArcView(Module(), GetParam(), [&](Host::View& view, bool device3D, const std::string& name) {
        for (const int weight : {1, 4}) {
            for (const Mirror& mirror : mirrors) {
                for (const Case& c : cases) {
                    const std::string label =
                        std::format("{}, weight {}, mirrored {}, {}", name, weight, mirror.name, c.name);
                    SCOPED_TRACE(label);
                    const auto drawn = [&](const FarArc& arc, const ViewMapping& mapping) {
                        return ArcInUnequalView(view, device3D, weight, arc.center, kFarRadii, arc.start, arc.end,
                                                arc.rotation, mapping);
                    };
                    const Picture mirrored = drawn(c.arc, mirror.view);
                    const Picture byHand = drawn(mirror.byHand(c.arc), kPlain);
                    // The two run opposite ways, and a thin line's end pixel and ties on its edges follow its way:
                    // each inked pixel of either picture has one within a pixel of it in the other.
                    const auto inked = [](const Picture& picture, int x, int y) {
                        return x >= 0 && y >= 0 && x < picture.Width() && y < picture.Height() &&
                               Host::ColorDistance(picture.AtDevice(x, y), kPaper) > 60;
                    };
                    const auto inkedNear = [&](const Picture& picture, int x, int y) {
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx)
                                if (inked(picture, x + dx, y + dy))
                                    return true;
                        return false;
                    };
                    int inkedByHand = 0;
                    int apart = 0;
                    for (int y = 0; y < byHand.Height(); ++y) {
                        for (int x = 0; x < byHand.Width(); ++x) {
                            inkedByHand += inked(byHand, x, y);
                            apart += (inked(byHand, x, y) && !inkedNear(mirrored, x, y)) ||
                                     (inked(mirrored, x, y) && !inkedNear(byHand, x, y));
                        }
                    }
                    // Half a line down the window, or a line across it.
                    EXPECT_GE(inkedByHand, 55) << KeepPicture(byHand.Enlarged(2), label + ", by hand");
                    EXPECT_EQ(apart, 0) << KeepPicture(mirrored.Enlarged(2), label);
                }
            }
        }
    });
}

/// A view that mirrors both axes turns the window a half turn: an open logical arc that the host draws in pixels there
/// is the arc turned a half turn by hand in the view that mirrors nothing, pixel for pixel. With both radii of the
/// other sign, each end of the snapped arc stopped a third of a pixel short where it is to reach a quarter pixel on (up
/// to 15 pixels apart at the two ends of an ellipse of radii 50 and 40 pixels).
TEST_P(TurnedLogicalArcs3D, OpenArcsOfTheHostInAViewMirroringBothAxesAreTheArcTurnedByHand) {
    // One logical unit a pixel over the 160 x 120 view.
    constexpr ZT_Int_Rectangle kLogical{0, 160, 0, 120};
    constexpr ViewMapping kTurned{kLogical, {160, 0, 120, 0}};
    constexpr ViewMapping kPlain{kLogical, {0, 160, 0, 120}};
    constexpr ZT_DCI_Point kCenter{70, 50, 0};
    constexpr ZT_DCI_Point kTurnedCenter{160 - kCenter.x, 120 - kCenter.y, 0};
    // Where the host draws the arc in both views: the 2D pipeline's arc programs draw the plain view's at Advanced
    // and Fallback (the 3D device's Fallback takes them whatever its gate), and their pixels differ from the host's by
    // the renderers.
    struct HostWay {
        Level level;
        bool device3D;
        bool gateOpen;
    };
    const HostWay ways[] = {
        {Level::Basic, false, true},    {Level::Medium, false, true}, {Level::Basic, true, true},
        {Level::Medium, true, true},    {Level::Basic, true, false},  {Level::Medium, true, false},
        {Level::Advanced, true, false},
    };
    for (const HostWay& way : ways) {
        const std::unique_ptr<Host::View> opened =
            OpenUnequalView(Module(), GetParam(), way.level, way.device3D, way.gateOpen);
        Host::View& view = *opened;
        const bool device3D = way.device3D;
        const std::string name = std::format("{}, {} device, gate {}", NameOf(way.level), device3D ? "3D" : "2D",
                                             way.gateOpen ? "open" : "closed");
        for (const int weight : {1, 4}) {
            for (const double start : {0.3, 0.37, 0.45, 0.52}) {
                const std::string label = std::format("{}, weight {}, from {}", name, weight, start);
                SCOPED_TRACE(label);
                const auto drawn = [&](const ZT_DCI_Point& center, double from, const ViewMapping& mapping) {
                    return ArcInUnequalView(view, device3D, weight, center, ZT_DCI_Point{50, 40, 0}, from, from + 2.4,
                                            0.0, mapping);
                };
                const Picture turned = drawn(kCenter, start, kTurned);
                const Picture byHand = drawn(kTurnedCenter, start + std::numbers::pi, kPlain);
                int inked = 0;
                int differing = 0;
                for (int y = 0; y < byHand.Height(); ++y) {
                    for (int x = 0; x < byHand.Width(); ++x) {
                        inked += Host::ColorDistance(byHand.AtDevice(x, y), kPaper) > 60;
                        differing += Host::ColorDistance(byHand.AtDevice(x, y), turned.AtDevice(x, y)) > 60;
                    }
                }
                // Some 2.4 radians of an ellipse of radii 50 and 40.
                EXPECT_GE(inked, 100) << KeepPicture(byHand.Enlarged(2), label + ", by hand");
                EXPECT_EQ(differing, 0) << KeepPicture(turned.Enlarged(2), label);
            }
        }
    }
}

/// A glowing filled ellipse, which the 3D device fills in pixels where the view maps it: its highlight covers the
/// mapped area and its glow reaches 3 pixels beyond, no further; in the view of unequal units and in that view
/// mirrored along y. Turned by the ellipse's own turn, it filled an ellipse leaning the other way (the whole window row
/// through its centre was right, the rest not); mirrored, its glow shrank the mirrored radius (32 pixels left out).
TEST_P(TurnedLogicalArcs3D, FillTheMappedAreaWhenGlowing) {
    const ViewMapping mappings[] = {kUnequalView, {kUnequalLogical, {0, 160, 120, 0}}};
    for (const Level level : {Level::Basic, Level::Medium, Level::Advanced, Level::Fallback}) {
        for (const bool gateOpen : {true, false}) {
            const std::unique_ptr<Host::View> view = OpenUnequalView(Module(), GetParam(), level, true, gateOpen);
            for (const ViewMapping& mapping : mappings) {
                for (const double rotation : {0.7, 2.5}) {
                    const std::string label =
                        std::format("{}, gate {}, turned {:.2f}, mapped onto {} {} {} {}", NameOf(level),
                                    gateOpen ? "open" : "closed", rotation, mapping.mapped.left, mapping.mapped.right,
                                    mapping.mapped.bottom, mapping.mapped.top);
                    SCOPED_TRACE(label);
                    const Picture picture = DrawnInUnequalView(
                        *view, true,
                        [&] {
                            ZT_Rendition pen = view->Pen(kRed);
                            pen.set_integer_coordinates(true);
                            pen.set_material(ZT_Glow_Material({Rgb(kRed), Rgb(kBlue), 3}));
                            view->Draw(ZT_Actions::EllipseDCI, pen, kCenter, kRadii, 0.0, kTurn, rotation, nullptr);
                        },
                        mapping);
                    // How far out a window point lies, 1 on the mapped outline: the point taken back to logical units
                    // and turned back onto the ellipse's own axes.
                    const auto back = [](double value, int fromLow, int fromHigh, int toLow, int toHigh) {
                        return toLow + (value - fromLow) * (toHigh - toLow) / (fromHigh - fromLow);
                    };
                    const auto inside = [&](double x, double y) {
                        const double lx = back(x, mapping.mapped.left, mapping.mapped.right, mapping.logical.left,
                                               mapping.logical.right) -
                                          kCenter.x;
                        const double ly = back(y, mapping.mapped.bottom, mapping.mapped.top, mapping.logical.bottom,
                                               mapping.logical.top) -
                                          kCenter.y;
                        const double u = lx * std::cos(rotation) + ly * std::sin(rotation);
                        const double v = -lx * std::sin(rotation) + ly * std::cos(rotation);
                        return std::hypot(u / kRadii.x, v / kRadii.y);
                    };
                    // The window ellipse's radii lie between 25 and 60 pixels: a tenth of the way in is over 2 pixels
                    // inside its edge, and past 1.6 times the way out well beyond the glow.
                    const std::vector<std::pair<double, double>> outline = MappedCurve(rotation, 0, kTurn, mapping);
                    int misplaced = 0;
                    for (int y = 0; y < picture.Height(); ++y) {
                        for (int x = 0; x < picture.Width(); ++x) {
                            const double cx = x + 0.5;
                            const double cy = y + 0.5;
                            const double way = inside(cx, cy);
                            const bool paper = picture.AtDevice(x, y) == kPaper;
                            if (way < 0.9)
                                misplaced += paper;
                            else if (way > 1 && (way > 1.6 || DistanceTo(outline, cx, cy) > 5))
                                misplaced += !paper;
                        }
                    }
                    EXPECT_EQ(misplaced, 0) << KeepPicture(picture.Enlarged(2), label);
                }
            }
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
