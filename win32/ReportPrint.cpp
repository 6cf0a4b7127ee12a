#include "ReportPrint.h"

#include "Application.h"
#include "Dialogs.h"
#include "Gdi.h"
#include "Text.h"
#include "captions.h"

#include <cderr.h>

#include <algorithm>
#include <cmath>

namespace pocherkon {
namespace {

// Glyph advances are measured on a font of at least this many device units,
// where hinting no longer rounds them; the printed size is then exactly the
// measured size scaled.
constexpr double kReferenceHeight = 400;

// Pages the dialog's range accepts before the report is laid out for the
// printer chosen in it; the range is clipped to the report afterwards.
constexpr WORD kMaxPages = 9999;

const wchar_t *const kFamilies[] = {L"Microsoft Sans Serif", L"Tahoma", L"Arial"};

HFONT MakeFont(const std::wstring &face, int height) {
    // Outline fonts only: a bitmap face of the same name would print coarse.
    return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_TT_ONLY_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, face.c_str());
}

// True when the font mapper really gives `face` as an outline font with the
// Cyrillic letters, not a stand-in for it.
bool ScalableWithCyrillic(HDC dc, const std::wstring &face) {
    const Font font(MakeFont(face, -100));
    const SelectedObject selected(dc, font);
    wchar_t got[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, got);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    WORD glyphs[2] = {};
    const bool cyrillic =
        GetGlyphIndicesW(dc, L"Жя", 2, glyphs, GGI_MARK_NONEXISTING_GLYPHS) == 2 &&
        glyphs[0] != 0xffff && glyphs[1] != 0xffff;
    return lstrcmpiW(got, face.c_str()) == 0 && (metrics.tmPitchAndFamily & TMPF_TRUETYPE) &&
           cyrillic;
}

int Round(double value) { return static_cast<int>(std::lround(value)); }

// Without its line break and full stop: the error box ends the text. The
// bare number where the system has no description.
std::string SystemErrorText(DWORD error) {
    std::string text = SystemErrorDescription(error);
    return text.empty() ? std::to_string(error) : text;
}

// A print job under way: abandoned unless it was ended, so that a page
// that fails or throws leaves no half document in the printer's queue.
class PrintDocument {
public:
    explicit PrintDocument(HDC printer) : printer_(printer) {}
    ~PrintDocument() {
        if (open_)
            AbortDoc(printer_);
    }
    PrintDocument(const PrintDocument &) = delete;
    PrintDocument &operator=(const PrintDocument &) = delete;

