// The smallest cases of what the streams through the 3D device found, drawn through the loaded module on both APIs.
#include <gtest/gtest.h>
#include <zarvo/actions.h>
#include <zarvo/camera.h>
#include <zarvo/geometry3d.h>
#include <zarvo/material.h>

#include <algorithm>
#include <format>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "call_stream.h"
#include "device3d/host_interface_3d.h"
#include "driver/host_interface.h"
#include "host/driver_module.h"
#include "host/view.h"
#include "option_calls.h"
#include "support/api.h"
#include "support/colors.h"

namespace Brivant::Graphics::Testing {
namespace {

using Host::Level;
using Host::Picture;
namespace Record = ZT_Actions;

constexpr uint32_t kWindow = 0xFF202020;
constexpr Level kEveryLevel[] = {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced};

class Device3DCases : public ::testing::TestWithParam<Api> {
protected:
    Host::View& Open(Level level, int width, int height) {
        const std::string_view api = GetParam().name;
        m_view.reset();
        m_view.emplace(m_module, Host::ViewSettings{.width = width,
                                                    .height = height,
                                                    .level = level,
                                                    .virtualDevice = std::wstring(api.begin(), api.end()),
                                                    .device3D = true});
        return *m_view;
    }

    /// The 2D retained mode of `view`, switched on, with logical coordinates that are the window's own; into
    /// `retained`.
    static void RetainIn(Host::View& view, RetainModeInterface*& retained) {
        view.Get(Options::Enable2DRetainMode)(true);
        retained = Options::RetainMode.In(view.Device().offered_options());
        ASSERT_NE(retained, nullptr);
        retained->UpdateLogicalCoordinates(WindowOf(view), WindowOf(view));
    }

    /// A pen in `color` under an orthographic camera of one unit a pixel that puts world (x, y) on the centre of pixel
    /// (x, height - 1 - y) of a window of `width` by `height`.
    static ZT_Rendition CameraPen(Host::View& view, uint32_t color, int width, int height) {
        ZT_Rendition camera = view.Pen(color);
        camera.set_camera(ZT_Camera({.position = {(width - 1) / 2.0, (height - 1) / 2.0, 10},
                                     .target = {(width - 1) / 2.0, (height - 1) / 2.0, 0},
                                     .field_width = double(width),
                                     .field_height = double(height),
                                     .projection = 1},
                                    ZT_Precision::Double));
        return camera;
    }

    void ExpectTheFillUnderTheGlassAfter(int width, int height, uint32_t firstColor, int64_t firstPixels,
                                         const std::function<void(Host::View&)>& first);

