// Colours per vertex that carry their own alpha, and pens and colours of alpha 0, on the engine path and through the
// 2D pipeline: a vertex's alpha scales its coverage, interpolated across the strip, and alpha 0 leaves no trace.
#include <algorithm>
#include <cmath>
#include <format>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "actions_3d_fixture.h"
#include "support/colors.h"

namespace Brivant::Graphics::Testing {
namespace {

class VertexColourAlpha3D : public Actions3DTest {
protected:
    /// At each of `levels`, in Quib mode and outside it, in a long-term section and outside one, shaded and in listed
    /// colours (`listedName`): draws a red band across the middle of a white window, then `draw(view, shaded)` over it,
    /// which the host must lay out through its one routine of the form for `primitive` ("Polyline", "Polytriangle"),
    /// and hands the picture to `wrongPixels(picture, level, quib)`, which counts the pixels unlike their due colours.
    template <class Draw, class WrongPixels>
    void OverTheBandInEveryCase(std::initializer_list<Level> levels, const char* listedName, const char* primitive,
                                Draw draw, WrongPixels wrongPixels) {
        const ZT_Point band[] = {{0, 14, 0}, {64, 14, 0}, {0, 34, 0}, {64, 34, 0}};
        for (const Level level : levels) {
            for (const bool quib : {false, true}) {
                for (const bool longTerm : {false, true}) {
                    for (const bool shaded : {true, false}) {
                        const std::string label =
                            std::format("{}, Quib mode {}, {}, {}", NameOf(level), quib ? "on" : "off",
                                        longTerm ? "in a long-term section" : "outside long-term data",
                                        shaded ? "shaded" : listedName);
                        SCOPED_TRACE(label);
                        View3D& view = OpenAt(level, quib);
                        view.Begin(kWhite);
                        ForgetEntries();
                        view.InLongTermDataIf(longTerm, [&] {
                            view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kRed), 4, band);
                            draw(view, shaded);
                        });
                        view.EndAndShow();
                        const Picture picture = view.Read();
                        const std::string routine =
                            std::format("ZD_Standard_Draw_DC_{}_{}", shaded ? "Gouraud" : "Colorized", primitive);
                        EXPECT_EQ(std::ranges::count(Routines(), routine), 1);
                        const int wrong = wrongPixels(picture, level, quib);
                        EXPECT_EQ(wrong, 0);
                        if (wrong != 0)
                            KeepPicture(picture.Enlarged(4), label);
                        Close(view);
                    }
                }
            }
        }
    }
};
INSTANTIATE_ON_EVERY_SETUP(VertexColourAlpha3D);

/// The colour (r, g, b) of coverage `a` blended once over the opaque `under`, rounded.
uint32_t Over(uint32_t under, double r, double g, double b, double a) {
    const auto ch = [&](int shift, double v) {
        const double below = (under >> shift & 255) / 255.0;
        return static_cast<uint32_t>(std::lround((v * a + below * (1 - a)) * 255)) << shift;
    };
    return 0xFF000000u | ch(16, r) | ch(8, g) | ch(0, b);
}

/// A shaded strip reaching two pixels beyond each edge of the window, whose left corners are opaque red and whose
/// right ones are red of alpha 0.
void DrawFadingStrip(View3D& view, const ZT_Rendition& pen) {
    const ZT_Point strip[] = {{-2, -2, 0}, {66, -2, 0}, {-2, 50, 0}, {66, 50, 0}};
    const ZT_RGB32 colours[] = {ZT_RGB32::from_argb(0xFFFF0000), ZT_RGB32::from_argb(0x00FF0000),
                                ZT_RGB32::from_argb(0xFFFF0000), ZT_RGB32::from_argb(0x00FF0000)};
    view->draw(ZT_Actions::GouraudPolytriangle<ZT_Space::kDC>, pen, 4, strip, colours);
}

