// The edges of triangle strips: the pieces that the screen way hands its callbacks, and when the host's outlines are
// drawn instead.
#include <gmock/gmock.h>
#include <zarvo/geometry.h>
#include <zarvo/standard_draw.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "device3d/strip_edges.h"

namespace Brivant::Graphics::Testing {
namespace {

using testing::ElementsAre;
using testing::FloatNear;

constexpr int kSize = 64;
constexpr ZT_RGB32 kEdgeColor = ZT_RGB32::from_argb(0xFF20C040);

/// What the callbacks were handed.
struct Piece {
    int hint = 0;  ///< The begin callback's last count hint before the piece.
    std::vector<ZT_Point> points;
};

/// Takes the pieces, and counts the host's outlines.
class EdgeRecorder : public ZT_Renderer_Data {
public:
    EdgeRecorder() {
        current_renderer_options().set_window_size({kSize, kSize});
        actions().bind(ZT_Actions::Polyline<ZT_Space::kDC>, *this, TakeLine);
    }

    ZT_Renderer_Options& options_block() override { return offered_renderer_options(); }
    const ZT_Renderer_Options& options_block() const override { return offered_renderer_options(); }

    StripEdgeParams Params(const ZT_Rendition& rendition, float weight) {
        return {.object = this,
                .rendition = &rendition,
                .color = kEdgeColor,
                .halfWidth = weight / 2,
                .cornerThreshold = 0,
                .begin = Begin,
                .polygon = TakePolygon};
    }

