// Kept primitives added a little at a time over many pictures. Each bucket writes its records into a CPU-writable copy
// of a texture 1,024 records wide and sends the GPU only what was added since the last picture, as up to three boxes:
// the rest of a row begun before, whole rows, and the start of an unfinished row. A bucket that fills gives its
// writable copy to the next one, which writes over the records left in it.
#include <algorithm>
#include <format>
#include <memory>
#include <utility>
#include <vector>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

class KeptRecords3D : public Actions3DTest {
protected:
    KeptRecords3D() { SetEnvironment(L"MAXRMTriangleVERTEXCOUNT", L"256"); }

    /// Runs `pictures` on a view of each device at each level that keeps content, with the retained mode on.
    void ForEachView(const std::function<void(Host::View&, bool device3D)>& pictures) {
        for (const Level level : {Level::Medium, Level::Advanced, Level::Fallback}) {
            for (const bool device3D : {true, false}) {
                if (level == Level::Fallback && !device3D)
                    continue;
                SCOPED_TRACE(std::format("{}, {} device", NameOf(level), device3D ? "3D" : "2D"));
                const std::unique_ptr<Host::View> view =
                    OpenGatedView(Module(), GetParam(), level, device3D, 64, 48, 1);
                view->Get(Options::Enable2DRetainMode)(true);
                pictures(*view, device3D);
            }
        }
    }

    /// A picture whose long-term section draws the `kept` handles again in red and then runs `add`, ten logical
    /// units to a pixel.
    static Picture KeptPicture(Host::View& view, bool device3D, const std::vector<RMHandle>& kept,
                               const std::function<void(RetainModeInterface&, const ZT_Rendition&)>& add) {
        view.BeginPicture(kWhite);
        view.BeginLongTermData();
        RetainModeInterface& retained = view.Get(Options::RetainMode);
        EXPECT_TRUE(retained.UpdateLogicalCoordinates({0, 640, 0, 480}, {0, 64, 0, 48}));
        ZT_Rendition pen = view.Pen(kRed);
        pen.set_integer_coordinates(true);
        for (const RMHandle& handle : kept)
            EXPECT_TRUE(retained.DrawHandle(handle, pen));
        add(retained, pen);
        view.EndLongTermData();
        return EndPictureOnEither(view, device3D);
    }

    /// Every pixel of `pixels` red, and no other pixel inked.
    static void ExpectJustThese(const Picture& picture, const std::vector<std::pair<int, int>>& pixels) {
        int missing = 0;
        for (const auto& [x, y] : pixels)
            missing += picture.AtDevice(x, y) != kRed;
        EXPECT_EQ(missing, 0) << "of " << pixels.size();
        EXPECT_EQ(InkedPixels(picture, kWhite), int(pixels.size())) << KeepPicture(picture.Enlarged(4), "kept");
    }
};
INSTANTIATE_ON_EVERY_SETUP(KeptRecords3D);

TEST_P(KeptRecords3D, DotsAddedOverSeveralPicturesAreAllDrawnWhereverTheirRecordsFallInTheRows) {
    ForEachView([&](Host::View& view, bool device3D) {
        // Four pixels in five of the window's 3,072, so that a lost record shows.
        std::vector<RMPoint> dots;
        std::vector<std::pair<int, int>> pixels;
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) {
                if ((7 * x + 3 * y) % 5 != 0) {
                    dots.push_back({10 * x + 5, 10 * y + 5});
                    pixels.emplace_back(x, y);
                }
            }
        }
        // Added as records 0-999 (within row 0), 1000-2047 (the rest of row 0 and all of row 1), 2048-2099 (the
        // start of row 2) and 2100 to the end (the rest of row 2 and the start of row 3).
        const size_t cuts[] = {0, 1000, 2048, 2100, dots.size()};
        std::vector<RMHandle> handles;
        for (size_t step = 0; step + 1 < std::size(cuts); ++step) {
            SCOPED_TRACE(std::format("records {} to {}", cuts[step], cuts[step + 1] - 1));
            const Picture picture =
                KeptPicture(view, device3D, handles, [&](RetainModeInterface& retained, const ZT_Rendition& pen) {
                    handles.push_back(
                        retained.AddDots(pen, uint32_t(cuts[step + 1] - cuts[step]), dots.data() + cuts[step]));
                    EXPECT_TRUE(handles.back());
                });
            ExpectJustThese(picture, {pixels.begin(), pixels.begin() + std::ptrdiff_t(cuts[step + 1])});
        }
    });
}

TEST_P(KeptRecords3D, SquaresKeptOverManyPicturesInBucketsThatFillStayDrawn) {
    ForEachView([&](Host::View& view, bool device3D) {
        std::vector<RMHandle> handles;
        std::vector<std::pair<int, int>> pixels;
        // 30 one-pixel squares a picture on a row of their own; a bucket of 256 vertices holds a few pictures' worth.
        for (int picture = 0; picture < 8; ++picture) {
            SCOPED_TRACE(std::format("picture {}", picture));
            const Picture drawn =
                KeptPicture(view, device3D, handles, [&](RetainModeInterface& retained, const ZT_Rendition& pen) {
                    for (int i = 0; i < 30; ++i) {
                        const int x = 2 * i + 1;
                        const int y = 5 * picture + 2;
                        const RMPoint square[] = {
                            {10 * x, 10 * y}, {10 * x + 10, 10 * y}, {10 * x, 10 * y + 10}, {10 * x + 10, 10 * y + 10}};
                        handles.push_back(retained.AddTriangleStrip(pen, 4, square, nullptr));
                        EXPECT_TRUE(handles.back()) << "square " << i;
                        pixels.emplace_back(x, y);
                    }
                });
            ExpectJustThese(drawn, pixels);
        }
    });
}

