// The printed report through the real drawing code: every page drawn into an
// enhanced metafile, its text records read back and compared with the report
// lines and footers, and page 1 played into a bitmap for a person to look at.

#include "RealInput.h"
#include "WinTestSupport.h"

#include "ReportPrint.h"
#include "captions.h"
#include "report.h"
#include "report_pages.h"
#include "sample_report.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace pocherkon;

namespace {

ReportLines Report(bool allMarks) {
    return test::SampleReport(test::WithMarks(allMarks, allMarks, allMarks, allMarks));
}

// A printer's sheet as its driver reports it: size, resolution and the
// unprintable strip at each edge.
struct Sheet {
    const char *name;
    double widthMm;
    double heightMm;
    double dpi;
    double unprintableMm;
    bool everyLineWhole; // wide enough for the longest line at 8 pt or more
};

PrintDevice DeviceFor(const Sheet &sheet) {
    PrintDevice device;
    device.dpiX = device.dpiY = sheet.dpi;
    device.paperWidth = std::round(sheet.widthMm * sheet.dpi / 25.4);
    device.paperHeight = std::round(sheet.heightMm * sheet.dpi / 25.4);
    device.printableLeft = device.printableTop = std::round(sheet.unprintableMm * sheet.dpi / 25.4);
    device.printableWidth = device.paperWidth - 2 * device.printableLeft;
    device.printableHeight = device.paperHeight - 2 * device.printableTop;
    return device;
}

// One text record of a page: its text, reference point (left end of the
// baseline) and right end from the glyph advances.
struct TextRecord {
    std::wstring text;
    int x = 0;
    int baseline = 0;
    int right = 0;
};

struct RecordedPage {
    std::vector<TextRecord> texts;
    std::vector<LOGFONTW> fonts;
};

int CALLBACK CollectRecord(HDC, HANDLETABLE *, const ENHMETARECORD *record, int, LPARAM data) {
    auto &page = *reinterpret_cast<RecordedPage *>(data);
    const auto *bytes = reinterpret_cast<const BYTE *>(record);
    if (record->iType == EMR_EXTTEXTOUTW) {
        const auto &text = *reinterpret_cast<const EMREXTTEXTOUTW *>(record);
        TextRecord seen;
        seen.text.assign(reinterpret_cast<const wchar_t *>(bytes + text.emrtext.offString),
                         text.emrtext.nChars);
        seen.x = text.emrtext.ptlReference.x;
        seen.baseline = text.emrtext.ptlReference.y;
        int advance = 0;
        if (text.emrtext.offDx) {
            const auto *dx = reinterpret_cast<const INT *>(bytes + text.emrtext.offDx);
            for (DWORD i = 0; i < text.emrtext.nChars; ++i)
                advance += dx[i];
        }
        seen.right = seen.x + advance;
        page.texts.push_back(seen);
    } else if (record->iType == EMR_EXTCREATEFONTINDIRECTW) {
        page.fonts.push_back(
            reinterpret_cast<const EMREXTCREATEFONTINDIRECTW *>(record)->elfw.elfLogFont);
    }
    return 1;
}

// Page `index` drawn into a metafile whose frame is the printable area.
HENHMETAFILE RecordPage(const TPrintedReport &report, const PrintDevice &device, int index) {
    HDC screen = GetDC(nullptr);
    // The frame in hundredths of a millimetre of the reference device.
    const double mmPerUnitX =
        double(GetDeviceCaps(screen, HORZSIZE)) / GetDeviceCaps(screen, HORZRES);
    const double mmPerUnitY =
        double(GetDeviceCaps(screen, VERTSIZE)) / GetDeviceCaps(screen, VERTRES);
    const RECT frame{0, 0, LONG(device.printableWidth * mmPerUnitX * 100),
                     LONG(device.printableHeight * mmPerUnitY * 100)};
    HDC dc = CreateEnhMetaFileW(screen, nullptr, &frame, L"Почеркон\0page\0");
    ReleaseDC(nullptr, screen);
    report.DrawPage(dc, index);
    return CloseEnhMetaFile(dc);
}

RecordedPage ReadPage(HENHMETAFILE metafile) {
    RecordedPage page;
    EnumEnhMetaFile(nullptr, metafile, CollectRecord, &page, nullptr);
    return page;
}

// Spaces collapsed: wrapped pieces are compared with their line whatever
// space the break took.
std::wstring Collapse(const std::wstring &text) {
    std::wstring out;
    for (wchar_t c : text) {
        if (c == L' ' && (out.empty() || out.back() == L' '))
            continue;
        out += c;
    }
    while (!out.empty() && out.back() == L' ')
        out.pop_back();
    return out;
}

// A unix path under Wine.
std::wstring Local(const std::string &unixPath) { return L"Z:" + ToWide(unixPath); }

// Saves a 32-bit top-down bitmap as BMP and has ImageMagick make a PNG of it,
// awaited until written (Wine does not wait for a Unix program).
bool SavePicture(const std::string &name, int width, int height, const void *pixels) {
#ifdef POCHERKON_SCREENSHOT_DIR
    const std::string base = std::string(POCHERKON_SCREENSHOT_DIR) + "/" + name;
    {
        BITMAPFILEHEADER file{};
        BITMAPINFOHEADER info{};
        info.biSize = sizeof info;
        info.biWidth = width;
        info.biHeight = -height;
        info.biPlanes = 1;
        info.biBitCount = 32;
        info.biCompression = BI_RGB;
        const DWORD bytes = DWORD(width) * DWORD(height) * 4;
        file.bfType = 0x4D42;
        file.bfOffBits = sizeof file + sizeof info;
        file.bfSize = file.bfOffBits + bytes;
        std::ofstream out(std::filesystem::path(Local(base + ".bmp")), std::ios::binary);
        out.write(reinterpret_cast<const char *>(&file), sizeof file);
        out.write(reinterpret_cast<const char *>(&info), sizeof info);
        out.write(static_cast<const char *>(pixels), bytes);
        if (!out)
            return false;
    }
    // Awaited until the conversion has ended, within the waits' limit.
    const bool converted = test::UnixOutput("/usr/bin/convert '" + base + ".bmp' '" + base +
                                            ".png' && echo done") == "done";
    DeleteFileW(Local(base + ".bmp").c_str());
    if (converted)
        std::printf("picture: %s.png\n", base.c_str());
    return converted;
#else
    (void)name;
    (void)width;
    (void)height;
    (void)pixels;
    return true;
#endif
}

const Sheet kSheets[] = {
    {"A4 portrait", 210, 297, 300, 4.2, false},
    {"A4 landscape", 297, 210, 300, 4.2, true},
    {"Letter portrait, wide unprintable edge", 215.9, 279.4, 600, 17, false},
    {"A5 portrait, low resolution", 148, 210, 150, 0, false},
};

} // namespace

