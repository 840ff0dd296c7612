// What cannot be seen from outside the module. These drivers are built from the test program's own copy of the code.
#include <d3d11.h>
#include <gtest/gtest.h>
#include <pal/views.h>
#include <wrl/client.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "actions2d/image_extent.h"
#include "actions2d/window_geometry.h"
#include "base/draw_thread_queue.h"
#include "base/module_instance.h"
#include "device3d/driver_3d.h"
#include "driver/driver_2d.h"
#include "driver/load_settings.h"
#include "engine/device_factory.h"
#include "host/loaded_module.h"
#include "host/window.h"
#include "hq2d/driver_draw_context.h"
#include "hq2d/renderer_set.h"

namespace Brivant::Graphics::Testing {
namespace {

/// Counts the operations through which anything reaches the GPU: batches, constants and the stencil alike.
class WatchedDriver final : public VX_Driver_2D {
public:
    // Calls counted since a test last set this to zero. Tests reset it just before the calls they
    // measure, so what establishing a driver or opening a picture submits stays out of the figure.
    int submissions = 0;

    /// Whether per-pixel transparency is in use now.
    bool TransparencyActive() const { return m_transparencyActive; }

    // Counted before the base class does its work and whatever `groups` holds, so even a call with
    // little to apply shows up in the tests' exact figures.
    void apply_dirty_state(uint32_t groups) override {
        ++submissions;
        VX_Driver_2D::apply_dirty_state(groups);
    }
    void finish() override {
        ++submissions;
        VX_Driver_2D::finish();
    }
};

class Internals : public ::testing::Test {
protected:
    // The body runs once all members are built, so the module handle is set after the driver's
    // construction but before any test establishes it.
    Internals() { SetModuleInstance(m_resources.Handle()); }

    // Brings the fixture's driver up at `level`. The level goes into the global core first, so
    // that establishing already finds it. The zero "Device Size" makes the device follow the
    // window, 100 x 50, in place of the registered 1280 x 720.
    void Establish(int32_t level) {
        Global().SetConfigurationLevel(level);
        m_driver.device_options().window_id = m_window.Handle();
        m_driver.current_renderer_options().set_window_size({100, 50});
        m_driver.set_option("Device Size", ZT_Int_XY{});
        ASSERT_EQ(m_driver.establish_all(), kEstablished);
    }

    // One core serves all drivers, so a level or a flag set through it holds for each driver in
    // the process.
    static VX_Global_Core& Global() { return VX_Driver_Core::Global(); }

