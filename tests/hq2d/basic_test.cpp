// The Basic level, from its builders to pixels.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "host/allocation_counter.h"
#include "hq2d/basic_builders.h"
#include "hq2d/draw_handle.h"
#include "hq2d/renderers/basic_prim_renderer.h"
#include "support/colors.h"
#include "support/hq2d_scene.h"

namespace Brivant::Graphics::Testing {
namespace {

using namespace HQ2D;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int kWidth = 64;
constexpr int kHeight = 48;
// Most tests compare pixels exactly, which smoothed edges would spoil.
constexpr RenderMode kAliased{RenderMode::kNoAntiAliasing};

// With transparency on, the alpha of the colour counts. A colour of full alpha still goes to the
// opaque buffers.
ZT_Rendition Colored(uint32_t color) {
    ZT_Rendition rendition;
    rendition.set_color(Rgb(color));
    rendition.set_transparency(true);
    return rendition;
}

/// Paints device pixels, both ends included.
void Paint(Picture& picture, int x0, int y0, int x1, int y1, uint32_t color) {
    // Device rows count up from the bottom and picture rows down from the top, so y 0 is row 47 of
    // a picture 48 high. Ends given in descending order paint nothing.
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x)
            picture.At(x, picture.Height() - 1 - y) = color;
    }
}

/// A strip whose edges lie between pixels, around those from (x0, y0) to (x1, y1).
std::array<ZT_Point, 4> Box(float x0, float y0, float x1, float y1) {
    // Corners come in strip order: bottom left, top left, bottom right, top right. Colours and
    // texture coordinates passed along must follow it. Box(5, 5, 15, 15) spans 4.5 to 15.5 and so
    // covers 11 by 11 pixels with no centre on an edge.
    return {{{x0 - 0.5f, y0 - 0.5f}, {x0 - 0.5f, y1 + 0.5f}, {x1 + 0.5f, y0 - 0.5f}, {x1 + 0.5f, y1 + 0.5f}}};
}

// Each test draws into the scene and paints what should come out into the expected picture, then
// compares the two. Painting in drawing order lets a later shape cover an earlier one, as on
// screen.
class BasicTest : public ::testing::TestWithParam<Api> {
protected:
    BasicTest() { scene.SetMode(kAliased); }

    void ExpectPicture() { EXPECT_EQ(CountDifferences(scene.Read(), expected), 0); }

    // Shows what is queued and not yet flushed. The indices are copied out so that a result does
    // not depend on later writes to the buffer.
    std::vector<uint32_t> Indices(HQBasicKind kind, bool opaque) {
        const std::span written = renderer.Indices(kind, opaque).Written();
        return {written.begin(), written.end()};
    }

    void UploadImage(std::span<const uint32_t> pixels, uint32_t width) {
        const uint32_t height = pixels.size() / width;
        HQImageSize size;
        // What is queued may still use the image uploaded before, so it has to be drawn before
        // that image is replaced.
        scene.Flush();
        ASSERT_TRUE(renderer.UploadImage(pixels.data(), width, height, width * 4, size, nullptr, scene.Table()));
        // The texture may be larger than the image, so coordinates from 0 to 1 are scaled down to
        // the part the image fills. An image 3 wide in a texture 4 wide would get 0.75.
        props.uvScale = {float(width) / size.width, float(height) / size.height};
    }

    // Must stay declared before the renderer reference, whose initialiser looks it up in this
    // scene.
    HQScene scene{GetParam(), kWidth, kHeight, HQLevel::Basic};
    HQBasicPrimRenderer& renderer = *scene.Renderers().Find<HQBasicPrimRenderer>();
    Picture expected{kWidth, kHeight, kBlack};
    HQTexturedProps props;
};
INSTANTIATE_ON_EVERY_API(BasicTest);

