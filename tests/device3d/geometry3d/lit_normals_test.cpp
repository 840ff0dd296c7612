// The normals that light shells and triangle strips: those given at the vertices under flat shading, and every normal
// carried into the world by a modelling matrix that is not a rotation. One white distant light shines along the view,
// so a surface of colour c and unit world normal n is drawn c x max(0, n.z).
#include <zarvo/camera.h>

#include <array>
#include <cmath>
#include <format>
#include <string>
#include <utility>
#include <vector>

#include "device3d/geometry3d/geometry_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

constexpr uint32_t kGrey = 0xFF808080;
constexpr uint32_t kBlack = 0xFF000000;

/// The grey channel of a lit grey surface whose world normal has the z component `facing`: 128 / 255 x facing.
int LitGrey(double facing) {
    return static_cast<int>(128.0 * facing + 0.5);
}

int CountColour(const Picture& picture, uint32_t color) {
    int count = 0;
    for (int y = 0; y < GeometryTest::kHeight; ++y)
        for (int x = 0; x < GeometryTest::kWidth; ++x)
            count += picture.At(x, y) == color;
    return count;
}

/// Four points of a square in strip order, 20 to 20 + size on both axes.
std::vector<ZT_Point> Square(float size) {
    return {{20, 20, 0}, {20 + size, 20, 0}, {20, 20 + size, 0}, {20 + size, 20 + size, 0}};
}

/// A grey strip of the plane z = 0.75 x - 6 (x 0 to 8, y 0 to 20), its normal (-3, 0, 4) / 5, under a modelling matrix
/// (rows: where x, y and z go, then the move). A normal follows the inverse transpose of the matrix's 3 x 3: the world
/// plane's own normal.
struct PlaneCase {
    const char* name;
    ZT_Matrix_Elements<double> matrix;
    int x;  // The pixel of the strip's middle point (4, 10, -3).
    int y;
    double facing;  // The world normal's z.
};

const std::vector<PlaneCase> kPlaneCases = {
    // Moved only: 4 / 5.
    {"moved", {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {20, 20, 0, 1}}}, 24, 30, 0.8},
    // Turned a quarter about z: the normal turns with it, (0, -3, 4) / 5.
    {"turned", {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {60, 20, 0, 1}}}, 50, 24, 0.8},
    // x four times longer: the plane z = 0.1875 x, normal (-3, 0, 16) / sqrt 265.
    {"x scaled by 4", {{{4, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {20, 20, 0, 1}}}, 36, 30, 16 / std::sqrt(265.0)},
    // z twice as deep: the plane z = 1.5 x, normal (-6, 0, 4) / sqrt 52.
    {"z scaled by 2", {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 2, 0}, {20, 20, 0, 1}}}, 24, 30, 4 / std::sqrt(52.0)},
    // x moved by z: x' = 1.75 x - 6 on the plane, so z = 3 / 7 x' + c, normal (-3, 0, 7) / sqrt 58.
    {"sheared", {{{1, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 1, 0}, {20, 20, 0, 1}}}, 21, 30, 7 / std::sqrt(58.0)},
    // Mirrored in x: the normal mirrors too, (3, 0, 4) / 5, still towards the camera.
    {"mirrored", {{{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {60, 20, 0, 1}}}, 56, 30, 0.8},
};

class LitNormals : public GeometryTest {
protected:
    ZT_Rendition LitView(ZT_Shading_Mode mode, double lightZ, bool singleSided) {
        ZT_Rendition view = CameraView(kGrey);
        view.set_light_list(ZT_Light_List({ZT_Light::distant({1, 1, 1}, {0, 0, lightZ})}));
        view.set_shading_mode(mode);
        view.set_single_sided(singleSided);
        return view;
    }

    /// The square as one run of four corners of a shell, or as a strip, with `normals` at its points; `across` gives
    /// the strip its points in the other order along the strip, (20, 20), (20, top), (right, 20), (right, top).
    void DrawSquare(const ZT_Rendition& view, bool strip, float size, const std::vector<ZT_Vector>& normals,
                    bool across = false) {
        if (strip) {
            std::vector<ZT_Point> points = Square(size);
            if (across)
                std::swap(points[1], points[2]);
            ZT_Tristrip surface(points);
            surface.Detach().set_vertex_normals(normals);
            Driver().draw(ZT_Actions::Tristrip3D, view, surface);
        } else {
            ZT_Shell surface(Square(size));
            surface.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
            surface.Detach().set_vertex_normals(normals);
            Driver().draw(ZT_Actions::Shell3D, view, surface);
        }
    }