    static int64_t InkedPixels(const Picture& picture) {
        return std::ranges::count_if(picture.Pixels(), [](uint32_t pixel) { return pixel != kWindow; });
    }

private:
    Host::DriverModule m_module;
    std::optional<Host::View> m_view;
};
INSTANTIATE_ON_EVERY_API(Device3DCases);

// Within long-term data on Direct3D 11 the Fallback and Advanced levels draw such a line through the solid effect's
// variant for the per-pixel lists; without it in the engine's store the line was lost.
TEST_P(Device3DCases, DrawAWideLineInLogicalCoordinatesAsWellInLongTermDataAsOutsideIt) {
    for (const Level level : kEveryLevel) {
        SCOPED_TRACE(NameOf(level));
        Host::View& view = Open(level, 151, 30);
        RetainModeInterface* retained = nullptr;
        ASSERT_NO_FATAL_FAILURE(RetainIn(view, retained));
        ZT_Rendition pen = view.Pen(0xFF28A386);
        pen.set_line_weight(9);
        pen.set_integer_coordinates(true);
        const ZT_DCI_Point line[] = {{20, 15, 0}, {120, 15, 0}};

        int64_t inked[2] = {};
        for (const bool longTerm : {false, true}) {
            view.BeginPicture(kWindow);
            if (longTerm)
                view.BeginLongTermData();
            view.Draw(Record::Polyline<ZT_Space::kDCI>, pen, 2, line);
            if (longTerm)
                view.EndLongTermData();
            inked[longTerm] = InkedPixels(EndAndRead(view));
        }
        // At least the line's body: 100 pixels long and 9 wide.
        EXPECT_GE(inked[false], 900);
        EXPECT_EQ(inked[true], inked[false]);
    }
}

// On Direct3D 11 the engine path puts translucent long-term data into the per-pixel lists. Its fragments were stamped
// with section 0 whatever the section, so the resolve found them in one section of 64 alone: the first picture after
// an establish (which starts the stamps afresh) lost them, and so did every picture after the next.
TEST_P(Device3DCases, DrawTranslucentLongTermStripsInEveryPicture) {
    Host::View& view = Open(Level::Basic, 64, 48);
    for (const Level level : kEveryLevel) {
        SCOPED_TRACE(NameOf(level));
        view.SetLevel(level);
        const ZT_DCI_Point strip[] = {{4, 4, 0}, {60, 4, 0}, {4, 44, 0}, {60, 44, 0}};
        const ZT_RGB32 colors[] = {ZT_RGB32::from_argb(0x80FF0000), ZT_RGB32::from_argb(0x8000FF00),
                                   ZT_RGB32::from_argb(0x800000FF), ZT_RGB32::from_argb(0x80FFFF00)};
        ZT_Rendition pen = view.Pen(0xFF808080);
        pen.set_transparency(true);
        int64_t inked[3] = {};
        for (int picture = 0; picture < 3; ++picture) {
            view.BeginPicture(kWindow);
            view.BeginLongTermData();
            view.Draw(Record::GouraudPolytriangle<ZT_Space::kDCI>, pen, 4, strip, colors);
            view.EndLongTermData();
            inked[picture] = InkedPixels(EndAndRead(view));
        }
        // Two triangles of 56 by 40 pixels, whose edges may leave a row and a column.
        for (const int64_t pixels : inked)
            EXPECT_GE(pixels, 55 * 39);
    }
}

// A glowing filled ellipse at Fallback with a radius at the integer limit or angles that are not numbers made a count
// of outline pieces out of a value beyond any integer, and added the glow's width to the radius in 32 bits: undefined
// behaviour (hostile seed 405). The driver comes through such ellipses, and an ordinary one after them still draws.
TEST_P(Device3DCases, ComeThroughGlowingFilledEllipsesBeyondMeasure) {
    Host::View& view = Open(Level::Fallback, 64, 48);
    ZT_Rendition pen = view.Pen(0xFF2080E0);
    pen.set_material(ZT_Glow_Material({ZT_RGB32::from_argb(0xFF2080E0), ZT_RGB32::from_argb(0xFFE08020), 2}));
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
    struct Ellipse {
        ZT_DCI_Point radii;
        double start;
        double end;
    };
    const Ellipse hostile[] = {
        {{kMost, kMost, 0}, 0, 7}, {{10, 10, 0}, kNaN, 1}, {{10, 10, 0}, 0, 1e300}, {{-kMost, -5, 0}, 0, 1}};
    view.BeginPicture(kWindow);
    for (const Ellipse& ellipse : hostile)
        view.Draw(Record::EllipseDCI, pen, {32, 24, 0}, ellipse.radii, ellipse.start, ellipse.end, 0.0, nullptr);
    EndAndRead(view);

    view.BeginPicture(kWindow);
    view.Draw(Record::EllipseDCI, pen, {32, 24, 0}, {10, 10, 0}, 0.0, 7.0, 0.0, nullptr);
    // At least the disc of radius 10 less a pixel at its edge.
    EXPECT_GE(InkedPixels(EndAndRead(view)), 250);
}

// Outside draw order a glowing strip is laid over the picture as a face overlay, at the draw-order depth lowered by a
// step. That depth starts at 0 there, so the strip lay below the depth range: drawn straight onto the picture it showed
// all the same, but the per-pixel lists of long-term data on Direct3D 11 lost it whenever a primitive had been drawn
// before it (compared seed 25). In long-term data it is drawn as outside it.
TEST_P(Device3DCases, DrawAGlowingStripInLongTermDataAsOutsideIt) {
    constexpr uint32_t kFill = 0xFFD0CDB0;
    constexpr uint32_t kPlain = 0xFF2040E0;
    // 50 columns of 25 rows each: pixels 10 to 59 and 70 to 119 of rows 5 to 29.
    const ZT_Point plainStrip[] = {{70, 5}, {120, 5}, {70, 30}, {120, 30}};
    const ZT_Point glowingStrip[] = {{10, 5}, {60, 5}, {10, 30}, {60, 30}};
    constexpr int64_t kStripPixels = 50 * 25;
    for (const Level level : kEveryLevel) {
        SCOPED_TRACE(NameOf(level));
        Host::View& view = Open(level, 128, 36);
        ZT_Rendition glowing = view.Pen(0xFF0A784F);
        glowing.set_material(ZT_Glow_Material({ZT_RGB32::from_argb(0xFFF5EC30), ZT_RGB32::from_argb(kFill), 2}));
        for (const bool longTerm : {false, true}) {
            SCOPED_TRACE(longTerm ? "in long-term data" : "outside it");
            view.BeginPicture(kWindow);
            if (longTerm)
                view.BeginLongTermData();
            view.Draw(Record::Polytriangle<ZT_Space::k2D>, view.Pen(kPlain), 4, plainStrip);
            view.Draw(Record::Polytriangle<ZT_Space::k2D>, glowing, 4, glowingStrip);
            if (longTerm)
                view.EndLongTermData();
            const Picture picture = EndAndRead(view);
            EXPECT_EQ(std::ranges::count(picture.Pixels(), kPlain), kStripPixels);
            EXPECT_EQ(std::ranges::count(picture.Pixels(), kFill), kStripPixels) << "the glow's fill colour";
        }
    }
}

// A primitive that tells the engine of a view of its own, drawn in long-term data on Direct3D 11, made the engine bind
// the window's target again as it reopened its frame, and the engine path's opaque primitives drawn after it went
// straight into the window, where the section's resolve painted over them wherever a translucent fragment lay. After
// `first` (`firstPixels` pixels of `firstColor`, or none to count), a glowing strip whose fill lies half under a
// translucent strip, at every level, in and outside long-term data: the fill must show through the glass.
void Device3DCases::ExpectTheFillUnderTheGlassAfter(int width, int height, uint32_t firstColor, int64_t firstPixels,
                                                    const std::function<void(Host::View&)>& first) {
    constexpr uint32_t kFill = 0xFFD0CDB0;
    constexpr uint32_t kGlass = 0x803070D0;
    // The fill covers columns 10 to 59 of rows 5 to 29, the glass columns 35 to 84 of the same rows.
    const ZT_Point glowingStrip[] = {{10, 5}, {60, 5}, {10, 30}, {60, 30}};
    const ZT_Point glassStrip[] = {{35, 5}, {85, 5}, {35, 30}, {85, 30}};
    constexpr int64_t kFillAlonePixels = 25 * 25;
    constexpr int kRow = 17;
    for (const Level level : kEveryLevel) {
        SCOPED_TRACE(NameOf(level));
        Host::View& view = Open(level, width, height);
        ZT_Rendition glowing = view.Pen(0xFF0A784F);
        glowing.set_material(ZT_Glow_Material({ZT_RGB32::from_argb(0xFFF5EC30), ZT_RGB32::from_argb(kFill), 2}));
        ZT_Rendition glass = view.Pen(kGlass);
        glass.set_transparency(true);
        for (const bool longTerm : {false, true}) {
            SCOPED_TRACE(longTerm ? "in long-term data" : "outside it");
            view.BeginPicture(kWindow);
            if (longTerm)
                view.BeginLongTermData();
            first(view);
            view.Draw(Record::Polytriangle<ZT_Space::k2D>, glowing, 4, glowingStrip);
            view.Draw(Record::Polytriangle<ZT_Space::k2D>, glass, 4, glassStrip);
            if (longTerm)
                view.EndLongTermData();
            const Picture picture = EndAndRead(view);
            if (firstPixels > 0) {
                EXPECT_EQ(std::ranges::count(picture.Pixels(), firstColor), firstPixels) << "the first primitive";
            }
            EXPECT_EQ(std::ranges::count(picture.Pixels(), kFill), kFillAlonePixels) << "the fill outside the glass";
            EXPECT_LE(ChannelDistance(picture.At(47, kRow), BlendOver(kGlass, kFill)), 2) << "the fill under the glass";
            EXPECT_LE(ChannelDistance(picture.At(72, kRow), BlendOver(kGlass, kWindow)), 2) << "the glass alone";
        }
    }
}

// A strip whose pen takes logical coordinates first (compared seeds 52 and 50).
TEST_P(Device3DCases, DrawOpaqueLongTermDataAfterALogicalPrimitiveUnderTranslucentData) {
    const ZT_DCI_Point logicalStrip[] = {{100, 10, 0}, {120, 10, 0}, {100, 25, 0}, {120, 25, 0}};
    ExpectTheFillUnderTheGlassAfter(128, 36, 0, 0, [&](Host::View& view) {
        ZT_Rendition logical = view.Pen(0xFF40C040);
        logical.set_integer_coordinates(true);
        view.Draw(Record::Polytriangle<ZT_Space::kDCI>, logical, 4, logicalStrip);
    });
}

// A strip under a camera of its own first: it must show as well. The 3D effects write no fragments into the lists,
// so its surface belongs in the window.
TEST_P(Device3DCases, DrawOpaqueLongTermDataAfterA3DPrimitiveUnderTranslucentData) {
    constexpr int kWidth = 128;
    constexpr int kHeight = 36;
    constexpr uint32_t kSolid = 0xFF2080E0;
    // Under a camera of one unit a pixel that puts world (x, y) on the centre of pixel (x, 35 - y), with corners
    // between pixel centres: columns 100 to 119 and rows 11 to 25, clear of the glass.
    const std::vector<ZT_Point> corners = {{99.5f, 9.5f, 0}, {119.5f, 9.5f, 0}, {99.5f, 24.5f, 0}, {119.5f, 24.5f, 0}};
    const ZT_Tristrip solidStrip(corners);
    ExpectTheFillUnderTheGlassAfter(kWidth, kHeight, kSolid, 20 * 15, [&](Host::View& view) {
        view.Draw(Record::Tristrip3D, CameraPen(view, kSolid, kWidth, kHeight), solidStrip);
    });
}

// A 3D surface drawn in long-term data lies over what the section drew before it and under what it draws after it, as
// it does outside long-term data. On Direct3D 11 the surfaces seen through a camera go into the window, and the
// section's resolve painted over them with what lay beneath in its own targets: the earlier fill showed through the
// surface, and later glass over the surface showed the window beneath it instead. A section may end with the surface.
// In Quib mode with the draw-order byte set the section's 2D primitives go through the 2D pipeline into the per-pixel
// lists at Fallback and Advanced, on Direct3D 12 as well, where the resolve painted over the surface in the same way;
// at Fallback on Direct3D 11 the section did not go on over the surface either. Outside long-term data, and at the
// levels without the lists, that pipeline puts a primitive after a camera's surfaces at the back of its ordered depths,
// behind them, so Quib mode is tried in long-term data at Fallback and Advanced alone.
TEST_P(Device3DCases, DrawA3DSurfaceInLongTermDataOverWhatCameBeforeAndUnderWhatCameAfter) {
    constexpr int kWidth = 128;
    constexpr int kHeight = 36;
    constexpr uint32_t kSolid = 0xFF2080E0;
    constexpr uint32_t kUnder = 0xFFD0CDB0;
    constexpr uint32_t kGlass = 0x803070D0;
    // Before the surface an opaque fill over columns 80 to 104 and glass over columns 88 to 104, both of rows 5 to
    // 29; the surface covers columns 100 to 119 of rows 11 to 25; after it glass over columns 110 to 124, rows 5 to 29.
    const ZT_Point fill[] = {{80, 5}, {105, 5}, {80, 30}, {105, 30}};
    const ZT_Point glassBefore[] = {{88, 5}, {105, 5}, {88, 30}, {105, 30}};
    const ZT_Point glassAfter[] = {{110, 5}, {125, 5}, {110, 30}, {125, 30}};
    const std::vector<ZT_Point> corners = {{99.5f, 9.5f, 0}, {119.5f, 9.5f, 0}, {99.5f, 24.5f, 0}, {119.5f, 24.5f, 0}};
    const ZT_Tristrip surface(corners);
    constexpr int kRow = 17;
    static constexpr bool kDrawOrder = true;
    for (const Level level : kEveryLevel) {
        const bool drawsIntoLists = level == Level::Fallback || level == Level::Advanced;
        for (const bool quibMode : {false, true}) {
            if (quibMode && !drawsIntoLists)
                continue;
            Host::View& view = Open(level, kWidth, kHeight);
            if (quibMode) {
                view.Device().set_option("Use Draw Order Z Address", static_cast<const void*>(&kDrawOrder));
                view.Get(Options::SetQuibMode)(true, &view.Device());
                view.Establish();
            }
            ZT_Rendition glass = view.Pen(kGlass);
            glass.set_transparency(true);
            const ZT_Rendition camera = CameraPen(view, kSolid, kWidth, kHeight);
            for (const bool longTerm : {false, true}) {
                if (quibMode && !longTerm)
                    continue;
                for (const bool endsWithTheSurface : {false, true}) {
                    SCOPED_TRACE(std::format("{}{}, {}{}", NameOf(level), quibMode ? " in Quib mode" : "",
                                             longTerm ? "in long-term data" : "outside it",
                                             endsWithTheSurface ? ", ending with the surface" : ""));
                    view.BeginPicture(kWindow);
                    if (longTerm)
                        view.BeginLongTermData();
                    view.Draw(Record::Polytriangle<ZT_Space::k2D>, view.Pen(kUnder), 4, fill);
                    view.Draw(Record::Polytriangle<ZT_Space::k2D>, glass, 4, glassBefore);
                    view.Draw(Record::Tristrip3D, camera, surface);
                    if (!endsWithTheSurface)
                        view.Draw(Record::Polytriangle<ZT_Space::k2D>, glass, 4, glassAfter);
                    if (longTerm)
                        view.EndLongTermData();
                    const Picture picture = EndAndRead(view);
                    // The surface is 20 columns of 15 rows; the later glass covers 10 of the columns.
                    EXPECT_EQ(std::ranges::count(picture.Pixels(), kSolid), (endsWithTheSurface ? 20 : 10) * 15)
                        << "the surface under no glass";
                    EXPECT_EQ(picture.At(84, kRow), kUnder) << "the fill alone";
                    EXPECT_LE(ChannelDistance(picture.At(94, kRow), BlendOver(kGlass, kUnder)), 2)
                        << "the glass over the fill";
                    EXPECT_EQ(picture.At(102, kRow), kSolid) << "the surface over the fill and the glass";
                    const uint32_t right = endsWithTheSurface ? kSolid : BlendOver(kGlass, kSolid);
                    EXPECT_LE(ChannelDistance(picture.At(115, kRow), right), 2) << "the right of the surface";
                    const uint32_t beyond = endsWithTheSurface ? kWindow : BlendOver(kGlass, kWindow);
                    EXPECT_LE(ChannelDistance(picture.At(122, kRow), beyond), 2) << "beyond the surface";
                }
            }
        }
    }
}

// A translucent strip that the retained mode keeps in long-term data, after a 3D surface, lies over the surface as a
// primitive of the 2D pipeline does. The surface goes into the window, the strip into the per-pixel lists, and the
// section did not take the window in before the strip: its end composited the strip over the section's background,
// and the surface beneath it was lost.
TEST_P(Device3DCases, DrawAKeptStripInLongTermDataOverA3DSurfaceBeforeIt) {
    constexpr int kWidth = 64;
    constexpr int kHeight = 36;
    constexpr uint32_t kSolid = 0xFF2080E0;
    constexpr uint32_t kGlass = 0x80D07030;
    constexpr int kRow = 17;
    Host::View& view = Open(Level::Advanced, kWidth, kHeight);
    RetainModeInterface* retained = nullptr;
    ASSERT_NO_FATAL_FAILURE(RetainIn(view, retained));
    // The surface covers columns 10 to 39 and rows 6 to 29, the kept strip columns 30 to 53 and rows 2 to 33.
    const std::vector<ZT_Point> corners = {{9.5f, 5.5f, 0}, {39.5f, 5.5f, 0}, {9.5f, 29.5f, 0}, {39.5f, 29.5f, 0}};
    const ZT_Tristrip surface(corners);
    const RMPoint glass[] = {{30, 2}, {30, 34}, {54, 2}, {54, 34}};
    ZT_Rendition pen = view.Pen(kGlass);
    pen.set_transparency(true);
    pen.set_integer_coordinates(true);

    view.BeginPicture(kWindow);
    view.BeginLongTermData();
    view.Draw(Record::Tristrip3D, CameraPen(view, kSolid, kWidth, kHeight), surface);
    const RMHandle handle = retained->AddTriangleStrip(pen, 4, glass, nullptr);
    view.EndLongTermData();
    const Picture picture = EndAndRead(view);
    EXPECT_TRUE(handle);
    retained->ReleaseHandle(handle);

    EXPECT_EQ(picture.At(20, kRow), kSolid) << "the surface alone";
    EXPECT_LE(ChannelDistance(picture.At(35, kRow), BlendOver(kGlass, kSolid)), 2) << "the strip over the surface";
    EXPECT_LE(ChannelDistance(picture.At(45, kRow), BlendOver(kGlass, kWindow)), 2) << "the strip alone";
}

// A region drawn at top level leaves the window's stencil holding it, and the stencil test on. In long-term data with
// per-pixel lists the next region goes into the section's mask instead, and that pass still tested the window's
// stencil: the mask, and all that it clips, shrank to where the two regions meet (compared seeds 17 and 43 on
// Direct3D 11). A strip clipped by the left half, then one in long-term data clipped by the lower half, each over the
// whole window, must each fill its own region.
TEST_P(Device3DCases, ClipLongTermDataByItsOwnRegionAfterAnotherRegionAtTopLevel) {
    constexpr int kWidth = 64;
    constexpr int kHeight = 48;
    constexpr uint32_t kFirst = 0xFF3060E0;
    constexpr uint32_t kSection = 0xFFE0A030;
    const ZT_Point whole[] = {{-5, -5}, {kWidth + 5, -5}, {-5, kHeight + 5}, {kWidth + 5, kHeight + 5}};
    // The left half keeps 32 columns, the lower half 24 rows. Window pixels have their centres on whole x and on half
    // y, so each edge lies at least a quarter pixel from the nearest centre, and no rasterising rule decides a pixel.
    const ZT_Contour_Set leftHalf({{{-0.75f, -1}, {31.75f, -1}, {31.75f, 49}, {-0.75f, 49}}});
    const ZT_Contour_Set lowerHalf({{{-0.75f, 0}, {63.75f, 0}, {63.75f, 24}, {-0.75f, 24}}});
    for (const Level level : kEveryLevel) {
        SCOPED_TRACE(NameOf(level));
        Host::View& view = Open(level, kWidth, kHeight);
        ZT_Rendition first = view.Pen(kFirst);
        first.set_complex_clip(leftHalf);
        ZT_Rendition inSection = view.Pen(kSection);
        inSection.set_complex_clip(lowerHalf);
        view.BeginPicture(kWindow);
        view.Draw(Record::Polytriangle<ZT_Space::kDC>, first, 4, whole);
        view.BeginLongTermData();
        view.Draw(Record::Polytriangle<ZT_Space::kDC>, inSection, 4, whole);
        view.EndLongTermData();
        const Picture picture = EndAndRead(view);
        EXPECT_EQ(std::ranges::count(picture.Pixels(), kSection), kWidth * kHeight / 2) << "the lower half";
        EXPECT_EQ(std::ranges::count(picture.Pixels(), kFirst), kWidth * kHeight / 4) << "the upper left quarter";
    }
}

// Long-term data at a backing scale: the section's box is the window's pixels, its edges included, and each covers
// as many device pixels each way as the scale says. Its edges were scaled as plain values, so that on Direct3D 11,
// whose per-pixel lists resolve only within the box, the last device row and column that the window's top row and
// right column cover were lost (compared seed 47, at scale 2).
TEST_P(Device3DCases, DrawLongTermDataOverTheWholeWindowAtABackingScale) {
    constexpr uint32_t kStrip = 0xFF3FF3D1;
    const ZT_Point beyond[] = {{-5, -5}, {80, -5}, {-5, 60}, {80, 60}};
    for (const Level level : {Level::Advanced, Level::Fallback}) {
        for (const float scale : {1.5f, 2.0f}) {
            SCOPED_TRACE(std::format("{} at scale {}", NameOf(level), scale));
            Host::View& view = Open(level, 64, 48);
            view.SetBackingScale(scale);
            view.BeginPicture(kWindow);
            view.BeginLongTermData();
            view.Draw(Record::Polytriangle<ZT_Space::kDC>, view.Pen(kStrip), 4, beyond);
            view.EndLongTermData();
            const Picture picture = EndAndRead(view);
            ASSERT_EQ(picture.Width(), int(64 * scale));
            ASSERT_EQ(picture.Height(), int(48 * scale));
            EXPECT_EQ(std::ranges::count(picture.Pixels(), kStrip), int64_t{picture.Width()} * picture.Height());
            EXPECT_EQ(picture.At(picture.Width() - 1, 0), kStrip) << "the top right corner";
        }
    }
}

// A strip's list ends at its complemented piece, and what the host hands after that is no part of it: a strip drawn on
// its own reads no further. A batch of consolidated strips copied the whole list and raised every entry by the points
// and pieces of the strips before it, so a value at the integer limit after the end overflowed (hostile seeds 1007 and
// 2459, on both APIs), and a smaller one left a list that named other strips' points.
TEST_P(Device3DCases, DrawStripsWhoseListsNamePointsAndFacesBeyondThemInAConsolidationAsOutsideIt) {
    constexpr int kWidth = 64;
    constexpr int kHeight = 48;
    Host::View& view = Open(Level::Advanced, kWidth, kHeight);
    ZT_Rendition pen = view.Pen(0xFFE0C040);
    pen.set_window_rectangle(view.Bounds());
    pen.set_view_rectangle(view.Bounds());
    pen.set_window_sub_rectangle(view.Bounds());
    // One unit a pixel, with world (x, y) on the centre of pixel (x, y).
    const double x = kWidth / 2.0 - 0.5;
    const double y = kHeight / 2.0 - 0.5;
    pen.set_camera(ZT_Camera(
        {.position = {x, y, 10}, .target = {x, y, 0}, .field_width = kWidth, .field_height = kHeight, .projection = 1},
        ZT_Precision::Single));

    constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
    constexpr int32_t kLeast = std::numeric_limits<int32_t>::min();
    // A strip of three points: point 0, then each point with the segment to it; the last point and the last segment
    // are complemented, and end the list. Some hold entries after the end, one is beyond its points and not drawn.
    const std::vector<std::vector<int32_t>> lists = {
        {0, 1, 0, ~2, ~1},       {0, 1, 0, ~2, ~1, kLeast, kMost},
        {0, 1, 0, ~2, ~1, 2, 1}, {0, 1, ~0, kLeast, kLeast},
        {0, 3, 0, ~2, ~1},       {0, 1, 0, ~2, ~1, ~2},
        {0, 1, 0, ~2, ~1},
    };
    std::vector<ZT_Linestrip> strips;
    for (size_t i = 0; i < lists.size(); ++i) {
        const auto row = static_cast<float>(4 + 6 * i);
        const std::vector<ZT_Point> points = {{4, row, 0}, {30, row + 3, 0}, {58, row, 0}};
        ZT_Linestrip& strip = strips.emplace_back(points);
        strip.Detach().set_connectivity(lists[i]);
    }

    Picture pictures[2];
    for (const bool consolidated : {false, true}) {
        view.BeginPicture(kWindow);
        if (consolidated)
            view.Get(Options::BeginConsolidation)(&view.Device());
        for (const ZT_Linestrip& strip : strips)
            view.Draw(Record::Linestrip3D, pen, strip);
        if (consolidated)
            view.Get(Options::EndConsolidation)(&view.Device());
        pictures[consolidated] = EndAndRead(view);
    }
    // At least the six strips that stay within their points, each about 54 pixels long but one of about 26.
    EXPECT_GE(InkedPixels(pictures[false]), 5 * 50 + 24);
    EXPECT_EQ(Host::CountDifferences(pictures[true], pictures[false]), 0);
}

// An image is drawn as a quad a pixel beyond its right and bottom edges and, with the draw order on, a row above its
// top. At the integer limit those corners overflowed (the campaign's twelve crashes on both APIs, seeds from 329 on).
// Such an image lies outside every target and draws nothing; an image inside the window still draws after them.
TEST_P(Device3DCases, ComeThroughCacheableImagesAtTheIntegerLimits) {
    constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
    constexpr int32_t kLeast = std::numeric_limits<int32_t>::min();
    ZT_Shared_Image image(2, 2, ZT_Raster_Format::RGB32);
    for (int row = 0; row < 2; ++row) {
        for (uint8_t& byte : image->writable_row(row))
            byte = 0xC0;
    }
    image->set_flag(ZT_Image_Flag::Cacheable, true);
    // The top row at the limit, the right column at it, and the bottom row one below the least.
    const ZT_DCI_Point hostile[] = {{10, kMost, 0}, {kMost - 1, 20, 0}, {kMost, 20, 0}, {10, kLeast + 1, 0}};
    for (const Level level : kEveryLevel) {
        SCOPED_TRACE(NameOf(level));
        Host::View& view = Open(level, 64, 48);
        ZT_Rendition pen = view.Pen(0xFFFFFFFF);
        view.BeginPicture(kWindow);
        for (const ZT_DCI_Point& position : hostile)
            view.Draw(Record::ImageDCI, pen, position, image);
        EXPECT_EQ(InkedPixels(EndAndRead(view)), 0);

        view.BeginPicture(kWindow);
        view.Draw(Record::ImageDCI, pen, {10, 20, 0}, image);
        EXPECT_EQ(InkedPixels(EndAndRead(view)), 4);
    }
}

// An image from the host's memory, three texels by two, drawn where the host's pixels are two device pixels wide: each
// texel must cover its own two by two device pixels, and nothing lie past the image. The mixed stream showed a column
// past such an image, black on Direct3D 11 and of other texels on Direct3D 12.
TEST_P(Device3DCases, DrawEachTexelOfAnImageFromMemoryOnItsOwnDevicePixelsAtEveryScale) {
    constexpr uint32_t kTexels[2][3] = {{0xFFE02020, 0xFF20E020, 0xFF2020E0}, {0xFFE0E020, 0xFF20E0E0, 0xFFE020E0}};
    constexpr int kLeft = 10;
    constexpr int kTop = 20;
    for (const float scale : {1.0f, 2.0f}) {
        for (const Level level : kEveryLevel) {
            SCOPED_TRACE(std::format("{} at a scale of {}", NameOf(level), scale));
            Host::View& view = Open(level, 40, 30);
            view.SetBackingScale(scale);
            view.BeginPicture(kWindow);
            view.Draw(Record::Image, view.Pen(0xFF000000), {kLeft, kTop}, {kLeft + 2, kTop - 1}, uint32_t{3 * 4},
                      &kTexels[0][0], nullptr);
            const Picture drawn = EndAndRead(view);
            const int device = static_cast<int>(scale);
            ASSERT_EQ(drawn.Width(), 40 * device);
            // The image's rows from its top down, in the picture's rows from its top: host row y is picture row
            // height - 1 - y.
            const int firstRow = (30 - 1 - kTop) * device;
            int wrong = 0;
            for (int y = 0; y < drawn.Height(); ++y) {
                for (int x = 0; x < drawn.Width(); ++x) {
                    const int texelX = x / device - kLeft;
                    const int texelY = (y - firstRow) / device;
                    const bool inImage = texelX >= 0 && texelX < 3 && y >= firstRow && texelY < 2;
                    const uint32_t expected = inImage ? kTexels[texelY][texelX] : kWindow;
                    if (drawn.At(x, y) != expected && wrong++ == 0)
                        ADD_FAILURE() << std::format("column {} of row {} is {:08X}, not {:08X}", x, y, drawn.At(x, y),
                                                     expected);
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

// The compared stream drew 2D records into the incremental layer and merged it: Direct3D 12 showed wide lines that
// Direct3D 11 did not. The merge took each pixel's depth from a second colour target that only the programs of render
// buffers wrote; a line's program has no output for it, which Direct3D 11 left at the far depth of its clear and the
// Vulkan path below Direct3D 12 filled with zeros, the nearest depth. It takes the layer's own depth now, which every
// program drawing there writes alike on both APIs: the merge gives back what a plain draw shows.
TEST_P(Device3DCases, MergeFromTheIncrementalLayerWhatAPlainDrawShows) {
    constexpr uint32_t kBuffer = 0xFF2080E0;
    // Three points of one colour at world (10, 10), (20, 10) and (30, 10), a pixel each under a camera of one unit a
    // pixel, and a wide line.
    auto* data = new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Points, 0, {10, 10, 0, 20, 10, 0, 30, 10, 0});
    data->set_color(ZT_RGB32::from_argb(kBuffer), true);
    data->set_shading(true);
    const ZT_RenderBuffer buffer(data);
    const ZT_Point line[] = {{4.5f, 30.5f, 0}, {60.5f, 30.5f, 0}};
    for (const Level level : kEveryLevel) {
        SCOPED_TRACE(NameOf(level));
        Host::View& view = Open(level, 64, 48);
        ZT_Device_Data* device = &view.Device();
        ZT_Rendition camera = view.Pen(kBuffer);
        camera.set_camera(ZT_Camera({.position = {31.5, 23.5, 10},
                                     .target = {31.5, 23.5, 0},
                                     .field_width = 64,
                                     .field_height = 48,
                                     .projection = 1},
                                    ZT_Precision::Double));
        ZT_Rendition pen = view.Pen(0xFFE04020);
        pen.set_line_weight(3);
        const auto draw = [&] {
            ASSERT_TRUE(view.Get(Options::DrawRenderBuffer)(device, camera, buffer));
            view.Draw(Record::Polyline<ZT_Space::kDC>, pen, 2, line);
        };

        view.BeginPicture(kWindow);
        draw();
        const Picture plain = EndAndRead(view);
        ASSERT_GT(InkedPixels(plain), 3);

        view.BeginPicture(kWindow);
        const float noBlend[4] = {};
        view.Get(Options::SetIncrementalOpacity)(device, 1.0f);
        view.Get(Options::SetIncrementalBlendColor)(device, noBlend);
        view.Get(Options::SetDrawingIncrementally)(device, true);
        draw();
        view.Get(Options::SetDrawingIncrementally)(device, false);
        EXPECT_EQ(InkedPixels(EndAndRead(view)), 0) << "the layer shows before it is merged";

        // At opacity 1 and a blend colour of no weight the merge gives back the layer's own colours.
        view.BeginPicture(kWindow);
        view.Get(Options::DrawIncrementalData)(device, view.Pen(kWindow));
        EXPECT_EQ(Host::CountDifferences(EndAndRead(view), plain), 0);
    }
}

// The compared stream drew incrementally at Fallback an arc, which the 2D pipeline draws onto the picture, and then
// a wide 3D line strip, which the host draws as strips of the engine path, into the layer: Direct3D 11 showed the
// whole strip on the picture (seed 71). There the 2D pipeline draws on the engine's device context, and its pass left
// the screen's targets bound under the engine's batches. The strip must stay in the layer until it is merged.
TEST_P(Device3DCases, KeepTheEnginePathInTheIncrementalLayerAfterA2DPipelinePass) {
    constexpr uint32_t kArc = 0xFFE04020;
    // Left of column 32 the strip, right of it the arc.
    constexpr int kStripRight = 30;
    const ZT_Point strip[] = {{4, 4, 0}, {kStripRight, 4, 0}, {4, 44, 0}, {kStripRight, 44, 0}};
    const ZT_RGB32 colors[] = {ZT_RGB32::from_argb(0xFFFF0000), ZT_RGB32::from_argb(0xFF00FF00),
                               ZT_RGB32::from_argb(0xFF0000FF), ZT_RGB32::from_argb(0xFFFFFF00)};
    const auto inkedLeftOfTheArc = [](const Picture& picture) {
        int64_t inked = 0;
        for (int y = 0; y < picture.Height(); ++y) {
            for (int x = 0; x <= kStripRight + 1; ++x)
                inked += picture.At(x, y) != kWindow ? 1 : 0;
        }
        return inked;
    };
    Host::View& view = Open(Level::Fallback, 64, 48);
    ZT_Device_Data* device = &view.Device();
    ZT_Rendition pen = view.Pen(kArc);
    pen.set_line_weight(3);

    // Drawn into the picture, the strip fills its 26 by 40 pixels; drawn incrementally, none of them before a merge.
    for (const bool incrementally : {false, true}) {
        SCOPED_TRACE(incrementally ? "drawn incrementally" : "drawn into the picture");
        view.BeginPicture(kWindow);
        view.Get(Options::SetDrawingIncrementally)(device, incrementally);
        view.Draw(Record::EllipticalArcDC, pen, ZT_Point{48, 24, 0}, ZT_Point{8, 8, 0}, 0.0, 3.0, 0.0, nullptr);
        view.Draw(Record::GouraudPolytriangle<ZT_Space::kDC>, pen, 4, strip, colors);
        view.Get(Options::SetDrawingIncrementally)(device, false);
        const Picture drawn = EndAndRead(view);
        EXPECT_GT(std::ranges::count(drawn.Pixels(), kArc), 0) << "the arc, on the picture";
        if (incrementally)
            EXPECT_EQ(inkedLeftOfTheArc(drawn), 0);
        else
            EXPECT_GE(inkedLeftOfTheArc(drawn), 25 * 39);
    }
}

// In long-term data on Direct3D 11 a draw by handle is drawn by an opaque pass of the 2D pipeline, which binds the
// screen's targets without the per-pixel lists; a translucent line drawn after it on the engine path (Fallback and
// Advanced) then wrote its fragments nowhere and was lost (compared seed 15). The line drawn by handle and both lines
// after it must show.
TEST_P(Device3DCases, DrawATranslucentLineAfterADrawByHandleInLongTermData) {
    for (const Level level : kEveryLevel) {
        SCOPED_TRACE(NameOf(level));
        Host::View& view = Open(level, 64, 48);
        RetainModeInterface* retained = nullptr;
        ASSERT_NO_FATAL_FAILURE(RetainIn(view, retained));
        ZT_Rendition opaque = view.Pen(0xFF3C47A5);
        opaque.set_integer_coordinates(true);
        const RMPoint kept[] = {{4, 10}, {60, 10}};
        ZT_Rendition translucent = view.Pen(0x16736787);
        translucent.set_transparency(true);
        const ZT_RGB32 colors[] = {ZT_RGB32::from_argb(0xC9C9B29C), ZT_RGB32::from_argb(0xC9C9B29C)};

        view.BeginPicture(kWindow);
        view.BeginLongTermData();
        const RMHandle handle = retained->AddPolyline(opaque, 2, kept);
        view.EndLongTermData();
        view.BeginLongTermData();
        // Basic refuses the add, and the host would have drawn the line itself.
        const bool byHandle = handle && retained->DrawHandle(handle, opaque);
        for (const float row : {20.0f, 30.0f}) {
            const ZT_Point line[] = {{4, row, 0}, {60, row, 0}};
            view.Draw(Record::ColorizedPolyline<ZT_Space::kDC>, translucent, 2, line, colors, true);
        }
        view.EndLongTermData();
        const Picture picture = EndAndRead(view);

        // A thin line from column 4 to column 60 covers its 57 pixels, but for the end one that a rasteriser may leave.
        const auto inkedInRow = [&](int y) {
            int count = 0;
            for (int x = 0; x < picture.Width(); ++x)
                count += picture.At(x, y) != kWindow ? 1 : 0;
            return count;
        };
        int rows = 0;
        for (int y = 0; y < picture.Height(); ++y)
            rows += inkedInRow(y) >= 56 ? 1 : 0;
        EXPECT_EQ(rows, byHandle ? 3 : 2);
    }
}

// The hostile stream handed the 3D device empty handles: within a consolidation bracket an empty triangle strip was
// read as a strip (the campaign's crashes on both APIs, seeds from 50004 on, alone and beside 2D views). An empty
// handle is geometry of no points, and draws nothing wherever it comes; what is drawn around it stays as it is.
TEST_P(Device3DCases, DrawNothingOfEmptyGeometryHandlesInAConsolidationOrOutsideIt) {
    constexpr uint32_t kFirst = 0xFF2080E0;
    constexpr uint32_t kSecond = 0xFFE04020;
    // Two rectangles whose corners lie between pixel centres, under a camera of one unit a pixel that puts world
    // (x, y) on the centre of pixel (x, 47 - y): columns 8 to 55 and rows 8 to 39, then the same columns and rows 2
    // to 5.
    const auto rectangle = [](float bottom, float top) {
        const std::vector<ZT_Point> corners = {{7.5f, bottom, 0}, {55.5f, bottom, 0}, {7.5f, top, 0}, {55.5f, top, 0}};
        return ZT_Tristrip(corners);
    };
    const ZT_Tristrip first = rectangle(7.5f, 39.5f);
    const ZT_Tristrip second = rectangle(41.5f, 45.5f);
    constexpr int64_t kInked = 48 * 32 + 48 * 4;
    for (const Level level : kEveryLevel) {
        Host::View& view = Open(level, 64, 48);
        ZT_Device_Data* device = &view.Device();
        const auto pen = [&](uint32_t color) {
            ZT_Rendition camera = view.Pen(color);
            camera.set_camera(ZT_Camera({.position = {31.5, 23.5, 10},
                                         .target = {31.5, 23.5, 0},
                                         .field_width = 64,
                                         .field_height = 48,
                                         .projection = 1},
                                        ZT_Precision::Double));
            return camera;
        };
        ZT_Rendition edges = pen(kSecond);
        edges.set_face_flags(ZT_Face_Flag::Edges);
        for (const bool consolidated : {false, true}) {
            SCOPED_TRACE(std::format("{}{}", NameOf(level), consolidated ? ", consolidated" : ""));
            Picture pictures[2];
            for (const bool empties : {false, true}) {
                view.BeginPicture(kWindow);
                if (consolidated)
                    view.Get(Options::BeginConsolidation)(device);
                view.Draw(Record::Tristrip3D, pen(kFirst), first);
                if (empties) {
                    view.Draw(Record::Tristrip3D, pen(kSecond), ZT_Tristrip());
                    view.Draw(Record::Tristrip3D, edges, ZT_Tristrip());
                    view.Draw(Record::Linestrip3D, pen(kSecond), ZT_Linestrip());
                    view.Draw(Record::Shell3D, pen(kSecond), ZT_Shell());
                    view.Draw(Record::Polyline3D, pen(kSecond), ZT_Polyline());
                    view.Draw(Record::Polytriangle3D, pen(kSecond), ZT_Polytriangle());
                    EXPECT_FALSE(view.Get(Options::DrawRenderBuffer)(device, pen(kSecond), ZT_RenderBuffer()));
                }
                view.Draw(Record::Tristrip3D, pen(kSecond), second);
                if (consolidated)
                    view.Get(Options::EndConsolidation)(device);
                pictures[empties] = EndAndRead(view);
            }
            EXPECT_EQ(InkedPixels(pictures[false]), kInked);
            EXPECT_EQ(Host::CountDifferences(pictures[true], pictures[false]), 0);
        }
    }
}

// In long-term data on Direct3D 11 the engine path writes opaque fragments straight into the section's targets, and
// outside draw order it tests no depth there, so the order in which its batches are drawn is the picture's. Batches
// were not drawn in the host's order within a section: a glyph's dots and a line came out over the strip drawn after
// them (compared seed 77, at Fallback). A later opaque primitive covers an earlier one of another batch, and an
// earlier one stays beneath it, at every level, in long-term data and outside it.
TEST_P(Device3DCases, DrawAnOpaquePrimitiveOverAnEarlierOneOfAnotherBatchInLongTermData) {
    constexpr uint32_t kInk = 0xFF251A71;
    constexpr uint32_t kFill = 0xFF607756;
    enum class Primitive : uint8_t { Glyph, Line, Strip };
    struct Case {
        const char* name;
        Primitive first;
        Primitive second;
        int64_t inked;  ///< Pixels of the ink that the picture shows.
    };
    // The glyph covers columns 4 to 11 of four rows; the line runs along one row, under the strip over the window.
    const Case cases[] = {{"a glyph under a strip", Primitive::Glyph, Primitive::Strip, 0},
                          {"a line under a strip", Primitive::Line, Primitive::Strip, 0},
                          {"a glyph over a strip", Primitive::Strip, Primitive::Glyph, 8 * 4}};
    for (const Level level : kEveryLevel) {
        Host::View& view = Open(level, 32, 32);
        const auto draw = [&](Primitive primitive) {
            const ZT_Rendition ink = view.Pen(kInk);
            switch (primitive) {
                case Primitive::Glyph: {
                    const ZT_RGB32 color = ZT_RGB32::from_argb(kInk);
                    const std::vector<uint8_t> coverage(8 * 4, 255);
                    view.Get(Options::BlitGlyph)(view.Device(), ink, ZT_Int_XY{4, 20}, &color, 8, 4, 8,
                                                 coverage.data());
                    break;
                }
                case Primitive::Line: {
                    const ZT_DCI_Point line[] = {{2, 10, 0}, {29, 10, 0}};
                    view.Draw(Record::Polyline<ZT_Space::kDCI>, ink, 2, line);
                    break;
                }
                case Primitive::Strip: {
                    const ZT_DCI_Point strip[] = {{0, 0, 0}, {31, 0, 0}, {0, 31, 0}, {31, 31, 0}};
                    view.Draw(Record::Polytriangle<ZT_Space::kDCI>, view.Pen(kFill), 4, strip);
                    break;
                }
            }
        };
        for (const Case& drawn : cases) {
            for (const bool longTerm : {false, true}) {
                SCOPED_TRACE(std::format("{}, {}{}", drawn.name, NameOf(level), longTerm ? ", in long-term data" : ""));
                view.BeginPicture(kWindow);
                if (longTerm)
                    view.BeginLongTermData();
                draw(drawn.first);
                draw(drawn.second);
                if (longTerm)
                    view.EndLongTermData();
                const Picture picture = EndAndRead(view);
                EXPECT_EQ(std::ranges::count(picture.Pixels(), kInk), drawn.inked);
                EXPECT_GT(std::ranges::count(picture.Pixels(), kFill), 0);
            }
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