    std::vector<int> hints;
    std::vector<Piece> pieces;
    int hostLines = 0;

private:
    static void Begin(ZT_Renderer_Data* self, int hint) { static_cast<EdgeRecorder*>(self)->hints.push_back(hint); }
    static void TakePolygon(ZT_Renderer_Data* self, int count, const ZT_Point* points, const ZT_RGB32* color) {
        auto& recorder = *static_cast<EdgeRecorder*>(self);
        EXPECT_EQ(color->argb(), kEdgeColor.argb());
        recorder.pieces.push_back({recorder.hints.empty() ? 0 : recorder.hints.back(), {points, points + count}});
    }
    static void TakeLine(ZT_Renderer_Data& self, const ZT_Rendition&, int, const ZT_Point*) {
        static_cast<EdgeRecorder&>(self).hostLines += 1;
    }
};

/// One unit a pixel, x and y as the window's: the host's points are device points.
ZT_Rendition PixelView(int32_t projection = 1) {
    ZT_Rendition rendition;
    const ZT_Int_Rectangle window{0, kSize - 1, 0, kSize - 1};
    rendition.set_window_rectangle(window);
    rendition.set_clip_rectangle(window);
    rendition.set_view_rectangle(window);
    const double centre = kSize / 2.0 - 0.5;
    rendition.set_camera(ZT_Camera({.position = {centre, centre, 10},
                                    .target = {centre, centre, 0},
                                    .field_width = kSize,
                                    .field_height = kSize,
                                    .projection = projection,
                                    .near_factor = 0.5},
                                   ZT_Precision::Double));
    return rendition;
}

ZT_Tristrip Strip(std::vector<ZT_Point> points, std::vector<int32_t> connectivity = {},
                  std::vector<ZT_Vector> normals = {}) {
    ZT_Tristrip strip(points);
    ZT_Segment_Set_Data& data = strip.Detach();
    if (!connectivity.empty())
        data.set_connectivity(connectivity);
    if (!normals.empty())
        data.set_segment_normals(normals);
    return strip;
}

/// Whether a pixel centre lies within one of the quads or triangles that the pieces make as strips.
bool Covers(const std::vector<Piece>& pieces, float x, float y) {
    const auto inside = [&](const ZT_Point& a, const ZT_Point& b, const ZT_Point& c) {
        const auto edge = [&](const ZT_Point& p, const ZT_Point& q) {
            return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
        };
        const float d0 = edge(a, b), d1 = edge(b, c), d2 = edge(c, a);
        return (d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0);
    };
    for (const Piece& piece : pieces) {
        for (size_t i = 0; i + 2 < piece.points.size(); ++i) {
            if (inside(piece.points[i], piece.points[i + 1], piece.points[i + 2]))
                return true;
        }
    }
    return false;
}

testing::Matcher<const ZT_Point&> At(float x, float y) {
    return testing::AllOf(testing::Field(&ZT_Point::x, FloatNear(x, 1e-3f)),
                          testing::Field(&ZT_Point::y, FloatNear(y, 1e-3f)));
}

// A strip of two triangles that folds along its diagonal (50, 10)-(10, 50), seen straight on.
const std::vector<ZT_Point> kSquare = {{10, 10, 0}, {50, 10, 0}, {10, 50, 0}, {50, 50, 0}};

TEST(StripEdges, AFoldDrawsItsCreaseOnTheSideAwayFromTheNewerTriangle) {
    EdgeRecorder recorder;
    const ZT_Rendition view = PixelView();
    ZT_Tristrip strip = Strip(kSquare, {0, 1, 2, 0, ~3, ~1}, {{0, 0, 1}, {0, 0.198997f, 0.98f}});
    DrawStripEdges(recorder.Params(view, 4), strip);

    // The first triangle starts the strip, the second ends it, and the crease comes first within the second.
    EXPECT_THAT(recorder.hints, ElementsAre(6, 6, 10));
    // The second triangle (50, 10), (10, 50), (50, 50) turns by -1600, so s = +1 and the crease offset is
    // 2 / |(-40, 40)| * (-40, -40).
    const Piece* crease = nullptr;
    for (const Piece& piece : recorder.pieces) {
        if (piece.hint == 6 && piece.points.size() == 4 && piece.points[0].x == 50 && piece.points[0].y == 10 &&
            &piece != &recorder.pieces.front()) {
            crease = &piece;
            break;
        }
    }
    ASSERT_NE(crease, nullptr);
    EXPECT_THAT(crease->points, ElementsAre(At(50, 10), At(10, 50), At(48.586f, 8.586f), At(8.586f, 48.586f)));
    EXPECT_TRUE(Covers(recorder.pieces, 29, 29));
    EXPECT_FALSE(Covers(recorder.pieces, 31, 30));
    // The start edge (10, 10)-(50, 10) lies below the first triangle: the band y in [8, 10].
    EXPECT_TRUE(Covers(recorder.pieces, 30, 9));
    EXPECT_FALSE(Covers(recorder.pieces, 30, 11));
    EXPECT_EQ(recorder.hostLines, 0);
}

TEST(StripEdges, ACreasesBandTakesTheDepthsOfTheFaceItLiesOn) {
    // The fold of the square above, its first corner lifted toward the camera: the band lies on the first triangle,
    // so its far side takes that face's depth there. In this view x and y are the window's and the depth is affine in
    // z, so with D the window depth of a height, the face at (x, y) has D(0) + (D(lift) - D(0)) (60 - x - y) / 40;
    // the far side, x + y = 60 - 2 sqrt(2), lies 2 sqrt(2) / 40 of the way to the first corner. Drawn at the fold's
    // own depth, the band would lie behind the face there. Its outline bands keep the depths of their edges' ends.
    constexpr float kLift = 4;
    const ZT_Rendition view = PixelView();
    const std::array<ZT_Point, 2> heights = {ZT_Point{10, 10, 0}, ZT_Point{10, 10, kLift}};
    std::array<ZT_Point, 2> window;
    std::array<float, 2> w;
    std::array<uint16_t, 2> outcodes;
    ASSERT_EQ(ZD_Transform_And_Clip(view, 2, heights.data(), window.data(), w.data(), outcodes.data()), 2);
    const float fold = window[0].z;
    const float beyond = fold + (window[1].z - fold) * (2 * std::sqrt(2.0f) / 40);
    ASSERT_GT(std::abs(beyond - fold), 100);

    EdgeRecorder recorder;
    std::vector<ZT_Point> lifted = kSquare;
    lifted[0].z = kLift;
    ZT_Tristrip strip = Strip(lifted, {0, 1, 2, 0, ~3, ~1}, {{0, 0, 1}, {0, 0.198997f, 0.98f}});
    DrawStripEdges(recorder.Params(view, 4), strip);
    const auto crease = std::ranges::find_if(recorder.pieces, [](const Piece& piece) {
        return piece.hint == 6 && piece.points.size() == 4 && piece.points[0].x == 50 && piece.points[0].y == 10 &&
               piece.points[1].x == 10 && piece.points[1].y == 50;
    });
    ASSERT_NE(crease, recorder.pieces.end());
    const float relative = std::abs(window[1].z - fold) * 1e-3f;
    EXPECT_THAT(crease->points, ElementsAre(testing::Field(&ZT_Point::z, FloatNear(fold, relative)),
                                            testing::Field(&ZT_Point::z, FloatNear(fold, relative)),
                                            testing::Field(&ZT_Point::z, FloatNear(beyond, relative)),
                                            testing::Field(&ZT_Point::z, FloatNear(beyond, relative))));
    // The start edge, from the lifted corner to (50, 10), has a band outside the strip: each of its far points keeps
    // the depth of the end it is moved from.
    const auto start = std::ranges::find_if(recorder.pieces, [](const Piece& piece) {
        return piece.points.size() == 4 && piece.points[0].x == 10 && piece.points[0].y == 10 &&
               piece.points[1].x == 50 && piece.points[1].y == 10;
    });
    ASSERT_NE(start, recorder.pieces.end());
    EXPECT_NE(start->points[0].z, start->points[1].z);
    EXPECT_EQ(start->points[2].z, start->points[0].z);
    EXPECT_EQ(start->points[3].z, start->points[1].z);
}

TEST(StripEdges, FacesWithinTheCreaseLimitKeepTheirSharedEdgeBare) {
    // Normals whose dot product is 0.99 or -0.99 lie on the limit; 0.98 lies inside it.
    const struct {
        ZT_Vector second;
        bool crease;
    } cases[] = {
        {{0, 0.141067f, 0.99f}, false},
        {{0, -0.141067f, -0.99f}, false},
        {{0, 0.198997f, 0.98f}, true},
        {{0, 0, 1}, false},
    };
    for (const auto& c : cases) {
        EdgeRecorder recorder;
        const ZT_Rendition view = PixelView();
        ZT_Tristrip strip = Strip(kSquare, {0, 1, 2, 0, ~3, ~1}, {{0, 0, 1}, c.second});
        DrawStripEdges(recorder.Params(view, 4), strip);
        EXPECT_EQ(Covers(recorder.pieces, 29, 29), c.crease) << c.second.z;
        // Four edge quads for the outline, one more for a crease.
        // An edge quad starts with the two ends of its edge; a corner with its vertex and one offset from it.
        const auto isVertex = [](const ZT_Point& p) {
            return std::ranges::any_of(kSquare, [&](const ZT_Point& q) { return q.x == p.x && q.y == p.y; });
        };
        const auto quads = std::ranges::count_if(recorder.pieces, [&](const Piece& piece) {
            return piece.points.size() == 4 && isVertex(piece.points[0]) && isVertex(piece.points[1]);
        });
        EXPECT_EQ(quads, c.crease ? 5 : 4) << c.second.z;
        EXPECT_EQ(recorder.hints.size(), c.crease ? 3u : 2u) << c.second.z;
    }
}

TEST(StripEdges, ALoneTriangleGetsThreeQuadsAndItsCorners) {
    EdgeRecorder recorder;
    const ZT_Rendition view = PixelView();
    // No normals: the host makes them, and the lone triangle is outlined whole.
    ZT_Tristrip strip = Strip({{10, 10, 0}, {40, 10, 0}, {10, 40, 0}});
    DrawStripEdges(recorder.Params(view, 4), strip);
    EXPECT_FALSE(strip->connectivity().empty());
    EXPECT_FALSE(strip->segment_normals().empty());
    EXPECT_THAT(recorder.hints, ElementsAre(12));
    ASSERT_GE(recorder.pieces.size(), 3u);
    // The quads lie outside the triangle, on each side.
    EXPECT_THAT(recorder.pieces[0].points, ElementsAre(At(10, 10), At(40, 10), At(10, 8), At(40, 8)));
    EXPECT_TRUE(Covers(recorder.pieces, 20, 9));   // below
    EXPECT_TRUE(Covers(recorder.pieces, 9, 20));   // left
    EXPECT_TRUE(Covers(recorder.pieces, 26, 26));  // beyond the slanted edge
    EXPECT_FALSE(Covers(recorder.pieces, 20, 20));
    // The corners: at (40, 10) between a downward and a slanted offset, at (10, 40) and at (10, 10) between the
    // downward and the leftward one: three corner pieces, each of three points (dot products of 0 or more than the
    // threshold of 0 would be one triangle) or four.
    const std::vector<Piece> corners(recorder.pieces.begin() + 3, recorder.pieces.end());
    EXPECT_EQ(corners.size(), 3u);
    EXPECT_TRUE(Covers(corners, 9, 9));
}

TEST(StripEdges, CornersFollowTheThresholdAndSkipOffsetsOfOnePixel) {
    // At (10, 10) the offsets (0, -2) and (-2, 0) have a dot product of 0.
    for (const auto& [threshold, count] : {std::pair{-1.0f, 3u}, {0.0f, 4u}, {1.0f, 4u}}) {
        EdgeRecorder recorder;
        const ZT_Rendition view = PixelView();
        ZT_Tristrip strip = Strip({{10, 10, 0}, {40, 10, 0}, {10, 40, 0}});
        StripEdgeParams params = recorder.Params(view, 4);
        params.cornerThreshold = threshold;
        DrawStripEdges(params, strip);
        const Piece& corner = recorder.pieces.back();
        ASSERT_EQ(corner.points[0].x, 10) << threshold;
        ASSERT_EQ(corner.points[0].y, 10) << threshold;
        EXPECT_EQ(corner.points.size(), count) << threshold;
        if (count == 4) {
            EXPECT_THAT(corner.points[3], At(10 - std::sqrt(2.0f), 10 - std::sqrt(2.0f))) << threshold;
        }
    }

    // A hairline's offsets of half a pixel round alike at the right angle: no corner there.
    EdgeRecorder recorder;
    const ZT_Rendition view = PixelView();
    ZT_Tristrip strip = Strip({{10, 10, 0}, {40, 10, 0}, {10, 40, 0}});
    DrawStripEdges(recorder.Params(view, 0.6f), strip);
    EXPECT_EQ(recorder.pieces.size(), 3u);
}

TEST(StripEdges, LongStripsAreOutlinedAlongBothSidesAndSeparateStripsApart) {
    // Six coplanar points in a band, then a second strip of one triangle far away.
    EdgeRecorder recorder;
    const ZT_Rendition view = PixelView();
    std::vector<ZT_Point> points = {{10, 10, 0}, {10, 20, 0}, {20, 10, 0}, {20, 20, 0}, {30, 10, 0},
                                    {30, 20, 0}, {45, 45, 0}, {55, 45, 0}, {45, 55, 0}};
    std::vector<ZT_Vector> normals(5, ZT_Vector{0, 0, 1});
    ZT_Tristrip strip = Strip(points, {0, 1, 2, 0, 3, 1, 4, 2, ~5, 3, 6, 7, ~8, ~4}, normals);
    DrawStripEdges(recorder.Params(view, 2), strip);
    EXPECT_THAT(recorder.hints, ElementsAre(6, 4, 4, 10, 12));
    // The band's outline: its ends and both sides, and nothing across it.
    for (const auto& [x, y] : {std::pair{9.5f, 15.0f}, {15, 9.5f}, {25, 20.5f}, {30.5f, 15}})
        EXPECT_TRUE(Covers(recorder.pieces, x, y)) << x << ", " << y;
    for (const auto& [x, y] : {std::pair{15.0f, 15.0f}, {20, 15}, {25, 15}, {20.5f, 12}})
        EXPECT_FALSE(Covers(recorder.pieces, x, y)) << x << ", " << y;
    // Nothing joins the band to the second strip.
    EXPECT_FALSE(Covers(recorder.pieces, 38, 33));
    EXPECT_TRUE(Covers(recorder.pieces, 50, 44.5f));
}

TEST(StripEdges, CuttingPlanesAndPointsBeforeTheNearPlaneTakeTheHostsOutlines) {
    const std::vector<ZT_Point> square = kSquare;
    {
        // One cutting plane: every triangle through the host, whatever the camera.
        EdgeRecorder recorder;
        ZT_Rendition view = PixelView();
        view.set_cutting_planes(ZT_Cutting_Plane_Set({{0, 0, 1, -100}}));
        ZT_Tristrip strip = Strip(square);
        int outlines = 0;
        const ZT_Routine_Observer observer([&](std::string_view routine, const ZT_Rendition&) {
            outlines += routine == "ZD_Standard_Draw_3D_Polyline";
        });
        DrawStripEdges(recorder.Params(view, 2), strip);
        EXPECT_EQ(outlines, 2);
        EXPECT_TRUE(recorder.pieces.empty());
        EXPECT_GT(recorder.hostLines, 0);
    }
    // A perspective camera 10 from the target with the near plane at half that distance: a point at z = 6 lies
    // before it; an orthographic camera never takes the outlines for that.
    for (const auto& [projection, nearPoint, outlined] :
         {std::tuple{0, false, false}, {0, true, true}, {1, true, false}}) {
        EdgeRecorder recorder;
        const ZT_Rendition view = PixelView(projection);
        std::vector<ZT_Point> points = square;
        if (nearPoint)
            points[3].z = 6;
        ZT_Tristrip strip = Strip(points);
        int outlines = 0;
        const ZT_Routine_Observer observer([&](std::string_view routine, const ZT_Rendition&) {
            outlines += routine == "ZD_Standard_Draw_3D_Polyline";
        });
        DrawStripEdges(recorder.Params(view, 2), strip);
        EXPECT_EQ(outlines, outlined ? 2 : 0) << projection << nearPoint;
        EXPECT_EQ(recorder.pieces.empty(), outlined) << projection << nearPoint;
    }
}

TEST(StripEdges, NearTestReadsTheFourthColumnInThePointsPrecision) {
    const ZT_Matrix_Elements<double> elements{{{1, 0, 0, 0.5}, {0, 1, 0, 0}, {0, 0, 1, 0.25}, {0, 0, 0, 1}}};
    for (const ZT_Precision precision : {ZT_Precision::Single, ZT_Precision::Double}) {
        const ZT_Matrix matrix(elements, precision);
        // w = 0.5 x + 0.25 z + 1.
        const ZT_Segment_Set_Data single(std::vector<ZT_Point>{{0, 0, 0}, {-1, 0, -1}});
        const ZT_Segment_Set_Data wide(std::vector<ZT_Point_D>{{-1, 0, -1}});
        EXPECT_TRUE(AnyPointNearCamera(matrix, single, 0.25f));
        EXPECT_FALSE(AnyPointNearCamera(matrix, single, 0.2f));
        EXPECT_TRUE(AnyPointNearCamera(matrix, wide, 0.25f));
        EXPECT_FALSE(AnyPointNearCamera(matrix, wide, 0.24f));
    }
    // No matrix is the identity: w = 1.
    EXPECT_TRUE(AnyPointNearCamera(ZT_Matrix(), ZT_Segment_Set_Data(std::vector<ZT_Point>{{5, 5, 5}}), 1));
}

TEST(StripEdges, CullingOutlinesOnlyTheRunsThatFaceTheViewer) {
    // A band of four triangles whose third faces away: the first two are a run closed by the edge shared with it,
    // and the fourth is a run of one that ends the strip.
    EdgeRecorder recorder;
    ZT_Rendition view = PixelView();
    view.set_face_flags(ZT_Face_Flag::Edges | ZT_Face_Flag::ReverseCulling);
    const std::vector<ZT_Point> points = {{10, 10, 0}, {10, 20, 0}, {20, 10, 0}, {20, 20, 0}, {30, 10, 0}, {30, 20, 0}};
    ZT_Tristrip strip = Strip(points, {0, 1, 2, 0, 3, 1, 4, 2, ~5, ~3}, {{0, 0, 1}, {0, 0, 1}, {0, 0, -1}, {0, 0, 1}});
    DrawStripEdges(recorder.Params(view, 2), strip);
    EXPECT_THAT(recorder.hints, ElementsAre(6, 4, 6, 12));
    EXPECT_EQ(recorder.hostLines, 0);
    // Each run is outlined outside its own triangles, as without culling: the first run's start edge at x = 10 and
    // the lone run's last edge at x = 30, an odd triangle of its strip.
    for (const auto& [x, covered] : {std::pair{9.5f, true}, {10.5f, false}, {30.5f, true}, {29.5f, false}})
        EXPECT_EQ(Covers(recorder.pieces, x, 15), covered) << x;
}

TEST(StripEdges, AHiddenTriangleDrawsNothingAndTheStripGoesOn) {
    EdgeRecorder recorder;
    const ZT_Rendition view = PixelView();
    // The middle point lies far outside the window, with the ones around it: the middle triangle's points all lie
    // beyond the right edge.
    const std::vector<ZT_Point> points = {{10, 10, 0},  {10, 20, 0},  {200, 10, 0},
                                          {200, 20, 0}, {210, 10, 0}, {30, 20, 0}};
    ZT_Tristrip strip = Strip(points, {0, 1, 2, 0, 3, 1, 4, 2, ~5, ~3}, std::vector<ZT_Vector>(4, {0, 0, 1}));
    DrawStripEdges(recorder.Params(view, 2), strip);
    EXPECT_THAT(recorder.hints, ElementsAre(6, 4, 10));
}

TEST(StripEdges, ListsThatNameMissingPointsOrFacesDrawNothing) {
    EdgeRecorder recorder;
    const ZT_Rendition view = PixelView();
    ZT_Tristrip strip = Strip(kSquare, {0, 1, 2, 0, ~9, ~1}, {{0, 0, 1}, {0, 0, 1}});
    DrawStripEdges(recorder.Params(view, 2), strip);
    ZT_Tristrip faces = Strip(kSquare, {0, 1, 2, 0, ~3, ~7}, {{0, 0, 1}, {0, 0, 1}});
    DrawStripEdges(recorder.Params(view, 2), faces);
    EXPECT_TRUE(recorder.pieces.empty());
    EXPECT_TRUE(recorder.hints.empty());
}

TEST(StripEdges, DoublePointsTakeTheSameWay) {
    EdgeRecorder single;
    EdgeRecorder wide;
    const ZT_Rendition view = PixelView();
    ZT_Tristrip floats = Strip(kSquare, {0, 1, 2, 0, ~3, ~1}, {{0, 0, 1}, {0, 0.198997f, 0.98f}});
    std::vector<ZT_Point_D> doubles;
    for (const ZT_Point& p : kSquare)
        doubles.push_back({p.x, p.y, p.z});
    ZT_Tristrip doubled(doubles);
    doubled.Detach().set_connectivity(std::vector<int32_t>{0, 1, 2, 0, ~3, ~1});
    doubled.Detach().set_segment_normals(std::vector<ZT_Vector>{{0, 0, 1}, {0, 0.198997f, 0.98f}});
    DrawStripEdges(single.Params(view, 4), floats);
    DrawStripEdges(wide.Params(view, 4), doubled);
    ASSERT_EQ(single.pieces.size(), wide.pieces.size());
    for (size_t i = 0; i < single.pieces.size(); ++i)
        EXPECT_EQ(single.pieces[i].points, wide.pieces[i].points) << i;
}

TEST(StripEdges, CullingUnderCuttingPlanesOutlinesOnlyTheTrianglesThatFaceTheViewer) {
    // The band of four triangles whose third faces away, then a lone triangle turning each way with the host's
    // normals: towards the camera when it turns anticlockwise seen from it.
    const std::vector<ZT_Point> band = {{10, 10, 0}, {10, 20, 0}, {20, 10, 0}, {20, 20, 0}, {30, 10, 0}, {30, 20, 0}};
    for (const int projection : {0, 1}) {
        ZT_Rendition view = PixelView(projection);
        view.set_face_flags(ZT_Face_Flag::Edges | ZT_Face_Flag::ReverseCulling);
        view.set_cutting_planes(ZT_Cutting_Plane_Set({{0, 0, 1, -100}}));
        struct Case {
            ZT_Tristrip strip;
            int outlines;
        };
        for (Case& c : std::vector<Case>{
                 {Strip(band, {0, 1, 2, 0, 3, 1, 4, 2, ~5, ~3}, {{0, 0, 1}, {0, 0, 1}, {0, 0, -1}, {0, 0, 1}}), 3},
                 {Strip({{10, 10, 0}, {40, 10, 0}, {10, 40, 0}}), 1},
                 {Strip({{10, 10, 0}, {10, 40, 0}, {40, 10, 0}}), 0}}) {
            EdgeRecorder recorder;
            int outlines = 0;
            const ZT_Routine_Observer observer([&](std::string_view routine, const ZT_Rendition&) {
                outlines += routine == "ZD_Standard_Draw_3D_Polyline";
            });
            DrawStripEdges(recorder.Params(view, 2), c.strip);
            EXPECT_EQ(outlines, c.outlines) << projection;
            EXPECT_TRUE(recorder.pieces.empty());
        }
    }
}

TEST(StripEdges, CullingKeepsTheFacesThatLookAtTheViewerThroughAMirror) {
    // A mirroring modelling matrix, a mirrored view, or both: the triangle that turns anticlockwise about its normal
    // towards the camera still faces it, and is outlined as without culling; the one turning the other way is not.
    const ZT_Matrix mirror(ZT_Matrix_Elements<double>{{{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {63, 0, 0, 1}}},
                           ZT_Precision::Double);
    const std::vector<ZT_Point> facing = {{10, 10, 0}, {40, 10, 0}, {10, 40, 0}};
    const std::vector<ZT_Point> away = {{10, 10, 0}, {10, 40, 0}, {40, 10, 0}};
    for (const int projection : {0, 1}) {
        for (const auto& [mirrored, handedness] : {std::pair{false, 0}, {true, 0}, {false, 1}, {true, 1}}) {
            SCOPED_TRACE(testing::Message() << projection << mirrored << handedness);
            ZT_Rendition view = PixelView(projection);
            if (mirrored)
                view.set_modelling_matrix(mirror);
            view.set_handedness(handedness);
            const auto pieces = [&](const std::vector<ZT_Point>& points, bool culled) {
                EdgeRecorder recorder;
                ZT_Rendition edges = view;
                edges.set_face_flags(ZT_Face_Flag::Edges | (culled ? ZT_Face_Flag::ReverseCulling : 0));
                ZT_Tristrip strip = Strip(points);
                DrawStripEdges(recorder.Params(edges, 4), strip);
                std::vector<std::vector<std::pair<float, float>>> shapes;
                for (const Piece& piece : recorder.pieces) {
                    shapes.emplace_back();
                    for (const ZT_Point& point : piece.points)
                        shapes.back().emplace_back(point.x, point.y);
                }
                return shapes;
            };
            const auto outline = pieces(facing, false);
            EXPECT_EQ(outline.size(), 6u);
            EXPECT_EQ(pieces(facing, true), outline);
            EXPECT_TRUE(pieces(away, true).empty());
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
