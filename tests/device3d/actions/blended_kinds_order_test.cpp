// Translucent primitives of two kinds drawn one after the other with one pen, so that nothing between them draws what
// is batched: the later one lies over the earlier one and both blend, as they do in a long-term section, where the
// per-pixel lists sort them, and as they do when the pens differ. The renderers submit strips before lines, so under
// the draw order a line batched before a strip must not be hidden by the strip's nearer depth.
#include <zarvo/material.h>

#include <cmath>
#include <cstdlib>
#include <format>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/colors.h"
#include "text_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using BlendedKindsOrder = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(BlendedKindsOrder);

constexpr uint32_t kHalfRed = 0x80FF0000;

/// Pictures on the paper, in `section`, of what `first` draws alone, of what `second` draws alone, and of both drawn
/// in that order.
struct AloneAndTogether {
    Picture first;
    Picture second;
    Picture both;
};

AloneAndTogether PicturesAloneAndTogether(Host::View& view, bool device3D, const std::function<void()>& first,
                                          const std::function<void()>& second, const PictureSection& section = {}) {
    return {PictureOnEither(view, device3D, kPaper, section, first),
            PictureOnEither(view, device3D, kPaper, section, second),
            PictureOnEither(view, device3D, kPaper, section, [&] {
                first();
                second();
            })};
}

/// Of the pixels that a check looks at: how many, and at how many the picture is not what is due.
struct InkedAndApart {
    int inked = 0;
    int apart = 0;
};

/// Of the pixels in columns `left`..`right` and rows `top`..`bottom` that `beneath` inked: how many, and at how many
/// `picture` is not the pen's half red blended once over what `beneath` left there.
InkedAndApart HalfRedOver(const Picture& beneath, const Picture& picture, int left, int right, int top, int bottom) {
    InkedAndApart found;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const uint32_t ink = beneath.AtDevice(x, y);
            if (ChannelDistance(ink, kPaper) <= 8)
                continue;
            ++found.inked;
            found.apart += ChannelDistance(picture.AtDevice(x, y), BlendOver(kHalfRed, ink)) > 2;
        }
    }
    return found;
}

TEST_P(BlendedKindsOrder, AStripOverALineOfItsPenBlendsOverTheLine) {
    for (const Level level : {Level::Basic, Level::Medium, Level::Advanced, Level::Fallback}) {
        for (const bool device3D : {false, true}) {
            for (const bool longTerm : {false, true}) {
                SCOPED_TRACE(std::format("level {}, {} device{}", int(level), device3D ? "3D" : "2D",
                                         longTerm ? ", long-term" : ""));
                const std::unique_ptr<Host::View> view =
                    OpenGatedView(Module(), GetParam(), level, device3D, 64, 48, 1);
                const Picture picture = PictureOnEither(*view, device3D, kPaper, {.longTerm = longTerm}, [&] {
                    ZT_Rendition pen = view->Pen(kHalfRed);
                    pen.set_transparency(true);
                    const ZT_Point line[] = {{20, 10, 0}, {50, 10, 0}};
                    view->Draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, line);
                    const ZT_Point strip[] = {{30, 2, 0}, {60, 2, 0}, {30, 20, 0}, {60, 20, 0}};
                    view->Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, strip);
                });

                // The line alone, left of the strip, is inked on its own row.
                EXPECT_NE(picture.AtDevice(25, 10), kPaper);
                // The strip alone is blended once over the paper.
                EXPECT_LE(ChannelDistance(picture.AtDevice(55, 10), BlendOver(kHalfRed, kPaper)), 2);
                // Over the line, the strip is blended over what the line left, on the line's rows and its edges.
                int apart = 0;
                for (int y = 7; y <= 13; ++y) {
                    const uint32_t lineAlone = picture.AtDevice(25, y);
                    for (int x = 33; x <= 47; ++x)
                        apart += ChannelDistance(picture.AtDevice(x, y), BlendOver(kHalfRed, lineAlone)) > 2;
                }
                EXPECT_EQ(apart, 0) << KeepPicture(
                    picture, std::format("level{}-{}-{}", int(level), device3D ? "3D" : "2D", longTerm));
            }
        }
    }
}

// The arcs' renderer is submitted after the strips', so an arc batched after one strip must not be hidden by the nearer
// depth of the next.
TEST_P(BlendedKindsOrder, AnArcBetweenTwoStripsOfItsPenLiesBetweenThem) {
    for (const Level level : {Level::Advanced, Level::Fallback}) {
        for (const bool device3D : {false, true}) {
            SCOPED_TRACE(std::format("level {}, {} device", int(level), device3D ? "3D" : "2D"));
            const std::unique_ptr<Host::View> view = OpenGatedView(Module(), GetParam(), level, device3D, 64, 48, 1);
            ZT_Rendition pen = view->Pen(kHalfRed);
            pen.set_transparency(true);
            const auto stripAcross = [&](float left, float right) {
                const ZT_Point strip[] = {{left, 2, 0}, {right, 2, 0}, {left, 46, 0}, {right, 46, 0}};
                view->Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, strip);
            };
            const auto stripThenArc = [&] {
                stripAcross(1, 8);
                ZT_Rendition wide = pen;
                wide.set_line_weight(6);
                view->Draw(ZT_Actions::EllipticalArcDC, wide, ZT_Point{30, 24, 0}, ZT_Point{14, 14, 0}, 1.0, 0.0,
                           2 * std::numbers::pi, nullptr);
            };
            const Picture alone = PictureOnEither(*view, device3D, kPaper, {}, stripThenArc);
            const Picture picture = PictureOnEither(*view, device3D, kPaper, {}, [&] {
                stripThenArc();
                stripAcross(34, 62);
            });

            const InkedAndApart overArc = HalfRedOver(alone, picture, 36, 60, 4, 44);
            EXPECT_GT(overArc.inked, 40);
            EXPECT_EQ(overArc.apart, 0) << KeepPicture(picture,
                                                       std::format("level{}-{}", int(level), device3D ? "3D" : "2D"));
        }
    }
}

/// Translucent text and a translucent fill, wide line or wide arc over each other, in both orders. The text renderer
/// is submitted after every other family of a flush, so under the draw order a string batched before them must not be
/// hidden by their nearer depth, and one batched after them must blend over them.
using BlendedTextOrder = Text3DTest;
INSTANTIATE_ON_TEXT_SETUPS(BlendedTextOrder);

