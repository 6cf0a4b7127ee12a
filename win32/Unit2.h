#pragma once

#include "report.h"

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

namespace pocherkon {

class TReportCommands;

// The Save dialog's settings and the name last confirmed in it. The common
// dialog itself is run each time.
class TSaveDialog {
public:
    // Initially the bare default name; after a confirmed choice its full
    // path, where the next save starts.
    std::wstring FileName;

    TSaveDialog();

    // Runs the dialog modally; true when the user confirmed a name, now in
    // FileName. The system's dialog checks that the folder exists, asks
    // before a new file is created, adds ".txt" to a name typed without an
    // extension, and replaces an existing file without a question.
    bool Execute(HWND owner);
};

// The report window: the last report, read-only, with "Закрыть" and
// "Сохранить". Created hidden at start-up and shown modally by "Диагноз".
class TForm2 {
public:
    // Owned by `owner`, the main window: it stays above it, and is hidden
    // and shown with it.
    explicit TForm2(HWND owner = nullptr);
    ~TForm2();
    TForm2(const TForm2 &) = delete;
    TForm2 &operator=(const TForm2 &) = delete;

    HWND Handle = nullptr;
    HWND Memo1 = nullptr;
    HWND Button1 = nullptr; // "Закрыть"
    HWND Button2 = nullptr; // "Сохранить"
    TSaveDialog SaveDialog1;

    // The memo's text, one entry per line.
    ReportLines Lines() const;
    void ClearLines();
    void AddLine(std::string_view line);

    // Shows the window modally through the dialog seam: the owner takes no
    // input until the window is closed. Returns the modal result.
    INT_PTR ShowModal();
    // Ends the modal display with the given (non-zero) result.
    int ModalResult = 0;

    void Button1Click();
    void Button2Click();

    // The outer size at a density, for a client area of 582 by 470 at 96
    // dots per inch.
    static SIZE OuterSize(UINT dpi);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    bool FilterMessage(MSG &msg);
    INT_PTR RunModal();
    void ArrangeControls(UINT dpi);
    void Place();

    UINT dpi_ = 96;
    HWND focus_ = nullptr;
    // The context menu, copying and printing.
    std::unique_ptr<TReportCommands> commands_;
    int lineCount_ = 0;
    bool shown_ = false;
};

extern TForm2 *Form2;

} // namespace pocherkon
