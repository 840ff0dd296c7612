// Small strips batched while the host has consolidation on: what a batch holds, when it is drawn, and that a batch
// draws what its strips would have drawn one by one.
#include <gmock/gmock.h>
#include <qrn/sys.h>
#include <qrn/virtual_device.h>
#include <verascan/point_cloud.h>
#include <zarvo/material.h>

#include <functional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "device3d/consolidation.h"
#include "device3d/geometry3d/geometry_fixture.h"
#include "device3d/host_interface_3d.h"
#include "device3d/rendition_compare.h"
#include "support/point_clouds.h"

namespace Brivant::Graphics::Testing {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

/// A strip of four points, two triangles, at (x, y) of size 10: one strip through points 0 to 3 that ends the list.
ZT_Tristrip SmallStrip(float x, float y) {
    const std::vector<ZT_Point> points = {{x, y, 0}, {x + 10, y, 0}, {x, y + 10, 0}, {x + 10, y + 10, 0}};
    ZT_Tristrip strip(points);
    strip.Detach().set_connectivity(std::vector<int32_t>{0, 1, 2, 0, ~3, ~1});
    return strip;
}

class Consolidation : public GeometryTest {
protected:
    /// Draws `draw(consolidate)` once one by one and once in the consolidation brackets, expects the two pictures to
    /// be the same, and gives the consolidated one, kept as `name`.
    template <class Draw>
    Picture ConsolidatedAsOneByOne(const Draw& draw, const std::string& name = "consolidated") {
        const Picture apart = draw(false);
        const Picture together = draw(true);
        KeepPicture(together, name);
        EXPECT_TRUE(together == apart);
        return together;
    }

    /// Draws an opaque red strip and then `drawOver` under a half blue pen, once one by one and once with the strip
    /// batched, and checks that `drawOver` blends over the batched strip at (x, y) as it does over the strip drawn at
    /// once, and that the two pictures are the same.
    void ExpectBlendedOverTheBatchedStrip(const std::string& name,
                                          const std::function<void(const ZT_Rendition&)>& drawOver, int x, int y) {
        const auto draw = [&](bool consolidate) {
            SCOPED_TRACE(consolidate ? "consolidated" : "one by one");
            Begin();
            if (consolidate)
                Driver().Consolidation().Begin();
            Driver().draw(ZT_Actions::Tristrip3D, CameraView(0xFFFF0000), SmallStrip(20.25f, 30.25f));
            drawOver(CameraView(0x800000FF));
            Driver().Consolidation().End();
            return EndAndRead();
        };
        const Picture together = ConsolidatedAsOneByOne(draw, "translucent-" + name + "-after-batch");
        // Half blue over red, where the strip lies under what is drawn over it.
        const uint32_t over = At(together, x, y);
        EXPECT_GT(over >> 16 & 0xFF, 0x60u);
        EXPECT_GT(over & 0xFF, 0x60u);
    }
};

/// The set that a batch draws of `first` and then `second`, both under `view`; empty where the batch refuses either.
ZT_Segment_Set BatchOf(GeometryConsolidationManager& manager, const ZT_Rendition& view, const ZT_Tristrip& first,
                       const ZT_Tristrip& second) {
    ConsolidatedStrip<ZT_Tristrip> batch(manager);
    StripWrapper<ZT_Tristrip> a(first);
    StripWrapper<ZT_Tristrip> b(second);
    const bool appended = batch.Append(view, a) && batch.Append(view, b);
    EXPECT_TRUE(appended);
    return appended ? batch.BuildSegmentSet() : ZT_Segment_Set();
}

std::vector<uint32_t> Argbs(std::span<const ZT_RGB32> colours) {
    std::vector<uint32_t> argbs;
    for (const ZT_RGB32 colour : colours)
        argbs.push_back(colour.argb());
    return argbs;
}

ZT_Matrix Translation(double x) {
    return ZT_Matrix(ZT_Matrix_Elements<double>{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, 0, 0, 1}}},
                     ZT_Precision::Single);
}

/// Mirrors x, then shifts by x.
ZT_Matrix Mirrored(double x) {
    return ZT_Matrix(ZT_Matrix_Elements<double>{{{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, 0, 0, 1}}},
                     ZT_Precision::Single);
}

/// Scales all three axes by `factor`.
ZT_Matrix Scaled(double factor) {
    return ZT_Matrix(
        ZT_Matrix_Elements<double>{{{factor, 0, 0, 0}, {0, factor, 0, 0}, {0, 0, factor, 0}, {0, 0, 0, 1}}},
        ZT_Precision::Single);
}

TEST_P(Consolidation, JoinsTheListsOfItsStripsRaisingPointsByThePointsAndFacesByTheFacesBefore) {
    Begin();
    const ZT_Rendition view = CameraView(0xFF0000FF);
    ConsolidatedStrip<ZT_Tristrip> batch(Driver().Consolidation());
    const ZT_Tristrip first = SmallStrip(20, 20);
    const ZT_Tristrip second = SmallStrip(60, 20);
    StripWrapper<ZT_Tristrip> a(first);
    StripWrapper<ZT_Tristrip> b(second);
    ASSERT_TRUE(batch.Append(view, a));
    ASSERT_TRUE(batch.Accepts(&view, b));
    ASSERT_TRUE(batch.Append(view, b));

    const ZT_Segment_Set set = batch.BuildSegmentSet();
    ASSERT_EQ(set->point_count(), 8);
    EXPECT_EQ(set->points()[4], (ZT_Point{60, 20, 0}));
    EXPECT_THAT(set->connectivity(), ElementsAre(0, 1, 2, 0, ~3, 1, 4, 5, 6, 2, ~7, ~3));
    EndAndRead();
}