/// What a translucent primitive over the paper leaves, laid over `beneath` instead: the paper's share of `alone` is
/// the share of `beneath` that shows through. The primitive's colours have nothing in the channel at bit `emptyShift`,
/// so that channel over white is the share left.
uint32_t OverInsteadOfPaper(uint32_t alone, uint32_t beneath, int emptyShift) {
    const double through = ((alone >> emptyShift) & 0xFF) / 255.0;
    uint32_t pixel = 0xFF000000;
    for (const int shift : {0, 8, 16}) {
        const double paper = (kPaper >> shift) & 0xFF;
        const double under = (beneath >> shift) & 0xFF;
        pixel |= uint32_t(std::lround(((alone >> shift) & 0xFF) + (under - paper) * through)) << shift;
    }
    return pixel;
}

/// Of the pixels that an earlier and a later primitive each ink when drawn alone: how many, and at how many `both`,
/// the two drawn in that order, is not the later one laid over the earlier one (`OverInsteadOfPaper`).
InkedAndApart LaterOverEarlier(const Picture& earlierAlone, const Picture& laterAlone, const Picture& both,
                               int emptyShift) {
    InkedAndApart found;
    for (int y = 0; y < both.Height(); ++y) {
        for (int x = 0; x < both.Width(); ++x) {
            const uint32_t under = earlierAlone.AtDevice(x, y);
            const uint32_t over = laterAlone.AtDevice(x, y);
            if (ChannelDistance(under, kPaper) <= 8 || ChannelDistance(over, kPaper) <= 8)
                continue;
            ++found.inked;
            found.apart += ChannelDistance(both.AtDevice(x, y), OverInsteadOfPaper(over, under, emptyShift)) > 3;
        }
    }
    return found;
}

TEST_P(BlendedTextOrder, TextAndAFillALineOrAnArcBlendInTheOrderTheyCame) {
    struct Cover {
        const char* name;
        std::function<void(Host::View&, ZT_Rendition)> draw;
        std::function<bool(int x, int y)> coversWhole;
    };
    const Cover covers[] = {
        {"strip",
         [](Host::View& view, const ZT_Rendition& pen) {
             const ZT_Point strip[] = {{20, 10, 0}, {62, 10, 0}, {20, 38, 0}, {62, 38, 0}};
             view.Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, strip);
         },
         [](int x, int y) { return x >= 22 && x <= 60 && y >= 12 && y <= 36; }},
        {"wide line",
         [](Host::View& view, ZT_Rendition pen) {
             pen.set_line_weight(10);
             const ZT_Point line[] = {{14, 24, 0}, {70, 24, 0}};
             view.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, line);
         },
         [](int x, int y) { return x >= 16 && x <= 62 && y >= 21 && y <= 27; }},
        {"wide circle",
         [](Host::View& view, ZT_Rendition pen) {
             pen.set_line_weight(10);
             view.Draw(ZT_Actions::EllipticalArcDC, pen, ZT_Point{36, 24, 0}, ZT_Point{12, 12, 0}, 1.0, 0.0,
                       2 * std::numbers::pi, nullptr);
         },
         [](int x, int y) { return std::abs(std::hypot(x - 36, y - 24) - 12) <= 2.5; }},
    };
    // The 3D device draws text at Advanced alone.
    constexpr std::pair<Level, bool> kLevelsAndDevices[] = {
        {Level::Advanced, false}, {Level::Fallback, false}, {Level::Advanced, true}};
    for (const auto& [level, device3D] : kLevelsAndDevices) {
        for (const bool longTerm : {false, true}) {
            for (const Cover& cover : covers) {
                for (const bool textFirst : {true, false}) {
                    const std::string label = std::format("level{}-{}-{}-{}-{}", int(level), device3D ? "3D" : "2D",
                                                          longTerm ? "longterm" : "plain", cover.name,
                                                          textFirst ? "text first" : "text last");
                    SCOPED_TRACE(label);
                    const std::unique_ptr<Host::View> view =
                        OpenGatedView(Module(), GetParam(), level, device3D, 64, 48, 1);
                    ZT_Rendition pen = view->Pen(kHalfRed);
                    pen.set_transparency(true);
                    const auto word = [&] { sans.Draw(*view, pen, L"Fig 7", 4, 16, {.size = 24}); };
                    const Picture alone = PictureOnEither(*view, device3D, kPaper, {.longTerm = longTerm}, word);
                    const Picture both = PictureOnEither(*view, device3D, kPaper, {.longTerm = longTerm}, [&] {
                        if (textFirst)
                            word();
                        cover.draw(*view, pen);
                        if (!textFirst)
                            word();
                    });

                    const uint32_t coverAlone = BlendOver(kHalfRed, kPaper);
                    int inked = 0;
                    int apart = 0;
                    for (int y = 0; y < 48; ++y) {
                        for (int x = 0; x < 64; ++x) {
                            const uint32_t text = alone.AtDevice(x, y);
                            if (!cover.coversWhole(x, y) || ChannelDistance(text, kPaper) <= 8)
                                continue;
                            ++inked;
                            const uint32_t expected =
                                textFirst ? BlendOver(kHalfRed, text) : OverInsteadOfPaper(text, coverAlone, 8);
                            apart += ChannelDistance(both.AtDevice(x, y), expected) > 3;
                        }
                    }
                    EXPECT_GT(inked, 20);
                    EXPECT_EQ(apart, 0) << KeepPicture(both, label);
                }
            }
        }
    }
}

