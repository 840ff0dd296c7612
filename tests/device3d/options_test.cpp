// The 3D device's options, status commands and reports.
#include <gmock/gmock.h>
#include <pal/perf_log.h>
#include <qrn/diagnostics.h>
#include <qrn/sys.h>
#include <zarvo/geometry3d.h>
#include <zarvo/standard_draw.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "device_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using testing::HasSubstr;

using Options3D = Device3DTest;
INSTANTIATE_ON_EVERY_SETUP(Options3D);
using Commands3D = Device3DTest;
INSTANTIATE_ON_SETUP(Commands3D, kDx11);

/// A view of 512 x 512 at Advanced, whose 2D primitives take the 2D pipeline, set up as `prepare` has it before its
/// first establish. With no memory figures the per-pixel lists hold 2^22 fragments: sixteen layers of its window.
View3D& OpenLayeredView(View3D& view, const std::function<void(View3D&)>& prepare) {
    view.SetSize(512, 512);
    static const bool kDrawOrder = true;
    view->set_option("Use Draw Order Z Address", static_cast<const void*>(&kDrawOrder));
    view.Get(Options::SetConfigLevel)(static_cast<int32_t>(Level::Advanced));
    view.Get(Options::SetQuibMode)(true, &view.Device());
    prepare(view);
    EXPECT_TRUE(view.Establish());
    return view;
}

/// A picture of `layers` half-transparent squares over the whole window, in one long-term section.
void DrawLayers(View3D& view, int layers) {
    view.Begin();
    ZT_Rendition pen(view.Device());
    pen.set_color(ZT_RGB32::from_argb(0x800000FF));
    pen.set_transparency(true);
    const ZT_Point strip[] = {{-0.5f, -0.5f}, {511.5f, -0.5f}, {-0.5f, 511.5f}, {511.5f, 511.5f}};
    view.InLongTermDataIf(true, [&] {
        for (int layer = 0; layer < layers; ++layer)
            view->draw(ZT_Actions::Polytriangle<ZT_Space::k2D>, pen, 4, strip);
    });
    view.EndAndShow();
}

TEST_P(Commands3D, BothTablesHoldTheWholeVocabulary) {
    View3D& view = Create();
    for (const ZT_Option_Table* table : {&view->offered_options(), &view->current_options()}) {
        // The host's two, the core's, and the device's own.
        ASSERT_EQ(table->size(), 2u + 36 + 89);
        EXPECT_EQ(table->begin()[2 + 36].name(), "Driver Supports AntiAliasing");
        EXPECT_EQ(table->begin()[2 + 36 + 12].name(), "Set Viewport");
        EXPECT_EQ(table->end()[-1].name(), "VX Flush");
        EXPECT_EQ(table->find("Driver THIS")->value().as_pointer(), &view.Device());
    }
}

TEST_P(Options3D, EstablishWritesBackWhatTheDeviceCanDo) {
    View3D& view = Create();
    view->set_option(Options::Status.name, nullptr);
    view->set_option("VX Shader Cache Path", std::filesystem::temp_directory_path().wstring() + L"device3d");
    EXPECT_FALSE(view->offered_renderer_options().backing_store());
    ASSERT_TRUE(view.Establish());

    const bool direct3D12 = GetParam().IsDirect3D12();
    EXPECT_TRUE(view->offered_renderer_options().backing_store());
    EXPECT_EQ(view.Option(Options::Status.name).as_pointer(), nullptr);
    EXPECT_EQ(view.Option("Simultaneous Shadowmaps").as_int(), 6);
    EXPECT_EQ(view.Get(Options::PreviewEffect)(&view.Device(), 1), !direct3D12);
    EXPECT_EQ(GetWindow(view.Window(), GW_CHILD) != nullptr, direct3D12);

    const QRN::Devices::AFileHandler& files = QRN::Devices::Sys::FileHandler();
    ASSERT_EQ(files.effectPaths.size(), 1u);
    EXPECT_TRUE(files.effectPaths[0].ends_with(direct3D12 ? L"\\Direct3D12" : L"\\Direct3D11"));
    if (direct3D12) {
        EXPECT_TRUE(files.cacheDirectory.ends_with(L"device3d\\qrn"));
    }

    view.Get(Options::DebuggerBeginEvent)(L"picture");
    view.ShowPlainPicture(kRed);
    view.Get(Options::DebuggerSetMarker)(nullptr);
    view.Get(Options::DebuggerEndEvent)();
    view.Get(Options::GPUFlush)(true);
    EXPECT_EQ(view.Read().At(0, 0), kRed);
}

