#pragma once

#include <windows.h>

#include <string>
#include <utility>

namespace pocherkon {

// The standard controls the windows use, each a window handle with the
// messages it takes behind named operations, as TRadioGroup is for a group
// of options.

// An automatic check box.
class TCheckBox {
public:
    HWND Handle = nullptr;

    bool Checked() const { return SendMessageW(Handle, BM_GETCHECK, 0, 0) == BST_CHECKED; }
    void SetChecked(bool checked) {
        SendMessageW(Handle, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    }
};

// A multi-line edit control.
class TMemo {
public:
    HWND Handle = nullptr;

    // No limit on the text's length but the system's.
    void RemoveLimit() { SendMessageW(Handle, EM_SETLIMITTEXT, 0, 0); }
    void SetText(const std::wstring &text) { SetWindowTextW(Handle, text.c_str()); }
    // The selection's start and end, in UTF-16 units of the text.
    std::pair<DWORD, DWORD> Selection() const {
        DWORD start = 0, end = 0;
        SendMessageW(Handle, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        return {start, end};
    }
    bool HasSelection() const {
        const auto [start, end] = Selection();
        return end > start;
    }
    // Selects from `start` to `end` (-1: the end of the text).
    void Select(int start, int end) { SendMessageW(Handle, EM_SETSEL, start, end); }
    void SelectAll() { Select(0, -1); }
    // The caret at the start of the text, and the text scrolled to show it.
    void GoToStart() {
        Select(0, 0);
        SendMessageW(Handle, EM_SCROLLCARET, 0, 0);
    }
};

} // namespace pocherkon
