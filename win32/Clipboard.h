#pragma once

#include <windows.h>

#include <string>

namespace pocherkon {

// Puts `text` on the clipboard as CF_UNICODETEXT, waiting a moment for
// another program that holds the clipboard. True on success.
bool SetClipboardText(HWND owner, const std::wstring &text);

} // namespace pocherkon
