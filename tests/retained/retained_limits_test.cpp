// What happens at the edges: small capacities, full buckets and lists, levels without renderers, and the budget that
// all drivers share.
#include <wrl/client.h>

#include "retained_fixture.h"
#include "support/settings_for_one_test.h"

namespace Brivant::Graphics::Testing {
namespace {

// Puts the retained mode under very small, very large or zero limits and checks that handles still
// give the pixels of immediate drawing, or are refused. The limits are environment settings, and a
// test that changes them does so before it opens a view. The first fixture runs on the shared
// harness; the other two build their own module and views, because they need several drivers on
// one device or a budget of nothing. Handle keys are compared to see where one bucket ended and
// the next began.
class RetainedLimits : public RetainedTest {
protected:
    /// Until the end of the test.
    void SetEnvironment(const wchar_t* name, const wchar_t* value) { m_settings.Set(name, value); }

private:
    SettingsForOneTest m_settings;
};
INSTANTIATE_ON_EVERY_API(RetainedLimits);

// A capacity of 4 vertices is 2 segments, so the third segment goes to a second bucket and the
// square to one of another kind. Drawing across them in two orders shows whether overlap follows
// the order of the calls and not the grouping by bucket.
TEST_P(RetainedLimits, HandlesKeepTheirOrderAcrossKindsAndAcrossFullBuckets) {
    // Two single segments fill a bucket of thin lines.
    SetEnvironment(L"MAXRMLINEVERTEXCOUNT", L"4");
    const RMPoint across[] = {{1000, 2000}, {5000, 2000}};
    const RMPoint down[] = {{3000, 500}, {3000, 4000}};
    const RMPoint elsewhere[] = {{500, 4500}, {5500, 4500}};
    const RMPoint square[] = {{2500, 1500}, {3500, 1500}, {2500, 2500}, {3500, 2500}};
    ForEachConfiguration([&](const Configuration&) {
        std::vector<RMHandle> handles;
        RetainedPicture(kAddWindow, [&](RetainModeInterface& retained) {
            handles.push_back(retained.AddSegments(LogicalPen(kRed, 1), 2, across));
            handles.push_back(retained.AddSegments(LogicalPen(kGreen, 1), 2, down));
            handles.push_back(retained.AddSegments(LogicalPen(kBlue, 1), 2, elsewhere));
            handles.push_back(retained.AddTriangleStrip(LogicalPen(0xFFFFFF00), 4, square, nullptr));
            EXPECT_NE(handles[2].key, handles[0].key) << "the third segment needed a bucket of its own";
        });

        // The segments, in the order they were added, then again reversed, each time with the square between them.
        std::vector<Picture> pictures;
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(reversed ? "reversed" : "as added");
            // Indices into handles, 3 being the square. As added, the square covers the horizontal
            // line and the vertical one lies on it; reversed, 2, 1, 3, 0, it covers the vertical
            // line and the horizontal one lies on top.
            const int order[] = {0, 3, 1, 2};
            const int reverse[] = {2, 1, 3, 0};
            const auto sequence = reversed ? std::span(reverse) : std::span(order);
            // Every handle is drawn with a red pen of weight 1. The weight has to fit the thin
            // lines, whereas the colours come from the adds, as the comparison with green, blue
            // and yellow below confirms.
            pictures.push_back(RetainedPicture(kLaterWindow, [&](RetainModeInterface& mode) {
                for (const int i : sequence)
                    EXPECT_TRUE(mode.DrawHandle(handles[i], LogicalPen(kRed, 1)));
            }));
            const Picture immediate = ImmediatePicture(kLaterWindow, [&](View& view) {
                const std::vector<ZT_DCI_Point> lines[] = {ToHostPoints(across), ToHostPoints(down),
                                                           ToHostPoints(elsewhere)};
                const uint32_t colors[] = {kRed, kGreen, kBlue};
                const std::vector<ZT_DCI_Point> fill = ToHostPoints(square);
                for (const int i : sequence) {
                    if (i == 3)
                        view.Draw(ZT_Actions::Polytriangle<ZT_Space::kDCI>, LogicalPen(0xFFFFFF00), 4, fill.data());
                    else
                        view.Draw(ZT_Actions::Polyline<ZT_Space::kDCI>, LogicalPen(colors[i], 1), 2, lines[i].data());
                }
            });
            EXPECT_TRUE(SamePicture(pictures.back(), immediate));
        }
        EXPECT_FALSE(SamePicture(pictures[0], pictures[1])) << "the order shows where the square and lines cross";
    });
}

// Flat triangles that fill bucket after bucket over two frames: each full bucket hands its writable copy, which still
// holds its own records, to the next, which writes its records over them from the start. Every square keeps its own.
TEST_P(RetainedLimits, FullBucketsOfTrianglesOverFramesKeepTheirSquares) {
    // Four squares, eight triangles, fill a bucket.
    SetEnvironment(L"MAXRMTriangleVERTEXCOUNT", L"8");
    // Twelve squares at four a bucket fill three: 0 to 3, 4 to 7 and 8 to 11. With six added in
    // each frame, the middle bucket is begun in the first frame and filled in the second.
    ForEachConfiguration([&](const Configuration&) {
        std::vector<std::vector<RMPoint>> squares;
        std::vector<uint32_t> colors;
        for (int i = 0; i < 12; ++i) {
            // Three pixels wide, each in a colour of its own.
            const int32_t x = 100 * (5 * (i % 6) + 2), y = 100 * (5 * (i / 6) + 2);
            // A step of 500 between squares 300 wide leaves a gap of two pixels. For i = 8, x =
            // 100 * (5 * 2 + 2) = 1200 and y = 100 * (5 * 1 + 2) = 700.
            squares.push_back({{x, y}, {x + 300, y}, {x, y + 300}, {x + 300, y + 300}});
            // Both varying channels stay within a byte: red runs from 0x15 to 0xFC and green from
            // 0xF0 down to 0x35, so neither spills into its neighbour when shifted.
            colors.push_back(0xFF000040 | uint32_t(0x15 * (i + 1)) << 16 | uint32_t(0xF0 - 0x11 * i) << 8);
        }
        std::vector<RMHandle> handles;
        for (int frame = 0; frame < 2; ++frame) {
            RetainedPicture(kAddWindow, [&](RetainModeInterface& retained) {
                for (int i = 6 * frame; i < 6 * frame + 6; ++i) {
                    handles.push_back(retained.AddTriangleStrip(LogicalPen(colors[i]), 4, squares[i].data(), nullptr));
                    EXPECT_TRUE(handles.back());
                }
            });
        }
        EXPECT_NE(handles[4].key, handles[0].key) << "the fifth square needed a bucket of its own";
        const Picture again = RetainedPicture(kLaterWindow, [&](RetainModeInterface& retained) {
            for (size_t i = 0; i < handles.size(); ++i)
                EXPECT_TRUE(retained.DrawHandle(handles[i], LogicalPen(colors[i])));
        });
        EXPECT_TRUE(SamePicture(again, ImmediatePicture(kLaterWindow, [&](View& view) {
                                    for (size_t i = 0; i < squares.size(); ++i) {
                                        const std::vector<ZT_DCI_Point> host = ToHostPoints(squares[i]);
                                        view.Draw(ZT_Actions::Polytriangle<ZT_Space::kDCI>, LogicalPen(colors[i]), 4,
                                                  host.data());
                                    }
                                })));
        for (const RMHandle& handle : handles)
            Retained().ReleaseHandle(handle);
    });
}

TEST_P(RetainedLimits, AHandleDrawnMoreOftenThanTheListsHoldIsDrawnInSeveralBatches) {
    SetEnvironment(L"MAXRMPOINTVERTEXCOUNT", L"1024");
    OpenAt(Level::Advanced, false);
    std::vector<RMPoint> row;
    for (int x = 0; x < 600; ++x)
        row.push_back({x * 10, 1000 + (x / 64) * 100});
    RMHandle handle;
    const Picture added = RetainedPicture(kAddWindow, [&](RetainModeInterface& retained) {
        handle = retained.AddDots(LogicalPen(kRed), uint32_t(row.size()), row.data());
        // The add itself queues the dots once, and the two draws bring it to 3 * 600 = 1800, past
        // the 1024 set above.
        EXPECT_TRUE(retained.DrawHandle(handle, LogicalPen(kRed)));
        EXPECT_TRUE(retained.DrawHandle(handle, LogicalPen(kRed)));
    });
    const Picture immediate = ImmediatePicture(kAddWindow, [&](View& view) {
        for (const ZT_DCI_Point& dot : ToHostPoints(row))
            view.Draw(ZT_Actions::Dot<ZT_Space::kDCI>, LogicalPen(kRed), dot, nullptr);
    });
    EXPECT_TRUE(SamePicture(added, immediate));
}

TEST_P(RetainedLimits, TheSlotTableDoublesWhenItsSlotsAreTaken) {
    // Every dot fills a bucket, so each add makes a bucket of its own.
    SetEnvironment(L"MAXRMPOINTVERTEXCOUNT", L"1");
    OpenAt(Level::Advanced);
    std::vector<RMPoint> dots;
    // 129 is one more than the table's first 128 slots. The dots lie 60 to a row, 100 units apart,
    // in three rows, the last of nine.
    for (int32_t i = 0; i < 129; ++i)
        dots.push_back({100 * (i % 60), 1000 + 100 * (i / 60)});
    std::vector<RMHandle> handles;
    RetainedPicture(kAddWindow, [&](RetainModeInterface& retained) {
        for (const RMPoint& dot : dots)
            handles.push_back(retained.AddDots(LogicalPen(kRed), 1, &dot));
    });
    EXPECT_EQ(handles[127].key >> 32, 127u);
    EXPECT_EQ(handles[128].key >> 32, 128u) << "the first of 128 new slots";
    const Picture again = RetainedPicture(kLaterWindow, [&](RetainModeInterface& retained) {
        // One call over old and new slots: handles given out before the table grew must still find
        // their buckets.
        EXPECT_TRUE(retained.DrawHandles(int32_t(handles.size()), handles.data(), LogicalPen(kRed)));
    });
    EXPECT_TRUE(SamePicture(again, ImmediatePicture(kLaterWindow, [&](View& view) {
                                for (const ZT_DCI_Point& dot : ToHostPoints(dots))
                                    view.Draw(ZT_Actions::Dot<ZT_Space::kDCI>, LogicalPen(kRed), dot, nullptr);
                            })));
}

TEST_P(RetainedLimits, ASegmentQueuedBeyondWhatTheListsHoldKeepsItsDepth) {
    // The largest bucket of single segments: its lists hold fewer entries than one call queues here, so the call
    // draws the bucket early, and the segment queued after it starts the next batch with its own depth.
    SetEnvironment(L"MAXRMLINEVERTEXCOUNT", L"65536");
    OpenAt(Level::Advanced, false);
    // Drawn many times over, so off the picture, where blending cannot pile it up.
    const RMPoint filler[] = {{500, 90000}, {5500, 90000}};
    const RMPoint down[] = {{3000, 500}, {3000, 4000}};
    const RMPoint square[] = {{2500, 1500}, {3500, 1500}, {2500, 2500}, {3500, 2500}};
    RMHandle below, above, fill;
    RetainedPicture(kAddWindow, [&](RetainModeInterface& retained) {
        below = retained.AddSegments(LogicalPen(kRed, 1), 2, filler);
        above = retained.AddSegments(LogicalPen(kGreen, 1), 2, down);
        fill = retained.AddTriangleStrip(LogicalPen(0xFFFFFF00), 4, square, nullptr);
        EXPECT_EQ(below.key, above.key) << "one bucket";
    });

    // One handle repeated 65535 times, so the call queues far more entries than the bucket has
    // segments, 65536 / 2 = 32768.
    const std::vector<RMHandle> many(65535, below);
    const Picture retained = RetainedPicture(kLaterWindow, [&](RetainModeInterface& mode) {
        EXPECT_TRUE(mode.DrawHandles(int32_t(many.size()), many.data(), LogicalPen(kRed, 1)));
        EXPECT_TRUE(mode.DrawHandle(fill, LogicalPen(kRed, 1)));
        // Green across the yellow square shows only if the new batch gives this entry a depth
        // above the square queued before it.
        EXPECT_TRUE(mode.DrawHandle(above, LogicalPen(kRed, 1))) << "the 65536th entry of the frame";
    });
    const Picture immediate = ImmediatePicture(kLaterWindow, [&](View& view) {
        const std::vector<ZT_DCI_Point> first = ToHostPoints(filler);
        const std::vector<ZT_DCI_Point> last = ToHostPoints(down);
        const std::vector<ZT_DCI_Point> fillPoints = ToHostPoints(square);
        // One filler stands for all 65535, as it is off the picture and leaves no pixels.
        view.Draw(ZT_Actions::Polyline<ZT_Space::kDCI>, LogicalPen(kRed, 1), 2, first.data());
        view.Draw(ZT_Actions::Polytriangle<ZT_Space::kDCI>, LogicalPen(0xFFFFFF00), 4, fillPoints.data());
        view.Draw(ZT_Actions::Polyline<ZT_Space::kDCI>, LogicalPen(kGreen, 1), 2, last.data());
    });
    EXPECT_TRUE(SamePicture(retained, immediate));
}

// The bucket is set to hold 65536, so capacity cannot be the reason for the refusal. The count has
// 16 bits in the datum: 65535 is 0xFFFF and fits, while 65536 would leave 0 there.
TEST_P(RetainedLimits, ACountBeyondItsFieldIsRefused) {
    SetEnvironment(L"MAXRMPOINTVERTEXCOUNT", L"65536");
    OpenAt(Level::Advanced);
    const std::vector<RMPoint> dots(65536, RMPoint{100, 100});
    RetainedPicture(kAddWindow, [&](RetainModeInterface& retained) {
        EXPECT_FALSE(retained.AddDots(LogicalPen(kRed), 65536, dots.data()));
        EXPECT_TRUE(retained.AddDots(LogicalPen(kRed), 65535, dots.data()));
    });
}

// One view goes through three levels. Basic refuses the adds, Advanced gives a handle, and Medium
// then refuses that handle although it does keep dots, as its own add in the same frame shows.
TEST_P(RetainedLimits, LevelsWithoutTheRenderersRefuseAndAChangeOfLevelClearsTheBuckets) {
    const RMPoint dots[] = {{100, 100}};
    const RMPoint strip[] = {{100, 100}, {900, 100}, {100, 900}};
    OpenAt(Level::Basic);
    RetainedPicture(kAddWindow, [&](RetainModeInterface& retained) {
        EXPECT_FALSE(retained.AddDots(LogicalPen(kRed), 1, dots));
        EXPECT_FALSE(retained.AddSegments(LogicalPen(kRed), 2, strip));
        EXPECT_FALSE(retained.AddTriangleStrip(LogicalPen(kRed), 3, strip, nullptr));
    });

    CurrentView().SetLevel(Level::Advanced);
    RMHandle handle;
    RetainedPicture(kAddWindow, [&](RetainModeInterface& retained) {
        handle = retained.AddDots(LogicalPen(kRed), 1, dots);
        EXPECT_TRUE(handle);
    });
    CurrentView().SetLevel(Level::Medium);
    const Picture medium = RetainedPicture(kAddWindow, [&](RetainModeInterface& retained) {
        EXPECT_FALSE(retained.DrawHandle(handle, LogicalPen(kRed))) << "its bucket went with the renderers";
        EXPECT_TRUE(retained.AddDots(LogicalPen(kRed), 1, dots));
    });
    EXPECT_TRUE(SamePicture(medium, ImmediatePicture(kAddWindow, [&](View& view) {
                                view.Draw(ZT_Actions::Dot<ZT_Space::kDCI>, LogicalPen(kRed), {100, 100, 0}, nullptr);
                            })));
}

/// Three 2D devices on one device, with a budget of three MiB, which holds four of the largest dot buckets.
class RetainedBudget : public ::testing::Test {
protected:
    // The settings are made in a constructor, so that holding this struct as the first member is
    // enough to have them in place before the module and the views exist.
    struct Environment {
        Environment() {
            settings.Set(L"MAXRMDEVICEMEMORY", L"3");
            settings.Set(L"MAXRMPOINTVERTEXCOUNT", L"65536");
        }
        SettingsForOneTest settings;
    };

