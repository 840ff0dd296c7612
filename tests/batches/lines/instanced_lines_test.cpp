// Smooth thin lines of the 3D device's engine path: one instance a segment, whose points the vertex program loads from
// the point texture, smoothed with the 2D device's thin-line curve.
#include <gmock/gmock.h>

#include <zarvo/standard_draw.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <format>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "batches/engine_path_fixture.h"
#include "batches/instanced_line_batch.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using testing::ElementsAre;

/// With the driver's smoothing on, as the host asks for it.
class InstancedLines : public EnginePathTest {
protected:
    InstancedLines() { TurnSmoothingOn(); }

    /// Logical coordinates as retained mode maps them: two units a pixel, so that odd ones fall on pixel centres.
    void UseLogicalIntegers() {
        (*Options::Enable2DRetainMode.In(Driver().current_options()))(true);
        Driver().get_device_viewport({0, 2 * kWidth, 0, 2 * kHeight}, {0, kWidth, 0, kHeight});
        ZT_Rendition view(Driver());
        view.set_window_rectangle({0, kWidth - 1, 0, kHeight - 1});
        view.set_integer_coordinates(true);
        Driver().UpdateViewMatrices(view);
    }
};
INSTANTIATE_ON_EVERY_SETUP(InstancedLines);

const InstancedLineBuffer* SmoothBatch(VX_Driver& driver) {
    return BatchOfKind<const InstancedLineBuffer>(driver, MaterialKind::kLineInstanceAA);
}

std::vector<uint32_t> Words(const InstancedLineBuffer& set) {
    const auto words = set.Vertices().Written();
    return {words.begin(), words.end()};
}

/// The coverage of the thin-line curve `across` pixels from the line: 0.88 exp(-(max(0, 1.2 |across| - 0.075))^2 /
/// 0.55125), inside the quad of 1.5 pixels to either side.
double Coverage(double across) {
    const double excess = std::max(0.0, 1.2 * std::abs(across) - 0.075);
    return std::abs(across) < 1.5 ? 0.88 * std::exp(-excess * excess / 0.55125) : 0.0;
}

/// 255 x (1 - coverage) over white.
int BlackOverWhite(double across) {
    return static_cast<int>(std::lround(255 * (1 - Coverage(across))));
}

/// Beyond the picture, a line that leaves three point records free: the next line's first fill ends on its third
/// point.
std::vector<ZT_Point> ParkedLine() {
    std::vector<ZT_Point> parked(kLinePointCapacity - 3);
    for (size_t i = 0; i < parked.size(); ++i)
        parked[i] = Centre(-40 - static_cast<int>(i % 2), 10);
    return parked;
}

/// Black at alpha 128 blended once over white, `across` pixels from the line.
int HalfBlackOnceOverWhite(double across) {
    return static_cast<int>(std::lround(255 - 128 * Coverage(across)));
}

TEST_P(InstancedLines, KeepEachPointOnceAndEachSegmentAsAWordNamingItsFirstPoint) {
    Begin();
    const ZT_Point line[] = {{-1.7f, 20, 2}, {60, 20, 0}, {60, 40, 0}, {10, 40, 0}, {10, 60, 0}};
    const ZT_RGB32 black = Rgb(kBlack);
    EnqueueInstanceAAPolyline(Driver(), 5, line, &black, false, 0);
    const InstancedLineBuffer* set = SmoothBatch(Driver());
    ASSERT_NE(set, nullptr);
    // Each but the last marks that the line goes on from its end (0x400000); each that has a neighbour in the fill
    // marks it, the next (0x800000) and the previous (0x1000000).
    EXPECT_THAT(Words(*set), ElementsAre(0xD00000, 0x1D00001, 0x1D00002, 0x1100003));
    ASSERT_EQ(set->Points().Count(), 5u);
    // With one colour every record carries it.
    for (const LinePointRecord& record : set->Points().Records())
        EXPECT_EQ(record.color, kBlack);
    EXPECT_EQ(std::bit_cast<float>(set->Points().Records()[0].x), -1.7f);

    // Integer coordinates are truncated toward zero and marked in the word; the records go on from 5.
    const ZT_Point logical[] = {{-1.7f, 20.9f, 0}, {60, 20, 0}};
    EnqueueInstanceAAPolyline(Driver(), 2, logical, &black, true, 0);
    EXPECT_EQ(Words(*set).back(), 0x300005u);
    EXPECT_EQ(std::bit_cast<int32_t>(set->Points().Records()[5].x), -1);
    EXPECT_EQ(std::bit_cast<int32_t>(set->Points().Records()[5].y), 20);
    EndAndRead();
}

TEST_P(InstancedLines, MarkEverySegmentButTheLastThatMovesAsGoingOnUnlessTheLineCloses) {
    struct Case {
        const char* name;
        std::vector<ZT_Point> points;
        std::vector<uint32_t> words;
    };
    const ZT_Point a{10, 10, 0};
    const ZT_Point b{50, 10, 0};
    const ZT_Point c{50, 40, 0};
    const ZT_Point d{10, 40, 0};
    const Case cases[] = {
        {"one segment", {a, b}, {0x100000}},
        // A closed line that turns by 143 degrees where it closes meets there on the cut too: the bisector at 18.4
        // degrees, the nearest direction 6 (17.1 degrees), so code 7; the mitre bits beside the code say that the
        // outside of that turn is rounded.
        {"closed", {a, b, c, a}, {0x1D38000, 0x1D00001, 0x1DD00002}},
        // A square closes with a right angle: its first and last segments carry the cut there, the bisector at 45
        // degrees, as the nearest of 63 directions across a half turn, 16 (45.7 degrees), so code 17: the last
        // segment's for its end (<< 26), the first segment's for its start (<< 15, its sixth bit clear); their mitre
        // bits there are clear, since a right angle's outside is not rounded.
        {"closed square, meeting on the mitre where it closes",
         {a, b, c, d, a},
         {0xD88000, 0x1D00001, 0x1D00002, 0x45500003}},
        // A point given again is written once: the line is the one without the repeat, and meets on the mitre where
        // that one does.
        {"repeated last point", {a, b, c, c}, {0xD00000, 0x1100001}},
        {"closed, first point repeated", {a, a, b, c, a}, {0x1D38000, 0x1D00001, 0x1DD00002}},
        {"closed on a repeated last point", {a, b, c, a, a}, {0x1D38000, 0x1D00001, 0x1DD00002}},
        {"there and back, which closes", {a, b, a}, {0xD00000, 0x1500001}},
    };
    for (const Case& line : cases) {
        SCOPED_TRACE(line.name);
        Begin();
        const ZT_RGB32 black = Rgb(kBlack);
        EnqueueInstanceAAPolyline(Driver(), static_cast<uint32_t>(line.points.size()), line.points.data(), &black,
                                  false, 0);
        const InstancedLineBuffer* set = SmoothBatch(Driver());
        ASSERT_NE(set, nullptr);
        // The words of this line, after those that earlier pictures left in the stream.
        const std::vector<uint32_t> words = Words(*set);
        ASSERT_GE(words.size(), line.words.size());
        EXPECT_EQ(std::vector<uint32_t>(words.end() - static_cast<std::ptrdiff_t>(line.words.size()), words.end()),
                  line.words);
        EndAndRead();
    }

    // A point given any number of times gives the program no direction to widen a segment along: no segment, but
    // the dot at the point, black on white.
    Begin();
    const InstancedLineBuffer* before = SmoothBatch(Driver());
    const size_t wordsBefore = before ? Words(*before).size() : 0;
    const ZT_RGB32 black = Rgb(kBlack);
    const ZT_Point spot[] = {a, a, a};
    EnqueueInstanceAAPolyline(Driver(), 3, spot, &black, false, 0);
    const InstancedLineBuffer* after = SmoothBatch(Driver());
    EXPECT_EQ(after ? Words(*after).size() : 0, wordsBefore);
    const Picture picture = EndAndRead();
    EXPECT_EQ(std::ranges::count(picture.Pixels(), kBlack), 1);
    EXPECT_EQ(std::ranges::count_if(picture.Pixels(), [](uint32_t pixel) { return pixel != kWhite; }), 1);
}

