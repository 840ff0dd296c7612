// Drivers as the host meets them before, instead of and after drawing: creation, options, failure and reset.
#include <d3d11.h>
#include <pal/settings.h>
#include <qrn/globals.h>
#include <qrn/sys.h>
#include <wrl/client.h>

#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "support/colors.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using Microsoft::WRL::ComPtr;
using QRN::Brivant::QRNGlobals;
namespace PAL = Vornhelm::Brivant::PAL;

constexpr ZT_Point kLine[] = {{10, 20}, {50, 20}};

void SetEnvironment(const wchar_t* name, const wchar_t* value) {
    Vornhelm::Brivant::PAL::Settings::envVars().setString(name, value);
}

/// Everything that a host does to a device in a picture, none of which may need an establish.
void RunPicture(ZT_Device_Data& device) {
    const ZT_Rendition rendition(device);
    device.begin_picture_all();
    device.draw(ZT_Actions::Window, rendition);
    device.draw(ZT_Actions::Background, rendition);
    device.draw(ZT_Actions::Polyline<ZT_Space::kDC>, rendition, 2, kLine);
    device.sync_rendition(rendition);
    device.call_stored_function(rendition, nullptr, 4);
    if (auto* begin = Options::BeginDrawQuibLongTermData.In(device.offered_options())) {
        begin(&device, {0, 63, 0, 47});
        Options::EndDrawQuibLongTermData.In(device.offered_options())(&device);
    }
    device.flush(true);
    device.finish();
    device.end_picture_all();
    device.update_all({0, 63, 0, 47});
    device.recreate_swap_chain(2);
}

TEST(Creation, TheTestFlagDecidesWhoHoldsTheEngineGlobals) {
    const Host::LoadedModule library;
    auto* create = library.Find<VX_CreateTestDevice>("ZD_Test_Device");
    for (const bool test : {true, false}) {
        Host::DevicePtr first(create(test));
        Host::DevicePtr second(create(test));
        EXPECT_EQ(QRNGlobals::refCount(), test ? 1u : 0u);
        first.reset();
        EXPECT_EQ(QRNGlobals::refCount(), test ? 1u : 0u);
        second.reset();
        EXPECT_EQ(QRNGlobals::refCount(), 0u);
    }
}

/// Establishes `device` in `window` on `api`, as a host opens a view, without the anchoring device of a
/// `Host::DriverModule`.
void EstablishIn(ZT_Device_Data& device, const Host::Window& window, const wchar_t* api) {
    device.device_options().window_id = window.Handle();
    device.set_option("Window ID", static_cast<void*>(nullptr));
    device.set_option("Virtual Device", std::wstring(api));
    Options::SetConfigLevel.In(device.offered_options())(static_cast<int32_t>(Level::Advanced));
    device.current_renderer_options().set_window_origin({0, 0});
    device.current_renderer_options().set_window_size({64, 48});
    device.set_option("Device Size", ZT_Int_XY{64, 48});
    ASSERT_EQ(device.establish_all(), kEstablished);
}

// A host may close its model view before a sheet that it keeps open beside it: the process-wide state goes with
// whichever device is the last, and with it the engine's device, the reference on its globals and the disabled flag
// of a reset, so that the next view draws again.
TEST(Creation, TheLastDeviceOfEitherKindTakesTheProcessStateWithIt) {
    const Host::LoadedModule library;
    auto* create3D = library.Find<VX_CreateDevice>("ZD_Device");
    auto* create2D = library.Find<VX_CreateDevice>("ZD_Tramel_Create_HWA_Device");
    for (const wchar_t* api : {L"Dx11", L"Dx12"}) {
        SCOPED_TRACE(api == std::wstring(L"Dx11") ? "Direct3D 11" : "Direct3D 12");
        {
            const Host::Window window3D(64, 48);
            const Host::Window window2D(64, 48);
            Host::DevicePtr device3D(create3D());
            EstablishIn(*device3D, window3D, api);
            Host::DevicePtr device2D(create2D());
            EstablishIn(*device2D, window2D, api);
            // With a polyline kept on the GPU, whose buckets go with it.
            ZT_Device_Data& sheet = *device2D;
            Options::Enable2DRetainMode.In(sheet.offered_options())(true);
            sheet.begin_picture_all();
            Options::BeginDrawQuibLongTermData.In(sheet.offered_options())(&sheet, {0, 63, 0, 47});
            RetainModeInterface& retained = *Options::RetainMode.In(sheet.offered_options());
            ZT_Rendition pen(sheet);
            pen.set_color(ZT_RGB32::from_argb(kRed));
            pen.set_integer_coordinates(true);
            const RMPoint kept[] = {{10, 20}, {50, 20}};
            EXPECT_TRUE(retained.UpdateLogicalCoordinates({0, 63, 0, 47}, {0, 63, 0, 47}));
            EXPECT_TRUE(retained.AddPolyline(pen, 2, kept));
            Options::EndDrawQuibLongTermData.In(sheet.offered_options())(&sheet);
            sheet.end_picture_all();
            EXPECT_EQ(QRNGlobals::refCount(), 1u);
            EXPECT_EQ(QRN::Devices::Sys::VirtualDevices().size(), 1u);

            device2D->reset();
            device3D.reset();
            RunPicture(*device2D);
            device2D.reset();
        }
        EXPECT_EQ(QRNGlobals::refCount(), 0u);
        EXPECT_TRUE(QRN::Devices::Sys::VirtualDevices().empty());

        const Host::DriverModule module;
        View view(module, {.virtualDevice = api});
        view.BeginPicture(kWindowColor);
        view.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, view.Pen(kRed), 2, kLine);
        EXPECT_GT(view.ReadPicture().Count(kRed), 0);
        view.EndPicture();
    }
}

