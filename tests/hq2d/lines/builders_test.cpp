/*
 * Checks which primitives the builders announce to the scene, and to which renderer families they
 * write, without looking at a picture. A test draws through LineCanvas or calls a builder
 * directly, then compares the scene's announced kinds and the renderers' pending mask with a list.
 * Both pile up until Take collects and empties them, so the order of calls within a test matters.
 * The last test counts allocations instead.
 */
#include <gmock/gmock.h>

#include <utility>

#include "host/allocation_counter.h"
#include "line_canvas.h"

namespace Brivant::Graphics::Testing {
namespace {

using namespace HQ2D;
using Kinds = std::vector<HQPrimitiveKind>;
using enum HQPrimitiveKind;

class BuilderTest : public ::testing::TestWithParam<Api> {
protected:
    /// What has been announced, and which families written, since the last call.
    std::pair<Kinds, RendererMask> Take() {
        // Read before the flush, which writes the pending streams out. The announced kinds are
        // cleared by hand, so that the next call starts from nothing.
        const RendererMask pending = scene.Renderers().Pending();
        scene.Flush();
        Kinds kinds = scene.announced;
        scene.announced.clear();
        return {kinds, pending};
    }

    LineCanvas canvas{GetParam()};
    // Refers into `canvas`, which is therefore declared first.
    HQScene& scene = canvas.scene;
};
INSTANTIATE_ON_EVERY_API(BuilderTest);

TEST_P(BuilderTest, PolylinesTakeThePathOfTheirKind) {
    const Path dot{{5, 5}, {5, 5}}, segment{{5, 5}, {30, 5}}, corner{{5, 5}, {15, 5}, {15, 15}};
    const ZT_Line_Type dashes(ZT_Line_Type_Pattern({4, -4})), dots(ZT_Line_Type_Pattern({0, -15}));
    const ZT_Line_Type unknown(ZT_Line_Type_Pattern({4, -4}, ZT_End_Mode::Solid, ZT_Pattern_Class::Other));
    // The cases hold references to the paths above, which have to outlive the loop. An empty kinds
    // list with a family set means that something was written but not announced.
    const struct {
        const char* name;
        ZT_Rendition pen;
        const Path& points;
        Kinds kinds;
        RendererMask families;
    } cases[] = {
        {"wide dot", Pen(3), dot, {}, RendererBit::Point},
        {"thin segment", Pen(0), segment, {LineSegment}, RendererBit::Polyline},
        {"wide segment", Pen(3), segment, {WidePolyline}, RendererBit::Polyline},
        {"highlighted", WithGlow(Pen(), 0xFF0000FF, 0, 1), segment, {GlowPolyline}, RendererBit::Polyline},
        {"highlighted dashes",
         WithGlow(WithLineTypes(Pen(), {dashes}), 0xFF0000FF, 0, 1),
         segment,
         {GlowLineTypedPolyline},
         RendererBit::Polyline},
        {"highlighted hatch",
         WithGlow(WithLineTypes(Pen(), {ZT_Line_Type(HatchPattern({4, -4}))}), 0xFF0000FF, 0, 1),
         segment,
         {GlowHatchline},
         RendererBit::HatchLine},
        {"thin polyline", Pen(), corner, {ThinPolyline}, RendererBit::Polyline},
        {"dashed segment", WithLineTypes(Pen(), {dashes}), segment, {LineTypedPolyline}, RendererBit::Polyline},
        {"split",
         WithLineTypes(Pen(), {dashes}),
         corner,
         {LineSegment, ThinPolyline, LineSegment},
         RendererBit::Polyline},
        {"thin dots", WithLineTypes(Pen(), {dots}), corner, {}, RendererBit::Point},
        {"wide dots", WithLineTypes(Pen(2), {dots}), corner, {WidePolyline, WidePolyline}, RendererBit::Polyline},
        {"hatch",
         WithLineTypes(Pen(), {ZT_Line_Type(HatchPattern({4, -4}))}),
         segment,
         {Hatchline},
         RendererBit::HatchLine},
        {"unknown class", WithLineTypes(Pen(), {unknown}), segment, {}, {}},
        {"no pattern", WithLineTypes(Pen(), {ZT_Line_Type::None}), segment, {}, {}},
    };
    // Worked case "split": the corner is 20 pixels long, and dashes of 4 with gaps of 4 give
    // pieces at 0 to 4, 8 to 12 and 16 to 20. The bend is at 10, so the middle piece has three
    // points and becomes a ThinPolyline between two segments. The dots of "wide dots" lie at 0 and
    // 15 on the same path, hence two wide lines.
    for (const auto& c : cases) {
        canvas.Draw(c.pen, c.points);
        EXPECT_EQ(Take(), std::pair(c.kinds, c.families)) << c.name;
    }
}

TEST_P(BuilderTest, OnlyTrianglesThatMayBlendAreAnnounced) {
    const ZT_Point strip[] = {{0, 0}, {0, 9}, {9, 0}, {9, 9}, {18, 0}};
    const ZT_Parameter uvs[5];
    const ZT_RGB32 opaque[5];
    // Only the third vertex differs, so a check of the first colour alone would miss it.
    const ZT_RGB32 lastFaint[] = {{}, {}, {.a = 9}};
    const ZT_Rendition pen = Pen(), faintPen = Pen(1, {}, {}, 0x80000000);

    const auto flat = [&](const ZT_Rendition& with, int count) {
        HQBuildPolytriangle(scene, with, count, strip, 0.5f);
    };
    const auto gouraud = [&](const ZT_RGB32* colors, int count) {
        HQBuildGouraudPolytriangle(scene, pen, count, strip, colors, 0.5f);
    };
    const auto colorized = [&](const ZT_RGB32* colors, bool single) {
        HQBuildColorizedPolytriangle(scene, pen, 3, strip, colors, single, 0.5f);
    };
    const auto textured = [&](int count) {
        HQBuildTexturedPolytriangle(scene, pen, count, strip, opaque, uvs, 0.5f, {});
    };
    // Seven strips, with three vertices or more each. Take at the end empties the lists, so that
    // this can run again with other scene settings.
    const auto drawAll = [&] {
        flat(pen, 4);
        flat(faintPen, 3);
        gouraud(opaque, 4);
        gouraud(opaque, 5);
        colorized(lastFaint, false);
        colorized(lastFaint, true);
        textured(4);
        return Take().first;
    };

    // The opaque flat strip is absent. So is the colorized one with `single` set, where the faint
    // third colour plays no part.
    EXPECT_EQ(drawAll(), (Kinds{Triangle, GouraudStrip, GouraudTriangle, TexturedStrip}));

    // A highlight draws every strip flat in its colour, in the glow passes, and announces it as the glowing flat strip.
    scene.highlighting = true;
    EXPECT_EQ(drawAll(), (Kinds{GlowTriangleStrip, GlowTriangle, GlowTriangleStrip, GlowTriangleStrip, GlowTriangle,
                                GlowTriangle, GlowTriangleStrip}));
    scene.highlighting = false;

    // Fewer than three vertices make no triangle; zero and negative counts have to be harmless as
    // well.
    flat(pen, 2);
    gouraud(opaque, 0);
    textured(-1);
    EXPECT_EQ(Take(), std::pair(Kinds{}, RendererMask{}));

    // In this mode opaque triangles are announced too, including the flat strip that was left out
    // above. The streams are reset at the end instead of being flushed through Take.
    scene.renderMode = RenderMode(RenderMode::kPerPixelTransparency);
    flat(pen, 4);
    gouraud(opaque, 4);
    colorized(opaque, true);
    EXPECT_EQ(scene.announced, (Kinds{TriangleStrip, GouraudStrip, Triangle}));
    scene.Renderers().ResetStreams(kAllRenderers);
}

TEST_P(BuilderTest, NoPrimitiveAllocates) {
    // The long path has 65 equal points, so its 64 segments have no length. The last pen below
    // gives each of them its own line type.
    const Path segment{{5, 5}, {30, 9}}, longest(65, ZT_Point{7, 7});
    const ZT_Line_Type dashes(ZT_Line_Type_Pattern({4, -4})), hatch(HatchPattern({4, -4}));
    const std::pair<ZT_Rendition, const Path&> lines[] = {
        {Pen(), segment},
        {Pen(), longest},
        {Pen(5), longest},
        {WithGlow(Pen(), 0xFF0000FF, 0, 1), segment},
        {WithLineTypes(Pen(3), {hatch}), segment},
        {WithLineTypes(Pen(), std::vector(64, dashes)), longest},
    };
    const ZT_RGB32 colors[2];
    const auto drawAll = [&] {
        for (const auto& [pen, points] : lines)
            canvas.Draw(pen, points);
        HQBuildGradientPolyline(scene, lines[0].first, 2, segment.data(), colors, scene.NextDepth());
        HQBuildEllipticalArc(scene, lines[5].first, segment[0], segment[1], 0, 1, 0, false, scene.NextDepth());
    };

    // The first round and its flush let buffers and caches grow to the size they need. Only the
    // twenty rounds after that are counted, and the pens and paths already exist by then.
    drawAll();
    scene.Flush();
    const Host::AllocationCounter allocations;
    for (int i = 0; i < 20; ++i)
        drawAll();
    EXPECT_EQ(allocations.Count(), 0u);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