    // Declared first and so destroyed last: its handle was given out as the module instance and
    // has to stay valid until the window and both drivers are gone.
    Host::LoadedModule m_resources;
    Host::Window m_window{100, 50};
    // Stands before `m_driver` on purpose: members are built in the order of their declaration,
    // and the serial test expects this one to be number 1 and the watched driver number 2.
    VX_Driver m_anchor{false};
    WatchedDriver m_driver;
};

// Draws one polyline over and over with the same rendition and counts what reaches the GPU:
// nothing while the stream has room, one submission when the clip rectangle changes, and one when
// the stream fills up.
TEST_F(Internals, AnUnchangedRenditionCostsNothingUntilAStreamIsFull) {
    const ZT_Point line[] = {{1, 1}, {9, 1}, {9, 9}};
    for (const int32_t level : {1, 2, 3, -1}) {
        SCOPED_TRACE(level);
        Establish(level);
        ZT_Rendition pen(m_driver);
        // The contour brings the stencil into play. Were it drawn again for each primitive, the
        // count below would show it.
        pen.set_complex_clip(ZT_Contour_Set({{{0, 0}, {20, 0}, {0, 20}}}));
        const auto draw = [&] { m_driver.draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 3, line); };

        m_driver.begin_picture_all();
        draw();
        // The first draw has to apply the whole rendition, stencil included. Counting starts only
        // after it, when repeated draws should find nothing left to do.
        m_driver.submissions = 0;
        for (int primitive = 0; primitive < 1000; ++primitive)
            draw();
        EXPECT_EQ(m_driver.submissions, 0);
        // Nothing may be waiting either; otherwise the zero above could mean work put off and not
        // work saved.
        EXPECT_FALSE(Global().Renderers().Context().IsDirty());

        // A new clip rectangle around the same contour breaks the batch, but the stencil stays.
        pen.set_clip_rectangle({0, 8, 0, 8});
        draw();
        // Exactly one: the batch drawn so far goes out. Drawing the stencil again would add to the
        // count.
        EXPECT_EQ(m_driver.submissions, 1);

        int primitives = 0;
        // Runs until the first draw that submits, and that draw is counted too. The limit of
        // 100,000 ends the loop if no submission ever comes, and the check for exactly one then
        // fails.
        for (m_driver.submissions = 0; m_driver.submissions == 0 && primitives < 100'000; ++primitives)
            draw();
        // The stream must hold more than the thousand primitives drawn earlier, or their count of
        // zero would depend on where in the stream they happened to start.
        EXPECT_GT(primitives, 1000);
        EXPECT_EQ(m_driver.submissions, 1) << "a full stream is drawn through the driver";
        m_driver.end_picture_all();
    }
}

// Callers outside the normal drawing path may ask for a synchronised state. This checks what they
// get back, and that the driver's own transparency state survives or is marked to be restored.
TEST_F(Internals, SynchronisingForOtherCallersLeavesTheRealState) {
    Establish(3);
    m_driver.begin_picture_all();
    ZT_Rendition pen(m_driver);
    pen.set_color(ZT_RGB32::from_argb(0x80FF0000));

    // This device has no clip planes: such a rendition changes nothing at all.
    ZT_Rendition planes(m_driver);
    planes.set_clip_plane_count(2);
    // Snapshot for the comparison below. The odd colour and the flags value 7 serve the same end:
    // a call that returns false must leave both outputs exactly as they were passed in.
    const DirtyBits dirty = m_driver.DirtyState();
    ZT_RGB32 color = ZT_RGB32::from_argb(0x01020304);
    uint32_t flags = 7;
    EXPECT_FALSE(m_driver.sync_clip_planes(planes, &color, &flags, false));
    EXPECT_EQ(color, ZT_RGB32::from_argb(0x01020304));
    EXPECT_EQ(flags, 7u);
    EXPECT_EQ(m_driver.DirtyState(), dirty);

    // The colour comes back opaque unless the rendition allows transparency.
    EXPECT_TRUE(m_driver.sync_clip_planes(pen, &color, &flags, false));
    // The pen holds alpha 0x80, and the result has 0xFF with the same red. Once transparency is
    // allowed, the same call gives 0x80 back.
    EXPECT_EQ(color, ZT_RGB32::from_argb(0xFFFF0000));
    EXPECT_EQ(flags, 0u);
    pen.set_transparency(true);
    // The flags output is optional: null is accepted and the colour still arrives.
    EXPECT_TRUE(m_driver.sync_clip_planes(pen, &color, nullptr, false));
    EXPECT_EQ(color, ZT_RGB32::from_argb(0x80FF0000));

    // The stored synchroniser runs as if per-pixel transparency were in use. A transparency change that was pending
    // before is owed again afterwards, so that the next synchronisation brings the real flag back; none other is.
    const TrackedValue<bool>& contextFlag = Global().Renderers().Context().tracked.perPixelTransparency;
    // The two calls below differ only in what is pending beforehand. This makes sure that the
    // first one really starts with neither bit set.
    ASSERT_FALSE(m_driver.DirtyState().Has(Dirty::TransparencyAllowed | Dirty::LongTerm));
    m_driver.call_stored_function(pen, nullptr, HQ2D::kAllRenderers.Value());
    EXPECT_FALSE(m_driver.TransparencyActive());
    EXPECT_FALSE(m_driver.DirtyState().Has(Dirty::TransparencyAllowed | Dirty::LongTerm));

    // Now a change is pending. Marking LongTerm alone is enough for TransparencyAllowed to be owed
    // afterwards as well.
    m_driver.MarkDirty(Dirty::LongTerm);
    m_driver.call_stored_function(pen, nullptr, HQ2D::kAllRenderers.Value());
    // Context and driver disagree here: the context was last given true, while the driver's real
    // flag is false. The dirty bits checked next are what gets this put right.
    EXPECT_TRUE(contextFlag.Applied());
    EXPECT_FALSE(m_driver.TransparencyActive());
    EXPECT_TRUE(m_driver.DirtyState().Has(Dirty::TransparencyAllowed));
    EXPECT_TRUE(m_driver.DirtyState().Has(Dirty::LongTerm));

    // The ordinary synchronisation pays the debt: the context goes back to false and both bits are
    // cleared.
    m_driver.sync_rendition(pen);
    EXPECT_FALSE(contextFlag.Applied());
    EXPECT_FALSE(m_driver.DirtyState().Has(Dirty::TransparencyAllowed | Dirty::LongTerm));
    m_driver.end_picture_all();
}

TEST_F(Internals, ADriverThatGoesLeavesTheRenderersWithTheOneThatDraws) {
    // Both drivers are given the same native device, each with a window of its own.
    Microsoft::WRL::ComPtr<ID3D11Device> native;
    ASSERT_HRESULT_SUCCEEDED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                               D3D11_SDK_VERSION, &native, nullptr, nullptr));
    const Host::Window otherWindow(100, 50);
    // Held by pointer so that the test can destroy it in the middle of the other driver's picture.
    auto other = std::make_unique<WatchedDriver>();
    // The order matters: `other` establishes last and so has the renderers when `m_driver` begins
    // its picture.
    for (const auto& [driver, window] : {std::pair<WatchedDriver*, HWND>{&m_driver, m_window.Handle()},
                                         std::pair<WatchedDriver*, HWND>{other.get(), otherWindow.Handle()}}) {
        // The "Window ID" option carries the native device as a plain pointer here; the window
        // itself goes into the device options on the next line.
        driver->set_option("Window ID", static_cast<void*>(native.Get()));
        driver->device_options().window_id = window;
        driver->current_renderer_options().set_window_size({100, 50});
        driver->set_option("Device Size", ZT_Int_XY{});
        ASSERT_EQ(driver->establish_all(), kEstablished);
    }