TEST_P(BasicTest, DrawsLinesDotsAndTrianglesFromEveryPointType) {
    Paint(expected, 10, 20, 50, 20, kRed);
    Paint(expected, 5, 40, 20, 40, kGreen);
    Paint(expected, 20, 30, 20, 40, kGreen);
    Paint(expected, 60, 3, 60, 3, kWhite);
    Paint(expected, 0, 0, 0, 0, kBlue);
    Paint(expected, 63, 47, 63, 47, kRed);
    // The edges pass through pixel centres, so the left and top ones are drawn.
    Paint(expected, 30, 6, 39, 10, kBlue);

    // The argument only carries the point type. The expected picture is painted once, outside, so
    // int, float and double points must all give the same pixels.
    const auto draw = [&]<class T>(T) {
        const HostPoint<T> segment[] = {{10, 20}, {50, 20}};
        // The corner turns downward; the segment before it leaves out its last pixel, which the next one takes.
        const HostPoint<T> corner[] = {{5, 40}, {20, 40}, {20, 30}};
        // A line without length still shows one pixel.
        const HostPoint<T> noLength[] = {{60, 3}, {60, 3}};
        // The first and last pixel of the picture, where an offset of one would lose a dot.
        const HostPoint<T> dots[] = {{0, 0}, {63, 47}};
        const ZT_RGB32 dotColors[] = {Rgb(kBlue), Rgb(kRed)};
        // Corners lie on pixel centres, so columns 30 to 39 and rows 6 to 10 are filled, while
        // column 40 and row 5 stay empty.
        const HostPoint<T> strip[] = {{30, 5}, {30, 10}, {40, 5}, {40, 10}};

        scene.Clear();
        HQBasicPolyline(scene, Colored(kRed), 2, segment, scene.NextDepth());
        HQBasicPolyline(scene, Colored(kGreen), 3, corner, scene.NextDepth());
        HQBasicPolyline(scene, Colored(kWhite), 2, noLength, scene.NextDepth());
        HQBasicDots(scene, Colored(kWhite), dots, 2, dotColors, false, scene.NextDepth());
        HQBasicPolytriangle(scene, Colored(kBlue), 4, strip, scene.NextDepth());
        ExpectPicture();
    };
    draw(int{});
    draw(float{});
    draw(double{});
}

TEST_P(BasicTest, InterpolatesGradients) {
    const ZT_Point line[] = {{0, 40}, {60, 40}};
    const ZT_RGB32 lineColors[] = {Rgb(kRed), Rgb(kBlue)};
    const ZT_Point triangle[] = {{0, 0}, {30, 0}, {0, 30}};
    const ZT_RGB32 triangleColors[] = {Rgb(kRed), Rgb(kGreen), Rgb(kBlue)};
    const ZT_Point strip[] = {{40, 0}, {40, 20}, {60, 0}, {60, 20}};
    const ZT_RGB32 stripColors[] = {Rgb(kBlack), Rgb(kBlack), Rgb(kWhite), Rgb(kWhite)};
    HQBasicGouraudPolyline(scene, {}, 2, line, lineColors, scene.NextDepth());
    HQBasicGouraudPolytriangle(scene, {}, 3, triangle, triangleColors, scene.NextDepth());
    HQBasicColorizedPolytriangle(scene, {}, 4, strip, stripColors, false, scene.NextDepth());

    const Picture picture = scene.Read();
    // A third of the way from red to blue: 170 (0xAA) of red and 85 (0x55) of blue. The tolerance
    // of 1 leaves room for rounding.
    EXPECT_LE(Host::ColorDistance(picture.AtDevice(20, 40), 0xFFAA0055), 1);
    EXPECT_EQ(picture.AtDevice(60, 40), kBlack) << "a gradient line has no end dot";
    EXPECT_LE(Host::ColorDistance(picture.AtDevice(10, 10), 0xFF555555), 1);
    // The weights here are 6/30 for green, 18/30 for blue and the remaining 0.2 for red, giving
    // 0x33, 0x99 and 0x33. At (10, 10) all three are a third, 0x55.
    EXPECT_LE(Host::ColorDistance(picture.AtDevice(6, 18), 0xFF333399), 1);
    // Four of the 20 columns from black to white, so a fifth of 255, which is 0x33.
    EXPECT_LE(Host::ColorDistance(picture.AtDevice(44, 10), 0xFF333333), 1);
}

