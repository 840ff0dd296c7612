// The triangle renderer, from its submitters to pixels.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "host/allocation_counter.h"
#include "hq2d/renderers/triangle_renderer.h"
#include "hq2d/submit.h"
#include "support/colors.h"
#include "support/filled_shapes.h"
#include "support/hq2d_scene.h"
#include "support/transparency_sections.h"

namespace Brivant::Graphics::Testing {
namespace {

using namespace HQ2D;
using Host::ColorDistance;
using ::testing::ElementsAre;

// The grid in SubmitEveryKind sets this size: eight columns 12 apart from x = 2 end at pixel 95,
// and twelve rows 14 apart from y = 2 end at pixel 166. A further fill, point type or pass needs a
// larger target.
constexpr int kWidth = 100;
constexpr int kHeight = 170;

/// Logical coordinates are pixel edges plus this, which a float still holds exactly.
constexpr int kLogicalOrigin = -5'000'000;

// Image coordinates in the strip order bottom left, top left, bottom right, top right, the order
// in which SubmitBox lists its corners. The second coordinate rises upwards, so 1 is the edge of
// the first uploaded row.
constexpr std::array<ZT_Parameter, 4> kWholeImage = {{{0, 0}, {0, 1}, {1, 0}, {1, 1}}};

// The test of two opaque primitives casts numbers to these two enums, so Flat and Gouraud must
// keep the values 0 and 1, and so must List and Strip.
enum class Fill { Flat, Gouraud, Textured, Highlighted };
enum class Topology { List, Strip };

class TriangleTest : public ::testing::TestWithParam<Api> {
protected:
    // The single white texel leaves a textured primitive's colour as it is, so tests without an
    // image of their own can expect the same colour from textured boxes as from flat ones.
    TriangleTest() {
        scene.MapLogical({kLogicalOrigin, kLogicalOrigin + kWidth, kLogicalOrigin, kLogicalOrigin + kHeight},
                         {0, kWidth, 0, kHeight});
        UploadImage(std::array{kWhite}, 1);
    }

    // Each call takes a new depth, and a style taken later lies in front of one taken earlier. A
    // test that wants something behind what is already drawn takes its style first and submits
    // with it last.
    HQTriangleStyle NextStyle(bool opaque = true, bool logical = false) {
        return {.key = HQDrawKey::Of(scene.NextDepth(), logical), .opaque = opaque};
    }

    /// Top row first.
    void UploadImage(std::span<const uint32_t> pixels, uint32_t width) {
        const uint32_t height = pixels.size() / width;
        HQImageSize size;
        // What is already submitted goes out before the image changes, so that it is not drawn
        // with the new one.
        scene.Flush();
        ASSERT_TRUE(renderer.UploadImage(pixels.data(), width, height, width * 4, size, nullptr, scene.Table()));
        // The texture may be larger than the image, so coordinates from 0 to 1 are scaled to the
        // part that the image fills. Three columns in a texture four wide would give 0.75.
        props.uvScale = {float(width) / size.width, float(height) / size.height};
    }

    /// Flat geometry takes `color`, Gouraud geometry `colors`, and textured geometry `color` and `uvs`.
    template <class T>
    void Submit(Fill fill, Topology topology, HostPoints<T> points, uint32_t color, const ZT_RGB32* colors,
                const ZT_Parameter* uvs, HQTriangleStyle style) {
        style.highlighted = fill == Fill::Highlighted;
        const int count = points.size();
        if (topology == Topology::Strip) {
            if (fill == Fill::Gouraud)
                HQSubmitPolyGouraudTriangle(set, points.data(), colors, count, style);
            else if (fill == Fill::Textured)
                HQSubmitPolyTexturedTriangle(set, points.data(), color, count, uvs, style, &props);
            else
                HQSubmitPolytriangle(set, count, points.data(), color, style);
            return;
        }
        // Every three neighbouring points become a triangle of their own: four points give 0, 1, 2
        // and 1, 2, 3, and fewer than three give none. Odd triangles are not reordered, so the
        // winding alternates as it does in a strip. All of them share one style and so one depth.
        for (int i = 0; i + 2 < count; ++i) {
            if (fill == Fill::Gouraud)
                HQSubmitSingleGouraudTriangle(set, &points[i], colors + i, style);
            else if (fill == Fill::Textured)
                HQSubmitSingleTexturedTriangle(set, &points[i], color, uvs + i, style, &props);
            else
                HQSubmitSingleTriangle(set, &points[i], color, style);
        }
    }