TEST(Creation, ADrawThreadSettingThatIsNoNumberLeavesNothingBehind) {
    const Host::LoadedModule library;
    auto* create3D = library.Find<VX_CreateDevice>("ZD_Device");
    auto* create2D = library.Find<VX_CreateDevice>("ZD_Tramel_Create_HWA_Device");

    SetEnvironment(L"VX_DRAWTHREAD", L"yes");
    EXPECT_THROW(create3D(), std::invalid_argument);
    EXPECT_EQ(QRNGlobals::refCount(), 0u);
    EXPECT_THROW(create2D(), std::logic_error) << "there is no process-wide state for a 2D device to join";

    SetEnvironment(L"VX_DRAWTHREAD", L"");
    const Host::DevicePtr device3D(create3D());
    const Host::DevicePtr device2D(create2D());
}

TEST(Unestablished, ADeviceDoesNothingUntilItHasALevelAndAWindow) {
    const Host::DriverModule module;
    const Host::DevicePtr device = module.Create2DDevice();
    RunPicture(*device);

    for (const int32_t noLevel : {0, -2}) {
        Options::SetConfigLevel.In(device->offered_options())(noLevel);
        EXPECT_EQ(device->establish_all(), kEstablished);
        RunPicture(*device);
    }

    Options::SetConfigLevel.In(device->offered_options())(1);
    EXPECT_EQ(device->establish_all(), kEstablishFailed);
    RunPicture(*device);
}