/// The pixels of `picture` unlike the fading strip over white: the alpha runs linearly across its 68 pixels, so the
/// device pixel whose centre lies x window pixels from the window's left edge is red blended over white by
/// 1 - (x + 2) / 68. The 2D pipeline, which draws it with the host's Quib mode and draw order on, draws a coordinate
/// in pixels at that pixel's centre, half a pixel up and to the right.
int PixelsOffTheFade(const Picture& picture, bool throughThePipeline, int scale) {
    const double offset = throughThePipeline ? 0.5 : 0;
    return PixelsApartFrom(picture, [&](int x, int) {
        const double cx = (x + 0.5) / scale - offset;
        return Over(kWhite, 1, 0, 0, 1 - (cx + 2) / 68);
    });
}

// The fading strip, at every level, on the engine path and through the 2D pipeline, at every backing scale. A strip
// that dropped the vertices' alpha would be red throughout, one that took a corner's alpha for the whole triangle
// would show its diagonal.
TEST_P(VertexColourAlpha3D, ShadedAlphaFadesAcrossTheStrip) {
    for (const Level level : {Level::Fallback, Level::Medium, Level::Advanced}) {
        for (const bool quib : {false, true}) {
            for (const int scale : {1, 2}) {
                SCOPED_TRACE(std::format("{}, Quib mode {}, scale {}", NameOf(level), quib ? "on" : "off", scale));
                View3D& view = OpenAt(level, quib, float(scale));
                view.Begin(kWhite);
                ZT_Rendition pen = Pen(view, 0x80FF0000);
                pen.set_transparency(true);
                DrawFadingStrip(view, pen);
                view.EndAndShow();
                const Picture picture = view.Read();
                KeepPicture(picture.Enlarged(4 / scale), std::format("shaded_{}_{}_{}", NameOf(level), quib, scale));
                EXPECT_EQ(PixelsOffTheFade(picture, quib, scale), 0);
                Close(view);
            }
        }
    }
}

/// The pixels of the right half of `picture` more red than a line of the fading strip's colours, from (-2, 24) to
/// (66, 24), can be there over white: its alpha is at most 1 - (32 + 2) / 68, a half, so its green and blue are at
/// least half of 255.
int PixelsRedderThanTheFadingLine(const Picture& picture) {
    int redder = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = picture.Width() / 2; x < picture.Width(); ++x)
            redder += (picture.AtDevice(x, y) >> 8 & 255) < 120 ? 1 : 0;
    return redder;
}

// A pen without transparency leaves the vertices' own alpha to them, in a long-term section as outside one, with the
// host's draw order off as on: the fading strip fades there too, and so does a line, at every level, on the engine
// path and through the 2D pipeline. In a section of the per-pixel lists a strip or a line taken for opaque would be
// written unblended, red of its vertices' alpha in place of the window's white.
TEST_P(VertexColourAlpha3D, AnOpaquePenLeavesTheVertexAlphasInALongTermSection) {
    for (const Level level : {Level::Fallback, Level::Medium, Level::Advanced}) {
        for (const bool quib : {false, true}) {
            for (const auto& [longTerm, order] : {std::pair{false, false}, {true, false}, {true, true}}) {
                SCOPED_TRACE(std::format("{}, Quib mode {}, draw order {}, {}", NameOf(level), quib ? "on" : "off",
                                         order ? "on" : "off",
                                         longTerm ? "in a long-term section" : "outside long-term data"));
                drawOrder = order;
                View3D& view = OpenAt(level, quib);
                view.Begin(kWhite);
                const ZT_Rendition pen = Pen(view, 0xFFFF0000);
                ASSERT_FALSE(pen.transparency());
                view.InLongTermDataIf(longTerm, [&] { DrawFadingStrip(view, pen); });
                view.EndAndShow();
                const Picture picture = view.Read();
                KeepPicture(picture.Enlarged(4),
                            std::format("opaque_pen_{}_{}_{}_{}", NameOf(level), quib, order, longTerm));
                EXPECT_EQ(PixelsOffTheFade(picture, quib && order, 1), 0);
                Close(view);

                View3D& lined = OpenAt(level, quib);
                lined.Begin(kWhite);
                const ZT_Point line[] = {{-2, 24, 0}, {66, 24, 0}};
                const ZT_RGB32 ends[] = {ZT_RGB32::from_argb(0xFFFF0000), ZT_RGB32::from_argb(0x00FF0000)};
                lined.InLongTermDataIf(longTerm, [&] {
                    lined->draw(ZT_Actions::GouraudPolyline<ZT_Space::kDC>, Pen(lined, 0xFFFF0000), 2, line, ends);
                });
                lined.EndAndShow();
                const Picture linePicture = lined.Read();
                KeepPicture(linePicture.Enlarged(4),
                            std::format("opaque_pen_line_{}_{}_{}_{}", NameOf(level), quib, order, longTerm));
                EXPECT_EQ(PixelsRedderThanTheFadingLine(linePicture), 0);
                Close(lined);
            }
        }
    }
}

