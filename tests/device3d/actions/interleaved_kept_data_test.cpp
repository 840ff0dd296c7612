// Two views whose pictures the host nests, each with a long-term section open, of either device. Every screen's
// section draws into one set of per-pixel lists and targets, so the inner section must not take what the outer one
// drew before it, nor leave its own drawing to the outer one's end. With the retained mode, under a budget that holds
// two dot buckets and a half, the inner view's add looks for room among the outer view's buckets while the outer
// picture still has their dots queued.
#include <format>
#include <functional>
#include <memory>

#include "actions_3d_fixture.h"
#include "support/colors.h"

namespace Brivant::Graphics::Testing {
namespace {

class NestedSections : public Actions3DTest {
protected:
    NestedSections() {
        // Each dot bucket sets aside 65,536 dots of 12 bytes, 0.75 MiB.
        SetEnvironment(L"MAXRMDEVICEMEMORY", L"2");
        SetEnvironment(L"MAXRMPOINTVERTEXCOUNT", L"65536");
    }

    /// Runs `nest` for each level, and each pair of an outer and an inner view of either device (the 2D device at
    /// Advanced alone, since it has no Fallback), with the retained mode on in both.
    void ForEachPair(
        const std::function<void(Host::View& outer, bool outer3D, Host::View& inner, bool inner3D)>& nest) {
        for (const Level level : {Level::Advanced, Level::Fallback}) {
            for (const auto& [outer3D, inner3D] :
                 {std::pair{false, false}, {true, true}, {false, true}, {true, false}}) {
                if (level == Level::Fallback && !(outer3D && inner3D))
                    continue;
                SCOPED_TRACE(std::format("{}, {} view within a {} view", NameOf(level), inner3D ? "3D" : "2D",
                                         outer3D ? "3D" : "2D"));
                const std::unique_ptr<Host::View> outer =
                    OpenGatedView(Module(), GetParam(), level, outer3D, 64, 48, 1);
                const std::unique_ptr<Host::View> inner =
                    OpenGatedView(Module(), GetParam(), level, inner3D, 64, 48, 1);
                outer->Get(Options::Enable2DRetainMode)(true);
                nest(*outer, outer3D, *inner, inner3D);
            }
        }
    }
};
INSTANTIATE_ON_EVERY_SETUP(NestedSections);

constexpr uint32_t kHalfRed = 0x80FF0000;

/// Opens a picture of `view` and a long-term section in it, whose kept points take ten logical units to a pixel.
RetainModeInterface& BeginSection(Host::View& view) {
    view.BeginPicture(kWhite);
    view.BeginLongTermData();
    RetainModeInterface& retained = view.Get(Options::RetainMode);
    EXPECT_TRUE(retained.UpdateLogicalCoordinates({0, 630, 0, 470}, {0, 63, 0, 47}));
    return retained;
}

/// Ends the section and the picture of `view`, and answers the picture.
Picture EndSection(Host::View& view, bool device3D) {
    view.EndLongTermData();
    return EndPictureOnEither(view, device3D);
}

ZT_Rendition PenOf(Host::View& view, uint32_t color) {
    ZT_Rendition pen = view.Pen(color);
    pen.set_transparency(color >> 24 != 0xFF);
    return pen;
}

/// Draws at once a square of `color` over the pixels (x - 1, y - 1) to (x + 1, y + 1), rows upward.
void DrawSquare(Host::View& view, uint32_t color, int x, int y) {
    const auto at = [](int value) { return static_cast<float>(value); };
    const ZT_Point square[] = {
        {at(x - 1), at(y - 1), 0}, {at(x + 2), at(y - 1), 0}, {at(x - 1), at(y + 2), 0}, {at(x + 2), at(y + 2), 0}};
    view.Draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, PenOf(view, color), 4, square);
}

/// Keeps a dot of `color` on the pixel (x, y), rows upward.
RMHandle KeepDot(Host::View& view, RetainModeInterface& retained, uint32_t color, int32_t x, int32_t y) {
    ZT_Rendition pen = PenOf(view, color);
    pen.set_integer_coordinates(true);
    const RMPoint dot[] = {{10 * x + 5, 10 * y + 5}};
    return retained.AddDots(pen, 1, dot);
}

/// The outer picture shows what its view drew before and after the inner picture and nothing of the inner one's,
/// which shows only its own.
void ExpectEachOwnDrawing(const Picture& outer, const Picture& inner) {
    EXPECT_EQ(outer.AtDevice(10, 10), kRed);
    EXPECT_LE(ChannelDistance(outer.AtDevice(20, 10), BlendOver(kHalfRed, kWhite)), 2);
    EXPECT_EQ(outer.AtDevice(40, 20), kGreen);
    EXPECT_EQ(outer.AtDevice(30, 30), kWhite) << KeepPicture(outer.Enlarged(4), "outer");
    EXPECT_EQ(inner.AtDevice(30, 30), kBlue);
    EXPECT_EQ(inner.AtDevice(10, 10), kWhite);
    EXPECT_EQ(inner.AtDevice(20, 10), kWhite);
    EXPECT_EQ(inner.AtDevice(40, 20), kWhite) << KeepPicture(inner.Enlarged(4), "inner");
}

TEST_P(NestedSections, EachViewShowsWhatItsOwnSectionDrewBeforeWithinAndAfterTheOther) {
    ForEachPair([](Host::View& outer, bool outer3D, Host::View& inner, bool inner3D) {
        BeginSection(outer);
        DrawSquare(outer, kRed, 10, 10);
        DrawSquare(outer, kHalfRed, 20, 10);
        BeginSection(inner);
        DrawSquare(inner, kBlue, 30, 30);
        const Picture innerPicture = EndSection(inner, inner3D);
        DrawSquare(outer, kGreen, 40, 20);
        ExpectEachOwnDrawing(EndSection(outer, outer3D), innerPicture);
    });
}

// Cleared to make room for the inner view's bucket, the outer view's buckets would take with them the dots that its
// picture has queued and not yet drawn. Where the inner add is refused for it, the host draws that dot at once.
TEST_P(NestedSections, KeptDotsThatAnOpenPictureQueuedAreDrawnThoughAnotherViewsAddWantsTheirRoom) {
    ForEachPair([](Host::View& outer, bool outer3D, Host::View& inner, bool inner3D) {
        RetainModeInterface& outerKept = BeginSection(outer);
        // An opaque and a translucent dot: two buckets, 1.5 MiB of the 2.
        EXPECT_TRUE(KeepDot(outer, outerKept, kRed, 10, 10));
        EXPECT_TRUE(KeepDot(outer, outerKept, kHalfRed, 20, 10));
        RetainModeInterface& innerKept = BeginSection(inner);
        if (!KeepDot(inner, innerKept, kBlue, 30, 30))
            DrawSquare(inner, kBlue, 30, 30);
        const Picture innerPicture = EndSection(inner, inner3D);
        EXPECT_TRUE(KeepDot(outer, outerKept, kGreen, 40, 20));
        const Picture outerPicture = EndSection(outer, outer3D);
        ExpectEachOwnDrawing(outerPicture, innerPicture);
        EXPECT_EQ(InkedPixels(outerPicture, kWhite), 3);
    });
}

// Switched off, or its level lowered, in the inner picture, the retained mode clears every view's buckets, and with
// them the dots that the outer picture has queued; so does the release there of the last handle of a bucket of the
// outer view's. They were asked for before and are drawn first, into the outer view's picture, not the inner one's.
TEST_P(NestedSections, KeptDotsThatAnOpenPictureQueuedAreDrawnIntoItThoughTheirBucketsGoWithinAnother) {
    const struct {
        const char* what;
        std::function<void(Host::View& inner, RetainModeInterface& outerKept, const RMHandle& translucent)> clear;
    } clears[] = {
        {"the retained mode switched off", [](Host::View& inner, RetainModeInterface&,
                                              const RMHandle&) { inner.Get(Options::Enable2DRetainMode)(false); }},
        {"the retained level lowered",
         [](Host::View& inner, RetainModeInterface&, const RMHandle&) { inner.Get(Options::Set2DRetainModeLevel)(1); }},
        {"the outer view's handle released", [](Host::View&, RetainModeInterface& outerKept,
                                                const RMHandle& translucent) { outerKept.ReleaseHandle(translucent); }},
    };
    for (const auto& clear : clears) {
        SCOPED_TRACE(clear.what);
        ForEachPair([&](Host::View& outer, bool outer3D, Host::View& inner, bool inner3D) {
            inner.Get(Options::Set2DRetainModeLevel)(3);
            RetainModeInterface& outerKept = BeginSection(outer);
            EXPECT_TRUE(KeepDot(outer, outerKept, kRed, 10, 10));
            const RMHandle translucent = KeepDot(outer, outerKept, kHalfRed, 20, 10);
            EXPECT_TRUE(translucent);
            BeginSection(inner);
            clear.clear(inner, outerKept, translucent);
            DrawSquare(inner, kBlue, 30, 30);
            const Picture innerPicture = EndSection(inner, inner3D);
            DrawSquare(outer, kGreen, 40, 20);
            const Picture outerPicture = EndSection(outer, outer3D);
            ExpectEachOwnDrawing(outerPicture, innerPicture);
            EXPECT_EQ(InkedPixels(innerPicture, kWhite), 9);
        });
    }
}

/// The same pairs, with dot buckets of 64 dots.
class NestedFullBuckets : public NestedSections {
protected:
    NestedFullBuckets() { SetEnvironment(L"MAXRMPOINTVERTEXCOUNT", L"64"); }
};
INSTANTIATE_ON_EVERY_SETUP(NestedFullBuckets);

/// Keeps a row of 40 red dots on the pixels (x, y) to (x + 39, y), rows upward.
RMHandle KeepRow(Host::View& view, RetainModeInterface& retained, int32_t x, int32_t y) {
    ZT_Rendition pen = PenOf(view, kRed);
    pen.set_integer_coordinates(true);
    std::vector<RMPoint> row;
    for (int32_t i = 0; i < 40; ++i)
        row.push_back({10 * (x + i) + 5, 10 * y + 5});
    return retained.AddDots(pen, static_cast<uint32_t>(row.size()), row.data());
}

// The outer view's own adds and draws by handle, made through its interface while the inner picture is open, can fill
// a bucket or its frame lists, which then draw what they have queued ahead of the flush. The outer picture's targets
// are not bound then: its dots wait for its own flush, and none lands in the inner picture.
TEST_P(NestedFullBuckets, AnOpenPicturesDotsThatFillTheirBucketWithinAnotherAreDrawnIntoIt) {
    const struct {
        const char* what;
        std::function<void(Host::View& outer, RetainModeInterface& outerKept, const RMHandle& row)> fill;
        bool secondRow;
    } fills[] = {
        {"a second row added, for which the bucket has no room",
         [](Host::View& outer, RetainModeInterface& outerKept, const RMHandle&) {
             EXPECT_TRUE(KeepRow(outer, outerKept, 5, 20));
         },
         true},
        {"the row drawn again by handle, until the frame lists, of a thousand entries or so, have no room",
         [](Host::View& outer, RetainModeInterface& outerKept, const RMHandle& row) {
             for (int i = 0; i < 30; ++i)
                 EXPECT_TRUE(outerKept.DrawHandle(row, PenOf(outer, kRed)));
         },
         false},
    };
    for (const auto& fill : fills) {
        SCOPED_TRACE(fill.what);
        ForEachPair([&](Host::View& outer, bool outer3D, Host::View& inner, bool inner3D) {
            RetainModeInterface& outerKept = BeginSection(outer);
            const RMHandle row = KeepRow(outer, outerKept, 5, 10);
            EXPECT_TRUE(row);
            BeginSection(inner);
            fill.fill(outer, outerKept, row);
            DrawSquare(inner, kBlue, 30, 30);
            const Picture innerPicture = EndSection(inner, inner3D);
            const Picture outerPicture = EndSection(outer, outer3D);
            EXPECT_EQ(InkedPixels(innerPicture, kWhite), 9) << KeepPicture(innerPicture.Enlarged(4), "inner");
            EXPECT_EQ(InkedPixels(outerPicture, kWhite), fill.secondRow ? 80 : 40);
            EXPECT_EQ(outerPicture.AtDevice(5, 10), kRed);
            EXPECT_EQ(outerPicture.AtDevice(44, 10), kRed) << KeepPicture(outerPicture.Enlarged(4), "outer");
            if (fill.secondRow) {
                EXPECT_EQ(outerPicture.AtDevice(44, 20), kRed);
            }
        });
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
