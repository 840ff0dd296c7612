// The clip of retained content: a primitive queued by an add or a draw by handle is drawn under the clip of that call,
// though the buckets are drawn only when the driver flushes, after whatever immediate primitives came in between.
#include <algorithm>
#include <optional>
#include <string>

#include "retained_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

/// A clip rectangle, a clip region, both or neither, in the host's window coordinates.
struct Clip {
    const char* name;
    std::optional<ZT_Int_Rectangle> rectangle;
    /// The pixels of a region drawn as one box.
    std::optional<ZT_Int_Rectangle> region;

    ZT_Rendition On(ZT_Rendition pen) const {
        if (rectangle)
            pen.set_clip_rectangle(*rectangle);
        if (region) {
            const float left = region->left - 0.5f, right = region->right + 0.5f;
            const float bottom = region->bottom - 0.5f, top = region->top + 0.5f;
            pen.set_complex_clip(ZT_Contour_Set({{{left, bottom}, {right, bottom}, {right, top}, {left, top}}}));
        }
        return pen;
    }

    /// What of `box` this clip lets through.
    ZT_Int_Rectangle Cut(ZT_Int_Rectangle box) const {
        for (const auto& limit : {rectangle, region}) {
            if (!limit)
                continue;
            box = {std::max(box.left, limit->left), std::min(box.right, limit->right),
                   std::max(box.bottom, limit->bottom), std::min(box.top, limit->top)};
        }
        return box;
    }
};

/// The retained content stays left of column 40, and the immediate content right of it, so that neither covers the
/// other and each shows only its own clip.
constexpr ZT_Int_Rectangle kLeftPart{0, 39, 0, 47};
constexpr ZT_Int_Rectangle kRightPart{40, 63, 0, 47};

const Clip kRetainedClips[] = {
    {"a rectangle", ZT_Int_Rectangle{0, 31, 0, 47}, std::nullopt},
    {"a region", std::nullopt, ZT_Int_Rectangle{8, 35, 8, 39}},
    {"a region within a rectangle", ZT_Int_Rectangle{0, 23, 0, 47}, ZT_Int_Rectangle{8, 35, 8, 39}},
};
const Clip kImmediateClips[] = {
    {"no clip", std::nullopt, std::nullopt},
    {"a rectangle", ZT_Int_Rectangle{48, 63, 0, 47}, std::nullopt},
    {"a region", std::nullopt, ZT_Int_Rectangle{44, 59, 4, 19}},
    {"a region within a rectangle", ZT_Int_Rectangle{50, 63, 10, 47}, ZT_Int_Rectangle{44, 59, 4, 19}},
};

/// A green strip over the left part of the window, and beyond the window's other edges, in logical coordinates.
constexpr RMPoint kCover[] = {{-1000, -1000}, {-1000, 6000}, {4000, -1000}, {4000, 6000}};

class RetainedClips : public RetainedTest {
protected:
    RMHandle AddCover(const Clip& clip) {
        return Retained().AddTriangleStrip(clip.On(LogicalPen(kGreen)), 4, kCover, nullptr);
    }

    /// A red box over the right part of the window, drawn at once.
    void DrawRightPart(const Clip& clip) {
        View& view = CurrentView();
        const ZT_Point strip[] = {{39.5f, -0.5f}, {63.5f, -0.5f}, {39.5f, 47.5f}, {63.5f, 47.5f}};
        view.Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, clip.On(view.Pen(kRed)), 4, strip);
    }

    static Picture Expected(const Clip& retained, std::optional<Clip> immediate = std::nullopt) {
        Picture picture(64, 48, kWindowColor);
        Fill(picture, retained.Cut(kLeftPart), kGreen);
        if (immediate)
            Fill(picture, immediate->Cut(kRightPart), kRed);
        return picture;
    }
};
INSTANTIATE_ON_EVERY_API(RetainedClips);