// Released handles free their buckets' slots for the next buckets, and the handles added after them name those: a
// picture draws just the handles still alive, wherever their records and slots now are.
TEST_P(KeptRecords3D, HandlesReleasedAndAddedAgainDrawJustTheLiveOnes) {
    // Two dot records a handle and four handles a bucket; four squares a bucket of flat or of shaded ones.
    SetEnvironment(L"MAXRMPOINTVERTEXCOUNT", L"8");
    SetEnvironment(L"MAXRMTriangleVERTEXCOUNT", L"8");
    enum class Shape { Dots, Square, ShadedSquare };
    struct Kept {
        Shape shape;
        int x, y;
        bool live = true;
        RMHandle handle{};
    };
    const std::vector<ZT_RGB32> reds(6, ZT_RGB32::from_argb(kRed));
    ForEachView([&](Host::View& view, bool device3D) {
        std::vector<Kept> items;
        for (int picture = 0; picture < 10; ++picture) {
            SCOPED_TRACE(std::format("picture {}", picture));
            if (picture < 7) {
                for (int i = 0; i < 9; ++i)
                    items.push_back({Shape(i % 3), 2 + 7 * i, 2 + 6 * picture});
            }
            // Every third item changes: a live one is released, a released one comes back with a new handle.
            if (picture % 3 == 2) {
                for (size_t i = picture % 2; i < items.size(); i += 3) {
                    if (items[i].handle)
                        view.Get(Options::RetainMode).ReleaseHandle(items[i].handle);
                    items[i].handle = {};
                    items[i].live = !items[i].live || picture >= 8;
                }
            }
            std::vector<RMHandle> kept;
            std::vector<std::pair<int, int>> pixels;
            for (const Kept& item : items) {
                if (item.handle)
                    kept.push_back(item.handle);
                if (!item.live)
                    continue;
                pixels.emplace_back(item.x, item.y);
                if (item.shape == Shape::Dots)
                    pixels.emplace_back(item.x + 2, item.y);
            }
            const Picture drawn =
                KeptPicture(view, device3D, kept, [&](RetainModeInterface& retained, const ZT_Rendition& pen) {
                    for (Kept& item : items) {
                        if (!item.live || item.handle)
                            continue;
                        const int x = 10 * item.x, y = 10 * item.y;
                        const RMPoint dots[] = {{x + 5, y + 5}, {x + 25, y + 5}};
                        const RMPoint square[] = {{x, y}, {x + 10, y}, {x, y + 10}, {x + 10, y + 10}};
                        item.handle =
                            item.shape == Shape::Dots
                                ? retained.AddDots(pen, 2, dots)
                                : retained.AddTriangleStrip(pen, 4, square,
                                                            item.shape == Shape::ShadedSquare ? reds.data() : nullptr);
                        EXPECT_TRUE(item.handle);
                    }
                });
            ExpectJustThese(drawn, pixels);
            uint64_t first = 0, bytes = 0, handles = 0;
            view.Get(Options::RetainMode).QueryStatistics(first, bytes, handles);
            EXPECT_EQ(handles, uint64_t(std::ranges::count_if(items, [](const Kept& item) { return item.live; })));
        }
    });
}

// The logical window may change between the draws of one picture: each handle is drawn where the window of its own
// draw puts it, though its bucket draws only when the picture ends.
TEST_P(KeptRecords3D, HandlesDrawnUnderTwoLogicalWindowsInOnePictureLieWhereEachPutsThem) {
    ForEachView([&](Host::View& view, bool device3D) {
        RMHandle dot, square;
        const RMPoint dots[] = {{105, 105}};
        const RMPoint quad[] = {{200, 100}, {210, 100}, {200, 110}, {210, 110}};
        for (const bool adding : {true, false}) {
            SCOPED_TRACE(adding ? "the picture of the adds" : "a later picture");
            const Picture drawn =
                KeptPicture(view, device3D, {}, [&](RetainModeInterface& retained, const ZT_Rendition& pen) {
                    if (adding) {
                        dot = retained.AddDots(pen, 1, dots);
                        square = retained.AddTriangleStrip(pen, 4, quad, nullptr);
                    } else {
                        EXPECT_TRUE(retained.DrawHandle(dot, pen));
                        EXPECT_TRUE(retained.DrawHandle(square, pen));
                    }
                    // Ten pixels to the right.
                    EXPECT_TRUE(retained.UpdateLogicalCoordinates({-100, 540, 0, 480}, {0, 64, 0, 48}));
                    EXPECT_TRUE(retained.DrawHandle(dot, pen));
                    EXPECT_TRUE(retained.DrawHandle(square, pen));
                });
            ExpectJustThese(drawn, {{10, 10}, {20, 10}, {30, 10}});
        }
    });
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
