// The smallest cases of what the compared stream through the 3D device found: a primitive or two through the loaded
// module, in long-term data on the engine path, where Direct3D 11 draws into the per-pixel fragment lists and
// Direct3D 12 does not. Each picture must be what it is outside long-term data, on every API.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <format>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "call_stream.h"
#include "device3d/actions/actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

/// The square and the triangle that the cases draw, the triangle overlapping the square's lower right.
constexpr ZT_Point kSquare[] = {{10, 10}, {40, 10}, {10, 40}, {40, 40}};
constexpr ZT_Point kTriangle[] = {{20, 20}, {50, 20}, {20, 45}};
/// A triangle apart from both.
constexpr ZT_Point kApart[] = {{52, 2}, {62, 2}, {52, 12}};

class Compared3DCases : public Actions3DTest {
protected:
    /// A view at Advanced on the engine path outside draw order, with the per-pixel lists on.
    View3D& OpenWithLists() {
        drawOrder = false;
        View3D& view = OpenAt(Level::Advanced, /*quibMode=*/false);
        view.Get(Options::SetOITEnabled)(true);
        Reestablish(view);
        return view;
    }
    /// A pen of `color` clipped by a region that keeps the left half of the square.
    static ZT_Rendition LeftHalfClipped(View3D& view, uint32_t color) {
        ZT_Rendition clipped = Pen(view, color);
        clipped.set_complex_clip(ZT_Contour_Set({{{-0.5f, -0.5f}, {25.5f, -0.5f}, {25.5f, 47.5f}, {-0.5f, 47.5f}}}));
        return clipped;
    }
};
INSTANTIATE_ON_EVERY_SETUP(Compared3DCases);

/// Whether a picture's primitives are drawn as long-term data.
enum class Place : uint8_t { Outside, InLongTermData };

const char* NameOf(Place place) {
    return place == Place::Outside ? "outside long-term data" : "in long-term data";
}

/// One picture of `first`, then `second`, both where `place` says.
Picture DrawnOnTheEnginePath(View3D& view, Place place, const std::function<void()>& first,
                             const std::function<void()>& second) {
    view.Begin();
    if (place == Place::InLongTermData)
        view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
    first();
    second();
    if (place == Place::InLongTermData)
        view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
    view.EndAndShow();
    return view.Read();
}

// Outside draw order the engine path's 2D primitives all lie at the host's depth, 0. In long-term data Direct3D 11
// draws them into the per-pixel lists, whose resolve orders the fragments by depth alone: a translucent primitive
// drawn over an opaque one at the same depth was sorted behind it and lost (compared seed 4: a triangle strip, then a
// translucent polygon over it, both in long-term data). Each primitive there now lies below the one before, so the
// host's order holds both ways: the translucent one blends over the opaque one before it, and an opaque one drawn
// after it covers it.
TEST_P(Compared3DCases, KeepTheHostsOrderOfTranslucentAndOpaqueStripsInLongTermData) {
    View3D& view = OpenWithLists();
    constexpr uint32_t kOpaque = 0xFF7BA3D6;
    constexpr uint32_t kTranslucent = 0x80FF0000;
    const auto drawSquare = [&] {
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kOpaque), 4, kSquare);
    };
    const auto drawTriangle = [&] {
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kTranslucent), 3, kTriangle);
    };
    // (25, 25) lies in both, (45, 22) in the triangle alone, (12, 12) in the square alone.
    for (const Place place : {Place::Outside, Place::InLongTermData}) {
        SCOPED_TRACE(NameOf(place));
        const Picture over = DrawnOnTheEnginePath(view, place, drawSquare, drawTriangle);
        KeepPicture(over, std::string(NameOf(place)) + ", translucent over opaque");
        EXPECT_LE(ChannelDistance(over.AtDevice(25, 25), BlendOver(kTranslucent, kOpaque)), 2)
            << std::hex << over.AtDevice(25, 25);
        EXPECT_LE(ChannelDistance(over.AtDevice(45, 22), BlendOver(kTranslucent, kWindowColor)), 2);
        EXPECT_EQ(over.AtDevice(12, 12), kOpaque);

        const Picture under = DrawnOnTheEnginePath(view, place, drawTriangle, drawSquare);
        KeepPicture(under, std::string(NameOf(place)) + ", opaque over translucent");
        EXPECT_EQ(under.AtDevice(25, 25), kOpaque);
        EXPECT_LE(ChannelDistance(under.AtDevice(45, 22), BlendOver(kTranslucent, kWindowColor)), 2);
    }
}

