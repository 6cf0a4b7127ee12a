#include "Dialogs.h"

#include "Application.h"
#include "Boundary.h"
#include "Clipboard.h"
#include "Gdi.h"
#include "Geometry.h"
#include "Text.h"
#include "report_file.h"

#include <cderr.h>
#include <commctrl.h>

#include <algorithm>

namespace pocherkon::Dialogs {
namespace {

// The message box is a dialog made here rather than MessageBoxW: the
// system's box is only as wide as its text and button, so a short text
// under a long caption has its caption cut. Like the system's, it holds the
// text in a static control, which screen readers read when the box opens,
// and Ctrl+C copies the whole box.
struct Box {
    std::wstring_view caption;
    std::wstring_view text;
    UINT icon;
};

constexpr int kMargin = 11;
constexpr int kGap = 10;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;

SIZE TextExtent(HFONT font, std::wstring_view text, int wrapWidth) {
    const WindowDC dc;
    const SelectedObject selected(dc, font);
    RECT rect{0, 0, wrapWidth, 0};
    UINT format = DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | DT_EDITCONTROL;
    if (wrapWidth > 0)
        format |= DT_WORDBREAK;
    DrawTextW(dc, text.data(), static_cast<int>(text.size()), &rect, format);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// How wide a window must be for its title bar to show the whole caption:
// the caption in the caption font, room for the window icon and the title
// bar buttons, and the frame. A window manager may draw its own title bar
// with a bolder font and minimise and maximise buttons the box does not
// have, so the room is generous.
int WidthForCaption(std::wstring_view caption, UINT dpi) {
    const NONCLIENTMETRICSW metrics = Application::NonClientMetricsForDpi(dpi);
    const Font font(CreateFontIndirectW(&metrics.lfCaptionFont));
    const SIZE text = TextExtent(font, caption, 0);
    const int frame = Application::MetricForDpi(SM_CXFIXEDFRAME, dpi) +
                      Application::MetricForDpi(SM_CXPADDEDBORDER, dpi);
    return text.cx + text.cx / 4 + 5 * metrics.iCaptionWidth + 2 * frame + Scale(32, dpi);
}

constexpr DWORD kBoxStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr DWORD kBoxExStyle = WS_EX_DLGMODALFRAME;

// Places the controls for a density and returns the outer size.
SIZE ArrangeBox(HWND dialog, const Box &box, UINT dpi) {
    HFONT font = Application::MessageFont(dpi);
    HWND icon = GetDlgItem(dialog, kMessageIconId);
    HWND text = GetDlgItem(dialog, kMessageTextId);
    HWND ok = GetDlgItem(dialog, IDOK);

    const int margin = Scale(kMargin, dpi);
    const int gap = Scale(kGap, dpi);
    const int iconSize = icon ? Application::MetricForDpi(SM_CXICON, dpi) : 0;
    const int iconRoom = icon ? iconSize + gap : 0;

    // One line of the text per line of the box; only a line wider than most
    // of the screen is wrapped.
    MONITORINFO monitor{sizeof monitor, {}, {}, 0};
    GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor);
    const int widest = (monitor.rcWork.right - monitor.rcWork.left) * 3 / 4 - 2 * margin - iconRoom;
    SIZE textSize = TextExtent(font, box.text, 0);
    if (textSize.cx > widest)
        textSize = TextExtent(font, box.text, widest);
    // A little room, so that rounding never wraps a line that only just fits.
    textSize.cx += Scale(4, dpi);

    const int buttonWidth = Scale(kButtonWidth, dpi);
    const int buttonHeight = Scale(kButtonHeight, dpi);
    const RECT frame =
        Application::OuterForClient({0, 0, 0, 0}, kBoxStyle, kBoxExStyle, false, dpi);
    const int frameWidth = frame.right - frame.left;
    const int clientWidth =
        std::max({iconRoom + static_cast<int>(textSize.cx) + 2 * margin, buttonWidth + 2 * margin,
                  WidthForCaption(box.caption, dpi) - frameWidth});
    const int contentHeight = std::max(iconSize, static_cast<int>(textSize.cy));
    const int clientHeight = margin + contentHeight + gap + buttonHeight + margin;

    if (icon)
        SetWindowPos(icon, nullptr, margin, margin, iconSize, iconSize, SWP_NOZORDER);
    const int textTop = margin + (contentHeight - textSize.cy) / 2;
    SetWindowPos(text, nullptr, margin + iconRoom, textTop, textSize.cx, textSize.cy, SWP_NOZORDER);
    SetWindowPos(ok, nullptr, (clientWidth - buttonWidth) / 2, clientHeight - margin - buttonHeight,
                 buttonWidth, buttonHeight, SWP_NOZORDER);
    for (HWND control : {text, ok})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);