// "VX Flush" with its wait flag waits for the work of every driver to finish, whether or not it names a driver to flush
// first; without the flag it waits for nothing.
TEST_P(Options3D, FlushWaitsForAllWorkWhetherOrNotItNamesADriver) {
    View3D& view = Open();
    std::atomic<int> finishes = 0;
    QRN::Diagnostics::SetListener([&](const QRN::Diagnostics::Event& event) {
        if (event.kind == QRN::Diagnostics::EventKind::Flush &&
            event.value == static_cast<uint64_t>(QRN::Devices::EFlush::Finish))
            ++finishes;
    });
    const ZT_Device_Handle named{&view.Device()};
    const ZT_Device_Handle empty{nullptr};
    const struct {
        const ZT_Device_Handle* handle;
        bool wait;
    } cases[] = {{&named, true}, {&empty, true}, {nullptr, true}, {nullptr, false}, {&empty, false}};
    for (const auto& [handle, wait] : cases) {
        finishes = 0;
        view.Get(Options::FlushAndWait)(handle, wait);
        EXPECT_EQ(finishes > 0, wait) << (handle ? handle->device != nullptr : -1) << " " << wait;
    }
    QRN::Diagnostics::SetListener({});
}

TEST_P(Commands3D, BackingStoreIsValidForTheDriverThatDrewLast) {
    View3D& view = Open();
    const auto valid = [&] { return view.Get(Options::ValidBackingStore)(&view.Device()); };
    EXPECT_TRUE(valid());
    Open();
    EXPECT_FALSE(valid());
    view.ShowPlainPicture();
    EXPECT_TRUE(valid());
    *view.Option("Force Redraw").as_pointer<bool>() = true;
    EXPECT_FALSE(valid());
}

TEST_P(Commands3D, StatusCommandsAnswerWithOrWithoutACurrentDriver) {
    View3D& view = Open();
    const bool flag = true;
    VX_StatusRequest exchange{.pointer = &flag};
    EXPECT_EQ(view.Status(VX_Status::ExchangeDrawOrderFlag, exchange), 1);
    EXPECT_FALSE(*static_cast<const bool*>(exchange.pointer));
    view.Status(VX_Status::ExchangeDrawOrderFlag, exchange);
    EXPECT_EQ(exchange.pointer, &flag);

    Close(Open());
    const struct {
        int32_t command;
        const void* pointer;
        int64_t result;
        uint32_t value;
    } cases[] = {{3, nullptr, 0, 7}, {16, nullptr, 0, 7}, {-1, nullptr, 0, 7}, {6, L".", 1, 7},     {6, nullptr, 1, 7},
                 {7, nullptr, 1, 1}, {8, nullptr, 1, 0},  {13, nullptr, 1, 7}, {14, nullptr, 1, 7}, {15, "note", 1, 7}};
    for (const auto& [command, pointer, result, value] : cases) {
        VX_StatusRequest request{.value = 7, .pointer = pointer};
        EXPECT_EQ(view.Status(VX_Status{command}, request), result) << command;
        EXPECT_EQ(request.value, value) << command;
    }
}

// The host's font engine hands each glyph's coverage to the device's glyph blit, which draws the covered pixels.
TEST_P(Commands3D, GlyphBlitDrawsTheCoveredPixelsAndNothingWithoutAColour) {
    View3D& view = Open();
    view.Begin();
    const ZT_Rendition pen = view.ViewOf(view.Bounds(), kWindowColor);
    const ZT_RGB32 ink = ZT_RGB32::from_argb(kRed);
    const uint8_t coverage[] = {255, 255, 255, 255};
    view.Get(Options::BlitGlyph)(view.Device(), pen, {20, 30}, &ink, 2, 2, 2, coverage);
    view.Get(Options::BlitGlyph)(view.Device(), pen, {40, 30}, nullptr, 2, 2, 2, coverage);
    view.EndAndShow();

    const Picture picture = view.Read();
    int red = 0, left = picture.Width(), right = -1;
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            if (picture.At(x, y) == kWindowColor)
                continue;
            EXPECT_EQ(picture.At(x, y), kRed) << x << ", " << y;
            ++red;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    EXPECT_EQ(red, 4);
    EXPECT_EQ(left, 20);
    EXPECT_EQ(right, 21);
}