    // The picture takes the renderers over from the driver that established last; that one's end must leave them.
    m_driver.begin_picture_all();
    const HQ2D::HQDrawHandle* drawing = Global().Renderers().DrawHandle();
    // Without this, two null handles would compare equal below and the test would pass with no
    // renderer running.
    ASSERT_NE(drawing, nullptr);
    other.reset();
    EXPECT_EQ(Global().Renderers().DrawHandle(), drawing);
    EXPECT_TRUE(Global().Renderers().IsStarted());
    m_driver.end_picture_all();
}

TEST_F(Internals, DepthsStepDownFromJustBelowOneAndRestartWithAFlush) {
    Establish(1);
    m_driver.begin_picture_all();
    m_driver.submissions = 0;
    // The first depth is 1 - 4/2^24. A float just below one can still tell apart steps of 1/2^24,
    // and the next depth, 1 - 5/2^24, is one such step lower.
    EXPECT_EQ(m_driver.StepDrawOrder(ZT_Rendition()), 1 - 0x4p-24f);
    EXPECT_EQ(m_driver.submissions, 1);

    m_driver.begin_picture_all();
    EXPECT_EQ(m_driver.StepDrawOrder(ZT_Rendition()), 1 - 0x5p-24f) << "a nested picture goes on from the outer one";

    // Two depths were taken above, so the count starts at 2. The call that returns the first depth
    // again ends the loop uncounted, which leaves the number of different depths in one round.
    int steps = 2;
    for (; m_driver.StepDrawOrder(ZT_Rendition()) != DrawOrder::kFirstDepth; ++steps) {
    }
    // This is 2^24 - 4: the numerators run from 4 to 2^24 - 1, so the last depth is 1/2^24 and
    // zero is never reached.
    EXPECT_EQ(steps, 16'777'212);
    // One flush at the first depth and one at the restart. Neither the nested picture nor the
    // millions of steps between add any.
    EXPECT_EQ(m_driver.submissions, 2);
}

