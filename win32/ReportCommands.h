#pragma once

#include "Clipboard.h"
#include "ReportPrint.h"

#include <windows.h>

#include <string>

namespace pocherkon {

class TForm2;

// The report window's commands beyond its buttons: the context menu of the
// report text ("Копировать", "Выделить всё", "Печать…") and the keys
// Ctrl+C, Ctrl+A, Ctrl+P and Ctrl+S. The memo's own context menu is
// replaced.
class TReportCommands {
public:
    explicit TReportCommands(TForm2 &form);
    ~TReportCommands();
    TReportCommands(const TReportCommands &) = delete;
    TReportCommands &operator=(const TReportCommands &) = delete;

    // Command ids of the context menu's items.
    enum : UINT { kCopy = 1, kSelectAll = 2, kPrint = 3 };

    // A key message of the window or its controls: true when it was one of
    // the commands' keys and has been handled.
    bool HandleKey(const MSG &msg);

    // Shows the menu at a screen point, or, for (-1, -1) as the keyboard
    // sends it, at the memo's caret; runs the command chosen.
    void ShowContextMenu(POINT at);

    // Copies the part of the report selected in the memo to the clipboard as
    // Unicode text with CR LF line ends; nothing when no text is selected.
    void Copy();
    void SelectAll();
    // The Print dialog, then the report printed as chosen.
    void Print();

    TPrintDialog PrintDialog1;

private:
    static LRESULT MemoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                            DWORD_PTR data);
    void Run(UINT command);

    TForm2 &form_;
};

} // namespace pocherkon
