// What the host draws over a strip that the consolidation brackets hold, as over the strip drawn at once: primitives
// that blend by their own colours or by their glow, and the window's clears.
#include <verascan/point_cloud.h>
#include <zarvo/geometry3d.h>
#include <zarvo/image.h>
#include <zarvo/material.h>
#include <zarvo/texture.h>

#include <format>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "actions_3d_fixture.h"
#include "support/colors.h"
#include "support/point_clouds.h"
#include "support/render_buffer_vertices.h"
#include "text_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using ConsolidatedBlends3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(ConsolidatedBlends3D);

constexpr uint32_t kFaintBlue = 0x800000FF;

/// The square x 15..35 by y 25..45, over the held strip's x 20..30 by y 30..40.
const std::vector<ZT_Point> kOver{{15, 25, 0}, {35, 25, 0}, {15, 45, 0}, {35, 45, 0}};

/// Dots on every pixel centre of x 22..28 by y 32..38, within the held strip.
template <class P>
std::vector<P> DotsOverTheHeldStrip() {
    std::vector<P> dots;
    for (int y = 32; y <= 38; ++y) {
        for (int x = 22; x <= 28; ++x)
            dots.push_back({static_cast<decltype(P::x)>(x), static_cast<decltype(P::y)>(y), 0});
    }
    return dots;
}

ZT_Rendition Glowing(View3D& view) {
    ZT_Rendition glowing(view.Device());
    glowing.set_color(Rgb(kBlack));
    glowing.set_material(ZT_Glow_Material(ZT_Glow{Rgb(kBlue), Rgb(kGreen), 6, 0}));
    return glowing;
}