// A translucent pen of alpha 0, and colour lists of alpha 0, draw nothing: plain, shaded and colour-list strips, plain
// and colour-list polylines, at every drawing level, on the engine path and through the 2D pipeline.
TEST_P(VertexColourAlpha3D, AlphaZeroLeavesNoTrace) {
    for (const Level level : {Level::Fallback, Level::Medium, Level::Advanced}) {
        for (const bool quib : {false, true}) {
            SCOPED_TRACE(std::format("{}, Quib mode {}", NameOf(level), quib ? "on" : "off"));
            View3D& view = OpenAt(level, quib);
            view.Begin(kWhite);
            ZT_Rendition pen = Pen(view, 0x00FF0000);
            pen.set_transparency(true);
            const ZT_Point strip[] = {{4, 4, 0}, {30, 4, 0}, {4, 30, 0}, {30, 30, 0}};
            const ZT_Point line[] = {{2, 40, 0}, {60, 40, 0}, {60, 10, 0}};
            const ZT_RGB32 colours[] = {ZT_RGB32::from_argb(0x00FF0000), ZT_RGB32::from_argb(0x00FF0000),
                                        ZT_RGB32::from_argb(0x00FF0000), ZT_RGB32::from_argb(0x00FF0000)};
            view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, strip);
            view->draw(ZT_Actions::GouraudPolytriangle<ZT_Space::kDC>, pen, 4, strip, colours);
            view->draw(ZT_Actions::ColorizedPolytriangle<ZT_Space::kDC>, pen, 4, strip, colours, false);
            view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 3, line);
            view->draw(ZT_Actions::ColorizedPolyline<ZT_Space::kDC>, pen, 3, line, colours, false);
            view.EndAndShow();
            const Picture picture = view.Read();
            KeepPicture(picture.Enlarged(4), std::format("zero_{}_{}", NameOf(level), quib));
            EXPECT_EQ(InkedPixels(picture, kWhite), 0);
            Close(view);
        }
    }
}