    /// Draws the plane of `c` with its matrix's rows multiplied by `scale` and its points' coordinates divided by it,
    /// which leaves the world's plane as it is, and checks the grey at its middle point. The normal given is the
    /// plane's own in those coordinates: (-3, 0, 4) / 5 times the scale, normalised.
    void ExpectLitPlane(ZT_Shading_Mode mode, const PlaneCase& c, const std::array<double, 3>& scale) {
        ZT_Matrix_Elements<double> matrix = c.matrix;
        for (int row = 0; row < 3; ++row)
            for (double& element : matrix[row])
                element *= scale[row];
        std::vector<ZT_Point> points = {{0, 0, -6}, {8, 0, 0}, {0, 20, -6}, {8, 20, 0}};
        for (ZT_Point& point : points)
            point = {static_cast<float>(point.x / scale[0]), static_cast<float>(point.y / scale[1]),
                     static_cast<float>(point.z / scale[2])};
        const double nx = -0.6 * scale[0];
        const double nz = 0.8 * scale[2];
        const double length = std::hypot(nx, nz);
        const ZT_Vector normal = {static_cast<float>(nx / length), 0, static_cast<float>(nz / length)};
        Begin();
        ZT_Rendition view = LitView(mode, -1, true);
        view.set_modelling_matrix(ZT_Matrix(matrix, ZT_Precision::Single));
        ZT_Shell shell(points);
        shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
        // Flat shading lights by the face's normal, the others by those at the points.
        if (mode == ZT_Shading_Mode::Flat)
            shell.Detach().set_segment_normals(std::vector<ZT_Vector>(1, normal));
        else
            shell.Detach().set_vertex_normals(std::vector<ZT_Vector>(4, normal));
        Driver().draw(ZT_Actions::Shell3D, view, shell);
        const uint32_t pixel = At(EndAndRead(), c.x, c.y);
        const std::string name = std::format("{} at scale ({}, {}, {}) in shading mode {}", c.name, scale[0], scale[1],
                                             scale[2], static_cast<int>(mode));
        EXPECT_NEAR(Green(pixel), LitGrey(c.facing), 1) << name;
        EXPECT_EQ(Red(pixel), Green(pixel)) << name;
    }
};

TEST_P(LitNormals, LightAFlatSurfaceByTheNormalsAtItsVerticesAndDrawEveryFace) {
    // A 20 x 20 square facing the camera: 400 pixels, grey lit from the front and black from behind. Single-sided
    // faces are wound by their normals, so neither triangle of a run of four corners or of a strip is culled.
    for (const bool strip : {false, true}) {
        for (const bool singleSided : {false, true}) {
            for (const bool behind : {false, true}) {
                const std::string name = std::format("{} single-sided {} lit from {}", strip ? "strip" : "shell",
                                                     singleSided, behind ? "behind" : "the front");
                Begin();
                DrawSquare(LitView(ZT_Shading_Mode::Flat, behind ? 1 : -1, singleSided), strip, 20,
                           std::vector<ZT_Vector>(4, {0, 0, 1}));
                const Picture picture = EndAndRead();
                EXPECT_EQ(CountColour(picture, behind ? kBlack : kGrey), 400) << name;
                EXPECT_EQ(CountColour(picture, kWhite), kWidth * kHeight - 400) << name;
            }
        }
    }
}

TEST_P(LitNormals, ShowASurfaceTurnedAwayLitOnItsBackUnlessSingleSided) {
    // The square's normals point away from the camera, the light shines from the camera's side: drawn from both
    // sides, its back is seen and lit as a face of the opposite normal, grey; single-sided, it is culled.
    for (const ZT_Shading_Mode mode : {ZT_Shading_Mode::Flat, ZT_Shading_Mode::Smooth, ZT_Shading_Mode::PerPixel}) {
        for (const bool strip : {false, true}) {
            for (const bool singleSided : {false, true}) {
                const std::string name = std::format("{} single-sided {} in shading mode {}", strip ? "strip" : "shell",
                                                     singleSided, static_cast<int>(mode));
                Begin();
                DrawSquare(LitView(mode, -1, singleSided), strip, 20, std::vector<ZT_Vector>(4, {0, 0, -1}));
                const Picture picture = EndAndRead();
                KeepPicture(picture, name);
                EXPECT_EQ(CountColour(picture, kGrey), singleSided ? 0 : 400) << name;
                EXPECT_EQ(CountColour(picture, kWhite), kWidth * kHeight - (singleSided ? 0 : 400)) << name;
            }
        }
    }
}