TEST_P(BasicTest, BlendsByAlphaAndDropsWhatIsInvisible) {
    scene.Clear(kBlue);
    const auto dot = [&](float x, uint32_t color, bool transparency = true) {
        const ZT_Point point{x, 5};
        ZT_Rendition rendition = Colored(color);
        rendition.set_transparency(transparency);
        HQBasicDots(scene, rendition, &point, 1, nullptr, true, scene.NextDepth());
    };
    dot(1, 0x80FF0000);
    dot(2, 0x02FF0000);
    dot(3, 0x03FF0000);
    dot(4, 0x80FF0000, false);

    const Picture picture = scene.Read();
    // Alpha 128 of 255 gives red 128 and leaves 127 of the blue.
    EXPECT_LE(Host::ColorDistance(picture.AtDevice(1, 5), 0xFF80007F), 1);
    // Alpha 2 is dropped altogether, while alpha 3 below is the smallest tried that draws: red 3,
    // and blue 252 (0xFC).
    EXPECT_EQ(picture.AtDevice(2, 5), kBlue);
    EXPECT_EQ(picture.AtDevice(3, 5), 0xFF0300FCu);
    // With transparency off the alpha of 0x80 is ignored and the dot covers fully.
    EXPECT_EQ(picture.AtDevice(4, 5), kRed);
}

// Lines and triangles are kept in separate index buffers, so neither kind drawn first gives this
// picture by itself: the line must cover the blue box and lie under the green one. Only the
// depths, taken in calling order, can settle that.
TEST_P(BasicTest, LaterOpaquePrimitiveWinsWhateverThePassOrder) {
    const ZT_Point line[] = {{0, 10}, {63, 10}};
    HQBasicPolytriangle(scene, Colored(kBlue), 4, Box(5, 5, 15, 15).data(), scene.NextDepth());
    HQBasicPolyline(scene, Colored(kRed), 2, line, scene.NextDepth());
    HQBasicPolytriangle(scene, Colored(kGreen), 4, Box(30, 5, 40, 15).data(), scene.NextDepth());

    Paint(expected, 5, 5, 15, 15, kBlue);
    Paint(expected, 0, 10, 63, 10, kRed);
    Paint(expected, 30, 5, 40, 15, kGreen);
    ExpectPicture();
}