// A wide line of colours of alpha 128 under an opaque pen, with the host's draw order off, which the engine path
// leaves to the host's routine: laid in pieces of one colour, it must still blend by its colours' own alpha, shaded
// or a colour a segment, in a long-term section (over a band drawn in it) as outside one, at every level, in Quib mode
// and outside it. 128/255 of blue over red is (127, 0, 128) wherever the line lies over the red band. Its pieces were
// drawn opaque, pure blue.
TEST_P(VertexColourAlpha3D, AWideLineOfTranslucentColoursThatTheHostLaysBlendsByTheirAlpha) {
    drawOrder = false;
    const ZT_Point line[] = {{4, 24, 0}, {32, 24, 0}, {60, 24, 0}};
    const ZT_RGB32 halfBlue[] = {ZT_RGB32::from_argb(0x800000FF), ZT_RGB32::from_argb(0x800000FF),
                                 ZT_RGB32::from_argb(0x800000FF)};
    const auto draw = [&](View3D& view, bool shaded) {
        ZT_Rendition pen = Pen(view, kBlack);
        pen.set_line_weight(3);
        if (shaded)
            view->draw(ZT_Actions::GouraudPolyline<ZT_Space::kDC>, pen, 3, line, halfBlue);
        else
            view->draw(ZT_Actions::ColorizedPolyline<ZT_Space::kDC>, pen, 3, line, halfBlue, false);
    };
    const auto wrongPixels = [](const Picture& picture, Level, bool) {
        int blended = 0;
        int wrong = 0;
        for (const int x : {18, 46}) {
            for (int y = 20; y <= 28; ++y) {
                const uint32_t pixel = picture.At(x, 47 - y);
                if ((pixel & 0xFFFFFF) == (kRed & 0xFFFFFF))
                    continue;
                const bool over =
                    std::abs(Host::Red(pixel) - 127) + Host::Green(pixel) + std::abs(Host::Blue(pixel) - 128) <= 3;
                blended += over ? 1 : 0;
                if (!over && wrong++ < 4)
                    ADD_FAILURE() << x << ", " << y << ": " << std::hex << pixel;
            }
        }
        // The line's three rows in each of the two columns.
        EXPECT_GE(blended, 2 * 3);
        return wrong;
    };
    OverTheBandInEveryCase({Level::Fallback, Level::Medium, Level::Advanced}, "a colour a segment", "Polyline", draw,
                           wrongPixels);
}

// A strip of colours of alpha 128 under an opaque pen whose faces are hatched, which every level leaves to the host's
// routine of its colour kind: shaded, or a colour a vertex, the host lays it in pieces of one colour, and each must
// still blend by the colours' own alpha, at every level, in Quib mode and outside it, in a long-term section and
// outside one. 128/255 of blue over red is (127, 0, 128) wherever the strip lies over the red band, and blue over white
// (127, 127, 255) beside it. The host fills such a strip row by row with thin lines, which the 2D pipeline smooths in
// Quib mode (from Medium up, and at Fallback through its dispatchers): there each row also reaches the rows beside
// it, and the strip must match the same strip in one translucent pen of the same colour, laid beside it the same way.
// The pieces were drawn opaque, pure blue.
TEST_P(VertexColourAlpha3D, AHatchedStripOfTranslucentColoursThatTheHostLaysBlendsByTheirAlpha) {
    constexpr uint32_t kHalfBlue = 0x800000FF;
    constexpr int kApart = 30;  // From the one-colour strip, on the left, to the one of listed colours.
    const ZT_Point oneColour[] = {{6, 4, 0}, {28, 4, 0}, {6, 44, 0}, {28, 44, 0}};
    const ZT_Point listed[] = {{6 + kApart, 4, 0}, {28 + kApart, 4, 0}, {6 + kApart, 44, 0}, {28 + kApart, 44, 0}};
    const ZT_RGB32 colours[] = {ZT_RGB32::from_argb(kHalfBlue), ZT_RGB32::from_argb(kHalfBlue),
                                ZT_RGB32::from_argb(kHalfBlue), ZT_RGB32::from_argb(kHalfBlue)};
    const auto apart = [](uint32_t a, uint32_t b) {
        return std::abs(Host::Red(a) - Host::Red(b)) + std::abs(Host::Green(a) - Host::Green(b)) +
               std::abs(Host::Blue(a) - Host::Blue(b));
    };
    const auto draw = [&](View3D& view, bool shaded) {
        ZT_Rendition translucent = Pen(view, kHalfBlue);
        translucent.set_face_mode(static_cast<ZT_Face_Mode>(3));
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, translucent, 4, oneColour);
        ZT_Rendition pen = Pen(view, kBlack);
        pen.set_face_mode(static_cast<ZT_Face_Mode>(3));
        if (shaded)
            view->draw(ZT_Actions::GouraudPolytriangle<ZT_Space::kDC>, pen, 4, listed, colours);
        else
            view->draw(ZT_Actions::ColorizedPolytriangle<ZT_Space::kDC>, pen, 4, listed, colours, false);
    };
    const auto wrongPixels = [&](const Picture& picture, Level level, bool quib) {
        const bool smoothed = quib && level != Level::Basic;
        int wrong = 0;
        // Rows and columns a pixel inside the strips' edges, over the band and beside it.
        for (int y = 6; y <= 41; ++y) {
            const bool onBand = y >= 15 && y <= 32;
            if (!onBand && y > 12 && y < 36)
                continue;
            const uint32_t blended = Over(onBand ? kRed : kWhite, 0, 0, 1, 128 / 255.0);
            for (int x = 8; x <= 25; ++x) {
                const uint32_t reference = picture.At(x, 47 - y);
                const uint32_t pixel = picture.At(x + kApart, 47 - y);
                const uint32_t due = smoothed ? reference : blended;
                if (apart(pixel, due) > 3 && wrong++ < 4)
                    ADD_FAILURE() << x + kApart << ", " << y << ": " << std::hex << pixel << " where " << due
                                  << " is due";
                if (!smoothed && apart(reference, blended) > 3 && wrong++ < 4)
                    ADD_FAILURE() << "one colour, " << x << ", " << y << ": " << std::hex << reference << " where "
                                  << blended << " is due";
            }
        }
        return wrong;
    };
    OverTheBandInEveryCase({Level::Fallback, Level::Basic, Level::Medium, Level::Advanced}, "a colour a vertex",
                           "Polytriangle", draw, wrongPixels);
}

