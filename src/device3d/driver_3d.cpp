#include "device3d/driver_3d.h"

#include <qrn/globals.h>
#include <windows.h>

#include "base/draw_thread_queue.h"
#include "device3d/global.h"

namespace Brivant::Graphics {
namespace {

IntSize DesktopSize() {
    const HWND desktop = GetDesktopWindow();
    const HDC context = GetDC(desktop);
    const IntSize size{GetDeviceCaps(context, HORZRES), GetDeviceCaps(context, VERTRES)};
    ReleaseDC(desktop, context);
    return size;
}

}  // namespace

VX_Driver::VX_Driver(bool test) : m_test(test) {
    if (!VX_Global_Core::Current()) {
        new VX_Global;  // Owned by the drivers together: the last one deletes it.
        if (m_test)
            QRN::Brivant::QRNGlobals::instance();
    }
    Global().AddDriver(*this);
    m_window.size = DesktopSize();
    OfferRendererOptions();
}

VX_Driver::~VX_Driver() {
    GetDrawThreadQueue().FlushDrawThread();
    Global().RemoveDriver(*this);
    if (!Global().LiveDrivers().empty())
        return;
    delete &Global();
    if (m_test)
        QRN::Brivant::QRNGlobals::delRef();
}

}  // namespace Brivant::Graphics