    const RECT outer = Application::OuterForClient({0, 0, clientWidth, clientHeight}, kBoxStyle,
                                                   kBoxExStyle, false, dpi);
    return {outer.right - outer.left, outer.bottom - outer.top};
}

// What Ctrl+C puts on the clipboard: the caption, the text and the button,
// between the rules the system's message boxes copy them with.
std::wstring CopiedBox(HWND dialog) {
    const std::wstring rule = L"---------------------------\r\n";
    return rule + WindowText(dialog) + L"\r\n" + rule +
           WindowText(GetDlgItem(dialog, kMessageTextId)) + L"\r\n" + rule +
           WindowText(GetDlgItem(dialog, IDOK)) + L"   \r\n" + rule;
}

void CopyBox(HWND dialog) { SetClipboardText(dialog, CopiedBox(dialog)); }

// The OK button has the focus throughout, so it hears Ctrl+C (and
// Ctrl+Insert) for the box.
LRESULT OkButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    if (message == WM_KEYDOWN && (wParam == 'C' || wParam == VK_INSERT) &&
        GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0) {
        SendMessageW(GetParent(button), WM_COPY, 0, 0);
        return 0;
    }
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(button, SystemCallback<&OkButtonProc>, 0);
    return DefSubclassProc(button, message, wParam, lParam);
}

INT_PTR BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        const Box &box = *reinterpret_cast<const Box *>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        SetWindowTextW(dialog, std::wstring(box.caption).c_str());
        const HINSTANCE instance = Application::Instance();
        if (box.icon) {
            HWND icon =
                CreateWindowExW(0, L"STATIC", nullptr, WS_CHILD | WS_VISIBLE | SS_ICON, 0, 0, 0, 0,
                                dialog, reinterpret_cast<HMENU>(kMessageIconId), instance, nullptr);
            const wchar_t *shown = box.icon == MB_ICONWARNING ? IDI_WARNING : IDI_ERROR;
            SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, shown)), 0);
        }
        // Wrapped as DrawText's edit-control rule measures it in ArrangeBox.
        CreateWindowExW(0, L"STATIC", std::wstring(box.text).c_str(),
                        WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, 0, 0, 0, 0,
                        dialog, reinterpret_cast<HMENU>(kMessageTextId), instance, nullptr);
        HWND ok = CreateWindowExW(
            0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON,
            0, 0, 0, 0, dialog, reinterpret_cast<HMENU>(IDOK), instance, nullptr);
        SetWindowSubclass(ok, SystemCallback<&OkButtonProc>, 0, 0);

        // Centred on the work area of the owner's monitor, as the system's
        // boxes are.
        const UINT dpi = Application::DpiOf(dialog);
        const SIZE size = ArrangeBox(dialog, box, dpi);
        HWND owner = GetWindow(dialog, GW_OWNER);
        MONITORINFO monitor{sizeof monitor, {}, {}, 0};
        GetMonitorInfoW(MonitorFromWindow(owner ? owner : dialog, MONITOR_DEFAULTTOPRIMARY),
                        &monitor);
        const RECT &area = monitor.rcWork;
        const int left =
            std::max<int>(area.left, area.left + (area.right - area.left - size.cx) / 2);
        const int top = std::max<int>(area.top, area.top + (area.bottom - area.top - size.cy) / 2);
        SetWindowPos(dialog, nullptr, left, top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        if (box.icon)
            MessageBeep(box.icon);
        SetFocus(ok);
        return FALSE;
    }
    case WM_DPICHANGED: {
        const Box &box = *reinterpret_cast<const Box *>(GetWindowLongPtrW(dialog, DWLP_USER));
        const SIZE size = ArrangeBox(dialog, box, HIWORD(wParam));
        const RECT &suggested = *reinterpret_cast<const RECT *>(lParam);
        SetWindowPos(dialog, nullptr, suggested.left, suggested.top, size.cx, size.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    }
    case WM_COPY:
        CopyBox(dialog);
        return TRUE;
    case WM_COMMAND:
        // OK, Escape and the close box all dismiss the box the same way.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

// The common dialogs library brings the shell and COM with it; loaded the
// first time one of its dialogs runs rather than at start-up.
template <class Function> Function CommonDialogFunction(const char *name) {
    static HMODULE module = Application::LoadSystemLibrary(L"comdlg32.dll");
    return module ? reinterpret_cast<Function>(
                        reinterpret_cast<void (*)()>(GetProcAddress(module, name)))
                  : nullptr;
}

BOOL RunSaveDialog(OPENFILENAMEW &settings) {
    using Function = BOOL(WINAPI *)(OPENFILENAMEW *);
    static const Function getSaveFileName = CommonDialogFunction<Function>("GetSaveFileNameW");
    return getSaveFileName ? getSaveFileName(&settings) : FALSE;
}

INT_PTR RunPrintDialog(PRINTDLGW &settings) {
    using Function = BOOL(WINAPI *)(PRINTDLGW *);
    using ErrorFunction = DWORD(WINAPI *)();
    static const Function printDlg = CommonDialogFunction<Function>("PrintDlgW");
    static const ErrorFunction extendedError =
        CommonDialogFunction<ErrorFunction>("CommDlgExtendedError");
    if (!printDlg)
        return -static_cast<INT_PTR>(CDERR_INITIALIZATION);
    if (printDlg(&settings))
        return 1;
    return extendedError ? -static_cast<INT_PTR>(extendedError()) : 0;
}

} // namespace

