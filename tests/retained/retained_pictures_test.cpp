// Retained primitives drawn again by handle, in a later frame and under another logical window, against the same
// primitives drawn through the action table.
#include <algorithm>
#include <array>
#include <format>
#include <numbers>
#include <string>

#include "retained_fixture.h"
#include "support/ellipse_course.h"

namespace Brivant::Graphics::Testing {
namespace {

constexpr ZT_Space kDCI = ZT_Space::kDCI;

/// One primitive, added through the retained mode or drawn through the action table.
struct Primitive {
    ZT_Rendition pen;
    std::function<RMHandle(RetainModeInterface&, const ZT_Rendition&)> add;
    std::function<void(View&, const ZT_Rendition&)> draw;
};

ZT_Line_Type Dashes(double unit, ZT_Pattern_Class kind = ZT_Pattern_Class::Line) {
    return ZT_Line_Type(ZT_Line_Type_Pattern({6, -4}, ZT_End_Mode::Solid, kind), unit);
}

/// A set with an entry for each of `segments` segments, as retained lines need.
ZT_Line_Type_Set Set(const ZT_Line_Type& type, size_t segments) {
    return ZT_Line_Type_Set(std::vector<ZT_Line_Type>(segments, type));
}

Primitive Polyline(ZT_Rendition pen, std::vector<RMPoint> points) {
    return {pen,
            [points](RetainModeInterface& retained, const ZT_Rendition& pen) {
                return retained.AddPolyline(pen, uint32_t(points.size()), points.data());
            },
            [points](View& view, const ZT_Rendition& pen) {
                const std::vector<ZT_DCI_Point> host = ToHostPoints(points);
                view.Draw(ZT_Actions::Polyline<kDCI>, pen, int(host.size()), host.data());
            }};
}

Primitive Segments(ZT_Rendition pen, std::vector<RMPoint> points) {
    return {pen,
            [points](RetainModeInterface& retained, const ZT_Rendition& pen) {
                return retained.AddSegments(pen, int32_t(points.size()), points.data());
            },
            [points](View& view, const ZT_Rendition& pen) {
                const std::vector<ZT_DCI_Point> host = ToHostPoints(points);
                // Each segment has the set's next entry.
                const ZT_Line_Type_Set& set = pen.line_type_set();
                for (size_t i = 0; i + 1 < host.size(); i += 2) {
                    ZT_Rendition piece = pen;
                    if (set != ZT_Line_Type_Set::None)
                        piece.set_line_type_set(ZT_Line_Type_Set({set->line_types[i / 2]}));
                    view.Draw(ZT_Actions::Polyline<kDCI>, piece, 2, host.data() + i);
                }
            }};
}

/// Polylines one after another in one add; each of a line-typed set's takes the entries from its first segment's on.
Primitive PolylineSet(ZT_Rendition pen, std::vector<int32_t> counts, std::vector<RMPoint> points) {
    return {pen,
            [=](RetainModeInterface& retained, const ZT_Rendition& pen) {
                return retained.AddPolylines(pen, int32_t(counts.size()), counts.data(), points.data());
            },
            [=](View& view, const ZT_Rendition& pen) {
                const std::vector<ZT_DCI_Point> host = ToHostPoints(points);
                const ZT_Line_Type_Set& set = pen.line_type_set();
                size_t first = 0;
                size_t segment = 0;
                for (const int32_t count : counts) {
                    ZT_Rendition piece = pen;
                    if (set != ZT_Line_Type_Set::None)
                        piece.set_line_type_set(ZT_Line_Type_Set(std::vector<ZT_Line_Type>(
                            set->line_types.begin() + segment, set->line_types.begin() + segment + count - 1)));
                    view.Draw(ZT_Actions::Polyline<kDCI>, piece, count, host.data() + first);
                    first += size_t(count);
                    segment += size_t(count - 1);
                }
            }};
}

Primitive Dots(ZT_Rendition pen, std::vector<RMPoint> points) {
    return {pen,
            [points](RetainModeInterface& retained, const ZT_Rendition& pen) {
                return retained.AddDots(pen, uint32_t(points.size()), points.data());
            },
            [points](View& view, const ZT_Rendition& pen) {
                for (const ZT_DCI_Point& dot : ToHostPoints(points))
                    view.Draw(ZT_Actions::Dot<kDCI>, pen, dot, nullptr);
            }};
}

Primitive Strip(ZT_Rendition pen, std::vector<RMPoint> points, std::vector<ZT_RGB32> colors = {}) {
    return {pen,
            [points, colors](RetainModeInterface& retained, const ZT_Rendition& pen) {
                return retained.AddTriangleStrip(pen, int32_t(points.size()), points.data(),
                                                 colors.empty() ? nullptr : colors.data());
            },
            [points, colors](View& view, const ZT_Rendition& pen) {
                const std::vector<ZT_DCI_Point> host = ToHostPoints(points);
                if (colors.empty()) {
                    view.Draw(ZT_Actions::Polytriangle<kDCI>, pen, int(host.size()), host.data());
                    return;
                }
                // Three colours a triangle, which the action table takes one triangle at a time.
                for (size_t t = 0; t + 2 < host.size(); ++t)
                    view.Draw(ZT_Actions::GouraudPolytriangle<kDCI>, pen, 3, host.data() + t, colors.data() + 3 * t);
            }};
}

/// Strips one after another in one add, with three colours for each triangle of the whole.
Primitive Strips(ZT_Rendition pen, std::vector<int32_t> counts, std::vector<RMPoint> points,
                 std::vector<ZT_RGB32> colors) {
    return {pen,
            [=](RetainModeInterface& retained, const ZT_Rendition& pen) {
                return retained.AddTriangleStrips(pen, int32_t(counts.size()), counts.data(), points.data(),
                                                  colors.data());
            },
            [=](View& view, const ZT_Rendition& pen) {
                const std::vector<ZT_DCI_Point> host = ToHostPoints(points);
                size_t first = 0;
                size_t triangle = 0;
                for (const int32_t count : counts) {
                    for (size_t t = 0; t + 2 < size_t(count); ++t, ++triangle)
                        view.Draw(ZT_Actions::GouraudPolytriangle<kDCI>, pen, 3, host.data() + first + t,
                                  colors.data() + 3 * triangle);
                    first += size_t(count);
                }
            }};
}

Primitive Arc(ZT_Rendition pen, RMPoint center, RMPoint radii, float start, float end) {
    return {pen,
            [=](RetainModeInterface& retained, const ZT_Rendition& pen) {
                return retained.AddEllipticalArc(pen, &center, &radii, start, end, 0);
            },
            [=](View& view, const ZT_Rendition& pen) {
                view.Draw(ZT_Actions::EllipticalArcDCI, pen, {center.x, center.y, 0}, {radii.x, radii.y, 0}, start, end,
                          0, nullptr);
            }};
}

class RetainedPictures : public RetainedTest {
protected:
    /// Adds `scene` under one window, draws it again by handle under another, and compares both frames with the
    /// action table's pictures of it.
    void ExpectSameAsImmediate(const std::vector<Primitive>& scene) {
        const auto [added, again] = KeptPictures(scene);
        const auto immediate = [&](const RMLogicalRect& window) {
            return ImmediatePicture(window, [&](View& view) {
                for (const Primitive& primitive : scene)
                    primitive.draw(view, primitive.pen);
            });
        };
        EXPECT_TRUE(SamePicture(added, immediate(kAddWindow)));
        EXPECT_TRUE(SamePicture(again, immediate(kLaterWindow)));
        EXPECT_FALSE(SamePicture(again, added, 0)) << "the later window shows the scene elsewhere";
    }

