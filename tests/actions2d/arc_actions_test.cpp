#include <algorithm>
#include <cmath>
#include <format>
#include <numbers>
#include <optional>

#include "action_fixture.h"
#include "actions2d/arc_routing.h"

namespace Brivant::Graphics::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace Record = ZT_Actions;

constexpr double kTurn = 2 * std::numbers::pi;

using ArcActions = ActionTest;
INSTANTIATE_ON_EVERY_API(ArcActions);

bool HasArcRenderer(Level level) {
    return level == Level::Advanced || level == Level::Fallback;
}

/// Passes when the picture shows the outline of an upright ellipse about (30, 24), unbroken, and nothing else.
::testing::AssertionResult IsEllipse(const Picture& picture, double rx, double ry, uint32_t color) {
    Picture rest = picture;
    for (double angle = 0; angle < kTurn; angle += 0.02) {
        const int x = int(std::lround(30 + rx * std::cos(angle)));
        const int y = int(std::lround(24 + ry * std::sin(angle)));
        bool inked = false;
        for (int i = 0; i < 9; ++i)
            inked |= Host::ColorDistance(picture.AtDevice(x + i % 3 - 1, y + i / 3 - 1), color) < 128;
        if (!inked)
            return ::testing::AssertionFailure()
                   << "a gap at " << x << ", " << y << ": " << KeepPicture(picture, "gap");
        Fill(rest, {x - 1, x + 1, y - 1, y + 1}, kWindowColor);
    }
    return SamePicture(rest, Picture(picture.Width(), picture.Height(), kWindowColor), 16);
}

TEST_P(ArcActions, TheHostDrawsWhereThereIsNoArcRenderer) {
    AtEveryLevel([&](Level level) {
        // Only the host honours the colour argument.
        const ZT_RGB32 green = Rgb(kGreen);
        const uint32_t color = HasArcRenderer(level) ? kRed : kGreen;
        const std::vector<std::string> routines(HasArcRenderer(level) ? 0 : 1, "ZD_Draw_2D_Elliptical_Arc");

        EXPECT_TRUE(IsEllipse(Drawn(Record::EllipticalArcDC, Pen(kRed), {30, 24}, {15, 15}, 0, kTurn, 0, &green), 15,
                              15, color));
        EXPECT_EQ(HostRoutines(), routines);
        EXPECT_TRUE(
            IsEllipse(Drawn(Record::EllipticalArcDCI, Pen(kRed), {30, 24}, {12, 20}, 0, kTurn, kTurn / 4, &green), 20,
                      12, color));
        EXPECT_EQ(HostRoutines(), routines);
        EXPECT_FALSE(Device().insideHostArc);

        const Picture upperLeft =
            Drawn(Record::EllipticalArcDC, Pen(kRed), {30, 24}, {15, 15}, kTurn / 4, kTurn / 2, 0, nullptr);
        EXPECT_LT(Host::ColorDistance(upperLeft.AtDevice(19, 35), kRed), 128);
        EXPECT_EQ(upperLeft.AtDevice(41, 35), kWindowColor);
        EXPECT_EQ(upperLeft.AtDevice(19, 13), kWindowColor);
    });
}

TEST_P(ArcActions, LogicalArcsLandWhereTheMappingSays) {
    AtEveryLevel([&](Level) {
        View& view = CurrentView();
        view.Get(Options::Enable2DRetainMode)(true);
        ZT_Rendition pen = Pen(kRed);
        pen.set_integer_coordinates(true);
        const auto draw = [&](const ZT_Int_Rectangle& logical) {
            view.Device().get_device_viewport(logical, {10, 50, 4, 44});
            return Drawn(Record::EllipticalArcDCI, pen, {-3000, 2000}, {1500, 1500}, 0, kTurn, 0, nullptr);
        };
        EXPECT_TRUE(IsEllipse(draw({-5000, -1000, 0, 4000}), 15, 15, kRed));
        EXPECT_TRUE(pen.integer_coordinates());
        EXPECT_TRUE(SamePicture(draw({-5000, -5000, 0, 4000}), Blank()));
    });
}