TEST_P(LitNormals, DrawEveryFaceFromBothSidesWhereItsNormalsLieInItsPlane) {
    // The normals say nothing of which way the square faces, so it is drawn once facing each way: one of the two is
    // seen, whichever way each triangle winds, and lit by a normal across the light, black.
    for (const ZT_Vector normal : {ZT_Vector{1, 0, 0}, ZT_Vector{0, -1, 0}}) {
        for (const bool strip : {false, true}) {
            for (const ZT_Shading_Mode mode : {ZT_Shading_Mode::Flat, ZT_Shading_Mode::PerPixel}) {
                const std::string name = std::format("{} normal ({}, {}) in shading mode {}", strip ? "strip" : "shell",
                                                     normal.x, normal.y, static_cast<int>(mode));
                Begin();
                DrawSquare(LitView(mode, -1, false), strip, 20, std::vector<ZT_Vector>(4, normal));
                const Picture picture = EndAndRead();
                EXPECT_EQ(CountColour(picture, kBlack), 400) << name;
                EXPECT_EQ(CountColour(picture, kWhite), kWidth * kHeight - 400) << name;
            }
        }
    }
}

TEST_P(LitNormals, BlendATranslucentSurfaceWithoutNormalsOnceUnderLights) {
    // Without normals the lights do not reach the square, which is drawn unculled: red of alpha 128 over the white
    // window, blended once, keeps 255 - 128 = 127 of the green and blue; blended twice it would keep 63.
    for (const bool strip : {false, true}) {
        for (const ZT_Shading_Mode mode : {ZT_Shading_Mode::Flat, ZT_Shading_Mode::Smooth}) {
            const std::string name =
                std::format("{} in shading mode {}", strip ? "strip" : "shell", static_cast<int>(mode));
            Begin();
            ZT_Rendition view = LitView(mode, -1, false);
            view.set_color(ZT_RGB32::from_argb(0x80FF0000));
            view.set_transparency(true);
            DrawSquare(view, strip, 20, {});
            const uint32_t pixel = At(EndAndRead(), 30, 30);
            EXPECT_EQ(Red(pixel), 255) << name;
            EXPECT_NEAR(Green(pixel), 127, 2) << name;
            EXPECT_NEAR(Blue(pixel), 127, 2) << name;
        }
    }
}

TEST_P(LitNormals, ShadeEachFlatFaceByOneOfItsVertexNormals) {
    // A 40 x 40 square, its lower left triangle below the diagonal x + y = 80. A normal tilted to (0, 0.6, 0.8) lights
    // grey to 128 x 0.8; a straight one to 128. A shell's run lights each triangle by the normal at its leading corner:
    // the first triangle (corners 2, 0, 1) by corner 2's, the second (3, 1, 2) by corner 3's. A strip's triangle k
    // (points k, k + 1, k + 2) is lit by its point k, whichever way the strip winds it: the lower left triangle by
    // point 0, the upper right by point 1. Smooth shading blends them.
    const ZT_Vector tilted = {0, 0.6f, 0.8f};
    const ZT_Vector straight = {0, 0, 1};
    struct Case {
        const char* name;
        bool strip;
        bool across;
        std::vector<ZT_Vector> normals;
        int lower;
        int upper;
    };
    const std::vector<Case> cases = {
        {"shell", false, false, {straight, straight, tilted, straight}, LitGrey(0.8), LitGrey(1)},
        {"strip, points 0 and 1 tilted", true, false, {tilted, tilted, tilted, straight}, LitGrey(0.8), LitGrey(0.8)},
        // The first triangle winds as the normals face, the second against them.
        {"strip", true, false, {tilted, straight, tilted, straight}, LitGrey(0.8), LitGrey(1)},
        // The first triangle winds against the normals, the second as they face.
        {"strip across", true, true, {tilted, straight, straight, straight}, LitGrey(0.8), LitGrey(1)},
    };
    const std::vector<std::pair<int, int>> lower = {{25, 25}, {55, 22}, {22, 55}};
    const std::vector<std::pair<int, int>> upper = {{55, 58}, {58, 55}, {45, 42}};
    for (const Case& c : cases) {
        Begin();
        DrawSquare(LitView(ZT_Shading_Mode::Flat, -1, true), c.strip, 40, c.normals, c.across);
        const Picture flat = EndAndRead();
        KeepPicture(flat, std::string("flat ") + c.name);
        for (const auto& [x, y] : lower)
            EXPECT_NEAR(Green(At(flat, x, y)), c.lower, 1) << c.name << " " << x << "," << y;
        for (const auto& [x, y] : upper)
            EXPECT_NEAR(Green(At(flat, x, y)), c.upper, 1) << c.name << " " << x << "," << y;

        // Near the straight corner (60, 60) smooth shading is almost straight, where flat shading may light it tilted.
        Begin();
        DrawSquare(LitView(ZT_Shading_Mode::Smooth, -1, true), c.strip, 40, c.normals, c.across);
        const Picture smooth = EndAndRead();
        EXPECT_GT(Green(At(smooth, 58, 58)), LitGrey(0.95)) << c.name;
        EXPECT_LT(Green(At(smooth, 58, 58)), LitGrey(1) + 1) << c.name;
    }
}