TEST_P(Commands3D, LockKeepsOtherThreadsOutAndSpareUnlocksReleaseNothing) {
    View3D& view = Open();
    VX_StatusRequest request;
    const auto heldOff = [&](auto release) {
        auto other = std::async(std::launch::async, [&] {
            VX_StatusRequest ping;
            view.Status(VX_Status::Ping, ping);
        });
        const bool waited = other.wait_for(std::chrono::milliseconds(100)) == std::future_status::timeout;
        release();
        return waited;
    };

    view.Status(VX_Status::Lock, request);
    EXPECT_TRUE(heldOff([&] { view.Status(VX_Status::Unlock, request); }));

    view.Begin();
    view.Status(VX_Status::Unlock, request);
    EXPECT_TRUE(heldOff([&] { view.EndAndShow(); }));
}

struct RecordingFontEngine final : VX_FontEngine {
    struct Line {
        std::string text;
        ZT_DCI_Point position;
        uint32_t color;
    };

    uint64_t AcquireFont(const BrFontDescriptor& descriptor, uint64_t*) override {
        ++fonts;
        return descriptor.imp->faceName == L"Verdana" && descriptor.imp->fieldsSet == 0xA3 ? 42 : 0;
    }
    void ReleaseFont(uint64_t font) override { fonts -= font == 42; }
    void DrawString(const ZT_Rendition& rendition, const ZT_DCI_Point& position, std::wstring_view text) override {
        EXPECT_EQ(rendition.text_font(), 42u);
        lines.push_back({{text.begin(), text.end()}, position, rendition.color().argb()});
    }
    std::array<ZT_Point, 4> MeasureString(const ZT_Rendition&, const ZT_DCI_Point&, std::wstring_view) override {
        return {};
    }

    int fonts = 0;
    std::vector<Line> lines;
};

TEST_P(Commands3D, OverlayDrawsItsTextTwiceThroughTheFontEngine) {
    RecordingFontEngine engine;
    VX_FontEngineHolder holder{&engine};
    View3D& view = Create();
    view->set_option("Font Engine", &holder);
    ASSERT_TRUE(view.Establish());
    view.ShowPlainPicture();

    VX_StatusRequest request{.value = 1, .pointer = nullptr, .secondPointer = "second note"};
    view.Status(VX_Status::SetOverlayLevel, request);
    view.Status(VX_Status::SetNotes, request);
    view->update_all({1, 63, 0, 47});
    EXPECT_TRUE(engine.lines.empty()) << "only an update from the window's corner has the overlay";

    view.ShowPlainPicture();
    const auto lines = engine.lines;
    Unload();
    EXPECT_EQ(engine.fonts, 0);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0].text, "");
    EXPECT_THAT(lines[1].text, HasSubstr("FPS:"));
    EXPECT_EQ(lines[2].text, "   Driver:  VX/Dx11");
    EXPECT_EQ(lines[3].text, "   second note");
    EXPECT_EQ(lines[0].color, 0xAA000000);
    EXPECT_EQ(lines[4].color, 0xAAFFFF00);
    EXPECT_EQ(lines[1].position.y, lines[0].position.y - 18);
    // In window coordinates, y upwards: the shadow a row under the window's top row, the text a row lower and a
    // column to its left.
    EXPECT_EQ(lines[0].position, (ZT_DCI_Point{3, 46, 0}));
    EXPECT_EQ(lines[4].position, (ZT_DCI_Point{2, 45, 0}));
}

/// A font engine that inks text as an 18-unit font would, through the glyph blit of the driver that it serves: each
/// character but a space a cell 5 units wide, at 6-unit steps, from 3 units below the baseline of its line to 13 above
/// it. A line is drawn with its baseline at the position, from its left end.
struct InkingFontEngine final : VX_FontEngine {
    static constexpr uint32_t kYellowText = 0xFFFFFF00;  ///< The overlay's text colour, drawn opaque.
    static constexpr int kAdvance = 6;
    static constexpr int kInkWidth = 5;
    static constexpr int kAscent = 13;
    static constexpr int kDescent = 3;

    uint64_t AcquireFont(const BrFontDescriptor&, uint64_t*) override { return 1; }
    void ReleaseFont(uint64_t) override {}
    void DrawString(const ZT_Rendition& rendition, const ZT_DCI_Point& position, std::wstring_view text) override {
        if (text.empty())
            return;
        const int width = kAdvance * static_cast<int>(text.size());
        const int height = kAscent + kDescent + 1;
        std::vector<uint8_t> coverage(size_t(width) * height, 0);
        for (size_t character = 0; character < text.size(); ++character) {
            if (text[character] == L' ')
                continue;
            for (int row = 0; row < height; ++row)
                std::fill_n(coverage.begin() + row * width + kAdvance * int(character), kInkWidth, 255);
        }
        const ZT_RGB32 ink = rendition.color();
        (*blit)(*driver, rendition, {position.x, position.y + kAscent}, &ink, width, height, width, coverage.data());
        ++linesDrawn;
    }
    std::array<ZT_Point, 4> MeasureString(const ZT_Rendition&, const ZT_DCI_Point&, std::wstring_view) override {
        return {};
    }