// Every page of the default report and of the report with all four marks,
// on sheets of several sizes and resolutions: the text records are the
// report's lines in order (a wrapped line's pieces together), blank lines
// kept as empty rows, breaks only between lines, both footers on every page,
// every text within 15 mm of every edge, in the chosen font.
TEST(PrintedReport, PagesHoldTheReportLinesInOrder) {
    HDC screen = GetDC(nullptr);
    for (const Sheet &sheet : kSheets) {
        for (const bool allMarks : {false, true}) {
            SCOPED_TRACE(std::string(sheet.name) + (allMarks ? ", all marks" : ", default"));
            const ReportLines lines = Report(allMarks);
            const PrintDevice device = DeviceFor(sheet);
            const TPrintedReport report(screen, device, lines);
            const int pageCount = report.PageCount();
            ASSERT_GE(pageCount, 1);
            std::printf("%s, %s: %d page(s), %.1f pt, %s\n", sheet.name,
                        allMarks ? "all marks" : "default", pageCount, report.Layout().pointSize,
                        report.Layout().wrapped ? "long lines wrapped" : "every line whole");
            if (sheet.everyLineWhole) {
                EXPECT_FALSE(report.Layout().wrapped);
            }
            EXPECT_GE(report.Layout().pointSize, 8.0);

            // The text must keep 15 mm from every edge of the sheet; in
            // printable-area units, less one unit for rounding the place
            // and the advances to whole units.
            const double margin = 15 * sheet.dpi / 25.4 - 1;
            const double left = margin - device.printableLeft;
            const double top = margin - device.printableTop;
            const double right = device.paperWidth - margin - device.printableLeft;
            const double bottom = device.paperHeight - margin - device.printableTop;

            std::size_t next = 0; // the report line being matched
            std::wstring matched; // the pieces of it seen so far
            int previousLine = -1, previousBaseline = 0, previousPage = -1;
            std::vector<RecordedPage> pages;
            for (int index = 0; index < pageCount; ++index) {
                HENHMETAFILE metafile = RecordPage(report, device, index);
                pages.push_back(ReadPage(metafile));
                DeleteEnhMetaFile(metafile);
            }
            // The row height: the closest two body rows on any page, within
            // a unit of rounding of the true one.
            int lineSpacing = INT_MAX;
            for (const RecordedPage &page : pages)
                for (std::size_t i = 1; i + 2 < page.texts.size(); ++i)
                    lineSpacing =
                        std::min(lineSpacing, page.texts[i].baseline - page.texts[i - 1].baseline);
            ASSERT_GT(lineSpacing, 0);
            ASSERT_LT(lineSpacing, INT_MAX);
            for (int index = 0; index < pageCount; ++index) {
                SCOPED_TRACE("page " + std::to_string(index + 1));
                const RecordedPage &page = pages[static_cast<std::size_t>(index)];

                ASSERT_EQ(page.fonts.size(), 1u);
                EXPECT_EQ(std::wstring(page.fonts[0].lfFaceName), PrintFontFace());
                EXPECT_EQ(page.fonts[0].lfHeight, report.FontHeight());
                // The font's ascent, for the top of the first line.
                HFONT font = CreateFontIndirectW(&page.fonts[0]);
                HGDIOBJ old = SelectObject(screen, font);
                TEXTMETRICW metrics{};
                GetTextMetricsW(screen, &metrics);
                SelectObject(screen, old);
                DeleteObject(font);

                ASSERT_GE(page.texts.size(), 3u);
                // The footer: title at the left, "стр. N из M" ending at
                // the right edge of the text, on one baseline below the body.
                const TextRecord &title = page.texts[page.texts.size() - 2];
                const TextRecord &number = page.texts.back();
                EXPECT_EQ(title.text, L"Почеркон — Врачебное заключение");
                EXPECT_EQ(number.text, L"стр. " + std::to_wstring(index + 1) + L" из " +
                                           std::to_wstring(pageCount));
                EXPECT_EQ(title.baseline, number.baseline);
                const PrintArea &area = report.Layout().area;
                EXPECT_NEAR(number.right, area.left + area.width, 1.0);

                for (std::size_t i = 0; i < page.texts.size(); ++i) {
                    const TextRecord &text = page.texts[i];
                    SCOPED_TRACE(ToUtf8(text.text));
                    EXPECT_GE(text.x, left);
                    EXPECT_LE(text.right, right);
                    EXPECT_GE(text.baseline - metrics.tmAscent, top);
                    EXPECT_LE(text.baseline + metrics.tmDescent, bottom);
                    if (i + 2 >= page.texts.size())
                        continue; // the footer
                    EXPECT_LT(text.baseline, title.baseline);

                    // Matched against the report: blank lines have no text.
                    while (matched.empty() && next < lines.size() && lines[next].empty())
                        ++next;
                    ASSERT_LT(next, lines.size()) << "more text than the report";
                    const std::wstring line = Collapse(ToWide(lines[next]));
                    if (!matched.empty()) {
                        // A line's pieces are never split over two pages.
                        EXPECT_EQ(previousPage, index);
                        // The break took a space, or fell inside a word.
                        const std::wstring spaced = matched + L' ' + Collapse(text.text);
                        if (line.compare(0, spaced.size(), spaced) == 0)
                            matched += L' ';
                    }
                    matched += Collapse(text.text);
                    ASSERT_EQ(line.substr(0, matched.size()), matched);
                    const int sourceLine = static_cast<int>(next);
                    if (matched == line) {
                        if (sheet.everyLineWhole) {
                            EXPECT_EQ(Collapse(text.text), line) << "line wrapped";
                        }
                        matched.clear();
                        ++next;
                    }
                    // Rows follow each other at the line spacing, one row
                    // for each blank line between two report lines.
                    if (previousPage == index) {
                        int blanks = 0;
                        for (int k = previousLine + 1; k < sourceLine; ++k)
                            blanks += lines[static_cast<std::size_t>(k)].empty();
                        EXPECT_NEAR(text.baseline - previousBaseline, (1 + blanks) * lineSpacing,
                                    2.0 + blanks);
                    }
                    previousLine = sourceLine;
                    previousBaseline = text.baseline;
                    previousPage = index;
                }
            }
            while (next < lines.size() && lines[next].empty())
                ++next;
            EXPECT_EQ(next, lines.size()) << "report lines left unprinted";
            EXPECT_TRUE(matched.empty());
        }
    }
    ReleaseDC(nullptr, screen);
}