// Each case draws with an opaque pen whose transparency is off: the glow fades out over what lies beneath it, and the
// own colours blend by their alpha whatever the pen. A pen with transparency on and translucent edges count as before;
// an image's pixels blend while its pen's transparency is on.
TEST_P(ConsolidatedBlends3D, BlendOverAStripThatConsolidationHoldsAsOverOneDrawnAtOnce) {
    struct Case {
        const char* what;
        std::function<void(View3D&)> draw;
        /// A point in the host's coordinates where half blue lies over the red strip.
        std::optional<ZT_DCI_Point> blended;
        /// Translucent only in draw order: outside it the primitive is drawn opaque, and lies under the held strip
        /// as every opaque primitive at its depth does.
        bool translucentInOrderOnly = false;
    };
    const std::vector<Case> cases = {
        {"a glowing line",
         [](View3D& view) {
             const ZT_Point line[] = {{10, 35, 0}, {50, 35, 0}};
             view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, Glowing(view), 2, line);
         }},
        {"a glowing dot",
         [](View3D& view) {
             view->draw(ZT_Actions::Dot<ZT_Space::kDC>, Glowing(view), ZT_Point{25.5f, 35.5f, 0}, nullptr);
         }},
        {"a glowing filled ellipse",
         [](View3D& view) {
             view->draw(ZT_Actions::EllipseDCI, Glowing(view), ZT_DCI_Point{25, 35, 0}, ZT_DCI_Point{3, 3, 0}, 0.0,
                        2 * std::numbers::pi, 0.0, nullptr);
         }},
        {"a point cloud whose points are translucent",
         [](View3D& view) {
             QRN::Devices::IPointCloudModule::Scan scan;
             scan.points.push_back({25, 35, 0, kFaintBlue});
             const ZT_Point_Cloud cloud = CloudOfScan(scan, 5);
             EXPECT_EQ(view.Get(Options::DrawPointCloud)(&view.Device(), view.FrontCamera(kWhite, kBlack), cloud, 0),
                       1u);
         },
         ZT_DCI_Point{25, 35}},
        {"a render buffer of translucent colour words",
         [](View3D& view) {
             const uint32_t flags = ZT_Render_Buffer_Flag::Color | ZT_Render_Buffer_Flag::Normal;
             ZT_RenderBuffer buffer(
                 new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Triangles, flags,
                                          RenderBufferVertices(flags, {{15, 25}, {35, 25}, {15, 45}}, kFaintBlue),
                                          std::vector<uint32_t>{0, 1, 2}));
             buffer.Detach().set_no_culling(true);
             EXPECT_TRUE(view.Get(Options::DrawRenderBuffer)(&view.Device(), view.FrontCamera(kWhite, kBlack), buffer));
         },
         ZT_DCI_Point{22, 32}},
        {"a shell of translucent vertex colours",
         [](View3D& view) {
             ZT_Shell shell(kOver);
             ZT_Complex_Segment_Set_Data& data = shell.Detach();
             data.set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
             data.set_vertex_colors(std::vector<ZT_RGB32>(4, Rgb(kFaintBlue)));
             view->draw(ZT_Actions::Shell3D, view.FrontCamera(kWhite, kBlack), shell);
         },
         ZT_DCI_Point{25, 35}},
        // Its arrays differ from the held strip's, so a batch would hold it apart, and be drawn first.
        {"a strip of translucent vertex colours",
         [](View3D& view) {
             ZT_Tristrip strip(kOver);
             ZT_Segment_Set_Data& data = strip.Detach();
             data.set_natural_connectivity(ZT_Connectivity_Kind::Tristrip);
             data.set_vertex_colors(std::vector<ZT_RGB32>(4, Rgb(kFaintBlue)));
             view->draw(ZT_Actions::Tristrip3D, view.FrontCamera(kWhite, kBlack), strip);
         },
         ZT_DCI_Point{25, 35}},
        {"an image of a transparent pen",
         [](View3D& view) {
             static const std::vector<uint32_t> pixels(21 * 21, kFaintBlue);
             ZT_Rendition pen = Pen(view, kWhite);
             pen.set_transparency(true);
             view->draw(ZT_Actions::Image, pen, ZT_DCI_Point{15, 45, 0}, ZT_DCI_Point{35, 25, 0}, 21 * 4, pixels.data(),
                        nullptr);
         },
         ZT_DCI_Point{25, 35}},
        // The 2D records' colour lists blend by their own alpha too, through the 2D pipeline and on the engine path.
        {"a 2D strip of translucent vertex colours",
         [](View3D& view) {
             const std::vector<ZT_RGB32> colours(4, Rgb(kFaintBlue));
             view->draw(ZT_Actions::GouraudPolytriangle<ZT_Space::kDC>, Pen(view, kBlack), 4, kOver.data(),
                        colours.data());
         },
         ZT_DCI_Point{25, 35}},
        {"a 2D strip of a translucent colour for each triangle",
         [](View3D& view) {
             const std::vector<ZT_RGB32> colours(4, Rgb(kFaintBlue));
             view->draw(ZT_Actions::ColorizedPolytriangle<ZT_Space::kDC>, Pen(view, kBlack), 4, kOver.data(),
                        colours.data(), false);
         },
         ZT_DCI_Point{25, 35}},
        {"a 2D line of translucent colours",
         [](View3D& view) {
             const ZT_Point line[] = {{10, 35, 0}, {50, 35, 0}};
             const ZT_RGB32 colours[] = {Rgb(kFaintBlue), Rgb(kFaintBlue)};
             view->draw(ZT_Actions::GouraudPolyline<ZT_Space::kDC>, Pen(view, kBlack), 2, line, colours);
         }},
        // Outside draw order the engine path draws each marker of a list as a dot of its own colour, whose alpha an
        // opaque pen makes 255.
        {"a 2D dot list of translucent colours",
         [](View3D& view) {
             const std::vector<ZT_DCI_Point> dots = DotsOverTheHeldStrip<ZT_DCI_Point>();
             const std::vector<ZT_RGB32> colours(dots.size(), Rgb(kFaintBlue));
             view->draw(ZT_Actions::ColorizedPolymarker2DI, Pen(view, kBlack), static_cast<int>(dots.size()),
                        dots.data(), colours.data(), false);
         },
         ZT_DCI_Point{25, 35}, /*translucentInOrderOnly=*/true},
        {"a 2D dot list of translucent colours in the long-term mode",
         [](View3D& view) {
             const std::vector<ZT_DCI_Point> dots = DotsOverTheHeldStrip<ZT_DCI_Point>();
             const std::vector<ZT_RGB32> colours(dots.size(), Rgb(kFaintBlue));
             view.Get(Options::BeginQuibLongterm)(&view.Device());
             view->draw(ZT_Actions::ColorizedPolymarker2DI, Pen(view, kBlack), static_cast<int>(dots.size()),
                        dots.data(), colours.data(), false);
             view.Get(Options::EndQuibLongterm)(&view.Device());
         },
         ZT_DCI_Point{25, 35}},
        {"a point list of translucent colours",
         [](View3D& view) {
             const std::vector<ZT_Point> dots = DotsOverTheHeldStrip<ZT_Point>();
             const std::vector<ZT_RGB32> colours(dots.size(), Rgb(kFaintBlue));
             view->draw(ZT_Actions::Polydot, Pen(view, kBlack), static_cast<int>(dots.size()), dots.data(),
                        colours.data(), false);
         }},
        // Its texels blend in draw order, where both paths blend them, and are drawn opaque elsewhere on the engine
        // path.
        {"a textured strip of translucent texels",
         [](View3D& view) {
             static const std::vector<uint32_t> texels(16, kFaintBlue);
             ZT_Rendition textured = Pen(view, kWhite);
             textured.set_material(ZT_Basic_Textured_Material(
                 ZT_Simple_Image_Texture(ZT_Shared_Image(4, 4, ZT_Raster_Format::RGB32, 0, texels.data()))));
             const ZT_Parameter corners[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
             view->draw(ZT_Actions::TexturedPolytriangle<ZT_Space::kDC>, textured, 4, kOver.data(), nullptr, corners, 1,
                        nullptr, nullptr);
         }},
        {"a strip's translucent edges",
         [](View3D& view) {
             ZT_Tristrip strip(std::vector<ZT_Point>{{25, 35, 0}, {45, 35, 0}, {25, 45, 0}, {45, 45, 0}});
             strip.Detach().set_natural_connectivity(ZT_Connectivity_Kind::Tristrip);
             ZT_Rendition edges = view.FrontCamera(kWhite, kFaintBlue);
             edges.set_transparency(true);
             edges.set_face_flags(edges.face_flags() | ZT_Face_Flag::Edges);
             edges.set_line_weight(4);
             view->draw(ZT_Actions::Tristrip3D, edges, strip);
         }},
    };
    for (const Case& c : cases) {
        for (const Level level : {Level::Advanced, Level::Fallback}) {
            for (const bool order : {false, true}) {
                if (c.translucentInOrderOnly && !order)
                    continue;
                SCOPED_TRACE(std::format("{} at {}{}", c.what, NameOf(level), order ? ", draw order" : ""));
                const auto [atOnce, held] = DrawnAtOnceAndHeld(level, order, [&](View3D& view) {
                    DrawHeldStrip(view, view.FrontCamera(kWhite, kRed));
                    c.draw(view);
                });
                KeepPicture(held.Enlarged(6), std::format("{} {}{}", c.what, NameOf(level), order ? " ordered" : ""));
                // Half blue over the red strip: 128 of blue, 127 of red.
                if (c.blended) {
                    EXPECT_LE(ChannelDistance(held.AtDevice(c.blended->x, c.blended->y), BlendOver(kFaintBlue, kRed)),
                              1);
                }
                EXPECT_TRUE(SamePicture(held, atOnce));
            }
        }
    }
}