// A section of long-term data leaves the order of the pictures after it as it was: a translucent one-colour strip over
// a translucent Gouraud strip drawn just before it blends over that strip, in the first picture of a view and in those
// after a section alike. (The strips' pass comes before the Gouraud strips' within one batch, so without the order the
// later, nearer strip was drawn first and hid the earlier one from the depth test.)
TEST_P(BlendedKindsOrder, AStripOverAGouraudStripBlendsOverItAfterALongTermSection) {
    constexpr uint32_t kHalfGreen = 0x8000FF00;
    for (const Level level : {Level::Basic, Level::Medium, Level::Advanced, Level::Fallback}) {
        for (const bool device3D : {false, true}) {
            const std::unique_ptr<Host::View> view = OpenGatedView(Module(), GetParam(), level, device3D, 64, 48, 1);
            ZT_Rendition pen = view->Pen(kHalfRed);
            pen.set_transparency(true);
            const ZT_RGB32 greens[] = {Rgb(kHalfGreen), Rgb(kHalfGreen), Rgb(kHalfGreen), Rgb(kHalfGreen)};
            const auto draw = [&] {
                const ZT_Point left[] = {{4, 4, 0}, {34, 4, 0}, {4, 36, 0}, {34, 36, 0}};
                view->Draw(ZT_Actions::GouraudPolytriangle<ZT_Space::kDC>, pen, 4, left, greens);
                const ZT_Point band[] = {{4, 16, 0}, {60, 16, 0}, {4, 24, 0}, {60, 24, 0}};
                view->Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, band);
            };
            for (const char* picture : {"first", "long-term", "after it"}) {
                SCOPED_TRACE(
                    std::format("level {}, {} device, {} picture", int(level), device3D ? "3D" : "2D", picture));
                const Picture drawn = PictureOnEither(*view, device3D, kPaper, {.longTerm = picture[0] == 'l'}, draw);
                EXPECT_LE(ChannelDistance(drawn.AtDevice(10, 30), BlendOver(kHalfGreen, kPaper)), 2);
                EXPECT_LE(ChannelDistance(drawn.AtDevice(50, 20), BlendOver(kHalfRed, kPaper)), 2);
                EXPECT_LE(ChannelDistance(drawn.AtDevice(10, 20), BlendOver(kHalfRed, BlendOver(kHalfGreen, kPaper))),
                          2);
            }
        }
    }
}

// The table of hatch patterns holds 256 rows. The pattern after those draws the lines batched so far, which name rows
// that are about to be given away, with all that was batched before them: drawn alone, a translucent hatch line over a
// translucent strip batched before it lay under the strip's later draw and hid it by its nearer depth.
TEST_P(BlendedKindsOrder, AHatchLineOverAStripBlendsOverItWhenThePatternTableFills) {
    const auto hatchType = [] {
        return ZT_Line_Type_Set(
            {ZT_Line_Type(ZT_Line_Type_Pattern({100, -1}, ZT_End_Mode::Solid, ZT_Pattern_Class::Hatch))});
    };
    // Only these levels have pattern tables.
    for (const Level level : {Level::Advanced, Level::Fallback}) {
        for (const bool device3D : {false, true}) {
            for (const bool longTerm : {false, true}) {
                SCOPED_TRACE(std::format("level {}, {} device{}", int(level), device3D ? "3D" : "2D",
                                         longTerm ? ", long-term" : ""));
                const std::unique_ptr<Host::View> view =
                    OpenGatedView(Module(), GetParam(), level, device3D, 100, 100, 1);
                const Picture picture = PictureOnEither(*view, device3D, kPaper, {.longTerm = longTerm}, [&] {
                    ZT_Rendition pen = view->Pen(kHalfRed);
                    pen.set_transparency(true);
                    const ZT_Point strip[] = {{30, 2, 0}, {60, 2, 0}, {30, 20, 0}, {60, 20, 0}};
                    view->Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, strip);
                    pen.set_line_type_set(hatchType());
                    const ZT_Point line[] = {{20, 10, 0}, {50, 10, 0}};
                    view->Draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, line);
                    // Each with a pattern of its own, away from the strip: the table fills.
                    for (int i = 0; i < 300; ++i) {
                        pen.set_line_type_set(hatchType());
                        const float x = 9.0f * float(i / 30) + 1, y = 36.0f + 2.0f * float(i % 30);
                        const ZT_Point other[] = {{x, y, 0}, {x + 7, y, 0}};
                        view->Draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, other);
                    }
                });

                EXPECT_LE(ChannelDistance(picture.AtDevice(55, 10), BlendOver(kHalfRed, kPaper)), 2);
                // The line covers a share of each pixel of its row, which it blends over the paper left of the strip
                // and over the strip's blend within it.
                const uint32_t lineAlone = picture.AtDevice(25, 10);
                const double share = (255.0 - Host::Green(lineAlone)) / 255.0;
                const auto overStrip = static_cast<uint32_t>(std::lround(127.5 * (1 - share)));
                EXPECT_LE(ChannelDistance(picture.AtDevice(40, 10), 0xFFFF0000 | overStrip << 8 | overStrip), 3)
                    << KeepPicture(picture, std::format("level{}-{}-{}", int(level), device3D ? "3D" : "2D", longTerm));
            }
        }
    }
}

// A dashed or hatched line is drawn by passes after every strip and solid line of a flush, so one batched after a strip
// must not be hidden by the nearer depth of a strip or a solid line batched after it.
TEST_P(BlendedKindsOrder, ALineTypedLineBetweenAStripAndALaterCoverLiesBetweenThem) {
    struct Cover {
        const char* name;
        std::function<void(Host::View&, ZT_Rendition)> draw;
    };
    const Cover covers[] = {
        {"strip",
         [](Host::View& view, const ZT_Rendition& pen) {
             const ZT_Point strip[] = {{34, 2, 0}, {62, 2, 0}, {34, 46, 0}, {62, 46, 0}};
             view.Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, strip);
         }},
        {"solid wide line",
         [](Host::View& view, ZT_Rendition pen) {
             pen.set_line_weight(14);
             const ZT_Point line[] = {{34, 24, 0}, {62, 24, 0}};
             view.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, line);
         }},
    };
    for (const ZT_Pattern_Class pattern : {ZT_Pattern_Class::Line, ZT_Pattern_Class::Hatch}) {
        for (const Cover& cover : covers) {
            for (const Level level : {Level::Advanced, Level::Fallback}) {
                for (const bool device3D : {false, true}) {
                    SCOPED_TRACE(std::format("{}, {}, level {}, {} device",
                                             pattern == ZT_Pattern_Class::Hatch ? "hatch" : "dashed", cover.name,
                                             int(level), device3D ? "3D" : "2D"));
                    const std::unique_ptr<Host::View> view =
                        OpenGatedView(Module(), GetParam(), level, device3D, 64, 48, 1);
                    ZT_Rendition pen = view->Pen(kHalfRed);
                    pen.set_transparency(true);
                    const auto stripThenDashes = [&] {
                        const ZT_Point strip[] = {{1, 2, 0}, {8, 2, 0}, {1, 46, 0}, {8, 46, 0}};
                        view->Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, strip);
                        ZT_Rendition dashed = pen;
                        dashed.set_line_weight(6);
                        dashed.set_line_type_set(ZT_Line_Type_Set({ZT_Line_Type(
                            ZT_Line_Type_Pattern(std::vector<double>{10, -4}, ZT_End_Mode::Solid, pattern))}));
                        const ZT_Point line[] = {{12, 24, 0}, {60, 24, 0}};
                        view->Draw(ZT_Actions::Polyline<ZT_Space::kDC>, dashed, 2, line);
                    };
                    const Picture alone = PictureOnEither(*view, device3D, kPaper, {}, stripThenDashes);
                    const Picture picture = PictureOnEither(*view, device3D, kPaper, {}, [&] {
                        stripThenDashes();
                        cover.draw(*view, pen);
                    });

                    // Where the cover lies whole over the dashes, it blends over what they left.
                    const InkedAndApart overDashes = HalfRedOver(alone, picture, 36, 58, 19, 29);
                    EXPECT_GT(overDashes.inked, 40);
                    EXPECT_EQ(overDashes.apart, 0)
                        << KeepPicture(picture, std::format("{}-{}-level{}-{}", int(pattern), cover.name, int(level),
                                                            device3D ? "3D" : "2D"));
                }
            }
        }
    }
}