// Page 1 played from its metafile onto a white sheet: no ink within 15 mm
// of any edge, ink where the text is. Saved for a person to look at.
TEST(PrintedReport, PageOnePicture) {
    HDC screen = GetDC(nullptr);
    const struct {
        const char *file;
        Sheet sheet;
    } pictures[] = {
        {"print-page1-a4-portrait", {"A4 portrait", 210, 297, 150, 4.2, false}},
        {"print-page1-a4-landscape", {"A4 landscape", 297, 210, 150, 4.2, true}},
    };
    for (const auto &picture : pictures) {
        SCOPED_TRACE(picture.file);
        const PrintDevice device = DeviceFor(picture.sheet);
        const TPrintedReport report(screen, device, Report(true));
        HENHMETAFILE metafile = RecordPage(report, device, 0);

        const int width = int(device.paperWidth), height = int(device.paperHeight);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void *bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_TRUE(bitmap);
        HDC dc = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(dc, bitmap);
        const RECT sheet{0, 0, width, height};
        FillRect(dc, &sheet, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        const RECT printable{LONG(device.printableLeft), LONG(device.printableTop),
                             LONG(device.printableLeft + device.printableWidth),
                             LONG(device.printableTop + device.printableHeight)};
        EXPECT_TRUE(PlayEnhMetaFile(dc, metafile, &printable));
        GdiFlush();

        const auto *pixels = static_cast<const DWORD *>(bits);
        const int margin = int(15 * picture.sheet.dpi / 25.4);
        int inkInside = 0, inkInMargin = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const DWORD pixel = pixels[std::size_t(y) * width + x];
                const int darkness =
                    3 * 255 - int((pixel & 0xFF) + ((pixel >> 8) & 0xFF) + ((pixel >> 16) & 0xFF));
                if (darkness < 3 * 64)
                    continue;
                const bool inMargin =
                    x < margin || y < margin || x >= width - margin || y >= height - margin;
                (inMargin ? inkInMargin : inkInside) += 1;
            }
        }
        EXPECT_EQ(inkInMargin, 0);
        EXPECT_GT(inkInside, width * 10);
        EXPECT_TRUE(SavePicture(picture.file, width, height, bits));

        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
        DeleteEnhMetaFile(metafile);
    }
    ReleaseDC(nullptr, screen);
}