TEST_F(Internals, OnlyAKindOfLowerRankFlushes) {
    using Kind = HQ2D::HQPrimitiveKind;
    Establish(2);
    constexpr struct {
        Kind kind;
        int flushes;
    } kSequence[] = {{Kind::Triangle, 1},      {Kind::Triangle, 0}, {Kind::LineSegment, 0},
                     {Kind::BasicPolyline, 1}, {Kind::None, 0},     {Kind::LineSegment, 1}};
    // Each row starts from the kind that the row before it set, so their order is part of the
    // test. None acts as the highest rank: switching to it costs nothing, and leaving it for
    // LineSegment flushes.
    for (const auto& [kind, flushes] : kSequence) {
        m_driver.submissions = 0;
        m_driver.SwitchPrimitiveKind(kind);
        EXPECT_EQ(m_driver.submissions, flushes) << static_cast<int>(kind);
    }
}

// Plain and watched drivers draw from one count, in the order of construction: the fixture's two
// members first, then the two built here.
TEST_F(Internals, SerialsCountTheDriversOfEitherKindFromOne) {
    EXPECT_EQ(m_anchor.Serial(), 1u);
    EXPECT_EQ(m_driver.Serial(), 2u);
    const WatchedDriver third;
    const VX_Driver fourth(false);
    EXPECT_EQ(third.Serial(), 3u);
    EXPECT_EQ(fourth.Serial(), 4u);
}

// Does not use the fixture's Establish, since that sets "Device Size" and the first half needs the
// option as registered.
TEST_F(Internals, TheDeviceSizeIsTheOptionOrElseTheWindowTimesTheBackingScale) {
    Vornhelm::Brivant::PAL::SetBackingScaleFactor(m_window.Handle(), 1.5f);
    m_driver.device_options().window_id = m_window.Handle();
    m_driver.current_renderer_options().set_window_size({100, 50});
    ASSERT_EQ(m_driver.establish_all(), kEstablished);
    // The scale applies to the option's size as well: 1280 x 1.5 = 1920 and 720 x 1.5 = 1080.
    EXPECT_EQ(m_driver.Window().deviceSize, (IntSize{1920, 1080})) << "1280 x 720 as registered, whatever the window";

    // A zero in either direction hands both over to the window: 100 x 1.5 = 150 and 50 x 1.5 = 75.
    // The 30 and the 40 given for the other direction are not used.
    for (const ZT_Int_XY windowSized : {ZT_Int_XY{0, 0}, ZT_Int_XY{0, 30}, ZT_Int_XY{40, 0}}) {
        m_driver.set_option("Device Size", windowSized);
        ASSERT_EQ(m_driver.establish_all(), kEstablished);
        EXPECT_EQ(m_driver.Window().deviceSize, (IntSize{150, 75})) << windowSized.x << " x " << windowSized.y;
    }
}

TEST_F(Internals, TheVirtualDeviceChoosesTheApiAndTheDrawThreadFollowsIt) {
    using Engine::DeviceApiKind;
    // The option ignores case; the device-API command does not.
    constexpr struct {
        const wchar_t* virtualDevice;
        DeviceApiKind api;
    } kOptions[] = {{L"dx12", DeviceApiKind::D3D12},  {L"DX11", DeviceApiKind::D3D11},
                    {L"Dx12", DeviceApiKind::D3D12},  {L"", DeviceApiKind::D3D11},
                    {L"Metal", DeviceApiKind::D3D11}, {L"swDX11", DeviceApiKind::SoftwareD3D11}};
    // The kind of API and the draw thread belong to the process, not to a driver. Rows that go
    // from Direct3D 12 to 11 therefore also check that the thread stops again.
    for (const auto& [virtualDevice, api] : kOptions) {
        SCOPED_TRACE(std::filesystem::path(virtualDevice).string());
        WatchedDriver driver;
        driver.device_options().window_id = m_window.Handle();
        driver.current_renderer_options().set_window_size({100, 50});
        driver.set_option("Device Size", ZT_Int_XY{});
        driver.set_option("Virtual Device", std::wstring(virtualDevice));
        ASSERT_EQ(driver.establish_all(), kEstablished);
        EXPECT_EQ(Engine::GetDeviceApiKind(), api);
        EXPECT_EQ(GetDrawThreadQueue().IsRunning(), Engine::IsD3D12(api));
    }

    constexpr struct {
        const wchar_t* name;
        DeviceApiKind api;
    } kCommands[] = {{L"Dx12", DeviceApiKind::D3D12}, {L"dx12", DeviceApiKind::D3D11}, {L"DX12", DeviceApiKind::D3D11}};
    for (const auto& [name, api] : kCommands) {
        SCOPED_TRACE(std::filesystem::path(name).string());
        WatchedDriver driver;
        // The command reports success for the spellings it does not know too, so only the API kind
        // read afterwards tells that they gave Direct3D 11.
        ASSERT_TRUE(driver.select_device_api(name));
        EXPECT_EQ(Engine::GetDeviceApiKind(), api);
        EXPECT_EQ(GetDrawThreadQueue().IsRunning(), Engine::IsD3D12(api));
    }
}