    bool Start(const DOCINFOW &document) {
        open_ = StartDocW(printer_, &document) > 0;
        return open_;
    }
    bool End() {
        open_ = false;
        return EndDoc(printer_) > 0;
    }

private:
    HDC printer_;
    bool open_ = false;
};

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

PrintDevice DeviceOf(HDC dc) {
    PrintDevice device;
    device.dpiX = GetDeviceCaps(dc, LOGPIXELSX);
    device.dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    device.printableWidth = GetDeviceCaps(dc, HORZRES);
    device.printableHeight = GetDeviceCaps(dc, VERTRES);
    const int paperWidth = GetDeviceCaps(dc, PHYSICALWIDTH);
    const int paperHeight = GetDeviceCaps(dc, PHYSICALHEIGHT);
    if (paperWidth > 0 && paperHeight > 0) {
        device.paperWidth = paperWidth;
        device.paperHeight = paperHeight;
        device.printableLeft = GetDeviceCaps(dc, PHYSICALOFFSETX);
        device.printableTop = GetDeviceCaps(dc, PHYSICALOFFSETY);
    } else {
        device.paperWidth = device.printableWidth;
        device.paperHeight = device.printableHeight;
    }
    return device;
}

std::span<const wchar_t *const> PrintFontFamilies() { return kFamilies; }

std::wstring PrintFontFace() {
    static const std::wstring face = [] {
        const WindowDC dc;
        std::vector<std::wstring> candidates{Application::FormFontFace()};
        candidates.insert(candidates.end(), std::begin(kFamilies), std::end(kFamilies));
        for (const std::wstring &candidate : candidates)
            if (ScalableWithCyrillic(dc, candidate))
                return candidate;
        // The system's message font is scalable wherever the others are
        // missing.
        return std::wstring(Application::NonClientMetricsForDpi(96).lfMessageFont.lfFaceName);
    }();
    return face;
}

TPrintedReport::TPrintedReport(HDC dc, const PrintDevice &device, const ReportLines &lines) {
    const std::wstring face = PrintFontFace();
    PrintFont font;
    font.referencePointSize = 10;
    const double referencePixels = font.referencePointSize * device.dpiY / 72;
    const double magnify = std::max(1.0, std::ceil(kReferenceHeight / referencePixels));
    const int referenceHeight = Round(referencePixels * magnify);
    // Device units per unit of the large measuring font, at the reference size.
    const double referenceScale = referencePixels / referenceHeight;
    const Font reference(MakeFont(face, -referenceHeight));
    // Measured in the reference font until the layout is done.
    std::optional<SelectedObject> measuring(std::in_place, dc, reference);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    font.ascent = metrics.tmAscent * referenceScale;
    font.lineSpacing = (metrics.tmHeight + metrics.tmExternalLeading) * referenceScale;
    font.textWidth = [dc, referenceScale](std::string_view text) {
        const std::wstring wide = ToWide(text);
        SIZE size{};
        GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
        return size.cx * referenceScale;
    };
    layout_ = LayOutReport(lines, device, font);

    // Each glyph advanced by its measured width at the printed size, so that
    // every line comes out as long as the layout reckoned.
    const double scale = referenceScale * layout_.pointSize / font.referencePointSize;
    const auto glyphs = [dc, scale](const PrintRun &run) {
        Glyphs out{Round(run.x), Round(run.baseline), ToWide(run.text), {}};
        if (out.text.empty())
            return out;
        std::vector<int> ends(out.text.size());
        SIZE size{};
        GetTextExtentExPointW(dc, out.text.c_str(), static_cast<int>(out.text.size()), 0, nullptr,
                              ends.data(), &size);
        int previous = 0;
        for (const int end : ends) {
            out.advances.push_back(Round(end * scale) - previous);
            previous = Round(end * scale);
        }
        return out;
    };
    for (const PrintPage &page : layout_.pages) {
        std::vector<Glyphs> &runs = pages_.emplace_back();
        for (const PrintRun &run : page.lines)
            if (!run.text.empty())
                runs.push_back(glyphs(run));
        runs.push_back(glyphs(page.footerTitle));
        runs.push_back(glyphs(page.footerPageNumber));
    }
    measuring.reset();

    // The printed size, never rounded up past the measured one.
    fontHeight_ = -std::max(1, static_cast<int>(layout_.pointSize * device.dpiY / 72));
    font_ = Font(MakeFont(face, fontHeight_));
}

TPrintedReport::~TPrintedReport() = default;

void TPrintedReport::DrawPage(HDC dc, int index) const {
    // Set on every page: some printer drivers reset the context at StartPage.
    const SavedState saved(dc);
    SelectObject(dc, font_);
    SetMapMode(dc, MM_TEXT);
    SetTextAlign(dc, TA_LEFT | TA_BASELINE | TA_NOUPDATECP);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    for (const Glyphs &run : pages_.at(static_cast<std::size_t>(index)))
        ExtTextOutW(dc, run.x, run.baseline, 0, nullptr, run.text.c_str(),
                    static_cast<UINT>(run.text.size()), run.advances.data());
}

std::optional<DWORD> PrintReport(HDC printer, const ReportLines &lines, const PrintJob &job,
                                 const std::wstring &title) {
    const TPrintedReport report(printer, DeviceOf(printer), lines);
    const std::vector<int> sequence = PageSequence(job, report.PageCount());
    if (sequence.empty())
        return std::nullopt;
    DOCINFOW document{};
    document.cbSize = sizeof document;
    document.lpszDocName = title.c_str();
    PrintDocument printing(printer);
    SetLastError(0);
    if (!printing.Start(document))
        return GetLastError();
    for (const int page : sequence) {
        SetLastError(0);
        bool done = StartPage(printer) > 0;
        if (done) {
            report.DrawPage(printer, page - 1);
            SetLastError(0);
            done = EndPage(printer) > 0;
        }
        if (!done)
            return GetLastError(); // read before the job is abandoned
    }
    SetLastError(0);
    if (!printing.End())
        return GetLastError();
    return std::nullopt;
}

std::string PrintFailureMessage(DWORD error, const std::wstring &printer) {
    const std::string reason =
        error ? SystemErrorText(error)
              : ReplaceAll(std::string(kPrinterRefused), "%1", ToUtf8(printer));
    const std::string message = ReplaceAll(std::string(kPrintFailedMessage), "%1", reason);
    return ReplaceAll(message, "\n", "\r\n");
}

std::wstring PrinterName(HGLOBAL devNames) {
    std::wstring name;
    if (!devNames)
        return name;
    if (const auto *names = static_cast<const DEVNAMES *>(GlobalLock(devNames))) {
        name = reinterpret_cast<const wchar_t *>(names) + names->wDeviceOffset;
        GlobalUnlock(devNames);
    }
    return name;
}

TPrintDialog::~TPrintDialog() {
    if (devMode_)
        GlobalFree(devMode_);
    if (devNames_)
        GlobalFree(devNames_);
}

bool TPrintDialog::Execute(HWND owner, const ReportLines &lines) {
    PRINTDLGW settings{};
    settings.lStructSize = sizeof settings;
    settings.hwndOwner = owner;
    settings.hDevMode = devMode_;
    settings.hDevNames = devNames_;
    // Copies and collation go to the printer where its driver can make
    // them; otherwise they come back here to be made by printing again.
    settings.Flags = PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE | PD_NOSELECTION | PD_ALLPAGES;
    settings.nFromPage = 1;
    settings.nToPage = 1;
    settings.nMinPage = 1;
    settings.nMaxPage = kMaxPages;
    settings.nCopies = 1;
    const INT_PTR answer = Dialogs::ExecutePrint(settings);
    // The dialog may have replaced the settings' memory: keep what it left.
    devMode_ = settings.hDevMode;
    devNames_ = settings.hDevNames;
    if (answer <= 0) {
        // Without a printer the system's dialog has said so itself.
        const DWORD error = static_cast<DWORD>(-answer);
        if (answer < 0 && error != PDERR_NODEFAULTPRN && error != PDERR_NODEVICES)
            Dialogs::ShowError(owner, PrintFailureMessage(error, PrinterName(devNames_)));
        return false;
    }
    PrintJob job;
    if (settings.Flags & PD_PAGENUMS) {
        job.firstPage = settings.nFromPage;
        job.lastPage = settings.nToPage;
    }
    job.copies = std::max<int>(settings.nCopies, 1);
    job.collate = (settings.Flags & PD_COLLATE) != 0;
    const OwnedDC printer(settings.hDC);
    const std::optional<DWORD> error =
        printer ? PrintReport(printer, lines, job, ToWide(kReportWindowCaption))
                : std::optional<DWORD>(ERROR_INVALID_HANDLE);
    if (!error)
        return true;
    // A file name refused in the printer's own prompt (such as the PDF
    // printer's) is the user's choice, not a failure.
    if (*error != ERROR_CANCELLED)
        Dialogs::ShowError(owner, PrintFailureMessage(*error, PrinterName(devNames_)));
    return false;
}

} // namespace pocherkon