TEST_P(BasicTest, DrawsSuccessiveImagesOfOneSize) {
    // In the order of Box's corners, so v is 1 along the top edge, where the first row of the
    // image is expected.
    const ZT_Parameter uvs[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    const ZT_RGB32 white = Rgb(kWhite);
    const ZT_Point dot{62, 46};
    const uint32_t first[] = {kRed, kGreen, kBlue, kWhite, kBlue, kRed};
    const uint32_t second[] = {kGreen, kGreen, kRed, kRed, kWhite, kBlue};

    // The second image has the size of the first but other pixels, and is drawn 20 pixels to the
    // right. The first must still be seen on the left.
    for (int left = 2; const auto& pixels : {std::span(first), std::span(second)}) {
        UploadImage(pixels, 3);
        // An untextured vertex in the same batch must not shift the texture coordinates.
        HQBasicDots(scene, Colored(kWhite), &dot, 1, nullptr, true, scene.NextDepth());
        HQBasicTexturedPolytriangle(scene, {}, 4, Box(left, 4, left + 11, 11).data(), &white, uvs, scene.NextDepth(),
                                    &props);
        // The box is 12 by 8 pixels for an image of 3 by 2, so each texel fills 4 by 4. Texel 4 is
        // the middle of the lower row, at x left + 4 and y 4.
        for (int i = 0; i < 6; ++i) {
            const int x = left + i % 3 * 4;
            const int y = 8 - i / 3 * 4;
            Paint(expected, x, y, x + 3, y + 3, pixels[i]);
        }
        left += 20;
    }
    Paint(expected, 62, 46, 62, 46, kWhite);
    ExpectPicture();
}

TEST_P(BasicTest, HighlightedTrianglesAreFlat) {
    ZT_Rendition rendition = Colored(kRed);
    rendition.set_material(ZT_Glow_Material({Rgb(kBlue), Rgb(kGreen), 2}));
    scene.highlighting = true;
    // The corners differ in colour, so any blending between them would show in what must be plain
    // green, the second colour of the material.
    const ZT_RGB32 colors[] = {Rgb(kRed), Rgb(kBlue), Rgb(kRed), Rgb(kWhite)};
    const ZT_Parameter uvs[4] = {};

    HQBasicPolytriangle(scene, rendition, 4, Box(0, 0, 9, 9).data(), scene.NextDepth());
    HQBasicGouraudPolytriangle(scene, rendition, 4, Box(10, 0, 19, 9).data(), colors, scene.NextDepth());
    HQBasicColorizedPolytriangle(scene, rendition, 4, Box(20, 0, 29, 9).data(), colors, true, scene.NextDepth());
    HQBasicTexturedPolytriangle(scene, rendition, 4, Box(30, 0, 39, 9).data(), colors, uvs, scene.NextDepth(), &props);

    // Nothing was announced, so highlighted triangles count as opaque, the gradient and textured
    // ones included.
    EXPECT_THAT(scene.announced, IsEmpty());
    // The four boxes are ten pixels wide and touch, so they make one rectangle.
    Paint(expected, 0, 0, 39, 9, kGreen);
    ExpectPicture();
}

TEST_P(BasicTest, MapsLogicalCoordinatesInEveryProgram) {
    // 25 units a pixel in x and 50 in y, off centre.
    constexpr int kOrigin = 1'000'000'000;
    // Near 1'000'000'000 neighbouring floats lie 64 units apart, more than two pixels of 25.
    // Points turned to float before the origin is taken off would miss their pixels.
    scene.MapLogical({kOrigin, kOrigin + 1000, -1000, 0}, {20, 60, 4, 24});
    ZT_Rendition rendition = Colored(kRed);
    rendition.set_integer_coordinates(true);
    // One unit inside the lower left corner of the pixel: (23, 21) becomes kOrigin + 76 and -149.
    // A point rounded to the nearest pixel corner instead of its own centre would show.
    const auto at = [](int x, int y) { return ZT_DCI_Point{kOrigin + (x - 20) * 25 + 1, -1000 + (y - 4) * 50 + 1}; };

    const ZT_DCI_Point dot = at(23, 21);
    HQBasicDots(scene, rendition, &dot, 1, nullptr, true, 0.0f);
    Paint(expected, 23, 21, 23, 21, kRed);

    const ZT_DCI_Point line[] = {at(30, 6), at(40, 6)};
    const ZT_RGB32 greens[] = {Rgb(kGreen), Rgb(kGreen)};
    HQBasicGouraudPolyline(scene, rendition, 2, line, greens, scene.NextDepth());
    // Ends at 39 because a line with a colour at each point does not draw its last pixel.
    Paint(expected, 30, 6, 39, 6, kGreen);

    // Points and lines land on the centres of the pixels that hold their ends; a fill keeps its corners where the
    // view maps them, a unit past the corners of pixels, and covers the pixels whose centres lie inside.
    const ZT_DCI_Point plain[] = {at(25, 10), at(25, 15), at(30, 10), at(30, 15)};
    HQBasicPolytriangle(scene, rendition, 4, plain, scene.NextDepth());
    // The sides map to 25.04 and 30.04 in x, so the centres from 25.5 to 29.5 lie inside and that
    // of column 30 does not.
    Paint(expected, 25, 10, 29, 14, kRed);

    const ZT_DCI_Point shaded[] = {at(35, 10), at(35, 15), at(40, 10), at(40, 15)};
    const ZT_RGB32 shades[] = {Rgb(kGreen), Rgb(kGreen), Rgb(kGreen), Rgb(kGreen)};
    HQBasicGouraudPolytriangle(scene, rendition, 4, shaded, shades, scene.NextDepth());
    Paint(expected, 35, 10, 39, 14, kGreen);

    const ZT_DCI_Point strip[] = {at(45, 10), at(45, 15), at(50, 10), at(50, 15)};
    // All corners sample the middle of the image of one pixel, so the strip is plain blue.
    const ZT_Parameter uvs[] = {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}};
    const ZT_RGB32 white = Rgb(kWhite);
    UploadImage(std::array{kBlue}, 1);
    HQBasicTexturedPolytriangle(scene, rendition, 4, strip, &white, uvs, scene.NextDepth(), &props);
    Paint(expected, 45, 10, 49, 14, kBlue);
    ExpectPicture();
}

