#pragma once

#include <climits>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pocherkon {

// How the report is laid out on paper, the same for every front-end: the
// front-end describes its device and measures text with its real font; the
// rule picks the font size, breaks the report into pages and says where each
// piece of text goes. The front-end then only draws what it is given.
//
// All lengths are in device units (printer dots). Positions in the result are
// relative to the top-left corner of the device's printable area, which is
// where both a QPainter on a QPrinter and a printer DC put their origin.

// The sheet as the device sees it, after orientation.
struct PrintDevice {
    double paperWidth = 0; // the whole sheet
    double paperHeight = 0;
    double printableLeft = 0; // the part the device can print on, from the
    double printableTop = 0;  // sheet's top-left corner
    double printableWidth = 0;
    double printableHeight = 0;
    double dpiX = 72; // device units per inch, across and down
    double dpiY = 72;
};

// The front-end's font, measured on the device at one reference size. Sizes
// in between are taken to scale linearly.
struct PrintFont {
    double referencePointSize = 10;
    // Advance width of a UTF-8 text at the reference size, in device units.
    std::function<double(std::string_view)> textWidth;
    double lineSpacing = 0; // distance from one baseline to the next
    double ascent = 0;      // from a line's top to its baseline
};

struct PrintOptions {
    double maxPointSize = 10; // the size used when every line fits at it
    double minPointSize = 8;  // below this, long lines wrap instead
    double pointSizeStep = 0.5;
    double minMarginMm = 15; // from every edge of the sheet
};

// One piece of text to draw: its left edge and baseline, and the UTF-8 text.
// An empty text stands for a blank line; it needs no drawing.
struct PrintRun {
    double x = 0;
    double baseline = 0;
    std::string text;
    int sourceLine = -1; // the report line it comes from; -1 for the footer
};

struct PrintPage {
    std::vector<PrintRun> lines; // in reading order, wrapped pieces included
    PrintRun footerTitle;        // at the left under the text
    PrintRun footerPageNumber;   // "стр. N из M", ending at the right edge
};

// The rectangle text is kept inside, relative to the printable area's origin.
struct PrintArea {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

struct PrintLayout {
    double pointSize = 0; // the size to create the font at, for body and footer
    bool wrapped = false; // some line did not fit even at the smallest size
    PrintArea area;
    int linesPerPage = 0; // body lines a page holds, the footer not counted
    std::vector<PrintPage> pages;
};

// Lays the report out. Page breaks fall only between report lines, except
// when one wrapped line alone is longer than a page. Blank lines are kept.
// There is always at least one page, even for an empty report.
PrintLayout LayOutReport(const std::vector<std::string> &lines, const PrintDevice &device,
                         const PrintFont &font, const PrintOptions &options = {});

// What the print dialog chose beyond the printer: pages (one-based, both
// ends included) and the copies the application itself has to make.
struct PrintJob {
    int firstPage = 1;
    int lastPage = INT_MAX;
    int copies = 1;
    bool collate = true;        // the whole range per copy, else each page in turn
    bool lastPageFirst = false; // the whole sequence backwards
};

// The pages in the order they go to the printer, for a report of
// `pageCount` pages: the range clipped to the report, repeated for copies.
// Empty when the range holds none of the pages.
std::vector<int> PageSequence(const PrintJob &job, int pageCount);

// "стр. N из M".
std::string PageNumberText(int page, int pageCount);

} // namespace pocherkon