// The thin polylines' pass comes before the segments' within one flush, so a thin polyline batched after a two-point
// line of its pen must not be hidden where they overlap: each pixel there keeps the share of the paper that each left.
TEST_P(BlendedKindsOrder, AThinPolylineOverASegmentOfItsPenBlendsOverIt) {
    for (const Level level : {Level::Medium, Level::Advanced, Level::Fallback}) {
        for (const bool device3D : {false, true}) {
            SCOPED_TRACE(std::format("level {}, {} device", int(level), device3D ? "3D" : "2D"));
            const std::unique_ptr<Host::View> view = OpenGatedView(Module(), GetParam(), level, device3D, 64, 48, 1);
            ZT_Rendition pen = view->Pen(kHalfRed);
            pen.set_transparency(true);
            const ZT_Point segment[] = {{10, 10, 0}, {50, 10, 0}};
            const ZT_Point polyline[] = {{20, 10, 0}, {40, 10, 0}, {40, 30, 0}};
            const auto drawSegment = [&] { view->Draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, segment); };
            const auto drawPolyline = [&] { view->Draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 3, polyline); };
            const auto [segmentAlone, polylineAlone, picture] =
                PicturesAloneAndTogether(*view, device3D, drawSegment, drawPolyline);

            int inked = 0;
            int apart = 0;
            for (int y = 7; y <= 13; ++y) {
                for (int x = 23; x <= 37; ++x) {
                    const int first = Host::Green(segmentAlone.AtDevice(x, y));
                    const int second = Host::Green(polylineAlone.AtDevice(x, y));
                    if (first > 0xF0 || second > 0xF0)
                        continue;
                    ++inked;
                    apart += std::abs(Host::Green(picture.AtDevice(x, y)) - first * second / 0xFF) > 3;
                }
            }
            EXPECT_GE(inked, 15);
            EXPECT_EQ(apart, 0) << KeepPicture(picture,
                                               std::format("thin-level{}-{}", int(level), device3D ? "3D" : "2D"));
        }
    }
}

// At Basic the lines' passes run segments, polylines, shaded segments and shaded polylines in that order, and a line
// that reaches far beyond the window is drawn as the segments of its pieces near it: whichever passes draw two
// translucent lines of one pen, the later one blends over the earlier one where they cross.
TEST_P(BlendedKindsOrder, BasicLinesOfOnePenBlendOverEachOtherWhicheverPassesDrawThem) {
    constexpr uint32_t kHalfBlue = 0x800000FF;
    struct Line {
        const char* name;
        bool shaded;  ///< In half blue by a colour list, where the pen's half red draws the others.
        std::vector<ZT_Point> across;
        std::vector<ZT_Point> up;
    };
    const Line lines[] = {
        {"segment", false, {{10, 10, 0}, {50, 10, 0}}, {{30, 2, 0}, {30, 20, 0}}},
        {"polyline", false, {{10, 10, 0}, {50, 10, 0}, {50, 30, 0}}, {{30, 2, 0}, {30, 20, 0}, {5, 20, 0}}},
        {"far polyline", false, {{-1e7, 10, 0}, {50, 10, 0}, {50, 30, 0}}, {{30, 2, 0}, {30, 20, 0}, {-1e7, 20, 0}}},
        {"shaded segment", true, {{10, 10, 0}, {50, 10, 0}}, {{30, 2, 0}, {30, 20, 0}}},
        {"shaded polyline", true, {{10, 10, 0}, {50, 10, 0}, {50, 30, 0}}, {{30, 2, 0}, {30, 20, 0}, {5, 20, 0}}},
    };
    for (const bool device3D : {false, true}) {
        const std::unique_ptr<Host::View> view = OpenGatedView(Module(), GetParam(), Level::Basic, device3D, 64, 48, 1);
        ZT_Rendition pen = view->Pen(kHalfRed);
        pen.set_transparency(true);
        const std::vector<ZT_RGB32> blues(3, Rgb(kHalfBlue));
        const auto draw = [&](const Line& line, const std::vector<ZT_Point>& points) {
            const int count = static_cast<int>(points.size());
            if (line.shaded)
                view->Draw(ZT_Actions::GouraudPolyline<ZT_Space::kDC>, pen, count, points.data(), blues.data());
            else
                view->Draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, count, points.data());
        };
        for (const Line& first : lines) {
            for (const Line& second : lines) {
                SCOPED_TRACE(std::format("{} device, {} then {}", device3D ? "3D" : "2D", first.name, second.name));
                const Picture picture = PictureOnEither(*view, device3D, kPaper, {}, [&] {
                    draw(first, first.across);
                    draw(second, second.up);
                });
                const uint32_t firstAlone = picture.AtDevice(20, 10);
                EXPECT_LE(ChannelDistance(firstAlone, BlendOver(first.shaded ? kHalfBlue : kHalfRed, kPaper)), 2);
                EXPECT_LE(ChannelDistance(picture.AtDevice(30, 10),
                                          BlendOver(second.shaded ? kHalfBlue : kHalfRed, firstAlone)),
                          2)
                    << KeepPicture(picture, std::format("{}-{}-{}", device3D ? "3D" : "2D", first.name, second.name));
            }
        }
    }
}

