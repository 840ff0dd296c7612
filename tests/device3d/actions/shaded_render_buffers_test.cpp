// Render buffers of lines that ask for shading, drawn through the host's render-buffer option: each one-colour buffer
// in its own colour under the pen's alpha, and a buffer of colour words in those, however many share the frame.
#include <zarvo/geometry3d.h>

#include <format>
#include <vector>

#include "actions_3d_fixture.h"
#include "support/render_buffer_vertices.h"

namespace Brivant::Graphics::Testing {
namespace {

constexpr uint32_t kWindow = 0xFF202020;

using ShadedRenderBuffers = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(ShadedRenderBuffers);

// Four horizontal lines from x 10 to 50, host y 10, 18, 26 and 34: three of one colour each (the first under a pen of
// half alpha, so blended once over the window), the last in its vertices' colour words. One material draws the three
// one-colour buffers, so each must take its own colour and alpha, in and out of the per-pixel lists, at its first
// draw and from its copy at the second.
TEST_P(ShadedRenderBuffers, TakeTheirOwnColourAndThePensAlphaFrameAfterFrame) {
    struct Line {
        uint32_t color;     ///< The buffer's constant colour, or that of its colour words.
        uint32_t penAlpha;  ///< Of the rendition's colour.
        bool colorWords;
    };
    constexpr Line kLines[] = {
        {0xFFFF0000, 0x80, false}, {0xFF00FF00, 0xFF, false}, {0xFF0000FF, 0xFF, false}, {0xFFFFFF00, 0xFF, true}};
    std::vector<ZT_RenderBuffer> buffers;
    for (size_t i = 0; i < std::size(kLines); ++i) {
        const float y = 10.0f + 8.0f * float(i);
        const uint32_t flags = kLines[i].colorWords ? ZT_Render_Buffer_Flag::Color : 0;
        buffers.emplace_back(new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Lines, flags,
                                                      RenderBufferVertices(flags, {{10, y}, {50, y}}, kLines[i].color),
                                                      std::vector<uint32_t>{0, 1}));
        if (!kLines[i].colorWords)
            buffers.back().Detach().set_color(ZT_RGB32::from_argb(kLines[i].color), true);
        buffers.back().Detach().set_shading(true);
    }
    for (const Level level : {Level::Advanced, Level::Fallback}) {
        for (const bool lists : {false, true}) {
            View3D& view = OpenAt(level, /*quibMode=*/true);
            if (lists)
                TurnOnLists(view);
            for (int draw = 0; draw < 2; ++draw) {
                SCOPED_TRACE(std::format("{}{}, draw {}", NameOf(level), lists ? " with lists" : "", draw + 1));
                view.Begin(kWindow);
                for (size_t i = 0; i < std::size(kLines); ++i) {
                    ZT_Rendition rendition = view.FrontCamera(kWindow, kLines[i].penAlpha << 24 | 0x806040);
                    rendition.set_transparency(kLines[i].penAlpha != 0xFF);
                    EXPECT_TRUE(view.Get(Options::DrawRenderBuffer)(&view.Device(), rendition, buffers[i]));
                }
                view.EndAndShow();
                const Picture picture = view.Read();
                KeepPicture(picture.Enlarged(4), std::format("{} {} {}", NameOf(level), lists, draw));
                for (size_t i = 0; i < std::size(kLines); ++i) {
                    // Host y upwards.
                    const uint32_t seen = picture.At(30, 47 - (10 + 8 * int(i)));
                    const uint32_t expected =
                        BlendOver(kLines[i].penAlpha << 24 | (kLines[i].color & 0xFFFFFF), kWindow);
                    EXPECT_LE(ChannelDistance(seen, expected), 2) << std::format("line {}: {:08X}", i, seen);
                }
            }
            Close(view);
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