TEST_P(Consolidation, CarriesALaterStripIntoTheModellingSpaceOfTheFirst) {
    Begin();
    ZT_Rendition firstView = CameraView(0xFF0000FF);
    firstView.set_modelling_matrix(Translation(10));
    ZT_Rendition secondView = firstView;
    secondView.set_modelling_matrix(Translation(30));
    ZT_Rendition sharedView = firstView;
    ASSERT_TRUE(AreRenditionsConsolidatable(firstView, secondView));

    ConsolidatedStrip<ZT_Tristrip> batch(Driver().Consolidation());
    const ZT_Tristrip strips[] = {SmallStrip(0, 0), SmallStrip(0, 0), SmallStrip(0, 0)};
    StripWrapper<ZT_Tristrip> a(strips[0]);
    StripWrapper<ZT_Tristrip> b(strips[1]);
    StripWrapper<ZT_Tristrip> c(strips[2]);
    ASSERT_TRUE(batch.Append(firstView, a));
    ASSERT_TRUE(batch.Append(secondView, b));
    ASSERT_TRUE(batch.Append(sharedView, c));
    const ZT_Segment_Set set = batch.BuildSegmentSet();
    ASSERT_EQ(set->point_count(), 12);
    // Through 30 forward and 10 back: drawn with the first matrix they land where their own would put them.
    EXPECT_EQ(set->points()[5], (ZT_Point{30, 0, 0}));
    // The same matrix object needs no carrying.
    EXPECT_EQ(set->points()[9], (ZT_Point{10, 0, 0}));
    EndAndRead();
}