// A glowing strip, whose fill takes the glow's opaque highlight colour, and an opaque strip, in either order. The
// glow's fill is drawn by a batch marked translucent, since a fill may fade, and in long-term data Direct3D 11's
// batches draw their opaque fragments into the section's targets without a depth test, in the order the batches are
// drawn: an opaque strip drawn after the glow lay beneath it (mixed compared seed 70, narrowed to a glowing strip, then
// a strip without a texture, in a section at Fallback).
TEST_P(Compared3DCases, KeepTheHostsOrderOfAGlowingStripAndAnOpaqueStripInLongTermData) {
    View3D& view = OpenWithLists();
    constexpr uint32_t kOpaque = 0xFF9DC125;
    constexpr uint32_t kHighlight = 0xFF7BA7FB;
    ZT_Rendition glowing = Pen(view, 0xFF102030);
    glowing.set_material(
        ZT_Glow_Material(ZT_Glow{ZT_RGB32::from_argb(0xFF00FF00), ZT_RGB32::from_argb(kHighlight), 0}));
    const auto drawGlow = [&] { view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, glowing, 4, kSquare); };
    const auto drawStrip = [&] {
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kOpaque), 3, kTriangle);
    };
    // (25, 25) lies in both, (45, 22) in the triangle alone, (12, 12) in the square alone.
    for (const Place place : {Place::Outside, Place::InLongTermData}) {
        SCOPED_TRACE(NameOf(place));
        const Picture stripOver = DrawnOnTheEnginePath(view, place, drawGlow, drawStrip);
        KeepPicture(stripOver, std::string(NameOf(place)) + ", opaque strip over a glowing one");
        EXPECT_EQ(stripOver.AtDevice(25, 25), kOpaque) << std::hex << stripOver.AtDevice(25, 25);
        EXPECT_EQ(stripOver.AtDevice(45, 22), kOpaque);
        EXPECT_EQ(stripOver.AtDevice(12, 12), kHighlight) << std::hex << stripOver.AtDevice(12, 12);

        const Picture glowOver = DrawnOnTheEnginePath(view, place, drawStrip, drawGlow);
        KeepPicture(glowOver, std::string(NameOf(place)) + ", glowing strip over an opaque one");
        EXPECT_EQ(glowOver.AtDevice(25, 25), kHighlight) << std::hex << glowOver.AtDevice(25, 25);
        EXPECT_EQ(glowOver.AtDevice(45, 22), kOpaque);

        // Then an opaque strip of the first one's kind, apart from both: the first strip, still waiting in the batch
        // that takes this one, is drawn before the glow all the same (compared seed 400577, narrowed to an opaque
        // strip, a glowing strip and a wide dotted line, in a section at Advanced).
        const Picture glowOverThenStrip = DrawnOnTheEnginePath(view, place, drawStrip, [&] {
            drawGlow();
            view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kOpaque), 3, kApart);
        });
        KeepPicture(glowOverThenStrip, std::string(NameOf(place)) + ", glowing strip over an opaque one, then another");
        EXPECT_EQ(glowOverThenStrip.AtDevice(25, 25), kHighlight) << std::hex << glowOverThenStrip.AtDevice(25, 25);
        EXPECT_EQ(glowOverThenStrip.AtDevice(45, 22), kOpaque);
        EXPECT_EQ(glowOverThenStrip.AtDevice(55, 5), kOpaque);
    }
}