TEST_F(Internals, ConfigurationLevelsCountRoundAndChooseTheGeometryFlags) {
    // Levels above 3 wrap round in threes: 5 gives 2, 4 gives 1 and 6 gives 3, while zero and
    // negative levels are kept. `changed` is relative to the row before, and the first row relies
    // on 3 being the level at the start.
    constexpr struct {
        int32_t given, level;
        uint32_t flags;
        bool changed;
    } kSequence[] = {{3, 3, 4, false}, {5, 2, 3, true},    {4, 1, 27, true},   {6, 3, 4, true},
                     {0, 0, 27, true}, {-1, -1, 4, false}, {-3, -3, 27, true}, {2, 2, 3, false}};
    for (const auto& [given, level, flags, changed] : kSequence) {
        SCOPED_TRACE(given);
        // Setting a level raises this flag but does not lower it, so it is cleared for each row.
        Global().levelChanged = false;
        Global().SetConfigurationLevel(given);
        EXPECT_EQ(static_cast<int32_t>(Global().configuration.level), level);
        EXPECT_EQ(Global().configuration.geometry.Value(), flags);
        EXPECT_EQ(Global().levelChanged, changed);
    }
}

/// A level or lists' switch asked for within a long-term section waits for its end, and then applies in the order
/// asked: a level sets the lists' switch anew.
TEST_F(Internals, SwitchesAskedForWithinALongTermSectionApplyAtItsEnd) {
    Establish(3);
    m_driver.begin_picture_all();
    // Opens a section over the whole 100 x 50 window, makes the requests in it and checks that
    // neither the configuration nor the change flag moved. Ending the section then applies them,
    // and the caller checks the outcome.
    const auto section = [&](const auto& within) {
        m_driver.BeginLongTermData({0, 99, 0, 49});
        Global().levelChanged = false;
        const DrawingConfiguration before = Global().configuration;
        within();
        EXPECT_EQ(Global().configuration.level, before.level);
        EXPECT_EQ(Global().configuration.geometry, before.geometry);
        EXPECT_FALSE(Global().levelChanged);
        m_driver.EndLongTermTransparency();
    };
    const auto expectLevel = [&](int32_t level, uint32_t flags, bool changed) {
        EXPECT_EQ(static_cast<int32_t>(Global().configuration.level), level);
        EXPECT_EQ(Global().configuration.geometry.Value(), flags);
        EXPECT_EQ(Global().levelChanged, changed);
    };

    // Turning the lists off adds 1 to level 3's flags, 4 + 1 = 5, and does not count as a change
    // of level.
    section([&] { Global().SetTransparencyEnabled(false); });
    expectLevel(3, 5, false);
    section([&] {
        Global().SetTransparencyEnabled(true);
        Global().SetConfigurationLevel(2);
    });
    expectLevel(2, 3, true);
    // The reverse order to the section before: the level sets the flags to 4, then the switch
    // makes them 5. Applied the other way round, the level would wipe the switch out and leave 4.
    section([&] {
        Global().SetConfigurationLevel(3);
        Global().SetTransparencyEnabled(false);
    });
    expectLevel(3, 5, true);
    m_driver.end_picture_all();
}

