// 2D primitives on the 2D pipeline with engine-path primitives between them: each 2D primitive is drawn with its own
// clip, colour, weight, pattern and blending, whatever the engine primitive before it left in the shared state.
#include <gmock/gmock.h>

#include <zarvo/actions.h>
#include <zarvo/geometry.h>
#include <zarvo/image.h>
#include <zarvo/material.h>
#include <zarvo/texture.h>

#include <format>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "device3d/actions/actions_3d_fixture.h"
#include "support/colors.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using InterleavedState3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(InterleavedState3D);

constexpr uint32_t kFaintRed = 0x80FF0000;

/// The rectangle x0..x1 by y0..y1 of the plane z = 0 as one face.
ZT_Shell Face(float x0, float y0, float x1, float y1) {
    ZT_Shell shell(std::vector<ZT_Point>{{x0, y0, 0}, {x1, y0, 0}, {x0, y1, 0}, {x1, y1, 0}});
    shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
    return shell;
}

/// 2D primitives, each with a state of its own, and engine primitives (shells, a glowing line, markers) apart from
/// them; interleaved one by one, or the 2D ones first. No two of them overlap, so both orders give one picture. A
/// last strip is drawn over the depth-tested shell.
void Draw(View3D& view, bool interleaved) {
    const auto pen = [&](uint32_t color) {
        ZT_Rendition rendition(view.Device());
        rendition.set_color(Rgb(color));
        rendition.set_transparency((color >> 24) != 0xFF);
        return rendition;
    };
    const std::vector<std::function<void()>> twoD = {
        [&] {
            ZT_Rendition clipped = pen(kRed);
            clipped.set_clip_rectangle({0, 10, 0, 47});
            const ZT_Point strip[] = {{2, 2, 0}, {2, 14, 0}, {14, 2, 0}, {14, 14, 0}};
            view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, clipped, 4, strip);
        },
        [&] {
            ZT_Rendition wide = pen(kBlue);
            wide.set_line_weight(3);
            wide.set_clip_rectangle({0, 40, 0, 47});
            const ZT_Point line[] = {{2, 29, 0}, {60, 29, 0}};
            view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, wide, 2, line);
        },
        [&] {
            const ZT_RGB32 faint = Rgb(kFaintRed);
            const ZT_Point strip[] = {{30, 2, 0}, {30, 14, 0}, {60, 2, 0}, {60, 14, 0}};
            view->draw(ZT_Actions::ColorizedPolytriangle<ZT_Space::kDC>, pen(kFaintRed), 4, strip, &faint, true);
        },
        [&] {
            ZT_Rendition dashed = pen(kBlack);
            dashed.set_line_pattern(ZT_Line_Pattern::Dashed);
            const ZT_Point line[] = {{32, 40, 0}, {62, 40, 0}};
            view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, dashed, 2, line);
        },
        [&] {
            ZT_Rendition translucent = pen(0xC00000FF);
            translucent.set_line_weight(5);
            const ZT_Point line[] = {{19, 8, 0}, {25, 8, 0}};
            view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, translucent, 2, line);
        }};
    const std::vector<std::function<void()>> engine = {
        [&] { view->draw(ZT_Actions::Shell3D, view.FrontCamera(kBlack, kGreen), Face(5, 35, 20, 45)); },
        [&] {
            ZT_Rendition glowing = pen(kBlack);
            glowing.set_material(ZT_Glow_Material({Rgb(0xFF00FFFF), Rgb(kBlue), 2}));
            const ZT_Point line[] = {{2, 20, 0}, {60, 20, 0}};
            view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, glowing, 2, line);
        },
        [&] {
            ZT_Rendition tested = view.FrontCamera(kBlack, kBlue);
            tested.set_depth_test(true);
            view->draw(ZT_Actions::Shell3D, tested, Face(22, 35, 28, 45));
        },
        [&] {
            const ZT_DCI_Point markers[] = {{50, 46, 0}, {54, 46, 0}};
            view->draw(ZT_Actions::Polymarker2DI, pen(kGreen), 2, markers);
        }};
    if (interleaved) {
        for (size_t i = 0; i < twoD.size(); ++i) {
            twoD[i]();
            if (i < engine.size())
                engine[i]();
        }
    } else {
        for (const auto& draw : twoD)
            draw();
        for (const auto& draw : engine)
            draw();
    }
    const ZT_Point over[] = {{23, 37, 0}, {23, 43, 0}, {27, 37, 0}, {27, 43, 0}};
    view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen(kRed), 4, over);
}