// A shaded strip whose first triangle is opaque and whose last, translucent, lies partly over it, and the same strip
// with the two colours exchanged; the two triangles between are empty. A strip's triangles lay at one depth, and in
// long-term data Direct3D 11's lists, whose resolve orders fragments by depth alone, hid the translucent triangle
// behind the opaque one drawn before it, as an opaque fragment hides a translucent one at its own depth. The later
// triangle must lie over the earlier one, in and outside draw order, plain and on the textured smooth lines' batch.
TEST_P(Compared3DCases, DrawTheTrianglesOfAStripOfOpaqueAndTranslucentPointsInTheirOrderInLongTermData) {
    for (const bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "smooth, with the smooth lines textured" : "plain");
        View3D& view = OpenWithLists();
        ZT_Rendition pen = Pen(view, 0x80FF0000);
        if (smooth) {
            SetGeometryFlags(view, static_cast<int32_t>(HQGeom::TexturedLines));
            Reestablish(view);
            pen.set_anti_aliasing(true);
        }
        constexpr uint32_t kOpaque = 0xFF7BA3D6;
        constexpr uint32_t kTranslucent = 0x80FF0000;
        const ZT_Point strip[] = {{10, 10}, {40, 10}, {10, 40}, {10, 40}, {30, 5}, {50, 30}};
        const auto drawStrip = [&](uint32_t first, uint32_t last) {
            const ZT_RGB32 colors[] = {ZT_RGB32::from_argb(first), ZT_RGB32::from_argb(first),
                                       ZT_RGB32::from_argb(first), ZT_RGB32::from_argb(last),
                                       ZT_RGB32::from_argb(last),  ZT_RGB32::from_argb(last)};
            view->draw(ZT_Actions::GouraudPolytriangle<ZT_Space::kDC>, pen, 6, strip, colors);
        };
        // (20, 26) lies in both triangles, (40, 25) in the last one alone, (12, 12) in the first one alone.
        const auto alike = [](uint32_t color, uint32_t expected) { return ChannelDistance(color, expected) <= 2; };
        for (const bool ordered : {false, true}) {
            drawOrder = ordered;
            for (const Place place : {Place::Outside, Place::InLongTermData}) {
                SCOPED_TRACE(std::string(NameOf(place)) + (ordered ? ", in draw order" : ""));
                const Picture over =
                    DrawnOnTheEnginePath(view, place, [&] { drawStrip(kOpaque, kTranslucent); }, [] {});
                KeepPicture(over,
                            std::string(NameOf(place)) + ", translucent triangle over an opaque one of its strip");
                EXPECT_PRED2(alike, over.AtDevice(20, 26), BlendOver(kTranslucent, kOpaque));
                EXPECT_PRED2(alike, over.AtDevice(40, 25), BlendOver(kTranslucent, kWindowColor));
                EXPECT_EQ(over.AtDevice(12, 12), kOpaque);

                const Picture under =
                    DrawnOnTheEnginePath(view, place, [&] { drawStrip(kTranslucent, kOpaque); }, [] {});
                KeepPicture(under,
                            std::string(NameOf(place)) + ", opaque triangle over a translucent one of its strip");
                EXPECT_EQ(under.AtDevice(20, 26), kOpaque);
                EXPECT_EQ(under.AtDevice(40, 25), kOpaque);
                EXPECT_PRED2(alike, under.AtDevice(12, 12), BlendOver(kTranslucent, kWindowColor));
            }
        }
        Close(view);
    }
}

/// `layers`, in the order drawn, as the per-pixel lists' resolve composites them over the opaque `beneath`: the
/// nearest fragment is the last drawn, the four nearest are kept, and where more lie on the pixel the farthest kept one
/// stands for itself and the rest, as count - 3 layers of the mean alpha of all of them (at most 16 walked).
uint32_t ResolvedOver(uint32_t beneath, const std::vector<uint32_t>& layers) {
    const size_t count = std::min<size_t>(layers.size(), 16);
    const std::vector<uint32_t> walked(layers.end() - static_cast<ptrdiff_t>(count), layers.end());
    size_t exact = 0;
    if (count > 4) {
        double alpha = 0;
        for (const uint32_t layer : walked)
            alpha += layer >> 24;
        const uint32_t farthest = walked[count - 4];
        const double kept = std::pow(1.0 - alpha / double(count) / 255.0, double(count - 3));
        uint32_t tail = 0xFF000000;
        for (const int shift : {0, 8, 16}) {
            const double under = (beneath >> shift) & 0xFF;
            const double over = (farthest >> shift) & 0xFF;
            tail |= uint32_t(std::lround(kept * under + (1 - kept) * over)) << shift;
        }
        beneath = tail;
        exact = count - 3;
    }
    for (size_t i = exact; i < count; ++i)
        beneath = BlendOver(walked[i], beneath);
    return beneath;
}

