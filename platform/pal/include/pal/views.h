#pragma once

#include <pal/export.h>

#include <windows.h>

#include <memory>

namespace Vornhelm::Brivant::PAL {

/// Device pixels per window unit, which a child window inherits; 0.0 when there is none.
PAL_API float GetBackingScaleFactor(HWND window);
/// Gives a window its scale; 0.0 takes it away again.
PAL_API void SetBackingScaleFactor(HWND window, float scale);

/// A hidden window with a client area of the given size, for a device that the host gave no window. `owner` is kept as
/// the window's user data. Null on failure.
PAL_API HWND CreateDummyView(int width, int height, HINSTANCE module, void* owner);
PAL_API void DestroyDummyView(HWND view);

/// A child window that covers its parent and carries a flip-model swap chain. Such a chain takes its window away from
/// GDI for good, so it gets one of its own. Input passes through to the parent.
class PAL_API ChildDXGIFlipModeView {
public:
    /// Null when `parent` cannot have a child.
    static std::unique_ptr<ChildDXGIFlipModeView> Create(HWND parent);
    ~ChildDXGIFlipModeView();
    ChildDXGIFlipModeView(const ChildDXGIFlipModeView&) = delete;
    ChildDXGIFlipModeView& operator=(const ChildDXGIFlipModeView&) = delete;

    HWND Parent() const { return m_parent; }
    /// Null once the parent has been destroyed, which takes the child with it.
    HWND Window() const { return m_window; }

    void Resize(int width, int height);
    /// Keeps the view below the parent's other children, so that controls stay visible over the picture.
    void PinViewOnBottom();

    /// The colour of whatever the swap chain does not cover yet, as during a resize.
    COLORREF BackgroundColor() const { return m_backgroundColor; }
    void SetBackgroundColor(COLORREF color) { m_backgroundColor = color; }
    /// Repaints the background in the colour last stored.
    void BackgroundColorChanged();

private:
    explicit ChildDXGIFlipModeView(HWND parent) : m_parent(parent) {}
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_parent;
    HWND m_window = nullptr;
    COLORREF m_backgroundColor = RGB(0, 0, 0);
};

}  // namespace Vornhelm::Brivant::PAL
