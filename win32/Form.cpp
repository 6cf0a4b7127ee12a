/*
 * Creates, sizes and lays out the windows derived from TForm, and makes and measures the controls
 * in them. CreateHandle must come first, since FitToDensity works on the window it made.
 * FitToDensity and WM_DPICHANGED both go through ApplyDensity, which settles dpi_ and fittedSize_
 * and then has the derived form place its controls. Messages reach their form through a pointer in
 * the window's user data, stored at WM_NCCREATE and cleared by the destructor.
 */
#include "Form.h"

#include "Application.h"
#include "Boundary.h"
#include "Gdi.h"

#include <set>

namespace pocherkon {
namespace {

// Registers a form's window class once: the application's icon, the
// button-face background, every message to the form's procedure.
void RegisterFormClass(const wchar_t *name, WNDPROC procedure) {
    static std::set<std::wstring> registered;
    if (!registered.insert(name).second)
        return;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = Application::Instance();
    windowClass.hIcon = Application::ApplicationIcon(32);
    windowClass.hIconSm = Application::ApplicationIcon(16);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour stands in for a brush as its index plus one, so that index 0 is not taken
    // for no brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = name;
    RegisterClassExW(&windowClass);
}

} // namespace

HWND CreateControl(HWND parent, const wchar_t *windowClass, const std::wstring &text, DWORD style,
                   int id, DWORD exStyle) {
    return CreateControl(parent, windowClass, text, style, id, RECT{}, nullptr, exStyle);
}

HWND CreateControl(HWND parent, const wchar_t *windowClass, const std::wstring &text, DWORD style,
                   int id, const RECT &place, HFONT font, DWORD exStyle) {
    HWND control = CreateWindowExW(
        exStyle, windowClass, text.c_str(), WS_CHILD | WS_VISIBLE | style, place.left, place.top,
        place.right - place.left, place.bottom - place.top, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Application::Instance(), nullptr);
    if (control && font)
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

int TextWidth(const std::wstring &text, HFONT font) {
    HDC dc = MeasuringDC();
    // The measuring context is shared by the whole process, so the font is selected only for this
    // scope; left selected, it could not be deleted by its owner.
    const SelectedObject selected(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

TForm::~TForm() {
    if (!Handle)
        return;
    Application::RemoveMessageFilter(Handle);
    // DestroyWindow sends messages while it runs, and the derived form is already gone by then.
    // With the pointer cleared, WindowProc hands them to DefWindowProcW.
    SetWindowLongPtrW(Handle, GWLP_USERDATA, 0);
    DestroyWindow(Handle);
}

void TForm::CreateHandle(const WindowSettings &settings) {
    RegisterFormClass(settings.className, SystemCallback<&TForm::WindowProc>);
    dpi_ = settings.owner ? Application::DpiOf(settings.owner) : Application::SystemDpi();
    const SIZE size = FormSize(dpi_);
    // Handle is set by WindowProc during this call, from the `this` passed as the last argument,
    // so messages sent during creation can already use it.
    CreateWindowExW(settings.exStyle, settings.className, settings.caption.c_str(), settings.style,
                    CW_USEDEFAULT, CW_USEDEFAULT, size.cx, size.cy, settings.owner, settings.menu,
                    Application::Instance(), this);
}

void TForm::FitToDensity() { ApplyDensity(Application::DpiOf(Handle), nullptr); }

void TForm::ApplyDensity(UINT dpi, const RECT *suggested) {
    dpi_ = dpi;
    // Set before the window is resized: SetWindowPos sends WM_WINDOWPOSCHANGING at once, and a
    // form may answer it from fittedSize_.
    fittedSize_ = FormSize(dpi_);
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (!suggested)
        flags |= SWP_NOMOVE;
    SetWindowPos(Handle, nullptr, suggested ? suggested->left : 0, suggested ? suggested->top : 0,
                 fittedSize_.cx, fittedSize_.cy, flags);
    // The frame's real thickness is known only once the window has its size, so the client area is
    // measured and the outer size corrected by the difference: 600 wanted and 590 found widens the
    // window by 10. A minimised window has no usable client area to measure.
    if (WantsClientSize(dpi_) && !IsIconic(Handle)) {
        const SIZE wanted = ClientSize(dpi_);
        RECT client{};
        GetClientRect(Handle, &client);
        if (client.right != wanted.cx || client.bottom != wanted.cy) {
            fittedSize_.cx += wanted.cx - client.right;
            fittedSize_.cy += wanted.cy - client.bottom;
            SetWindowPos(Handle, nullptr, 0, 0, fittedSize_.cx, fittedSize_.cy,
                         SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
        }
    }
    ArrangeControls(dpi_);
}

LRESULT TForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto *form =
            static_cast<TForm *>(reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams);
        form->Handle = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    // Messages that arrive before WM_NCCREATE, such as WM_GETMINMAXINFO, find no form here and get
    // the default handling.
    auto *form = reinterpret_cast<TForm *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form)
        return DefWindowProcW(window, message, wParam, lParam);
    return form->HandleMessage(message, wParam, lParam);
}

LRESULT TForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ACTIVATE:
        // The control that had the focus gets it back when the window is
        // active again.
        if (LOWORD(wParam) == WA_INACTIVE) {
            if (HWND focus = GetFocus(); focus && IsChild(Handle, focus))
                focus_ = focus;
        } else if (!HIWORD(wParam) && focus_ && IsWindow(focus_)) {
            SetFocus(focus_);
        }
        return 0;
    case WM_DPICHANGED:
        ApplyDensity(HIWORD(wParam), reinterpret_cast<const RECT *>(lParam));
        return 0;
    default:
        break;
    }
    return DefWindowProcW(Handle, message, wParam, lParam);
}

} // namespace pocherkon