    /// A box of one colour from whole-numbered corners. In pixel coordinates those are pixel centres, of which the left
    /// and the top edge own theirs.
    template <class T>
    void SubmitBox(Fill fill, Topology topology, PixelRange box, uint32_t color, HQTriangleStyle style) {
        const bool logical = style.key.HasIntegerCoordinates();
        // In pixel coordinates the box {2, 2, 11, 12} runs from 2 to 12 across and from 1 to 12
        // up: centres on the left and top edges are drawn, those on the right and bottom edges are
        // not. In logical coordinates it runs from 2 to 12 and from 2 to 13, each plus the origin.
        const T left = T(box.x0 + (logical ? kLogicalOrigin : 0));
        const T bottom = T(box.y0 + (logical ? kLogicalOrigin : -1));
        const T right = left + T(box.x1 - box.x0 + 1);
        const T top = bottom + T(box.y1 - box.y0 + 1);
        const HostPoint<T> corners[] = {{left, bottom}, {left, top}, {right, bottom}, {right, top}};
        std::array<ZT_RGB32, 4> colors;
        colors.fill(ZT_RGB32::from_argb(color));
        std::array<ZT_Parameter, 4> middleOfImage;
        middleOfImage.fill({0.5f, 0.5f});
        Submit<T>(fill, topology, corners, color, colors.data(), middleOfImage.data(), style);
        if (fill == Fill::Textured)
            scene.Flush();  // A batch has one textured colour.
    }

    /// A grid of boxes: a column for each fill and topology, a row for each point type, coordinate kind and pass.
    Picture SubmitEveryKind(uint32_t background) {
        Picture expected(kWidth, kHeight, background);
        int y = 2;
        // The argument only names the point type; its value is not used. Three types, two
        // coordinate kinds and two passes make the twelve rows.
        const auto submitRows = [&]<class T>(T) {
            for (const bool logical : {false, true}) {
                for (const bool opaque : {true, false}) {
                    int x = 2;
                    for (const Fill fill : {Fill::Flat, Fill::Gouraud, Fill::Textured, Fill::Highlighted}) {
                        for (const Topology topology : {Topology::List, Topology::Strip}) {
                            const PixelRange box{x, y, x + 9, y + 10};
                            // At x = 14 and y = 16 this is 0xFF1C1080. No two boxes share a
                            // colour, so one drawn in another's place shows up. Red reaches 172
                            // and green 156, both within a byte, and the full alpha lets the
                            // transparent pass give the same picture as the opaque one.
                            const uint32_t color = 0xFF000080 | x * 2 << 16 | y << 8;
                            SubmitBox<T>(fill, topology, box, color, NextStyle(opaque, logical));
                            Paint(expected, box, color);
                            x += 12;
                        }
                    }
                    y += 14;
                }
            }
        };
        submitRows(int{});
        submitRows(float{});
        submitRows(double{});
        return expected;
    }