TEST_F(Internals, SpecialLinePatternsAndSkippedDashes) {
    Establish(1);
    ZT_Rendition pen;
    // Sets the pattern on the shared pen before asking, so each call stands alone and the order of
    // the calls does not matter.
    const auto matches = [&](int32_t pattern) {
        pen.set_line_pattern(pattern);
        return m_driver.MatchesSpecialLinePattern(pen);
    };
    EXPECT_TRUE(matches(18));
    EXPECT_FALSE(matches(1) || matches(2) || matches(17) || matches(35));
    // Patterns 2 and 17 were refused just above; this option alone makes them special.
    Options::PrivateInterface.In(m_driver.offered_options())->EnableExtraLinePatterns(true);
    EXPECT_TRUE(matches(2) && matches(17));
    for (const auto& [dashes, expected] : {std::pair<std::vector<uint16_t>, bool>{{12, 2, 6, 6, 4}, true},
                                           {{12, 2, 6, 5}, false},
                                           {{12, 2, 6}, false}}) {
        pen.set_custom_line_pattern(dashes);
        EXPECT_EQ(m_driver.MatchesSpecialLinePattern(pen), expected);
    }

    // Steps of 3 from 1000.5 steps to the left of a device 100 wide.
    constexpr struct {
        int32_t count, left;
        double x;
        bool drawn, skipped;
    } kRuns[] = {{200, 200, -3001.5, true, false}, {1000, 1000, -3001.5, false, true}, {5000, 4000, -1.5, true, true}};
    for (const auto& run : kRuns) {
        // Count, position and both flags are changed in place, so each run starts from fresh
        // copies.
        int32_t count = run.count;
        ZT_Point_D position{-3001.5, 10, 0};
        bool parity = false, skipped = false;
        EXPECT_EQ(m_driver.SkipDashStepsOutsideWindow(count, {3, 0, 0}, position, 100, 50, parity, skipped), run.drawn);
        // The parity flag is expected to turn only in the run that had steps taken off its count.
        // A run dropped whole keeps its count and its position.
        EXPECT_EQ(std::tuple(count, position.x, skipped, parity),
                  std::tuple(run.left, run.x, run.skipped, run.left != run.count));
    }
}

TEST(TrackedValues, ChangeExactlyWhenTheyDifferFromWhatIsApplied) {
    TrackedValue<Rect4f> value;
    // Nothing has been applied yet, so a new value counts as changed even before it is first set.
    EXPECT_TRUE(value.Changed());
    value.Set({0, 0, 1, 1});
    value.Commit();
    value.Set({0, 0, 2, 1});
    EXPECT_TRUE(value.Changed());
    // Going back to what was applied cancels the change: the comparison is with the committed
    // value, not with the one set last.
    value.Set({0, 0, 1, 1});
    EXPECT_FALSE(value.Changed());

    // NaN is unequal to itself, so a rectangle holding one stays changed even straight after its
    // commit. It costs a repeated update but can never hide a needed one.
    const Rect4f withNan{0, NAN, 1, 1};
    value.Set(withNan);
    value.Commit();
    value.Set(withNan);
    EXPECT_TRUE(value.Changed());
}

TEST(WindowRectangles, ClampToTheDeviceAndSurviveTheExtremes) {
    const WindowGeometry window{.size = {40, 30}, .origin = {10, 5}, .deviceSize = {100, 50}};
    // The rectangle includes its last pixels, while the box ends one past them: 10 + 39 + 1 = 50
    // and 5 + 29 + 1 = 35.
    EXPECT_EQ(window.ToTarget({0, 39, 0, 29}), (PixelBox{10, 5, 50, 35}));
    // Adding the origin and the one to INT32_MAX must not wrap round to a negative edge, or the
    // clamped box would not cover the device.
    EXPECT_EQ(window.ClampRect(window.ToTarget({INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX})),
              (PixelBox{0, 0, 100, 50}));
    // A box wholly before the device still keeps one pixel, whereas one wholly beyond it becomes
    // empty at the far corner.
    EXPECT_EQ(window.ClampRectToDevice({-5, -9, -3, -1}), (PixelBox{0, 0, 1, 1}));
    EXPECT_EQ(window.ClampRectToDevice({120, 55, 130, 60}), (PixelBox{100, 50, 100, 50}));
    // The centre rounds down, (-4 + 1) / 2 = -1.5 to -2, and is found without the sum of two edges
    // near INT32_MAX overflowing.
    EXPECT_EQ((LogicalMapping{{-4, 1, INT32_MAX - 2, INT32_MAX}, {}}.Center()), (IntPoint{-2, INT32_MAX - 1}));
}