    ZT_Renderer_Data* driver = nullptr;
    ZT_Blit_Glyph* blit = nullptr;
    int linesDrawn = 0;
};

// The overlay's text lies in its panel at the window's top, in window coordinates, y upwards, as the panel and the
// font engine take them: the text's first line, empty, has its baseline two columns right of the window's top left
// pixel and two rows below it, its shadow's a row higher and a column further on; each line lies 18 units under the
// one before.
TEST_P(Options3D, OverlayTextLiesInItsPanelAtTheWindowsTop) {
    constexpr int kWidth = 400, kHeight = 300;
    InkingFontEngine engine;
    VX_FontEngineHolder holder{&engine};
    View3D& view = Create();
    view.SetSize(kWidth, kHeight);
    view->set_option("Font Engine", &holder);
    ASSERT_TRUE(view.Establish());
    engine.driver = &view.Device();
    engine.blit = &view.Get(Options::BlitGlyph);
    VX_StatusRequest overlay{.value = 4};
    view.Status(VX_Status::SetOverlayLevel, overlay);

    view.ShowPlainPicture();
    const Picture picture = view.Read();
    // The lines of the text proper, each drawn twice: its empty first line inks nothing.
    const int lines = engine.linesDrawn / 2;
    // The overlay's font goes with the driver, before the host's font engine.
    Unload();
    ASSERT_GE(lines, 4) << "frame rate, driver, primitives and draw calls";

    int top = -1, bottom = kHeight, left = kWidth;
    std::set<int> inkedRows;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t pixel = picture.AtDevice(x, y);
            if (pixel != InkingFontEngine::kYellowText && pixel != kBlack)
                continue;
            top = std::max(top, y);
            bottom = std::min(bottom, y);
            left = std::min(left, x);
            if (pixel == InkingFontEngine::kYellowText)
                inkedRows.insert(y);
        }
    }
    // The shadow's first line shown has its baseline at 300 - 1 - 1 - 18; the text's, a unit lower, starts three
    // spaces in from column 2; its last line has its baseline 18 units a line lower.
    // The overlay draws without draw order, where the glyph blit's dots lie a row higher than its rows.
    constexpr int kDotsHigher = 1;
    const int firstBaseline = kHeight - 3 - 18 + kDotsHigher;
    const int lastBaseline = firstBaseline - 18 * (lines - 1);
    EXPECT_EQ(top, firstBaseline + 1 + InkingFontEngine::kAscent);
    EXPECT_EQ(left, 2 + 3 * InkingFontEngine::kAdvance);
    EXPECT_EQ(bottom, lastBaseline - InkingFontEngine::kDescent);
    for (int line = 0; line < lines; ++line)
        EXPECT_TRUE(inkedRows.contains(firstBaseline - 18 * line)) << line;
    // The background panel runs from 4 under the window's top to 10 under the last line's 18 units: the ink stays in
    // it, above the graph and the memory bar.
    EXPECT_LE(top, kHeight - 4);
    EXPECT_GE(bottom, kHeight - 18 * lines - 10);
    EXPECT_GE(left, 4);
}

TEST_P(Commands3D, FrameRateEventStartsWithTheEleventhMeasuredPicture) {
    View3D& view = Open();
    int events = 0;
    Vornhelm::Brivant::PAL::PerfLog_SetVXDriverFPSListener([&](const wchar_t* rate, const wchar_t*) {
        EXPECT_GT(std::stod(rate), 0);
        ++events;
    });
    for (int picture = 1; picture <= 11; ++picture) {
        view.Begin();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));  // Under a millisecond, it would not count.
        view.EndAndShow();
        EXPECT_EQ(events, picture > 10);
    }
    Vornhelm::Brivant::PAL::PerfLog_SetVXDriverFPSListener({});
}