    // Members are initialised in the order of declaration: the set comes from the scene and the
    // renderer from the set, so the scene must stay first.
    HQScene scene{GetParam(), kWidth, kHeight};
    HQRendererSet& set = scene.Renderers();
    HQTriangleRenderer& renderer = *set.Find<HQTriangleRenderer>();
    HQTexturedProps props;
};
INSTANTIATE_ON_EVERY_API(TriangleTest);

/// Two bars that cross, and between them cut through every row and column of the grid.
constexpr PixelRange kCross[] = {{0, 63, kWidth - 1, 105}, {30, 0, 55, kHeight - 1}};

// The bars overlap in the middle, so the clip region covers those pixels twice. They must still
// count as inside: a region that cancelled out where its triangles overlap would fail the
// comparison.
std::vector<ZT_Point> CrossTriangles() {
    std::vector<ZT_Point> corners;
    for (const PixelRange bar : kCross) {
        for (const ZT_Point& corner : TrianglesAround(bar))
            corners.push_back(corner);
    }
    return corners;
}

// Pixels outside the ranges keep the background. Where ranges overlap, a pixel is painted again
// with the same colour, so their order does not matter.
Picture Masked(const Picture& picture, std::span<const PixelRange> visible, uint32_t background) {
    Picture masked(kWidth, kHeight, background);
    for (const PixelRange range : visible) {
        for (int y = range.y0; y <= range.y1; ++y) {
            for (int x = range.x0; x <= range.x1; ++x)
                Paint(masked, {x, y, x, y}, picture.AtDevice(x, y));
        }
    }
    return masked;
}

TEST_P(TriangleTest, DrawsEveryKindUnclippedScissoredAndUnderAConcaveClip) {
    const Picture expected = SubmitEveryKind(kBlack);
    EXPECT_EQ(CountDifferences(scene.Read(), expected), 0);

    scene.Clear();
    scene.SetScissor({7, 10, 90, 150});
    SubmitEveryKind(kBlack);
    // The scissor counts rows from the top and leaves out its right and bottom edges, while the
    // picture counts from the bottom. Rows 10 to 149 from the top are therefore y = 159 down to
    // 20, and the columns are 7 to 89.
    constexpr PixelRange kScissored[] = {{7, kHeight - 150, 89, kHeight - 11}};
    EXPECT_EQ(CountDifferences(scene.Read(), Masked(expected, kScissored, kBlack)), 0);

    scene.Clear();
    // The scissor is opened to the whole target again, so that the clip region alone decides what
    // is visible.
    scene.SetScissor({0, 0, kWidth, kHeight});
    scene.SetClipRegion(CrossTriangles());
    scene.SetMode(RenderMode(RenderMode::kClipped));
    SubmitEveryKind(kBlack);
    EXPECT_EQ(CountDifferences(scene.Read(), Masked(expected, kCross, kBlack)), 0);
}

TEST_P(TriangleTest, DrawsEveryKindInATransparencySection) {
    TransparencySections sections(scene);
    sections.Begin();
    const Picture expected = SubmitEveryKind(kWhite);
    EXPECT_EQ(CountDifferences(sections.End(), expected), 0);

    sections.Begin(RenderMode(RenderMode::kClipped));
    sections.SetClipRegion(CrossTriangles());
    // The second round takes new depths but the same places and colours, so the unclipped picture
    // above can be masked for the comparison.
    SubmitEveryKind(kWhite);
    EXPECT_EQ(CountDifferences(sections.End(), Masked(expected, kCross, kWhite)), 0);
}

TEST_P(TriangleTest, InterpolatesVertexColors) {
    // Red rises from left to right and green from bottom to top, over 50 pixels each.
    const auto corners = StripAround({10, 20, 59, 69});
    // The top right colour is the sum of its two neighbours, which makes red depend on x alone and
    // green on y alone. The result is then the same on both sides of the diagonal between the two
    // triangles.
    const ZT_RGB32 colors[] = {ZT_RGB32::from_argb(kBlack), ZT_RGB32::from_argb(kGreen), ZT_RGB32::from_argb(kRed),
                               ZT_RGB32::from_argb(kRed | kGreen)};
    Picture expected(kWidth, kHeight, kBlack);
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 50; ++x) {
            // A pixel is sampled at its centre, half a step in from the corner: step 0 gives 2.55,
            // rounded to 3, and step 49 gives 252.45, rounded to 252. The ends 0 and 255 are not
            // reached.
            const auto byte = [](int step) { return uint32_t((step + 0.5) / 50 * 255 + 0.5); };
            Paint(expected, {10 + x, 20 + y, 10 + x, 20 + y}, kBlack | byte(x) << 16 | byte(y) << 8);
        }
    }

