/*
 * Wraps a top-level window whose size is given by its client area, and runs the message loop that
 * tells when to draw. Closing the window posts a quit message, which makes WaitForPaint answer
 * false; the window itself is destroyed only by the destructor.
 */
#include "host/window.h"

#include <stdexcept>

namespace Brivant::Host {
namespace {

constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;

/// Closing only ends the message loop: the window must outlive the swap chain that presents into it.
LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_CLOSE)
        return DefWindowProcW(window, message, wParam, lParam);
    PostQuitMessage(0);
    return 0;
}

const wchar_t* WindowClass() {
    // The static initialiser runs once, so the class is registered by the first window only. The
    // name is a string literal and outlives the local structure.
    static const wchar_t* const name = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = WindowProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = L"BrivVXHostWindow";
        RegisterClassW(&windowClass);
        return windowClass.lpszClassName;
    }();
    return name;
}

}  // namespace

Window::Window(int width, int height, const wchar_t* title)
    : m_handle(CreateWindowW(WindowClass(), title, kStyle, 0, 0, width, height, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr)) {
    if (!m_handle)
        throw std::runtime_error("the window could not be created");
    // CreateWindowW took the size as that of the whole window, frame included; this corrects it to
    // the client area.
    Resize(width, height);
}

Window::~Window() {
    DestroyWindow(m_handle);
}

void Window::Resize(int width, int height) {
    // AdjustWindowRect moves the left and top edges below zero, so the size is a difference: a
    // frame from -8 to 72 is 80 wide around a client area of 64.
    RECT frame{0, 0, width, height};
    AdjustWindowRect(&frame, kStyle, FALSE);
    SetWindowPos(m_handle, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Window::Show() {
    ShowWindow(m_handle, SW_SHOW);
}

bool Window::WaitForPaint() {
    MSG message{};
    // GetMessageW answers 0 for the quit message and -1 for an error; both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Dispatched before returning, because the default handling of WM_PAINT validates the
        // window. Otherwise the same request would come back at once.
        DispatchMessageW(&message);
        if (message.message == WM_PAINT)
            return true;
    }
    return false;
}

}  // namespace Brivant::Host