TEST_P(RetainedClips, KeepTheClipTheyWereQueuedUnderWhateverIsDrawnAfterThem) {
    ForEachConfiguration([&](const Configuration&) {
        for (const Clip& retained : kRetainedClips) {
            for (const Clip& immediate : kImmediateClips) {
                SCOPED_TRACE(std::string("retained under ") + retained.name + ", then an immediate box under " +
                             immediate.name);
                RMHandle handle;
                const Picture added = RetainedPicture(kAddWindow, [&](RetainModeInterface&) {
                    handle = AddCover(retained);
                    DrawRightPart(immediate);
                });
                EXPECT_TRUE(SamePicture(added, Expected(retained, immediate), 2)) << "the frame of the add";

                const Picture drawn = RetainedPicture(kAddWindow, [&](RetainModeInterface& retainedMode) {
                    EXPECT_TRUE(retainedMode.DrawHandle(handle, retained.On(LogicalPen(kGreen))));
                    DrawRightPart(immediate);
                });
                EXPECT_TRUE(SamePicture(drawn, Expected(retained, immediate), 2)) << "a draw by handle";
                Retained().ReleaseHandle(handle);
            }
        }
    });
}

TEST_P(RetainedClips, TakeTheClipOfEachDrawByHandle) {
    const Clip unclipped{"no clip", std::nullopt, std::nullopt};
    ForEachConfiguration([&](const Configuration&) {
        RMHandle handle;
        const Picture added =
            RetainedPicture(kAddWindow, [&](RetainModeInterface&) { handle = AddCover(kRetainedClips[0]); });
        ASSERT_TRUE(handle);
        EXPECT_TRUE(SamePicture(added, Expected(kRetainedClips[0]), 2));
        for (const Clip& clip : {kRetainedClips[1], kRetainedClips[2], unclipped, kRetainedClips[0]}) {
            SCOPED_TRACE(clip.name);
            const Picture drawn = RetainedPicture(kAddWindow, [&](RetainModeInterface& retained) {
                EXPECT_TRUE(retained.DrawHandle(handle, clip.On(LogicalPen(kGreen))));
            });
            EXPECT_TRUE(SamePicture(drawn, Expected(clip), 2));
        }

        // Twice in one frame, each time under another clip: each draw shows its own.
        const Picture twice = RetainedPicture(kAddWindow, [&](RetainModeInterface& retained) {
            EXPECT_TRUE(retained.DrawHandle(handle, kRetainedClips[0].On(LogicalPen(kGreen))));
            DrawRightPart(kImmediateClips[1]);
            EXPECT_TRUE(retained.DrawHandle(handle, kRetainedClips[1].On(LogicalPen(kGreen))));
        });
        Picture expected = Expected(kRetainedClips[0], kImmediateClips[1]);
        Fill(expected, kRetainedClips[1].Cut(kLeftPart), kGreen);
        EXPECT_TRUE(SamePicture(twice, expected, 2));
    });
}

// A strip that the view maps far beyond the window is drawn at once rather than from its bucket, and keeps to the same
// rule: the clip of each draw by handle, not that of its add.
TEST_P(RetainedClips, AStripTheViewMapsFarOutTakesTheClipOfEachDrawByHandleToo) {
    const Clip unclipped{"no clip", std::nullopt, std::nullopt};
    const auto cover = [](int32_t reach) {
        return std::vector<RMPoint>{{-reach, -reach}, {-reach, reach}, {39, -reach}, {39, reach}};
    };
    ForEachConfiguration([&](const Configuration&) {
        const auto pictures = [&](int32_t reach) {
            const std::vector<RMPoint> points = cover(reach);
            RMHandle handle;
            std::vector<Picture> drawn;
            drawn.push_back(RetainedPicture(kWindow, [&](RetainModeInterface& retained) {
                handle = retained.AddTriangleStrip(kRetainedClips[0].On(LogicalPen(kGreen)), 4, points.data(), nullptr);
                EXPECT_TRUE(handle);
            }));
            for (const Clip& clip : {kRetainedClips[1], kRetainedClips[2], unclipped}) {
                drawn.push_back(RetainedPicture(kWindow, [&](RetainModeInterface& retained) {
                    EXPECT_TRUE(retained.DrawHandle(handle, clip.On(LogicalPen(kGreen))));
                }));
            }
            Retained().ReleaseHandle(handle);
            return drawn;
        };
        const std::vector<Picture> nearby = pictures(100);
        const std::vector<Picture> farOut = pictures(1 << 30);
        const char* const names[] = {"added under a rectangle", "drawn under a region",
                                     "under a region within a rectangle", "unclipped"};
        for (size_t i = 0; i < nearby.size(); ++i)
            EXPECT_TRUE(SamePicture(farOut[i], nearby[i])) << names[i];
        EXPECT_FALSE(SamePicture(nearby[1], nearby[3])) << "the clips show";
    });
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