TEST_P(Consolidation, CarriesALaterStripsNormalsByTheInverseTransposeOfItsTrueCarry) {
    // The carry from the second strip's space into the first's is C = second x first^-1; a normal goes by the upper
    // 3 x 3 of (C^-1)^T, whatever the first matrix's determinant.
    struct Case {
        const char* name;
        ZT_Matrix first;
        ZT_Matrix second;
        ZT_Point carriedCorner;
        ZT_Vector carriedNormal;
    };
    const Case cases[] = {
        // Both mirror x: C is a shift by -20 and leaves normals alone.
        {"mirrored pair", Mirrored(10), Mirrored(30), {-10, 0, 0}, {1, 0, 0}},
        // The first scales by 2: C scales by 1/2, so normals double (they are not renormalised).
        {"scaled first", Scaled(2), Translation(0), {5, 0, 0}, {2, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Begin();
        ZT_Rendition firstView = CameraView(0xFF0000FF);
        firstView.set_modelling_matrix(c.first);
        ZT_Rendition secondView = firstView;
        secondView.set_modelling_matrix(c.second);

        ConsolidatedStrip<ZT_Tristrip> batch(Driver().Consolidation());
        ZT_Tristrip strips[] = {SmallStrip(0, 0), SmallStrip(0, 0)};
        for (ZT_Tristrip& strip : strips)
            strip.Detach().set_vertex_normals(std::vector<ZT_Vector>(4, {1, 0, 0}));
        StripWrapper<ZT_Tristrip> a(strips[0]);
        StripWrapper<ZT_Tristrip> b(strips[1]);
        ASSERT_TRUE(batch.Append(firstView, a));
        ASSERT_TRUE(batch.Append(secondView, b));
        const ZT_Segment_Set set = batch.BuildSegmentSet();
        ASSERT_EQ(set->vertex_normals().size(), 8u);
        // The second strip's corner (10, 0, 0).
        const ZT_Point corner = set->points()[5];
        EXPECT_NEAR(corner.x, c.carriedCorner.x, 1e-5);
        EXPECT_NEAR(corner.y, c.carriedCorner.y, 1e-5);
        const ZT_Vector normal = set->vertex_normals()[4];
        EXPECT_NEAR(normal.x, c.carriedNormal.x, 1e-5);
        EXPECT_NEAR(normal.y, c.carriedNormal.y, 1e-5);
        EXPECT_NEAR(normal.z, c.carriedNormal.z, 1e-5);
        // The first strip is stored as it came.
        EXPECT_NEAR(set->vertex_normals()[0].x, 1, 1e-6);
        EndAndRead();
    }
}

TEST_P(Consolidation, DrawsABatchAsItsStripsWouldBeDrawnOneByOne) {
    const auto draw = [&](bool consolidate) {
        SCOPED_TRACE(consolidate ? "consolidated" : "one by one");
        Begin();
        const ZT_Rendition view = CameraView(0xFF0000FF);
        if (consolidate)
            Driver().Consolidation().Begin();
        std::vector<ZT_Tristrip> strips;
        for (int i = 0; i < 6; ++i) {
            strips.push_back(SmallStrip(20.25f + 25 * static_cast<float>(i), 30.25f));
            Driver().draw(ZT_Actions::Tristrip3D, view, strips.back());
        }
        EXPECT_EQ(Driver().Consolidation().OpenBatches(), consolidate ? 1u : 0u);
        Driver().Consolidation().End();
        // A batch is drawn as a segment set of its own: the strips keep no copies.
        for (const ZT_Tristrip& strip : strips)
            EXPECT_EQ(CopyOn(*strip) == nullptr, consolidate);
        return EndAndRead();
    };
    const Picture together = ConsolidatedAsOneByOne(draw);
    EXPECT_EQ(At(together, 25, 35), 0xFF0000FFu);
    EXPECT_EQ(At(together, 150, 35), 0xFF0000FFu);
}

TEST_P(Consolidation, DrawsStripsOfSeveralBatchesAtOneDepthInTheOrderTheHostDrewThem) {
    // Three strips on one another at one depth, each in a colour of its own and so in a batch of its own: the last
    // drawn lies on top, as when they are drawn one by one.
    const auto draw = [&](bool consolidate) {
        SCOPED_TRACE(consolidate ? "consolidated" : "one by one");
        Begin();
        if (consolidate)
            Driver().Consolidation().Begin();
        for (const uint32_t color : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu})
            Driver().draw(ZT_Actions::Tristrip3D, CameraView(color), SmallStrip(20.25f, 30.25f));
        EXPECT_EQ(Driver().Consolidation().OpenBatches(), consolidate ? 3u : 0u);
        Driver().Consolidation().End();
        return EndAndRead();
    };
    const Picture together = ConsolidatedAsOneByOne(draw);
    EXPECT_EQ(At(together, 25, 35), 0xFF0000FFu);
}

TEST_P(Consolidation, DrawsWhatIsBatchedBeforeATranslucentStripTooLargeToBatch) {
    // An opaque strip batched behind a translucent one of 257 points, which is drawn at once: the translucent strip
    // must blend over the opaque one, as it does when the two are drawn one by one.
    std::vector<ZT_Point> many;
    for (int i = 0; i < 257; ++i)
        many.push_back({10 + 60.0f * static_cast<float>(i % 2), 10 + 0.5f * static_cast<float>(i / 2), 1});
    ZT_Tristrip large(many);
    large.Detach().set_natural_connectivity(ZT_Connectivity_Kind::Tristrip);
    ExpectBlendedOverTheBatchedStrip(
        "strip", [&](const ZT_Rendition& view) { Driver().draw(ZT_Actions::Tristrip3D, view, large); }, 25, 35);
}

TEST_P(Consolidation, DrawsWhatIsBatchedBeforeATranslucentPrimitiveOfAnotherKind) {
    // An opaque strip batched, then a translucent primitive of another kind over it: the primitive must blend over
    // the strip, as it does when the strip is drawn at once.
    const std::vector<ZT_Point> corners = {{20, 20, 0}, {40, 20, 0}, {20, 40, 0},
                                           {40, 20, 0}, {40, 40, 0}, {20, 40, 0}};
    const std::vector<ZT_Point> across = {{18, 35, 0}, {42, 35, 0}};
    const struct {
        const char* name;
        std::function<void(const ZT_Rendition&)> draw;
        int x, y;
    } cases[] = {
        {"shell", [&](const ZT_Rendition& view) { Driver().draw(ZT_Actions::Shell3D, view, SquareRun()); }, 25, 35},
        {"polytriangle",
         [&](const ZT_Rendition& view) { Driver().draw(ZT_Actions::Polytriangle3D, view, ZT_Polytriangle(corners)); },
         24, 33},
        {"polyline",
         [&](const ZT_Rendition& view) { Driver().draw(ZT_Actions::Polyline3D, view, ZT_Polyline(across)); }, 25, 35},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectBlendedOverTheBatchedStrip(c.name, c.draw, c.x, c.y);
    }
}

TEST_P(Consolidation, DrawsWhatIsBatchedBeforeATranslucentPointCloud) {
    // An opaque strip batched, then a half transparent cloud of large points over it: the cloud must blend over the
    // strip, as it does when the strip is drawn at once.
    QRN::Devices::IPointCloudModule::Scan scan;
    scan.points.push_back({25, 35, 1, 0xFF0000FF});
    ZT_Point_Cloud cloud = CloudOfScan(scan, 5);
    ZT_Point_Cloud_Data& data = cloud.Detach();
    data.settings.transparency = 0.5f;
    ExpectBlendedOverTheBatchedStrip(
        "cloud",
        [&](const ZT_Rendition&) {
            EXPECT_EQ(
                (*Options::DrawPointCloud.In(Driver().current_options()))(&Driver(), CameraView(kWhite), cloud, 0), 1u);
        },
        25, 35);
}

TEST_P(Consolidation, DrawsAFullBatchThatTheHostDrawsForItOnceAndKeepsTheStripThatDidNotFit) {
    // Strips of a programmable shader, which the host draws for the cached path, under a pen whose transparency is on
    // though its colour is opaque. As the batch filled it was drawn to make room, and the host's pieces of it came back
    // through the driver's 2D actions, which took the pen for a translucent one's and drew the batches first: the
    // drawing one among them, which was deleted while it drew, and the strip that did not fit was lost with it.
    const auto draw = [&](bool consolidate) {
        SCOPED_TRACE(consolidate ? "consolidated" : "one by one");
        Begin();
        ZT_Rendition view = CameraView(0xFF00FF00);
        view.set_shader(ZT_Shader(ZT_Shader_Kind::Programmable));
        view.set_transparency(true);
        if (consolidate)
            Driver().Consolidation().Begin();
        // Six strips of 200 points: five fill 1,000 of a batch's 1,024 points, and the sixth does not fit.
        for (int row = 0; row < 6; ++row) {
            std::vector<ZT_Point> points;
            for (int k = 0; k < 200; ++k)
                points.push_back({10 + 0.5f * static_cast<float>(k / 2),
                                  10 + 12 * static_cast<float>(row) + 5 * static_cast<float>(k % 2), 0});
            ZT_Tristrip strip(points);
            strip.Detach().set_natural_connectivity(ZT_Connectivity_Kind::Tristrip);
            Driver().draw(ZT_Actions::Tristrip3D, view, strip);
        }
        Driver().Consolidation().End();
        return EndAndRead();
    };
    const Picture together = ConsolidatedAsOneByOne(draw, "host-drawn-batch");
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(At(together, 30, 12 + 12 * row), 0xFF00FF00u) << "strip " << row;
}

TEST_P(Consolidation, CarriesNoStripThroughAFlatteningMatrix) {
    // A matrix that scales z by 0 has no inverse: a strip carried into its space would land at w = 0, and normals
    // carried out of it would have no direction. Strips whose matrix objects differ and one of them flattens each
    // open a batch of their own, and every strip is drawn as it would be alone.
    const auto flattened = [](double x) {
        return ZT_Matrix(ZT_Matrix_Elements<double>{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {x, 0, 0, 1}}},
                         ZT_Precision::Single);
    };
    const auto lit = [&](const ZT_Matrix& matrix) {
        ZT_Rendition view = CameraView(0xFF808080);
        view.set_light_list(ZT_Light_List({ZT_Light::distant({1, 1, 1}, {0, 0, -1})}));
        view.set_modelling_matrix(matrix);
        return view;
    };
    const auto unlit = [&](const ZT_Matrix& matrix) {
        ZT_Rendition view = CameraView(0xFFFF0000);
        view.set_modelling_matrix(matrix);
        return view;
    };
    EXPECT_FALSE(AreRenditionsConsolidatable(unlit(Translation(60)), unlit(flattened(0))));
    EXPECT_FALSE(AreRenditionsConsolidatable(unlit(flattened(30)), unlit(flattened(0))));
    const ZT_Rendition shared = unlit(flattened(0));
    ASSERT_TRUE(AreRenditionsConsolidatable(shared, ZT_Rendition(shared)));

    const auto draw = [&](bool consolidate) {
        SCOPED_TRACE(consolidate ? "consolidated" : "one by one");
        Begin();
        if (consolidate)
            Driver().Consolidation().Begin();
        const std::pair<ZT_Rendition, float> strips[] = {{unlit(flattened(0)), 10},
                                                         {unlit(flattened(30)), 10},
                                                         {unlit(Translation(60)), 10},
                                                         {lit(Translation(100)), 0},
                                                         {lit(flattened(130)), 0}};
        for (const auto& [view, x] : strips) {
            ZT_Tristrip strip = SmallStrip(x, 20);
            strip.Detach().set_vertex_normals(std::vector<ZT_Vector>(4, {0, 0, 1}));
            Driver().draw(ZT_Actions::Tristrip3D, view, strip);
        }
        EXPECT_EQ(Driver().Consolidation().OpenBatches(), consolidate ? 5u : 0u);
        Driver().Consolidation().End();
        return EndAndRead();
    };
    const Picture together = ConsolidatedAsOneByOne(draw);
    for (const int x : {15, 45, 75})
        EXPECT_EQ(At(together, x, 25), 0xFFFF0000u) << x;
    // Lit straight on by a white light: grey.
    EXPECT_EQ(At(together, 105, 25), 0xFF808080u);
    EXPECT_NE(At(together, 135, 25), kWhite);
}

