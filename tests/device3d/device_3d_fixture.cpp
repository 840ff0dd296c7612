/*
 * Drives the 3D device for the tests from module load to picture comparison. The fixture loads the
 * driver module on demand and owns the views, each pairing a window with a device the module made.
 * A view is sized, then established, and then draws between begin and end; reading it back turns
 * the driver's frame into a picture that tests can compare. Calls beyond the ordinary device
 * interface go through function pointers found in the device's current options.
 */
#include "device_3d_fixture.h"

#include <pal/settings.h>
#include <pal/views.h>
#include <zarvo/camera.h>
#include <zarvo/geometry3d.h>

#include <stdexcept>
#include <vector>

#include "base/draw_thread_queue.h"

namespace Brivant::Graphics::Testing {

namespace PAL = Vornhelm::Brivant::PAL;

// GoogleTest builds the parameterized test names from this text, so it must differ for each setup:
// the suffix keeps the two Direct3D 12 setups apart.
std::ostream& operator<<(std::ostream& stream, const ApiSetup& setup) {
    return stream << setup.api << (setup.drawThread ? "_Threaded" : "");
}

std::vector<ApiSetup> EverySetup() {
    std::vector<ApiSetup> setups;
    // The 3D device runs on both APIs, whatever the 2D pixel tests are limited to.
    for (const Api& api : {kDx11, kDx12}) {
        setups.push_back({api, false});
        if (api == kDx12)
            setups.push_back({api, true});
    }
    return setups;
}

void AimAtWindow(ZT_Device_Data& device, HWND window, const std::string& api, bool drawThread, int width, int height) {
    GetDrawThreadQueue().SetAllowed(drawThread);
    device.device_options().window_id = window;
    // Widens character by character, which is right for plain ASCII names only.
    device.set_option("Virtual Device", std::wstring(api.begin(), api.end()));
    device.current_renderer_options().set_window_size({width, height});
    device.set_option("Device Size", ZT_Int_XY{width, height});
}

// The window is declared before the device, so it exists when the device takes its handle and is
// destroyed after the device.
View3D::View3D(const Host::DriverModule& module, const std::string& api) : m_device(module.Create3DDevice()) {
    m_device->device_options().window_id = m_window.Handle();
    m_device->set_option("Virtual Device", std::wstring(api.begin(), api.end()));
    // Any pointer but null asks for the status commands.
    m_device->set_option(Options::Status.name, this);
    SetSize(64, 48);
}

void View3D::SetSize(int width, int height, float scale) {
    m_size = {width, height};
    // Only the window grows with the scale: 64 x 48 at 1.5 gives a 96 x 72 window, while the
    // device size and `Bounds` stay 64 x 48.
    m_window.Resize(int(width * scale), int(height * scale));
    PAL::SetBackingScaleFactor(m_window.Handle(), scale);
    m_device->current_renderer_options().set_window_size(m_size);
    m_device->set_option("Device Size", m_size);
}

ZT_Rendition View3D::ViewOf(const ZT_Int_Rectangle& rectangle, uint32_t color) const {
    ZT_Rendition view(*m_device);
    view.set_window_rectangle(rectangle);
    view.set_window_color(ZT_RGB32::from_argb(color));
    return view;
}

ZT_Rendition View3D::FrontCamera(uint32_t windowColor, uint32_t color) const {
    ZT_Rendition rendition = ViewOf(Bounds(), windowColor);
    // Pixel centres run from 0 to 63, so their middle is 31.5. A field 64 wide around it starts at
    // -0.5, which puts world x = 0 on the centre of pixel 0; 23.5 and 48 do the same for y.
    rendition.set_camera(ZT_Camera({.position = {31.5, 23.5, 10},
                                    .target = {31.5, 23.5, 0},
                                    .field_width = 64,
                                    .field_height = 48,
                                    .projection = 1},
                                   ZT_Precision::Double));
    rendition.set_color(ZT_RGB32::from_argb(color));
    return rendition;
}

void DrawHeldStrip(View3D& view, const ZT_Rendition& rendition) {
    // The points zigzag, so the two triangles share the diagonal from (30, 30) to (20, 40) and
    // fill the rectangle.
    ZT_Tristrip strip(std::vector<ZT_Point>{{20, 30, 0}, {30, 30, 0}, {20, 40, 0}, {30, 40, 0}});
    strip.Detach().set_natural_connectivity(ZT_Connectivity_Kind::Tristrip);
    view->draw(ZT_Actions::Tristrip3D, rendition, strip);
}

void View3D::Clear(const ZT_Int_Rectangle& rectangle, uint32_t color) {
    const ZT_Rendition view = ViewOf(rectangle, color);
    m_device->draw(ZT_Actions::Window, view);
    m_device->draw(ZT_Actions::Background, view);
}

void View3D::Begin(uint32_t color) {
    m_device->begin_picture_all();
    Clear(Bounds(), color);
}

void View3D::EndAndShow() {
    m_device->end_picture_all();
    m_device->update_all(Bounds());
}

void View3D::ShowPlainPicture(uint32_t color) {
    Begin(color);
    EndAndShow();
}

void View3D::InLongTermDataIf(bool longTerm, const std::function<void()>& draw) {
    if (!longTerm)
        return draw();
    // A fatal GoogleTest assertion inside `draw` returns from that callable alone, so the section
    // is still ended.
    Get(Options::BeginDrawQuibLongTermData)(m_device.get(), Bounds());
    draw();
    Get(Options::EndDrawQuibLongTermData)(m_device.get());
}

void View3D::MergeIncrementalData(uint32_t background) {
    const float noBlend[4] = {};
    Get(Options::SetIncrementalOpacity)(m_device.get(), 1.0f);
    Get(Options::SetIncrementalBlendColor)(m_device.get(), noBlend);
    Get(Options::DrawIncrementalData)(m_device.get(), ViewOf(Bounds(), background));
}

Picture View3D::Read() {
    return ToPicture(Get(Options::GetCurrentFrameData)(m_device.get()));
}

int64_t View3D::Status(VX_Status command, VX_StatusRequest& request) {
    const auto number = static_cast<int32_t>(command);
    return Get(Options::Status)(&request, &number);
}

Picture ToPicture(const QRN::Devices::FrameData* frame) {
    if (!frame)
        throw std::runtime_error("The driver gave no frame");
    // Rows are taken as tightly packed, four bytes a pixel: 256 bytes a row at width 64.
    return Picture::FromRgba(frame->bytes.data(), frame->width, frame->height, frame->width * 4);
}

Device3DTest::Device3DTest() {
    SetEnvironment(L"VX_DRAWTHREAD", GetParam().drawThread ? L"1" : L"0");
}

Device3DTest::~Device3DTest() {
    // The listener goes first, so unloading no longer reaches it, while injected faults stay in
    // force until the unload is over.
    QRN::Diagnostics::SetListener({});
    Unload();
    QRN::Diagnostics::SetFaults({});
}

void Device3DTest::SetEnvironment(const std::wstring& name, const std::wstring& value) {
    m_settings.Set(name, value);
}

const Host::DriverModule& Device3DTest::Module() {
    // After `Unload` the next call loads the module afresh, under the environment as it then
    // stands.
    return m_module ? *m_module : m_module.emplace();
}

void Device3DTest::Unload() {
    // The views hold devices made by the module, so they must go before it does. References from
    // `Create` and `Open` dangle afterwards.
    m_views.clear();
    m_module.reset();
}

View3D& Device3DTest::Create() {
    // Views are held by pointer so that the returned reference survives growth of the vector.
    return *m_views.emplace_back(std::make_unique<View3D>(Module(), GetParam().api.name));
}

View3D& Device3DTest::Open() {
    View3D& view = Create();
    // A failed start on Direct3D 12 would go on, unnoticed, on Direct3D 11.
    const ZT_String requested = view.Option("Virtual Device").as_string();
    // When this throws, the view stays in the list until the fixture unloads.
    if (!view.Establish() || view.Option("Virtual Device").as_string() != requested)
        throw std::runtime_error("The 3D device could not be established on the test's API");
    return view;
}

void Device3DTest::Close(View3D& view) {
    // Matches by address; `view` dangles once erased.
    std::erase_if(m_views, [&](const auto& held) { return held.get() == &view; });
}

}  // namespace Brivant::Graphics::Testing
