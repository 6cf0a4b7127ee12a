#pragma once

#include "Gdi.h"
#include "report.h"
#include "report_pages.h"

#include <windows.h>

#include <commdlg.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pocherkon {

// Printing the report with GDI: the device described from its context, the
// print font, the pages laid out by the shared rule and drawn as given, the
// print job, and the Print dialog that starts it all.

// The sheet, the printable area and the resolution of a device context. A
// context without a sheet of its own (a screen, a memory bitmap) counts as a
// sheet of its whole drawing surface.
PrintDevice DeviceOf(HDC dc);

// The family the report is printed in: the report window's own where it is
// scalable, otherwise the scalable family closest to it that shows Cyrillic.
// Under Windows "MS Sans Serif" is a bitmap font, which prints coarse at
// printer resolutions, so there it is "Microsoft Sans Serif", the outline
// font made to its design and metrics.
std::wstring PrintFontFace();
// The families tried after the window's own, best first.
std::span<const wchar_t *const> PrintFontFamilies();

// The report laid out for one device, with the font at the chosen size. The
// device context is used for measuring only; pages can be drawn on any
// context of the same units (a printer, a metafile, a bitmap).
class TPrintedReport {
public:
    TPrintedReport(HDC dc, const PrintDevice &device, const ReportLines &lines);
    ~TPrintedReport();
    TPrintedReport(const TPrintedReport &) = delete;
    TPrintedReport &operator=(const TPrintedReport &) = delete;

    const PrintLayout &Layout() const { return layout_; }
    int PageCount() const { return static_cast<int>(layout_.pages.size()); }
    // The font's height in device units (negative: character height).
    int FontHeight() const { return fontHeight_; }

    // Draws page `index` (zero-based): every text run at its place, black on
    // the sheet, glyphs advanced as they were measured for the layout so
    // that no line comes out longer than the rule allowed for.
    void DrawPage(HDC dc, int index) const;

private:
    // A run to draw: its text and each glyph's advance at the printed size.
    struct Glyphs {
        int x = 0;
        int baseline = 0;
        std::wstring text;
        std::vector<int> advances;
    };

    PrintLayout layout_;
    std::vector<std::vector<Glyphs>> pages_; // body runs, then both footers
    Font font_;                              // at the layout's size
    int fontHeight_ = 0;
};

// Prints on a printer's device context as one document named `title`.
// Nothing when it was printed; when the printer failed, the system's error
// code (0 where the system gave none), and the document is abandoned.
std::optional<DWORD> PrintReport(HDC printer, const ReportLines &lines, const PrintJob &job,
                                 const std::wstring &title);

// The message for a print that failed: the fixed text with the system's
// description of the error, or, without one, that the printer named
// `printer` refused the job.
std::string PrintFailureMessage(DWORD error, const std::wstring &printer);

// The printer named in a DEVNAMES block; empty for none.
std::wstring PrinterName(HGLOBAL devNames);

// The Print dialog of the report window. The printer and its settings
// chosen last are where the next print starts.
class TPrintDialog {
public:
    TPrintDialog() = default;
    ~TPrintDialog();
    TPrintDialog(const TPrintDialog &) = delete;
    TPrintDialog &operator=(const TPrintDialog &) = delete;

    // Runs the dialog through the dialog seam and prints the lines as
    // chosen. Cancelling does nothing; a failure of the dialog or of the
    // printer is reported in the application's error box. True when the
    // report was printed.
    bool Execute(HWND owner, const ReportLines &lines);

private:
    HGLOBAL devMode_ = nullptr;
    HGLOBAL devNames_ = nullptr;
};

} // namespace pocherkon