// The last pixel of a translucent Basic line is its own: a line that ends on an earlier line of its pen blends over it
// there as along the rest of its length, and a later line across the end of an earlier one blends over that end.
TEST_P(BlendedKindsOrder, ABasicLineEndingOnAnotherOfItsPenBlendsOverItAtItsLastPixel) {
    struct Line {
        const char* name;
        std::vector<ZT_Point> points;
        int aloneX, aloneY;  ///< A pixel that this line alone covers.
        bool fromFarOff = false;
    };
    // Each line across runs along row 10 through (30, 10), where each of the others ends.
    const Line across[] = {
        {"segment", {{10, 10, 0}, {50, 10, 0}}, 20, 10},
        {"polyline", {{10, 10, 0}, {50, 10, 0}, {50, 30, 0}}, 20, 10},
        {"far polyline", {{-1e7, 10, 0}, {50, 10, 0}, {50, 30, 0}}, 20, 10, true},
    };
    const Line endingAt[] = {
        {"segment", {{30, 2, 0}, {30, 10, 0}}, 30, 6},
        {"polyline", {{5, 2, 0}, {30, 2, 0}, {30, 10, 0}}, 30, 6},
        {"far polyline", {{-1e7, 2, 0}, {30, 2, 0}, {30, 10, 0}}, 30, 6, true},
        {"diagonal", {{22, 2, 0}, {30, 10, 0}}, 26, 6},
        {"upward", {{30, 18, 0}, {30, 10, 0}}, 30, 14},
    };
    // In the host's logical integers the view maps logical (x, y) to the window position (x, y). A logical line from
    // far off is drawn in pixels half a pixel off those of its points, and is left to the lines in pixels.
    constexpr ZT_Int_Rectangle kOneUnitAPixel{0, 63, 0, 47};
    for (const bool device3D : {false, true}) {
        const std::unique_ptr<Host::View> view = OpenGatedView(Module(), GetParam(), Level::Basic, device3D, 64, 48, 1);
        // The driver keeps the logical window only while the retained mode is on.
        view->Get(Options::Enable2DRetainMode)(true);
        for (const bool logical : {false, true}) {
            ZT_Rendition pen = view->Pen(kHalfRed);
            pen.set_transparency(true);
            pen.set_integer_coordinates(logical);
            PictureSection section;
            if (logical)
                section.logicalWindow = std::pair{kOneUnitAPixel, kOneUnitAPixel};
            const auto draw = [&](const Line& line) {
                const int count = static_cast<int>(line.points.size());
                if (!logical)
                    return view->Draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, count, line.points.data());
                std::vector<ZT_DCI_Point> points;
                for (const ZT_Point& point : line.points)
                    points.push_back({static_cast<int>(point.x), static_cast<int>(point.y), 0});
                view->Draw(ZT_Actions::Polyline<ZT_Space::kDCI>, pen, count, points.data());
            };
            const uint32_t once = BlendOver(kHalfRed, kPaper);
            const uint32_t twice = BlendOver(kHalfRed, once);
            for (const Line& first : across) {
                for (const Line& second : endingAt) {
                    if (logical && (first.fromFarOff || second.fromFarOff))
                        continue;
                    for (const bool endingLast : {true, false}) {
                        const std::string label = std::format(
                            "{} device, {}, {} {} {}", device3D ? "3D" : "2D", logical ? "logical" : "pixels",
                            endingLast ? second.name : first.name, endingLast ? "ending on" : "across the end of",
                            endingLast ? first.name : second.name);
                        SCOPED_TRACE(label);
                        const Picture picture = PictureOnEither(*view, device3D, kPaper, section, [&] {
                            draw(endingLast ? first : second);
                            draw(endingLast ? second : first);
                        });
                        EXPECT_LE(ChannelDistance(picture.AtDevice(first.aloneX, first.aloneY), once), 2);
                        EXPECT_LE(ChannelDistance(picture.AtDevice(second.aloneX, second.aloneY), once), 2);
                        EXPECT_LE(ChannelDistance(picture.AtDevice(30, 10), twice), 2) << KeepPicture(picture, label);
                    }
                }
            }
        }
    }
}

// At Basic a strip that reaches far beyond the window is drawn as the single triangles of its pieces near the window,
// whose pass comes before the strips': batched after a strip of its pen that it crosses, it blends over that strip.
TEST_P(BlendedKindsOrder, AFarBasicStripBlendsOverAStripOfItsPenDrawnBeforeIt) {
    constexpr uint32_t kHalfGreen = 0x8000FF00;
    const ZT_Point crossed[] = {{20, 10, 0}, {60, 10, 0}, {20, 30, 0}, {60, 30, 0}};
    const ZT_Point farOff[] = {{40, -1e7, 0}, {50, -1e7, 0}, {40, 1e7, 0}, {50, 1e7, 0}};
    const ZT_RGB32 greens[] = {Rgb(kHalfGreen), Rgb(kHalfGreen), Rgb(kHalfGreen), Rgb(kHalfGreen)};
    for (const bool device3D : {false, true}) {
        const std::unique_ptr<Host::View> view = OpenGatedView(Module(), GetParam(), Level::Basic, device3D, 64, 48, 1);
        ZT_Rendition pen = view->Pen(kHalfRed);
        pen.set_transparency(true);
        for (const bool shaded : {false, true}) {
            SCOPED_TRACE(std::format("{} device, {} strips", device3D ? "3D" : "2D", shaded ? "shaded" : "flat"));
            const auto draw = [&](const ZT_Point* points) {
                if (shaded)
                    view->Draw(ZT_Actions::GouraudPolytriangle<ZT_Space::kDC>, pen, 4, points, greens);
                else
                    view->Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, points);
            };
            const Picture picture = PictureOnEither(*view, device3D, kPaper, {}, [&] {
                draw(crossed);
                draw(farOff);
            });
            const uint32_t color = shaded ? kHalfGreen : kHalfRed;
            EXPECT_LE(ChannelDistance(picture.AtDevice(30, 20), BlendOver(color, kPaper)), 2);
            EXPECT_LE(ChannelDistance(picture.AtDevice(45, 40), BlendOver(color, kPaper)), 2);
            EXPECT_LE(ChannelDistance(picture.AtDevice(45, 20), BlendOver(color, BlendOver(color, kPaper))), 2)
                << KeepPicture(picture, std::format("{}-{}", device3D ? "3D" : "2D", shaded));
        }
    }
}