// A host that switches per-pixel transparency off before its first view is established draws without the lists on
// either API: however many layers a section draws, none overflows them, and the host is never told to fall back.
TEST_P(Options3D, TransparencySwitchedOffBeforeTheFirstEstablishStaysOff) {
    View3D& view = OpenLayeredView(Create(), [](View3D& fresh) { fresh.Get(Options::SetOITEnabled)(false); });
    DrawLayers(view, 20);
    EXPECT_EQ(view.Get(Options::RequireRedrawScreen)(&view.Device(), nullptr, nullptr, nullptr), VX_Redraw::NotNeeded);
    EXPECT_FALSE(view.Get(Options::RequireFallback)());
}

// "HQGEOM Flag" off switches the 2D pipeline's geometry features off, the per-pixel lists among them, on either API and
// whether or not the establish changes the device: however many layers a section draws then, none overflows the lists.
// Switched on again, the next establish gives the lists back, and twenty layers overflow them.
TEST_P(Options3D, GeometryFlagSwitchesTheListsAtTheNextEstablish) {
    View3D& view = OpenLayeredView(Create(), [](View3D& fresh) { fresh->set_option("HQGEOM Flag", false); });
    DrawLayers(view, 20);
    EXPECT_EQ(view.Get(Options::RequireRedrawScreen)(&view.Device(), nullptr, nullptr, nullptr), VX_Redraw::NotNeeded);
    EXPECT_FALSE(view.Get(Options::RequireFallback)());

    view->set_option("HQGEOM Flag", true);
    ASSERT_TRUE(view.Establish());
    DrawLayers(view, 20);
    EXPECT_NE(view.Get(Options::RequireRedrawScreen)(&view.Device(), nullptr, nullptr, nullptr), VX_Redraw::NotNeeded);
    EXPECT_TRUE(view.Get(Options::RequireFallback)());
}

// A window of more pixels than the per-pixel lists' headers cover (2080 x 2080 over 2^22) gets headers for all of them:
// translucent squares at its last pixels blend once and twice, 0x80 blue over 0x102030, and nothing overflows.
TEST_P(Options3D, ListsCoverAWindowLargerThanTheirFirstHeaders) {
    constexpr int kSide = 2080;
    View3D& view = OpenLayeredView(Create(), [](View3D& fresh) { fresh.SetSize(kSide, kSide); });
    view.Begin();
    ZT_Rendition pen(view.Device());
    pen.set_color(ZT_RGB32::from_argb(0x800000FF));
    pen.set_transparency(true);
    const auto square = [&](float x0, float y0) {
        const ZT_Point strip[] = {{x0, y0}, {x0 + 30, y0}, {x0, y0 + 30}, {x0 + 30, y0 + 30}};
        view->draw(ZT_Actions::Polytriangle<ZT_Space::k2D>, pen, 4, strip);
    };
    view.InLongTermDataIf(true, [&] {
        square(2040.5f, 4.5f);
        square(2040.5f, 2044.5f);
        square(2040.5f, 2044.5f);
    });
    view.EndAndShow();
    EXPECT_EQ(view.Get(Options::RequireRedrawScreen)(&view.Device(), nullptr, nullptr, nullptr), VX_Redraw::NotNeeded);

    // Host y grows upwards: the square at the bottom of the drawing lies in the window's last rows.
    const Picture picture = view.Read();
    EXPECT_EQ(picture.At(2055, kSide - 1 - 20) & 0xFFFFFF, 0x081098u);  // 0x10, 0x20, 0x30 times 127/255, plus 128
    EXPECT_EQ(picture.At(2055, 20) & 0xFFFFFF, 0x0408CCu);
    EXPECT_EQ(picture.At(1000, 1000), kWindowColor);
}

// A measurement run asks for a log of the long-term sections whose fragments filled the per-pixel lists' buffer, by
// the geometry flag of its debugging parameters, before its first view is established.
TEST_P(Options3D, ASectionThatFillsTheFragmentBufferLeavesABenchmarkLog) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("benchmark3d_" + ::testing::PrintToString(GetParam()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    SetEnvironment(L"BenchmarkResultDir", folder.wstring());
    SetEnvironment(L"BenchmarkDrawing", L"sheet");
    SetEnvironment(L"BenchmarkCase", L"layers");
    const std::filesystem::path log = folder / "sheet_layers.log";

    View3D& view = OpenLayeredView(Create(), [](View3D& fresh) {
        ZT_Option_Table parameters;
        parameters.add({"HQGEOM", 4 | 64});  // Line fading, as Advanced has it, and the log.
        fresh.Get(Options::DebuggingParameters)(parameters);
    });
    DrawLayers(view, 15);
    EXPECT_FALSE(std::filesystem::exists(log)) << "a layer short of the buffer";

    std::ofstream(log) << "an earlier run\n";
    DrawLayers(view, 16);
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    EXPECT_TRUE(std::regex_match(text.str(), std::regex(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] )"
                                                        R"(count = 4194304, limits = 4194304\.\n)")))
        << text.str();
}

