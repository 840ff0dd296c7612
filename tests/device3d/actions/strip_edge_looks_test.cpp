// The edges of a textured triangle strip through the loaded module, at every level and backing scale: bands in the
// pen's colour beside the texels, not taken from the texture that the strip's faces have just left current.
#include <zarvo/material.h>
#include <zarvo/texture.h>

#include <algorithm>
#include <array>
#include <format>
#include <string>
#include <vector>

#include "actions_3d_fixture.h"
#include "support/colors.h"
#include "support/four_texels.h"

namespace Brivant::Graphics::Testing {
namespace {

using StripEdgeLooks3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(StripEdgeLooks3D);

constexpr uint32_t kYellow = 0xFFFFFF00;

/// Device pixels from (x0, y0) to (x1, y1), inclusive, y upwards.
struct Box {
    int x0 = 1 << 30;
    int y0 = 1 << 30;
    int x1 = -1;
    int y1 = -1;
};

// The strip is a square 30 by 24 units on window pixels, textured by four texels, one a quarter; its edges, of weight
// 4, are bands two window pixels wide laid outside it. The faces must show their texels and nothing else, and the
// bands the pen's black, two window pixels deep on every side, with the window beyond.
TEST_P(StripEdgeLooks3D, ATexturedStripsEdgesTakeThePensColourBesideItsTexels) {
    const std::array<uint32_t, 4> texels = {kRed, kGreen, kBlue, kYellow};
    const ZT_Simple_Image_Texture texture = FourTexels(texels);
    const std::vector<ZT_Parameter> corners = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    for (const int scale : {1, 2}) {
        for (const Level level : {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced}) {
            const std::string name = std::format("{}_scale{}", NameOf(level), scale);
            SCOPED_TRACE(name);
            View3D& view = OpenAt(level, /*quibMode=*/false, float(scale));
            ZT_Tristrip strip(std::vector<ZT_Point>{{10, 10, 0}, {40, 10, 0}, {10, 34, 0}, {40, 34, 0}});
            strip.Detach().set_vertex_parameters(corners, 1);
            view.Begin(kWhite);
            ZT_Rendition faces = view.FrontCamera(kWhite, kWhite);
            faces.set_surface(ZT_Surface({.texture = texture}));
            view->draw(ZT_Actions::Tristrip3D, faces, strip);
            ZT_Rendition edges = faces;
            edges.set_color(ZT_RGB32::from_argb(kBlack));
            edges.set_face_flags(ZT_Face_Flag::Edges);
            edges.set_line_weight(4);
            view->draw(ZT_Actions::Tristrip3D, edges, strip);
            view.EndAndShow();
            const Picture picture = view.Read();
            KeepPicture(picture.Enlarged(8 / scale), name);

            Box box;
            int strays = 0;
            for (int y = 0; y < picture.Height(); ++y) {
                for (int x = 0; x < picture.Width(); ++x) {
                    const uint32_t pixel = picture.AtDevice(x, y);
                    if (std::ranges::find(texels, pixel) != texels.end()) {
                        box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)};
                    } else if (pixel != kWhite && pixel != kBlack) {
                        ++strays;
                    }
                }
            }
            EXPECT_EQ(strays, 0);
            ASSERT_EQ(box.x1 - box.x0 + 1, 30 * scale);
            ASSERT_EQ(box.y1 - box.y0 + 1, 24 * scale);
            int inside = 0;
            for (int y = box.y0; y <= box.y1; ++y) {
                for (int x = box.x0; x <= box.x1; ++x)
                    inside += std::ranges::find(texels, picture.AtDevice(x, y)) != texels.end();
            }
            EXPECT_EQ(inside, 30 * 24 * scale * scale);
            // The image's top row lies at v = 1, the top of the square.
            const int left = box.x0 + 7 * scale;
            const int right = box.x1 - 7 * scale;
            const int bottom = box.y0 + 6 * scale;
            const int top = box.y1 - 6 * scale;
            EXPECT_EQ(picture.AtDevice(left, top), kRed);
            EXPECT_EQ(picture.AtDevice(right, top), kGreen);
            EXPECT_EQ(picture.AtDevice(left, bottom), kBlue);
            EXPECT_EQ(picture.AtDevice(right, bottom), kYellow);

            // Across the middle of each side: the band, then the window.
            const int middleX = (box.x0 + box.x1) / 2;
            const int middleY = (box.y0 + box.y1) / 2;
            for (int step = 1; step <= 2 * scale + 1; ++step) {
                const uint32_t expected = step <= 2 * scale ? kBlack : kWhite;
                EXPECT_EQ(picture.AtDevice(middleX, box.y1 + step), expected) << "above, " << step;
                EXPECT_EQ(picture.AtDevice(middleX, box.y0 - step), expected) << "below, " << step;
                EXPECT_EQ(picture.AtDevice(box.x0 - step, middleY), expected) << "left, " << step;
                EXPECT_EQ(picture.AtDevice(box.x1 + step, middleY), expected) << "right, " << step;
            }
            Close(view);
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
