#pragma once

#include "Controls.h"
#include "Form.h"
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

    // Refuses a name typed in the dialog, given the path the dialog made of
    // it, when the dialog misread it (TypedNameRefusal): shows the warning,
    // owned by `owner`, through the dialog seam. True when there was none
    // and the dialog may close.
    static bool Accepts(HWND owner, std::wstring_view typed, std::wstring_view chosen);
};

// The report window: the last report, read-only, with "Закрыть" and
// "Сохранить". Created hidden at start-up and shown modally by "Диагноз".
class TForm2 : public TForm {
public:
    // Owned by `owner`, the main window: it stays above it, and is hidden
    // and shown with it.
    explicit TForm2(HWND owner = nullptr);
    ~TForm2() override;

    TMemo Memo1;
    HWND Button1 = nullptr; // "Закрыть"
    HWND Button2 = nullptr; // "Сохранить"
    TSaveDialog SaveDialog1;

    // The report the window was given, line by line: what saving, printing
    // and copying use. The memo only displays it, from its first line.
    const ReportLines &Lines() const { return report_; }
    void SetReport(ReportLines report);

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
    SIZE FormSize(UINT dpi) const override { return OuterSize(dpi); }
    bool WantsClientSize(UINT) const override { return true; }
    SIZE ClientSize(UINT dpi) const override;
    void ArrangeControls(UINT dpi) override;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool FilterMessage(MSG &msg);
    INT_PTR RunModal();
    void Place();
    // What screen readers are told about the window and its text, handed
    // over once, when first needed.
    void AnnotateForReaders();
    static LRESULT MemoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                            DWORD_PTR form);

    // The context menu, copying and printing.
    std::unique_ptr<TReportCommands> commands_;
    ReportLines report_;
    bool shown_ = false;
    bool annotated_ = false;
};

extern TForm2 *Form2;

} // namespace pocherkon