TEST_P(BasicTest, SortsPrimitivesIntoIndexBuffersAndAnnouncesTheBlendedOnes) {
    using enum HQPrimitiveKind;
    // Vertices are numbered through all kinds together, so each check also tells that the calls
    // before it added just the vertices expected. Nothing may flush in between, or the written
    // indices would be gone.
    const ZT_Point points[] = {{0, 0}, {1, 5}, {2, 0}, {3, 5}, {4, 0}};
    const ZT_RGB32 opaque[5] = {};

    // A line draws its last pixel itself, in pixels and in logical coordinates alike: no dot.
    HQBasicPolyline(scene, Colored(kRed), 5, points, 0);
    // The cut closes the strip; without it the next line in this buffer would be joined to point
    // 4.
    EXPECT_THAT(Indices(HQBasicKind::LineStrip, true), ElementsAre(0, 1, 2, 3, 4, kStripCut));
    EXPECT_THAT(Indices(HQBasicKind::PointList, true), IsEmpty());
    HQBasicLineSegment(scene, {}, points, kRed, 0, false);
    // A single segment goes to the list, where indices pair up and no cut is needed.
    EXPECT_THAT(Indices(HQBasicKind::LineList, true), ElementsAre(5, 6));
    EXPECT_THAT(Indices(HQBasicKind::PointList, true), IsEmpty());
    ZT_Rendition logical = Colored(kRed);
    logical.set_integer_coordinates(true);
    const ZT_DCI_Point logicalPoints[] = {{0, 0, 0}, {1, 5, 0}, {2, 0, 0}};
    HQBasicPolyline(scene, logical, 3, logicalPoints, 0);
    EXPECT_THAT(Indices(HQBasicKind::LineStrip, true), ElementsAre(0, 1, 2, 3, 4, kStripCut, 7, 8, 9, kStripCut));
    EXPECT_THAT(Indices(HQBasicKind::PointList, true), IsEmpty());
    HQBasicColorizedPolytriangle(scene, {}, 3, points, opaque, false, 0);
    // Three points make a list entry without a cut; the four points further down make a strip that
    // ends in one.
    EXPECT_THAT(Indices(HQBasicKind::GradientTriList, true), ElementsAre(10, 11, 12));
    EXPECT_THAT(scene.announced, IsEmpty());

    // Clearing starts the numbering again at 0.
    scene.Clear();
    HQBasicPolyline(scene, Colored(0x80FF0000), 3, points, 0);
    EXPECT_THAT(Indices(HQBasicKind::LineStrip, false), ElementsAre(0, 1, 2, kStripCut));
    EXPECT_THAT(Indices(HQBasicKind::PointList, false), IsEmpty());
    // These are the colours that left the colorized triangle among the opaque ones, yet a gradient
    // line goes to the blended buffer and is announced.
    HQBasicGouraudPolyline(scene, {}, 5, points, opaque, 0);
    EXPECT_THAT(Indices(HQBasicKind::GradientLineStrip, false), ElementsAre(3, 4, 5, 6, 7, kStripCut));
    HQBasicPolytriangle(scene, Colored(0x80FF0000), 4, points, 0);
    EXPECT_THAT(Indices(HQBasicKind::TriangleStrip, false), ElementsAre(8, 9, 10, 11, kStripCut));
    HQBasicGouraudPolytriangle(scene, {}, 3, points, opaque, 0);
    HQBasicDots(scene, {}, points, 2, opaque, false, 0);
    // One entry for each blended call, in calling order. The kind follows the shape too: four
    // points are announced as a strip, three as a triangle.
    EXPECT_THAT(scene.announced,
                ElementsAre(BasicPolyline, BasicGouraudPolyline, BasicTriangleStrip, BasicGouraudTriangle, BasicDots));
}

TEST_P(BasicTest, TooFewPointsDrawNothingStray) {
    const ZT_Point lone{5, 5};
    const ZT_Point next[] = {{20, 20}, {30, 20}, {40, 20}};
    const ZT_RGB32 colors[3] = {};
    const ZT_Parameter uvs[3] = {};

    HQBasicPolyline(scene, Colored(kGreen), 1, &lone, scene.NextDepth());
    HQBasicPolyline(scene, Colored(kRed), 3, next, scene.NextDepth());
    // Taken after the two valid lines; none of the calls below may add a vertex to it.
    const uint32_t vertices = renderer.vertices.Size();
    for (const int count : {-1, 0}) {
        // The point type is spelled out because a null pointer cannot tell it. With no points to
        // read, the count has to be checked first.
        HQBasicPolyline<float>(scene, Colored(kBlue), count, nullptr, 0);
        HQBasicGouraudPolyline<float>(scene, {}, count, nullptr, colors, 0);
        HQBasicDots<float>(scene, {}, nullptr, count, nullptr, false, 0);
    }
    // A triangle needs three points, so one and two are also too few here, though the points
    // themselves are valid.
    for (const int count : {-1, 0, 1, 2}) {
        HQBasicPolytriangle(scene, {}, count, next, 0);
        HQBasicGouraudPolytriangle(scene, {}, count, next, colors, 0);
        HQBasicColorizedPolytriangle(scene, {}, count, next, colors, true, 0);
        HQBasicTexturedPolytriangle(scene, {}, count, next, colors, uvs, 0, nullptr);
    }
    EXPECT_EQ(renderer.vertices.Size(), vertices);
    // The lone point's dot; the line draws its last pixel itself.
    EXPECT_THAT(Indices(HQBasicKind::PointList, true), ElementsAre(0));

    Paint(expected, 5, 5, 5, 5, kGreen);
    Paint(expected, 20, 20, 40, 20, kRed);
    ExpectPicture();
}

