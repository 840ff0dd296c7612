#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zarvo/camera.h>
#include <zarvo/matrix.h>
#include <zarvo/rendition.h>

namespace Brivant::Graphics::Testing {
namespace {

constexpr double kTolerance = 1e-9;

ZT_Point_D Through(const ZT_Matrix_Elements<double>& m, const ZT_Point_D& p) {
    const auto column = [&](int j) { return p.x * m[0][j] + p.y * m[1][j] + p.z * m[2][j] + m[3][j]; };
    return {column(0), column(1), column(2)};
}

double W(const ZT_Matrix& matrix, const ZT_Point_D& p) {
    const ZT_Matrix_Elements<double> m = matrix.elements();
    return p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3];
}

void ExpectNear(const ZT_Point_D& actual, const ZT_Point_D& expected, double tolerance = kTolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(HostCamera, ViewingMatrixPutsTheTargetAtTheOriginWithTheEyeBehind) {
    // The frame of a camera: x to the right, y up, z away from the eye, the target at the origin.
    const struct {
        const char* name;
        ZT_Camera_Setup setup;
        ZT_Point_D world;
        ZT_Point_D seen;
    } cases[] = {
        {"looking down -z", {.position = {1, 2, 3}, .target = {1, 2, -7}}, {2, 5, -10}, {1, 3, 3}},
        {"the eye itself", {.position = {1, 2, 3}, .target = {1, 2, -7}}, {1, 2, 3}, {0, 0, -10}},
        {"looking down -x, z up", {.position = {5, 0, 0}, .up = {0, 0, 1}}, {0, 2, 3}, {2, 3, 0}},
        {"behind the target", {.position = {5, 0, 0}, .up = {0, 0, 1}}, {-1, 0, 0}, {0, 0, 1}},
        {"up not square to the sight", {.position = {0, 0, 4}, .up = {0, 1, 1}}, {3, 4, 0}, {3, 4, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const ZT_Precision precision : {ZT_Precision::Single, ZT_Precision::Double}) {
            const ZT_Camera camera(c.setup, precision);
            EXPECT_EQ(camera.is_double(), precision == ZT_Precision::Double);
            ExpectNear(Through(camera.viewing_matrix(), c.world), c.seen, 1e-5);
        }
    }

    ZT_Camera empty;
    EXPECT_FALSE(empty);
    empty.allocate(ZT_Precision::Double);
    ASSERT_TRUE(empty.double_data());
    EXPECT_EQ(empty.eye_distance(), 5);
    empty.allocate(ZT_Precision::Single);
    EXPECT_TRUE(empty.is_double()) << "a camera that has data keeps it";
}

TEST(HostMatrix, DirectionsGoThroughTheUpperBlockAlone) {
    const ZT_Matrix_Elements<double> elements{{{2, 0, 0, 0.5}, {0, 3, 0, 0}, {0, 0, 1, 0}, {7, 8, 9, 2}}};
    for (const ZT_Precision precision : {ZT_Precision::Single, ZT_Precision::Double}) {
        const ZT_Matrix matrix(elements, precision);
        // A point is moved and divided by w = 0.5 + 2; a direction is neither.
        ExpectNear(matrix.transform(ZT_Point_D{1, 1, 1}), {9 / 2.5, 11 / 2.5, 10 / 2.5}, 1e-6);
        EXPECT_EQ(matrix.transform_direction(ZT_Vector_D{1, 1, 1}), (ZT_Vector_D{2, 3, 1}));
        EXPECT_EQ(matrix.transform_direction(ZT_Vector{0, -1, 4}), (ZT_Vector{0, -3, 4}));
    }

    // An empty matrix is the identity; allocate() gives it data of the precision asked for.
    ZT_Matrix empty;
    EXPECT_EQ(empty.transform(ZT_Point{1, 2, 3}), (ZT_Point{1, 2, 3}));
    EXPECT_EQ(empty.determinant3(), 1);
    empty.allocate(ZT_Precision::Single);
    ASSERT_TRUE(empty.single_data());
    EXPECT_EQ(empty.elements(), ZT_Matrix().elements());

    // The product applies the first factor first; one double factor makes it double.
    ZT_Matrix scale({{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}}}, ZT_Precision::Single);
    const ZT_Matrix kept = scale;
    scale.multiply(ZT_Matrix({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 1}}}, ZT_Precision::Single));
    EXPECT_EQ(scale.transform(ZT_Point{1, 1, 1}), (ZT_Point{3, 2, 2}));
    EXPECT_FALSE(scale.is_double());
    EXPECT_EQ(kept.transform(ZT_Point{1, 1, 1}), (ZT_Point{2, 2, 2}));
    scale.multiply(ZT_Matrix(ZT_Matrix().elements(), ZT_Precision::Double));
    EXPECT_TRUE(scale.is_double());

