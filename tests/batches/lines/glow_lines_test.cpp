// Glowing lines of the 3D device's engine path: cut on the CPU into pieces, each of which names a property record
// that tells the glow program how far its pixels lie from the line.
#include <gmock/gmock.h>

#include <zarvo/standard_draw.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <format>
#include <numbers>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "batches/engine_path_fixture.h"
#include "batches/glow_batch.h"
#include "batches/triangle_batch.h"
#include "effects/glow_materials.h"
#include "support/driver_fixture.h"
#include "support/line_distances.h"

namespace Brivant::Graphics::Testing {
namespace {

using testing::ElementsAre;

/// With the driver's smoothing on, which widens the glow by a pixel.
class GlowLines : public EnginePathTest {
protected:
    GlowLines() { TurnSmoothingOn(); }

    /// A white pen that glows white, `width` pixels.
    ZT_Rendition GlowPen(uint32_t width, int32_t weight = 1) {
        ZT_Rendition pen(Driver());
        pen.set_color(Rgb(kWhite));
        pen.set_line_weight(weight);
        pen.set_material(ZT_Glow_Material({Rgb(kWhite), Rgb(kWhite), width}));
        return pen;
    }

    /// Black over the whole window, beneath what follows.
    void BlackBackground() {
        const std::vector<ZT_Point> all = Rectangle(0, kWidth - 1, 0, kHeight - 1);
        const ZT_RGB32 black = Rgb(kBlack);
        EnqueueColorPolytriangle(Driver(), 4, all.data(), &black, false, 0);
    }

    LineGlowPropertiesBufferSys& Properties() {
        auto* material = dynamic_cast<VX_LineGlowMaterial*>(Driver().Material(MaterialKind::kLineGlow));
        if (!material || !material->Properties())
            throw std::runtime_error("The line-glow material has no property records");
        return *material->Properties();
    }

    const VX_Buffers* GlowBatch() {
        for (const auto& [key, set] : Driver().BufferSets().Batches())
            if (set->MaterialKind() == MaterialKind::kLineGlow)
                return static_cast<const VX_Buffers*>(set);
        return nullptr;
    }
};
INSTANTIATE_ON_EVERY_SETUP(GlowLines);

int Gray(uint32_t pixel) {
    return static_cast<int>(pixel & 0xFF);
}

TEST_P(GlowLines, FadeAThinLinesGlowOutwardAndRoundItsEnds) {
    Begin();
    BlackBackground();
    // Weight 1: half weight 0.5, a line without weight; glow width 4 + 1 for the smoothing.
    const ZT_Rendition pen = GlowPen(4);
    const ZT_Point line[] = {Centre(50, 50), Centre(150, 50)};
    Driver().DrawPolyline(pen, 2, line, kStandardDrawDC);
    const Picture picture = EndReadAndKeep("glow_line", 4);

    // The glow fades from its alpha at 1.5 pixels to 0 at G + H = 5.5: 3 pixels out, 1 - 1.5 / 4 of white.
    const int beside = static_cast<int>(std::lround(255 * (1 - 1.5 / 4)));
    EXPECT_EQ(beside, 159);
    // Beyond an end the cap of a line without weight keeps 0.54 of that.
    const int beyond = static_cast<int>(std::lround(255 * (1 - 1.5 / 4) * 0.54));
    EXPECT_EQ(beyond, 86);
    for (int x = 60; x <= 140; x += 20) {
        SCOPED_TRACE(x);
        EXPECT_EQ(Gray(picture.AtDevice(x, 50)), 255);
        EXPECT_NEAR(Gray(picture.AtDevice(x, 53)), beside, 2);
        EXPECT_NEAR(Gray(picture.AtDevice(x, 47)), beside, 2);
        EXPECT_EQ(Gray(picture.AtDevice(x, 56)), 0);
        EXPECT_EQ(Gray(picture.AtDevice(x, 44)), 0);
    }
    EXPECT_NEAR(Gray(picture.AtDevice(153, 50)), beyond, 2);
    EXPECT_NEAR(Gray(picture.AtDevice(47, 50)), beyond, 2);
    EXPECT_EQ(Gray(picture.AtDevice(156, 50)), 0);
    EXPECT_EQ(Gray(picture.AtDevice(44, 50)), 0);
}

// A glow line in pixels whose ends lie far beyond the window is cut to the band around it before its pieces are
// built in single precision: whatever the ends' distance, the window shows what a line between near ends on the same
// points draws, plain or with a colour list.
TEST_P(GlowLines, DrawALineWhoseEndsLieFarBeyondTheWindowAsBetweenNearEnds) {
    const ZT_Rendition pen = GlowPen(4);
    // Through the centres of row 50, and a line that turns at (100, 20) from a slope of 1/2 to one of -1/4.
    const ZT_Point_D corner{100.5, 19.5, 0};
    const auto lines = [&](double reach, bool colorList) {
        Begin();
        BlackBackground();
        const ZT_Point_D across[] = {{-reach, 49.5, 0}, {reach, 49.5, 0}};
        const ZT_Point_D turning[] = {
            {corner.x - reach, corner.y + reach / 2, 0}, corner, {corner.x + reach, corner.y + reach / 4, 0}};
        const ZT_RGB32 whites[] = {Rgb(kWhite), Rgb(kWhite), Rgb(kWhite)};
        const auto draw = [&](int count, const auto* points, const auto& table) {
            using P = std::remove_cvref_t<decltype(*points)>;
            if (colorList)
                Driver().DrawColorizedPolyline<P>(pen, count, points, whites, false, table);
            else
                Driver().DrawPolyline<P>(pen, count, points, table);
        };
        if (reach < 1e38) {
            const auto toFloat = [](const ZT_Point_D& p) {
                return ZT_Point{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
            };
            const ZT_Point acrossF[] = {toFloat(across[0]), toFloat(across[1])};
            const ZT_Point turningF[] = {toFloat(turning[0]), toFloat(turning[1]), toFloat(turning[2])};
            draw(2, acrossF, kStandardDrawDC);
            draw(3, turningF, kStandardDrawDC);
        } else {
            draw(2, across, kStandardDraw2DD);
            draw(3, turning, kStandardDraw2DD);
        }
        return EndAndRead();
    };
    const int beside = static_cast<int>(std::lround(255 * (1 - 1.5 / 4)));
    for (const bool colorList : {false, true}) {
        SCOPED_TRACE(colorList ? "colour list" : "plain");
        const Picture nearEnds = lines(400, colorList);
        KeepPicture(nearEnds, colorList ? "near_list" : "near");
        for (const double reach : {1e9, 1e19, 1e30, 1e300}) {
            SCOPED_TRACE(reach);
            const Picture picture = lines(reach, colorList);
            EXPECT_TRUE(SamePicture(picture, nearEnds, 2));
            // The level line's glow, as the rule of its curve gives it, past where the turning line crosses it.
            for (int x = 60; x <= 150; x += 9) {
                SCOPED_TRACE(x);
                EXPECT_EQ(Gray(picture.AtDevice(x, 50)), 255);
                EXPECT_NEAR(Gray(picture.AtDevice(x, 47)), beside, 2);
                EXPECT_EQ(Gray(picture.AtDevice(x, 56)), 0);
            }
        }
    }
}

TEST_P(GlowLines, AddressEachPiecesRecordAndFillTheRowsInOrder) {
    Begin();
    const ZT_Rendition pen = GlowPen(2, 3);
    // Weight 3 over 3 points: a start cap, two bodies, a wedge and an end cap.
    const ZT_Point line[] = {Centre(20, 20), Centre(80, 20), Centre(80, 70)};
    Driver().DrawPolyline(pen, 3, line, kStandardDrawDC);
    const VX_Buffers* set = GlowBatch();
    ASSERT_NE(set, nullptr);
    LineGlowPropertiesBufferSys& properties = Properties();
    ASSERT_EQ(properties.RecordCount(), 5u);
    // Every vertex carries its record's address in its fifth word: records 0 and 1 start at columns 0 and 2.
    const auto words = set->Vertices().Written();
    EXPECT_EQ(std::bit_cast<float>(words[4]), 0.0f);
    EXPECT_EQ(std::bit_cast<float>(words[4 * 5 + 4]), 512.0f);

    // The start cap: glow width 3 (2 + 1) x 256 + kind 1, half weight 1.5, white as 255 x 256 + 255 twice; its start
    // point with the driver's offsets, once, and (-1, -1) with them.
    const VertexPlacement place = Driver().Placement();
    const GlowPropertyRecord cap = properties.RecordAt(0);
    EXPECT_EQ(cap.widthAndKind, 3 * 256 + 1);
    EXPECT_EQ(cap.halfWeight, 1.5f);
    EXPECT_EQ(cap.redGreen, 255 * 256 + 255);
    EXPECT_EQ(cap.blueAlpha, 255 * 256 + 255);
    EXPECT_EQ(cap.startX, 20.5f + place.offsetX);
    EXPECT_EQ(cap.startY, 19.5f + place.offsetY);
    EXPECT_EQ(cap.endX, -1 + place.offsetX);
    EXPECT_EQ(cap.endY, -1 + place.offsetY);
    // The wedge at the corner comes before the body that ends there, which is measured to its line.
    const GlowPropertyRecord wedge = properties.RecordAt(1);
    EXPECT_EQ(wedge.widthAndKind, 3 * 256 + 2);
    EXPECT_EQ(wedge.startX, 80.5f + place.offsetX);
    const GlowPropertyRecord body = properties.RecordAt(2);
    EXPECT_EQ(body.widthAndKind, 3 * 256 + 0);
    EXPECT_EQ(body.startX, 20.5f + place.offsetX);
    EXPECT_EQ(body.endX, 80.5f + place.offsetX);

    // The 65th record goes to column 0 of row 1.
    for (uint32_t i = properties.RecordCount(); i < 64; ++i)
        properties.PutRecord({}, 0, 0);
    EXPECT_EQ(properties.PutRecord({}, 0, 0), 1.0f);
    EndAndRead();
}

}  // namespace
}  // namespace Brivant::Graphics::Testing

namespace Brivant::Graphics::Testing {
namespace {

/// Without the driver's smoothing: a pixel is the line's colour or the glow's.
class SharpGlow : public EnginePathTest {
protected:
    ZT_Rendition GlowPen(uint32_t width, int32_t weight) {
        ZT_Rendition pen(Driver());
        pen.set_color(Rgb(kBlack));
        pen.set_line_weight(weight);
        pen.set_material(ZT_Glow_Material({Rgb(kBlue), Rgb(kRed), width}));
        return pen;
    }