// A renderer draws the halos of highlighted lines before its other passes, and they test no depth outside the
// per-pixel lists: a highlighted line batched after a plain line of that renderer must not lie under it. Its colours
// have no red, so the red of what it leaves over the paper alone is the share of what lay there that shows through.
TEST_P(BlendedKindsOrder, AHighlightedLineOverAPlainLineOfItsRendererLiesOverIt) {
    struct Line {
        const char* name;
        uint32_t color;
        int weight;
        std::optional<ZT_Pattern_Class> pattern;
    };
    const struct {
        Line earlier;
        Line later;  ///< Highlighted.
    } cases[] = {
        {{"wide", kHalfRed, 5}, {"wide", 0x800000FF, 5}},
        {{"opaque wide", 0xFFFF0000, 5}, {"thin", 0x800000FF, 1}},
        {{"wide", kHalfRed, 5}, {"dashed", 0x800000FF, 5, ZT_Pattern_Class::Line}},
        {{"dashed", kHalfRed, 5, ZT_Pattern_Class::Line}, {"wide", 0x800000FF, 5}},
        {{"dashed", kHalfRed, 5, ZT_Pattern_Class::Line}, {"dashed", 0x800000FF, 5, ZT_Pattern_Class::Line}},
        {{"hatch", kHalfRed, 5, ZT_Pattern_Class::Hatch}, {"hatch", 0x800000FF, 5, ZT_Pattern_Class::Hatch}},
    };
    for (const Level level : {Level::Medium, Level::Advanced, Level::Fallback}) {
        for (const bool device3D : {false, true}) {
            const std::unique_ptr<Host::View> view = OpenGatedView(Module(), GetParam(), level, device3D, 64, 48, 1);
            // One rendition for all: a new one would bring a clip of its own, whose change draws what is batched.
            const ZT_Rendition base = view->Pen(kHalfRed);
            const auto draw = [&](const Line& line, bool highlighted, ZT_Point from, ZT_Point to) {
                ZT_Rendition pen = base;
                pen.set_transparency(true);
                pen.set_color(Rgb(line.color));
                pen.set_line_weight(line.weight);
                if (highlighted)
                    pen.set_material(ZT_Glow_Material(ZT_Glow{Rgb(0x800000FF), Rgb(0x8000FF00), 2, 0}));
                if (line.pattern) {
                    pen.set_line_type_set(ZT_Line_Type_Set({ZT_Line_Type(
                        ZT_Line_Type_Pattern(std::vector<double>{10, -4}, ZT_End_Mode::Solid, *line.pattern))}));
                }
                const ZT_Point points[] = {from, to};
                view->Draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, points);
            };
            for (const auto& [earlier, later] : cases) {
                // Below Advanced the 3D device refuses lines with a line type, and leaves them to the host.
                if (device3D && level == Level::Medium && (earlier.pattern || later.pattern))
                    continue;
                const std::string label = std::format("{} then highlighted {}, level {}, {} device", earlier.name,
                                                      later.name, int(level), device3D ? "3D" : "2D");
                SCOPED_TRACE(label);
                const auto drawEarlier = [&] { draw(earlier, false, {8, 24, 0}, {56, 24, 0}); };
                const auto drawLater = [&] { draw(later, true, {32, 4, 0}, {32, 44, 0}); };
                const auto [earlierAlone, laterAlone, both] =
                    PicturesAloneAndTogether(*view, device3D, drawEarlier, drawLater);

                const auto [inked, apart] = LaterOverEarlier(earlierAlone, laterAlone, both, 16);
                EXPECT_GT(inked, 20);
                EXPECT_EQ(apart, 0) << KeepPicture(both, label);
            }
        }
    }
}

// The triangle renderer draws highlighted strips before its other passes, and the glow passes of every renderer test
// no depth outside the per-pixel lists: a highlighted strip batched after a plain strip must not lie under it, and a
// plain strip batched after a highlighted one, or after a highlighted line, must lie over it, even an opaque one, which
// Basic and Medium draw before anything that blends. Each case names the channel that the later primitive's colours
// leave empty, so that what it leaves over the paper alone tells the share of what lay there that shows through.
TEST_P(BlendedKindsOrder, HighlightedAndPlainStripsLieInTheOrderTheyCame) {
    enum class Form {
        Flat,
        Single,
        Gouraud,
        WideLine,  ///< Across the box's middle, as wide as the box.
    };
    struct Strip {
        const char* name;
        uint32_t color;
        Form form;
        bool highlighted;
    };
    constexpr uint32_t kHalfGreen = 0x8000FF00;  // The highlight; its halo's colour is half blue.
    const struct {
        Strip earlier;
        Strip later;
        int emptyShift;
    } cases[] = {
        {{"strip", kHalfRed, Form::Flat, false}, {"highlighted strip", kHalfRed, Form::Flat, true}, 16},
        {{"opaque strip", kRed, Form::Flat, false}, {"highlighted strip", kHalfRed, Form::Flat, true}, 16},
        {{"strip", kHalfRed, Form::Flat, false}, {"highlighted triangle", kHalfRed, Form::Single, true}, 16},
        {{"triangle", kHalfRed, Form::Single, false}, {"highlighted strip", kRed, Form::Flat, true}, 16},
        {{"shaded strip", kHalfRed, Form::Gouraud, false}, {"highlighted strip", kHalfRed, Form::Flat, true}, 16},
        {{"highlighted strip", kHalfRed, Form::Flat, true}, {"triangle", kHalfRed, Form::Single, false}, 8},
        {{"highlighted triangle", kHalfRed, Form::Single, true}, {"strip", kHalfRed, Form::Flat, false}, 8},
        {{"highlighted strip", kHalfRed, Form::Flat, true}, {"opaque strip", kRed, Form::Flat, false}, 8},
        {{"highlighted strip", kHalfRed, Form::Flat, true}, {"opaque shaded strip", kRed, Form::Gouraud, false}, 8},
        {{"highlighted wide line", kHalfRed, Form::WideLine, true}, {"opaque strip", kRed, Form::Flat, false}, 8},
    };
    for (const Level level : {Level::Medium, Level::Advanced, Level::Fallback}) {
        for (const bool device3D : {false, true}) {
            const std::unique_ptr<Host::View> view = OpenGatedView(Module(), GetParam(), level, device3D, 64, 48, 1);
            // One rendition for all: a new one would bring a clip of its own, whose change draws what is batched.
            const ZT_Rendition base = view->Pen(kHalfRed);
            const auto draw = [&](const Strip& strip, float left, float top, float right, float bottom) {
                ZT_Rendition pen = base;
                pen.set_transparency(true);
                pen.set_color(Rgb(strip.color));
                if (strip.highlighted)
                    pen.set_material(ZT_Glow_Material(ZT_Glow{Rgb(0x800000FF), Rgb(kHalfGreen), 2, 0}));
                const ZT_Point points[] = {{left, top, 0}, {right, top, 0}, {left, bottom, 0}, {right, bottom, 0}};
                const ZT_RGB32 colors[] = {Rgb(strip.color), Rgb(strip.color), Rgb(strip.color), Rgb(strip.color)};
                switch (strip.form) {
                    case Form::Flat: view->Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, points); break;
                    case Form::Single: view->Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 3, points); break;
                    case Form::Gouraud:
                        view->Draw(ZT_Actions::GouraudPolytriangle<ZT_Space::kDC>, pen, 4, points, colors);
                        break;
                    case Form::WideLine: {
                        const bool across = right - left > bottom - top;
                        pen.set_line_weight(static_cast<int>(across ? bottom - top : right - left));
                        const float x = (left + right) / 2, y = (top + bottom) / 2;
                        const ZT_Point line[] = {across ? ZT_Point{left, y, 0} : ZT_Point{x, top, 0},
                                                 across ? ZT_Point{right, y, 0} : ZT_Point{x, bottom, 0}};
                        view->Draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, line);
                        break;
                    }
                }
            };
            for (const auto& [earlier, later, emptyShift] : cases) {
                const std::string label = std::format("{} then {}, level {}, {} device", earlier.name, later.name,
                                                      int(level), device3D ? "3D" : "2D");
                SCOPED_TRACE(label);
                const auto drawEarlier = [&] { draw(earlier, 8, 20, 56, 28); };
                const auto drawLater = [&] { draw(later, 28, 0, 36, 48); };
                const auto [earlierAlone, laterAlone, both] =
                    PicturesAloneAndTogether(*view, device3D, drawEarlier, drawLater);

                const auto [inked, apart] = LaterOverEarlier(earlierAlone, laterAlone, both, emptyShift);
                EXPECT_GT(inked, 20);
                EXPECT_EQ(apart, 0) << KeepPicture(both, label);
            }
        }
    }
}