// More than four translucent layers at a pixel in long-term data on the engine path. Direct3D 12 blends every one
// straight, as every API does outside long-term data. Direct3D 11 draws them into the per-pixel lists, whose resolve
// blends the four nearest fragments exactly and stands the farthest of those in for itself and the rest, as count - 3
// layers of the mean alpha of all of them (`ResolvedOver`). Six strips: three of blue at alpha 0x80, then three of red
// at alpha 0x20 over them, the blue kept as three layers of (3 x 0x80 + 3 x 0x20) / 6 = 0x50 in place of three of 0x80.
// So the two APIs' pictures differ there, each as its own way of drawing long-term data asks. And one thin Gouraud
// polyline that runs up and down one column five times, as compared seed 401842 drew one of 139 points: each of its
// segments is a layer of its own, all of one colour and alpha, which the resolve gives exactly, as a straight blend.
TEST_P(Compared3DCases, BlendMoreThanFourTranslucentLayersInLongTermDataAsEachApiDrawsThem) {
    View3D& view = OpenWithLists();
    constexpr uint32_t kBlue = 0x800000FF;
    constexpr uint32_t kRed = 0x20FF0000;
    constexpr uint32_t kLineColor = 0x33FFF0A0;
    const struct {
        const char* name;
        std::vector<uint32_t> layers;
        std::function<void()> draw;
        ZT_Int_XY pixel;
        bool listsBlendOtherwise;
    } cases[] = {
        {"six strips",
         {kBlue, kBlue, kBlue, kRed, kRed, kRed},
         [&] {
             for (const uint32_t color : {kBlue, kBlue, kBlue, kRed, kRed, kRed})
                 view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, color), 4, kSquare);
         },
         {25, 25},
         true},
        {"a thin line over itself five times",
         std::vector<uint32_t>(5, kLineColor),
         [&] {
             // Off pixel centres and corners in y, so that no segment ends on a rasteriser's tie.
             std::vector<ZT_Point> points;
             for (int i = 0; i <= 5; ++i)
                 points.push_back({20.5f, i % 2 == 0 ? 4.25f : 40.25f, 0});
             const std::vector<ZT_RGB32> colors(points.size(), ZT_RGB32::from_argb(kLineColor));
             ZT_Rendition pen = Pen(view, kLineColor);
             pen.set_transparency(true);
             view->draw(ZT_Actions::GouraudPolyline<ZT_Space::kDC>, pen, int(points.size()), points.data(),
                        colors.data());
         },
         {20, 20},
         false},
    };
    for (const auto& drawn : cases) {
        SCOPED_TRACE(drawn.name);
        uint32_t straight = kWindowColor;
        for (const uint32_t layer : drawn.layers)
            straight = BlendOver(layer, straight);
        const uint32_t resolved = ResolvedOver(kWindowColor, drawn.layers);
        if (drawn.listsBlendOtherwise)
            ASSERT_GT(ChannelDistance(straight, resolved), 16) << "the two ways of blending give clearly other colours";
        else
            ASSERT_LE(ChannelDistance(straight, resolved), 1) << "layers of one colour resolve as they blend";

        const Picture outside = DrawnOnTheEnginePath(view, Place::Outside, drawn.draw, [] {});
        const uint32_t plain = outside.AtDevice(drawn.pixel.x, drawn.pixel.y);
        EXPECT_LE(ChannelDistance(plain, straight), 3) << std::hex << plain;
        const Picture inside = DrawnOnTheEnginePath(view, Place::InLongTermData, drawn.draw, [] {});
        KeepPicture(inside, std::string(drawn.name) + " in long-term data");
        const uint32_t drawnInside = inside.AtDevice(drawn.pixel.x, drawn.pixel.y);
        EXPECT_LE(ChannelDistance(drawnInside, GetParam().IsDirect3D12() ? straight : resolved), 3)
            << std::hex << drawnInside << " where blended straight gives " << straight << " and the lists' resolve "
            << resolved;
    }
}

// Two translucent layers in long-term data on the engine path while line fading is on, at its third level (a fading
// count of 5) and a fading power above 1: a grey square at alpha 0xE6, then a faint red one over it. Direct3D 11's
// lists resolve raises the farther fragment's opacity by 2^(2/5), past 1: it is to cover what lies behind it, not to be
// blended beyond its own colour (which took the grey past 0x80, away from the window's colour). Direct3D 12 draws the
// engine path without the lists, and so without fading: the two layers blend straight.
TEST_P(Compared3DCases, FadeNoFragmentOfLongTermDataPastFullOpacity) {
    View3D& view = OpenWithLists();
    view->set_option("LineFading", int32_t{1});
    view->set_option("LineFadingLevel", int32_t{3});
    view->set_option("FadingPower", 2.0f);
    Reestablish(view);
    constexpr uint32_t kGrey = 0xE6808080;
    constexpr uint32_t kFaintRed = 0x10FF0000;
    const auto drawLayers = [&] {
        for (const uint32_t color : {kGrey, kFaintRed})
            view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, color), 4, kSquare);
    };
    const uint32_t faded = BlendOver(kFaintRed, kGrey | 0xFF000000);
    const uint32_t straight = BlendOver(kFaintRed, BlendOver(kGrey, kWindowColor));
    const Picture inside = DrawnOnTheEnginePath(view, Place::InLongTermData, drawLayers, [] {});
    KeepPicture(inside, "two layers faded in long-term data");
    EXPECT_LE(ChannelDistance(inside.AtDevice(25, 25), GetParam().IsDirect3D12() ? straight : faded), 2)
        << std::hex << inside.AtDevice(25, 25) << " where blended straight gives " << straight << " and the lists' "
        << faded;
}

