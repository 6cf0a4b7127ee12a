#include "ReportCommands.h"

#include "Boundary.h"
#include "Text.h"
#include "Unit2.h"
#include "captions.h"
#include "commands.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

namespace pocherkon {
namespace {

constexpr UINT_PTR kSubclassId = 1;

bool Down(int key) { return GetKeyState(key) < 0; }

// The keys that open the context menu from the keyboard: the menu key, and
// Shift+F10 (which the system reports as a system key).
bool IsMenuKey(const MSG &msg) {
    return msg.wParam == VK_APPS || (msg.wParam == VK_F10 && Down(VK_SHIFT) && !Down(VK_MENU));
}

// A menu item's text with the key that runs it, after a tab as menus show it.
std::wstring ItemText(std::string_view caption, const wchar_t *key) {
    std::wstring text = PlainCaption(caption);
    if (key) {
        text += L'\t';
        text += key;
    }
    return text;
}

} // namespace

TReportCommands::TReportCommands(TForm2 &form) : form_(form) {
    SetWindowSubclass(form_.Memo1.Handle, SystemCallback<&MemoProc>, kSubclassId,
                      reinterpret_cast<DWORD_PTR>(this));
}

TReportCommands::~TReportCommands() {
    if (IsWindow(form_.Memo1.Handle))
        RemoveWindowSubclass(form_.Memo1.Handle, SystemCallback<&MemoProc>, kSubclassId);
}

LRESULT TReportCommands::MemoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR data) {
    auto *self = reinterpret_cast<TReportCommands *>(data);
    switch (message) {
    case WM_CONTEXTMENU:
        // Instead of the memo's own menu.
        self->ShowContextMenu({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_NCDESTROY:
        RemoveWindowSubclass(window, SystemCallback<&MemoProc>, kSubclassId);
        break;
    default:
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

bool TReportCommands::HandleKey(const MSG &msg) {
    const bool inMemo = msg.hwnd == form_.Memo1.Handle;
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // The menu opens when the key is released, so that no key of it is
        // left for the menu to see; the press goes nowhere else.
        if (inMemo && IsMenuKey(msg))
            return true;
        if (msg.message == WM_KEYDOWN && Down(VK_CONTROL) && !Down(VK_MENU)) {
            switch (msg.wParam) {
            case 'C':
                if (!inMemo)
                    return false;
                Copy();
                return true;
            case 'A':
                if (!inMemo)
                    return false;
                SelectAll();
                return true;
            case 'P':
                Print();
                return true;
            case 'S':
                form_.Button2Click();
                return true;
            default:
                break;
            }
        }
        return false;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (inMemo && IsMenuKey(msg)) {
            ShowContextMenu({-1, -1});
            return true;
        }
        return false;
    default:
        return false;
    }
}

void TReportCommands::ShowContextMenu(POINT at) {
    HWND memo = form_.Memo1.Handle;
    if (at.x == -1 && at.y == -1) {
        // From the keyboard: at the caret, kept within the memo's view.
        RECT client{};
        GetClientRect(memo, &client);
        POINT caret{client.left, client.top};
        if (GetFocus() == memo)
            GetCaretPos(&caret);
        caret.x = std::clamp(caret.x, client.left, std::max(client.left, client.right - 1));
        caret.y = std::clamp(caret.y, client.top, std::max(client.top, client.bottom - 1));
        ClientToScreen(memo, &caret);
        at = caret;
    }
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING | (form_.Memo1.HasSelection() ? MF_ENABLED : MF_GRAYED), kCopy,
                ItemText(kMenuCopy, L"Ctrl+C").c_str());
    AppendMenuW(menu, MF_STRING, kSelectAll, ItemText(kMenuSelectAll, L"Ctrl+A").c_str());
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kPrint, ItemText(kMenuPrint, L"Ctrl+P").c_str());
    const UINT command = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, at.x,
                       at.y, 0, form_.Handle, nullptr));
    DestroyMenu(menu);
    Run(command);
}

void TReportCommands::Run(UINT command) {
    switch (command) {
    case kCopy:
        Copy();
        break;
    case kSelectAll:
        SelectAll();
        break;
    case kPrint:
        Print();
        break;
    default:
        break;
    }
}

void TReportCommands::Copy() {
    const auto [start, end] = form_.Memo1.Selection();
    // The memo shows the lines with CR LF between them: a position in it is
    // the same position in the lines so joined.
    const std::string text = SelectedText(form_.Lines(), "\r\n", start, end);
    if (!text.empty())
        SetClipboardText(form_.Handle, ToWide(text));
}

void TReportCommands::SelectAll() { form_.Memo1.SelectAll(); }

void TReportCommands::Print() { PrintDialog1.Execute(form_.Handle, form_.Lines()); }

} // namespace pocherkon