    for (const Topology topology : {Topology::List, Topology::Strip}) {
        scene.Clear();
        Submit<float>(Fill::Gouraud, topology, corners, 0, colors, nullptr, NextStyle());
        EXPECT_EQ(CountDifferences(scene.Read(), expected, 1), 0);
    }
}

TEST_P(TriangleTest, SamplesTheImageUprightWithItsByteOrderAndAlpha) {
    // Three columns, so that the texture is padded. The bottom right texel is half transparent.
    UploadImage(std::array{kRed, kGreen, kBlue, kWhite, 0xFF204060u, 0x80FFFFFFu}, 3);

    struct Case {
        bool rgbOrder;
        bool alphaEnabled;
        uint32_t color;
        std::array<uint32_t, 6> texels;
    };
    // The first case ignores the texel's alpha, so the last texel is plain white. The second swaps
    // red and blue and blends that texel over black, 255 x 128 / 255 = 128. The third multiplies
    // by a half transparent magenta: green vanishes and the rest is halved, 0x20 to 0x10 and 0x60
    // to 0x30.
    constexpr Case kCases[] = {
        {false, false, kWhite, {kRed, kGreen, kBlue, kWhite, 0xFF204060, kWhite}},
        {true, true, kWhite, {kBlue, kGreen, kRed, kWhite, 0xFF604020, 0xFF808080}},
        {false, false, 0x80FF00FF, {0xFF800000, kBlack, 0xFF000080, 0xFF800080, 0xFF100030, 0xFF800080}},
    };
    for (const Case& test : kCases) {
        Picture expected(kWidth, kHeight, kBlack);
        for (int i = 0; i < 6; ++i) {
            const int x = 10 + i % 3 * 10;
            // The image is given top row first and y rises upwards, so texels 0 to 2 lie at y = 30
            // and texels 3 to 5 at y = 20.
            const int y = 30 - i / 3 * 10;
            Paint(expected, {x, y, x + 9, y + 9}, test.texels[i]);
        }
        props.rgbOrder = test.rgbOrder;
        props.alphaEnabled = test.alphaEnabled;

        for (const Topology topology : {Topology::List, Topology::Strip}) {
            scene.Clear();
            Submit<float>(Fill::Textured, topology, StripAround({10, 20, 39, 39}), test.color, nullptr,
                          kWholeImage.data(), NextStyle());
            EXPECT_EQ(CountDifferences(scene.Read(), expected, 1), 0) << "case " << &test - kCases;
        }
    }
}

// The blue strip lies behind all three red boxes but is drawn after them, so it appears just where
// a box left no depth. Alpha 2 leaves none and blue shows through; alpha 3 leaves a red of 3 and
// keeps blue out, as alpha 0x80 does.
TEST_P(TriangleTest, BlendsByAlphaAndLeavesNoDepthWhereInvisible) {
    const HQTriangleStyle behind = NextStyle();
    SubmitBox<float>(Fill::Flat, Topology::Strip, {0, 0, 9, 9}, 0x80FF0000, NextStyle(false));
    SubmitBox<float>(Fill::Flat, Topology::List, {10, 0, 19, 9}, 0x02FF0000, NextStyle(false));
    SubmitBox<float>(Fill::Flat, Topology::List, {20, 0, 29, 9}, 0x03FF0000, NextStyle(false));
    // Without this flush the blue strip would share a batch with the boxes, and the test relies on
    // their depth being there before it.
    scene.Flush();
    SubmitBox<float>(Fill::Flat, Topology::Strip, {0, 0, 29, 9}, kBlue, behind);

    const Picture picture = scene.Read();
    EXPECT_LE(ColorDistance(picture.AtDevice(5, 5), 0xFF800000), 1);
    EXPECT_EQ(picture.AtDevice(15, 5), kBlue);
    EXPECT_LE(ColorDistance(picture.AtDevice(25, 5), 0xFF030000), 1);
}

