// "Full-Screen AntiAliasing" on every API: with four samples a pixel, a fill's slanted edges cover each pixel by the
// share of its samples that lie inside, on the engine path and through the 2D pipeline alike.
#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "actions_3d_fixture.h"
#include "scenes/scenes.h"
#include "scenes/sheet.h"

namespace Brivant::Graphics::Testing {
namespace {

class FourSamples3D : public Actions3DTest {};
INSTANTIATE_ON_EVERY_SETUP(FourSamples3D);

/// A sample's place in its pixel, in sixteenths of a pixel from the centre, x to the right and y down the target's
/// rows: the standard pattern of four samples, which both APIs give a target that asks for no other.
struct SampleOffset {
    int x, y;
};
constexpr std::array<SampleOffset, 4> kFourSamples = {{{-2, -6}, {6, -2}, {-6, 2}, {2, 6}}};
constexpr std::array<SampleOffset, 1> kOneSample = {{{0, 0}}};

struct Corner {
    double x, y;
};

/// Nearer than this to an edge, in pixels, a sample may fall on either side: the rasterisers snap corners to a
/// 256th of a pixel, and the engine path's projection rounds in single precision.
constexpr double kUndecided = 1.0 / 64;

/// How many of `samples` around (x, y) lie inside the triangle; none when one lies so near an edge that rounding
/// would decide it.
template <size_t N>
std::optional<int> SamplesInside(const std::array<Corner, 3>& triangle, const std::array<SampleOffset, N>& samples,
                                 double x, double y) {
    int inside = 0;
    for (const SampleOffset& offset : samples) {
        // The host's rows go up, the target's down.
        const double sx = x + offset.x / 16.0;
        const double sy = y - offset.y / 16.0;
        int positive = 0;
        for (size_t i = 0; i < 3; ++i) {
            const Corner& a = triangle[i];
            const Corner& b = triangle[(i + 1) % 3];
            // Signed distance from the edge, in pixels.
            const double side =
                ((b.x - a.x) * (sy - a.y) - (b.y - a.y) * (sx - a.x)) / std::hypot(b.x - a.x, b.y - a.y);
            if (std::abs(side) < kUndecided)
                return std::nullopt;
            positive += side > 0;
        }
        inside += positive == 0 || positive == 3;
    }
    return inside;
}

// A red triangle with three slanted edges over the window colour, at one sample and at four: each pixel is the share
// of its samples inside the triangle, where a pixel's centre is (x + centre, y + centre) in the host's device
// coordinates on its path. At four samples the edges' pixels take the steps between, so a device that kept one
// sample fails as surely as one that blended wrongly.
TEST_P(FourSamples3D, ASlantedFillCoversEachPixelByTheShareOfItsSamplesInsideOnEveryPath) {
    struct Way {
        Level level;
        bool quibMode;
        double centre;
    };
    const Way ways[] = {{Level::Fallback, false, 0.5},
                        {Level::Advanced, false, 0.5},
                        {Level::Basic, true, 0},
                        {Level::Advanced, true, 0}};
    const ZT_Point corners[] = {{8.3f, 6.1f}, {55.7f, 14.9f}, {20.2f, 40.6f}};
    const std::array<Corner, 3> triangle = {
        {{corners[0].x, corners[0].y}, {corners[1].x, corners[1].y}, {corners[2].x, corners[2].y}}};

    for (const bool four : {false, true}) {
        fourSamples = four;
        for (const Way way : ways) {
            SCOPED_TRACE(std::string(NameOf(way.level)) + (way.quibMode ? ", 2D pipeline" : ", engine path") +
                         (four ? ", four samples" : ", one sample"));
            View3D& view = OpenAt(way.level, way.quibMode);
            EXPECT_TRUE(view.Option("Card Supports AntiAliasing").as_bool());
            const Picture picture = Drawn(view, ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kRed), 3, corners);
            EXPECT_EQ(Entries().empty(), way.quibMode);

            int checked = 0;
            int between = 0;
            int wrong = 0;
            for (int y = 0; y < picture.Height(); ++y) {
                for (int x = 0; x < picture.Width(); ++x) {
                    const double cx = x + way.centre;
                    const double cy = y + way.centre;
                    const std::optional<int> inside = four ? SamplesInside(triangle, kFourSamples, cx, cy)
                                                           : SamplesInside(triangle, kOneSample, cx, cy);
                    if (!inside)
                        continue;
                    const double share = four ? *inside / 4.0 : *inside;
                    ++checked;
                    between += share > 0 && share < 1;
                    const uint32_t expected = MixedBy(kRed, kWindowColor, share);
                    if (ChannelDistance(picture.AtDevice(x, y), expected) > 2 && ++wrong <= 4)
                        ADD_FAILURE() << "(" << x << ", " << y << ") " << std::hex << picture.AtDevice(x, y)
                                      << " where " << *inside << " samples lie inside: " << expected;
                }
            }
            EXPECT_EQ(wrong, 0) << "of " << checked << " pixels";
            EXPECT_GT(checked, picture.Width() * picture.Height() * 9 / 10);
            if (four) {
                EXPECT_GT(between, 60) << "pixels partly covered";
            }
            Close(view);
        }
    }
}

// In a long-term section with the per-pixel lists (Advanced, outside Quib mode: the engine path), a red strip and a
// half-opaque blue strip over part of it. Their corners are whole, so on the engine path, where a pixel's centre is a
// half, they cover whole pixels at four samples as at one: 600 pixels of red, 200 of them under the blue.
TEST_P(FourSamples3D, AnEnginePathSectionOfThePerPixelListsDrawsAsAtOneSample) {
    fourSamples = true;
    View3D& view = OpenAt(Level::Advanced, /*quibMode=*/false);
    view.Begin();
    view.InLongTermDataIf(true, [&] {
        const ZT_DCI_Point red[] = {{10, 10}, {10, 30}, {40, 10}, {40, 30}};
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDCI>, Pen(view, kRed), 4, red);
        const ZT_DCI_Point blue[] = {{30, 5}, {30, 35}, {50, 5}, {50, 35}};
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDCI>, Pen(view, 0x800000FF), 4, blue);
    });
    view.EndAndShow();
    EXPECT_FALSE(Entries().empty()) << "the engine path was not taken";

    const Picture picture = view.Read();
    const uint32_t overRed = MixedBy(0xFF0000FF, kRed, 128 / 255.0);
    const uint32_t overWindow = MixedBy(0xFF0000FF, kWindowColor, 128 / 255.0);
    int wrong = 0;
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            const bool inRed = x >= 10 && x < 40 && y >= 10 && y < 30;
            const bool inBlue = x >= 30 && x < 50 && y >= 5 && y < 35;
            const uint32_t expected = inBlue ? (inRed ? overRed : overWindow) : inRed ? kRed : kWindowColor;
            if (ChannelDistance(picture.AtDevice(x, y), expected) > 2 && ++wrong <= 4)
                ADD_FAILURE() << "(" << x << ", " << y << ") " << std::hex << picture.AtDevice(x, y) << " where "
                              << expected;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// The retained scene at Advanced keeps all but its dashed green line on the GPU; the line, drawn at once in the
