// Lines of the patterns that the host lays out itself, on the 3D device: in the contrast mode the host draws a line
// whole in the contrast colour and then each dash over it as a line of its own, at the same depths.
#include <format>

#include "actions_3d_fixture.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 100;

using HostLaidPatterns = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(HostLaidPatterns);

// With the depth test on and the line's depth changing along it, as where the host lays a 3D line out in pixels, each
// dash is a short line of its own whose depths the rasteriser interpolates from its own ends, and the contrast line
// beneath it rounds apart at a pixel: the contrast colour showed inside the dashes, at other pixels on each API (a 3D
// polyline of the dashed pattern lost up to 13 of its dash pixels so). A wide line's dashes come back from the host as
// strips of their own, whose caps reach past their ends at those ends' depths: they lost 73 to 253 pixels a picture.
// So did a thin line whose near end lies at the nearest depth, with no room to lift its dashes (5 or 6 pixels).
// A wide line of a colour list or shaded colours in logical coordinates, which the host lays out in the pixels that
// the view maps it to, lost half its dashes to the contrast colour towards its deep end (834 and 874 pixels) where
// its square caps reach past the dashes' ends and the line reaches the deepest depth.
// Whatever the depths, a slanted line draws as it does at one depth, where each dash ties with the line beneath it
// and, drawn after it, shows; so does a row, whose thin dashes of 8 pixels and gaps of 4 take the pixels whose centres
// their ends lie on: nine black of every twelve, the gap's three red. Plain, colour-list and shaded lines, at each
// level, outside draw order, where the primitives have no depth of their own and the engine path draws them. A line
// in logical coordinates is drawn as the same line in pixels is.
TEST_P(HostLaidPatterns, KeepTheDashesOverTheContrastLineWhateverTheLinesDepth) {
    struct Depths {
        float first;
        float last;
    };
    // The last two reach the nearest and the deepest depth the target keeps.
    const Depths kDepths[] = {{6935899, 9508421},  {9508421, 6935899}, {8965308, 8557211},  {8000000, 16000000},
                              {16000000, 8000000}, {16000000, 1000},   {16777000, 16000000}};
    enum class Colors { Pen, List, Shaded };
    struct Line {
        const char* name;
        int32_t pattern;
        int weight;
        ZT_Line_Cap cap;
        Colors colors;
        bool logical = false;  ///< In logical units of a hundredth of a pixel.
    };
    const Line kLines[] = {
        {"thin", ZT_Line_Pattern::Dashed, 0, ZT_Line_Cap::Butt, Colors::Pen},
        {"wide", ZT_Line_Pattern::Dashed, 3, ZT_Line_Cap::Butt, Colors::Pen},
        {"wide with square caps", ZT_Line_Pattern::Dashed, 8, ZT_Line_Cap::Square, Colors::Pen},
        {"wide dash-dot of a colour a point", ZT_Line_Pattern::DashDot, 5, ZT_Line_Cap::Butt, Colors::List},
        {"wide shaded", ZT_Line_Pattern::Dashed, 5, ZT_Line_Cap::Butt, Colors::Shaded},
        {"wide dash-dot of a colour a point with square caps", ZT_Line_Pattern::DashDot, 5, ZT_Line_Cap::Square,
         Colors::List},
        {"wide shaded with square caps", ZT_Line_Pattern::Dashed, 5, ZT_Line_Cap::Square, Colors::Shaded},
        {"wide logical with square caps", ZT_Line_Pattern::Dashed, 5, ZT_Line_Cap::Square, Colors::Pen, true},
        {"wide logical dash-dot of a colour a point with square caps", ZT_Line_Pattern::DashDot, 5, ZT_Line_Cap::Square,
         Colors::List, true},
        {"wide logical shaded with square caps", ZT_Line_Pattern::Dashed, 5, ZT_Line_Cap::Square, Colors::Shaded, true},
    };
    // The square caps of two dashes reach 2.5 pixels past their ends into a gap of 4, and overlap by a pixel, where a
    // shaded line shows the colour of one dash's end or of the next one's start, 4 pixels apart along its blend: at one
    // depth the later dash, which ties with the earlier; with the depth growing along the line, the earlier, nearer one
    // (blue 242 for 247). The contrast colour lies 255 away.
    constexpr int kShadedCapTolerance = 8;
    const ZT_RGB32 colors[] = {Rgb(kBlack), Rgb(kBlue)};
    drawOrder = false;
    for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced}) {
        SCOPED_TRACE(NameOf(level));
        View3D& view = OpenMapped(level);
        view.SetSize(kWidth, kHeight);
        Reestablish(view);
        for (const Line& line : kLines) {
            SCOPED_TRACE(line.name);
            const auto draw = [&](const Depths& depths, bool logical) {
                ZT_Rendition pen = Pen(view, kBlack);
                pen.set_line_pattern(line.pattern);
                pen.set_pattern_mode(ZT_Pattern_Mode::Contrast);
                pen.set_color(Rgb(kRed), true);
                pen.set_depth_test(true);
                if (line.weight != 0)
                    pen.set_line_weight(line.weight);
                pen.set_line_caps(line.cap, line.cap);
                pen.set_integer_coordinates(logical);
                // Logical 0 is the window's left or bottom edge.
                const float unit = logical ? 100 : 1;
                const ZT_Point row[] = {{10.5f * unit, 19.5f * unit, depths.first},
                                        {190.5f * unit, 19.5f * unit, depths.last}};
                const ZT_Point slant[] = {{10.5f * unit, 30.5f * unit, depths.first},
                                          {190.5f * unit, 75.5f * unit, depths.last}};
                view.Begin(kWhite);
                view.Get(Options::SetLogicalBound)(&view.Device(), {0, 100 * kWidth, 0, 100 * kHeight},
                                                   {0, kWidth, 0, kHeight});
                for (const ZT_Point* points : {row, slant}) {
                    if (line.colors == Colors::Pen)
                        view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, points);
                    else if (line.colors == Colors::List)
                        view->draw(ZT_Actions::ColorizedPolyline<ZT_Space::kDC>, pen, 2, points, colors, false);
                    else
                        view->draw(ZT_Actions::GouraudPolyline<ZT_Space::kDC>, pen, 2, points, colors);
                }
                view.EndAndShow();
                return view.Read();
            };
            const Picture flat = draw({8000000, 8000000}, line.logical);
            if (line.logical) {
                // Its points lie on pixel centres, where the view maps them; those of the line in pixels lie half a
                // pixel off, between two rows, and the engine path's placement takes the upper: a row apart, its
                // dashes and gaps the same.
                const Picture inPixels = draw({8000000, 8000000}, false);
                ASSERT_EQ(flat.Count(kWhite), inPixels.Count(kWhite));
                ASSERT_EQ(flat.Count(kRed), inPixels.Count(kRed));
            }
            if (line.weight == 0) {
                for (int x = 10; x < 190; ++x)
                    ASSERT_EQ(flat.At(x, kHeight - 1 - 20), (x - 10) % 12 < 9 ? kBlack : kRed)
                        << "pixel " << x << " of the row";
            }
            for (const Depths& depths : kDepths) {
                SCOPED_TRACE(std::format("depths {} to {}", depths.first, depths.last));
                EXPECT_TRUE(SamePicture(
                    draw(depths, line.logical), flat,
                    line.colors == Colors::Shaded && line.cap == ZT_Line_Cap::Square ? kShadedCapTolerance : 0));
            }
        }
        Close(view);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
