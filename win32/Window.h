#pragma once

#include <windows.h>

namespace pocherkon {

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