// A clip region drawn outside long-term data, in the same picture or an earlier one, then an opaque strip in long-term
// data: each draws what it draws without the section. The region's stencil triangles, drawn without colour, left the
// call site of coloured strips a batch made for translucent ones, which outside the per-pixel lists serves both; in a
// section on Direct3D 11 the opaque strip took it, and its fragments were lost (compared seed 4, narrowed to a clipped
// colorized strip and a triangle strip in the section).
TEST_P(Compared3DCases, DrawAnOpaqueStripInLongTermDataAfterAClipRegionOutsideIt) {
    View3D& view = OpenWithLists();
    constexpr uint32_t kClipped = 0xFF505850;
    constexpr uint32_t kOpaque = 0xFFC05B7C;
    const ZT_Rendition clipped = LeftHalfClipped(view, kClipped);
    const auto drawSquare = [&] { view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, clipped, 4, kSquare); };
    const auto drawTriangle = [&] {
        view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kOpaque), 3, kTriangle);
        view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
    };
    for (const bool earlierPicture : {false, true}) {
        SCOPED_TRACE(earlierPicture ? "the region in the picture before" : "the region in the same picture");
        if (earlierPicture) {
            view.Begin();
            drawSquare();
            view.EndAndShow();
        }
        view.Begin();
        if (!earlierPicture)
            drawSquare();
        drawTriangle();
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture, earlierPicture ? "opaque long-term strip, region before" : "opaque long-term strip");
        // (22, 22) lies in both, (35, 22) in the triangle alone, (12, 12) in the square's clipped half alone.
        EXPECT_EQ(picture.AtDevice(22, 22), kOpaque);
        EXPECT_EQ(picture.AtDevice(35, 22), kOpaque);
        EXPECT_EQ(picture.AtDevice(12, 12), earlierPicture ? kWindowColor : kClipped);
        EXPECT_EQ(picture.AtDevice(35, 12), kWindowColor);
    }
}

// A primitive with a clip region in long-term data, then one without, on the engine path outside draw order: each
// draws what it draws outside long-term data. On Direct3D 11 the region's pass left the section's targets for those
// that it had saved, so that everything after it was lost, and what it clipped was tested against a stencil that the
// section's depth buffer did not hold (compared seed 4: a clipped arc, then a translucent polygon and a line). There
// the region is now drawn into the mask that the lists' effects clip by.
TEST_P(Compared3DCases, DrawAnUnclippedStripAfterAClippedOneInLongTermData) {
    View3D& view = OpenWithLists();
    constexpr uint32_t kClipped = 0xFF7BA3D6;
    constexpr uint32_t kTranslucent = 0x80FF0000;
    const ZT_Rendition clipped = LeftHalfClipped(view, kClipped);
    const auto drawSquare = [&] { view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, clipped, 4, kSquare); };
    const auto drawTriangle = [&] {
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kTranslucent), 3, kTriangle);
    };
    for (const Place place : {Place::InLongTermData, Place::Outside}) {
        SCOPED_TRACE(NameOf(place));
        const Picture picture = DrawnOnTheEnginePath(view, place, drawSquare, drawTriangle);
        KeepPicture(picture, NameOf(place));
        EXPECT_EQ(picture.AtDevice(12, 12), kClipped);
        EXPECT_EQ(picture.AtDevice(35, 12), kWindowColor) << "clipped away";
        EXPECT_LE(ChannelDistance(picture.AtDevice(22, 22), BlendOver(kTranslucent, kClipped)), 2);
        EXPECT_LE(ChannelDistance(picture.AtDevice(35, 22), BlendOver(kTranslucent, kWindowColor)), 2);
    }
}