// A device size past the largest target that a device makes gets targets of that largest size, as a minimised
// window gets them of one pixel: a target refused there would reset every device of the process.
TEST(Unestablished, ADeviceSizePastTheLargestTargetEstablishesAtThatSize) {
    const Host::DriverModule module;
    View view(module, {});
    view.Device().set_option("Device Size", ZT_Int_XY{8, 100'000});
    EXPECT_EQ(view.Device().establish_all(), kEstablished);
    RunPicture(view.Device());
    EXPECT_NO_THROW(view.Resize(64, 48));
}

TEST(Unestablished, ALegacyDeviceClearsAndReadsBackButDrawsNothing) {
    SetEnvironment(L"GS_DEVICE_LEGACY", L"0");
    {
        const Host::DriverModule module;
        View view(module, {.level = Level::Advanced});
        EXPECT_EQ(view.Get(Options::Enable2DRetainMode)(true), 0);
        EXPECT_FALSE(view.Get(Options::LogicalTransformationMode)());

        view.BeginPicture(kWindowColor);
        view.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, view.Pen(kRed), 2, kLine);
        EXPECT_TRUE(SamePicture(view.ReadPicture(), Picture(64, 48, kWindowColor)));
        view.EndPicture();
    }
    SetEnvironment(L"GS_DEVICE_LEGACY", L"");
}

TEST(Reset, SilencesItsRecordsAndCommandsAndDisablesTheProcess) {
    std::optional<Host::DriverModule> module(std::in_place);
    std::optional<View> view(std::in_place, *module, Host::ViewSettings{});
    Host::DevicePtr other = module->Create2DDevice();

    // The 2D device's 53 records are the ones that a reset changes, and it gives all the same function.
    const ZT_Action_Table before = other->actions();
    other->reset();
    std::set<int32_t> changed;
    for (int32_t record = 0; record < ZT_Action_Table::kRecordCount; ++record) {
        if (other->actions()[record] != before[record]) {
            changed.insert(record);
            EXPECT_EQ(other->actions()[record], other->actions()[10]);
        }
    }
    EXPECT_EQ(changed.size(), 53u);
    for (const int32_t untouched : {9, 25, 29, 50, 64, 81, 113})
        EXPECT_FALSE(changed.contains(untouched)) << untouched;

    for (const ZT_Option_Table* table : {&other->offered_options(), &other->current_options()}) {
        for (const char* name : {"SetConfigLevel", "VX_PRIVATE_INTERFACE", "LoadFont", "Set Viewport"}) {
            ASSERT_NE(table->find(name), nullptr) << name;
            EXPECT_EQ(table->find(name)->value().as_pointer(), nullptr) << name;
        }
    }

    // The other driver keeps its records, but nothing that it is given reaches its target, however much.
    view->BeginPicture(kWindowColor);
    const ZT_Rendition pen = view->Pen(kRed);
    for (int line = 0; line < 50'000; ++line)
        view->Draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, kLine);
    EXPECT_EQ(view->ReadPicture().Count(kRed), 0);
    view->EndPicture();
    EXPECT_EQ(view->Device().establish_all(), kEstablishFailed);

    // Only new process-wide state draws again.
    const Host::LoadedModule keepLoaded;
    other.reset();
    view.reset();
    module.emplace();
    EXPECT_NO_THROW(view.emplace(*module, Host::ViewSettings{}));
}

TEST(Options, BothTablesHoldTheVocabularyAndItsCommandsIgnoreANullDriver) {
    const Host::DriverModule module;
    const Host::DevicePtr device = module.Create2DDevice();

    // The host's two, the core's 36, and the ten of the 2D device's twelve that the core lacks.
    for (const ZT_Option_Table* table : {&device->offered_options(), &device->current_options()}) {
        EXPECT_EQ(table->size(), 48u);
        EXPECT_EQ(table->find("Device Size")->value().as_int_pair(), (ZT_Int_XY{1280, 720}));
        EXPECT_EQ(table->find("Driver THIS")->value().as_pointer<ZT_Device_Data>(), device.get());
    }
    EXPECT_TRUE(device->options_block().complex_clip_supported());
    EXPECT_EQ(device->options_block().buffer_depth(), 24);

    const ZT_Option_Table& options = device->offered_options();
    for (const auto command : {Options::EndDrawQuibLongTermData, Options::BeginQuibLongterm, Options::EndQuibLongterm,
                               Options::BeginCopyQuibLongTermImage, Options::EndCopyQuibLongTermImage,
                               Options::BeginDrawQuibHighlightData, Options::EndDrawQuibHighlightData})
        command.In(options)(nullptr);
    Options::Flush.In(options)(nullptr);
    EXPECT_EQ(Options::RequireRedrawScreen.In(options)(nullptr, nullptr, nullptr, nullptr), VX_Redraw::NotNeeded);

    EXPECT_FALSE(Options::SetQuibMode.In(options)(true, nullptr));
    EXPECT_FALSE(Options::SetQuibMode.In(options)(true, device.get()));
    EXPECT_TRUE(Options::SetQuibMode.In(options)(false, device.get()));
    Options::SetInvalidGeometry.In(options)(device.get(), true);
    EXPECT_TRUE(Options::GetInvalidGeometry.In(options)(device.get()));
    EXPECT_FALSE(Options::GetInvalidGeometry.In(options)(nullptr));

    Options::Set2DRetainModeLevel.In(options)(3);
    EXPECT_EQ(Options::Enable2DRetainMode.In(options)(true), 3);
    EXPECT_TRUE(Options::CoordinatesUpdater.In(options)->UpdateLogicalCoordinates({0, 9, 0, 9}, {0, 9, 0, 9}));
    EXPECT_EQ(Options::Enable2DRetainMode.In(options)(false), 0);
    EXPECT_FALSE(Options::LogicalTransformationMode.In(options)());
}

TEST(Options, EstablishHandsOverTheStatusCallbackAndTheScale) {
    const Host::DriverModule module;
    View view(module, {.backingScale = 0.75f});
    EXPECT_EQ(view.Device().current_options().find("BackingScaleFactor")->value().as_float(), 1.0f);

    VX_StatusCallback* callback = nullptr;
    view.Device().set_option("Driver Status Callback", &callback);
    view.Establish();
    ASSERT_NE(callback, nullptr);
    const int32_t command = 0;
    EXPECT_EQ(callback(nullptr, &command), 0);
}

/// A host that draws into a swap chain of its own, made on its own device for its window, and a 2D device that it
/// hands both to.
class ForeignSwapChain : public ::testing::Test {
protected:
    ForeignSwapChain() {
        DXGI_SWAP_CHAIN_DESC desc{};
        desc.BufferDesc = {.Width = 64,
                           .Height = 48,
                           .RefreshRate = {},
                           .Format = DXGI_FORMAT_B8G8R8A8_UNORM,
                           .ScanlineOrdering = {},
                           .Scaling = {}};
        desc.SampleDesc.Count = 1;
        desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
        desc.BufferCount = 1;
        desc.OutputWindow = m_window.Handle();
        desc.Windowed = TRUE;
        desc.SwapEffect = DXGI_SWAP_EFFECT_SEQUENTIAL;
        if (FAILED(D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                                 D3D11_SDK_VERSION, &desc, &m_swapChain, &m_native, nullptr,
                                                 &m_context)))
            throw std::runtime_error("no device with a swap chain");

        m_device->set_option("Window ID", m_native.Get());
        m_device->set_option("Context ID", m_swapChain.Get());
        m_device->set_option("Device Size", ZT_Int_XY{});
        m_device->current_renderer_options().set_window_size({64, 48});
        Options::SetConfigLevel.In(m_device->offered_options())(1);
    }

    /// A picture of the line in `color` on `kWindowColor`, shown; `kLine` in the window's size.
    void DrawAndShow(int width, int height, uint32_t color) {
        ZT_Rendition pen(*m_device);
        pen.set_window_color(ZT_RGB32::from_argb(kWindowColor));
        pen.set_color(ZT_RGB32::from_argb(color));
        m_device->begin_picture_all();
        m_device->draw(ZT_Actions::Window, pen);
        m_device->draw(ZT_Actions::Background, pen);
        m_device->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, kLine);
        m_device->end_picture_all();
        m_device->update_all({0, width - 1, 0, height - 1});
    }

    static Picture WithLine(int width, int height, uint32_t color) {
        Picture picture(width, height, kWindowColor);
        Fill(picture, {10, 50, 20, 20}, color);
        return picture;
    }

    Picture ReadBack(int width, int height) {
        const ZT_Rendition pen(*m_device);
        ZT_Shared_Image image;
        m_device->draw(ZT_Actions::ReadColorImageDCI, pen, {0, height - 1}, {width - 1, 0}, ZT_Raster_Format::RGB32,
                       image);
        return image ? Picture::FromBgra(image->pixels(), image->width(), image->height(), image->row_bytes())
                     : Picture(0, 0, 0);
    }

    /// What the application's own buffer holds.
    Picture HostBuffer() {
        ComPtr<ID3D11Texture2D> buffer;
        ComPtr<ID3D11Texture2D> staging;
        D3D11_TEXTURE2D_DESC texture{};
        D3D11_MAPPED_SUBRESOURCE mapped{};
        if (FAILED(m_swapChain->GetBuffer(0, IID_PPV_ARGS(&buffer))))
            return Picture(0, 0, 0);
        buffer->GetDesc(&texture);
        texture.Usage = D3D11_USAGE_STAGING;
        texture.BindFlags = 0;
        texture.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        if (FAILED(m_native->CreateTexture2D(&texture, nullptr, &staging)))
            return Picture(0, 0, 0);
        m_context->CopyResource(staging.Get(), buffer.Get());
        if (FAILED(m_context->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped)))
            return Picture(0, 0, 0);
        Picture picture = Picture::FromBgra(mapped.pData, int(texture.Width), int(texture.Height), mapped.RowPitch);
        m_context->Unmap(staging.Get(), 0);
        return picture;
    }

    const Host::Window m_window{64, 48};
    ComPtr<IDXGISwapChain> m_swapChain;
    ComPtr<ID3D11Device> m_native;
    ComPtr<ID3D11DeviceContext> m_context;
    const Host::DriverModule m_module;
    const Host::DevicePtr m_device = m_module.Create2DDevice();
};