INT_PTR Run(Request &request) {
    if (const Runner &runner = Hook<Runner>::Installed())
        return runner(request);
    return request.show ? request.show() : 0;
}

Runner SetRunner(Runner runner) { return Hook<Runner>::Install(std::move(runner)); }

INT_PTR ShowMessageBox(HWND owner, std::wstring_view caption, std::wstring_view text, UINT icon) {
    // An empty dialog template: the controls are made and placed in pixels
    // once the box knows its monitor's density.
    struct alignas(4) Template {
        DLGTEMPLATE header;
        WORD menu;
        WORD windowClass;
        WORD title;
    };
    const Template dialog{{kBoxStyle, kBoxExStyle, 0, 0, 0, 0, 0}, 0, 0, 0};
    const Box box{caption, text, icon};
    return DialogBoxIndirectParamW(Application::Instance(), &dialog.header, owner,
                                   SystemCallback<&BoxProc>, reinterpret_cast<LPARAM>(&box));
}

INT_PTR ShowBox(HWND owner, std::wstring_view caption, std::wstring_view text, UINT icon) {
    Request request;
    request.kind = Request::Kind::MessageBox;
    request.owner = owner;
    request.caption = caption;
    request.text = text;
    request.icon = icon;
    request.show = [&request] {
        return ShowMessageBox(request.owner, request.caption, request.text, request.icon);
    };
    return Run(request);
}

std::wstring BoxText(std::string_view text) {
    std::wstring box;
    for (wchar_t c : ToWide(text)) {
        if (c == L'\n')
            box += L'\r';
        box += c;
    }
    return box;
}

void ShowInformation(HWND owner, std::wstring_view caption, std::wstring_view text) {
    ShowBox(owner, caption, text, 0);
}

void ShowError(HWND owner, std::string_view message) {
    ShowBox(owner, Application::Title(), ToWide(DefaultErrorText(message)), MB_ICONERROR);
}

void ShowWarning(HWND owner, std::wstring_view text) {
    ShowBox(owner, Application::Title(), text, MB_ICONWARNING);
}

bool ExecuteSave(OPENFILENAMEW &settings) {
    Request request;
    request.kind = Request::Kind::SaveDialog;
    request.owner = settings.hwndOwner;
    request.save = &settings;
    request.show = [&settings] { return static_cast<INT_PTR>(RunSaveDialog(settings)); };
    return Run(request) != FALSE;
}

INT_PTR ExecutePrint(PRINTDLGW &settings) {
    Request request;
    request.kind = Request::Kind::PrintDialog;
    request.owner = settings.hwndOwner;
    request.print = &settings;
    request.show = [&settings] { return RunPrintDialog(settings); };
    return Run(request);
}

} // namespace pocherkon::Dialogs