// Whichever draws it: the host at Basic and Medium and under a clip region, the arc renderer otherwise; and for either
// parity of the pixel, which the snapping of the host's arcs to whole pixels tells apart.
TEST_P(ArcActions, ACircleIsCentredOnThePixelOfItsCentre) {
    // A tenth of a pixel a logical unit: the logical point (10 x + 5, 10 y + 5) maps to the middle of pixel (x, y), and
    // (10 x, 10 y) to its lower left corner.
    constexpr ZT_Int_Rectangle kLogical{0, 630, 0, 470};
    constexpr ZT_Int_Rectangle kMapped{0, 63, 0, 47};
    const ZT_Contour_Set aroundTheWindow({{{-10, -10}, {80, -10}, {80, 60}, {-10, 60}}});
    enum class Centre : uint8_t { InPixels, Logical, LogicalOnACorner };
    const struct {
        Centre centre;
        int weight;
        bool clipped;
    } cases[] = {
        {Centre::InPixels, 1, false},         {Centre::InPixels, 3, false},        {Centre::InPixels, 1, true},
        {Centre::InPixels, 3, true},          {Centre::Logical, 1, false},         {Centre::Logical, 3, false},
        {Centre::Logical, 1, true},           {Centre::Logical, 3, true},          {Centre::LogicalOnACorner, 1, false},
        {Centre::LogicalOnACorner, 3, false}, {Centre::LogicalOnACorner, 1, true}, {Centre::LogicalOnACorner, 3, true},
    };
    AtEveryLevel([&](Level) {
        for (const auto& test : cases)
            for (const int x : {32, 33}) {
                const int y = x - 8;
                SCOPED_TRACE(::testing::Message() << "case " << &test - cases << " about pixel " << x << ", " << y);
                const Picture picture = Render([&](View& view) {
                    view.Get(Options::Enable2DRetainMode)(true);
                    view.Get(Options::SetLogicalBound)(&view.Device(), kLogical, kMapped);
                    ZT_Rendition pen = view.Pen(kRed);
                    pen.set_integer_coordinates(test.centre != Centre::InPixels);
                    pen.set_line_weight(test.weight);
                    if (test.clipped)
                        pen.set_complex_clip(aroundTheWindow);
                    const int intoThePixel = test.centre == Centre::Logical ? 5 : 0;
                    if (test.centre == Centre::InPixels)
                        view.Draw(Record::EllipticalArcDC, pen, ZT_Point{float(x), float(y), 0}, ZT_Point{10, 10, 0},
                                  0.0, kTurn, 0.0, nullptr);
                    else
                        view.Draw(Record::EllipticalArcDCI, pen,
                                  ZT_DCI_Point{10 * x + intoThePixel, 10 * y + intoThePixel, 0},
                                  ZT_DCI_Point{100, 100, 0}, 0.0, kTurn, 0.0, nullptr);
                });
                const std::optional<ZT_Point_D> middle = InkMiddle(picture, kRed);
                ASSERT_TRUE(middle);
                // The host's arcs are fitted to whole pixels: about a corner a ring of a whole radius lies about the
                // pixel above and to the right of it, as a dot there does, while the arc renderer centres it on the
                // corner itself.
                const double lowest = test.centre == Centre::LogicalOnACorner ? 0.5 : 0;
                const bool about =
                    middle->x >= x - lowest && middle->x <= x && middle->y >= y - lowest && middle->y <= y;
                EXPECT_TRUE(about) << "the ring's middle is " << middle->x << ", " << middle->y << ": "
                                   << KeepPicture(picture, "ring");
            }
    });
}

