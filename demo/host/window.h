#pragma once

#include <windows.h>

namespace Brivant::Host {

/// A top-level window for a driver to present into. It starts hidden.
class Window {
public:
    /// The size is the client area's. Throws std::runtime_error when the window cannot be made.
    Window(int width, int height, const wchar_t* title = L"BrivVX");
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND Handle() const { return m_handle; }

    void Resize(int width, int height);
    void Show();
    /// Handles the thread's messages until the window needs a new picture (true) or the user closes it (false).
    bool WaitForPaint();

private:
    HWND m_handle;
};

}  // namespace Brivant::Host