using ConsolidatedText3D = Text3DTest;
INSTANTIATE_ON_TEXT_SETUPS(ConsolidatedText3D);

// Text in an opaque pen whose transparency is off still blends the smoothed edges of its glyphs over what lies beneath:
// over a strip that the brackets hold, as over one drawn at once. Drawn after the text, the batch covered it.
TEST_P(ConsolidatedText3D, BlendOverAStripThatConsolidationHoldsAsOverOneDrawnAtOnce) {
    for (const bool order : {false, true}) {
        SCOPED_TRACE(order ? "draw order" : "no draw order");
        const auto [atOnce, held] = DrawnAtOnceAndHeld(Level::Advanced, order, [&](View3D& view) {
            DrawHeldStrip(view, view.FrontCamera(kWhite, kRed));
            DrawWord(view, Pen(view, kBlue), L"MW", 16, 18.5f, 31.5f);
        });
        KeepPicture(held.Enlarged(6), std::string("text ") + (order ? "ordered" : "unordered"));
        // The glyphs cross the strip (x 20..30 by y 30..40): blue and its blends lie over some of its red.
        int coveredRed = 0;
        for (int y = 30; y <= 40; ++y) {
            for (int x = 20; x <= 30; ++x)
                coveredRed += atOnce.AtDevice(x, y) != kRed;
        }
        EXPECT_GT(coveredRed, 10);
        EXPECT_TRUE(SamePicture(held, atOnce));
    }
}

using HeldStripClears3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(HeldStripClears3D);

// A clear of the window's colour, or of its depth alone, drawn while the brackets hold a strip, clears the strip as it
// clears one drawn at once: the window's green where the strip lay, or a blue face behind the strip drawn over it once
// the depths are cleared. The batch, drawn as the brackets ended, came back over the cleared window, or in front of the
// face by its own depths.
TEST_P(HeldStripClears3D, ClearAStripThatConsolidationHoldsAsOneDrawnAtOnce) {
    for (const bool colour : {true, false}) {
        for (const Level level : {Level::Advanced, Level::Fallback}) {
            for (const bool order : {false, true}) {
                SCOPED_TRACE(std::format("{} at {}{}", colour ? "the window" : "the depths alone", NameOf(level),
                                         order ? ", draw order" : ""));
                const auto [atOnce, held] = DrawnAtOnceAndHeld(level, order, [&](View3D& view) {
                    ZT_Rendition tested = view.FrontCamera(kGreen, kRed);
                    tested.set_depth_test(true);
                    DrawHeldStrip(view, tested);
                    if (colour)
                        view->draw(ZT_Actions::Window, tested);
                    view->draw(ZT_Actions::Background, tested);
                    if (!colour) {
                        ZT_Shell behind(std::vector<ZT_Point>{{15, 25, -1}, {35, 25, -1}, {15, 45, -1}, {35, 45, -1}});
                        behind.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
                        tested.set_color(Rgb(kBlue));
                        view->draw(ZT_Actions::Shell3D, tested, behind);
                    }
                });
                KeepPicture(held.Enlarged(6), std::format("{} {}{}", colour ? "window" : "depths", NameOf(level),
                                                          order ? " ordered" : ""));
                EXPECT_EQ(held.AtDevice(25, 35), colour ? kGreen : kBlue);
                EXPECT_TRUE(SamePicture(held, atOnce));
            }
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