    /// A pen of `weight` whose glow, `width` wide, is blue at alpha 128 about a red centre.
    ZT_Rendition HalfBlueGlowPen(uint32_t width, int32_t weight) {
        ZT_Rendition pen = GlowPen(width, weight);
        pen.set_material(ZT_Glow_Material({ZT_RGB32::from_argb(0x800000FF), Rgb(kRed), width}));
        return pen;
    }

    /// Draws `line` in a picture of its own in a pen of weight 4 whose half-blue glow is 4 wide, reaching 6 from the
    /// line; answers the picture, kept under `name` scaled by `keepScale`.
    Picture DrawHalfBlueGlowingLine(const std::vector<ZT_Point>& line, const std::string& name, int keepScale) {
        Begin();
        Driver().DrawPolyline(HalfBlueGlowPen(4, 4), static_cast<int>(line.size()), line.data(), kStandardDrawDC);
        return EndReadAndKeep(name, keepScale);
    }

    /// A line of a table of cases, and its name.
    struct NamedLine {
        const char* name;
        std::vector<ZT_Point> line;
    };
    /// Draws each of `lines` as `DrawHalfBlueGlowingLine` does, kept under `prefix` and its name, and expects each to
    /// paint its core and its glow once round the line and nothing beyond.
    void ExpectEachHalfBlueGlowPaintedOnce(std::span<const NamedLine> lines, const std::string& prefix);