// A line type is measured in the units of the arc's coordinates, logical ones here, while the host, handed a logical
// arc in pixels, hands its pieces back in pixels with the line type: a wide logical circle had dashes ten times their
// length. A circle of radius 10 pixels about the middle of pixel (32, 24), three pixels wide, with line type {60, -60}
// at ten logical units a pixel is dashed 6 pixels on and 6 off along its middle from angle 0 onwards, counterclockwise:
// the middles of the first five dashes lie 3, 15, 27, 39 and 51 pixels along, those of the gaps 9, 21, 33, 45 and 57.
// So is it in a view of twenty units a pixel along y, whose line types keep the units of x. At Basic the host's pieces
// come back as thin solid lines.
TEST_P(ArcActions, LineTypesOfLogicalArcsThatTheHostDrawsAreInLogicalUnits) {
    constexpr double kRadius = 10;
    for (const int unitsY : {10, 20}) {
        SCOPED_TRACE(std::format("{} units a pixel along y", unitsY));
        AtEveryLevel([&](Level level) {
            if (level == Level::Basic)
                return;
            const Picture picture = Render([&](View& view) {
                view.Get(Options::Enable2DRetainMode)(true);
                view.Get(Options::SetLogicalBound)(&view.Device(), ZT_Int_Rectangle{0, 630, 0, 47 * unitsY},
                                                   ZT_Int_Rectangle{0, 63, 0, 47});
                ZT_Rendition pen = view.Pen(kRed);
                pen.set_integer_coordinates(true);
                pen.set_line_weight(3);
                pen.set_line_type_set(ZT_Line_Type_Set({ZT_Line_Type(ZT_Line_Type_Pattern({60, -60}))}));
                view.Draw(Record::EllipticalArcDCI, pen, ZT_DCI_Point{325, unitsY * 24 + unitsY / 2, 0},
                          ZT_DCI_Point{100, 10 * unitsY, 0}, 0.0, kTurn, 0.0, nullptr);
            });
            for (int along = 3; along < 60; along += 6) {
                const double angle = along / kRadius;
                const int x = int(std::floor(32.5 + kRadius * std::cos(angle)));
                const int y = int(std::floor(24.5 + kRadius * std::sin(angle)));
                const bool dash = along % 12 == 3;
                EXPECT_LT(Host::ColorDistance(picture.AtDevice(x, y), dash ? kRed : kWindowColor), 64)
                    << along << " pixels along, at (" << x << ", " << y << "): " << KeepPicture(picture, "dashes");
            }
        });
    }
}

TEST_P(ArcActions, RoutingKeepsFromTheGpuWhatItCannotDraw) {
    using Change = void (*)(ZT_Rendition&);
    constexpr Change kPlain = [](ZT_Rendition&) {};
    constexpr Change kWide = [](ZT_Rendition& r) { r.set_line_weight(3); };
    constexpr Change kWideStippled = [](ZT_Rendition& r) {
        r.set_line_weight(3);
        r.set_face_mode(ZT_Face_Mode::Stipple);
    };
    constexpr Change kWideStippledGlow = [](ZT_Rendition& r) {
        r.set_line_weight(3);
        r.set_face_mode(ZT_Face_Mode::Stipple);
        r.set_material(ZT_Glow_Material({}));
    };
    constexpr Change kWideTyped = [](ZT_Rendition& r) {
        r.set_line_weight(2);
        r.set_line_type_set(ZT_Line_Type_Set({ZT_Line_Type()}));
    };
    constexpr Change kPatterned = [](ZT_Rendition& r) { r.set_line_pattern(18); };
    constexpr Change kClipped = [](ZT_Rendition& r) { r.set_complex_clip(ZT_Contour_Set({{{0, 0}, {9, 0}, {0, 9}}})); };
    const struct {
        Change change;
        double rx, ry;
        bool host;
    } cases[] = {
        {kPlain, 5, 11, false},       {kPlain, 4, 9, true},          {kPlain, 9, 4, true},
        {kPlain, 6, 60, false},       {kPlain, 6, 61, true},         {kPlain, 0, 0, true},
        {kPlain, 4e4, 6e4, true},     {kPlain, 3e5, 3e5, false},     {kWide, 3e5, 3e5, false},
        {kWideTyped, 3e5, 3e5, true}, {kWideTyped, 2e5, 2e5, false}, {kWide, 20, 60, false},
        {kWide, 20, 80, true},        {kWideStippled, 30, 30, true}, {kWideStippledGlow, 30, 30, false},
        {kPatterned, 30, 30, true},   {kClipped, 30, 30, true},
    };

    Open({.level = Level::Advanced});
    for (const auto& test : cases) {
        ZT_Rendition pen = Pen(kRed);
        test.change(pen);
        EXPECT_EQ(UseHostArcPath(Device(), pen, test.rx, test.ry, test.rx == test.ry), test.host) << &test - cases;
    }
    RenderLongTerm([&](View&) {
        ZT_Rendition pen = Pen(kRed);
        kClipped(pen);
        EXPECT_FALSE(UseHostArcPath(Device(), pen, 30, 30, true)) << "per-pixel transparency has a clip texture";
    });
}