// A region saved far off the window's near side is cut off by almost the whole range of an integer: nothing of it fits
// its surface, and nothing of it is held or brought back, without an edge or an offset beyond that range.
TEST(SavedRegions, ThatLieTheRangeOfAnIntegerOffTheWindowHoldAndBringBackNothing) {
    // A box 7 wide and 61 high, placed at x = INT32_MAX on a surface of 26 x 60: no column fits,
    // and 60 of the 61 rows do.
    const PixelBox fitted = FitCopy({0, 0, 7, 61}, {7, 61}, {INT32_MAX, 0}, {26, 60});
    EXPECT_EQ(fitted, (PixelBox{0, 0, 0, 60}));
    const RegionCopy saved{fitted, {INT32_MAX, 0}};
    const PixelBox held = HeldAfterSave(saved, {}, false);
    EXPECT_TRUE(held.IsEmpty());
    // Empty is not enough: the edges must not have crossed either, as a wrapped subtraction could
    // make them do.
    EXPECT_LE(held.left, held.right);

    // Drawn back into the window's pixels 60 onwards: of what no read-back wrote, nothing comes.
    const RegionCopy back = HeldPart({{0, 0, 7, 61}, {60, 12}}, {INT32_MAX, 0, 26, 60});
    EXPECT_TRUE(back.source.IsEmpty());
    EXPECT_EQ(back.destination, (IntPoint{60, 12}));
    // What does meet still goes where it went.
    EXPECT_EQ(HeldPart({{0, 0, 7, 61}, {60, 12}}, {2, 3, 26, 60}).source, (PixelBox{2, 3, 7, 60}));
    // The held part starts 2 right of and 3 below the source's corner, so the destination moves by
    // the same amount: 60 + 2 = 62 and 12 + 3 = 15.
    EXPECT_EQ(HeldPart({{0, 0, 7, 61}, {60, 12}}, {2, 3, 26, 60}).destination, (IntPoint{62, 15}));
}

TEST(MemoryLimits, TransparencyBuffersAndTheRetainedBudgetFollowTheCard) {
    constexpr uint64_t kMiB = 1 << 20;
    // Takes both memory sizes in MiB and returns the fragment and pixel capacities as a pair, so
    // that one comparison covers both.
    const auto capacity = [](uint64_t dedicated, uint64_t shared, HQGeomFlags flags = {}) {
        const auto [fragments, pixels] = TransparencyCapacity::For({dedicated * kMiB, shared * kMiB}, flags);
        return std::pair(fragments, pixels);
    };
    // In units of 2^20 these are 10.5 fragments and 16 pixels. A 512 MiB card gets 4 of each,
    // unless the flag refuses the small buffers.
    EXPECT_EQ(capacity(2048, 8192), std::pair(11'010'048u, 16'777'216u));
    EXPECT_EQ(capacity(512, 8192), std::pair(4'194'304u, 4'194'304u));
    EXPECT_EQ(capacity(512, 0, HQGeom::NoLowMemoryBuffers), std::pair(11'010'048u, 16'777'216u));
    // With only 48 MiB dedicated beside 8192 shared, the small buffers are not chosen: the
    // fragments get 32 x 2^20, more than on the 2048 MiB card.
    EXPECT_EQ(capacity(48, 8192), std::pair(33'554'432u, 16'777'216u));

    _putenv("MAXRMDEVICEMEMORYPERCENT=25");
    EXPECT_EQ(RMMemoryBudget::FromEnvironment().deviceBudget, 128 * kMiB);
    // The percentage is still set at this point, so the result of 700 MiB shows that the absolute
    // figure wins over it.
    _putenv("MAXRMDEVICEMEMORY=700");
    _putenv("MINRMBUCETFILLINGRATE=many");
    EXPECT_EQ(RMMemoryBudget::FromEnvironment().deviceBudget, 700 * kMiB);
    // A value that is no number reads as zero.
    EXPECT_EQ(RMMemoryBudget::FromEnvironment().minBucketFillingRate, 0);
}