TEST_P(Consolidation, DrawsStripsOfEveryKindOfArraysAsTheyWouldBeDrawnAlone) {
    // Each row holds two strips of one kind of arrays, which share a batch: the second strip's values must meet its
    // own points and faces, however the batch holds them. Each strip is of one colour (or, with face colours, one a
    // triangle), so its pixels are that colour exactly, lit straight on by a white light where it has normals.
    constexpr uint32_t kRed = 0xFFFF0000;
    constexpr uint32_t kBlue = 0xFF0000FF;
    constexpr uint32_t kGreen = 0xFF00FF00;
    constexpr uint32_t kGrey = 0xFF808080;
    const auto rgb = [](uint32_t argb) { return ZT_RGB32::from_argb(argb); };
    const auto rgba = [](uint32_t argb) {
        return ZT_RGBA{.r = float((argb >> 16) & 0xFF) / 255,
                       .g = float((argb >> 8) & 0xFF) / 255,
                       .b = float(argb & 0xFF) / 255,
                       .a = 1};
    };
    const ZT_Light_List light({ZT_Light::distant({1, 1, 1}, {0, 0, -1})});
    struct Row {
        const char* what;
        bool lit = false;
        std::function<void(ZT_Segment_Set_Data&, int strip)> give;
        uint32_t lower[2];  // The colour of each strip's lower left triangle, and of its upper right one.
        uint32_t upper[2];
        std::function<void(ZT_Rendition&)> dress = {};  // What the row's renditions add to the view.
    };
    const std::vector<Row> rows = {
        {"vertex colours",
         false,
         [&](ZT_Segment_Set_Data& data, int strip) {
             data.set_vertex_colors(std::vector<ZT_RGB32>(4, rgb(strip ? kBlue : kRed)));
         },
         {kRed, kBlue},
         {kRed, kBlue}},
        {"vertex colours of four floats",
         false,
         [&](ZT_Segment_Set_Data& data, int strip) {
             data.set_vertex_colors(std::vector<ZT_RGBA>(4, rgba(strip ? kBlue : kRed)));
         },
         {kRed, kBlue},
         {kRed, kBlue}},
        {"face colours",
         false,
         [&](ZT_Segment_Set_Data& data, int strip) {
             data.set_segment_colors(std::vector<ZT_RGB32>{rgb(strip ? kBlue : kRed), rgb(kGreen)});
         },
         {kRed, kBlue},
         {kGreen, kGreen}},
        {"face colours of four floats",
         false,
         [&](ZT_Segment_Set_Data& data, int strip) {
             data.set_segment_colors(std::vector<ZT_RGBA>{rgba(kGreen), rgba(strip ? kBlue : kRed)});
         },
         {kGreen, kGreen},
         {kRed, kBlue}},
        {"vertex normals",
         true,
         [&](ZT_Segment_Set_Data& data, int) { data.set_vertex_normals(std::vector<ZT_Vector>(4, {0, 0, 1})); },
         {kGrey, kGrey},
         {kGrey, kGrey}},
        {"face normals",
         true,
         [&](ZT_Segment_Set_Data& data, int) { data.set_segment_normals(std::vector<ZT_Vector>(2, {0, 0, 1})); },
         {kGrey, kGrey},
         {kGrey, kGrey}},
        // A procedural surface counts opaque, so it is batched, and is lit solid whatever the pen's alpha.
        {"vertex normals of a procedural surface under a translucent pen",
         true,
         [&](ZT_Segment_Set_Data& data, int) { data.set_vertex_normals(std::vector<ZT_Vector>(4, {0, 0, 1})); },
         {kGrey, kGrey},
         {kGrey, kGrey},
         [](ZT_Rendition& rendition) {
             ZT_Surface_Values procedural;
             procedural.kind = ZT_Surface_Kind::Procedural;
             rendition.set_surface(ZT_Surface(procedural));
             rendition.set_color(ZT_RGB32::from_argb(0x80808080));
         }},
    };
    const auto draw = [&](bool consolidate) {
        SCOPED_TRACE(consolidate ? "consolidated" : "one by one");
        Begin();
        if (consolidate)
            Driver().Consolidation().Begin();
        for (size_t row = 0; row < rows.size(); ++row) {
            // A matrix object of each strip's own: the second strip is carried into the first's space.
            for (int strip = 0; strip < 2; ++strip) {
                ZT_Rendition view = CameraView(kGrey);
                if (rows[row].lit)
                    view.set_light_list(light);
                if (rows[row].dress)
                    rows[row].dress(view);
                view.set_modelling_matrix(Translation(60.0 * strip));
                ZT_Tristrip shape = SmallStrip(20, 10 + 13 * float(row));
                rows[row].give(shape.Detach(), strip);
                Driver().draw(ZT_Actions::Tristrip3D, view, shape);
            }
        }
        EXPECT_EQ(Driver().Consolidation().OpenBatches(), consolidate ? rows.size() : 0u);
        Driver().Consolidation().End();
        return EndAndRead();
    };
    const Picture together = ConsolidatedAsOneByOne(draw);
    for (size_t row = 0; row < rows.size(); ++row) {
        SCOPED_TRACE(rows[row].what);
        const int y = 10 + 13 * int(row);
        for (int strip = 0; strip < 2; ++strip) {
            EXPECT_EQ(At(together, 22 + 60 * strip, y + 2), rows[row].lower[strip]) << strip;
            EXPECT_EQ(At(together, 28 + 60 * strip, y + 8), rows[row].upper[strip]) << strip;
        }
    }
}