    void SetUp() override {
        ASSERT_HRESULT_SUCCEEDED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                                   D3D11_SDK_VERSION, &m_native, nullptr, nullptr));
        // All three views get the same native device, so that their buckets draw on one budget.
        for (std::optional<View>& view : m_views)
            view.emplace(m_module, Host::ViewSettings{.level = Level::Advanced, .nativeDevice = m_native.Get()});
        // Done through the first view alone; the test below then expects adds through all three to
        // succeed.
        m_views[0]->Get(Options::Enable2DRetainMode)(true);
    }

    /// Draws in a long-term picture of one view.
    void InFrame(View& view, const std::function<void(RetainModeInterface&)>& body) {
        view.BeginPicture(kWindowColor);
        view.BeginLongTermData();
        RetainModeInterface& retained = view.Get(Options::RetainMode);
        retained.UpdateLogicalCoordinates(kAddWindow, kWindow);
        body(retained);
        view.EndLongTermData();
        view.EndPicture();
    }

    ZT_Rendition Pen(View& view, uint32_t color) {
        ZT_Rendition pen = view.Pen(color);
        pen.set_integer_coordinates(true);
        return pen;
    }

    // Members are built in this order and destroyed in reverse: the settings come before the
    // module and outlive it, and the views go before the module and the device they use.
    Environment m_environment;
    Microsoft::WRL::ComPtr<ID3D11Device> m_native;
    Host::DriverModule m_module;
    std::array<std::optional<View>, 3> m_views;
};

