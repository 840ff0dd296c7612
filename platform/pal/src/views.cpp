#include <pal/views.h>

#include <bit>
#include <cstdint>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace Vornhelm::Brivant::PAL {
namespace {

constexpr wchar_t kBackingScaleProperty[] = L"BrPal.BackingScaleFactor";

// The linker places `__ImageBase` at the module's load address, which is also its instance handle.
HINSTANCE ThisLibrary() {
    return reinterpret_cast<HINSTANCE>(&__ImageBase);
}

/// Windows keeps a library's window classes when it is unloaded, with a procedure that then points at nothing.
class WindowClass {
public:
    WindowClass(const wchar_t* name, WNDPROC procedure) : m_name(name) {
        WNDCLASSW description{};
        description.lpfnWndProc = procedure;
        description.hInstance = ThisLibrary();
        description.lpszClassName = name;
        RegisterClassW(&description);
    }
    ~WindowClass() { UnregisterClassW(m_name, ThisLibrary()); }
    WindowClass(const WindowClass&) = delete;
    WindowClass& operator=(const WindowClass&) = delete;

    const wchar_t* Name() const { return m_name; }

private:
    const wchar_t* m_name;
};

}  // namespace

float GetBackingScaleFactor(HWND window) {
    const auto bits = reinterpret_cast<uintptr_t>(GetPropW(window, kBackingScaleProperty));
    // Only child windows look further up, because for a popup `GetParent` answers the owner
    // instead.
    if (bits == 0 && (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD))
        return GetBackingScaleFactor(GetParent(window));
    return std::bit_cast<float>(static_cast<uint32_t>(bits));
}

// The float's bits are stored as the handle, 1.5 as 0x3FC00000. The bits of 0.0 would look like a
// missing property, so that value removes it and a child inherits again.
void SetBackingScaleFactor(HWND window, float scale) {
    if (scale == 0.0f)
        RemovePropW(window, kBackingScaleProperty);
    else
        SetPropW(window, kBackingScaleProperty, reinterpret_cast<HANDLE>(uintptr_t{std::bit_cast<uint32_t>(scale)}));
}

HWND CreateDummyView(int width, int height, HINSTANCE module, void* owner) {
    // A system class, since the window belongs to the caller's module and not to this library.
    const HWND view = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"STATIC", L"", WS_POPUP, 0, 0, width,
                                      height, nullptr, nullptr, module, nullptr);
    if (view)
        SetWindowLongPtrW(view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
    return view;
}

void DestroyDummyView(HWND view) {
    if (view)
        DestroyWindow(view);
}

std::unique_ptr<ChildDXGIFlipModeView> ChildDXGIFlipModeView::Create(HWND parent) {
    // Registered on first use and shared by all views.
    static const WindowClass windowClass(L"BrPal.ChildDXGIFlipModeView", &WindowProcedure);

    RECT client{};
    if (!GetClientRect(parent, &client))
        return nullptr;
    std::unique_ptr<ChildDXGIFlipModeView> view(new ChildDXGIFlipModeView(parent));
    // `WS_DISABLED` lets mouse input reach the parent, and `WS_CLIPSIBLINGS` keeps the picture
    // from painting over sibling controls above it.
    view->m_window = CreateWindowExW(WS_EX_NOPARENTNOTIFY, windowClass.Name(), L"",
                                     WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_DISABLED, 0, 0, client.right,
                                     client.bottom, parent, nullptr, ThisLibrary(), nullptr);
    if (!view->m_window)
        return nullptr;
    // Messages sent during creation still find null here and get default handling. The object must
    // keep its address from now on.
    SetWindowLongPtrW(view->m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view.get()));
    return view;
}

ChildDXGIFlipModeView::~ChildDXGIFlipModeView() {
    if (!m_window)
        return;
    // Only the creating thread can destroy a window; on any other it lives on and must not find this object.
    SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
    DestroyWindow(m_window);
}

void ChildDXGIFlipModeView::Resize(int width, int height) {
    if (m_window)
        SetWindowPos(m_window, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void ChildDXGIFlipModeView::PinViewOnBottom() {
    // With no sibling below, the view is already at the bottom and needs no call.
    if (m_window && GetWindow(m_window, GW_HWNDNEXT))
        SetWindowPos(m_window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void ChildDXGIFlipModeView::BackgroundColorChanged() {
    // TRUE requests an erase, which brings `WM_ERASEBKGND` to the window procedure.
    if (m_window)
        InvalidateRect(m_window, nullptr, TRUE);
}

LRESULT CALLBACK ChildDXGIFlipModeView::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* view = reinterpret_cast<ChildDXGIFlipModeView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (view && message == WM_ERASEBKGND) {
        const auto deviceContext = reinterpret_cast<HDC>(wParam);
        RECT client{};
        GetClientRect(window, &client);
        SetDCBrushColor(deviceContext, view->m_backgroundColor);
        // This stock brush takes its colour from the device context, so there is no brush to
        // create or free.
        FillRect(deviceContext, &client, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
        return TRUE;
    }
    // The last message a window receives; it also comes when the parent's destruction takes the
    // child along.
    if (view && message == WM_NCDESTROY)
        view->m_window = nullptr;
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace Vornhelm::Brivant::PAL
