#pragma once

#include <windows.h>

#include <commdlg.h>

#include "hook.h"

#include <functional>
#include <string>
#include <string_view>

namespace pocherkon::Dialogs {

// Every modal window of the application (message boxes, the Save and Print
// dialogs, the report window) is described by its caller and run through Run().
// Normally that shows the real thing; a test installs a runner that
// inspects the request and returns the answer a user would have given
// (IDOK for a box, TRUE with a file name in the Save dialog's buffer, TRUE
// with a device context in the Print dialog's settings, a modal result for
// the report window), or calls show() to run the real one.
struct Request {
    enum class Kind { MessageBox, SaveDialog, PrintDialog, Window };
    Kind kind = Kind::MessageBox;
    HWND owner = nullptr; // disabled while the request is shown

    // Message box: caption, text (lines separated by CR LF) and icon (0 or
    // MB_ICONERROR); a single OK button.
    std::wstring caption;
    std::wstring text;
    UINT icon = 0;

    // Save dialog: its settings, and the buffer that receives the name.
    OPENFILENAMEW *save = nullptr;

    // Print dialog: its settings, which receive the chosen printer's device
    // context, pages and copies. The answer is TRUE when confirmed, FALSE
    // when cancelled, and minus the common dialog error code when the
    // dialog failed.
    PRINTDLGW *print = nullptr;

    // Window shown modally.
    HWND window = nullptr;

    // Shows the real box, dialog or window and returns its answer.
    std::function<INT_PTR()> show;
};

using Runner = std::function<INT_PTR(Request &)>;

INT_PTR Run(Request &request);

// Installs a runner; an empty one restores the real windows. Returns the
// runner that was installed before.
Runner SetRunner(Runner runner);

// Installs a runner for the lifetime of the object, then puts back the
// previous one.
using ScopedRunner = Hook<Runner>::Scoped;

// A message box through the seam: caption, text (lines separated by CR
// LF), icon (0, MB_ICONERROR or MB_ICONWARNING) and a single OK. Every box
// below is one.
INT_PTR ShowBox(HWND owner, std::wstring_view caption, std::wstring_view text, UINT icon);

// A UTF-8 text with line feeds as a box shows it, its lines separated by CR
// LF.
std::wstring BoxText(std::string_view text);

// A fixed information box: caption, text, a single OK button, no icon.
void ShowInformation(HWND owner, std::wstring_view caption, std::wstring_view text);

// The application's default error report: captioned with the application
// title, the error icon, a single OK, and the message (UTF-8) with a full
// stop added where the error texts get one.
void ShowError(HWND owner, std::string_view message);

// A warning of the application: captioned with the application title, the
// warning icon, a single OK.
void ShowWarning(HWND owner, std::wstring_view text);

// The common Save dialog with the given settings; true when the user
// confirmed a name, now in the settings' file buffer.
bool ExecuteSave(OPENFILENAMEW &settings);

// The common Print dialog with the given settings: 1 when the user chose a
// printer (its device context in the settings), 0 when cancelled, or minus
// the common dialog error code (such as PDERR_NODEFAULTPRN).
INT_PTR ExecutePrint(PRINTDLGW &settings);

// The message box itself, as Run() shows it: a dialog of class "#32770"
// owned by `owner`, at least as wide as its caption needs, its text in a
// static control; Ctrl+C copies caption, text and button as the system's
// boxes do. Returns IDOK however it was dismissed.
INT_PTR ShowMessageBox(HWND owner, std::wstring_view caption, std::wstring_view text, UINT icon);

// Control ids inside the message box.
inline constexpr int kMessageTextId = 0xFFFF;
inline constexpr int kMessageIconId = 0x14;

} // namespace pocherkon::Dialogs
