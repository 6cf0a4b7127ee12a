#pragma once

#include "system_text.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace pocherkon {

// Core texts are UTF-8; the Win32 API takes UTF-16. Converted here and, on
// the way back, by ToUtf8 (shared with the core), at the edge and nowhere
// else.
inline std::wstring ToWide(std::string_view text) {
    if (text.empty())
        return {};
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// A caption for a button, check box or menu item: '&' would otherwise mark
// an accelerator letter, and the application has none.
inline std::wstring PlainCaption(std::string_view text) {
    std::wstring caption;
    for (wchar_t c : ToWide(text)) {
        if (c == L'&')
            caption += L'&';
        caption += c;
    }
    return caption;
}

// A window's text.
inline std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

} // namespace pocherkon