// Markers in colours of alpha 128 in a list, under an opaque pen, blend by their own alpha as the 2D pipeline and the
// markers' own engine path blend them: 128/255 of blue over a red band is (127, 0, 128). Where the gate to the 2D
// pipeline was closed (Quib mode or draw order off) each went to the engine path as a dot of the pen's one colour, and
// was drawn opaque, pure blue, at every level. One colour handed as the list's only colour is the pen's, and stays
// opaque under it.
TEST_P(VertexColourAlpha3D, MarkersInTranslucentColoursOfAListBlendByTheirAlphaWhereverTheyAreDrawn) {
    const ZT_Point band[] = {{0, 14, 0}, {64, 14, 0}, {0, 34, 0}, {64, 34, 0}};
    const ZT_DCI_Point markers[] = {{10, 24, 0}, {30, 24, 0}, {50, 24, 0}};
    const ZT_RGB32 halfBlue[] = {ZT_RGB32::from_argb(0x800000FF), ZT_RGB32::from_argb(0x800000FF),
                                 ZT_RGB32::from_argb(0x800000FF)};
    for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced}) {
        for (const bool order : {false, true}) {
            for (const bool quib : {false, true}) {
                for (const bool longTerm : {false, true}) {
                    for (const bool single : {false, true}) {
                        SCOPED_TRACE(std::format("{}, draw order {}, Quib mode {}, {}, {}", NameOf(level),
                                                 order ? "on" : "off", quib ? "on" : "off",
                                                 longTerm ? "in a long-term section" : "outside long-term data",
                                                 single ? "one colour" : "a colour a marker"));
                        drawOrder = order;
                        View3D& view = OpenAt(level, quib);
                        view.Begin(kWhite);
                        view.InLongTermDataIf(longTerm, [&] {
                            view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kRed), 4, band);
                            view->draw(ZT_Actions::ColorizedPolymarker2DI, Pen(view, kBlack), 3, markers, halfBlue,
                                       single);
                        });
                        view.EndAndShow();
                        const Picture picture = view.Read();
                        // Each marker is one pixel over the band, on the row of its point or the one above.
                        for (const ZT_DCI_Point& marker : markers) {
                            std::vector<uint32_t> inked;
                            for (int y = 20; y <= 28; ++y) {
                                const uint32_t pixel = picture.At(marker.x, 47 - y);
                                if ((pixel & 0xFFFFFF) != (kRed & 0xFFFFFF))
                                    inked.push_back(pixel);
                            }
                            ASSERT_EQ(inked.size(), 1u) << "marker at " << marker.x;
                            const int red = single ? 0 : 127;
                            const int blue = single ? 255 : 128;
                            EXPECT_LE(std::abs(Host::Red(inked[0]) - red) + Host::Green(inked[0]) +
                                          std::abs(Host::Blue(inked[0]) - blue),
                                      3)
                                << "marker at " << marker.x << ": " << std::hex << inked[0];
                        }
                        Close(view);
                    }
                }
            }
        }
    }
}