TEST_P(Consolidation, TakesTheValuesOfAStripsPointsAloneWhenItHandsMore) {
    // The first strip hands eight colours for its four points; the second strip's colours must still meet its own
    // points, and the batch take no more than it measured room for.
    Begin();
    const ZT_Rendition view = CameraView(0xFF0000FF);
    constexpr uint32_t kRed = 0xFFFF0000;
    constexpr uint32_t kGreen = 0xFF00FF00;
    constexpr uint32_t kBlue = 0xFF0000FF;
    ZT_Tristrip first = SmallStrip(20, 20);
    std::vector<ZT_RGB32> firstColours(4, ZT_RGB32::from_argb(kRed));
    firstColours.insert(firstColours.end(), 4, ZT_RGB32::from_argb(kGreen));
    first.Detach().set_vertex_colors(firstColours);
    ZT_Tristrip second = SmallStrip(60, 20);
    second.Detach().set_vertex_colors(std::vector<ZT_RGB32>(4, ZT_RGB32::from_argb(kBlue)));

    const ZT_Segment_Set set = BatchOf(Driver().Consolidation(), view, first, second);
    ASSERT_TRUE(set);
    ASSERT_EQ(set->point_count(), 8);
    EXPECT_THAT(Argbs(set->vertex_colors()), ElementsAre(kRed, kRed, kRed, kRed, kBlue, kBlue, kBlue, kBlue));
}