    // Mirroring is the sign of the upper block's determinant, whatever the translation.
    const ZT_Matrix mirror({{{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {4, 4, 4, 1}}}, ZT_Precision::Single);
    EXPECT_TRUE(mirror.is_mirroring());
    EXPECT_FALSE(scale.is_mirroring());
    // The adjoint undoes the matrix up to the determinant, which w divides out.
    EXPECT_EQ(mirror.adjoint().transform(mirror.transform(ZT_Point{1, 2, 3})), (ZT_Point{1, 2, 3}));

    // New elements loaded into the data of a matrix of its own make a new adjoint.
    ZT_Matrix_Single_Data data;
    EXPECT_EQ(data.validate_adjoint()[0][0], 1);
    data.set({{{2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
    EXPECT_EQ(data.validate_adjoint()[0][0], 1) << "the cofactor of the first element";
    EXPECT_EQ(data.validate_adjoint()[1][1], 2);
}

TEST(HostView, ProjectsThroughTheCameraOntoTheViewRectangle) {
    // A view of 100 x 50 pixels and the default camera: 5 from the target on +z, a field of 2 x 2 fitted into the
    // view by height, so that its corner (1, 1) in the target's plane lands at x = 0.5 across the view.
    ZT_Rendition rendition;
    rendition.set_view_rectangle({0, 99, 0, 49});
    const ZT_Matrix& window = rendition.object_to_projected();
    constexpr double kDepth = 16777216.0;

    ExpectNear(window.transform(ZT_Point_D{0, 0, 0}), {49.5, 24.5, 0.99 * kDepth}, 1e-6);
    ExpectNear(window.transform(ZT_Point_D{1, 1, 0}), {74.5, 49.5, 0.99 * kDepth}, 1e-6);
    EXPECT_NEAR(W(rendition.projection_matrix(), {1, 1, 0}), 1, kTolerance) << "w is 1 eye distance at the target";

    // On the near plane, 0.01 eye distances from the eye, the depth is 0 and w the near factor.
    EXPECT_NEAR(window.transform(ZT_Point_D{0, 0, 4.95}).z, 0, 1e-6);
    EXPECT_NEAR(W(rendition.projection_matrix(), {0.3, 0, 4.95}), 0.01, kTolerance);

    // The modelling matrix comes first; a mirrored view turns x round.
    rendition.set_modelling_matrix(
        ZT_Matrix({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}}}, ZT_Precision::Single));
    ExpectNear(window.transform(ZT_Point_D{-9, 1, 0}), {74.5, 49.5, 0.99 * kDepth}, 1e-6);
    rendition.set_handedness(1);
    EXPECT_NEAR(rendition.object_to_projected().transform(ZT_Point_D{-9, 1, 0}).x, 24.5, 1e-6);

    // Orthographic: the same field, the depth range 1 eye distance either side of the target, w 1.
    ZT_Rendition flat;
    flat.set_view_rectangle({0, 99, 0, 49});
    flat.set_camera(ZT_Camera({.projection = 1}, ZT_Precision::Double));
    ExpectNear(flat.object_to_projected().transform(ZT_Point_D{1, 1, 0}), {74.5, 49.5, 0.5 * kDepth}, 1e-6);
    EXPECT_NEAR(flat.object_to_projected().transform(ZT_Point_D{0, 0, 5}).z, 0, 1e-6);
    EXPECT_EQ(W(flat.projection_matrix(), {3, 2, 1}), 1);

    // A stretched field fills the view: (1, 1) is its top right corner.
    flat.set_camera(ZT_Camera({.projection = 1, .stretch = true}, ZT_Precision::Single));
    ExpectNear(flat.object_to_projected().transform(ZT_Point_D{1, 1, 0}), {99.5, 49.5, 0.5 * kDepth}, 1e-4);
}

TEST(HostView, AFacePlaneThroughTheAdjointSaysWhetherItFacesTheCamera) {
    // The default camera looks down -z from +z.
    ZT_Rendition rendition;
    rendition.set_view_rectangle({0, 639, 0, 479});
    const ZT_Matrix adjoint = rendition.object_to_projected().adjoint();
    ASSERT_TRUE(adjoint.double_data());
    EXPECT_GT(adjoint.double_data()->transform(ZT_Vector_D{0, 0, 1}, ZT_Point_D{0.5, 0.5, 1}), 1e-6);
    EXPECT_LT(adjoint.double_data()->transform(ZT_Vector_D{0, 0, -1}, ZT_Point_D{0.5, 0.5, 1}), -1e-6);
    // A face turned a little away from the eye, off to the side, may still face it in perspective.
    EXPECT_GT(adjoint.double_data()->transform(ZT_Vector_D{-1, 0, 0.01}, ZT_Point_D{2, 0, 0}), 1e-6);
    EXPECT_LT(adjoint.double_data()->transform(ZT_Vector_D{1, 0, 0}, ZT_Point_D{2, 0, 0}), -1e-6);
}

TEST(HostView, TheViewStampMovesWithTheViewAlone) {
    ZT_Rendition rendition;
    const uint32_t first = rendition.view_serial();
    EXPECT_NE(first, 0u);
    rendition.set_color(ZT_RGB32::from_argb(0xFF00FF00));
    rendition.set_depth_test(false);
    rendition.set_camera(rendition.camera());
    EXPECT_EQ(rendition.view_serial(), first) << "no value of the view changed";

    const ZT_Rendition before = rendition;
    const ZT_Camera camera({.position = {0, 5, 0}, .up = {0, 0, 1}}, ZT_Precision::Single);
    rendition.set_camera(camera);
    const uint32_t second = rendition.view_serial();
    EXPECT_NE(second, first);
    EXPECT_EQ(before.view_serial(), first);
    EXPECT_EQ(before.camera(), ZT_Camera()) << "the copy keeps its view";
    // Seen from above with z up, x lies to the left.
    ExpectNear(Through(rendition.viewing_matrix().elements(), {1, 0, 0}), {-1, 0, 0}, 1e-6);

    for (const auto& change : std::initializer_list<void (*)(ZT_Rendition&)>{
             [](ZT_Rendition& r) { r.set_depth_test(true); },
             [](ZT_Rendition& r) { r.set_handedness(1); },
             [](ZT_Rendition& r) { r.set_view_rectangle({1, 2, 3, 4}); },
             [](ZT_Rendition& r) { r.set_window_sub_rectangle({1, 2, 3, 4}); },
             [](ZT_Rendition& r) { r.set_modelling_matrix(ZT_Matrix(ZT_Matrix().elements(), ZT_Precision::Single)); },
         }) {
        const uint32_t was = rendition.view_serial();
        change(rendition);
        EXPECT_NE(rendition.view_serial(), was);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