// A strip in one colour handed with it, and a convex polygon with a colour, of alpha 128 under an opaque pen, blend by
// that alpha over a green window as the 2D pipeline blends them: 128/255 of blue over green is (0, 127, 128). Where
// the gate to the pipeline is closed (Quib mode off, draw order off, or the Quib long-term mode while no long-term
// data is drawn at Fallback and Advanced) the engine path drew them opaque, pure blue. The pen's own colour stays
// opaque under it, on both paths.
TEST_P(VertexColourAlpha3D, OneColourHandedWithAStripOrPolygonBlendsByItsAlphaWhereverItIsDrawn) {
    const ZT_Point window[] = {{0, 0}, {0, 47}, {63, 0}, {63, 47}};
    const ZT_Point strip[] = {{4, 4}, {4, 20}, {28, 4}, {28, 20}};
    const ZT_Point polygon[] = {{36, 4}, {56, 4}, {60, 12}, {56, 20}, {36, 20}};
    const ZT_Point pen[] = {{4, 28}, {4, 44}, {28, 28}, {28, 44}};
    const ZT_RGB32 halfBlue = ZT_RGB32::from_argb(0x800000FF);
    const uint32_t blended = BlendOver(0x800000FF, kGreen);
    enum class Gate { Open, QuibModeOff, DrawOrderOff, QuibLongTermMode };
    for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced}) {
        for (const auto& [gate, name] :
             {std::pair{Gate::Open, "gate open"}, std::pair{Gate::QuibModeOff, "Quib mode off"},
              std::pair{Gate::DrawOrderOff, "draw order off"},
              std::pair{Gate::QuibLongTermMode, "Quib long-term mode"}}) {
            SCOPED_TRACE(std::format("{}, {}", NameOf(level), name));
            drawOrder = gate != Gate::DrawOrderOff;
            View3D& view = OpenAt(level, gate != Gate::QuibModeOff);
            view.Begin(kWhite);
            if (gate == Gate::QuibLongTermMode)
                view.Get(Options::BeginQuibLongterm)(&view.Device());
            view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kGreen), 4, window);
            view->draw(ZT_Actions::ColorizedPolytriangle<ZT_Space::kDC>, Pen(view, kBlack), 4, strip, &halfBlue, true);
            view->draw(ZT_Actions::Polygon2D, Pen(view, kBlack), 5, polygon, &halfBlue);
            ZT_Rendition opaquePen = Pen(view, 0x800000FF);
            opaquePen.set_transparency(false);
            view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, opaquePen, 4, pen);
            if (gate == Gate::QuibLongTermMode)
                view.Get(Options::EndQuibLongterm)(&view.Device());
            view.EndAndShow();
            const Picture picture = view.Read();
            for (const auto& [x, y, want, what] :
                 {std::tuple{16, 12, blended, "strip"}, std::tuple{46, 12, blended, "polygon"},
                  std::tuple{16, 36, kBlue, "pen's colour"}, std::tuple{46, 36, kGreen, "window"}}) {
                EXPECT_LE(ChannelDistance(picture.AtDevice(x, y), want), 2)
                    << what << ": " << std::hex << picture.AtDevice(x, y) << " for " << want;
            }
            Close(view);
        }
    }
}