TEST_P(LitNormals, CarryNormalsThroughTheModellingMatrixAsThePlanesTheyStandOn) {
    for (const ZT_Shading_Mode mode : {ZT_Shading_Mode::Flat, ZT_Shading_Mode::Smooth, ZT_Shading_Mode::PerPixel})
        for (const PlaneCase& c : kPlaneCases)
            ExpectLitPlane(mode, c, {1, 1, 1});
}

TEST_P(LitNormals, CarryNormalsThroughMatricesOfHugeAndTinyScale) {
    // The cofactors of a matrix scaled by 1e20 are about 1e40, past the float range, and those of one scaled by 1e-20
    // about 1e-40, below it: the normals must keep their direction all the same. The points shrink or grow by as much,
    // so the world sees the very planes of the cases above. The last scale pulls two rows 1e40 apart, which no one
    // factor for the whole matrix could bring into range together.
    const std::vector<std::array<double, 3>> scales = {{1e20, 1e20, 1e20}, {1e-20, 1e-20, 1e-20}, {1e20, 1e-20, 1}};
    for (const std::array<double, 3>& scale : scales)
        for (const ZT_Shading_Mode mode : {ZT_Shading_Mode::Flat, ZT_Shading_Mode::Smooth, ZT_Shading_Mode::PerPixel})
            for (const PlaneCase& c : kPlaneCases)
                ExpectLitPlane(mode, c, scale);
}

TEST_P(LitNormals, ToneAGoochShadedSurfaceByItsNormalThroughAStretchingMatrix) {
    // The plane z = 0.75 y - 6 (normal (0, -3, 4) / 5) with y four times longer: the world plane z = 0.1875 y, normal
    // (0, -3, 16) / sqrt 265. The light lies along the eye's y, which is the world's: the warm tone's share is
    // (n.y + 1) / 2. Green picks the tones' corner entry 2: cool (0.1, 0.3, 0.7), warm (0.45, 1, 0.2); no highlight
    // without a specular colour. The same plane again through matrices scaled by 1e20 and 1e-20 (the points by the
    // inverse), whose cofactors lie outside the float range.
    Driver().Gooch().lightDirection = {0, 1, 0};
    for (const double scale : {1.0, 1e20, 1e-20}) {
        Begin();
        ZT_Rendition view = CameraView(0xFF00FF00);
        view.set_shader(ZT_Shader(ZT_Shader_Kind::Gooch));
        view.set_light_list(ZT_Light_List({ZT_Light::distant({1, 1, 1}, {0, 0, -1})}));
        view.set_modelling_matrix(ZT_Matrix(
            ZT_Matrix_Elements<double>{{{scale, 0, 0, 0}, {0, 4 * scale, 0, 0}, {0, 0, scale, 0}, {20, 20, 0, 1}}},
            ZT_Precision::Single));
        const auto point = [scale](double x, double y, double z) {
            return ZT_Point{static_cast<float>(x / scale), static_cast<float>(y / scale),
                            static_cast<float>(z / scale)};
        };
        ZT_Shell shell(std::vector<ZT_Point>{point(0, 0, -6), point(20, 0, -6), point(0, 8, 0), point(20, 8, 0)});
        shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
        shell.Detach().set_vertex_normals(std::vector<ZT_Vector>(4, {0, -0.6f, 0.8f}));
        Driver().draw(ZT_Actions::Shell3D, view, shell);
        const uint32_t pixel = At(EndAndRead(), 30, 36);  // The middle point (10, 4, -3).
        const double warm = (-3 / std::sqrt(265.0) + 1) / 2;
        EXPECT_NEAR(Red(pixel), 255 * (0.1 + 0.35 * warm), 1) << "scale " << scale;
        EXPECT_NEAR(Green(pixel), 255 * (0.3 + 0.7 * warm), 1) << "scale " << scale;
    }
}