TEST_P(TriangleTest, TheLaterOfTwoOpaquePrimitivesWinsWhicheverIsDrawnFirst) {
    const auto submit = [&](int kind, PixelRange box, uint32_t color) {
        const HQTriangleStyle style = NextStyle();
        // Kinds 0 to 3 are flat list, flat strip, Gouraud list and Gouraud strip; kind 4 is a
        // point, which comes from another renderer and must agree with the triangles on depth.
        if (kind < 4) {
            SubmitBox<float>(Fill(kind / 2), Topology(kind % 2), box, color, style);
        } else {
            const HQPointStyle dot{.key = style.key, .opaque = true};
            HQSubmitSinglePoint(set, ZT_DCI_Point{box.x0, box.y0}, color, dot);
        }
    };
    Picture expected(kWidth, kHeight, kBlack);
    for (int first = 0; first < 5; ++first) {
        for (int second = 0; second < 5; ++second) {
            // Each of the 25 pairs has a pixel of its own with a gap around it: first 3 and second
            // 4 meet at (6, 8). Nothing is flushed between the two, so only the depth can put
            // green on top.
            const PixelRange pixel{2 * first, 2 * second, 2 * first, 2 * second};
            submit(first, pixel, kRed);
            submit(second, pixel, kGreen);
            Paint(expected, pixel, kGreen);
        }
    }
    EXPECT_EQ(CountDifferences(scene.Read(), expected), 0);
}

// The left half shows that depth is ignored: green is submitted behind the red that is already
// drawn and still covers it. The right half shows the order within a batch: green has the nearest
// depth and comes last, yet blue stays above it.
TEST_P(TriangleTest, HighlightsIgnoreDepthAndLieUnderTheirBatch) {
    const HQTriangleStyle behind = NextStyle();
    SubmitBox<float>(Fill::Flat, Topology::Strip, {0, 0, 19, 9}, kRed, NextStyle());
    scene.Flush();
    SubmitBox<float>(Fill::Flat, Topology::Strip, {10, 0, 19, 9}, kBlue, NextStyle());
    SubmitBox<float>(Fill::Highlighted, Topology::Strip, {0, 0, 9, 9}, kGreen, behind);
    SubmitBox<float>(Fill::Highlighted, Topology::List, {10, 0, 19, 9}, kGreen, NextStyle());

    const Picture picture = scene.Read();
    EXPECT_EQ(picture.AtDevice(5, 5), kGreen);
    EXPECT_EQ(picture.AtDevice(15, 5), kBlue);
}

TEST_P(TriangleTest, JoinsTheStripsOfABatchIntoOneDraw) {
    // The first point has fractions to tell the coordinate kinds apart: logical ones are stored as
    // integers cut towards zero, 1 and -2, and pixel ones as the bits of the float.
    const ZT_Point points[] = {{1.7f, -2.7f}, {0, 9}, {9, 0}, {9, 9}};
    HQSubmitPolytriangle(set, 4, points, kRed, NextStyle(true, true));
    HQSubmitPolytriangle(set, 1, points, kRed, NextStyle());
    HQSubmitPolytriangle(set, -1, points, kRed, NextStyle());
    HQSubmitPolytriangle(set, 3, points, kRed, NextStyle());
    for (int i = 0; i < 5; ++i)
        HQSubmitSingleTriangle(set, points, kRed, NextStyle());

    // Each strip repeats its first and last index, so that the triangles between two strips have
    // no area. The strips of 1 and -1 points leave neither indices nor a primitive number, so the
    // strip of three points starts at vertex 4 as primitive 1.
    EXPECT_THAT(renderer.Indices(HQTrianglePassKind::OpaqueStrip).Written(),
                ElementsAre(0, 0, 1, 2, 3, 3, 4, 4, 5, 6, 6));
    const std::span vertices = renderer.stripVertices.Written();
    EXPECT_EQ(vertices[0].position, (StoredPoint{1, uint32_t(-2)}));
    EXPECT_EQ(vertices[3].primitive, 0u);
    EXPECT_EQ(vertices[4].position, (StoredPoint{std::bit_cast<uint32_t>(1.7f), std::bit_cast<uint32_t>(-2.7f)}));
    EXPECT_EQ(vertices[4].primitive, 1u);

    scene.Flush();
    const auto counts = [&](Engine::GIName primInfo) {
        const auto& info = *scene.Table().Get<Engine::BGPrimInfo>(primInfo);
        return std::pair(info.vertexCount, info.instanceCount);
    };
    // Both strips go out as one instance of 6 + 5 indices, while single triangles become five
    // instances of three vertices. A pass that received nothing must have its counts at zero.
    EXPECT_EQ(counts("TriangleStripOpaquePass_PrimInfo"_name), std::pair(11u, 1u));
    EXPECT_EQ(counts("TriangleListOpaquePass_PrimInfo"_name), std::pair(3u, 5u));
    EXPECT_EQ(counts("TriangleListTransPass_PrimInfo"_name), std::pair(0u, 0u));
}