TEST_P(Consolidation, TakesTheValuesOfTheFacesThatAStripsListNamesAlone) {
    // The first strip's list names two faces but it gives five face colours; the next strip's faces, raised by the
    // two faces before them, must meet its own colours.
    Begin();
    const ZT_Rendition view = CameraView(0xFF0000FF);
    constexpr uint32_t kRed = 0xFFFF0000;
    constexpr uint32_t kBlue = 0xFF0000FF;
    ZT_Tristrip first = SmallStrip(20, 20);
    first.Detach().set_segment_colors(std::vector<ZT_RGB32>(5, ZT_RGB32::from_argb(kRed)));
    ZT_Tristrip second = SmallStrip(60, 20);
    second.Detach().set_segment_colors(std::vector<ZT_RGB32>(2, ZT_RGB32::from_argb(kBlue)));

    const ZT_Segment_Set set = BatchOf(Driver().Consolidation(), view, first, second);
    ASSERT_TRUE(set);
    EXPECT_THAT(Argbs(set->segment_colors()), ElementsAre(kRed, kRed, kBlue, kBlue));
    EXPECT_THAT(set->connectivity(), ElementsAre(0, 1, 2, 0, ~3, 1, 4, 5, 6, 2, ~7, ~3));
}

TEST_P(Consolidation, OpensABatchOfItsOwnForAMirroringMatrix) {
    Begin();
    ZT_Rendition view = CameraView(0xFF0000FF);
    ZT_Rendition mirrored = view;
    mirrored.set_modelling_matrix(ZT_Matrix(
        ZT_Matrix_Elements<double>{{{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {100, 0, 0, 1}}}, ZT_Precision::Single));
    EXPECT_FALSE(AreRenditionsConsolidatable(view, mirrored));
    GeometryConsolidationManager& manager = Driver().Consolidation();
    manager.Begin();
    Driver().draw(ZT_Actions::Tristrip3D, view, SmallStrip(10, 10));
    Driver().draw(ZT_Actions::Tristrip3D, mirrored, SmallStrip(10, 10));
    Driver().draw(ZT_Actions::Tristrip3D, view, SmallStrip(30, 10));
    EXPECT_EQ(manager.OpenBatches(), 2u);
    manager.End();
    EXPECT_EQ(manager.OpenBatches(), 0u);
    const Picture picture = EndAndRead();
    EXPECT_EQ(At(picture, 15, 15), 0xFF0000FFu);
    EXPECT_EQ(At(picture, 85, 15), 0xFF0000FFu);
}

TEST_P(Consolidation, BatchesOnlyWhileOnAndNotSuspendedAndOnlySmallOpaqueStripsWithLists) {
    Begin();
    const ZT_Rendition view = CameraView(0xFF0000FF);
    GeometryConsolidationManager& manager = Driver().Consolidation();
    const auto batched = [&](const ZT_Rendition& rendition, const ZT_Tristrip& strip) {
        StripWrapper<ZT_Tristrip> wrapper(strip);
        return manager.Add(rendition, wrapper);
    };
    EXPECT_FALSE(batched(view, SmallStrip(10, 10)));
    manager.Begin();
    EXPECT_TRUE(batched(view, SmallStrip(10, 10)));

    std::vector<ZT_Point> many;
    for (int i = 0; i < 257; ++i)
        many.push_back({static_cast<float>(i % 2), static_cast<float>(i / 2), 0});
    ZT_Tristrip large(many);
    large.Detach().set_natural_connectivity(ZT_Connectivity_Kind::Tristrip);
    EXPECT_FALSE(batched(view, large));
    EXPECT_FALSE(batched(view, ZT_Tristrip(std::vector<ZT_Point>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})));
    const std::vector<ZT_Point> two = {{0, 0, 0}, {1, 0, 0}};
    ZT_Tristrip tooShort(two);
    tooShort.Detach().set_connectivity(std::vector<int32_t>{0, ~1});
    EXPECT_FALSE(batched(view, tooShort));
    EXPECT_EQ(manager.OpenBatches(), 1u);

    // A translucent rendition draws what is batched before its own strip.
    ZT_Rendition translucent = view;
    translucent.set_color(ZT_RGB32::from_argb(0x800000FF));
    EXPECT_FALSE(batched(translucent, SmallStrip(10, 10)));
    EXPECT_EQ(manager.OpenBatches(), 0u);

    // Suspensions nest, and draw what is batched.
    EXPECT_TRUE(batched(view, SmallStrip(10, 10)));
    manager.Suspend();
    EXPECT_EQ(manager.OpenBatches(), 0u);
    manager.Suspend();
    manager.Resume();
    EXPECT_FALSE(batched(view, SmallStrip(10, 10)));
    manager.Resume();
    EXPECT_TRUE(batched(view, SmallStrip(10, 10)));
    manager.End();
    EXPECT_FALSE(batched(view, SmallStrip(10, 10)));
    EndAndRead();
}