/// The two faces of the bent strip and shell below, Gooch shaded in green with the light along the eye's y: the flat
/// one at (25, 25), normal y 0, and the rising one at (36, 36), normal y 120 / sqrt 188800. Green picks the tones'
/// corner entry 2, cool (0.1, 0.3, 0.7) and warm (0.45, 1, 0.2), mixed by the warm share (n.y + 1) / 2.
void ExpectEachBentFaceTonedByItsOwnPlane(const Picture& picture) {
    const auto at = [&](int x, int y) { return picture.At(x, GeometryTest::kHeight - 1 - y); };
    const double rising = 120 / std::sqrt(188800.0);
    const std::array<std::pair<uint32_t, double>, 2> faces = {{{at(25, 25), 0.0}, {at(36, 36), rising}}};
    for (const auto& [pixel, normalY] : faces) {
        const double warm = (normalY + 1) / 2;
        EXPECT_NEAR(Red(pixel), 255 * (0.1 + 0.35 * warm), 1) << "normal y " << normalY;
        EXPECT_NEAR(Green(pixel), 255 * (0.3 + 0.7 * warm), 1) << "normal y " << normalY;
    }
}

TEST_P(LitNormals, ToneEachFaceOfABentStripWithoutNormalsByItsOwnFace) {
    // A strip of two faces without normals, Gooch shaded, so each face is toned by the normal of its own plane: the
    // first lies in z = 0, normal (0, 0, 1); the second rises to (40, 40, -6), normal (120, 120, 400) / sqrt 188800
    // towards the camera. The warm tone's share is (n.y + 1) / 2, as above. A strip whose winding the host vouches
    // for orients its later faces without testing them, and must still tone each by its own normal.
    Driver().Gooch().lightDirection = {0, 1, 0};
    for (const bool consistentlyWound : {false, true}) {
        SCOPED_TRACE(consistentlyWound ? "consistently wound" : "tested face by face");
        Begin();
        ZT_Rendition view = CameraView(0xFF00FF00);
        view.set_shader(ZT_Shader(ZT_Shader_Kind::Gooch));
        view.set_light_list(ZT_Light_List({ZT_Light::distant({1, 1, 1}, {0, 0, -1})}));
        const std::vector<ZT_Point> points = {{20, 20, 0}, {40, 20, 0}, {20, 40, 0}, {40, 40, -6}};
        ZT_Tristrip strip(points);
        if (consistentlyWound)
            strip.Detach().set_flags(ZT_Vertex_Set_Flag::ConsistentlyWound);
        Driver().draw(ZT_Actions::Tristrip3D, view, strip);
        ExpectEachBentFaceTonedByItsOwnPlane(EndAndRead());
    }
}

TEST_P(LitNormals, ToneEachFaceOfABentShellWithoutNormalsByItsOwnFace) {
    // The faces of the strip above as a shell of two triangles, each toned by the normal of its own plane.
    Driver().Gooch().lightDirection = {0, 1, 0};
    Begin();
    ZT_Rendition view = CameraView(0xFF00FF00);
    view.set_shader(ZT_Shader(ZT_Shader_Kind::Gooch));
    view.set_light_list(ZT_Light_List({ZT_Light::distant({1, 1, 1}, {0, 0, -1})}));
    ZT_Shell shell(std::vector<ZT_Point>{{20, 20, 0}, {40, 20, 0}, {20, 40, 0}, {40, 40, -6}});
    shell.Detach().set_polygons(std::vector<int32_t>{3, 3}, std::vector<int32_t>{0, 1, 2, 1, 3, 2});
    Driver().draw(ZT_Actions::Shell3D, view, shell);
    ExpectEachBentFaceTonedByItsOwnPlane(EndAndRead());
}

INSTANTIATE_ON_EVERY_SETUP(LitNormals);

}  // namespace
}  // namespace Brivant::Graphics::Testing