// The same clip region in pictures in and outside long-term data. The region was applied again only when the view
// changed, so a later picture took it to be where an earlier one had drawn it, after the end of a section had cleared
// the stencil: Direct3D 12 drew the square unclipped in every section after the first, and both APIs in the picture
// after the last. On Direct3D 11 a section after a picture outside long-term data lost the square, and all that
// followed it in the batch: the batch taken for the region's alpha-0 triangles outside long-term data, kept by the
// writer for opaque primitives too, drew them in the section as translucent fragments.
TEST_P(Compared3DCases, ClipByTheSameRegionInEveryPictureInAndOutsideLongTermData) {
    View3D& view = OpenWithLists();
    constexpr uint32_t kClipped = 0xFF7BA3D6;
    const ZT_Rendition clipped = LeftHalfClipped(view, kClipped);
    const auto drawSquare = [&] { view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, clipped, 4, kSquare); };
    const Place pictures[] = {Place::Outside, Place::InLongTermData, Place::InLongTermData, Place::Outside};
    for (size_t index = 0; index < std::size(pictures); ++index) {
        SCOPED_TRACE("picture " + std::to_string(index) + ", " + NameOf(pictures[index]));
        const Picture picture = DrawnOnTheEnginePath(view, pictures[index], drawSquare, [] {});
        KeepPicture(picture, "the same region, picture " + std::to_string(index));
        EXPECT_EQ(picture.AtDevice(12, 12), kClipped);
        EXPECT_EQ(picture.AtDevice(24, 38), kClipped);
        EXPECT_EQ(picture.AtDevice(35, 12), kWindowColor) << "clipped away";
    }
}

// A translucent strip over the whole window in long-term data: Direct3D 12 draws it into the window, whose alpha the
// engine's blend of source alpha over its inverse takes to a² + (1 − a) = 0xBF for a = 0x80 / 255, as it does outside
// long-term data on every API; Direct3D 11 resolves the lists, whose result is opaque. The host reads pixels through
// the image record, which makes every pixel opaque, so that it reads the same picture from every API.
TEST_P(Compared3DCases, ReadATranslucentLongTermStripBackOpaque) {
    View3D& view = OpenWithLists();
    constexpr uint32_t kTranslucent = 0x80FF0000;
    const ZT_Point window[] = {{-2, -2}, {66, -2}, {-2, 50}, {66, 50}};
    view.Begin();
    view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
    view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kTranslucent), 4, window);
    view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
    ZT_Shared_Image image;
    view->draw(ZT_Actions::ReadColorImageDCI, Pen(view, kWindowColor), ZT_DCI_Point{0, 47, 0}, ZT_DCI_Point{63, 0, 0},
               ZT_Raster_Format::RGB32, image);
    view.EndAndShow();
    ASSERT_TRUE(image);
    const Picture picture = Picture::FromBgra(image->pixels(), image->width(), image->height(), image->row_bytes());
    KeepPicture(picture, "read back");
    const uint32_t expected = BlendOver(kTranslucent, kWindowColor);
    const auto wrong = std::ranges::count_if(
        picture.Pixels(), [&](uint32_t pixel) { return pixel >> 24 != 0xFF || ChannelDistance(pixel, expected) > 2; });
    EXPECT_EQ(wrong, 0) << std::hex << picture.AtDevice(30, 20);
}

// The image target keeps the picture so far, and drawing its placeholder brings it back; a region read into memory or
// into a target keeps a part of it. Each copies the window, the first two outside the engine's frame, which the
// engine then opens again with the window's target bound in place of a section's targets and lists. Within long-term
// data an opaque triangle drawn after any of them must still cover the translucent square before it, as it does
// outside long-term data: on Direct3D 11 it went straight into the window after the image target, and the section's
// resolve painted the square over it (compared seed 401783: a translucent strip, the image target and a polygon in a
// section at Advanced, where Direct3D 11 showed nothing of the polygon).
TEST_P(Compared3DCases, DrawLongTermDataAfterACopyOfThePictureOverWhatCameBefore) {
    View3D& view = OpenWithLists();
    constexpr uint32_t kTranslucent = 0x807BA3D6;
    constexpr uint32_t kOpaque = 0xFFFF0000;
    enum class Copy : uint8_t { None, ImageTarget, ImageTargetDrawnBack, IntoMemory, IntoTarget };
    const struct {
        Copy copy;
        const char* name;
    } copies[] = {{Copy::None, "no copy"},
                  {Copy::ImageTarget, "the image target"},
                  {Copy::ImageTargetDrawnBack, "the image target, drawn back"},
                  {Copy::IntoMemory, "a region read into memory"},
                  {Copy::IntoTarget, "a region read into a target"}};
    for (const auto& [copy, copyName] : copies) {
        for (const Place place : {Place::Outside, Place::InLongTermData}) {
            const std::string name = std::string(NameOf(place)) + ", " + copyName;
            SCOPED_TRACE(name);
            ZT_Shared_Image image;
            const auto squareAndCopy = [&] {
                view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kTranslucent), 4, kSquare);
                if (copy == Copy::IntoMemory || copy == Copy::IntoTarget) {
                    const ZT_Raster_Format format =
                        copy == Copy::IntoMemory ? ZT_Raster_Format::RGB32 : ZT_Raster_Format::Any;
                    view->draw(ZT_Actions::ReadColorImageDCI, Pen(view, kOpaque), ZT_DCI_Point{5, 40, 0},
                               ZT_DCI_Point{30, 20, 0}, format, image);
                } else if (copy != Copy::None) {
                    view->draw(ZT_Actions::CreateImageTarget, image);
                    ASSERT_TRUE(image);
                    if (copy == Copy::ImageTargetDrawnBack)
                        view->draw(ZT_Actions::ImageDCI, Pen(view, kOpaque), ZT_DCI_Point{0, 47, 0}, image);
                }
            };
            const auto triangle = [&] {
                view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kOpaque), 3, kTriangle);
            };
            const Picture picture = DrawnOnTheEnginePath(view, place, squareAndCopy, triangle);
            KeepPicture(picture, name);
            // (25, 25) lies in both, (45, 22) in the triangle alone, (12, 12) in the square alone.
            EXPECT_EQ(picture.AtDevice(25, 25), kOpaque) << std::hex << picture.AtDevice(25, 25);
            EXPECT_EQ(picture.AtDevice(45, 22), kOpaque) << std::hex << picture.AtDevice(45, 22);
            EXPECT_LE(ChannelDistance(picture.AtDevice(12, 12), BlendOver(kTranslucent, kWindowColor)), 2)
                << std::hex << picture.AtDevice(12, 12);
        }
    }
}

