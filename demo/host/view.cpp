/*
 * Runs one device in its own window by setting options and then establishing, which makes them
 * take effect. The constructor and each change of size or scale go through Resize, which ends in
 * Establish; a change of level establishes directly. A picture runs from BeginPicture through the
 * draws to EndPicture, and is read back in between. The window colour given to BeginPicture is
 * kept, because Pen, the long-term data and the read-back use it later.
 */
#include "host/view.h"

#include <pal/views.h>
#include <zarvo/image.h>

#include <cmath>

#include "device3d/host_interface_3d.h"

namespace Brivant::Host {

namespace Options = Graphics::Options;

View::View(const DriverModule& module, const ViewSettings& settings)
    : m_settings(settings),
      m_window(settings.width, settings.height),
      m_device(settings.device3D ? module.Create3DDevice() : module.Create2DDevice()) {
    // The scale is set before Resize below, which establishes the device for the first time.
    Vornhelm::Brivant::PAL::SetBackingScaleFactor(m_window.Handle(), settings.backingScale);

    // Despite its name, "Window ID" is the native device. The window goes through the device options.
    m_device->device_options().window_id = m_window.Handle();
    m_device->set_option("Window ID", settings.nativeDevice);
    m_device->set_option("Virtual Device", settings.virtualDevice);
    // Get throws when the driver does not offer the command, so a failure here ends the
    // construction.
    Get(Options::SetConfigLevel)(static_cast<int32_t>(settings.level));
    Resize(settings.width, settings.height);
}

void View::Establish() {
    if (m_device->establish_all() != Graphics::kEstablished)
        throw std::runtime_error("the device could not be established");
}

void View::Resize(int width, int height) {
    m_settings.width = width;
    m_settings.height = height;
    // Only the native window is scaled. For 64 x 48 at a scale of 1.5 it becomes 96 x 72, while
    // the device is still told 64 x 48 below.
    m_window.Resize(std::lround(width * m_settings.backingScale), std::lround(height * m_settings.backingScale));

    // The window rectangle says where the host draws, "Device Size" how large the targets are. Here they are the same.
    m_device->current_renderer_options().set_window_origin({0, 0});
    m_device->current_renderer_options().set_window_size({width, height});
    m_device->set_option("Device Size", ZT_Int_XY{width, height});
    Establish();
}

void View::SetLevel(Level level) {
    m_settings.level = level;
    Get(Options::SetConfigLevel)(static_cast<int32_t>(level));
    Establish();
}

void View::SetBackingScale(float scale) {
    m_settings.backingScale = scale;
    Vornhelm::Brivant::PAL::SetBackingScaleFactor(m_window.Handle(), scale);
    // The host's size is unchanged, but the native window's size depends on the scale. Resize also
    // establishes the device again.
    Resize(m_settings.width, m_settings.height);
}

void View::BeginPicture(uint32_t windowColor) {
    // Stored before the call to Pen below, which takes its window colour from this member.
    m_windowColor = windowColor;
    m_device->begin_picture_all();

    const ZT_Rendition view = Pen(windowColor);
    Draw(ZT_Actions::Window, view);
    Draw(ZT_Actions::Background, view);
}

void View::EndPicture() {
    m_device->end_picture_all();
    m_device->update_all(Bounds());
}

ZT_Rendition View::Pen(uint32_t color) const {
    ZT_Rendition rendition(*m_device);
    rendition.set_window_color(ZT_RGB32::from_argb(m_windowColor));
    rendition.set_color(ZT_RGB32::from_argb(color));
    // Any alpha other than kOpaque turns transparency on.
    rendition.set_transparency(Alpha(color) != ZT_RGB32::kOpaque);
    return rendition;
}

void View::BeginLongTermData() {
    // Uses the colour of the latest BeginPicture, or opaque black before the first one. It is set
    // before the long-term drawing begins.
    Get(Options::SetQuibBackground)(m_device.get(), Pen(m_windowColor));
    Get(Options::BeginDrawQuibLongTermData)(m_device.get(), Bounds());
}

void View::EndLongTermData() {
    Get(Options::EndDrawQuibLongTermData)(m_device.get());
}

Picture View::ReadPicture() {
    if (m_settings.device3D) {
        // The 3D device offers its screen target instead of the image record, once what it has batched is drawn.
        const ZT_Device_Handle handle{m_device.get()};
        Get(Options::FlushAndWait)(&handle, true);
        const QRN::Devices::FrameData* frame = Get(Options::GetCurrentFrameData)(m_device.get());
        if (!frame)
            throw std::runtime_error("the driver gave no frame");
        // The frame's rows are packed, four bytes a pixel in the order R, G, B, A, so the pitch is
        // the width times 4.
        return Picture::FromRgba(frame->bytes.data(), frame->width, frame->height, frame->width * 4);
    }
    ZT_Shared_Image image;
    // Device y runs upward, so the corners go from the upper left to the lower right: (0, 47) to
    // (63, 0) for a view of 64 x 48. The action hands its result back in `image`, which stays
    // empty when there is none.
    Draw(ZT_Actions::ReadColorImageDCI, Pen(m_windowColor), {0, Height() - 1}, {Width() - 1, 0},
         ZT_Raster_Format::RGB32, image);
    if (!image)
        throw std::runtime_error("the driver gave no image");
    // The size comes from the image and not from the view, since with a backing scale the two can
    // differ.
    return Picture::FromBgra(image->pixels(), image->width(), image->height(), image->row_bytes());
}

void View::ThrowNotOffered(const char* option) {
    throw std::runtime_error(std::string("the driver does not offer ") + option);
}

}  // namespace Brivant::Host