/// Flushes as a driver does, or, once its device is lost, not at all.
class FlushingHandle final : public HQDrawHandle {
public:
    explicit FlushingHandle(HQScene& scene) : m_scene(scene) { scene.Renderers().SetDrawHandle(this); }
    ~FlushingHandle() override { m_scene.Renderers().SetDrawHandle(nullptr); }

    void Draw(Engine::BGResourceTable&) override {
        ++calls;
        if (!lost)
            m_scene.Flush();
    }

    int calls = 0;
    bool lost = false;

private:
    HQScene& m_scene;
};

TEST_P(BasicTest, LongPrimitivesLoseNothingAtTheCuts) {
    // In each primitive all points but those around the first cut coincide, so only the cut draws anything.
    constexpr int kCut = HQBasicPrimRenderer::kMaxVertices;
    // More than two full loads of vertices, so each primitive has to be cut more than once.
    constexpr int kCount = 2 * kCut + 100;
    // Puts the values in the middle of the run, around index kCut, and repeats the first one
    // before them and the last one after. Two values land at kCut - 1 and kCut, four at kCut - 2
    // to kCut + 1.
    const auto aroundCut = [&]<class Value>(std::initializer_list<Value> values) {
        const int first = kCut - int(values.size()) / 2;
        std::vector<Value> all(kCount);
        for (int i = 0; i < kCount; ++i)
            all[i] = values.begin()[std::clamp(i - first, 0, int(values.size()) - 1)];
        return all;
    };
    // The value type is given by hand because it cannot be deduced from nested braces.
    const auto line = aroundCut.operator()<ZT_Point>({{10, 40}, {50, 40}});
    const auto gradientLine = aroundCut.operator()<ZT_Point>({{10, 35}, {50, 35}});
    const auto box = Box(10, 10, 29, 19);
    const auto strip = aroundCut.operator()<ZT_Point>({box[0], box[1], box[2], box[3]});
    const auto uvs = aroundCut.operator()<ZT_Parameter>({{0, 0}, {0, 1}, {1, 0}, {1, 1}});
    std::vector colors(kCount, Rgb(kRed));
    // Only the two ends of the visible segment are green. If a cut carried over the wrong colour
    // or point, red would show in the line.
    colors[kCut - 1] = colors[kCut] = Rgb(kGreen);
    const ZT_RGB32 white = Rgb(kWhite);

    Paint(expected, 10, 40, 50, 40, kRed);
    Paint(expected, 10, 35, 49, 35, kGreen);
    // The image is two pixels wide, blue then white, so each colour fills half of the box of 20
    // columns.
    Paint(expected, 10, 10, 19, 19, kBlue);
    Paint(expected, 20, 10, 29, 19, kWhite);

    const auto draw = [&] {
        scene.Clear();
        // Comes before the primitives because uploading flushes the scene.
        UploadImage(std::array{kBlue, kWhite}, 2);
        HQBasicTexturedPolytriangle(scene, {}, kCount, strip.data(), &white, uvs.data(), scene.NextDepth(), &props);
        HQBasicGouraudPolyline(scene, {}, kCount, gradientLine.data(), colors.data(), scene.NextDepth());
        HQBasicPolyline(scene, Colored(kRed), kCount, line.data(), scene.NextDepth());
        ExpectPicture();
    };
    draw();
    // From here on full buffers go through the handle; the first run had none, and both must give
    // the same picture.
    const FlushingHandle handle(scene);
    draw();
    EXPECT_GT(handle.calls, 0);
}