// A region kept with "CopyQuibBackBufferImage" is the background that the next section's lists are composited over.
// On Direct3D 12 the engine path draws long-term data into the window itself, not into the lists, and the resolve
// wrote the kept copy back over it: a translucent image drawn in a section over a kept strip was lost. Kept copies now
// go back into the window as the section begins, and the resolve leaves a kept pixel that no fragment covers as the
// window holds it. Where the window is cleared after the copy, the section still brings the kept strip back.
TEST_P(Compared3DCases, DrawLongTermDataOverAKeptRegion) {
    View3D& view = OpenWithLists();
    constexpr uint32_t kStrip = 0xFF7BA3D6;
    constexpr uint32_t kImage = 0x80FF0000;
    // Twenty by ten pixels, its top left pixel at (30, 29): it covers x 30 to 49 and y 20 to 29.
    constexpr int kImageWidth = 20;
    constexpr int kImageHeight = 10;
    const std::vector<uint32_t> image(size_t{kImageWidth} * kImageHeight, kImage);
    const ZT_DCI_Point corner{30, 29, 0};
    const ZT_DCI_Point end{corner.x + kImageWidth - 1, corner.y - kImageHeight + 1, 0};

    for (const bool clearedAfterTheCopy : {false, true}) {
        SCOPED_TRACE(clearedAfterTheCopy ? "the window cleared after the copy" : "the window kept");
        view.Begin();
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kStrip), 4, kSquare);
        // The whole window, and apart from it the strip's corner at (10, 10) a second time.
        view.Get(Options::CopyQuibBackBufferImage)(&view.Device(), {0, 0}, {63, 47});
        view.Get(Options::CopyQuibBackBufferImage)(&view.Device(), {10, 10}, {12, 12});
        if (clearedAfterTheCopy)
            view.Clear(view.Bounds(), kWindowColor);
        view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
        view->draw(ZT_Actions::Image, Pen(view, 0x80FFFFFF), corner, end, uint32_t{kImageWidth * 4}, image.data(),
                   nullptr);
        view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
        view.EndAndShow();
        const Picture picture = view.Read();
        KeepPicture(picture, std::string("translucent image over a kept strip, ") +
                                 (clearedAfterTheCopy ? "window cleared" : "window kept"));
        EXPECT_EQ(picture.AtDevice(11, 11), kStrip);
        EXPECT_EQ(picture.AtDevice(20, 35), kStrip);
        EXPECT_LE(ChannelDistance(picture.AtDevice(35, 22), BlendOver(kImage, kStrip)), 2)
            << std::hex << picture.AtDevice(35, 22);
        EXPECT_LE(ChannelDistance(picture.AtDevice(45, 22), BlendOver(kImage, kWindowColor)), 2)
            << std::hex << picture.AtDevice(45, 22);
        EXPECT_EQ(picture.AtDevice(45, 35), kWindowColor);
    }
}