// Dots of a colour each, of alpha 128 under an opaque pen, blend by their own alpha at every level, on the engine path
// and through the 2D pipeline, in a long-term section and outside one, and so does the only dot of such a list: half
// red over white, (255, 128, 128) within a step. Through the pipeline the one dot was drawn opaque red.
TEST_P(VertexColourAlpha3D, TheOnlyDotOfAColourListBlendsByItsOwnAlpha) {
    const ZT_DCI_Point dots[] = {{10, 10, 0}, {20, 10, 0}};
    const ZT_RGB32 colours[] = {ZT_RGB32::from_argb(0x80FF0000), ZT_RGB32::from_argb(0x80FF0000)};
    for (const Level level : {Level::Fallback, Level::Medium, Level::Advanced}) {
        for (const bool quib : {false, true}) {
            for (const bool longTerm : {false, true}) {
                for (const int count : {1, 2}) {
                    SCOPED_TRACE(std::format("{}, Quib mode {}, {}, {} dots", NameOf(level), quib ? "on" : "off",
                                             longTerm ? "in a long-term section" : "outside long-term data", count));
                    View3D& view = OpenAt(level, quib);
                    view.Begin(kWhite);
                    view.InLongTermDataIf(longTerm, [&] {
                        view->draw(ZT_Actions::ColorizedPolymarker2DI, Pen(view, 0xFF0000FF), count, dots, colours,
                                   false);
                    });
                    view.EndAndShow();
                    const Picture picture = view.Read();
                    const uint32_t dot = picture.AtDevice(10, 10);
                    const auto within = [](uint32_t channel, int value) {
                        return std::abs(int(channel & 255) - value) <= 1;
                    };
                    EXPECT_TRUE(within(dot >> 16, 255) && within(dot >> 8, 128) && within(dot, 128)) << std::hex << dot;
                    EXPECT_EQ(InkedPixels(picture, kWhite), count);
                    Close(view);
                }
            }
        }
    }
}

// A line whose points are all one point, given two or three times, is one dot that blends once by its alpha, as the
// same line one pixel long does, at every level, in Quib mode and outside it, in a long-term section and outside one:
// a shaded line of alpha 128 under an opaque pen, and a plain line under a pen of alpha 128 with transparency on, are
// half red over white, (255, 128, 128) within a step. Through the 2D pipeline the shaded dot of two points was drawn
// opaque red; a line of three drew nothing at Basic (shaded) and, at the other levels, three pixels, the middle one
// blended twice.
TEST_P(VertexColourAlpha3D, ALineOfEqualPointsIsADotThatBlendsOnceByItsAlpha) {
    const ZT_DCI_Point same[] = {{10, 10, 0}, {10, 10, 0}, {10, 10, 0}};
    const ZT_RGB32 colours[] = {ZT_RGB32::from_argb(0x80FF0000), ZT_RGB32::from_argb(0x80FF0000),
                                ZT_RGB32::from_argb(0x80FF0000)};
    for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced}) {
        for (const bool quib : {false, true}) {
            for (const bool longTerm : {false, true}) {
                for (const bool shaded : {true, false}) {
                    for (const int count : {2, 3}) {
                        SCOPED_TRACE(std::format("{}, Quib mode {}, {}, {}, {} points", NameOf(level),
                                                 quib ? "on" : "off",
                                                 longTerm ? "in a long-term section" : "outside long-term data",
                                                 shaded ? "shaded" : "plain", count));
                        View3D& view = OpenAt(level, quib);
                        view.Begin(kWhite);
                        view.InLongTermDataIf(longTerm, [&] {
                            if (shaded) {
                                view->draw(ZT_Actions::GouraudPolyline<ZT_Space::kDCI>, Pen(view, 0xFF0000FF), count,
                                           same, colours);
                            } else {
                                ZT_Rendition pen = Pen(view, 0x80FF0000);
                                pen.set_transparency(true);
                                view->draw(ZT_Actions::Polyline<ZT_Space::kDCI>, pen, count, same);
                            }
                        });
                        view.EndAndShow();
                        const Picture picture = view.Read();
                        const uint32_t dot = picture.AtDevice(10, 10);
                        const auto within = [](uint32_t channel, int value) {
                            return std::abs(int(channel & 255) - value) <= 1;
                        };
                        EXPECT_TRUE(within(dot >> 16, 255) && within(dot >> 8, 128) && within(dot, 128))
                            << std::hex << dot;
                        EXPECT_EQ(InkedPixels(picture, kWhite), 1);
                        Close(view);
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