TEST_F(ForeignSwapChain, TakesThePlaceOfTheWindowAndSetsTheFormat) {
    ASSERT_EQ(m_device->establish_all(), kEstablished);
    DrawAndShow(64, 48, kRed);
    EXPECT_TRUE(SamePicture(ReadBack(64, 48), WithLine(64, 48, kRed)));
    // The update drew the pending line and brought it to the application's own buffer.
    EXPECT_TRUE(SamePicture(HostBuffer(), WithLine(64, 48, kRed)));
}

// The host tells the driver of its window's new size, and the driver fits the host's swap chain to it (the chain's
// first buffer is the driver's to hold, so the host cannot), in the format that the host chose.
TEST_F(ForeignSwapChain, FollowsTheWindowThatItsHostResizes) {
    ASSERT_EQ(m_device->establish_all(), kEstablished);
    DrawAndShow(64, 48, kRed);
    for (const auto& [width, height] : {std::pair{96, 64}, std::pair{70, 40}, std::pair{64, 48}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        SetWindowPos(m_window.Handle(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
        m_device->current_renderer_options().set_window_size({width, height});
        ASSERT_EQ(m_device->establish_all(), kEstablished);
        DrawAndShow(width, height, kGreen);
        EXPECT_TRUE(SamePicture(ReadBack(width, height), WithLine(width, height, kGreen)));
        EXPECT_TRUE(SamePicture(HostBuffer(), WithLine(width, height, kGreen)));
        DXGI_SWAP_CHAIN_DESC desc{};
        ASSERT_HRESULT_SUCCEEDED(m_swapChain->GetDesc(&desc));
        EXPECT_EQ(desc.BufferDesc.Format, DXGI_FORMAT_B8G8R8A8_UNORM);
    }
}

// The host's swap chain lives on the host's device, and so the view draws there when a 3D view opens beside it, whose
// device is the engine's: moved onto that one, the view could no longer bring its picture to the host's buffer, which
// kept what it held before. The 3D view draws its own pictures between, through the same renderers.
TEST_F(ForeignSwapChain, StaysOnTheHostsDeviceBesideA3DView) {
    ASSERT_EQ(m_device->establish_all(), kEstablished);
    DrawAndShow(64, 48, kRed);
    ASSERT_TRUE(SamePicture(HostBuffer(), WithLine(64, 48, kRed)));
    View threeD(m_module, {.device3D = true});
    for (const uint32_t color : {kGreen, kBlue}) {
        SCOPED_TRACE(color == kGreen ? "green" : "blue");
        DrawAndShow(64, 48, color);
        EXPECT_TRUE(SamePicture(ReadBack(64, 48), WithLine(64, 48, color)));
        EXPECT_TRUE(SamePicture(HostBuffer(), WithLine(64, 48, color)));
        threeD.BeginPicture(kWindowColor);
        threeD.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, threeD.Pen(color), 2, kLine);
        const Picture drawn3D = threeD.ReadPicture();
        threeD.EndPicture();
        // Through the 3D device's engine path a line along a pixel edge lands on the row below the host's.
        EXPECT_EQ(drawn3D.AtDevice(30, 21), color) << KeepPicture(drawn3D, "3D");
    }
}

/// The 2D device's frame-rate line, for a host that shows each picture after ending it, as hosts do: the picture is
/// counted when it is shown. Its line, printed at the first end picture more than a second after the first, gives the
/// smoothed rate, half the rate of the one picture shown before it: the picture took at least 5 ms, so at most 200
/// frames a second, and the line reads more than 0 and at most 100.
using FrameRateLine = DriverTest;
INSTANTIATE_ON_EVERY_API(FrameRateLine);

TEST_P(FrameRateLine, CountsThePicturesThatTheHostShowsAfterEndingThem) {
    PAL::Settings::write().currentProfile(L"Editor Configuration").setString(L"ShouldPrintVxFps", L"1");
    View& view = Open();
    const auto picture = [&view] {
        view.Device().begin_picture_all();
        view.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, view.Pen(kRed), 2, kLine);
        Sleep(5);
        view.Device().end_picture_all();
        view.Device().update_all(view.Bounds());
    };
    ::testing::internal::CaptureStdout();
    picture();
    Sleep(1100);
    picture();
    const std::string printed = ::testing::internal::GetCapturedStdout();
    PAL::Settings::write().currentProfile(L"Editor Configuration").setString(L"ShouldPrintVxFps", L"");

    const std::string::size_type line = printed.rfind("VX FPS: ");
    ASSERT_NE(line, std::string::npos) << printed;
    const double rate = std::strtod(printed.c_str() + line + 8, nullptr);
    EXPECT_GT(rate, 0) << printed;
    EXPECT_LE(rate, 100) << printed;
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