// Below Advanced no level has the per-pixel lists: the Advanced level lets its buffers go when the host changes the
// level, and Basic and Medium make none. Long-term data are then drawn as they are outside a section, and a translucent
// primitive blends over what the picture held before the section, on every API alike (compared seed 3 at Basic: a
// Gouraud strip, then in a section a translucent wide colorized polyline, which the host draws as strips).
TEST_P(Compared3DCases, BlendTranslucentLongTermDataOverEarlierDrawingBelowAdvanced) {
    View3D& view = OpenWithLists();
    constexpr uint32_t kStrip = 0xFF7BA3D6;
    constexpr uint32_t kTranslucent = 0x80FF0000;
    const ZT_Point line[] = {{5, 25}, {55, 25}};
    const ZT_RGB32 lineColors[] = {ZT_RGB32::from_argb(kTranslucent), ZT_RGB32::from_argb(kTranslucent)};
    const ZT_Point band[] = {{5, 23}, {55, 23}, {5, 27}, {55, 27}};
    const auto drawSquare = [&] { view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kStrip), 4, kSquare); };
    const std::pair<const char*, std::function<void()>> sections[] = {
        {"wide colorized polyline",
         [&] {
             ZT_Rendition pen = Pen(view, kTranslucent);
             pen.set_line_weight(5);
             view->draw(ZT_Actions::ColorizedPolyline<ZT_Space::kDC>, pen, 2, line, lineColors, false);
         }},
        {"strip", [&] { view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kTranslucent), 4, band); }},
    };
    for (const Level level : {Level::Basic, Level::Medium}) {
        view.Get(Options::SetConfigLevel)(static_cast<int32_t>(level));
        Reestablish(view);
        for (const auto& [name, draw] : sections) {
            SCOPED_TRACE(std::string(name) + (level == Level::Basic ? " at Basic" : " at Medium"));
            view.Begin();
            drawSquare();
            view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
            draw();
            view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
            view.EndAndShow();
            const Picture picture = view.Read();
            KeepPicture(picture, std::string(name) + (level == Level::Basic ? ", Basic" : ", Medium"));
            // (25, 25) lies in the square and in the band of the line, (50, 25) in the band alone.
            EXPECT_LE(ChannelDistance(picture.AtDevice(25, 25), BlendOver(kTranslucent, kStrip)), 2)
                << std::hex << picture.AtDevice(25, 25);
            EXPECT_LE(ChannelDistance(picture.AtDevice(50, 25), BlendOver(kTranslucent, kWindowColor)), 2)
                << std::hex << picture.AtDevice(50, 25);
            EXPECT_EQ(picture.AtDevice(12, 12), kStrip);
        }
    }
}

// The compared stream paints a region kept for the next section in the window colour where the driver keeps it, in
// the pictures it draws again to find what the sections do not get back. Painted a pixel larger, as a strip with its
// edges on the host's whole coordinates was on the engine path, it left the drawing right beside the region unmarked
// where it shows through a section on Direct3D 12 alone (compared seed 403810). On the engine path, the 3D streams'
// only path for it (the gate closed without draw order), at backing scales 1 and 2, and on the 2D pipeline at 1.
TEST_P(Compared3DCases, PaintARegionKeptForTheNextSectionWhereTheDriverKeepsIt) {
    constexpr uint32_t kPaper = 0xFF204080;
    constexpr uint32_t kPaint = 0xFFE0C000;
    // Host pixels x 5 to 9 and y 3 to 7, of a window of 20 by 16.
    constexpr ZT_Int_Rectangle kRegion{5, 9, 3, 7};
    drawOrder = false;
    for (const bool order : {false, true}) {
        for (const float scale : {1.0f, 2.0f}) {
            if (order && scale != 1.0f)
                continue;
            SCOPED_TRACE(std::format("{}, scale {}", order ? "2D pipeline" : "engine path", scale));
            const std::unique_ptr<Host::View> view = OpenGatedView(Module(), GetParam(), Level::Advanced, true, 20, 16,
                                                                   scale, order ? kDrawOrderSet : drawOrder);
            const Picture picture = PictureOnEither(*view, true, kPaper, {}, [&] {
                PaintInWindowColor(*view, kPaint, {kRegion.left, kRegion.top}, {kRegion.right, kRegion.bottom});
            });
            KeepPicture(picture.Enlarged(4), std::format("{} at {}", order ? "2D pipeline" : "engine path", scale));
            EXPECT_EQ(MisplacedDevicePixels(picture, int(scale),
                                            [&](int x, int y) {
                                                const bool inside = x >= kRegion.left && x <= kRegion.right &&
                                                                    y >= kRegion.bottom && y <= kRegion.top;
                                                return inside ? kPaint : kPaper;
                                            }),
                      0);
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