TEST_P(ArcActions, TheHostGetsRoundEndsAndEnoughPrecision) {
    Open({.level = Level::Advanced});
    ZT_Rendition pen = Pen(kRed);
    pen.set_line_pattern(ZT_Line_Pattern::Selection);
    const ZT_Routine_Observer observer([&](std::string_view, const ZT_Rendition& rendition) {
        EXPECT_TRUE(Device().insideHostArc);
        EXPECT_EQ(rendition.end_cap(), ZT_Line_Cap::Round);
        EXPECT_EQ(rendition.line_join(), ZT_Line_Join::Round);
    });

    Drawn(Record::EllipticalArcDC, pen, {0, 0}, {20000, 15000}, 0, 1, 0, nullptr);
    EXPECT_THAT(HostRoutines(), ElementsAre("ZD_Draw_2D_Elliptical_Arc"));
    Drawn(Record::EllipticalArcDC, pen, {0, 0}, {20000.5f, 15000}, 0, 1, 0, nullptr);
    EXPECT_THAT(HostRoutines(), ElementsAre("ZD_Draw_2DD_Elliptical_Arc"));
    EXPECT_EQ(pen.end_cap(), ZT_Line_Cap::Butt);
}

TEST_P(ArcActions, ShallowAndTinyArcsBecomeASegmentOrADot) {
    AtEveryLevel([&](Level) {
        // The top of a circle of radius 1000: 20 pixels long, with a sagitta of 0.05.
        const ZT_RGB32 green = Rgb(kGreen);
        const Picture shallow =
            Drawn(Record::EllipticalArcDC, Pen(kRed), {30, -980}, {1000, 1000}, -0.01, 0.01, kTurn / 4, &green);
        EXPECT_THAT(HostRoutines(), IsEmpty());
        const ZT_DCI_Point chord[] = {{40, 20}, {20, 20}};
        EXPECT_TRUE(SamePicture(shallow, Drawn(Record::Polyline<ZT_Space::kDCI>, Pen(kRed), 2, chord)));

        ZT_Rendition glowing = Pen(kRed);
        glowing.set_material(ZT_Glow_Material({Rgb(kBlue), Rgb(kBlue), 2}));
        const Picture tiny = Drawn(Record::EllipticalArcDC, glowing, {30, 24}, {0.3f, 0.2f}, 0, kTurn, 0, &green);
        EXPECT_THAT(HostRoutines(), IsEmpty());
        EXPECT_NE(tiny.AtDevice(30, 24), kWindowColor);
        EXPECT_TRUE(SamePicture(tiny, Drawn(Record::Dot<ZT_Space::kDC>, glowing, {30, 24}, &green)));
    });
}

TEST_P(ArcActions, FilledEllipsesAlwaysGoToTheHost) {
    AtEveryLevel([&](Level) {
        const Picture picture = Drawn(Record::EllipseDCI, Pen(kRed), {10, 24}, {6, 4}, 0, kTurn, 0, nullptr);
        EXPECT_THAT(HostRoutines(), ElementsAre("ZD_Standard_Draw_DCI_Ellipse"));
        EXPECT_TRUE(RowIs(picture, 24, ".... rrrrrrrrrrr ..."));
        EXPECT_TRUE(RowIs(picture, 27, "......  rrrrr  ....."));
    });
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