// scene's long-term section after the 2D pipeline's passes, is there at four samples as at one, and so is a mark
// drawn into the window before the half-opaque box over it, which the section takes in by a copy of that part.
TEST_P(FourSamples3D, TheRetainedScenesLineDrawnAtOnceIsThereAtFourSamplesAsAtOne) {
    const Demo::Scene& scene = *Demo::FindScene("retained");
    Host::View view(Module(), {.width = Demo::kSceneWidth,
                               .height = Demo::kSceneHeight,
                               .level = Level::Advanced,
                               .virtualDevice = GetParam().IsDirect3D12() ? L"Dx12" : L"Dx11",
                               .device3D = true});
    scene.prepare(view);
    int green[2] = {};
    for (const bool four : {false, true}) {
        view.Device().set_option("Full-Screen AntiAliasing", four);
        view.Establish();
        Demo::BeginAndDraw(scene, view);
        const Picture shown = view.ReadPicture();
        view.EndPicture();
        for (int y = 0; y < shown.Height(); ++y)
            for (int x = 0; x < shown.Width(); ++x)
                green[four] += ChannelDistance(shown.At(x, y), Demo::kGreen) <= 16;
        // The mark at (4900, 1000) lies half under the box, which blends its blue over it at 90 of 255.
        EXPECT_LE(ChannelDistance(shown.At(490, 597), MixedBy(Demo::kBlue, Demo::kInk, 90 / 255.0)), 2)
            << std::hex << shown.At(490, 597) << (four ? " at four samples" : " at one sample");
    }
    EXPECT_GT(green[0], 1000);
    EXPECT_GT(green[1], green[0] / 2) << "of " << green[0] << " at one sample";
}

// A region kept while a section is open is taken from the window as the section is composited, and the next section
// brings it back into the window: at four samples as at one.
TEST_P(FourSamples3D, ARegionKeptInASectionComesBackInTheNextSection) {
    const ZT_Point strip[] = {{-0.5f, -0.5f}, {31.5f, -0.5f}, {-0.5f, 7.5f}, {31.5f, 7.5f}};
    for (const bool four : {false, true}) {
        SCOPED_TRACE(four ? "four samples" : "one sample");
        fourSamples = four;
        View3D& view = OpenAt(Level::Advanced);
        TurnOnLists(view);
        view.Begin();
        view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
        view->draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, Pen(view, kRed), 4, strip);
        view.Get(Options::CopyQuibBackBufferImage)(&view.Device(), ZT_Int_XY{8, 0}, ZT_Int_XY{23, 7});
        view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
        view.EndAndShow();
        const Picture first = view.Read();
        EXPECT_EQ(first.AtDevice(16, 4), kRed);

        view.Begin();
        view.Get(Options::BeginDrawQuibLongTermData)(&view.Device(), view.Bounds());
        view.Get(Options::EndDrawQuibLongTermData)(&view.Device());
        view.EndAndShow();
        const Picture next = view.Read();
        KeepPicture(next.Enlarged(4), std::string("kept_next_section_") + (four ? "four" : "one"));
        int wrong = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 8; x < 24; ++x)
                wrong += next.AtDevice(x, y) != kRed;
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(next.AtDevice(2, 4), kWindowColor);
        Close(view);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