// The 3D device draws its shaded lines without smoothing ("AAType" 0) by the Basic renderer at every level, and that
// renderer is submitted before the strips': a shaded line batched after a strip of its pen blends over the strip.
TEST_P(BlendedKindsOrder, AShadedLineWithoutSmoothingBlendsOverAStripOfItsPen) {
    constexpr uint32_t kHalfBlue = 0x800000FF;
    for (const Level level : {Level::Basic, Level::Medium, Level::Advanced, Level::Fallback}) {
        SCOPED_TRACE(std::format("level {}", int(level)));
        const std::unique_ptr<Host::View> view =
            OpenGatedView(Module(), GetParam(), level, /*device3D=*/true, 64, 48, 1);
        view->Device().set_option("AAType", 0);
        view->Establish();
        ZT_Rendition pen = view->Pen(kHalfRed);
        pen.set_transparency(true);
        const ZT_Point strip[] = {{30, 2, 0}, {60, 2, 0}, {30, 20, 0}, {60, 20, 0}};
        const ZT_Point line[] = {{20, 10, 0}, {50, 10, 0}};
        const ZT_RGB32 blues[] = {Rgb(kHalfBlue), Rgb(kHalfBlue)};
        const Picture picture = PictureOnEither(*view, true, kPaper, {}, [&] {
            view->Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, strip);
            view->Draw(ZT_Actions::GouraudPolyline<ZT_Space::kDC>, pen, 2, line, blues);
        });
        const uint32_t stripAlone = picture.AtDevice(55, 15);
        EXPECT_LE(ChannelDistance(stripAlone, BlendOver(kHalfRed, kPaper)), 2);
        EXPECT_LE(ChannelDistance(picture.AtDevice(25, 10), BlendOver(kHalfBlue, kPaper)), 2);
        EXPECT_LE(ChannelDistance(picture.AtDevice(40, 10), BlendOver(kHalfBlue, stripAlone)), 2)
            << KeepPicture(picture, std::format("level{}", int(level)));
    }
}

// A highlighted strip is drawn flat in the highlight colour, whatever colours it brings, and blends as the flat strip
// does: batched after a highlighted wide line of its pen, whose halo the line renderer draws without the depth test, it
// lies over the line and its halo, which a strip that never announced its kind did not.
TEST_P(BlendedKindsOrder, AHighlightedStripOfEveryKindLiesOverAHighlightedLineDrawnBeforeIt) {
    enum class Strip { Flat, Gouraud, Colorized, OneColor };
    const std::pair<Strip, const char*> kinds[] = {{Strip::Flat, "flat"},
                                                   {Strip::Gouraud, "gouraud"},
                                                   {Strip::Colorized, "colorized"},
                                                   {Strip::OneColor, "one colour"}};
    for (const Level level : {Level::Basic, Level::Medium, Level::Advanced, Level::Fallback}) {
        for (const bool device3D : {false, true}) {
            const std::unique_ptr<Host::View> view = OpenGatedView(Module(), GetParam(), level, device3D, 64, 48, 1);
            ZT_Rendition pen = view->Pen(kHalfRed);
            pen.set_transparency(true);
            pen.set_material(ZT_Glow_Material({Rgb(0x8000FF00), Rgb(0x400000FF), 2}));
            const uint32_t highlight = pen.glow().highlight_color.argb();
            ZT_Rendition wide = pen;
            wide.set_line_weight(5);
            const ZT_Point line[] = {{5, 24, 0}, {58, 24, 0}};
            const ZT_Point strip[] = {{20, 10, 0}, {40, 10, 0}, {20, 38, 0}, {40, 38, 0}};
            const ZT_RGB32 reds[] = {Rgb(kRed), Rgb(kRed), Rgb(kRed), Rgb(kRed)};
            const auto drawLine = [&] { view->Draw(ZT_Actions::Polyline<ZT_Space::kDC>, wide, 2, line); };
            const Picture lineAlone = PictureOnEither(*view, device3D, kPaper, {}, drawLine);
            for (const auto& [kind, name] : kinds) {
                SCOPED_TRACE(std::format("level {}, {} device, {} strip", int(level), device3D ? "3D" : "2D", name));
                const Picture picture = PictureOnEither(*view, device3D, kPaper, {}, [&] {
                    drawLine();
                    switch (kind) {
                        case Strip::Flat: view->Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, pen, 4, strip); break;
                        case Strip::Gouraud:
                            view->Draw(ZT_Actions::GouraudPolytriangle<ZT_Space::kDC>, pen, 4, strip, reds);
                            break;
                        case Strip::Colorized:
                        case Strip::OneColor:
                            view->Draw(ZT_Actions::ColorizedPolytriangle<ZT_Space::kDC>, pen, 4, strip, reds,
                                       kind == Strip::OneColor);
                            break;
                    }
                });
                // Within the strip, away from its own halo, it is blended once over what the line left.
                int apart = 0;
                for (int y = 14; y <= 34; ++y) {
                    for (int x = 25; x <= 35; ++x)
                        apart +=
                            ChannelDistance(picture.AtDevice(x, y), BlendOver(highlight, lineAlone.AtDevice(x, y))) > 2;
                }
                EXPECT_EQ(apart, 0) << KeepPicture(
                    picture, std::format("level{}-{}-{}", int(level), device3D ? "3D" : "2D", name));
            }
        }
    }
}