// One strip of 34,680 points covers the target with a quad for each pixel, so a triangle lost at a cut is a black
// pixel, and one drawn twice a brighter one. Each row has a colour of its own.
TEST_P(TriangleTest, LongPrimitivesLoseAndRepeatNothingAtTheCuts) {
    constexpr uint32_t kHalfWhite = 0x80FFFFFF;
    const auto rowColor = [](int y) { return uint32_t(0x80FF0000 | (y + 40) << 8); };

    std::vector<ZT_Point> points;
    std::vector<ZT_RGB32> colors;
    std::vector<ZT_Parameter> uvs;
    std::vector<uint32_t> image(kHeight);
    Picture rows(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        // The first and last points of a row are doubled, so the triangles that lead to the next
        // row have no area. A row has 1 + 2 x 101 + 1 = 204 points, and 170 rows make the 34,680.
        points.push_back({-0.5f, y - 0.5f});
        for (int x = 0; x <= kWidth; ++x) {
            points.push_back({x - 0.5f, y - 0.5f});
            points.push_back({x - 0.5f, y + 0.5f});
        }
        points.push_back(points.back());
        colors.resize(points.size(), ZT_RGB32::from_argb(rowColor(y)));
        uvs.resize(points.size(), {0.5f, (y + 0.5f) / kHeight});
        // The image starts with the top row, hence the reversed index. The coordinate (y + 0.5) /
        // kHeight then meets the centre of the texel of row y.
        image[kHeight - 1 - y] = rowColor(y);
        // Half alpha over black halves the colour: row 10 has a green of 50 and is expected at 25.
        Paint(rows, {0, y, kWidth - 1, y}, 0xFF800000 | (y + 40) / 2 << 8);
    }
    UploadImage(image, 1);

    for (const Fill fill : {Fill::Flat, Fill::Gouraud, Fill::Textured, Fill::Highlighted}) {
        const bool byRow = fill == Fill::Gouraud || fill == Fill::Textured;
        const Picture expected = byRow ? rows : Picture(kWidth, kHeight, 0xFF808080);
        for (const Topology topology : {Topology::List, Topology::Strip}) {
            scene.Clear();
            // The transparent pass is needed here: an opaque one would hide a triangle that is
            // drawn twice.
            Submit<float>(fill, topology, points, kHalfWhite, colors.data(), uvs.data(), NextStyle(false));
            EXPECT_EQ(CountDifferences(scene.Read(), expected, 1), 0) << int(fill) << ", " << int(topology);
        }
    }
}

TEST_P(TriangleTest, PrimitivesDoNotAllocate) {
    const auto submit = [&] {
        for (const Fill fill : {Fill::Flat, Fill::Gouraud, Fill::Textured, Fill::Highlighted}) {
            for (const Topology topology : {Topology::List, Topology::Strip}) {
                const std::array<ZT_RGB32, 4> colors{};
                Submit<float>(fill, topology, StripAround({0, 0, 9, 9}), kRed, colors.data(), kWholeImage.data(),
                              NextStyle());
            }
        }
    };
    // One round before the count takes care of whatever is allocated only on first use; the
    // hundred rounds after it must then manage with what is there.
    submit();
    // The device's start-up compiles finish on worker threads at their own pace; only the primitives' own work counts.
    scene.WaitForPipelineCompiles();
    const Host::AllocationCounter allocations;
    for (int i = 0; i < 100; ++i)
        submit();
    EXPECT_EQ(allocations.Count(), 0u);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