TEST_P(Consolidation, KeepsTenBatchesAndRecyclesTheLeastRecentlyUsedOfTheSameKind) {
    Begin();
    GeometryConsolidationManager& manager = Driver().Consolidation();
    manager.Begin();
    // Ten renditions that cannot share a batch: their colours differ.
    for (uint32_t i = 0; i < 10; ++i) {
        const ZT_Tristrip strip = SmallStrip(10, 10);
        StripWrapper<ZT_Tristrip> wrapper(strip);
        ASSERT_TRUE(manager.Add(CameraView(0xFF000000 + i), wrapper));
    }
    EXPECT_EQ(manager.OpenBatches(), 10u);
    const ZT_Tristrip strip = SmallStrip(10, 10);
    StripWrapper<ZT_Tristrip> wrapper(strip);
    EXPECT_TRUE(manager.Add(CameraView(0xFF0000FF), wrapper));
    EXPECT_EQ(manager.OpenBatches(), 10u);
    manager.Flush();
    EXPECT_EQ(manager.OpenBatches(), 0u);
    EndAndRead();
}

TEST_P(Consolidation, DrawsWhatAnOpenBracketHoldsIntoThePictureThatEndsAndKeepsTheBracketOpen) {
    ZT_Device_Data& device = Driver();
    const auto command = [&](const auto& option) { (*option.In(device.current_options()))(&device); };
    Begin();
    command(Options::BeginConsolidation);
    const ZT_Tristrip first = SmallStrip(20, 20);
    Driver().draw(ZT_Actions::Tristrip3D, CameraView(0xFFFF0000), first);
    const Picture picture = EndAndRead();
    EXPECT_EQ(At(picture, 25, 25), 0xFFFF0000u);

    // The next picture batches again, and shows only what it was given.
    Begin();
    const ZT_Tristrip second = SmallStrip(60, 20);
    Driver().draw(ZT_Actions::Tristrip3D, CameraView(0xFF0000FF), second);
    EXPECT_EQ(Driver().Consolidation().OpenBatches(), 1u);
    const Picture next = EndAndRead();
    EXPECT_EQ(At(next, 25, 25), 0xFFFFFFFFu);
    EXPECT_EQ(At(next, 65, 25), 0xFF0000FFu);
    command(Options::EndConsolidation);
}
/// A line strip of two segments along y, from x 20 to 100, in two segment colours: one strip that ends the list.
ZT_Linestrip TwoSegmentLine(float y, uint32_t first, uint32_t second) {
    ZT_Linestrip strip(std::vector<ZT_Point>{{20, y, 0}, {60, y, 0}, {100, y, 0}});
    strip.Detach().set_connectivity(std::vector<int32_t>{0, 1, 0, ~2, ~1});
    strip.Detach().set_segment_colors(std::vector<ZT_RGB32>{ZT_RGB32::from_argb(first), ZT_RGB32::from_argb(second)});
    return strip;
}

// The second strip's segments, raised by the two before them, meet its own colours, and its first point starts a
// line of its own rather than joining the first strip's end.
TEST_P(Consolidation, DrawsLineStripsOfOneBatchEachSegmentInItsOwnColour) {
    Begin();
    Driver().Consolidation().Begin();
    const ZT_Linestrip lower = TwoSegmentLine(20, 0xFFFF0000, 0xFF00FF00);
    const ZT_Linestrip upper = TwoSegmentLine(40, 0xFF0000FF, 0xFF000000);
    Driver().draw(ZT_Actions::Linestrip3D, CameraView(0xFF808080), lower);
    Driver().draw(ZT_Actions::Linestrip3D, CameraView(0xFF808080), upper);
    EXPECT_EQ(Driver().Consolidation().OpenBatches(), 1u);
    Driver().Consolidation().End();
    const Picture picture = EndAndRead();
    EXPECT_EQ(At(picture, 40, 20), 0xFFFF0000u);
    EXPECT_EQ(At(picture, 80, 20), 0xFF00FF00u);
    EXPECT_EQ(At(picture, 40, 40), 0xFF0000FFu);
    EXPECT_EQ(At(picture, 80, 40), 0xFF000000u);
    // Nothing joins the first strip's last point to the second's first.
    EXPECT_EQ(At(picture, 60, 30), 0xFFFFFFFFu);
}

