#pragma once

#include "Application.h"

#include <windows.h>

namespace pocherkon {

// Registers the window class of a form: the application's icon, the
// button-face background. True when the class is there to use.
inline bool RegisterFormClass(const wchar_t *name, WNDPROC procedure) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = Application::Instance();
    windowClass.hIcon = Application::ApplicationIcon(32);
    windowClass.hIconSm = Application::ApplicationIcon(16);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = name;
    return RegisterClassExW(&windowClass) != 0;
}

// The window procedure of a form: the form passed at creation is kept with
// its window, which it then handles every message of through `Handle`.
template <class Form, LRESULT (Form::*HandleMessage)(UINT, WPARAM, LPARAM)>
LRESULT FormWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto *form = static_cast<Form *>(reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams);
        form->Handle = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto *form = reinterpret_cast<Form *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form)
        return DefWindowProcW(window, message, wParam, lParam);
    return (form->*HandleMessage)(message, wParam, lParam);
}

} // namespace pocherkon