// The print face is an outline font that shows the report's letters; the
// report window's bitmap "MS Sans Serif" is never it.
TEST(PrintedReport, PrintFontIsScalable) {
    const std::wstring face = PrintFontFace();
    std::printf("report window font: %s, print font: %s\n",
                ToUtf8(Application::FormFontFace()).c_str(), ToUtf8(face).c_str());
    HDC screen = GetDC(nullptr);
    HFONT font = CreateFontW(-200, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_TT_ONLY_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH, face.c_str());
    HGDIOBJ old = SelectObject(screen, font);
    wchar_t got[LF_FACESIZE] = {};
    GetTextFaceW(screen, LF_FACESIZE, got);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    WORD glyphs[3] = {};
    GetGlyphIndicesW(screen, L"ЖяЁ", 3, glyphs, GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(screen, old);
    DeleteObject(font);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(std::wstring(got), face);
    EXPECT_TRUE(metrics.tmPitchAndFamily & TMPF_TRUETYPE);
    for (WORD glyph : glyphs)
        EXPECT_NE(glyph, 0xFFFF);
    // The window's own family where it scales, else the first present of
    // the print families.
    if (face != Application::FormFontFace()) {
        bool listed = false;
        for (const wchar_t *family : PrintFontFamilies())
            listed = listed || face == family;
        EXPECT_TRUE(listed ||
                    face == Application::NonClientMetricsForDpi(96).lfMessageFont.lfFaceName);
    }
}