    /// Begins a picture in long-term mode, which keeps markers off the 2D pipeline, on the engine body; answers a red
    /// pen of one pixel whose glow is `width`.
    ZT_Rendition BeginMarkers(uint32_t width) {
        Driver().hostState.longTermMode = true;
        Begin();
        ZT_Rendition pen = GlowPen(width, 1);
        pen.set_color(Rgb(kRed));
        return pen;
    }
};
INSTANTIATE_ON_EVERY_SETUP(SharpGlow);

TEST_P(SharpGlow, RoundTheSquareCapsOfAWideLine) {
    Driver().current_renderer_options().set_line_thickness(1.1f);
    Begin();
    // w = 2.2, h = 1.1, g = 1: every piece reaches e = 2.1 from the line.
    const ZT_Rendition pen = GlowPen(1, 2);
    const ZT_Point line[] = {{100, 50, 0}, {200, 50, 0}, {200, 150, 0}};
    Driver().DrawPolyline(pen, 3, line, kStandardDrawDC);
    const Picture picture = EndReadAndKeep("sharp_glow", 4);

    // Pixel centres 0.5 from the line lie inside the half weight, in the highlight colour a line this wide takes;
    // those 1.5 from it in the glow, and 2.5 beyond it.
    EXPECT_EQ(picture.AtDevice(150, 50), kRed);
    EXPECT_EQ(picture.AtDevice(150, 51), kRed);
    EXPECT_EQ(picture.AtDevice(150, 49), kBlue);
    EXPECT_EQ(picture.AtDevice(150, 52), kBlue);
    EXPECT_EQ(picture.AtDevice(150, 53), kWhite);
    EXPECT_EQ(picture.AtDevice(150, 48), kWhite);
    // The cap's square corner, 1.5 behind and 1.5 below the start, lies 2.12 from it: beyond the round cap.
    EXPECT_EQ(picture.AtDevice(98, 49), kWhite);
    EXPECT_EQ(picture.AtDevice(99, 49), kBlue);
    EXPECT_EQ(picture.AtDevice(98, 50), kBlue);
}

/// Column x's rows y0..y1, bottom up: '#' the line's colour, 'r' the highlight, 'b' the glow, '.' nothing drawn.
std::string ColumnOf(const Picture& picture, int x, int y0, int y1, uint32_t line) {
    std::string column;
    for (int y = y0; y <= y1; ++y) {
        const uint32_t pixel = picture.AtDevice(x, y) | 0xFF000000;
        column += pixel == line ? '#' : pixel == kRed ? 'r' : pixel == kBlue ? 'b' : pixel == kWhite ? '.' : '?';
    }
    return column;
}

TEST_P(SharpGlow, KeepTheRowsOfALineThatRunsExactlyBetweenTwoRowsOfPixelCentres) {
    // A line on y = 50 has the centres of pixel rows 50 and 51 (host y 49.5 and 50.5) half a pixel to either side,
    // on the edge of a one-pixel core: both are in it, all along the line. Its glow reaches 4.5 pixels out, to the
    // centres of rows 46 and 55, which lie on the edges of the line's quad too, where the rasteriser's own rule
    // decides: a centre on a top or left edge is in, one on a bottom or right edge is out. A line of weight 3 has rows
    // 49 to 52 in its core and reaches rows 45 and 56. The same holds across a column on x = 150.
    struct Case {
        int32_t weight;
        const char* row;     ///< Pixel rows 44..57 of one column across the line along a row.
        const char* column;  ///< Pixel columns 143..156 of one row across the line along a column.
    };
    for (const Case& c : {Case{1, "...bbb##bbbb..", "..bbbb##bbb..."}, Case{3, "..bbbrrrrbbbb.", ".bbbbrrrrbbb.."}}) {
        SCOPED_TRACE(c.weight);
        Begin();
        const ZT_Rendition pen = GlowPen(4, c.weight);
        const ZT_Point row[] = {{20, 50, 0}, {120, 50, 0}};
        const ZT_Point column[] = {{150, 10, 0}, {150, 90, 0}};
        Driver().DrawPolyline(pen, 2, row, kStandardDrawDC);
        Driver().DrawPolyline(pen, 2, column, kStandardDrawDC);
        const Picture picture = EndReadAndKeep(std::format("weight {}", c.weight), 4);
        for (int x = 21; x <= 118; ++x) {
            SCOPED_TRACE(x);
            ASSERT_EQ(ColumnOf(picture, x, 44, 57, kBlack), c.row);
        }
        for (int y = 12; y <= 88; ++y) {
            SCOPED_TRACE(y);
            std::string across;
            for (int x = 143; x <= 156; ++x)
                across += ColumnOf(picture, x, y, y, kBlack);
            ASSERT_EQ(across, c.column);
        }
    }
}

TEST_P(SharpGlow, DrawALineWhoseEndsLieFarApartInDepthAsTheSameLineAtOneDepth) {
    // A device point's z is its depth, which reaches the depth buffer's range scaled by 2^-24: from 10^6 to 1.1 x 10^7
    // is a sixteenth of it to two thirds. The pieces lie on the screen whatever the depth, so a thin segment and a
    // wide polyline with a turn draw the pixels they draw at one depth.
    const auto draw = [&](float first, float last) {
        Begin();
        const ZT_Point thin[] = {{Centre(20, 20).x, Centre(20, 20).y, first},
                                 {Centre(180, 20).x, Centre(180, 20).y, last}};
        Driver().DrawPolyline(GlowPen(4, 1), 2, thin, kStandardDrawDC);
        const ZT_Point wide[] = {{Centre(20, 50).x, Centre(20, 50).y, first},
                                 {Centre(100, 50).x, Centre(100, 50).y, (first + last) / 2},
                                 {Centre(150, 85).x, Centre(150, 85).y, last}};
        Driver().DrawPolyline(GlowPen(4, 3), 3, wide, kStandardDrawDC);
        return EndAndRead();
    };
    const Picture flat = draw(0, 0);
    const Picture deep = draw(1e6f, 1.1e7f);
    KeepPicture(deep.Enlarged(2), "deep");
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
    // Both ends and the middle: the thin core, then the wide core, then its glow 3.5 pixels out.
    for (const int x : {25, 100, 175})
        EXPECT_EQ(deep.AtDevice(x, 20) | 0xFF000000, kBlack);
    for (const int x : {25, 60, 85}) {
        EXPECT_EQ(deep.AtDevice(x, 50) | 0xFF000000, kRed);
        EXPECT_EQ(deep.AtDevice(x, 53) | 0xFF000000, kBlue);
    }
    EXPECT_TRUE(SamePicture(deep, flat));
}

TEST_P(SharpGlow, PaintAGlowPointsCoreAndItsGlowAndNothingElse) {
    Begin();
    // Glow size 2: a point of half size 2.5, whose quad is 1.5 pixels to either side of the centre.
    ZT_Rendition pen = GlowPen(2, 1);
    pen.set_color(Rgb(kRed));
    Driver().DrawDots(pen, Centre(50, 50), nullptr);
    // Without instancing, a face-overlay square of the half size in the glow colour.
    VX_Driver::Global().instancedGlowPoints = false;
    Driver().DrawDots(pen, Centre(150, 50), nullptr);
    VX_Driver::Global().instancedGlowPoints = true;
    const Picture picture = EndReadAndKeep("glow_points", 4);

    for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
            SCOPED_TRACE(testing::Message() << dx << ", " << dy);
            const bool core = dx == 0 && dy == 0;
            const bool glow = std::abs(dx) <= 1 && std::abs(dy) <= 1;
            EXPECT_EQ(picture.AtDevice(50 + dx, 50 + dy), core ? kRed : glow ? kBlue : kWhite);
            const bool square = std::abs(dx) <= 2 && std::abs(dy) <= 2;
            EXPECT_EQ(picture.AtDevice(150 + dx, 50 + dy), square ? kBlue : kWhite);
        }
    }
}

/// Glowing markers are glow points like glowing dots: instanced while instancing is on, face-overlay squares
/// otherwise, each centred on its own marker.
TEST_P(SharpGlow, PaintEachGlowingMarkerAsTheGlowPointOfADot) {
    VX_Driver& driver = Driver();
    ZT_Rendition pen = BeginMarkers(2);
    constexpr int kMarkerRow = 30;
    constexpr int kDotRow = 70;
    const auto row = [](int x0, int y) {
        return std::vector<ZT_DCI_Point>{{x0, y, 0}, {x0 + 20, y, 0}, {x0 + 40, y, 0}};
    };
    for (const bool instanced : {true, false}) {
        VX_Driver::Global().instancedGlowPoints = instanced;
        const int x0 = instanced ? 30 : 120;
        driver.DrawPolymarker(pen, 3, row(x0, kMarkerRow).data());
        for (const ZT_DCI_Point& dot : row(x0, kDotRow))
            driver.DrawDots(pen, dot, nullptr);
    }
    VX_Driver::Global().instancedGlowPoints = true;
    driver.hostState.longTermMode = false;
    const Picture picture = EndAndRead();
    KeepPicture(picture.Enlarged(4), "glow_markers");

    // Each marker's neighbourhood is its dot's, pixel for pixel. A marker lies on a pixel corner: the instanced
    // point's quad reaches 1.5 pixels to either side of it, 3 by 3 pixels; the square reaches the half size 2.5, 5 by
    // 5 pixels, all in the glow colour.
    for (const bool instanced : {true, false}) {
        for (const ZT_DCI_Point& marker : row(instanced ? 30 : 120, kMarkerRow)) {
            SCOPED_TRACE(testing::Message() << instanced << " at " << marker.x);
            int inked = 0;
            for (int dy = -4; dy <= 4; ++dy) {
                for (int dx = -4; dx <= 4; ++dx) {
                    const uint32_t drawn = picture.AtDevice(marker.x + dx, kMarkerRow + dy);
                    EXPECT_EQ(drawn, picture.AtDevice(marker.x + dx, kDotRow + dy)) << dx << ", " << dy;
                    inked += drawn != kWhite;
                }
            }
            EXPECT_EQ(inked, instanced ? 9 : 25);
            if (!instanced) {
                EXPECT_EQ(picture.AtDevice(marker.x - 2, kMarkerRow + 2), kBlue);
            }
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing

namespace Brivant::Graphics::Testing {
namespace {

// A record holds its glow width x 256 + its kind in a float, which the glow program reads back rounded by adding a
// half: a float keeps that half below 2^23, a width of 32,768 x 256. From there a segment's kind 3 came back as 4,
// and the line lost its core between its ends; from 65,536 on a cap's 1 came back as a body's 0, measured to the
// line toward (-1, -1): a line in the core's colour across the window. A glow that wide covers the window whatever
// its width; its pieces keep their kind, and the core is the line's own pixels.
TEST_P(SharpGlow, KeepTheKindOfEachPieceOfAGlowWiderThanItsRecordCanCount) {
    // A segment quad along row 30; caps and bodies along row 70.
    const std::vector<ZT_Point> segment = {Centre(20, 30), Centre(120, 30)};
    const std::vector<ZT_Point> straight = {Centre(20, 70), Centre(90, 70), Centre(150, 70)};
    for (const uint32_t width : {4u, 1000u, 32'767u, 32'768u, 65'536u, 1u << 20, 4'000'000'000u}) {
        for (const std::vector<ZT_Point>* line : {&segment, &straight}) {
            SCOPED_TRACE(std::format("width {}, {} points", width, line->size()));
            Begin();
            Driver().DrawPolyline(GlowPen(width, 1), static_cast<int>(line->size()), line->data(), kStandardDrawDC);
            const Picture picture = EndReadAndKeep(std::format("glow_{}_{}", width, line->size()), 2);

            // A thin sharp core is the pixels whose centres the line passes through; the rest is glow.
            const auto onLine = [&](int x, int y) {
                return line == &segment ? y == 30 && x >= 20 && x <= 120 : y == 70 && x >= 20 && x <= 150;
            };
            int wrong = 0;
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    const uint32_t pixel = picture.AtDevice(x, y);
                    if ((pixel == kBlack) != onLine(x, y) && ++wrong <= 4)
                        ADD_FAILURE() << std::format("({}, {}) is {:08x}", x, y, pixel);
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST_P(SharpGlow, FillGlowEllipsesAndSectorsFromTheirCentre) {
    Begin();
    // Radii 20 and 10 grown by the glow width 3: pixels within the larger radius of the centre take the highlight
    // colour, the rest of the grown outline the glow's.
    const ZT_Rendition pen = GlowPen(3, 1);
    Driver().DrawEllipse(pen, {60, 50, 0}, {20, 10, 0}, 0, 2 * std::numbers::pi, 0, nullptr);
    // A quarter from angle 0 to a right angle, with the centre: the upper right of its circle alone.
    Driver().DrawEllipse(pen, {150, 50, 0}, {20, 20, 0}, 0, std::numbers::pi / 2, 0, nullptr);
    // Grown radii of 2 make a glow point instead.
    Driver().DrawEllipse(pen, {150, 10, 0}, {1, 1, 0}, 0, 2 * std::numbers::pi, 0, nullptr);
    // A sweep of 0.5 is 0.5 x 4 sqrt(23) / 2 pi = 1.53 pieces: three arc points and the centre, which fill two
    // triangles from the centre only when the four are taken in strip order.
    Driver().DrawEllipse(pen, {100, 10, 0}, {20, 20, 0}, 0, 0.5, 0, nullptr);
    const Picture picture = EndReadAndKeep("glow_ellipses", 4);

    EXPECT_EQ(picture.AtDevice(60, 50), kRed);
    EXPECT_EQ(picture.AtDevice(75, 50), kRed);
    EXPECT_EQ(picture.AtDevice(60, 58), kRed);
    EXPECT_EQ(picture.AtDevice(81, 50), kBlue);
    EXPECT_EQ(picture.AtDevice(38, 50), kBlue);
    EXPECT_EQ(picture.AtDevice(85, 50), kWhite);
    EXPECT_EQ(picture.AtDevice(60, 66), kWhite);

    EXPECT_EQ(picture.AtDevice(160, 60), kRed);
    EXPECT_EQ(picture.AtDevice(140, 60), kWhite);
    EXPECT_EQ(picture.AtDevice(160, 40), kWhite);
    EXPECT_EQ(picture.AtDevice(140, 40), kWhite);

    // The pixel centre (111.5, 11.5) lies 11.6 from the short sector's centre at angle 0.13, in the triangle of the
    // first two arc points; the one at (108.5, 18.5) lies at angle 0.79, beyond the sweep.
    EXPECT_EQ(picture.AtDevice(111, 11), kRed);
    EXPECT_EQ(picture.AtDevice(108, 18), kWhite);
}

// A sector of more than half a turn is not convex at its centre: filled as one convex outline it covered a part of
// what its sweep leaves out, beside the centre or, for a sweep near a full turn, nearly all of it.
TEST_P(SharpGlow, FillSectorsOfMoreThanHalfATurnOnlyWithinTheirSweep) {
    Begin();
    const ZT_Rendition pen = GlowPen(3, 1);
    // Radii grown by 3 to 28: three quarters, without the lower right one.
    Driver().DrawEllipse(pen, {40, 50, 0}, {25, 25, 0}, 0, 1.5 * std::numbers::pi, 0, nullptr);
    // From 0.3 to 3.76, 17 to 215 degrees.
    Driver().DrawEllipse(pen, {110, 50, 0}, {25, 25, 0}, 0.3, 0.3 + 1.1 * std::numbers::pi, 0, nullptr);
    // An ellipse of grown radii 23 and 43 without the parameters 0.69 to 1.
    Driver().DrawEllipse(pen, {170, 50, 0}, {20, 40, 0}, 1, 1 + 1.9 * std::numbers::pi, 0, nullptr);
    const Picture picture = EndReadAndKeep("wide_sectors", 3);

    // Pixel centres (x + 0.5, y - 0.5). Inside the three quarters: at 228 and 45 degrees.
    EXPECT_EQ(picture.AtDevice(30, 40), kRed);
    EXPECT_EQ(picture.AtDevice(41, 52), kRed);
    // In the lower right quarter, at 315 degrees 3.5 and 14.8 from the centre.
    EXPECT_EQ(picture.AtDevice(42, 48), kWhite);
    EXPECT_EQ(picture.AtDevice(50, 40), kWhite);
    // Inside the second, at 198 degrees; outside it, below its centre at 278 degrees.
    EXPECT_EQ(picture.AtDevice(105, 49), kRed);
    EXPECT_EQ(picture.AtDevice(110, 47), kWhite);
    // Inside the ellipse at the parameter 3; in its gap at 0.80, a third of the way out.
    EXPECT_EQ(picture.AtDevice(150, 56), kRed);
    EXPECT_EQ(picture.AtDevice(175, 61), kWhite);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing

namespace Brivant::Graphics::Testing {
namespace {

TEST_P(GlowLines, SimplifyAColorizedGlowLineOnlyInOneColour) {
    Begin();
    const ZT_Rendition pen = GlowPen(2);
    // 40 collinear points 2 pixels apart: unsimplified, a start cap, 39 bodies and an end cap, the straight joins
    // turning by nothing; simplified, its two ends as one segment quad.
    std::vector<ZT_Point> points;
    std::vector<ZT_RGB32> colors;
    for (int i = 0; i < 40; ++i) {
        points.push_back(Centre(10 + 2 * i, 50));
        colors.push_back(Rgb(i % 2 ? kRed : kBlue));
    }
    Driver().DrawColorizedPolyline(pen, 40, points.data(), colors.data(), false, kStandardDrawDC);
    EXPECT_EQ(Properties().RecordCount(), 41u);
    Driver().DrawColorizedPolyline(pen, 40, points.data(), colors.data(), true, kStandardDrawDC);
    EXPECT_EQ(Properties().RecordCount(), 42u);
    EXPECT_EQ(Properties().RecordAt(41).widthAndKind, 3 * 256 + 3);
    EndAndRead();
}

TEST_P(SharpGlow, LayGlowStripsOverThePictureInTheFillColour) {
    Begin();
    const ZT_Rendition pen = GlowPen(2, 1);
    const std::vector<ZT_Point> strip = Rectangle(10, 40, 10, 30);
    const ZT_RGB32 colors[] = {Rgb(kGreen), Rgb(kGreen), Rgb(kGreen), Rgb(kGreen)};
    Driver().DrawColorizedPolytriangle(pen, 4, strip.data(), colors, false, kStandardDrawDC);
    const ZT_Point_D shifted[] = {{60, 9, 0}, {60, 30, 0}, {91, 9, 0}, {91, 30, 0}};
    Driver().DrawGouraudPolytriangle<ZT_Point_D>(pen, 4, shifted, colors, nullptr);
    bool overlay = false;
    for (const auto& [key, set] : Driver().BufferSets().Batches())
        overlay |= set->MaterialKind() == MaterialKind::kFaceOverlay;
    EXPECT_TRUE(overlay);
    const Picture picture = EndReadAndKeep("glow_strips", 4);
    EXPECT_EQ(picture, [] {
        Picture expected = Filled(10, 40, 10, 30, kRed);
        for (int y = 10; y <= 30; ++y)
            for (int x = 60; x <= 90; ++x)
                expected.At(x, kHeight - 1 - y) = kRed;
        return expected;
    }());
}

}  // namespace
}  // namespace Brivant::Graphics::Testing

namespace Brivant::Graphics::Testing {
namespace {

TEST_P(GlowLines, SplitThousandsOfPiecesOverFlushesWithoutASeam) {
    Begin();
    BlackBackground();
    // Weight 2: every body is drawn, however short. 4,400 points along one row make more pieces than one fill of the
    // batch has vertices or records for; the same line as two points, one row group lower, is the reference.
    const ZT_Rendition pen = GlowPen(3, 2);
    std::vector<ZT_Point> points;
    std::vector<ZT_RGB32> colors(4400, Rgb(kWhite));
    for (int i = 0; i < 4400; ++i)
        points.push_back({20.5f + 160.0f * static_cast<float>(i) / 4399.0f, 69.5f, 0});
    Driver().DrawColorizedPolyline(pen, 4400, points.data(), colors.data(), false, kStandardDrawDC);
    const ZT_Point reference[] = {Centre(20, 30), Centre(180, 30)};
    Driver().DrawPolyline(pen, 2, reference, kStandardDrawDC);
    const Picture picture = EndAndRead();
    KeepPicture(picture.Enlarged(2), "many_pieces");
    for (int x = 30; x <= 170; x += 7) {
        SCOPED_TRACE(x);
        for (int dy = -7; dy <= 7; ++dy)
            EXPECT_NEAR(Gray(picture.AtDevice(x, 70 + dy)), Gray(picture.AtDevice(x, 30 + dy)), 2) << dy;
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing

namespace Brivant::Graphics::Testing {
namespace {

TEST_P(SharpGlow, ResizeTheGlowQuadOnlyForANewSizeAndDrawTheOldPointsFirst) {
    Begin();
    const ZT_RGB32 red = Rgb(kRed);
    const ZT_RGB32 blue = Rgb(kBlue);
    const ZT_Point point = Centre(50, 50);
    EnqueueGlowPoints(Driver(), 1, &point, 3, red, blue, 0);
    PointGlowInstancedBuffer* set = nullptr;
    for (const auto& [key, batch] : Driver().BufferSets().Batches())
        if (batch->MaterialKind() == MaterialKind::kPointGlow)
            set = static_cast<PointGlowInstancedBuffer*>(batch);
    ASSERT_NE(set, nullptr);
    // A glow point of size 3 is a quad of half size 2.
    EXPECT_EQ(set->PointSize(), 2.0f);
    const Ref<Devices::AVertexBuffer> first = set->Quad();
    // Size 0 is no quad at all, and the quad keeps its size; so does the size it has.
    set->SetPointSize(0);
    EnqueueGlowPoints(Driver(), 1, &point, 3, red, blue, 0);
    EXPECT_EQ(set->PointSize(), 2.0f);
    EXPECT_EQ(set->Vertices().PendingCount(), 2u * set->WordsPerVertex());
    // A new size draws the two points first. On Direct3D 12, where queued draws still read the old quad, the new
    // size goes to another buffer.
    EnqueueGlowPoints(Driver(), 1, &point, 4, red, blue, 0);
    EXPECT_EQ(set->PointSize(), 3.0f);
    EXPECT_EQ(set->Vertices().PendingCount(), set->WordsPerVertex());
    if (GetParam().IsDirect3D12())
        EXPECT_NE(set->Quad(), first);
    else
        EXPECT_EQ(set->Quad(), first);
    EndAndRead();
}

/// A driver that keeps the shared blend flag, fading level and edge lead, and whether it draws in the host's order.
class SharedStateDriver final : public MaterialDriver {
public:
    Devices::AVirtualDevice* EngineDevice() const override { return nullptr; }
    Devices::TextureInstance* CurrentTexture() const override { return nullptr; }
    bool CurrentTextureIsDecal() const override { return false; }
    bool BlendEnabled() const override { return blend; }
    bool ExchangeBlend(bool on) override { return std::exchange(blend, on); }
    uint8_t ExchangeFadingLevel(uint8_t level) override { return std::exchange(fading, level); }
    bool ExchangeEdgeLead(bool lead) override { return std::exchange(edgeLead, lead); }
    bool DrawsInDrawOrder() const override { return drawOrder; }
    FragmentFacts Fragments() const override { return {}; }
    LogicalMapping2D LogicalCoordinates() const override { return {}; }

    bool blend = false;
    uint8_t fading = 17;
    bool edgeLead = false;
    bool drawOrder = false;
};

// A call of more glowing markers than their batch holds goes on in the emptied batch: two and a half batches of
// points, most of them on one pixel, and two hundred on pixels of their own about each place where the batch fills and
// at the end, each of which shows its core.
TEST_P(SharpGlow, DrawEveryGlowPointOfACallThatFillsTheirBatchTwiceOver) {
    VX_Driver& driver = Driver();
    ZT_Rendition pen = BeginMarkers(0);
    // One point first makes the batch, whose capacity places the rest.
    const ZT_DCI_Point one{5, 5, 0};
    driver.DrawPolymarker(pen, 1, &one);
    uint32_t capacity = 0;
    for (const auto& [key, set] : driver.BufferSets().Batches())
        if (set->MaterialKind() == MaterialKind::kPointGlow)
            capacity = static_cast<const VX_Buffers*>(set)->VertexCapacity();
    ASSERT_GT(capacity, 0u);
    const uint32_t count = capacity * 5 / 2 + 100;
    std::vector<ZT_DCI_Point> points(count, ZT_DCI_Point{10, 10, 0});
    std::vector<std::pair<int, int>> distinct;
    const auto mark = [&](uint32_t first, int row) {
        for (uint32_t j = 0; j < 200 && first + j < count; ++j) {
            const int x = 20 + int(j % 50) * 3;
            const int y = row + int(j / 50) * 3;
            points[first + j] = {x, y, 0};
            distinct.emplace_back(x, y);
        }
    };
    mark(capacity - 101, 20);
    mark(2 * capacity - 101, 40);
    mark(count - 200, 60);
    driver.DrawPolymarker(pen, int(count), points.data());
    driver.hostState.longTermMode = false;
    const Picture picture = EndAndRead();
    KeepPicture(picture.Enlarged(2), "glow points over three batches");
    // Without draw order the pixel projection may lift a point of whole coordinates by a row.
    int missing = 0;
    for (const auto& [x, y] : distinct)
        missing += picture.AtDevice(x, y + 1) != kRed && picture.AtDevice(x, y) != kRed;
    EXPECT_EQ(missing, 0) << "capacity " << capacity;
}

TEST(GlowDrawStates, BlendTheirBatchAtItsOwnFadingLevelOutsideDrawOrderWithoutTheEdgesLeadAndPutAllBack) {
    struct Case {
        bool drawOrder;
        int32_t batchLevel;
        uint8_t whileDrawing;
        bool edgesLastQueued;
    };
    // A level above the byte's range is drawn at 255; in draw order the level stays the driver's. A strip's edges
    // queued while the batch was pending leave their depth lead on, which the batch's draw must not take.
    for (const Case& c : {Case{false, 40, 40, false}, Case{false, 300, 255, true}, Case{true, 300, 17, true}}) {
        SCOPED_TRACE(c.batchLevel);
        SharedStateDriver driver;
        driver.drawOrder = c.drawOrder;
        driver.edgeLead = c.edgesLastQueued;
        GlowDrawState state;
        state.Enter(driver, c.batchLevel);
        EXPECT_TRUE(driver.blend);
        EXPECT_EQ(driver.fading, c.whileDrawing);
        EXPECT_FALSE(driver.edgeLead);
        state.Leave(driver);
        EXPECT_FALSE(driver.blend);
        EXPECT_EQ(driver.fading, 17);
        EXPECT_EQ(driver.edgeLead, c.edgesLastQueued);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing

namespace Brivant::Graphics::Testing {
namespace {

/// The glow of `HalfBlueGlowPen` blended once over white.
constexpr uint32_t kHalfBlueGlowOverWhite = 0xFF7F7FFF;

// Counts the pixels of a picture that are not red (the core) within h of the polyline, the half-blue glow blended once
// over white within e, or white beyond, and reports the first few; `skip(px, py, distance)` passes over pixel centres a
// test leaves to either side.
template <typename Skip>
int CountWrongGlowPixels(const Picture& picture, const std::vector<ZT_Point>& line, double h, double e,
                         const Skip& skip) {
    int wrong = 0;
    for (int y = 0; y < EnginePathTest::kHeight; ++y) {
        for (int x = 0; x < EnginePathTest::kWidth; ++x) {
            const double px = x + 0.5;
            const double py = y - 0.5;
            const double distance = DistanceToPolyline(px, py, line);
            if (skip(px, py, distance))
                continue;
            const uint32_t expected = distance < h ? kRed : distance < e ? kHalfBlueGlowOverWhite : kWhite;
            const uint32_t pixel = picture.AtDevice(x, y) | 0xFF000000;
            if (pixel != expected && ++wrong <= 8)
                ADD_FAILURE() << std::format("pixel ({}, {}) at {:.2f} from the line is {:08X}, not {:08X}", x, y,
                                             distance, pixel, expected);
        }
    }
    return wrong;
}

/// Of a half-blue glowing line of weight 4 and a glow of 4, which reach 2 and 6 from the line, the pixels that are
/// wrong; pixel centres within a hair of either edge may fall either way.
int CountWrongPixelsOfAGlowOfWeight4(const Picture& picture, const std::vector<ZT_Point>& line) {
    constexpr double kCore = 2;
    constexpr double kReach = 6;
    return CountWrongGlowPixels(picture, line, kCore, kReach, [](double, double, double distance) {
        return std::abs(distance - kCore) < 0.05 || std::abs(distance - kReach) < 0.05;
    });
}

void SharpGlow::ExpectEachHalfBlueGlowPaintedOnce(std::span<const NamedLine> lines, const std::string& prefix) {
    for (const NamedLine& named : lines) {
        SCOPED_TRACE(named.name);
        const Picture picture = DrawHalfBlueGlowingLine(named.line, prefix + named.name, 4);
        EXPECT_EQ(CountWrongPixelsOfAGlowOfWeight4(picture, named.line), 0);
    }
}

// A glowing polyline paints the line's colour within its half weight of the line and the glow out to the glow's reach,
// once, and nothing beyond, whatever the length of its segments: a segment shorter than the reach at which the inner
// edges of a turn meet leaves the core round at its start, or its end, and its body and cap take no part of their
// neighbour's inside the turn.
TEST_P(SharpGlow, PaintACoreAndATranslucentGlowOnceRoundThePolylineBesideAShortSegment) {
    // Weight 4 and a glow of 4 reach e = 6 from the line; a right angle's inner edges meet 6 from its vertex, and
    // those of a turn by 45 degrees 6 x (1 - cos 45) / sin 45 = 2.49 from it.
    const NamedLine cases[] = {
        {"short first, left", {{100, 50, 0}, {103, 50, 0}, {103, 90, 0}}},
        {"short first, right", {{100, 50, 0}, {103, 50, 0}, {103, 10, 0}}},
        {"short first, 45 degrees", {{100, 50, 0}, {102, 50, 0}, {132, 80, 0}}},
        {"short last, left", {{60, 50, 0}, {103, 50, 0}, {103, 53, 0}}},
        {"short last, right", {{60, 50, 0}, {103, 50, 0}, {103, 47, 0}}},
    };
    const double h = 2;
    const double e = 6;
    for (const NamedLine& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture picture = DrawHalfBlueGlowingLine(c.line, c.name, 6);
        // Pixel centres within a hair of an edge may fall either way. Near the reach, beyond the far end of a short
        // last segment, the line that parts the two bodies may leave a pixel centre on it to neither (one 5.5 from the
        // line here).
        const auto eitherWay = [&](double, double, double distance) {
            return std::abs(distance - h) < 0.05 || (distance > e - 0.6 && distance < e + 0.05);
        };
        EXPECT_EQ(CountWrongGlowPixels(picture, c.line, h, e, eitherWay), 0);
    }
}

// A glowing polyline that comes back to its first point at another depth is closed as one that comes back at the
// same depth: its closing vertex has a wedge and an inner corner, as every other turn, and no caps, which blended the
// glow there twice over the first and last bodies.
TEST_P(SharpGlow, CloseALineThatComesBackToItsFirstPointAtAnotherDepth) {
    const NamedLine lines[] = {
        {"square", {{60, 20, 0}, {140, 20, 0}, {140, 80, 0}, {60, 80, 0}, {60, 20, 0.25f}}},
        {"triangle from its sharp corner", {{160, 50, 0}, {40, 80, 0}, {40, 20, 0}, {160, 50, 0.25f}}},
        {"square cut by the window", {{-3, 20, 0.25f}, {140, 20, 0}, {140, 80, 0}, {-3, 80, 0}, {-3, 20, 0}}},
    };
    ExpectEachHalfBlueGlowPaintedOnce(lines, "closed at another depth, ");
}

// A glowing polyline of integer or double points is cut into the same pieces as one of single-precision points, and
// one that lies near the window's edges, or turns or closes beyond them, paints what reaches into the window as one
// well inside it does: its core and its glow once round the line, its caps round, nothing beyond.
TEST_P(SharpGlow, PaintTheSameLineInEveryPointTypeAndAboutTheWindowsEdges) {
    const NamedLine lines[] = {
        {"right angle, left", {{40, 20, 0}, {120, 20, 0}, {120, 80, 0}}},
        {"right angle, right", {{40, 80, 0}, {120, 80, 0}, {120, 20, 0}}},
        {"zigzag", {{30, 20, 0}, {70, 80, 0}, {110, 20, 0}, {150, 80, 0}}},
        {"closed square", {{60, 20, 0}, {140, 20, 0}, {140, 80, 0}, {60, 80, 0}, {60, 20, 0}}},
        {"repeated points", {{40, 20, 0}, {40, 20, 0}, {120, 20, 0}, {120, 20, 0}, {120, 80, 0}, {120, 80, 0}}},
        // Weight 4 keeps the fast path to the points 24 pixels or more inside the window.
        {"closed square near the edges", {{8, 8, 0}, {191, 8, 0}, {191, 91, 0}, {8, 91, 0}, {8, 8, 0}}},
        {"turn near the top edge", {{20, 95, 0}, {100, 50, 0}, {180, 95, 0}}},
        {"turning beyond the left edge", {{60, 10, 0}, {-40, 50, 0}, {60, 90, 0}}},
        {"turning beyond the right edge and back", {{150, 30, 0}, {260, 30, 0}, {260, 70, 0}, {150, 70, 0}}},
        {"closed around the window", {{-40, -40, 0}, {240, -40, 0}, {240, 60, 0}, {-40, 60, 0}, {-40, -40, 0}}},
    };
    for (const NamedLine& named : lines) {
        const int count = static_cast<int>(named.line.size());
        std::vector<ZT_DCI_Point> integers;
        std::vector<ZT_Point_D> doubles;
        for (const ZT_Point& p : named.line) {
            integers.push_back({static_cast<int32_t>(p.x), static_cast<int32_t>(p.y), static_cast<int32_t>(p.z)});
            doubles.push_back({p.x, p.y, p.z});
        }
        for (const char* type : {"single", "integer", "double"}) {
            const std::string name = std::format("{} points, {}", type, named.name);
            SCOPED_TRACE(name);
            Begin();
            const ZT_Rendition pen = HalfBlueGlowPen(4, 4);
            if (type[0] == 's')
                Driver().DrawPolyline(pen, count, named.line.data(), kStandardDrawDC);
            else if (type[0] == 'i')
                Driver().DrawPolyline(pen, count, integers.data(), kStandardDrawDCI);
            else
                Driver().DrawPolyline(pen, count, doubles.data(), kStandardDraw2DD);
            EXPECT_EQ(CountWrongPixelsOfAGlowOfWeight4(EndReadAndKeep(name, 4), named.line), 0);
        }
    }
}

// A glowing polyline that turns back on itself, too sharply for the inner edges of its two segments to meet within
// either, paints its core along both and its glow once between them and round its ends: alongside each other the
// bodies keep to their own sides of the line that halves the turn, and beyond the end of the shorter segment its cap
// keeps to what lies nearer that end than the longer line, whose body is whole there.
TEST_P(SharpGlow, PaintTheCoreOfBothSegmentsAndTheirGlowOnceWhereALineTurnsBackOnItself) {
    // Weight 4 and a glow of 4 reach e = 6 from the line. The first line turns by 176 degrees: its inner edges meet
    // 6 x (1 - cos) / sin = 172 from the vertex, beyond the far ends of both segments, 120 long.
    const NamedLine lines[] = {
        {"long", {{40, 50, 0}, {160, 50, 0}, {40, 58, 0}}},
        {"short", {{120, 50, 0}, {160, 50, 0}, {120, 53, 0}}},
        {"of two lengths", {{40, 50, 0}, {160, 50, 0}, {100, 57, 0}}},
        {"of two lengths, the other way", {{40, 50, 0}, {160, 50, 0}, {100, 43, 0}}},
        {"short first", {{100, 57, 0}, {160, 50, 0}, {40, 50, 0}}},
        {"ends side by side", {{110, 50, 0}, {160, 50, 0}, {114, 54, 0}}},
        {"short at both ends", {{120, 57, 0}, {160, 50, 0}, {40, 50, 0}, {80, 43, 0}}},
        {"closed", {{40, 50, 0}, {160, 50, 0}, {40, 62, 0}, {40, 50, 0}}},
        // Turns by 165 degrees (from 3 to 9 long; the first cap is cut to a triangle) and by 130 (both 9 long), whose
        // inner edges meet 45.6 and 12.9 from the vertex.
        {"by 165 degrees", {{117, 50, 0}, {120, 50, 0}, {111.306668f, 52.329371f, 0}}},
        {"by 130 degrees", {{111, 50, 0}, {120, 50, 0}, {114.214911f, 56.894400f, 0}}},
    };
    ExpectEachHalfBlueGlowPaintedOnce(lines, "turned back ");
}

// A glowing line of weight 1 whose segments are a pixel or so long, as a small circle or a curve the host has cut
// finely is, paints its core along the whole line and its glow once around it, as one of long segments does: its
// caps lie at its ends only, and a wedge fills the outer side of a turn alone.
TEST_P(SharpGlow, PaintTheWholeOfAThinLineOfShortSegments) {
    struct Case {
        const char* name;
        std::vector<ZT_Point> line;
        bool colorList;
    };
    const auto arc = [](double cx, double cy, double radius, int points, double sweep) {
        std::vector<ZT_Point> line;
        for (int i = 0; i < points; ++i) {
            const double angle = sweep * i / (points - 1);
            line.push_back({static_cast<float>(cx + radius * std::cos(angle)),
                            static_cast<float>(cy + radius * std::sin(angle)), 0});
        }
        return line;
    };
    std::vector<ZT_Point> steps;
    for (int i = 0; i < 20; ++i)
        steps.push_back(Centre(50 + i, 50));
    // Steps of 1.05 and 1.0 pixels; the second has enough points to be simplified first.
    const Case cases[] = {{"steps of a pixel", steps, false},
                          {"circle of 30 steps", arc(100.5, 49.5, 5, 31, 2 * std::numbers::pi), false},
                          {"circle of 50 steps", arc(100.5, 49.5, 8, 51, 2 * std::numbers::pi), false},
                          {"quarter arc with a colour list", arc(150.5, 39.5, 12, 20, std::numbers::pi / 2), true}};
    // Weight 1 and a glow of 3 reach e = 3.5 from the line; the core is the pen's colour within 0.5 of it.
    const double h = 0.5;
    const double e = 3.5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Begin();
        ZT_Rendition pen = HalfBlueGlowPen(3, 1);
        pen.set_color(Rgb(kRed));
        const int count = static_cast<int>(c.line.size());
        const std::vector<ZT_RGB32> colors(c.line.size(), Rgb(kRed));
        if (c.colorList)
            Driver().DrawColorizedPolyline(pen, count, c.line.data(), colors.data(), false, kStandardDrawDC);
        else
            Driver().DrawPolyline(pen, count, c.line.data(), kStandardDrawDC);
        const Picture picture = EndReadAndKeep(c.name, 4);
        const bool closed = c.line.front().x == c.line.back().x && c.line.front().y == c.line.back().y;
        // The round caps of a line without weight fade their glow; they are another test's. Pixel centres within a
        // hair of an edge may fall either way.
        const auto capOrEitherWay = [&](double px, double py, double distance) {
            const auto nearEnd = [&](const ZT_Point& end) { return std::hypot(px - end.x, py - end.y) < e + 1; };
            return (!closed && (nearEnd(c.line.front()) || nearEnd(c.line.back()))) || std::abs(distance - h) < 0.3 ||
                   std::abs(distance - e) < 0.6;
        };
        EXPECT_EQ(CountWrongGlowPixels(picture, c.line, h, e, capOrEitherWay), 0);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing

namespace Brivant::Graphics::Testing {
namespace {

// A glow width is a count of pixels without a sign: one beyond the signed range grows a filled ellipse, a sector and a
// glow point as the widest glow does, over the whole window, where taken as a negative count it lost the fill or
// shrank it below its own outline, and shrank the point to its core.
TEST_P(SharpGlow, GrowFillsAndPointsByAGlowBeyondTheSignedRangeAsByTheWidestSignedOne) {
    const auto draw = [&](uint32_t width) {
        Begin();
        const ZT_Rendition pen = GlowPen(width, 1);
        Driver().DrawEllipse(pen, {60, 50, 0}, {20, 10, 0}, 0, 2 * std::numbers::pi, 0, nullptr);
        Driver().DrawEllipse(pen, {150, 50, 0}, {20, 20, 0}, 0, std::numbers::pi / 2, 0, nullptr);
        const Picture fills = EndReadAndKeep(std::format("fills {}", width), 2);
        Begin();
        ZT_Rendition dotPen = GlowPen(width, 1);
        dotPen.set_color(Rgb(kRed));
        Driver().DrawDots(dotPen, Centre(50, 50), nullptr);
        const Picture dots = EndReadAndKeep(std::format("dots {}", width), 2);
        return std::pair{fills, dots};
    };
    const auto [widestFills, widestDots] = draw(0x7FFFFFFF);
    // The glow reaches past the window from every shape.
    for (const auto& [x, y] : {std::pair{60, 50}, std::pair{160, 60}, std::pair{10, 10}, std::pair{190, 90}}) {
        EXPECT_NE(widestFills.AtDevice(x, y), kWhite);
        EXPECT_NE(widestDots.AtDevice(x, y), kWhite);
    }
    for (const uint32_t width : {0x80000000u, 0xC0000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(width);
        const auto [fills, dots] = draw(width);
        EXPECT_TRUE(fills == widestFills);
        EXPECT_TRUE(dots == widestDots);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing

namespace Brivant::Graphics::Testing {
namespace {

// The glow on the outer side of a turn is round about the vertex to its full reach, at a right angle and at a turn by
// 150 degrees alike: a kite through the middle of that arc alone cut the rim flat, most at the sharpest turn.
TEST_P(SharpGlow, RoundTheGlowOnTheOuterSideOfATurnToItsFullReach) {
    // Weight 4 and a glow of 14 reach e = 16 from the line; the turns are at (100, 50).
    struct Case {
        const char* name;
        ZT_Point end;
    };
    const double e = 16;
    for (const Case& c : {Case{"right angle", {100, 95, 0}}, Case{"150 degrees", {61.03f, 72.5f, 0}}}) {
        SCOPED_TRACE(c.name);
        Begin();
        const ZT_Point line[] = {{40, 50, 0}, {100, 50, 0}, c.end};
        Driver().DrawPolyline(GlowPen(14, 4), 3, line, kStandardDrawDC);
        const Picture picture = EndReadAndKeep(c.name, 4);
        int wrong = 0;
        // Pixel centres on the outer side, beyond the vertex along the first segment, where the vertex is the
        // nearest point of the line.
        for (int y = 30; y < 50; ++y) {
            for (int x = 100; x < 120; ++x) {
                const double distance = std::hypot(x + 0.5 - 100, y - 0.5 - 50);
                if (std::abs(distance - e) < 0.05 || distance < 2.05)
                    continue;
                const uint32_t expected = distance < e ? kBlue : kWhite;
                if ((picture.AtDevice(x, y) | 0xFF000000) != expected && ++wrong <= 8)
                    ADD_FAILURE() << std::format("pixel ({}, {}) at {:.2f} from the vertex", x, y, distance);
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing

namespace Brivant::Graphics::Testing {
namespace {

// A filled ellipse glows as a line does: smoothed, its glow fades out to nothing at the edge of the outline grown by
// the glow width, and does not end there in a hard rim.
TEST_P(GlowLines, FadeAFilledCirclesGlowOutToTheEdgeOfItsGrownOutline) {
    Begin();
    BlackBackground();
    const ZT_Rendition pen = GlowPen(6);
    // Radius 30 grown by 6 to 36; the core reaches the radius, and the glow fades from its alpha 1.5 pixels beyond
    // it to 0 at 36: e pixels beyond the core, 1 - (e - 1.5) / 4.5 of white.
    Driver().DrawEllipse(pen, {100, 50, 0}, {30, 30, 0}, 0, 2 * std::numbers::pi, 0, nullptr);
    const Picture picture = EndReadAndKeep("glow_fill_fade", 3);

    const auto faded = [](double e) { return static_cast<int>(std::lround(255 * (1 - (e - 1.5) / 4.5))); };
    EXPECT_EQ(faded(3.5), 142);
    // Pixel centres 31.5 to 35.5 from the centre, to the right and to the left of it.
    for (const int step : {1, -1}) {
        SCOPED_TRACE(step);
        const int at = step > 0 ? 131 : 68;
        EXPECT_EQ(Gray(picture.AtDevice(at, 50)), 255);
        EXPECT_NEAR(Gray(picture.AtDevice(at + 2 * step, 50)), faded(3.5), 2);
        EXPECT_NEAR(Gray(picture.AtDevice(at + 4 * step, 50)), faded(5.5), 2);
        EXPECT_EQ(Gray(picture.AtDevice(at + 5 * step, 50)), 0);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