/// The vertex of a turn and the angle the line turns by there, coming in along x.
struct Turn {
    int degrees;
    int x;
    int y;
};

/// Turns both ways up to 150 degrees, each about a pixel's centre: past 120 degrees a smooth line's outside is rounded.
constexpr Turn kMitreTurns[] = {{0, 30, 20},     {30, 80, 20},   {-60, 130, 40}, {90, 30, 60},
                                {-110, 110, 80}, {150, 170, 20}, {-140, 60, 85}};

TEST_P(InstancedLines, BlendATranslucentLineOnceAtItsPointsAndReachPastItsEndsAsFarAsTheRuleGives) {
    Begin();
    const ZT_Rendition pen = TranslucentSmoothPen();
    // Open and straight, with a point repeated inside it.
    const ZT_Point straight[] = {Centre(20, 10), Centre(60, 10), Centre(80, 10), Centre(80, 10), Centre(140, 10)};
    Driver().DrawPolyline(pen, 5, straight, kStandardDrawDC);
    // One segment whose ends lie 0.1 pixel inside the end pixels' centres: each end reaches 0.2 pixel past them.
    const ZT_Point single[] = {{19.6f, 23.5f, 0}, {60.4f, 23.5f, 0}};
    Driver().DrawPolyline(pen, 2, single, kStandardDrawDC);
    // Closed, turning by 90 and twice by 135 degrees.
    const ZT_Point closed[] = {Centre(20, 40), Centre(80, 40), Centre(80, 70), Centre(20, 40)};
    Driver().DrawPolyline(pen, 4, closed, kStandardDrawDC);
    // Turns of 30 to 150 degrees, coming in along x.
    const Turn turns[] = {{30, 100, 35}, {60, 145, 35}, {90, 180, 35}, {120, 110, 70}, {150, 160, 70}};
    for (const Turn& at : turns) {
        const ZT_Point vertex = Centre(at.x, at.y);
        const double angle = at.degrees * std::numbers::pi / 180;
        const ZT_Point turn[] = {{vertex.x - 15, vertex.y, 0},
                                 vertex,
                                 {vertex.x + static_cast<float>(15 * std::cos(angle)),
                                  vertex.y + static_cast<float>(15 * std::sin(angle)), 0}};
        Driver().DrawPolyline(pen, 3, turn, kStandardDrawDC);
    }
    const Picture picture = EndReadAndKeep("translucent", 4);
    const auto blue = [&picture](int x, int y) { return static_cast<int>(Blue(picture.AtDevice(x, y))); };

    // Along the straight line and its neighbour rows, points among them, one blend; nothing past its ends.
    for (int x = 20; x <= 140; ++x) {
        SCOPED_TRACE(x);
        for (int dy = -1; dy <= 1; ++dy)
            EXPECT_NEAR(blue(x, 10 + dy), HalfBlackOnceOverWhite(dy), 2) << dy;
    }
    EXPECT_EQ(picture.AtDevice(19, 10), kWhite);
    EXPECT_EQ(picture.AtDevice(141, 10), kWhite);
    // The single segment covers its end pixels once, and no further.
    for (const int x : {19, 20, 40, 59, 60})
        EXPECT_NEAR(blue(x, 24), HalfBlackOnceOverWhite(0), 2) << x;
    EXPECT_EQ(picture.AtDevice(18, 24), kWhite);
    EXPECT_EQ(picture.AtDevice(61, 24), kWhite);
    // Each corner of the closed line, the closing point among them.
    EXPECT_NEAR(blue(20, 40), HalfBlackOnceOverWhite(0), 2);
    EXPECT_NEAR(blue(80, 40), HalfBlackOnceOverWhite(0), 2);
    EXPECT_NEAR(blue(80, 70), HalfBlackOnceOverWhite(0), 2);
    for (const Turn& at : turns)
        EXPECT_NEAR(blue(at.x, at.y), HalfBlackOnceOverWhite(0), 2) << at.degrees;
    // Twice would be 255 (1 - 0.44)^2 = 79 at the centre.
    EXPECT_EQ(HalfBlackOnceOverWhite(0), 142);
}

/// A unit direction.
struct Heading {
    double x = 1;
    double y = 0;
};

Heading HeadingOf(const ZT_Point& from, const ZT_Point& to) {
    const double dx = static_cast<double>(to.x) - from.x;
    const double dy = static_cast<double>(to.y) - from.y;
    const double length = std::hypot(dx, dy);
    return {dx / length, dy / length};
}

Heading Degrees(double degrees) {
    const double angle = degrees * std::numbers::pi / 180;
    return {std::cos(angle), std::sin(angle)};
}

/// The line through a point on which two quads meet on the mitre: the bisector of the turn from `a` to `b`, along
/// the sum of their normals, or, with `named`, the nearest to it of the 63 directions across a half turn that a segment
/// word can carry, as where the two segments lie in different fills or close the line.
Heading Cut(Heading a, Heading b, bool named) {
    double angle = std::atan2(-a.x - b.x, a.y + b.y);
    if (named) {
        const double step = std::numbers::pi / 63;
        angle = std::round((angle < 0 ? angle + std::numbers::pi : angle) / step) * step;
    }
    return {std::cos(angle), std::sin(angle)};
}

/// Where a line turns, about the centre of pixel (x, y): coming in along `a`, going on along `b`, the two quads meeting
/// on `cut`.
struct Join {
    int x;
    int y;
    ZT_Point vertex;
    Heading a;
    Heading b;
    Heading cut;
};