// A strip whose winding the host vouches for orients its later faces by the first, not each by the normal at its second
// point: lit straight on, each face shows where its normals face the light, batched as drawn at once. Here the normal
// at point 2 alone faces away, so that testing the second face by it would turn that face round, and its visible side
// would carry the normals negated: dark where they face the light.
TEST_P(Consolidation, OrientsTheFacesOfABatchedStripAsTheSameStripDrawnAtOnceWhenTheHostVouchesForItsWinding) {
    constexpr uint32_t kLit = 0xFFC0C0C0;
    const auto draw = [&](bool consolidate) {
        SCOPED_TRACE(consolidate ? "consolidated" : "one by one");
        Begin();
        if (consolidate)
            Driver().Consolidation().Begin();
        ZT_Rendition view = CameraView(kLit);
        view.set_light_list(ZT_Light_List({ZT_Light::distant({1, 1, 1}, {0, 0, -1})}));
        ZT_Tristrip strip(std::vector<ZT_Point>{{20, 20, 0}, {60, 20, 0}, {20, 60, 0}, {60, 60, 0}});
        strip.Detach().set_connectivity(std::vector<int32_t>{0, 1, 2, 0, ~3, ~1});
        strip.Detach().set_vertex_normals(std::vector<ZT_Vector>{{0, 0, 1}, {0, 0, 1}, {0, 0, -1}, {0, 0, 1}});
        strip.Detach().set_flags(ZT_Vertex_Set_Flag::ConsistentlyWound);
        Driver().draw(ZT_Actions::Tristrip3D, view, strip);
        EXPECT_EQ(Driver().Consolidation().OpenBatches(), consolidate ? 1u : 0u);
        Driver().Consolidation().End();
        return EndAndRead();
    };
    const Picture together = ConsolidatedAsOneByOne(draw, "vouched-winding");
    // In the second face (60, 20), (20, 60), (60, 60), point 2 weighs (60 - x) / 40, and the normal's z is 1 - 2 x that
    // weight: 0.75 at (55, 50), lit straight on; -0.5 at (30, 55), turned from the light.
    EXPECT_EQ(At(together, 55, 50), kLit);
    EXPECT_EQ(At(together, 30, 55), 0xFF000000u);
}

// Colours of four floats reach a batch in both forms, since the line-strip action makes the 32-bit ones from them: the
// batch's set must keep the form that the line draw reads, or every strip shows the pen's colour.
TEST_P(Consolidation, DrawsLineStripsGivenColoursOfFourFloatsInThoseColours) {
    const auto rgba = [](uint32_t argb) {
        return ZT_RGBA{.r = float((argb >> 16) & 0xFF) / 255,
                       .g = float((argb >> 8) & 0xFF) / 255,
                       .b = float(argb & 0xFF) / 255,
                       .a = 1};
    };
    struct Row {
        const char* what;
        std::function<void(ZT_Segment_Set_Data&, uint32_t first, uint32_t second)> give;
    };
    const std::vector<Row> rows = {
        {"segment colours",
         [&](ZT_Segment_Set_Data& data, uint32_t first, uint32_t second) {
             data.set_segment_colors(std::vector<ZT_RGBA>{rgba(first), rgba(second)});
         }},
        // One colour at every point of a segment's start: the segment takes it up to its middle at least.
        {"vertex colours",
         [&](ZT_Segment_Set_Data& data, uint32_t first, uint32_t second) {
             data.set_vertex_colors(std::vector<ZT_RGBA>{rgba(first), rgba(first), rgba(second)});
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto draw = [&](bool consolidate) {
            SCOPED_TRACE(consolidate ? "consolidated" : "one by one");
            Begin();
            if (consolidate)
                Driver().Consolidation().Begin();
            for (const auto& [y, first, second] :
                 {std::tuple{20.0f, 0xFFFF0000u, 0xFF00FF00u}, std::tuple{40.0f, 0xFF0000FFu, 0xFFFF0000u}}) {
                ZT_Linestrip strip(std::vector<ZT_Point>{{20, y, 0}, {60, y, 0}, {100, y, 0}});
                strip.Detach().set_connectivity(std::vector<int32_t>{0, 1, 0, ~2, ~1});
                row.give(strip.Detach(), first, second);
                Driver().draw(ZT_Actions::Linestrip3D, CameraView(0xFF808080), strip);
            }
            EXPECT_EQ(Driver().Consolidation().OpenBatches(), consolidate ? 1u : 0u);
            Driver().Consolidation().End();
            return EndAndRead();
        };
        const Picture together = ConsolidatedAsOneByOne(draw, std::string("rgba-lines-") + row.what);
        EXPECT_EQ(At(together, 40, 20), 0xFFFF0000u);
        EXPECT_EQ(At(together, 40, 40), 0xFF0000FFu);
    }
}

/// Strips that a bracket held when the engine released its resources show in no picture once it has restored them,
/// whether the picture or the bracket ended in between.
TEST_P(Consolidation, StripsHeldAcrossTheEnginesReleaseShowInNoPictureAfterItsRestore) {
    ZT_Device_Data& device = Driver();
    const auto command = [&](const auto& option) { (*option.In(device.current_options()))(&device); };
    const auto engine = QRN::Devices::Sys::VirtualDevices().at(0);
    for (const bool endsBracket : {false, true}) {
        SCOPED_TRACE(endsBracket ? "bracket ended while released" : "picture ended while released");
        Begin();
        command(Options::BeginConsolidation);
        const ZT_Tristrip strip = SmallStrip(20, 20);
        Driver().draw(ZT_Actions::Tristrip3D, CameraView(0xFFFF0000), strip);
        engine->ReleaseResources();
        if (endsBracket)
            command(Options::EndConsolidation);
        EndAndRead();
        engine->RestoreResources();
        Begin();
        EXPECT_EQ(At(EndAndRead(), 25, 25), 0xFFFFFFFFu);
        command(Options::EndConsolidation);
        Begin();
        EXPECT_EQ(At(EndAndRead(), 25, 25), 0xFFFFFFFFu);
    }
}

INSTANTIATE_ON_EVERY_SETUP(Consolidation);

}  // namespace
}  // namespace Brivant::Graphics::Testing