    /// The pictures of `scene` added under one window, and drawn again by handle under another.
    std::pair<Picture, Picture> KeptPictures(const std::vector<Primitive>& scene) {
        std::vector<RMHandle> handles;
        Picture added = RetainedPicture(kAddWindow, [&](RetainModeInterface& retained) {
            for (const Primitive& primitive : scene) {
                handles.push_back(primitive.add(retained, primitive.pen));
                EXPECT_TRUE(handles.back()) << "primitive " << handles.size() - 1;
            }
        });
        Picture again = RetainedPicture(kLaterWindow, [&](RetainModeInterface& retained) {
            for (size_t i = 0; i < scene.size(); ++i)
                EXPECT_TRUE(retained.DrawHandle(handles[i], scene[i].pen)) << "primitive " << i;
        });
        return {std::move(added), std::move(again)};
    }
};
INSTANTIATE_ON_EVERY_API(RetainedPictures);

TEST_P(RetainedPictures, DotsLinesAndTrianglesMatchImmediateDrawing) {
    ForEachConfiguration([&](const Configuration&) {
        ExpectSameAsImmediate({
            Dots(LogicalPen(kRed), {{1000, 1000}, {1200, 1000}, {1400, 1100}}),
            Segments(LogicalPen(kGreen), {{500, 3000}, {2500, 3500}, {600, 3800}, {2600, 3100}}),
            Polyline(LogicalPen(kGreen), {{3000, 500}, {4000, 1500}, {5000, 700}, {5900, 2000}}),
            Polyline(LogicalPen(kBlue, 5), {{3000, 2600}, {4200, 4000}, {5600, 2900}}),
            Polyline(LogicalPen(kBlue, 3), {{3500, 3000}, {4500, 3000}, {4500, 4400}, {3500, 4400}, {3500, 3000}}),
            Strip(LogicalPen(0xFFFFFF00), {{800, 1600}, {2400, 1500}, {1000, 2600}, {2600, 2500}}),
            Strip(LogicalPen(kWindowColor), {{300, 300}, {900, 300}, {300, 900}}, {Rgb(kRed), Rgb(kGreen), Rgb(kBlue)}),
        });
    });
}

TEST_P(RetainedPictures, SeveralColouredStripsInOneAddMatchImmediateDrawing) {
    // Four zigzag strips in bands of their own, eighteen triangles in all, each triangle with its own colours.
    const std::vector<int32_t> counts{8, 6, 4, 8};
    std::vector<RMPoint> points;
    for (size_t strip = 0; strip < counts.size(); ++strip) {
        const int32_t top = 200 + 1150 * int32_t(strip);
        for (int32_t i = 0; i < counts[strip]; ++i)
            points.push_back({300 + 700 * i, i % 2 == 0 ? top : top + 900});
    }
    const uint32_t palette[] = {kRed, kGreen, kBlue, 0xFFFFFF00, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};
    std::vector<ZT_RGB32> colors;
    for (size_t corner = 0; corner < 3 * 18; ++corner)
        colors.push_back(Rgb(palette[corner % std::size(palette)]));

    ForEachConfiguration([&](const Configuration&) {
        const Primitive strips = Strips(LogicalPen(kWindowColor, 1), counts, points, colors);
        ExpectSameAsImmediate({strips});

        // A dot with a complex clip after the add, in the same frame: the clip is the dot's alone, and the queued
        // strips draw under their own.
        ZT_Rendition clipped = CurrentView().Pen(kRed);
        clipped.set_line_weight(2);
        clipped.set_complex_clip(ZT_Contour_Set(std::vector<ZT_Contour>{{{0, 0}, {20, 0}, {20, 20}}}));
        const ZT_DCI_Point dot{10, 5, 0};
        const Picture added = RetainedPicture(kAddWindow, [&](RetainModeInterface& retained) {
            EXPECT_TRUE(strips.add(retained, strips.pen));
            CurrentView().Draw(ZT_Actions::Dot<kDCI>, clipped, dot, nullptr);
        });
        const Picture immediate = ImmediatePicture(kAddWindow, [&](View& view) {
            strips.draw(view, strips.pen);
            view.Draw(ZT_Actions::Dot<kDCI>, clipped, dot, nullptr);
        });
        EXPECT_TRUE(SamePicture(added, immediate));
    });
}

TEST_P(RetainedPictures, EveryKindUnderAClipRegionDrawsItsUnclippedPixelsInsideAndNothingOutside) {
    // Two boxes of region, the second cut by the clip rectangle at column 47. (Immediate arcs under a region go to the
    // host unless the per-pixel lists clip them, so the unclipped retained picture is the measure here.)
    constexpr ZT_Int_Rectangle kBoxes[] = {{4, 27, 4, 43}, {32, 59, 10, 37}};
    constexpr ZT_Int_Rectangle kRectangle{0, 47, 0, 47};
    std::vector<ZT_Contour> contours;
    for (const ZT_Int_Rectangle& box : kBoxes) {
        const float left = box.left - 0.5f, right = box.right + 0.5f, bottom = box.bottom - 0.5f, top = box.top + 0.5f;
        contours.push_back({{left, bottom}, {right, bottom}, {right, top}, {left, top}});
    }
    const ZT_Contour_Set region(std::move(contours));
    const auto clip = [&](const Picture& unclipped) {
        Picture picture(unclipped.Width(), unclipped.Height(), kWindowColor);
        for (const ZT_Int_Rectangle& box : kBoxes) {
            for (int y = box.bottom; y <= box.top; ++y) {
                for (int x = box.left; x <= std::min(box.right, kRectangle.right); ++x)
                    picture.At(x, picture.Height() - 1 - y) = unclipped.At(x, picture.Height() - 1 - y);
            }
        }
        return picture;
    };

    ForEachConfiguration([&](const Configuration& configuration) {
        // The scene with pens from `pen`: a grey strip over the whole window first, so that the region's outline
        // shows, then every kind of bucket.
        const auto scene = [&](const std::function<ZT_Rendition(uint32_t, int32_t)>& pen) {
            std::vector<Primitive> primitives{
                Strip(pen(0xFF404040, 0), {{-2000, -2000}, {-2000, 7000}, {8000, -2000}, {8000, 7000}}),
                Dots(pen(kRed, 0), {{1000, 1000}, {3500, 2000}, {5000, 4500}, {3000, 3000}}),
                Segments(pen(kGreen, 0), {{100, 3000}, {6200, 3500}, {600, 4600}, {2600, 100}}),
                Polyline(pen(kGreen, 0), {{300, 500}, {4000, 1500}, {5000, 700}, {6200, 4600}}),
                Polyline(pen(kBlue, 5), {{200, 2600}, {4200, 4600}, {6200, 1900}}),
                Strip(pen(0xFFFFFF00, 0), {{800, 1600}, {5400, 1500}, {1000, 2600}, {5600, 2500}}),
                Strip(pen(kWindowColor, 0), {{2000, 300}, {6000, 300}, {2000, 4400}},
                      {Rgb(kRed), Rgb(kGreen), Rgb(kBlue)}),
            };
            if (configuration.level != Level::Advanced)
                return primitives;
            ZT_Rendition dashed = pen(kRed, 0);
            dashed.set_line_type_set(Set(Dashes(100), 3));
            ZT_Rendition hatch = pen(0xFFFF00FF, 0);
            hatch.set_line_type_set(Set(Dashes(50, ZT_Pattern_Class::Hatch), 2));
            primitives.push_back(Polyline(dashed, {{500, 4000}, {3000, 4300}, {3100, 200}, {6200, 900}}));
            primitives.push_back(Segments(hatch, {{100, 1200}, {6200, 1200}, {100, 3900}, {6200, 3900}}));
            primitives.push_back(Arc(pen(kBlue, 0), {3100, 2400}, {2000, 2000}, 0, 2 * std::numbers::pi_v<float>));
            primitives.push_back(Arc(pen(kRed, 0), {3000, 2300}, {2800, 1900}, -1.0f, 2.0f));
            primitives.push_back(Strip(pen(0x80FF00FF, 0), {{1500, 1000}, {1500, 3800}, {6000, 1000}, {6000, 3800}}));
            return primitives;
        };
        const std::vector<Primitive> plain =
            scene([&](uint32_t color, int32_t weight) { return LogicalPen(color, weight); });
        const std::vector<Primitive> clipped = scene([&](uint32_t color, int32_t weight) {
            ZT_Rendition pen = LogicalPen(color, weight);
            pen.set_clip_rectangle(kRectangle);
            pen.set_complex_clip(region);
            return pen;
        });

        // Added, then drawn by handle under another logical window.
        std::vector<RMHandle> handles[2];
        for (const RMLogicalRect& window : {kAddWindow, kLaterWindow}) {
            Picture pictures[2];
            for (int clipping = 0; clipping < 2; ++clipping) {
                const std::vector<Primitive>& primitives = clipping ? clipped : plain;
                std::vector<RMHandle>& kept = handles[clipping];
                pictures[clipping] = RetainedPicture(window, [&](RetainModeInterface& retained) {
                    for (size_t i = 0; i < primitives.size(); ++i) {
                        if (kept.size() < primitives.size())
                            kept.push_back(primitives[i].add(retained, primitives[i].pen));
                        else
                            EXPECT_TRUE(retained.DrawHandle(kept[i], primitives[i].pen));
                        EXPECT_TRUE(kept[i]) << "primitive " << i;
                    }
                });
            }
            EXPECT_TRUE(SamePicture(pictures[1], clip(pictures[0])))
                << (window.minX == kAddWindow.minX ? "added" : "drawn by handle");
        }
    });
}

// Queued retained content in a section with per-pixel transparency is drawn at a later flush, and must still lie behind
// what was drawn after it. Once a window had shrunk, Direct3D 11 drew it in front.
TEST_P(RetainedPictures, AQueuedStripStaysBehindWhatIsDrawnAfterItWhenTheWindowHasShrunk) {
    View& view = Open({.width = 153, .height = 91, .level = Level::Advanced});
    view.Get(Options::Enable2DRetainMode)(true);
    Render([](View&) {});
    view.Resize(91, 23);
    const RMLogicalRect window{0, 90, 0, 22};
    const Picture picture = RenderLongTerm([&](View& view) {
        EXPECT_TRUE(Retained().UpdateLogicalCoordinates(window, window));
        const RMPoint strip[] = {{9, 11}, {76, 8}, {19, 9}, {28, 1}};
        EXPECT_TRUE(Retained().AddTriangleStrip(LogicalPen(kBlue), 4, strip, nullptr));
        const ZT_Point whole[] = {{-1, -1}, {92, -1}, {-1, 24}, {92, 24}};
        view.Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, view.Pen(kRed), 4, whole);
        // Any later primitive flushes the strip's batch before the queued bucket is drawn.
        view.Draw(ZT_Actions::Dot<ZT_Space::kDCI>, view.Pen(kGreen), {79, 14}, nullptr);
    });
    Picture expected(91, 23, kRed);
    Fill(expected, {79, 79, 14, 14}, kGreen);
    EXPECT_TRUE(SamePicture(picture, expected));
}

// A kept strip in logical coordinates that the view maps 2^30 pixels out each way was handed to the rasteriser whole,
// which drew it cut at the window's middle: half of it. At one logical unit a pixel such a quad covers the whole
// window, in its one colour, and shaded between colours at its corners: near the window the corners (-R, -R) and
// (R, R) weigh nothing, so a quad in red and blue at the other two is purple there, to a step. A quad that reaches as
// far out on the left alone keeps its other edges where the view maps them, as the same quad reaching 100 units out
// does, drawn through the action table: columns 0 to 19 of rows 10 to 29. Each holds when the strip is added and when
// it is drawn again by its handle, alone or in a set.
TEST_P(RetainedPictures, AStripTheViewMapsBillionsOfPixelsOutCoversWhatItShouldOfTheWindow) {
    constexpr int32_t kReach = 1 << 30;
    const std::vector<RMPoint> whole = {{-kReach, -kReach}, {-kReach, kReach}, {kReach, -kReach}, {kReach, kReach}};
    const auto leftOf = [](int32_t reach) {
        return std::vector<RMPoint>{{-reach, 10}, {-reach, 30}, {20, 10}, {20, 30}};
    };
    // Three colours a triangle: (0, 1, 2) and (1, 2, 3), green at the two far corners.
    const std::vector<ZT_RGB32> shaded = {Rgb(kGreen), Rgb(kRed), Rgb(kBlue), Rgb(kRed), Rgb(kBlue), Rgb(kGreen)};
    ForEachConfiguration([&](const Configuration&) {
        const auto kept = [&](const Primitive& primitive) {
            RMHandle handle;
            const Picture added = RetainedPicture(kWindow, [&](RetainModeInterface& retained) {
                handle = primitive.add(retained, primitive.pen);
                EXPECT_TRUE(handle);
            });
            const Picture again = RetainedPicture(kWindow, [&](RetainModeInterface& retained) {
                EXPECT_TRUE(retained.DrawHandle(handle, primitive.pen));
            });
            EXPECT_TRUE(SamePicture(again, added)) << "drawn again by its handle";
            const Picture inASet = RetainedPicture(kWindow, [&](RetainModeInterface& retained) {
                EXPECT_TRUE(retained.DrawHandles(1, &handle, primitive.pen));
            });
            EXPECT_TRUE(SamePicture(inASet, added)) << "drawn again in a set of handles";
            return added;
        };
        EXPECT_TRUE(SamePicture(kept(Strip(LogicalPen(kRed), whole)), Picture(64, 48, kRed))) << "one colour";
        EXPECT_TRUE(SamePicture(kept(Strip(LogicalPen(kWindowColor), whole, shaded)), Picture(64, 48, 0xFF800080), 1))
            << "shaded";
        const Primitive nearQuad = Strip(LogicalPen(kRed), leftOf(100));
        const Picture drawnWhole = ImmediatePicture(kWindow, [&](View& view) { nearQuad.draw(view, nearQuad.pen); });
        // The view takes the logical rectangle onto the window's, so logical (x, y) lands on the window position
        // (x, y), a corner of pixels.
        Picture nearPixels(64, 48, kWindowColor);
        Fill(nearPixels, {0, 19, 10, 29}, kRed);
        EXPECT_TRUE(SamePicture(drawnWhole, nearPixels)) << "near, through the action table";
        EXPECT_TRUE(SamePicture(kept(nearQuad), drawnWhole)) << "near";
        EXPECT_TRUE(SamePicture(kept(Strip(LogicalPen(kRed), leftOf(kReach))), drawnWhole)) << "far on the left";
        // Kept triangles draw their own colours under a glowing rendition, wherever the view maps them.
        ZT_Rendition glowing = LogicalPen(kRed);
        glowing.set_material(ZT_Glow_Material({Rgb(kBlue), Rgb(kGreen), 2}));
        EXPECT_TRUE(SamePicture(kept(Strip(glowing, leftOf(100))), drawnWhole)) << "near, glowing";
        EXPECT_TRUE(SamePicture(kept(Strip(glowing, leftOf(kReach))), drawnWhole)) << "far on the left, glowing";
    });
}

// Translucent kept strips blend in the order in which they are drawn, also when the view maps one of them so far out
// that it is drawn at once rather than from its bucket.
TEST_P(RetainedPictures, TranslucentKeptStripsBlendInTheirOrderWhenOneLiesFarOut) {
    const auto leftOf = [](int32_t reach) {
        return std::vector<RMPoint>{{-reach, 10}, {-reach, 30}, {20, 10}, {20, 30}};
    };
    const std::vector<RMPoint> square = {{10, 0}, {10, 40}, {40, 0}, {40, 40}};
    ForEachConfiguration([&](const Configuration& configuration) {
        // At Medium the host draws translucent strips itself.
        if (configuration.level != Level::Advanced)
            return;
        const auto translucent = [&](uint32_t color) {
            ZT_Rendition pen = LogicalPen(color);
            pen.set_transparency(true);
            return pen;
        };
        // The picture that adds the two, and one that draws them again by their handles in the same order.
        const auto pictures = [&](int32_t reach, bool quadFirst) {
            const std::vector<RMPoint> quad = leftOf(reach);
            const ZT_Rendition red = translucent(0x80FF0000);
            const ZT_Rendition blue = translucent(0x800000FF);
            RMHandle kept[2];
            const Picture added = RetainedPicture(kWindow, [&](RetainModeInterface& retained) {
                const auto addQuad = [&] { return retained.AddTriangleStrip(red, 4, quad.data(), nullptr); };
                const auto addSquare = [&] { return retained.AddTriangleStrip(blue, 4, square.data(), nullptr); };
                kept[0] = quadFirst ? addQuad() : addSquare();
                kept[1] = quadFirst ? addSquare() : addQuad();
                EXPECT_TRUE(kept[0] && kept[1]);
            });
            const Picture again = RetainedPicture(kWindow, [&](RetainModeInterface& retained) {
                for (const RMHandle& handle : kept)
                    EXPECT_TRUE(retained.DrawHandle(handle, red));
            });
            return std::pair{added, again};
        };
        // Each picture is a view of its own, so each is made once: under load, Wine's fault at a device's end
        // comes with the number of views that a test ends.
        const auto nearQuadFirst = pictures(100, true);
        const auto nearQuadLast = pictures(100, false);
        EXPECT_FALSE(SamePicture(nearQuadFirst.first, nearQuadLast.first)) << "the order shows where they overlap";
        for (const bool quadFirst : {true, false}) {
            const auto [added, again] = quadFirst ? nearQuadFirst : nearQuadLast;
            EXPECT_TRUE(SamePicture(again, added));
            const auto [farAdded, farAgain] = pictures(1 << 30, quadFirst);
            EXPECT_TRUE(SamePicture(farAdded, added)) << (quadFirst ? "far first" : "far last") << ", added";
            EXPECT_TRUE(SamePicture(farAgain, added)) << (quadFirst ? "far first" : "far last") << ", drawn again";
        }
    });
}

// A kept circle whose ellipse the view maps a billion pixels out crosses the window on its course, when it is added and
// when it is drawn again by its handle, also after an add under a view that showed it whole and near. Its bucket's
// programs map the logical centre and radii to pixels and measure each pixel's distance from the centre in single
// precision, which steps by 64 pixels so far off: the ring filled most of the window. The circle, of radius 1e9 units
// at one unit a pixel, passes through the window position (32, 24) at a slant of 3 in 4. A line inks only pixels
// whose centres lie within a pixel and a half of its course (half its weight more when wide), and every column it
// crosses; a sweep away from the window inks nothing.
TEST_P(RetainedPictures, AKeptArcTheViewMapsBillionsOfPixelsOutCrossesTheWindowOnItsCourse) {
    const RMPoint center{32 - 600'000'000, 24 - 800'000'000};
    const RMPoint radii{1'000'000'000, 1'000'000'000};
    // Logical (x, y) lands on the window position (x, y).
    const PixelEllipse course{double(center.x), double(center.y), double(radii.x), double(radii.y)};
    // The whole circle shows as a ring of 33 pixels in this one, at 3e7 units a pixel both ways.
    constexpr RMLogicalRect kWhole{-945'000'000, 945'000'000, -705'000'000, 705'000'000};
    constexpr float kTurn = 2 * std::numbers::pi_v<float>;
    constexpr float kThrough = 0.92729522f;  // atan2(4, 3)
    struct Sweep {
        const char* name;
        float start, end;
        bool shown;
    };
    constexpr Sweep kSweeps[] = {{"whole", 0, kTurn, true},
                                 {"about the window", kThrough - 0.25f, kThrough + 0.25f, true},
                                 {"away from the window", kThrough + 0.25f, kThrough + kTurn - 0.25f, false}};
    ForEachConfiguration([&](const Configuration& configuration) {
        // Medium keeps no arcs: the host draws them at once.
        if (configuration.level == Level::Medium)
            return;
        for (const int32_t weight : {0, 5}) {
            for (const Sweep& sweep : kSweeps) {
                const std::string name = std::format("weight {}, {}", weight, sweep.name);
                SCOPED_TRACE(name);
                const ZT_Rendition pen = LogicalPen(kRed, weight);
                const auto expectOnCourse = [&](const Picture& picture, const char* frame) {
                    const double reach = 1.5 + (std::max(weight, 1) - 1) / 2.0;
                    const CourseMisses misses =
                        MissesOfCourse(picture, kWindowColor, course, reach, sweep.shown, 4, 59);
                    EXPECT_EQ(misses.strays, 0) << frame << ", " << KeepPicture(picture, name + ", " + frame);
                    EXPECT_EQ(misses.gaps, 0) << frame << ", " << KeepPicture(picture, name + ", " + frame);
                };
                RMHandle handle;
                const auto add = [&](RetainModeInterface& retained) {
                    handle = retained.AddEllipticalArc(pen, &center, &radii, sweep.start, sweep.end, 0);
                    EXPECT_TRUE(handle);
                };
                const auto drawAgain = [&](RetainModeInterface& retained) {
                    EXPECT_TRUE(retained.DrawHandle(handle, pen));
                };
                expectOnCourse(RetainedPicture(kWindow, add), "added");
                expectOnCourse(RetainedPicture(kWindow, drawAgain), "drawn again");
                Retained().ReleaseHandle(handle);
                RetainedPicture(kWhole, add);
                expectOnCourse(RetainedPicture(kWindow, drawAgain), "added whole, drawn again");
                Retained().ReleaseHandle(handle);
            }
        }
    });
}

// A kept ellipse turned by half a radian, under a view of 0.01 pixels a unit across and 0.02 up, is drawn as the arc
// action draws it, when it is added and when it is drawn again by its handle. The view stretches it along other
// directions than its own axes, into an ellipse of other radii and another turn, which the bucket's programs, scaling
// the radii along the view's axes, cannot draw: they drew the ellipse of 20 by 12 pixels turned by half a radian.
TEST_P(RetainedPictures, AKeptTurnedEllipseUnderAViewOfUnequalScalesMatchesImmediateDrawing) {
    constexpr RMLogicalRect kStretched{0, 6300, 0, 2350};
    const RMPoint center{3150, 1175};
    const RMPoint radii{2000, 600};
    ForEachConfiguration([&](const Configuration& configuration) {
        // Medium keeps no arcs.
        if (configuration.level == Level::Medium)
            return;
        for (const float rotation : {0.0f, 0.5f}) {
            SCOPED_TRACE(std::format("turned by {}", rotation));
            const ZT_Rendition pen = LogicalPen(kRed);
            RMHandle handle;
            const Picture added = RetainedPicture(kStretched, [&](RetainModeInterface& retained) {
                handle = retained.AddEllipticalArc(pen, &center, &radii, 0, 2 * std::numbers::pi_v<float>, rotation);
                EXPECT_TRUE(handle);
            });
            const Picture again = RetainedPicture(
                kStretched, [&](RetainModeInterface& retained) { EXPECT_TRUE(retained.DrawHandle(handle, pen)); });
            const Picture immediate = ImmediatePicture(kStretched, [&](View& view) {
                view.Draw(ZT_Actions::EllipticalArcDCI, pen, {center.x, center.y, 0}, {radii.x, radii.y, 0}, 0.0,
                          2 * std::numbers::pi, double(rotation), nullptr);
            });
            EXPECT_TRUE(SamePicture(added, immediate, 2)) << "added";
            EXPECT_TRUE(SamePicture(again, immediate, 2)) << "drawn again";
            Retained().ReleaseHandle(handle);
        }
    });
}

// The turned ellipse of the test above goes into one bucket with an ellipse that the view does not turn, which the
// frame of their adds draws once more by its handle. The turned one, drawn at once by its add, is not queued, so the
// bucket queued as many datums as it had handles, and took that for every handle queued in the order of its add: it
// drew all its records in order, the turned ellipse among them, in the shape that its programs give it (20 by 12 pixels
// turned by half a radian), over the one drawn at once.
TEST_P(RetainedPictures, AKeptEllipseDrawnAtOnceIsNotDrawnFromItsBucketAsWell) {
    constexpr RMLogicalRect kStretched{0, 6300, 0, 2350};
    const RMPoint turnedCenter{3150, 1175};
    const RMPoint turnedRadii{2000, 600};
    const RMPoint center{1000, 700};
    const RMPoint radii{800, 300};
    constexpr double kWhole = 2 * std::numbers::pi;
    ForEachConfiguration([&](const Configuration& configuration) {
        // Medium keeps no arcs.
        if (configuration.level == Level::Medium)
            return;
        const ZT_Rendition pen = LogicalPen(kRed);
        RMHandle turned, plain;
        const Picture added = RetainedPicture(kStretched, [&](RetainModeInterface& retained) {
            turned = retained.AddEllipticalArc(pen, &turnedCenter, &turnedRadii, 0, float(kWhole), 0.5f);
            plain = retained.AddEllipticalArc(pen, &center, &radii, 0, float(kWhole), 0);
            EXPECT_TRUE(retained.DrawHandle(plain, pen));
        });
        EXPECT_EQ(turned.key, plain.key) << "one bucket";
        const Picture immediate = ImmediatePicture(kStretched, [&](View& view) {
            view.Draw(ZT_Actions::EllipticalArcDCI, pen, {turnedCenter.x, turnedCenter.y, 0},
                      {turnedRadii.x, turnedRadii.y, 0}, 0.0, kWhole, 0.5, nullptr);
            for (int time = 0; time < 2; ++time)
                view.Draw(ZT_Actions::EllipticalArcDCI, pen, {center.x, center.y, 0}, {radii.x, radii.y, 0}, 0.0,
                          kWhole, 0.0, nullptr);
        });
        EXPECT_TRUE(SamePicture(added, immediate, 2));
        Retained().ReleaseHandle(turned);
        Retained().ReleaseHandle(plain);
    });
}

TEST_P(RetainedPictures, LineTypesHatchesAndArcsMatchImmediateDrawing) {
    ForEachConfiguration([&](const Configuration& configuration) {
        if (configuration.level != Level::Advanced)
            return;
        ZT_Rendition dashed = LogicalPen(kGreen);
        dashed.set_line_type_set(Set(Dashes(100), 3));
        ZT_Rendition wideDashed = LogicalPen(kRed, 3);
        wideDashed.set_line_type_set(Set(Dashes(100), 2));
        ZT_Rendition hatch = LogicalPen(0xFFFF00FF);
        hatch.set_line_type_set(Set(Dashes(50, ZT_Pattern_Class::Hatch), 3));
        ZT_Rendition wideArc = LogicalPen(kBlue, 3);
        ExpectSameAsImmediate({
            Polyline(dashed, {{500, 500}, {3000, 600}, {3100, 2500}, {5800, 2600}}),
            Polyline(wideDashed, {{500, 4200}, {3000, 3300}, {5800, 4300}}),
            Segments(hatch, {{400, 3000}, {2400, 3000}, {400, 3300}, {2400, 3300}, {400, 3600}, {2400, 3600}}),
            Arc(LogicalPen(kRed), {4500, 1500}, {800, 800}, 0, 2 * std::numbers::pi_v<float>),
            Arc(wideArc, {1500, 1800}, {700, 700}, 0.5f, 4.0f),
            Arc(LogicalPen(kGreen), {4800, 3400}, {900, 600}, -1.0f, 2.0f),
        });
    });
}

// Sets of polylines in each kind of line bucket, a closed one among them, and hatches wide enough for caps.
TEST_P(RetainedPictures, PolylineSetsAndWideHatchesMatchImmediateDrawing) {
    const std::vector<int32_t> counts{3, 5, 2};
    const std::vector<RMPoint> points{{500, 500},  {2500, 900}, {3000, 2200},                             // open
                                      {3500, 600}, {5500, 600}, {5500, 2200}, {3500, 2200}, {3500, 600},  // closed
                                      {800, 3600}, {5600, 4100}};
    ForEachConfiguration([&](const Configuration& configuration) {
        const bool lineTypes = configuration.level == Level::Advanced;
        // Entries of two kinds, so that each polyline shows which entries it took.
        std::vector<ZT_Line_Type> entries;
        for (int i = 0; i < 7; ++i)
            entries.push_back(Dashes(i % 3 == 0 ? 100 : 40));
        ZT_Rendition dashed = LogicalPen(kGreen);
        dashed.set_line_type_set(ZT_Line_Type_Set(entries));
        ZT_Rendition wideDashed = LogicalPen(kGreen, 4);
        wideDashed.set_line_type_set(ZT_Line_Type_Set(entries));
        ZT_Rendition wideHatch = LogicalPen(0xFFFF00FF, 3);
        wideHatch.set_line_type_set(Set(Dashes(50, ZT_Pattern_Class::Hatch), 3));
        const std::vector<RMPoint> hatches{{400, 3000},  {2400, 3000}, {400, 3600},
                                           {2400, 4000}, {3000, 2600}, {3000, 4400}};
        const std::pair<const char*, Primitive> cases[] = {
            {"thin", PolylineSet(LogicalPen(kGreen), counts, points)},
            {"wide", PolylineSet(LogicalPen(kGreen, 4), counts, points)},
            {"line-typed", PolylineSet(dashed, counts, points)},
            {"wide line-typed", PolylineSet(wideDashed, counts, points)},
            {"wide hatches", Segments(wideHatch, hatches)},
        };
        for (const auto& [name, primitive] : cases) {
            if (primitive.pen.line_type_set() != ZT_Line_Type_Set::None && !lineTypes)
                continue;
            SCOPED_TRACE(name);
            ExpectSameAsImmediate({primitive});
        }
    });
}

// A polyline of one point is a segment to the next unit on the right, which the largest coordinate does not have: there
// it stays a point, far outside the window, and the polyline after it is drawn as it would be alone.
TEST_P(RetainedPictures, APolylineOfOnePointAtTheLargestCoordinateLeavesTheNextAsItWouldBeAlone) {
    ForEachConfiguration([&](const Configuration&) {
        const RMPoint alone[] = {{3000, 500}, {4000, 1500}};
        for (const int32_t weight : {0, 3}) {
            const Picture expected = RetainedPicture(kAddWindow, [&](RetainModeInterface& retained) {
                EXPECT_TRUE(retained.AddPolyline(LogicalPen(kGreen, weight), 2, alone));
            });
            const Picture picture = RetainedPicture(kAddWindow, [&](RetainModeInterface& retained) {
                const int32_t counts[] = {1, 2};
                const RMPoint points[] = {{INT32_MAX, 1000}, alone[0], alone[1]};
                EXPECT_TRUE(retained.AddPolylines(LogicalPen(kGreen, weight), 2, counts, points));
            });
            EXPECT_TRUE(SamePicture(picture, expected)) << "weight " << weight;
        }
    });
}

// A kept line that never leaves its point is the dot there, as the action table draws it: one pixel whatever the
// weight, blended once however often the point is given, and drawn again by handle with a pen of its weight. So are
// segments and sets of such lines, a dot each.
TEST_P(RetainedPictures, LinesThatNeverLeaveTheirPointsAreTheDotsThereAsDrawnImmediately) {
    ForEachConfiguration([&](const Configuration& configuration) {
        for (const int32_t weight : {0, 3}) {
            for (const uint32_t color : {0xFF000000u, 0x80000000u}) {
                // Translucent lines are not kept at Medium: the host draws them.
                if (configuration.level == Level::Medium && color != 0xFF000000u)
                    continue;
                const ZT_Rendition pen = LogicalPen(color, weight);
                for (const size_t count : {2u, 3u, 5u}) {
                    SCOPED_TRACE(std::format("weight {}, colour {:08X}, {} points", weight, color, count));
                    ExpectSameAsImmediate({Polyline(pen, std::vector<RMPoint>(count, {2000, 2000}))});
                }
                SCOPED_TRACE(std::format("weight {}, colour {:08X}, segments and a set", weight, color));
                ExpectSameAsImmediate({
                    Segments(pen, {{1000, 1000}, {1000, 1000}, {3000, 1500}, {3000, 1500}}),
                    PolylineSet(pen, {2, 5},
                                {{1000, 3000},
                                 {1000, 3000},
                                 {4000, 3500},
                                 {4000, 3500},
                                 {4000, 3500},
                                 {4000, 3500},
                                 {4000, 3500}}),
                });
            }
        }
    });
}

// A set, or a run of segments, that mixes real lines with ones that never leave their points keeps them all in one
// bucket, since its handle names one; the one-spot ones are still the dots there, thin or wide. On the 2D device they
// are drawn as the action table draws them. The 3D device's action table draws lines of its own, so there they are
// drawn as the same lines kept one to a handle, where a line that never leaves its point is a dot. A polyline of a
// single point in a set is that point's dot too, as the action table draws a line from the point to itself: kept as
// the line one logical unit long, it showed at one zoom and vanished at another.
TEST_P(RetainedPictures, OneSpotLinesAmongRealOnesAreTheDotsThere) {
    const std::vector<RMPoint> first{{1000, 1000}, {3000, 1000}};
    const std::vector<RMPoint> spot(3, {2000, 2500});
    const std::vector<RMPoint> last{{1000, 4000}, {3000, 4000}};
    const std::vector<RMPoint> upright{{4000, 500}, {4000, 1500}};
    const std::vector<RMPoint> longSpot(5, {5000, 2500});
    const std::vector<RMPoint> segment{{3500, 4200}, {5500, 4200}};
    const std::vector<RMPoint> shortSegment(2, {4500, 3500});
    const std::vector<RMPoint> alone{{600, 2500}};
    const std::vector<RMPoint> aloneTwice(2, alone.front());
    const auto joined = [](std::initializer_list<std::vector<RMPoint>> parts) {
        std::vector<RMPoint> all;
        for (const std::vector<RMPoint>& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    for (const bool device3D : {false, true}) {
        for (const Configuration& configuration : kConfigurations) {
            SCOPED_TRACE(std::format("{} on the {} device", configuration.name, device3D ? "3D" : "2D"));
            OpenAt(configuration.level, configuration.perPixelTransparency, device3D);
            for (const int32_t weight : {1, 5}) {
                for (const uint32_t color : {0xFF000000u, 0x80000000u}) {
                    // Translucent lines are not kept at Medium: the host draws them.
                    if (configuration.level == Level::Medium && color != 0xFF000000u)
                        continue;
                    SCOPED_TRACE(std::format("weight {}, colour {:08X}", weight, color));
                    const ZT_Rendition pen = LogicalPen(color, weight);
                    const std::vector<Primitive> mixed{
                        PolylineSet(pen, {2, 3, 2}, joined({first, spot, last})),
                        PolylineSet(pen, {2, 5}, joined({upright, longSpot})),
                        Segments(pen, joined({segment, shortSegment})),
                        {pen, PolylineSet(pen, {1, 2}, joined({alone, first})).add,
                         PolylineSet(pen, {2, 2}, joined({aloneTwice, first})).draw},
                    };
                    if (!device3D) {
                        ExpectSameAsImmediate(mixed);
                        continue;
                    }
                    const auto [added, again] = KeptPictures(mixed);
                    const auto [addedApart, againApart] =
                        KeptPictures({Polyline(pen, first), Polyline(pen, spot), Polyline(pen, last),
                                      Polyline(pen, upright), Polyline(pen, longSpot), Polyline(pen, segment),
                                      Polyline(pen, shortSegment), Polyline(pen, aloneTwice), Polyline(pen, first)});
                    EXPECT_TRUE(SamePicture(added, addedApart));
                    EXPECT_TRUE(SamePicture(again, againApart));
                }
            }
        }
    }
}

TEST_P(RetainedPictures, TransparentPrimitivesMatchImmediateDrawing) {
    ForEachConfiguration([&](const Configuration& configuration) {
        if (configuration.level != Level::Advanced)
            return;
        ExpectSameAsImmediate({
            Strip(LogicalPen(0x80FFFF00), {{800, 800}, {4400, 800}, {800, 3600}, {4400, 3600}}),
            Polyline(LogicalPen(0x8000FF00, 6), {{500, 2000}, {5800, 2200}}),
            Segments(LogicalPen(0xA0FF0000), {{1000, 500}, {5000, 4200}}),
            Dots(LogicalPen(0x800000FF), {{2000, 4200}, {2100, 4200}}),
        });
    });
}

// A colour of a colour list keeps its alpha whether or not the rendition's transparency switch is on, as the action
// table draws it: a kept strip of translucent corners blends by them under an opaque pen in every configuration, the
// per-pixel lists included.
TEST_P(RetainedPictures, ATranslucentColourListBlendsByItsAlphaUnderAnOpaquePen) {
    const uint32_t corner = 0x800000FF;
    const std::vector<ZT_RGB32> colors(6, Rgb(corner));
    ForEachConfiguration([&](const Configuration&) {
        const ZT_Rendition pen = LogicalPen(kWindowColor);
        ASSERT_FALSE(pen.transparency());
        ExpectSameAsImmediate({Strip(pen, {{1000, 1000}, {4000, 1000}, {1000, 3000}, {4000, 3000}}, colors)});

        const Picture picture = RetainedPicture(kAddWindow, [&](RetainModeInterface& retained) {
            const RMPoint square[] = {{1000, 1000}, {4000, 1000}, {1000, 3000}, {4000, 3000}};
            EXPECT_TRUE(retained.AddTriangleStrip(pen, 4, square, colors.data()));
        });
        EXPECT_TRUE(SamePicture(
            picture,
            [&] {
                Picture expected(picture.Width(), picture.Height(), kWindowColor);
                Fill(expected, {10, 39, 10, 29}, BlendOver(corner, kWindowColor));
                return expected;
            }(),
            1));
    });
}

// A view that takes the renderers back after another view's picture nested in its own draws first what the other left
// pending, into the other's targets: the kept content that it had queued before waits for its own. Drawn there, it was
// lost from its own picture.
TEST_P(RetainedPictures, KeptContentQueuedBeforeAnotherViewsNestedPictureIsDrawnIntoItsOwn) {
    const RMPoint dots[] = {{1000, 1000}, {1200, 1000}};
    const RMPoint strip[] = {{3000, 3000}, {5000, 3000}, {3000, 4000}, {5000, 4000}};
    const std::string api(GetParam().name);
    for (const Configuration& configuration : kConfigurations) {
        for (const bool inner3D : {false, true}) {
            SCOPED_TRACE(std::format("{}, nested {} view", configuration.name, inner3D ? "3D" : "2D"));
            OpenAt(configuration.level, configuration.perPixelTransparency);
            View inner(Module(), {.width = 40,
                                  .height = 30,
                                  .level = configuration.level,
                                  .virtualDevice = std::wstring(api.begin(), api.end()),
                                  .device3D = inner3D});
            const auto picture = [&](bool nested) {
                return RetainedPicture(kAddWindow, [&](RetainModeInterface& retained) {
                    retained.ClearAll();
                    EXPECT_TRUE(retained.AddTriangleStrip(LogicalPen(kBlue), 4, strip, nullptr));
                    EXPECT_TRUE(retained.AddDots(LogicalPen(kRed), 2, dots));
                    if (!nested)
                        return;
                    inner.BeginPicture(kWindowColor);
                    inner.Draw(ZT_Actions::Dot<kDCI>, inner.Pen(kGreen), {20, 20, 0}, nullptr);
                    inner.EndPicture();
                });
            };
            Picture expected(64, 48, kWindowColor);
            Fill(expected, {30, 49, 30, 39}, kBlue);
            Fill(expected, {10, 10, 10, 10}, kRed);
            Fill(expected, {12, 12, 10, 10}, kRed);
            EXPECT_TRUE(SamePicture(picture(false), expected)) << "alone";
            EXPECT_TRUE(SamePicture(picture(true), expected)) << "around the other view's picture";
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