// 65536 dots of 12 bytes make a bucket of 786432 bytes, and four of them are 3145728, exactly 3
// MiB. The first two views fill this budget, so the third view's add has to find room by evicting,
// and the first view was drawn longest ago.
TEST_F(RetainedBudget, AnAddEvictsTheDriverDrawnLeastRecently) {
    const RMPoint dot[] = {{100, 100}};
    std::array<std::array<RMHandle, 2>, 2> handles;
    // Two buckets each, an opaque and a transparent one; the first view draws first.
    for (size_t v = 0; v < 2; ++v) {
        InFrame(*m_views[v], [&](RetainModeInterface& retained) {
            // A single dot costs a whole bucket, and the different alpha of the next add forces a
            // second one.
            handles[v][0] = retained.AddDots(Pen(*m_views[v], kRed), 1, dot);
            handles[v][1] = retained.AddDots(Pen(*m_views[v], 0x80FF0000), 1, dot);
        });
    }
    uint64_t first = 0, bytes = 0, count = 0;
    m_views[0]->Get(Options::RetainMode).QueryStatistics(first, bytes, count);
    EXPECT_EQ(bytes, 2u * 65536 * 12);

    RMHandle newcomer;
    InFrame(*m_views[2], [&](RetainModeInterface& retained) {
        newcomer = retained.AddDots(Pen(*m_views[2], kRed), 1, dot);
        EXPECT_TRUE(newcomer);
    });
    InFrame(*m_views[0], [&](RetainModeInterface& retained) {
        // Both of the first view's buckets are gone, though one would have made room enough: here
        // eviction takes the driver's buckets together.
        EXPECT_FALSE(retained.DrawHandle(handles[0][0], Pen(*m_views[0], kRed))) << "evicted";
        EXPECT_FALSE(retained.DrawHandle(handles[0][1], Pen(*m_views[0], kRed)));
    });
    InFrame(*m_views[1], [&](RetainModeInterface& retained) {
        EXPECT_TRUE(retained.DrawHandle(handles[1][0], Pen(*m_views[1], kRed))) << "drawn more recently";
        EXPECT_TRUE(retained.DrawHandle(handles[1][1], Pen(*m_views[1], kRed)));
        // The key names the bucket, and the bucket alone reads the datum.
        EXPECT_TRUE(retained.DrawHandle(RMHandle{handles[1][0].key, newcomer.datum}, Pen(*m_views[1], kRed)));
        EXPECT_FALSE(retained.DrawHandle(newcomer, Pen(*m_views[1], kRed))) << "the newcomer's driver's";
    });
}

/// A budget of nothing, and one driver: there is nobody to evict.
class RetainedWithoutBudget : public ::testing::Test {
protected:
    struct Environment {
        Environment() { settings.Set(L"MAXRMDEVICEMEMORY", L"0"); }
        SettingsForOneTest settings;
    };

    // Declared first, so that the budget of 0 is in force before the module is made.
    Environment m_environment;
    Host::DriverModule m_module;
};

// Everything else an add needs is given here, from the switch and long-term data to the window and
// an integer pen, so that the budget alone can refuse it.
TEST_F(RetainedWithoutBudget, RefusesEveryNewBucket) {
    View view(m_module, {.level = Level::Advanced});
    view.Get(Options::Enable2DRetainMode)(true);
    view.BeginPicture(kWindowColor);
    view.BeginLongTermData();
    RetainModeInterface& retained = view.Get(Options::RetainMode);
    retained.UpdateLogicalCoordinates(kAddWindow, kWindow);
    const RMPoint dot[] = {{100, 100}};
    ZT_Rendition pen = view.Pen(kRed);
    pen.set_integer_coordinates(true);
    EXPECT_FALSE(retained.AddDots(pen, 1, dot));
    view.EndLongTermData();
    view.EndPicture();
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