// "Disable 3d" leaves the five 3D records to the host's own routines, which draw a shell through the 2D records, from
// the first establish on; a reset then leaves them as they are. Without it the driver takes them, and a reset silences
// them.
TEST_P(Options3D, DisabledThreeDimensionalRecordsStayWithTheHost) {
    constexpr ZT_Int_Rectangle kPart{10, 29, 5, 14};
    for (const bool disabled : {false, true}) {
        SCOPED_TRACE(disabled);
        View3D& view = Create();
        view->set_option("Disable 3d", disabled);
        ASSERT_TRUE(view.Establish());

        // The shell's GPU copy is the module's: the shell goes before the module.
        {
            int hostShells = 0;
            const ZT_Routine_Observer observer([&](std::string_view routine, const ZT_Rendition&) {
                hostShells += routine == "ZD_Standard_Draw_3D_Shell";
            });
            const float left = kPart.left - 0.5f, right = kPart.right + 0.5f;
            const float bottom = kPart.bottom - 0.5f, top = kPart.top + 0.5f;
            ZT_Shell shell(
                std::vector<ZT_Point>{{left, bottom, 0}, {right, bottom, 0}, {left, top, 0}, {right, top, 0}});
            shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
            view.Begin();
            view->draw(ZT_Actions::Shell3D, view.FrontCamera(kWindowColor, kRed), shell);
            view.EndAndShow();
            EXPECT_EQ(hostShells, disabled ? 1 : 0);
            Picture expected(64, 48, kWindowColor);
            Fill(expected, kPart, kRed);
            // The host's own projection puts whole coordinates on pixels' corners: its square lies a pixel up and left.
            if (disabled)
                EXPECT_EQ(view.Read().Count(kRed), 20 * 10);
            else
                EXPECT_TRUE(SamePicture(view.Read(), expected));

            const ZT_Action_Record record = view->actions()[0];
            view->reset();
            EXPECT_EQ(view->actions()[0] == record, disabled);
        }
        Unload();
    }
}

// The overlay's primitive line counts the host's markers at every level, whichever way each is drawn: through the 2D
// pipeline, the engine path, or the host's own routine for markers with a symbol.
TEST_P(Options3D, OverlayCountsTheMarkersOfEachPictureAtEveryLevel) {
    RecordingFontEngine engine;
    VX_FontEngineHolder holder{&engine};
    View3D& view = Create();
    view->set_option("Font Engine", &holder);
    VX_StatusRequest overlay{.value = 3};
    const ZT_DCI_Point markers[] = {{10, 10, 0}, {20, 10, 0}, {30, 10, 0}, {40, 10, 0}, {50, 10, 0}};
    const ZT_RGB32 colors[] = {ZT_RGB32::from_argb(kRed), ZT_RGB32::from_argb(kBlue)};
    std::vector<std::pair<Level, std::string>> shown;
    for (const Level level : kLevels) {
        view.Get(Options::SetConfigLevel)(static_cast<int32_t>(level));
        if (!view.Establish())
            break;
        view.Status(VX_Status::SetOverlayLevel, overlay);
        view.Begin();
        ZT_Rendition pen(view.Device());
        view->draw(ZT_Actions::Polymarker2DI, pen, 5, markers);
        view->draw(ZT_Actions::ColorizedPolymarker2DI, pen, 2, markers, colors, false);
        pen.set_marker_symbol(ZT_Marker_Symbol::Cross);
        view->draw(ZT_Actions::Polymarker2DI, pen, 2, markers);
        engine.lines.clear();
        view.EndAndShow();
        const auto primitives = std::ranges::find_if(engine.lines, [](const RecordingFontEngine::Line& line) {
            return line.text.find("Prims/avg pts") != std::string::npos;
        });
        shown.emplace_back(level, primitives == engine.lines.end() ? "" : primitives->text);
    }
    // The overlay's font goes with the driver, before the host's font engine.
    Unload();
    ASSERT_EQ(shown.size(), std::size(kLevels));
    for (const auto& [level, text] : shown) {
        // Three polymarkers of 9 markers in all: 3 on average.
        EXPECT_THAT(text, testing::EndsWith(" - PM 3/3")) << static_cast<int>(level);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