/// Draws a line that comes in along x for `in` pixels to the centre of pixel (x, y) and leaves it along `b` for `out`,
/// and gives the join it makes there; `named` as for `Cut`. The host gives the point there `copies` times.
Join DrawTurn(VX_Driver& driver, const ZT_Rendition& pen, int x, int y, Heading b, float in, float out, bool named,
              int copies = 1) {
    const ZT_Point vertex = Centre(x, y);
    std::vector<ZT_Point> line = {{vertex.x - in, vertex.y, 0}};
    line.insert(line.end(), copies, vertex);
    line.push_back({vertex.x + static_cast<float>(out * b.x), vertex.y + static_cast<float>(out * b.y), 0});
    driver.DrawPolyline(pen, static_cast<int>(line.size()), line.data(), kStandardDrawDC);
    return {x, y, vertex, {1, 0}, b, Cut({1, 0}, b, named)};
}

/// Each pixel about a join takes, once, the coverage of its distance from the centre line of the segment on whose side
/// of the cut it lies; on the bisector both give the same. Where the line turns by more than 120 degrees, a pixel past
/// the point along its segment takes its distance from the point instead (a round join: the mitre's corner would reach
/// far outside). Pixels more than `reach` pixels along their segment from the point, where a short piece may have
/// ended, are not looked at.
/// `span`: how many pixels to either side of the point's column are looked at.
void ExpectMitre(const Picture& picture, const Join& join, double reach = 1e9, int span = 4) {
    // The cut's normal, pointing along the line.
    Heading normal{join.cut.y, -join.cut.x};
    if (normal.x * (join.a.x + join.b.x) + normal.y * (join.a.y + join.b.y) < 0)
        normal = {-normal.x, -normal.y};
    for (int dy = -4; dy <= 4; ++dy) {
        for (int dx = -span; dx <= span; ++dx) {
            const int x = join.x + dx;
            const int y = join.y + dy;
            const double px = x + 0.5 - join.vertex.x;
            const double py = y - 0.5 - join.vertex.y;
            const bool before = px * normal.x + py * normal.y < 0;
            const Heading& along = before ? join.a : join.b;
            double across = px * along.y - py * along.x;
            const double lengthwise = px * along.x + py * along.y;
            if (std::abs(lengthwise) > reach)
                continue;
            const double past = before ? lengthwise : -lengthwise;
            if (join.a.x * join.b.x + join.a.y * join.b.y < -0.5 && past > 0)
                across = std::hypot(across, past);
            EXPECT_NEAR(static_cast<int>(Blue(picture.AtDevice(x, y))), HalfBlackOnceOverWhite(across), 2)
                << dx << ", " << dy;
        }
    }
}

// Also where the host gives the point of the turn twice or three times: the segments of no length there took the
// mitre away, and the outside of the turn was blended twice at some pixels and left out at others.
TEST_P(InstancedLines, MeetOnTheMitreWhereALineTurnsSoThatItsInsideIsBlendedOnceAndItsOutsideIsWhole) {
    const ZT_Rendition pen = TranslucentSmoothPen();
    // Arms of 15 pixels.
    for (const int copies : {1, 2, 3}) {
        SCOPED_TRACE(std::format("the point of the turn given {} times", copies));
        Begin();
        std::vector<Join> joins;
        for (const Turn& at : kMitreTurns) {
            joins.push_back(DrawTurn(Driver(), pen, at.x, at.y, Degrees(at.degrees), 15, 15, false, copies));
        }
        const Picture picture = EndReadAndKeep(std::format("mitres_{}", copies), 4);
        for (size_t i = 0; i < joins.size(); ++i) {
            SCOPED_TRACE(kMitreTurns[i].degrees);
            ExpectMitre(picture, joins[i]);
        }
    }
}