TEST_P(InterleavedState3D, DrawsEach2DPrimitiveInItsOwnStateWhateverTheEnginePrimitiveBeforeIt) {
    for (const Level level : {Level::Advanced, Level::Medium, Level::Basic, Level::Fallback}) {
        for (const bool order : {true, false}) {
            SCOPED_TRACE(std::string(NameOf(level)) + (order ? ", draw order" : ", no draw order"));
            std::vector<Picture> pictures;
            for (const bool interleaved : {false, true}) {
                drawOrder = order;
                View3D& view = OpenAt(level);
                view.Begin(kWhite);
                Draw(view, interleaved);
                view.EndAndShow();
                pictures.push_back(view.Read());
                Close(view);
            }
            const Picture& picture = pictures[1];
            KeepPicture(picture.Enlarged(6), std::string(NameOf(level)) + (order ? "_draw_order" : ""));
            EXPECT_TRUE(SamePicture(picture, pictures[0]));
            // Each clip rectangle cuts its own primitive only: the strip ends at column 10, the wide line at 40.
            EXPECT_EQ(picture.AtDevice(10, 8), kRed);
            EXPECT_EQ(picture.AtDevice(11, 8), kWhite);
            EXPECT_EQ(picture.AtDevice(40, 29), kBlue);
            EXPECT_EQ(picture.AtDevice(45, 29), kWhite);
            EXPECT_EQ(picture.AtDevice(12, 40), kGreen);
            EXPECT_EQ(picture.AtDevice(22, 36), kBlue);
            // Blended once over the white window: 255 x (1 - 128/255) = 127 in green and blue.
            EXPECT_LE(ChannelDistance(picture.AtDevice(45, 8), BlendOver(kFaintRed, kWhite)), 1);
            // Without draw order a 2D primitive lies in front of the shells drawn before it.
            if (!order) {
                EXPECT_EQ(picture.AtDevice(25, 40), kRed);
            }
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing

namespace Brivant::Graphics::Testing {
namespace {

// Primitives of the engine path and of the 2D pipeline drawn over each other, translucent or opaque, keep the host's
// order: a strip of the pipeline lies over the engine's primitive drawn before it, blended over it, and one of the
// engine's drawn after the strip over that. The engine's are a line with a colour at each segment, which the engine
// path takes in Quib mode, and a strip drawn while the host is out of Quib mode. Under draw order the engine path's
// batches were drawn after the pipeline's records, so that a primitive drawn before a translucent strip failed the
// depth test beneath it and was lost there. Columns 20 to 29 hold the pipeline's strips, column 40 the engine's
// primitives alone.
TEST_P(InterleavedState3D, BlendsEachPathsPrimitiveOverTheOthersDrawnBeforeIt) {
    constexpr uint32_t kFaintBlue = 0x800000FF;
    for (const Level level : {Level::Advanced, Level::Medium, Level::Basic, Level::Fallback}) {
        for (const bool order : {true, false}) {
            for (const bool engineStrip : {false, true}) {
                for (const uint32_t color : {0x8000FF00u, kGreen}) {
                    SCOPED_TRACE(std::format("{}{}, {} {:08X}", NameOf(level), order ? ", draw order" : "",
                                             engineStrip ? "strip" : "line", color));
                    drawOrder = order;
                    View3D& view = OpenAt(level);
                    view.Begin(kWhite);
                    const ZT_RGB32 colors[] = {Rgb(color), Rgb(color), Rgb(color)};
                    const auto engine = [&](float y) {
                        if (engineStrip) {
                            view.Get(Options::SetQuibMode)(false, &view.Device());
                            const ZT_Point points[] = {{22, y - 2, 0}, {22, y + 2, 0}, {44, y - 2, 0}, {44, y + 2, 0}};
                            view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, color), 4, points);
                            view.Get(Options::SetQuibMode)(true, &view.Device());
                        } else {
                            const ZT_Point points[] = {{2, y, 0}, {8, y, 0}, {60, y, 0}};
                            view->draw(ZT_Actions::ColorizedPolyline<ZT_Space::kDC>, Pen(view, color), 3, points,
                                       colors, false);
                        }
                    };
                    const auto strip = [&](float y) {
                        const ZT_Point points[] = {{20, y - 5, 0}, {20, y + 5, 0}, {30, y - 5, 0}, {30, y + 5, 0}};
                        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kFaintBlue), 4, points);
                    };
                    engine(10);
                    strip(10);
                    strip(30);
                    engine(30);
                    view.EndAndShow();
                    const Picture picture = view.Read();
                    KeepPicture(picture.Enlarged(6),
                                std::format("{}{}_{}_{:08X}", NameOf(level), order ? "_draw_order" : "",
                                            engineStrip ? "strip" : "line", color));
                    EXPECT_THAT(Entries(),
                                testing::Contains(testing::Field(
                                    &EngineEntry::body, engineStrip ? "DrawPolytriangle" : "DrawColorizedPolyline")));
                    // The row that each of the engine's primitives takes, which for a line may lie either side of its
                    // y.
                    for (const int y : {10, 30}) {
                        const bool stripOver = y == 10;
                        int row = -1;
                        for (int r = y - 1; r <= y + 1; ++r)
                            if (picture.AtDevice(40, r) != kWhite)
                                row = r;
                        ASSERT_NE(row, -1) << y;
                        const uint32_t alone = BlendOver(color, kWhite);
                        EXPECT_LE(ChannelDistance(picture.AtDevice(40, row), alone), 1) << std::hex << row;
                        const uint32_t expected =
                            stripOver ? BlendOver(kFaintBlue, alone) : BlendOver(color, BlendOver(kFaintBlue, kWhite));
                        EXPECT_LE(ChannelDistance(picture.AtDevice(25, row), expected), 2)
                            << std::hex << picture.AtDevice(25, row) << " for " << expected << " in row " << std::dec
                            << row;
                    }
                    Close(view);
                }
            }
        }
    }
    drawOrder = true;
}

// In long-term data the engine path's line drawn after an opaque strip of the 2D pipeline lies over it, also where the
// strip is the first 2D primitive after a camera's surfaces: in draw order it starts a new run of depths, whose first
// step composites the section so far, before the strip itself goes into the section.
TEST_P(InterleavedState3D, AnEngineLineLiesOverAStripInALongTermSectionThatStartsANewRunOfDepths) {
    constexpr uint32_t kRgb = 0x00FFFFFF;
    for (const Level level : {Level::Advanced, Level::Fallback})
        for (const bool inSection : {false, true}) {
            SCOPED_TRACE(std::format("{}{}", NameOf(level), inSection ? ", within a section" : ""));
            View3D& view = OpenAt(level);
            TurnOnLists(view);
            view.Begin(kWhite);
            view->draw(ZT_Actions::Shell3D, view.FrontCamera(kWhite, kRed), Face(50, 5, 55, 10));
            view.InLongTermDataIf(inSection, [&] {
                const ZT_Point strip[] = {{20, 25, 0}, {20, 35, 0}, {30, 25, 0}, {30, 35, 0}};
                view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kBlue), 4, strip);
                const ZT_RGB32 colors[] = {Rgb(kGreen), Rgb(kGreen), Rgb(kGreen)};
                const ZT_Point line[] = {{2, 30, 0}, {8, 30, 0}, {45, 30, 0}};
                view->draw(ZT_Actions::ColorizedPolyline<ZT_Space::kDC>, Pen(view, kGreen), 3, line, colors, false);
            });
            view.EndAndShow();
            const Picture picture = view.Read();
            KeepPicture(picture.Enlarged(6), std::format("{}{}", NameOf(level), inSection ? "_section" : ""));
            EXPECT_THAT(Entries(), testing::Contains(testing::Field(&EngineEntry::body, "DrawColorizedPolyline")));
            int row = -1;
            for (int r = 0; r < picture.Height(); ++r)
                if ((picture.AtDevice(40, r) & kRgb) == (kGreen & kRgb))
                    row = r;
            ASSERT_NE(row, -1);
            EXPECT_EQ(picture.AtDevice(25, row) & kRgb, kGreen & kRgb) << "the line over the strip";
            EXPECT_EQ(picture.AtDevice(25, row + 3) & kRgb, kBlue & kRgb) << "the strip beside the line";
            Close(view);
        }
}

