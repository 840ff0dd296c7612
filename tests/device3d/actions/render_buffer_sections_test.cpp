// Render buffers of every kind, opaque and translucent, drawn in long-term data with and without the per-pixel lists:
// the picture is the one they make outside it, at their first draw and from their own copies at the second.
#include <zarvo/geometry3d.h>

#include <format>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "actions_3d_fixture.h"
#include "support/render_buffer_vertices.h"

namespace Brivant::Graphics::Testing {
namespace {

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kWindow = 0xFF202020;

/// Points in their colour words and in a constant colour by 16-bit indices, lines by 32-bit indices, an opaque
/// triangle in its colour words and one in the rendition's colour, and a half-translucent one over the latter's corner.
std::vector<ZT_RenderBuffer> EveryKind() {
    std::vector<ZT_RenderBuffer> buffers;
    const uint32_t c = ZT_Render_Buffer_Flag::Color;
    const uint32_t n = ZT_Render_Buffer_Flag::Normal;
    buffers.emplace_back(
        new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Points, c, RenderBufferVertices(c, {{10, 5}, {20, 5}}, kRed)));
    buffers.emplace_back(new ZT_RenderBuffer_Data(
        ZT_Render_Buffer_Kind::Points, 0, RenderBufferVertices(0, {{30, 5}, {40, 5}}, 0), std::vector<uint16_t>{0, 1}));
    buffers.back().Detach().set_color(ZT_RGB32::from_argb(0xFF00FF00), true);
    buffers.emplace_back(new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Lines, c,
                                                  RenderBufferVertices(c, {{10, 10}, {30, 10}, {50, 12}}, 0xFF00FFFF),
                                                  std::vector<uint32_t>{0, 1, 1, 2}));
    const auto triangle = [&](float x0) {
        return std::vector<std::pair<float, float>>{{x0, 20}, {x0 + 16, 20}, {x0, 36}};
    };
    buffers.emplace_back(new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Triangles, c | n,
                                                  RenderBufferVertices(c | n, triangle(4), 0xFFFF00FF),
                                                  std::vector<uint16_t>{0, 1, 2}));
    buffers.emplace_back(new ZT_RenderBuffer_Data(
        ZT_Render_Buffer_Kind::Triangles, n, RenderBufferVertices(n, triangle(24), 0), std::vector<uint32_t>{0, 1, 2}));
    // Translucent vertex colours over the second triangle's corner.
    buffers.emplace_back(new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Triangles, c | n,
                                                  RenderBufferVertices(c | n, triangle(30), 0x800000FF),
                                                  std::vector<uint32_t>{0, 1, 2}));
    for (ZT_RenderBuffer& buffer : buffers)
        buffer.Detach().set_no_culling(true);
    return buffers;
}

using RenderBufferSections = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(RenderBufferSections);

TEST_P(RenderBufferSections, AreDrawnInLongTermDataWithOrWithoutTheListsAsOutsideIt) {
    struct Mode {
        const char* what;
        bool lists;
        bool longTerm;
    };
    // The first picture outside long-term data is the one that every other must be.
    std::optional<Picture> plain;
    for (const Mode& mode : {Mode{"outside", false, false}, Mode{"long-term", false, true},
                             Mode{"long-term with lists", true, true}, Mode{"outside with lists", true, false}}) {
        SCOPED_TRACE(mode.what);
        View3D& view = OpenAt(Level::Advanced, /*quibMode=*/true);
        if (mode.lists) {
            TurnOnLists(view);
        }
        ZT_Rendition rendition = view.FrontCamera(kWindow, 0xFF806040);
        rendition.set_transparency(true);
        const std::vector<ZT_RenderBuffer> buffers = EveryKind();
        for (int draw = 0; draw < 2; ++draw) {
            view.Begin(kWindow);
            view.InLongTermDataIf(mode.longTerm, [&] {
                for (const ZT_RenderBuffer& buffer : buffers)
                    EXPECT_TRUE(view.Get(Options::DrawRenderBuffer)(&view.Device(), rendition, buffer));
            });
            view.EndAndShow();
            const Picture picture = view.Read();
            KeepPicture(picture.Enlarged(4), std::format("{} {}", mode.what, draw));
            if (!plain) {
                // Host y upwards.
                const auto at = [&](int x, int y) { return picture.At(x, 47 - y); };
                EXPECT_EQ(at(10, 5), kRed);
                EXPECT_EQ(at(30, 5), 0xFF00FF00u);
                EXPECT_EQ(at(20, 10), 0xFF00FFFFu);
                EXPECT_EQ(at(7, 23), 0xFFFF00FFu);
                EXPECT_EQ(at(26, 23), 0xFF806040u);
                EXPECT_EQ(at(25, 5), kWindow);
                // Half blue over the window, and over the opaque triangle's corner.
                EXPECT_EQ(at(40, 22) & 0xFFFFFF, 0x101090u);
                EXPECT_EQ(at(31, 22) & 0xFFFFFF, 0x4030A0u);
                plain = picture;
            } else
                EXPECT_TRUE(SamePicture(picture, *plain, 2)) << draw;
        }
        Close(view);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