// A shaded line whose colour changes at the point of its turn, which the host gives twice for that, one colour each,
// and a line whose copies of that point lie at two or three depths: the two segments about the segments of no length
// between the copies meet on the mitre as without them, on the cut line that both carry. Half-black and half-red blend
// to one blue over white, which the mitre's figures are taken in. At three depths the mitre was lost (pixels of the
// outer corner missing, up to 11 levels, and some inside blended twice).
TEST_P(InstancedLines, MeetOnTheMitreWhereTheHostGivesThePointOfTheTurnTwiceInTwoColoursOrDepths) {
    const ZT_Rendition pen = TranslucentSmoothPen();
    const ZT_RGB32 black = Rgb(kBlack).with_alpha(128);
    const ZT_RGB32 red = Rgb(kRed).with_alpha(128);
    struct Case {
        const char* what;
        std::vector<ZT_RGB32> colors;  ///< Of the line's first point, each copy of the turn's point, its last point.
        std::vector<float> depths;     ///< Of each copy of the turn's point; the ends take the nearer copy's.
    };
    const Case cases[] = {{"colours", {black, black, red, red}, {0, 0}},
                          {"depths", {black, black, black, black}, {0, 0.5f}},
                          {"three_depths", {black, black, black, black, black}, {0, 0.25f, 0.5f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin();
        std::vector<Join> joins;
        for (const Turn& at : kMitreTurns) {
            const ZT_Point vertex = Centre(at.x, at.y);
            const Heading b = Degrees(at.degrees);
            std::vector<ZT_Point> line = {{vertex.x - 15, vertex.y, c.depths.front()}};
            for (const float depth : c.depths)
                line.push_back({vertex.x, vertex.y, depth});
            line.push_back(
                {vertex.x + static_cast<float>(15 * b.x), vertex.y + static_cast<float>(15 * b.y), c.depths.back()});
            Driver().DrawGouraudPolyline(pen, static_cast<int>(line.size()), line.data(), c.colors.data(),
                                         &kStandardDrawDC);
            joins.push_back({at.x, at.y, vertex, {1, 0}, b, Cut({1, 0}, b, /*named=*/true)});
        }
        const Picture picture = EndReadAndKeep(std::format("mitres_two_{}", c.what), 4);
        for (size_t i = 0; i < joins.size(); ++i) {
            SCOPED_TRACE(kMitreTurns[i].degrees);
            ExpectMitre(picture, joins[i]);
        }
    }
}

/// A line turning by more than 170 degrees meets on the mitre where both segments are long enough for the inner corner
/// to lie within their nearer halves (21 pixels back at 172 degrees, 43 at 176): the two arms, which overlap for some
/// 20 pixels, are blended once, each pixel as the nearer arm gives it, and the outside of the turn is round.
TEST_P(InstancedLines, MeetOnTheMitreWhereALineTurnsBackAlongItselfBetweenLongSegments) {
    Begin();
    const ZT_Rendition pen = TranslucentSmoothPen();
    std::vector<Join> joins;
    for (const auto& [degrees, y] : {std::pair{172, 30}, std::pair{-176, 75}}) {
        joins.push_back(DrawTurn(Driver(), pen, 150, y, Degrees(degrees), 90, 90, false));
    }
    const Picture picture = EndReadAndKeep("hairpins", 4);
    for (const Join& join : joins) {
        SCOPED_TRACE(join.y);
        ExpectMitre(picture, join, 1e9, 24);
    }
}

/// Segments shorter than a pixel and a half meet on the mitre too where the inner corner lies within the nearer half
/// of both (so that it cannot pass the corner at a segment's other end): each pixel about the line takes, once, the
/// coverage of its distance from the segment between whose two cuts it lies.
TEST_P(InstancedLines, MeetOnTheMitreBetweenShortSegmentsWhereTheInnerCornerKeepsToTheirNearerHalves) {
    struct Case {
        const char* name;
        std::vector<ZT_Point> line;
        int x;  ///< The pixel about which the picture is looked at.
        int y;
    };
    const auto step = [](const ZT_Point& from, double length, double degrees) {
        const Heading along = Degrees(degrees);
        return ZT_Point{from.x + static_cast<float>(length * along.x), from.y + static_cast<float>(length * along.y),
                        0};
    };
    std::vector<Case> cases;
    {
        // A segment of 1.4 pixels between two turns of 35 degrees the same way: inner corners 0.47 pixel back.
        const ZT_Point vertex = Centre(40, 50);
        const ZT_Point second = step(vertex, 1.4, 35);
        cases.push_back(
            {"short between two turns", {step(vertex, -15, 0), vertex, second, step(second, 15, 70)}, 40, 50});
    }
    {
        // A zigzag: 1.3 pixels at 25 degrees between two segments along x.
        const ZT_Point vertex = Centre(90, 50);
        const ZT_Point second = step(vertex, 1.3, 25);
        cases.push_back({"zigzag", {step(vertex, -15, 0), vertex, second, step(second, 15, 0)}, 90, 50});
    }
    {
        // A quarter of a circle of 10 pixels in 15 segments of 1.05 pixels, turning by 6 degrees at each point.
        const ZT_Point centre = Centre(150, 40);
        std::vector<ZT_Point> arc;
        for (int i = 0; i <= 15; ++i)
            arc.push_back(step(centre, 10, 6.0 * i));
        const ZT_Point middle = step(centre, 10, 45);
        cases.push_back({"finely divided arc", arc, static_cast<int>(std::floor(middle.x)),
                         static_cast<int>(std::floor(middle.y)) + 1});
    }
    Begin();
    const ZT_Rendition pen = TranslucentSmoothPen();
    for (const Case& line : cases)
        Driver().DrawPolyline(pen, static_cast<int32_t>(line.line.size()), line.line.data(), kStandardDrawDC);
    const Picture picture = EndReadAndKeep("short mitres", 4);
    for (const Case& line : cases) {
        SCOPED_TRACE(line.name);
        const std::vector<ZT_Point>& points = line.line;
        for (int dy = -4; dy <= 4; ++dy) {
            for (int dx = -4; dx <= 4; ++dx) {
                const double px = line.x + dx + 0.5;
                const double py = line.y + dy - 0.5;
                // The first segment before whose far point's cut the pixel lies (along the sum of the directions
                // there); the last where it lies beyond every cut.
                size_t owner = points.size() - 2;
                for (size_t i = 1; i + 1 < points.size(); ++i) {
                    const Heading a = HeadingOf(points[i - 1], points[i]);
                    const Heading b = HeadingOf(points[i], points[i + 1]);
                    if ((px - points[i].x) * (a.x + b.x) + (py - points[i].y) * (a.y + b.y) < 0) {
                        owner = i - 1;
                        break;
                    }
                }
                const Heading along = HeadingOf(points[owner], points[owner + 1]);
                const double fromStart = (px - points[owner].x) * along.x + (py - points[owner].y) * along.y;
                const double length =
                    std::hypot(points[owner + 1].x - points[owner].x, points[owner + 1].y - points[owner].y);
                // Not near the line's own ends.
                if ((owner == 0 && fromStart < 1) || (owner + 2 == points.size() && fromStart > length - 1))
                    continue;
                const double across = (px - points[owner].x) * along.y - (py - points[owner].y) * along.x;
                EXPECT_NEAR(static_cast<int>(Blue(picture.AtDevice(line.x + dx, line.y + dy))),
                            HalfBlackOnceOverWhite(across), 2)
                    << dx << ", " << dy;
            }
        }
    }
}

/// Where a line turns on the point at which one batch fill ends and the next goes on, neither segment has the other's
/// far point in its records: both carry the cut, and meet on it as in one fill, the outside of a turn sharper than 120
/// degrees rounded as there. A closed line meets its first segment on the mitre where it closes, also where the host
/// gives that point at two depths.
TEST_P(InstancedLines, MeetOnTheMitreWhereALineTurnsOnABatchSeamOrWhereItCloses) {
    const ZT_RGB32 black = Rgb(kBlack);
    const ZT_RGB32 translucent = black.with_alpha(128);
    const std::vector<ZT_Point> parked = ParkedLine();
    for (const int degrees : {0, 30, 60, 90, -45, 110, 150, -165}) {
        SCOPED_TRACE(degrees);
        Begin();
        EnqueueInstanceAAPolyline(Driver(), static_cast<uint32_t>(parked.size()), parked.data(), &black, false, 0);
        ASSERT_EQ(SmoothBatch(Driver())->Points().Count(), parked.size());
        const Heading b = Degrees(degrees);
        const auto turning = [&](int x, int y) {
            const ZT_Point vertex = Centre(x, y);
            return std::vector<ZT_Point>{
                {vertex.x - 30, vertex.y, 0},
                {vertex.x - 15, vertex.y, 0},
                vertex,
                {vertex.x + static_cast<float>(15 * b.x), vertex.y + static_cast<float>(15 * b.y), 0}};
        };
        const std::vector<ZT_Point> split = turning(50, 50);
        EnqueueInstanceAAPolyline(Driver(), 4, split.data(), &translucent, false, 0);
        // The second fill holds the point of the turn and the line's last.
        ASSERT_EQ(SmoothBatch(Driver())->Points().Count(), 2u);
        const std::vector<ZT_Point> whole = turning(150, 50);
        EnqueueInstanceAAPolyline(Driver(), 4, whole.data(), &translucent, false, 0);
        const Picture picture = EndReadAndKeep("seam mitre " + std::to_string(degrees), 4);
        ExpectMitre(picture, {50, 50, split[2], {1, 0}, b, Cut({1, 0}, b, true)});
        ExpectMitre(picture, {150, 50, whole[2], {1, 0}, b, Cut({1, 0}, b, false)});
    }

    // Closed: a square, and a hexagon, which turns by 60 degrees, each closing on the centre of a pixel; also where the
    // host gives the point it closes on at another depth too, first or last (there the mitre was lost).
    enum class Closing { Once, FirstAtTwoDepths, LastAtTwoDepths };
    for (const Closing closing : {Closing::Once, Closing::FirstAtTwoDepths, Closing::LastAtTwoDepths}) {
        SCOPED_TRACE(static_cast<int>(closing));
        Begin();
        std::vector<Join> closings;
        for (const auto& [sides, x] : {std::pair{4, 40}, std::pair{6, 120}}) {
            const ZT_Point first = Centre(x, 30);
            std::vector<ZT_Point> ring{first};
            for (int i = 1; i < sides; ++i) {
                const Heading along = Degrees(360.0 * (i - 1) / sides);
                const ZT_Point& last = ring.back();
                ring.push_back(
                    {last.x + static_cast<float>(20 * along.x), last.y + static_cast<float>(20 * along.y), 0});
            }
            ring.push_back(first);
            const Heading a = HeadingOf(ring[ring.size() - 2], first);
            const Heading b = HeadingOf(first, ring[1]);
            const ZT_Point deeper{first.x, first.y, 0.25f};
            if (closing == Closing::FirstAtTwoDepths)
                ring.insert(ring.begin(), deeper);
            else if (closing == Closing::LastAtTwoDepths)
                ring.insert(ring.end() - 1, deeper);
            EnqueueInstanceAAPolyline(Driver(), static_cast<uint32_t>(ring.size()), ring.data(), &translucent, false,
                                      0);
            closings.push_back({x, 30, first, a, b, Cut(a, b, true)});
        }
        const Picture closed = EndReadAndKeep("closing mitre " + std::to_string(static_cast<int>(closing)), 4);
        for (const Join& join : closings) {
            SCOPED_TRACE(join.x);
            ExpectMitre(closed, join);
        }
    }
}

/// Near 120 degrees a cut a little off the bisector lies more than 60 degrees off one segment's normal and less off the
/// other's: each judging by its own angle, one rounded the outside of the turn and the other did not, and the writer
/// named no cut there, so that both quads overlapped at the point. Both now round it as the turn says, the cut's code
/// carrying the rounding for both: a line that closes, or turns on the point where a batch fill ends, by 118.5 to 121.5
/// degrees meets on the mitre, its inside blended once.
TEST_P(InstancedLines, MeetOnTheMitreWhereALineTurnsByAbout120DegreesOnABatchSeamOrWhereItCloses) {
    const ZT_RGB32 black = Rgb(kBlack);
    const ZT_RGB32 translucent = black.with_alpha(128);
    const std::vector<ZT_Point> parked = ParkedLine();
    const auto along = [](const ZT_Point& from, Heading heading, double length) {
        return ZT_Point{from.x + static_cast<float>(length * heading.x),
                        from.y + static_cast<float>(length * heading.y), 0};
    };
    for (const double degrees : {118.5, 119.5, 120.0, 120.5, 121.5}) {
        for (const double coming : {0.0, 17.0, 33.0}) {
            SCOPED_TRACE(std::format("turning by {} degrees, coming in at {}", degrees, coming));
            const Heading in = Degrees(coming);
            const Heading on = Degrees(coming + degrees);
            Begin();
            EnqueueInstanceAAPolyline(Driver(), static_cast<uint32_t>(parked.size()), parked.data(), &black, false, 0);
            const ZT_Point seam = Centre(150, 50);
            const ZT_Point split[] = {along(seam, in, -30), along(seam, in, -15), seam, along(seam, on, 15)};
            EnqueueInstanceAAPolyline(Driver(), 4, split, &translucent, false, 0);
            ASSERT_EQ(SmoothBatch(Driver())->Points().Count(), 2u);
            // Closed, through a point beyond the middle of the two arms, and closing on the turn.
            const ZT_Point first = Centre(50, 50);
            const ZT_Point onward = along(first, on, 25);
            const ZT_Point back = along(first, in, -25);
            const ZT_Point middle{(onward.x + back.x) / 2, (onward.y + back.y) / 2, 0};
            const ZT_Point outward = along(middle, HeadingOf(first, middle), 20);
            const ZT_Point ring[] = {first, onward, outward, back, first};
            EnqueueInstanceAAPolyline(Driver(), 5, ring, &translucent, false, 0);
            const Picture picture = EndReadAndKeep(std::format("about 120 {} {}", degrees, coming), 4);
            const Heading seamIn = HeadingOf(split[1], seam);
            const Heading seamOn = HeadingOf(seam, split[3]);
            ExpectMitre(picture, {150, 50, seam, seamIn, seamOn, Cut(seamIn, seamOn, true)});
            const Heading closingIn = HeadingOf(back, first);
            const Heading closingOn = HeadingOf(first, onward);
            ExpectMitre(picture, {50, 50, first, closingIn, closingOn, Cut(closingIn, closingOn, true)});
        }
    }
}

/// A patterned pen of translucent black dashes, over a translucent black underlay with `underlay`.
ZT_Rendition TranslucentDashPen(VX_Driver& driver, uint32_t dashes, bool underlay) {
    ZT_Rendition pen(driver);
    pen.set_line_pattern(ZT_Line_Pattern::Selection);
    pen.set_transparency(true);
    pen.set_anti_aliasing(true);
    pen.set_color(ZT_RGB32::from_argb(dashes));
    pen.set_underlay(underlay ? 1 : 0);
    pen.set_color(ZT_RGB32::from_argb(0x80000000), true);
    return pen;
}

/// A dash that a point cuts, and a patterned line's underlay, lie in runs of their own on either side of the point:
/// where the line turns there by 120 degrees or less, the pieces about the point carry the cut and meet on it as a
/// polyline's segments do. Dashes of 6 pixels (a DPI scale of 2, set before the process's first dashed line): the
/// line comes in along x for 15 pixels, 3 into its second dash, which goes on for 3 pixels after the turn.
TEST_P(InstancedLines, MeetOnTheMitreWhereADashOrAPatternedLinesUnderlayTurns) {
    Driver().set_option("Dpi_Scale", 2.0f);
    if (Driver().establish_all() != kEstablished)
        throw std::runtime_error("The 3D device could not be established again");
    const int degrees[] = {0, 30, 60, 90, -45, 110};
    for (const bool underlay : {false, true}) {
        SCOPED_TRACE(underlay ? "underlay" : "dashes");
        Begin();
        // The underlay alone, under dashes that blend nothing.
        const ZT_Rendition pen = TranslucentDashPen(Driver(), underlay ? 0x00000000 : 0x80000000, underlay);
        std::vector<Join> joins;
        for (size_t i = 0; i < std::size(degrees); ++i) {
            const int x = 20 + 32 * static_cast<int>(i);
            joins.push_back(DrawTurn(Driver(), pen, x, degrees[i] < 0 ? 70 : 30, Degrees(degrees[i]), 15, 15, true));
        }
        const Picture picture = EndReadAndKeep(underlay ? "underlay mitres" : "dash mitres", 4);
        for (size_t i = 0; i < joins.size(); ++i) {
            SCOPED_TRACE(degrees[i]);
            // The dash's pieces are 3 pixels long on either side of the point.
            ExpectMitre(picture, joins[i], underlay ? 1e9 : 2.0);
        }
    }
}

/// The dashes of 3 pixels (a DPI scale of 1) turn with little of the dash on either side of the point: where the turn
/// is gentle enough for the inner corner to lie within the nearer half of both pieces, they meet on the mitre too. The
/// line comes in along x for 13.2 pixels, 1.2 into its third dash, which goes on for 1.8 pixels after the turn.
TEST_P(InstancedLines, MeetOnTheMitreWhereAShortDashTurnsGently) {
    Begin();
    const ZT_Rendition pen = TranslucentDashPen(Driver(), 0x80000000, false);
    const int degrees[] = {0, 20, 35, -30};
    std::vector<Join> joins;
    for (size_t i = 0; i < std::size(degrees); ++i) {
        const int x = 30 + 45 * static_cast<int>(i);
        joins.push_back(DrawTurn(Driver(), pen, x, degrees[i] < 0 ? 70 : 30, Degrees(degrees[i]), 13.2f, 10, true));
    }
    const Picture picture = EndReadAndKeep("short dash mitres", 4);
    for (size_t i = 0; i < joins.size(); ++i) {
        SCOPED_TRACE(degrees[i]);
        // The dash's pieces are 1.2 and 1.8 pixels long on either side of the point.
        ExpectMitre(picture, joins[i], 1.0);
    }
}

/// The last segment of a smooth line that moves only in depth has no length on the picture: the line looks as it does
/// without it, its last end reaching past its pixel as the rule gives.
TEST_P(InstancedLines, DrawALineWhoseLastSegmentMovesOnlyInDepthAsWithoutIt) {
    const ZT_RGB32 translucent = Rgb(kBlack).with_alpha(128);
    for (const Heading along : {Heading{1, 0}, Heading{0, 1}, Degrees(30)}) {
        SCOPED_TRACE(std::to_string(along.x) + ", " + std::to_string(along.y));
        const auto line = [&](int x, bool deeper) {
            const ZT_Point start = Centre(x, 20);
            const ZT_Point end{start.x + static_cast<float>(30 * along.x), start.y + static_cast<float>(30 * along.y),
                               0};
            std::vector<ZT_Point> points{start, end};
            if (deeper)
                points.push_back({end.x, end.y, 0.25f});
            return points;
        };
        Begin();
        const std::vector<ZT_Point> deeper = line(40, true);
        EnqueueInstanceAAPolyline(Driver(), 3, deeper.data(), &translucent, false, 0);
        const std::vector<ZT_Point> flat = line(120, false);
        EnqueueInstanceAAPolyline(Driver(), 2, flat.data(), &translucent, false, 0);
        const Picture picture = EndReadAndKeep("depth only", 4);
        for (int y = 10; y <= 60; ++y)
            for (int x = 30; x <= 80; ++x)
                EXPECT_EQ(picture.AtDevice(x, y), picture.AtDevice(x + 80, y)) << x << ", " << y;
    }
    // A square that comes back to its first point at another depth closes there as one that comes back exactly.
    Begin();
    for (const int x : {40, 120}) {
        const ZT_Point first = Centre(x, 20);
        const ZT_Point ring[] = {first,
                                 {first.x + 20, first.y, 0},
                                 {first.x + 20, first.y + 20, 0},
                                 {first.x, first.y + 20, 0},
                                 {first.x, first.y, x == 40 ? 0.25f : 0.0f}};
        EnqueueInstanceAAPolyline(Driver(), 5, ring, &translucent, false, 0);
    }
    const Picture rings = EndReadAndKeep("closing in depth", 4);
    for (int y = 10; y <= 50; ++y)
        for (int x = 30; x <= 70; ++x)
            EXPECT_EQ(rings.AtDevice(x, y), rings.AtDevice(x + 80, y)) << x << ", " << y;
}

// A smooth line in pixels whose ends lie far beyond the window is cut to the band around it before the program, which
// works in single precision, places it: whatever the ends' distance, the window shows what a line between near ends
// on the same points draws, each pixel blended once.
TEST_P(InstancedLines, DrawALineWhoseEndsLieFarBeyondTheWindowAsBetweenNearEnds) {
    const ZT_Rendition pen = TranslucentSmoothPen();
    // Through the centres of row 20, and a line that turns at (100, 60) from a slope of 1/2 to one of -1/4.
    const ZT_Point_D corner{100.5, 59.5, 0};
    const auto lines = [&](double reach, bool single) {
        Begin();
        const ZT_Point_D across[] = {{-reach, 19.5, 0}, {reach, 19.5, 0}};
        const ZT_Point_D turning[] = {
            {corner.x - reach, corner.y - reach / 2, 0}, corner, {corner.x + reach, corner.y - reach / 4, 0}};
        if (single) {
            const auto toFloat = [](const ZT_Point_D& p) {
                return ZT_Point{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
            };
            const ZT_Point acrossF[] = {toFloat(across[0]), toFloat(across[1])};
            const ZT_Point turningF[] = {toFloat(turning[0]), toFloat(turning[1]), toFloat(turning[2])};
            Driver().DrawPolyline(pen, 2, acrossF, kStandardDrawDC);
            Driver().DrawPolyline(pen, 3, turningF, kStandardDrawDC);
        } else {
            Driver().DrawPolyline<ZT_Point_D>(pen, 2, across, kStandardDraw2DD);
            Driver().DrawPolyline<ZT_Point_D>(pen, 3, turning, kStandardDraw2DD);
        }
        return EndAndRead();
    };
    const Picture nearEnds = lines(400, false);
    KeepPicture(nearEnds, "near");
    for (const double reach : {1e7, 1e9, 1e19, 1e30, 3e38, 1e300}) {
        SCOPED_TRACE(reach);
        const Picture picture = lines(reach, reach < 1e38);
        EXPECT_TRUE(SamePicture(picture, nearEnds, 2));
        // Row 20 is the line's centre all along, blended once, past where the turning line crosses it; row 22 lies
        // beyond its reach.
        for (int x = 30; x < kWidth; x += 7) {
            SCOPED_TRACE(x);
            EXPECT_NEAR(Blue(picture.AtDevice(x, 20)), HalfBlackOnceOverWhite(0), 2);
            EXPECT_NEAR(Blue(picture.AtDevice(x, 21)), HalfBlackOnceOverWhite(1), 2);
            EXPECT_EQ(picture.AtDevice(x, 22), kWhite);
        }
    }
    // The corner of the turning line, blended once.
    EXPECT_NEAR(Blue(nearEnds.AtDevice(100, 60)), HalfBlackOnceOverWhite(0), 2);
}

TEST_P(InstancedLines, SmoothAnOpaqueLineAsThe2DDeviceDoes) {
    Begin();
    // An opaque strip first, which draws with blending off and leaves it so.
    ZT_Rendition solid(Driver());
    solid.set_color(Rgb(kBlue));
    const std::vector<ZT_Point> strip = Rectangle(0, 9, 0, 9);
    Driver().DrawPolytriangle(solid, 4, strip.data(), kStandardDrawDC);
    Driver().FlushBatches(Driver().BufferSets().Pending());
    EXPECT_FALSE(SharedState().blend);
    ZT_Rendition pen(Driver());
    pen.set_color(Rgb(kBlack));
    pen.set_anti_aliasing(true);
    const ZT_Point line[] = {Centre(20, 50), Centre(180, 50)};
    Driver().DrawPolyline(pen, 2, line, kStandardDrawDC);
    ASSERT_NE(SmoothBatch(Driver()), nullptr);
    // Its edge blends, whatever the last primitive left.
    const Picture picture = EndReadAndKeep("smooth_line", 4);

    // 31, 232, 255 at 0, 1 and 2 pixels from the line, all along it.
    for (int x = 30; x <= 170; x += 10) {
        SCOPED_TRACE(x);
        for (int dy = -2; dy <= 2; ++dy)
            EXPECT_NEAR(static_cast<int>(picture.AtDevice(x, 50 + dy) & 0xFF), BlackOverWhite(dy), 2) << dy;
    }
    EXPECT_EQ(BlackOverWhite(0), 31);
    EXPECT_EQ(BlackOverWhite(1), 232);
}

TEST_P(InstancedLines, KeepAColourWordThatIsANanPatternAsFloatBits) {
    Begin();
    // Opaque red, 0xFFFF0000, read as a float, is a NaN: a sampled texel would not keep it.
    const ZT_RGB32 red = Rgb(kRed);
    const ZT_Point line[] = {Centre(20, 50), Centre(180, 50)};
    EnqueueInstanceAAPolyline(Driver(), 2, line, &red, false, 0);
    const Picture picture = EndReadAndKeep("nan_red", 4);
    for (int x = 30; x <= 170; x += 20) {
        SCOPED_TRACE(x);
        const uint32_t centre = picture.AtDevice(x, 50);
        EXPECT_EQ((centre >> 16) & 0xFF, 0xFFu);
        EXPECT_NEAR(static_cast<int>(centre & 0xFF), BlackOverWhite(0), 2);
        EXPECT_EQ(centre & 0xFF, (centre >> 8) & 0xFF);
    }
}

TEST_P(InstancedLines, SmoothALineOfLogicalIntegersAndKeepItsRedWord) {
    Begin();
    UseLogicalIntegers();
    ZT_Rendition pen(Driver());
    pen.set_color(Rgb(kRed));
    pen.set_anti_aliasing(true);
    pen.set_integer_coordinates(true);
    const ZT_DCI_Point line[] = {{41, 99, 0}, {361, 99, 0}};
    Driver().DrawPolyline(pen, 2, line, kStandardDrawDCI);
    const InstancedLineBuffer* set = SmoothBatch(Driver());
    ASSERT_NE(set, nullptr);
    EXPECT_THAT(Words(*set), ElementsAre(0x300000));
    const Picture picture = EndReadAndKeep("integer_red", 4);

    // The line's row: the darkest green in its middle column, by the mapping within a row of 50.
    int row = 40;
    for (int y = 40; y <= 60; ++y) {
        if (Green(picture.AtDevice(100, y)) < Green(picture.AtDevice(100, row)))
            row = y;
    }
    EXPECT_LE(std::abs(row - 50), 1);
    // Red stays full; green and blue read as black does over white, 31, 232, 255 at 0, 1 and 2 pixels.
    for (int x = 30; x <= 170; x += 20) {
        SCOPED_TRACE(x);
        for (int dy = -2; dy <= 2; ++dy) {
            const uint32_t pixel = picture.AtDevice(x, row + dy);
            EXPECT_EQ(Red(pixel), 0xFFu) << dy;
            EXPECT_NEAR(static_cast<int>(Green(pixel)), BlackOverWhite(dy), 2) << dy;
            EXPECT_EQ(Green(pixel), Blue(pixel)) << dy;
        }
    }
}

/// A smooth polyline of logical integers turns on the mitre as one in pixels does, where both segments lie in one
/// fill: the program maps the neighbour's record through the logical matrix as it maps the segment's own.
TEST_P(InstancedLines, MeetOnTheMitreWhereALineOfLogicalIntegersTurns) {
    Begin();
    UseLogicalIntegers();
    ZT_Rendition pen = TranslucentSmoothPen();
    pen.set_integer_coordinates(true);
    // Where a logical point lies in the fixture's host coordinates (y upward; pixel (x, y) has its centre at (x + 0.5,
    // y - 0.5)), through the driver's matrix, which takes logical units less the centre to clip space for row vectors.
    const LogicalMapping2D mapping = Driver().LogicalCoordinates();
    const auto host = [&mapping](const ZT_DCI_Point& point) {
        const double x = point.x - mapping.centerX;
        const double y = point.y - mapping.centerY;
        const auto& m = mapping.matrix.m;
        const double clipX = x * m[0][0] + y * m[1][0] + m[3][0];
        const double clipY = x * m[0][1] + y * m[1][1] + m[3][1];
        return ZT_Point{static_cast<float>((clipX * 0.5 + 0.5) * kWidth),
                        static_cast<float>((clipY * 0.5 + 0.5) * kHeight - 1), 0};
    };
    // Coming in along x for 30 units (15 pixels) and turning by as much on the logical axes, about vertices in logical
    // units; past 120 degrees, rounded.
    const Turn turns[] = {{0, 61, 141},  {30, 161, 141},   {90, 261, 61},
                          {-60, 61, 81}, {-110, 181, 101}, {150, 341, 141}};
    std::vector<Join> joins;
    for (const Turn& at : turns) {
        const Heading b = Degrees(at.degrees);
        const ZT_DCI_Point line[] = {{at.x - 30, at.y, 0},
                                     {at.x, at.y, 0},
                                     {at.x + static_cast<int32_t>(std::lround(30 * b.x)),
                                      at.y + static_cast<int32_t>(std::lround(30 * b.y)), 0}};
        Driver().DrawPolyline(pen, 3, line, kStandardDrawDCI);
        const ZT_Point vertex = host(line[1]);
        const Heading a = HeadingOf(host(line[0]), vertex);
        const Heading onward = HeadingOf(vertex, host(line[2]));
        const int x = static_cast<int>(std::floor(vertex.x));
        const int y = static_cast<int>(std::floor(vertex.y)) + 1;
        ASSERT_FLOAT_EQ(vertex.x, x + 0.5f) << "the vertex lies on a pixel's centre";
        ASSERT_FLOAT_EQ(vertex.y, y - 0.5f);
        joins.push_back({x, y, vertex, a, onward, Cut(a, onward, false)});
    }
    const Picture picture = EndReadAndKeep("logical mitres", 4);
    for (size_t i = 0; i < joins.size(); ++i) {
        SCOPED_TRACE(turns[i].degrees);
        ExpectMitre(picture, joins[i]);
    }
}

TEST_P(InstancedLines, SplitALongPolylineWhereThePointRecordsRunOutWithoutASeam) {
    Begin();
    // 40,000 points: the first fill takes 32,767 segments, which end at the 32,768th point, (100, 50); the next fill
    // starts again from it. All but the two segments beside it run back and forth by a pixel, off the picture (a
    // point given again is written once, and would not fill the batch).
    std::vector<ZT_Point> points(40000);
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = Centre(i < 32767 ? -100 - static_cast<int>(i % 2) : 300 + static_cast<int>(i % 2), 50);
    points[32767] = Centre(100, 50);
    const ZT_RGB32 black = Rgb(kBlack);
    EnqueueInstanceAAPolyline(Driver(), static_cast<uint32_t>(points.size()), points.data(), &black, false, 0);
    const InstancedLineBuffer* set = SmoothBatch(Driver());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->Points().Count(), 40000u - 32767u);
    EXPECT_EQ(set->Vertices().Used(), 40000u - 32767u - 1u);
    EXPECT_EQ(std::bit_cast<float>(set->Points().Records()[0].x), 100.5f);
    // The same line unsplit, one row higher.
    const ZT_Point whole[] = {Centre(-100, 60), Centre(100, 60), Centre(300, 60)};
    EnqueueInstanceAAPolyline(Driver(), 3, whole, &black, false, 0);

    const Picture picture = EndAndRead();
    KeepPicture(picture.Enlarged(4), "split");
    // Each pixel once, the seam's among them.
    for (int x = 10; x <= 190; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(picture.AtDevice(x, 50), picture.AtDevice(x, 60));
        EXPECT_NEAR(static_cast<int>(picture.AtDevice(x, 50) & 0xFF), BlackOverWhite(0), 2);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing

namespace Brivant::Graphics::Testing {
namespace {

TEST_P(InstancedLines, DrawEachFlushOfOneBatchFromItsOwnRecords) {
    Begin();
    const ZT_RGB32 black = Rgb(kBlack);
    const ZT_Point first[] = {Centre(20, 30), Centre(180, 30)};
    EnqueueInstanceAAPolyline(Driver(), 2, first, &black, false, 0);
    auto* set = const_cast<InstancedLineBuffer*>(SmoothBatch(Driver()));
    ASSERT_NE(set, nullptr);
    const Devices::TextureInstance* before = set->Points().Instance();
    set->Flush();
    // The instances fill on behind the drawn one; the records start again at 0, and the quad's indices at the base.
    EXPECT_EQ(set->Points().Count(), 0u);
    const Devices::TextureInstance* firstDrawn = set->Points().Instance();
    const ZT_Point second[] = {Centre(20, 60), Centre(180, 60)};
    EnqueueInstanceAAPolyline(Driver(), 2, second, &black, false, 0);
    EXPECT_THAT(Words(*set), ElementsAre(0x100000, 0x100000));
    set->Flush();
    EXPECT_EQ(set->Indices().Used(), 6u);
    // While the draw thread may still read the records of a flush, the next one goes to another texture; otherwise
    // the one named texture takes them all.
    const bool ringed = GetParam().IsDirect3D12() && GetParam().drawThread;
    EXPECT_EQ(firstDrawn != before, ringed);
    EXPECT_EQ(set->Points().Instance() != firstDrawn, ringed);

    // A run of gaps alone leaves records but no instance: nothing is drawn, and the records go all the same.
    EnqueueInstanceAADashes(
        Driver(), 2, [](uint32_t i) { return ZT_Point_D{20.5 + 10 * i, 80.5, 0}; }, black, /*on=*/false);
    EXPECT_EQ(set->Points().Count(), 2u);
    set->Flush();
    EXPECT_EQ(set->Points().Count(), 0u);

    const Picture picture = EndAndRead();
    for (int x = 30; x <= 170; x += 20) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(static_cast<int>(picture.AtDevice(x, 30) & 0xFF), BlackOverWhite(0), 2);
        EXPECT_NEAR(static_cast<int>(picture.AtDevice(x, 60) & 0xFF), BlackOverWhite(0), 2);
    }
    EXPECT_EQ(picture.AtDevice(25, 80), kWhite);
}

TEST_P(InstancedLines, DrawAgainOnceTheBatchHasTakenNewResources) {
    Begin();
    const ZT_RGB32 black = Rgb(kBlack);
    const ZT_Point first[] = {Centre(20, 30), Centre(180, 30)};
    EnqueueInstanceAAPolyline(Driver(), 2, first, &black, false, 0);
    auto* set = const_cast<InstancedLineBuffer*>(SmoothBatch(Driver()));
    ASSERT_NE(set, nullptr);
    set->Flush();
    set->ReleaseResources();
    EXPECT_TRUE(set->IsReleased());
    set->RestoreResources();
    ASSERT_FALSE(set->IsReleased());
    ASSERT_NE(set->Mesh(), nullptr);
    const ZT_Point second[] = {Centre(20, 60), Centre(180, 60)};
    EnqueueInstanceAAPolyline(Driver(), 2, second, &black, false, 0);

    const Picture picture = EndAndRead();
    for (int x = 30; x <= 170; x += 20) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(static_cast<int>(picture.AtDevice(x, 30) & 0xFF), BlackOverWhite(0), 2);
        EXPECT_NEAR(static_cast<int>(picture.AtDevice(x, 60) & 0xFF), BlackOverWhite(0), 2);
    }
}

TEST_P(InstancedLines, GiveEachPointOfASmoothColourListItsOwnColour) {
    Begin();
    ZT_Rendition pen(Driver());
    pen.set_anti_aliasing(true);
    const ZT_Point line[] = {Centre(20, 50), Centre(100, 50), Centre(180, 50)};
    const ZT_RGB32 colors[] = {Rgb(kRed), Rgb(kGreen), Rgb(kBlue)};
    const auto colorsOf = [](const InstancedLineBuffer& set) {
        std::vector<uint32_t> recorded;
        for (const LinePointRecord& record : set.Points().Records())
            recorded.push_back(record.color);
        return recorded;
    };
    Driver().DrawColorizedPolyline(pen, 3, line, colors, false, kStandardDrawDC);
    const InstancedLineBuffer* set = SmoothBatch(Driver());
    ASSERT_NE(set, nullptr);
    EXPECT_THAT(colorsOf(*set), ElementsAre(kRed, kGreen, kBlue));
    EXPECT_THAT(Words(*set), ElementsAre(0xD00000, 0x1100001));
    // Shaded from point to point, smooth as well: the same writer with a colour each, after the change of shading
    // has drawn what was queued.
    Driver().DrawGouraudPolyline(pen, 2, line, colors, &kStandardDrawDC);
    EXPECT_THAT(colorsOf(*set), ElementsAre(kRed, kGreen));
    EndAndRead();
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