// In long-term data, as outside it, the engine path's opaque line lies over the 2D pipeline's opaque strip drawn before
// it and under the one drawn after it. In a section on Direct3D 11, where the engine path writes into the section's
// lists and targets too, its batches were drawn after the pipeline's records under draw order, and the line came out
// over the later strip.
TEST_P(InterleavedState3D, AnEngineLineLiesBetweenTheOpaqueStripsDrawnBeforeAndAfterItInALongTermSection) {
    constexpr uint32_t kRgb = 0x00FFFFFF;
    for (const Level level : {Level::Advanced, Level::Fallback}) {
        for (const bool order : {true, false}) {
            for (const bool inSection : {false, true}) {
                SCOPED_TRACE(std::format("{}{}{}", NameOf(level), order ? ", draw order" : "",
                                         inSection ? ", within a section" : ""));
                drawOrder = order;
                View3D& view = OpenAt(level);
                TurnOnLists(view);
                view.Begin(kWhite);
                view.InLongTermDataIf(inSection, [&] {
                    const ZT_Point before[] = {{5, 25, 0}, {5, 35, 0}, {20, 25, 0}, {20, 35, 0}};
                    view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kRed), 4, before);
                    const ZT_RGB32 colors[] = {Rgb(kBlue), Rgb(kBlue), Rgb(kBlue)};
                    const ZT_Point line[] = {{2, 30, 0}, {8, 30, 0}, {60, 30, 0}};
                    view->draw(ZT_Actions::ColorizedPolyline<ZT_Space::kDC>, Pen(view, kBlack), 3, line, colors, false);
                    const ZT_Point after[] = {{30, 25, 0}, {30, 35, 0}, {45, 25, 0}, {45, 35, 0}};
                    view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kGreen), 4, after);
                });
                view.EndAndShow();
                const Picture picture = view.Read();
                KeepPicture(picture.Enlarged(6), std::format("{}{}{}", NameOf(level), order ? "_draw_order" : "",
                                                             inSection ? "_section" : ""));
                EXPECT_THAT(Entries(), testing::Contains(testing::Field(&EngineEntry::body, "DrawColorizedPolyline")));
                // The line's row, which may lie either side of its y, beyond both strips.
                int row = -1;
                for (int r = 0; r < picture.Height(); ++r)
                    if ((picture.AtDevice(52, r) & kRgb) == (kBlue & kRgb))
                        row = r;
                ASSERT_NE(row, -1);
                EXPECT_EQ(picture.AtDevice(12, row) & kRgb, kBlue & kRgb) << "the line over the strip before it";
                EXPECT_EQ(picture.AtDevice(37, row) & kRgb, kGreen & kRgb) << "the strip after the line over it";
                Close(view);
            }
        }
    }
    drawOrder = true;
}

}  // namespace
}  // namespace Brivant::Graphics::Testing