TEST(LoadTimeSettings, AnyGlowSettingCountsAndAHudThatIsNoNumberIsOff) {
    // The value 0 is still a setting: the variable's presence decides, not what it says.
    _putenv("DISABLE_GLOW_LOD=0");
    _putenv("VX_HUD=on");
    EXPECT_TRUE(LoadSettings::FromEnvironment().glowLodDisabled);
    EXPECT_EQ(LoadSettings::FromEnvironment().hudLevel, 0);
}

TEST(FrameRates, CountOnlyPresentedPicturesAndForgetOldOnes) {
    FrameTimer timer;
    // Feeds the timer invented times from a fixed start, so the rates come out exact and no real
    // clock is involved.
    const auto frame = [&](int milliseconds, bool presented = true) {
        const FrameTimer::Clock::time_point start;
        timer.BeginFrame(start);
        if (presented)
            timer.MarkPresented();
        timer.EndFrame(start + std::chrono::milliseconds(milliseconds));
    };
    // Neither counts: the first was not presented, and the second took no time, from which no rate
    // can be worked out.
    frame(10, false);
    frame(0);
    EXPECT_EQ(timer.FrameCount(), 0u);

    // Seventeen pictures at 100 a second, then three at 50, so that both sums below span the
    // change.
    for (int picture = 0; picture < 20; ++picture)
        frame(picture < 17 ? 10 : 20);
    EXPECT_EQ(timer.LastRate(), 50);
    EXPECT_EQ(timer.SumOfLast5(), 2 * 100 + 3 * 50);
    EXPECT_EQ(timer.SumOfLast15(), 12 * 100 + 3 * 50);
    // Each picture moves the smoothed rate halfway to its own: from about 100 to 75, 62.5 and
    // 56.25. The tolerance covers the small remainder from its start at zero.
    EXPECT_NEAR(timer.SmoothedRate(), 56.25, 0.01);
}

/// A host that shows each picture after ending it has the picture counted when it is shown, once, by the time from its
/// start to its end; pictures never shown, and a second showing, leave the figures as they are.
TEST(FrameRates, CountAPictureShownAfterItsEndOnce) {
    FrameTimer timer;
    const FrameTimer::Clock::time_point start;
    // Ends a picture without showing it, which leaves it waiting for a later MarkShown.
    const auto ended = [&](int milliseconds) {
        timer.BeginFrame(start);
        timer.EndFrame(start + std::chrono::milliseconds(milliseconds));
    };
    ended(10);
    EXPECT_EQ(timer.FrameCount(), 0u);
    timer.MarkShown();
    timer.MarkShown();
    EXPECT_EQ(timer.FrameCount(), 1u);
    EXPECT_EQ(timer.LastRate(), 100);
    // Halfway from the starting zero to this picture's 100.
    EXPECT_EQ(timer.SmoothedRate(), 50);

    ended(20);
    ended(40);
    EXPECT_EQ(timer.FrameCount(), 1u);

    // Shown within the picture, it is counted at its end, and not again when shown once more.
    timer.BeginFrame(start);
    timer.MarkShown();
    timer.EndFrame(start + std::chrono::milliseconds(25));
    timer.MarkShown();
    EXPECT_EQ(timer.FrameCount(), 2u);
    EXPECT_EQ(timer.LastRate(), 40);
    // Only the two counted pictures add their time, 10 + 25; the 20 and 40 of those never shown
    // are left out.
    EXPECT_EQ(timer.TotalMilliseconds(), 35);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
