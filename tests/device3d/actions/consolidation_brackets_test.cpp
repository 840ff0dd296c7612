// Small strips between the consolidation brackets, as a host's calls meet them: brackets left unbalanced, a window
// resized between pictures, and every level inside and outside long-term data. Each picture is the one drawn without
// the brackets.
#include <zarvo/geometry3d.h>

#include <format>
#include <functional>
#include <vector>

#include "actions_3d_fixture.h"
#include "support/render_buffer_vertices.h"

namespace Brivant::Graphics::Testing {
namespace {

constexpr uint32_t kWindow = 0xFF202020;

/// Two triangles of side 10 from (x, y), one strip that ends the list.
ZT_Tristrip SmallStrip(float x, float y) {
    const std::vector<ZT_Point> points = {{x, y, 0}, {x + 10, y, 0}, {x, y + 10, 0}, {x + 10, y + 10, 0}};
    ZT_Tristrip strip(points);
    strip.Detach().set_connectivity(std::vector<int32_t>{0, 1, 2, 0, ~3, ~1});
    return strip;
}

/// One triangle with normals in colour words of `color`, drawn whichever way it winds.
ZT_RenderBuffer TriangleBuffer(float x, uint32_t color) {
    const uint32_t flags = ZT_Render_Buffer_Flag::Color | ZT_Render_Buffer_Flag::Normal;
    ZT_RenderBuffer buffer(new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Triangles, flags,
                                                    RenderBufferVertices(flags, {{x, 5}, {x + 16, 5}, {x, 21}}, color),
                                                    std::vector<uint32_t>{0, 1, 2}));
    buffer.Detach().set_no_culling(true);
    return buffer;
}

/// A strip's colour by its place: three renditions that cannot share a batch.
uint32_t ColorOf(int i) {
    return 0xFF000000 | (0xC0u << (8 * (i % 3)));
}

class ConsolidationBrackets : public Actions3DTest {
protected:
    template <class Option>
    static void Command(View3D& view, const Option& command) {
        (*command.In(view->current_options()))(&view.Device());
    }

    /// A small strip at (x, y) in `color`, under the front camera.
    static void DrawStrip(View3D& view, float x, float y, uint32_t color) {
        const ZT_Tristrip strip = SmallStrip(x, y);
        view->draw(ZT_Actions::Tristrip3D, view.FrontCamera(kWindow, color), strip);
    }

    /// What `draw` draws, between the brackets when `consolidate`.
    static void Bracketed(View3D& view, bool consolidate, const std::function<void()>& draw) {
        if (consolidate)
            Command(view, Options::BeginConsolidation);
        draw();
        if (consolidate)
            Command(view, Options::EndConsolidation);
    }

    /// One picture of `buffers` and four strips beside each other, the strips between the brackets when `consolidate`.
    static Picture DrawScene(View3D& view, const std::vector<ZT_RenderBuffer>& buffers, bool consolidate) {
        view.Begin(kWindow);
        Bracketed(view, consolidate, [&] {
            for (const ZT_RenderBuffer& buffer : buffers)
                EXPECT_TRUE(
                    view.Get(Options::DrawRenderBuffer)(&view.Device(), view.FrontCamera(kWindow, 0xFF806040), buffer));
            for (int i = 0; i < 4; ++i)
                DrawStrip(view, 5 + 12.0f * i, 28, ColorOf(i));
        });
        view.EndAndShow();
        return view.Read();
    }
};
INSTANTIATE_ON_EVERY_SETUP(ConsolidationBrackets);

TEST_P(ConsolidationBrackets, UnbalancedBracketsLeaveEveryStripDrawn) {
    View3D& view = OpenAt(Level::Advanced);
    const Picture plain = DrawScene(view, {}, false);
    // Strips 0 and 3 take the first colour, 10 by 10 pixels each.
    EXPECT_EQ(plain.Count(ColorOf(0)), 2 * 100);
    // An end without a beginning, a resume without a suspension (its suspension comes after), two beginnings.
    Command(view, Options::EndConsolidation);
    Command(view, Options::ResumeConsolidation);
    Command(view, Options::SuspendConsolidation);
    Command(view, Options::BeginConsolidation);
    Command(view, Options::BeginConsolidation);
    EXPECT_TRUE(DrawScene(view, {}, false) == plain);
    Command(view, Options::FlushConsolidation);
    Command(view, Options::SuspendConsolidation);
    EXPECT_TRUE(DrawScene(view, {}, false) == plain);
    Command(view, Options::ResumeConsolidation);
    Command(view, Options::ResumeConsolidation);
    EXPECT_TRUE(DrawScene(view, {}, false) == plain);
    // The view is closed with a strip held and its picture unfinished.
    view.Begin(kWindow);
    DrawStrip(view, 5, 5, ColorOf(0));
    Close(view);
}

TEST_P(ConsolidationBrackets, AfterAResizeBuffersAndBatchesDrawAsInAViewMadeAtThatSize) {
    const std::vector<ZT_RenderBuffer> buffers = {TriangleBuffer(4, 0xFFFF0000), TriangleBuffer(30, 0xFF00FF00)};
    for (const bool consolidate : {false, true}) {
        SCOPED_TRACE(consolidate ? "consolidated" : "one by one");
        View3D& resized = OpenAt(Level::Advanced);
        DrawScene(resized, buffers, consolidate);
        resized.SetSize(96, 72);
        const Picture larger = DrawScene(resized, buffers, consolidate);
        resized.SetSize(40, 30);
        const Picture smaller = DrawScene(resized, buffers, consolidate);
        Close(resized);

        View3D& made = OpenAt(Level::Advanced);
        made.SetSize(96, 72);
        EXPECT_TRUE(larger == DrawScene(made, buffers, consolidate));
        EXPECT_GT(larger.Count(0xFF00FF00), 0);
        made.SetSize(40, 30);
        EXPECT_TRUE(smaller == DrawScene(made, buffers, consolidate));
        Close(made);
    }
}

// Opaque strips of three renditions and a translucent one over two of them, then more opaque strips: at every level,
// inside and outside long-term data, with and without the per-pixel lists.
TEST_P(ConsolidationBrackets, StripsUnderAndAfterATranslucentOneDrawAsOneByOneAtEveryLevel) {
    for (const Level level : {Level::Basic, Level::Medium, Level::Advanced, Level::Fallback})
        for (const bool lists : {false, true})
            for (const bool longTerm : {false, true}) {
                SCOPED_TRACE(std::format("level {}, lists {}, long-term {}", static_cast<int>(level), lists, longTerm));
                View3D& view = OpenAt(level);
                if (lists)
                    TurnOnLists(view);
                std::vector<Picture> pictures;
                for (const bool consolidate : {false, true}) {
                    view.Begin(kWindow);
                    view.InLongTermDataIf(longTerm, [&] {
                        Bracketed(view, consolidate, [&] {
                            for (int i = 0; i < 9; ++i)
                                DrawStrip(view, 2 + 11.0f * (i % 5), 2 + 12.0f * (i / 5), ColorOf(i));
                            DrawStrip(view, 10, 6, 0x80FFFFFF);
                            for (int i = 0; i < 3; ++i)
                                DrawStrip(view, 2 + 11.0f * i, 33, ColorOf(i));
                        });
                    });
                    view.EndAndShow();
                    pictures.push_back(view.Read());
                }
                EXPECT_TRUE(pictures[0] == pictures[1]);
                EXPECT_GT(pictures[0].Count(ColorOf(0)), 0);
                Close(view);
            }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