namespace Brivant::Graphics::Testing {
namespace {

/// A clipped wide line, a translucent strip and a dashed line, each with a pen of its own, in `view`'s picture.
void DrawPens(Host::View& view, float x) {
    ZT_Rendition wide = view.Pen(kBlue);
    wide.set_line_weight(3);
    wide.set_clip_rectangle({0, int(x) + 20, 0, 47});
    const ZT_Point line[] = {{x, 4, 0}, {x + 30, 20, 0}};
    view.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, wide, 2, line);
    const ZT_Point strip[] = {{x + 2, 24, 0}, {x + 2, 34, 0}, {x + 24, 24, 0}, {x + 24, 34, 0}};
    view.Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, view.Pen(kFaintRed), 4, strip);
    ZT_Rendition dashed = view.Pen(kBlack);
    dashed.set_line_pattern(ZT_Line_Pattern::Dashed);
    const ZT_Point dashes[] = {{x, 40, 0}, {x + 28, 44, 0}};
    view.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, dashed, 2, dashes);
}

// The 2D pipeline's state is the process's, each view bringing its own into it as it draws: a view's picture drawn
// while another's is open, between two of that one's primitives, leaves each picture as it is drawn alone, whatever
// the size, scale, clip and window colour of the other and whichever device each is.
// At the Basic and Medium levels long-term data goes into the window on both paths, as outside it. An engine-path
// primitive (a glowing fill, a textured strip) between two translucent strips of the 2D pipeline lies between them in
// every picture: under draw order the engine's queue was drawn after the second strip, and failed the depth test
// wherever that one covered it, from a view's second picture on (the first drew it in time by the frame state it
// brought).
TEST_P(InterleavedState3D, AnEnginePrimitiveLiesBetweenTranslucentStripsInLongTermDataWithoutTheLists) {
    constexpr uint32_t kFaintBlue = 0x800000FF;
    const std::vector<std::pair<const char*, std::function<void(View3D&)>>> middles = {
        {"glowing fill",
         [](View3D& view) {
             ZT_Rendition pen = Pen(view, kFaintRed);
             pen.set_material(ZT_Glow_Material(ZT_Glow{Rgb(kBlue), Rgb(kFaintRed), 0, 0}));
             view->draw(ZT_Actions::EllipseDCI, pen, ZT_DCI_Point{20, 20, 0}, ZT_DCI_Point{7, 7, 0}, 0.0,
                        2 * std::numbers::pi, 0.0, nullptr);
         }},
        {"textured strip", [](View3D& view) {
             const uint32_t texels[] = {kFaintRed, kFaintRed};
             ZT_Rendition imaged = Pen(view, kBlack);
             imaged.set_transparency(true);
             imaged.set_material(ZT_Basic_Textured_Material(
                 ZT_Simple_Image_Texture(ZT_Shared_Image(2, 1, ZT_Raster_Format::RGB32, 0, texels))));
             const ZT_Point strip[] = {{12, 12, 0}, {28, 12, 0}, {12, 28, 0}, {28, 28, 0}};
             const ZT_Parameter across[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
             view->draw(ZT_Actions::TexturedPolytriangle<ZT_Space::kDC>, imaged, 4, strip, nullptr, across, 1, nullptr,
                        nullptr);
         }}};
    const uint32_t expected = BlendOver(kFaintBlue, BlendOver(kFaintRed, BlendOver(kFaintBlue, kWhite)));
    for (const Level level : {Level::Basic, Level::Medium}) {
        for (const bool order : {true, false}) {
            for (const auto& [what, middle] : middles) {
                drawOrder = order;
                View3D& view = OpenAt(level);
                TurnOnLists(view);
                for (int picture = 0; picture < 3; ++picture) {
                    SCOPED_TRACE(
                        std::format("{}{}, {}, picture {}", NameOf(level), order ? ", draw order" : "", what, picture));
                    view.Begin(kWhite);
                    view.InLongTermDataIf(true, [&] {
                        const ZT_RGB32 blue = Rgb(kFaintBlue);
                        const ZT_Point strip[] = {{10, 10, 0}, {30, 10, 0}, {10, 30, 0}, {30, 30, 0}};
                        view->draw(ZT_Actions::ColorizedPolytriangle<ZT_Space::kDC>, Pen(view, kFaintBlue), 4, strip,
                                   &blue, true);
                        middle(view);
                        view->draw(ZT_Actions::ColorizedPolytriangle<ZT_Space::kDC>, Pen(view, kFaintBlue), 4, strip,
                                   &blue, true);
                    });
                    view.EndAndShow();
                    const uint32_t pixel = view.Read().AtDevice(20, 20);
                    EXPECT_LE(ChannelDistance(pixel, expected), 3)
                        << std::format("{:08X} where {:08X} is due", pixel, expected);
                }
                Close(view);
            }
        }
    }
    drawOrder = true;
}

TEST_P(InterleavedState3D, DrawEachViewsPicturesAsAloneWithAnotherViewsPictureWithinThem) {
    for (const Level level : {Level::Advanced, Level::Medium, Level::Basic}) {
        for (const bool inner3D : {true, false}) {
            SCOPED_TRACE(std::format("{}, within the picture a {} view's", NameOf(level), inner3D ? "3D" : "2D"));
            const auto outerPicture = [&](Host::View& outer, const std::function<void()>& between) {
                outer.BeginPicture(kWhite);
                DrawPens(outer, 2);
                between();
                DrawPens(outer, 34);
                Picture picture = outer.ReadPicture();
                outer.EndPicture();
                return picture;
            };
            const auto innerPicture = [](Host::View& inner) {
                inner.BeginPicture(0xFFFFFF00);
                DrawPens(inner, 10);
                Picture picture = inner.ReadPicture();
                inner.EndPicture();
                return picture;
            };
            const auto open = [&](bool outer) {
                return outer ? OpenGatedView(Module(), GetParam(), level, true, 64, 48, 1, drawOrder)
                             : OpenGatedView(Module(), GetParam(), level, inner3D, 90, 50, 2, drawOrder);
            };
            const Picture outerAlone = outerPicture(*open(true), [] {});
            const Picture innerAlone = innerPicture(*open(false));
            KeepPicture(outerAlone.Enlarged(6), std::format("{}_outer", NameOf(level)));
            // The strips blended once over the window, and the first wide line cut at its clip's column 22.
            EXPECT_LE(ChannelDistance(outerAlone.AtDevice(13, 29), BlendOver(kFaintRed, kWhite)), 1);
            EXPECT_LE(ChannelDistance(outerAlone.AtDevice(45, 29), BlendOver(kFaintRed, kWhite)), 1);
            EXPECT_EQ(outerAlone.AtDevice(18, 12), kBlue);
            EXPECT_EQ(outerAlone.AtDevice(24, 16), kWhite);

            const std::unique_ptr<Host::View> outer = open(true);
            const std::unique_ptr<Host::View> inner = open(false);
            for (int round = 0; round < 2; ++round) {
                Picture within;
                EXPECT_TRUE(SamePicture(outerPicture(*outer, [&] { within = innerPicture(*inner); }), outerAlone))
                    << round;
                EXPECT_TRUE(SamePicture(within, innerAlone)) << round;
            }
        }
    }
}

// A translucent 2D primitive drawn over a strip that the consolidation brackets hold blends over the strip, on the 2D
// pipeline and on the engine path, as over the strip drawn at once. The batch was drawn as the brackets ended, after
// the 2D primitive: over it, or behind the depths it wrote under draw order.
TEST_P(InterleavedState3D, ATranslucent2DPrimitiveBlendsOverAStripThatConsolidationHolds) {
    constexpr uint32_t kFaintBlue = 0x800000FF;
    for (const Level level : {Level::Advanced, Level::Medium, Level::Basic, Level::Fallback}) {
        for (const bool order : {true, false}) {
            SCOPED_TRACE(std::string(NameOf(level)) + (order ? ", draw order" : ", no draw order"));
            const auto [atOnce, picture] = DrawnAtOnceAndHeld(level, order, [&](View3D& view) {
                DrawHeldStrip(view, view.FrontCamera(kWhite, kRed));
                ZT_Rendition pen(view.Device());
                pen.set_color(Rgb(kFaintBlue));
                pen.set_transparency(true);
                const ZT_Point over[] = {{15, 25, 0}, {15, 45, 0}, {35, 25, 0}, {35, 45, 0}};
                view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, over);
            });
            KeepPicture(picture.Enlarged(6), std::string(NameOf(level)) + (order ? "_draw_order" : ""));
            // Half blue over the red strip: 128 of blue, 127 of red.
            EXPECT_LE(ChannelDistance(picture.AtDevice(25, 35), BlendOver(kFaintBlue, kRed)), 1);
            EXPECT_TRUE(SamePicture(picture, atOnce));
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
