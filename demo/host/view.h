// A 2D device (or a 3D one) in a window of its own, driven the way the host library drives it: through its virtual
// operations, its action table and its named options, and nothing else.
//
//     DriverModule module;
//     View view(module, {.width = 64, .height = 48, .level = Level::Advanced});
//
//     view.BeginPicture(0xFF102030);
//     ZT_Rendition pen = view.Pen(0xFFFF0000);
//     const ZT_Point line[] = {{10, 20}, {50, 20}};
//     view.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, line);
//     Picture picture = view.ReadPicture();
//     view.EndPicture();
#pragma once

#include <zarvo/device.h>
#include <zarvo/rendition.h>

#include <any>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "driver/host_interface.h"
#include "host/driver_module.h"
#include "host/picture.h"
#include "host/window.h"

namespace Brivant::Host {

/// What "SetConfigLevel" takes. The level belongs to the process, not to one view.
using Level = Graphics::ConfigurationLevel;

struct ViewSettings {
    int width = 64;
    int height = 48;
    Level level = Level::Basic;
    /// "Dx11", "Dx12", or "SWDx11" and "SWDx12" for the software rasteriser.
    std::wstring virtualDevice = L"Dx11";
    /// An ID3D11Device or ID3D12Device2 to draw on, or null. All views of a process draw through one set of renderers,
    /// so a 2D view given null takes the device that the process already draws on, whichever API it names, and a new
    /// one only when there is none.
    void* nativeDevice = nullptr;
    /// Device pixels for each pixel of the host's.
    float backingScale = 1;
    /// A 3D device in place of the 2D one. It draws the same 2D records; its picture is read through its own option.
    bool device3D = false;
};

class View {
public:
    /// Creates the window and the device, and establishes it. Throws std::runtime_error when that fails.
    View(const DriverModule& module, const ViewSettings& settings);

    ZT_Device_Data& Device() { return *m_device; }
    Window& NativeWindow() { return m_window; }
    int Width() const { return m_settings.width; }
    int Height() const { return m_settings.height; }
    /// The whole window, in the host's coordinates.
    ZT_Int_Rectangle Bounds() const { return {0, Width() - 1, 0, Height() - 1}; }

    // Between pictures. Each of these establishes the device again, and throws std::runtime_error when that fails.

    /// Makes the options take effect.
    void Establish();
    void Resize(int width, int height);
    void SetLevel(Level level);
    /// Device pixels for each pixel of the host's: the window grows by it, the picture with it.
    void SetBackingScale(float scale);

    // A picture

    /// Begins a picture, and clears the window to `windowColor` (0xAARRGGBB) and the depth buffer.
    void BeginPicture(uint32_t windowColor);
    /// Ends the picture and shows it.
    void EndPicture();

    /// A rendition for the whole window that draws thin solid lines in `color`, with transparency on if it has any.
    ZT_Rendition Pen(uint32_t color) const;

    /// Calls one record of the action table; the first argument of nearly all is a rendition.
    template <class... Arguments>
    void Draw(ZT_Action<void(ZT_Renderer_Data&, Arguments...)> action, std::type_identity_t<Arguments>... arguments) {
        m_device->draw(action, arguments...);
    }

    /// Around the content that a host would keep between pictures. At the Advanced level it is drawn with per-pixel
    /// transparency, over the picture's window colour; retained content can be added and drawn only here.
    void BeginLongTermData();
    void EndLongTermData();

    /// What has been drawn so far, in device pixels. Throws std::runtime_error when the driver gives no image.
    Picture ReadPicture();

    /// The command or the interface behind an option. Throws std::runtime_error when the driver does not offer it, as
    /// after a reset.
    template <class T>
    T& Get(Graphics::VX_PointerOption<T> option) const {
        T* target = Find(option);
        if (!target)
            ThrowNotOffered(option.name);
        return *target;
    }

    /// The same, or null when the driver does not offer it.
    template <class T>
    T* Find(Graphics::VX_PointerOption<T> option) const {
        return option.In(m_device->offered_options());
    }

    /// What the host keeps for this view, such as the model that it draws: it goes before the device does, so that
    /// the driver's copies on the model's geometry go with the geometry.
    std::any& HostData() { return m_hostData; }

private:
    [[noreturn]] static void ThrowNotOffered(const char* option);

    ViewSettings m_settings;
    uint32_t m_windowColor = 0xFF000000;
    Window m_window;
    DevicePtr m_device;  ///< After the window, so that its swap chain goes first.
    std::any m_hostData;
};

}  // namespace Brivant::Host