TEST_P(BasicTest, AHandleThatDrawsNothingStillLeavesRoom) {
    FlushingHandle handle(scene);
    handle.lost = true;
    const std::vector<ZT_Point> dots(HQBasicPrimRenderer::kMaxVertices + 5);
    HQBasicDots(scene, {}, dots.data(), dots.size(), nullptr, true, 0);
    // The handle left the full load undrawn, yet only the five dots after it remain. Room is thus
    // made whether or not the handle flushes, at the price of the dots that were waiting.
    EXPECT_EQ(renderer.vertices.Size(), 5u);
}

TEST_P(BasicTest, PrimitivesDoNotAllocate) {
    const ZT_Rendition rendition = Colored(kRed);
    const auto strip = Box(1, 1, 3, 3);
    const ZT_RGB32 colors[4] = {};
    const auto draw = [&] {
        HQBasicPolyline(scene, rendition, 4, strip.data(), scene.NextDepth());
        HQBasicDots(scene, rendition, strip.data(), 4, colors, false, scene.NextDepth());
        HQBasicGouraudPolytriangle(scene, rendition, 4, strip.data(), colors, scene.NextDepth());
    };
    // The first round and its flush let buffers grow to their working size before counting starts;
    // the points and the rendition are also made beforehand.
    draw();
    scene.Flush();

    const Host::AllocationCounter allocations;
    for (int i = 0; i < 1000; ++i)
        draw();
    EXPECT_EQ(allocations.Count(), 0u);
}

// A thin line through pixel centres covers the pixel of each of its points and those between, each once, whichever way
// it runs: the rasteriser takes a segment's first pixel and leaves out the one at its end, which the next segment or
// the line's end dot takes. A line with a colour at each point has no end dot. A line that runs up or to the left is
// where a rasteriser that draws lines as rectangles differs.
TEST_P(BasicTest, ThinLinesCoverTheSamePixelsWhicheverWayTheyRun) {
    // Half transparent, so a pixel drawn twice gives itself away: once over black leaves red at
    // 0x80, twice would bring it to about 0xC0.
    constexpr uint32_t kTranslucent = 0x80FF0000;
    constexpr uint32_t kOnce = 0xFF800000;
    const ZT_RGB32 shades[] = {Rgb(kTranslucent), Rgb(kTranslucent), Rgb(kTranslucent)};
    const int directions[][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    for (const auto& [dx, dy] : directions) {
        for (const auto& [length, start] : {std::pair{1, ZT_Point{30, 24}}, {2, {30, 24}}, {7, {31, 23}}}) {
            const ZT_Point end{start.x + dx * length, start.y + dy * length};
            // The polyline turns a right angle at the segment's end and runs as far again.
            const ZT_Point turn{end.x - dy * length, end.y + dx * length};
            for (const bool shaded : {false, true}) {
                for (const std::vector<ZT_Point>& line : {std::vector{start, end}, std::vector{start, end, turn}}) {
                    expected = Picture(kWidth, kHeight, kBlack);
                    for (size_t k = 1; k < line.size(); ++k) {
                        const bool last = k + 1 == line.size();
                        // Each segment gives its first pixel and those up to its end, and only an
                        // unshaded line adds the final one. Two segments of 7 thus cover 15
                        // pixels, or 14 when shaded.
                        for (int step = 0; step < length + (last && !shaded ? 1 : 0); ++step) {
                            const long x = std::lround(line[k - 1].x + (line[k].x - line[k - 1].x) * step / length);
                            const long y = std::lround(line[k - 1].y + (line[k].y - line[k - 1].y) * step / length);
                            Paint(expected, x, y, x, y, kOnce);
                        }
                    }
                    scene.Clear();
                    const int count = static_cast<int>(line.size());
                    if (shaded)
                        HQBasicGouraudPolyline(scene, {}, count, line.data(), shades, scene.NextDepth());
                    else
                        HQBasicPolyline(scene, Colored(kTranslucent), count, line.data(), scene.NextDepth());
                    EXPECT_EQ(CountDifferences(scene.Read(), expected, 1), 0)
                        << (shaded ? "a shaded" : "a") << " line of " << count << " points from (" << start.x << ", "
                        << start.y << ") running (" << dx << ", " << dy << ") for " << length << " pixels";
                }
            }
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
