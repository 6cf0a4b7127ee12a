/*
 * Copies text into a movable global block and hands that to the clipboard, freeing it here when
 * the handover fails.
 */
#include "Clipboard.h"

#include <algorithm>

namespace pocherkon {

bool SetClipboardText(HWND owner, const std::wstring &text) {
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory)
        return false;
    if (void *target = GlobalLock(memory)) {
        std::copy_n(text.c_str(), text.size() + 1, static_cast<wchar_t *>(target));
        GlobalUnlock(memory);
    }
    // Another program may hold the clipboard for a moment.
    bool opened = false;
    // At most 20 tries with 10 ms after each failed one, so about 200 ms at worst.
    for (int attempt = 0; attempt < 20 && !(opened = OpenClipboard(owner)); ++attempt)
        Sleep(10);
    if (!opened) {
        GlobalFree(memory);
        return false;
    }
    EmptyClipboard();
    // Once this succeeds the system owns the block, so it must not be freed here.
    const bool placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    if (!placed)
        GlobalFree(memory);
    return placed;
}

} // namespace pocherkon