// The point renderer, too, draws its highlighted dots before its plain ones, and their glow pass tests no depth outside
// the per-pixel lists: a row of highlighted dots batched after a row of plain translucent dots must not lie under it,
// whether the highlighted dots' own colour is translucent or opaque (their rings blend either way). The highlighted
// dots stand four pixels apart, so that their 3 x 3 quads do not overlap each other; their colours have no red.
TEST_P(BlendedKindsOrder, AHighlightedDotRowOverAPlainDotRowOfItsRendererLiesOverIt) {
    for (const Level level : {Level::Medium, Level::Advanced, Level::Fallback}) {
        for (const bool device3D : {false, true}) {
            const std::unique_ptr<Host::View> view = OpenGatedView(Module(), GetParam(), level, device3D, 64, 48, 1);
            // One rendition for all: a new one would bring a clip of its own, whose change draws what is batched.
            const ZT_Rendition base = view->Pen(kHalfRed);
            const auto drawPlainAcross = [&] {
                ZT_Rendition pen = base;
                pen.set_transparency(true);
                std::vector<ZT_DCI_Point> points;
                for (int x = 8; x <= 56; ++x)
                    points.push_back({x, 24, 0});
                view->Draw(ZT_Actions::Polymarker2DI, pen, int(points.size()), points.data());
            };
            for (const uint32_t alpha : {0x80000000u, 0xFF000000u}) {
                for (const bool longTerm : {false, true}) {
                    const std::string label =
                        std::format("level {}, {} device, highlighted dots of alpha {:#x}{}", int(level),
                                    device3D ? "3D" : "2D", alpha >> 24, longTerm ? ", long-term" : "");
                    SCOPED_TRACE(label);
                    const auto drawHighlightedDown = [&] {
                        ZT_Rendition pen = base;
                        pen.set_transparency(true);
                        pen.set_color(Rgb(alpha | 0x0000FF));
                        pen.set_material(ZT_Glow_Material(ZT_Glow{Rgb(alpha | 0x0000FF), Rgb(alpha | 0x00FF00), 2, 0}));
                        std::vector<ZT_DCI_Point> points;
                        for (int y = 4; y <= 44; y += 4)
                            points.push_back({32, y, 0});
                        view->Draw(ZT_Actions::Polymarker2DI, pen, int(points.size()), points.data());
                    };
                    const auto [plainAlone, highlightedAlone, both] = PicturesAloneAndTogether(
                        *view, device3D, drawPlainAcross, drawHighlightedDown, {.longTerm = longTerm});

                    const auto [inked, apart] = LaterOverEarlier(plainAlone, highlightedAlone, both, 16);
                    // The crossing: the plain row's three pixels under the quad of the highlighted dot on it.
                    EXPECT_EQ(inked, 3);
                    EXPECT_EQ(apart, 0) << KeepPicture(both, label);
                }
            }
        }
    }
}

// The text renderer, too, draws highlighted text before its plain text, without the depth test outside the per-pixel
// lists: a highlighted string batched after a plain translucent one lies over it, in a translucent or an opaque
// highlight colour. The highlight colours have no red.
TEST_P(BlendedTextOrder, HighlightedTextOverPlainTextLiesOverIt) {
    // The 3D device draws text at Advanced alone.
    constexpr std::pair<Level, bool> kLevelsAndDevices[] = {
        {Level::Advanced, false}, {Level::Fallback, false}, {Level::Advanced, true}};
    for (const auto& [level, device3D] : kLevelsAndDevices) {
        const std::unique_ptr<Host::View> view = OpenGatedView(Module(), GetParam(), level, device3D, 64, 48, 1);
        // One rendition for all: a new one would bring a clip of its own, whose change draws what is batched.
        const ZT_Rendition base = view->Pen(kHalfRed);
        const auto plain = [&] {
            ZT_Rendition pen = base;
            pen.set_transparency(true);
            sans.Draw(*view, pen, L"Fig 7", 4, 16, {.size = 24});
        };
        for (const bool longTerm : {false, true}) {
            for (const uint32_t alpha : {0x80000000u, 0xFF000000u}) {
                const std::string label =
                    std::format("level{}-{}-{}-highlight alpha {:#x}", int(level), device3D ? "3D" : "2D",
                                longTerm ? "longterm" : "plain", alpha >> 24);
                SCOPED_TRACE(label);
                const auto highlighted = [&] {
                    ZT_Rendition pen = base;
                    pen.set_transparency(true);
                    pen.set_material(ZT_Glow_Material(ZT_Glow{Rgb(alpha | 0x00FF00), Rgb(alpha | 0x0000FF), 2, 0}));
                    sans.Draw(*view, pen, L"Fig 7", 7, 19, {.size = 24});
                };
                const auto [plainAlone, highlightedAlone, both] =
                    PicturesAloneAndTogether(*view, device3D, plain, highlighted, {.longTerm = longTerm});

                const auto [inked, apart] = LaterOverEarlier(plainAlone, highlightedAlone, both, 16);
                EXPECT_GT(inked, 40);
                EXPECT_EQ(apart, 0) << KeepPicture(both, label);
            }
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
